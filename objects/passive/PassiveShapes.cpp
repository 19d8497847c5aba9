// The shapes of joining pieces: wall pieces by their connection bits and open side, shape families by their
// neighbours, and the line planner's shape for a piece of a planned wall.
#include "core/CShort3.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/placement/C10211.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <vector>

namespace
{

// Connection bits: 1 north (y - 1), 2 east (x + 1), 4 south (y + 1), 8 west (x - 1).
constexpr int32_t BitDx[4] = {0, 1, 0, -1};
// Entry n of both arrays belongs to bit 1 << n, so the tables below depend on this order as much
// as the neighbour loops do.
constexpr int32_t BitDy[4] = {-1, 0, 1, 0};

// Wall shape and rotation by bits (rows) and side -1..3 (columns).
constexpr int8_t WallShapes[16][5] = {
    {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {2, 2, 2, 2, 2}, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0},
    {2, 2, 2, 2, 2}, {3, 5, 6, 3, 3}, {0, 0, 0, 0, 0}, {2, 2, 2, 2, 2}, {1, 0, 0, 0, 0}, {3, 3, 3, 5, 6},
    {2, 2, 2, 2, 2}, {3, 6, 5, 3, 3}, {3, 3, 3, 6, 5}, {4, 4, 4, 4, 4},
};
// The side picks between mirrored pieces: bits 7 give shape 5 at quarter 0 for side 0, but shape 6
// at quarter 2 for side 1, and WallBits reads both back as 7. The way back is not exact for all
// rows: bits 0, and bits 5 with side 0, both give shape 0 at quarter 0, which reads back as 4.
constexpr int8_t WallRotations[16][5] = {
    {0, 0, 0, 0, 0}, {2, 2, 2, 2, 2}, {2, 3, 3, 3, 3}, {2, 2, 2, 2, 2}, {0, 0, 0, 0, 0}, {0, 0, 2, 0, 0},
    {3, 3, 3, 3, 3}, {3, 0, 2, 3, 3}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 3, 1}, {2, 2, 2, 3, 1},
    {0, 0, 0, 0, 0}, {1, 0, 2, 1, 1}, {0, 0, 0, 3, 1}, {0, 0, 0, 0, 0},
};
// The bits a placed wall piece has by facing quarter (rows) and shape 0..6.
constexpr int8_t WallBits[4][7] = {
    {4, 5, 12, 14, 15, 7, 13},
    {8, 10, 9, 13, 15, 14, 11},
    {1, 5, 3, 11, 15, 13, 7},
    {2, 10, 6, 7, 15, 11, 14},
};
// Shape families: shape and rotation by bits, bits by facing quarter and shape 0..5.
constexpr int8_t FamilyShapes[16] = {0, 1, 1, 3, 1, 2, 3, 4, 1, 3, 2, 4, 3, 4, 4, 5};
// Quarter turns, to be multiplied by 64 for the direction byte. Must be changed together with
// FamilyShapes, as the two are read with the same bits.
constexpr int8_t FamilyRotations[16] = {0, 2, 3, 2, 0, 0, 3, 3, 1, 1, 1, 2, 0, 1, 0, 0};
// The exact inverse of the two tables above: bits 6 give shape 3 at quarter 3, and row 3, column 3
// holds 6 again. UpdateShape relies on this to recover a piece's joints from its type and facing.
constexpr int8_t FamilyBits[4][6] = {
    {0, 4, 5, 12, 14, 15},
    {0, 8, 10, 9, 13, 15},
    {0, 1, 5, 3, 11, 15},
    {0, 2, 10, 6, 7, 15},
};

// A type id holds the category in bits 16 to 30 and the index within it in the low word:
// 0x00120003 is entry 3 of category 0x12. For the shape families that index is the shape.
int32_t CategoryOf(int32_t typeId)
{
    return (typeId >> 16) & 0x7FFF;
}

int32_t CategoryCount(int32_t typeId)
{
    const auto& categories = CParamDatabase::Instance().GetCategories();
    const int32_t category = CategoryOf(typeId);
    return category < categories.GetSize() ? categories[category].GetCount() : 0;
}

// Accepts null, so the result of a record lookup can be passed without a check.
bool IsPassiveRecord(const CParRecord* record)
{
    return record != nullptr && IsA(static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)), ClassIds::Passive);
}

// The type that makes an object a member of a family: its own, a foundation's carried object's, or a construction
// site's building's.
int32_t MemberType(CGeneric* object)
{
    if (object == nullptr)
        return -1;
    // A foundation without a held object yields -1, which CountsAsMember rejects, so it joins
    // nothing.
    if (IsA(object->GetClassId(), ClassIds::C10211))
    {
        CGeneric* held = static_cast<C10211*>(object)->GetHeldObject();
        return held != nullptr ? held->GetTypeId() : -1;
    }
    return object->GetTypeId();
}

// The same category is enough for types that aren't passive. For passive types the candidate's own
// record must also carry the family bit, because a category match alone doesn't show that it
// joins.
bool CountsAsMember(CGeneric* object, int32_t typeId, bool passiveType)
{
    const int32_t member = MemberType(object);
    if (member == -1 || CategoryOf(member) != CategoryOf(typeId))
        return false;
    if (passiveType)
    {
        const CParRecord* record = CParamDatabase::Instance().GetRecord(member);
        return IsPassiveRecord(record) && (record->GetInt(CPassive::FieldPassiveKind) & CPassive::ShapeFamilyBit) != 0;
    }
    return true;
}

// The connection bits of a cell from the family members in its four neighbour cells on the level.
int32_t GatherBits(int32_t typeId, int32_t x, int32_t y, int32_t level, const CGeneric* self)
{
    const CParRecord* record = CParamDatabase::Instance().GetRecord(typeId);
    const bool passiveType = IsPassiveRecord(record);
    int32_t bits = 0;
    // The walk takes blocks of four cells, with the upper bounds one past the last block. For x =
    // 3 the neighbours are cells 2 and 4, so blocks 0 and 1 are walked and the bounds are 0 and 2.
    // Clamping keeps cells at the map edge inside the grid.
    const int32_t bx0 = std::max(x - 1, 0) >> 2;
    const int32_t by0 = std::max(y - 1, 0) >> 2;
    const int32_t bx1 = (std::min(x + 1, CCellLayers::Size - 1) >> 2) + 1;
    const int32_t by1 = (std::min(y + 1, CCellLayers::Size - 1) >> 2) + 1;
    objectgrid::Walk(bx0, by0, bx1, by1, false,
                     [&](CGeneric* entry)
                     {
                         // The position compared below is that of the main object, not of the
                         // entry found in the block.
                         CGeneric* main = entry->GetMainObject();
                         CMapObject* object = main != nullptr ? main->AsMapObject() : nullptr;
                         if (object == nullptr || object == self || !CountsAsMember(object, typeId, passiveType))
                             return;
                         const CShort3& at = object->GetPosition();
                         if (at.GetLevel() != level)
                             return;
                         for (int32_t n = 0; n < 4; ++n)
                         {
                             // The blocks hold many cells that aren't neighbours. An object on a
                             // diagonal or further away matches none of the four offsets and adds
                             // no bit.
                             if (at.GetCellX() == x + BitDx[n] && at.GetCellY() == y + BitDy[n])
                                 bits |= 1 << n;
                         }
                     });
    return bits;
}

} // namespace

int32_t CPassive::WallShape(int32_t bits, int32_t side)
{
    // Side -1, for no side, lands in column 0. Clamping and masking keep any input inside the
    // table.
    return WallShapes[bits & 15][std::clamp(side, -1, 3) + 1];
}

int32_t CPassive::WallRotation(int32_t bits, int32_t side)
{
    return WallRotations[bits & 15][std::clamp(side, -1, 3) + 1];
}

int32_t CPassive::WallBitsOf(int32_t shape, int32_t quarter)
{
    // A type index past the last shape has no known joints and yields 0 instead of reading outside
    // the row.
    return shape >= 0 && shape < 7 ? WallBits[quarter & 3][shape] : 0;
}

int32_t CPassive::FamilyShape(int32_t bits)
{
    return FamilyShapes[bits & 15];
}

int32_t CPassive::FamilyRotation(int32_t bits)
{
    return FamilyRotations[bits & 15];
}

int32_t CPassive::FamilyBitsOf(int32_t shape, int32_t quarter)
{
    return shape >= 0 && shape < 6 ? FamilyBits[quarter & 3][shape] : 0;
}

int32_t CPassive::GetWallBits() const
{
    // The facing byte has 64 steps to a quarter, so 192 >> 6 is quarter 3.
    return WallBitsOf(m_nTypeId & 0xFFFF, m_dir.x >> 6);
}

// Finds the shape a piece of this type would take at (x, y), with (x2, y2) counted as joined even
// if nothing stands there yet. A second cell that isn't a direct neighbour has no effect. Returns
// 0, with shape and direction 0, for types that don't join.
int32_t GetConnectedPieceShape(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t x2, int32_t y2,
                               int32_t& shape, int32_t& direction)
{
    shape = 0;
    direction = 0;
    const CParRecord* record = typeId != -1 ? CParamDatabase::Instance().GetRecord(typeId) : nullptr;
    if (record == nullptr)
        return 0;
    // Types that aren't passive have no family bit to ask for; a category of exactly six types,
    // one for each shape 0 to 5, marks them as a family.
    const bool family = IsPassiveRecord(record)
                            ? (record->GetInt(CPassive::FieldPassiveKind) & CPassive::ShapeFamilyBit) != 0
                            : CategoryCount(typeId) == 6;
    if (!family)
        return 0;
    int32_t bits = GatherBits(typeId, x, y, level, nullptr);
    for (int32_t n = 0; n < 4; ++n)
    {
        if (x2 == x + BitDx[n] && y2 == y + BitDy[n])
            bits |= 1 << n;
    }
    shape = CPassive::FamilyShape(bits);
    direction = CPassive::FamilyRotation(bits) * 64;
    return 1;
}

int32_t IsWallKind2(int32_t typeId)
{
    const CParRecord* record = typeId != -1 ? CParamDatabase::Instance().GetRecord(typeId) : nullptr;
    return IsPassiveRecord(record) && (record->GetInt(CPassive::FieldPassiveKind) & 0xF) == 2 ? 1 : 0;
}

int32_t IsWalkwayKind4(int32_t typeId)
{
    const CParRecord* record = typeId != -1 ? CParamDatabase::Instance().GetRecord(typeId) : nullptr;
    return IsPassiveRecord(record) && (record->GetInt(CPassive::FieldPassiveKind) & 0xF) == 4 ? 1 : 0;
}

// Joins a placed family piece to its neighbours by adding bits to those its present shape already
// has. Bits are not taken away here, so a joint stays after its neighbour has gone.
void CPassive::UpdateShape()
{
    if ((GetPassiveKind() & ShapeFamilyBit) == 0 || !IsPlaced())
        return;
    const int32_t present = FamilyBitsOf(m_nTypeId & 0xFFFF, m_dir.x >> 6);
    const int32_t bits =
        present | GatherBits(m_nTypeId, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(), this);
    // This exit also ends the chain of updates between neighbours: a piece that has all its joints
    // passes nothing on.
    if (bits == present)
        return;
    bool changed = false;
    const uint8_t facing = static_cast<uint8_t>(FamilyRotation(bits) * 64);
    const int32_t kind = GetKind();
    const bool piece = kind >= 1 && kind <= 4;
    // The piece must leave the grid with its old facing and shape, before either changes; it is
    // applied again below with the new ones.
    if (piece)
        ApplyToGrid(GridRemove, -1, -1, -1, -1);
    if (facing != m_dir.x)
    {
        SetDirectionByte(facing);
        changed = true;
    }
    const int32_t shape = FamilyShape(bits);
    // The shape counts as changed only if SetShapeIndex reports success, so a refused change alone
    // doesn't wake the neighbours.
    if (shape != (m_nTypeId & 0xFFFF) && SetShapeIndex(shape) != 0)
        changed = true;
    if (piece)
    {
        SetupSlope();
        ApplyToGrid(GridApply, -1, -1, -1, -1);
    }
    if (changed)
        UpdateNeighbourShapes();
}

void CPassive::UpdateNeighbourShapes()
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    // The members are collected first and updated after the walk, because UpdateShape can take
    // pieces out of the grid and put them back. The reference taken for each keeps it alive until
    // its turn.
    std::vector<CPassive*> members;
    objectgrid::Walk(std::max(x - 1, 0) >> 2, std::max(y - 1, 0) >> 2,
                     (std::min(x + 1, CCellLayers::Size - 1) >> 2) + 1,
                     (std::min(y + 1, CCellLayers::Size - 1) >> 2) + 1, false,
                     [&](CGeneric* entry)
                     {
                         // Foundations are left out here although CountsAsMember looks through
                         // them to their held object: they give a joint to others but aren't
                         // reshaped themselves.
                         if (entry == this || !IsA(entry->GetClassId(), ClassIds::Passive) ||
                             IsA(entry->GetClassId(), ClassIds::C10211) ||
                             !CountsAsMember(entry, m_nTypeId, true))
                             return;
                         auto* other = static_cast<CPassive*>(entry);
                         const CShort3& at = other->GetPosition();
                         if (at.GetLevel() != level || std::abs(at.GetCellX() - x) + std::abs(at.GetCellY() - y) != 1)
                             return;
                         other->AddRef();
                         members.push_back(other);
                     });
    for (CPassive* other : members)
    {
        other->UpdateShape();
        other->Release();
    }
}

void CPassive::UpdateWallShape()
{
    UpdateShape();
}

// Gives each adjoining wall piece the joint towards this one. The neighbour's other joints come
// from its present shape, not from a new search. A north neighbour of shape 0 at quarter 3 has
// bits 2; adding 4 makes 6, so it becomes shape 2 at quarter 3.
void CPassive::UpdateWallNeighbours()
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t z = m_ptLoc.GetUZ();
    // The bit each neighbour (north, east, south, west) receives towards this piece.
    static constexpr int32_t Towards[4] = {4, 8, 1, 2};
    for (int32_t n = 0; n < 4; ++n)
    {
        CPassive* other = GetPieceInCell(x + BitDx[n], y + BitDy[n]);
        if (other == nullptr || other == this || IsA(other->GetClassId(), ClassIds::C10211) ||
            (other->GetKind() != 1 && other->GetKind() != 2) || !WallPiecesBelong(*other, m_nTypeId, z))
            continue;
        const int32_t present = other->GetWallBits();
        const int32_t bits = present | Towards[n];
        if (bits == present)
            continue;
        other->AddRef();
        const uint8_t facing = static_cast<uint8_t>(WallRotation(bits, other->GetSide()) * 64);
        const int32_t shape = WallShape(bits, other->GetSide());
        if (facing != other->GetDirection().x)
            other->SetDirectionByte(facing);
        if (shape != (other->GetTypeId() & 0xFFFF))
            other->SetShapeIndex(shape);
        other->Release();
    }
}

// Shape and direction for one piece of a planned line, from the planned cells near it, the side
// and the wall pieces already standing. In a line along x the cells on both sides give 2 | 8 = 10,
// which without a side is shape 1 with direction 64.
void CPassive::WallLineShape(const CShort3* positions, int32_t count, int32_t index, int32_t side, int32_t z,
                             int32_t typeId, int32_t& shape, int32_t& direction)
{
    shape = 0;
    direction = 0;
    if (positions == nullptr || index < 0 || index >= count)
        return;
    const int32_t x = positions[index].x;
    const int32_t y = positions[index].y;
    int32_t bits = 0;
    const auto take = [&](int32_t i)
    {
        for (int32_t n = 0; n < 4; ++n)
        {
            if (positions[i].x == x + BitDx[n] && positions[i].y == y + BitDy[n])
                bits |= 1 << n;
        }
    };
    // Looks back at most four entries and stops at the first whose z is 0, so entries beyond such
    // a gap don't count. The next loop does the same forwards.
    for (int32_t i = index - 1; i >= 0 && i >= index - 4 && positions[i].z != 0; --i)
        take(i);
    for (int32_t i = index + 1; i < count && i <= index + 4 && positions[i].z != 0; ++i)
        take(i);
    static constexpr int32_t SideBits[4] = {1, 4, 8, 2};
    // The side counts as a joint even with no piece there: 0 is north, 1 south, 2 west and 3 east.
    if (side >= 0 && side <= 3)
        bits |= SideBits[side];
    for (int32_t n = 0; n < 4; ++n)
    {
        CPassive* other = GetPieceInCell(x + BitDx[n], y + BitDy[n]);
        if (other != nullptr && !IsA(other->GetClassId(), ClassIds::C10211) &&
            (other->GetKind() == 1 || other->GetKind() == 2) && WallPiecesBelong(*other, typeId, z))
            bits |= 1 << n;
    }
    shape = WallShape(bits, side);
    direction = WallRotation(bits, side) * 64;
}

// Tells whether the object, if put at (x, y) with this direction, would cover the two cells that
// share this piece's edge: its own and the one across the side. With any set one of them is
// enough, otherwise both are needed. A side outside 0 to 3 or another level gives 0.
int32_t CPassive::EdgeCellsCovered(const CMapObject* object, int32_t x, int32_t y, int32_t level, int32_t direction,
                                   int32_t any) const
{
    if (object == nullptr || level != m_ptLoc.GetLevel() || m_nSide < 0 || m_nSide > 3)
        return 0;
    const int32_t cx = m_ptLoc.GetCellX();
    const int32_t cy = m_ptLoc.GetCellY();
    const bool a = object->FootprintCoversAt(x, y, direction, cx, cy);
    const bool b = object->FootprintCoversAt(x, y, direction, cx + BitDx[m_nSide], cy + BitDy[m_nSide]);
    return (any != 0 ? a || b : a && b) ? 1 : 0;
}

int32_t CPassive::CornerCellsCovered(const CMapObject* object, int32_t x, int32_t y, int32_t level, int32_t direction,
                                     int32_t any) const
{
    if (object == nullptr || level != m_ptLoc.GetLevel() || m_nSide < 0 || m_nSide > 3)
        return 0;
    // The other three cells sharing the corner: north-west, north-east, south-east, south-west.
    static constexpr int32_t Sx[4] = {-1, 1, 1, -1};
    static constexpr int32_t Sy[4] = {-1, -1, 1, 1};
    const int32_t cx = m_ptLoc.GetCellX();
    const int32_t cy = m_ptLoc.GetCellY();
    // For side 0 at cell (10, 10) these are (10, 10), (9, 10), (10, 9) and (9, 9), the four around
    // the north-west corner.
    const int32_t cells[4][2] = {{cx, cy}, {cx + Sx[m_nSide], cy}, {cx, cy + Sy[m_nSide]},
                                 {cx + Sx[m_nSide], cy + Sy[m_nSide]}};
    int32_t covered = 0;
    for (const auto& cell : cells)
        covered += object->FootprintCoversAt(x, y, direction, cell[0], cell[1]) ? 1 : 0;
    return (any != 0 ? covered > 0 : covered == 4) ? 1 : 0;
}
