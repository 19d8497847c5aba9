/*
 * Checks how a level description is read from and written to a stream, using hand-built bytes for
 * the old layout and a write followed by a read for the current one. The version is passed to Read
 * beside the stream, in the top byte of its second argument, and is not part of the bytes. A last
 * test hands a description to a world and looks at the one the world holds.
 */
#include "tests/world/WorldFixture.h"
#include "world/CLevelInfo.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// Appends the bytes one by one: GCC 12 at -O3 takes a range insert into a vector that has just grown for a read
// past its source.
void PutBytes(std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> values)
{
    for (const uint8_t value : values)
        bytes.push_back(value);
}

// A level description as a version-7 file stores it: old player entries of flags, x, y.
std::vector<uint8_t> Version7(int32_t firstPlayerFlags)
{
    // The order of the writes is the layout itself: 6 bytes of name with its length, 16 of id, 1,
    // 4, 4 and 4, then 16 players of 6 bytes, 131 in all.
    std::vector<uint8_t> bytes;
    PutInt(bytes, 2);
    PutBytes(bytes, {'L', '1'});
    for (uint8_t i = 0; i < 16; ++i)
        bytes.push_back(i);
    bytes.push_back(3); // water
    PutInt(bytes, 500); // resources
    PutBytes(bytes, {64, 0, 96, 0});
    PutInt(bytes, 1); // flags
    for (int32_t n = 0; n < 16; ++n)
    {
        PutInt(bytes, n == 0 ? firstPlayerFlags : 0);
        bytes.push_back(static_cast<uint8_t>(n));
        bytes.push_back(static_cast<uint8_t>(n + 1));
    }
    return bytes;
}

TEST(LevelInfoTest, Version7PlayerFlagsMoveAndSecondPointsAreNone)
{
    const std::vector<uint8_t> bytes = Version7(0x0F);
    MemoryBlock block(bytes);
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    CLevelInfo info;
    // Leftover values that the old layout has no field for; the read must replace them with 2 and
    // an empty text rather than leave them.
    info.m_dwOptions = 77;
    info.m_sText1 = "old";
    ASSERT_EQ(info.Read(in, 0x0700444D), 1);
    // Reading must stop exactly at the end of the data, which catches a field of the wrong width.
    EXPECT_EQ(in.Tell(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(info.m_sName, CStr("L1"));
    EXPECT_EQ(info.m_guidLevel.data4[7], 15);
    EXPECT_EQ(info.m_byWaterType, 3);
    EXPECT_EQ(info.m_nResources, 500);
    EXPECT_EQ(info.m_wWidth, 64);
    EXPECT_EQ(info.m_wHeight, 96);
    EXPECT_EQ(info.m_dwOptions, 2);
    EXPECT_EQ(info.m_sText1, CStr(""));
    // The old bits 0-3 (0x0F) come out as bits 0, 2, 4 and 5 (0x35), so the word is translated and
    // not copied.
    EXPECT_EQ(info.m_aPlayers[0].dwFlags, 0x35);
    EXPECT_EQ(info.m_aPlayers[0].x2, 255);
    EXPECT_EQ(info.m_aPlayers[0].y2, 255);
    EXPECT_EQ(info.m_aPlayers[15].y, 16);
}

TEST(LevelInfoTest, Version12RoundTripsAndOthersReadNothing)
{
    CLevelInfo info;
    info.m_sName = "Demo";
    info.m_guidLevel.data1 = 0x12345678;
    info.m_wWidth = 64;
    info.m_wHeight = 64;
    info.m_dwFlags = 1;
    info.m_nLevelParam = -7;
    info.m_sText3 = "three";
    // The first argument is a bit number: 4 sets 0x10, and bit 1 is off, which leaves the 0x10
    // expected after the read.
    info.SetOption(4, true);
    info.SetOption(1, false);
    EXPECT_EQ(info.SetPlayerStart(3, 10, 12), 3);
    info.SetPlayerPoint(3, 20, 22);
    info.SetPlayerStart(5, 1, 1);
    // A negative x takes the player out again, so only player 3 is counted and the flags of player
    // 5 are back to 0.
    info.SetPlayerStart(5, -1, 1);
    EXPECT_EQ(info.CountPlayers(), 1);
    EXPECT_EQ(info.m_aPlayers[3].dwFlags, 3);

    MemoryBlock block;
    {
        CMemoryStream out(&block.data, &block.size, CStream::ModeWrite);
        ASSERT_EQ(info.Write(out), 1);
        out.Close();
    }
    // name 8, id 16, water 1, resources 4, sizes 4, flags, options, parameter 12, texts 4 + 4 + 9, players 128
    EXPECT_EQ(block.size, 190);
    CLevelInfo back;
    {
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
        ASSERT_EQ(back.Read(in, 0x0C00444D), 1);
    }
    EXPECT_EQ(back.m_sName, CStr("Demo"));
    EXPECT_EQ(back.m_guidLevel, info.m_guidLevel);
    EXPECT_EQ(back.m_dwOptions, 0x10);
    EXPECT_EQ(back.m_nLevelParam, -7);
    EXPECT_EQ(back.m_sText3, CStr("three"));
    EXPECT_EQ(back.m_aPlayers[3].x2, 20);
    EXPECT_EQ(back.m_aPlayers[5].dwFlags, 0);
    EXPECT_EQ(back.CountPlayers(), 1);

    CLevelInfo other;
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    // An unsupported version still answers 1 while the position stays at 0, so the result alone
    // does not tell a caller that a description was loaded.
    EXPECT_EQ(other.Read(in, 0x0D00444D), 1);
    EXPECT_EQ(in.Tell(), 0);
}

TEST(LevelInfoTest, ShortStreamFailsTheRead)
{
    std::vector<uint8_t> bytes = Version7(0);
    // Cuts into the last player's 6 bytes, leaving 128 of 131: all earlier fields are complete,
    // yet the read as a whole must answer 0.
    bytes.resize(bytes.size() - 3);
    MemoryBlock block(bytes);
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    CLevelInfo info;
    EXPECT_EQ(info.Read(in, 0x0700444D), 0);
}

TEST(LevelInfoTest, WorldCopiesTheDescriptionItIsMadeWith)
{
    CLevelInfo info;
    info.m_sName = "Copied";
    info.SetPlayerStart(2, 5, 6);
    CW world(&info);
    // The checks go through the world's own member, so both the name and the player table must
    // have been carried over.
    EXPECT_EQ(world.m_LevelInfo.m_sName, CStr("Copied"));
    EXPECT_EQ(world.m_LevelInfo.CountPlayers(), 1);
}

} // namespace
