/*
 * Runs a peer-to-peer game session over ENet on a worker thread of its own. Commands reach the
 * worker through a queue guarded by m_mutex; Run executes them, services the socket, checks timers
 * and reports to the handler through Raise. Players, links and pending operations are used here
 * without a lock, so they must stay on that thread, while Publish leaves a copy of the state for
 * others under m_snapshotMutex. ENet's callbacks only note results, and DeliverDeferred raises the
 * events once ENet has returned.
 */
#include "platform/net/EnetPeerSession.h"

#include "platform/net/PasswordProof.h"
#include "platform/net/SessionWire.h"

#include <enet/enet.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <mutex>

namespace platform::net
{
namespace
{

// The longest one service call waits for a datagram, and so about how long a newly queued command
// may wait behind it.
constexpr uint32_t ServiceWaitMs = 1;
// Data that arrives over a link before its player exists waits; a link that sends more than this meanwhile loses it.
constexpr size_t MaxWaitingMessages = 4096;
// NextIdAfter goes back to 1 after this value. Id 0 is never given out, as it stands for no
// player.
constexpr PlayerId HighestPlayerId = 0x7FFFFFFF;
// The first id is drawn below this, so ids of one session never wrap around in practice.
constexpr PlayerId FirstIdLimit = 0x7FFF0000;

// ENet's intercept callback receives no user pointer, so it finds its session here. Null on every
// thread that is not running a session's Run.
thread_local EnetPeerSession* t_worker = nullptr;

// The count is cut to 32 bits and wraps after about 49.7 days, so times are compared through
// Reached or by unsigned subtraction, not with a plain less-than.
uint32_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Works across the wrap as long as both times lie less than 2^31 ms (about 24.8 days) apart. With
// now = 5 and deadline = 0xFFFFFFFB the difference is 10, so it is reached; with 100 and 150 it is
// -50, so it is not.
bool Reached(uint32_t now, uint32_t deadline)
{
    return static_cast<int32_t>(now - deadline) >= 0;
}

// Voice wins over the other flags. Without any flags a message is unreliable but ordered, since
// order is given up only on request.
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

// ENet flag 0 is unreliable and sequenced: a packet older than one already received is discarded.
// Voice uses that too unless the sender asks for a guarantee.
uint32_t PacketFlagsOf(uint8_t channel, uint32_t flags)
{
    switch (channel)
    {
        case ChannelReliableOrdered:
        case ChannelReliable:
        case wire::ControlChannel:
            return ENET_PACKET_FLAG_RELIABLE;
        case ChannelUnsequenced:
            return ENET_PACKET_FLAG_UNSEQUENCED;
        case ChannelVoice:
            return (flags & DPNSEND_GUARANTEED) != 0 ? ENET_PACKET_FLAG_RELIABLE : 0;
        default:
            return 0;
    }
}

} // namespace

// What one message on its way to one player tells its send when ENet lets it go.
struct EnetPeerSession::PacketTag
{
    // A plain pointer, so the session has to outlive the packet; Run destroys the host before the
    // worker ends, and the destructor waits for that.
    EnetPeerSession* session = nullptr;
    // 0 when nobody wants to hear of the completion.
    uint32_t handle = 0;
    PlayerId to = 0;
    // Its state at the moment the packet is freed tells delivery from loss.
    ENetPeer* peer = nullptr;
    size_t bytes = 0;
};

EnetPeerSession::EnetPeerSession(const PeerSessionOptions& options) : m_options(options), m_dropState(options.dropSeed)
{
    // The xorshift generator in OnDatagram would stay at 0 forever if it started there.
    if (m_dropState == 0)
        m_dropState = 1;
    // The thread starts last, when the members Run uses have been initialised.
    m_worker = std::thread([this] { Run(); });
}

// Stops the worker and waits for it. Outstanding sends are still handed back on the way out, so
// the handler can be called during destruction. It must not run on the worker itself, for instance
// from the handler, since a thread cannot join itself.
EnetPeerSession::~EnetPeerSession()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

std::string AddressText(const ENetAddress& address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr in = {};
    // ENet keeps the host in network byte order, as inet_ntop expects, but the port in the
    // machine's own order.
    in.s_addr = address.host;
    inet_ntop(AF_INET, &in, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(address.port);
}

// ---- The worker. ----

void EnetPeerSession::Run()
{
    // Set before any ENet call of this thread, because Intercept lets every datagram through while
    // it is null.
    t_worker = this;
    while (true)
    {
        // The queue is swapped out and executed without the lock, so other threads and the handler
        // can queue more meanwhile.
        std::deque<Command> commands;
        {
            std::unique_lock lock(m_mutex);
            // Sleeps only while there is no socket; with one, the waiting is done in
            // enet_host_service. An early wake-up does no harm, since the loop checks everything
            // again.
            if (m_host == nullptr && m_commands.empty() && !m_stop)
                m_wake.wait_for(lock, std::chrono::milliseconds(5));
            // Leaves before the swap, so commands not yet started stay in m_commands for the
            // clean-up after the loop.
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
            // An event can end the session and with it m_host, hence the repeated null tests. The
            // count bounds one round to 258 events, so a busy network cannot hold up commands and
            // timers; the rest stays queued in ENet for the next pass.
            for (int count = 0; served > 0 && m_host != nullptr; ++count)
            {
                OnEnetEvent(event);
                DeliverDeferred();
                if (m_host == nullptr || count > 256)
                    break;
                // Takes events ENet has already queued, without reading the socket again.
                served = enet_host_check_events(m_host, &event);
            }
        }
        DeliverDeferred();
        CheckTimers();
        // What the handler queued while the events ran goes out with this flush rather than a service later.
        {
            std::deque<Command> queued;
            {
                const std::lock_guard lock(m_mutex);
                queued.swap(m_commands);
            }
            for (Command& command : queued)
                Execute(command);
        }
        if (m_host != nullptr)
            enet_host_flush(m_host);
        // Flushing can free packets, unreliable ones as soon as they are sent, and their
        // completions should not wait for another pass.
        DeliverDeferred();
        Publish();
    }
    if (m_host != nullptr)
    {
        // Destroying the host frees its queued packets; the flag keeps PacketFreed from judging
        // them one by one, since their sends are cancelled together below.
        m_closing = true;
        enet_host_destroy(m_host);
        m_host = nullptr;
    }
    // A session ended before its close was carried out still hands every send back, those still waiting in the
    // command queue too.
    std::deque<Command> unexecuted;
    {
        const std::lock_guard lock(m_mutex);
        unexecuted.swap(m_commands);
    }
    for (const Command& command : unexecuted)
    {
        // Only sends with a context are handed back; other commands that never started are
        // dropped.
        if (command.kind != Command::Kind::Send || command.context == 0)
            continue;
        SendOp op;
        op.handle = command.handle;
        op.context = command.context;
        m_sends.emplace(op.handle, op);
    }
    CancelOutstandingSends();
    t_worker = nullptr;
}

void EnetPeerSession::Trace(const std::string& line)
{
    if (m_options.trace)
        m_options.trace(line + "\n");
}

// Publishes first, so that a handler asking for the session's state sees what led to the event.
// The handler is copied under the lock but called without it: it may queue commands or be replaced
// during the call, and the shared pointer keeps it alive. Without a handler the result is 0.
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

// Builds the whole snapshot on the worker and takes the lock only to move it in, so readers are
// never held up by the loop and never see half an update.
void EnetPeerSession::Publish()
{
    Snapshot snapshot;
    // While a join is still under way the session does not count as open, and both ids read 0.
    snapshot.open = m_role != Role::None && m_role != Role::Joining;
    snapshot.local = snapshot.open ? m_localId : 0;
    snapshot.host = snapshot.open ? m_hostId : 0;
    snapshot.desc = m_desc;
    // The copy is for readers outside the worker, so the password stays out of it.
    snapshot.desc.password.clear();
    snapshot.desc.currentPlayers = 0;
    for (const auto& [id, player] : m_players)
    {
        // A player known but not yet created is neither listed nor counted.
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
            // ENet gives loss as a share of ENET_PEER_PACKET_LOSS_SCALE (65536): a value of 3277
            // becomes 3277 * 1000 / 65536 = 50 per mille.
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
            // Only the host may remove players, and only those with a link, which leaves out the
            // host's own player. A player who has left meanwhile is ignored.
            if (m_role != Role::Hosting || found == m_players.end() || found->second.link == nullptr)
                break;
            // The notice is queued before RemovePlayer, while the link is still at hand.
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
        case Command::Kind::SetDesc:
            if (m_role == Role::Hosting)
            {
                // Of the new description only reservedData is taken over; the other settings of a
                // running session stay.
                m_desc.reservedData = command.desc.reservedData;
                Publish();
            }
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

// Makes the socket for searching or joining on first use and keeps one that exists. Port 0 lets
// the system choose, and the two zero bandwidths mean no limit.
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
    // The system refuses sends to a broadcast address without this option, and StartSearch may use
    // one.
    enet_socket_set_option(m_host->socket, ENET_SOCKOPT_BROADCAST, 1);
    // Search messages share the session's socket, so they are picked out before ENet would take
    // them for its own protocol.
    m_host->intercept = &EnetPeerSession::Intercept;
    m_boundPort = m_host->address.port;
    return true;
}

// Takes over the ENet host that came with the command, already made, and becomes player number one
// of a new session.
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
    // Brings any random value into 1 to FirstIdLimit - 1: a remainder of 0 gives 1, so the id can
    // never be the 0 that stands for no player.
    first = first % (FirstIdLimit - 1) + 1;
    m_localId = first;
    m_hostId = first;
    m_highestId = first;
    m_nextId = NextIdAfter(first);
    // The host's own player needs no handshake, so it exists at once and is announced right below.
    Player& self = m_players[first];
    self.name = command.name;
    self.created = true;
    Trace("Hosting session on port " + std::to_string(m_host->address.port));
    SessionEvent event;
    event.id = MessageId::CreatePlayer;
    event.player = first;
    Raise(event);
}

// Skips ids still in use: after 5, with 6 taken, it returns 7. Past HighestPlayerId it starts
// again at 1.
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
    // A numeric address is tried before a name lookup. A failed EnsureHost also leads in here,
    // where the test of m_host makes it a failed join even if the name can be resolved.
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
    // The version travels as ENet's connect data, so the other side can refuse a mismatch in
    // OnLinkUp before any message is read.
    ENetPeer* peer = enet_host_connect(m_host, &address, wire::ChannelCount, wire::ProtocolVersion);
    if (peer == nullptr)
    {
        FailJoin(DPNERR_NOCONNECTION);
        return;
    }
    SetLinkTimeouts(peer);
    // The record is attached before the connection is up; that is how OnLinkUp tells our own links
    // from incoming ones.
    Link& link = AddLink(peer, LinkKind::JoinOutgoing);
    (void)link;
}

// m_links owns the record and peer->data only points at it. Whoever erases the entry must clear
// peer->data first, or a later event of that peer would follow a dangling pointer.
EnetPeerSession::Link& EnetPeerSession::AddLink(ENetPeer* peer, LinkKind kind)
{
    auto link = std::make_unique<Link>();
    link->peer = peer;
    link->kind = kind;
    // CheckTimers measures from here how long an incoming link has gone without identifying
    // itself.
    link->sinceMs = NowMs();
    peer->data = link.get();
    Link& result = *link;
    m_links[peer] = std::move(link);
    return result;
}

// Equal minimum and maximum make ENet give up a link once a reliable command has gone
// unacknowledged for the timeout; the 0 keeps ENet's default limit. Pings are such commands, so a
// silent link is noticed too. They go out every quarter of the timeout, kept within 50 to 500 ms:
// 1000 gives 250, 10000 gives 500, and 100 gives 50.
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
    // Due at once, so the first query goes out at the next CheckTimers.
    op.nextAt = NowMs();
    // Comes back in each answer and ties it to this search.
    RandomBytes(reinterpret_cast<uint8_t*>(&op.nonce), sizeof(op.nonce));
    // An address that cannot be resolved is left out, and the search goes on with the others.
    const auto add = [&op](const std::string& text, uint16_t port)
    {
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
        // Each port is asked once: a configured port of 0, or one already in the list, is skipped.
        std::vector<uint16_t> ports{command.port != 0 ? command.port : DefaultSearchPort};
        for (uint16_t port : m_options.searchPorts)
            if (port != 0 && std::find(ports.begin(), ports.end(), port) == ports.end())
                ports.push_back(port);
        for (uint16_t port : ports)
        {
            if (!m_options.broadcastAddress.empty())
                add(m_options.broadcastAddress, port);
            // A host on this same machine is asked directly, so it is found even with broadcasting
            // turned off.
            add("127.0.0.1", port);
        }
    }
    m_enums[op.handle] = std::move(op);
}

// Turns one send into a packet per target and counts them in op.parts; the completion is raised
// when the last of them has been freed. Handle 0 means that no completion is wanted.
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
        // The local player is among the targets, so a message to everyone also comes back to the
        // sender.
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
        // One failing target does not stop the others; the error is kept and reported once the
        // remaining parts are done.
        if (player.link == nullptr || !SendData(target, player, channel, command.flags, command.data, op))
            op.failed = DPNERR_CONNECTIONLOST;
    }
    // Our own copy skips the network, and is delivered after the copies for the others have been
    // queued.
    if (toSelf)
        DeliverReceive(m_localId, command.data.data(), command.data.size(), channel);
    // Nothing is on its way, because the message went only to ourselves or every target failed, so
    // no freed packet will ever complete this send.
    if (op.parts == 0)
    {
        if (op.handle != 0)
            CompleteSend(op, op.failed);
        return;
    }
    // Registering after the packets were queued loses nothing: a packet freed by then is only
    // noted in m_freed, which DeliverDeferred reads later.
    if (op.handle != 0)
        m_sends[op.handle] = op;
}

bool EnetPeerSession::SendData(PlayerId to, Player& player, uint8_t channel, uint32_t flags,
                               const std::vector<uint8_t>& data, SendOp& op)
{
    // ENet copies the bytes, so the command's buffer may go before the packet does.
    ENetPacket* packet = enet_packet_create(data.data(), data.size(), PacketFlagsOf(channel, flags));
    if (packet == nullptr)
        return false;
    // The packet owns the tag from here on, and OnPacketFree deletes it.
    auto* tag = new PacketTag{this, op.handle, to, player.link, data.size()};
    packet->userData = tag;
    packet->freeCallback = &EnetPeerSession::OnPacketFree;
    // Counted before the send because a refused packet is destroyed, and its free callback takes
    // the same amounts off again.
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

// ENet calls this when it lets a packet go: acknowledged, sent without a guarantee, or thrown away
// with its link.
void EnetPeerSession::OnPacketFree(ENetPacket* packet)
{
    auto* tag = static_cast<PacketTag*>(packet->userData);
    if (tag == nullptr)
        return;
    packet->userData = nullptr;
    tag->session->PacketFreed(*tag);
    delete tag;
}

// Runs in the middle of ENet's work, so it must not call the handler, which is why the result is
// only stored in m_freed.
void EnetPeerSession::PacketFreed(const PacketTag& tag)
{
    if (m_closing)
        return;
    const auto player = m_players.find(tag.to);
    if (player != m_players.end())
    {
        // Lowering by at most the current value keeps the unsigned counters from wrapping below 0.
        player->second.queuedMessages -= std::min<uint32_t>(player->second.queuedMessages, 1);
        player->second.queuedBytes -= std::min<uint32_t>(player->second.queuedBytes, static_cast<uint32_t>(tag.bytes));
    }
    if (tag.handle == 0)
        return;
    // A packet freed while the link is up, or while it finishes its queue before disconnecting,
    // has done its way; in any other state it went down with the link.
    const bool delivered =
        tag.peer->state == ENET_PEER_STATE_CONNECTED || tag.peer->state == ENET_PEER_STATE_DISCONNECT_LATER;
    m_freed.push_back({tag.handle, delivered});
}

void EnetPeerSession::DeliverDeferred()
{
    // Both lists are swapped out before use, so results noted while the handler runs do not
    // disturb the loops and are picked up by another round.
    while (!m_freed.empty() || !m_deferred.empty())
    {
        std::vector<std::pair<uint32_t, bool>> freed;
        freed.swap(m_freed);
        for (const auto& [handle, delivered] : freed)
        {
            const auto found = m_sends.find(handle);
            // A send cancelled or timed out has already been completed, so its late packets are
            // ignored.
            if (found == m_sends.end())
                continue;
            SendOp& op = found->second;
            if (!delivered)
                op.failed = DPNERR_CONNECTIONLOST;
            // A message to three players starts with three parts and completes on the third. One
            // lost part marks the whole send as failed, and later good ones do not clear that.
            if (--op.parts > 0)
                continue;
            // Copied and erased before the handler runs, so the send counts as finished by the
            // time it is reported.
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

// Looks for the handle among the sends, the searches and the join, and does nothing if it is in
// none of them. Cancelling a send only drops its record: packets already given to ENet still go
// out.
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
    // Expired entries are collected first, since erasing them inside the loop would invalidate its
    // iterator.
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
    // Links that never showed who they are (a joiner that does not answer the challenge, a member link without its
    // token) would hold the socket's places for good.
    const uint32_t patience = std::max<uint32_t>(m_options.linkTimeoutMs * 2, 5000);
    std::vector<ENetPeer*> stale;
    // Patience is twice the link timeout but at least 5 s: 1000 ms gives 5000, 10000 ms gives
    // 20000. Only incoming links are judged, and only while their kind still says that they are
    // waiting to be identified.
    for (const auto& [peer, link] : m_links)
        if ((link->kind == LinkKind::JoinIncoming || link->kind == LinkKind::MeshIncoming) &&
            Reached(now, link->sinceMs + patience))
            stale.push_back(peer);
    for (ENetPeer* peer : stale)
    {
        Trace("Dropped a link that did not say who it is: " + AddressText(peer->address));
        // Cleared before the record is erased, since it points into it. The immediate disconnect
        // raises no event on this side.
        peer->data = nullptr;
        m_links.erase(peer);
        enet_peer_disconnect_now(peer, 0);
    }
    std::vector<uint32_t> finished;
    for (auto& [handle, op] : m_enums)
    {
        if (!Reached(now, op.nextAt))
            continue;
        // The search ends one interval after its last query, leaving time for late answers: three
        // queries 500 ms apart go out at 0, 500 and 1000, and the completion follows at 1500.
        if (op.remaining == 0)
        {
            finished.push_back(handle);
            continue;
        }
        --op.remaining;
        op.nextAt = now + op.intervalMs;
        // The host sends the time back unchanged, which later gives the round trip.
        const std::vector<uint8_t> query = wire::Write(wire::SearchQuery{op.application, op.nonce, now});
        ENetBuffer buffer = {};
        buffer.data = const_cast<uint8_t*>(query.data());
        buffer.dataLength = query.size();
        // Sent over ENet's own socket, so that the answers arrive there and pass through
        // Intercept.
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

// ENet calls this for each datagram before reading it: 1 means that it has been dealt with, 0
// leaves it to ENet.
int EnetPeerSession::Intercept(ENetHost* host, ENetEvent* /*event*/)
{
    if (t_worker == nullptr)
        return 0;
    return t_worker->OnDatagram(host->receivedData, host->receivedDataLength, host->receivedAddress) ? 1 : 0;
}

// Answers searches, collects answers and can simulate packet loss. True means that ENet shall not
// see the datagram; malformed search messages are swallowed as well.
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
        // Anyone not hosting this application stays silent, so the searcher simply gets no answer.
        if (m_role != Role::Hosting || query.application != m_desc.application)
            return true;
        wire::SearchAnswer answer;
        answer.nonce = query.nonce;
        answer.sentMs = query.sentMs;
        answer.desc = m_desc;
        // The answer goes to anybody who asks, so the password is taken out.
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
            // A late answer to a finished search, or one meant for another program, matches no
            // entry and is dropped.
            if (op.nonce != answer.nonce || op.application != answer.desc.application)
                continue;
            SessionEvent event;
            event.id = MessageId::EnumHostsResponse;
            event.handle = handle;
            event.userContext = op.context;
            event.address = AddressText(from);
            event.desc = answer.desc;
            // Both times come from our own clock, so the two machines need not agree: sent at 1000
            // and answered at 1042 gives 42 ms.
            event.roundTripMs = NowMs() - answer.sentMs;
            // Kept for DeliverDeferred, because ENet is still busy receiving at this point.
            m_deferred.push_back(std::move(event));
            break;
        }
        return true;
    }
    if (m_options.receiveDropPerMille != 0)
    {
        // One xorshift step, so the same seed gives the same sequence of drops. With a setting of
        // 50, remainders 0 to 49 of 1000 are dropped, about 5 percent. Search messages returned
        // earlier and are not affected.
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
            // A received packet belongs to us, so whatever is kept of its data has to be copied
            // before this.
            enet_packet_destroy(event.packet);
            break;
        default:
            break;
    }
}

void EnetPeerSession::OnLinkUp(ENetPeer* peer, uint32_t data)
{
    // An existing record marks a link we opened. A member link introduces itself with its token; a
    // joining link stays quiet, because the host speaks first with its Challenge.
    auto* link = static_cast<Link*>(peer->data);
    if (link != nullptr)
    {
        // Our own link is up.
        if (link->kind == LinkKind::MeshOutgoing)
            SendControl(peer, wire::Write(wire::LinkHello{link->token, m_localId}));
        return;
    }
    SetLinkTimeouts(peer);
    // A link between members is taken in any role but None, and stays on CheckTimers' watch while
    // it is MeshIncoming.
    if (data == (wire::ProtocolVersion | wire::MeshLinkFlag) && m_role != Role::None)
    {
        AddLink(peer, LinkKind::MeshIncoming);
        return;
    }
    if (data != wire::ProtocolVersion || m_role != Role::Hosting)
    {
        // A wrong version is named before a missing host, since it would stand in the way in
        // either case.
        const uint32_t result = data != wire::ProtocolVersion ? DPNERR_INVALIDVERSION : DPNERR_NOTHOST;
        Trace("Refused a link from " + AddressText(peer->address) + ": " + ResultName(result));
        wire::JoinResult refusal;
        refusal.result = result;
        refusal.desc.maxPlayers = MaxSessionPlayers;
        AddLink(peer, LinkKind::Closing);
        SendControl(peer, wire::Write(refusal));
        // Disconnects only after the queued refusal has been delivered; an immediate disconnect
        // would lose it.
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    Link& joiner = AddLink(peer, LinkKind::JoinIncoming);
    // Drawn anew for each link, so no two joiners are given the same challenge except by chance.
    RandomBytes(joiner.nonce.data(), joiner.nonce.size());
    SendControl(peer, wire::Write(wire::Challenge{joiner.nonce, m_desc.flags}));
}

void EnetPeerSession::OnLinkDown(ENetPeer* peer)
{
    auto* link = static_cast<Link*>(peer->data);
    if (link == nullptr)
        return;
    // Copied out because erasing the entry below frees the link.
    const LinkKind kind = link->kind;
    const PlayerId id = link->id;
    peer->data = nullptr;
    m_links.erase(peer);
    // During a join the loss of the host or of any link we opened ends the whole attempt.
    if (m_join && (kind == LinkKind::JoinOutgoing || kind == LinkKind::MeshOutgoing || id == m_hostId))
    {
        FailJoin(DPNERR_NOCONNECTION);
        return;
    }
    if (id == 0)
        return;
    const auto player = m_players.find(id);
    // The player may be reached over another link by now; losing an old one must not remove them.
    if (player == m_players.end() || player->second.link != peer)
        return;
    // Cleared first, so that nothing done during the removal sends over the dead link.
    player->second.link = nullptr;
    if (m_role == Role::Hosting)
        RemovePlayer(id, DestroyReasonConnectionLost, true, true);
    else if (id == m_hostId)
        HostLost(DestroyReasonConnectionLost);
    // A member's link to another member: the host says when that member has left.
}

// Carries no tag, so it completes no send. A packet ENet did not accept is still ours to destroy,
// and the failure is not reported.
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
    // Game data counts only once the link belongs to a player; until then control messages alone
    // are heard.
    if (link->id == 0)
        return;
    const auto player = m_players.find(link->id);
    if (player == m_players.end())
        return;
    if (!player->second.created || m_role == Role::Joining)
    {
        // Voice is not worth keeping for later: what comes before its player exists is dropped.
        if (channel != ChannelVoice && link->waiting.size() < MaxWaitingMessages)
            link->waiting.emplace_back(data, data + size);
        return;
    }
    DeliverReceive(link->id, data, size, channel);
}

// Copies the message into a buffer of its own, because the packet is destroyed after the call. A
// handler that answers DPNSUCCESS_PENDING keeps the buffer, identified by its handle, beyond the
// event; with any other answer it is returned at once. Messages to ourselves do not count in the
// statistics.
void EnetPeerSession::DeliverReceive(PlayerId from, const uint8_t* data, size_t size, uint8_t channel)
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
    event.channel = channel;
    if (Raise(event) != DPNSUCCESS_PENDING)
        ReturnBuffer(handle);
}

// The host's way to throw out a client. One that is already a player is told and removed for
// everybody, while a link without a player is cut on the spot. The Link may be gone afterwards, so
// callers must not use it again.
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

// Deals with an unacceptable control message. The host removes the sender; a member drops just the
// message, since membership is the host's decision.
void EnetPeerSession::Refuse(Link& link, const std::string& why)
{
    if (m_role == Role::Hosting && link.id != m_hostId)
        DestroyClient(link, why.c_str());
    else
        Trace("Dropped a control message from " + AddressText(link.peer->address) + ": " + why);
}

} // namespace platform::net
