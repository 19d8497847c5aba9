#pragma once

#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"

#include <cstdint>
#include <string_view>

// The natives of the game-object script class that read an object's state, ask its script, tell where it moves,
// compare it with another object and turn it toward one.
void BindGameObjectStateNatives(CNativeTable& table);
// The natives of cells and terrain, the searches that leave their result in the shared result registers, and the
// searches for objects around a unit.
void BindGameObjectSearchNatives(CNativeTable& table);

// The result registers the searches of unit scripts write and their getters read: one cell each (x, y, level), two
// counts for the force measure. They belong to the whole process, not to an object or a saved game.
struct SUnitSearchRegisters
{
    struct SCell
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t level = 0;
    };
    SCell artefact;       // the artefact search by mask
    SCell takeable;       // the takeable artefact
    SCell regeneration;   // the regeneration area near the unit
    SCell freePlace;      // the free place near the unit (its level is always 0)
    SCell nextTo;         // the cell next to an object or a point
    SCell attack;         // the attack cell next to an object
    int32_t friendly = 0; // the force measure around a point: own and side
    int32_t hostile = 0;  // allies and enemies
};

SUnitSearchRegisters& UnitSearchRegisters();
// Every register back to 0.
void ClearUnitSearchRegisters();

// What the natives of these files share: the object behind a handle when it is of the class (null otherwise, which
// every native treats as no object), and the handle of an object for the script.
namespace gameobjectnatives
{

inline CGeneric* ObjectOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
}

inline CActive* ActiveOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CActive>(handle, ClassIds::Active);
}

inline CScriptedActive* ScriptedOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CScriptedActive>(handle, ClassIds::ScriptedActive);
}

inline CMoveable* UnitOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CMoveable>(handle, ClassIds::Moveable);
}

inline uint32_t HandleOf(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

// Binds the native of the game-object class at the index to the function, after checking that the index holds the
// native of that name (a trace line and no binding otherwise).
template <auto Function>
void BindRow(CNativeTable& table, int32_t index, std::string_view name)
{
    const CNativeEntry* entry = table.Get(index);
    if (entry == nullptr || entry->className != "ScriptGameObject" || entry->name != name)
    {
        TraceLog("BindGameObjectNatives: index %d is not ScriptGameObject.%.*s\n", index, static_cast<int>(name.size()),
                 name.data());
        return;
    }
    BindNative<Function>(table, index);
}

} // namespace gameobjectnatives
