#include "script/mission/MissionObjectNatives.h"

#include "core/CByte3.h"
#include "core/CShort3.h"
#include "objects/CExpl.h"
#include "objects/CExplosionSequence.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/effects/CSmoke.h"
#include "objects/passive/ArtefactCreation.h"
#include "objects/units/RPGTypeFields.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "world/ObjectGrid.h"

#include <optional>

namespace
{

// Trace tags of the effects these natives build: made on the map, and made only to be cached.
constexpr int32_t CreatedSmokeFireTag = 1674;
constexpr int32_t CreatedSmokeTag = 1678;
constexpr int32_t CreatedExplosionTag = 1690;
constexpr int32_t CachedSmokeFireTag = 1749;
constexpr int32_t CachedSmokeTag = 1753;
constexpr int32_t CachedExplosionTag = 1760;
// Placed objects face one of four ways: the top two bits of the direction.
constexpr int32_t QuarterTurnBits = 0xC0;
constexpr uint16_t EveryPlayer = 0xFFFF;
constexpr int32_t LevelShift = 13;
// The owner CreateArtefact gives: none.
constexpr int32_t NoOwner = -1;

uint32_t HandleOf(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

// The text of a string argument (null for a null or unreadable one), kept for the call.
struct CNarrowArgument
{
    explicit CNarrowArgument(const CGuestText& text) : value(text.Narrow()) {}
    const char* Get() const { return value.has_value() ? value->c_str() : nullptr; }
    std::optional<CStr> value;
};

uint32_t ClassOfType(int32_t typeId)
{
    int32_t moveableKind = 0;
    return GetTypeClassAndScriptBit(typeId, moveableKind);
}

// The centre of a cell on a level, on the ground there.
CShort3 CellCentre(int32_t x, int32_t y, int32_t level)
{
    CShort3 position;
    position.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                  static_cast<uint16_t>(level << LevelShift));
    SnapToSurface(position);
    return position;
}

// A smoke of a type (burning smoke when its class says so) built from its pool; null when the pool is out.
CSmoke* NewSmoke(uint32_t classId, int32_t fireTag, int32_t smokeTag, const CShort3& position)
{
    if (IsA(classId, ClassIds::SmokeFire))
        return new CSmokeFire(fireTag, position);
    return new CSmoke(smokeTag, position);
}

// Smoke and explosions enter the map at a position, seen by every side; explosions mark their cell.
CGeneric* PlaceEffect(C411* effect, int32_t typeId, const CShort3& position, int32_t direction, bool explosion)
{
    if (effect->InitFromType(typeId) == 0)
    {
        effect->Release();
        return nullptr;
    }
    effect->SetPlayerMask(EveryPlayer);
    effect->SetPosition(position, CByte3(static_cast<uint8_t>(direction), 0, 0), CMapObject::PositionEnter);
    if (explosion)
        effect->MarkCellForPassive();
    else
        static_cast<CSmoke*>(effect)->RandomizeFromPos();
    // The map holds it now.
    effect->Release();
    return effect;
}

// A passive object placed at a cell, facing one of four ways; null when the placing was refused.
CGeneric* PlacePassive(CGeneric* object, int32_t x, int32_t y, int32_t level, int32_t direction)
{
    if (auto* zone = dynamic_cast<C2040211*>(object))
    {
        const CParRecord* record = object->GetTypeRecord();
        zone->SetParams(record->GetInt(C2040211::FieldLifetime), record->GetInt(C2040211::FieldRadius));
    }
    object->CreatePos(x, y, level, direction & QuarterTurnBits, 0, 1);
    const bool placed = object->IsPlaced();
    // A placed object is the map's; the last release of one that was refused deletes it.
    object->Release();
    return placed ? object : nullptr;
}

// The object of a type named by the host's script, placed in the host's world; null when nothing was placed.
CGeneric* CreateNamedObject(CAIW* aiw, int32_t x, int32_t y, int32_t level, int32_t direction, const char* typeName)
{
    if (aiw == nullptr || typeName == nullptr)
    {
        ReportScriptErrorS("CreateObject", aiw, typeName);
        return nullptr;
    }
    const int32_t typeId = FindRecordByName(typeName);
    if (typeId == -1)
    {
        ReportScriptErrorS("CreateObject-bad name", aiw, typeName);
        return nullptr;
    }
    const uint32_t classId = ClassOfType(typeId);
    // Units and buildings have natives of their own; spawners are no map objects but start here all the same.
    if (classId == 0 || IsA(classId, ClassIds::Active) ||
        (!IsA(classId, ClassIds::MapObject) && !IsA(classId, ClassIds::ExplosionSequence)))
    {
        ReportScriptErrorS("CreateObject-no unit or building", aiw, typeName);
        return nullptr;
    }
    if (IsA(classId, ClassIds::Passive))
    {
        // Whatever cannot be made (a pool run out) is reported; a refused placing is not.
        CGeneric* object = CreateGameObject(typeId, nullptr, 1, 0);
        if (object == nullptr)
        {
            ReportScriptErrorS("CreateObject", aiw, typeName);
            return nullptr;
        }
        return PlacePassive(object, x, y, level, direction);
    }
    // Like a passive object's placing, the effects refuse a level the map does not have (quietly).
    if (level < 0 || level >= CCellLayers::Levels)
        return nullptr;
    const CShort3 position = CellCentre(x, y, level);
    if (IsA(classId, ClassIds::Smoke) || IsA(classId, ClassIds::Expl))
    {
        const bool explosion = !IsA(classId, ClassIds::Smoke);
        C411* effect = explosion ? static_cast<C411*>(new CExpl(CreatedExplosionTag, position))
                                 : NewSmoke(classId, CreatedSmokeFireTag, CreatedSmokeTag, position);
        if (effect == nullptr)
        {
            ReportScriptErrorS("CreateObject", aiw, typeName);
            return nullptr;
        }
        return PlaceEffect(effect, typeId, position, direction, explosion);
    }
    if (IsA(classId, ClassIds::ExplosionSequence))
    {
        auto* sequence = new CExplosionSequence();
        sequence->Start(typeId, aiw->GetWorld(), position, CByte3(static_cast<uint8_t>(direction), 0, 0), EveryPlayer);
        // The world's list holds a sequence with stages left; a spawner is never handed to the script.
        sequence->Release();
        return nullptr;
    }
    ReportScriptErrorS("CreateObject - not implemented class", aiw, typeName);
    return nullptr;
}

uint32_t CreateObject(uint32_t host, int32_t x, int32_t y, int32_t level, int32_t direction, CGuestText nameText)
{
    const CNarrowArgument name(nameText);
    return HandleOf(CreateNamedObject(CAIW::FromScriptHandle(host), x, y, level, direction, name.Get()));
}

// Makes one object of a type and lets it go again, so that what its set-up loads is in the caches.
void CacheObject(uint32_t host, uint32_t playerHandle, CGuestText nameText)
{
    const CNarrowArgument name(nameText);
    CAIW* aiw = CAIW::FromScriptHandle(host);
    if (aiw == nullptr || name.Get() == nullptr)
    {
        ReportScriptErrorS("CacheObject", aiw, name.Get());
        return;
    }
    const int32_t typeId = FindRecordByName(name.Get());
    if (typeId == -1)
    {
        ReportScriptErrorS("CacheObject-bad name", aiw, name.Get());
        return;
    }
    const uint32_t classId = ClassOfType(typeId);
    if (classId == 0 || !IsA(classId, ClassIds::MapObject))
    {
        ReportScriptErrorS("CacheObject-not storeable", aiw, name.Get());
        return;
    }
    CGeneric* object = nullptr;
    if (IsA(classId, ClassIds::Active))
    {
        CPlayer* player = CScriptHandles::Global().ResolveAs<CPlayer>(playerHandle, ClassIds::Player);
        if (player == nullptr)
        {
            ReportScriptErrorS("CacheObject-no player for active object", aiw, name.Get());
            return;
        }
        object = CreateGameObject(typeId, player, 1, 0);
    }
    else if (IsA(classId, ClassIds::Passive))
        object = CreateGameObject(typeId, nullptr, 1, 0);
    else if (IsA(classId, ClassIds::Smoke) || IsA(classId, ClassIds::Expl))
    {
        const CShort3 nowhere(255, 255, 255);
        C411* effect = IsA(classId, ClassIds::Smoke) ? NewSmoke(classId, CachedSmokeFireTag, CachedSmokeTag, nowhere)
                                                     : static_cast<C411*>(new CExpl(CachedExplosionTag, nowhere));
        if (effect != nullptr)
            effect->InitFromType(typeId);
        object = effect;
    }
    else
        return;
    if (object == nullptr)
    {
        ReportScriptErrorS("CacheObject", aiw, name.Get());
        return;
    }
    object->Release();
}

// Null host or a level other than 0 and 1: reported with the last number the script gave (0 for CreateArtefact).
uint32_t CreateArtefactMember(const char* native, uint32_t host, CGuestText nameText, int32_t x, int32_t y,
                              int32_t level, int32_t value, int32_t reported, int32_t owner, int32_t search)
{
    const CNarrowArgument name(nameText);
    CAIW* aiw = CAIW::FromScriptHandle(host);
    if (aiw == nullptr || (level != 0 && level != 1))
    {
        ReportScriptErrorSIIIII(native, aiw, name.Get(), x, y, level, value, reported);
        return 0;
    }
    return HandleOf(CreateArtefactByName(name.Get(), x, y, level, search, value, owner));
}

uint32_t CreateArtefactSearching(uint32_t host, CGuestText name, int32_t x, int32_t y, int32_t level, int32_t value)
{
    return CreateArtefactMember("CreateArtefact", host, name, x, y, level, value, 0, NoOwner, 1);
}

uint32_t CreateArtefactExact(uint32_t host, CGuestText name, int32_t x, int32_t y, int32_t level, int32_t value)
{
    return CreateArtefactMember("CreateArtefact", host, name, x, y, level, value, 0, NoOwner, 0);
}

// The owner is a player number 0 to 15; anything else makes an artefact of no one.
uint32_t CreateArtefact2Searching(uint32_t host, CGuestText name, int32_t x, int32_t y, int32_t level, int32_t value,
                                  int32_t owner)
{
    return CreateArtefactMember("CreateArtefact2", host, name, x, y, level, value, owner, owner, 1);
}

uint32_t CreateArtefact2Exact(uint32_t host, CGuestText name, int32_t x, int32_t y, int32_t level, int32_t value,
                              int32_t owner)
{
    return CreateArtefactMember("CreateArtefact2", host, name, x, y, level, value, owner, owner, 0);
}

// The first object on the map at a cell and level of the shared space that the test takes; cells outside the
// space have no bucket and hold nothing. The answer carries a reference for the caller.
template <class Test>
CGeneric* FirstInCell(int32_t x, int32_t y, int32_t level, Test&& test)
{
    if (!IsCellInside(x, y))
        return nullptr;
    CGeneric* found = nullptr;
    objectgrid::Walk(x >> 2, y >> 2, (x >> 2) + 1, (y >> 2) + 1, true,
                     [&](CGeneric* object)
                     {
                         const CShort3& at = object->GetPosition();
                         if (found == nullptr && at.GetCellX() == x && at.GetCellY() == y && at.GetLevel() == level &&
                             test(*object))
                         {
                             found = object;
                             found->AddRef();
                         }
                     });
    return found;
}

bool IsMapArtefact(const CGeneric& object)
{
    return IsA(object.GetClassId(), ClassIds::C14040211);
}

int32_t RemoveArtefactNamed(uint32_t host, int32_t x, int32_t y, int32_t level, const char* name)
{
    CAIW* aiw = CAIW::FromScriptHandle(host);
    if (aiw == nullptr)
    {
        ReportScriptError0("RemoveArtefact", nullptr);
        return 0;
    }
    int32_t typeId = -1;
    if (name != nullptr)
    {
        typeId = FindRecordByName(name);
        // A misspelt name takes an artefact of any type.
        if (typeId == -1)
            ReportScriptErrorS("RemoveArtefact - bad artefact name ", aiw, name);
    }
    CGeneric* artefact = FirstInCell(x, y, level,
                                     [&](const CGeneric& object) {
                                         return IsMapArtefact(object) && (typeId == -1 || object.GetTypeId() == typeId);
                                     });
    if (artefact == nullptr)
    {
        ReportScriptError3("RemoveArtefact - no artefact in point ", aiw, x, y, level);
        return 0;
    }
    artefact->UnregisterNet(0);
    artefact->Release();
    return 1;
}

int32_t RemoveArtefactOfName(uint32_t host, int32_t x, int32_t y, int32_t level, CGuestText nameText)
{
    const CNarrowArgument name(nameText);
    return RemoveArtefactNamed(host, x, y, level, name.Get());
}

int32_t RemoveAnyArtefact(uint32_t host, int32_t x, int32_t y, int32_t level)
{
    return RemoveArtefactNamed(host, x, y, level, nullptr);
}

uint32_t GetArtefactFromPoint(uint32_t host, int32_t x, int32_t y, int32_t level)
{
    if (CAIW::FromScriptHandle(host) == nullptr)
    {
        ReportScriptError0("GetArtefactFromPoint", nullptr);
        return 0;
    }
    CGeneric* artefact = FirstInCell(x, y, level, IsMapArtefact);
    if (artefact == nullptr)
        return 0;
    // The world keeps it.
    const uint32_t handle = HandleOf(artefact);
    artefact->Release();
    return handle;
}

// The price class of a traded artefact type (lying on the map or a holder).
int32_t GetCostCategory(uint32_t host, CGuestText nameText)
{
    const CNarrowArgument name(nameText);
    CAIW* aiw = CAIW::FromScriptHandle(host);
    if (aiw == nullptr || name.Get() == nullptr)
    {
        ReportScriptErrorS("GetCostCategory", aiw, name.Get());
        return 0;
    }
    const int32_t typeId = FindRecordByName(name.Get());
    if (typeId == -1)
    {
        ReportScriptErrorS("GetCostCategory-bad name", aiw, name.Get());
        return 0;
    }
    const uint32_t classId = ClassOfType(typeId);
    if (classId == 0 || (!IsA(classId, ClassIds::C14040211) && !IsA(classId, ClassIds::ArtefactHolder)))
    {
        ReportScriptErrorS("GetCostCategory-bad class", aiw, name.Get());
        return 0;
    }
    return GetParamRecord(typeId)->GetInt(TradedItemFields::PriceClass);
}

// Later loads of the host's world make objects of the first type as the second, or leave them out without one.
void ReplaceLoadObject(uint32_t host, CGuestText nameText, CGuestText replacementText)
{
    const CNarrowArgument name(nameText);
    const CNarrowArgument replacement(replacementText);
    CAIW* aiw = CAIW::FromScriptHandle(host);
    const int32_t typeId = name.Get() != nullptr ? FindRecordByName(name.Get()) : -1;
    const int32_t replacementId = replacement.Get() != nullptr ? FindRecordByName(replacement.Get()) : -1;
    if (aiw == nullptr || aiw->GetWorld() == nullptr || typeId == -1 ||
        (replacement.Get() != nullptr && replacementId == -1))
    {
        ReportScriptErrorS("ReplaceLoadObject", aiw, name.Get());
        return;
    }
    aiw->GetWorld()->SetTypeReplacement(typeId, replacementId);
}

// The two members of a pair with the same parameters: the first made searches, the second places exactly.
template <auto Searching, auto Exact>
void BindPair(CNativeTable& table, const char* name, const char* parameters)
{
    BindNative<Searching>(table, table.Find("ScriptMission", name, parameters, 0));
    BindNative<Exact>(table, table.Find("ScriptMission", name, parameters, 1));
}

} // namespace

void BindMissionObjectNatives(CNativeTable& table)
{
    constexpr const char* Mission = "ScriptMission";
    BindNative<&CreateObject>(table, Mission, "CreateObject", "int,int,int,int,string");
    BindNative<&CacheObject>(table, Mission, "CacheObject", "ScriptPlayer,string");
    BindPair<&CreateArtefactSearching, &CreateArtefactExact>(table, "CreateArtefact", "string,int,int,int,int");
    BindPair<&CreateArtefact2Searching, &CreateArtefact2Exact>(table, "CreateArtefact2", "string,int,int,int,int,int");
    BindNative<&RemoveArtefactOfName>(table, Mission, "RemoveArtefact", "int,int,int,string");
    BindNative<&RemoveAnyArtefact>(table, Mission, "RemoveArtefact", "int,int,int");
    BindNative<&GetArtefactFromPoint>(table, Mission, "GetArtefactFromPoint", "int,int,int");
    BindNative<&GetCostCategory>(table, Mission, "GetCostCategory", "string");
    BindNative<&ReplaceLoadObject>(table, Mission, "ReplaceLoadObject", "string,string");
}

CGeneric* CreateMissionObject(CAIW* host, int32_t x, int32_t y, int32_t level, int32_t direction,
                              const char* typeName)
{
    return CreateNamedObject(host, x, y, level, direction, typeName);
}
