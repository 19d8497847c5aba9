/*
 * Lets a script count, pick, hand over and create a player's buildings and units. Each native
 * turns the script's handle into a player, then either walks one of that player's lists through
 * ForEachListed or visits a map area with an SAreaFilter, which counts matches or collects them.
 * Hand-overs gather counted references first and change owners afterwards. Creation makes the
 * object, finds or checks a place, and ends in PutOnMap, which gives up the creator's reference
 * and returns a script handle. CreateUnitWithEquipment stands outside the namespace, so code
 * elsewhere can build an equipped unit without placing it.
 */
#include "script/natives/PlayerObjectNatives.h"

#include "core/CRefPtr.h"
#include "core/CStr.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/FreePlaceSearch.h"
#include "objects/ObjectCreation.h"
#include "objects/ObjectLines.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CRPGUnit.h"
#include "players/CPlayer.h"
#include "players/MapAreas.h"
#include "players/PlayerObjectList.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

#include <optional>
#include <vector>

// The natives live in a namespace of their own: the folder's files share one translation unit in unity builds.
namespace playerobjectnatives
{

// The script class under which each native here is registered; BindPlayerObjectNatives passes it
// with every entry.
constexpr const char* Player = "ScriptPlayer";
// Building kinds counted apart: wall segments are left out of the plain count, construction sites have a list of
// their own.
constexpr int32_t WallKind = CBuilding::KindWall;
constexpr int32_t SiteKind = CBuilding::KindSite;
// A building's direction byte keeps only its top two bits: one of four directions.
constexpr int32_t BuildingDirectionMask = 0xC0;
constexpr int32_t BuildingDirectionShift = 6;

// Gives null when the handle does not lead to a player, so each native has to test the result
// before using it.
static CPlayer* PlayerOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
}

// Maps a null object to handle 0, the same value the natives return when they have nothing to
// give, so callers can pass a failed search straight through.
static uint32_t HandleOf(CGeneric* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

// A text argument, null for a null or unreadable address.
class CNarrowArgument
{
public:
    // The narrowed text is kept in the member because Get() hands out a pointer into it. The
    // argument object must therefore be a named local that outlives every use of that pointer.
    explicit CNarrowArgument(const CGuestText& text) : m_text(text.Narrow()) {}
    const char* Get() const { return m_text.has_value() ? m_text->c_str() : nullptr; }

private:
    std::optional<CStr> m_text;
};

// Accepts null, so callers can test a list entry or a lookup result without a check of their own.
static bool IsLiving(const CGeneric* object)
{
    return object != nullptr && object->IsActive();
}

// The cast also takes a null pointer, so null and objects that are not buildings both give -1
// instead of needing a separate test.
static int32_t KindOf(const CGeneric* object)
{
    const auto* building = dynamic_cast<const CBuilding*>(object);
    return building != nullptr ? building->GetKind() : -1;
}

// Every linked object of one of the player's lists, unlinked entries dropped on the way.
template <class Visit>
void ForEachListed(CPlayerUnitList*& holder, Visit&& visit)
{
    // The holder is a reference to the player's own list pointer, so pruning acts on the real
    // list. Pointer and size are read again on each step, which ends the loop properly if the list
    // shrinks or goes away. A visit that removes entries could still make the walk pass over some,
    // so visits here only count, pick or collect.
    PruneUnlinked(holder);
    for (int32_t i = 0; holder != nullptr && i < holder->GetSize(); ++i)
        visit((*holder)[i]);
}

// ---- Counting and picking ----

static int32_t CountBuildingsBut(CPlayer& player, int32_t skippedKind)
{
    // Walks only the player's general building list; the separate list of construction sites is
    // not added in.
    int32_t count = 0;
    ForEachListed(*player.GetBuildings(), [&](CGeneric* building) {
        if (KindOf(building) != skippedKind)
            ++count;
    });
    return count;
}

static int32_t GetNumberOfBuildings(uint32_t self)
{
    CPlayer* player = PlayerOf(self);
    if (player == nullptr)
    {
        ReportScriptError0("GetNumberOfBuildings", nullptr);
        return 0;
    }
    return CountBuildingsBut(*player, WallKind);
}

static int32_t GetNumberOfBuildingsOfKind(uint32_t self, int32_t kind)
{
    CPlayer* player = PlayerOf(self);
    if (player == nullptr)
    {
        ReportScriptError("GetNumberOfBuildings", nullptr, kind);
        return 0;
    }
    // The script's number is compared as it is, so a kind that no listed building has simply gives
    // 0. Walls are counted here when their kind is asked for, unlike in the count without
    // arguments.
    int32_t count = 0;
    ForEachListed(*player->GetBuildings(), [&](CGeneric* building) {
        if (KindOf(building) == kind)
            ++count;
    });
    return count;
}

// Every building of the named type's category counts, whatever its type within it.
static int32_t GetNumberOfBuildingsOfType(uint32_t self, CGuestText nameText)
{
    const CNarrowArgument name(nameText);
    CPlayer* player = PlayerOf(self);
    if (player == nullptr || name.Get() == nullptr)
    {
        ReportScriptErrorS("GetNumberOfBuildings", player, name.Get());
        return 0;
    }
    const int32_t typeId = FindRecordByName(name.Get());
    // An unknown name has its own report label, which tells it apart from a missing player or an
    // unreadable text.
    if (typeId == -1)
    {
        ReportScriptErrorS("GetNumberOfBuildings-bad ID", player, name.Get());
        return 0;
    }
    // The category is the upper 16 bits of a type id. For example, 0x00030005 and 0x00030009 both
    // give 3 and count together, while 0x00040005 gives 4 and does not. The unsigned cast makes
    // the shift fill with zeros, and both sides of the comparison must use it.
    const auto category = static_cast<uint32_t>(typeId) >> 16;
    int32_t count = 0;
    ForEachListed(*player->GetBuildings(), [&](CGeneric* building) {
        if (static_cast<uint32_t>(building->GetTypeId()) >> 16 == category)
            ++count;
    });
    return count;
}

// What an area visit of the player's objects counts or collects: the objects of a class, buildings of the kinds
// counted.
struct SAreaFilter
{
    // Class that an object must belong to, tested with IsA, so it must be set for the filter to be
    // of use.
    uint32_t classMask = 0;
    // When true, walls and construction sites are refused after the class test; when false, the
    // class alone decides.
    bool buildingKinds = false;
    int32_t count = 0;
    // Null when only the count is wanted. Otherwise each accepted object is appended as a counted
    // reference, which keeps it alive after the visit; the vector belongs to the caller.
    std::vector<CRefPtr<CGeneric>>* collected = nullptr;

    bool Takes(CGeneric* object) const
    {
        // The class test comes first because the kind is only meaningful for buildings; null
        // entries are refused here too, so the visitor needs no check.
        if (object == nullptr || !IsA(object->GetClassId(), classMask))
            return false;
        if (!buildingKinds)
            return true;
        const int32_t kind = KindOf(object);
        return kind != WallKind && kind != SiteKind;
    }
};

// Callback for ForEachObjectInArea. The integer parameter carries the address of the caller's
// SAreaFilter, so it must be called with exactly that type behind it.
static void VisitAreaObjects(const CRefArray& objects, uintptr_t param)
{
    auto& filter = *reinterpret_cast<SAreaFilter*>(param);
    for (CRefObject* entry : objects)
    {
        auto* object = static_cast<CGeneric*>(entry);
        if (!filter.Takes(object))
            continue;
        // The count is added to rather than set, so objects delivered over several calls add up in
        // the same filter.
        ++filter.count;
        if (filter.collected != nullptr)
            filter.collected->emplace_back(object);
    }
}

// The player's objects on the level within the radius of the cell that pass the filter.
static void VisitPlayerArea(CPlayer& player, int32_t x, int32_t y, int32_t level, int32_t radius, SAreaFilter& filter)
{
    // The filter travels as an integer and lives on the native's stack. Callers read its count or
    // collected objects as soon as this returns, so the visit has to be complete by then.
    ForEachObjectInArea(player.GetWorld(), player.GetIff(), x, y, level, radius, reinterpret_cast<uintptr_t>(&filter),
                        &VisitAreaObjects);
}

static int32_t GetNumberOfBuildingsInArea(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    CPlayer* player = PlayerOf(self);
    if (player == nullptr)
    {
        ReportScriptError4("GetNumberOfBuildings", nullptr, x, y, level, radius);
        return 0;
    }
    // With buildingKinds on, both walls and construction sites are left out of the area count.
    SAreaFilter filter{ClassIds::Building, true};
    VisitPlayerArea(*player, x, y, level, radius, filter);
    return filter.count;
}

static int32_t GetNumberOfUnits(uint32_t self)
{
    CPlayer* player = PlayerOf(self);
    if (player == nullptr)
    {
        ReportScriptError0("GetNumberOfUnits", nullptr);
        return 0;
    }
    int32_t count = 0;
    ForEachListed(*player->GetUnits(), [&](CGeneric* unit) {
        // The unit list can hold units that are linked but no longer active; those are passed
        // over.
        if (IsLiving(unit))
            ++count;
    });
    return count;
}

static int32_t GetNumberOfUnitsOfType(uint32_t self, CGuestText nameText)
{
    const CNarrowArgument name(nameText);
    CPlayer* player = PlayerOf(self);
    if (player == nullptr || name.Get() == nullptr)
    {
        ReportScriptError0("GetNumberOfUnits", player);
        return 0;
    }
    const int32_t typeId = FindRecordByName(name.Get());
    if (typeId == -1)
    {
        ReportScriptErrorS("GetNumberOfUnits-bad ID", player, name.Get());
        return 0;
    }
    int32_t count = 0;
    ForEachListed(*player->GetUnits(), [&](CGeneric* unit) {
        // Units must match the full type id, whereas the building count by name accepts the whole
        // category.
        if (IsLiving(unit) && unit->GetTypeId() == typeId)
            ++count;
    });
    return count;
}

static int32_t GetNumberOfUnitsInArea(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    CPlayer* player = PlayerOf(self);
    if (player == nullptr)
    {
        ReportScriptError4("GetNumberOfUnits", nullptr, x, y, level, radius);
        return 0;
    }
    // Any class derived from Moveable passes; the kind test is for buildings and stays off.
    SAreaFilter filter{ClassIds::Moveable, false};
    VisitPlayerArea(*player, x, y, level, radius, filter);
    return filter.count;
}

// The index-th living unit of the list, counting living units only.
static uint32_t GetUnit(uint32_t self, int32_t index)
{
    CPlayer* player = PlayerOf(self);
    if (player == nullptr)
    {
        ReportScriptError("GetUnit", nullptr, index);
        return 0;
    }
    // The walk cannot be stopped early, so the test on found keeps the first match and blocks
    // later ones. The counter moves on only for living units: with living A, inactive B and living
    // C, index 1 compares 0 at A, skips B and returns C at 1. A negative index or one past the
    // last living unit yields 0 without a report. An index holds only while the list stays
    // unchanged.
    CGeneric* found = nullptr;
    int32_t living = 0;
    ForEachListed(*player->GetUnits(), [&](CGeneric* unit) {
        if (found == nullptr && IsLiving(unit) && living++ == index)
            found = unit;
    });
    return HandleOf(found);
}

// ---- Handing over ----

// Each object goes to the other player, in order; handing over takes it out of the giver's lists, so the objects
// are collected before the first goes.
static void HandOver(const std::vector<CRefPtr<CGeneric>>& objects, CPlayer& other)
{
    // The vector's references keep each object alive through its change of owner, even after the
    // giver's lists have let go of it. Objects that are not CActive have no owner change and are
    // skipped.
    for (const CRefPtr<CGeneric>& object : objects)
    {
        if (auto* active = dynamic_cast<CActive*>(object.Get()))
            active->ChangeOwner(&other);
    }
}

// Appends without clearing, so several lists can be gathered into one vector and keep their order.
// Every linked object is taken, active or not.
static void CollectListed(CPlayerUnitList*& holder, std::vector<CRefPtr<CGeneric>>& collected)
{
    ForEachListed(holder, [&](CGeneric* object) { collected.emplace_back(object); });
}

// Resolves the giver and the receiver; a missing one is reported under the native's name and nothing is handed.
static bool ResolveGiverAndReceiver(const char* name, uint32_t self, uint32_t otherHandle, CPlayer*& player,
                                    CPlayer*& other)
{
    // Both are resolved before either is tested, so the report can show which of the two was
    // missing.
    player = PlayerOf(self);
    other = PlayerOf(otherHandle);
    if (player != nullptr && other != nullptr)
        return true;
    ReportScriptErrorP(name, player, other);
    return false;
}

static void GiveAllUnitsTo(uint32_t self, uint32_t otherHandle)
{
    CPlayer* player = nullptr;
    CPlayer* other = nullptr;
    if (!ResolveGiverAndReceiver("GiveAllUnitsTo", self, otherHandle, player, other))
        return;
    std::vector<CRefPtr<CGeneric>> units;
    // No test for living units is made here, so more units may change hands than GetNumberOfUnits
    // counts.
    CollectListed(*player->GetUnits(), units);
    HandOver(units, *other);
}

static void GiveAllUnitsInAreaTo(uint32_t self, uint32_t otherHandle, int32_t x, int32_t y, int32_t level,
                                 int32_t radius)
{
    CPlayer* player = nullptr;
    CPlayer* other = nullptr;
    if (!ResolveGiverAndReceiver("GiveAllUnitsTo", self, otherHandle, player, other))
        return;
    std::vector<CRefPtr<CGeneric>> units;
    // Passing the vector turns the counting filter into a collecting one. The owners change only
    // after the area visit has ended, so the visit never runs over objects that are being moved
    // between players.
    SAreaFilter filter{ClassIds::Moveable, false, 0, &units};
    VisitPlayerArea(*player, x, y, level, radius, filter);
    HandOver(units, *other);
}

// The construction sites go last: their list is walked after the other buildings'.
static void GiveAllBuildingsTo(uint32_t self, uint32_t otherHandle)
{
    CPlayer* player = nullptr;
    CPlayer* other = nullptr;
    if (!ResolveGiverAndReceiver("GiveAllBuildingsTo", self, otherHandle, player, other))
        return;
    std::vector<CRefPtr<CGeneric>> buildings;
    CollectListed(*player->GetBuildings(), buildings);
    CollectListed(*player->GetBuildingsOfKind7(), buildings);
    HandOver(buildings, *other);
}

static void GiveAllBuildingsInAreaTo(uint32_t self, uint32_t otherHandle, int32_t x, int32_t y, int32_t level,
                                     int32_t radius)
{
    CPlayer* player = nullptr;
    CPlayer* other = nullptr;
    if (!ResolveGiverAndReceiver("GiveAllBuildingsTo", self, otherHandle, player, other))
        return;
    std::vector<CRefPtr<CGeneric>> buildings;
    // The kind test is off, so walls and construction sites within the radius are handed over as
    // well, although the area count leaves them out.
    SAreaFilter filter{ClassIds::Building, false, 0, &buildings};
    VisitPlayerArea(*player, x, y, level, radius, filter);
    HandOver(buildings, *other);
}

static void GiveTo(uint32_t self, uint32_t otherHandle, uint32_t objectHandle)
{
    CPlayer* player = PlayerOf(self);
    CPlayer* other = PlayerOf(otherHandle);
    // Resolving against the Active class is what makes the CActive pointer valid for ChangeOwner;
    // a handle to any other kind of object ends in the report below.
    auto* object = CScriptHandles::Global().ResolveAs<CActive>(objectHandle, ClassIds::Active);
    if (player == nullptr || other == nullptr || object == nullptr)
    {
        // The object as the script passed it, active or not.
        ReportScriptErrorPP("GiveTo", player, other, CScriptHandles::Global().Resolve(objectHandle, 0));
        return;
    }
    object->ChangeOwner(other);
}

// ---- Creating ----

// Puts a new object on the map at a cell, registered; the map holds it from then on. Its handle, or 0 (the object
// released) when it did not end up on the map.
static uint32_t PutOnMap(CGeneric* object, int32_t x, int32_t y, int32_t level, int32_t direction)
{
    // Takes over the caller's reference: it is released on success and on failure alike, so
    // callers must neither use nor release the object after this call.
    if (!PlaceObjectAtCell(*object, x, y, level, direction, 0, 1))
    {
        object->Release();
        return 0;
    }
    // The handle is taken while this reference is still held; after the release the pointer may no
    // longer be used.
    const uint32_t handle = HandleOf(object);
    object->Release();
    return handle;
}

// Common path of the three CreateUnit forms: build the unit with its equipment, look for a free
// cell, then place it. Until PutOnMap is called this function owns the unit, so each early exit
// after creation has to release it.
static uint32_t CreateUnit(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t angle, CGuestText typeText,
                           const char* const (&equipment)[CreatedUnitEquipment])
{
    const CNarrowArgument type(typeText);
    CPlayer* player = PlayerOf(self);
    // A missing player, an unreadable or unknown type and refused equipment all come back as null,
    // so they share the one report below.
    CGeneric* unit = CreateUnitWithEquipment(player, type.Get(), equipment);
    if (unit == nullptr)
    {
        ReportScriptErrorS("CreateUnit - bad object name", player, type.Get());
        return 0;
    }
    // The search needs the finished unit, which is why creation comes first. It writes the cell it
    // found here, so the unit may end up beside the requested cell rather than on it.
    int32_t cellX = 0;
    int32_t cellY = 0;
    if (FindFreePlaceNear(player->GetWorld(), unit, x, y, level, cellX, cellY) == 0)
    {
        ReportScriptErrorS("CreateUnit - bad place", player, type.Get());
        unit->Release();
        return 0;
    }
    // Only the low byte of the angle is kept, so a script value wraps around: 256 becomes 0 and
    // -64 becomes 192.
    return PutOnMap(unit, cellX, cellY, level, angle & 0xFF);
}

static uint32_t CreateUnit5(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t angle, CGuestText type)
{
    // Every slot is null, which CreateUnitWithEquipment reads as nothing to add.
    const char* const none[CreatedUnitEquipment] = {};
    return CreateUnit(self, x, y, level, angle, type, none);
}

static uint32_t CreateUnit6(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t angle, CGuestText type,
                            CGuestText item)
{
    const CNarrowArgument name(item);
    // The slots after the first are filled with null and skipped. A null or unreadable item is
    // also skipped, so the unit appears without it, while a readable but unknown name refuses the
    // whole unit.
    const char* const equipment[CreatedUnitEquipment] = {name.Get()};
    return CreateUnit(self, x, y, level, angle, type, equipment);
}

static uint32_t CreateUnit13(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t angle, CGuestText type,
                             CGuestText e1, CGuestText e2, CGuestText e3, CGuestText e4, CGuestText e5, CGuestText e6,
                             CGuestText e7, CGuestText e8)
{
    // These objects own the texts that the pointer array below refers to, so they must stay in
    // scope until CreateUnit returns. CNarrowArgument has no default constructor, so this compiles
    // only while CreatedUnitEquipment is eight; changing that constant means changing this form
    // and its binding.
    const CNarrowArgument names[CreatedUnitEquipment] = {CNarrowArgument(e1), CNarrowArgument(e2), CNarrowArgument(e3),
                                                         CNarrowArgument(e4), CNarrowArgument(e5), CNarrowArgument(e6),
                                                         CNarrowArgument(e7), CNarrowArgument(e8)};
    const char* const equipment[CreatedUnitEquipment] = {names[0].Get(), names[1].Get(), names[2].Get(),
                                                         names[3].Get(), names[4].Get(), names[5].Get(),
                                                         names[6].Get(), names[7].Get()};
    return CreateUnit(self, x, y, level, angle, type, equipment);
}

// The player's own role-playing character, while the player is still in the game.
static uint32_t CreateRPGCharacter(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t angle)
{
    CPlayer* player = PlayerOf(self);
    if (player == nullptr || player->IsInPlay() == 0)
    {
        ReportScriptError3("CreateRPGCharacter", player, x, y, level);
        return 0;
    }
    // The unit comes from the player alone, so unlike CreateUnit no type or equipment is named.
    // The steps after it are the same: search, release on failure, or pass to PutOnMap.
    CGeneric* unit = CreatePlayerRPGUnit(player);
    if (unit == nullptr)
    {
        ReportScriptError0("CreateRPGCharacter - failed", player);
        return 0;
    }
    int32_t cellX = 0;
    int32_t cellY = 0;
    if (FindFreePlaceNear(player->GetWorld(), unit, x, y, level, cellX, cellY) == 0)
    {
        ReportScriptError0("CreateRPGCharacter - bad place", player);
        unit->Release();
        return 0;
    }
    return PutOnMap(unit, cellX, cellY, level, angle & 0xFF);
}

// A building exactly where the script says, or nothing: there is no search, and no failure is reported.
static uint32_t CreateBuilding(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t angle, CGuestText typeText)
{
    const CNarrowArgument type(typeText);
    CPlayer* player = PlayerOf(self);
    if (player == nullptr || type.Get() == nullptr)
        return 0;
    const int32_t typeId = FindRecordByName(type.Get());
    const CParRecord* record = typeId == -1 ? nullptr : CParamDatabase::Instance().GetRecord(typeId);
    // The type's record is checked before anything is made, so an unknown name, a type that is not
    // a building or a construction site leaves no object to clean up.
    if (record == nullptr ||
        !IsA(static_cast<uint32_t>(record->GetIntOr(CGeneric::FieldClassId, 0)), ClassIds::Building) ||
        record->GetIntOr(BuildingTypeFields::Kind, 0) == SiteKind)
        return 0;
    CGeneric* made = CreateGameObject(typeId, player, 1, 0);
    auto* building = dynamic_cast<CBuilding*>(made);
    if (building == nullptr)
    {
        // An object that was made but is not a CBuilding still carries a reference, which has to
        // be given back before leaving.
        if (made != nullptr)
            made->Release();
        return 0;
    }
    // Needed only as an output of CanPlaceAt; the value is not used afterwards.
    int32_t height = 0;
    // The check takes the direction as a number from 0 to 3, while PutOnMap takes the masked byte.
    // An angle of 0x9A is masked to 0x80, giving direction 2 here and 0x80 below. Both must come
    // from the same mask, or the building would be tested in one direction and placed in another.
    if (building->CanPlaceAt(x, y, level, (angle & BuildingDirectionMask) >> BuildingDirectionShift, 0, height) == 0)
    {
        building->Release();
        return 0;
    }
    return PutOnMap(building, x, y, level, angle & BuildingDirectionMask);
}

} // namespace playerobjectnatives

// Returns a unit that is not yet on the map, with a reference the caller must release or pass on.
// It is all or nothing: null comes back if the player, the type or any named item fails.
CGeneric* CreateUnitWithEquipment(CPlayer* player, const char* typeName,
                                  const char* const (&equipment)[CreatedUnitEquipment])
{
    if (player == nullptr || typeName == nullptr)
        return nullptr;
    const int32_t typeId = FindRecordByName(typeName);
    if (typeId == -1)
        return nullptr;
    CGeneric* unit = CreateGameObject(typeId, player, 1, 0);
    if (unit == nullptr)
        return nullptr;
    // A failed cast does not refuse the unit by itself; it matters only once an item is named,
    // since only a CActive can take equipment.
    auto* active = dynamic_cast<CActive*>(unit);
    for (const char* name : equipment)
    {
        if (name == nullptr)
            continue;
        const int32_t itemId = FindRecordByName(name);
        // Each item is checked after the earlier ones have been added, so the order of the names
        // can decide whether a later one is accepted.
        if (itemId == -1 || active == nullptr || active->CanTakeEquipment(itemId, 0) == 0)
        {
            // Drops the unit together with the items already added, so no partly equipped unit
            // reaches the caller.
            unit->Release();
            return nullptr;
        }
        active->AddEquipmentFromTypeNoOut(itemId, 0, 1, 0, 1);
    }
    return unit;
}

void BindPlayerObjectNatives(CNativeTable& table)
{
    using namespace playerobjectnatives;
    // Natives that share a script name are told apart by the argument list in the last string. It
    // leaves out the player's own handle and must match the function's remaining parameters in
    // number, order and type.
    BindNative<&GetNumberOfBuildings>(table, Player, "GetNumberOfBuildings", "");
    BindNative<&GetNumberOfBuildingsOfKind>(table, Player, "GetNumberOfBuildings", "int");
    BindNative<&GetNumberOfBuildingsOfType>(table, Player, "GetNumberOfBuildings", "string");
    BindNative<&GetNumberOfBuildingsInArea>(table, Player, "GetNumberOfBuildings", "int,int,int,int");
    BindNative<&GetNumberOfUnits>(table, Player, "GetNumberOfUnits", "");
    BindNative<&GetNumberOfUnitsOfType>(table, Player, "GetNumberOfUnits", "string");
    BindNative<&GetNumberOfUnitsInArea>(table, Player, "GetNumberOfUnits", "int,int,int,int");
    BindNative<&GetUnit>(table, Player, "GetUnit", "int");
    BindNative<&GiveAllUnitsTo>(table, Player, "GiveAllUnitsTo", "ScriptPlayer");
    BindNative<&GiveAllUnitsInAreaTo>(table, Player, "GiveAllUnitsTo", "ScriptPlayer,int,int,int,int");
    BindNative<&GiveAllBuildingsTo>(table, Player, "GiveAllBuildingsTo", "ScriptPlayer");
    BindNative<&GiveAllBuildingsInAreaTo>(table, Player, "GiveAllBuildingsTo", "ScriptPlayer,int,int,int,int");
    BindNative<&GiveTo>(table, Player, "GiveTo", "ScriptPlayer,ScriptUnit");
    BindNative<&CreateUnit5>(table, Player, "CreateUnit", "int,int,int,int,string");
    BindNative<&CreateUnit6>(table, Player, "CreateUnit", "int,int,int,int,string,string");
    // Thirteen arguments: four integers, then nine strings, the unit type followed by its eight
    // items.
    BindNative<&CreateUnit13>(table, Player, "CreateUnit",
                              "int,int,int,int,string,string,string,string,string,string,string,string,string");
    BindNative<&CreateRPGCharacter>(table, Player, "CreateRPGCharacter", "int,int,int,int");
    BindNative<&CreateBuilding>(table, Player, "CreateBuilding", "int,int,int,int,string");
}
