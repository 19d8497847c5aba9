/*
 * Runs the membership protocol of a session whose members link to each other directly, while one
 * of them, the host, admits newcomers and announces changes. A joiner answers the host's
 * challenge, receives an id and a member list, opens a link to each listed member and reports
 * success once all have welcomed it. Control messages enter through OnControl and change the
 * shared maps m_links, m_players and m_expected. Departures go through RemovePlayer, the loss of
 * the host through HostLost, and the end of the session through ResetSession, which also frees the
 * caller's side for a new one.
 */
#include "platform/net/EnetPeerSession.h"
#include "platform/net/PasswordProof.h"

#include <algorithm>

// The session's control messages: joining, member links, departures and the host's hand-over.
namespace platform::net
{

// A message must fit the kind of link it came on or, for membership changes, come from the host;
// otherwise it goes to Refuse. Several branches drop the link or reset the session, so link must
// not be used after them.
void EnetPeerSession::OnControl(Link& link, const uint8_t* data, size_t size)
{
    const std::optional<wire::ControlType> type = wire::PeekType(data, size);
    if (!type)
    {
        Refuse(link, "unknown control message");
        return;
    }
    // A link without a player has id 0, and m_hostId is 0 outside a session. Without the first
    // test those two zeros would make a stranger look like the host.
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
            // The proof covers the password and the nonces of both sides, so Admit can compute the
            // same value from its own copies and compare.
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
                // An unreadable answer ends the join at once, so that the caller gets a
                // ConnectComplete event for its pending handle.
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
            // Remembered even if this player leaves again, so that a member who later becomes host
            // numbers newcomers from beyond it.
            m_highestId = std::max(m_highestId, announce.id);
            m_expected[announce.token] = announce;
            // The announcement and the newcomer's greeting travel on different links and can
            // arrive in either order. If the greeting came first, its link is waiting here. The
            // loop must end after AcceptMeshLink, which may erase the entry being visited from
            // m_links.
            for (auto& [peer, waiting] : m_links)
                if (waiting->kind == LinkKind::MeshIncoming && waiting->hasHello &&
                    waiting->hello.token == announce.token)
                    return AcceptMeshLink(*waiting);
            return;
        }
        case wire::ControlType::LinkHello:
        {
            if (link.kind != LinkKind::MeshIncoming || link.hasHello || !wire::Read(data, size, link.hello))
                return Refuse(link, "malformed link greeting");
            link.hasHello = true;
            // If the host's announcement has not arrived yet, the greeting stays stored in the
            // link and MemberAnnounce picks it up.
            if (m_expected.count(link.hello.token) != 0)
                AcceptMeshLink(link);
            return;
        }
        case wire::ControlType::LinkWelcome:
        {
            PlayerId id = 0;
            // The id must be the one that Joined gave this link from the host's list, so a
            // different member cannot answer in its place.
            if (link.kind != LinkKind::MeshOutgoing || !wire::ReadLinkWelcome(data, size, id) || id != link.id)
                return Refuse(link, "malformed link welcome");
            link.kind = LinkKind::Member;
            // During a join each welcome lowers the count: with two members it goes from 2 to 1,
            // which does nothing more, then to 0, which finishes the join.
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
            // The host's own departure is handled by HostLost, which also picks a successor;
            // removing it here would skip that step.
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
            // The event points into the local terminate, which outlives ResetSession, so the data
            // is still valid when the handler runs after the session is gone.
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
            // Copied because the calls below can destroy the link.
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
                // Only the link goes. The player stays listed, without a link, until the host's
                // MemberLeft removes it, or until this machine becomes host and HostLost clears it
                // out.
                if (const auto player = m_players.find(id); player != m_players.end())
                    player->second.link = nullptr;
                DropLink(link);
            }
            return;
        }
    }
}

// Cuts a connection without removing its player. The peer's data pointer is cleared before the
// link is erased, so nothing can reach the link through the peer. ENet raises no disconnect event
// here for enet_peer_disconnect_now, so callers must do any follow-up themselves.
void EnetPeerSession::DropLink(Link& link)
{
    ENetPeer* peer = link.peer;
    if (const auto player = m_players.find(link.id); player != m_players.end() && player->second.link == peer)
        player->second.link = nullptr;
    peer->data = nullptr;
    m_links.erase(peer);
    enet_peer_disconnect_now(peer, 0);
}

// Decides on a joiner in a fixed order: application, password, free place, then the handler, which
// is therefore asked only about joiners that passed the rest. m_players includes the host, so with
// maxPlayers 4 a joiner is refused once the host and three others are present.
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
    // The description travels to the joiner, even with a refusal, so the password is taken out
    // first.
    answer.desc.password.clear();
    uint64_t replyContext = 0;
    if (result == DPN_OK)
    {
        SessionEvent event;
        event.id = MessageId::IndicateConnect;
        event.playerName = request.name;
        event.address = AddressText(link.peer->address);
        // The handler can only queue commands: the link and the session stay as they are while it runs.
        if (Raise(event) != 0)
            result = DPNERR_HOSTREJECTEDCONNECTION;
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
        // The later form lets the queued refusal go out before the connection closes;
        // disconnecting now would lose it.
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
        // Pairs the joiner with each linked member. Both sides get the same fresh token, the
        // member in its announcement and the joiner in its record, and the token later matches
        // greeting to announcement. With host 1 and members 2 and 3, joiner 4 causes two
        // announcements and receives two records.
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
        // The joiner is not in m_players yet, hence the added one: three present makes four.
        answer.desc.currentPlayers = static_cast<uint32_t>(m_players.size() + 1);
        SendControl(link.peer, wire::Write(answer));
        link.kind = LinkKind::Member;
        link.id = id;
        Player& player = m_players[id];
        player.name = request.name;
        player.link = link.peer;
        CreatePlayer(id);
    }
    // By now the reply has been written into the answer, so the handler is told through its own
    // context value that it can have the buffer back. This happens for refused joiners too.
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
        // Stored before FailJoin, which copies it into the ConnectComplete event, so a refused
        // caller still sees the host's reply data.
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
    // From here on messages on this link count as coming from the host.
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
        // A record with ipv4 0 and port 5000 is dialled at the host's own address, port 5000.
        address.host = member.ipv4 != 0 ? member.ipv4 : link.peer->address.host;
        address.port = member.port;
        ENetPeer* peer =
            enet_host_connect(m_host, &address, wire::ChannelCount, wire::ProtocolVersion | wire::MeshLinkFlag);
        // ENet returns null when it has no free peer slot. One missing link fails the whole join,
        // and since FailJoin resets the session, neither link nor m_join may be used afterwards.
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
    // With no other members there is no welcome to wait for.
    if (m_join->outstanding == 0)
        FinishJoin();
}

// Needs both halves, the host's announcement and the member's greeting, and does nothing if the
// token is not expected. The entry is erased before the ids are compared, so a token works once
// even when the link is then dropped.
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
    // While this machine is still joining, the event is left to FinishJoin, which reports all
    // players in one fixed order.
    if (!m_join)
        CreatePlayer(announce.id);
}

void EnetPeerSession::CreatePlayer(PlayerId id)
{
    const auto player = m_players.find(id);
    if (player == m_players.end() || player->second.created)
        return;
    // Set before the event is raised, so a repeated call returns early and the handler hears of
    // each player once.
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
        // Taken out of the queue before delivery, so a message cannot be delivered twice if the
        // queue is visited again.
        const std::vector<uint8_t> message = std::move(link->waiting.front());
        link->waiting.pop_front();
        DeliverReceive(id, message.data(), message.size());
        // The count must be tested first: if the player was removed, the iterator is no longer
        // valid to read.
        if (m_players.count(id) == 0 || player->second.link == nullptr)
            return;
        link = static_cast<Link*>(player->second.link->data);
    }
}

// Reports a completed join in the order the handler can rely on: this machine's player, the others
// by ascending id, ConnectComplete, then messages held back meanwhile. For local id 5 among 1, 3
// and 5 the players come as 5, 1, 3.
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
        // CreatePlayer is not called here because it would deliver waiting messages at once, ahead
        // of ConnectComplete.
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
    // Copied first, because ResetSession clears m_join and the event points into the reply. The
    // event follows the reset, so m_inSession is already free when the handler runs.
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

// Removes anyone but the local player, and ignores unknown ids. What is needed later is read
// before the erase; announcements go out after it, so the departed player is not told of its own
// leaving.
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
        // Without disconnectNow the link stays in m_links as Closing, with id 0, while ENet sends
        // what is still queued.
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
    // A player the handler never heard of leaves silently, which keeps DestroyPlayer events paired
    // with CreatePlayer events.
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
        // Numbering continues from the highest id seen, not the highest still present, so an id
        // that has left is not handed out directly again. If 7 was seen but 5 is now the largest,
        // the next id is the one after 7.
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
        // Ids are gathered first because RemovePlayer erases from m_players, which would break
        // this loop.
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
        // enet_peer_disconnect discards what a peer still has queued, so the goodbyes must be
        // flushed before it. The second flush sends the disconnects before ResetSession destroys
        // the host.
        enet_host_flush(m_host);
        for (auto& [peer, link] : m_links)
            enet_peer_disconnect(peer, 0);
        enet_host_flush(m_host);
    }
    if (m_join)
    {
        // Completes the pending Connect as cancelled; FailJoin resets the session itself.
        FailJoin(DPNERR_USERCANCEL);
        return;
    }
    ResetSession();
}

void EnetPeerSession::CancelOutstandingSends()
{
    std::map<uint32_t, SendOp> sends;
    // The map is emptied before any completion runs, so whatever CompleteSend does cannot disturb
    // this loop.
    sends.swap(m_sends);
    for (const auto& [handle, op] : sends)
        CompleteSend(op, DPNERR_USERCANCEL);
}

// Returns everything to the state before Host or Connect, and can run when no ENet host exists.
void EnetPeerSession::ResetSession()
{
    if (m_host != nullptr)
    {
        // Destroying the host frees packets still queued and runs any free callbacks set on them;
        // m_closing is true for just that span.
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
    CancelOutstandingSends();
    m_enums.clear();
    m_freed.clear();
    m_join.reset();
    m_role = Role::None;
    m_localId = 0;
    m_hostId = 0;
    m_highestId = 0;
    m_desc = ApplicationDesc{};
    m_boundPort = 0;
    // Released after the fields above are cleared. A Host call on another thread can succeed from
    // this point and store its own m_boundPort, which a later clearing would overwrite with 0.
    m_inSession = false;
    Publish();
}

} // namespace platform::net
