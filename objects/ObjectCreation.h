#pragma once

#include "core/ArrayTypes.h"
#include "core/CGuid.h"

#include <cstdint>

class CGeneric;
class CPlayer;

// Making game objects from object-type ids: the class that the type record's field 0 names, set up from the
// record, given its owner and, with full set-up, its set-up value and (for scripted units) its unit script.
// Creation fails quietly: every failed step releases the half-made object and answers null.

// The object with its creation reference, which the caller owns; null when the id names no record, the class is not
// a registered game-object class, or a step fails.
CGeneric* CreateGameObject(int32_t typeId, CPlayer* owner, int32_t fullSetup, int32_t setupValue);
// The same without owner and without full set-up.
CGeneric* CreateObjectOfType(int32_t typeId);
// The class id of a type (0 when the id names no record); moveableKind is 1 when the class is-a CMoveable and bit
// 0 of the record's field 92 is clear.
uint32_t GetTypeClassAndScriptBit(int32_t typeId, int32_t& moveableKind);

// The built-in file id of the unit script for a class: role by exact class, owner byte 0 when ownerSet is 1.
void SelectUnitScript(uint32_t classId, int32_t moveableKind, CGuid& fileId, int32_t ownerSet);
void SelectUnitScriptFor(CGeneric* object, CGuid& fileId, int32_t ownerSet);
// Whether the script file of an id suits the object's exact class (by the type word of its file entry, or by the kind
// of the native module of that id when no such file exists).
bool ScriptFitsObject(CGeneric* object, const CGuid& fileId);
// The same answer as 1 or 0: the check a platoon makes before it takes another script by id. Scripts found by name
// (the computer player's, the campaign's, the missions') are not checked.
int32_t IsScriptFileOfObjectClass(CGeneric* object, const CGuid& fileId);
// The file ids of the compiled scripts under "Scripts\Units\*.kco" (zero ids for files that have none).
void ListUnitScripts(CRecord16Array& fileIds);

// Roles of unit scripts (byte 15 of the id).
enum : uint8_t
{
    UnitScriptMoveable = 0,
    UnitScriptOther = 1,
    UnitScriptBuilder = 2,
    UnitScriptBuilder2 = 3,
    UnitScriptHarvester = 4,
    UnitScriptRPGUnit = 6,
};
