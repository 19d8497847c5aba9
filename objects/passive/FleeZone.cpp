/*
 * Makes a placed artefact drive nearby units away for a limited time. Each step counts down its
 * lifetime and a second timer; when that timer runs out, eligible units in range are looked up in
 * the object grid and ordered to cells just beyond the radius. A target is first pulled inside the
 * world's border and then moved to a usable cell close by. A marker byte in the order lets later
 * scares recognise units that are already fleeing and leave them alone.
 */
#include "app/state/CGame.h"
#include "core/CStream.h"
#include "core/MathTables.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "world/ObjectGrid.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr uint8_t NoGroundUnitsFlag = 0x8;
constexpr int32_t FreeCellRings = 5;
constexpr uint32_t UnitRefusesFleeBit = 0x80000000u;
constexpr int32_t TypeFlagsField = CActive::FieldTypeFlags;
constexpr int32_t LevelHeight = 8192;
constexpr uint32_t BridgeCellType = 5;
constexpr int32_t RaisedPlacement = 64;

// Level 0 accepts cell types 0 to 7 unless the cell is closed to ground units; other levels accept
// type 0 alone. Only occupancy 4 rules a cell out, so a cell with another occupancy value still
// counts as usable.
bool IsUsableCell(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y))
        return false;
    const CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    const uint32_t type = route::LevelCellType(x, y, level);
    if (level == 0 ? (type > 7 || (layers.flags[index] & NoGroundUnitsFlag) != 0) : type != 0)
        return false;
    return CellOccupancy(layers.cellWord[index], level) != 4;
}

// ScareUnits writes the level byte into the second position of its orders. A flee command without
// that byte does not count here, so it can be replaced by a new one.
bool IsFleeing(const CActive& unit)
{
    const CCommand* command = unit.GetCurrentCommand();
    return command != nullptr && command->m_nCom == C2040211::CommandFlee &&
           command->m_pos2.z == C2040211::FleeLevelByte;
}

} // namespace

// On an occupied cell, or a bridge cell of level 0, the floor height r is compared with a
// reference c. If they differ, the object goes on the floor, raised by 64 except on a level 0
// bridge. For level 1 with c = 2048 and r = 2100 the answer is 2100 + 8192 + 64 = 10356. The other
// cases use the water surface or the ground.
int32_t GetPlacementHeight(int32_t x, int32_t y, int32_t level)
{
    CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    const uint32_t word = layers.cellWord[index];
    const uint32_t occupancy = CellOccupancy(word, level);
    const uint32_t type = word & CCellLayers::CellTypeMask;
    const int32_t corner = layers.height[index];
    const int32_t surface = layers.water[index] & 0x1FFF;
    auto snap = [&]
    {
        CShort3 centre(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128),
                       static_cast<int16_t>(level * LevelHeight));
        return SnapToGround(centre);
    };
    // Where water stands higher than the cell's corner, the water surface is the answer instead of
    // the ground below it.
    auto topSurface = [&]
    {
        return surface > corner ? surface : snap();
    };
    int32_t c = 0;
    if (occupancy != 0)
        c = level == 0 ? corner : 2048;
    else if (level != 0)
        return snap();
    else if (type == BridgeCellType)
        c = corner;
    else
        return topSurface();
    const int32_t r = FloorHeight(layers, level, index);
    if (r != c)
    {
        const bool flat = level == 0 && type == BridgeCellType;
        return static_cast<uint16_t>(r + level * LevelHeight + (flat ? 0 : RaisedPlacement));
    }
    return level == 0 ? topSurface() : snap();
}

// Searches square rings of growing distance, so a nearer ring wins over a farther one. If five
// rings hold no usable cell, x and y stay as they came in.
void FindFreeCellNear(int32_t& x, int32_t& y, int32_t level)
{
    if (IsUsableCell(x, y, level))
        return;
    for (int32_t d = 1; d <= FreeCellRings; ++d)
    {
        // Top and bottom rows first: around (10, 10) with d = 1 the order is (9, 9), (9, 11), (10,
        // 9), (10, 11) and so on. The left and right columns follow.
        for (int32_t c = x - d; c <= x + d; ++c)
        {
            for (const int32_t r : {y - d, y + d})
            {
                if (IsUsableCell(c, r, level))
                {
                    x = c;
                    y = r;
                    return;
                }
            }
        }
        for (int32_t r = y - d; r <= y + d; ++r)
        {
            for (const int32_t c : {x - d, x + d})
            {
                if (IsUsableCell(c, r, level))
                {
                    x = c;
                    y = r;
                    return;
                }
            }
        }
    }
}

int C2040211::Save(CStream& stream)
{
    if (CArtefact::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_nLifetime).WriteInt(m_nRadius).WriteInt(m_nScareTimer);
    return stream.IsGood() ? 1 : 0;
}

int C2040211::Load(CStream& stream)
{
    if (CArtefact::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_nLifetime).ReadInt(m_nRadius).ReadInt(m_nScareTimer);
    return stream.IsGood() ? 1 : 0;
}

int32_t C2040211::InitFromType(int32_t typeId)
{
    const int32_t result = CArtefact::InitFromType(typeId);
    if (result != 0)
        SetParams(TypeInt(FieldLifetime, 0), TypeInt(FieldRadius, 0));
    return result;
}

int32_t C2040211::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                            int32_t registerFlag)
{
    const int32_t result = CArtefact::CreatePos(cellX, cellY, level, alpha, value, registerFlag);
    if (!IsPlaced())
        return result;
    // Keeps the x and y of the base placement and replaces only z, then sets the position again
    // with both the leave and the enter flag.
    CShort3 at = m_ptLoc;
    at.z = static_cast<int16_t>(GetPlacementHeight(cellX, cellY, level));
    SetPosition(at, m_dir, PositionLeave | PositionEnter);
    SetStateFlags(DayState);
    return result;
}

int32_t C2040211::Step(int32_t)
{
    if (StepAnimated() == 0)
        return 0;
    // The value is tested before it is decreased: a lifetime of 3 lasts three steps and ends on
    // the fourth, while 0 ends on the first.
    if (m_nLifetime-- <= 0)
    {
        CreateDeathEffect();
        UnregisterNet(0);
        return 0;
    }
    // Tested before the decrease as well, so scares come ScarePeriod + 1 steps apart, and a timer
    // at 0 scares at once.
    if (m_nScareTimer-- <= 0)
    {
        m_nScareTimer = ScarePeriod;
        ScareUnits();
    }
    return 1;
}

void C2040211::ScareUnits()
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    CW* world = GetWorldAt(x, y);
    if (world == nullptr)
        return;
    const CInt4 rect = world->m_rect;
    const int32_t border = world->m_nBorder;
    // Rounded up to a multiple of 4 because the grid is walked in blocks of 4 x 4 cells: a radius
    // of 5 reaches 8. The exact distance is tested per unit below.
    const int32_t reach = (m_nRadius + 3) & ~3;
    const int32_t bx0 = std::max(x - reach, rect.left) / 4;
    const int32_t bx1 = std::min(x + reach, rect.right - 1) / 4;
    const int32_t by0 = std::max(y - reach, rect.top) / 4;
    const int32_t by1 = std::min(y + reach, rect.bottom - 1) / 4;
    int32_t k = 1;
    objectgrid::Walk(
        bx0, by0, bx1 + 1, by1 + 1, false,
        [&](CGeneric* object)
        {
            if (!IsA(object->GetClassId(), ClassIds::Moveable))
                return;
            auto* unit = static_cast<CMoveable*>(object);
            const CShort3& p = unit->GetPosition();
            if (p.GetLevel() != level)
                return;
            const int32_t dx = p.GetCellX() - x;
            const int32_t dy = p.GetCellY() - y;
            const int32_t ax = std::abs(dx);
            const int32_t ay = std::abs(dy);
            // Distance is the longer axis plus half the shorter. With radius 5 an offset of (4, 2)
            // gives 5 and is in range, (4, 4) gives 6 and is not.
            if (std::max(ax, ay) + std::min(ax, ay) / 2 > m_nRadius || unit->IsDying() != 0 ||
                (static_cast<uint32_t>(unit->GetTypeRecord() != nullptr ? unit->GetTypeRecord()->GetInt(TypeFlagsField)
                                                                        : 0) &
                 UnitRefusesFleeBit) != 0 ||
                !unit->IsActive() || IsFleeing(*unit))
                return;
            int32_t heading = 0;
            // A unit on the same row needs no angle lookup. One standing on the zone's own cell
            // has dx = 0 and is sent along heading 64, towards larger x.
            if (dy == 0)
                heading = dx < 0 ? 192 : 64;
            else
                heading = DirectionAngle(dx, dy);
            // Cycles through radius + 1 to radius + 4, so units that flee in the same direction do
            // not all get the same target.
            const int32_t d = m_nRadius + k;
            k = k == 4 ? 1 : k + 1;
            int32_t tx = x + static_cast<int32_t>(static_cast<float>(d) * SinTable[heading & 0xFF]);
            int32_t ty = y - static_cast<int32_t>(static_cast<float>(d) * CosTable[heading & 0xFF]);
            // Keeps the target strictly inside the border: with left 0, right 128 and border 4, tx
            // ends up between 5 and 122.
            if (tx <= rect.left + border)
                tx = rect.left + border + 1;
            else if (tx >= rect.right - border - 1)
                tx = rect.right - border - 2;
            if (ty <= rect.top + border)
                ty = rect.top + border + 1;
            else if (ty >= rect.bottom - border - 1)
                ty = rect.bottom - border - 2;
            FindFreeCellNear(tx, ty, level);
            auto* command = new CCommand(CommandFlee);
            command->m_pos1 = CByte3(static_cast<uint8_t>(tx), static_cast<uint8_t>(ty), static_cast<uint8_t>(level));
            command->m_pos2.z = FleeLevelByte;
            unit->SetCommand(command);
            command->Release();
        });
}
