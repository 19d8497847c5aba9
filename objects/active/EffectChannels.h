#pragma once

#include <cstdint>

// The timed-effect channels of active objects: the channel's bit in the low byte of the channel word (applied this
// period; the high byte holds the previous period), where its strength sits in the strength word, the kind of the
// effect items that carry it, and the type-record bit that makes a type immune to it.
struct EffectChannel
{
    uint16_t bit;
    int32_t strengthShift;
    uint32_t strengthMask;
    uint16_t itemKind;
    int32_t immunityBit;
};

inline constexpr int32_t EffectChannelCount = 6;
// In the order of the channel bits 0x01, 0x02, 0x04, 0x08, 0x10, 0x20 (the last carries the five effect values).
inline constexpr EffectChannel EffectChannels[EffectChannelCount] = {
    {0x01, 0, 0xFF, 1, 0x10000},    {0x02, 8, 0xF, 16, 0x20000},   {0x04, 12, 0xF, 32, 0x40000},
    {0x08, 16, 0xFF, 64, 0x80000}, {0x10, 24, 0xFF, 128, 0x100000}, {0x20, 0, 0, 8, 0x200000},
};
// The channel index of a channel bit (0x01 .. 0x20); -1 for another value.
constexpr int32_t EffectChannelIndex(uint16_t bit)
{
    for (int32_t i = 0; i < EffectChannelCount; ++i)
    {
        if (EffectChannels[i].bit == bit)
            return i;
    }
    return -1;
}
