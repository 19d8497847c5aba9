// The developers' console entries on the current world and the cell overlay.
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "tests/world/WorldFixture.h"
#include "world/WorldConsoleCommands.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class WorldConsole : public WorldFixture
{
protected:
    // Puts back the two globals the base fixture leaves alone. As a destructor it also runs after
    // a failed ASSERT, so neither value leaks into the next test.
    ~WorldConsole() override
    {
        g_nGameState = GameStateSingle;
        CellOverlaySelector() = 0;
    }

    // Replaces the fixture's world by one of a size at a place.
    void MakeWorld(int32_t width, int32_t height, int32_t left, int32_t top)
    {
        // The minimap and the current-world pointer must let go first, because assigning to the
        // unique_ptr below destroys the old world.
        MiniMapForgetWorld(world.get());
        CGame::SetCurrentWorld(nullptr);
        world = std::make_unique<CW>();
        ASSERT_EQ(testsupport::CreateEmptyWorld(*world, width, height, left, top), 1);
        CGame::SetCurrentWorld(world.get());
        MiniMapSetWorld(world.get());
        calls.Clear();
    }
};

TEST_F(WorldConsole, MakeSquareGrowsOnlyANarrowMapInTheEditor)
{
    // Already square, so even in the editor the command answers 0 and the right edge stays at 128.
    MakeWorld(128, 128, 0, 0);
    g_nGameState = GameStateEditor;
    EXPECT_EQ(ConsoleMakeSquare(), 0);
    EXPECT_EQ(world->m_rect.right, 128);

    // Narrow enough to grow, but outside the editor the command must refuse before any recompute.
    MakeWorld(64, 128, 0, 0);
    g_nGameState = GameStateSingle;
    EXPECT_EQ(ConsoleMakeSquare(), 0);
    EXPECT_EQ(world->m_rect.right, 64);
    EXPECT_TRUE(calls.Matching("CW::RecomputeCellData").empty());

    CCellLayers& l = CellLayers();
    // Column 63 is the last one of the 64-wide world and gets a different value in each row, so a
    // copy from the wrong row shows. Column 100 lies in the strip about to be gained and holds
    // leftovers that growing must clear.
    for (int32_t y = 0; y < 128; ++y)
    {
        l.height[CellIndex(63, y)] = static_cast<uint16_t>(1000 + y);
        l.surface[CellIndex(63, y)] = static_cast<uint8_t>(y);
        l.levelTag[1][CellIndex(100, y)] = 7;
        l.flags[CellIndex(100, y)] = 3;
    }
    l.cellWord[CellIndex(100, 5)] = 0xFFFFF;
    g_nGameState = GameStateEditor;
    EXPECT_EQ(ConsoleMakeSquare(), 1);
    EXPECT_EQ(world->m_rect.right, 128);
    EXPECT_EQ(world->m_LevelInfo.m_wWidth, 128);
    EXPECT_EQ(world->m_LevelInfo.m_wHeight, 128);
    EXPECT_NE(world->m_LevelInfo.m_dwFlags & CLevelInfo::FlagSizeFixed, 0);
    // Samples the first, a middle and the last row and gained column. Cell (100, 5) must read
    // 1005, the height of (63, 5), while its tag and flags are back to 0.
    for (int32_t y : {0, 5, 127})
    {
        for (int32_t x : {64, 100, 127})
        {
            EXPECT_EQ(l.height[CellIndex(x, y)], 1000 + y) << x << "," << y;
            EXPECT_EQ(l.surface[CellIndex(x, y)], l.surface[CellIndex(63, y)]);
            EXPECT_EQ(l.levelTag[1][CellIndex(x, y)], 0);
            EXPECT_EQ(l.flags[CellIndex(x, y)], 0);
        }
    }
    // Column 128 is the first one past the widened world, so the copy must stop before it.
    EXPECT_EQ(l.height[CellIndex(128, 5)], 0);
    EXPECT_EQ(calls.Matching("CW::RecomputeCellData").size(), 1u);
}

TEST_F(WorldConsole, VariablesAnswerWithoutChangingOnTheirQueryValues)
{
    // A world of the game's table, which the recompute goes through.
    auto* tableWorld = new CW();
    ASSERT_EQ(testsupport::CreateEmptyWorld(*tableWorld, 64, 64, 0, 64), 1);
    ASSERT_EQ(AddWorld(tableWorld, 0), 1);
    // This local hides the fixture's member of the same name. The fixture's own world stays
    // untouched and is still torn down by its destructor.
    CW* const world = tableWorld;
    CGame::SetCurrentWorld(world);
    MiniMapSetWorld(world);
    calls.Clear();
    // Written straight to the field, so no recompute is logged and 12 is what the query with 0
    // must return.
    world->m_nBorder = 12;
    EXPECT_EQ(ConsoleWorldBorder(0), 12);
    EXPECT_TRUE(calls.Matching("CW::RecomputeCellData").empty());
    EXPECT_EQ(ConsoleWorldBorder(8), 8);
    EXPECT_EQ(world->m_nBorder, 8);
    EXPECT_EQ(calls.Matching("CW::RecomputeCellData").size(), 1u);

    calls.Clear();
    EXPECT_EQ(ConsoleWorldShadeStep(0), world->m_nShadeStep);
    EXPECT_TRUE(calls.Matching("CW::RecomputeCellData").empty());
    EXPECT_EQ(ConsoleWorldShadeStep(20), 20);
    EXPECT_EQ(calls.Matching("CW::RecomputeCellData").size(), 1u);

    const uint32_t flags = world->m_dwFlags;
    // Flags are queried with -1 rather than 0, and only a real change asks for a redraw.
    EXPECT_EQ(ConsoleWorldFlags(-1), static_cast<int32_t>(flags));
    EXPECT_TRUE(calls.Matching("MiniMapRedrawRect").empty());
    EXPECT_EQ(ConsoleWorldFlags(0x1234), 0x1234);
    EXPECT_EQ(calls.Matching("MiniMapRedrawRect"), std::vector<std::string>{"MiniMapRedrawRect -1 -1 -1 -1 1"});

    MiniMapForgetWorld(world);
    DestroyWorlds(nullptr, 0);
    CGame::SetCurrentWorld(nullptr);
    // Without a current world the commands answer 0, even for a value that would otherwise be set.
    // The path text is well formed, so this 0 is distinct from the -1 for bad arguments.
    EXPECT_EQ(ConsoleWorldBorder(5), 0);
    EXPECT_EQ(ConsolePathTest("1, 2 3, 4"), 0);
}

TEST_F(WorldConsole, OverlayValues)
{
    CCellLayers& l = CellLayers();
    const int32_t x = 70;
    const int32_t y = 9;
    const int32_t i = CellIndex(x, y);
    // Packs 5 into the low bits, 3 from bit 12 and 2 from bit 15. Selector 0 expects the 5 on
    // level 0; selector 4 expects the 3 on level 0 and the 2 on level 1.
    l.cellWord[i] = 0x5u | (3u << 12) | (2u << 15) | (1u << 19);
    l.presenceMask[i] = 0x8014;
    l.resource[i] = 0x85;
    l.surface[i] = 0x80;
    l.levelTag[0][i] = 11;
    l.levelTag[1][i] = 12;
    l.routeScratch[i] = 0x1237;
    // Selectors 1 to 3 expect 21, 22, 23 on level 0 but 23, 24, 0 on level 1: going up a level
    // moves two entries on, and past the last entry the answer is 0.
    l.region[0][0][i] = 21;
    l.region[0][1][i] = 22;
    l.region[1][0][i] = 23;
    l.region[1][1][i] = 24;
    // One entry covers 4 x 4 cells, so cell (70, 9) falls into block (17, 2).
    l.blockByte[BlockIndex(x / 4, y / 4)] = 9;
    struct Case
    {
        int32_t selector;
        int32_t level;
        int32_t value;
    };
    const Case cases[] = {
        {0, 0, 5},  {0, 1, 0},   {1, 0, 21},  {2, 0, 22},   {3, 0, 23},  {1, 1, 23}, {2, 1, 24}, {3, 1, 0},  {4, 0, 3},
        {4, 1, 2},  {5, 0, 1},   {6, 0, 7},   {7, 0, 0x14}, {8, 0, 0},   {10, 0, 3}, {12, 0, 2}, {13, 0, 2}, {14, 0, 5},
        {14, 1, 0}, {15, 0, 11}, {15, 1, 12}, {16, 0, 15},  {16, 1, 15}, {17, 0, 1}, {18, 0, 0}, {-1, 0, 0},
    };
    for (const Case& c : cases)
    {
        CellOverlaySelector() = c.selector;
        EXPECT_EQ(world->GetOverlayValue(x, y, c.level), c.value) << c.selector << " on level " << c.level;
    }
    CellOverlaySelector() = 0;
    // The cell one row down was not filled by this test. It answers 15 where the filled cell gave
    // 0 for selector 0 on level 1 and 2 for selector 12.
    EXPECT_EQ(world->GetOverlayValue(x, y + 1, 1), 15);
    CellOverlaySelector() = 12;
    EXPECT_EQ(world->GetOverlayValue(x, y + 1, 0), 15);
    CellOverlaySelector() = 16;
    // Cell (0, 255) is outside the world but inside the 256 x 256 cell space, so it still gets a
    // value; column 256 is outside the space and gives 0.
    EXPECT_EQ(world->GetOverlayValue(0, 255, 0), 15);
    EXPECT_EQ(world->GetOverlayValue(256, 0, 0), 0);
}

TEST_F(WorldConsole, PlayersAreListedInTheSharedCellSpace)
{
    CConsole console;
    std::string output;
    console.SetOutput(
        [&output](const char16_t* text)
        {
            for (; *text != u'\0'; ++text)
                output += static_cast<char>(*text);
        });
    // The console is a local, so the instance is set back to null before it goes out of scope.
    CConsole::SetInstance(&console);
    world->m_LevelInfo.SetPlayerStart(2, 5, 6);
    world->m_LevelInfo.SetPlayerStart(11, 0, 63);
    EXPECT_EQ(ConsoleWorldPlayers(), 1);
    CConsole::SetInstance(nullptr);
    // Starts are stored relative to the world, whose left edge is 64: 5 + 64 = 69 = 0x45 and 0 +
    // 64 = 0x40. The top is 0, so rows stay as they are.
    EXPECT_EQ(output, "Player 0x02 - 0x45, 0x06\nPlayer 0x0b - 0x40, 0x3f\n");
}

TEST_F(WorldConsole, PicturesPaintRingsAndDiscsAroundTheCentre)
{
    const uint16_t* tags = CellLayers().levelTag[0];
    // The middle of the fixture's world: 64 + 32 and 0 + 32.
    const int32_t cx = 96;
    const int32_t cy = 32;
    EXPECT_EQ(ConsoleRingPicture(), 1);
    EXPECT_EQ(tags[CellIndex(cx, cy)], 1);
    EXPECT_EQ(tags[CellIndex(cx + 1, cy + 1)], 2);
    EXPECT_EQ(tags[CellIndex(cx + 2, cy)], 3);
    // The ring values checked here fit radius % 15 + 1: radius 2 gives 3, 15 wraps to 1 and 31
    // gives 2. Radius 32 is left unpainted.
    EXPECT_EQ(tags[CellIndex(cx + 15, cy)], 1);
    EXPECT_EQ(tags[CellIndex(cx + 31, cy)], 2);
    EXPECT_EQ(tags[CellIndex(cx + 32, cy)], 0);

    // Clears the rings so they cannot pass for disc cells. The tags pointer is read again
    // afterwards, so the reset has to keep the array in place.
    ResetCellLayersForTests();
    EXPECT_EQ(ConsoleDiscPicture(), 1);
    EXPECT_EQ(tags[CellIndex(cx, cy)], 1);
    EXPECT_EQ(tags[CellIndex(cx + 1, cy + 1)], 2);
    EXPECT_EQ(tags[CellIndex(cx + 2, cy + 2)], 4);
    EXPECT_EQ(tags[CellIndex(cx, cy - 31)], 2);
    EXPECT_EQ(tags[CellIndex(cx + 31, cy + 31)], 0);
}

TEST_F(WorldConsole, PathTestArguments)
{
    // The accepted form is "x, y x, y", with a comma inside each pair and none between the pairs.
    // These texts miss numbers or commas, are not numeric, or have a comma too many.
    for (const char* text : {"1, 2 3", "", "a, b c, d", "1 2 3 4", "1, 2, 3, 4", "1, 2 3,"})
        EXPECT_EQ(ConsolePathTest(text), -1) << text;
}

// A world at (128, 0): the border frame lies inside it, the route stays between the frame's lines and the walk
// marks it in the world.
TEST_F(WorldConsole, PathTestMarksTheRouteInsideTheWorld)
{
    MakeWorld(64, 64, 128, 0);
    ASSERT_EQ(world->RecomputeCellData(0, 0, 0), 1);
    // With the world spanning columns 128 to 191 and rows 0 to 63, a border of 16 puts the frame
    // on columns 144 and 176 and rows 16 and 48.
    world->m_nBorder = 16;
    EXPECT_EQ(ConsolePathTest("150, 20 170, 40"), 1);
    const uint16_t* scratch = CellLayers().routeScratch;
    int32_t marked = 0;
    // Scans the whole cell space rather than the world alone, so a stray mark elsewhere would be
    // caught.
    for (int32_t y = 0; y < 256; ++y)
    {
        for (int32_t x = 0; x < 256; ++x)
        {
            if (scratch[CellIndex(x, y)] == 0)
                continue;
            ++marked;
            EXPECT_TRUE(x > 144 && x < 176 && y > 16 && y < 48) << x << "," << y;
        }
    }
    // From (150, 20) to (170, 40) is 20 diagonal steps; the count fits a route that marks its goal
    // but not its start.
    EXPECT_EQ(marked, 20);
    EXPECT_EQ(scratch[CellIndex(170, 40)], 1);
    // The frame's column 176 stands between these cells.
    EXPECT_EQ(ConsolePathTest("150, 20 185, 20"), -2);
}

TEST_F(WorldConsole, PathTestFrameStaysInTheCellSpace)
{
    MakeWorld(64, 256, 192, 0);
    ASSERT_EQ(world->RecomputeCellData(0, 0, 0), 1);
    // Without a border the frame's far lines would fall on column 192 + 64 = 256 and row 256, one
    // past the last cell index of 255, so they have to be kept within the space.
    world->m_nBorder = 0;
    EXPECT_EQ(ConsolePathTest("210, 100 220, 110"), 1);
    EXPECT_EQ(CellLayers().routeScratch[CellIndex(220, 110)], 1);
}

} // namespace
