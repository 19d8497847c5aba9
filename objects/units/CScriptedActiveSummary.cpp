// The record that carries a unit from one mission to the next through its owner's game player.
#include "core/TraceLog.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"
#include "players/GamePlayerStores.h"

#include <algorithm>

namespace
{

// Items of these classes are never recorded: effect items, and the classes that stand for carried objects.
constexpr uint32_t UnrecordedItemClasses[] = {0x1021, 0x10421, 0x20411, 0x80411};
// The type's own equipment entries, which a new unit of the type gets anyway.
constexpr int32_t TypeEquipmentEntries = 15;
// The script event a unit hears once its recorded equipment is back.
constexpr int32_t EventSummaryEquipment = 11;
// The state flags a record gives back.
constexpr uint8_t RestoredStateFlags = 0x75;
// The highest experience level a unit can have.
constexpr int32_t MaxRecordLevel = 12;

bool IsRecordedItem(CGeneric* item, const CParRecord* type)
{
    const uint32_t classId = item->GetClassId();
    for (uint32_t unrecorded : UnrecordedItemClasses)
    {
        if (IsA(classId, unrecorded))
            return false;
    }
    for (int32_t entry = 0; entry < TypeEquipmentEntries; ++entry)
    {
        if (CActive::GetRecordParam(type, entry) == item->GetTypeId())
            return false;
    }
    return true;
}

uint16_t ToPoints(int32_t value)
{
    return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
}

} // namespace

void CScriptedActive::WriteSummary(SSavedUnitRecord& out)
{
    out.type = GetTypeId();
    out.equipment.RemoveAll();
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        CGeneric* item = GetEquipment(i);
        if (item != nullptr && IsRecordedItem(item, GetTypeRecord()))
            out.equipment.Add(item->GetTypeId());
    }
    out.hitPoints = m_wHitPoints;
    out.maxHitPoints = m_wMaxHitPoints;
    out.magic = GetMagicPoints();
    out.experience = GetExperiencePoints();
    out.level = GetExperienceLevel();
    out.look = GetOwnLookIndex() == OwnerLook ? -1 : GetOwnLookIndex();
    out.name = m_sName;
    out.group = GetGroupNumber();
    // The momentary flags belong to the sounds of the machine whose camera hears the unit: a record written on
    // every peer of a network game must not carry them.
    out.flags = GetStateFlags() & ~MomentaryFlagMask;
}

void CScriptedActive::ReadSummary(const SSavedUnitRecord& in)
{
    for (int32_t i = 0; i < in.equipment.GetSize(); ++i)
        AddEquipmentFromType(in.equipment[i], 0, 0, 0, 0, nullptr);
    if (AsMoveable() != nullptr)
        CallScriptEvent0(EventSummaryEquipment);
    SetHitPoints(ToPoints(in.hitPoints));
    m_wMaxHitPoints = ToPoints(in.maxHitPoints);
    SetMagicPoints(in.magic);
    // Records come from saves and campaign files: a level outside the experience table is brought into it.
    int32_t level = in.level;
    if (level < 0 || level > MaxRecordLevel)
    {
        TraceLog("Saved unit record of type 0x%X: level %d outside 0..%d, taken as %d\n",
                 static_cast<uint32_t>(in.type), level, MaxRecordLevel, std::clamp(level, 0, MaxRecordLevel));
        level = std::clamp(level, 0, MaxRecordLevel);
    }
    RestoreExperience(in.experience, level);
    if (m_wHitPoints > GetMaxHitPoints())
        SetHitPoints(GetMaxHitPoints());
    if (GetMagicPoints() > GetMaxMagicPoints())
        SetMagicPoints(GetMaxMagicPoints());
    if (GetMagicPoints() < GetMaxMagicPoints())
        StartMagicRegen();
    SetLookIndex(in.look >= 0 && in.look < OwnerLook ? static_cast<uint8_t>(in.look) : OwnerLook);
    m_sName = in.name;
    ClearStateFlags(0xFF);
    SetStateFlags(static_cast<uint8_t>(in.flags & RestoredStateFlags));
}

void CMoveable::WriteSummary(SSavedUnitRecord& out)
{
    CScriptedActive::WriteSummary(out);
    for (int32_t i = 0; i < SSavedUnitRecord::UnitWords; ++i)
        out.unitWords[i] = static_cast<uint16_t>(damageAdd[i]);
}

void CMoveable::ReadSummary(const SSavedUnitRecord& in)
{
    CScriptedActive::ReadSummary(in);
    for (int32_t i = 0; i < SSavedUnitRecord::UnitWords; ++i)
        damageAdd[i] = static_cast<int16_t>(in.unitWords[i]);
}
