#include "world/MapVisibility.h"

#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace
{

constexpr int32_t Margin = 2;

bool LevelKnown(int32_t level)
{
    return level >= 0 && level < CCellLayers::Levels;
}

// Sets (or clears) the mask on every block that holds a cell of the world within the disc.
void MarkDisc(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius, bool seen)
{
    if (world == nullptr || !LevelKnown(level) || radius < 0)
        return;
    const CInt4& rect = world->m_rect;
    const int32_t x1 = std::max({x - radius, rect.left, 0});
    const int32_t x2 = std::min({x + radius, rect.right - 1, CCellLayers::Size - 1});
    const int32_t y1 = std::max({y - radius, rect.top, 0});
    const int32_t y2 = std::min({y + radius, rect.bottom - 1, CCellLayers::Size - 1});
    uint16_t* masks = CellLayers().seenMask[level];
    for (int32_t cy = y1; cy <= y2; ++cy)
    {
        for (int32_t cx = x1; cx <= x2; ++cx)
        {
            const int32_t dx = cx - x;
            const int32_t dy = cy - y;
            if (dx * dx + dy * dy > radius * radius)
                continue;
            uint16_t& mask = masks[BlockIndex(cx >> CCellLayers::BlockShift, cy >> CCellLayers::BlockShift)];
            mask = static_cast<uint16_t>(seen ? mask | playerMask : mask & ~playerMask);
        }
    }
}

} // namespace

void ShowMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius, int32_t)
{
    MarkDisc(world, playerMask, x, y, level, radius, true);
}

void HideMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    MarkDisc(world, playerMask, x, y, level, radius, false);
}

void ShowWholeWorld(CW* world, uint16_t playerMask, int32_t level)
{
    if (world == nullptr || !LevelKnown(level))
        return;
    const CInt4& rect = world->m_rect;
    const int32_t last = CCellLayers::Blocks - 1;
    const int32_t bx1 = std::clamp((rect.left - Margin) >> CCellLayers::BlockShift, 0, last);
    const int32_t bx2 = std::clamp((rect.right - 1 + Margin) >> CCellLayers::BlockShift, 0, last);
    const int32_t by1 = std::clamp((rect.top - Margin) >> CCellLayers::BlockShift, 0, last);
    const int32_t by2 = std::clamp((rect.bottom - 1 + Margin) >> CCellLayers::BlockShift, 0, last);
    for (int32_t by = by1; by <= by2; ++by)
    {
        for (int32_t bx = bx1; bx <= bx2; ++bx)
            CellLayers().seenMask[level][BlockIndex(bx, by)] |= playerMask;
    }
}

uint16_t GetSeenMask(int32_t x, int32_t y, int32_t level)
{
    if (!LevelKnown(level) || x < 0 || y < 0 || x >= CCellLayers::Size || y >= CCellLayers::Size)
        return 0;
    return CellLayers().seenMask[level][BlockIndex(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift)];
}
