// The world's derived cell data: resetting it and bringing it up to date after a terrain change.
#include "app/state/ShellHooks.h"
#include "app/state/StubCalls.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/GroundFollowing.h"
#include "world/CW.h"
#include "world/MiniMap.h"
#include "world/route/RegionGraph.h"
#include "world/terrain/TerrainRules.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <vector>

namespace
{

constexpr uint32_t ResetFlag = 0x1;
constexpr uint32_t SkipChangeFlag = 0x2;
constexpr uint32_t DeferFlag = 0x80000000;
constexpr uint32_t WholeMapChange = 0xFF00;
constexpr uint32_t KeepWaterFlag = 1u << 25;
constexpr uint32_t HeightsChanged = 1u << 9;
constexpr uint32_t ObjectsChanged = 1u << 11;
constexpr uint8_t RockByte = 64;
constexpr uint32_t TunnelCell = 0x80000;
constexpr uint16_t DugTunnelHeight = 2048;
constexpr uint32_t BorderWord = 0xFF;
constexpr int32_t GroundClassReach = 2;
constexpr int32_t ClassBand = 96;
constexpr int32_t SmoothingDrop = 160;
constexpr int32_t ClassOffset = 640;
enum : int32_t
{
    StageCells = 8,
    StageRegions = 9,
    StageGroundClass = 10,
    StageDone = 11,
};

void ClearCellRange(const CInt4& rect)
{
    CCellLayers& layers = CellLayers();
    const auto width = static_cast<size_t>(rect.right - rect.left);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        const int32_t i = CellIndex(rect.left, y);
        std::memset(&layers.groundClass[i], 0, width * sizeof(uint16_t));
        std::memset(&layers.presenceMask[i], 0, width * sizeof(uint16_t));
        std::memset(&layers.flags[i], 0, width);
        std::memset(&layers.decal[i], 0, width * sizeof(uint32_t));
        std::fill_n(&layers.tint[i], width, CCellLayers::NoTint);
        for (auto& level : layers.region)
        {
            for (auto& layer : level)
                std::memset(&layer[i], 0, width);
        }
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            uint8_t& half = layers.halfBytes[CellIndex(x, y) / 2];
            half = (x & 1) == 0 ? half & 0xF0 : half & 0x0F;
        }
    }
    for (int32_t by = rect.top / 4; by <= (rect.bottom - 1) / 4; ++by)
    {
        for (int32_t bx = rect.left / 4; bx <= (rect.right - 1) / 4; ++bx)
        {
            const int32_t b = BlockIndex(bx, by);
            layers.blockByte[b] = 0;
            layers.blockPlayerMask[b] = 0;
            std::memset(layers.blockRecord[b], 0, sizeof(layers.blockRecord[b]));
        }
    }
}

// The cell words of a fresh map: tunnels where the tunnel byte says so, and the blocked border.
void ResetCellWords(const CInt4& rect, int32_t border)
{
    CCellLayers& layers = CellLayers();
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            const int32_t i = CellIndex(x, y);
            if (layers.tunnelByte[i] >= RockByte)
            {
                layers.cellWord[i] = 0;
            }
            else
            {
                layers.cellWord[i] = TunnelCell;
                layers.tunnelHeight[i] = DugTunnelHeight;
            }
            layers.levelTag[0][i] = 0;
            layers.levelTag[1][i] = 0;
            const bool edge = y < rect.top + border || y >= rect.bottom - border || x < rect.left + border ||
                              x >= rect.right - border;
            if (edge)
                layers.cellWord[i] = BorderWord;
        }
    }
}

// The smoothed class of every inner cell of the window [hx0, hx1) x [hy0, hy1) of centre heights, by window index
// (cells of the map's two outer rings are left as they are in `classes`).
void SmoothGroundClasses(const std::vector<int32_t>& centre, const CInt4& map, int32_t hx0, int32_t hy0, int32_t hx1,
                         int32_t hy1, int32_t baseHeight, std::vector<uint16_t>& classes)
{
    const int32_t width = hx1 - hx0;
    const int32_t height = hy1 - hy0;
    const auto at = [&](int32_t x, int32_t y)
    {
        return centre[static_cast<size_t>((y - hy0) * width + (x - hx0))];
    };
    // The smoothing sums the 5 x 5 heights around a cell, the cell's own height standing in for the cells of the
    // map's outer ring: sums over the counted cells (all but that ring) come from running sums of them.
    const auto counted = [&map](int32_t x, int32_t y)
    {
        return map.top < y && y < map.bottom - 1 && map.left < x && x < map.right - 1;
    };
    static std::vector<int64_t> sums;
    const auto sumsWidth = static_cast<size_t>(width + 1);
    sums.assign(sumsWidth * static_cast<size_t>(height + 1), 0);
    for (int32_t y = hy0; y < hy1; ++y)
    {
        int64_t row = 0;
        const size_t line = static_cast<size_t>(y - hy0 + 1) * sumsWidth;
        for (int32_t x = hx0; x < hx1; ++x)
        {
            row += counted(x, y) ? at(x, y) : 0;
            sums[line + static_cast<size_t>(x - hx0 + 1)] =
                sums[line - sumsWidth + static_cast<size_t>(x - hx0 + 1)] + row;
        }
    }
    // The counted cells of [x0, x1) x [y0, y1) (inside the window of centre heights) and their sum.
    const auto boxSum = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        const auto sx0 = static_cast<size_t>(x0 - hx0);
        const auto sx1 = static_cast<size_t>(x1 - hx0);
        const size_t top = static_cast<size_t>(y0 - hy0) * sumsWidth;
        const size_t bottom = static_cast<size_t>(y1 - hy0) * sumsWidth;
        return sums[bottom + sx1] - sums[bottom + sx0] - sums[top + sx1] + sums[top + sx0];
    };
    const auto countedSpan = [](int32_t a, int32_t b, int32_t low, int32_t high)
    {
        return std::max(0, std::min(b, high) - std::max(a, low));
    };
    // Inner cells have their 5 x 5 neighbourhood inside the window.
    const int32_t x0 = std::max(hx0 + GroundClassReach, map.left + 2);
    const int32_t x1 = std::min(hx1 - GroundClassReach, map.right - 2);
    const int32_t y0 = std::max(hy0 + GroundClassReach, map.top + 2);
    const int32_t y1 = std::min(hy1 - GroundClassReach, map.bottom - 2);
    for (int32_t y = y0; y < y1; ++y)
    {
        for (int32_t x = x0; x < x1; ++x)
        {
            const int32_t h = at(x, y);
            const int32_t countedCells = countedSpan(x - 2, x + 3, map.left + 1, map.right - 1) *
                                         countedSpan(y - 2, y + 3, map.top + 1, map.bottom - 1);
            const auto sum =
                static_cast<int32_t>(boxSum(x - 2, y - 2, x + 3, y + 3) + static_cast<int64_t>(25 - countedCells) * h);
            const int32_t g = std::max(sum / 25, h - SmoothingDrop);
            // A saved game's base height is any 32-bit number: the difference is taken in 64 bits.
            const int64_t q = (static_cast<int64_t>(h) - baseHeight) / ClassBand;
            const uint32_t t = q < 0 ? 1 : (q >= 1 || g < h ? 3 : 1);
            classes[static_cast<size_t>((y - hy0) * width + (x - hx0))] =
                static_cast<uint16_t>(((g + ClassOffset) >> 1) | t << 12);
        }
    }
}

// The last smoothing: its map, window and base height, the centre heights it read and the classes it gave.
struct GroundClassMemo
{
    std::array<int32_t, 9> shape{};
    std::vector<int32_t> centre;
    std::vector<uint16_t> classes;
};

// The last whole recompute of both levels: its world and change flags, and the count of chunks refused regions
// before it (a settle whose region builds refused cells repeats that diagnostic when run again).
struct SLastSettle
{
    const CW* world = nullptr;
    uint32_t changeFlags = 0;
    int32_t refusedBefore = 0;
};
SLastSettle s_lastSettle;

// Cell word bit of a cell holding a passage object.
constexpr uint32_t PassageCell = 0x40000;

#ifndef NDEBUG
// Every layer and region a settle derives, as bytes: the cell words, surfaces, tile words, water, resources, ground
// classes and region numbers, then every region in list order with its links.
std::vector<uint8_t> SettledState()
{
    const CCellLayers& layers = CellLayers();
    std::vector<uint8_t> bytes;
    const auto add = [&bytes](const void* data, size_t size)
    {
        const auto* begin = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
    };
    add(layers.cellWord, sizeof(layers.cellWord));
    add(layers.surface, sizeof(layers.surface));
    add(layers.terrainWordA, sizeof(layers.terrainWordA));
    add(layers.water, sizeof(layers.water));
    add(layers.resource, sizeof(layers.resource));
    add(layers.groundClass, sizeof(layers.groundClass));
    add(layers.region, sizeof(layers.region));
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
    {
        for (int32_t cy = 0; cy < route::ChunkCount; ++cy)
        {
            for (int32_t cx = 0; cx < route::ChunkCount; ++cx)
            {
                const CPtrArray<CPathRegion>& list = RegionList(level, cx, cy);
                const int32_t count = list.GetSize();
                add(&count, sizeof(count));
                for (const CPathRegion* region : list)
                {
                    const int32_t fields[] = {region->m_x,  region->m_y,  region->m_x0,    region->m_y0,
                                              region->m_x1, region->m_y1, region->m_flags, region->GetLinkCount()};
                    add(fields, sizeof(fields));
                    for (int32_t i = 0; i < region->GetLinkCount(); ++i)
                    {
                        const CPathRegion* other = region->GetLink(i);
                        const int32_t link[] = {region->GetLinkWord(i), other->m_x, other->m_y, other->m_flags};
                        add(link, sizeof(link));
                    }
                }
            }
        }
    }
    return bytes;
}
#endif

} // namespace

int32_t CW::RecomputeCellData(uint32_t flags, int32_t refresh, uint32_t changeFlags)
{
    RecordStubCall("CW::RecomputeCellData %s 0x%X 0x%X", m_levelName.c_str(), flags, changeFlags);
    s_lastSettle = SLastSettle();
    const int32_t refused = route::GetRegionsRefused();
    m_dwFlags &= ~FlagTerrainDeferred;
    const CInt4 rect = ClampedRect();
    if ((flags & ResetFlag) != 0 && rect.left < rect.right && rect.top < rect.bottom)
    {
        ResetCellWords(rect, m_nBorder);
        ClearCellRange(rect);
    }
    if ((flags & SkipChangeFlag) == 0)
    {
        if (ApplyTerrainChange(m_rect, 0, refresh, changeFlags | WholeMapChange) == 0 ||
            ApplyTerrainChange(m_rect, 1, 0, changeFlags | WholeMapChange) == 0)
            return 0;
        if (refresh == 0)
            s_lastSettle = {this, changeFlags, refused};
    }
    if ((flags & DeferFlag) != 0)
        m_dwFlags |= FlagTerrainDeferred;
    return 1;
}

int32_t CW::SettleAgain(uint32_t changeFlags)
{
    const CInt4 map = ClampedRect();
    // Passage links join the regions of both levels, each level's rebuild linking to the other's regions as they
    // stand; a change heard by the minimap is told again.
    bool repeats = s_lastSettle.world == this && s_lastSettle.changeFlags == changeFlags &&
                   s_lastSettle.refusedBefore == route::GetRegionsRefused() && !IsStubCallSinkSet() &&
                   map.left < map.right && map.top < map.bottom &&
                   terrain::WholePassWouldRepeat(*this, changeFlags | WholeMapChange);
    for (int32_t y = map.top; y < map.bottom && repeats; ++y)
    {
        const uint32_t* row = CellLayers().cellWord + CellIndex(map.left, y);
        for (int32_t i = 0; i < map.right - map.left && repeats; ++i)
            repeats = (row[i] & PassageCell) == 0;
    }
    if (!repeats)
        return RecomputeCellData(0, 0, changeFlags);
#ifndef NDEBUG
    // Debug builds run the pass and check that it changed nothing.
    const std::vector<uint8_t> settled = SettledState();
    const int32_t ran = RecomputeCellData(0, 0, changeFlags);
    assert(ran == 1 && SettledState() == settled);
    return ran == 1 ? 2 : 0;
#else
    // What RecomputeCellData(0, 0, changeFlags) does besides the layers it would leave as they are: the loading
    // stages and the renderer's notices, level 0 then level 1.
    const uint32_t whole = changeFlags | WholeMapChange;
    m_dwFlags &= ~FlagTerrainDeferred;
    CShellHooks& shell = ShellHooks();
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
    {
        shell.AdvanceLoadingProgress(StageCells);
        shell.AdvanceLoadingProgress(StageRegions);
        if (level == 0)
        {
            if ((whole & KeepWaterFlag) == 0)
                RebuildWater();
            shell.AdvanceLoadingProgress(StageGroundClass);
        }
        if ((whole & HeightsChanged) != 0)
            RenderHooks().TerrainResetRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, level);
        if (level == 0)
            shell.AdvanceLoadingProgress(StageDone);
    }
    s_lastSettle = {this, changeFlags, route::GetRegionsRefused()};
    return 2;
#endif
}

int32_t CW::ApplyTerrainChange(const CInt4& rect, int32_t level, int32_t refresh, uint32_t changeFlags)
{
    if ((m_dwFlags & FlagTerrainDeferred) != 0)
        return 1;
    CShellHooks& shell = ShellHooks();
    if (terrain::RecomputeTerrainRect(*this, rect.left, rect.top, rect.right, rect.bottom, level, changeFlags) != 0)
    {
        shell.AdvanceLoadingProgress(StageCells);
        RebuildRegions(rect, level);
    }
    else
    {
        shell.AdvanceLoadingProgress(StageCells);
    }
    // The pass reports changed links, pockets and objects, not cell types that changed alone (open ground that a
    // building's foundation makes plain ground, a road), which change the travel costs between regions; and it
    // writes cells beyond the rectangle (the row and column after it, the open ground's reach). The regions must
    // follow the cells as a rebuild of the whole map (a loaded game) makes them: the chunks there that read
    // otherwise than at their last build are rebuilt.
    const int32_t reach = terrain::OpenGroundReach + 1;
    const CInt4 map = ClampedRect();
    const CInt4 written(std::max(rect.left - reach, map.left), std::max(rect.top - reach, map.top),
                        std::min(rect.right + reach, map.right), std::min(rect.bottom + reach, map.bottom));
    if (level >= 0 && level < CCellLayers::Levels)
    {
        if (const CInt4 changed = route::ChangedChunkCells(written, level); changed.left < changed.right)
            RebuildRegions(changed, level);
    }
    shell.AdvanceLoadingProgress(StageRegions);
    if (level == 0)
    {
        const bool wholeMap = rect.left == m_rect.left && rect.top == m_rect.top && rect.right == m_rect.right &&
                              rect.bottom == m_rect.bottom;
        if ((changeFlags & KeepWaterFlag) == 0 && wholeMap)
            RebuildWater();
        if ((changeFlags & (HeightsChanged | ObjectsChanged)) != 0)
            UpdateGroundClass(rect);
        shell.AdvanceLoadingProgress(StageGroundClass);
    }
    if ((changeFlags & HeightsChanged) != 0)
        RenderHooks().TerrainResetRect(rect.left, rect.top, rect.right, rect.bottom, level);
    if (refresh != 0)
        RefreshTerrainView(rect, level);
    if (level == 0)
        shell.AdvanceLoadingProgress(StageDone);
    return 1;
}

void CW::UpdateGroundClass(const CInt4& rect)
{
    CCellLayers& layers = CellLayers();
    const CInt4 map = ClampedRect();
    const int32_t xa = std::max(rect.left - GroundClassReach, map.left);
    const int32_t xb = std::min(rect.right + GroundClassReach, map.right);
    const int32_t ya = std::max(rect.top - GroundClassReach, map.top);
    const int32_t yb = std::min(rect.bottom + GroundClassReach, map.bottom);
    if (xa >= xb || ya >= yb)
        return;
    // The centre heights of the cells and the two around them that the smoothing reads.
    const int32_t hx0 = std::max(xa - GroundClassReach, map.left);
    const int32_t hy0 = std::max(ya - GroundClassReach, map.top);
    const int32_t hx1 = std::min(xb + GroundClassReach, map.right);
    const int32_t hy1 = std::min(yb + GroundClassReach, map.bottom);
    const int32_t width = hx1 - hx0;
    const int32_t height = hy1 - hy0;
    static std::vector<int32_t> centre;
    centre.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = hy0; y < hy1; ++y)
        GetSurfaceHeightsOfRow(hx0, hx1, y, &centre[static_cast<size_t>((y - hy0) * width)]);
    // The classes of the inner cells are a function of the centre heights of the window, the window, the map and the
    // base height alone: a settle that changed no centre height (a load settles twice) takes the last answer.
    static GroundClassMemo memo;
    const std::array<int32_t, 9> shape = {map.left, map.top, map.right, map.bottom, hx0, hy0, hx1, hy1, m_nBaseHeight};
    const bool known = memo.shape == shape && memo.centre == centre;
#ifndef NDEBUG
    if (known)
    {
        std::vector<uint16_t> check(memo.classes.size());
        SmoothGroundClasses(centre, map, hx0, hy0, hx1, hy1, m_nBaseHeight, check);
        assert(check == memo.classes);
    }
#endif
    if (!known)
    {
        memo.shape = shape;
        memo.centre = centre;
        memo.classes.assign(centre.size(), 0);
        SmoothGroundClasses(centre, map, hx0, hy0, hx1, hy1, m_nBaseHeight, memo.classes);
    }
    for (int32_t y = ya; y < yb; ++y)
    {
        for (int32_t x = xa; x < xb; ++x)
        {
            const bool inner = map.top + 1 < y && y < map.bottom - 2 && map.left + 1 < x && x < map.right - 2;
            layers.groundClass[CellIndex(x, y)] =
                inner ? memo.classes[static_cast<size_t>((y - hy0) * width + (x - hx0))]
                      : static_cast<uint16_t>(((layers.height[CellIndex(x, y)] + ClassOffset) >> 1) | 0xF000);
        }
    }
}

void CW::RebuildWater()
{
    RenderHooks().WaterRebuildTexture();
}

int32_t CW::RefreshTerrainView(const CInt4& rect, int32_t level)
{
    if (level == 0 && (m_dwFlags & FlagTerrainTexture) != 0 && m_pTerrainTexture != nullptr)
        RenderHooks().BuildTerrainOverviewRect(this, rect.left, rect.top, rect.right, rect.bottom);
    if (MiniMapGetWorld() == this)
        MiniMapRedrawRect(rect.left, rect.top, rect.right, rect.bottom, 0, 0);
    return 1;
}
