// The role-playing unit's skill switches, its countdowns (hire, the walk home, an attached effect) and hiring.
#include "objects/units/CRPGUnit.h"

#include "app/state/CGame.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/units/RPGTypeFields.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace rpghire
{

constexpr int32_t CommandStop = 5;
constexpr int32_t CommandMove = 7;
constexpr int32_t CommandSetImmediateCamouflageMode = 17;
constexpr int32_t CommandEndRecord = 327;
// A building sends its tower unit down.
constexpr int32_t CommandTowerOut = 337;
// Ticks a unit whose hire ended waits before it walks home.
constexpr int32_t ReturnDelay = 1200;
// Held movement: the hire does not end while it is set.
constexpr uint32_t MoveHeld = 0x200;
// The unit stands inside a building.
constexpr uint32_t MoveInsideBuilding = 0x20000;

// Gives -1 for a missing record and 0 for a record without the field. Callers rely on -1 matching
// none of the kinds: after a kind test they read through the record with no null check.
int32_t SkillKindOf(const CParRecord* level)
{
    return level != nullptr ? level->GetIntOr(RPGLevelRecordFields::SkillKind, 0) : -1;
}

bool CountsTowardsLimit(const CParRecord* level)
{
    const int32_t kind = SkillKindOf(level);
    return kind == RPGLevelRecordFields::SkillKindSwitchable || kind == RPGLevelRecordFields::SkillKindRange;
}

int32_t PriceOf(int32_t typeId)
{
    const CParRecord* record = typeId != -1 ? GetParamRecord(typeId) : nullptr;
    return record != nullptr ? record->GetIntOr(TradedItemFields::Price, 0) : 0;
}

} // namespace rpghire

// Null for an index out of range. Each skill takes up two fields of the type record, so skill 3
// reads field FirstSkillLevels + 6, and its current level picks the record.
const CParRecord* CRPGUnit::GetSkillLevelRecord(int32_t skill) const
{
    if (skill < 0 || skill >= CRPGCharacterData::Skills)
        return nullptr;
    return RPGLevelRecord(GetTypeRecord(), RPGTypeFields::FirstSkillLevels + 2 * skill, m_data.m_anSkillLevel[skill]);
}

void CRPGUnit::GiveCommand(int32_t number, int32_t x, int32_t y, int32_t level)
{
    auto* command = new CCommand(static_cast<uint16_t>(number));
    command->m_pos1.x = static_cast<int16_t>(x);
    command->m_pos1.y = static_cast<int16_t>(y);
    command->m_pos1.z = static_cast<int16_t>(level);
    CScriptedActive::SetCommand(command);
    command->Release();
}

// Switches one skill on (mode not 0) or off and updates what depends on it. It enforces no limit
// itself; ToggleSkill makes room before calling it.
void CRPGUnit::SetSkillMode(int32_t skill, int32_t mode)
{
    if (skill < 0 || skill >= CRPGCharacterData::Skills)
        return;
    m_data.Unpack();
    m_data.m_anSkillMode[skill] = mode;
    const CParRecord* level = GetSkillLevelRecord(skill);
    const int32_t kind = rpghire::SkillKindOf(level);
    // This can only be true when the level record exists, so the reads through level further down
    // must stay behind this test.
    const bool notRange = kind == RPGLevelRecordFields::SkillKindSwitchable ||
                          kind == RPGLevelRecordFields::SkillKindAlways;
    if (mode == 0)
        m_data.m_anSkillOrder[skill] = 0;
    else
    {
        // Order 1 is the skill switched on last, and higher numbers are older. With orders 1, 2,
        // 0, switching on the third skill ages the others to 2 and 3 and then sets its own to 1. A
        // 0 means off and has to stay 0.
        for (int32_t& order : m_data.m_anSkillOrder)
            order += order > 0 ? 1 : 0;
        m_data.m_anSkillOrder[skill] = 1;
        if (notRange && level->GetIntOr(RPGLevelRecordFields::SkillUnitFlag, 0) != 0)
            m_abSkillFlag[skill] = 1;
    }
    m_data.Pack();
    if (notRange && level->GetIntOr(RPGLevelRecordFields::SkillCamouflage, 0) != 0 &&
        (m_dwMoveFlags & rpghire::MoveInsideBuilding) == 0)
    {
        auto* command = new CCommand(static_cast<uint16_t>(rpghire::CommandSetImmediateCamouflageMode));
        command->m_pos1.x = static_cast<int16_t>(mode);
        CScriptedActive::SetCommand(command);
        command->Release();
    }
    const auto visualBits =
        static_cast<uint8_t>(notRange ? level->GetIntOr(RPGLevelRecordFields::SkillVisualBits, 0) : 0);
    if (visualBits != 0)
    {
        if (mode != 0)
            SetStateFlags(visualBits);
        else
            ClearStateFlags(visualBits);
    }
    ApplySkillEquipment(skill);
    // The range skills switched on add their reach to the weapon's.
    int32_t range = 0;
    // The sum is rebuilt from all skills on each call, not adjusted by the one that changed. A
    // unit with limited life gets 0.
    if (HasLimitedLife() == 0)
    {
        for (int32_t k = 0; k < CRPGCharacterData::Skills; ++k)
        {
            const CParRecord* record = GetSkillLevelRecord(k);
            if (m_data.m_anSkillMode[k] != 0 && rpghire::SkillKindOf(record) == RPGLevelRecordFields::SkillKindRange)
                range += record->GetIntOr(RPGLevelRecordFields::SkillRangeAddition, 0);
        }
    }
    SetRangeAdd(range);
}

// Turns a skill off if it is on, otherwise on. At the limit of the unit type the oldest counting
// skill goes off first: with a limit of 2 and orders 1 and 2, the skill with order 2 makes way.
void CRPGUnit::ToggleSkill(int32_t skill)
{
    if (skill < 0 || skill >= CRPGCharacterData::Skills)
        return;
    m_flags |= FlagRefresh;
    if (m_data.m_anSkillMode[skill] != 0)
    {
        SetSkillMode(skill, 0);
        return;
    }
    const int32_t limit = UnitTypeValue(RPGTypeFields::MaxSwitchedOnSkills, 0);
    int32_t on = 0;
    int32_t oldest = -1;
    if (HasLimitedLife() == 0)
    {
        for (int32_t k = 0; k < CRPGCharacterData::Skills; ++k)
        {
            if (m_data.m_anSkillMode[k] == 0 || !rpghire::CountsTowardsLimit(GetSkillLevelRecord(k)))
                continue;
            ++on;
            if (oldest == -1 || m_data.m_anSkillOrder[k] > m_data.m_anSkillOrder[oldest])
                oldest = k;
        }
    }
    // An always-active skill takes no room, so switching it on switches nothing off.
    if (on >= limit && oldest != -1 && rpghire::CountsTowardsLimit(GetSkillLevelRecord(skill)))
        SetSkillMode(oldest, 0);
    SetSkillMode(skill, 1);
}

// Runs after the hire and again at its end, so that the unit does not go on with an order from its
// former owner.
void CRPGUnit::IssueHireCommands()
{
    // A programme being recorded ends with the change of owner; then the unit stops.
    if ((GetCommandFlags() & (ComRecord | ComQuickRecord)) != 0)
    {
        auto* end = new CCommand(static_cast<uint16_t>(rpghire::CommandEndRecord));
        CActive::SetCommand(end, 0, 0, 0);
        end->Release();
    }
    auto* stop = new CCommand(static_cast<uint16_t>(rpghire::CommandStop));
    CActive::SetCommand(stop, 0, 0, 0);
    stop->Release();
}

// The base step comes first; when it returns 0, no countdown moves in this call.
int32_t CRPGUnit::PrepareStep()
{
    if (CMoveable::PrepareStep() == 0)
        return 0;
    const bool held = (m_dwMoveFlags & rpghire::MoveHeld) != 0;
    bool hireEnded = false;
    // A held unit counts down to 1 and waits there, so its hire ends on the first step after the
    // hold is lifted. At 0 or -1 no hire is running.
    if (m_nHireTicksLeft > 0 && (!held || m_nHireTicksLeft > 1) && --m_nHireTicksLeft == 0)
    {
        hireEnded = true;
        m_bHired = 0;
        m_nHireTicks = -1;
        m_nHireTicksLeft = -1;
        // If the former player or the world can't be found, the owner stays as it is, but the hire
        // is still over and the delay still starts.
        const CGamePlayer* home = m_nHomePlayer >= 0 ? CGame::GetPlayer(m_nHomePlayer) : nullptr;
        CW* world = GetGridWorld() != nullptr ? GetGridWorld() : CGame::GetCurrentWorld();
        if (CPlayer* player = home != nullptr && world != nullptr ? home->GetPlayer(world->GetWorldIndex()) : nullptr)
            ChangeOwner(player);
        IssueHireCommands();
        m_nReturnTicks = rpghire::ReturnDelay;
    }
    // The walk home starts ReturnDelay ticks after the tick the hire ended in.
    if (!hireEnded && m_nReturnTicks > 0 && (!held || m_nReturnTicks > 1) && --m_nReturnTicks == 0)
        GiveCommand(rpghire::CommandMove, m_ptHome.GetCellX(), m_ptHome.GetCellY(), m_ptHome.GetLevel());
    StepEffectCountdown();
    // The stored z is the level plus 1, so 0 can mean "no refused cell" even on level 0. Once the
    // unit has left the cell, PickUpArtefact may post its notice again.
    if (m_ptRefusedPickup.z != 0)
    {
        const CShort3& at = GetPosition();
        if (m_ptRefusedPickup.x != at.GetCellX() || m_ptRefusedPickup.y != at.GetCellY() ||
            m_ptRefusedPickup.z != at.GetLevel() + 1)
            m_ptRefusedPickup.Clear();
    }
    DropDeadCreatures();
    return 1;
}

// On the step that reaches 0 the effect is unregistered first and its pointer dropped after that;
// the counter then rests at -1.
void CRPGUnit::StepEffectCountdown()
{
    if (m_nEffectTicks > 0 && --m_nEffectTicks == 0)
    {
        m_nEffectTicks = -1;
        if (m_pEffect != nullptr)
        {
            m_pEffect->UnregisterNet(0);
            m_pEffect = nullptr;
        }
    }
}

// Counts the hire down on a tower, but only as far as 1: from 3 it goes to 2 and 1, and later
// calls ask the building to send the unit down. PrepareStep takes the last tick and ends the hire.
void CRPGUnit::StepTowerHire(int32_t lowering)
{
    if (m_nHireTicksLeft > 1)
    {
        --m_nHireTicksLeft;
        return;
    }
    if (m_nHireTicksLeft != 1 || lowering != 0)
        return;
    // The hire is over while the unit serves on a tower: the building lets it go down (and the last tick then
    // passes on the map).
    CBuilding* building = GetBuildingEntered();
    CRefPtr<CMapObject> found;
    // When the unit's own link doesn't lead to its tower, the object in its cell is tried; found
    // holds that object while building points at it.
    if (building == nullptr || building->GetTowerUnit() != this)
    {
        const CShort3& at = GetPosition();
        building = GetObjectInCell(at.GetCellX(), at.GetCellY(), at.GetLevel(), found, this) != 0
                       ? dynamic_cast<CBuilding*>(found.Get())
                       : nullptr;
    }
    // In any state other than TowerUp nothing is sent. The counter stays at 1, so a later call
    // tries again.
    if (building == nullptr || building->GetTowerUnit() != this ||
        building->GetBuildingState() != static_cast<int32_t>(CBuilding::TowerUp))
        return;
    auto* command = new CCommand(static_cast<uint16_t>(rpghire::CommandTowerOut));
    building->SetCommand(command);
    command->Release();
}

// The unit is on offer only while a computer player owns it. Hire does not check that point
// itself, so callers who care must ask here.
int32_t CRPGUnit::CanBeHired()
{
    if (m_bPlayerCharacter != 0 || m_bHired != 0 || UnitTypeValue(RPGTypeFields::HireLength, 0) <= 0)
        return 0;
    const CPlayer* owner = GetPlayer();
    const CGamePlayer* gamePlayer = owner != nullptr ? owner->GetGamePlayer() : nullptr;
    return gamePlayer != nullptr && gamePlayer->m_control == CGamePlayer::ControlComputer ? 1 : 0;
}

// Base price, plus the addition for the level, plus a percentage of the goods worn and carried.
// Base 500, level 100, goods 300 and 50 percent give 500 + 100 + 150 = 750.
int32_t CRPGUnit::GetHirePrice()
{
    int64_t price = UnitTypeValue(RPGTypeFields::HireBasePrice, 0);
    if (const CParRecord* level = RPGLevelRecord(GetTypeRecord(), RPGTypeFields::ExperienceLevels, m_data.m_nLevel))
        price += level->GetIntOr(RPGLevelRecordFields::HirePriceAddition, 0);
    int64_t goods = 0;
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        CGeneric* item = GetEquipment(i);
        const uint32_t id = item->GetClassId();
        if (id == ClassIds::C1021 || id == ClassIds::C10421 || id == ClassIds::Expl || id == ClassIds::Smoke ||
            !IsA(id, ClassIds::Equipment))
            continue;
        const CParRecord* record = item->GetTypeRecord();
        const int32_t form = record != nullptr ? record->GetIntOr(CarriedEquipmentFields::ArtefactForm, -1) : -1;
        if (form != -1)
            goods += rpghire::PriceOf(form);
    }
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
    {
        const CParRecord* record = GetParamRecord(m_data.m_artefacts[i]);
        if (record != nullptr && IsA(static_cast<uint32_t>(record->GetInt(0)), ClassIds::C14040211))
            goods += record->GetIntOr(TradedItemFields::Price, 0);
    }
    // Multiplying before dividing keeps small sums: 30 at 50 percent gives 15, while 30 / 100
    // first would give 0. The 64-bit total is then clamped to 0 or more.
    price += goods * UnitTypeValue(RPGTypeFields::HirePricePercent, 0) / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(price, 0, std::numeric_limits<int32_t>::max()));
}

// All checks come before the first change, so a result of 0 leaves the unit as it was. Payment is
// the caller's business.
int32_t CRPGUnit::Hire(CGamePlayer* newOwner)
{
    const int32_t length = UnitTypeValue(RPGTypeFields::HireLength, 0);
    if (newOwner == nullptr || m_bPlayerCharacter != 0 || m_bHired != 0 || length <= 0)
        return 0;
    CW* world = GetGridWorld() != nullptr ? GetGridWorld() : CGame::GetCurrentWorld();
    CPlayer* player = world != nullptr ? newOwner->GetPlayer(world->GetWorldIndex()) : nullptr;
    if (player == nullptr)
        return 0;
    // Only the first hire stores the home position, as PrepareStep leaves m_nHomePlayer set when a
    // hire ends. A unit hired again on its way back still returns to the first place.
    if (m_nHomePlayer == -1)
        m_ptHome = GetPosition();
    // Has to be read before ChangeOwner, or the unit would go back to its new owner.
    m_nHomePlayer = GetPlayer() != nullptr ? GetPlayer()->GetNumber() : -1;
    m_nHireTicksLeft = length;
    m_nHireTicks = length;
    // Cancels a walk home still pending from an earlier hire.
    m_nReturnTicks = 0;
    m_bHired = 1;
    ChangeOwner(player);
    IssueHireCommands();
    return 1;
}

// Pays from this unit's own money, and only after Hire has succeeded. Units whose players share
// the same m_iff can't hire each other.
int32_t CRPGUnit::HireUnit(CGeneric* other)
{
    auto* unit = dynamic_cast<CRPGUnit*>(other);
    if (unit == nullptr || !unit->IsActive() || unit == this || unit->m_bPlayerCharacter != 0 || unit->m_bHired != 0 ||
        unit->UnitTypeValue(RPGTypeFields::HireLength, 0) <= 0)
        return 0;
    CPlayer* mine = GetPlayer();
    CPlayer* theirs = unit->GetPlayer();
    if (mine == nullptr || theirs == nullptr || mine->GetGamePlayer() == nullptr || theirs->GetGamePlayer() == nullptr ||
        mine->GetGamePlayer()->m_iff == theirs->GetGamePlayer()->m_iff)
        return 0;
    const int32_t price = unit->GetHirePrice();
    if (m_data.m_nMoney < price || unit->Hire(mine->GetGamePlayer()) == 0)
        return 0;
    m_data.m_nMoney -= price;
    UpdateCharacterData(1, 1, 0, 0, 0);
    return 1;
}

// Diagonal cells and the same cell count too: (10, 10) and (11, 9) are next to each other, (12,
// 10) is too far.
int32_t CRPGUnit::IsNextTo(CGeneric* other)
{
    if (other == nullptr || !other->IsActive())
        return 0;
    const CShort3& a = GetPosition();
    const CShort3& b = other->GetPosition();
    return std::abs(a.GetCellX() - b.GetCellX()) <= 1 && std::abs(a.GetCellY() - b.GetCellY()) <= 1 &&
                   a.GetLevel() == b.GetLevel()
               ? 1
               : 0;
}

int32_t CRPGUnit::CanPlaceHolderKind1()
{
    const int32_t holder = UnitTypeValue(RPGTypeFields::StartingHolderType, -1);
    return holder != -1 && GetParamRecord(holder) != nullptr ? 1 : 0;
}

int32_t CRPGUnit::CanPlaceHolderKind3()
{
    return (static_cast<uint32_t>(UnitTypeValue(RPGTypeFields::Options, 0)) & RPGTypeFields::OptionHoldersKind3) != 0
               ? 1
               : 0;
}

// Counts pieces, not types: three holders of one type give 3.
int32_t CRPGUnit::CountCarriedHolders(int32_t kind1)
{
    const int32_t wanted = kind1 != 0 ? CArtefactHolder::KindHold : CArtefactHolder::KindHoldOnce;
    int32_t count = 0;
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
    {
        const CParRecord* record = GetParamRecord(m_data.m_artefacts[i]);
        if (record != nullptr && IsA(static_cast<uint32_t>(record->GetInt(0)), ClassIds::ArtefactHolder) &&
            record->GetIntOr(CArtefactHolder::FieldTrapKind, 0) == wanted)
            ++count;
    }
    return count;
}

// A result of 0 means the unit does not have the command; 1 with disabled set means it has it but
// can't use it now. Other numbers go to CMoveable.
int32_t CRPGUnit::IsCommandAvailable(int32_t command, int32_t& disabled)
{
    disabled = 0;
    const bool refused = RefusesCommands() != 0;
    switch (command)
    {
        case 29:
            if (CanPlaceHolderKind1() == 0 || refused)
                return 0;
            disabled = CountCarriedHolders(1) == 0 ? 1 : 0;
            return 1;
        case 30:
            if (CanPlaceHolderKind3() == 0 || refused)
                return 0;
            disabled = CountCarriedHolders(0) == 0 ? 1 : 0;
            return 1;
        case 31:
        case 32:
            if (refused)
                return 0;
            return CanPlaceHolderKind1() != 0 || CanPlaceHolderKind3() != 0 ? 1 : 0;
        case 33:
            return 0;
        case 36:
        case 43:
        case 44:
        case 47:
            return 1;
        case 45:
        {
            if (HasLimitedLife() != 0)
                return 0;
            const CParRecord* record = weapon != nullptr ? weapon->GetTypeRecord() : nullptr;
            const bool weaponHasForm =
                record != nullptr && record->GetIntOr(CarriedEquipmentFields::ArtefactForm, -1) != -1;
            // A weapon with an artefact form raises the entries needed from one to two, so a
            // single entry leaves the command disabled.
            disabled = m_quickSlots.GetSize() < (weaponHasForm ? 2 : 1) ? 1 : 0;
            return 1;
        }
        case 46:
            return HasLimitedLife() == 0 ? 1 : 0;
        default:
            return CMoveable::IsCommandAvailable(command, disabled);
    }
}

// For the two holder commands this is the number of holders carried, not a price.
int32_t CRPGUnit::GetCommandCost(int32_t command)
{
    if (command == 29)
        return CountCarriedHolders(1);
    if (command == 30)
        return CountCarriedHolders(0);
    return 0;
}
