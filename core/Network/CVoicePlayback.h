#pragma once

#include "core/Network/VoiceCodecs.h"
#include "core/Network/VoiceOpus.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform
{
class SoundBuffer;
class SoundMixer;
} // namespace platform

// What one speaking peer's voice plays through: its decoder, a jitter buffer of the frames received and a looping
// streaming buffer in the mixer that is kept 60 ms ahead of what the mixer plays. A talk spurt starts once 60 ms of
// it has arrived (or its first frame has waited that long); a lost frame is concealed while later ones wait; the spurt
// ends once everything received has been played. Used by the voice thread alone.
class CVoicePlayback
{
public:
    static constexpr uint32_t JitterMs = 60;
    static constexpr uint32_t JitterSamples = voicecodec::SampleRate * JitterMs / 1000;
    // Frames waiting beyond the next one to play: more push the oldest out, which keeps the delay bounded.
    static constexpr uint32_t MaxAhead = 8;
    // The streaming buffer holds half a second.
    static constexpr uint32_t RingSamples = voicecodec::SampleRate / 2;

    struct SCounts
    {
        uint32_t played = 0;
        uint32_t concealed = 0;
        uint32_t late = 0;
        uint32_t pushedOut = 0;
        uint32_t decodeErrors = 0;
    };

    explicit CVoicePlayback(std::shared_ptr<platform::SoundMixer> mixer);
    ~CVoicePlayback();
    CVoicePlayback(const CVoicePlayback&) = delete;
    CVoicePlayback& operator=(const CVoicePlayback&) = delete;

    // A received frame (its size already checked). False for one that came after its turn to play.
    bool Add(uint16_t sequence, const uint8_t* payload, size_t size, uint64_t nowMs);
    // Keeps the streaming buffer ahead of the mixer at the volume (1/100 dB).
    void Feed(uint64_t nowMs, int32_t volume);
    bool IsIdle() const { return m_state == EState::Idle; }
    bool IsPlaying() const { return m_state == EState::Playing; }
    uint64_t GetLastHeardMs() const { return m_lastHeardMs; }
    const SCounts& GetCounts() const { return m_counts; }

private:
    enum class EState
    {
        Idle,
        Buffering,
        Playing,
    };
    struct SSlot
    {
        bool present = false;
        uint16_t sequence = 0;
        uint16_t size = 0;
        std::array<uint8_t, voicecodec::MaxPayloadBytes> payload = {};
    };
    static constexpr uint32_t SlotCount = 16;

    SSlot& SlotOf(uint16_t sequence) { return m_slots[sequence % SlotCount]; }
    bool Start();
    void Stop();
    void UpdatePlayed();
    void Write(const int16_t* frame);

    std::shared_ptr<platform::SoundMixer> m_mixer;
    platform::SoundBuffer* m_buffer = nullptr;
    CVoiceDecoder m_decoder;
    std::array<SSlot, SlotCount> m_slots = {};
    uint32_t m_queued = 0;
    EState m_state = EState::Idle;
    uint16_t m_next = 0;
    uint64_t m_bufferingSinceMs = 0;
    uint64_t m_lastHeardMs = 0;
    // Samples written into the streaming buffer and played from it since the spurt began, and the cursor last seen.
    uint64_t m_written = 0;
    uint64_t m_played = 0;
    uint32_t m_cursor = 0;
    // The volume given to the buffer (none yet: above the loudest).
    int32_t m_volume = 1;
    SCounts m_counts;
};
