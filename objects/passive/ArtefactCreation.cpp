#include "objects/passive/ArtefactCreation.h"

#include "objects/CGeneric.h"
#include "objects/ObjectCreation.h"

CGeneric* CreateArtefactOfType(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t, int32_t value, int32_t)
{
    CGeneric* object = CreateGameObject(typeId, nullptr, 0, 0);
    if (object == nullptr)
        return nullptr;
    const int32_t placed = object->CreatePos(x, y, level, 0, value, 1);
    // The map keeps the object once it is placed; the last release of a refused one deletes it.
    object->Release();
    return placed != 0 ? object : nullptr;
}
