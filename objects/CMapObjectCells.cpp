// What map objects write into the world's cell layers for the cells they cover, and the searches for a free cell
// beside them. Cells outside the 256 x 256 layers are neither read nor written.
#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/Footprints.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>

namespace
{

// Keeps the shared cell layers in step with the objects standing on them and finds cells beside an
// object for callers with a goal. An object's location and heading give a footprint word, and the
// cells it covers get their occupancy written or their links cleared. The rectangle functions walk
// the object grids around an area and make the objects there clear links, refollow or settle. The
// searches and the corner tests read the same occupancy words, so occupancy has to be up to date
// before they run.
constexpr int32_t Levels = CCellLayers::Levels;
constexpr int32_t SurfaceLevelFloor = 2048;
constexpr int32_t HeightClassBase = 640;
constexpr int32_t HeightClassStep = 96;
// The cell-flag bit that keeps a cell out of the ground searches on level 0.
constexpr uint8_t NoSearchFlag = 0x08;
constexpr int32_t HeldCellType = 5;
constexpr uint32_t BlockedOccupancy = 4;
// A single-cell object's pattern: its own cell.
constexpr uint32_t OwnCellFootprint = 1u << 15;

bool IsLevel(int32_t level)
{
    return level >= 0 && level < Levels;
}

// Rounds up to whole steps above the base: 641 gives (1 + 95) / 96 = 1, 736 still 1, 737 gives 2.
// Callers must test for more than 640 first, as 400 would give -1 and become 255 in the byte.
uint8_t HeightClassOf(int32_t height)
{
    return static_cast<uint8_t>(
        std::min((height - HeightClassBase + HeightClassStep - 1) / HeightClassStep, CCellLayers::HeightClassMax));
}

void WriteOccupancy(int32_t value, int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y))
        return;
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    word = WithCellOccupancy(word, level, static_cast<uint32_t>(value));
}

void ClearEdge(int32_t x, int32_t y, uint32_t bit)
{
    if (IsCellInside(x, y))
        CellLayers().cellWord[CellIndex(x, y)] &= ~bit;
}

// A neighbour the links may run into: not blocked at the level and, on level 0, not held by a cell object.
bool IsOpen(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y))
        return false;
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    return CellOccupancy(word, level) != BlockedOccupancy &&
           (level != 0 || (word & CCellLayers::CellTypeMask) != HeldCellType);
}

// The cell kind the searches read: the cell type on level 0; above, 0 where the level is present, else 15.
int32_t CellKind(uint32_t word, int32_t level)
{
    if (level == 0)
        return static_cast<int32_t>(word & CCellLayers::CellTypeMask);
    // Kind 0 lies in the ground range of Classify and 15 in neither range, so a missing upper
    // level never qualifies, and an upper level never counts as water.
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0 ? 0 : 15;
}

// Mode 0 asks for ground, 2 for water, 1 for either; another value matches no cell. An excluded
// pair is switched off by an x of -1 and is compared without regard to level.
struct SearchRules
{
    int32_t mode;
    int32_t exX1, exY1, exX2, exY2;
    int32_t goalCellX, goalCellY;
    int32_t level;
};

enum class Candidate
{
    None,
    Free,
    Fallback,
};

Candidate Classify(const SearchRules& rules, int32_t x, int32_t y)
{
    if (!IsCellInside(x, y) || (rules.exX1 != -1 && x == rules.exX1 && y == rules.exY1) ||
        (rules.exX2 != -1 && x == rules.exX2 && y == rules.exY2))
        return Candidate::None;
    const int32_t index = CellIndex(x, y);
    const uint32_t word = CellLayers().cellWord[index];
    const int32_t kind = CellKind(word, rules.level);
    // The flag bars ground only: a level 0 water cell that carries it still qualifies in modes 1
    // and 2.
    const bool ground = kind <= 7 && (rules.level != 0 || (CellLayers().flags[index] & NoSearchFlag) == 0);
    const bool water = kind >= 8 && kind <= 10;
    const bool qualifies = rules.mode == 0 ? ground : rules.mode == 2 ? water : rules.mode == 1 && (ground || water);
    if (!qualifies)
        return Candidate::None;
    const uint32_t occupancy = CellOccupancy(word, rules.level);
    // The goal cell counts as free even at occupancy 4, though it must still pass the exclusions
    // and the mode test. Elsewhere 1 or 2 makes a fallback and 3 or more rules the cell out.
    if (occupancy == 0 || (x == rules.goalCellX && y == rules.goalCellY))
        return Candidate::Free;
    return occupancy <= 2 ? Candidate::Fallback : Candidate::None;
}

// Measures to the middle of the cell, at 256 units a cell: cell 3 has its middle at 3 * 256 + 128
// = 896.
int32_t GoalDistance(const CShort3& goal, int32_t x, int32_t y)
{
    return ApproxDistance(goal.GetUX() - (x * 256 + 128), goal.GetUY() - (y * 256 + 128));
}

} // namespace

// Value 0 puts the floor back to its base and any other value raises it by height. On an upper
// level the base is 2048, so height 300 gives 2348.
void SetCellOccupancyAndHeight(int32_t value, int32_t x, int32_t y, int32_t level, int32_t height)
{
    if (!IsLevel(level) || !IsCellInside(x, y))
        return;
    WriteOccupancy(value, x, y, level);
    CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    const int32_t base = level == 0 ? layers.height[index] : SurfaceLevelFloor;
    FloorHeight(layers, level, index) = static_cast<uint16_t>(value == 0 ? base : base + height);
    // Clearing also needs a height above 640 to reach the class, so a cell must be cleared with
    // the height it was set with; passing 0 would leave the old class behind.
    if (level == 0 && height > HeightClassBase)
        SetHeightClass(layers, x, y, value != 0 ? HeightClassOf(height) : 0);
}

// Here set 0 clears the class whatever the height. With set nonzero and a height of 640 or less,
// the present class stays.
void SetCellHeightClass(int32_t set, int32_t x, int32_t y, int32_t height)
{
    if (!IsCellInside(x, y))
        return;
    if (set == 0)
        SetHeightClass(CellLayers(), x, y, 0);
    else if (height > HeightClassBase)
        SetHeightClass(CellLayers(), x, y, HeightClassOf(height));
}

namespace
{

// The cells of rect grown by one on each side, inclusive and clamped to the current world's; false when there is
// no current world or nothing of the rectangle lies in it.
bool GrownRectInWorld(const CInt4& rect, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
{
    const CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return false;
    // The rectangle includes its right and bottom, while the world's lie one past the last cell,
    // hence the - 1. Cells 10 to 12 grow to 9 to 13; a world with right 128 stops at 127.
    left = std::max(rect.left - 1, world->m_rect.left);
    top = std::max(rect.top - 1, world->m_rect.top);
    right = std::min(rect.right + 1, world->m_rect.right - 1);
    bottom = std::min(rect.bottom + 1, world->m_rect.bottom - 1);
    return left <= right && top <= bottom;
}

// Calls act on the main object of every entry of a grid over the rectangle grown by a cell (within the current
// world, its last column and row at most) that `takes` and that stands on the level: a footprint object, or a
// single-cell object inside the grown rectangle. True when any was called.
template <class Grid, class Takes, class Act>
bool ForObjectsAroundRect(Grid grid, const CInt4& rect, int32_t level, Takes takes, Act act)
{
    int32_t left, top, right, bottom;
    if (!GrownRectInWorld(rect, left, top, right, bottom))
        return false;
    bool any = false;
    // A bucket spans 4 x 4 cells and the end is exclusive: cells 8 to 14 give buckets 2 and 3,
    // passed as 2 and 4. Objects already handled are not remembered, so act must bear repeats when
    // several entries share a main object.
    objectgrid::WalkGrid(grid, left >> 2, top >> 2, (right >> 2) + 1, (bottom >> 2) + 1, false,
                         [&](CGeneric* entry)
                         {
                             CGeneric* main = entry->GetMainObject();
                             CMapObject* object = main != nullptr ? main->AsMapObject() : nullptr;
                             if (object == nullptr || !takes(*object))
                                 return;
                             CShort3 position;
                             object->GetPositionForCell(position, object->GetPosition().GetCellX(),
                                                        object->GetPosition().GetCellY());
                             if (position.GetLevel() != level)
                                 return;
                             const int32_t x = position.GetCellX();
                             const int32_t y = position.GetCellY();
                             // A footprint object skips this test, since its own cell can lie
                             // outside while its footprint reaches in.
                             if (object->IsSingleCell() != 0 && (x < left || x > right || y < top || y > bottom))
                                 return;
                             act(*object);
                             any = true;
                         });
    return any;
}

} // namespace

// Only clears link bits, so if links in the area are rebuilt this has to run afterwards. Growing
// the rectangle matters because an obstacle one cell outside also clears links stored inside. True
// means an obstacle was found, not that a bit changed.
bool ReapplyObstacleEdges(const CInt4& rect, int32_t level)
{
    return ForObjectsAroundRect(
        &GridBucket, rect, level, [](CMapObject& object) { return object.IsObstacle(1); },
        [](CMapObject& object) { object.ClearFootprintEdges(); });
}

bool RefollowUnitsInRect(const CInt4& rect, int32_t level)
{
    return ForObjectsAroundRect(
        [](int32_t bx, int32_t by) -> CObjectRefList* { return SecondGridBucket(bx, by); }, rect, level,
        [](CMapObject&) { return true; },
        [](CMapObject& object) { object.RefollowGround(); });
}

// Takes units on every level, unlike the two functions above, and returns true only if some
// SettleOnGround call gave a nonzero result.
bool SettleUnitsInRect(const CInt4& rect)
{
    int32_t left, top, right, bottom;
    // Without a unit alive no entry is one: the entries are not read.
    if (CMoveable::AliveCount() == 0 || !GrownRectInWorld(rect, left, top, right, bottom))
        return false;
    // Settling moves a unit within its own cell and releases nothing, so the buckets are read as they stand: no
    // entry is pruned and none is held.
    bool changed = false;
    const int32_t bx0 = left >> 2;
    const int32_t by0 = top >> 2;
    const int32_t bx1 = (right >> 2) + 1;
    const int32_t by1 = (bottom >> 2) + 1;
    // The objects of the next bucket and the entry list of the one after are asked for ahead.
    int32_t step = 0;
    // Steps number the buckets row by row, as the loops visit them. These calls cover steps 1 and
    // 0, which the loop's look-ahead of step + 2 and step + 1 would miss.
    objectgrid::PrefetchEntryList(objectgrid::BucketAtStep(1, bx0, by0, bx1, by1));
    objectgrid::PrefetchObjects(objectgrid::BucketAtStep(0, bx0, by0, bx1, by1));
    for (int32_t by = by0; by < by1; ++by)
    {
        for (int32_t bx = bx0; bx < bx1; ++bx, ++step)
        {
            objectgrid::PrefetchEntryList(objectgrid::BucketAtStep(step + 2, bx0, by0, bx1, by1));
            objectgrid::PrefetchObjects(objectgrid::BucketAtStep(step + 1, bx0, by0, bx1, by1));
            const CGridBucket* bucket = GridBucket(bx, by);
            if (bucket == nullptr)
                continue;
            for (CRefObject* entry : *bucket)
            {
                auto* object = static_cast<CGeneric*>(entry);
                CMoveable* unit = object->IsLinked() ? object->AsMoveable() : nullptr;
                if (unit == nullptr)
                    continue;
                const int32_t x = unit->GetPosition().GetCellX();
                const int32_t y = unit->GetPosition().GetCellY();
                if (x >= left && x <= right && y >= top && y <= bottom && unit->SettleOnGround() != 0)
                    changed = true;
            }
        }
    }
    return changed;
}

// A single -1 among x, y and level replaces all three with the object's own location, so x 5 with
// y -1 drops the 5. A heading of -1 is replaced on its own; a single-cell object ignores the
// heading.
void CMapObject::SetOccupancy(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading)
{
    if (x == -1 || y == -1 || level == -1)
    {
        x = m_ptLoc.GetCellX();
        y = m_ptLoc.GetCellY();
        level = m_ptLoc.GetLevel();
    }
    if (!IsLevel(level))
        return;
    if (m_nSingleCell != 0)
    {
        WriteOccupancy(value, x, y, level);
        return;
    }
    const uint32_t word = GetFootprint(heading == -1 ? m_dir.x : heading);
    ForEachFootprintCell(word, x, y, [&](int32_t, int32_t cx, int32_t cy) { WriteOccupancy(value, cx, cy, level); });
}

void CMapObject::ClearFootprintEdges()
{
    ClearFootprintEdgesAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), m_dir.x);
}

// Cuts the covered cells off from their neighbours. A link is stored in one of its two cells: bit
// 0 runs to y - 1, bit 1 to x - 1, bit 2 to both and bit 3 to x + 1, y - 1. So the neighbours'
// bits that point at a covered cell must go along with its own four.
void CMapObject::ClearFootprintEdgesAt(int32_t x, int32_t y, int32_t level, int32_t heading)
{
    if (!IsLevel(level))
        return;
    const uint32_t b0 = CellEdgeBit(level, 0);
    const uint32_t b1 = CellEdgeBit(level, 1);
    const uint32_t b2 = CellEdgeBit(level, 2);
    const uint32_t b3 = CellEdgeBit(level, 3);
    // The heading's low byte picks one of four masks: 200 >> 6 = 3. Without a mesh every corner
    // counts as clear.
    const uint64_t corners = m_pMesh != nullptr ? m_pMesh->m_cornerMasks[(heading & 0xFF) >> 6] : 0;
    ForEachFootprintCell(GetFootprint(heading), x, y,
                         [&](int32_t k, int32_t cx, int32_t cy)
                         {
                             ClearEdge(cx, cy, b0 | b1 | b2 | b3);
                             ClearEdge(cx, cy + 1, b0);
                             ClearEdge(cx + 1, cy, b1);
                             ClearEdge(cx - 1, cy + 1, b3);
                             ClearEdge(cx + 1, cy + 1, b2);
                             // Cell k owns four bits counted from the top: cell 2, corner 1 reads
                             // bit 63 - 8 - 1 = 54. A set bit keeps the diagonal past that corner.
                             const auto cornerClear = [&](int32_t n)
                             {
                                 return (corners & (uint64_t{1} << (63 - 4 * k - n))) == 0;
                             };
                             // This diagonal joins the neighbours at x - 1 and y - 1, passing the
                             // covered cell's corner without entering it; the next three tests do
                             // the same for the other corners. It goes only if both ends are open,
                             // so occupancy written before or after this call can change the
                             // outcome.
                             if (cornerClear(0) && IsOpen(cx, cy - 1, level) && IsOpen(cx - 1, cy, level))
                                 ClearEdge(cx - 1, cy, b3);
                             if (cornerClear(1) && IsOpen(cx + 1, cy, level) && IsOpen(cx, cy - 1, level))
                                 ClearEdge(cx + 1, cy, b2);
                             if (cornerClear(2) && IsOpen(cx, cy + 1, level) && IsOpen(cx + 1, cy, level))
                                 ClearEdge(cx, cy + 1, b3);
                             if (cornerClear(3) && IsOpen(cx - 1, cy, level) && IsOpen(cx, cy + 1, level))
                                 ClearEdge(cx, cy + 1, b2);
                         });
}

// Searches around the object as if it stood at the given cell and heading. On success out holds
// cell numbers and the level, not coordinates like goal; on 0 it is untouched. goal is read again
// for each candidate, so out must not be the same object.
int32_t CMapObject::FindFreeAdjacentCellAt(int32_t cellX, int32_t cellY, int32_t level, int32_t heading,
                                           const CShort3& goal, int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2,
                                           int32_t exY2, bool diagonals, CShort3& out) const
{
    if (!IsLevel(level))
        return 0;
    const SearchRules rules{mode, exX1, exY1, exX2, exY2, goal.GetCellX(), goal.GetCellY(), level};
    int32_t best = FarDistance;
    bool taken = false;
    bool haveFree = false;
    const auto consider = [&](int32_t x, int32_t y)
    {
        const Candidate candidate = Classify(rules, x, y);
        if (candidate == Candidate::None)
            return;
        const int32_t distance = GoalDistance(goal, x, y);
        // The first free cell replaces even a nearer fallback, and fallbacks are ignored from then
        // on: fallback 100, free 300, fallback 50 ends with the free cell. On a tie the earlier
        // cell stays.
        const bool take = candidate == Candidate::Free ? !haveFree || distance < best : !haveFree && distance < best;
        if (!take)
            return;
        haveFree = haveFree || candidate == Candidate::Free;
        best = distance;
        taken = true;
        out.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(level));
    };
    if (m_nSingleCell != 0)
    {
        for (int32_t y = cellY - 1; y <= cellY + 1; ++y)
        {
            for (int32_t x = cellX - 1; x <= cellX + 1; ++x)
            {
                if ((x != cellX || y != cellY) && (diagonals || x == cellX || y == cellY))
                    consider(x, y);
            }
        }
    }
    else
    {
        const uint32_t word = GetFootprint(heading);
        uint64_t ring = 0;
        uint64_t footprint = 0;
        if (diagonals)
            ExpandFootprintRing(word, ring);
        else
            ExpandFootprintRing4(word, ring);
        FootprintToBitmap(word, footprint);
        ForEachWindowCell(ring & ~footprint, word, cellX, cellY, consider);
    }
    return taken ? 1 : 0;
}

int32_t CMapObject::FindFreeAdjacentCell(const CShort3& goal, int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2,
                                         int32_t exY2, CShort3& out)
{
    return FindFreeAdjacentCellAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), m_dir.x, goal, mode, exX1,
                                  exY1, exX2, exY2, false, out);
}

// Same search as FindFreeAdjacentCell, so diagonal neighbours are left out here too.
int32_t CMapObject::FindFreeRingCell(const CShort3& goal, int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2,
                                     int32_t exY2, CShort3& out)
{
    return FindFreeAdjacentCell(goal, mode, exX1, exY1, exX2, exY2, out);
}

int32_t CMapObject::FindFreeAdjacentCell8(const CShort3& goal, int32_t mode, CShort3& out)
{
    return FindFreeAdjacentCell8(goal, mode, -1, -1, -1, -1, out);
}

int32_t CMapObject::FindFreeAdjacentCell8(const CShort3& goal, int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2,
                                          int32_t exY2, CShort3& out)
{
    return FindFreeAdjacentCellAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), m_dir.x, goal, mode, exX1,
                                  exY1, exX2, exY2, true, out);
}

// Gathers every usable neighbour, diagonals included, instead of one best cell. The array is
// emptied before the level test, so its old contents are gone even when a bad level returns 0.
int32_t CMapObject::CollectAdjacentCells(const CShort3& goal, int32_t mode, int32_t exX1, int32_t exY1, int32_t exX2,
                                         int32_t exY2, int32_t awayX, int32_t awayY, CAdjacentCellArray& out)
{
    out.SetSize(0, -1, 0);
    const int32_t level = m_ptLoc.GetLevel();
    if (!IsLevel(level))
        return 0;
    const SearchRules rules{mode, exX1, exY1, exX2, exY2, goal.GetCellX(), goal.GetCellY(), level};
    const uint32_t word = m_nSingleCell != 0 ? OwnCellFootprint : GetFootprint(m_dir.x);
    uint64_t ring = 0;
    uint64_t footprint = 0;
    ExpandFootprintRing(word, ring);
    FootprintToBitmap(word, footprint);
    ForEachWindowCell(ring & ~footprint, word, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(),
                      [&](int32_t x, int32_t y)
                      {
                          const Candidate candidate = Classify(rules, x, y);
                          if (candidate == Candidate::None)
                              return;
                          AdjacentCellEntry entry;
                          entry.x = static_cast<int16_t>(x);
                          entry.y = static_cast<int16_t>(y);
                          entry.level = static_cast<int16_t>(level);
                          // A negative awayX alone selects the goal distance. Otherwise the goal
                          // plays no part in the key, and a cell farther from the away cell gets a
                          // smaller one; two columns apart enters as 512.
                          entry.key = awayX < 0 ? GoalDistance(goal, x, y)
                                                : FarDistance - ApproxDistance((x - awayX) * 256, (y - awayY) * 256);
                          entry.occupied = candidate == Candidate::Fallback ? 1 : 0;
                          // The first place whose entry does not order before the new one.
                          int32_t low = 0;
                          int32_t high = out.GetSize();
                          while (low < high)
                          {
                              const int32_t middle = (low + high) / 2;
                              // The halving relies on the array being sorted by its own
                              // comparison, which inserting at low preserves. If only the first of
                              // three entries orders before the new one, middle 1 sets high to 1,
                              // middle 0 sets low to 1, and it goes in at 1. Among equals the
                              // newer comes first.
                              if (out.GetLess()(out[middle], entry) != 0)
                                  low = middle + 1;
                              else
                                  high = middle;
                          }
                          out.InsertAt(low, entry);
                      });
    return out.GetSize();
}
