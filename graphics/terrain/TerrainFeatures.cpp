/*
 * Switches renderer features by number, keeps the inverse normal layer in step with the heights
 * and puts the terrain's settings on the console. Both feature functions go through SetFeature,
 * which writes the switch into the shared terrain state that the passes read. TerrainResetRect
 * reads the heights and writes the inverse normals of the shared cell layers, so it has to run
 * after the heights have changed. Some console entries call a function, while others are given the
 * address of a live value.
 */
#include "graphics/terrain/TerrainFeatures.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TunnelProfiles.h"
#include "graphics/terrain/TunnelView.h"
#include "graphics/terrain/WeatherDrops.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint8_t ForbiddenTunnel = 65;

void SetFeature(uint32_t n, int32_t value)
{
    // n is unsigned, so a negative number converted to it becomes huge and fails the last test as
    // well. The check must stay ahead of the array access.
    if (n == 3 || n == 4 || n >= FeatureCount)
        return;
    int32_t& feature = TerrainState().features[n];
    // Compared before the store, so that setting a switch to the value it already has does not
    // throw the textures away.
    const bool changed = feature != value;
    feature = value;
    // Textures are uploaded again at the new resolution when next used.
    if (n == FeatureLowResTextures && changed)
        TextureUnloadAll();
}

// Both ends are included, and y1 below y0 writes nothing, which TerrainResetRect relies on when a
// rectangle has shrunk away.
void ZeroColumn(int32_t x, int32_t y0, int32_t y1)
{
    for (int32_t y = y0; y <= y1; ++y)
        CellLayers().inverseNormal[CellIndex(x, y)] = 0.0f;
}

void ZeroRow(int32_t y, int32_t x0, int32_t x1)
{
    for (int32_t x = x0; x <= x1; ++x)
        CellLayers().inverseNormal[CellIndex(x, y)] = 0.0f;
}

void SetFogModeCommand(int32_t mode)
{
    SetFogMode(mode);
}

} // namespace

void GraphEnableFeature(uint32_t n)
{
    SetFeature(n, 1);
}

void GraphDisableFeature(uint32_t n)
{
    SetFeature(n, 0);
}

int32_t TerrainResetRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t skip)
{
    const CW* world = DrawnWorld();
    // The answer is 1 here too, so callers cannot tell from it whether anything was computed.
    if (skip != 0 || world == nullptr)
        return 1;
    const CInt4& map = world->m_rect;
    // The rectangle loses one vertex on each side and is then held one vertex inside the map, so
    // that the reads at x - 1, x + 1, y - 1 and y + 1 below stay within the map's rectangle.
    int32_t i = std::max(x0 + 1, map.left + 1);
    int32_t a = std::min(x1 - 1, map.right - 1);
    int32_t b = std::max(y0 + 1, map.top + 1);
    int32_t c = std::min(y1 - 1, map.bottom - 1);
    // A side that reached the clamp is set to 0 and then taken out of the range, or the loop below
    // could overwrite it. With map.left 0 and x0 0, i starts at 1, column 1 is zeroed and i
    // becomes 2. The rows come after the columns and cover only what is left between them.
    if (i == map.left + 1)
        ZeroColumn(i++, b, c);
    if (a == map.right - 1)
        ZeroColumn(a--, b, c);
    if (b == map.top + 1)
        ZeroRow(b++, i, a);
    if (c == map.bottom - 1)
        ZeroRow(c--, i, a);
    CCellLayers& cells = CellLayers();
    for (int32_t y = b; y < c; ++y)
    {
        for (int32_t x = i; x < a; ++x)
        {
            const auto dX = static_cast<float>(cells.height[CellIndex(x + 1, y)] - cells.height[CellIndex(x - 1, y)]);
            const auto dY = static_cast<float>(cells.height[CellIndex(x, y + 1)] - cells.height[CellIndex(x, y - 1)]);
            // The inverse length of the vector (dX, dY, 256), the slopes being height differences
            // across two cells. Flat ground gives 1 / 256 = 0.0039; dX = 256 with dY = 0 gives 1 /
            // 362 = 0.0028. The constant 65536 keeps the root above zero, so the division needs no
            // check.
            cells.inverseNormal[CellIndex(x, y)] = 1.0f / std::sqrt(dX * dX + dY * dY + 65536.0f);
        }
    }
    return 1;
}

int32_t TerrainForbiddenTunnelTest()
{
    CCellLayers& cells = CellLayers();
    // Columns 3, 7, 11 and so on up to 127, rows 2 to 127. The bytes that stood there are
    // overwritten and not kept.
    for (int32_t x = 3; x <= 127; x += 4)
    {
        for (int32_t y = 2; y <= 127; ++y)
            cells.tunnelByte[CellIndex(x, y)] = ForbiddenTunnel;
    }
    return 1;
}

void RegisterTerrainConsoleEntries()
{
    TerrainRendererState& s = TerrainState();
    CConsoleVar enable;
    enable.InitCommandDword(ConsoleNames::TerrainEnableFeature, &GraphEnableFeature)
        .SetHelp("Turns a renderer feature on: 0 rain, 1 snow, 2 terrain translation, 5 tunnel view, 6 tunnel walls, "
                 "7 tunnels, 8 transparent tunnels, 9 atmospheric fog, 10 terrain shadows, 11 movement arrows, "
                 "12 resource tiles, 13 low-resolution textures.");
    RegisterConsoleVar(enable);
    CConsoleVar disable;
    disable.InitCommandDword(ConsoleNames::TerrainDisableFeature, &GraphDisableFeature)
        .SetHelp("Turns a renderer feature off (numbers as Terrain.EnableFeature).");
    RegisterConsoleVar(disable);
    CConsoleVar fog;
    fog.InitCommandInt(ConsoleNames::TerrainFogMode, &SetFogModeCommand)
        .SetHelp("0: no fog, 1: black fog of war, 2: white fog (black without vertex fog).");
    RegisterConsoleVar(fog);
    CConsoleVar clouds;
    // The entry gets the field's address, so the field has to stay in place for as long as the
    // console uses the entry. The same holds for smoothFogPasses and for the two floats whose
    // accessors return references.
    clouds.InitInt(ConsoleNames::TerrainCloudShadows, &s.cloudShadows).SetHelp("1: clouds darken the terrain.");
    RegisterConsoleVar(clouds);
    CConsoleVar passes;
    passes.InitInt(ConsoleNames::TerrainSmoothFogPasses, &s.smoothFogPasses)
        .SetHelp("How often the fog of war is smoothed over the vertices.");
    RegisterConsoleVar(passes);
    CConsoleVar test;
    test.InitCommandRetInt(ConsoleNames::TerrainForbiddenTunnelTest, &TerrainForbiddenTunnelTest)
        .SetHelp("Forbids tunnels in every fourth column of the map's upper left part.");
    RegisterConsoleVar(test);
    CConsoleVar tunnels;
    tunnels.InitCommandRetInt(ConsoleNames::TerrainReloadTunnels, &ReloadTunnelProfiles)
        .SetHelp("Reads the tunnel profiles (Terrains\\Tunnels.atd) again.");
    RegisterConsoleVar(tunnels);
    CConsoleVar streak;
    streak.InitFloat(ConsoleNames::TerrainRainStreakLength, &RainStreakLength())
        .SetHelp("How long a rain streak is, in frames of its motion at 20 frames per second.");
    RegisterConsoleVar(streak);
    CConsoleVar ambient;
    ambient.InitFloat(ConsoleNames::TerrainTunnelAmbient, &TunnelAmbientLevel())
        .SetHelp("The grey of the tunnels where no wall light reaches (0..1).");
    RegisterConsoleVar(ambient);
}
