/*
 * Turns a type id into a game object and picks the script that drives it. The type's parameter
 * record gives the class id, the class registry makes the object, and the object then takes its
 * type, its owner and, on full setup, a script and its creation call. Script ids are built from
 * the class, a bit of the record and the kind of owner, not looked up in a list. The remaining
 * functions work on script files: one tests whether a script's kind suits an object's class,
 * another lists the ids of the unit scripts.
 */
#include "objects/ObjectCreation.h"

#include "core/CSWDFileSystem.h"
#include "core/ResourcePath.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"

#include <algorithm>
#include <iterator>

namespace
{

// String-table id of the unit scripts' pattern "Units\*.kco" in the folder "Scripts".
constexpr int32_t StrUnitScripts = 6146;
// Bytes 0 to 7 of every unit script id.
constexpr uint8_t UnitScriptIdHead[8] = {0xEA, 0xEA, 0xEA, 0xEA, 0x00, 0x09, 0x00, 0x09};

// The object made by the class's own allocation, when the class is a game object (its id says so: every registered
// class with bit 0, and the grid proxy); null for any other class.
CGeneric* NewObjectOfClass(uint32_t classId)
{
    // Has to come before the cast below: static_cast checks nothing at run time, so an object of
    // an unrelated class would be used as a CGeneric.
    if (!IsA(classId, ClassIds::Generic) && classId != ClassIds::C80000000)
        return nullptr;
    return static_cast<CGeneric*>(CClassRegistry::Program().CreateObject(classId));
}

// A missing record counts as the bit being clear. Just bit 0 matters: 3 answers true, 2 answers
// false.
bool HasScriptKindBit(const CParRecord* record)
{
    return record != nullptr && (record->GetInt(CMoveable::FieldScriptKind) & 1) != 0;
}

} // namespace

// Class id 0 means the type has no record. The out value is written on every path: 1 for a
// moveable class whose script bit is clear, 0 for a moveable with the bit set and for other
// classes.
uint32_t GetTypeClassAndScriptBit(int32_t typeId, int32_t& moveableKind)
{
    moveableKind = 0;
    const CParRecord* record = GetParamRecord(typeId);
    if (record == nullptr)
        return 0;
    const auto classId = static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId));
    moveableKind = IsA(classId, ClassIds::Moveable) && !HasScriptKindBit(record) ? 1 : 0;
    return classId;
}

// With fullSetup 0 the object comes back with its type and owner alone: no Setup, script or
// OnCreate. Any failure gives null.
CGeneric* CreateGameObject(int32_t typeId, CPlayer* owner, int32_t fullSetup, int32_t setupValue)
{
    int32_t moveableKind = 0;
    const uint32_t classId = GetTypeClassAndScriptBit(typeId, moveableKind);
    if (classId == 0)
        return nullptr;
    CGeneric* object = NewObjectOfClass(classId);
    if (object == nullptr)
        return nullptr;
    // The type goes in before the owner, and SetPlayer is skipped when there is no owner. If
    // either step fails the object is released here, since the caller gets null and could not do
    // it.
    if (!object->InitFromType(typeId) || (owner != nullptr && !object->SetPlayer(owner)))
    {
        object->Release();
        return nullptr;
    }
    if (fullSetup == 0)
        return object;
    object->Setup(setupValue);
    if (IsA(object->GetClassId(), ClassIds::ScriptedActive))
    {
        const CGamePlayer* gamePlayer = owner != nullptr ? owner->GetGamePlayer() : nullptr;
        // 1 for no owner, for an owner without a game player and for human control; 0 for any
        // other control.
        const int32_t ownerSet = gamePlayer == nullptr || gamePlayer->m_control == CGamePlayer::ControlHuman ? 1 : 0;
        CGuid fileId;
        SelectUnitScript(object->GetClassId(), moveableKind, fileId, ownerSet);
        CCompiledScript* script = CCompiledScript::GetByFileId(fileId);
        if (script == nullptr)
        {
            object->Release();
            return nullptr;
        }
        object->AttachScript(script);
        // Gives back the reference from GetByFileId, after the attach has used the script.
        CCompiledScript::Release(script);
    }
    // Comes last, so the script is already attached when a scripted object gets this call.
    object->OnCreate();
    return object;
}

CGeneric* CreateObjectOfType(int32_t typeId)
{
    return CreateGameObject(typeId, nullptr, 0, 0);
}

// Bytes 8 to 13 stay zero, byte 14 tells the owner kind and byte 15 the role. For a Builder with
// ownerSet 0, byte 14 is 1 and byte 15 is UnitScriptBuilder, whatever moveableKind says.
void SelectUnitScript(uint32_t classId, int32_t moveableKind, CGuid& fileId, int32_t ownerSet)
{
    uint8_t bytes[16] = {};
    std::copy(std::begin(UnitScriptIdHead), std::end(UnitScriptIdHead), bytes);
    bytes[14] = ownerSet != 0 ? 0 : 1;
    uint8_t role = moveableKind != 0 ? UnitScriptMoveable : UnitScriptOther;
    // Compares whole ids, so a class derived from one of these keeps the role chosen from
    // moveableKind.
    switch (classId)
    {
        case ClassIds::Builder:
            role = UnitScriptBuilder;
            break;
        case ClassIds::C11300111:
            role = UnitScriptBuilder2;
            break;
        case ClassIds::Harvester:
            role = UnitScriptHarvester;
            break;
        case ClassIds::RPGUnit:
            role = UnitScriptRPGUnit;
            break;
        default:
            break;
    }
    bytes[15] = role;
    fileId = CGuid::FromBytes(bytes);
}

// Makes the same choice for an existing object, reading its own type record; the caller decides
// ownerSet.
void SelectUnitScriptFor(CGeneric* object, CGuid& fileId, int32_t ownerSet)
{
    const uint32_t classId = object != nullptr ? object->GetClassId() : 0;
    const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
    const int32_t moveableKind = IsA(classId, ClassIds::Moveable) && !HasScriptKindBit(record) ? 1 : 0;
    SelectUnitScript(classId, moveableKind, fileId, ownerSet);
}

bool ScriptFitsObject(CGeneric* object, const CGuid& fileId)
{
    const CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    CStr name;
    fileSystem.GetNameByGuid(name, fileId);
    uint32_t kind = 0;
    // A script file wins over a native script of the same id. If the file is there but its lookup
    // fails, the kind is 0, which fits no class, and the native scripts are not tried.
    if (!name.IsEmpty() && fileSystem.GetFileTime(name) != 0)
    {
        CSWDFileInfo info;
        kind = fileSystem.Lookup(name, info) != nullptr ? info.typeWord : 0;
    }
    else if (const CNativeScript* native = NativeScripts::Find(fileId))
        kind = native->GetScriptKind();
    else
        return false;
    if (object == nullptr)
        return false;
    switch (object->GetClassId())
    {
        case ClassIds::Harvester:
            return kind == 4;
        case ClassIds::AIPlatoon:
            return kind == 8;
        case ClassIds::Builder:
            return kind == 3;
        case ClassIds::C11300111:
            return kind == 5;
        case ClassIds::Moveable:
        case ClassIds::RPGUnit:
        case ClassIds::ShopUnit:
            // For these classes the record's script bit decides: kind 2 when set, kind 1 when
            // clear.
            return kind == (HasScriptKindBit(object->GetTypeRecord()) ? 2u : 1u);
        default:
            return false;
    }
}

int32_t IsScriptFileOfObjectClass(CGeneric* object, const CGuid& fileId)
{
    return ScriptFitsObject(object, fileId) ? 1 : 0;
}

// Empties the list first, so it stays empty when no file matches the pattern.
void ListUnitScripts(CRecord16Array& fileIds)
{
    fileIds.SetSize(0, -1, 0);
    CStr pattern;
    FormatResourcePath(pattern, StrUnitScripts, nullptr);
    CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    CStr name;
    const int handle = fileSystem.FindFirst(pattern, name);
    if (handle < 0)
        return;
    do
    {
        if (CCompiledScript::IsScriptFile(name))
        {
            CSWDFileInfo info;
            const bool hasId = fileSystem.Lookup(name, info) != nullptr && info.guid;
            // A script file without an id still adds an entry, a default CGuid, so the list has
            // one entry per script file found.
            fileIds.Add(hasId ? info.guid->GetGuid() : CGuid());
        }
    } while (fileSystem.FindNext(handle, name) == 0);
    fileSystem.FindClose(handle);
}
