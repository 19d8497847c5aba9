/*
 * Implements the peer session in memory: requests are copied into lists and answered at once, and
 * nothing is sent or completed by itself. Events reach the user only when a test calls Inject,
 * which runs the handler synchronously and returns its answer, or 0 while no handler is set.
 * SetPlayers supplies the table that the player checks and queries search. Handles for host
 * searches, connects and sends come from one shared counter, so a test can match a completion it
 * injects to the request that got the handle.
 */
#pragma once

#include "platform/net/PeerSession.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace testsupport
{

// A peer session that reaches nobody: it records what its user sends and does, and raises the events a test
// injects on the test's own thread. Players are whatever the test says they are.
class FakePeerSession final : public platform::net::PeerSession
{
public:
    // One accepted SendTo call, with its own copy of the payload. A handle of 0 marks a send made
    // with DPNSEND_NOCOMPLETE.
    struct SSend
    {
        platform::net::PlayerId to = 0;
        std::vector<uint8_t> data;
        uint32_t timeoutMs = 0;
        uint64_t userContext = 0;
        uint32_t flags = 0;
        uint32_t handle = 0;
    };

    // ---- What the test sets and reads. ----
    void SetPlayers(platform::net::PlayerId local, platform::net::PlayerId host,
                    std::vector<platform::net::PeerInfo> players)
    {
        // The list replaces the former one whole, and no event is raised for players who appear or
        // vanish; a test that needs those announcements injects them itself.
        m_local = local;
        m_host = host;
        m_players = std::move(players);
    }
    // Raises an event as the session's thread would; the handler's answer.
    uint32_t Inject(platform::net::SessionEvent& event) { return m_handler ? m_handler(event) : 0; }
    const std::vector<SSend>& Sends() const { return m_sends; }
    const std::vector<uint32_t>& Cancelled() const { return m_cancelled; }
    const std::vector<uint32_t>& ReturnedBuffers() const { return m_returned; }
    const std::vector<std::pair<platform::net::PlayerId, std::vector<uint8_t>>>& Destroyed() const
    {
        return m_destroyed;
    }
    bool Hosting() const { return m_hosting; }
    bool Closed() const { return m_closed; }
    const platform::net::ApplicationDesc& Desc() const { return m_desc; }
    // The answer SendTo gives for a known player (an unknown one always gets DPNERR_INVALIDPLAYER).
    uint32_t sendResult = platform::net::DPNSUCCESS_PENDING;
    uint32_t connectResult = platform::net::DPNSUCCESS_PENDING;

    // ---- The session. ----
    void SetHandler(platform::net::SessionHandler handler) override { m_handler = std::move(handler); }
    uint32_t Host(const platform::net::ApplicationDesc& desc, const std::u16string& /*playerName*/,
                  uint16_t /*port*/) override
    {
        // Keeps the whole description, password included, for Desc and the later queries. Hosting
        // again after Close clears the closed state, and the lists of earlier sends stay as they
        // were.
        m_desc = desc;
        m_hosting = true;
        m_closed = false;
        return platform::net::DPN_OK;
    }
    uint32_t EnumHosts(const platform::net::SessionGuid& /*application*/, const std::string& /*address*/,
                       uint16_t /*port*/, uint32_t /*count*/, uint32_t /*intervalMs*/, uint64_t /*userContext*/,
                       uint32_t* handle) override
    {
        // The handle is optional, and the counter moves on only when the caller asks for one. No
        // host ever answers by itself: replies have to be injected.
        if (handle != nullptr)
            *handle = m_nextHandle++;
        return platform::net::DPNSUCCESS_PENDING;
    }
    uint32_t Connect(const platform::net::SessionGuid& /*application*/, const std::string& /*address*/,
                     uint16_t /*port*/, const std::u16string& /*playerName*/, const std::string& /*password*/,
                     uint64_t /*userContext*/, uint32_t* handle) override
    {
        if (handle != nullptr)
            *handle = m_nextHandle++;
        // Clears the closed state whatever connectResult says, so Closed() is false even after a
        // connect set to fail. The outcome of a pending connect has to be injected.
        m_closed = false;
        return connectResult;
    }
    uint32_t SendTo(platform::net::PlayerId to, const void* data, size_t size, uint32_t timeoutMs, uint64_t userContext,
                    uint32_t flags, uint32_t* handle) override
    {
        // AllPlayers skips the lookup, so a broadcast is accepted even with an empty player table.
        // A refused send leaves no record and uses no handle.
        if (to != platform::net::AllPlayers &&
            std::none_of(m_players.begin(), m_players.end(),
                         [to](const platform::net::PeerInfo& info) { return info.id == to; }))
            return platform::net::DPNERR_INVALIDPLAYER;
        SSend send;
        send.to = to;
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The bytes are copied, so the caller may reuse its buffer as soon as SendTo returns. A
        // null pointer with size 0 gives an empty payload.
        send.data.assign(bytes, bytes + size);
        send.timeoutMs = timeoutMs;
        send.userContext = userContext;
        send.flags = flags;
        // A send without completion gets 0 and leaves the counter alone: if the first send has the
        // flag and the second does not, they get handles 0 and 1.
        send.handle = (flags & platform::net::DPNSEND_NOCOMPLETE) != 0 ? 0 : m_nextHandle++;
        if (handle != nullptr)
            *handle = send.handle;
        // The send is recorded before sendResult is returned, so a test that makes sends fail
        // still finds them in Sends().
        m_sends.push_back(std::move(send));
        return sendResult;
    }
    uint32_t CancelAsyncOperation(uint32_t handle) override
    {
        // Only notes the handle: the matching entry stays in Sends(), and no completion is raised
        // for it.
        m_cancelled.push_back(handle);
        return platform::net::DPN_OK;
    }
    uint32_t GetSendQueueInfo(platform::net::PlayerId player, uint32_t* messages, uint32_t* bytes) override
    {
        if (Find(player) == nullptr)
            return platform::net::DPNERR_INVALIDPLAYER;
        // The queue is reported as empty for a known player, however many sends are recorded.
        // Either output may be null.
        if (messages != nullptr)
            *messages = 0;
        if (bytes != nullptr)
            *bytes = 0;
        return platform::net::DPN_OK;
    }
    uint32_t GetConnectionInfo(platform::net::PlayerId player, platform::net::ConnectionInfo& info) override
    {
        if (Find(player) == nullptr)
            return platform::net::DPNERR_INVALIDPLAYER;
        info = {};
        return platform::net::DPN_OK;
    }
    uint32_t GetPeerInfo(platform::net::PlayerId player, platform::net::PeerInfo& info) override
    {
        const platform::net::PeerInfo* found = Find(player);
        if (found == nullptr)
            return platform::net::DPNERR_INVALIDPLAYER;
        info = *found;
        return platform::net::DPN_OK;
    }
    uint32_t GetPlayers(std::vector<platform::net::PeerInfo>& players) override
    {
        players = m_players;
        return platform::net::DPN_OK;
    }
    uint32_t GetApplicationDesc(platform::net::ApplicationDesc& desc) override
    {
        desc = m_desc;
        // The caller's copy loses the password while m_desc keeps it, so Desc() still shows what
        // the host was given.
        desc.password.clear();
        return platform::net::DPN_OK;
    }
    uint32_t SetApplicationDesc(const platform::net::ApplicationDesc& desc) override
    {
        if (!m_hosting)
            return platform::net::DPNERR_NOTHOST;
        // Only the reserved data is taken over; changes to other fields of the description are
        // dropped and the call still returns DPN_OK.
        m_desc.reservedData = desc.reservedData;
        return platform::net::DPN_OK;
    }
    platform::net::PlayerId GetLocalPlayer() override { return m_local; }
    platform::net::PlayerId GetHostPlayer() override { return m_host; }
    uint32_t DestroyPeer(platform::net::PlayerId player, const void* terminateData, size_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(terminateData);
        // The player stays in m_players, so later sends to them still succeed until the test calls
        // SetPlayers. The reason bytes are copied, and a null pointer with size 0 gives an empty
        // list.
        m_destroyed.emplace_back(player, std::vector<uint8_t>(bytes, bytes + size));
        return platform::net::DPN_OK;
    }
    uint32_t ReturnBuffer(uint32_t handle) override
    {
        m_returned.push_back(handle);
        return platform::net::DPN_OK;
    }
    uint32_t Close() override
    {
        m_closed = true;
        m_hosting = false;
        return platform::net::DPN_OK;
    }
    uint16_t GetLocalPort() override { return 0; }
    void Abandon() override { Close(); }
    uint32_t SendControlBytes(platform::net::PlayerId /*to*/, const void* /*data*/, size_t /*size*/) override
    {
        return platform::net::DPNSUCCESS_PENDING;
    }

private:
    // The pointer leads into m_players and is valid only until SetPlayers replaces the table. Null
    // means the id is unknown.
    const platform::net::PeerInfo* Find(platform::net::PlayerId player) const
    {
        for (const platform::net::PeerInfo& info : m_players)
            if (info.id == player)
                return &info;
        return nullptr;
    }

    platform::net::SessionHandler m_handler;
    platform::net::PlayerId m_local = 0;
    platform::net::PlayerId m_host = 0;
    std::vector<platform::net::PeerInfo> m_players;
    std::vector<SSend> m_sends;
    std::vector<uint32_t> m_cancelled;
    std::vector<uint32_t> m_returned;
    std::vector<std::pair<platform::net::PlayerId, std::vector<uint8_t>>> m_destroyed;
    platform::net::ApplicationDesc m_desc;
    bool m_hosting = false;
    bool m_closed = false;
    // Starts at 1 so that 0 stays free for sends without completion.
    uint32_t m_nextHandle = 1;
};

} // namespace testsupport
