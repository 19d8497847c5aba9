// The memories of places where a computer player suffered losses: which place a loss falls into, how places grow,
// and when a loss is forgotten.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace placememoriestest
{
namespace
{

constexpr int32_t kBase = 6;
constexpr int32_t kMax = 10;
constexpr int32_t kLifetime = 2400;

class PlaceMemories : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameFlowValues();
        CGame::SetGameTick(1000);
    }
    void TearDown() override { ResetGameFlowValues(); }

    void Lose(int32_t x, int32_t y, int32_t level = 0)
    {
        ai.RememberPlace(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level)), kBase,
                         kMax, kLifetime, memory);
    }
    static CShort3 Cell(int32_t x, int32_t y, int32_t level = 0)
    {
        return CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    }

    CAIPlayer ai;
    CAIPlaceMemory memory;
};

TEST_F(PlaceMemories, ALossAtThePlacesRadiusCountsForItOneCellFurtherOpensANewPlace)
{
    Lose(20, 20);
    // Cell distance: the larger difference plus half the smaller.
    const struct
    {
        CShort3 cell;
        int32_t place;
    } cases[] = {
        {Cell(26, 20), 0},  {Cell(24, 24), 0},     {Cell(25, 22), 0}, {Cell(27, 20), -1},
        {Cell(25, 24), -1}, {Cell(20, 20, 1), -1}, {Cell(14, 20), 0}, {Cell(20, 13), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindRememberedPlace(c.cell, memory), c.place) << c.cell.x << "," << c.cell.y << "," << c.cell.z;

    // One cell beyond opens a place of its own; a loss both cover falls into the first.
    Lose(27, 20);
    Lose(26, 20);
    ASSERT_EQ(memory.GetSize(), 2);
    EXPECT_EQ(memory[0].ticks.GetSize(), 2);
    EXPECT_EQ(memory[1].centre, Cell(27, 20));
    EXPECT_EQ(CountRememberedLosses(Cell(20, 20), memory), 2);
    EXPECT_EQ(CountRememberedLosses(Cell(40, 40), memory), 0);
}

TEST_F(PlaceMemories, LevelsNeverMerge)
{
    Lose(30, 30, 0);
    Lose(30, 30, 1);
    Lose(30, 30, 1);
    ASSERT_EQ(memory.GetSize(), 2);
    EXPECT_EQ(CountRememberedLosses(Cell(30, 30, 0), memory), 1);
    EXPECT_EQ(CountRememberedLosses(Cell(30, 30, 1), memory), 2);
    EXPECT_EQ(FindRememberedPlace(Cell(31, 30, 1), memory), 1);
}

TEST_F(PlaceMemories, RepeatedLossesKeepTheBaseRadiusSpreadOnesGrowItUpToTheMaximum)
{
    for (int32_t i = 0; i < 5; ++i)
        Lose(10, 10);
    ASSERT_EQ(memory.GetSize(), 1);
    EXPECT_EQ(memory[0].radius, kBase);
    EXPECT_EQ(memory[0].ticks.GetSize(), 5);

    // Each loss at distance d widens the place to the base radius plus d, never narrower and never beyond 10.
    const struct
    {
        int32_t x;
        int32_t radius;
    } steps[] = {{12, 8}, {11, 8}, {14, 10}, {16, 10}};
    for (const auto& s : steps)
    {
        Lose(s.x, 10);
        EXPECT_EQ(memory[0].radius, s.radius) << s.x;
    }
    EXPECT_EQ(memory.GetSize(), 1);
    // A later loss with other limits changes none of the place's own.
    ai.RememberPlace(Cell(10, 10), 1, 50, 10, memory);
    EXPECT_EQ(memory[0].baseRadius, kBase);
    EXPECT_EQ(memory[0].maxRadius, kMax);
    EXPECT_EQ(memory[0].lifetime, kLifetime);
}

TEST_F(PlaceMemories, ALossIsCountedUntilItsLifetimeHasRunAndAnEmptyPlaceGoes)
{
    const int32_t t = 1000;
    Lose(10, 10);
    CGame::SetGameTick(t + 100);
    Lose(10, 10);
    Lose(40, 40, 1);
    CGame::SetGameTick(t + kLifetime - 1);
    ai.ForgetOldPlaceEvents(memory);
    EXPECT_EQ(CountRememberedLosses(Cell(10, 10), memory), 2);

    CGame::SetGameTick(t + kLifetime);
    ai.ForgetOldPlaceEvents(memory);
    ASSERT_EQ(memory.GetSize(), 2);
    ASSERT_EQ(memory[0].ticks.GetSize(), 1);
    EXPECT_EQ(memory[0].ticks[0], t + 100);

    // Both places empty: the first goes, the second moves up; then it goes too.
    CGame::SetGameTick(t + 100 + kLifetime + 19);
    memory[1].ticks.Add(t + 200);
    ai.ForgetOldPlaceEvents(memory);
    ASSERT_EQ(memory.GetSize(), 1);
    EXPECT_EQ(memory[0].centre, Cell(40, 40, 1));
    EXPECT_EQ(memory[0].ticks.GetSize(), 1);
    CGame::SetGameTick(t + 200 + kLifetime);
    ai.ForgetOldPlaceEvents(memory);
    EXPECT_EQ(memory.GetSize(), 0);
}

} // namespace
} // namespace placememoriestest
