#pragma once

#include <cstddef>
#include <cstdint>

struct OpusEncoder;
struct OpusDecoder;

// One speaker's Opus encoder: 16 kHz mono speech, one 20 ms frame a call.
class CVoiceEncoder
{
public:
    // Complexity 0..10 (the encoder's default is 10; voice chat runs at 5).
    static constexpr int32_t Complexity = 5;

    CVoiceEncoder() = default;
    ~CVoiceEncoder();
    CVoiceEncoder(const CVoiceEncoder&) = delete;
    CVoiceEncoder& operator=(const CVoiceEncoder&) = delete;

    // Makes the encoder for that bit rate (again); false when Opus refuses.
    bool Open(int32_t bitRate);
    bool IsOpen() const { return m_encoder != nullptr; }
    // Encodes 320 samples into at most `capacity` bytes; the payload's size, or 0 on a failure.
    size_t Encode(const int16_t* frame, uint8_t* out, size_t capacity);

private:
    OpusEncoder* m_encoder = nullptr;
};

// One speaker's Opus decoder: every frame it is given becomes 320 samples, silence where Opus refuses it.
class CVoiceDecoder
{
public:
    CVoiceDecoder() = default;
    ~CVoiceDecoder();
    CVoiceDecoder(const CVoiceDecoder&) = delete;
    CVoiceDecoder& operator=(const CVoiceDecoder&) = delete;

    bool Open();
    // Decodes one payload into 320 samples; false (and silence) for a payload Opus refuses or that is not 20 ms.
    bool Decode(const uint8_t* payload, size_t size, int16_t* frame);
    // Fills a lost frame from what came before (Opus's concealment).
    void Conceal(int16_t* frame);

private:
    OpusDecoder* m_decoder = nullptr;
};
