/*
 * Passes one frame between the main loop and the game thread and carries the stop and run signals.
 * A single mutex guards all the state, and one condition variable serves every wait, so each
 * change that can let a waiter go on wakes all of them to test their own conditions. A game thread
 * gets its generation from BeginThread and passes it to its waits.
 */
#include "app/CFrameGate.h"

#include "app/CGameClock.h"

CFrameGate::Hold& CFrameGate::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other)
    {
        // A frame already held is given back first; otherwise nobody could take it again.
        Release();
        m_gate = other.m_gate;
        other.m_gate = nullptr;
    }
    return *this;
}

void CFrameGate::Hold::Release()
{
    if (m_gate != nullptr)
    {
        m_gate->Release();
        m_gate = nullptr;
    }
}

CFrameGate::Hold CFrameGate::TakeFrame()
{
    std::unique_lock lock(m_mutex);
    // Counted before waiting, so that TakeFrameUnlessStopped holds back. The decrement needs no
    // wake-up: the frame is taken by then, and Release notifies later.
    ++m_mainWaiting;
    m_changed.wait(lock, [this] { return !m_frameTaken; });
    --m_mainWaiting;
    m_frameTaken = true;
    return Hold(this);
}

bool CFrameGate::IsFrameWanted() const
{
    std::lock_guard lock(m_mutex);
    return m_mainWaiting > 0;
}

CFrameGate::Hold CFrameGate::TakeFrameUnlessStopped(uint32_t generation)
{
    std::unique_lock lock(m_mutex);
    auto stopped = [&]
    {
        return m_stop || m_generation != generation;
    };
    m_changed.wait(lock, [&] { return (!m_frameTaken && m_mainWaiting == 0) || stopped(); });
    // Stop wins even when the frame is free, and the frame stays untaken.
    if (stopped())
        return Hold();
    m_frameTaken = true;
    return Hold(this);
}

void CFrameGate::Release()
{
    {
        std::lock_guard lock(m_mutex);
        m_frameTaken = false;
    }
    m_changed.notify_all();
}

uint32_t CFrameGate::BeginThread()
{
    uint32_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        // Clearing the stop does not revive an older thread: one waiting with generation 3 sees 4
        // and ends.
        generation = ++m_generation;
    }
    m_changed.notify_all();
    return generation;
}

void CFrameGate::SignalStop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
}

bool CFrameGate::IsStopSignalled() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

bool CFrameGate::IsStoppedFor(uint32_t generation) const
{
    std::lock_guard lock(m_mutex);
    return m_stop || m_generation != generation;
}

bool CFrameGate::SetRun(bool run)
{
    bool previous = false;
    {
        std::lock_guard lock(m_mutex);
        previous = m_run;
        m_run = run;
    }
    m_changed.notify_all();
    return previous;
}

bool CFrameGate::IsRunSignalled() const
{
    std::lock_guard lock(m_mutex);
    return m_run;
}

bool CFrameGate::WaitRunOrStop(uint32_t generation)
{
    std::unique_lock lock(m_mutex);
    auto stopped = [&]
    {
        return m_stop || m_generation != generation;
    };
    m_changed.wait(lock, [&] { return m_run || stopped(); });
    // When run and stop are both signalled, the stop decides the answer.
    return !stopped();
}

bool CFrameGate::WaitStop(CGameClock& clock, int32_t ms, uint32_t generation)
{
    std::unique_lock lock(m_mutex);
    return clock.WaitFor(m_changed, lock, ms, [&] { return m_stop || m_generation != generation; });
}
