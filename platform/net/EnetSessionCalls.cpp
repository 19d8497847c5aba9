/*
 * Turns application calls into work for an ENet session that runs on another thread. A call checks
 * its arguments, then claims the flag m_inSession (hosting and connecting) or consults the
 * published snapshot, and finally copies its data into a Command for Queue. The result of a
 * pending call comes back later as an event, matched by the handle and user context carried in the
 * command. The command queue, the snapshot and the kept buffers each have their own mutex, and the
 * methods here never hold two at once. A snapshot check is just an early answer: the session can
 * change before the command runs.
 */
#include "platform/net/EnetPeerSession.h"

#include <algorithm>
#include <mutex>

// The callers' side of the session: every method queues a command or reads the snapshot; none waits for the worker.
namespace platform::net
{
namespace
{

// ENet's process-wide setup runs once and its outcome is kept: after a failure, later calls answer
// false without trying again. Threads that arrive during the setup wait in call_once until ready
// is written.
bool InitializeEnet()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = enet_initialize() == 0; });
    return ready;
}

} // namespace

void EnetPeerSession::SetHandler(SessionHandler handler)
{
    const std::lock_guard lock(m_mutex);
    // A new shared object replaces the old one instead of being assigned into it, so whoever still
    // holds a copy of the earlier pointer keeps a working handler.
    m_handler = std::make_shared<SessionHandler>(std::move(handler));
}

void EnetPeerSession::Queue(Command command)
{
    {
        const std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    // Notified after the lock is released, so that a woken thread does not block on m_mutex
    // straight away.
    m_wake.notify_all();
}

// Handles come from a 32-bit counter that wraps, and 0 is kept free to mean "no handle". After
// 4294967295 the counter yields 0, which is thrown away, and the caller gets 1.
uint32_t EnetPeerSession::NewHandle()
{
    uint32_t handle = m_nextHandle.fetch_add(1);
    if (handle == 0)
        handle = m_nextHandle.fetch_add(1);
    return handle;
}

uint32_t EnetPeerSession::Host(const ApplicationDesc& desc, const std::u16string& playerName, uint16_t port)
{
    if (!InitializeEnet())
        return DPNERR_GENERIC;
    // Tested before m_inSession is claimed, so these early returns have nothing to give back.
    if (desc.maxPlayers == 0 || desc.maxPlayers > MaxSessionPlayers || desc.reservedData.size() > MaxReservedData)
        return DPNERR_INVALIDPARAM;
    bool expected = false;
    // The exchange from false to true lets one of several simultaneous Host or Connect calls
    // through. The flag then stays set until ResetSession clears it, or the failed bind below
    // does.
    if (!m_inSession.compare_exchange_strong(expected, true))
        return DPNERR_ALREADYINITIALIZED;
    // The socket is bound here so that a port in use is answered at once; the worker takes the host over and makes
    // every later call on it.
    ENetAddress address = {};
    address.host = ENET_HOST_ANY;
    address.port = port;
    ENetHost* host = enet_host_create(&address, MaxEnetPeers, wire::ChannelCount, 0, 0);
    if (host == nullptr)
    {
        m_inSession = false;
        return DPNERR_INVALIDHOSTADDRESS;
    }
    enet_socket_set_option(host->socket, ENET_SOCKOPT_BROADCAST, 1);
    m_boundPort = host->address.port;
    Command command;
    command.kind = Command::Kind::Host;
    command.desc = desc;
    // A longer name is cut to the limit, not refused.
    command.name = playerName.substr(0, MaxPlayerNameUnits);
    command.host = host;
    Queue(std::move(command));
    return DPN_OK;
}

// Does not claim m_inSession, so an enumeration can be queued while a session is open or being
// joined.
uint32_t EnetPeerSession::EnumHosts(const SessionGuid& application, const std::string& address, uint16_t port,
                                    uint32_t count, uint32_t intervalMs, uint64_t userContext, uint32_t* handle)
{
    if (!InitializeEnet())
        return DPNERR_GENERIC;
    Command command;
    command.kind = Command::Kind::EnumHosts;
    command.application = application;
    command.address = address;
    command.port = port;
    // A count of 0 becomes 1.
    command.count = std::max<uint32_t>(count, 1);
    command.intervalMs = intervalMs;
    command.context = userContext;
    command.handle = NewHandle();
    // Written before the command is queued, because the worker may raise an event with this handle
    // before the call has returned.
    if (handle != nullptr)
        *handle = command.handle;
    Queue(std::move(command));
    return DPNSUCCESS_PENDING;
}

// DPNSUCCESS_PENDING means that the attempt is queued; a failed or finished join is reported by a
// ConnectComplete event with the same handle and userContext. An error returned directly leaves
// *handle unwritten.
uint32_t EnetPeerSession::Connect(const SessionGuid& application, const std::string& address, uint16_t port,
                                  const std::u16string& playerName, const std::string& password, uint64_t userContext,
                                  uint32_t* handle)
{
    if (!InitializeEnet())
        return DPNERR_GENERIC;
    if (address.empty() || port == 0)
        return DPNERR_INVALIDHOSTADDRESS;
    bool expected = false;
    if (!m_inSession.compare_exchange_strong(expected, true))
        return DPNERR_ALREADYINITIALIZED;
    Command command;
    command.kind = Command::Kind::Connect;
    command.application = application;
    command.address = address;
    command.port = port;
    command.name = playerName.substr(0, MaxPlayerNameUnits);
    command.password = password;
    command.context = userContext;
    command.handle = NewHandle();
    if (handle != nullptr)
        *handle = command.handle;
    Queue(std::move(command));
    return DPNSUCCESS_PENDING;
}

// The payload is copied into the command, so the caller may reuse its buffer as soon as this
// returns.
uint32_t EnetPeerSession::SendTo(PlayerId to, const void* data, size_t size, uint32_t timeoutMs, uint64_t userContext,
                                 uint32_t flags, uint32_t* handle)
{
    if (data == nullptr && size != 0)
        return DPNERR_INVALIDPARAM;
    {
        const std::lock_guard lock(m_snapshotMutex);
        if (!m_snapshot.open)
            return DPNERR_NOCONNECTION;
        // AllPlayers stands for no single entry and skips the lookup; any other id must be in the
        // snapshot.
        if (to != AllPlayers && !std::any_of(m_snapshot.players.begin(), m_snapshot.players.end(),
                                             [to](const PeerInfo& info) { return info.id == to; }))
            return DPNERR_INVALIDPLAYER;
    }
    Command command;
    command.kind = Command::Kind::Send;
    command.to = to;
    const auto* bytes = static_cast<const uint8_t*>(data);
    command.data.assign(bytes, bytes + size);
    command.timeoutMs = timeoutMs;
    command.context = userContext;
    command.flags = flags;
    // A send that wants no completion gets handle 0, which CancelAsyncOperation refuses, so it
    // cannot be cancelled by handle.
    command.handle = (flags & DPNSEND_NOCOMPLETE) != 0 ? 0 : NewHandle();
    if (handle != nullptr)
        *handle = command.handle;
    Queue(std::move(command));
    return DPNSUCCESS_PENDING;
}

// DPN_OK means that the request is queued, not that the operation was found: an unknown nonzero
// handle gets the same answer.
uint32_t EnetPeerSession::CancelAsyncOperation(uint32_t handle)
{
    if (handle == 0)
        return DPNERR_INVALIDHANDLE;
    Command command;
    command.kind = Command::Kind::Cancel;
    command.handle = handle;
    Queue(std::move(command));
    return DPN_OK;
}

// Reads the counts last published, which can lag behind the worker. Either output pointer may be
// null, and neither value is written for a player without an entry.
uint32_t EnetPeerSession::GetSendQueueInfo(PlayerId player, uint32_t* messages, uint32_t* bytes)
{
    const std::lock_guard lock(m_snapshotMutex);
    const auto found = m_snapshot.queues.find(player);
    if (found == m_snapshot.queues.end())
        return DPNERR_INVALIDPLAYER;
    if (messages != nullptr)
        *messages = found->second.first;
    if (bytes != nullptr)
        *bytes = found->second.second;
    return DPN_OK;
}

uint32_t EnetPeerSession::GetConnectionInfo(PlayerId player, ConnectionInfo& info)
{
    const std::lock_guard lock(m_snapshotMutex);
    const auto found = m_snapshot.connections.find(player);
    if (found == m_snapshot.connections.end())
        return DPNERR_INVALIDPLAYER;
    info = found->second;
    return DPN_OK;
}

uint32_t EnetPeerSession::GetPeerInfo(PlayerId player, PeerInfo& info)
{
    const std::lock_guard lock(m_snapshotMutex);
    for (const PeerInfo& entry : m_snapshot.players)
        if (entry.id == player)
        {
            info = entry;
            return DPN_OK;
        }
    return DPNERR_INVALIDPLAYER;
}

// The list is replaced even when no session is open, so the caller's old contents go in both
// cases.
uint32_t EnetPeerSession::GetPlayers(std::vector<PeerInfo>& players)
{
    const std::lock_guard lock(m_snapshotMutex);
    players = m_snapshot.players;
    return m_snapshot.open ? DPN_OK : DPNERR_NOCONNECTION;
}

uint32_t EnetPeerSession::GetApplicationDesc(ApplicationDesc& desc)
{
    const std::lock_guard lock(m_snapshotMutex);
    if (!m_snapshot.open)
        return DPNERR_NOCONNECTION;
    desc = m_snapshot.desc;
    return DPN_OK;
}

// The new description takes effect when the worker reaches the command; until then
// GetApplicationDesc can still return the old one.
uint32_t EnetPeerSession::SetApplicationDesc(const ApplicationDesc& desc)
{
    if (desc.reservedData.size() > MaxReservedData)
        return DPNERR_INVALIDPARAM;
    {
        const std::lock_guard lock(m_snapshotMutex);
        if (!m_snapshot.open)
            return DPNERR_NOCONNECTION;
        if (m_snapshot.host != m_snapshot.local)
            return DPNERR_NOTHOST;
    }
    Command command;
    command.kind = Command::Kind::SetDesc;
    command.desc = desc;
    Queue(std::move(command));
    return DPN_OK;
}

PlayerId EnetPeerSession::GetLocalPlayer()
{
    const std::lock_guard lock(m_snapshotMutex);
    return m_snapshot.local;
}

PlayerId EnetPeerSession::GetHostPlayer()
{
    const std::lock_guard lock(m_snapshotMutex);
    return m_snapshot.host;
}

uint32_t EnetPeerSession::DestroyPeer(PlayerId player, const void* terminateData, size_t size)
{
    if ((terminateData == nullptr && size != 0) || size > MaxReservedData)
        return DPNERR_INVALIDPARAM;
    {
        const std::lock_guard lock(m_snapshotMutex);
        // Without a session both ids are 0 and would compare equal, so the zero test is what
        // refuses the call then.
        if (m_snapshot.host == 0 || m_snapshot.host != m_snapshot.local)
            return DPNERR_NOTHOST;
        if (player == m_snapshot.local)
            return DPNERR_INVALIDPLAYER;
    }
    Command command;
    command.kind = Command::Kind::DestroyPeer;
    command.to = player;
    const auto* bytes = static_cast<const uint8_t*>(terminateData);
    command.data.assign(bytes, bytes + size);
    Queue(std::move(command));
    return DPN_OK;
}

uint32_t EnetPeerSession::ReturnBuffer(uint32_t handle)
{
    const std::lock_guard lock(m_buffersMutex);
    // erase gives the number of entries removed: 1 for a kept buffer, 0 for an unknown handle or
    // one already returned.
    return m_buffers.erase(handle) != 0 ? DPN_OK : DPNERR_INVALIDHANDLE;
}

// The session may still be up when this returns. m_inSession is not cleared here, so a Host or
// Connect straight afterwards can get DPNERR_ALREADYINITIALIZED.
uint32_t EnetPeerSession::Close()
{
    Command command;
    command.kind = Command::Kind::Close;
    Queue(std::move(command));
    return DPN_OK;
}

uint16_t EnetPeerSession::GetLocalPort()
{
    return m_boundPort;
}

void EnetPeerSession::Abandon()
{
    Command command;
    command.kind = Command::Kind::Abandon;
    Queue(std::move(command));
}

// Looks at neither the session state nor the recipient; data must point to size readable bytes.
uint32_t EnetPeerSession::SendControlBytes(PlayerId to, const void* data, size_t size)
{
    Command command;
    command.kind = Command::Kind::Control;
    command.to = to;
    const auto* bytes = static_cast<const uint8_t*>(data);
    command.data.assign(bytes, bytes + size);
    Queue(std::move(command));
    return DPNSUCCESS_PENDING;
}

size_t EnetPeerSession::KeptBufferCount()
{
    const std::lock_guard lock(m_buffersMutex);
    return m_buffers.size();
}

std::unique_ptr<PeerSession> CreateEnetPeerSession(const PeerSessionOptions& options)
{
    return std::make_unique<EnetPeerSession>(options);
}

} // namespace platform::net
