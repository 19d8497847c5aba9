#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The numbered streams' packets, little-endian and packed. Types 1, 2 and 5 carry data from the sender, 6 and 7
// answer from the receiver. Every data packet ends with one padding byte of 0, counted in its length.
namespace netstream
{

enum : uint16_t
{
    TypeData = 1,
    TypeOpen = 2,
    TypeAdvance = 5,
    TypeRequest = 6,
    TypeConfirm = 7,
};

// Type 1: (stream id << 16) | 1, payload size S, packet number, S payload bytes, padding.
inline constexpr uint32_t DataHeader = 12;
inline constexpr uint32_t DataOverhead = DataHeader + 1;
// Type 2: 2, stream id (16 bits), window, then a type-1 packet.
inline constexpr uint32_t OpenHeader = 10;
// Type 5: 5, stream id (16 bits), previous window start, new window start, then a type-1 packet.
inline constexpr uint32_t AdvanceHeader = 14;
// Type 6: (stream id << 16) | 6, count n (16 bits), n packet numbers.
inline constexpr uint32_t RequestHeader = 6;
// Type 7: 7, stream id (16 bits), window start, window start + W.
inline constexpr uint32_t ConfirmSize = 14;

inline uint16_t GetHalf(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
inline uint32_t GetWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
inline void PutHalf(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Whether bytes hold exactly one type-1 packet: its payload size and the packet's length agree.
inline bool IsWholeDataPacket(const uint8_t* bytes, size_t size)
{
    return size >= DataOverhead && static_cast<uint64_t>(GetWord(bytes + 4)) + DataOverhead == size;
}

} // namespace netstream
