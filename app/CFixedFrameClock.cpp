/*
 * Switches between the wrapped clock and a stored time, kept in the wrapped clock's cycles, that
 * moves only in NextFrame. SetFrameTime also installs the nested counter, which reports the same
 * time as nanoseconds.
 */
#include "app/CFixedFrameClock.h"

CFixedFrameClock::CFixedFrameClock(CGameClock& base) : m_base(base) {}

CFixedFrameClock::~CFixedFrameClock()
{
    // The installed counter is a member of this object and must not outlive it.
    SetFrameTime(0);
}

int64_t CFixedFrameClock::Now()
{
    return m_frameMs.load() != 0 ? m_time.load() : m_base.Now();
}

void CFixedFrameClock::SetFrameTime(int32_t ms)
{
    ms = ms < 0 ? 0 : ms;
    const int32_t previous = m_frameMs.load();
    if (ms == previous)
        return;
    if (previous == 0)
    {
        // The start time is stored before the frame time turns non-zero, so Now never returns a
        // stale value.
        m_time = m_base.Now();
        m_previousCounter = &GetCycleCounter();
        m_frameMs = ms;
        SetCycleCounter(&m_counter);
        return;
    }
    m_frameMs = ms;
    // A counter that someone else installed meanwhile is left in place.
    if (ms == 0 && &GetCycleCounter() == &m_counter)
        SetCycleCounter(m_previousCounter);
}

void CFixedFrameClock::NextFrame()
{
    const int32_t ms = m_frameMs.load();
    if (ms != 0)
        m_time += ms * m_base.CyclesPerMs();
}

int64_t CFixedFrameClock::Nanoseconds()
{
    const int64_t cyclesPerMs = m_base.CyclesPerMs();
    const int64_t time = Now();
    // Whole milliseconds and the rest apart, so that a fast clock cannot overflow the product.
    return time / cyclesPerMs * 1000000 + time % cyclesPerMs * 1000000 / cyclesPerMs;
}

uint64_t CFixedFrameClock::Counter::ReadCycles()
{
    return static_cast<uint64_t>(m_clock.Nanoseconds());
}

bool CFixedFrameClock::Counter::QueryReferenceFrequency(int64_t& frequency)
{
    frequency = 1000000000;
    return true;
}

int64_t CFixedFrameClock::Counter::ReadReference()
{
    return m_clock.Nanoseconds();
}
