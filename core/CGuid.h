#pragma once

#include <array>
#include <cstdint>

class CStream;

// A 16-byte identifier with the memory layout of a Windows GUID: a 32-bit value, two 16-bit values (all
// little-endian when stored) and eight single bytes.
struct CGuid
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    // True when any of the 16 bytes is not zero.
    bool IsSet() const;

    // The 16 bytes in stored (memory) order.
    std::array<uint8_t, 16> ToBytes() const;
    static CGuid FromBytes(const uint8_t* bytes);

    // "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x" in lower case, with its terminating zero.
    std::array<char, 37> ToText() const;
    // Reads the text form (either case). Answers the all-zero GUID unless all eleven fields are read.
    static CGuid FromText(const char* text);

    // The 16 stored bytes. Answer 0 when the stream is in error afterwards, else 1.
    int Load(CStream& stream);
    int Save(CStream& stream) const;

    friend bool operator==(const CGuid&, const CGuid&) = default;
};

static_assert(sizeof(CGuid) == 16);
