// The two searches for the next resource cell of a harvester.
#include "objects/harvest/HarvestCellSearch.h"

#include "core/NetTraceLog.h"
#include "objects/CGeneric.h"
#include "players/CPlayer.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace harvest
{

namespace
{

// The low seven bits of a resource byte are the amount, so a byte of 0x8A counts as 10; the top
// bit is left out of every comparison here.
constexpr uint8_t AmountMask = 0x7F;
// Used when the world reports 0 as its maximum per cell, so that the ring score still has
// something to subtract the amount from.
constexpr int32_t DefaultMaximum = 10;

CW* WorldOf(const CPlayer* player)
{
    return player != nullptr ? player->GetWorld() : nullptr;
}

// Indexes the layers without a bounds test, so the cell must lie inside the cell space. Type 5
// passes the mask 0x00FF: a unit may stand there although UsableAmount answers 0 for it.
bool MayStandOnType(int32_t x, int32_t y)
{
    const int32_t i = CellIndex(x, y);
    const uint32_t type = CellLayers().cellWord[i] & CCellLayers::CellTypeMask;
    return (GroundUnitTypeMask & (1u << type)) != 0 && (CellLayers().flags[i] & BlockedCellFlag) == 0;
}

// A free cell, or the one the searching harvester stands on.
bool IsFreeFor(const CShort3* stands, int32_t x, int32_t y)
{
    // The searcher's own occupancy makes IsFreeCell fail on the cell it stands on, so that cell is
    // let through on its type and flags alone.
    return (stands != nullptr && stands->x == x && stands->y == y && MayStandOnType(x, y)) || IsFreeCell(x, y);
}

void Report(int32_t x, int32_t y, CShort3& result)
{
    result = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
    NetTraceLog4("CH::FR: ret=(0x%x, 0x%x)\n", x, y);
}

} // namespace

int32_t UsableAmount(int32_t x, int32_t y)
{
    if (!IsCellInside(x, y))
        return 0;
    const int32_t i = CellIndex(x, y);
    if ((CellLayers().cellWord[i] & CCellLayers::CellTypeMask) == UnharvestableCellType)
        return 0;
    return CellLayers().resource[i] & AmountMask;
}

bool IsFreeCell(int32_t x, int32_t y)
{
    if (!IsCellInside(x, y))
        return false;
    return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0) == 0 && MayStandOnType(x, y);
}

// From (0, 0) to (3, 4) this is 4 + 3 / 2 = 5, as the integer halving drops the remainder.
int32_t CellDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t dx = std::abs(x1 - x2);
    const int32_t dy = std::abs(y1 - y2);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// Keeps the half cell that CellDistance drops: (0, 0) to (3, 4) gives 4 * 256 + 3 * 128 = 1408,
// which is 5.5 cells.
int32_t FineDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t dx = std::abs(x1 - x2);
    const int32_t dy = std::abs(y1 - y2);
    return std::max(dx, dy) * 256 + std::min(dx, dy) * 128;
}

void ReferencePoint(const CPlayer* player, CGeneric* destination, int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    // Set first, so that each early return below leaves a usable point.
    rx = x;
    ry = y;
    if (destination != nullptr)
    {
        rx = destination->GetPosition().GetCellX();
        ry = destination->GetPosition().GetCellY();
        return;
    }
    const CW* world = WorldOf(player);
    const int32_t number = player != nullptr ? player->GetNumber() : -1;
    if (world == nullptr || number < 0 || number >= CLevelInfo::MaxPlayers)
        return;
    const SLevelPlayer& start = world->m_LevelInfo.m_aPlayers[number];
    if ((start.dwFlags & CLevelInfo::PlayerStartSet) != 0)
    {
        // The start cell is stored relative to the world's rectangle: start.x 5 in a world whose
        // left edge is 10 means column 15.
        rx = world->m_rect.left + start.x;
        ry = world->m_rect.top + start.y;
    }
}

int32_t FindHarvestCellNearby(int32_t flags, CPlayer* player, CGeneric* destination, int32_t x, int32_t y,
                              int32_t level, int32_t heading, CShort3& result, const CShort3* stands)
{
    (void)level;
    const CW* world = WorldOf(player);
    if (world == nullptr || world->HasResources() == 0)
        return 0;
    // Asks for exactly the best amount found, so heading or distance only decides between equally
    // rich neighbours. It is used once best is above 0, which rules out cells outside the cell
    // space.
    const auto qualifies = [&](int32_t n, int32_t best)
    {
        const int32_t nx = x + NeighbourDx[n];
        const int32_t ny = y + NeighbourDy[n];
        return UsableAmount(nx, ny) == best && IsFreeFor(stands, nx, ny);
    };
    // 1. The best free neighbour.
    int32_t best = 0;
    for (int32_t n = 0; n < 8; ++n)
    {
        const int32_t nx = x + NeighbourDx[n];
        const int32_t ny = y + NeighbourDy[n];
        if (IsFreeFor(stands, nx, ny))
            best = std::max(best, UsableAmount(nx, ny));
    }
    // 2. The own cell, unless a neighbour holds more (nobody else stands there: the searcher does).
    if (IsCellInside(x, y) && UsableAmount(x, y) >= std::max(best, 1) && MayStandOnType(x, y))
    {
        // A tie keeps the harvester where it is: own cell 6 against a best neighbour of 6 stays,
        // against 7 it moves on. The lower bound of 1 stops an empty cell from being reported.
        Report(x, y, result);
        return 1;
    }
    if (best == 0)
        return 0;
    int32_t chosen = -1;
    if ((flags & SearchByHeading) != 0)
    {
        // 3. Straight ahead first, then alternately right and left of it.
        static constexpr int32_t Turns[8] = {0, 1, -1, 2, -2, 3, -3, 4};
        // Each octant spans 32 heading steps, so heading 71 gives 2, east. The added 8 keeps
        // octant + turn positive for the left turns: 10 - 1 = 9, and 9 % 8 = 1, northeast.
        const int32_t octant = ((heading & 0xFF) >> 5) + 8;
        for (int32_t turn : Turns)
        {
            const int32_t n = (octant + turn) % 8;
            if (qualifies(n, best))
            {
                chosen = n;
                break;
            }
        }
    }
    else
    {
        // 3. The one nearest the reference point; the earlier in table order on a tie.
        int32_t rx = 0;
        int32_t ry = 0;
        ReferencePoint(player, destination, x, y, rx, ry);
        int32_t nearest = INT_MAX;
        for (int32_t n = 0; n < 8; ++n)
        {
            if (!qualifies(n, best))
                continue;
            const int32_t distance = FineDistance(x + NeighbourDx[n], y + NeighbourDy[n], rx, ry);
            if (distance < nearest)
            {
                nearest = distance;
                chosen = n;
            }
        }
    }
    if (chosen < 0)
        return 0;
    Report(x + NeighbourDx[chosen], y + NeighbourDy[chosen], result);
    return 1;
}

int32_t FindHarvestCell(int32_t flags, CPlayer* player, CGeneric* destination, int32_t x, int32_t y, int32_t level,
                        int32_t range, CShort3& result, const CShort3* stands)
{
    (void)level;
    const CW* world = WorldOf(player);
    if (world == nullptr || world->HasResources() == 0)
        return 0;
    const int32_t maximum = world->GetMaxResourcesPerGrid() != 0 ? world->GetMaxResourcesPerGrid() : DefaultMaximum;
    int32_t rx = x;
    int32_t ry = y;
    ReferencePoint(player, destination, x, y, rx, ry);
    // Without the flag no distance can exceed INT_MAX, so the extra point in consider is not
    // charged.
    const int32_t own = (flags & SearchReferenceTieBreak) != 0 ? FineDistance(x, y, rx, ry) : INT_MAX;
    const CInt4& rect = world->m_rect;
    // Rows and columns outside the playable rectangle are replaced by its nearest one inside.
    const auto clampX = [&](int32_t cx) { return std::clamp(cx, rect.left, std::max(rect.left, rect.right - 1)); };
    // The rectangle's right and bottom edges are exclusive. The std::max keeps the bounds in order
    // for an empty rectangle, as std::clamp requires.
    const auto clampY = [&](int32_t cy) { return std::clamp(cy, rect.top, std::max(rect.top, rect.bottom - 1)); };

    int32_t bestScore = INT_MAX;
    int32_t bestX = 0;
    int32_t bestY = 0;
    const auto consider = [&](int32_t cx, int32_t cy)
    {
        if (!IsCellInside(cx, cy))
            return;
        const int32_t amount = UsableAmount(cx, cy);
        if (amount == 0 || !IsFreeFor(stands, cx, cy))
            return;
        // Lower is better. With a maximum of 10, a cell three columns and one row away holding 8
        // scores 3 + 2 = 5, which does not yet end the search.
        int32_t score = CellDistance(x, y, cx, cy) + (maximum - amount);
        if (FineDistance(rx, ry, cx, cy) > own)
            ++score;
        // Strictly lower, so on a tie the cell seen first stays. Clamping can offer the same edge
        // cell several times, and the repeats change nothing.
        if (score < bestScore)
        {
            bestScore = score;
            bestX = cx;
            bestY = cy;
        }
    };
    consider(x, y);
    for (int32_t r = 1; r <= range; ++r)
    {
        const int32_t top = clampY(y - r);
        const int32_t bottom = clampY(y + r);
        const int32_t left = clampX(x - r);
        const int32_t right = clampX(x + r);
        for (int32_t cx = x - r; cx <= x + r; ++cx)
            consider(clampX(cx), top);
        for (int32_t cx = x - r; cx <= x + r; ++cx)
            consider(clampX(cx), bottom);
        // The two rows above already covered the corners, so the columns start and end one cell
        // further in.
        for (int32_t cy = y - r + 1; cy <= y + r - 1; ++cy)
            consider(left, clampY(cy));
        for (int32_t cy = y - r + 1; cy <= y + r - 1; ++cy)
            consider(right, clampY(cy));
        // Tested after the whole ring, so a better cell later in the same ring still wins, and a
        // good centre cell still has to compete with ring 1.
        if (bestScore < GoodEnoughScore)
            break;
    }
    if (bestScore == INT_MAX)
        return 0;
    Report(bestX, bestY, result);
    return 1;
}

} // namespace harvest
