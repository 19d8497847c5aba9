/*
 * Carries turns and packets over a stream socket as little-endian 32-bit fields and
 * length-prefixed byte runs. The packet and turn methods build on WriteU32 and ReadU32, and those
 * on WriteBytes and ReadBytes, which are where the socket is touched. All share m_good: the first
 * failure clears it, and every later transfer then returns false without using the socket. Both
 * sides have to call matching methods in the same order, because a message carries no type of its
 * own.
 */
#include "core/Network2/CTurnLink.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

// A send may take just part of the data, so the loop goes on from the first unsent byte. Nothing
// is sent once the link failed, which lets callers chain writes and test the result at the end.
bool CTurnLink::WriteBytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (m_good && size > 0)
    {
        // MSG_NOSIGNAL makes a closed other side an error here; otherwise SIGPIPE would end the
        // process by default.
        const ssize_t written = ::send(m_socket, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            m_good = false;
            break;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return m_good;
}

// Returns true only with all the bytes read. A recv of 0 means that the other side closed the
// stream, and ends the link like an error.
bool CTurnLink::ReadBytes(void* data, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(data);
    while (m_good && size > 0)
    {
        const ssize_t got = ::recv(m_socket, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            m_good = false;
            break;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return m_good;
}

bool CTurnLink::WriteU32(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return WriteBytes(bytes, sizeof bytes);
}

bool CTurnLink::ReadU32(uint32_t& value)
{
    uint8_t bytes[4] = {};
    // On failure the caller's value stays as it was.
    if (!ReadBytes(bytes, sizeof bytes))
        return false;
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool CTurnLink::WritePackets(const std::vector<std::vector<uint8_t>>& packets)
{
    if (packets.size() > MaxPackets)
        return m_good = false;
    WriteU32(static_cast<uint32_t>(packets.size()));
    for (const std::vector<uint8_t>& packet : packets)
    {
        // The count is already sent by now, so the message cannot be taken back and the link has
        // to end.
        if (packet.size() > MaxPacketSize)
            return m_good = false;
        WriteU32(static_cast<uint32_t>(packet.size()));
        WriteBytes(packet.data(), packet.size());
    }
    return m_good;
}

bool CTurnLink::ReadPackets(std::vector<std::vector<uint8_t>>& packets)
{
    packets.clear();
    uint32_t count = 0;
    if (!ReadU32(count) || count > MaxPackets)
        return m_good = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t size = 0;
        if (!ReadU32(size) || size > MaxPacketSize)
            return m_good = false;
        // The size was checked first, so a broken length cannot ask for more than MaxPacketSize.
        std::vector<uint8_t> packet(size);
        if (!ReadBytes(packet.data(), size))
            return false;
        packets.push_back(std::move(packet));
    }
    return m_good;
}

bool CTurnLink::WriteTurn(const CGameTurn* turn)
{
    WriteU32(turn != nullptr ? 1 : 0);
    if (turn == nullptr)
        return m_good;
    if (turn->packets.size() > MaxPackets)
        return m_good = false;
    WriteU32(turn->tick);
    WriteU32(static_cast<uint32_t>(turn->packets.size()));
    for (const CGameTurnPacket& packet : turn->packets)
    {
        if (packet.data.size() > MaxPacketSize)
            return m_good = false;
        WriteU32(static_cast<uint32_t>(packet.sender));
        WriteU32(static_cast<uint32_t>(packet.data.size()));
        WriteBytes(packet.data.data(), packet.data.size());
    }
    return m_good;
}

bool CTurnLink::ReadTurn(CGameTurn& turn, bool& present)
{
    turn = CGameTurn();
    present = false;
    uint32_t marker = 0;
    if (!ReadU32(marker) || marker > 1)
        return m_good = false;
    if (marker == 0)
        return true;
    uint32_t count = 0;
    if (!ReadU32(turn.tick) || !ReadU32(count) || count > MaxPackets)
        return m_good = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t sender = 0;
        uint32_t size = 0;
        if (!ReadU32(sender) || !ReadU32(size) || size > MaxPacketSize)
            return m_good = false;
        CGameTurnPacket packet;
        // Player numbers are 0..15; anything else stands for an unknown sender.
        packet.sender = sender < 16 ? static_cast<int32_t>(sender) : -1;
        packet.data.resize(size);
        if (!ReadBytes(packet.data.data(), size))
            return false;
        turn.packets.push_back(std::move(packet));
    }
    // Set after the last packet, so a turn that breaks off midway is reported as not present.
    present = true;
    return true;
}

bool CTurnLinkPeer::Step(uint32_t tick)
{
    if (tick % CTurnHost::TurnTicks != 0)
        return m_link.IsGood();
    CGameTurn turn;
    bool present = false;
    // The turn is read before the packets are written. On a blocking socket the host must
    // therefore write its turn first, or both sides wait for each other.
    if (!m_link.ReadTurn(turn, present))
        return false;
    if (present)
        CGameStreamClient::DeliverTurn(turn, m_receiver);
    return m_link.WritePackets(m_client.TakeWaiting());
}
