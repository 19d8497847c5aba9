#pragma once

#include "core/Network2/CGameStream.h"

#include <cstdint>
#include <vector>

// The turns of CTurnHost between two processes on one machine over a connected stream socket (a socketpair): the
// peer sends the packets waiting in its ring at every turn boundary, the host answers with the turn every peer
// receives. Every field is written little-endian, one by one; whatever the other side sends is checked against
// the bounds below and a broken message ends the link.
class CTurnLink
{
public:
    static constexpr uint32_t MaxPackets = 4096;
    static constexpr uint32_t MaxPacketSize = 1u << 20;

    // Uses the socket; the caller keeps it open while the link lives and closes it afterwards.
    explicit CTurnLink(int socket) : m_socket(socket) {}

    // False once the link failed (the other side closed it or sent a message out of bounds).
    bool IsGood() const { return m_good; }

    bool WritePackets(const std::vector<std::vector<uint8_t>>& packets);
    bool ReadPackets(std::vector<std::vector<uint8_t>>& packets);
    // A turn, or the marker that there is none yet (the first boundary).
    bool WriteTurn(const CGameTurn* turn);
    bool ReadTurn(CGameTurn& turn, bool& present);

private:
    bool WriteBytes(const void* data, size_t size);
    bool ReadBytes(void* data, size_t size);
    bool WriteU32(uint32_t value);
    bool ReadU32(uint32_t& value);

    int m_socket = -1;
    bool m_good = true;
};

// The peer's side of a linked game: at every turn boundary it takes the host's turn, hands it to the game, and sends
// the packets its ring holds.
class CTurnLinkPeer
{
public:
    CTurnLinkPeer(CTurnLink& link, CGameStreamClient& client, CGameTurnReceiver receiver)
        : m_link(link), m_client(client), m_receiver(std::move(receiver))
    {
    }
    // Once per game tick, the same ticks as the host; false when the link failed.
    bool Step(uint32_t tick);

private:
    CTurnLink& m_link;
    CGameStreamClient& m_client;
    CGameTurnReceiver m_receiver;
};
