#pragma once

#include "core/CGuid.h"

#include <cstdint>
#include <string>
#include <vector>

// What the voice client reports of a codec it offers: its GUID, its name and the most bits a second it sends.
struct SVoiceCodecInfo
{
    CGuid guid;
    std::string name;
    uint32_t maxBitsPerSecond = 0;
};

// Every codec is Opus at 16 kHz mono in 20 ms frames; the records differ in the bit rate. Two stand for the codecs
// of older players' settings: a "Codec" value naming SC03 is served as GSM.
namespace voicecodec
{

inline constexpr uint32_t SampleRate = 16000;
inline constexpr uint32_t FrameSamples = 320;
inline constexpr uint32_t FrameMs = 20;
// The longest payload of one Opus frame.
inline constexpr uint32_t MaxPayloadBytes = 1275;

// The GUIDs of ours (the "Codec" setting holds them in text form).
extern const CGuid Opus6;
extern const CGuid Opus12;
extern const CGuid Opus24;
extern const CGuid DPVCTGUID_SC03;
extern const CGuid DPVCTGUID_GSM;

struct SCodec
{
    SVoiceCodecInfo info;
    // The id voice frames carry (never 0).
    uint8_t wireId = 0;
    // The bit rate the encoder is given.
    int32_t opusBitRate = 0;
};

// The table in the order the client reports it.
const std::vector<SCodec>& Table();
const SCodec* FindByGuid(const CGuid& guid);
const SCodec* FindByWireId(uint8_t wireId);

// The server's choice from a list: the record of the wanted GUID, else the first record with the lowest maximum bit
// rate; null for an empty list. (SC03 is not replaced here.)
const SVoiceCodecInfo* Choose(const std::vector<SVoiceCodecInfo>& list, const CGuid& wanted);

} // namespace voicecodec
