#pragma once

#include <cstdint>

struct CGuid;

// Hash functions of the look-up tables. All start from 0 and wrap around at 32 bits.

// h = lower(c) + 33 * h over the bytes up to the terminating zero; lower maps A-Z only, and each byte is taken as
// a signed 8-bit value (bytes from 128 up add negative values), whatever the signedness of char.
uint32_t HashNoCase(const char* text);
// The same over 16-bit characters, taken as unsigned.
uint32_t HashNoCaseW(const char16_t* text);
// h = b + 33 * h over the 16 bytes of the GUID in stored order.
uint32_t HashGuid(const CGuid& guid);
// Integer keys: the key taken as unsigned, shifted right by 4 bits.
inline uint32_t HashInt(uint32_t key)
{
    return key >> 4;
}
