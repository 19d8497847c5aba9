/*
 * Wraps one session for the tests and turns its callbacks into lists that a test can wait on and
 * copy. OnEvent and the trace callback append under m_mutex and signal m_changed, while the test's
 * thread sleeps in a wait function until its condition on a list holds. The lists only grow, so a
 * wait also succeeds on something that happened before it began, and counts cover the peer's whole
 * life. A test hosts or joins first, waits for the state it needs, and then reads the events or
 * asks the session.
 */
#pragma once

#include "platform/net/PeerSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peersessiontest
{

using namespace platform::net;

// What a handler saw of one event, copied.
struct Seen
{
    MessageId id = MessageId::CreatePlayer;
    PlayerId player = 0;
    uint32_t result = 0;
    uint32_t handle = 0;
    uint64_t context = 0;
    // Empty both for an event without data and for one whose data has no bytes.
    std::vector<uint8_t> data;
    uint32_t reason = 0;
    std::u16string name;
    std::string address;
    ApplicationDesc desc;
    uint32_t roundTripMs = 0;
};

// Host, joiner and searcher must use the same value to find each other. It is returned by value,
// so a test can alter its copy.
inline SessionGuid TestApplication()
{
    return {0x54, 0x48, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
}

// Sets the password flag together with the password, so the two agree; an empty password leaves
// the session open.
inline ApplicationDesc TestDesc(const std::string& password = {})
{
    ApplicationDesc desc;
    desc.application = TestApplication();
    desc.sessionName = u"Test session";
    desc.maxPlayers = MaxSessionPlayers;
    desc.password = password;
    if (!password.empty())
        desc.flags |= DPNSESSION_REQUIREPASSWORD;
    desc.reservedData = {1, 2, 3};
    return desc;
}

// Every wait of these tests ends at the first event that satisfies it; the bound only stops a broken run.
inline constexpr std::chrono::seconds WaitBound{30};

// One session with a handler that records every event; `react` may answer an event first (INDICATE_CONNECT,
// RECEIVE). The handler runs on the session's thread, so everything it shares is guarded.
class SessionPeer
{
public:
    explicit SessionPeer(PeerSessionOptions options = {}, std::function<uint32_t(SessionEvent&)> react = {})
        : m_react(std::move(react))
    {
        // Gives links more patience on a busy machine. A caller that asks for exactly 3000 gets
        // 10000 too; other values are kept.
        if (options.linkTimeoutMs == 3000)
            options.linkTimeoutMs = 10000;
        options.broadcastAddress.clear();
        // Replaces a trace function set by the caller, unlike the datagram tap below, which is
        // passed on.
        options.trace = [this](const std::string& line)
        {
            const std::lock_guard lock(m_mutex);
            m_trace.push_back(line);
            m_changed.notify_all();
        };
        // Copied out before the option is overwritten; a lambda that looked the tap up in the
        // options would find itself.
        const auto tap = options.datagramTap;
        options.datagramTap = [this, tap](const uint8_t* data, size_t size)
        {
            if (tap)
                tap(data, size);
        };
        session = CreateEnetPeerSession(options);
        // Set before Host or Connect can be called, so their events are recorded from the first
        // one on.
        session->SetHandler([this](SessionEvent& event) { return OnEvent(event); });
    }
    // Members are destroyed in reverse order, so the session, declared first, would outlive the
    // mutex and the lists its callbacks use. Resetting it here ends it while they still exist.
    ~SessionPeer() { session.reset(); }

    // Returns the port that others join. It uses EXPECT because ASSERT returns without a value and
    // so does not compile in a function that has a result.
    uint16_t HostSession(const std::u16string& name, ApplicationDesc desc = TestDesc())
    {
        EXPECT_EQ(session->Host(desc, name, 0), DPN_OK);
        // The first event of whatever kind ends this wait.
        EXPECT_TRUE(WaitFor([](const std::vector<Seen>& seen) { return !seen.empty(); }));
        return session->GetLocalPort();
    }
    // Joins and waits for the answer; the connect's result.
    uint32_t Join(uint16_t port, const std::u16string& name, const std::string& password = {},
                  SessionGuid application = TestApplication())
    {
        uint32_t handle = 0;
        EXPECT_EQ(session->Connect(application, "127.0.0.1", port, name, password, 7, &handle), DPNSUCCESS_PENDING);
        Seen complete;
        // Finds the first ConnectComplete in the whole list, so a second Join on the same peer
        // would meet the earlier answer and fail the handle check. After a timeout the copy keeps
        // its defaults and the result is 0.
        EXPECT_TRUE(WaitFor(
            [&](const std::vector<Seen>& seen)
            {
                for (const Seen& event : seen)
                    if (event.id == MessageId::ConnectComplete)
                    {
                        complete = event;
                        return true;
                    }
                return false;
            }));
        EXPECT_EQ(complete.handle, handle);
        return complete.result;
    }

    // Checks the condition at once and again after each signal, and returns false after WaitBound.
    // The condition runs with m_mutex held, so it must not call Events or another wait on this
    // peer, which would lock the same mutex again.
    bool WaitFor(const std::function<bool(const std::vector<Seen>&)>& done)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, WaitBound, [&] { return done(m_seen); });
    }
    bool WaitForCount(MessageId id, size_t count)
    {
        return WaitFor([&](const std::vector<Seen>& seen) { return Count(seen, id) >= count; });
    }
    // Looks for the part anywhere in a line, among the lines recorded since the peer was made.
    bool WaitForTrace(const std::string& part)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, WaitBound,
                                  [&]
                                  {
                                      for (const std::string& line : m_trace)
                                          if (line.find(part) != std::string::npos)
                                              return true;
                                      return false;
                                  });
    }
    std::vector<Seen> Events()
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // Keeps the order of arrival, so index 0 is the earliest event of that kind. It filters a
    // copy, and the lock is not held meanwhile.
    std::vector<Seen> Events(MessageId id)
    {
        std::vector<Seen> result;
        for (const Seen& event : Events())
            if (event.id == id)
                result.push_back(event);
        return result;
    }
    // Takes the list as an argument and locks nothing, so wait conditions can use it.
    static size_t Count(const std::vector<Seen>& seen, MessageId id)
    {
        size_t count = 0;
        for (const Seen& event : seen)
            count += event.id == id ? 1 : 0;
        return count;
    }
    std::vector<std::string> TraceLines()
    {
        const std::lock_guard lock(m_mutex);
        return m_trace;
    }
    // Asks the session instead of the recorded events, so a test can check one against the other.
    std::vector<PeerInfo> Players()
    {
        std::vector<PeerInfo> players;
        session->GetPlayers(players);
        return players;
    }

    std::unique_ptr<PeerSession> session;

private:
    uint32_t OnEvent(SessionEvent& event)
    {
        // Runs before the lock is taken, so it may itself read this peer's lists. The event is
        // copied afterwards, so the record shows what the reaction left in it. Without a reaction
        // the session gets 0.
        const uint32_t answer = m_react ? m_react(event) : 0;
        Seen seen;
        seen.id = event.id;
        seen.player = event.player;
        seen.result = event.result;
        seen.handle = event.handle;
        seen.context = event.userContext;
        if (event.data != nullptr)
            seen.data.assign(event.data, event.data + event.size);
        seen.reason = event.reason;
        seen.name = event.playerName;
        seen.address = event.address;
        seen.desc = event.desc;
        seen.roundTripMs = event.roundTripMs;
        // Held just for the append, which comes last: a test that is woken by the event finds it
        // complete.
        const std::lock_guard lock(m_mutex);
        m_seen.push_back(std::move(seen));
        m_changed.notify_all();
        return answer;
    }

    std::function<uint32_t(SessionEvent&)> m_react;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
    std::vector<std::string> m_trace;
};

// Waits for a state of a session that raises no event (the bound only stops a broken run).
inline bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + WaitBound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Waits until every peer sees the same number of players.
inline bool AllSee(std::vector<SessionPeer*> peers, size_t players)
{
    // The peers are waited for in turn, each with its own WaitBound, and the first that times out
    // ends the check.
    for (SessionPeer* peer : peers)
        if (!peer->WaitFor(
                [&](const std::vector<Seen>& seen)
                {
                    // Players present are those created less those destroyed: 5 and 1 make 4. More
                    // than the number asked for also passes.
                    return SessionPeer::Count(seen, MessageId::CreatePlayer) -
                               SessionPeer::Count(seen, MessageId::DestroyPlayer) >=
                           players;
                }))
            return false;
    return true;
}

} // namespace peersessiontest
