#pragma once

#include "core/CRefCounted.h"
#include "platform/net/PeerSessionTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::net
{
class PeerSession;
}

// The packet types: the low 16 bits of the first 32-bit word of every packet.
enum ENetPacketType : uint16_t
{
    NETPACKET_CHAT = 0,
    NETPACKET_STREAM_FIRST = 1,
    NETPACKET_STREAM_LAST = 5,
    NETPACKET_STREAM_CONTROL_FIRST = 6,
    NETPACKET_STREAM_CONTROL_LAST = 7,
    NETPACKET_COMMANDS_TO_HOST = 11,
    NETPACKET_TURN_FROM_HOST = 12,
    NETPACKET_RESEND_REQUEST = 13,
    NETPACKET_MIGRATION_TURN = 14,
    NETPACKET_MIGRATION_DATA = 15,
    NETPACKET_REGISTERED = 16,
    NETPACKET_DYNAMIC_CONNECTION = 17,
};

// The longest chat text a peer takes, in characters (without the terminating 0).
inline constexpr uint32_t MaxChatCharacters = 1024;

// A packet the game streams keep: its own copy of the bytes (or the buffer it was given), the sender's session id,
// and the tick, turn and number the streams give it.
class CNetPacket : public CRefCounted
{
public:
    // With `copy` the bytes are copied; without it the packet takes over `data`, which was made by new[].
    CNetPacket(uint8_t* data, int32_t size, uint32_t sender, int32_t copy);
    ~CNetPacket() override;

    int32_t m_nSize = 0;
    uint8_t* m_pData = nullptr;
    uint32_t m_dpnidSender = 0;
    uint32_t m_dwTick = 0;
    uint32_t m_dwTurn = 0;
    int32_t m_nNumber = 0;
};

// One received message of the peer session kept until the receive step has handled it: it points into the peer
// session's buffer, which goes back to the peer session when the last reference is released.
class CReceivedMessage : public CRefCounted
{
public:
    CReceivedMessage(const platform::net::SessionEvent& event, std::shared_ptr<platform::net::PeerSession> peer,
                     uint32_t sequence);
    ~CReceivedMessage() override;

    uint32_t GetSender() const { return m_dpnidSender; }
    const uint8_t* GetData() const { return m_pData; }
    uint32_t GetSize() const { return m_dwSize; }
    uint32_t GetSequence() const { return m_nSequence; }
    // The first word's low 16 bits; the whole word; 0 for a packet shorter than a word.
    uint32_t GetFirstWord() const;
    bool HasFirstWord() const { return m_dwSize >= 4; }

private:
    uint32_t m_dpnidSender = 0;
    const uint8_t* m_pData = nullptr;
    uint32_t m_dwSize = 0;
    uint32_t m_hBuffer = 0;
    std::shared_ptr<platform::net::PeerSession> m_pPeer;
    uint32_t m_nSequence = 0;
};

// The user context a sender gives the peer session with a send: its completion comes back through the session.
// The order of the operations is part of the type.
class CNetSendContext : public CRefCounted
{
public:
    // Not called by the session.
    virtual void OnSent() {}
    virtual void OnSendCompleted(platform::net::PeerSession* peer) = 0;
    // Urgent completions are run by the urgent-send thread at once, the others by the next receive step.
    virtual int32_t IsUrgent() = 0;

    // The peer session's result of the send, stored before IsUrgent is asked.
    uint32_t m_hrResult = platform::net::DPN_OK;
};

// Reads a little-endian 32-bit word.
inline uint32_t ReadNetWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
