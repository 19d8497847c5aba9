#include "world/DemoWorld.h"

#include "core/MathTables.h"
#include "graphics/services/CRenderHooks.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/terrain/TerrainRules.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr int32_t BaseHeight = 2048;
constexpr int32_t WaterLevel = 2000;
constexpr int32_t MaxHeight = 0x1FFF;

// A lattice value 0..255 of an octave.
int32_t Lattice(int32_t x, int32_t y, uint32_t seed)
{
    const uint8_t* t = NoiseByteTable;
    const int32_t a = t[static_cast<uint8_t>(x + static_cast<int32_t>(seed))];
    const int32_t b = t[static_cast<uint8_t>(a + y + static_cast<int32_t>(seed >> 8))];
    return t[static_cast<uint8_t>(b + static_cast<int32_t>(seed >> 16))];
}

// Bilinear integer noise of one octave at a spacing (a power of two): 0..255 x 256.
int32_t Octave(int32_t x, int32_t y, int32_t shift, uint32_t seed)
{
    const int32_t spacing = 1 << shift;
    const int32_t ix = x >> shift;
    const int32_t iy = y >> shift;
    const int32_t fx = ((x & (spacing - 1)) << 8) >> shift;
    const int32_t fy = ((y & (spacing - 1)) << 8) >> shift;
    const int32_t top = Lattice(ix, iy, seed) * (256 - fx) + Lattice(ix + 1, iy, seed) * fx;
    const int32_t bottom = Lattice(ix, iy + 1, seed) * (256 - fx) + Lattice(ix + 1, iy + 1, seed) * fx;
    return (top * (256 - fy) + bottom * fy) >> 8;
}

int32_t Height(int32_t x, int32_t y, int32_t size, uint32_t seed)
{
    int32_t h = BaseHeight + (Octave(x, y, 5, seed) * 1200 >> 16) + (Octave(x, y, 4, seed + 7) * 400 >> 16) +
                (Octave(x, y, 3, seed + 13) * 120 >> 16);
    // A lake: a bowl that sinks the ground below the water level.
    const int32_t cx = size * 5 / 8;
    const int32_t cy = size * 3 / 8;
    const int32_t radius = size / 6;
    const int32_t dx = x - cx;
    const int32_t dy = y - cy;
    const int32_t d2 = dx * dx + dy * dy;
    if (d2 < radius * radius)
        h -= (radius * radius - d2) * 2000 / (radius * radius);
    return std::clamp(h, 0, MaxHeight);
}

// Tile frames 0-3 sand, 4-7 grass, 8-11 rock, 12-15 snow, the variant from the noise.
uint32_t Tile(int32_t height, int32_t x, int32_t y, uint32_t seed)
{
    const int32_t variant = Lattice(x, y, seed + 29) & 3;
    int32_t band = 3;
    if (height < WaterLevel + 64)
        band = 0;
    else if (height < BaseHeight + 1100)
        band = 1;
    else if (height < BaseHeight + 1500)
        band = 2;
    const auto orientation = static_cast<uint32_t>(Lattice(x, y, seed + 31) & 3);
    return static_cast<uint32_t>(band * 4 + variant) | orientation << 9;
}

} // namespace

int32_t MakeDemoWorld(CW& world, int32_t size, uint32_t seed)
{
    if (size <= 0 || size > CCellLayers::Size || size % CW::SizeStep != 0 || world.CreateEmpty(size, size, 0, 0) == 0)
        return 0;
    CCellLayers& cells = CellLayers();
    const int32_t last = std::min(size, CCellLayers::Size - 1);
    for (int32_t y = 0; y <= last; ++y)
    {
        for (int32_t x = 0; x <= last; ++x)
        {
            const int32_t i = CellIndex(x, y);
            const int32_t h = Height(x, y, size, seed);
            cells.height[i] = static_cast<uint16_t>(h);
            cells.water[i] = static_cast<uint16_t>(WaterLevel);
            cells.tileWord[i] = Tile(h, x, y, seed);
        }
    }
    for (int32_t by = 0; by < CCellLayers::Blocks; ++by)
    {
        for (int32_t bx = 0; bx < CCellLayers::Blocks; ++bx)
            cells.cloudDensity[BlockIndex(bx, by)] = static_cast<uint8_t>(Octave(bx * 4, by * 4, 5, seed + 41) >> 8);
    }
    RenderHooks().TerrainResetRect(0, 0, size, size, 0);
    return 1;
}

int32_t AddDemoTunnels(CW& world, int32_t x, int32_t y)
{
    constexpr int32_t TunnelLevel = 1;
    constexpr int32_t DemoDigDepth = 4096;
    struct Cell
    {
        int32_t dx;
        int32_t dy;
        uint8_t number;
    };
    // Tunnel 0 east from (x, y) to (x + 8, y); tunnel 1 south from the junction at (x + 4, y) to (x + 4, y + 5), a
    // diagonal step to (x + 5, y + 6) and on to (x + 5, y + 7); an isolated cell at (x + 8, y + 4).
    std::vector<Cell> plan;
    for (int32_t i = 0; i <= 8; ++i)
        plan.push_back({i, 0, 0});
    for (int32_t j = 1; j <= 5; ++j)
        plan.push_back({4, j, 1});
    plan.push_back({5, 6, 1});
    plan.push_back({5, 7, 1});
    plan.push_back({8, 4, 0});
    CCellLayers& cells = CellLayers();
    int32_t dug = 0;
    for (const Cell& c : plan)
    {
        const int32_t cx = x + c.dx;
        const int32_t cy = y + c.dy;
        if (cx < 1 || cy < 1 || cx >= world.m_rect.right - 1 || cy >= world.m_rect.bottom - 1)
            continue;
        const int32_t index = CellIndex(cx, cy);
        if ((cells.cellWord[index] & CCellLayers::TunnelDug) == 0)
            cells.tunnelHeight[index] = static_cast<uint16_t>(std::max(0, cells.tunnelHeight[index] - DemoDigDepth));
        world.SetCellType(0, cx, cy, TunnelLevel);
        cells.cellWord[index] |= CCellLayers::TunnelDug;
        cells.tunnelByte[index] = c.number;
        ++dug;
    }
    terrain::UpdateTunnelLinks(x - 1, y - 1, x + 11, y + 10);
    // Two map symbols of the tunnel level (codes 1 and 7), at the passage's west end and on the junction.
    const int32_t symbols[2][3] = {{0, 0, 1}, {4, 0, 7}};
    for (const auto& s : symbols)
    {
        if (IsCellInside(x + s[0], y + s[1]))
        {
            uint32_t& word = cells.cellWord[CellIndex(x + s[0], y + s[1])];
            word = (word & 0x03FFFFFFu) | static_cast<uint32_t>(s[2]) << 26;
        }
    }
    return dug;
}
