// The side's production groups: which buildings house which units, which building makes the next ordered unit,
// the orders themselves (commands 348 and 349) and the automatic commands of new units.
#include "ai/CAIPlayer.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace
{

// The only command number a type can take automatically.
constexpr int32_t AutomaticCommand = 21;
// IsMoveable tests class ids against this value; units of other classes are counted towards limits
// but do not join a production group.
constexpr uint32_t MoveableClass = 0x300111;

// A record the caller already holds wins over a lookup by type. Without one, a negative type gives
// null, so callers must be ready for a missing record.
const CParRecord* RecordOf(int32_t typeId, const CParRecord* record = nullptr)
{
    if (record != nullptr)
        return record;
    return typeId < 0 ? nullptr : CParamDatabase::Instance().GetRecord(typeId);
}

// Building types with the same ProductionGroup value share one group. A null record or an absent
// field gives key 0, so all such types fall together under that key.
int32_t GroupKeyOf(const CParRecord* record)
{
    return record != nullptr ? record->GetIntOr(BuildingTypeFields::ProductionGroup, 0) : 0;
}

CBuilding* AsBuilding(CGeneric* object)
{
    return dynamic_cast<CBuilding*>(object);
}

// A null building counts as having no room. The fill loops rely on this to pass over listed
// objects that are not a CBuilding.
bool HasRoomFor(CBuilding* building, int32_t unitsPerBuilding)
{
    return building != nullptr && building->GetUnitCount() < unitsPerBuilding;
}

// Compares by pointer identity and returns the first index, or -1. It also serves as the duplicate
// check before objects are added to a list.
int32_t IndexIn(const CPlayerUnitList& list, const CGeneric* object)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        if (list[i] == object)
            return i;
    }
    return -1;
}

void Attach(CBuilding* building, CGeneric* unit)
{
    building->AddUnit(unit);
}

bool IsMoveable(const CGeneric* unit)
{
    return unit != nullptr && IsA(unit->GetClassId(), MoveableClass);
}

} // namespace

// Attachment is stored only in the buildings' own unit lists, so it is found by searching them. A
// unit that has already left this group's unit list can therefore still be traced to its building,
// which RemoveUnit depends on.
CGeneric* CPlayerProductionGroup::AttachedBuildingOf(CGeneric* unit) const
{
    for (CGeneric* object : buildings)
    {
        CBuilding* building = AsBuilding(object);
        if (building != nullptr && IndexIn(building->GetUnitList(), unit) >= 0)
            return building;
    }
    return nullptr;
}

// Gives free places in one building to units that have none, in list order from index first; a
// negative first means 0. It stops when the building is full or the units run out.
void CPlayerProductionGroup::FillBuilding(CGeneric* object, int32_t first)
{
    CBuilding* building = AsBuilding(object);
    for (int32_t i = first < 0 ? 0 : first; i < units.GetSize() && HasRoomFor(building, unitsPerBuilding); ++i)
    {
        // A unit already held by one of the group's buildings is skipped, so it never takes a
        // second place.
        if (AttachedBuildingOf(units[i]) == nullptr)
            Attach(building, units[i]);
    }
}

// Spreads units over the buildings in list order. With two empty buildings, a limit of 2 and five
// units, units 0 and 1 go to the first building, 2 and 3 to the second, and unit 4 stays in the
// group unattached.
void CPlayerProductionGroup::FillBuildings(int32_t first)
{
    // The index is shared by all the buildings: when one is full, the next carries on with the
    // unit that did not fit instead of starting again.
    int32_t at = first < 0 ? 0 : first;
    for (CGeneric* object : buildings)
    {
        CBuilding* building = AsBuilding(object);
        for (; at < units.GetSize() && HasRoomFor(building, unitsPerBuilding); ++at)
        {
            if (AttachedBuildingOf(units[at]) == nullptr)
                Attach(building, units[at]);
        }
    }
}

void CPlayerProductionGroup::AddBuilding(CGeneric* building)
{
    if (building == nullptr || IndexIn(buildings, building) >= 0)
        return;
    // Taken before the new building is counted, so it tells whether the old buildings were too few
    // for the units, places reserved by orders included. Only then is there a reason to scan for
    // units to attach.
    const bool unattachedLeft = Capacity() < unitCount;
    ++buildingCount;
    // The group's list holds its own reference to the building, so one is added before the object
    // is stored.
    building->AddRef();
    buildings.Add(building);
    if (unattachedLeft)
        FillBuilding(building, 0);
}

// Takes the building out of the group and offers its units to the remaining buildings in list
// order. Units that find no room stay in the group's unit list unattached, and a later
// FillBuilding can pick them up.
void CPlayerProductionGroup::RemoveBuilding(CGeneric* object)
{
    const int32_t at = IndexIn(buildings, object);
    if (at < 0)
        return;
    // Keeps the object alive after its removal from the list, because its unit list is still read
    // below; the Release at the end matches this.
    object->AddRef();
    --buildingCount;
    buildings.RemoveAt(at);
    CBuilding* removed = AsBuilding(object);
    CPlayerUnitList freed;
    if (removed != nullptr)
    {
        // The freed units are held here while they change buildings.
        for (CGeneric* unit : removed->GetUnitList())
        {
            if (unit == nullptr)
                continue;
            unit->AddRef();
            freed.Add(unit);
        }
        // Emptied before the units are handed on, so that no unit is listed in both its old and
        // its new building.
        removed->GetUnitList().SetSize(0, -1, 1);
    }
    int32_t next = 0;
    for (CGeneric* other : buildings)
    {
        CBuilding* building = AsBuilding(other);
        // The index into the freed units runs on across the buildings, so each freed unit is tried
        // once, in its old order.
        while (next < freed.GetSize() && HasRoomFor(building, unitsPerBuilding))
        {
            CGeneric* unit = freed[next++];
            // A unit is attached only if it still belongs to this group and has not already got a
            // place in another of its buildings.
            if (AttachedBuildingOf(unit) == nullptr && IndexIn(units, unit) >= 0)
                Attach(building, unit);
        }
    }
    object->Release();
}

// Adds a unit that no order has reserved a place for, so the unit count grows here. The preferred
// building is used only if it belongs to this group and has room; otherwise the first building
// with room takes the unit.
void CPlayerProductionGroup::AddUnit(CGeneric* unit, CGeneric* preferred)
{
    if (unit == nullptr || IndexIn(units, unit) >= 0)
        return;
    ++unitCount;
    unit->AddRef();
    units.Add(unit);
    CBuilding* building = AsBuilding(preferred);
    if (building != nullptr && IndexIn(buildings, building) >= 0 && HasRoomFor(building, unitsPerBuilding))
        Attach(building, unit);
    else
        FillBuildings(units.GetSize() - 1);
}

// Removes the unit from the group and from its building, then lets a waiting unit have the freed
// place. A unit not in the list changes nothing, so a repeated call does not lower the count
// twice.
void CPlayerProductionGroup::RemoveUnit(CGeneric* unit)
{
    const int32_t at = IndexIn(units, unit);
    if (at < 0)
        return;
    unit->AddRef();
    // Must be read before the count drops. With room for 4 and 5 units it is true, and the fifth
    // unit can move in; after the decrement the comparison would be 4 against 4 and that unit
    // would be left waiting.
    const bool unattachedLeft = Capacity() < unitCount;
    --unitCount;
    units.RemoveAt(at);
    if (CBuilding* building = AsBuilding(AttachedBuildingOf(unit)))
    {
        building->RemoveUnit(unit);
        if (unattachedLeft)
            FillBuilding(building, 0);
    }
    unit->Release();
}

// Empties the buildings' unit lists but leaves the group's units and counts as they are. Callers
// use it before handing out the places afresh, as the fill methods skip units that are still
// attached.
void CPlayerProductionGroup::DetachAll()
{
    for (CGeneric* object : buildings)
    {
        if (CBuilding* building = AsBuilding(object))
            building->GetUnitList().SetSize(0, -1, 1);
    }
}

// Returns the index of the group for this building type, creating it only if its key is new, so it
// can be called without checking first.
int32_t CPlayer::CreateProductionGroup(int32_t buildingType, const CParRecord* record)
{
    record = RecordOf(buildingType, record);
    const int32_t key = GroupKeyOf(record);
    const int32_t existing = m_aProductionGroups.FindExact(key);
    if (existing >= 0)
        return existing;
    CPlayerProductionGroup group;
    group.key = key;
    // The limit comes from the type that first creates the group. Later types with the same key
    // get the existing group and do not change it.
    group.unitsPerBuilding = record != nullptr ? record->GetIntOr(BuildingTypeFields::UnitsPerBuilding, 0) : 0;
    return m_aProductionGroups.Insert(std::move(group));
}

// Returns an index into the groups, or -1. Type -1 is turned away first, since it has no record
// and would otherwise be looked up under key 0.
int32_t CPlayer::FindProductionGroup(int32_t buildingType, const CParRecord* record) const
{
    if (buildingType == -1)
        return -1;
    return m_aProductionGroups.FindExact(GroupKeyOf(RecordOf(buildingType, record)));
}

// Goes from the unit type to its producing building type and from there to the group. A unit type
// without a producing building ends as null, the same as a group that does not exist yet.
CPlayerProductionGroup* CPlayer::FindProductionGroupOfUnit(int32_t unitType)
{
    const int32_t at = FindProductionGroup(FindTypeOverride(unitType, nullptr), nullptr);
    return at >= 0 ? &m_aProductionGroups[at] : nullptr;
}

// Only types that have an entry in the limits table are counted; for the others this does nothing.
void CPlayer::IncreaseCount(int32_t typeId)
{
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    if (at >= 0)
        ++m_aLimits[at].count;
}

void CPlayer::DecreaseCount(int32_t typeId)
{
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    if (at >= 0)
        --m_aLimits[at].count;
}

// Entry for a unit that comes to the side without an order: it is counted towards its limit here
// and, if moveable and tied to a building type, added to that type's group.
void CPlayer::OnUnitJoined(CGeneric* unit, CGeneric* building)
{
    if (unit == nullptr)
        return;
    IncreaseCount(unit->GetTypeId());
    if (IsMoveable(unit) && FindTypeOverride(unit->GetTypeId(), nullptr) != -1)
        AddUnitToGroup(unit, building);
    if (m_pController != nullptr && building != nullptr)
        m_pController->OnObjectListChanged(unit);
}

void CPlayer::OnUnitLeft(CGeneric* unit)
{
    if (unit == nullptr)
        return;
    DecreaseCount(unit->GetTypeId());
    if (IsMoveable(unit))
        RemoveUnitFromGroup(unit);
}

// An order counts at once, both towards the type's limit and in the group's unit count. If a group
// has 4 units, ordering one makes the count 5 while the list still holds 4; OnUnitProduced later
// adds the unit to the list without raising the count again.
void CPlayer::OnUnitOrdered(int32_t unitType, CGeneric*)
{
    IncreaseCount(unitType);
    const int32_t buildingType = FindTypeOverride(unitType, nullptr);
    if (buildingType == -1)
        return;
    int32_t at = FindProductionGroup(buildingType, nullptr);
    if (at < 0)
        at = CreateProductionGroup(buildingType, nullptr);
    ++m_aProductionGroups[at].unitCount;
}

// Takes back both counts that OnUnitOrdered raised, so the reserved place is free again, and then
// tells the computer player.
void CPlayer::OnOrderCancelled(int32_t unitType)
{
    DecreaseCount(unitType);
    if (CPlayerProductionGroup* group = FindProductionGroupOfUnit(unitType))
        --group->unitCount;
    if (m_pAI != nullptr)
        m_pAI->OnProductionRemoved(unitType, nullptr);
}

// Completes an order: the unit joins the group's list but no count changes, since OnUnitOrdered
// has already raised them. Using AddUnit on an existing group here would count the unit twice.
void CPlayer::OnUnitProduced(CGeneric* unit, CGeneric* building)
{
    if (unit == nullptr)
        return;
    const int32_t buildingType = FindTypeOverride(unit->GetTypeId(), nullptr);
    if (buildingType == -1)
        return;
    const int32_t at = FindProductionGroup(buildingType, nullptr);
    if (at >= 0)
    {
        // The order reserved the place: the unit goes into its building even when that one is full.
        CPlayerProductionGroup& group = m_aProductionGroups[at];
        if (IndexIn(group.units, unit) < 0)
        {
            unit->AddRef();
            group.units.Add(unit);
        }
        CBuilding* producer = AsBuilding(building);
        if (producer != nullptr && group.AttachedBuildingOf(unit) == nullptr)
            Attach(producer, unit);
    }
    else
        m_aProductionGroups[CreateProductionGroup(buildingType, nullptr)].AddUnit(unit, building);
    if (m_pController != nullptr)
        m_pController->OnObjectListChanged(unit);
}

void CPlayer::AddUnitToGroup(CGeneric* unit, CGeneric* building)
{
    if (unit == nullptr)
        return;
    const int32_t buildingType = FindTypeOverride(unit->GetTypeId(), nullptr);
    if (buildingType == -1)
        return;
    int32_t at = FindProductionGroup(buildingType, nullptr);
    if (at < 0)
        at = CreateProductionGroup(buildingType, nullptr);
    m_aProductionGroups[at].AddUnit(unit, building);
}

void CPlayer::RemoveUnitFromGroup(CGeneric* unit)
{
    if (unit == nullptr)
        return;
    if (CPlayerProductionGroup* group = FindProductionGroupOfUnit(unit->GetTypeId()))
        group->RemoveUnit(unit);
}

// A unit type with no producing building is not bound by groups and gets 1. One that has a
// building type but no group yet gets 0.
int32_t CPlayer::HasGroupRoom(int32_t unitType, const CParRecord* record)
{
    const int32_t buildingType = FindTypeOverride(unitType, record);
    if (buildingType == -1)
        return 1;
    const int32_t at = FindProductionGroup(buildingType, nullptr);
    return at >= 0 ? m_aProductionGroups[at].HasRoom() : 0;
}

// Takes the buildings in turn by number, starting after the one used last. With buildings 2, 5 and
// 7 and last number 3, the steps are -1, 2 and 4, so 5 is chosen; with last number 7 no step is
// positive and the lowest, 2, is taken.
CGeneric* CPlayer::ChooseProducingBuilding(int32_t unitType)
{
    CPlayerProductionGroup* group = FindProductionGroupOfUnit(unitType);
    if (group == nullptr)
        return nullptr;
    CBuilding* after = nullptr;
    CBuilding* lowest = nullptr;
    for (CGeneric* object : group->buildings)
    {
        CBuilding* building = AsBuilding(object);
        // Unlinked or switched-off buildings are passed over, so the result is null when none of
        // the group's buildings can work.
        if (building == nullptr || !building->IsLinked() || building->IsOn() == 0)
            continue;
        // Widened to 64 bits so that the difference cannot overflow.
        const int64_t step = int64_t{building->GetBuildingNo()} - group->lastBuildingSerial;
        if (step > 0 && (after == nullptr || step < int64_t{after->GetBuildingNo()} - group->lastBuildingSerial))
            after = building;
        if (lowest == nullptr || building->GetBuildingNo() < lowest->GetBuildingNo())
            lowest = building;
    }
    return after != nullptr ? after : lowest;
}

// Picks the working building with the fewest units. On a tie the one earlier in the list stays, as
// only a smaller count replaces it.
CGeneric* CPlayer::GetLeastOccupiedBuilding(int32_t unitType)
{
    CPlayerProductionGroup* group = FindProductionGroupOfUnit(unitType);
    if (group == nullptr)
        return nullptr;
    CBuilding* least = nullptr;
    for (CGeneric* object : group->buildings)
    {
        CBuilding* building = AsBuilding(object);
        if (building != nullptr && building->IsLinked() && building->IsOn() != 0 &&
            (least == nullptr || building->GetUnitCount() < least->GetUnitCount()))
            least = building;
    }
    return least;
}

int32_t CPlayer::GetGroupBuildingCount(int32_t buildingType) const
{
    const int32_t at = FindProductionGroup(buildingType, nullptr);
    return at >= 0 ? m_aProductionGroups[at].buildingCount : 0;
}

// Sets the limit for the whole group, creating the group if needed so that the value is kept for
// buildings added later.
void CPlayer::SetMaxUnitsCountInBuilding(int32_t buildingType, int32_t count)
{
    if (buildingType == -1)
        return;
    CPlayerProductionGroup& group = m_aProductionGroups[CreateProductionGroup(buildingType, nullptr)];
    group.unitsPerBuilding = count;
    // Everyone is detached first so that a lowered limit takes effect too: filling only adds units
    // and would leave an overfull building as it is.
    group.DetachAll();
    for (CGeneric* building : group.buildings)
        group.FillBuilding(building, 0);
}

// The group's value goes first because it may have been changed; the type record only answers
// while no group exists.
int32_t CPlayer::GetMaxUnitsCountInBuilding(int32_t buildingType) const
{
    const int32_t at = FindProductionGroup(buildingType, nullptr);
    if (at >= 0)
        return m_aProductionGroups[at].unitsPerBuilding;
    const CParRecord* record = RecordOf(buildingType);
    return record != nullptr ? record->GetIntOr(BuildingTypeFields::UnitsPerBuilding, 0) : 0;
}

void CPlayer::SetUnitProductionBuilding(int32_t unitType, int32_t buildingType)
{
    // Must be read before the table is changed, since the lookup would then give the new building
    // type.
    const int32_t present = FindTypeOverride(unitType, nullptr);
    const int32_t entry = m_aTypeOverrides.FindExact(static_cast<uint32_t>(unitType));
    if (entry >= 0)
        m_aTypeOverrides[entry].building = buildingType;
    else
        m_aTypeOverrides.Insert({static_cast<uint32_t>(unitType), buildingType});
    // Units have to move only when one real building type replaces a different one; the table
    // entry above is set in every case.
    if (buildingType == present || buildingType == -1 || present == -1)
        return;
    const int32_t from = FindProductionGroup(present, nullptr);
    if (from < 0)
        return;
    const int32_t to = FindProductionGroup(buildingType, nullptr);
    // The group being emptied keeps its units held here while they move.
    CPlayerUnitList moving;
    {
        CPlayerProductionGroup& old = m_aProductionGroups[from];
        old.DetachAll();
        moving = std::move(old.units);
        old.units = CPlayerUnitList();
        old.unitCount = 0;
    }
    if (to < 0 || to == from)
        return;
    CPlayerProductionGroup& target = m_aProductionGroups[to];
    for (CGeneric* unit : moving)
    {
        if (unit == nullptr || IndexIn(target.units, unit) >= 0)
            continue;
        // The target list needs a reference of its own, because the one that came with the moved
        // list goes away with it.
        unit->AddRef();
        target.units.Add(unit);
        ++target.unitCount;
        // Starts at the unit just added, so only that unit is offered a place and the buildings
        // fill up in the order of the move.
        target.FillBuildings(target.units.GetSize() - 1);
    }
}

// The script is examined on the first question about a type and the answer is kept in the table,
// so later calls cost only a lookup. Any command other than AutomaticCommand gets 0, whatever is
// stored.
int32_t CPlayer::IsAutoCommandAllowed(int32_t typeId, int32_t command)
{
    int32_t at = m_aAutoUse.FindExact(static_cast<uint32_t>(typeId));
    if (at < 0)
    {
        int32_t flag = 0;
        int32_t moveableKind = 0;
        const uint32_t classId = GetTypeClassAndScriptBit(typeId, moveableKind);
        if (classId != 0 && IsA(classId, ClassIds::ScriptedActive))
        {
            // Sides without a game player are treated like human ones when the script is selected.
            const int32_t ownerSet =
                m_pGamePlayer == nullptr || m_pGamePlayer->m_control == CGamePlayer::ControlHuman ? 1 : 0;
            CGuid fileId;
            SelectUnitScript(classId, moveableKind, fileId, ownerSet);
            if (CCompiledScript* script = CCompiledScript::GetByFileId(fileId))
            {
                // A compiled script names its commands; a built-in one only declares them.
                const char16_t* name = script->GetCommandName(AutomaticCommand);
                flag = (name != nullptr && name[0] != 0) ||
                               (script->GetNative() != nullptr && script->HasCommandEntry(AutomaticCommand))
                           ? 1
                           : 0;
                CCompiledScript::Release(script);
            }
        }
        at = m_aAutoUse.Insert({static_cast<uint32_t>(typeId), flag});
    }
    return command == AutomaticCommand ? m_aAutoUse[at].flag : 0;
}

// A nonzero value sets or replaces the command's value and zero removes it. Types that may not
// take the command are ignored.
void CPlayer::SetAutoCommand(int32_t typeId, int32_t command, int32_t value)
{
    if (IsAutoCommandAllowed(typeId, command) == 0)
        return;
    int32_t at = m_aAutoCommands.FindExact(static_cast<uint32_t>(typeId));
    if (at < 0)
    {
        // Clearing something that was never set must not leave an empty entry behind.
        if (value == 0)
            return;
        CPlayerAutoCommands entry;
        entry.type = static_cast<uint32_t>(typeId);
        at = m_aAutoCommands.Insert(std::move(entry));
    }
    auto& pairs = m_aAutoCommands[at].commands;
    int32_t found = -1;
    for (int32_t i = 0; i < pairs.GetSize() && found < 0; ++i)
    {
        if (pairs[i].command == command)
            found = i;
    }
    if (found >= 0 && value != 0)
        pairs[found].value = value;
    else if (found >= 0)
        pairs.RemoveAt(found);
    else if (value != 0)
        pairs.Add({command, value});
    // An entry lives only as long as it has a command, so a type found in the table has at least
    // one.
    if (pairs.GetSize() == 0)
        m_aAutoCommands.RemoveAt(at);
}

void CPlayer::GiveAutoCommands(CGeneric* unit)
{
    auto* active = dynamic_cast<CActive*>(unit);
    if (active == nullptr)
        return;
    const int32_t at = m_aAutoCommands.FindExact(static_cast<uint32_t>(unit->GetTypeId()));
    if (at < 0)
        return;
    // A copy: the unit's command may change the table.
    std::vector<CCommandValue> pairs(m_aAutoCommands[at].commands.begin(), m_aAutoCommands[at].commands.end());
    for (const CCommandValue& pair : pairs)
    {
        auto* command = new CCommand(static_cast<uint16_t>(pair.command));
        // Only the low byte of the value travels with the command: 258 would arrive as 2.
        command->m_pos1.x = static_cast<uint8_t>(pair.value & 0xFF);
        active->SetCommand(command);
        command->Release();
    }
}

// Checks record, money, type limit and group room, then hands a copy of the order to the next
// building in turn. It returns 1 once the order is passed on and 0 if anything refuses it; no
// count is changed here.
int32_t CPlayer::OrderUnit(const CCommand& command)
{
    const int32_t typeId = static_cast<int32_t>(command.m_dwObjID);
    const CParRecord* record = RecordOf(typeId);
    if (typeId == -1 || record == nullptr || CanAfford(typeId, record, 0, 0) == 0 || HasCountRoom(typeId) == 0)
        return 0;
    const int32_t buildingType = FindTypeOverride(typeId, record);
    if (buildingType != -1 && HasGroupRoom(typeId, record) == 0)
        return 0;
    auto* building = AsBuilding(ChooseProducingBuilding(typeId));
    if (building == nullptr)
        return 0;
    // Drawn only after every refusal, so refused orders use up no number. Numbers grow with each
    // order, which lets CancelOrder find the latest one.
    const int32_t serial = m_orderSerial++;
    if (CPlayerProductionGroup* group = FindProductionGroupOfUnit(typeId))
    {
        // Moves the turn on: ChooseProducingBuilding will look for the next higher building number
        // after this one.
        group->lastBuildingSerial = building->GetBuildingNo();
        group->lastOrderSerial = serial;
    }
    auto* order = new CCommand(command);
    // The serial goes along in the order's parameter; CancelOrder compares the parameter of the
    // queue entries to tell older orders from newer ones.
    order->m_dwParam = static_cast<uint32_t>(serial);
    building->SetCommand(order);
    order->Release();
    return 1;
}

// Cancels the side's most recent order of this type, whichever building holds it. With serials 4
// and 9 queued in one building and 7 in another, the first building gets the cancel command.
void CPlayer::CancelOrder(const CCommand& command)
{
    const int32_t typeId = static_cast<int32_t>(command.m_dwObjID);
    if (FindTypeOverride(typeId, nullptr) == -1)
        return;
    CPlayerProductionGroup* group = FindProductionGroupOfUnit(typeId);
    if (group == nullptr)
        return;
    CBuilding* newest = nullptr;
    int32_t newestSerial = 0;
    for (CGeneric* object : group->buildings)
    {
        CBuilding* building = AsBuilding(object);
        if (building == nullptr)
            continue;
        const CBuildingQueue& queue = building->GetQueue();
        // Read from the back, where the latest entry of the type stands, and left at the first
        // match; one candidate per building is enough.
        for (int32_t i = queue.GetSize() - 1; i >= 0; --i)
        {
            if (queue[i].typeId != typeId)
                continue;
            if (newest == nullptr || queue[i].param > newestSerial)
            {
                newest = building;
                newestSerial = queue[i].param;
            }
            break;
        }
    }
    if (newest == nullptr)
        return;
    // If the order being cancelled is the last one given, the turn goes back by one. After an
    // order to building 5 the stored number becomes 4, so building 5 is one step ahead and is
    // chosen again.
    if (newestSerial == group->lastOrderSerial)
        --group->lastBuildingSerial;
    auto* cancel = new CCommand(command);
    newest->SetCommand(cancel);
    cancel->Release();
}

// Returns the building whose number was stored by the last order, provided it is still linked and
// switched on. A negative number means there is none to look for.
CGeneric* CPlayer::GetProductionBuilding(int32_t typeId)
{
    CPlayerProductionGroup* group = FindProductionGroupOfUnit(typeId);
    if (group == nullptr || group->lastBuildingSerial < 0)
        return nullptr;
    for (CGeneric* object : group->buildings)
    {
        CBuilding* building = AsBuilding(object);
        if (building != nullptr && building->IsLinked() && building->IsOn() != 0 &&
            building->GetBuildingNo() == group->lastBuildingSerial)
            return building;
    }
    return nullptr;
}
