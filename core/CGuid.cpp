/*
 * Converts a GUID between its fields, its 16 stored bytes and its text form. ToBytes and FromBytes
 * split and rebuild the numbers by shifts, so the stored order is little-endian whatever the
 * machine's own byte order. Load and Save pass through that byte form, and so does the zero test,
 * while the text form is made from the fields directly.
 */
#include "core/CGuid.h"

#include "core/CStream.h"

#include <cstdio>
#include <cstring>

bool CGuid::IsSet() const
{
    for (uint8_t b : ToBytes())
    {
        if (b != 0)
        {
            return true;
        }
    }
    return false;
}

std::array<uint8_t, 16> CGuid::ToBytes() const
{
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i)
    {
        // Lowest byte first: a data1 of 0x11223344 gives 44 33 22 11.
        bytes[i] = static_cast<uint8_t>(data1 >> (8 * i));
    }
    bytes[4] = static_cast<uint8_t>(data2);
    bytes[5] = static_cast<uint8_t>(data2 >> 8);
    bytes[6] = static_cast<uint8_t>(data3);
    bytes[7] = static_cast<uint8_t>(data3 >> 8);
    std::memcpy(bytes.data() + 8, data4, 8);
    return bytes;
}

CGuid CGuid::FromBytes(const uint8_t* bytes)
{
    CGuid guid;
    guid.data1 = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                 (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    guid.data2 = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
    guid.data3 = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
    std::memcpy(guid.data4, bytes + 8, 8);
    return guid;
}

std::array<char, 37> CGuid::ToText() const
{
    std::array<char, 37> text{};
    // 32 hex digits, 4 dashes and the terminating zero fill the 37 characters exactly.
    std::snprintf(text.data(), text.size(), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned>(data1), static_cast<unsigned>(data2), static_cast<unsigned>(data3),
                  static_cast<unsigned>(data4[0]), static_cast<unsigned>(data4[1]), static_cast<unsigned>(data4[2]),
                  static_cast<unsigned>(data4[3]), static_cast<unsigned>(data4[4]), static_cast<unsigned>(data4[5]),
                  static_cast<unsigned>(data4[6]), static_cast<unsigned>(data4[7]));
    return text;
}

CGuid CGuid::FromText(const char* text)
{
    CGuid guid;
    if (text == nullptr)
    {
        return guid;
    }
    unsigned v[11] = {};
    // Scanning stops at the first field that does not match, so a text cut short gives fewer than
    // 11; whatever follows the last digit pair is not looked at.
    int fields = std::sscanf(text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", &v[0], &v[1], &v[2], &v[3],
                             &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]);
    if (fields != 11)
    {
        return guid;
    }
    guid.data1 = v[0];
    guid.data2 = static_cast<uint16_t>(v[1]);
    guid.data3 = static_cast<uint16_t>(v[2]);
    for (int i = 0; i < 8; ++i)
    {
        guid.data4[i] = static_cast<uint8_t>(v[3 + i]);
    }
    return guid;
}

int CGuid::Load(CStream& stream)
{
    // Read into a local buffer first, so a failed read leaves this GUID as it was.
    uint8_t bytes[16] = {};
    stream.read(bytes, 16);
    if (!stream.IsGood())
    {
        return 0;
    }
    *this = FromBytes(bytes);
    return 1;
}

int CGuid::Save(CStream& stream) const
{
    stream.write(ToBytes().data(), 16);
    return stream.IsGood() ? 1 : 0;
}
