#include "platform/Guid.h"

#include <gtest/gtest.h>

#include <set>

TEST(Guid, RandomVersionFourInStoredByteOrder)
{
    std::set<std::array<uint8_t, 16>> seen;
    for (int i = 0; i < 64; ++i)
    {
        auto guid = platform::NewGuid();
        // The third field is stored little-endian: its version nibble is the high nibble of byte 7.
        EXPECT_EQ(guid[7] & 0xF0, 0x40);
        EXPECT_EQ(guid[8] & 0xC0, 0x80);
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 64u);
}
