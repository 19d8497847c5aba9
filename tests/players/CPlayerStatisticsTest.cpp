// The statistics record of a side: values by statistic type and the saved form.
#include "players/CPlayerStatistics.h"

#include "tests/players/StreamBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace playerstest
{
namespace
{

// Every field a value of its own, so that a read of the wrong field shows.
CPlayerStatistics Filled()
{
    // Apart from the ten money fields, each of the first 70 words gets its own index in the saved
    // form as value: counters 10 to 21, the arrays 22 to 66, the totals 67 to 69. A field added or
    // moved here has to keep that rule, since the tests below rely on it.
    CPlayerStatistics s;
    float money = 100.25f;
    for (float* field :
         {&s.m_moneyEarned, &s.m_moneyAccrued, &s.m_moneyEarnedOtherwise, &s.m_moneySpent, &s.m_moneySpentOnObjects,
          &s.m_moneySpentOnResearch, &s.m_moneySpentOnKind6, &s.m_reserved7, &s.m_reserved8, &s.m_moneyGiven})
    {
        *field = money;
        // Gives 100.25, 200.25 and so on up to 1000.25. A quarter is exact in binary, so the sums
        // carry no rounding error.
        money += 100.0f;
    }
    int32_t word = 10;
    for (int32_t* field : {&s.m_buildingsBuilt, &s.m_kind6Built, &s.m_buildingsLost, &s.m_kind6Lost, &s.m_reserved14,
                           &s.m_unitsCreated, &s.m_unitsGainedByCreation, &s.m_unitsReceived, &s.m_unitsLostByDeath,
                           &s.m_unitsLostByRemoval, &s.m_unitsGivenAway, &s.m_unitsLostOtherwise})
        *field = word++;
    std::iota(std::begin(s.m_buildingsDestroyed), std::end(s.m_buildingsDestroyed), 22);
    std::iota(std::begin(s.m_unitsDestroyed), std::end(s.m_unitsDestroyed), 38);
    std::iota(std::begin(s.m_unitsByLevel), std::end(s.m_unitsByLevel), 54);
    s.m_score = 67;
    s.m_buildingsDestroyedTotal = 68;
    s.m_unitsDestroyedTotal = 69;
    s.m_name = u"Blue";
    s.m_kind = 2;
    s.m_localSide = 1;
    s.m_iffBit = 0x10;
    s.m_playerNumber = 4;
    s.m_race = 3;
    s.m_colour = 5;
    s.m_money = 1500;
    std::iota(std::begin(s.m_banner), std::end(s.m_banner), 0xA0);
    return s;
}

TEST(PlayerStatistics, ValuesByType)
{
    CPlayerStatistics s = Filled();
    // Money is read as a whole number cut towards zero: 1234.9 gives 1234 and -7.9 gives -7, where
    // rounding down would give -8.
    s.m_moneySpentOnResearch = 1234.9f;
    s.m_moneySpent = -7.9f;
    const struct
    {
        int32_t type;
        int32_t value;
    } cases[] = {
        {0, 100},
        {1, 200},
        {2, 300},
        {3, -7},
        {4, 500},
        {5, 1234},
        {6, 700},
        {7, 800},
        // The counters with a type: words 10, 12 and 15 to 21; 11, 13 and 14 have none.
        {8, 10},
        {9, 12},
        {10, 15},
        {11, 16},
        {12, 17},
        {13, 18},
        {14, 19},
        {15, 20},
        {16, 21},
        // The arrays read only through GetArrayValue.
        {17, 0},
        {18, 0},
        {19, 0},
        {20, 67},
        {21, 68},
        {22, 69},
        {23, 0},
        {-1, 0},
        {INT32_MIN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.GetValue(c.type), c.value) << "type " << c.type;
    // Money no 32-bit word can hold, from a damaged save, reads as the nearest word; NaN as 0.
    s.m_moneyEarned = 1e20f;
    s.m_moneyAccrued = -1e20f;
    s.m_moneyEarnedOtherwise = std::nanf("");
    EXPECT_EQ(s.GetValue(0), INT32_MAX);
    EXPECT_EQ(s.GetValue(1), INT32_MIN);
    EXPECT_EQ(s.GetValue(2), 0);
}

TEST(PlayerStatistics, ArrayValuesByTypeAndIndex)
{
    const CPlayerStatistics s = Filled();
    // The two arrays of destroyed objects have 16 entries and the one by level has 13, so the
    // indexes 16 and 13 are the first outside. A type that is no array, such as 20, reads as 0
    // here even though GetValue knows it.
    const struct
    {
        int32_t type;
        int32_t index;
        int32_t value;
    } cases[] = {
        {17, 0, 22},  {17, 15, 37}, {17, 16, 0}, {17, -1, 0}, {18, 0, 38}, {18, 15, 53}, {18, 16, 0},
        {19, 12, 66}, {19, 13, 0},  {19, 0, 54}, {20, 0, 0},  {8, 0, 0},   {-1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.GetArrayValue(c.type, c.index), c.value) << "type " << c.type << " index " << c.index;
}

TEST(PlayerStatistics, InitClearsTheCountersButKeepsWhoTheSideIs)
{
    CPlayerStatistics s = Filled();
    s.Init();
    // Starts from an empty record and sets only what Init must keep. Name, local side and banner
    // are left out, so Init has to clear them with the counters.
    CPlayerStatistics expected;
    expected.m_kind = 2;
    expected.m_iffBit = 0x10;
    expected.m_playerNumber = 4;
    expected.m_race = 3;
    expected.m_colour = 5;
    expected.m_money = 1500;
    // Comparing the saved bytes covers the whole saved record at once.
    EXPECT_EQ(SavedBytes([&](CStream& out) { s.Save(out); }), SavedBytes([&](CStream& out) { expected.Save(out); }));
}

TEST(PlayerStatistics, SavedFormKeepsEveryWord)
{
    const CPlayerStatistics s = Filled();
    const std::vector<uint8_t> bytes = SavedBytes([&](CStream& out) { s.Save(out); });
    // 70 words, the name (count and 4 units), 7 words and the banner.
    ASSERT_EQ(bytes.size(), 70u * 4 + 4 + 8 + 7 * 4 + 16);
    // Reads four bytes with the lowest first, which is the byte order of the saved words.
    auto word = [&](size_t at)
    {
        return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    EXPECT_EQ(word(0), 0x42C88000); // 100.25f
    EXPECT_EQ(word(10 * 4), 10);
    EXPECT_EQ(word(66 * 4), 66);
    EXPECT_EQ(word(69 * 4), 69);
    EXPECT_EQ(word(70 * 4), 4);
    EXPECT_EQ(bytes[70 * 4 + 4], 'B');
    // The seven words after the name begin at 280 + 12 = 292. Money is the last of them, 24 bytes
    // further on.
    EXPECT_EQ(word(70 * 4 + 12), 2);         // kind
    EXPECT_EQ(word(70 * 4 + 12 + 24), 1500); // money
    EXPECT_EQ(bytes.back(), 0xAF);

    CPlayerStatistics loaded;
    EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& in) { loaded.Load(in); }), CStream::StateOk);
    // The second save must match byte for byte, so a field that is written but not read back shows
    // here.
    EXPECT_EQ(SavedBytes([&](CStream& out) { loaded.Save(out); }), bytes);
    EXPECT_EQ(loaded.m_name.GetLength(), 4);

    // A record cut short leaves the stream in its failure or end state.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_NE(LoadFromBytes(cut, [&](CStream& in) { loaded.Load(in); }), CStream::StateOk);
}

} // namespace
} // namespace playerstest
