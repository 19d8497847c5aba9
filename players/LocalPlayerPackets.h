#pragma once

#include <cstdint>

// The four packet kinds the human player's controller exchanges with its peers through the game stream, written and
// read field by field, little-endian. Every packet starts with a 12-byte head: kind byte, three unwritten bytes, the
// total size (kinds 1 to 3 store it modulo 65536), the sender's player number and three unwritten bytes. Bytes left
// unwritten are 0.
namespace netpacket
{

enum Kind : uint8_t
{
    CommandPacket = 0,
    InitDataPacket = 1,
    SaveGamePacket = 2,
    DynConnCharPacket = 3,
};

enum SelectionMode : uint8_t
{
    SelectionFull = 0,
    SelectionUnchanged = 1,
    SelectionAppended = 2,
    SelectionRemoved = 3,
};

inline constexpr int32_t HeadSize = 12;
inline constexpr int32_t CommandSize = 40;
inline constexpr int32_t InitDataSize = 52;
inline constexpr int32_t SaveGameSize = 36;
inline constexpr int32_t SaveNameOffset = 32;
inline constexpr int32_t DynConnDataOffset = 16;
inline constexpr int32_t DynConnTail = 3;
inline constexpr int32_t GuidSize = 16;
// Bounds a peer's packet must keep.
inline constexpr uint32_t MaxScriptGuids = 1024;
inline constexpr int32_t MaxSaveNameLength = 260;
inline constexpr int32_t MaxPeerSelection = 65535;

uint16_t GetU16(const uint8_t* at);
uint32_t GetU32(const uint8_t* at);
void PutU16(uint8_t* at, uint16_t value);
void PutU32(uint8_t* at, uint32_t value);

void WriteHead(uint8_t* packet, Kind kind, uint32_t size, int32_t sender);

// The fields of a command packet after the head.
struct CommandFields
{
    uint16_t command = 0;
    uint8_t pos1[3] = {};
    uint8_t pos2[3] = {};
    uint32_t param = 0;
    int32_t objId = -1;
    int32_t objId2 = -1;
    int32_t target = 0;
    uint8_t mode = SelectionFull;
    uint16_t count = 0;
};
void WriteCommandFields(uint8_t* packet, const CommandFields& fields);
// Needs CommandSize bytes.
CommandFields ReadCommandFields(const uint8_t* packet);

// Why the packet's own sizes and counts do not hold, or null when they do: every length and count is checked
// against the bytes received before anything reads past the fixed fields.
const char* CheckPacketBounds(const uint8_t* packet, int32_t size);

// The length in characters of the save name (its terminator lies inside the packet; checked by CheckPacketBounds).
int32_t SaveNameLength(const uint8_t* packet, int32_t size);

} // namespace netpacket
