// The role-playing unit's character: building the unit from its record and writing it back, its saved form and its
// once-a-tick step.
#include "objects/units/CRPGUnit.h"

#include "app/state/CGame.h"
#include "core/CByte3.h"
#include "core/Format.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeIdStreams.h"
#include "objects/units/RPGTypeFields.h"
#include "objects/units/UnitStreams.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/CTargetTable.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <bit>
#include <string>

namespace
{

constexpr int32_t CommandSetMovementMode = 21;
constexpr int32_t CommandSetAutoSelectWeaponMode = 46;
constexpr int32_t EventEquipmentChanged = 11;
// Bits of m_dwModeFlags in the record; InitRPGCharacter pairs each with the command that puts the
// mode into effect.
constexpr uint32_t ModeMovement = 0x1;
constexpr uint32_t ModeAutoSelectWeapon = 0x2;
// Consumables whose type carries this flag stay in the level they were found in.
constexpr uint32_t ArtefactStaysInLevel = 0x20000;

// Integer 0 of a type's parameter record holds its class id. A type without a record answers 0, so
// callers can pass the result on without checking first.
uint32_t ClassOfType(int32_t typeId)
{
    const CParRecord* record = GetParamRecord(typeId);
    return record != nullptr ? static_cast<uint32_t>(record->GetInt(0)) : 0;
}

// The class is tested before the flags are read, because FieldArtefactFlags is a position in the
// layout of that class and would mean something else in another class's record. A type without a
// record does not stay, so it remains with the character.
bool StaysInLevel(int32_t typeId)
{
    const CParRecord* record = GetParamRecord(typeId);
    return record != nullptr && IsA(static_cast<uint32_t>(record->GetInt(0)), ClassIds::C14040211) &&
           (static_cast<uint32_t>(record->GetInt(C14040211::FieldArtefactFlags)) & ArtefactStaysInLevel) != 0;
}

// Collects the artefacts that travel into a new list and swaps it in, so no index shifts during
// the loop. Order and duplicates are kept: each entry is judged by itself.
void RemoveStayingArtefacts(CRPGCharacterData& record)
{
    CIntArray kept;
    for (int32_t i = 0; i < record.m_artefacts.GetSize(); ++i)
    {
        if (!StaysInLevel(record.m_artefacts[i]))
            kept.Add(record.m_artefacts[i]);
    }
    record.m_artefacts = kept;
}

// Writes the count and then one name per id, the layout LoadTypeIds expects. An empty list is just
// a count of 0.
void SaveTypeIds(CStream& stream, const CIntArray& ids)
{
    stream.WriteInt(ids.GetSize());
    for (int32_t i = 0; i < ids.GetSize(); ++i)
        WriteTypeIdAsName(stream, ids[i]);
}

// Checks a count read from a save before anything is looped over or allocated for it. elementSize
// is the number of bytes the caller reckons for one entry: 100 recent items at 12 bytes need at
// least 1200 readable bytes. The product is taken in 64 bits so that a large count cannot wrap
// round and pass.
bool CountFits(CStream& stream, int32_t count, int32_t elementSize)
{
    return stream.IsGood() && count >= 0 && count <= CRPGUnit::MaxListEntries &&
           int64_t{count} * elementSize <= stream.GetReadableBound();
}

bool LoadTypeIds(CStream& stream, CIntArray& ids)
{
    int32_t count = 0;
    stream.ReadInt(count);
    if (!CountFits(stream, count, 4))
        return false;
    // The old list is emptied only once the count has passed, so a refused count leaves it as it
    // was.
    ids.SetSize(0, -1, 0);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t id = -1;
        ReadTypeIdByName(stream, id);
        ids.Add(id);
    }
    return stream.IsGood();
}

} // namespace

CRPGUnit::CRPGUnit() = default;

CRPGUnit::~CRPGUnit() = default;

uint32_t CRPGUnit::GetClassId() const
{
    return ClassIds::RPGUnit;
}

int32_t CRPGUnit::Step(int32_t flags)
{
    const auto tick = static_cast<int32_t>(CGame::GetGameTick());
    if (m_nLastStepTick == tick)
        return 1;
    // The tick is noted before the base step runs, so a call that comes back here during that step
    // is turned away too. The value is also saved, so a unit that has stepped in a tick does not
    // step again in the same tick after loading.
    m_nLastStepTick = tick;
    return CMoveable::Step(flags);
}

// The order and width of the fields are the save format: nothing names them in the stream, so
// every change here needs the same change at the same place in Load.
int CRPGUnit::Save(CStream& stream)
{
    if (CMoveable::Save(stream) == 0)
        return 0;
    m_data.Write(stream);
    stream.WriteInt(m_bPlayerCharacter).WriteInt(m_bHired).WriteInt(m_nHireTicksLeft).WriteInt(m_nHireTicks);
    stream.WriteInt(m_nHomePlayer);
    m_ptHome.Save(stream);
    stream.WriteInt(m_nReturnTicks).WriteInt(m_nEffectTicks);
    units::WriteRef(stream, m_pEffect.Get());
    m_ptRefusedPickup.Save(stream);
    // Each list is written as its count, a step value and then its entries. Load keeps the step it
    // already has when the saved one is -1.
    stream.WriteInt(static_cast<int32_t>(m_summoned.size())).WriteInt(m_summonedStep);
    for (const CRefPtr<CGeneric>& summoned : m_summoned)
        units::WriteRef(stream, summoned.Get());
    stream.WriteInt(m_nWeight).WriteInt(m_nMaxWeight).WriteInt(m_nSkillCursor).WriteInt(m_nStatusCursor);
    SaveTypeIds(stream, m_quickSlots);
    stream.WriteInt(static_cast<int32_t>(m_recentItems.size())).WriteInt(m_recentItemsStep);
    for (const RecentItem& item : m_recentItems)
    {
        WriteTypeIdAsName(stream, item.typeId);
        stream.WriteInt(item.tick).WriteInt(item.kind);
    }
    stream.WriteInt(m_nLastStepTick);
    stream.WriteInt(static_cast<int32_t>(m_damageLog.size())).WriteInt(m_damageLogStep);
    for (const DamageLogEntry& entry : m_damageLog)
    {
        units::WriteRef(stream, entry.victim.Get());
        // The double travels as its 64 raw bits, so the experience comes back exactly, without
        // rounding through text or a float.
        stream.WriteInt64(std::bit_cast<int64_t>(entry.experience));
        stream.WriteInt(entry.lastHitPoints);
    }
    // The per-skill arrays carry no count. Their length is fixed by CRPGCharacterData::Skills, so
    // changing that constant changes the save layout.
    for (const int32_t flag : m_abSkillFlag)
        stream.WriteInt(flag);
    stream.WriteInt(m_nLastFightSkill).WriteInt(m_nPendingSkillValue);
    for (const int32_t value : m_anSkillValue)
        stream.WriteInt(value);
    for (int32_t skill = 0; skill < CRPGCharacterData::Skills; ++skill)
    {
        units::WriteRef(stream, m_apGrantedItem[skill].Get());
        stream.WriteInt(m_abGrantedInactive[skill]);
    }
    return stream.IsGood() ? 1 : 0;
}

// Reads the fields in the order Save wrote them. A refusal or a bad stream returns 0 and leaves
// the unit partly filled, so the caller must not go on using it as a loaded unit.
int CRPGUnit::Load(CStream& stream)
{
    if (CMoveable::Load(stream) == 0)
        return 0;
    // Names the damaged part in the trace and marks the stream, but only if it is still good: an
    // earlier error state says more about the cause and is kept.
    const auto refuse = [&stream](const char* what) {
        TraceLog("Saved RPG unit refused: %s\n", what);
        if (stream.IsGood())
            stream.SetState(CStream::StateNotAllowed);
        return 0;
    };
    m_data.Read(stream);
    stream.ReadInt(m_bPlayerCharacter).ReadInt(m_bHired).ReadInt(m_nHireTicksLeft).ReadInt(m_nHireTicks);
    stream.ReadInt(m_nHomePlayer);
    m_ptHome.Load(stream);
    stream.ReadInt(m_nReturnTicks).ReadInt(m_nEffectTicks);
    units::ReadRef(stream, m_pEffect);
    m_ptRefusedPickup.Load(stream);
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    if (!CountFits(stream, count, 4))
        return refuse("summoned count");
    // A step of -1 means none was given; the member then keeps its present value.
    if (step != -1)
        m_summonedStep = step;
    m_summoned.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        CRefPtr<CGeneric> summoned;
        units::ReadRef(stream, summoned);
        m_summoned.push_back(summoned);
    }
    stream.ReadInt(m_nWeight).ReadInt(m_nMaxWeight).ReadInt(m_nSkillCursor).ReadInt(m_nStatusCursor);
    if (!LoadTypeIds(stream, m_quickSlots))
        return refuse("quick slots");
    stream.ReadInt(count).ReadInt(step);
    if (!CountFits(stream, count, 12))
        return refuse("recent items");
    if (step != -1)
        m_recentItemsStep = step;
    m_recentItems.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        RecentItem item;
        ReadTypeIdByName(stream, item.typeId);
        stream.ReadInt(item.tick).ReadInt(item.kind);
        m_recentItems.push_back(item);
    }
    stream.ReadInt(m_nLastStepTick);
    stream.ReadInt(count).ReadInt(step);
    if (!CountFits(stream, count, 16))
        return refuse("damage log");
    if (step != -1)
        m_damageLogStep = step;
    m_damageLog.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        DamageLogEntry entry;
        units::ReadRef(stream, entry.victim);
        // The whole entry is read even when its victim is null. Skipping early would leave the
        // stream in the middle of the entry and shift everything after it.
        int64_t experience = 0;
        stream.ReadInt64(experience);
        entry.experience = std::bit_cast<double>(experience);
        stream.ReadInt(entry.lastHitPoints);
        // A victim that did not come back has nothing left to pay.
        if (entry.victim.Get() != nullptr)
            m_damageLog.push_back(std::move(entry));
    }
    for (int32_t& flag : m_abSkillFlag)
        stream.ReadInt(flag);
    stream.ReadInt(m_nLastFightSkill).ReadInt(m_nPendingSkillValue);
    for (int32_t& value : m_anSkillValue)
        stream.ReadInt(value);
    for (int32_t skill = 0; skill < CRPGCharacterData::Skills; ++skill)
    {
        units::ReadRef(stream, m_apGrantedItem[skill]);
        stream.ReadInt(m_abGrantedInactive[skill]);
    }
    return stream.IsGood() ? 1 : 0;
}

// Only mode 0 lets go of the references to other objects; any other mode ends with the base
// class's work. Units can stand in each other's damage logs, so without this two of them could
// keep each other alive.
void CRPGUnit::ReleaseHeld(int32_t mode)
{
    CMoveable::ReleaseHeld(mode);
    if (mode != 0)
        return;
    m_pEffect = nullptr;
    m_summoned.clear();
    m_damageLog.clear();
    for (CRefPtr<CGeneric>& granted : m_apGrantedItem)
        granted = nullptr;
}

int32_t CRPGUnit::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                            int32_t registerFlag)
{
    // The character comes first, so the base class places a unit that already has its equipment,
    // hit points and magic.
    EnsureCharacter();
    return CMoveable::CreatePos(cellX, cellY, level, alpha, value, registerFlag);
}

void CRPGUnit::EnterTower(CBuilding* building, int32_t flag)
{
    EnsureCharacter();
    CMoveable::EnterTower(building, flag);
}

void CRPGUnit::EnsureCharacter()
{
    // An empty id marks a unit without a character. A unit already initialised from a record that
    // has an id keeps that character, however often it is placed or enters a tower.
    if (!(m_data.m_id == CGuid()))
        return;
    CRPGCharacterData record;
    record.InitFromType(GetTypeId());
    // A character built from the type belongs to no player's store: with this at 0,
    // UpdateCharacterData returns at once.
    m_bPlayerCharacter = 0;
    // The look comes from the owner's own record, when there is a game player behind the unit;
    // otherwise the look set from the type stays.
    if (CPlayer* player = GetPlayer())
    {
        if (CGamePlayer* gamePlayer = player->GetGamePlayer())
            record.m_nLook = gamePlayer->m_rpgData.m_nLook;
    }
    // InitRPGCharacter unpacks its copy, so the look set above has to be in the packed form first
    // or it would be lost there.
    record.Pack();
    InitRPGCharacter(record);
}

void CRPGUnit::WriteInitTrace(const CRPGCharacterData& r) const
{
    // Leaves before any text is built, so the formatting costs nothing while this trace level is
    // off.
    if (!IsNetTraceOn(4))
        return;
    std::string line = StrFormat("CRPGUnit::InitRPGCharacter: 0x%X, %d, %d, %d, %d, %d, %f, %d, %d, %d\n    ",
                                 GetTypeId(), r.m_typeId, r.m_dwModeFlags, r.m_nLook, r.m_nHP, r.m_nLevel,
                                 r.m_dExperience, r.m_nStatusPoints, r.m_nSkillPoints, r.m_nMoney)
                           .c_str();
    for (const int32_t v : r.m_anStatusLevel)
        line += StrFormat(" %d", v).c_str();
    line += "\n    ";
    for (const int32_t v : r.m_anBase)
        line += StrFormat(" %d", v).c_str();
    line += "\n    ";
    // The three arrays become plain pointers in this list and lose their length, hence the inner
    // loop counted by Skills.
    for (const auto* list : {r.m_anSkillLevel, r.m_anSkillMode, r.m_anSkillOrder})
    {
        for (int32_t i = 0; i < CRPGCharacterData::Skills; ++i)
            line += StrFormat(" %d", list[i]).c_str();
    }
    for (int32_t i = 0; i < r.m_equipment.GetSize(); ++i)
        line += StrFormat(" 0x%X", r.m_equipment[i]).c_str();
    line += "\n    ";
    for (int32_t i = 0; i < r.m_artefacts.GetSize(); ++i)
    {
        line += StrFormat(" 0x%X", r.m_artefacts[i]).c_str();
        // Breaks the line after every tenth artefact, that is after indexes 9, 19 and so on.
        if (i % 10 == 9)
            line += "\n    ";
    }
    line += "\n";
    NetTraceLog4("%s", line.c_str());
}

// The order matters: the record is unpacked and brought into range, then completed with a weapon
// and holders, and only then turned into live equipment, modes, hit points and magic. The record
// must arrive packed, because Unpack works on the copy before any field is used.
void CRPGUnit::InitRPGCharacter(const CRPGCharacterData& record)
{
    WriteInitTrace(record);
    m_data = record;
    m_data.Unpack();
    m_data.m_bLocked = 1;
    // Comes before everything derived from the levels, such as MaxHP and MaxMagic, so that those
    // never work with a level the type does not have.
    ClampRecordIntoRange(m_data);
    RemoveStayingArtefacts(m_data);

    // A character always has a weapon: the type's first default weapon, unless it carries one or can learn one.
    int32_t defaultWeapon = -1;
    // Goes through the type's default equipment and stops at the first entry of the weapon class;
    // -1 entries are empty slots.
    for (int32_t i = 0; i < DefaultEquipmentCount && defaultWeapon == -1; ++i)
    {
        const int32_t item = GetRecordParam(GetTypeRecord(), i);
        if (item != -1 && IsA(ClassOfType(item), ClassIds::C121))
            defaultWeapon = item;
    }
    if (defaultWeapon != -1)
    {
        bool armed = false;
        for (int32_t i = 0; i < m_data.m_equipment.GetSize() && !armed; ++i)
            armed = IsA(ClassOfType(m_data.m_equipment[i]), ClassIds::C121);
        for (int32_t i = 0; i < m_data.m_artefacts.GetSize() && !armed; ++i)
        {
            // An artefact counts as a weapon only if it carries one and the unit can take it. A
            // weapon the character carries but cannot use does not stop the default from being
            // added.
            const CParRecord* teacher = GetParamRecord(m_data.m_artefacts[i]);
            armed = teacher != nullptr && IsA(static_cast<uint32_t>(teacher->GetInt(0)), ClassIds::C34040211) &&
                    IsA(ClassOfType(teacher->GetIntOr(C34040211::FieldCarriedEquipment, -1)), ClassIds::C121) &&
                    CanTakeEquipment(teacher->GetIntOr(C34040211::FieldCarriedEquipment, -1), 1) != 0;
        }
        // With a full equipment list the weapon is left out, which keeps the list within the
        // record's entry limit.
        if (!armed && m_data.m_equipment.GetSize() < CRPGCharacterData::MaxEntries)
            m_data.m_equipment.Add(defaultWeapon);
    }

    // Starting holders, bought with the character's money.
    const int32_t holder = UnitTypeValue(RPGTypeFields::StartingHolderType, -1);
    if (holder != -1)
    {
        const int32_t wanted = UnitTypeValue(RPGTypeFields::StartingHolderCount, 0);
        const CParRecord* holderType = GetParamRecord(holder);
        const int32_t price = holderType != nullptr ? holderType->GetInt(TradedItemFields::Price) : 0;
        int32_t held = 0;
        // Any carried holder counts towards the wanted number, not just those of the starting
        // type.
        for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
            held += IsA(ClassOfType(m_data.m_artefacts[i]), ClassIds::ArtefactHolder) ? 1 : 0;
        // Buys until the number, the money or the room runs out. With 3 wanted, 1 held, a price of
        // 50 and 120 money, two are bought and 20 money is left; with 90 money only one is. The
        // price test keeps a negative price from adding money, and a price of 0 makes the holders
        // free.
        while (held < wanted && m_data.m_nMoney >= price && price >= 0 &&
               m_data.m_artefacts.GetSize() < CRPGCharacterData::MaxEntries)
        {
            m_data.m_artefacts.Add(holder);
            m_data.m_nMoney -= price;
            ++held;
        }
    }

    for (int32_t i = 0; i < m_data.m_equipment.GetSize(); ++i)
    {
        if (m_data.m_equipment[i] != -1)
            AddEquipmentFromType(m_data.m_equipment[i], 0, 1, 0, 1, nullptr);
    }
    // Raised once after the loop, so scripts see the complete equipment and not each piece on its
    // way in.
    CallScriptEvent0(EventEquipmentChanged);

    // Only set bits issue a command; a clear bit leaves the unit's mode as it is.
    for (const auto& [bit, number] : {std::pair{ModeMovement, CommandSetMovementMode},
                                      std::pair{ModeAutoSelectWeapon, CommandSetAutoSelectWeaponMode}})
    {
        if ((m_data.m_dwModeFlags & bit) == 0)
            continue;
        auto* command = new CCommand(static_cast<uint16_t>(number));
        command->m_pos1.x = 1;
        // The qualified name calls the base version directly and passes by any override of
        // SetCommand in a derived class.
        CScriptedActive::SetCommand(command);
        // Gives up the reference that came with creating the command.
        command->Release();
    }

    // Only the low byte of the look is used: 258 gives look 2.
    SetLookIndex(static_cast<uint8_t>(m_data.m_nLook & 0xFF));
    SetName(m_data.m_sName);
    // Clamped before the cast to 16 bits: 40000 becomes 32767 instead of wrapping, and 0 becomes 1
    // so that the unit can live.
    SetMaxHitPoints(static_cast<uint16_t>(std::clamp(m_data.MaxHP(), 1, 32767)));
    const int32_t maxHP = GetMaxHitPoints();
    int32_t hp = std::min(m_data.m_nHP, maxHP);
    // A record with no hit points left starts at full health. With a maximum of 120, a stored 150
    // gives 120, a stored 70 stays 70 and a stored 0 gives 120.
    if (hp <= 0)
        hp = maxHP;
    m_wHitPoints = static_cast<uint16_t>(hp);
    // The first call sets the maximum with no points in it; only then is GetMaxMagic asked for the
    // cap on the points the record brings.
    SetMagicState(m_data.MaxMagic(), 0.0f);
    SetMagicState(m_data.MaxMagic(), std::min(m_data.m_fMagic, static_cast<float>(GetMaxMagic())));
    RefreshMagicAvailability();
    m_data.m_bLocked = 0;
    // Packed again because the clamping, the added weapon and the bought holders changed the
    // fields after Unpack.
    m_data.Pack();
    // Needs the final list of artefacts, so it follows the removal and the purchase above.
    UpdateWeight();
    SetUpSkills();
}

void CRPGUnit::ClampRecordIntoRange(CRPGCharacterData& record) const
{
    const auto clampInto = [this](int32_t& value, int32_t count, const char* what, int32_t index) {
        // A type without records for a value has a count of 0, which makes the top 0 and forces
        // the value to 0. With 5 levels, 7 becomes 4 and -2 becomes 0.
        const int32_t top = std::max(count - 1, 0);
        if (value >= 0 && value <= top)
            return;
        // Both traces come before the assignment, since they report the value as the record
        // brought it.
        NetTraceLog4("CRPGUnit::InitRPGCharacter: %s %d of %d out of range, now %d\n", what, index, value,
                     std::clamp(value, 0, top));
        TraceLog("RPG character 0x%X: %s %d of %d out of range\n", GetTypeId(), what, index, value);
        value = std::clamp(value, 0, top);
    };
    clampInto(record.m_nLevel, GetLevelCount(), "level", 0);
    for (int32_t s = 0; s < CRPGCharacterData::Statuses; ++s)
        clampInto(record.m_anStatusLevel[s], StatusLevelCount(s), "status level", s);
    for (int32_t k = 0; k < CRPGCharacterData::Skills; ++k)
    {
        clampInto(record.m_anSkillLevel[k], SkillLevelCount(k), "skill level", k);
        // The mode shares the level's range: it is clamped against the same number of skill level
        // records.
        clampInto(record.m_anSkillMode[k], SkillLevelCount(k), "skill mode", k);
    }
}

void CRPGUnit::UpdateCharacterData(int32_t store, int32_t copyToPlayer, int32_t died, int32_t uploadNow,
                                   int32_t refresh)
{
    // Computer-controlled and hired units without the player mark stop here, with their record
    // untouched.
    if (m_bPlayerCharacter == 0)
        return;
    // The fields are what the unit changed last (money, artefacts, depot): the packed form follows them, never the
    // other way round, or a trade or a pick-up made since the last packing would be lost.
    m_data.Pack();
    m_data.m_bLocked = 1;
    if (refresh != 0)
    {
        // Artefacts bound to the level leave the character here, and the weight is worked out
        // again because the list may have become shorter.
        RemoveStayingArtefacts(m_data);
        UpdateWeight();
    }
    // A dead unit is recorded with full hit points, so the character is alive when it is next
    // built.
    const bool dead = !IsActive() || GetHitPoints() == 0;
    m_data.m_nHP = dead ? GetMaxHitPoints() : GetHitPoints();
    bool keepMoreExperienced = true;
    if (died != 0 && dead)
    {
        // Compared before the penalty is taken. With 980 stored and 1000 on the unit, the flag
        // turns off, so the record can replace the stored one even though the penalty then brings
        // it down to, say, 940. Without a stored copy the flag stays on.
        if (CRPGCharacterList* list = InterfaceService().GetRPGCharacterStore())
        {
            if (const CRPGCharacterData* stored = list->Find(m_data.m_id))
                keepMoreExperienced = !(stored->m_dExperience <= m_data.m_dExperience);
        }
        const double experience = m_data.m_dExperience;
        const double needed = m_data.m_nLevel >= 0 && m_data.m_nLevel < GetLevelCount()
                                  ? LevelRequirement(m_data.m_nLevel)
                                  : 0.0;
        // Takes the penalty from the experience above the level's requirement: 1000 experience at
        // a requirement of 800 loses 30 percent of 200 and leaves 940. For a level outside the
        // records the requirement is 0, so the loss is taken from the whole amount.
        m_data.m_dExperience = std::max(0.0, experience - (experience - needed) * DeathPenaltyPercent / 100);
    }
    m_data.m_fMagic = GetMagicPointsF();
    // The equipment list is rebuilt from what the unit holds now, so pieces taken up or put off
    // since the last write are accounted for.
    CIntArray equipment;
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        CGeneric* item = GetEquipment(i);
        const uint32_t id = item->GetClassId();
        // These are exact comparisons, not IsA: a class derived from one of the four is still
        // written to the record.
        if (id == ClassIds::C1021 || id == ClassIds::C10421 || id == ClassIds::Expl || id == ClassIds::Smoke)
            continue;
        // What a skill grants comes with the skill, not with the character.
        if (IsGrantedItem(item) != 0)
            continue;
        equipment.Add(item->GetTypeId());
    }
    m_data.m_equipment = equipment;
    m_data.m_bLocked = 0;
    // The first Pack came before the hit points, experience, magic and equipment were written.
    // Without this second one the packed form would lag behind the fields handed to the stores and
    // the player.
    m_data.Pack();

    CPlayer* player = GetPlayer();
    CGamePlayer* gamePlayer = player != nullptr ? player->GetGamePlayer() : nullptr;
    // Only the players of this machine keep stores of their characters.
    if (store != 0 && player != nullptr && player->GetLocalPlayer() != nullptr)
    {
        InterfaceService().StoreRPGCharacter(m_data, 1, uploadNow, keepMoreExperienced ? 1 : 0);
        if (refresh != 0 || (died != 0 && dead))
            InterfaceService().StoreRPGCharacter(m_data, 1, uploadNow, keepMoreExperienced ? 1 : 0);
    }
    // Does not depend on the stores: the game player's record is also updated for players who are
    // not on this machine, with any penalty already taken.
    if (copyToPlayer != 0 && gamePlayer != nullptr)
        gamePlayer->m_rpgData = m_data;
}

// The type comes from the game player's own record, where -1 means no character was chosen;
// worldIndex picks which of its sides will own the unit.
CRPGUnit* CreatePlayerRPGCharacter(CGamePlayer* gamePlayer, int32_t worldIndex)
{
    if (gamePlayer == nullptr || gamePlayer->m_rpgData.m_typeId == -1)
        return nullptr;
    CPlayer* player = gamePlayer->GetPlayer(worldIndex);
    auto* unit = dynamic_cast<CRPGUnit*>(CreateGameObject(gamePlayer->m_rpgData.m_typeId, player, 1, 0));
    if (unit == nullptr)
        return nullptr;
    // Without this mark UpdateCharacterData would never write the character's progress back.
    unit->SetPlayerCharacter(1);
    // Once the unit has taken over a record with an id, EnsureCharacter leaves it alone at
    // placement and does not build a fresh character from the type.
    unit->InitRPGCharacter(gamePlayer->m_rpgData);
    return unit;
}

CRPGUnit* CreatePlayerRPGUnit(CPlayer* player)
{
    CGamePlayer* gamePlayer = player != nullptr ? player->GetGamePlayer() : nullptr;
    if (gamePlayer == nullptr || gamePlayer->m_rpgData.m_typeId == -1)
        return nullptr;
    // The object is kept under its plain type, so that one that turns out not to be an RPG unit
    // can still be released below.
    CGeneric* made = CreateGameObject(gamePlayer->m_rpgData.m_typeId, player, 1, 0);
    auto* unit = dynamic_cast<CRPGUnit*>(made);
    if (unit == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return nullptr;
    }
    unit->SetPlayerCharacter(1);
    unit->InitRPGCharacter(gamePlayer->m_rpgData);
    return unit;
}

// The base class fills the table first; the entries set here then replace its choice for those
// target kinds.
void CRPGUnit::FillTargetTable(CTargetTable& table)
{
    CMoveable::FillTargetTable(table);
    const bool refused = RefusesCommands() != 0;
    // Holders on the ground, and walkway pieces with a holder at the cursor: take or lay one.
    if (CanPlaceHolders() != 0 && !refused)
    {
        for (int32_t kind : {6, 58, 59})
            table.Set(kind, 24);
    }
    // Comes after the holder entries on purpose of order: a unit with a limited life can still get
    // those, but not the shop, object and trade actions below.
    if (refused || HasLimitedLife() != 0)
        return;
    table.Set(18, 7);  // a shop unit: talk to it
    table.Set(60, 50); // a marked passive object: use it
    if (IsPlayerCharacter() != 0)
        table.Set(19, 8); // a trading character: trade with it
}
