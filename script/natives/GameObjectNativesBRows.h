#pragma once

// What the game-object natives of GameObjectNatives*.cpp share: the index of a row of the game-object class, and
// the look-ups of the script's object by class. A handle that is stale, null or of an object outside the class
// resolves to null, and every native then answers 0 or does nothing.
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CScriptedActive.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"

#include <cstdint>

namespace gonb
{

// Positions 0 to 300 of the class have the indexes 332 down to 32; the four rows added after them 2482 down to 2479.
constexpr int32_t IndexOf(int32_t position)
{
    return position <= 300 ? 332 - position : 2783 - position;
}

// Binds the row at a position of the game-object class.
template <auto Function>
void Row(CNativeTable& table, int32_t position)
{
    BindNative<Function>(table, IndexOf(position));
}

template <class T>
T* ResolveObject(uint32_t handle, uint32_t mask)
{
    return CScriptHandles::Global().ResolveAs<T>(handle, mask);
}

// Any game object; active objects (0x111); scripted objects (0x100111); units (0x300111); role-playing units.
inline CGeneric* Object(uint32_t handle)
{
    return ResolveObject<CGeneric>(handle, ClassIds::Generic);
}

inline CActive* Active(uint32_t handle)
{
    return ResolveObject<CActive>(handle, ClassIds::Active);
}

inline CScriptedActive* Scripted(uint32_t handle)
{
    return ResolveObject<CScriptedActive>(handle, ClassIds::ScriptedActive);
}

inline CMoveable* Unit(uint32_t handle)
{
    return ResolveObject<CMoveable>(handle, ClassIds::Moveable);
}

inline CRPGUnit* RPGUnit(uint32_t handle)
{
    return ResolveObject<CRPGUnit>(handle, ClassIds::RPGUnit);
}

// The handle a native answers for an object (0 for none).
inline uint32_t HandleOf(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

} // namespace gonb
