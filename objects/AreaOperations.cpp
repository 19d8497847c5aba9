/*
 * Puts a moveable unit straight onto a grid cell, once the object's type, the cell and the level
 * have passed their checks.
 */
#include "objects/AreaOperations.h"

#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "world/CW.h"

int32_t SetImmediatePosition(CGeneric* unit, int32_t x, int32_t y, int32_t level, int32_t angle, int32_t)
{
    auto* moveable = dynamic_cast<CMoveable*>(unit);
    if (moveable == nullptr || x < 0 || y < 0 || x >= CW::GridSize || y >= CW::GridSize || level < 0 || level > 1)
        return 0;
    CShort3 position;
    // Level 1 becomes height 8192 (1 << 13).
    position.SetU(CellCentre(x), CellCentre(y), static_cast<uint16_t>(static_cast<uint32_t>(level) << 13));
    // A unit already placed must also leave its old place.
    const int32_t flags = CMapObject::PositionEnter | (moveable->IsPlaced() ? CMapObject::PositionLeave : 0);
    return moveable->SetPosition(position, CByte3(static_cast<uint8_t>(angle), 0, 0), flags);
}
