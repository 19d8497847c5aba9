/*
 * Gathers the peers' packets into turns and hands each turn to every peer one turn length after it
 * was gathered. Packets wait in a client's ring, under that client's lock, until the host's Step
 * takes them, oldest first and local peers before linked ones. If a turn were 5 ticks, a packet
 * sent at tick 3 would be gathered at tick 5 and delivered at tick 10.
 */
#include "core/Network2/CGameStream.h"

#include "core/Network2/CTurnLink.h"

#include <utility>

int32_t CGameStreamClient::Send(const void* data, int32_t size)
{
    if (m_local)
        return 1;
    if (data == nullptr || size < 0)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_count >= MaxWaiting)
    {
        // The new packet is refused and the waiting ones stay; the flag holds until TakeWaiting
        // empties the ring.
        m_flags |= FlagRingFull;
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The oldest packet sits at m_first, so the free slot lies m_count further on, wrapped round
    // the ring's end.
    m_ring[static_cast<size_t>((m_first + m_count) % RingSlots)].assign(bytes, bytes + size);
    ++m_count;
    return 1;
}

int32_t CGameStreamClient::GetWaiting() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_count;
}

uint32_t CGameStreamClient::GetFlags() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_flags;
}

std::vector<std::vector<uint8_t>> CGameStreamClient::TakeWaiting()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<std::vector<uint8_t>> packets;
    packets.reserve(static_cast<size_t>(m_count));
    for (; m_count > 0; --m_count)
    {
        packets.push_back(std::move(m_ring[static_cast<size_t>(m_first)]));
        m_ring[static_cast<size_t>(m_first)].clear();
        m_first = (m_first + 1) % RingSlots;
    }
    m_flags &= ~FlagRingFull;
    return packets;
}

void CGameStreamClient::DeliverTurn(const CGameTurn& turn, const CGameTurnReceiver& receiver)
{
    if (!receiver)
        return;
    for (const CGameTurnPacket& packet : turn.packets)
        receiver(packet.data.data(), static_cast<int32_t>(packet.data.size()), packet.sender);
}

void CTurnHost::AddPeer(CGameStreamClient* client, CGameTurnReceiver receiver)
{
    if (client != nullptr)
        m_peers.push_back({client, std::move(receiver)});
}

void CTurnHost::AddLinkedPeer(CTurnLink* link, int32_t player)
{
    if (link != nullptr)
        m_linked.push_back({link, player});
}

void CTurnHost::Step(uint32_t tick)
{
    if (tick % TurnTicks != 0)
        return;
    // The linked peers get the turn first, so that they take it in while this process delivers its own.
    for (const LinkedPeer& linked : m_linked)
        linked.link->WriteTurn(m_hasPending ? &m_pending : nullptr);
    // Nothing is delivered before a first turn has been gathered; after that, a turn without
    // packets is delivered and counted too.
    if (m_hasPending)
    {
        for (const Peer& peer : m_peers)
            CGameStreamClient::DeliverTurn(m_pending, peer.receiver);
        ++m_delivered;
    }
    m_pending = CGameTurn();
    m_pending.tick = tick;
    // Gathering comes after delivery, so a packet that a receiver queues while handling this turn
    // still joins the next one.
    for (const Peer& peer : m_peers)
    {
        for (std::vector<uint8_t>& data : peer.client->TakeWaiting())
            m_pending.packets.push_back({peer.client->GetPlayer(), std::move(data)});
    }
    std::vector<std::vector<uint8_t>> packets;
    for (const LinkedPeer& linked : m_linked)
    {
        // A link that failed adds nothing more.
        if (!linked.link->IsGood() || !linked.link->ReadPackets(packets))
            continue;
        for (std::vector<uint8_t>& data : packets)
            m_pending.packets.push_back({linked.player, std::move(data)});
    }
    m_hasPending = true;
}
