// What a role-playing unit's skills do: the skills in effect at set-up, the equipment they grant, the auras that act
// on the units around the unit every tenth tick, the fight skills that change its shots, and camouflage around tower
// duty.
#include "objects/units/CRPGUnit.h"

#include "core/CByte3.h"
#include "core/CRefPtr.h"
#include "core/GameRandom.h"
#include "objects/C411.h"
#include "objects/CCommand.h"
#include "objects/CExpl.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CircleTables.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/active/BucketWalk.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/RPGTypeFields.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace rpgskills
{

namespace F = SkillLevelFields;

// Size of the per-skill arrays and bound of the skill loops in this file.
constexpr int32_t Skills = CRPGCharacterData::Skills;
constexpr int32_t CommandSetImmediateCamouflageMode = 17;
// Game random stream 1 tags of the skills' chances.
constexpr int32_t ConversionTag = 5849;
// Each kind of roll passes its own tag to the shared random stream.
constexpr int32_t FrenzyTag = 5861;
constexpr int32_t FightSkillTag = 6044;
constexpr int32_t FightDamageTag = 6124;
// Trace tag of the effects a skill shows on a unit.
constexpr int32_t SkillEffectTag = 5870;
// Steps of the charge counters: the auras act every tenth tick.
constexpr int32_t ChargeStep = 10;
// Upper bound, in blocks, of the radius with which the circle table is asked.
constexpr int32_t AuraBlockRadiusLimit = 31;
// Of the target's type record: its conversion value, and the classes a conversion may reach.
constexpr int32_t TargetConversionValue = 39;
// Holds a bit set that is matched against the skill's own set of classes; one shared bit is
// enough.
constexpr int32_t TargetConversionClasses = 40;
constexpr uint32_t TypeFlagNoFrenzy = 0x2000;
// The unit's script-set protection against taking over.
constexpr uint8_t ProtectNoCapture = 0x10;
// Slot numbers as CreateSkillEffect takes them; it also knows slots 0 and 4, which have no
// constant here.
constexpr int32_t SlotConversion = 1;
constexpr int32_t SlotFrenzy = 3;

// Lets callers read from a skill without a level or an object without a type record: a null record
// yields the fallback.
int32_t Word(const CParRecord* record, int32_t word, int32_t fallback = 0)
{
    return record != nullptr ? record->GetIntOr(word, fallback) : fallback;
}

// No record gives -1, while a record that lacks the word gives 0, so an unlearned skill can be
// told apart from one of kind 0.
int32_t KindOf(const CParRecord* record)
{
    return record != nullptr ? Word(record, F::Kind) : -1;
}

bool IsAuraKind(int32_t kind)
{
    return kind == F::KindSwitchable || kind == F::KindAlways;
}

// An aura skill is active when always active, or switchable and switched on.
bool IsActiveAura(const CParRecord* record, int32_t mode)
{
    const int32_t kind = KindOf(record);
    return kind == F::KindAlways || (kind == F::KindSwitchable && mode != 0);
}

int32_t TypeWord(const CGeneric* object, int32_t word)
{
    return Word(object != nullptr ? object->GetTypeRecord() : nullptr, word);
}

// Hit points alone aren't enough: a unit that is dying or no longer active is turned away too.
// Null counts as not alive.
bool IsAlive(CMoveable* unit)
{
    return unit != nullptr && unit->IsActive() && unit->GetHitPoints() > 0 && unit->IsDying() == 0;
}

// The unit class bit of a unit's type (bits 0 to 7; none outside).
uint32_t ClassBit(const CGeneric* unit)
{
    // Class 3 gives 8. The range is checked before the shift, as shifting by a negative or too
    // large number is undefined. An object without a type record reads as class 0.
    const int32_t unitClass = TypeWord(unit, UnitTypeFields::UnitClass);
    return unitClass >= 0 && unitClass < 8 ? 1u << unitClass : 0u;
}

// An object without an owner gives 0, which matches no player mask.
uint16_t IffOf(const CGeneric* object)
{
    const CPlayer* owner = object != nullptr ? const_cast<CGeneric*>(object)->GetPlayer() : nullptr;
    return owner != nullptr ? owner->GetIff() : 0;
}

// A building with a unit on its tower stands for that unit.
CGeneric* StandIn(CGeneric* object)
{
    if (object != nullptr && IsA(object->GetClassId(), ClassIds::Building))
    {
        if (CGeneric* unit = static_cast<CBuilding*>(object)->GetTowerUnit())
            return unit;
    }
    return object;
}

// Rounded to the nearest whole number, a fraction of exactly one half going down.
int32_t RoundShare(double value)
{
    // 2.5 becomes 2, 2.6 becomes 3 and -2.5 becomes -3. The clamp comes before the cast, since
    // converting a double outside the range of int32_t is undefined.
    const double whole = std::floor(value);
    const double rounded = value - whole > 0.5 ? whole + 1.0 : whole;
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

// Sums are built in 64 bits and saturate here, so large values stop at the limit and don't wrap to
// the other sign.
int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// An aura skill that acts this time, with whom it reaches.
struct ActingSkill
{
    // Points to the level record whose words ApplySkillToUnit later reads. The range is in cells,
    // players is a mask of player bits and classes holds the bits that ClassBit produces.
    const CParRecord* record = nullptr;
    int32_t range = 0;
    uint16_t players = 0;
    uint32_t classes = 0;
    bool self = false;
    bool camouflage = false;
};

// What the fight skills that fire in one shot add up to.
struct FightSums
{
    // Percentages and amounts add up across skills, class and kind masks are joined, and effect
    // types use -1 for none. A poison limit of 0 means no limit.
    int32_t damagePercent[5] = {};
    int64_t poison = 0;
    int32_t poisonTicksLimit = 0;
    int64_t blastRadius = 0;
    int64_t classModifiers[4] = {};
    int64_t pending = 0;
    int64_t timedArmour[5] = {};
    int64_t timedArmourTicks = 0;
    int64_t captureChance = 0;
    uint32_t captureClasses = 0;
    uint32_t captureKinds = 0;
    int64_t captureTicks = 0;
    int32_t captureEffect = -1;
    uint32_t freezeClasses = 0;
    int64_t freezeTicks = 0;
    int32_t freezeEffect = -1;
    std::vector<int32_t> effects;

    // Takes one more fired skill into the sums. The order of calls matters for the capture and
    // freeze effects only, where the last skill that names one wins, and for the order of the
    // effects list.
    void Add(const CParRecord* record)
    {
        for (int32_t i = 0; i < 5; ++i)
        {
            // This sum is kept in 32 bits, so it is clamped at each addition; the 64-bit sums are
            // clamped when they are written to the missile or the unit.
            damagePercent[i] = Clamp32(int64_t{damagePercent[i]} + Word(record, F::FightDamagePercent + i));
            timedArmour[i] += Word(record, F::FightTimedArmour + i);
        }
        poison += Word(record, F::FightPoison);
        // The tightest limit wins and 0 doesn't count as one: limits of 40, 0 and 25 leave 25.
        const int32_t limit = Word(record, F::FightPoisonTicksLimit);
        if (limit != 0 && (poisonTicksLimit == 0 || limit < poisonTicksLimit))
            poisonTicksLimit = limit;
        blastRadius += Word(record, F::FightBlastRadius);
        for (int32_t j = 0; j < 4; ++j)
            classModifiers[j] += Word(record, F::FightClassModifiers + j);
        pending += Word(record, F::FightPendingValue);
        timedArmourTicks += Word(record, F::FightTimedArmourTicks);
        captureChance += Word(record, F::FightCaptureChance);
        captureClasses |= static_cast<uint32_t>(Word(record, F::FightCaptureClasses));
        captureKinds |= static_cast<uint32_t>(Word(record, F::FightCaptureKinds));
        captureTicks += Word(record, F::FightCaptureTicks);
        if (const int32_t effect = Word(record, F::FightCaptureEffect, -1); effect != -1)
            captureEffect = effect;
        freezeClasses |= static_cast<uint32_t>(Word(record, F::FightFreezeClasses));
        freezeTicks += Word(record, F::FightFreezeTicks);
        if (const int32_t effect = Word(record, F::FightFreezeEffect, -1); effect != -1)
            freezeEffect = effect;
        // Unlike the two effects above, these don't replace one another: each fired skill that
        // names one adds it to the list.
        if (const int32_t effect = Word(record, F::FightEffectType, -1); effect != -1)
            effects.push_back(effect);
    }
};

} // namespace rpgskills

// An index outside the skills reads as 0, so callers need no range check of their own.
int32_t CRPGUnit::GetSkillFlag(int32_t skill) const
{
    return skill >= 0 && skill < rpgskills::Skills ? m_abSkillFlag[skill] : 0;
}

int32_t CRPGUnit::GetSkillCharge(int32_t skill) const
{
    return skill >= 0 && skill < rpgskills::Skills ? m_anSkillValue[skill] : 0;
}

// The reference kept for a skill may outlive the item's place in the equipment, so the item is
// returned only while the equipment still lists it. Otherwise the answer is null, though the
// stored reference stays as it is.
CGeneric* CRPGUnit::GetGrantedItem(int32_t skill) const
{
    if (skill < 0 || skill >= rpgskills::Skills || m_apGrantedItem[skill] == nullptr)
        return nullptr;
    CGeneric* item = m_apGrantedItem[skill].Get();
    auto* self = const_cast<CRPGUnit*>(this);
    for (int32_t i = 0; i < self->GetEquipmentCount(); ++i)
    {
        if (self->GetEquipment(i) == item)
            return item;
    }
    return nullptr;
}

// The stored mark counts only while the item is still carried; without the item the answer is 0.
int32_t CRPGUnit::IsGrantedItemInactive(int32_t skill) const
{
    return GetGrantedItem(skill) != nullptr ? m_abGrantedInactive[skill] : 0;
}

// Compares against the stored references alone and, unlike GetGrantedItem, doesn't look whether
// the equipment still lists the item.
int32_t CRPGUnit::IsGrantedItem(const CGeneric* item) const
{
    if (item == nullptr)
        return 0;
    for (const CRefPtr<CGeneric>& granted : m_apGrantedItem)
    {
        if (granted.Get() == item)
            return 1;
    }
    return 0;
}

// Reading clears the value, so each one is handed out once. FillShotRecord sets it anew for every
// shot it fills.
int32_t CRPGUnit::TakePendingSkillValue()
{
    const int32_t value = m_nPendingSkillValue;
    m_nPendingSkillValue = 0;
    return value;
}

// The mode, 1 for on and 0 for off, travels in the x coordinate of the command's first position.
// The command is carried out at once, and the reference from creating it is dropped afterwards.
void CRPGUnit::GiveCamouflageCommand(int32_t mode)
{
    auto* command = new CCommand(static_cast<uint16_t>(rpgskills::CommandSetImmediateCamouflageMode));
    command->m_pos1.x = static_cast<int16_t>(mode);
    ExecuteImmediateCommand(command);
    command->Release();
}

// Brings the item a skill grants into line with its present level and mode. It reads
// m_abSkillFlag, so callers that change the flag must do so before the call. Units with limited
// life and skills that are not auras are left alone.
void CRPGUnit::ApplySkillEquipment(int32_t skill)
{
    if (skill < 0 || skill >= rpgskills::Skills || HasLimitedLife() != 0)
        return;
    const CParRecord* record = GetSkillLevelRecord(skill);
    if (!rpgskills::IsAuraKind(rpgskills::KindOf(record)))
        return;
    const int32_t granted = rpgskills::Word(record, SkillLevelFields::Equipment, -1);
    const bool active = rpgskills::IsActiveAura(record, m_data.m_anSkillMode[skill]);
    CGeneric* item = GetGrantedItem(skill);
    // After a change of level the record may name another type, or -1 for none. Either way the old
    // item goes first, and the code below may then grant the new one.
    if (item != nullptr && item->GetTypeId() != granted)
    {
        RemoveEquipment(item);
        item = nullptr;
    }
    if (item == nullptr)
    {
        m_apGrantedItem[skill] = nullptr;
        m_abGrantedInactive[skill] = 0;
        // A new item is given only while the skill is active. One already carried stays when the
        // skill is switched off and is merely marked inactive below.
        if (granted != -1 && active)
        {
            const int32_t index = AddEquipmentFromType(granted, 1, 1, 0, 1, nullptr);
            // The index is checked against the equipment, so if nothing could be added the skill's
            // reference ends up null.
            item = index >= 0 && index < GetEquipmentCount() ? GetEquipment(index) : nullptr;
            m_apGrantedItem[skill] = item;
        }
    }
    // The item works only if the skill is both active and flagged; either one missing marks it
    // inactive.
    if (item != nullptr)
        m_abGrantedInactive[skill] = active && m_abSkillFlag[skill] != 0 ? 0 : 1;
}

// Puts active aura skills into effect at once, without waiting for the next aura step: it flags
// the charged ones, gives the camouflage command and sets the look bits.
void CRPGUnit::ActivateSkills()
{
    if (HasLimitedLife() != 0)
        return;
    for (int32_t skill = 0; skill < rpgskills::Skills; ++skill)
    {
        const CParRecord* record = GetSkillLevelRecord(skill);
        if (record == nullptr || !rpgskills::IsActiveAura(record, m_data.m_anSkillMode[skill]))
            continue;
        // A charged skill counts as in effect while it charges, so its flag is set here already,
        // and before the equipment is matched to it. Skills without a charge time get their flag
        // in SkillAuraStep, once their magic cost is paid.
        if (rpgskills::Word(record, SkillLevelFields::ChargeTicks) != 0)
        {
            m_abSkillFlag[skill] = 1;
            ApplySkillEquipment(skill);
        }
        // No camouflage on a tower; StopTowerAction gives this command when the unit's tower duty
        // ends.
        if (rpgskills::Word(record, SkillLevelFields::Camouflage) != 0 && IsTowerUnit() == 0)
            GiveCamouflageCommand(1);
        if (const int32_t look = rpgskills::Word(record, SkillLevelFields::LookBits); look != 0)
            SetStateFlags(static_cast<uint8_t>(look & 0xFF));
    }
}

// Derives everything the skills set up on the unit: granted items, the camouflage ability, the
// added range and at last the skills already active. ActivateSkills comes last and matches the
// equipment of charged skills again, since it has just raised their flags.
void CRPGUnit::SetUpSkills()
{
    for (int32_t skill = 0; skill < rpgskills::Skills; ++skill)
        ApplySkillEquipment(skill);
    int32_t range = 0;
    if (HasLimitedLife() == 0)
    {
        for (int32_t skill = 0; skill < rpgskills::Skills; ++skill)
        {
            const CParRecord* record = GetSkillLevelRecord(skill);
            // The mode isn't asked for, so a camouflage skill that is switched off still gives the
            // unit the ability. One such skill is enough, hence the break.
            if (rpgskills::IsAuraKind(rpgskills::KindOf(record)) &&
                rpgskills::Word(record, SkillLevelFields::Camouflage) != 0)
            {
                SetCamouflageSkill(1);
                break;
            }
        }
        for (int32_t skill = 0; skill < rpgskills::Skills; ++skill)
        {
            const CParRecord* record = GetSkillLevelRecord(skill);
            if (m_data.m_anSkillMode[skill] != 0 && rpgskills::KindOf(record) == SkillLevelFields::KindFight)
                range += rpgskills::Word(record, SkillLevelFields::RangeAddition);
        }
    }
    // Set even when it is 0, so that an addition from an earlier set-up doesn't linger. Units with
    // limited life get 0.
    SetRangeAdd(range);
    ActivateSkills();
}

// Works in three stages: decide which skills act and charge their cost, gather the units around,
// then apply each skill to those it reaches. Charge counters and magic are used up in the first
// stage, even if no unit turns out to be in reach.
void CRPGUnit::SkillAuraStep()
{
    namespace F = SkillLevelFields;
    if (!rpgskills::IsAlive(this) || HasLimitedLife() != 0)
        return;
    const CPlayer* owner = GetPlayer();
    const CGamePlayer* side = owner != nullptr ? owner->GetGamePlayer() : nullptr;
    rpgskills::ActingSkill acting[rpgskills::Skills];
    int32_t actingCount = 0;
    int32_t largestRange = 0;
    for (int32_t skill = 0; skill < rpgskills::Skills; ++skill)
    {
        const CParRecord* record = GetSkillLevelRecord(skill);
        const int32_t kind = rpgskills::KindOf(record);
        // Fight skills are rolled in FillShotRecord, and their flag isn't touched here.
        if (kind == F::KindFight)
            continue;
        if (!rpgskills::IsActiveAura(record, m_data.m_anSkillMode[skill]))
        {
            m_abSkillFlag[skill] = 0;
            continue;
        }
        // A charged skill counts up to its charge time, one step at a time, and acts on the step after.
        const int32_t charge = rpgskills::Word(record, F::ChargeTicks);
        if (charge != 0)
        {
            // With a charge time of 30 the counter goes to 10, 20 and 30 on three steps, and the
            // fourth sets it back to 0 and acts. A time of 25 takes just as long, because 20 is
            // still below it.
            if (m_anSkillValue[skill] < charge)
            {
                m_anSkillValue[skill] += rpgskills::ChargeStep;
                m_abSkillFlag[skill] = 1;
                continue;
            }
            m_anSkillValue[skill] = 0;
        }
        // The word holds the bits of a float, so it is reinterpreted; a numeric conversion would
        // give a wrong cost.
        const float cost = std::bit_cast<float>(rpgskills::Word(record, F::MagicCost));
        if (cost > 0.0f)
        {
            // Without enough magic the skill doesn't act. A charged one keeps its flag, but its
            // counter is already back at 0, so it has to charge again in full.
            if (GetMagicPointsF() < cost)
            {
                m_abSkillFlag[skill] = charge != 0 ? 1 : 0;
                ApplySkillEquipment(skill);
                continue;
            }
            UseMagicPointsF(cost);
        }
        // The flag has to be set before the equipment is matched, or the granted item would be
        // marked inactive.
        m_abSkillFlag[skill] = 1;
        ApplySkillEquipment(skill);
        const auto targets = static_cast<uint32_t>(rpgskills::Word(record, F::Targets));
        rpgskills::ActingSkill& entry = acting[actingCount++];
        entry.record = record;
        // A negative range is treated as 0, which reaches no other unit.
        entry.range = std::max(rpgskills::Word(record, F::Range), 0);
        largestRange = std::max(largestRange, entry.range);
        if (side != nullptr)
        {
            // Turns the skill's relations into one mask of players as they stand now. Without a
            // game player the mask stays 0 and the skill finds nobody.
            entry.players = static_cast<uint16_t>(((targets & F::TargetOwn) != 0 ? side->m_iff : 0) |
                                                  ((targets & F::TargetAllied) != 0 ? side->m_allies : 0) |
                                                  ((targets & F::TargetHostile) != 0 ? side->m_enemy : 0) |
                                                  ((targets & F::TargetNeutral) != 0 ? side->m_neutral : 0));
        }
        // Eight bits, one for each unit class, laid out as ClassBit returns them.
        entry.classes = (targets >> F::TargetClassShift) & 0xFF;
        entry.self = (targets & F::TargetSelf) != 0;
        entry.camouflage = rpgskills::Word(record, F::Camouflage) != 0;
    }
    if (actingCount == 0)
        return;

    // The union over all acting skills lets one search serve them all. A unit that passes it may
    // still be wrong for a single skill, so players and classes are tested again for each one
    // below.
    uint16_t players = 0;
    uint32_t classes = 0;
    for (int32_t i = 0; i < actingCount; ++i)
    {
        players = static_cast<uint16_t>(players | acting[i].players);
        classes |= acting[i].classes;
    }
    const uint16_t ownIff = rpgskills::IffOf(this);
    // A block is four cells wide. The range is rounded up to whole blocks, with one more because
    // the unit may stand anywhere in its own: a range of 10 gives 2 + 1 + 1 = 4.
    const int32_t radius =
        std::min(largestRange / 4 + (largestRange % 4 != 0 ? 1 : 0) + 1, rpgskills::AuraBlockRadiusLimit);
    const CShort3& at = GetPosition();
    const int32_t level = at.GetLevel();
    const int32_t blockX = at.GetCellX() >> 2;
    const int32_t blockY = at.GetCellY() >> 2;
    const CW* world = activebuckets::WorldOf(*this);
    // The bounds are in blocks, with right and bottom exclusive. Without a world the whole grid is
    // searched.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = CCellLayers::Blocks;
    int32_t bottom = CCellLayers::Blocks;
    if (world != nullptr)
    {
        left = world->m_rect.left >> 2;
        top = world->m_rect.top >> 2;
        right = world->m_rect.right >> 2;
        bottom = world->m_rect.bottom >> 2;
    }
    const CCellLayers& layers = CellLayers();
    // The level is used as an array index, so it is kept within the table.
    const int32_t hiddenLevel = std::clamp(level, 0, CCellLayers::Levels - 1);

    // The candidates are gathered first: acting on them changes owners and adds effects to the grid.
    struct Candidate
    {
        CRefPtr<CGeneric> unit;
        int32_t distance = 0;
    };
    std::vector<Candidate> candidates;
    const circletables::CircleRowSpans& spans = circletables::GetCircleSpans(radius);
    for (int32_t row = -radius; row <= radius; ++row)
    {
        const int32_t by = blockY + row;
        // A row holds its first and last column, both shifted by RowOffset; a last column below
        // the first marks an empty row.
        const int8_t* span = spans[row + circletables::RowOffset];
        if (by < top || by >= bottom || span[1] < span[0])
            continue;
        for (int32_t column = span[0] - circletables::RowOffset; column <= span[1] - circletables::RowOffset; ++column)
        {
            const int32_t bx = blockX + column;
            if (bx < left || bx >= right)
                continue;
            const int32_t block = BlockIndex(bx, by);
            // Whole blocks are passed over if they are hidden from the owner or hold none of the
            // wanted players, which saves walking their entries.
            if ((layers.hiddenMask[hiddenLevel][block] & ownIff) != 0 || (layers.blockPlayerMask[block] & players) == 0)
                continue;
            activebuckets::ForEach(
                bx, by,
                [&](CGeneric* entry)
                {
                    CGeneric* object = rpgskills::StandIn(entry);
                    CMoveable* unit = object != nullptr ? object->AsMoveable() : nullptr;
                    // From here on a manned tower's unit is judged in place of the building. It
                    // must be alive, of a wanted class and player, visible to this unit's owner
                    // and on the same level.
                    if (!rpgskills::IsAlive(unit) || (rpgskills::ClassBit(unit) & classes) == 0 ||
                        (rpgskills::IffOf(unit) & players) == 0 || unit->IsSeenBy(ownIff) == 0 ||
                        unit->GetPosition().GetLevel() != level)
                        return;
                    // Keeps each unit once, even if it is met both directly and through a
                    // building; a second entry would apply every skill to it twice.
                    for (const Candidate& known : candidates)
                    {
                        if (known.unit.Get() == unit)
                            return;
                    }
                    // The distance is the larger difference plus half the smaller, which needs no
                    // square root. With 256 units to a cell, 3 cells across and 2 down give 768 +
                    // 256 = 1024, or 4 cells.
                    const int32_t dx = std::abs(unit->GetPosition().GetUX() - at.GetUX());
                    const int32_t dy = std::abs(unit->GetPosition().GetUY() - at.GetUY());
                    // The candidate holds a reference, so the unit stays valid while skills act on
                    // the ones before it.
                    candidates.push_back(Candidate{CRefPtr<CGeneric>(unit), std::max(dx, dy) + std::min(dx, dy) / 2});
                });
        }
    }

    const bool onTower = IsTowerUnit() != 0;
    for (const Candidate& candidate : candidates)
    {
        if (candidate.distance > largestRange * 256)
            continue;
        CMoveable* unit = candidate.unit->AsMoveable();
        const bool isSelf = unit == this;
        // Read only now, as skills applied to earlier candidates may have changed owners since the
        // search.
        const uint16_t iff = rpgskills::IffOf(unit);
        const uint32_t classBit = rpgskills::ClassBit(unit);
        for (int32_t i = 0; i < actingCount; ++i)
        {
            const rpgskills::ActingSkill& skill = acting[i];
            // The unit itself needs the self bit and must also pass the player and class tests
            // like any other.
            if ((skill.players & iff) == 0 || (skill.classes & classBit) == 0 || (isSelf && !skill.self))
                continue;
            // Camouflage skills don't act from a tower; the other auras still do.
            if (onTower && skill.camouflage)
                continue;
            // The range doesn't matter for the unit itself, so a skill of range 0 can still act on
            // its bearer.
            if (isSelf || (skill.range != 0 && candidate.distance <= skill.range * 256))
                ApplySkillToUnit(unit, skill.record);
        }
    }
}

// Hands the record's aura words to the target as modifiers, then rolls for conversion and for
// frenzy. The two rolls are independent, and each needs both its chance and its duration to be
// non-zero.
void CRPGUnit::ApplySkillToUnit(CMoveable* target, const CParRecord* record)
{
    namespace F = SkillLevelFields;
    if (target == nullptr || record == nullptr)
        return;
    // Keeps the target alive to the end of the method, whatever the calls below do to it.
    CRefPtr<CGeneric> held(target);
    int32_t values[AuraValues] = {};
    // The words are copied in record order, so the same field constants index both the record and
    // this array.
    for (int32_t i = 0; i < AuraValues; ++i)
        values[i] = rpgskills::Word(record, i);
    target->AccumulateModifiers(this, values);

    const int32_t conversionFactor = values[F::ConversionFactor];
    const int32_t conversionTicks = values[F::ConversionTicks];
    const CPlayer* own = GetPlayer();
    const CPlayer* theirs = target->GetPlayer();
    // The target must be alive, not protected by script, share a class bit with the skill and have
    // another owner. Two units without an owner both count as -1 and so as the same side. No
    // number is drawn unless all of this holds.
    if (conversionFactor != 0 && conversionTicks != 0 && rpgskills::IsAlive(target) &&
        (target->GetScriptFlag() & rpgskills::ProtectNoCapture) == 0 &&
        (static_cast<uint32_t>(rpgskills::TypeWord(target, rpgskills::TargetConversionClasses)) &
         static_cast<uint32_t>(values[F::ConversionClasses])) != 0 &&
        (own != nullptr ? own->GetNumber() : -1) != (theirs != nullptr ? theirs->GetNumber() : -1))
    {
        const auto draw = static_cast<uint32_t>(GameRand1(rpgskills::ConversionTag));
        // The product is a percentage of a percentage: a conversion value of 50 and a factor of 60
        // give 30, so draws 0 to 29 succeed. The draw is taken as unsigned to keep the remainder
        // from being negative.
        const auto chance =
            static_cast<uint32_t>(static_cast<uint32_t>(rpgskills::TypeWord(target, rpgskills::TargetConversionValue)) *
                                  static_cast<uint32_t>(conversionFactor) / 100u);
        if (draw % 100u < chance)
        {
            target->StartConversion(GetPlayer(), 0, conversionTicks, this);
            CreateSkillEffect(values[F::ConversionEffect], target, rpgskills::SlotConversion);
        }
    }

    const int32_t frenzyChance = values[F::FrenzyChance];
    const int32_t frenzyTicks = values[F::FrenzyTicks];
    // Tested afresh, because the modifiers and the conversion have acted on the target by now.
    if (frenzyChance != 0 && frenzyTicks != 0 && rpgskills::IsAlive(target) &&
        (static_cast<uint32_t>(rpgskills::TypeWord(target, UnitTypeFields::UnitFlags)) & rpgskills::TypeFlagNoFrenzy) ==
            0)
    {
        if (GameRand1(rpgskills::FrenzyTag) % 100 < frenzyChance)
        {
            target->StartFrenzy(frenzyTicks, this);
            CreateSkillEffect(values[F::FrenzyEffect], target, rpgskills::SlotFrenzy);
        }
    }
}

// Shows an effect on the target and stores it in the given slot. Each slot holds one effect at a
// time, so a repeated skill doesn't stack them; an unknown slot or a type of -1 does nothing.
void CRPGUnit::CreateSkillEffect(int32_t effectType, CMoveable* target, int32_t slot)
{
    if (effectType == -1 || target == nullptr)
        return;
    CGeneric* present = slot == 0                           ? target->GetParalysisEffect()
                        : slot == rpgskills::SlotConversion ? target->GetConversionEffect()
                        : slot == rpgskills::SlotFrenzy     ? target->GetFrenzyEffect()
                        : slot == 4                         ? target->GetLifeEffect()
                                                            : nullptr;
    if (present != nullptr ||
        (slot != 0 && slot != rpgskills::SlotConversion && slot != rpgskills::SlotFrenzy && slot != 4))
        return;
    // Joins the player masks of the target and of this unit.
    const auto mask = static_cast<uint16_t>(target->GetPlayerMask() | GetPlayerMask());
    C1020411* effect = C1020411::MakeOfType(effectType, rpgskills::SkillEffectTag, target->GetPosition(),
                                            CByte3(target->GetDirection().x, 0, 0), mask);
    if (effect == nullptr)
        return;
    effect->SetTarget(target, 1, 1);
    if (slot == 0)
        target->SetParalysisEffect(effect);
    else if (slot == rpgskills::SlotConversion)
        target->SetConversionEffect(effect);
    else if (slot == rpgskills::SlotFrenzy)
        target->SetFrenzyEffect(effect);
    else
        target->SetLifeEffect(effect);
    // Drops the reference from creating the effect, now that it has been handed to the target.
    effect->Release();
}

// Rolls the fight skills, then combines their sums with the missile type's values and the unit's
// own bonuses into the missile. It also changes the unit: magic is spent, and the last fired
// skill, the pending value and the timed armour are updated.
void CRPGUnit::FillShotRecord(CMissile* missile)
{
    namespace F = SkillLevelFields;
    if (missile == nullptr)
        return;
    rpgskills::FightSums sums;
    if (HasLimitedLife() == 0)
    {
        // The round begins after the skill that fired last, so the same skill isn't always first
        // to draw on scarce magic. A stored -1 starts it at skill 0.
        const int32_t first = (std::clamp(m_nLastFightSkill, -1, rpgskills::Skills - 1) + 1) % rpgskills::Skills;
        for (int32_t n = 0; n < rpgskills::Skills; ++n)
        {
            const int32_t skill = (first + n) % rpgskills::Skills;
            const CParRecord* record = GetSkillLevelRecord(skill);
            if (rpgskills::KindOf(record) != F::KindFight || m_data.m_anSkillMode[skill] == 0)
                continue;
            const int32_t cost = rpgskills::Word(record, F::FightMagicCost);
            // Checked against the magic left after the skills before it in this round have been
            // paid for.
            if (cost != 0 && GetMagicPoints() < cost)
                continue;
            // A chance of 25 succeeds on draws 0 to 24. The roll comes before the payment, so a
            // skill that fails costs nothing.
            if (GameRand1(rpgskills::FightSkillTag) % 100 >= rpgskills::Word(record, F::FightChance))
                continue;
            m_nLastFightSkill = skill;
            if (cost != 0)
                UseMagicPoints(cost);
            sums.Add(record);
        }
    }

    const CParRecord* type = GetParamRecord(missile->GetTypeId());
    const auto missileValue = [type](int32_t word, int32_t fallback)
    {
        return rpgskills::Word(type, word, fallback);
    };
    const int32_t strength = GetStrength();
    int64_t total = 0;
    for (int32_t i = 0; i < DamageKinds; ++i)
        total += missileValue(CMissile::FieldDamage + i, 0);
    // One roll decides for all damage kinds of the shot, and no number is drawn when the
    // probability is 0.
    bool fightRoll = false;
    if (fightDamageProbability > 0)
        fightRoll = GameRand1(rpgskills::FightDamageTag) % 100 < fightDamageProbability;
    for (int32_t i = 0; i < DamageKinds; ++i)
    {
        const int32_t missileDamage = missileValue(CMissile::FieldDamage + i, 0);
        // Strength is shared out in proportion to the missile's own damage: strength 50 with
        // damages 10 and 30 gives 12 and 37, halves going down. A missile without damage gets no
        // share, which also avoids dividing by zero.
        const int64_t base =
            total < 1
                ? 0
                : rpgskills::RoundShare(static_cast<double>(missileDamage) * strength / static_cast<double>(total));
        const int64_t percent =
            int64_t{damagePercent[i]} + (fightRoll ? fightDamagePercent[i] : 0) + sums.damagePercent[i];
        // The added-up percentages change only the strength share, which can't fall below 0; the
        // missile's own damage is added whole. A share of 12 with 20 percent becomes 14, and with
        // missile damage 10 the result is 24.
        const int64_t value = std::max<int64_t>(0, base + base * percent / 100);
        missile->m_anDamage[i] = rpgskills::Clamp32(value + missileDamage);
    }
    for (int32_t j = 0; j < DamageClassModifiers; ++j)
        missile->m_anDamageMod[j] =
            rpgskills::Clamp32(int64_t{missileValue(CMissile::FieldModifiers + j, 0)} + sums.classModifiers[j] +
                               UnitTypeValue(FieldClassPercent + j, 0) + damageClassModifierAdd[j]);
    missile->m_nPoison = rpgskills::Clamp32(
        std::max<int64_t>(0, int64_t{poissonDamageAdd} + missileValue(CMissile::FieldPoison, 0) + sums.poison));
    int32_t ticks = missileValue(CMissile::FieldPoisonTicks, 0);
    // Each positive limit can shorten the time, and it also supplies one if the missile has none:
    // 30 ticks with limits 0 and 20 become 20, while 0 ticks with a limit of 40 become 40.
    for (const int32_t limit : {sums.poisonTicksLimit, poissonTicksLimit})
    {
        if (limit > 0 && (limit < ticks || ticks == 0))
            ticks = limit;
    }
    missile->m_nPoisonTicks = ticks;
    missile->m_nExtraBlastRadius = rpgskills::Clamp32(sums.blastRadius);
    missile->m_nCaptureChance = rpgskills::Clamp32(sums.captureChance);
    missile->m_nCaptureTicks = rpgskills::Clamp32(sums.captureTicks);
    missile->m_dwCaptureClasses = sums.captureClasses;
    missile->m_dwCaptureKinds = sums.captureKinds;
    missile->m_captureEffectType = sums.captureEffect;
    missile->m_nFreezeTicks =
        rpgskills::Clamp32(int64_t{missileValue(CMissile::FieldFreezeTicks, 0)} + sums.freezeTicks);
    missile->m_dwFreezeClasses =
        static_cast<uint32_t>(missileValue(CMissile::FieldFreezeClasses, 0)) | sums.freezeClasses;
    // A fired skill's effect takes precedence over the one from the missile's type.
    missile->m_freezeEffectType =
        sums.freezeEffect != -1 ? sums.freezeEffect : missileValue(CMissile::FieldFreezeEffect, -1);
    missile->m_impactTypes = sums.effects;

    // Replaces any value not yet taken, so a shot without such a skill resets it to 0.
    m_nPendingSkillValue = rpgskills::Clamp32(sums.pending);
    // Armour is set only if the fired skills give it a duration; otherwise SetTimedArmour isn't
    // called and earlier armour isn't touched here.
    if (sums.timedArmourTicks > 0)
    {
        int32_t armour[DamageKinds] = {};
        for (int32_t i = 0; i < DamageKinds; ++i)
            armour[i] = rpgskills::Clamp32(sums.timedArmour[i]);
        SetTimedArmour(armour, rpgskills::Clamp32(sums.timedArmourTicks));
    }
    // Every shot starts the exposure time again from its full length.
    m_modifiers[ModifierShotExposedTicks] = m_modifiers[ModifierVisibleAfterShot];
}

// Camouflage from a skill is switched off before the base class starts the tower duty.
void CRPGUnit::BecomeTowerUnit()
{
    if (m_modifiers[ModifierCamouflageSkill] != 0 && IsCamouflaged() != 0)
        GiveCamouflageCommand(0);
    CMoveable::BecomeTowerUnit();
}

// The base class ends the tower duty first, and only then do active camouflage skills take effect
// again. This makes up for ActivateSkills and the aura step, which leave camouflage out while the
// unit is on a tower.
void CRPGUnit::StopTowerAction()
{
    CMoveable::StopTowerAction();
    for (int32_t skill = 0; skill < rpgskills::Skills; ++skill)
    {
        const CParRecord* record = GetSkillLevelRecord(skill);
        if (rpgskills::IsActiveAura(record, m_data.m_anSkillMode[skill]) &&
            rpgskills::Word(record, SkillLevelFields::Camouflage) != 0)
            GiveCamouflageCommand(1);
    }
}
