/*
 * Holds the fixed table of codecs and looks records up in it by GUID or by the id that frames
 * carry. Choose works on a caller's list instead, so it can pick from whatever codecs a client
 * reports.
 */
#include "core/Network/VoiceCodecs.h"

namespace voicecodec
{

const CGuid Opus6 = {0x4028f380, 0x8662, 0x4d2e, {0x83, 0x63, 0xcc, 0x76, 0x22, 0xc7, 0x30, 0x17}};
const CGuid Opus12 = {0x44a01992, 0xc5e0, 0x40d7, {0x94, 0xe0, 0x02, 0x1a, 0x4a, 0xf2, 0x58, 0x80}};
const CGuid Opus24 = {0x67bece74, 0x1f8c, 0x43b1, {0x96, 0x36, 0x40, 0xe4, 0xea, 0x4f, 0x20, 0x30}};
const CGuid DPVCTGUID_SC03 = {0xfde3349e, 0xfbe7, 0x41b6, {0xa2, 0xa8, 0xb5, 0x8d, 0xd1, 0xbd, 0x53, 0xf8}};
const CGuid DPVCTGUID_GSM = {0xbee995fa, 0x126c, 0x428f, {0xa2, 0xd2, 0x2d, 0x4b, 0xa2, 0x2d, 0x2a, 0xdf}};

const std::vector<SCodec>& Table()
{
    // SC03 is the lowest: with no "Codec" setting the server picks it, and serves GSM instead.
    static const std::vector<SCodec> table = {
        {{Opus6, "Opus 6 kbit/s", 6000}, 1, 6000},           {{Opus12, "Opus 12 kbit/s", 12000}, 2, 12000},
        {{Opus24, "Opus 24 kbit/s", 24000}, 3, 24000},       {{DPVCTGUID_SC03, "SC03 3.2 kbit/s", 3200}, 4, 6000},
        {{DPVCTGUID_GSM, "GSM 13 kbit/s", 13000}, 5, 13000},
    };
    // The table is built on the first call and never changes, so pointers from the two Find
    // functions stay valid while the program runs.
    return table;
}

const SCodec* FindByGuid(const CGuid& guid)
{
    for (const SCodec& codec : Table())
        if (codec.info.guid == guid)
            return &codec;
    return nullptr;
}

const SCodec* FindByWireId(uint8_t wireId)
{
    for (const SCodec& codec : Table())
        if (codec.wireId == wireId)
            return &codec;
    return nullptr;
}

const SVoiceCodecInfo* Choose(const std::vector<SVoiceCodecInfo>& list, const CGuid& wanted)
{
    const SVoiceCodecInfo* lowest = nullptr;
    for (const SVoiceCodecInfo& info : list)
    {
        if (info.guid == wanted)
            return &info;
        // The strict comparison keeps the earlier of two equal rates. If the wanted GUID is not in
        // a list made from the whole table, SC03 wins with 3200 against 6000 for Opus 6.
        if (lowest == nullptr || info.maxBitsPerSecond < lowest->maxBitsPerSecond)
            lowest = &info;
    }
    return lowest;
}

} // namespace voicecodec
