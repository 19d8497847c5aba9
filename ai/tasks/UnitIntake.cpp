// What a computer player does with its units: the default modes of every unit, and a platoon for each new one.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/PlatoonOrganisation.h"
#include "core/CGuid.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CMagic.h"
#include "objects/units/CMoveable.h"

namespace
{

// The mode commands of a unit: taking equipment, smart attack, harvesting, and the magic modes 74 + kind for the
// kinds 1 to 25 (kind 9, teleportation, is never switched on automatically).
constexpr uint16_t CommandSetTakeEquipmentArtefactMode = 22;
constexpr uint16_t CommandSetSmartAttackMode = 23;
constexpr uint16_t CommandSetHarvestMode = 112;
constexpr uint16_t MagicModeBase = 74;
constexpr int32_t FirstMagicKind = 1;
constexpr int32_t LastMagicKind = 25;
constexpr int32_t TeleportationKind = 9;
// Orders of a new harvester and of the platoons.
constexpr uint16_t CommandMoveEx = 8;
constexpr uint16_t CommandSetHarvestPoint = 107;
constexpr uint16_t CommandAddUnitToPlatoon = 114;
constexpr uint16_t BeginRecord = 326;
constexpr uint16_t EndRecord = 327;
constexpr uint16_t ExecuteRecord = 328;
// The draw that keeps a unit with magic to the offensive platoons.
constexpr int32_t TagOffensiveOnly = 5000;
// A guard carries a look-round item with this effect flag.
constexpr uint32_t GuardFlag = 0x40;
// Every fifth new unit of category A and every fourth of category B goes to the platoon pool.
constexpr int32_t CategoryAStride = 5;
constexpr int32_t CategoryBStride = 4;

CCommand* MakeCommand(uint16_t number, uint8_t x, uint8_t y, uint8_t level)
{
    auto* command = new CCommand(number);
    command->m_pos1 = CByte3(x, y, level);
    return command;
}

// A command through the unit's class command handler (executed or appended, no acknowledgement).
void GiveClassCommand(CActive& unit, uint16_t number, uint8_t x, uint8_t y = 0, uint8_t level = 0)
{
    CCommand* command = MakeCommand(number, x, y, level);
    unit.SetCommand(command);
    command->Release();
}

// A command through the general entry, which records and replays sequences.
void GiveRecordedCommand(CActive& unit, uint16_t number, uint8_t x = 0, uint8_t y = 0)
{
    CCommand* command = MakeCommand(number, x, y, 0);
    unit.SetCommand(command, 0, 0, 0);
    command->Release();
}

// The platoon takes the unit in through its script.
void AddToPlatoon(CAIPlatoon& platoon, CGeneric* unit)
{
    auto* command = new CCommand(CommandAddUnitToPlatoon);
    command->SetTarget(unit);
    platoon.SetCommandNoQueue(command);
    command->Release();
}

CActive* ActiveOf(CGeneric* object)
{
    return object != nullptr ? object->AsMoveable() : nullptr;
}

} // namespace

void CAIPlayer::InitUnitMagicModes(CGeneric* object)
{
    CActive* unit = ActiveOf(object);
    if (unit == nullptr || unit->GetMagicMask() == 0)
        return;
    for (int32_t i = 0; i < unit->GetEquipmentCount(); ++i)
    {
        const auto* magic = dynamic_cast<const CMagic*>(unit->GetEquipment(i));
        const int32_t kind = magic != nullptr ? magic->GetMagicKind() : 0;
        // A kind outside the magic modes would name some other command.
        if (kind < FirstMagicKind || kind > LastMagicKind || kind == TeleportationKind)
            continue;
        GiveClassCommand(*unit, static_cast<uint16_t>(MagicModeBase + kind), 1);
    }
}

void CAIPlayer::InitAllMagicModes()
{
    if ((m_dwTaskSwitches & TaskAutoMagicModes) == 0)
        return;
    aiplatoons::ForEachLiveUnit(m_pPlayer, [&](CGeneric& unit) { InitUnitMagicModes(&unit); });
}

void CAIPlayer::InitTakeEquipmentModes()
{
    if ((m_dwTaskSwitches & TaskTakeEquipmentMode) == 0)
        return;
    aiplatoons::ForEachLiveUnit(m_pPlayer,
                                [](CGeneric& object)
                                {
                                    CActive* unit = ActiveOf(&object);
                                    if (unit != nullptr && !aiplatoons::KeepsOwnModes(object))
                                        GiveClassCommand(*unit, CommandSetTakeEquipmentArtefactMode, 1);
                                });
}

void CAIPlayer::InitHarvestModes()
{
    if ((m_dwTaskSwitches & TaskHarvesting) == 0 || (m_dwTaskSwitches & TaskHarvestMode) == 0)
        return;
    aiplatoons::ForEachLiveUnit(m_pPlayer,
                                [](CGeneric& object)
                                {
                                    CActive* unit = ActiveOf(&object);
                                    if (unit != nullptr && IsA(object.GetClassId(), ClassIds::Harvester))
                                        GiveClassCommand(*unit, CommandSetHarvestMode, 1);
                                });
}

void CAIPlayer::InitSmartAttackModes()
{
    if ((m_dwTaskSwitches & TaskSmartAttack) == 0)
        return;
    aiplatoons::ForEachLiveUnit(m_pPlayer,
                                [](CGeneric& object)
                                {
                                    CActive* unit = ActiveOf(&object);
                                    if (unit != nullptr && !aiplatoons::KeepsOwnModes(object))
                                        GiveClassCommand(*unit, CommandSetSmartAttackMode, 1);
                                });
}

void CAIPlayer::AdoptNewUnit(CGeneric* object, CGeneric* producer)
{
    if (object == nullptr)
        return;
    CActive* unit = ActiveOf(object);
    const uint32_t switches = m_dwTaskSwitches;
    const bool platoons = (switches & TaskPlatoons) != 0;
    if ((switches & TaskAutoMagicModes) != 0)
        InitUnitMagicModes(object);
    if (unit != nullptr && !aiplatoons::KeepsOwnModes(*object))
    {
        if ((switches & TaskTakeEquipmentMode) != 0)
            GiveClassCommand(*unit, CommandSetTakeEquipmentArtefactMode, 1);
        if ((switches & TaskSmartAttack) != 0)
            GiveClassCommand(*unit, CommandSetSmartAttackMode, 1);
    }

    const uint32_t classId = object->GetClassId();
    if (IsA(classId, ClassIds::C11300111))
    {
        if (!platoons)
            return;
        CAIPlatoon* builders = m_pBuildersPlatoon.Get();
        if (unit != nullptr && builders != nullptr && builders->GetMemberCount() < m_nUnitsInBuildersPlatoon)
            unit->SetPlatoon(builders, 1);
        else
            AssignUnitToPlatoon(object);
    }
    else if (IsA(classId, ClassIds::Builder))
    {
        if (platoons)
        {
            const bool categoryB = aiplatoons::IsCategoryB(*object);
            int32_t& counter = categoryB ? m_nCategoryBCounter : m_nCategoryACounter;
            CAIPlatoon* special = categoryB ? m_pCategoryBPlatoon.Get() : m_pCategoryAPlatoon.Get();
            if (++counter % (categoryB ? CategoryBStride : CategoryAStride) == 0)
                AssignUnitToPlatoon(object);
            else if (special != nullptr)
                AddToPlatoon(*special, object);
        }
        CMoveable* moveable = object->AsMoveable();
        if ((switches & TaskHarvesterGuards) != 0 && moveable != nullptr && moveable->HasEquipmentFlag(GuardFlag) != 0)
            ThinkHarvesterGuards(object);
    }
    else if (IsA(classId, ClassIds::Harvester))
    {
        if (platoons && m_pHarvesterPlatoon)
            AddToPlatoon(*m_pHarvesterPlatoon.Get(), object);
        if ((switches & TaskHarvesting) == 0 || unit == nullptr)
            return;
        if ((switches & TaskHarvestMode) != 0)
            GiveClassCommand(*unit, CommandSetHarvestMode, 1);
        // A building tells its side of the unit it made before it puts the unit at its entrance: such a harvester
        // has no cell of its own yet and harvests around the building that made it.
        const CShort3& at =
            producer != nullptr && !object->IsPlaced() ? producer->GetPosition() : object->GetPosition();
        // Without a start point the harvester can only start where it stands.
        if (producer != nullptr || m_nStartX < 0 || m_nStartY < 0)
        {
            GiveClassCommand(*unit, CommandSetHarvestPoint, static_cast<uint8_t>(at.GetCellX()),
                             static_cast<uint8_t>(at.GetCellY()), static_cast<uint8_t>(at.GetLevel()));
            return;
        }
        const auto startX = static_cast<uint8_t>(m_nStartX);
        const auto startY = static_cast<uint8_t>(m_nStartY);
        GiveRecordedCommand(*unit, BeginRecord);
        GiveRecordedCommand(*unit, CommandMoveEx, startX, startY);
        GiveRecordedCommand(*unit, CommandSetHarvestPoint, startX, startY);
        GiveRecordedCommand(*unit, EndRecord);
        GiveRecordedCommand(*unit, ExecuteRecord);
    }
    else if (platoons)
        AssignUnitToPlatoon(object);
}

void CAIPlayer::AssignUnitToPlatoon(CGeneric* unit)
{
    if (unit == nullptr)
        return;
    const CActive* active = ActiveOf(unit);
    const bool offensiveOnly =
        active != nullptr && active->GetMagicMask() != 0 && (GameRand7(TagOffensiveOnly) & 1) != 0;

    CAIPlatoon* best = nullptr;
    const auto consider = [&](const CAIPlatoonList& list)
    {
        for (int32_t i = 0; i < list.GetSize(); ++i)
        {
            CAIPlatoon* platoon = list[i].Get();
            if (platoon == nullptr || !platoon->IsLinked() || (platoon->GetState() & CAIPlatoon::StateLocked) != 0)
                continue;
            if (best == nullptr || platoon->GetMemberCount() < best->GetMemberCount())
                best = platoon;
        }
    };
    consider(m_aOffensivePlatoons);
    if (!offensiveOnly)
        consider(m_aDefensivePlatoons);
    if (best != nullptr && best->GetMemberCount() < m_nUnitsInPlatoon)
    {
        AddToPlatoon(*best, unit);
        return;
    }

    CAIPlatoon* platoon = MakePlatoon();
    if (platoon == nullptr)
        return;
    SendPlatoonModes(platoon, 1);
    ClassifyPlatoon(platoon, offensiveOnly ? 1 : 0, 0);
    AddToPlatoon(*platoon, unit);
}
