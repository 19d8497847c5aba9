#pragma once

#include "core/INTERFACE3/resources/ResourceFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Reads little-endian fields of a resource in place, each checked against the resource's bytes: a read that would
// run past them answers false and leaves its output unchanged. Positions count from the resource's first byte, so
// alignment is relative to it (packs place every resource on a 4-byte boundary).
class CByteReader
{
public:
    explicit CByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool I16(int16_t& v);
    bool U32(uint32_t& v);
    // A zero-terminated UTF-16 text; false when the bytes end before its terminator.
    bool Text(std::u16string& text);
    // A number (the marker 0xFFFF and a 16-bit number) or a zero-terminated UTF-16 text.
    bool NameOrNumber(SResourceName& name);
    bool Skip(size_t count);
    // Moves on to the next 4-byte boundary; false when that lies past the end.
    bool AlignTo4();
    bool Seek(size_t position);

    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_bytes.size() - m_position; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
};
