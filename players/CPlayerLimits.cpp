// The side's object counts against its count limits and the room it has to order more units.
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <algorithm>
#include <cstdint>

namespace
{

// A class id belongs to a building only when every one of these bits is set; sharing just some of
// them is not enough, so tests compare the masked value with the whole mask.
constexpr uint32_t BuildingClassBits = 0x10111;

// The upper 16 bits of a type id are its category and the lower 16 pick a record inside it, so
// 0x00050002 and 0x00050004 match while 0x00060002 does not.
bool SameCategory(int32_t typeId, int32_t key)
{
    return (typeId >> 16) == (key >> 16);
}

} // namespace

// A negative id is never looked up, and an id without a record counts as no building.
bool CPlayer::IsBuildingType(int32_t typeId)
{
    const CParRecord* record = typeId < 0 ? nullptr : CParamDatabase::Instance().GetRecord(typeId);
    return record != nullptr &&
           (static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)) & BuildingClassBits) == BuildingClassBits;
}

// A site is counted under the type of the building linked to it, not under its own type. Objects
// that are no building, or have no linked building, are left out.
int32_t CPlayer::CountSitesOfCategory(int32_t key)
{
    int32_t count = 0;
    ForEachLinked(m_pBuildingsOfKind7, [&](CGeneric* object) {
        auto* site = dynamic_cast<CBuilding*>(object);
        auto* final = site != nullptr ? dynamic_cast<CBuilding*>(site->GetLinkedBuilding()) : nullptr;
        if (final != nullptr && SameCategory(final->GetTypeId(), key))
            ++count;
    });
    return count;
}

// Buildings under construction count as well, so a category's total already includes what its
// sites will become.
int32_t CPlayer::CountBuildingsOfCategory(int32_t key)
{
    int32_t count = 0;
    ForEachLinked(m_pBuildings, [&](CGeneric* building) {
        if (SameCategory(building->GetTypeId(), key))
            ++count;
    });
    return count + CountSitesOfCategory(key);
}

int32_t CPlayer::CountUnitsOfType(int32_t typeId)
{
    int32_t count = 0;
    ForEachLinked(m_pUnits, [&](CGeneric* unit) {
        if (unit->GetTypeId() == typeId)
            ++count;
    });
    return count;
}

// Counts units of the exact type, not of its category, and hands that figure on; GetBuildRoom uses
// it only when the type has no production group.
void CPlayer::CountMaxUnitsAvailableToBuild(int32_t typeId, int32_t& count, int32_t& available, int32_t& limitLeft)
{
    count = CountUnitsOfType(typeId);
    GetBuildRoom(typeId, count, available, limitLeft);
}

// Works out the group's free places and what the limits leave, then cuts the first down to the
// second. With capacity 20, 12 units in the group and a limit of 15 on the type, 8 places are free
// but the limit leaves 3, so both results are 3. Without a group nothing is free, though limitLeft
// is still reckoned.
void CPlayer::GetBuildRoom(int32_t typeId, int32_t count, int32_t& available, int32_t& limitLeft)
{
    available = 0;
    limitLeft = 0;
    const int32_t buildingType = FindTypeOverride(typeId, nullptr);
    if (buildingType == -1)
        return;
    // Reckoned in 64 bits: a script may set a limit or the units per building to any value.
    int64_t n = count;
    int64_t free = 0;
    const int32_t at = FindProductionGroup(buildingType, nullptr);
    const CPlayerProductionGroup* group = at >= 0 ? &m_aProductionGroups[at] : nullptr;
    if (group != nullptr)
    {
        free = std::max<int64_t>(group->Capacity() - group->unitCount, 0);
        n = group->unitCount;
    }
    // INT32_MAX stands for "no limit" and is passed out as such in limitLeft.
    int64_t left = INT32_MAX;
    const int32_t own = m_aLimits.FindExact(LimitKey(typeId));
    if (own >= 0)
        left = m_aLimits[own].limit;
    const int32_t buildingLimit = m_aLimits.FindExact(LimitKey(buildingType));
    // A limit on the producing building also caps its units, converted at units per building.
    // Buildings already standing beyond the limit keep their places: limit 2, 3 buildings and 5
    // units each give max(2, 3) * 5 = 15.
    if (buildingLimit >= 0)
    {
        const int64_t limit = m_aLimits[buildingLimit].limit;
        if (group == nullptr)
            left = std::min(left, int64_t{GetMaxUnitsCountInBuilding(buildingType)} * limit);
        else
            left = std::min(left, std::max<int64_t>(limit, group->buildingCount) * group->unitsPerBuilding);
    }
    if (left != INT32_MAX)
    {
        left = std::max<int64_t>(left - n, 0);
        free = std::min(free, left);
    }
    available = static_cast<int32_t>(std::min<int64_t>(free, INT32_MAX));
    limitLeft = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
}

namespace
{

// Callers that already hold the record pass it to save the lookup. The result can still be null,
// which the callers treat as cost 0 and no required building.
const CParRecord* TypeRecordOf(int32_t typeId, const CParRecord* record)
{
    return record != nullptr ? record : CParamDatabase::Instance().GetRecord(typeId);
}

int32_t CostOf(const CParRecord* record)
{
    return record != nullptr ? record->GetInt(ObjectTypeFields::Cost) : 0;
}

// How many of a cost the money pays for; a free type is never short of money.
int64_t HowManyFor(int32_t money, int32_t cost)
{
    // The test on cost also keeps a zero cost out of the division; 250 money at cost 100 pays for
    // 2.
    return cost > 0 ? int64_t{money} / cost : int64_t{INT32_MAX};
}

// 1 when the whole money covers the cost; else flags 1, and 2 when the maximum could never hold it.
int32_t CheckMoney(const CPlayer& player, int32_t cost, int32_t& flags)
{
    if (player.GetWholeMoney() >= cost)
        return 1;
    // Bits are only added here, so the caller must clear flags beforehand.
    flags |= CPlayer::StateMoney;
    if (static_cast<float>(cost) > player.m_moneyMaximum)
        flags |= CPlayer::StateNeverAffordable;
    return 0;
}

} // namespace

// A plain yes or no that stops at the first failed test; GetBuildState runs the same tests but
// reports the reasons.
int32_t CPlayer::CanBuild(int32_t typeId, const CParRecord* record)
{
    if (typeId == -1)
        return 0;
    record = TypeRecordOf(typeId, record);
    if (GetWholeMoney() < CostOf(record) || HasCountRoom(typeId) == 0)
        return 0;
    const int32_t required = record != nullptr ? record->GetIntOr(ObjectTypeFields::RequiredBuilding, -1) : -1;
    return required == -1 || HasBuildingOfKind(required) != 0 ? 1 : 0;
}

int32_t CPlayer::GetBuildState(int32_t typeId, int32_t& flags, const CParRecord* record)
{
    flags = 0;
    if (typeId == -1)
        return 0;
    record = TypeRecordOf(typeId, record);
    int32_t result = CheckMoney(*this, CostOf(record), flags);
    // No return here, so that a missing required building is flagged too and the caller sees all
    // the reasons together.
    if (HasCountRoom(typeId) == 0)
    {
        flags |= StateLimit;
        result = 0;
    }
    const int32_t required = record != nullptr ? record->GetIntOr(ObjectTypeFields::RequiredBuilding, -1) : -1;
    if (required != -1 && HasBuildingOfKind(required) == 0)
    {
        flags |= StateNoProducer;
        return 0;
    }
    return result;
}

// The return value tells whether the type is open to the side at all, not whether one can be built
// now: 0 for no type or a limit of zero or less, otherwise 1, with flags giving the obstacle.
int32_t CPlayer::GetBuildCounts(int32_t typeId, const CParRecord* record, int32_t& affordable, int32_t& remaining,
                                int32_t& limited, int32_t& requirementMet, int32_t& flags)
{
    affordable = 0;
    remaining = 0;
    limited = 0;
    requirementMet = 0;
    flags = 0;
    if (typeId == -1)
        return 0;
    record = TypeRecordOf(typeId, record);
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    remaining = INT32_MAX;
    if (at >= 0)
    {
        limited = 1;
        // Subtracted in 64 bits because a strongly negative limit less the count would overflow 32
        // bits.
        const int64_t left = int64_t{m_aLimits[at].limit} - m_aLimits[at].count;
        remaining = static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX));
        if (m_aLimits[at].limit <= 0)
        {
            flags |= StateLimit;
            return 0;
        }
        // A used-up limit, such as 5 of 5, still returns 1, unlike a limit of 0 above.
        if (left <= 0)
        {
            flags |= StateLimit;
            return 1;
        }
    }
    const int32_t cost = CostOf(record);
    const int32_t paid = CheckMoney(*this, cost, flags);
    const int32_t required = record != nullptr ? record->GetIntOr(ObjectTypeFields::RequiredBuilding, -1) : -1;
    if (required != -1 && HasBuildingOfKind(required) == 0)
    {
        flags |= StateNoProducer;
        return 1;
    }
    requirementMet = 1;
    // Money and limit both cap the number: 1000 money at cost 300 pays for 3, but with 2 remaining
    // the result is 2.
    if (paid != 0)
        affordable = static_cast<int32_t>(std::min<int64_t>(HowManyFor(GetWholeMoney(), cost), remaining));
    return 1;
}

// Units need room in their production group where CanBuild asks for a required building.
int32_t CPlayer::CanOrderUnit(int32_t typeId, const CParRecord* record)
{
    if (typeId == -1)
        return 0;
    record = TypeRecordOf(typeId, record);
    return GetWholeMoney() >= CostOf(record) && HasCountRoom(typeId) != 0 && HasGroupRoom(typeId, record) != 0 ? 1
                                                                                                                : 0;
}

int32_t CPlayer::GetOrderState(int32_t typeId, int32_t& flags, const CParRecord* record)
{
    flags = 0;
    if (typeId == -1)
        return 0;
    record = TypeRecordOf(typeId, record);
    // The result can be ignored, since a shortage always sets StateMoney and the return value
    // below rests on flags alone.
    CheckMoney(*this, CostOf(record), flags);
    if (HasCountRoom(typeId) == 0)
        flags |= StateLimit;
    if (HasGroupRoom(typeId, record) == 0)
        flags |= StateGroupFull;
    return flags == 0 ? 1 : 0;
}

int32_t CPlayer::CanProduce(int32_t typeId, int32_t& flags, const CParRecord* record)
{
    return GetOrderState(typeId, flags, record);
}

// Checks limit, money and producer in that order, and an early return leaves the later outputs at
// their starting values. longestWait stays -1 while no order of this type has started.
int32_t CPlayer::GetProductionState(int32_t typeId, const CParRecord* record, int32_t& orderable, int32_t& remaining,
                                    int32_t& freePlaces, int32_t& queued, int32_t& longestWait, int32_t& flags)
{
    orderable = 0;
    remaining = 0;
    freePlaces = 0;
    queued = 0;
    longestWait = -1;
    flags = 0;
    if (typeId == -1)
        return 0;
    record = TypeRecordOf(typeId, record);
    int64_t left = INT32_MAX;
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    if (at >= 0)
    {
        left = int64_t{m_aLimits[at].limit} - m_aLimits[at].count;
        remaining = static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX));
        if (m_aLimits[at].limit <= 0)
        {
            flags |= StateLimit;
            return 0;
        }
        if (left <= 0)
        {
            flags |= StateLimit;
            return 1;
        }
    }
    remaining = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
    const int32_t cost = CostOf(record);
    const int32_t paid = CheckMoney(*this, cost, flags);
    const int32_t buildingType = FindTypeOverride(typeId, record);
    if (buildingType == -1)
        return 0;
    const int32_t group = FindProductionGroup(buildingType, nullptr);
    // A group can remain in the table with no buildings left, which is treated like having no
    // group.
    if (group < 0 || m_aProductionGroups[group].buildingCount == 0)
    {
        flags |= StateNoProducer;
        return 1;
    }
    const CPlayerProductionGroup& production = m_aProductionGroups[group];
    // Orders are gathered over the queues of all the group's buildings; waiting ones add to
    // queued, but only started ones can raise longestWait.
    for (CGeneric* object : production.buildings)
    {
        auto* building = dynamic_cast<CBuilding*>(object);
        if (building == nullptr)
            continue;
        for (const CBuildingQueueEntry& entry : building->GetQueue())
        {
            if (entry.typeId != typeId)
                continue;
            ++queued;
            // A started order keeps the ticks it still needs (its build time was scaled, in 64 bits, when it
            // started).
            if (entry.ticksLeft != CBuildingQueueEntry::NotStarted)
                longestWait = std::max(longestWait, entry.ticksLeft);
        }
    }
    // left is at least 1 here, because a used-up limit has already returned, so zero places can
    // only mean a full group. Capacity 10 with 7 units and 2 left under the limit gives 2.
    const int64_t free = std::min(std::max<int64_t>(production.Capacity() - production.unitCount, 0), left);
    freePlaces = static_cast<int32_t>(std::min<int64_t>(free, INT32_MAX));
    if (freePlaces == 0)
    {
        flags |= StateGroupFull;
        return 1;
    }
    if (paid != 0)
        orderable = static_cast<int32_t>(std::min<int64_t>(HowManyFor(GetWholeMoney(), cost), freePlaces));
    return 1;
}

// Only the object's type matters to the test; a null object has no room.
int32_t CPlayer::HasLimitRoomForObject(const CGeneric* object) const
{
    return object != nullptr ? HasCountRoom(object->GetTypeId()) : 0;
}
