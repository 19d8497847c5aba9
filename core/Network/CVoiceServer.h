#pragma once

#include "core/CGuid.h"
#include "core/CRefCounted.h"
#include "core/Network/CVoiceClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace platform::net
{
class PeerSession;
}

// Peer mode: the server only names the codec; the clients send their frames to each other.
inline constexpr uint32_t DVSESSIONTYPE_PEER = 1;

struct SVoiceSessionDesc
{
    uint32_t size = 36;
    uint32_t flags = 0;
    uint32_t sessionType = DVSESSIONTYPE_PEER;
    CGuid codec;
    uint32_t bufferQuality = 0;
    uint32_t bufferAggressiveness = 0;
};

// The host's voice server: it answers each client's connect request with the session's codec.
class CVoiceServer : public CRefCounted
{
public:
    // A client is answered at most this often (it asks again until it has an answer).
    static constexpr uint32_t AnswerPeriodMs = 200;

    uint32_t Initialize(std::shared_ptr<platform::net::PeerSession> peer, VoiceMessageHandler handler, void* context);
    // Starts the session with a codec of the client's table (DVERR_COMPRESSIONNOTSUPPORTED for another).
    uint32_t StartSession(const SVoiceSessionDesc& desc, uint32_t flags);
    uint32_t StopSession(uint32_t flags);
    // A message of the voice channel from a player of the session (the session's thread); the clock in ms.
    void Receive(uint32_t sender, const uint8_t* data, size_t size, uint64_t nowMs);

    bool IsRunning() const;
    CGuid GetCodec() const;
    // The clients answered so far.
    uint32_t GetClientCount() const;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<platform::net::PeerSession> m_peer;
    VoiceMessageHandler m_handler = nullptr;
    void* m_context = nullptr;
    bool m_running = false;
    SVoiceSessionDesc m_desc;
    // When each client was last answered.
    std::map<uint32_t, uint64_t> m_answered;
};
