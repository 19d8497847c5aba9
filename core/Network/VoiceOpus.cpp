/*
 * Wraps the Opus library for mono voice in frames of 320 samples. Each object owns one Opus state,
 * which is made by Open and destroyed with the object. That state carries over from frame to
 * frame, so a decoder should see one speaker's frames in playing order, with Conceal called in
 * place of a lost one.
 */
#include "core/Network/VoiceOpus.h"

#include "core/Network/VoiceCodecs.h"

#include <opus.h>

#include <algorithm>
#include <climits>

CVoiceEncoder::~CVoiceEncoder()
{
    if (m_encoder != nullptr)
        opus_encoder_destroy(m_encoder);
}

bool CVoiceEncoder::Open(int32_t bitRate)
{
    // Opening again discards the old encoder, so a new bit rate starts with fresh state.
    if (m_encoder != nullptr)
    {
        opus_encoder_destroy(m_encoder);
        m_encoder = nullptr;
    }
    int error = OPUS_OK;
    m_encoder = opus_encoder_create(static_cast<opus_int32>(voicecodec::SampleRate), 1, OPUS_APPLICATION_VOIP, &error);
    if (m_encoder == nullptr || error != OPUS_OK)
    {
        m_encoder = nullptr;
        return false;
    }
    opus_encoder_ctl(m_encoder, OPUS_SET_BITRATE(bitRate));
    opus_encoder_ctl(m_encoder, OPUS_SET_COMPLEXITY(Complexity));
    opus_encoder_ctl(m_encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    return true;
}

size_t CVoiceEncoder::Encode(const int16_t* frame, uint8_t* out, size_t capacity)
{
    if (m_encoder == nullptr || frame == nullptr || out == nullptr)
        return 0;
    // Opus takes the room as a 32-bit signed number, so a larger capacity is capped before the
    // cast.
    const auto room = static_cast<opus_int32>(std::min<size_t>(capacity, INT_MAX));
    const opus_int32 bytes = opus_encode(m_encoder, frame, static_cast<int>(voicecodec::FrameSamples), out, room);
    return bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

CVoiceDecoder::~CVoiceDecoder()
{
    if (m_decoder != nullptr)
        opus_decoder_destroy(m_decoder);
}

bool CVoiceDecoder::Open()
{
    // Unlike the encoder, an open decoder is kept together with its history.
    if (m_decoder != nullptr)
        return true;
    int error = OPUS_OK;
    m_decoder = opus_decoder_create(static_cast<opus_int32>(voicecodec::SampleRate), 1, &error);
    if (m_decoder == nullptr || error != OPUS_OK)
        m_decoder = nullptr;
    return m_decoder != nullptr;
}

bool CVoiceDecoder::Decode(const uint8_t* payload, size_t size, int16_t* frame)
{
    const int samples = static_cast<int>(voicecodec::FrameSamples);
    int decoded = -1;
    // The length is checked before decoding, so a packet of another duration never touches the
    // decoder's state. A 40 ms packet counts 640 samples at 16 kHz and is refused.
    if (m_decoder != nullptr && payload != nullptr && size > 0 && size <= voicecodec::MaxPayloadBytes &&
        opus_packet_get_nb_samples(payload, static_cast<opus_int32>(size),
                                   static_cast<opus_int32>(voicecodec::SampleRate)) == samples)
        decoded = opus_decode(m_decoder, payload, static_cast<opus_int32>(size), frame, samples, 0);
    if (decoded == samples)
        return true;
    // The caller's 320 samples are written on failure too, so the frame can be played whatever the
    // result.
    std::fill(frame, frame + samples, int16_t{0});
    return false;
}

void CVoiceDecoder::Conceal(int16_t* frame)
{
    const int samples = static_cast<int>(voicecodec::FrameSamples);
    // A null payload asks Opus to conceal one frame.
    if (m_decoder == nullptr || opus_decode(m_decoder, nullptr, 0, frame, samples, 0) != samples)
        std::fill(frame, frame + samples, int16_t{0});
}
