#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class CTurnLink;

// One packet of a turn and the player number of the peer that sent it.
struct CGameTurnPacket
{
    int32_t sender = -1;
    std::vector<uint8_t> data;
};

// A turn of a network game: every peer's packets of one stretch of ticks, in the host's order.
struct CGameTurn
{
    uint32_t tick = 0;
    std::vector<CGameTurnPacket> packets;
};

// Hands a packet of a completed turn to the game (the human player's controller on the game thread).
using CGameTurnReceiver = std::function<void(const uint8_t* data, int32_t size, int32_t sender)>;

// The game stream of one peer: packets the game gives wait in a send ring toward the host, and the turns the host
// sends back are handed packet by packet, in order, to the game. In the local mode (no network play) nothing is
// queued and every packet counts as sent.
class CGameStreamClient
{
public:
    static constexpr int32_t RingSlots = 21;
    static constexpr int32_t MaxWaiting = RingSlots - 1;
    // Set when a packet found the ring full; cleared when the host takes the waiting packets.
    static constexpr uint32_t FlagRingFull = 0x1;

    explicit CGameStreamClient(int32_t player) : m_player(player) {}

    void SetLocalMode(bool local) { m_local = local; }
    bool IsLocalMode() const { return m_local; }
    int32_t GetPlayer() const { return m_player; }

    // Copies the packet into the ring: 1 queued, 0 (and the full bit) when MaxWaiting packets already wait.
    int32_t Send(const void* data, int32_t size);
    int32_t GetWaiting() const;
    uint32_t GetFlags() const;
    // The host takes the waiting packets, oldest first.
    std::vector<std::vector<uint8_t>> TakeWaiting();
    // Each packet of the turn, in order, to the receiver.
    static void DeliverTurn(const CGameTurn& turn, const CGameTurnReceiver& receiver);

private:
    mutable std::recursive_mutex m_lock;
    std::array<std::vector<uint8_t>, RingSlots> m_ring;
    int32_t m_first = 0;
    int32_t m_count = 0;
    uint32_t m_flags = 0;
    bool m_local = false;
    int32_t m_player = -1;
};

// The host's turns in memory: at every turn boundary (every TurnTicks ticks) the turn gathered at the previous
// boundary goes to every peer, then the packets waiting at each peer, peer by peer, make the next turn. Every peer
// so receives every turn at the same tick and in the same order.
class CTurnHost
{
public:
    static constexpr uint32_t TurnTicks = 5;

    void AddPeer(CGameStreamClient* client, CGameTurnReceiver receiver);
    // A peer in another process behind a link, playing the given player number.
    void AddLinkedPeer(CTurnLink* link, int32_t player);
    // Once per game tick, the same ticks on every peer.
    void Step(uint32_t tick);
    int32_t GetTurnsDelivered() const { return m_delivered; }

private:
    struct Peer
    {
        CGameStreamClient* client = nullptr;
        CGameTurnReceiver receiver;
    };
    struct LinkedPeer
    {
        CTurnLink* link = nullptr;
        int32_t player = -1;
    };
    std::vector<Peer> m_peers;
    std::vector<LinkedPeer> m_linked;
    CGameTurn m_pending;
    bool m_hasPending = false;
    int32_t m_delivered = 0;
};
