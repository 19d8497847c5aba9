/*
 * Changes the shown world from the console: its weather, what the player sees of the map, its
 * light map and its derived cell data. Text commands go through GatedScan, which gives the world
 * only when the gate is open and the text yields the numbers wanted; commands on the map around
 * the cursor go through AreaAroundCursor. A null world or a false answer ends a command with 0
 * before anything is changed. RegisterDebugWorldCommands makes the functions known to the console.
 */
#include "app/DebugWorldCommands.h"

#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "core/ConsoleNames.h"
#include "graphics/RenderSettings.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MapVisibility.h"

#include <algorithm>
#include <cmath>

namespace
{

// The disc around the cursor that the area commands act on.
constexpr int32_t AreaRadius = 8;
// Recomputes every kind of derived cell data.
constexpr uint32_t RecomputeAll = 0x80000003;

// The shown world when the gate is open, else null.
CW* GatedWorld()
{
    return DeveloperGateOpen() ? ShownWorld() : nullptr;
}

// Reads exactly N numbers by the pattern into values: the shown world, or null when the gate is shut or the text
// does not match.
template <int32_t N>
CW* GatedScan(const char* text, const char* pattern, int32_t (&values)[N])
{
    // N comes from the array, so the pattern needs as many %d as the array has elements. After a
    // short text the array may be partly filled, and callers must not use it.
    CW* world = GatedWorld();
    if (world == nullptr || ScanArgs(text, pattern, values) != N)
        return nullptr;
    return world;
}

template <int32_t N, int32_t From>
void CopyPart(const int32_t* from, int32_t (&to)[N])
{
    // Takes N values from index From on: CopyPart<8, 0> copies v[0] to v[7].
    std::copy(from + From, from + From + N, to);
}

// The controller's player mask in the shown world, with the cursor cell; false when the gate is shut.
bool AreaAroundCursor(CW*& world, uint16_t& mask, int32_t& x, int32_t& y)
{
    world = GatedWorld();
    const CPlayer* player = ShownLocalPlayer();
    // A shut gate shows up as a null world, so this one test covers the gate, the player and the
    // cursor.
    if (world == nullptr || player == nullptr || CursorCell(x, y) == 0)
        return false;
    // Player 3 gives the mask 0x0008.
    mask = static_cast<uint16_t>(1u << (player->GetNumber() & 15));
    return true;
}

uint8_t AddClamped(uint32_t colour, int32_t shift, int32_t delta)
{
    const int32_t value = static_cast<int32_t>((colour >> shift) & 0xFF);
    // The change is limited before the sum, so a huge number cannot overflow it. For colour
    // 0x00C8F010, shift 16 and a change of 100, the value is 0xC8 = 200, and 300 is cut to 255.
    return static_cast<uint8_t>(std::clamp(value + std::clamp(delta, -255, 255), 0, 255));
}

} // namespace

int32_t ConsoleRain(const char* text)
{
    int32_t v[7];
    CW* world = GatedScan(text, "%d, %d, %d, %d, %d, %d, %d", v);
    // The comma drops whatever Rain may answer and yields 1, so the command reports that the
    // request was made. The other weather commands written this way do the same.
    return world != nullptr ? (world->Rain(v), 1) : 0;
}

int32_t ConsoleSnow(const char* text)
{
    int32_t v[7];
    CW* world = GatedScan(text, "%d, %d, %d, %d, %d, %d, %d", v);
    return world != nullptr ? (world->Snow(v), 1) : 0;
}

int32_t ConsoleWeather8(const char* text)
{
    int32_t v[8];
    CW* world = GatedScan(text, "%d, %d, %d, %d, %d, %d, %d, %d", v);
    return world != nullptr ? (world->Weather8(v, -1, nullptr), 1) : 0;
}

int32_t ConsoleStorm(const char* text)
{
    int32_t v[9];
    CW* world = GatedScan(text, "%d, %d, %d, %d, %d, %d, %d, %d, %d", v);
    return world != nullptr ? (world->Storm(v, -1, nullptr), 1) : 0;
}

int32_t ConsoleMeteorRain(const char* text)
{
    int32_t v[10];
    CW* world = GatedScan(text, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d", v);
    if (world == nullptr)
        return 0;
    // MeteorRain takes the first eight values as an array and the last two as separate arguments.
    int32_t first[8];
    CopyPart<8, 0>(v, first);
    world->MeteorRain(first, -1, v[8], v[9], nullptr);
    return 1;
}

int32_t ConsoleWind(const char* text)
{
    int32_t v[5];
    CW* world = GatedScan(text, "%d, %d, %d, %d, %d", v);
    return world != nullptr ? (world->Wind(v), 1) : 0;
}

int32_t ConsoleRemoveCloud(const char* text)
{
    int32_t v[2];
    CW* world = GatedScan(text, "%d, %d", v);
    return world != nullptr ? (world->RemoveCloud(v[0], v[1]), 1) : 0;
}

int32_t ConsoleSetWindVector(const char* text)
{
    int32_t v[2];
    CW* world = GatedScan(text, "%d, %d", v);
    if (world == nullptr)
        return 0;
    world->SetWindVector(static_cast<float>(v[0]), static_cast<float>(v[1]));
    return 1;
}

int32_t ConsoleShiftWindVector(const char* text)
{
    int32_t v[2];
    CW* world = GatedScan(text, "%d, %d", v);
    if (world == nullptr)
        return 0;
    // Only the integer vector moves; the float vector the weather drifts by stays.
    SWind& wind = world->m_vWind;
    // The sum starts from the float vector, so repeated shifts do not add up: with wind.x at 3,
    // entering "2, 0" twice gives ix = 5 both times. The limits keep the casts below within 32
    // bits.
    const double x = std::clamp(static_cast<double>(wind.x) + v[0], -1e9, 1e9);
    const double y = std::clamp(static_cast<double>(wind.y) + v[1], -1e9, 1e9);
    wind.ix = static_cast<int32_t>(x);
    wind.iy = static_cast<int32_t>(y);
    // The length is taken from the shifted values before their fractions are dropped: x = 3 and y
    // = 4 give 5. With both at 1e9 it is about 1.41e9, which still fits.
    wind.ilength = static_cast<int32_t>(std::min(std::sqrt(x * x + y * y), 2e9));
    return 1;
}

int32_t ConsoleMeteor(const char* text)
{
    int32_t v[3];
    CW* world = GatedScan(text, "%d, %d %d", v);
    return world != nullptr ? (world->Meteor(v[0], v[1], v[2], nullptr), 1) : 0;
}

int32_t ConsoleMeteorRainAtCursor()
{
    CW* world = GatedWorld();
    int32_t x = 0;
    int32_t y = 0;
    if (world == nullptr || CursorCell(x, y) == 0)
        return 0;
    // Equals ConsoleMeteorRain with these eight values followed by 32 and 53; the cursor cell
    // supplies the first two.
    const int32_t values[8] = {x, y, 12, 100, 500, 100, 10, 10};
    world->MeteorRain(values, -1, 32, 53, nullptr);
    return 1;
}

int32_t ConsoleRevealAroundFlags(int32_t flags)
{
    CW* world = nullptr;
    uint16_t mask = 0;
    int32_t x = 0;
    int32_t y = 0;
    if (!AreaAroundCursor(world, mask, x, y))
        return 0;
    ShowMapArea(world, mask, x, y, ShownLevel(), AreaRadius, flags);
    return 1;
}

int32_t ConsoleRevealAround()
{
    return ConsoleRevealAroundFlags(0);
}

int32_t ConsoleHideAround()
{
    CW* world = nullptr;
    uint16_t mask = 0;
    int32_t x = 0;
    int32_t y = 0;
    if (!AreaAroundCursor(world, mask, x, y))
        return 0;
    HideMapArea(world, mask, x, y, ShownLevel(), AreaRadius);
    return 1;
}

int32_t ConsoleRevealWorld()
{
    CW* world = GatedWorld();
    CPlayer* player = ShownLocalPlayer();
    if (world == nullptr || player == nullptr || player->GetGamePlayer() == nullptr)
        return 0;
    // Goes through the game player and takes the whole shown level, where the area commands pass a
    // player mask and a radius.
    player->GetGamePlayer()->MarkWorldArea(world, ShownLevel());
    return 1;
}

int32_t ConsoleShowAllObjects()
{
    if (!DeveloperGateOpen())
        return 0;
    // This is a render setting and not part of a world, so the gate is the only condition.
    RenderSettings().showAllObjects = 1;
    return 1;
}

int32_t ConsoleRecomputeWorld()
{
    CW* world = GatedWorld();
    // The answer is RecomputeCellData's own result, not a fixed 1.
    return world != nullptr ? world->RecomputeCellData(RecomputeAll, 0, 0) : 0;
}

int32_t ConsoleTintLightMap(const char* text)
{
    int32_t v[3];
    CW* world = GatedScan(text, "%d, %d, %d", v);
    if (world == nullptr)
        return 0;
    const CInt4& rect = world->m_rect;
    uint32_t* lightMap = CellLayers().lightMap;
    // Right and bottom are exclusive. The rectangle is cut to the layer's size so that the index
    // stays inside the light map.
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, CCellLayers::Size); ++y)
    {
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, CCellLayers::Size); ++x)
        {
            uint32_t& colour = lightMap[CellIndex(x, y)];
            // All three channels are read from the old colour, as the store comes last. v[0]
            // changes bits 0 to 7, v[1] bits 8 to 15 and v[2] bits 16 to 23; the top byte becomes
            // 0xFF whatever it was.
            colour = AddClamped(colour, 0, v[0]) | uint32_t{AddClamped(colour, 8, v[1])} << 8 |
                     uint32_t{AddClamped(colour, 16, v[2])} << 16 | 0xFF000000u;
        }
    }
    // Done once, after the last cell has its new colour.
    world->RecomputeCellData(RecomputeAll, 0, 0);
    return 1;
}

int32_t ConsoleMissionEvent()
{
    CW* world = GatedWorld();
    // A world without a script answers 0.
    if (world == nullptr || world->m_script == nullptr)
        return 0;
    world->m_script->SEDEM();
    return 1;
}

void RegisterDebugWorldCommands()
{
    const auto text = RegisterTextCommand;
    const auto plain = RegisterPlainCommand;
    namespace N = ConsoleNames;
    text({N::DebugRain}, ConsoleRain, "Rain with seven values \"a, b, c, d, e, f, g\".");
    text({N::DebugSnow}, ConsoleSnow, "Snow with seven values \"a, b, c, d, e, f, g\".");
    text({N::DebugWeather8}, ConsoleWeather8, "The eight-value weather request.");
    text({N::DebugStorm}, ConsoleStorm, "A storm with nine values.");
    text({N::DebugMeteorRain}, ConsoleMeteorRain, "A meteor rain with ten values.");
    text({N::DebugWind}, ConsoleWind, "Wind with five values.");
    text({N::DebugRemoveCloud}, ConsoleRemoveCloud, "Removes a cloud (two values).");
    text({N::DebugWindVector}, ConsoleSetWindVector, "Sets the wind vector \"x, y\".");
    text({N::DebugShiftWindVector}, ConsoleShiftWindVector, "Shifts the integer wind vector by \"dx, dy\".");
    text({N::DebugMeteor}, ConsoleMeteor, "A meteor at \"x, y z\".");
    text({N::DebugTintLightMap}, ConsoleTintLightMap, "Adds \"r, g, b\" to every light-map colour of the world.");
    plain({N::DebugMeteorRainAtCursor, N::DebugMeteorRainAtCursorShort}, ConsoleMeteorRainAtCursor,
          "A meteor rain at the cursor.");
    plain({N::DebugRevealAround, N::DebugRevealAroundShort}, ConsoleRevealAround,
          "Shows the map around the cursor to the player.");
    // The one command here that takes a number; ConsoleRevealAround above is the same with flags
    // 0.
    RegisterValueCommand({N::DebugRevealAroundFlags}, ConsoleRevealAroundFlags,
                         "Shows the map around the cursor to the player, with flags.");
    plain({N::DebugHideAround, N::DebugHideAroundShort}, ConsoleHideAround,
          "Hides the map around the cursor from the player.");
    plain({N::DebugRevealWorld, N::DebugRevealWorldShort}, ConsoleRevealWorld,
          "Shows the whole world to the player.");
    plain({N::DebugShowAllObjects, N::DebugShowAllObjectsShort}, ConsoleShowAllObjects,
          "Draws every object until the next game start.");
    plain({N::DebugRecomputeWorld}, ConsoleRecomputeWorld, "Recomputes the world's cell data.");
    plain({N::DebugMissionEvent}, ConsoleMissionEvent, "Sends the mission script its developer event.");
}
