// Where a building can stand and how it is put on the map: the placement test, the directions that face a road, the
// dock cell, the placement itself with the ground flattened and the surface cleared under it, the footprint marks in
// the cell layers, the doorway's passage bits and the marks made again after a saved game or a mission was loaded.
// Cells come from commands and peers: every cell read or written is checked against the world rectangle first.
#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CExpl.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/buildings/WallPieces.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/terrain/TerrainRules.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace
{

namespace bf = BuildingTypeFields;

constexpr uint32_t BuildingOccupancy = 4;
constexpr uint32_t HeldCellType = 5;
constexpr uint32_t RoadCellType = 4;
constexpr uint8_t RoadSurface = 7;
constexpr int32_t LevelHeight = 8192;
constexpr int32_t LowerFloor = 2048;
constexpr int32_t NeighbourStep = 48;
constexpr int32_t HintReach = 256;
// Heights above this mark a cell as holding a tall object.
constexpr int32_t TallObjectBase = 640;
constexpr uint8_t ExitMarkBit = 0x08;
constexpr uint32_t FirstWaterCellType = 8;
constexpr uint32_t PassiveRemovedBySite = 0x10000000;
constexpr uint8_t SoldSiteBits = CBuilding::SpecialSelling | CBuilding::SpecialDismantling;
constexpr uint32_t OwnerNumberNoIff = 13;
constexpr uint32_t OwnCellFootprint = 1u << 15;
// Mesh slots of the doorway's exit point and a refinery's dock.
constexpr int32_t ExitSlot = 73;
constexpr int32_t DockSlot = 32;
// The site's placement effect: where it appears and its trace id.
constexpr int32_t EffectSlot = 71;
constexpr int32_t BuildingMapMark = 0x40;
constexpr int32_t PlacementEffectTag = 1229;

// The exit and dock cells of the doorway buildings in the buckets around a placement, each with the bucket it was
// found in, collected for the exit and dock protection. Emptied before and after each placement test.
struct SProtectedCell
{
    int32_t bx, by;
    int32_t x, y, level;
};

std::vector<SProtectedCell>& Scratch()
{
    static std::vector<SProtectedCell> list;
    return list;
}

// The cell layers, looked up once.
CCellLayers& Layers()
{
    static CCellLayers& layers = CellLayers();
    return layers;
}

bool InRect(const CInt4& rect, int32_t x, int32_t y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom && IsCellInside(x, y);
}

uint32_t CellWordAt(int32_t x, int32_t y)
{
    return Layers().cellWord[CellIndex(x, y)];
}

uint32_t CellTypeAt(int32_t x, int32_t y)
{
    return CellWordAt(x, y) & CCellLayers::CellTypeMask;
}

int32_t CornerHeight(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? Layers().height[CellIndex(x, y)] : 0;
}

// The four corners of the 2 x 2 block starting at the cell are all road surface.
bool IsRoadBlock(const CInt4& world, int32_t x, int32_t y)
{
    for (int32_t dy = 0; dy < 2; ++dy)
    {
        for (int32_t dx = 0; dx < 2; ++dx)
        {
            if (!InRect(world, x + dx, y + dy) ||
                (Layers().surface[CellIndex(x + dx, y + dy)] & CCellLayers::SurfaceKindMask) != RoadSurface)
                return false;
        }
    }
    return true;
}

bool IsRoadCell(const CInt4& world, int32_t x, int32_t y)
{
    return InRect(world, x, y) && (CellTypeAt(x, y) == RoadCellType || IsRoadBlock(world, x, y));
}

// The exit test of a doorway cell: on level 0 a walkable cell without the exit mark and not blocked; below, a
// present level not blocked.
bool ExitCellPasses(const CInt4& world, int32_t x, int32_t y, int32_t level)
{
    if (!InRect(world, x, y) || level < 0 || level >= CCellLayers::Levels)
        return false;
    const uint32_t word = CellWordAt(x, y);
    if (CellOccupancy(word, level) == BuildingOccupancy)
        return false;
    if (level == 0)
        return (word & CCellLayers::CellTypeMask) < FirstWaterCellType &&
               (Layers().flags[CellIndex(x, y)] & ExitMarkBit) == 0;
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0;
}

// A direction plus an angle rounded to a quarter turn (low 6 bits of 32 and more round up).
int32_t QuarterOf(int32_t direction)
{
    direction &= 0xFF;
    return ((direction & 0xC0) + ((direction & 0x3F) >= 32 ? 64 : 0)) & 0xFF;
}

// The cell of a mesh slot of a placement at a cell and direction; false for an unused slot.
bool SlotCell(const CMeshInfo* mesh, int32_t slot, int32_t x, int32_t y, int32_t direction, int32_t& outX,
              int32_t& outY, int32_t* outZ = nullptr)
{
    CShort3 offset;
    if (mesh == nullptr || mesh->GetSlotPosQuarter(slot, direction & 0xC0, offset) == 0)
        return false;
    outX = (x * 256 + 128 + offset.x) >> 8;
    outY = (y * 256 + 128 + offset.y) >> 8;
    if (outZ != nullptr)
        *outZ = offset.z;
    return true;
}

// The exit cell (mesh slot 73) of a doorway building placed at a cell and direction and, for a refinery, its dock
// cell (slot 32); -1 where there is none.
void ExitCellsAt(const CBuilding& building, int32_t x, int32_t y, int32_t direction, int32_t& exitX, int32_t& exitY,
                 int32_t& dockX, int32_t& dockY)
{
    exitX = exitY = dockX = dockY = -1;
    if (!building.IsDoorway())
        return;
    const CMeshInfo* mesh = building.GetMainMesh();
    if (!SlotCell(mesh, ExitSlot, x, y, direction, exitX, exitY))
        exitX = exitY = -1;
    if (building.GetKind() == CBuilding::KindRefinery && !SlotCell(mesh, DockSlot, x, y, direction, dockX, dockY))
        dockX = dockY = -1;
}

// The footprint word of a building for a direction; a building of one cell covers its own cell.
uint32_t FootprintOf(const CBuilding& building, int32_t direction)
{
    return building.IsSingleCell() != 0 ? OwnCellFootprint : building.GetFootprint(direction);
}

// What the placement test reads of a footprint word: its window, its two rings without the footprint and its
// rectangle relative to the building's cell. A few words are kept (a building asks with the same words again).
struct SFootprintShape
{
    uint32_t word = 0;
    bool valid = false;
    uint64_t footprint = 0;
    uint64_t ring8 = 0;
    uint64_t ring4 = 0;
    CInt4 rect;
};

const SFootprintShape& ShapeOf(uint32_t word)
{
    static SFootprintShape shapes[8];
    static int32_t next = 0;
    for (const SFootprintShape& shape : shapes)
    {
        if (shape.valid && shape.word == word)
            return shape;
    }
    SFootprintShape& shape = shapes[next];
    next = (next + 1) % 8;
    shape.word = word;
    shape.valid = true;
    FootprintToBitmap(word, shape.footprint);
    ExpandFootprintRing(word, shape.ring8);
    ExpandFootprintRing4(word, shape.ring4);
    shape.ring8 &= ~shape.footprint;
    shape.ring4 &= ~shape.footprint;
    ::GetFootprintRect(shape.rect, 0, 0, 0, word);
    return shape;
}

CInt4 RectAt(const SFootprintShape& shape, int32_t x, int32_t y)
{
    CInt4 rect = shape.rect;
    rect.left += x;
    rect.right += x;
    rect.top += y;
    rect.bottom += y;
    return rect;
}

// Calls f(bit, x, y) for each set window cell in row order until f answers false; false then.
template <class F>
bool EachCell(uint64_t bits, uint32_t word, int32_t x, int32_t y, F&& f)
{
    const int32_t baseX = x - FootprintOx(word) - 1;
    const int32_t baseY = y - FootprintOy(word) - 1;
    while (bits != 0)
    {
        const int32_t bit = 63 - std::countl_zero(bits);
        bits &= ~(uint64_t{1} << bit);
        const int32_t k = 45 - bit;
        if (!f(bit, baseX + (k & 7), baseY + (k >> 3)))
            return false;
    }
    return true;
}

// The lowest corner height over a footprint rectangle (cells right and bottom exclusive, corners inclusive).
int32_t LowestCorner(const CInt4& rect)
{
    int32_t lowest = 0x7FFFFFFF;
    for (int32_t y = rect.top; y <= rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x <= rect.right; ++x)
            lowest = std::min(lowest, CornerHeight(x, y));
    }
    return lowest;
}

// The foundation height over a footprint rectangle: the ground must fit a building; with the ground-keeping flag the
// height is the lowest corner instead.
bool FoundationHeight(const CInt4& rect, const CInt4& world, uint32_t typeFlags, int32_t& height)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    int32_t fitted = 0;
    if (terrain::FindFoundationHeight(rect.left, rect.top, rect.right, rect.bottom, world.left, world.top, world.right,
                                      world.bottom, fitted) == 0)
        return false;
    height = (typeFlags & bf::FlagKeepsGround) != 0 ? LowestCorner(rect) : fitted;
    return true;
}

// The final building of a site that is a doorway building not yet on the map, or the building itself when it is a
// doorway building; null otherwise.
CBuilding* DoorwayOf(CBuilding* building)
{
    if (building->GetKind() != CBuilding::KindSite)
        return building->IsDoorway() ? building : nullptr;
    auto* final = dynamic_cast<CBuilding*>(building->GetLinkedBuilding());
    return final != nullptr && final->GetKind() != CBuilding::KindSite && final->IsDoorway() && !final->IsPlaced()
               ? final
               : nullptr;
}

bool BucketInWorld(const CInt4& world, int32_t bx, int32_t by)
{
    return bx >= 0 && by >= 0 && bx < CCellLayers::Blocks && by < CCellLayers::Blocks && bx * 4 < world.right &&
           bx * 4 + 4 > world.left && by * 4 < world.bottom && by * 4 + 4 > world.top;
}

// Collects the exit and dock cells of every doorway building (and of every site whose doorway building is not on the
// map yet) in the buckets bx0..bx1 x by0..by1 (inclusive) inside the world.
void CollectProtectedCells(const CInt4& world, const CBuilding* self, int32_t bx0, int32_t by0, int32_t bx1,
                           int32_t by1)
{
    std::vector<SProtectedCell>& list = Scratch();
    list.clear();
    for (int32_t by = by0; by <= by1; ++by)
    {
        for (int32_t bx = bx0; bx <= bx1; ++bx)
        {
            if (!BucketInWorld(world, bx, by))
                continue;
            CGridBucket* bucket = GridBucket(bx, by);
            if (bucket == nullptr)
                continue;
            for (CRefObject* entry : *bucket)
            {
                auto* object = static_cast<CGeneric*>(entry);
                if (!object->IsLinked())
                    continue;
                CGeneric* main = object->GetMainObject();
                if (main == nullptr || main == self || !IsA(main->GetClassId(), ClassIds::Building))
                    continue;
                auto* building = static_cast<CBuilding*>(main);
                CBuilding* doorway = DoorwayOf(building);
                if (doorway == nullptr)
                    continue;
                const CShort3& at = building->GetPosition();
                int32_t exitX = -1, exitY = -1, dockX = -1, dockY = -1;
                ExitCellsAt(*doorway, at.GetCellX(), at.GetCellY(), building->GetDirection().x, exitX, exitY, dockX,
                            dockY);
                if (exitX != -1)
                    list.push_back({bx, by, exitX, exitY, at.GetLevel()});
                if (dockX != -1)
                    list.push_back({bx, by, dockX, dockY, at.GetLevel()});
            }
        }
    }
}

// Whether the cell is the exit or dock cell of a building found in the cell's bucket or, at a bucket's edge, in
// the neighbouring bucket across that edge.
bool IsProtectedCell(int32_t x, int32_t y, int32_t level)
{
    const int32_t bx = x >> 2;
    const int32_t by = y >> 2;
    const int32_t ox = (x & 3) == 0 ? -1 : (x & 3) == 3 ? 1 : 0;
    const int32_t oy = (y & 3) == 0 ? -1 : (y & 3) == 3 ? 1 : 0;
    for (const SProtectedCell& cell : Scratch())
    {
        if (cell.x != x || cell.y != y || cell.level != level)
            continue;
        const bool column = cell.bx == bx || (ox != 0 && cell.bx == bx + ox);
        const bool row = cell.by == by || (oy != 0 && cell.by == by + oy);
        if (column && row)
            return true;
    }
    return false;
}

// The world of the building's grid when it is on the map, else its owner's, else the current world.
CW* PlacementWorld(CBuilding& building)
{
    if (CW* world = building.GetGridWorld())
        return world;
    CPlayer* owner = building.GetPlayer();
    CW* world = owner != nullptr ? owner->GetWorld() : nullptr;
    return world != nullptr ? world : CGame::GetCurrentWorld();
}

bool IsEditor()
{
    return CGame::GetState() == CGame::StateEditor;
}

// The building in a cell marked with the building value, or null.
CBuilding* BuildingInCell(int32_t x, int32_t y, int32_t level, const CBuilding* self)
{
    if (!IsCellInside(x, y) || CellOccupancy(CellWordAt(x, y), level) != BuildingOccupancy)
        return nullptr;
    CRefPtr<CMapObject> found;
    GetObjectInCell(x, y, level, found, const_cast<CBuilding*>(self));
    return dynamic_cast<CBuilding*>(found.Get());
}

// The unit in a cell of count 1 to 3 that may stay while the building goes up: the unit standing there (for a count
// of 1 also one stepping in from a neighbouring cell), when its owner is allied with the building's.
bool AlliedUnitIn(int32_t x, int32_t y, int32_t level, uint32_t count, CPlayer* owner)
{
    if (owner == nullptr)
        return false;
    CRefPtr<CMapObject> unit;
    GetMovingUnitInCell(x, y, level, unit);
    if (unit.Get() == nullptr && count == 1)
        FindUnitAroundCell(x, y, level, unit);
    if (unit.Get() == nullptr)
        return false;
    CPlayer* side = unit->GetPlayer();
    return side != nullptr && (side->GetIff() & owner->GetAllianceMask()) != 0;
}

// The footprint rectangle widened for the terrain recompute (2 left and top, 3 right and bottom), within the world.
CInt4 WidenedRect(const CInt4& rect, const CInt4& world)
{
    CInt4 out;
    out.left = std::max(rect.left - 2, world.left);
    out.top = std::max(rect.top - 2, world.top);
    out.right = std::min(rect.right + 3, world.right);
    out.bottom = std::min(rect.bottom + 3, world.bottom);
    return out;
}

// Flattens the footprint rectangle to the height (unless the type keeps the ground) and clears surface kinds 1 to 6
// (unless it keeps the surface); answers the change flags.
uint32_t ShapeFoundation(CW* world, const CInt4& rect, int32_t height, uint32_t typeFlags)
{
    uint32_t changes = 0;
    if (world == nullptr)
        return changes;
    const CInt4& bounds = world->m_rect;
    CCellLayers& layers = Layers();
    if ((typeFlags & bf::FlagKeepsGround) == 0)
    {
        for (int32_t y = rect.top; y <= rect.bottom; ++y)
        {
            for (int32_t x = rect.left; x <= rect.right; ++x)
            {
                if (!InRect(bounds, x, y) || layers.height[CellIndex(x, y)] == height)
                    continue;
                world->SetHeight(static_cast<int16_t>(height), x, y);
                changes |= CBuilding::ChangedHeights;
            }
        }
        for (int32_t y = rect.top; y < rect.bottom; ++y)
        {
            for (int32_t x = rect.left; x < rect.right; ++x)
            {
                if (!InRect(bounds, x, y))
                    continue;
                const uint32_t word = CellWordAt(x, y);
                if (CellOccupancy(word, 0) == 0 && (word & CCellLayers::CellTypeMask) != HeldCellType)
                    layers.referenceHeight[CellIndex(x, y)] = static_cast<uint16_t>(height);
            }
        }
    }
    if ((typeFlags & bf::FlagKeepsSurface) == 0)
    {
        for (int32_t y = rect.top; y < rect.bottom; ++y)
        {
            for (int32_t x = rect.left; x < rect.right; ++x)
            {
                if (!InRect(bounds, x, y))
                    continue;
                const uint8_t kind = layers.surface[CellIndex(x, y)] & CCellLayers::SurfaceKindMask;
                if (kind >= 1 && kind <= 6)
                {
                    world->SetCellSurface(0, x, y);
                    changes |= CBuilding::ChangedSurfaces;
                }
            }
        }
    }
    return changes;
}

// One row of the doorway crossing table: the edge kind, the step and the cell shift.
struct SCrossing
{
    int32_t edge;
    int32_t dx, dy;
    int32_t shiftX, shiftY;
};

constexpr SCrossing Crossings[8] = {
    {0, 0, -1, 0, 0}, {5, 1, -1, 0, 0},  {1, 1, 0, 1, 0},  {6, 1, 1, 1, 1},
    {2, 0, 1, 0, 1},  {7, -1, 1, -1, 1}, {3, -1, 0, 0, 0}, {4, -1, -1, 0, 0},
};

void SetCrossing(int32_t x, int32_t y, int32_t level, int32_t edge)
{
    if (IsCellInside(x, y))
        Layers().cellWord[CellIndex(x, y)] |= CellEdgeBit(level, 2 * (edge / 4) + edge % 2);
}

void ClearCrossing(const CInt4& world, int32_t x, int32_t y, int32_t level, int32_t bit)
{
    if (InRect(world, x, y))
        Layers().cellWord[CellIndex(x, y)] &= ~CellEdgeBit(level, bit);
}

} // namespace

void CBuilding::FreePlacementScratch()
{
    std::vector<SProtectedCell>().swap(Scratch());
}

bool CBuilding::IsExitOrDockCellNear(const CInt4& bounds, int32_t x, int32_t y, int32_t level)
{
    const int32_t ox = (x & 3) == 0 ? -1 : (x & 3) == 3 ? 1 : 0;
    const int32_t oy = (y & 3) == 0 ? -1 : (y & 3) == 3 ? 1 : 0;
    const int32_t bx = x >> 2;
    const int32_t by = y >> 2;
    CollectProtectedCells(bounds, nullptr, std::min(bx, bx + ox), std::min(by, by + oy), std::max(bx, bx + ox),
                          std::max(by, by + oy));
    const bool found = IsProtectedCell(x, y, level);
    Scratch().clear();
    return found;
}

int32_t CBuilding::GetDockCellAt(int32_t x, int32_t y, int32_t direction, int32_t& outX, int32_t& outY,
                                 int32_t& outDirection, int32_t& outHeight)
{
    int32_t z = 0;
    if (!SlotCell(m_pMesh, DockSlot, x, y, direction, outX, outY, &z))
    {
        outX = x;
        outY = y;
        z = 0;
    }
    outDirection = QuarterOf(direction + (m_pMesh != nullptr ? m_pMesh->m_dockAngle : 0));
    outHeight = z;
    return 1;
}

int32_t CBuilding::CanPlaceAt(int32_t x, int32_t y, int32_t level, int32_t index, int32_t ignoreUnits, int32_t& height)
{
    CW* world = PlacementWorld(*this);
    if (world == nullptr || level < 0 || level >= CCellLayers::Levels)
        return 0;
    const CInt4& bounds = world->m_rect;
    // 1. Inside the placement border.
    if (x < bounds.left + world->m_nBorder || x >= bounds.right - world->m_nBorder ||
        y < bounds.top + world->m_nBorder || y >= bounds.bottom - world->m_nBorder || !IsCellInside(x, y))
        return 0;
    // 2. The ground height of the cell.
    height = (level == 0 ? CornerHeight(x, y) : LowerFloor) + level * LevelHeight;
    // 3. The build area and the level the type allows.
    const uint32_t typeFlags = GetTypeFlags();
    if (GetOwner() != nullptr && GetOwner()->IsInBuildArea(x, y, level) == 0)
        return 0;
    if ((typeFlags & (level == 0 ? bf::FlagLevel0 : bf::FlagLevel1)) == 0)
        return 0;
    // 4. A bridge gate's bridge part must fit at its dock.
    if (m_nKind == KindBridgeGate && CanPlaceBridgePart(x, y, level, index) == 0)
        return 0;
    // 5. The footprint cells.
    const int32_t direction = (index & 3) * 64;
    const uint32_t word = FootprintOf(*this, direction);
    const SFootprintShape& shape = ShapeOf(word);
    if (shape.footprint == 0)
        return 0;
    const CCellLayers& layers = Layers();
    const bool editor = IsEditor();
    const uint32_t presentBit = 1u << (CCellLayers::LevelPresentShift + level);
    // The cells that passed the count test, which must not be another building's exit or dock cell.
    uint64_t free = 0;
    const bool fits =
        EachCell(shape.footprint, word, x, y,
                 [&](int32_t bit, int32_t cx, int32_t cy)
                 {
                     if (!InRect(bounds, cx, cy))
                         return false;
                     const uint32_t cellWord = layers.cellWord[CellIndex(cx, cy)];
                     const uint32_t type = cellWord & CCellLayers::CellTypeMask;
                     const bool admitted = level == 0 ? (type == 0 || type == 2 || type == 7 ||
                                                         (m_nKind == KindWall && (type == 1 || type == 3 || type == 6)))
                                                      : (cellWord & presentBit) != 0;
                     if (!admitted)
                         return false;
                     const uint32_t count = CellOccupancy(cellWord, level);
                     const bool held = level == 0 && type == HeldCellType;
                     const bool passes = ignoreUnits != 0 ? count != BuildingOccupancy && !held : count == 0 && !held;
                     if (passes)
                         free |= uint64_t{1} << bit;
                     else if (editor || count < 1 || count > 3 || !AlliedUnitIn(cx, cy, level, count, GetOwner()))
                         return false;
                     return level != 0 || (type != RoadCellType && !IsRoadBlock(bounds, cx, cy));
                 });
    if (!fits)
        return 0;
    if (free != 0)
    {
        const CInt4 rect = RectAt(shape, x, y);
        // The footprint's buckets, and the next one across an edge where a footprint cell lies on it.
        const int32_t last = rect.right - 1;
        const int32_t lastRow = rect.bottom - 1;
        CollectProtectedCells(bounds, this, (rect.left >> 2) - ((rect.left & 3) == 0 ? 1 : 0),
                              (rect.top >> 2) - ((rect.top & 3) == 0 ? 1 : 0), (last >> 2) + ((last & 3) == 3 ? 1 : 0),
                              (lastRow >> 2) + ((lastRow & 3) == 3 ? 1 : 0));
        const bool clear = Scratch().empty() ||
                           EachCell(free, word, x, y,
                                    [&](int32_t, int32_t cx, int32_t cy) { return !IsProtectedCell(cx, cy, level); });
        Scratch().clear();
        if (!clear)
            return 0;
    }
    // 6. The doorway's exit cell and a refinery's dock cell must pass the exit test.
    int32_t exitX = -1, exitY = -1, dockX = -1, dockY = -1;
    ExitCellsAt(*this, x, y, direction, exitX, exitY, dockX, dockY);
    if ((exitX != -1 && !ExitCellPasses(bounds, exitX, exitY, level)) ||
        (dockX != -1 && !ExitCellPasses(bounds, dockX, dockY, level)))
        return 0;
    if (level != 0)
        return 1;
    // 7. The ground fits, the neighbours stand at about the same height and a road is near.
    const CInt4 rect = RectAt(shape, x, y);
    if (!FoundationHeight(rect, bounds, typeFlags, height))
        return 0;
    const bool keepsGround = (typeFlags & bf::FlagKeepsGround) != 0;
    const bool neighboursFit = EachCell(
        shape.ring8, word, x, y,
        [&](int32_t, int32_t cx, int32_t cy)
        {
            if (!InRect(bounds, cx, cy))
                return false;
            if (keepsGround)
                return true;
            CBuilding* neighbour = BuildingInCell(cx, cy, 0, this);
            return neighbour == nullptr || std::abs(neighbour->GetPosition().GetHeight() - height) <= NeighbourStep;
        });
    if (!neighboursFit)
        return 0;
    if ((typeFlags & bf::FlagNoNeighbourTest) == 0 &&
        EachCell(shape.ring4, word, x, y, [&](int32_t, int32_t cx, int32_t cy) { return !IsRoadCell(bounds, cx, cy); }))
        return 0;
    // 8. The exit cell must not be too steep once the footprint is flattened.
    if (exitX != -1)
    {
        const auto corner = [&](int32_t cx, int32_t cy)
        {
            const bool inside = cx >= rect.left && cx <= rect.right && cy >= rect.top && cy <= rect.bottom;
            return inside ? height : CornerHeight(cx, cy);
        };
        if (terrain::IsCellSlopeAcceptable(corner(exitX, exitY), corner(exitX + 1, exitY), corner(exitX + 1, exitY + 1),
                                           corner(exitX, exitY + 1)) == 0)
            return 0;
    }
    // 9. A bridge gate's passage must be free and no piece's cell.
    if (m_nKind == KindBridgeGate)
    {
        CShort3 cells[MaxPassageCells];
        const int32_t count = GetPassageCellsAt(x, y, level, direction, cells, 1);
        for (int32_t i = 0; i < count; ++i)
        {
            if (!InRect(bounds, cells[i].x, cells[i].y) || cells[i].z < 0 || cells[i].z >= CCellLayers::Levels)
                return 0;
            const uint32_t cellWord = CellWordAt(cells[i].x, cells[i].y);
            if (CellOccupancy(cellWord, cells[i].z) != 0 ||
                (cells[i].z == 0 && (cellWord & CCellLayers::CellTypeMask) == HeldCellType))
                return 0;
        }
    }
    return 1;
}

int32_t CBuilding::FindGoodDirections(int32_t x, int32_t y, int32_t level)
{
    CW* world = PlacementWorld(*this);
    if (world == nullptr)
        return 0;
    const CInt4& bounds = world->m_rect;
    CInt4 base;
    ::GetFootprintRect(base, x, y, 0, FootprintOf(*this, 0));
    int32_t facing = 0;
    int32_t alongSide = 0;
    for (int32_t n = 0; n < 4; ++n)
    {
        const int32_t direction = n * 64;
        const uint32_t word = FootprintOf(*this, direction);
        CInt4 turned;
        ::GetFootprintRect(turned, x, y, 0, word);
        const int32_t cx = x + base.left - turned.left;
        const int32_t cy = y + base.top - turned.top;
        int32_t height = 0;
        if (CanPlaceAt(cx, cy, level, n, 0, height) == 0 || level != 0)
            continue;
        int32_t ex = -1, ey = -1;
        if (!SlotCell(m_pMesh, ExitSlot, cx, cy, direction, ex, ey))
            continue;
        CInt4 rect;
        ::GetFootprintRect(rect, cx, cy, 0, word);
        const int32_t quarter = QuarterOf(direction + (m_pMesh != nullptr ? m_pMesh->m_exitAngle : 0)) >> 6;
        constexpr int32_t stepX[4] = {0, 1, 0, -1};
        constexpr int32_t stepY[4] = {-1, 0, 1, 0};
        for (int32_t k = 0; k < 4 && ex >= rect.left && ex < rect.right && ey >= rect.top && ey < rect.bottom; ++k)
        {
            ex += stepX[quarter];
            ey += stepY[quarter];
        }
        if (IsRoadCell(bounds, ex, ey))
            facing |= 1 << n;
        // The cells along the rectangle's side in that quarter.
        const bool horizontal = stepY[quarter] != 0;
        const int32_t from = horizontal ? rect.left : rect.top;
        const int32_t to = horizontal ? rect.right : rect.bottom;
        for (int32_t i = from; i < to; ++i)
        {
            const int32_t sx = horizontal ? i : (stepX[quarter] > 0 ? rect.right : rect.left - 1);
            const int32_t sy = horizontal ? (stepY[quarter] > 0 ? rect.bottom : rect.top - 1) : i;
            if (IsRoadCell(bounds, sx, sy))
            {
                alongSide |= 1 << n;
                break;
            }
        }
    }
    return facing != 0 ? facing : alongSide;
}

int32_t CBuilding::HasBuildingOnSide(int32_t side)
{
    if (side < 0 || side > 3 || !IsPlaced())
        return 0;
    CInt4 rect;
    ::GetFootprintRect(rect, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), 0, FootprintOf(*this, m_dir.x));
    const int32_t level = m_ptLoc.GetLevel();
    // The grown rectangle's edge on that side (bounds inclusive).
    const int32_t x0 = rect.left - 1;
    const int32_t y0 = rect.top - 1;
    const int32_t x1 = rect.right;
    const int32_t y1 = rect.bottom;
    for (int32_t i = side % 2 == 0 ? x0 : y0; i <= (side % 2 == 0 ? x1 : y1); ++i)
    {
        const int32_t cx = side == 0 || side == 2 ? i : (side == 1 ? x1 : x0);
        const int32_t cy = side == 1 || side == 3 ? i : (side == 0 ? y0 : y1);
        if (BuildingInCell(cx, cy, level, this) != nullptr)
            return 1;
    }
    return 0;
}

void CBuilding::SetOccupancy(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading)
{
    SetOccupancyChanged(value, x, y, level, heading, 0);
}

void CBuilding::SetOccupancyChanged(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading,
                                    uint32_t changes)
{
    if (value == 0 && (m_bySpecial & SpecialDismantling) != 0 && NamesSiteType())
        return;
    if (x == -1 || y == -1 || level == -1)
    {
        x = m_ptLoc.GetCellX();
        y = m_ptLoc.GetCellY();
        level = m_ptLoc.GetLevel();
    }
    if (heading == -1)
        heading = m_dir.x;
    if (level < 0 || level >= CCellLayers::Levels)
        return;
    CW* world = PlacementWorld(*this);
    const uint32_t word = FootprintOf(*this, heading);
    const int16_t* heights = m_pMesh != nullptr ? m_pMesh->m_cornerHeights[(heading & 0xFF) >> 6] : nullptr;
    int32_t highest = -1;
    int32_t topX = x;
    int32_t topY = y;
    ForEachFootprintCell(word, x, y,
                         [&](int32_t k, int32_t cx, int32_t cy)
                         {
                             if (world != nullptr && !InRect(world->m_rect, cx, cy))
                                 return;
                             const int32_t cellHeight = heights != nullptr ? heights[15 - k] : 0;
                             SetCellOccupancyAndHeight(value, cx, cy, level, cellHeight);
                             UpdateMapMark(BuildingMapMark, cx, cy, level, value != 0 ? 1 : 0);
                             if (cellHeight > highest)
                             {
                                 highest = cellHeight;
                                 topX = cx;
                                 topY = cy;
                             }
                         });
    if (value != 0 && highest >= 0)
        m_ptTop = CShort3(static_cast<int16_t>(CellCentre(topX)), static_cast<int16_t>(CellCentre(topY)),
                          static_cast<int16_t>(m_ptLoc.z + highest));
    if (world == nullptr)
        return;
    CInt4 rect;
    ::GetFootprintRect(rect, x, y, 0, word);
    if (rect.right <= rect.left)
        return;
    const uint32_t flags = TerrainChangeCode | (value != 0 ? changes & (ChangedHeights | ChangedSurfaces) : 0);
    world->ApplyTerrainChange(WidenedRect(rect, world->m_rect), level, 0, flags);
}

void CBuilding::SetTowerHeight(int32_t flag, int32_t height)
{
    const int32_t level = m_ptLoc.GetLevel();
    if (level < 0 || level >= CCellLayers::Levels)
        return;
    CW* world = PlacementWorld(*this);
    const int32_t topX = static_cast<uint16_t>(m_ptLoc.GetUX() + m_ptTowerTop.GetUX()) >> 8;
    const int32_t topY = static_cast<uint16_t>(m_ptLoc.GetUY() + m_ptTowerTop.GetUY()) >> 8;
    const int16_t* heights = m_pMesh != nullptr ? m_pMesh->m_cornerHeights[(m_dir.x & 0xFF) >> 6] : nullptr;
    const int32_t raised = height + m_ptTowerTop.z;
    ForEachFootprintCell(FootprintOf(*this, m_dir.x), m_ptLoc.GetCellX(), m_ptLoc.GetCellY(),
                         [&](int32_t k, int32_t cx, int32_t cy)
                         {
                             if (cx != topX || cy != topY || (world != nullptr && !InRect(world->m_rect, cx, cy)))
                                 return;
                             const int32_t top = flag != 0 ? raised : (heights != nullptr ? heights[15 - k] : 0);
                             CCellLayers& layers = Layers();
                             const int32_t index = CellIndex(cx, cy);
                             const int32_t ground = level == 0 ? layers.height[index] : LowerFloor;
                             FloorHeight(layers, level, index) = static_cast<uint16_t>(ground + top);
                             if (level != 0)
                                 return;
                             if (top > TallObjectBase)
                                 SetCellHeightClass(1, cx, cy, top);
                             else if (flag == 0 && raised > TallObjectBase)
                                 SetCellHeightClass(0, cx, cy, 0);
                         });
}

int32_t CBuilding::PlaceAtCell(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t param,
                               int32_t registerFlag)
{
    CW* world = PlacementWorld(*this);
    if (world == nullptr || level < 0 || level >= CCellLayers::Levels || !InRect(world->m_rect, x, y))
        return 0;
    const CInt4& bounds = world->m_rect;
    // 1. On the map at the cell centre.
    CreatePos(x, y, level, direction, param, registerFlag);
    m_ptTop = m_ptLoc;
    m_ptTop.z = static_cast<int16_t>(m_ptLoc.z + (m_pMesh != nullptr ? m_pMesh->m_height : 0));
    m_nPlacedTick = static_cast<int32_t>(CGame::GetGameTick());
    uint32_t changes = 0;
    int32_t height = CornerHeight(x, y);
    CInt4 rect;
    ::GetFootprintRect(rect, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), 0, FootprintOf(*this, m_dir.x));
    if (m_nKind == KindSite)
    {
        // 2. A construction site: listed with its owner, shaped for its final building.
        if (GetOwner() != nullptr)
            GetOwner()->AddBuildingOfKind7(this);
        SetStateFlags(SiteVisualFlag);
        auto* final = dynamic_cast<CBuilding*>(m_pLinked);
        if (level != 0)
            height = level * LevelHeight + LowerFloor;
        else if ((m_bySpecial & SoldSiteBits) == 0)
        {
            const uint32_t finalFlags = final != nullptr ? final->GetTypeFlags() : GetTypeFlags();
            CInt4 finalRect = rect;
            if (final != nullptr)
                ::GetFootprintRect(finalRect, x, y, 0, FootprintOf(*final, direction));
            FoundationHeight(finalRect, bounds, finalFlags, height);
            changes = ShapeFoundation(world, finalRect, height, finalFlags);
        }
        m_ptLoc.z = static_cast<int16_t>(height);
        RemovePassivesUnder(rect);
        if ((m_bySpecial & SoldSiteBits) == 0)
            MakePlacementEffect();
    }
    else
    {
        // 3. The building itself.
        if (m_nKind == KindTower || ((m_nKind == KindGate || m_nKind == KindBridgeGate) && IsMannedGate()))
        {
            const int32_t a = direction & 0xFF;
            const float c = CosTable[a];
            const float s = SinTable[a];
            const int32_t tx = m_ptTowerTop.x;
            const int32_t ty = m_ptTowerTop.y;
            m_ptTowerTop.x = static_cast<int16_t>(std::lround(tx * c) - std::lround(ty * s));
            m_ptTowerTop.y = static_cast<int16_t>(std::lround(tx * s) + std::lround(ty * c));
        }
        const uint32_t typeFlags = GetTypeFlags();
        if (level != 0)
            height = level * LevelHeight + LowerFloor;
        else
        {
            if (m_nHeightHint != 0 && std::abs(m_nHeightHint - height) <= HintReach)
                height = m_nHeightHint;
            else
                FoundationHeight(rect, bounds, typeFlags, height);
            if (m_nKind == KindBridgeGate && param == 0)
                LayBridgePartAtPlacement(height);
            else if (m_nKind == KindBridgeGate)
                BlockPassageAt(x, y, level, direction, 1, 0);
            changes = ShapeFoundation(world, rect, height, typeFlags);
        }
        m_ptLoc.z = static_cast<int16_t>(height);
        CreateLights();
        RegisterWithPlayer(1);
        InitAssemblyPoint();
        if (GetOwner() != nullptr)
        {
            if (m_nKind == KindWall)
                ++GetOwner()->m_statistics.m_kind6Built;
            else
                ++GetOwner()->m_statistics.m_buildingsBuilt;
            if (m_bCounted == 0)
                CountAt(GetOwner());
        }
    }
    // 4. The footprint marked, the terrain around recomputed.
    SetOccupancyChanged(static_cast<int32_t>(BuildingOccupancy), x, y, level, direction, changes);
    // 5. A tower unit it already carries goes up; gates and towers take their owner's number for friend-or-foe and
    // the owner their tower gives them.
    if (m_pTowerUnit != nullptr)
        PutUnitOnTower(m_pTowerUnit, 0);
    if (m_nKind >= KindGate && m_nKind <= KindTower)
    {
        if (GetOwner() != nullptr && static_cast<uint32_t>(GetOwner()->GetNumber()) != OwnerNumberNoIff)
        {
            m_byIff = static_cast<uint8_t>(GetOwner()->GetNumber());
            m_byIffTower = m_byIff;
        }
        UpdateTowerOwner();
    }
    // 6. Wall pieces around take their new shapes; a site makes its side's doorways look at their assembly points
    // again, as it may stand on one.
    auto* finalOfSite = m_nKind == KindSite ? dynamic_cast<CBuilding*>(m_pLinked) : nullptr;
    if (m_nKind == KindWall || (finalOfSite != nullptr && finalOfSite->GetKind() == KindWall))
        wallpieces::UpdateWallNeighbours(this);
    // Connections to neighbouring walls animate; the type's wall pieces beside it take their shapes.
    if (m_nKind != KindSite)
    {
        UpdateConnections(0);
        UpdateWallPieces();
    }
    CPlayerUnitList* buildings = m_nKind == KindSite && GetOwner() != nullptr ? *GetOwner()->GetBuildings() : nullptr;
    for (int32_t i = 0; buildings != nullptr && i < buildings->GetSize();)
    {
        auto* building = dynamic_cast<CBuilding*>((*buildings)[i]);
        if (building == nullptr || !building->IsLinked())
        {
            buildings->RemoveAt(i);
            continue;
        }
        if (building->IsDoorway())
            building->RecheckAssemblyPoint();
        ++i;
    }
    return 1;
}

void CBuilding::MakePlacementEffect()
{
    const int32_t type = RecordValue(bf::PlacementEffectType, -1);
    if (type == -1)
        return;
    CShort3 at = m_ptLoc;
    CShort3 offset;
    if (m_pMesh != nullptr && m_pMesh->GetSlotPos(EffectSlot, m_dir.x, offset) != 0)
        at.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + offset.GetUX()),
                static_cast<uint16_t>(m_ptLoc.GetUY() + offset.GetUY()),
                static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
    if (CExpl* effect = CExpl::MakeOfType(type, PlacementEffectTag, at, m_dir, GetPlayerMask()))
        effect->Release();
}

void CBuilding::RemovePassivesUnder(const CInt4& rect)
{
    const int32_t level = m_ptLoc.GetLevel();
    const uint32_t word = FootprintOf(*this, m_dir.x);
    const int32_t cellX = m_ptLoc.GetCellX();
    const int32_t cellY = m_ptLoc.GetCellY();
    std::vector<CPassive*> found;
    objectgrid::Walk(rect.left >> 2, rect.top >> 2, ((rect.right - 1) >> 2) + 1, ((rect.bottom - 1) >> 2) + 1, true,
                     [&](CGeneric* object)
                     {
                         auto* passive = dynamic_cast<CPassive*>(object);
                         if (passive == nullptr || passive->GetTypeRecord() == nullptr)
                             return;
                         const auto flags =
                             static_cast<uint32_t>(passive->GetTypeRecord()->GetIntOr(CPassive::FieldPassiveKind, 0));
                         const CShort3& at = passive->GetPosition();
                         if ((flags & PassiveRemovedBySite) != 0 && at.GetLevel() == level &&
                             FootprintWordCovers(at.GetCellX() - cellX, at.GetCellY() - cellY, word))
                         {
                             passive->AddRef();
                             found.push_back(passive);
                         }
                     });
    for (CPassive* passive : found)
    {
        passive->UnregisterNet(0);
        passive->Release();
    }
}

void CBuilding::MarkPassage()
{
    if (!IsPlaced() || !IsDoorway())
        return;
    const int32_t level = m_ptLoc.GetLevel();
    if (level < 0 || level >= CCellLayers::Levels)
        return;
    CW* world = PlacementWorld(*this);
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    int32_t entryX = 0, entryY = 0, exitX = 0, exitY = 0;
    if (SlotCell(m_pMesh, ReferenceSlot, x, y, m_dir.x, entryX, entryY) &&
        SlotCell(m_pMesh, ExitSlot, x, y, m_dir.x, exitX, exitY))
    {
        const SCrossing& step =
            Crossings[((m_dir.x + (m_pMesh != nullptr ? m_pMesh->m_entranceAngle : 0)) & 0xFF) >> 5];
        int32_t cx = entryX;
        int32_t cy = entryY;
        for (int32_t k = 0; k < 4 && (cx != exitX || cy != exitY); ++k)
        {
            if (world == nullptr || InRect(world->m_rect, cx + step.shiftX, cy + step.shiftY))
                SetCrossing(cx + step.shiftX, cy + step.shiftY, level, step.edge);
            cx += step.dx;
            cy += step.dy;
        }
    }
    // An open gate lets units cross just outside its sides.
    const uint32_t flags = GetTypeFlags();
    if (m_nKind != KindGate || m_byGateState != GateOpen || world == nullptr ||
        (flags & (bf::FlagOpenGateClearsSide1 | bf::FlagOpenGateClearsSide2)) == 0)
        return;
    CInt4 rect;
    ::GetFootprintRect(rect, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), 0, FootprintOf(*this, m_dir.x));
    const int32_t x0 = rect.left - 1;
    const int32_t y0 = rect.top - 1;
    const int32_t x1 = rect.right;
    const int32_t y1 = rect.bottom;
    struct SClear
    {
        int32_t bit, x, y;
    };
    const SClear side1[4][2] = {
        {{1, x0 + 1, y0 - 1}, {1, x1, y0 - 1}},
        {{0, x1 + 1, y0 + 1}, {0, x1 + 1, y1}},
        {{1, x1, y1 + 1}, {1, x0 + 1, y1 + 1}},
        {{0, x0 - 1, y1}, {0, x0 - 1, y0 + 1}},
    };
    const SClear side2[4][2] = {
        {{3, x0, y0 - 1}, {2, x1, y0 - 1}},
        {{2, x1 + 2, y0 + 1}, {3, x1 + 1, y1}},
        {{3, x1 - 1, y1 + 2}, {2, x0 + 1, y1 + 2}},
        {{2, x0 - 1, y1}, {3, x0 - 2, y0 + 1}},
    };
    const int32_t quarter = (m_dir.x & 0xFF) >> 6;
    for (const SClear& c : side1[quarter])
    {
        if ((flags & bf::FlagOpenGateClearsSide1) != 0)
            ClearCrossing(world->m_rect, c.x, c.y, level, c.bit);
    }
    for (const SClear& c : side2[quarter])
    {
        if ((flags & bf::FlagOpenGateClearsSide2) != 0)
            ClearCrossing(world->m_rect, c.x, c.y, level, c.bit);
    }
}

void CBuilding::AfterLoad()
{
    CActive::AfterLoad();
    if (!IsPlaced())
        return;
    // Marking the cells again finds the highest one; the top point read from the save stays as it was.
    const CShort3 top = m_ptTop;
    SetOccupancy(static_cast<int32_t>(BuildingOccupancy), -1, -1, -1, -1);
    m_ptTop = top;
    // A gate that is not open holds its passage again, and a bridge gate its bridge area.
    if ((m_nKind == KindGate || m_nKind == KindBridgeGate) && m_byGateState != GateOpen)
        BlockPassage(1, 0);
    if (m_nKind == KindBridgeGate && m_bBridgeBlocked != 0)
        BlockBridgeArea(1);
}

void CBuilding::AfterMissionLoad()
{
    // The equipment items are not told (the active object's version is passed over on purpose).
    CMapObject::AfterMissionLoad();
    if ((GetTypeFlags() & bf::FlagSeenByOwner) != 0 && GetOwner() != nullptr)
        AddSeenBy(static_cast<uint16_t>(GetOwner()->GetIff() | GetOwner()->GetAllianceMask()));
    if (IsPlaced())
        UpdateConnections(1);
    if (IsPlaced() && m_nKind == KindBridgeGate)
        FindBridgePartAtDock();
    DecideGateAtOnce();
}

void CBuilding::FindBridgePartAtDock()
{
    const int32_t partType = RecordValue(bf::BridgePartType, -1);
    int32_t dx = 0, dy = 0, direction = 0, z = 0;
    GetDockCellAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_dir.x, dx, dy, direction, z);
    if (partType == -1 || !IsCellInside(dx, dy) || CellTypeAt(dx, dy) != HeldCellType)
        return;
    CRefPtr<CMapObject> held;
    if (GetObjectInCellOfType5(dx, dy, 0, held) == 0 || held.Get() == nullptr || held->GetTypeId() != partType)
        return;
    ReplaceRef(m_pBridgePart, held.Get());
    held->SetMaxHitPoints(GetMaxHitPoints());
    held->SetHitPoints(m_wHitPoints);
    if (auto* part = dynamic_cast<CPassive*>(held.Get()))
    {
        part->SetDisplayFlag(CPassive::BridgePartDisplay);
        part->MarkAttached();
    }
    m_byGateState = GateOpen;
    SetAnimFrame(0, 0);
    BlockPassage(0, 0);
}
