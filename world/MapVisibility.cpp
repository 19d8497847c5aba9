#include "world/MapVisibility.h"

#include "app/state/CGame.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace
{

constexpr int32_t BorderBlocks = 2;

bool LevelKnown(int32_t level)
{
    return level >= 0 && level < CCellLayers::Levels;
}

// Clears (or sets) the mask on every block that holds a cell of the world within the disc; answers the players whose
// bits were cleared.
uint16_t MarkDisc(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius, bool discover)
{
    uint16_t cleared = 0;
    if (world == nullptr || !LevelKnown(level) || radius < 0)
        return cleared;
    const CInt4& rect = world->m_rect;
    const int32_t x1 = std::max({x - radius, rect.left, 0});
    const int32_t x2 = std::min({x + radius, rect.right - 1, CCellLayers::Size - 1});
    const int32_t y1 = std::max({y - radius, rect.top, 0});
    const int32_t y2 = std::min({y + radius, rect.bottom - 1, CCellLayers::Size - 1});
    uint16_t* masks = CellLayers().hiddenMask[level];
    for (int32_t cy = y1; cy <= y2; ++cy)
    {
        for (int32_t cx = x1; cx <= x2; ++cx)
        {
            const int32_t dx = cx - x;
            const int32_t dy = cy - y;
            if (dx * dx + dy * dy > radius * radius)
                continue;
            uint16_t& mask = masks[BlockIndex(cx >> CCellLayers::BlockShift, cy >> CCellLayers::BlockShift)];
            if (discover)
                cleared = static_cast<uint16_t>(cleared | (mask & playerMask));
            mask = static_cast<uint16_t>(discover ? mask & ~playerMask : mask | playerMask);
        }
    }
    return cleared;
}

} // namespace

void ShowMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius, int32_t)
{
    const uint16_t cleared = MarkDisc(world, playerMask, x, y, level, radius, true);
    // The mission of the current world hears which players had map revealed.
    CW* current = CGame::GetCurrentWorld();
    if (cleared != 0 && current != nullptr && current->m_script != nullptr)
        current->m_script->AddRevealedPlayers(cleared);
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
    const int32_t bx1 = std::max((rect.left >> CCellLayers::BlockShift) + BorderBlocks, 0);
    const int32_t bx2 = std::min(((rect.right - 1) >> CCellLayers::BlockShift) - BorderBlocks, last);
    const int32_t by1 = std::max((rect.top >> CCellLayers::BlockShift) + BorderBlocks, 0);
    const int32_t by2 = std::min(((rect.bottom - 1) >> CCellLayers::BlockShift) - BorderBlocks, last);
    for (int32_t by = by1; by <= by2; ++by)
    {
        for (int32_t bx = bx1; bx <= bx2; ++bx)
        {
            uint16_t& mask = CellLayers().hiddenMask[level][BlockIndex(bx, by)];
            mask = static_cast<uint16_t>(mask & ~playerMask);
        }
    }
}

uint16_t GetHiddenMask(int32_t x, int32_t y, int32_t level)
{
    if (!LevelKnown(level) || x < 0 || y < 0 || x >= CCellLayers::Size || y >= CCellLayers::Size)
        return 0xFFFF;
    return CellLayers().hiddenMask[level][BlockIndex(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift)];
}
