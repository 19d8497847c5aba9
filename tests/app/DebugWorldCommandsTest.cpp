// The developers' console commands on the shown world.
#include "app/DebugWorldCommands.h"

#include "core/ConsoleNames.h"
#include "graphics/RenderSettings.h"
#include "tests/app/DeveloperConsoleFixture.h"
#include "tests/support/StubCallLog.h"
#include "world/CellLayers.h"
#include "world/MapVisibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace developer_console_test
{

// Runs the developers' world commands in a started game and reads their effects back from the
// first world's weather and wind, the shared cell layers and the render settings. The fixture
// hides the whole map before the game starts, takes the frame, and only then opens the debugging
// gate with a console line. Tests reach a command through Run and its console name or by calling
// its function, and expect 1 when it was carried out and 0 when it was refused. The cell layers
// outlive a test, so they are reset at both ends.
class DebugWorldCommands : public DeveloperConsole
{
protected:
    DebugWorldCommands()
    {
        // The reset comes before the fill, so that the mask the tests start from is the one set
        // here.
        ResetCellLayersForTests();
        // Nobody has discovered anything yet.
        for (auto& level : CellLayers().hiddenMask)
            std::fill(std::begin(level), std::end(level), uint16_t{0xFFFF});
        StartGameWithController();
        // The commands below are called directly: hold the frame throughout, as the console does for its lines, so
        // that the game's ticks never run between a command and the checks of what it did.
        frame = window.GetGate().TakeFrame();
        Run(ConsoleNames::DebugEnable);
    }
    ~DebugWorldCommands() override
    {
        frame.Release();
        ResetCellLayersForTests();
    }

    const SWeatherRequest& LastWeather() const { return worlds[0]->m_weather.GetLastRequest(); }
    std::vector<int32_t> LastWeatherValues() const
    {
        // Copies exactly count values, so comparing the result checks how many there are as well
        // as their order.
        return {LastWeather().values, LastWeather().values + LastWeather().count};
    }

    // Holds nothing until the constructor's body assigns it, after the game has started.
    CFrameGate::Hold frame;
};

int32_t DiscoveredByController(int32_t x, int32_t y, int32_t level)
{
    // A set bit hides the cell, so the test is inverted: 0xFFFE gives 1 and 0xFFFF gives 0.
    return (GetHiddenMask(x, y, level) & 1) == 0 ? 1 : 0;
}

// These adapters give the commands one common signature, so that a single table can hold those
// with and without arguments.
int32_t Weather(const char* text) { return ConsoleRain(text); }
int32_t MeteorRainAtCursor(const char*) { return ConsoleMeteorRainAtCursor(); }
int32_t RevealAround(const char*) { return ConsoleRevealAround(); }
int32_t HideAround(const char*) { return ConsoleHideAround(); }
int32_t RevealWorld(const char*) { return ConsoleRevealWorld(); }
int32_t ShowAll(const char*) { return ConsoleShowAllObjects(); }
int32_t Recompute(const char*) { return ConsoleRecomputeWorld(); }
int32_t MissionEvent(const char*) { return ConsoleMissionEvent(); }

TEST_F(DebugWorldCommands, EveryCommandIsShutByTheGate)
{
    using Command = int32_t (*)(const char*);
    const Command commands[] = {Weather,        ConsoleSnow,          ConsoleWeather8,        ConsoleStorm,
                                ConsoleMeteorRain, ConsoleWind,       ConsoleRemoveCloud,     ConsoleSetWindVector,
                                ConsoleShiftWindVector, ConsoleMeteor, ConsoleTintLightMap,   MeteorRainAtCursor,
                                RevealAround,   HideAround,           RevealWorld,            ShowAll,
                                Recompute,      MissionEvent};
    // Ten numbers are enough even for the meteor rain, so a 0 below comes from the gate and not
    // from missing values.
    const char* const args = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10";
    for (const int32_t state : {int32_t{CGame::StateNetwork}, int32_t{CGame::StateSingle}})
    {
        // In the network state the switch is still on from the fixture, so the state itself must
        // refuse. In the single state the switch is turned off first, so the refusal rests on the
        // switch.
        CGame::WriteState(state);
        if (state == CGame::StateSingle)
            ResetDebugSwitches();
        for (size_t i = 0; i < std::size(commands); ++i)
            EXPECT_EQ(commands[i](args), 0) << "command " << i << " in state " << state;
    }
    // A returned 0 is not enough: the weather, the map and the settings must also be untouched.
    EXPECT_EQ(worlds[0]->m_weather.GetRequestCount(), 0);
    EXPECT_EQ(GetHiddenMask(0, 0, 0), 0xFFFF);
    EXPECT_EQ(RenderSettings().showAllObjects, 0);
}

TEST_F(DebugWorldCommands, WeatherRequestsCarryTheirValuesInOrder)
{
    EXPECT_EQ(Run(std::string(ConsoleNames::DebugRain) + " 1, 2, 3, 4, 5, 6, 7"), 1);
    EXPECT_EQ(LastWeather().kind, SWeatherRequest::Rain);
    EXPECT_EQ(LastWeatherValues(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    // Too few values, or words, are refused and request nothing.
    for (const char* bad : {"1, 2, 3, 4, 5, 6", "", "a, b, c, d, e, f, g", "1 2 3 4 5 6 7"})
        EXPECT_EQ(ConsoleSnow(bad), 0) << bad;
    EXPECT_EQ(worlds[0]->m_weather.GetRequestCount(), 1);

    EXPECT_EQ(ConsoleStorm("1, 2, 3, 4, 5, 6, 7, 8, 9"), 1);
    // The command appends the -1 itself: nine values typed, ten requested.
    EXPECT_EQ(LastWeatherValues(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, -1}));
    EXPECT_EQ(ConsoleWeather8("1, 2, 3, 4, 5, 6, 7, 8"), 1);
    EXPECT_EQ(LastWeatherValues(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, -1}));
    EXPECT_EQ(ConsoleMeteorRain("1, 2, 3, 4, 5, 6, 7, 8, 9, 10"), 1);
    // Here the added -1 sits at index 8, which moves the ninth and tenth arguments to indices 9
    // and 10.
    EXPECT_EQ(LastWeatherValues(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, -1, 9, 10}));
    // Numbers past the 32-bit range are cut, not wrapped.
    EXPECT_EQ(ConsoleMeteor("10, -20 99999999999"), 1);
    EXPECT_EQ(LastWeather().kind, SWeatherRequest::Meteor);
    // The third number follows a space without a comma and is still read, unlike the snow line
    // above that has no commas at all.
    EXPECT_EQ(LastWeatherValues(), (std::vector<int32_t>{10, -20, 2147483647}));
    EXPECT_EQ(ConsoleRemoveCloud("3, 4"), 1);
    EXPECT_EQ(LastWeatherValues(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(ConsoleWind("1, 2, 3, 4, 5"), 1);
    EXPECT_EQ(LastWeather().kind, SWeatherRequest::Wind);

    // The meteor rain at the cursor: the cursor cell cut to the world, then the fixed values.
    view.cursorX = 20.7f;
    view.cursorY = 500.0f;
    EXPECT_EQ(ConsoleMeteorRainAtCursor(), 1);
    // 20.7 loses its fraction and gives 20, while 500 is held to the last cell, 63.
    EXPECT_EQ(LastWeatherValues(), (std::vector<int32_t>{20, 63, 12, 100, 500, 100, 10, 10, -1, 32, 53}));
    EXPECT_EQ(LastWeather().object, nullptr);
}

TEST_F(DebugWorldCommands, WindVectorSetAndShift)
{
    EXPECT_EQ(ConsoleSetWindVector("3, -4"), 1);
    const SWind& wind = worlds[0]->m_vWind;
    EXPECT_EQ(wind.x, 3.0f);
    EXPECT_EQ(wind.y, -4.0f);
    EXPECT_EQ(wind.length, 5.0f);
    EXPECT_EQ(wind.ilength, 5);
    // A shift moves the integer vector from the float one; the float vector stays.
    EXPECT_EQ(ConsoleShiftWindVector("1, 1"), 1);
    EXPECT_EQ(ConsoleShiftWindVector("1, 1"), 1);
    // Two equal shifts give the result of one: 3 + 1 = 4 and -4 + 1 = -3, not 5 and -2, because
    // each starts again from the float vector. The length stays 5, as 16 + 9 = 25.
    EXPECT_EQ(wind.ix, 4);
    EXPECT_EQ(wind.iy, -3);
    EXPECT_EQ(wind.ilength, 5);
    EXPECT_EQ(wind.x, 3.0f);
    // 3 + 2147483647 no longer fits 32 bits; the length must still come out positive.
    EXPECT_EQ(ConsoleShiftWindVector("2147483647, 2147483647"), 1);
    EXPECT_GT(wind.ilength, 0);
}

TEST_F(DebugWorldCommands, MapVisibilityAroundTheCursorAndOfTheWorld)
{
    view.cursorX = 30.5f;
    view.cursorY = 30.5f;
    EXPECT_EQ(Run(ConsoleNames::DebugRevealAroundShort), 1);
    EXPECT_EQ(DiscoveredByController(30, 30, 0), 1) << "the controller is player 0";
    // Cell 38 is exactly 8 cells from the cursor's cell 30, so the radius includes its edge.
    EXPECT_EQ(DiscoveredByController(38, 30, 0), 1);
    EXPECT_EQ(DiscoveredByController(40, 30, 0), 0) << "beyond the radius of 8";
    EXPECT_EQ(DiscoveredByController(30, 30, 1), 0);
    EXPECT_EQ(GetHiddenMask(30, 30, 0), 0xFFFE) << "only the controller's bit";
    EXPECT_EQ(Run(ConsoleNames::DebugHideAroundShort), 1);
    EXPECT_EQ(DiscoveredByController(30, 30, 0), 0);

    // The tunnels: the shown level is used.
    view.shownLevel = 1;
    EXPECT_EQ(ConsoleRevealAroundFlags(3), 1);
    EXPECT_EQ(DiscoveredByController(30, 30, 1), 1);
    EXPECT_EQ(ConsoleRevealWorld(), 1);
    // The world spans cells 0..63: blocks 2..13 are discovered, a border of two blocks stays hidden.
    EXPECT_EQ(DiscoveredByController(8, 8, 1), 1);
    // With four cells to a block, blocks 2..13 are cells 8..55, so 7 and 56 below are the nearest
    // hidden cells.
    EXPECT_EQ(DiscoveredByController(55, 55, 1), 1);
    EXPECT_EQ(DiscoveredByController(7, 30, 1), 0);
    EXPECT_EQ(DiscoveredByController(56, 30, 1), 0);
    // Cell 20, 20 lies inside the revealed square, yet level 0 stays hidden because level 1 is
    // shown.
    EXPECT_EQ(DiscoveredByController(20, 20, 0), 0);
    EXPECT_EQ(DiscoveredByController(-1, 0, 1), 0) << "outside the map nothing is discovered";
}

TEST_F(DebugWorldCommands, LightMapTintClampsEachColourAndRecomputes)
{
    uint32_t* light = CellLayers().lightMap;
    light[CellIndex(5, 5)] = 0x00F01080;
    testsupport::StubCallLog calls;
    EXPECT_EQ(ConsoleTintLightMap("100, -50, 20"), 1);
    // The first value goes to the lowest byte: 0x80 + 100 = 0xE4. Then 0x10 - 50 stops at 0, and
    // 0xF0 + 20 stops at 0xFF. The top byte becomes 0xFF.
    EXPECT_EQ(light[CellIndex(5, 5)], 0xFFFF00E4u) << std::hex << light[CellIndex(5, 5)];
    EXPECT_EQ(light[CellIndex(63, 63)], 0xFF140064u);
    EXPECT_EQ(light[CellIndex(64, 5)], 0u) << "outside the world";
    // One recomputation serves the whole map, not one for each cell.
    EXPECT_EQ(calls.Matching("CW::RecomputeCellData").size(), 1u);
    EXPECT_EQ(ConsoleTintLightMap("1, 2"), 0);
}

TEST_F(DebugWorldCommands, ShowAllObjectsLastsUntilTheNextGameStart)
{
    // Both settings are moved off the values expected at the end, so those checks pass only if the
    // game start restores them.
    RenderSettings().drawTerrain = 0;
    RenderSettings().debugToggles[1] = 1;
    EXPECT_EQ(Run(ConsoleNames::DebugShowAllObjectsShort), 1);
    EXPECT_EQ(RenderSettings().showAllObjects, 1);
    testsupport::StubCallLog calls;
    EXPECT_EQ(ConsoleMissionEvent(), 1);
    EXPECT_EQ(calls.Matching("CAIW::SEDEM"), std::vector<std::string>{"CAIW::SEDEM 23"});
    EXPECT_EQ(ConsoleRecomputeWorld(), 1);

    EnterEmptyGame();
    EXPECT_EQ(RenderSettings().showAllObjects, 0);
    EXPECT_EQ(RenderSettings().debugToggles[1], 0);
    EXPECT_EQ(RenderSettings().drawTerrain, 1);
}

} // namespace developer_console_test
