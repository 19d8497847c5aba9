/*
 * Packs and unpacks packets at fixed byte offsets, building every multi-byte value from single
 * bytes so that the host's byte order and alignment do not matter. A sender writes the head and
 * then the fields. A receiver runs CheckPacketBounds first, because the readers themselves take no
 * buffer size, except SaveNameLength, which does.
 */
#include "players/LocalPlayerPackets.h"

namespace netpacket
{

uint16_t GetU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t GetU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteHead(uint8_t* packet, Kind kind, uint32_t size, int32_t sender)
{
    packet[0] = kind;
    // Only command packets keep the full size; for the others 70000 bytes would be stored as 4464.
    // Bytes 1 to 3 and 9 to 11 are not touched, so the caller must have zeroed them.
    PutU32(packet + 4, kind == CommandPacket ? size : size & 0xFFFF);
    packet[8] = static_cast<uint8_t>(sender);
}

// Offsets must match ReadCommandFields. The positions fill bytes 14 to 19; byte 37 stays unwritten
// so that the count starts at 38.
void WriteCommandFields(uint8_t* packet, const CommandFields& fields)
{
    PutU16(packet + 12, fields.command);
    for (int32_t i = 0; i < 3; ++i)
    {
        packet[14 + i] = fields.pos1[i];
        packet[17 + i] = fields.pos2[i];
    }
    PutU32(packet + 20, fields.param);
    PutU32(packet + 24, static_cast<uint32_t>(fields.objId));
    PutU32(packet + 28, static_cast<uint32_t>(fields.objId2));
    PutU32(packet + 32, static_cast<uint32_t>(fields.target));
    packet[36] = fields.mode;
    PutU16(packet + 38, fields.count);
}

CommandFields ReadCommandFields(const uint8_t* packet)
{
    CommandFields fields;
    fields.command = GetU16(packet + 12);
    for (int32_t i = 0; i < 3; ++i)
    {
        fields.pos1[i] = packet[14 + i];
        fields.pos2[i] = packet[17 + i];
    }
    fields.param = GetU32(packet + 20);
    fields.objId = static_cast<int32_t>(GetU32(packet + 24));
    fields.objId2 = static_cast<int32_t>(GetU32(packet + 28));
    fields.target = static_cast<int32_t>(GetU32(packet + 32));
    fields.mode = packet[36];
    fields.count = GetU16(packet + 38);
    return fields;
}

// Walks 16-bit characters up to a zero and returns -1 if none lies within size. With 36 bytes only
// the characters at 32 and 34 are looked at; an odd last byte is ignored.
int32_t SaveNameLength(const uint8_t* packet, int32_t size)
{
    int32_t length = 0;
    for (int32_t at = SaveNameOffset; at + 2 <= size; at += 2, ++length)
    {
        if (GetU16(packet + at) == 0)
            return length;
    }
    return -1;
}

const char* CheckPacketBounds(const uint8_t* packet, int32_t size)
{
    if (packet == nullptr || size < HeadSize)
        return "truncated head";
    const int64_t bytes = size;
    switch (packet[0])
    {
        case CommandPacket:
        {
            // The fixed part must be complete before ReadCommandFields may touch it.
            if (size < CommandSize)
                return "truncated command";
            const CommandFields fields = ReadCommandFields(packet);
            if (fields.mode > SelectionRemoved)
                return "selection mode";
            if (fields.mode == SelectionUnchanged && fields.count != 0)
                return "count in unchanged selection";
            // Each selected object takes four bytes after the fixed part: a count of 3 needs 40 +
            // 12 = 52 bytes.
            if (bytes < CommandSize + 4 * static_cast<int64_t>(fields.count))
                return "count past the end";
            return nullptr;
        }
        case InitDataPacket:
        {
            if (size < InitDataSize)
                return "truncated init data";
            const uint32_t count = GetU32(packet + 48);
            if (count > MaxScriptGuids)
                return "script count";
            // Two ids need 52 + 32 = 84 bytes.
            if (bytes < InitDataSize + GuidSize * static_cast<int64_t>(count))
                return "script count past the end";
            return nullptr;
        }
        case SaveGamePacket:
        {
            if (size < SaveGameSize)
                return "truncated save";
            const int32_t length = SaveNameLength(packet, size);
            if (length < 0)
                return "save name without terminator";
            if (length > MaxSaveNameLength)
                return "save name too long";
            return nullptr;
        }
        case DynConnCharPacket:
        {
            if (size < DynConnDataOffset)
                return "truncated character";
            // The length is a full 32-bit value, so the sum is made in 64 bits, where it cannot
            // wrap round to a small number and pass.
            if (DynConnDataOffset + static_cast<int64_t>(GetU32(packet + 12)) > bytes)
                return "character length past the end";
            return nullptr;
        }
        default:
            // Other kinds change nothing.
            return nullptr;
    }
}

} // namespace netpacket
