#include "platform/net/EnetPeerSession.h"

#include "platform/net/PasswordProof.h"
#include "platform/net/SessionWire.h"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace platform::net
{
namespace
{

constexpr size_t MaxEnetPeers = 32;
constexpr uint32_t ServiceWaitMs = 1;
// Data that arrives over a link before its player exists waits; a link that sends more than this meanwhile loses it.
constexpr size_t MaxWaitingMessages = 4096;
constexpr PlayerId HighestPlayerId = 0x7FFFFFFF;
// The first id is drawn below this, so ids of one session never wrap around in practice.
constexpr PlayerId FirstIdLimit = 0x7FFF0000;

thread_local EnetPeerSession* t_worker = nullptr;

bool InitializeEnet()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = enet_initialize() == 0; });
    return ready;
}

uint32_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Reached(uint32_t now, uint32_t deadline)
{
    return static_cast<int32_t>(now - deadline) >= 0;
}

std::string AddressText(const ENetAddress& address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr in = {};
    in.s_addr = address.host;
    inet_ntop(AF_INET, &in, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(address.port);
}

uint8_t ChannelOf(uint32_t flags)
{
    if ((flags & DPNSEND_VOICE) != 0)
        return ChannelVoice;
    const bool guaranteed = (flags & DPNSEND_GUARANTEED) != 0;
    const bool nonSequential = (flags & DPNSEND_NONSEQUENTIAL) != 0;
    if (guaranteed)
        return nonSequential ? ChannelReliable : ChannelReliableOrdered;
    return nonSequential ? ChannelUnsequenced : ChannelUnreliableOrdered;
}

uint32_t PacketFlagsOf(uint8_t channel)
{
    switch (channel)
    {
    case ChannelReliableOrdered:
    case ChannelReliable:
    case wire::ControlChannel:
        return ENET_PACKET_FLAG_RELIABLE;
    case ChannelUnsequenced:
        return ENET_PACKET_FLAG_UNSEQUENCED;
    default:
        return 0;
    }
}

} // namespace

// What one message on its way to one player tells its send when ENet lets it go.
struct EnetPeerSession::PacketTag
{
    EnetPeerSession* session = nullptr;
    uint32_t handle = 0;
    PlayerId to = 0;
    ENetPeer* peer = nullptr;
    size_t bytes = 0;
};

EnetPeerSession::EnetPeerSession(const PeerSessionOptions& options) : m_options(options), m_dropState(options.dropSeed)
{
    if (m_dropState == 0)
        m_dropState = 1;
    m_worker = std::thread([this] { Run(); });
}

EnetPeerSession::~EnetPeerSession()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

// ---- The caller's side: every method queues or reads the snapshot, none waits for the worker. ----

void EnetPeerSession::SetHandler(SessionHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_handler = std::make_shared<SessionHandler>(std::move(handler));
}

void EnetPeerSession::Queue(Command command)
{
    {
        const std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    m_wake.notify_all();
}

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
    if (desc.maxPlayers == 0 || desc.maxPlayers > MaxSessionPlayers || desc.reservedData.size() > MaxReservedData)
        return DPNERR_INVALIDPARAM;
    bool expected = false;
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
    command.name = playerName.substr(0, MaxPlayerNameUnits);
    command.host = host;
    Queue(std::move(command));
    return DPN_OK;
}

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
    command.count = std::max<uint32_t>(count, 1);
    command.intervalMs = intervalMs;
    command.context = userContext;
    command.handle = NewHandle();
    if (handle != nullptr)
        *handle = command.handle;
    Queue(std::move(command));
    return DPNSUCCESS_PENDING;
}

uint32_t EnetPeerSession::Connect(const SessionGuid& application, const std::string& address, uint16_t port,
                                  const std::u16string& playerName, const std::string& password,
                                  uint64_t userContext, uint32_t* handle)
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

uint32_t EnetPeerSession::SendTo(PlayerId to, const void* data, size_t size, uint32_t timeoutMs,
                                 uint64_t userContext, uint32_t flags, uint32_t* handle)
{
    if (data == nullptr && size != 0)
        return DPNERR_INVALIDPARAM;
    {
        const std::lock_guard lock(m_snapshotMutex);
        if (!m_snapshot.open)
            return DPNERR_NOCONNECTION;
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
    command.handle = (flags & DPNSEND_NOCOMPLETE) != 0 ? 0 : NewHandle();
    if (handle != nullptr)
        *handle = command.handle;
    Queue(std::move(command));
    return DPNSUCCESS_PENDING;
}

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
    return m_buffers.erase(handle) != 0 ? DPN_OK : DPNERR_INVALIDHANDLE;
}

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

// ---- The worker. ----

void EnetPeerSession::Run()
{
    t_worker = this;
    while (true)
    {
        std::deque<Command> commands;
        {
            std::unique_lock lock(m_mutex);
            if (m_host == nullptr && m_commands.empty() && !m_stop)
                m_wake.wait_for(lock, std::chrono::milliseconds(5));
            if (m_stop)
                break;
            commands.swap(m_commands);
        }
        for (Command& command : commands)
            Execute(command);
        if (m_host != nullptr)
        {
            ENetEvent event = {};
            int served = enet_host_service(m_host, &event, ServiceWaitMs);
            for (int count = 0; served > 0 && m_host != nullptr; ++count)
            {
                OnEnetEvent(event);
                DeliverDeferred();
                if (m_host == nullptr || count > 256)
                    break;
                served = enet_host_check_events(m_host, &event);
            }
        }
        DeliverDeferred();
        CheckTimers();
        if (m_host != nullptr)
            enet_host_flush(m_host);
        DeliverDeferred();
        Publish();
    }
    if (m_host != nullptr)
    {
        m_closing = true;
        enet_host_destroy(m_host);
        m_host = nullptr;
    }
    t_worker = nullptr;
}

void EnetPeerSession::Trace(const std::string& line)
{
    if (m_options.trace)
        m_options.trace(line + "\n");
}

uint32_t EnetPeerSession::Raise(SessionEvent& event)
{
    Publish();
    std::shared_ptr<SessionHandler> handler;
    {
        const std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    if (handler == nullptr || !*handler)
        return 0;
    return (*handler)(event);
}

void EnetPeerSession::Publish()
{
    Snapshot snapshot;
    snapshot.open = m_role != Role::None && m_role != Role::Joining;
    snapshot.local = snapshot.open ? m_localId : 0;
    snapshot.host = snapshot.open ? m_hostId : 0;
    snapshot.desc = m_desc;
    snapshot.desc.password.clear();
    snapshot.desc.currentPlayers = 0;
    for (const auto& [id, player] : m_players)
    {
        if (!player.created)
            continue;
        ++snapshot.desc.currentPlayers;
        PeerInfo info;
        info.id = id;
        info.name = player.name;
        info.playerFlags = (id == m_localId ? DPNPLAYER_LOCAL : 0) | (id == m_hostId ? DPNPLAYER_HOST : 0);
        snapshot.players.push_back(info);
        ConnectionInfo connection = player.stats;
        if (player.link != nullptr)
        {
            connection.roundTripMs = player.link->roundTripTime;
            connection.packetLossPerMille =
                static_cast<uint32_t>(uint64_t{player.link->packetLoss} * 1000 / ENET_PEER_PACKET_LOSS_SCALE);
        }
        snapshot.connections[id] = connection;
        snapshot.queues[id] = {player.queuedMessages, player.queuedBytes};
    }
    const std::lock_guard lock(m_snapshotMutex);
    m_snapshot = std::move(snapshot);
}

void EnetPeerSession::Execute(Command& command)
{
    switch (command.kind)
    {
    case Command::Kind::Host:
        StartHosting(command);
        break;
    case Command::Kind::EnumHosts:
        StartSearch(command);
        break;
    case Command::Kind::Connect:
        StartJoin(command);
        break;
    case Command::Kind::Send:
        ExecuteSend(command);
        break;
    case Command::Kind::Cancel:
        Cancel(command.handle);
        break;
    case Command::Kind::DestroyPeer:
    {
        const auto found = m_players.find(command.to);
        if (m_role != Role::Hosting || found == m_players.end() || found->second.link == nullptr)
            break;
        SendControl(found->second.link, wire::Write(wire::Terminate{command.data}));
        RemovePlayer(command.to, DestroyReasonHostDestroyed, true, false);
        break;
    }
    case Command::Kind::Close:
        Leave(true);
        break;
    case Command::Kind::Abandon:
        Leave(false);
        break;
    case Command::Kind::Control:
    {
        const auto found = m_players.find(command.to);
        if (found != m_players.end() && found->second.link != nullptr)
            SendControl(found->second.link, command.data);
        break;
    }
    }
}

bool EnetPeerSession::EnsureHost()
{
    if (m_host != nullptr)
        return true;
    ENetAddress address = {};
    address.host = ENET_HOST_ANY;
    address.port = 0;
    m_host = enet_host_create(&address, MaxEnetPeers, wire::ChannelCount, 0, 0);
    if (m_host == nullptr)
        return false;
    enet_socket_set_option(m_host->socket, ENET_SOCKOPT_BROADCAST, 1);
    m_host->intercept = &EnetPeerSession::Intercept;
    m_boundPort = m_host->address.port;
    return true;
}

void EnetPeerSession::StartHosting(Command& command)
{
    if (m_host != nullptr)
    {
        // A search's socket gives way to the session's.
        m_closing = true;
        enet_host_destroy(m_host);
        m_closing = false;
        m_enums.clear();
    }
    m_host = command.host;
    m_host->intercept = &EnetPeerSession::Intercept;
    m_role = Role::Hosting;
    m_desc = command.desc;
    RandomBytes(m_desc.instance.data(), m_desc.instance.size());
    uint32_t first = 0;
    RandomBytes(reinterpret_cast<uint8_t*>(&first), sizeof(first));
    first = first % (FirstIdLimit - 1) + 1;
    m_localId = first;
    m_hostId = first;
    m_highestId = first;
    m_nextId = NextIdAfter(first);
    Player& self = m_players[first];
    self.name = command.name;
    self.created = true;
    Trace("Hosting session on port " + std::to_string(m_host->address.port));
    SessionEvent event;
    event.id = MessageId::CreatePlayer;
    event.player = first;
    Raise(event);
}

PlayerId EnetPeerSession::NextIdAfter(PlayerId id) const
{
    PlayerId next = id >= HighestPlayerId ? 1 : id + 1;
    while (m_players.count(next) != 0)
        next = next >= HighestPlayerId ? 1 : next + 1;
    return next;
}

void EnetPeerSession::StartJoin(Command& command)
{
    ENetAddress address = {};
    if (!EnsureHost() || enet_address_set_host_ip(&address, command.address.c_str()) != 0)
    {
        if (enet_address_set_host(&address, command.address.c_str()) != 0 || m_host == nullptr)
        {
            SessionEvent event;
            event.id = MessageId::ConnectComplete;
            event.result = DPNERR_INVALIDHOSTADDRESS;
            event.handle = command.handle;
            event.userContext = command.context;
            Raise(event);
            ResetSession();
            return;
        }
    }
    address.port = command.port;
    m_enums.clear();
    m_role = Role::Joining;
    m_localName = command.name;
    m_join = JoinState{};
    m_join->handle = command.handle;
    m_join->context = command.context;
    m_join->application = command.application;
    m_join->password = command.password;
    RandomBytes(m_join->nonce.data(), m_join->nonce.size());
    ENetPeer* peer = enet_host_connect(m_host, &address, wire::ChannelCount, wire::ProtocolVersion);
    if (peer == nullptr)
    {
        FailJoin(DPNERR_NOCONNECTION);
        return;
    }
    SetLinkTimeouts(peer);
    Link& link = AddLink(peer, LinkKind::JoinOutgoing);
    (void)link;
}

EnetPeerSession::Link& EnetPeerSession::AddLink(ENetPeer* peer, LinkKind kind)
{
    auto link = std::make_unique<Link>();
    link->peer = peer;
    link->kind = kind;
    peer->data = link.get();
    Link& result = *link;
    m_links[peer] = std::move(link);
    return result;
}

void EnetPeerSession::SetLinkTimeouts(ENetPeer* peer)
{
    const uint32_t timeout = std::max<uint32_t>(m_options.linkTimeoutMs, 100);
    enet_peer_timeout(peer, 0, timeout, timeout);
    enet_peer_ping_interval(peer, std::min<uint32_t>(500, std::max<uint32_t>(timeout / 4, 50)));
}

void EnetPeerSession::StartSearch(Command& command)
{
    if (!EnsureHost())
    {
        SessionEvent event;
        event.id = MessageId::AsyncOpComplete;
        event.result = DPNERR_GENERIC;
        event.handle = command.handle;
        event.userContext = command.context;
        Raise(event);
        return;
    }
    EnumOp op;
    op.handle = command.handle;
    op.context = command.context;
    op.application = command.application;
    op.remaining = command.count;
    op.intervalMs = command.intervalMs;
    op.nextAt = NowMs();
    RandomBytes(reinterpret_cast<uint8_t*>(&op.nonce), sizeof(op.nonce));
    const auto add = [&op](const std::string& text, uint16_t port) {
        ENetAddress address = {};
        if (enet_address_set_host_ip(&address, text.c_str()) != 0 && enet_address_set_host(&address, text.c_str()) != 0)
            return;
        address.port = port;
        op.targets.push_back(address);
    };
    if (!command.address.empty())
        add(command.address, command.port != 0 ? command.port : DefaultSearchPort);
    else
    {
        std::vector<uint16_t> ports{command.port != 0 ? command.port : DefaultSearchPort};
        for (uint16_t port : m_options.searchPorts)
            if (port != 0 && std::find(ports.begin(), ports.end(), port) == ports.end())
                ports.push_back(port);
        for (uint16_t port : ports)
        {
            if (!m_options.broadcastAddress.empty())
                add(m_options.broadcastAddress, port);
            add("127.0.0.1", port);
        }
    }
    m_enums[op.handle] = std::move(op);
}

void EnetPeerSession::ExecuteSend(Command& command)
{
    SendOp op;
    op.handle = command.handle;
    op.context = command.context;
    op.deadline = command.timeoutMs != 0 ? NowMs() + command.timeoutMs : 0;
    op.hasDeadline = command.timeoutMs != 0;
    std::vector<PlayerId> targets;
    if (command.to == AllPlayers)
    {
        for (const auto& [id, player] : m_players)
            if (player.created)
                targets.push_back(id);
    }
    else if (m_players.count(command.to) != 0)
        targets.push_back(command.to);
    else
    {
        op.failed = DPNERR_INVALIDPLAYER;
    }
    const uint8_t channel = ChannelOf(command.flags);
    bool toSelf = false;
    for (PlayerId target : targets)
    {
        Player& player = m_players[target];
        if (target == m_localId)
        {
            toSelf = true;
            continue;
        }
        if (player.link == nullptr || !SendData(target, player, channel, command.data, op))
            op.failed = DPNERR_CONNECTIONLOST;
    }
    if (toSelf)
        DeliverReceive(m_localId, command.data.data(), command.data.size());
    if (op.parts == 0)
    {
        if (op.handle != 0)
            CompleteSend(op, op.failed);
        return;
    }
    if (op.handle != 0)
        m_sends[op.handle] = op;
}

bool EnetPeerSession::SendData(PlayerId to, Player& player, uint8_t channel, const std::vector<uint8_t>& data,
                               SendOp& op)
{
    ENetPacket* packet = enet_packet_create(data.data(), data.size(), PacketFlagsOf(channel));
    if (packet == nullptr)
        return false;
    auto* tag = new PacketTag{this, op.handle, to, player.link, data.size()};
    packet->userData = tag;
    packet->freeCallback = &EnetPeerSession::OnPacketFree;
    ++player.queuedMessages;
    player.queuedBytes += static_cast<uint32_t>(data.size());
    if (enet_peer_send(player.link, channel, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    ++player.stats.messagesSent;
    player.stats.bytesSent += data.size();
    ++op.parts;
    return true;
}

void EnetPeerSession::OnPacketFree(ENetPacket* packet)
{
    auto* tag = static_cast<PacketTag*>(packet->userData);
    if (tag == nullptr)
        return;
    packet->userData = nullptr;
    tag->session->PacketFreed(*tag);
    delete tag;
}

void EnetPeerSession::PacketFreed(const PacketTag& tag)
{
    if (m_closing)
        return;
    const auto player = m_players.find(tag.to);
    if (player != m_players.end())
    {
        player->second.queuedMessages -= std::min<uint32_t>(player->second.queuedMessages, 1);
        player->second.queuedBytes -= std::min<uint32_t>(player->second.queuedBytes, static_cast<uint32_t>(tag.bytes));
    }
    if (tag.handle == 0)
        return;
    const bool delivered =
        tag.peer->state == ENET_PEER_STATE_CONNECTED || tag.peer->state == ENET_PEER_STATE_DISCONNECT_LATER;
    m_freed.push_back({tag.handle, delivered});
}

void EnetPeerSession::DeliverDeferred()
{
    while (!m_freed.empty() || !m_deferred.empty())
    {
        std::vector<std::pair<uint32_t, bool>> freed;
        freed.swap(m_freed);
        for (const auto& [handle, delivered] : freed)
        {
            const auto found = m_sends.find(handle);
            if (found == m_sends.end())
                continue;
            SendOp& op = found->second;
            if (!delivered)
                op.failed = DPNERR_CONNECTIONLOST;
            if (--op.parts > 0)
                continue;
            SendOp done = op;
            m_sends.erase(found);
            CompleteSend(done, done.failed);
        }
        std::deque<SessionEvent> deferred;
        deferred.swap(m_deferred);
        for (SessionEvent& event : deferred)
            Raise(event);
    }
}

void EnetPeerSession::CompleteSend(const SendOp& op, uint32_t result)
{
    SessionEvent event;
    event.id = MessageId::SendComplete;
    event.handle = op.handle;
    event.userContext = op.context;
    event.result = result;
    Raise(event);
}

void EnetPeerSession::Cancel(uint32_t handle)
{
    if (const auto send = m_sends.find(handle); send != m_sends.end())
    {
        const SendOp op = send->second;
        m_sends.erase(send);
        CompleteSend(op, DPNERR_USERCANCEL);
        return;
    }
    if (const auto search = m_enums.find(handle); search != m_enums.end())
    {
        const EnumOp op = search->second;
        m_enums.erase(search);
        SessionEvent event;
        event.id = MessageId::AsyncOpComplete;
        event.handle = op.handle;
        event.userContext = op.context;
        event.result = DPNERR_USERCANCEL;
        Raise(event);
        return;
    }
    if (m_join && m_join->handle == handle)
        FailJoin(DPNERR_USERCANCEL);
}

void EnetPeerSession::CheckTimers()
{
    const uint32_t now = NowMs();
    std::vector<uint32_t> expired;
    for (const auto& [handle, op] : m_sends)
        if (op.hasDeadline && Reached(now, op.deadline))
            expired.push_back(handle);
    for (uint32_t handle : expired)
    {
        const SendOp op = m_sends[handle];
        m_sends.erase(handle);
        CompleteSend(op, DPNERR_TIMEDOUT);
    }
    std::vector<uint32_t> finished;
    for (auto& [handle, op] : m_enums)
    {
        if (!Reached(now, op.nextAt))
            continue;
        if (op.remaining == 0)
        {
            finished.push_back(handle);
            continue;
        }
        --op.remaining;
        op.nextAt = now + op.intervalMs;
        const std::vector<uint8_t> query = wire::Write(wire::SearchQuery{op.application, op.nonce, now});
        ENetBuffer buffer = {};
        buffer.data = const_cast<uint8_t*>(query.data());
        buffer.dataLength = query.size();
        for (const ENetAddress& target : op.targets)
            enet_socket_send(m_host->socket, &target, &buffer, 1);
    }
    for (uint32_t handle : finished)
    {
        const EnumOp op = m_enums[handle];
        m_enums.erase(handle);
        SessionEvent event;
        event.id = MessageId::AsyncOpComplete;
        event.handle = op.handle;
        event.userContext = op.context;
        Raise(event);
    }
}

int EnetPeerSession::Intercept(ENetHost* host, ENetEvent* /*event*/)
{
    if (t_worker == nullptr)
        return 0;
    return t_worker->OnDatagram(host->receivedData, host->receivedDataLength, host->receivedAddress) ? 1 : 0;
}

bool EnetPeerSession::OnDatagram(const uint8_t* data, size_t size, const ENetAddress& from)
{
    if (m_options.datagramTap)
        m_options.datagramTap(data, size);
    const uint32_t magic = wire::PeekMagic(data, size);
    if (magic == wire::SearchQueryMagic)
    {
        wire::SearchQuery query;
        if (!wire::Read(data, size, query))
        {
            Trace("Dropped a malformed host search query from " + AddressText(from));
            return true;
        }
        if (m_role != Role::Hosting || query.application != m_desc.application)
            return true;
        wire::SearchAnswer answer;
        answer.nonce = query.nonce;
        answer.sentMs = query.sentMs;
        answer.desc = m_desc;
        answer.desc.password.clear();
        answer.desc.currentPlayers = static_cast<uint32_t>(m_players.size());
        const std::vector<uint8_t> bytes = wire::Write(answer);
        ENetBuffer buffer = {};
        buffer.data = const_cast<uint8_t*>(bytes.data());
        buffer.dataLength = bytes.size();
        enet_socket_send(m_host->socket, &from, &buffer, 1);
        return true;
    }
    if (magic == wire::SearchAnswerMagic)
    {
        wire::SearchAnswer answer;
        if (!wire::Read(data, size, answer))
        {
            Trace("Dropped a malformed host search answer from " + AddressText(from));
            return true;
        }
        for (const auto& [handle, op] : m_enums)
        {
            if (op.nonce != answer.nonce || op.application != answer.desc.application)
                continue;
            SessionEvent event;
            event.id = MessageId::EnumHostsResponse;
            event.handle = handle;
            event.userContext = op.context;
            event.address = AddressText(from);
            event.desc = answer.desc;
            event.roundTripMs = NowMs() - answer.sentMs;
            m_deferred.push_back(std::move(event));
            break;
        }
        return true;
    }
    if (m_options.receiveDropPerMille != 0)
    {
        m_dropState ^= m_dropState << 13;
        m_dropState ^= m_dropState >> 17;
        m_dropState ^= m_dropState << 5;
        if (m_dropState % 1000 < m_options.receiveDropPerMille)
            return true;
    }
    return false;
}

void EnetPeerSession::OnEnetEvent(ENetEvent& event)
{
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        OnLinkUp(event.peer, event.data);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        OnLinkDown(event.peer);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        OnPacket(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
        break;
    default:
        break;
    }
}

void EnetPeerSession::OnLinkUp(ENetPeer* peer, uint32_t data)
{
    auto* link = static_cast<Link*>(peer->data);
    if (link != nullptr)
    {
        // Our own link is up.
        if (link->kind == LinkKind::MeshOutgoing)
            SendControl(peer, wire::Write(wire::LinkHello{link->token, m_localId}));
        return;
    }
    SetLinkTimeouts(peer);
    if (data == (wire::ProtocolVersion | wire::MeshLinkFlag) && m_role != Role::None)
    {
        AddLink(peer, LinkKind::MeshIncoming);
        return;
    }
    if (data != wire::ProtocolVersion || m_role != Role::Hosting)
    {
        const uint32_t result = data != wire::ProtocolVersion ? DPNERR_INVALIDVERSION : DPNERR_NOTHOST;
        Trace("Refused a link from " + AddressText(peer->address) + ": " + ResultName(result));
        wire::JoinResult refusal;
        refusal.result = result;
        refusal.desc.maxPlayers = MaxSessionPlayers;
        AddLink(peer, LinkKind::Closing);
        SendControl(peer, wire::Write(refusal));
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    Link& joiner = AddLink(peer, LinkKind::JoinIncoming);
    RandomBytes(joiner.nonce.data(), joiner.nonce.size());
    SendControl(peer, wire::Write(wire::Challenge{joiner.nonce, m_desc.flags}));
}

void EnetPeerSession::OnLinkDown(ENetPeer* peer)
{
    auto* link = static_cast<Link*>(peer->data);
    if (link == nullptr)
        return;
    const LinkKind kind = link->kind;
    const PlayerId id = link->id;
    peer->data = nullptr;
    m_links.erase(peer);
    if (m_join && (kind == LinkKind::JoinOutgoing || kind == LinkKind::MeshOutgoing || id == m_hostId))
    {
        FailJoin(DPNERR_NOCONNECTION);
        return;
    }
    if (id == 0)
        return;
    const auto player = m_players.find(id);
    if (player == m_players.end() || player->second.link != peer)
        return;
    player->second.link = nullptr;
    if (m_role == Role::Hosting)
        RemovePlayer(id, DestroyReasonConnectionLost, true, true);
    else if (id == m_hostId)
        HostLost(DestroyReasonConnectionLost);
    // A member's link to another member: the host says when that member has left.
}

void EnetPeerSession::SendControl(ENetPeer* peer, const std::vector<uint8_t>& bytes)
{
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(peer, wire::ControlChannel, packet) != 0)
        enet_packet_destroy(packet);
}

void EnetPeerSession::OnPacket(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size)
{
    auto* link = static_cast<Link*>(peer->data);
    if (link == nullptr)
        return;
    if (channel == wire::ControlChannel)
    {
        OnControl(*link, data, size);
        return;
    }
    if (link->id == 0)
        return;
    const auto player = m_players.find(link->id);
    if (player == m_players.end())
        return;
    if (!player->second.created || m_role == Role::Joining)
    {
        if (link->waiting.size() < MaxWaitingMessages)
            link->waiting.emplace_back(data, data + size);
        return;
    }
    DeliverReceive(link->id, data, size);
}

void EnetPeerSession::DeliverReceive(PlayerId from, const uint8_t* data, size_t size)
{
    const auto player = m_players.find(from);
    if (player != m_players.end() && from != m_localId)
    {
        ++player->second.stats.messagesReceived;
        player->second.stats.bytesReceived += size;
    }
    uint32_t handle = 0;
    const uint8_t* kept = nullptr;
    {
        const std::lock_guard lock(m_buffersMutex);
        handle = NewHandle();
        std::vector<uint8_t>& buffer = m_buffers[handle];
        buffer.assign(data, data + size);
        kept = buffer.data();
    }
    SessionEvent event;
    event.id = MessageId::Receive;
    event.player = from;
    event.handle = handle;
    event.data = kept;
    event.size = size;
    if (Raise(event) != DPNSUCCESS_PENDING)
        ReturnBuffer(handle);
}

void EnetPeerSession::DestroyClient(Link& link, const char* why)
{
    Trace(std::string("Destroyed the client at ") + AddressText(link.peer->address) + ": " + why);
    ENetPeer* peer = link.peer;
    const PlayerId id = link.id;
    if (id != 0 && m_players.count(id) != 0)
    {
        SendControl(peer, wire::Write(wire::Terminate{}));
        RemovePlayer(id, DestroyReasonHostDestroyed, true, false);
        return;
    }
    peer->data = nullptr;
    m_links.erase(peer);
    enet_peer_disconnect_now(peer, 0);
}

void EnetPeerSession::Refuse(Link& link, const std::string& why)
{
    if (m_role == Role::Hosting && link.id != m_hostId)
        DestroyClient(link, why.c_str());
    else
        Trace("Dropped a control message from " + AddressText(link.peer->address) + ": " + why);
}

void EnetPeerSession::OnControl(Link& link, const uint8_t* data, size_t size)
{
    const std::optional<wire::ControlType> type = wire::PeekType(data, size);
    if (!type)
    {
        Refuse(link, "unknown control message");
        return;
    }
    const bool fromHost = link.id != 0 && link.id == m_hostId && m_role != Role::Hosting;
    switch (*type)
    {
    case wire::ControlType::Challenge:
    {
        wire::Challenge challenge;
        if (link.kind != LinkKind::JoinOutgoing || !m_join || !wire::Read(data, size, challenge))
            return Refuse(link, "malformed challenge");
        wire::JoinRequest request;
        request.application = m_join->application;
        request.nonce = m_join->nonce;
        request.name = m_localName;
        if ((challenge.sessionFlags & DPNSESSION_REQUIREPASSWORD) != 0)
            request.proof = MakePasswordProof(m_join->password, challenge.nonce, m_join->nonce);
        SendControl(link.peer, wire::Write(request));
        return;
    }
    case wire::ControlType::JoinRequest:
    {
        wire::JoinRequest request;
        if (link.kind != LinkKind::JoinIncoming || !wire::Read(data, size, request))
            return Refuse(link, "malformed join request");
        return Admit(link, request);
    }
    case wire::ControlType::JoinResult:
    {
        wire::JoinResult result;
        if (link.kind != LinkKind::JoinOutgoing || !m_join || !wire::Read(data, size, result))
        {
            if (link.kind == LinkKind::JoinOutgoing && m_join)
                return FailJoin(DPNERR_GENERIC);
            return Refuse(link, "malformed join result");
        }
        return Joined(link, result);
    }
    case wire::ControlType::MemberAnnounce:
    {
        wire::MemberAnnounce announce;
        if (!fromHost)
            return Refuse(link, "member announcement not from the host");
        if (!wire::Read(data, size, announce) || m_players.count(announce.id) != 0)
            return Refuse(link, "malformed member announcement");
        m_highestId = std::max(m_highestId, announce.id);
        m_expected[announce.token] = announce;
        for (auto& [peer, waiting] : m_links)
            if (waiting->kind == LinkKind::MeshIncoming && waiting->hasHello && waiting->hello.token == announce.token)
                return AcceptMeshLink(*waiting);
        return;
    }
    case wire::ControlType::LinkHello:
    {
        if (link.kind != LinkKind::MeshIncoming || link.hasHello || !wire::Read(data, size, link.hello))
            return Refuse(link, "malformed link greeting");
        link.hasHello = true;
        if (m_expected.count(link.hello.token) != 0)
            AcceptMeshLink(link);
        return;
    }
    case wire::ControlType::LinkWelcome:
    {
        PlayerId id = 0;
        if (link.kind != LinkKind::MeshOutgoing || !wire::ReadLinkWelcome(data, size, id) || id != link.id)
            return Refuse(link, "malformed link welcome");
        link.kind = LinkKind::Member;
        if (m_join && m_join->outstanding > 0 && --m_join->outstanding == 0)
            FinishJoin();
        else if (!m_join)
            CreatePlayer(id);
        return;
    }
    case wire::ControlType::MemberLeft:
    {
        wire::MemberLeft left;
        if (!fromHost)
            return Refuse(link, "member departure not from the host");
        if (!wire::Read(data, size, left))
            return Refuse(link, "malformed member departure");
        if (left.id == m_localId || left.id == m_hostId)
            return;
        RemovePlayer(left.id, left.reason, false, true);
        return;
    }
    case wire::ControlType::Terminate:
    {
        wire::Terminate terminate;
        if (!fromHost)
            return Refuse(link, "terminate data not from the host");
        if (!wire::Read(data, size, terminate))
            return Refuse(link, "malformed terminate data");
        SessionEvent event;
        event.id = MessageId::TerminateSession;
        event.data = terminate.data.data();
        event.size = terminate.data.size();
        ResetSession();
        Raise(event);
        return;
    }
    case wire::ControlType::Goodbye:
    {
        if (!wire::ReadGoodbye(data, size))
            return Refuse(link, "malformed goodbye");
        const PlayerId id = link.id;
        if (id == 0)
            return;
        if (m_role == Role::Hosting)
            RemovePlayer(id, DestroyReasonNormal, true, true);
        else if (id == m_hostId)
        {
            if (m_join)
                return FailJoin(DPNERR_CONNECTIONLOST);
            DropLink(link);
            HostLost(DestroyReasonNormal);
        }
        else
        {
            if (const auto player = m_players.find(id); player != m_players.end())
                player->second.link = nullptr;
            DropLink(link);
        }
        return;
    }
    }
}

void EnetPeerSession::DropLink(Link& link)
{
    ENetPeer* peer = link.peer;
    if (const auto player = m_players.find(link.id); player != m_players.end() && player->second.link == peer)
        player->second.link = nullptr;
    peer->data = nullptr;
    m_links.erase(peer);
    enet_peer_disconnect_now(peer, 0);
}

void EnetPeerSession::Admit(Link& link, const wire::JoinRequest& request)
{
    uint32_t result = DPN_OK;
    if (request.application != m_desc.application)
        result = DPNERR_INVALIDAPPLICATION;
    else if ((m_desc.flags & DPNSESSION_REQUIREPASSWORD) != 0 &&
             (!request.proof ||
              !ProofsEqual(*request.proof, MakePasswordProof(m_desc.password, link.nonce, request.nonce))))
        result = DPNERR_INVALIDPASSWORD;
    else if (m_players.size() >= m_desc.maxPlayers)
        result = DPNERR_SESSIONFULL;
    wire::JoinResult answer;
    answer.desc = m_desc;
    answer.desc.password.clear();
    uint64_t replyContext = 0;
    if (result == DPN_OK)
    {
        SessionEvent event;
        event.id = MessageId::IndicateConnect;
        event.playerName = request.name;
        event.address = AddressText(link.peer->address);
        if (Raise(event) != 0)
            result = DPNERR_HOSTREJECTEDCONNECTION;
        if (m_role != Role::Hosting || m_links.count(link.peer) == 0)
            return; // the handler closed the session
        event.reply.resize(std::min(event.reply.size(), MaxConnectReplyData));
        answer.reply = event.reply;
        replyContext = event.replyContext;
    }
    if (result != DPN_OK)
    {
        Trace(std::string("Refused a joiner from ") + AddressText(link.peer->address) + ": " + ResultName(result));
        answer.result = result;
        link.kind = LinkKind::Closing;
        SendControl(link.peer, wire::Write(answer));
        enet_peer_disconnect_later(link.peer, 0);
    }
    else
    {
        const PlayerId id = m_nextId;
        m_nextId = NextIdAfter(id);
        m_highestId = id;
        answer.playerId = id;
        answer.hostId = m_localId;
        answer.highestId = m_highestId;
        answer.hostName = m_players[m_localId].name;
        for (auto& [memberId, member] : m_players)
        {
            if (memberId == m_localId || member.link == nullptr)
                continue;
            wire::MemberRecord record;
            record.id = memberId;
            record.name = member.name;
            record.ipv4 = member.link->address.host;
            record.port = member.link->address.port;
            RandomBytes(reinterpret_cast<uint8_t*>(&record.token), sizeof(record.token));
            SendControl(member.link, wire::Write(wire::MemberAnnounce{id, request.name, record.token}));
            answer.members.push_back(std::move(record));
        }
        answer.desc.currentPlayers = static_cast<uint32_t>(m_players.size() + 1);
        SendControl(link.peer, wire::Write(answer));
        link.kind = LinkKind::Member;
        link.id = id;
        Player& player = m_players[id];
        player.name = request.name;
        player.link = link.peer;
        CreatePlayer(id);
    }
    if (!answer.reply.empty())
    {
        SessionEvent returned;
        returned.id = MessageId::ReturnBuffer;
        returned.userContext = replyContext;
        Raise(returned);
    }
}

void EnetPeerSession::Joined(Link& link, const wire::JoinResult& result)
{
    if (result.result != DPN_OK)
    {
        m_join->reply = result.reply;
        FailJoin(result.result == DPN_OK ? DPNERR_GENERIC : result.result);
        return;
    }
    m_join->reply = result.reply;
    m_localId = result.playerId;
    m_hostId = result.hostId;
    m_highestId = std::max(result.highestId, result.playerId);
    m_desc = result.desc;
    link.kind = LinkKind::Member;
    link.id = m_hostId;
    m_players[m_localId].name = m_localName;
    Player& host = m_players[m_hostId];
    host.link = link.peer;
    host.name = result.hostName;
    for (const wire::MemberRecord& member : result.members)
    {
        if (m_players.count(member.id) != 0)
            continue;
        ENetAddress address = {};
        address.host = member.ipv4 != 0 ? member.ipv4 : link.peer->address.host;
        address.port = member.port;
        ENetPeer* peer =
            enet_host_connect(m_host, &address, wire::ChannelCount, wire::ProtocolVersion | wire::MeshLinkFlag);
        if (peer == nullptr)
        {
            FailJoin(DPNERR_NOCONNECTION);
            return;
        }
        SetLinkTimeouts(peer);
        Link& mesh = AddLink(peer, LinkKind::MeshOutgoing);
        mesh.id = member.id;
        mesh.token = member.token;
        Player& player = m_players[member.id];
        player.name = member.name;
        player.link = peer;
        ++m_join->outstanding;
    }
    if (m_join->outstanding == 0)
        FinishJoin();
}

void EnetPeerSession::AcceptMeshLink(Link& link)
{
    const auto expected = m_expected.find(link.hello.token);
    if (expected == m_expected.end())
        return;
    const wire::MemberAnnounce announce = expected->second;
    m_expected.erase(expected);
    if (announce.id != link.hello.id || m_players.count(announce.id) != 0)
    {
        Trace("Dropped a member link that named another player");
        DropLink(link);
        return;
    }
    link.kind = LinkKind::Member;
    link.id = announce.id;
    Player& player = m_players[announce.id];
    player.name = announce.name;
    player.link = link.peer;
    SendControl(link.peer, wire::WriteLinkWelcome(m_localId));
    if (!m_join)
        CreatePlayer(announce.id);
}

void EnetPeerSession::CreatePlayer(PlayerId id)
{
    const auto player = m_players.find(id);
    if (player == m_players.end() || player->second.created)
        return;
    player->second.created = true;
    SessionEvent event;
    event.id = MessageId::CreatePlayer;
    event.player = id;
    Raise(event);
    FlushWaiting(id);
}

void EnetPeerSession::FlushWaiting(PlayerId id)
{
    const auto player = m_players.find(id);
    if (player == m_players.end() || player->second.link == nullptr)
        return;
    auto* link = static_cast<Link*>(player->second.link->data);
    while (link != nullptr && !link->waiting.empty())
    {
        const std::vector<uint8_t> message = std::move(link->waiting.front());
        link->waiting.pop_front();
        DeliverReceive(id, message.data(), message.size());
        if (m_players.count(id) == 0 || player->second.link == nullptr)
            return;
        link = static_cast<Link*>(player->second.link->data);
    }
}

void EnetPeerSession::FinishJoin()
{
    JoinState join = *m_join;
    m_join.reset();
    m_role = Role::Member;
    std::vector<PlayerId> ids;
    for (const auto& [id, player] : m_players)
        ids.push_back(id);
    // This machine's player first, then the others by id.
    std::stable_partition(ids.begin(), ids.end(), [this](PlayerId id) { return id == m_localId; });
    for (PlayerId id : ids)
    {
        const auto player = m_players.find(id);
        if (player == m_players.end() || player->second.created)
            continue;
        player->second.created = true;
        SessionEvent event;
        event.id = MessageId::CreatePlayer;
        event.player = id;
        Raise(event);
    }
    SessionEvent complete;
    complete.id = MessageId::ConnectComplete;
    complete.handle = join.handle;
    complete.userContext = join.context;
    complete.player = m_localId;
    complete.data = join.reply.data();
    complete.size = join.reply.size();
    Raise(complete);
    for (PlayerId id : ids)
        FlushWaiting(id);
}

void EnetPeerSession::FailJoin(uint32_t result)
{
    if (!m_join)
        return;
    const JoinState join = *m_join;
    ResetSession();
    SessionEvent event;
    event.id = MessageId::ConnectComplete;
    event.result = result;
    event.handle = join.handle;
    event.userContext = join.context;
    event.data = join.reply.data();
    event.size = join.reply.size();
    Raise(event);
}

void EnetPeerSession::RemovePlayer(PlayerId id, uint32_t reason, bool announce, bool disconnectNow)
{
    const auto found = m_players.find(id);
    if (found == m_players.end() || id == m_localId)
        return;
    const bool created = found->second.created;
    ENetPeer* peer = found->second.link;
    m_players.erase(found);
    if (peer != nullptr)
    {
        if (auto* link = static_cast<Link*>(peer->data); link != nullptr)
        {
            link->id = 0;
            link->kind = LinkKind::Closing;
        }
        if (disconnectNow)
        {
            peer->data = nullptr;
            m_links.erase(peer);
            enet_peer_disconnect_now(peer, 0);
        }
        else
            enet_peer_disconnect_later(peer, 0);
    }
    if (announce && m_role == Role::Hosting)
        for (auto& [otherId, other] : m_players)
            if (other.link != nullptr)
                SendControl(other.link, wire::Write(wire::MemberLeft{id, reason}));
    if (created)
    {
        SessionEvent event;
        event.id = MessageId::DestroyPlayer;
        event.player = id;
        event.reason = reason;
        Raise(event);
    }
}

void EnetPeerSession::HostLost(uint32_t reason)
{
    const PlayerId oldHost = m_hostId;
    RemovePlayer(oldHost, reason, false, true);
    if (m_players.empty())
        return;
    // Every survivor names the same new host: the player with the lowest id, the earliest to have joined.
    const PlayerId newHost = m_players.begin()->first;
    m_hostId = newHost;
    Trace("Host " + std::to_string(oldHost) + " lost; new host " + std::to_string(newHost));
    if (newHost == m_localId)
    {
        m_role = Role::Hosting;
        m_nextId = NextIdAfter(m_highestId);
    }
    SessionEvent event;
    event.id = MessageId::HostMigrate;
    event.player = newHost;
    Raise(event);
    if (m_role == Role::Hosting)
    {
        // Members whose links to this machine are gone have left.
        std::vector<PlayerId> gone;
        for (const auto& [id, player] : m_players)
            if (id != m_localId && player.link == nullptr)
                gone.push_back(id);
        for (PlayerId id : gone)
            RemovePlayer(id, DestroyReasonConnectionLost, true, true);
    }
}

void EnetPeerSession::Leave(bool sayGoodbye)
{
    if (m_host != nullptr && sayGoodbye)
    {
        const std::vector<uint8_t> goodbye = wire::WriteGoodbye();
        for (auto& [peer, link] : m_links)
            if (link->id != 0)
                SendControl(peer, goodbye);
        enet_host_flush(m_host);
        for (auto& [peer, link] : m_links)
            enet_peer_disconnect(peer, 0);
        enet_host_flush(m_host);
    }
    if (m_join)
    {
        FailJoin(DPNERR_USERCANCEL);
        return;
    }
    ResetSession();
}

void EnetPeerSession::ResetSession()
{
    if (m_host != nullptr)
    {
        m_closing = true;
        for (auto& [peer, link] : m_links)
            peer->data = nullptr;
        enet_host_destroy(m_host);
        m_host = nullptr;
        m_closing = false;
    }
    m_links.clear();
    m_players.clear();
    m_expected.clear();
    m_sends.clear();
    m_enums.clear();
    m_freed.clear();
    m_join.reset();
    m_role = Role::None;
    m_localId = 0;
    m_hostId = 0;
    m_highestId = 0;
    m_desc = ApplicationDesc{};
    m_boundPort = 0;
    m_inSession = false;
    Publish();
}

} // namespace platform::net

namespace platform::net
{

std::unique_ptr<PeerSession> CreateEnetPeerSession(const PeerSessionOptions& options)
{
    return std::make_unique<EnetPeerSession>(options);
}

} // namespace platform::net
