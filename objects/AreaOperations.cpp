#include "objects/AreaOperations.h"

#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "world/CW.h"

#include <algorithm>
#include <vector>

namespace
{

bool PassesFilter(CMapObject* object, uint32_t filter)
{
    if (filter == EveryObject)
        return true;
    const CPlayer* owner = object->GetPlayer();
    return owner != nullptr && owner->GetNumber() >= 0 && owner->GetNumber() < 32 &&
           (filter & 1u << owner->GetNumber()) != 0;
}

// The objects of the disc that pass the filter, each held by one reference while the caller acts on them.
std::vector<CMapObject*> ObjectsInDisc(CW* world, uint32_t filter, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    std::vector<CMapObject*> found;
    if (world == nullptr || radius < 0)
        return found;
    const int64_t limit = int64_t{radius} * radius;
    for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
    {
        auto* object = dynamic_cast<CMapObject*>(world->GetGridObject(i));
        if (object == nullptr || object->GetLevel() != level || !PassesFilter(object, filter))
            continue;
        const int64_t dx = object->GetCellX() - x;
        const int64_t dy = object->GetCellY() - y;
        if (dx * dx + dy * dy > limit || std::find(found.begin(), found.end(), object) != found.end())
            continue;
        object->AddRef();
        found.push_back(object);
    }
    return found;
}

} // namespace

int32_t KillObjectsInArea(CW* world, uint32_t playerFilter, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    const std::vector<CMapObject*> objects = ObjectsInDisc(world, playerFilter, x, y, level, radius);
    for (CMapObject* object : objects)
    {
        if (object->IsLinked())
            object->Hit(object->GetPosition(), -1, nullptr, 0);
        object->Release();
    }
    return static_cast<int32_t>(objects.size());
}

int32_t DamageObjectsInArea(CW* world, uint32_t playerFilter, int32_t x, int32_t y, int32_t level, int32_t radius,
                            int32_t damage)
{
    const std::vector<CMapObject*> objects = ObjectsInDisc(world, playerFilter, x, y, level, radius);
    const int32_t values[CMapObject::DamageKinds] = {damage, 0, 0, 0, 0};
    for (CMapObject* object : objects)
    {
        if (object->IsLinked())
            object->Hit(object->GetPosition(), -1, values, 0);
        object->Release();
    }
    return static_cast<int32_t>(objects.size());
}

int32_t SetImmediatePosition(CGeneric* unit, int32_t x, int32_t y, int32_t level, int32_t angle, int32_t)
{
    auto* moveable = dynamic_cast<CMoveable*>(unit);
    if (moveable == nullptr || x < 0 || y < 0 || x >= CW::GridSize || y >= CW::GridSize || level < 0 || level > 1)
        return 0;
    CShort3 position;
    position.SetU(CellCentre(x), CellCentre(y), static_cast<uint16_t>(static_cast<uint32_t>(level) << 13));
    const int32_t flags = CMapObject::PositionEnter | (moveable->IsPlaced() ? CMapObject::PositionLeave : 0);
    return moveable->SetPosition(position, CByte3(static_cast<uint8_t>(angle), 0, 0), flags);
}
