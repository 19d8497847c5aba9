// Gates and bridge gates: the passage cells that open and close, the automatic decision by the units near the gate,
// the step through open, closing, closed and opening, units pushed out of the passage before it closes, and the
// bridge part a bridge gate lowers while it is open and whose hit points it shares.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CInt4.h"
#include "core/CRefPtr.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/placement/ShoreBuildings.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <cstdlib>

namespace gatesteps
{

namespace bf = BuildingTypeFields;

constexpr int32_t FirstPassageSlot = 44;
constexpr uint32_t BlockedPassage = 3;
// Dividing a z position by this gives its level, so 10240 lies on level 1.
constexpr int32_t LevelHeight = 8192;
constexpr int32_t LowerFloor = 2048;
constexpr uint32_t WaterCellTypes = 8;
constexpr uint8_t WalkMarkBit = 0x08;
// The automatic mode decides every DecisionPeriod + 1 steps.
constexpr int32_t DecisionPeriod = 10;
// Units near a passage cell, in 1/256 cell: enemies close it from this far, friends open it from this far; the
// search box reaches this far around the passage.
constexpr int32_t EnemyReach = 1408;
// A cell is 256 units wide, so friends count from 5 cells away and enemies from 5.5.
constexpr int32_t FriendReach = 1280;
constexpr int32_t SearchReach = 1280;
// Unit types whose flag word has this bit are not seen by gates.
constexpr uint32_t UnitIgnoredByGates = 0x10000;
// Units pushed out of a closing passage look this many cells away at most.
constexpr int32_t PushReach = 5;
constexpr uint16_t CommandMove = 8;
// The visual-state flags: the moving gate (types with FlagGateMoveVisual), the start of closing and of opening.
constexpr uint8_t VisualMoving = 64;
constexpr uint8_t VisualClosing = 4;
constexpr uint8_t VisualOpening = 2;

// Estimates a distance without a square root: the longer side plus half the shorter. For -300 and
// 400 it gives 550, where the exact value is 500.
int32_t Octagonal(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// A cell has to lie in the world's rectangle, whose right and bottom bounds are exclusive, and
// also pass IsCellInside. With no world loaded only the second test applies.
bool CellOnMap(int32_t x, int32_t y)
{
    CW* world = CGame::GetCurrentWorld();
    if (world != nullptr)
        return x >= world->m_rect.left && x < world->m_rect.right && y >= world->m_rect.top &&
               y < world->m_rect.bottom && IsCellInside(x, y);
    return IsCellInside(x, y);
}

// Changes the occupancy of one level in a cell word that also holds the other levels and the cell
// type. Cells off the map are skipped, so callers may pass rectangles that reach over the edge.
void WriteOccupancy(int32_t x, int32_t y, int32_t level, uint32_t value)
{
    if (!CellOnMap(x, y))
        return;
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    word = WithCellOccupancy(word, level, value);
}

// Whether a unit may stand on the cell of a level: below the water on the surface, with the walk mark clear; on the
// tunnel level where it is dug.
bool IsWalkable(int32_t x, int32_t y, int32_t level)
{
    if (!CellOnMap(x, y))
        return false;
    const CCellLayers& layers = CellLayers();
    const int32_t i = CellIndex(x, y);
    if (level == 0)
        return (layers.cellWord[i] & CCellLayers::CellTypeMask) < WaterCellTypes && (layers.flags[i] & WalkMarkBit) == 0;
    return (layers.cellWord[i] & (1u << (CCellLayers::LevelPresentShift + level))) != 0;
}

// A direction plus the mesh's dock angle rounded to a quarter turn (low 6 bits of 32 and more round up).
uint8_t DockQuarter(int32_t direction)
{
    // 95 stays at 64 because its remainder is 31, while 96 goes up to 128. 230 rounds up to 256,
    // which the last mask turns into 0.
    direction &= 0xFF;
    return static_cast<uint8_t>(((direction & 0xC0) + ((direction & 0x3F) >= 32 ? 64 : 0)) & 0xFF);
}

} // namespace gatesteps

// Turns the passage slots of the mesh into points for a gate at the given place and returns how
// many there are. Missing slots leave no gaps in the output, and the array must have room for
// MaxPassageCells entries.
int32_t CBuilding::PassagePointsAt(int32_t cx, int32_t cy, int32_t z, int32_t direction, CShort3* out,
                                   int32_t inCells) const
{
    if (m_pMesh == nullptr)
        return 0;
    int32_t count = 0;
    for (int32_t slot = gatesteps::FirstPassageSlot; slot < gatesteps::FirstPassageSlot + MaxPassageCells; ++slot)
    {
        CShort3 offset;
        if (m_pMesh->GetSlotPosQuarter(slot, direction & 0xC0, offset) == 0)
            continue;
        const auto px = static_cast<uint16_t>(cx + offset.x);
        const auto py = static_cast<uint16_t>(cy + offset.y);
        const auto pz = static_cast<uint16_t>(z + offset.z);
        CShort3& point = out[count++];
        // In cell form x and y are divided by 256 and z by the level height: a point at x 2688 and
        // z 10240 lies in cell 10 on level 1.
        if (inCells != 0)
            point = CShort3(static_cast<int16_t>(px >> 8), static_cast<int16_t>(py >> 8),
                            static_cast<int16_t>(pz / gatesteps::LevelHeight));
        else
            point.SetU(px, py, pz);
    }
    return count;
}

// Uses the gate's actual position and direction; GetPassageCellsAt answers the same question for a
// place where it does not stand yet.
int32_t CBuilding::GetPassageCells(CShort3* out, int32_t inCells) const
{
    return PassagePointsAt(m_ptLoc.GetUX(), m_ptLoc.GetUY(), m_ptLoc.GetUZ(), m_dir.x, out, inCells);
}

int32_t CBuilding::GetPassageCellsAt(int32_t x, int32_t y, int32_t level, int32_t direction, CShort3* out,
                                     int32_t inCells) const
{
    // A quarter of a level is added so that small slot offsets do not tip the point into the level
    // below. Level 1 gives 10240, which divides back to 1.
    int32_t z = level * gatesteps::LevelHeight + gatesteps::LowerFloor;
    if (level == 0 && IsCellInside(x, y))
    {
        const CCellLayers& layers = CellLayers();
        const int32_t i = CellIndex(x, y);
        // On the surface the gate stands on the ground or on the water, whichever is higher. Only
        // the low 13 bits of the water word are used as its height.
        z = std::max<int32_t>(layers.height[i], layers.water[i] & 0x1FFF);
    }
    return PassagePointsAt(x * 256 + 128, y * 256 + 128, z, direction, out, inCells);
}

// Sets or clears the occupancy of the passage cells for a gate at any given place, which need not
// be where it stands. With refresh the surrounding terrain is reported as changed too.
void CBuilding::BlockPassageAt(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t block,
                               int32_t refresh)
{
    CShort3 cells[MaxPassageCells];
    const int32_t count = GetPassageCellsAt(x, y, level, direction, cells, 1);
    const int32_t height = m_pMesh != nullptr ? m_pMesh->m_height : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (gatesteps::CellOnMap(cells[i].x, cells[i].y) && cells[i].z >= 0 && cells[i].z < CCellLayers::Levels)
            SetCellOccupancyAndHeight(block != 0 ? static_cast<int32_t>(gatesteps::BlockedPassage) : 0, cells[i].x, cells[i].y,
                                      cells[i].z, height);
    }
    CW* world = CGame::GetCurrentWorld();
    if (refresh == 0 || world == nullptr)
        return;
    CInt4 rect;
    ::GetFootprintRect(rect, x, y, 0, GetFootprint(direction));
    // The changed area reaches beyond the footprint and is clipped to the world. The clipping can
    // leave nothing of it, hence the test before the call.
    const CInt4 grown(std::max(rect.left - 2, world->m_rect.left), std::max(rect.top - 2, world->m_rect.top),
                      std::min(rect.right + 3, world->m_rect.right), std::min(rect.bottom + 3, world->m_rect.bottom));
    if (grown.left < grown.right && grown.top < grown.bottom)
        world->ApplyTerrainChange(grown, level, 0, TerrainChangeCode);
}

// A gate that is off the map has no cells to block, so nothing happens then.
void CBuilding::BlockPassage(int32_t block, int32_t refresh)
{
    if (!IsPlaced())
        return;
    BlockPassageAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), m_dir.x, block, refresh);
}

// Works out the cells the bridge part covers, from the gate's dock and the part's footprint,
// whether or not the part is lying there now. On false the caller must not use the outputs.
bool CBuilding::BridgeAreaRect(CInt4& rect, int32_t& level)
{
    auto* part = dynamic_cast<CMapObject*>(m_pBridgePart);
    if (m_nKind != KindBridgeGate || part == nullptr || !IsPlaced())
        return false;
    int32_t dx = 0, dy = 0, direction = 0, z = 0;
    GetDockCellAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_dir.x, dx, dy, direction, z);
    part->GetFootprintRectAt(rect, dx, dy, direction);
    // A part without a footprint still takes up the dock cell itself.
    if (rect.left >= rect.right)
        rect = CInt4(dx, dy, dx + 1, dy + 1);
    level = m_ptLoc.GetLevel();
    // A building standing on a level the cell layers lack (a damaged saved game) has no area to block or test.
    return level >= 0 && level < CCellLayers::Levels;
}

// Writes one value into every cell of the bridge area, without looking at what was there. Clearing
// therefore sets the cells to 0, whoever had marked them.
void CBuilding::BlockBridgeArea(int32_t block)
{
    // The flag is stored before the area is looked up. BridgeTransition reads it to avoid blocking
    // or clearing the area twice.
    m_bBridgeBlocked = block != 0 ? 1 : 0;
    CInt4 rect;
    int32_t level = 0;
    if (!BridgeAreaRect(rect, level))
        return;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
            gatesteps::WriteOccupancy(x, y, level, block != 0 ? gatesteps::BlockedPassage : 0);
    }
}

// Any occupancy counts, including the value BlockBridgeArea writes. GateStep therefore asks only
// in the open and closed states, where BridgeTransition has already lifted the block.
bool CBuilding::IsBridgeAreaOccupied()
{
    CInt4 rect;
    int32_t level = 0;
    if (!BridgeAreaRect(rect, level))
        return false;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            if (gatesteps::CellOnMap(x, y) && CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level) != 0)
                return true;
        }
    }
    return false;
}

// Closing and opening count as not open too, so a moving gate is treated as a closed one.
bool CBuilding::IsGateNotOpen() const
{
    return (m_nKind == KindGate || m_nKind == KindBridgeGate) && m_byGateState != GateOpen;
}

bool CBuilding::IsPassageCell(int32_t x, int32_t y, int32_t level) const
{
    CShort3 cells[MaxPassageCells];
    const int32_t count = GetPassageCells(cells, 1);
    for (int32_t i = 0; i < count; ++i)
    {
        if (cells[i].x == x && cells[i].y == y && cells[i].z == level)
            return true;
    }
    return false;
}

// The passage belongs to the building only while the gate is not open. The cheap tests of state
// and level come before the lookup of mesh slots.
bool CBuilding::IsClosedPassageCell(int32_t x, int32_t y, int32_t level) const
{
    return IsGateNotOpen() && m_ptLoc.GetLevel() == level && IsPassageCell(x, y, level);
}

// Adds the closed passage to the ordinary footprint, so a query for such a cell finds the gate.
// Once the gate is open its passage no longer counts as part of it.
bool CBuilding::OccupiesCell(int32_t x, int32_t y, int32_t level)
{
    return CMapObject::OccupiesCell(x, y, level) || IsClosedPassageCell(x, y, level);
}

bool CBuilding::IsWallJoint(int32_t x, int32_t y, int32_t level) const
{
    if (m_ptLoc.GetLevel() != level)
        return false;
    CInt4 rect;
    ::GetFootprintRect(rect, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), 0, GetFootprint(m_dir.x));
    // The footprint rectangle grown by one cell, bounds inclusive.
    const int32_t x0 = rect.left - 1;
    const int32_t y0 = rect.top - 1;
    const int32_t x1 = rect.right;
    const int32_t y1 = rect.bottom;
    // Quarters 1 and 3 look for the joint above and below the footprint, the other two to its left
    // and right, in the same way as GetConnectionCells.
    const int32_t quarter = (m_dir.x & 0xFF) >> 6;
    bool joint = false;
    if (quarter == 1 || quarter == 3)
        joint = x >= x0 && x <= x1 && (y + 1 == y0 || y == y1);
    else
        joint = y >= y0 && y <= y1 && (x + 1 == x0 || x == x1);
    // A gate's own passage must stay free of wall, so its cells are never joints.
    if (joint && (m_nKind == KindGate || m_nKind == KindBridgeGate))
        joint = !IsPassageCell(x, y, level);
    return joint;
}

// Scans the units around the passage and answers closed if an enemy is near, open if only friends
// are, and undecided if neither is. It changes nothing itself; GateStep and DecideGateAtOnce act
// on the answer.
int32_t CBuilding::DecideGate()
{
    CShort3 points[MaxPassageCells];
    const int32_t count = GetPassageCells(points, 0);
    CPlayer* owner = GetOwner();
    CW* world = CGame::GetCurrentWorld();
    if (count == 0 || owner == nullptr || world == nullptr)
        return GateUndecided;
    int32_t left = 0xFFFF, top = 0xFFFF, right = 0, bottom = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        left = std::min<int32_t>(left, points[i].GetUX());
        right = std::max<int32_t>(right, points[i].GetUX());
        top = std::min<int32_t>(top, points[i].GetUY());
        bottom = std::max<int32_t>(bottom, points[i].GetUY());
    }
    const CInt4& map = world->m_rect;
    // The grid is walked in blocks of 1024 units, which is 4 cells. A passage point at 2688 less
    // the reach of 1280 gives 1408, which is in block 1. The upper block is included, hence the +
    // 1 in the call.
    const int32_t bx0 = std::max(left - gatesteps::SearchReach, map.left * 256) >> 10;
    const int32_t by0 = std::max(top - gatesteps::SearchReach, map.top * 256) >> 10;
    const int32_t bx1 = std::min(right + gatesteps::SearchReach, map.right * 256 - 1) >> 10;
    const int32_t by1 = std::min(bottom + gatesteps::SearchReach, map.bottom * 256 - 1) >> 10;
    const int32_t level = m_ptLoc.GetLevel();
    const uint16_t ownerMask = owner->GetIff();
    // Whether a unit is seen is judged with the mask of the game player behind the owner, if there
    // is one, while friendship below is judged with the owner's own mask.
    const uint16_t seeingMask = owner->GetGamePlayer() != nullptr ? owner->GetGamePlayer()->m_iff : ownerMask;
    int32_t answer = GateUndecided;
    bool enemy = false;
    objectgrid::Walk(bx0, by0, bx1 + 1, by1 + 1, false,
                     [&](CGeneric* object)
                     {
                         // One enemy settles the answer, so the rest of the walk only passes
                         // through here.
                         if (enemy || !IsA(object->GetClassId(), ClassIds::Moveable))
                             return;
                         auto* unit = static_cast<CMoveable*>(object);
                         const CShort3& at = unit->GetPosition();
                         const int32_t kind = unit->GetMovementKindOfUnit();
                         const CParRecord* record = unit->GetTypeRecord();
                         if (at.GetLevel() != level || kind > 1 || !unit->IsActive() || unit->IsDying() != 0 ||
                             (record != nullptr &&
                              (static_cast<uint32_t>(record->GetIntOr(UnitTypeFields::UnitFlags, 0)) &
                               gatesteps::UnitIgnoredByGates) != 0) ||
                             unit->IsSeenBy(seeingMask) == 0)
                             return;
                         CPlayer* side = unit->GetPlayer();
                         // A unit without a player counts as an enemy.
                         const bool friendly = side != nullptr && (side->GetAllianceMask() & ownerMask) != 0;
                         for (int32_t i = 0; i < count; ++i)
                         {
                             const int32_t d =
                                 gatesteps::Octagonal(at.GetUX() - points[i].GetUX(), at.GetUY() - points[i].GetUY());
                             if (!friendly && d <= gatesteps::EnemyReach)
                             {
                                 enemy = true;
                                 return;
                             }
                             // The search goes on after a friend is found, because an enemy met
                             // later still overrules it.
                             if (friendly && d <= gatesteps::FriendReach)
                                 answer = GateOpen;
                         }
                     });
    // An enemy outweighs any number of friends, so the gate does not open for a friend who has an
    // enemy close by.
    return enemy ? GateClosed : answer;
}

// A manned gate decides for itself only with its unit up in the tower; an unmanned one needs only
// the automatic mode.
bool CBuilding::GateMayDecide() const
{
    return m_byGateMode == GateModeAuto && (IsUnmannedGate() || (m_pTowerUnit != nullptr && m_nState == TowerUp));
}

// Counts down by one on each call. Starting from 10, ten calls answer false and the eleventh
// answers true and sets the timer back to 10. Because asking changes the timer, it must be called
// at most once per step.
bool CBuilding::GateCountdownRanOut()
{
    const int32_t old = m_nTimer--;
    if (old >= 1)
        return false;
    m_nTimer = gatesteps::DecisionPeriod;
    return true;
}

// Orders units standing in the passage to leave and tells whether any passage cell was occupied.
// The orders take time to carry out, so the answer is true even when every unit has been sent off,
// and the caller tries again in a later step.
bool CBuilding::PushUnitsOutOfPassage()
{
    CShort3 cells[MaxPassageCells];
    const int32_t count = GetPassageCells(cells, 1);
    bool occupied = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t x = cells[i].x;
        const int32_t y = cells[i].y;
        const int32_t level = cells[i].z;
        if (!gatesteps::CellOnMap(x, y) || level < 0 || level >= CCellLayers::Levels)
            continue;
        const uint32_t occupancy = CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
        if (occupancy == 0)
            continue;
        // Set for any occupancy, even one that is not a unit which could be moved, so the gate
        // does not close over it.
        occupied = true;
        if (occupancy != 2 && occupancy != 3)
            continue;
        CRefPtr<CMapObject> unit;
        if (GetMovingUnitInCell(x, y, level, unit) == 0 || unit.Get() == nullptr)
            continue;
        static constexpr int32_t Dx[4] = {0, 1, 0, -1};
        static constexpr int32_t Dy[4] = {-1, 0, 1, 0};
        // Looks up, right, down and left at distance 1, then at 2 and so on up to 5, and stops at
        // the first suitable cell, so the unit gets the shortest of these moves.
        for (int32_t d = 1; d <= gatesteps::PushReach; ++d)
        {
            bool sent = false;
            for (int32_t k = 0; k < 4 && !sent; ++k)
            {
                const int32_t tx = x + Dx[k] * d;
                const int32_t ty = y + Dy[k] * d;
                // The target must be free, walkable and outside the passage; otherwise the unit
                // would be sent from one passage cell to the next.
                if (!gatesteps::CellOnMap(tx, ty) || CellOccupancy(CellLayers().cellWord[CellIndex(tx, ty)], level) != 0 ||
                    !gatesteps::IsWalkable(tx, ty, level) || IsPassageCell(tx, ty, level))
                    continue;
                auto* command = new CCommand(gatesteps::CommandMove);
                command->m_pos1 =
                    CByte3(static_cast<uint8_t>(tx), static_cast<uint8_t>(ty), static_cast<uint8_t>(level));
                if (auto* active = dynamic_cast<CActive*>(unit.Get()))
                    active->SetCommand(command);
                // Gives back the creation reference in either case, whether the unit was given the
                // command or the cast failed.
                command->Release();
                sent = true;
            }
            if (sent)
                break;
        }
    }
    return occupied;
}

// Keeps the bridge part and its area in step with the gate. The area is blocked while the gate
// moves and free while it rests open or closed, and the part lies on the map only when the gate is
// open. It does not set the state; that is left to the callers.
void CBuilding::BridgeTransition(uint8_t from, uint8_t to)
{
    auto* part = dynamic_cast<CPassive*>(m_pBridgePart);
    if (m_nKind != KindBridgeGate || part == nullptr)
        return;
    // Reversing from closing to opening changes nothing here, since the area is blocked already.
    // On reaching the open state the area is cleared before the part is laid further down, so the
    // zeros cannot wipe out marks its placement may make.
    if ((to == GateOpen || to == GateClosed) && m_bBridgeBlocked != 0)
        BlockBridgeArea(0);
    else if ((to == GateClosing || to == GateOpening) && m_bBridgeBlocked == 0)
        BlockBridgeArea(1);
    if (from == GateOpen)
    {
        if (part->IsPlaced())
            part->UnregisterNet(1);
        // Frame 0 is kept for the open gate with its part laid. Once the part is gone the gate
        // moves on to frame 1, which is where GateStep expects a bridge gate to begin closing.
        if (GetAnimFrame(0) == 0 && LastDoorFrame() > 0)
            SetAnimFrame(0, 1);
    }
    if (to == GateOpen)
    {
        if (!part->IsPlaced() && IsPlaced())
            PlaceBridgePart();
        if (GetAnimFrame(0) != 0)
            SetAnimFrame(0, 0);
    }
}

// The dock supplies the cell, the direction and a height offset, which is added to the gate's own
// height.
void CBuilding::PlaceBridgePart()
{
    auto* part = dynamic_cast<CPassive*>(m_pBridgePart);
    if (part == nullptr)
        return;
    int32_t dx = 0, dy = 0, direction = 0, z = 0;
    GetDockCellAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_dir.x, dx, dy, direction, z);
    part->PlacePiece(dx, dy, direction, m_ptLoc.GetUZ() + z, -1);
    part->SetDisplayFlag(CPassive::BridgePartDisplay);
}

// The passage is blocked before the first frame of the movement, so no unit can enter under a
// closing gate. The caller must have checked that the passage is empty.
void CBuilding::StartClosing()
{
    BridgeTransition(GateOpen, GateClosing);
    m_byGateState = GateClosing;
    BlockPassage(1, 1);
    if ((GetTypeFlags() & gatesteps::bf::FlagGateMoveVisual) != 0)
        SetStateFlags(gatesteps::VisualMoving);
}

// Leaves the passage blocked on purpose: GateStep frees it only when the animation is back at
// frame 0.
void CBuilding::StartOpening()
{
    BridgeTransition(GateClosed, GateOpening);
    m_byGateState = GateOpening;
    if ((GetTypeFlags() & gatesteps::bf::FlagGateMoveVisual) != 0)
        SetStateFlags(gatesteps::VisualMoving);
}

// Runs one step of the gate. The door frame counts up to LastDoorFrame while closing and down to 0
// while opening. A fixed mode forces its state, while the automatic mode follows DecideGate. It
// returns 0 only when the tower step of a manned gate does.
int32_t CBuilding::GateStep()
{
    if (IsMannedGate() && TowerStep() == 0)
        return 0;
    const bool moving = (GetTypeFlags() & gatesteps::bf::FlagGateMoveVisual) != 0;
    // Whether a manned gate moves by itself: only with its unit up.
    const bool mayMove = IsUnmannedGate() || (m_pTowerUnit != nullptr && m_nState == TowerUp);
    const bool decides = GateMayDecide();
    switch (m_byGateState)
    {
    case GateOpen:
    {
        if (m_byGateMode == GateModeOpen)
            break;
        // The order of the tests matters. The timer runs only while the gate may move, and the
        // costly scan is made only when the timer has run out. With the mode set to closed the
        // whole line is passed over and the gate tries to close in every step.
        if (m_byGateMode == GateModeAuto && (!mayMove || !GateCountdownRanOut() || DecideGate() != GateClosed))
            break;
        // A unit in the way puts the closing off. In the automatic mode the next attempt comes
        // only after the timer has run out again.
        if (PushUnitsOutOfPassage())
            break;
        if (IsBridgeAreaOccupied())
        {
            PushUnitsOutOfPassage();
            break;
        }
        StartClosing();
        break;
    }
    case GateClosing:
    {
        if (m_byGateMode == GateModeOpen)
        {
            // The movement turns round at its present frame, with no jump. The passage stays
            // blocked, as it would be in any opening.
            BridgeTransition(GateClosing, GateOpening);
            m_byGateState = GateOpening;
            break;
        }
        if (decides && GateCountdownRanOut() && DecideGate() == GateOpen)
        {
            BridgeTransition(GateClosing, GateOpening);
            m_byGateState = GateOpening;
            break;
        }
        const uint16_t frame = GetAnimFrame(0);
        // Marks the first step of closing, for types without the moving visual. A bridge gate
        // starts from frame 1 because BridgeTransition has already moved it off frame 0.
        if (!moving && frame == (m_nKind == KindBridgeGate ? 1 : 0))
            SetStateFlagsAndTick(gatesteps::VisualClosing);
        if (frame < LastDoorFrame())
            SetAnimFrame(0, static_cast<uint16_t>(frame + 1));
        // The frame is read again after the change, so the gate counts as closed in the same step
        // that shows its last frame. A gate with only one frame closes in a single step.
        if (GetAnimFrame(0) >= LastDoorFrame())
        {
            BridgeTransition(GateClosing, GateClosed);
            m_byGateState = GateClosed;
            if (moving)
                ClearStateFlags(gatesteps::VisualMoving);
        }
        break;
    }
    case GateClosed:
    {
        if (m_byGateMode == GateModeClosed)
            break;
        // Only a clear answer to open moves a closed gate; an undecided one leaves it shut.
        if (m_byGateMode == GateModeAuto && (!mayMove || !GateCountdownRanOut() || DecideGate() != GateOpen))
            break;
        // The part must not come down on something that stands in its area.
        if (IsBridgeAreaOccupied())
            break;
        StartOpening();
        break;
    }
    case GateOpening:
    {
        if (m_byGateMode == GateModeClosed)
        {
            // Turning back needs no check for units, because the passage has been blocked since
            // the gate was last closed.
            BridgeTransition(GateOpening, GateClosing);
            m_byGateState = GateClosing;
            break;
        }
        if (decides && GateCountdownRanOut() && DecideGate() == GateClosed)
        {
            BridgeTransition(GateOpening, GateClosing);
            m_byGateState = GateClosing;
            break;
        }
        const uint16_t frame = GetAnimFrame(0);
        if (!moving && frame == LastDoorFrame())
            SetStateFlagsAndTick(gatesteps::VisualOpening);
        if (frame > 0)
            SetAnimFrame(0, static_cast<uint16_t>(frame - 1));
        // At frame 0 the bridge part is laid and the state set first, and only then is the passage
        // freed, so units cannot go through before the bridge is there.
        if (GetAnimFrame(0) == 0)
        {
            BridgeTransition(GateOpening, GateOpen);
            m_byGateState = GateOpen;
            BlockPassage(0, 1);
            if (moving)
                ClearStateFlags(gatesteps::VisualMoving);
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

// The gate and its part live and die together. This method passes the loss of the part on to the
// gate, and OnKilled passes the loss of the gate on to the part; the active test on each side
// keeps them from hitting each other in a circle.
int32_t CBuilding::StepBridgeGate()
{
    auto* part = dynamic_cast<CMapObject*>(m_pBridgePart);
    if (part != nullptr)
    {
        if (!part->IsActive())
        {
            // The hit may drop the last outside reference, so the building holds itself until the
            // call is over. The 0 returned afterwards skips the gate step.
            AddRef();
            Hit(m_ptLoc, 0, nullptr, 0);
            Release();
            return 0;
        }
        SyncBridgePartHitPoints();
    }
    return GateStep();
}

// Makes the gate and its part share one value of hit points, by comparing both with the values
// seen at the last call to find out which of them changed.
void CBuilding::SyncBridgePartHitPoints()
{
    auto* part = dynamic_cast<CMapObject*>(m_pBridgePart);
    if (part == nullptr)
        return;
    if (part->GetMaxHitPoints() != GetMaxHitPoints())
        part->SetMaxHitPoints(GetMaxHitPoints());
    const uint16_t b = m_wHitPoints;
    const uint16_t c = part->GetHitPoints();
    if (b != c || b != m_wHpSeen || c != m_wPartHpSeen)
    {
        auto* activePart = dynamic_cast<CActive*>(part);
        const uint32_t tick = CGame::GetGameTick();
        // A rise on either side wins and the higher value is taken: with 100 seen on both and the
        // part now at 110, both get 110. This is tested first, so a rise on one side outweighs a
        // fall on the other in the same step.
        if (b > m_wHpSeen || c > m_wPartHpSeen)
        {
            StampTick(tick);
            if (activePart != nullptr)
                activePart->StampTick(tick);
            m_wHitPoints = std::max(b, c);
            part->SetHitPoints(m_wHitPoints);
        }
        else
        {
            if (b < m_wHpSeen || c < m_wPartHpSeen)
            {
                StampKeptTarget(nullptr);
                if (activePart != nullptr)
                    activePart->StampKeptTarget(nullptr);
            }
            // With no rise the lower value holds: a gate hit down to 80 pulls a part at 100 down
            // to 80 as well.
            m_wHitPoints = std::min(b, c);
            part->SetHitPoints(m_wHitPoints);
        }
    }
    m_wPartHpSeen = c;
    m_wHpSeen = b;
}

// Puts an automatic gate straight into the state its surroundings call for, without animation,
// timer or terrain refresh. A gate that is already moving is left to GateStep.
void CBuilding::DecideGateAtOnce()
{
    if ((m_nKind != KindGate && m_nKind != KindBridgeGate) || !IsPlaced() || m_byGateMode != GateModeAuto ||
        !(IsUnmannedGate() || (m_pTowerUnit != nullptr && m_nState == TowerUp)))
        return;
    const int32_t answer = DecideGate();
    // Here a closed gate opens unless an enemy is near, so undecided is enough. GateStep is
    // stricter and wants a friend nearby.
    if (m_byGateState == GateClosed && answer != GateClosed)
    {
        SetAnimFrame(0, 0);
        BridgeTransition(GateClosed, GateOpen);
        m_byGateState = GateOpen;
        BlockPassage(0, 0);
        return;
    }
    if (m_byGateState == GateOpen && answer == GateClosed)
    {
        CShort3 cells[MaxPassageCells];
        const int32_t count = GetPassageCells(cells, 1);
        for (int32_t i = 0; i < count; ++i)
        {
            // No units are pushed away here; a single occupied passage cell leaves the gate open.
            if (gatesteps::CellOnMap(cells[i].x, cells[i].y) && cells[i].z >= 0 && cells[i].z < CCellLayers::Levels &&
                CellOccupancy(CellLayers().cellWord[CellIndex(cells[i].x, cells[i].y)], cells[i].z) != 0)
                return;
        }
        // The last frame is set before the transition, which would otherwise find frame 0 and set
        // frame 1.
        SetAnimFrame(0, LastDoorFrame());
        BridgeTransition(GateOpen, GateClosed);
        m_byGateState = GateClosed;
        BlockPassage(1, 0);
    }
}

int32_t CBuilding::GetGateGuideDirection(CGeneric* unit)
{
    // A closed or moving gate holds the units in front of it until it is open; an open one leaves them to their
    // route.
    if (IsGateNotOpen())
        return GuideWaitTick;
    (void)unit;
    return GuideNone;
}

uint8_t CBuilding::BridgePartDirection() const
{
    // The sum may exceed 255, which DockQuarter wraps: direction 64 with a dock angle of 190 gives
    // 254, which rounds up to a full turn and so to 0.
    return gatesteps::DockQuarter(m_dir.x + (m_pMesh != nullptr ? m_pMesh->m_dockAngle : 0));
}

// Tests whether the bridge part would fit if the gate stood on the given cell, turned by index
// quarters. Nothing is placed, and the heights and blocked cells found on the way are dropped.
int32_t CBuilding::CanPlaceBridgePart(int32_t x, int32_t y, int32_t level, int32_t index)
{
    if (m_nKind != KindBridgeGate)
        return 0;
    // The probe object is made on first use and kept, because it is needed only for its footprint
    // and mesh and the test may be repeated for many cells.
    if (m_pBridgeProbe == nullptr)
    {
        const int32_t partType = RecordValue(gatesteps::bf::BridgePartType, -1);
        m_pBridgeProbe = partType != -1 ? CreateGameObject(partType, nullptr, 1, 0) : nullptr;
    }
    auto* probe = dynamic_cast<CMapObject*>(m_pBridgeProbe);
    CW* world = CGame::GetCurrentWorld();
    if (probe == nullptr || world == nullptr)
        return 0;
    int32_t dx = 0, dy = 0, direction = 0, z = 0;
    // Only the low two bits of the index count, so 5 means the same as 1, a direction of 64.
    GetDockCellAt(x, y, (index & 3) * 64, dx, dy, direction, z);
    const CMeshInfo* mesh = probe->GetMainMesh();
    int32_t blocked = 0, height = 0, landSides = 0;
    return CanPlaceBuilding(dx, dy, level, direction, world->m_rect, probe->GetFootprint(direction),
                            mesh != nullptr ? mesh->m_heightOffset : 0, 0, blocked, height, landSides);
}

// Gives a newly placed bridge gate its part and, if the part fits, lays it and leaves the gate
// open. The height is both input and output: a fitting part decides how high the gate itself has
// to stand.
void CBuilding::LayBridgePartAtPlacement(int32_t& height)
{
    const int32_t level = m_ptLoc.GetLevel();
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    // The passage is blocked first, so each early return below leaves it blocked. Only a part that
    // has been laid frees it at the end.
    BlockPassageAt(x, y, level, m_dir.x, 1, 0);
    if (m_pBridgePart != nullptr)
        return;
    const int32_t partType = RecordValue(gatesteps::bf::BridgePartType, -1);
    CGeneric* made = partType != -1 ? CreateGameObject(partType, nullptr, 1, 0) : nullptr;
    auto* part = dynamic_cast<CPassive*>(made);
    if (part == nullptr)
    {
        // An object of another class cannot serve as the bridge part, so its creation reference is
        // released at once.
        if (made != nullptr)
            made->Release();
        return;
    }
    m_pBridgePart = part;
    part->MarkAttached();
    // Both start with the same hit points, as SyncBridgePartHitPoints will keep them from now on.
    part->SetMaxHitPoints(GetMaxHitPoints());
    part->SetHitPoints(m_wHitPoints);
    int32_t dx = 0, dy = 0, direction = 0, slotZ = 0;
    GetDockCellAt(x, y, m_dir.x, dx, dy, direction, slotZ);
    CW* world = CGame::GetCurrentWorld();
    int32_t blocked = 0, partHeight = 0, landSides = 0;
    const CMeshInfo* mesh = part->GetMainMesh();
    const bool fits = world != nullptr &&
                      CanPlaceBuilding(dx, dy, level, direction, world->m_rect, part->GetFootprint(direction),
                                       mesh != nullptr ? mesh->m_heightOffset : 0, 0, blocked, partHeight,
                                       landSides) != 0;
    if (fits)
    {
        // The part has to rest on its own ground, so the gate's height is worked back from it.
        // With a part height of 3000 and a slot offset of 500 the gate stands at 2500, and the
        // part is then placed at 3000 again.
        height = partHeight - slotZ;
        part->ShapeGroundUnder(dx, dy, direction, height, landSides);
    }
    else if (g_nGameState.load() != GameStateEditor)
        return;
    part->PlacePiece(dx, dy, direction, height + slotZ, -1);
    // The part lies at the dock: the gate stands open over it.
    BlockPassageAt(x, y, level, m_dir.x, 0, 0);
    m_byGateState = GateOpen;
    SetAnimFrame(0, 0);
}
