/*
 * Plans and digs straight tunnels on the cell layers. Plan traces the cells between two ends and
 * flags those to dig without changing the map; Dig runs Plan itself, then changes each flagged
 * cell in list order. Both read the dug bit and the tunnel byte, so a line already dug affects how
 * the next one is planned. CanDigTunnelAt is a separate test for one cell, which neither of them
 * calls.
 */
#include "objects/placement/TunnelLines.h"

#include "app/state/CGame.h"
#include "core/ArrayTypes.h"
#include "core/CInt4.h"
#include "objects/CellLineTrace.h"
#include "world/CW.h"
#include "world/CellLayers.h"

namespace tunnellines
{
namespace
{

constexpr int32_t TunnelLevel = 1;
constexpr int32_t WideMode = 2;
constexpr int32_t SimpleMode = 1;
constexpr uint32_t TunnelChange = 0xFF00;

// A cell off the map counts as not dug, so CanDigTunnelAt can ask about neighbours at the map
// edge.
bool IsDug(int32_t x, int32_t y)
{
    return IsCellInside(x, y) && (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::TunnelDug) != 0;
}

int32_t Plan(const CShort3& start, const CShort3& end, int32_t mode, std::vector<STunnelCell>& list)
{
    list.clear();
    if (start.z != TunnelLevel || end.z != TunnelLevel)
        return 0;
    CShort3Array traced;
    TraceCellLine(start, end, mode, traced);
    // From the first undiggable cell on, nothing is dug.
    bool stopped = false;
    for (int32_t i = 0; i < traced.GetSize(); ++i)
    {
        const int32_t x = traced[i].x;
        const int32_t y = traced[i].y;
        // Once set, stopped stays set: later cells are still listed, but with dig 0. The inside
        // test comes first so that tunnelByte is not indexed off the map.
        stopped = stopped || !IsCellInside(x, y) || CellLayers().tunnelByte[CellIndex(x, y)] == UndiggableByte;
        const bool dig = !stopped && !IsDug(x, y);
        list.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(dig ? 1 : 0)});
    }
    return 1;
}

// Both ends get level 1, so the result is 1 even when no cell was flagged.
int32_t Dig(std::vector<STunnelCell>& list, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t variantBase,
            bool wide)
{
    const CShort3 start(static_cast<int16_t>(x1), static_cast<int16_t>(y1), TunnelLevel);
    const CShort3 end(static_cast<int16_t>(x2), static_cast<int16_t>(y2), TunnelLevel);
    list.clear();
    if (Plan(start, end, wide ? WideMode : SimpleMode, list) == 0)
        return 0;
    CCellLayers& layers = CellLayers();
    CW* world = CGame::GetCurrentWorld();
    const int32_t count = static_cast<int32_t>(list.size());
    const int32_t edge = wide ? 2 : 1;
    for (int32_t i = 0; i < count; ++i)
    {
        const STunnelCell& cell = list[static_cast<size_t>(i)];
        if (cell.dig == 0)
            continue;
        // Skipped cells keep their place in the count. In a wide list of 8, entries 2 to 5 get
        // variantBase plus 2, 3, 0 and 1; the two at each end get variantBase.
        const bool inner = wide ? i >= edge && i < count - edge : i > 0 && i < count - 1;
        const int32_t variant = variantBase + (inner ? i % 4 : 0);
        const int32_t index = CellIndex(cell.x, cell.y);
        // Must run before the dug bit is set below, or the height would not be lowered.
        if (!IsDug(cell.x, cell.y))
            layers.tunnelHeight[index] = static_cast<uint16_t>(layers.tunnelHeight[index] - DigDepth);
        if (world != nullptr)
            world->SetCellType(0, cell.x, cell.y, TunnelLevel);
        else
            layers.cellWord[index] |= CCellLayers::TunnelDug;
        // A variant equal to UndiggableByte would stop later plans here, which a variantBase of 62
        // to 65 can produce.
        layers.tunnelByte[index] = static_cast<uint8_t>(variant);
        if (world != nullptr)
            world->ApplyTerrainChange(CInt4(cell.x - 1, cell.y - 1, cell.x + 2, cell.y + 2), TunnelLevel, 0,
                                      TunnelChange);
    }
    list.clear();
    return 1;
}

} // namespace

int32_t CanDigTunnelAt(int32_t x, int32_t y, int32_t level)
{
    if (level != TunnelLevel || !IsCellInside(x, y) || IsDug(x, y) ||
        CellLayers().tunnelByte[CellIndex(x, y)] == UndiggableByte)
        return 0;
    return IsDug(x - 1, y) || IsDug(x + 1, y) || IsDug(x, y - 1) || IsDug(x, y + 1) ? 1 : 0;
}

int32_t PlanTunnelLine(const CShort3& start, const CShort3& end, std::vector<STunnelCell>& list)
{
    return Plan(start, end, WideMode, list);
}

int32_t PlanTunnelLineSimple(const CShort3& start, const CShort3& end, std::vector<STunnelCell>& list)
{
    return Plan(start, end, SimpleMode, list);
}

int32_t DigTunnelLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t variantBase)
{
    // Kept between calls to reuse its storage; Dig empties it first.
    static std::vector<STunnelCell> list;
    return Dig(list, x1, y1, x2, y2, variantBase, true);
}

int32_t DigTunnelLineSimple(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t variantBase)
{
    static std::vector<STunnelCell> list;
    return Dig(list, x1, y1, x2, y2, variantBase, false);
}

} // namespace tunnellines
