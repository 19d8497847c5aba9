#pragma once

#include "core/CGuid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The messages of voice chat on the voice channel of the peer session (apart from the game's packets), little-endian
// and written field by field:
//   connect request, client to the host's server: kind 1, version (8 bits), 0 (16 bits)        4 bytes
//   connect result, server to client: kind 2, 0 (8 bits), 0 (16 bits), result (32 bits),
//     the codec's GUID (16 bytes)                                                               24 bytes
//   voice frame, client to client: kind 3, codec wire id (8 bits), sequence (16 bits), then
//     one Opus frame of 1 to 1275 bytes                                                         5 to 1279 bytes
namespace voicewire
{

enum class EKind : uint8_t
{
    ConnectRequest = 1,
    ConnectResult = 2,
    Frame = 3,
};

inline constexpr uint8_t Version = 1;
inline constexpr size_t ConnectRequestSize = 4;
inline constexpr size_t ConnectResultSize = 24;
inline constexpr size_t FrameHeaderSize = 4;

struct SConnectResult
{
    uint32_t result = 0;
    CGuid codec;
};

struct SFrame
{
    uint8_t codec = 0;
    uint16_t sequence = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0;
};

std::vector<uint8_t> WriteConnectRequest();
std::vector<uint8_t> WriteConnectResult(const SConnectResult& result);
// Header and payload into out (resized to fit).
void WriteFrame(uint8_t codec, uint16_t sequence, const uint8_t* payload, size_t size, std::vector<uint8_t>& out);

// The kind of a message; false for one shorter than a header.
bool ReadKind(const uint8_t* data, size_t size, EKind& kind);
bool ReadConnectRequest(const uint8_t* data, size_t size);
bool ReadConnectResult(const uint8_t* data, size_t size, SConnectResult& out);
// The header and where the payload lies; false for a message shorter than its header (an empty payload passes: the
// receiver judges the payload).
bool ReadFrame(const uint8_t* data, size_t size, SFrame& out);

} // namespace voicewire
