#pragma once

#include "objects/CMapObject.h"
#include "objects/PooledClass.h"

// What a player keeps of an object it saw under the fog of war.
class CGhostObject : public CMapObject
{
public:
    TARNHELVE_POOLED_CLASS(CGhostObject)
    uint32_t GetClassId() const override;
};
