/*
 * Decides from an object's class bits, and if needed its type's flags, whether it can be picked
 * up.
 */
#include "players/PickableItems.h"

#include "objects/CGeneric.h"
#include "objects/CParRecord.h"

namespace
{

constexpr uint32_t ArtefactClass = 0x14040211;
constexpr uint32_t PickableArtefactClass = 0x34040211;
constexpr uint32_t NotPickableFlag = 0x8000;

} // namespace

int32_t IsPickableItem(CGeneric* object)
{
    if (object == nullptr)
        return 0;
    const uint32_t id = object->GetClassId();
    // All bits of the mask must be set; further bits do no harm.
    if ((id & ArtefactClass) != ArtefactClass)
        return 0;
    if ((id & PickableArtefactClass) == PickableArtefactClass)
        return 1;
    const CParRecord* type = object->GetTypeRecord();
    // Without a type record the flags are 0, so the artefact counts as pickable.
    const uint32_t flags = type != nullptr ? static_cast<uint32_t>(type->GetInt(CGeneric::FieldTypeWord)) : 0u;
    return (flags & NotPickableFlag) == 0 ? 1 : 0;
}
