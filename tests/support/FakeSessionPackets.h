#pragma once

// What the tests and fuzz targets of the network code do on a fake peer session: the session's players made known as
// it announces them, packets arriving from a player, and the game streams' data packets built from items.
#include "core/CRefCountedPtr.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CNetPacket.h"
#include "core/Network2/services/NetSession.h"
#include "platform/net/PeerSessionTypes.h"
#include "tests/support/FakePeerSession.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace testsupport
{

struct SSessionPlayer
{
    platform::net::PlayerId id = 0;
    const char16_t* name = u"";
};

// A session of three players, the host, this machine and one more: this machine hosts, or the first player does.
// The session's flags say which, and every player is announced before the receive step runs.
inline void AnnounceThreePlayers(FakePeerSession& peer, SSessionPlayer host, SSessionPlayer local, SSessionPlayer other,
                                 bool hosting)
{
    using namespace platform::net;
    peer.SetPlayers(local.id, hosting ? local.id : host.id,
                    {{host.id, host.name, hosting ? 0u : DPNPLAYER_HOST},
                     {local.id, local.name, DPNPLAYER_LOCAL | (hosting ? DPNPLAYER_HOST : 0u)},
                     {other.id, other.name, 0}});
    CDPNetBase::SetSessionFlags(hosting ? CNetSession::SESSION_HOSTING : CNetSession::SESSION_CONNECTED);
    for (PlayerId id : {host.id, local.id, other.id})
    {
        SessionEvent event;
        event.id = MessageId::CreatePlayer;
        event.player = id;
        peer.Inject(event);
    }
    CDPNetBase::ReceivePackets();
}

// The game streams of this machine's role made, and the game started.
inline void StartGameStreams(bool hosting)
{
    CDPNetBase::Lock();
    if (hosting)
        dpnet::CreateHostGameStreams();
    else
        dpnet::CreateClientGameStreams();
    CDPNetBase::Unlock();
    CDPNetBase::StartGame();
}

// A session on a fake peer, made for this machine and with three players announced as AnnounceThreePlayers does;
// null when the session does not start.
inline std::shared_ptr<FakePeerSession> OpenThreePlayerSession(SSessionPlayer host, SSessionPlayer local,
                                                               SSessionPlayer other, bool hosting)
{
    auto peer = std::make_shared<FakePeerSession>();
    CDPNetBase::SetPeerFactory([peer] { return peer; });
    if (CDPNetBase::Init() == 0)
        return nullptr;
    AnnounceThreePlayers(*peer, host, local, other, hosting);
    return peer;
}

// A packet arriving from a player, as the session hands it in: kept in `buffers` (its handle is its place there,
// counted from 1) for as long as the session may hold it. The receive step is the caller's.
template <class Buffers>
void Arrive(FakePeerSession& peer, Buffers& buffers, platform::net::PlayerId from, std::vector<uint8_t> packet)
{
    buffers.push_back(std::move(packet));
    platform::net::SessionEvent event;
    event.id = platform::net::MessageId::Receive;
    event.player = from;
    event.handle = static_cast<uint32_t>(buffers.size());
    event.data = buffers.back().empty() ? nullptr : buffers.back().data();
    event.size = buffers.back().size();
    peer.Inject(event);
}

// A packet arriving from a player, handled as the session handles it: kept as Arrive keeps it, then the receive step.
template <class Buffers>
void ArriveAndReceive(FakePeerSession& peer, Buffers& buffers, platform::net::PlayerId from,
                      std::vector<uint8_t> packet)
{
    Arrive(peer, buffers, from, std::move(packet));
    CDPNetBase::ReceivePackets();
}

// An item of a game-stream data packet: its sender and its bytes.
struct SPacketItem
{
    uint32_t sender = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// A type-11 or type-12 packet of items given newest first.
inline std::vector<uint8_t> BuildItemsPacket(uint32_t type, int32_t number, int32_t turn, uint32_t checksum,
                                             const std::vector<SPacketItem>& newestFirst)
{
    std::vector<CRefCountedPtr<CNetPacket>> kept;
    std::vector<const CNetPacket*> items;
    for (const SPacketItem& item : newestFirst)
    {
        kept.push_back(CRefCountedPtr<CNetPacket>::Adopted(
            new CNetPacket(const_cast<uint8_t*>(item.data), static_cast<int32_t>(item.size), item.sender, 1)));
        items.push_back(kept.back().Get());
    }
    return gamestream::BuildDataPacket(type, number, turn, checksum, items);
}

} // namespace testsupport
