// What magic, skills, auras, upgrades and traps change on a unit: the starters of the timed states (their count-down
// is the unit's preliminary step), hit-point drains and refills, protection, the modifier setters, the merging of the
// auras that reach the unit in one refresh, and the teleport and hold-trap placement changes.
#include "core/CRefPtr.h"
#include "core/GameRandom.h"
#include "objects/CBuilding.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int32_t StopCommand = 5;
// The kind of the effect item that shows the unit poisoned.
constexpr int32_t PoisonItemKind = 0;
// Caps the overkill that DrainHitPoints hands to KillWithEffect. Draining 300 from a unit with 120
// hit points passes 180.
constexpr int32_t MaxDrainOverkill = 65535;
// Unit flags of the tower slot that a unit dying on its tower loses.
constexpr uint32_t TowerFlags = 0x20000 | 0x200;
// Armour item flags: counts as a maximum instead of a sum; also gives the second protection set.
constexpr int32_t ArmourFlagSecondSet = 1;
constexpr int32_t ArmourFlagMaximum = 2;
// Type record field that holds the two flag bits above. It is read with 0 as fallback, so an item
// type without it adds its values to the first protection set and leaves the second alone.
constexpr int32_t ArmourFlagField = 37;
// The move options of a move resumed after a teleport, and how long the script sleeps then.
constexpr int32_t ResumeMoveOptions = 0xFFFF;
constexpr int32_t ResumeSleepTicks = 5;
// Flags of a placement that sits the unit on its cell and facing as a new placement does.
constexpr int32_t AttachFlags = 3;

// The reference from creating the command is dropped once SetCommand has taken it, so the command
// must not be used here after the Release.
void GiveStop(CActive* receiver)
{
    auto* command = new CCommand(static_cast<uint16_t>(StopCommand));
    receiver->SetCommand(command);
    command->Release();
}

// Takes 64 bits so that callers can pass sums and products that have not yet been cut down;
// narrowing before the clamp could turn a large value into a small or negative one.
int32_t Clamp100(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 100));
}

// The fields whose positive value counts as a beneficial aura (and a negative one as harmful); the two swapped fields
// are better when lower.
bool CountsForSigns(int32_t field)
{
    return field == 13 || field == 14 || field == 15 || (field >= 16 && field <= 30) ||
           (field >= 32 && field <= 36) || field == 38 || field == 41 || field == 42 || field == 61;
}

// AccumulateModifiers negates these fields before it looks at the sign, so a value of -20 here
// marks the aura as beneficial and +20 as harmful.
bool SwappedSense(int32_t field)
{
    return field == CMoveable::AuraReloadAdd || field == CMoveable::AuraMoveSpeed;
}

// Looks for positive values alone: a record whose damage entries are zero or negative does not
// make its source the one held for aura damage.
bool AnyDamage(const int32_t* record)
{
    for (int32_t k = 0; k < CMoveable::DamageKinds; ++k)
    {
        if (record[CMoveable::AuraDamage + k] > 0)
            return true;
    }
    return false;
}

} // namespace

// Setting the effect already held returns early, as it would otherwise be taken off the map by its
// own replacement. A different old effect is unregistered before the field is overwritten, because
// afterwards the field no longer leads to it.
void CMoveable::SetTimedEffect(CGeneric*& field, CGeneric* effect)
{
    if (field == effect)
        return;
    if (field != nullptr && field->IsPlaced())
        field->UnregisterNet(0);
    HoldField(field, effect);
}

// Starts the conversion count-down and, if a new owner is given, hands the unit over at once. The
// home player must be noted before ChangeOwner, while GetPlayer still gives the old owner. 0xFF
// means none noted yet, so a second conversion keeps the first entry: a unit of player 2 taken by
// 4 and then by 5 still has 2 as its home.
void CMoveable::StartConversion(CPlayer* newOwner, int32_t flag, int32_t ticks, CGeneric* source)
{
    (void)flag;
    conversionTicks = conversionTotal = ticks;
    CPlayer* own = GetPlayer();
    if (homePlayer == 0xFF && own != nullptr)
        homePlayer = static_cast<uint8_t>(own->GetNumber());
    HoldField(timedStateSource, source);
    if (newOwner == nullptr)
        return;
    // A unit on a tower changes sides through its building; ChangeOwner is then not called on the
    // unit here.
    CBuilding* building = IsTowerUnit() != 0 ? GetBuildingEntered() : nullptr;
    if (building != nullptr)
        building->ChangeOwner(newOwner);
    else
        ChangeOwner(newOwner);
}

// The total keeps the full length while the ticks are the running count. The source field is
// shared by the timed states, so whichever of them starts last replaces the source of the earlier
// ones.
void CMoveable::StartLimitedLife(int32_t ticks, CGeneric* source)
{
    lifeTicks = lifeTotal = ticks;
    HoldField(timedStateSource, source);
}

// The second argument is ignored. The loop ends when one whole pass meets no magic item, which
// relies on RemoveEquipmentAt shortening the list.
void CMoveable::StartLimitedLifeWithoutMagic(int32_t ticks, int32_t, CGeneric* source)
{
    StartLimitedLife(ticks, source);
    // The list is walked from its start again after each removal.
    for (int32_t i = 0; i < GetEquipmentCount();)
    {
        if (IsA(GetEquipment(i)->GetClassId(), ClassIds::Magic))
        {
            RemoveEquipmentAt(i);
            i = 0;
        }
        else
            ++i;
    }
}

void CMoveable::StartParalysis(int32_t ticks, CGeneric* source)
{
    paralysisTicks = ticks;
    HoldField(timedStateSource, source);
}

// The stop is given before the frenzy count is set, and for a unit on a tower it goes to the
// building instead of the unit.
void CMoveable::StartFrenzy(int32_t ticks, CGeneric* source)
{
    CBuilding* building = IsTowerUnit() != 0 ? GetBuildingEntered() : nullptr;
    GiveStop(building != nullptr ? static_cast<CActive*>(building) : this);
    frenzyTicks = ticks;
    HoldField(timedStateSource, source);
}

// Hands the running states of a unit to the one that takes its place. A count of 0 or more means
// that the state is running; a negative count leaves this unit's own values as they are. Master
// and source are likewise taken over when the old unit has one, and never overwritten with null.
void CMoveable::CopyTimedStates(CMoveable* old)
{
    if (old == nullptr || old == this)
        return;
    // An effect still on the map moves over to the new unit and follows it.
    const auto takeEffect = [this](CGeneric*& mine, CGeneric*& theirs)
    {
        if (theirs == nullptr || !theirs->IsPlaced())
            return;
        HoldField(mine, theirs);
        if (auto* effect = dynamic_cast<CMapObject*>(mine))
            effect->SetPosition(m_ptLoc, CByte3(m_dir.x, 0, 0), AttachFlags);
    };
    if (old->lifeTicks >= 0)
    {
        lifeTicks = old->lifeTicks;
        lifeTotal = old->lifeTotal;
        takeEffect(lifeEffect, old->lifeEffect);
        lifeEndEffectType = old->lifeEndEffectType;
        // The end effect type moves instead of being copied: with -1 left behind, the old unit no
        // longer carries it.
        old->lifeEndEffectType = -1;
    }
    if (old->conversionTicks >= 0)
    {
        conversionTicks = old->conversionTicks;
        conversionTotal = old->conversionTotal;
        homePlayer = old->homePlayer;
        takeEffect(conversionEffect, old->conversionEffect);
    }
    if (old->paralysisTicks >= 0)
    {
        paralysisTicks = old->paralysisTicks;
        takeEffect(paralysisEffect, old->paralysisEffect);
    }
    if (old->frenzyTicks >= 0)
    {
        frenzyTicks = old->frenzyTicks;
        takeEffect(frenzyEffect, old->frenzyEffect);
    }
    if (old->master != nullptr)
        HoldField(master, old->master);
    if (old->timedStateSource != nullptr)
        HoldField(timedStateSource, old->timedStateSource);
}

// Returns this unit if the drain killed it, otherwise null. With 40 hit points and an amount of
// 100 the unit drops to 0 and the overkill is 60. A unit that is no longer active is not killed a
// second time.
CMoveable* CMoveable::DrainHitPoints(int32_t amount)
{
    OnDamaged();
    const int32_t before = m_wHitPoints;
    m_wHitPoints = static_cast<uint16_t>(std::max<int64_t>(int64_t{before} - amount, 0));
    if (m_wHitPoints > 0 || !IsActive())
        return nullptr;
    // A tower unit dies even though it may not be placed on the map itself, after its slot flags
    // and status effects are cleared. Another unit that is not placed stays at 0 hit points and is
    // not reported as killed.
    if (IsTowerUnit() != 0)
    {
        m_dwMoveFlags &= ~TowerFlags;
        ClearStatusEffects();
    }
    else if (!IsPlaced())
        return nullptr;
    // Holds the unit through KillWithEffect, which may drop other references to it. The guard ends
    // on return, so a caller that goes on using the result needs its own reference.
    CRefPtr<CGeneric> self(this);
    KillWithEffect(static_cast<int32_t>(std::min<int64_t>(int64_t{amount} - before, MaxDrainOverkill)));
    return this;
}

void CMoveable::EndPoison()
{
    const int32_t item = FindEffectItem(PoisonItemKind);
    if (item >= 0)
        RemoveEquipmentAt(item);
    // The list entries own a reference to their poisoner. These must be released before the clear,
    // which would otherwise drop the pointers and leave the counts raised.
    for (PoisonEntry& entry : poisonList)
    {
        if (entry.poisoner != nullptr)
            entry.poisoner->Release();
    }
    poisonList.clear();
    poisonCarry = 0.0f;
}

int32_t CMoveable::RefillHitPoints(int32_t cure)
{
    if (cure != 0 && !poisonList.empty())
        EndPoison();
    return HealFull();
}

// A loss that would reach 0 goes through DrainHitPoints, so that the unit dies properly; a smaller
// loss is passed to Heal as a negative amount. With 50 hit points, -50 drains and -49 goes to
// Heal. Poison is cured by a positive amount only, and the result is 1 even if the unit died.
int32_t CMoveable::AddHitPointsCuring(int32_t amount, int32_t cure)
{
    if (cure != 0 && amount > 0 && !poisonList.empty())
        EndPoison();
    if (amount < 0 && int64_t{m_wHitPoints} + amount <= 0)
        DrainHitPoints(-amount);
    else
        Heal(amount);
    return 1;
}

int32_t CMoveable::GetBaseArmour(int32_t kind) const
{
    return kind >= 0 && kind < DamageKinds ? UnitTypeValue(FieldArmour + kind, 0) : 0;
}

// Type armour, item armour and effect value are added first; the aura and timed percentages are
// then added together and applied to that sum. With 20 + 10 + 0 and percentages of 50 and -20, the
// result is 30 + 30 * 30 / 100 = 39. It stays within 0 to 100, and an unknown kind gives 0.
int32_t CMoveable::GetResistance(int32_t kind)
{
    if (kind < 0 || kind >= DamageKinds)
        return 0;
    const int64_t base = int64_t{GetBaseArmour(kind)} + m_anItemArmour[kind] + GetEffectValue(kind);
    const int64_t percent = int64_t{m_anArmourPercent[kind]} + timedArmourPercent[kind];
    return Clamp100(base + base * percent / 100);
}

// Rebuilds both protection sets from the equipment. For a damage kind, plain items are summed,
// items with the maximum flag count by their best value, and the larger of the two results is
// kept. Plain items of 10 and 15 beside maximum items of 20 and 30 give max(25, 30) = 30. The
// maxima start at 0, so a negative maximum item changes nothing.
void CMoveable::RecomputeItemArmour()
{
    int64_t sum[2][DamageKinds] = {};
    int64_t most[2][DamageKinds] = {};
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        CGeneric* item = GetEquipment(i);
        const CParRecord* type = item->GetTypeRecord();
        if (!IsA(item->GetClassId(), ClassIds::C421) || type == nullptr)
            continue;
        const int32_t flags = type->GetIntOr(ArmourFlagField, 0);
        for (int32_t set = 0; set < 2; ++set)
        {
            if (set == 1 && (flags & ArmourFlagSecondSet) == 0)
                continue;
            for (int32_t k = 0; k < DamageKinds; ++k)
            {
                const int32_t value = type->GetIntOr(CArmourItem::FieldArmour + k, 0);
                if ((flags & ArmourFlagMaximum) != 0)
                    most[set][k] = std::max<int64_t>(most[set][k], value);
                else
                    sum[set][k] += value;
            }
        }
    }
    for (int32_t k = 0; k < DamageKinds; ++k)
    {
        m_anItemArmour[k] = static_cast<uint16_t>(Clamp100(std::max(sum[0][k], most[0][k])));
        m_anItemArmour2[k] = static_cast<uint16_t>(Clamp100(std::max(sum[1][k], most[1][k])));
    }
}

// The item totals are rebuilt before the base class is told, so that whatever it does already
// meets the new values.
int32_t CMoveable::OnArmourChanged()
{
    RecomputeItemArmour();
    return CScriptedActive::OnArmourChanged();
}

// The amount added last time is taken off first, so the percentage applies to the unmodified
// maximum and does not compound. From 200, 10 percent gives 220; a later 25 percent goes back to
// 200 and then to 250. The amount itself is stored because working it out again from a changed
// maximum could give another number.
void CMoveable::SetHPPercent(int32_t percent)
{
    int32_t& amount = m_modifiers[ModifierHPPercentAmount];
    if (amount != 0)
    {
        ChangeMaxHitPoints(amount, 0);
        amount = 0;
    }
    m_modifiers[ModifierHPPercent] = percent;
    if (percent == 0)
        return;
    amount = static_cast<int32_t>(int64_t{GetMaxHitPoints()} * percent / 100);
    ChangeMaxHitPoints(amount, 1);
}

// The first call needs the old value still in the field, since it takes off exactly what was put
// on before; only then is the new value stored and added. SetMagicRegeneration follows the same
// order.
void CMoveable::SetHPRegeneration(int32_t value)
{
    int32_t& held = m_modifiers[ModifierHPRegeneration];
    AdjustHPRegenAmount(held, 0);
    held = value;
    AdjustHPRegenAmount(held, 1);
}

void CMoveable::SetMagicRegeneration(int32_t value)
{
    int32_t& held = m_modifiers[ModifierMagicRegeneration];
    AdjustMagicRegenAmount(held, 0);
    held = value;
    AdjustMagicRegenAmount(held, 1);
}

int32_t CMoveable::GetCamouflageVisibleRange() const
{
    return m_modifiers[ModifierShotExposedTicks] <= 0 ? m_modifiers[ModifierCamouflageRange] : 0;
}

// With no chance set, no random number is drawn, so the random sequence does not move on.
// Otherwise a chance of 30 succeeds for remainders below 30, and 100 or more always does.
int32_t CMoveable::RollPingMissile()
{
    const int32_t chance = m_modifiers[ModifierPingMissile];
    if (chance <= 0)
        return 0;
    return GameRand1(PingMissileTag) % 100 < chance ? 1 : 0;
}

// Keeps the low byte as a signed number, so values outside -128 to 127 wrap: 200 becomes -56. A
// null pointer clears the percentages.
void CMoveable::SetArmourPercent(const int32_t* values)
{
    for (int32_t k = 0; k < DamageKinds; ++k)
        m_anArmourPercent[k] = static_cast<int8_t>(values != nullptr ? values[k] & 0xFF : 0);
}

// Kept apart from the aura percentages, so ResetModifiers leaves a timed bonus in place;
// GetResistance adds the two together.
void CMoveable::SetTimedArmour(const int32_t* values, int32_t ticks)
{
    for (int32_t k = 0; k < DamageKinds; ++k)
        timedArmourPercent[k] = static_cast<int8_t>(values != nullptr ? values[k] & 0xFF : 0);
    timedArmourTicks = ticks;
}

int32_t CMoveable::SetPoissonArmour(int32_t value)
{
    poissonArmour = std::clamp(value, 0, 100);
    return poissonArmour;
}

// Joins the lowest and highest value of a field over the auras. If just one of them is positive
// they offset each other: -10 and 25 give 15. Otherwise the stronger one wins: 5 and 20 give 20,
// -30 and -5 give -30. Values in between are lost, so 10, 20 and -5 also end as 15. The 64-bit abs
// covers the lowest int32_t, which has no positive counterpart.
int32_t CMoveable::MergeAuraValue(int32_t minimum, int32_t maximum)
{
    if ((minimum > 0) != (maximum > 0))
        return minimum + maximum;
    return std::abs(int64_t{minimum}) > std::abs(int64_t{maximum}) ? minimum : maximum;
}

// Opens a refresh: it drops what was collected and takes off what ApplyModifiers put on.
// AccumulateModifiers then has to run for the auras in reach, and ApplyModifiers after that. The
// setters are skipped when nothing was applied, so they need not run for units outside auras.
void CMoveable::ResetModifiers()
{
    m_bAuraBeneficial = m_bAuraHarmful = 0;
    ReleaseField(m_pAuraDamageSource);
    ReleaseField(m_pAuraPoisonSource);
    delete[] m_pAuraMax;
    delete[] m_pAuraMin;
    m_pAuraMax = m_pAuraMin = nullptr;
    m_nAuraRecords = 0;
    m_nAuraPoisonEffect = -1;
    if (m_modifiers[ModifierApplied] == 0)
        return;
    SetHPPercent(0);
    SetHPRegeneration(0);
    SetMagicRegeneration(0);
    SetArmourPercent(nullptr);
    SetPoissonArmour(0);
    SetDamagePercent(nullptr);
    SetDamageClassModifierAdd(nullptr);
    SetReloadAdd(0);
    SetFightDamage(nullptr, 0);
    SetPoissonBonus(0, 0);
    SetMoveSpeed(0);
    SetPingMissileProbability(0);
    SetVisibilityLowRange(0);
    SetCamouflageVisibleRange(0);
    SetCamouflageVisibleAfterShoot(0);
    m_modifiers[ModifierApplied] = 0;
}

// Collects one aura into the running minimum and maximum without changing the unit's values yet.
// The first record goes into the maximum array alone; the minimum array is created with the
// second, so a null minimum tells ApplyModifiers that there was one record and nothing to merge.
void CMoveable::AccumulateModifiers(CGeneric* source, const int32_t record[AuraValues])
{
    if (record == nullptr)
        return;
    for (int32_t field = 0; field < AuraValues; ++field)
    {
        if (!CountsForSigns(field) && !SwappedSense(field))
            continue;
        // A unit without magic points gains nothing from magic regeneration, so the field must not
        // raise an aura sign for it. The value is still collected below.
        if (field == AuraMagicRegeneration && GetMaxMagicPoints() <= 0)
            continue;
        const int32_t value = SwappedSense(field) ? -record[field] : record[field];
        if (value > 0)
            m_bAuraBeneficial = 1;
        else if (value < 0)
            m_bAuraHarmful = 1;
    }
    // This field names an effect and is no quantity, so minimum and maximum mean nothing for it.
    // The last record with an effect wins, and ApplyModifiers writes it over the merged value.
    if (record[AuraPoisonEffect] != -1)
        m_nAuraPoisonEffect = record[AuraPoisonEffect];
    ++m_nAuraRecords;
    if (m_pAuraMax == nullptr)
    {
        m_pAuraMax = new int32_t[AuraValues];
        std::memcpy(m_pAuraMax, record, sizeof(int32_t) * AuraValues);
        if (AnyDamage(record))
            HoldField(m_pAuraDamageSource, source);
        if (record[AuraPoisonAmount] > 0)
            HoldField(m_pAuraPoisonSource, source);
        return;
    }
    // At this point the maximum array still equals the first record, which makes its copy the
    // right starting minimum.
    if (m_pAuraMin == nullptr)
    {
        m_pAuraMin = new int32_t[AuraValues];
        std::memcpy(m_pAuraMin, m_pAuraMax, sizeof(int32_t) * AuraValues);
    }
    // The comparison has to come before the maxima are raised below; afterwards no record could
    // exceed them. One stronger damage kind is enough to make this aura the source of the damage,
    // even if its other kinds are weaker.
    bool strongerDamage = false;
    for (int32_t k = 0; k < DamageKinds; ++k)
        strongerDamage = strongerDamage || record[AuraDamage + k] > m_pAuraMax[AuraDamage + k];
    if (strongerDamage)
        HoldField(m_pAuraDamageSource, source);
    if (record[AuraPoisonAmount] > m_pAuraMax[AuraPoisonAmount])
        HoldField(m_pAuraPoisonSource, source);
    for (int32_t field = 0; field < AuraValues; ++field)
    {
        m_pAuraMin[field] = std::min(m_pAuraMin[field], record[field]);
        m_pAuraMax[field] = std::max(m_pAuraMax[field], record[field]);
    }
}

// Puts the merged values on the unit, deals aura damage and poison, then frees the collected
// records. With nothing collected it just removes the aura signs; earlier modifiers are not undone
// here, which is the task of ResetModifiers beforehand.
void CMoveable::ApplyModifiers()
{
    if (m_pAuraMax == nullptr)
    {
        m_bAuraBeneficial = m_bAuraHarmful = 0;
        UpdateAuraSigns();
        return;
    }
    // The unit holds itself while its aura damage may kill it.
    CRefPtr<CGeneric> self(this);
    int32_t merged[AuraValues];
    for (int32_t field = 0; field < AuraValues; ++field)
        merged[field] = m_pAuraMin != nullptr ? MergeAuraValue(m_pAuraMin[field], m_pAuraMax[field])
                                              : m_pAuraMax[field];
    merged[AuraPoisonEffect] = m_nAuraPoisonEffect;
    SetHPPercent(merged[AuraHPPercent]);
    SetHPRegeneration(merged[AuraHPRegeneration]);
    SetMagicRegeneration(merged[AuraMagicRegeneration]);
    SetArmourPercent(&merged[AuraArmourPercent]);
    SetPoissonArmour(merged[AuraPoisonArmour]);
    SetDamagePercent(&merged[AuraDamagePercent]);
    SetDamageClassModifierAdd(&merged[AuraClassModifiers]);
    SetReloadAdd(merged[AuraReloadAdd]);
    SetFightDamage(&merged[AuraFightDamage], merged[AuraFightProbability]);
    SetPoissonBonus(merged[AuraPoisonBonus], merged[AuraPoisonTicksLimit]);
    SetMoveSpeed(merged[AuraMoveSpeed]);
    SetPingMissileProbability(merged[AuraPingMissile]);
    SetVisibilityLowRange(merged[AuraVisibility]);
    SetCamouflageVisibleRange(merged[AuraCamouflageRange]);
    SetCamouflageVisibleAfterShoot(merged[AuraCamouflageAfterShot]);

    bool damage = false;
    for (int32_t k = 0; k < DamageKinds; ++k)
        damage = damage || merged[AuraDamage + k] != 0;
    if (damage)
    {
        // On a tower the building takes the damage. Otherwise the unit does, and if it dies the
        // source is told through HitSucs, provided that it is still active and of the Active class
        // that the cast needs.
        CBuilding* building = IsTowerUnit() != 0 ? GetBuildingEntered() : nullptr;
        CGeneric* source = m_pAuraDamageSource;
        if (building != nullptr)
            building->Hit(m_ptLoc, 0, &merged[AuraDamage], 0);
        else
        {
            CMoveable* killed = TakeDamage(m_ptLoc, 0, &merged[AuraDamage], nullptr);
            if (killed != nullptr && source != nullptr && source->IsActive() &&
                IsA(source->GetClassId(), ClassIds::Active))
                static_cast<CActive*>(source)->HitSucs(killed);
        }
    }
    // The damage above may have killed the unit, hence the second look at IsActive before poison
    // is added.
    if (merged[AuraPoisonAmount] != 0 && IsActive())
        AddPoison(m_pAuraPoisonSource, merged[AuraPoisonAmount], merged[AuraPoisonTicks], merged[AuraPoisonEffect]);

    // Lets the next ResetModifiers know that there are values to take off again.
    m_modifiers[ModifierApplied] = 1;
    delete[] m_pAuraMax;
    delete[] m_pAuraMin;
    m_pAuraMax = m_pAuraMin = nullptr;
    m_nAuraRecords = 0;
    ReleaseField(m_pAuraDamageSource);
    ReleaseField(m_pAuraPoisonSource);
    if (IsActive())
        UpdateAuraSigns();
}

// Keeps the two sign items in step with the flags: index 0 stands for beneficial, 1 for harmful.
// An item is added or removed only when the flag and the equipment disagree, so repeated refreshes
// do not stack signs. A type of -1 means that the player has no such sign.
void CMoveable::UpdateAuraSigns()
{
    const CPlayer* player = GetPlayer();
    if (player == nullptr)
        return;
    for (int32_t which = 0; which < 2; ++which)
    {
        const int32_t type = player->GetAuraSignType(which);
        if (type == -1)
            continue;
        const int32_t held = FindEquipmentByType(type);
        const bool wanted = (which == 0 ? m_bAuraBeneficial : m_bAuraHarmful) != 0;
        if (!wanted && held >= 0)
            RemoveEquipmentAt(held);
        else if (wanted && held < 0)
            AddEquipmentFromType(type, 1, 0, 0, 1, nullptr);
    }
}

int32_t CMoveable::PlaceAfterTeleport(int32_t x, int32_t y, int32_t level, bool resumeMove)
{
    (void)resumeMove;
    return PlaceAtCellEx(x, y, level, RoundFacing(m_dir.x), 0, 0, 0);
}

// Moves the unit to another cell and lets a walk under way go on from there. Destination and old
// place are read first, before the interruption and the removal from the grid can change them. If
// the new place is refused, the unit goes back to its old cell, the result is 0, and the walk is
// not taken up again.
int32_t CMoveable::TeleportTo(int32_t x, int32_t y, int32_t level)
{
    CRefPtr<CGeneric> self(this);
    const bool walking = (m_dwMoveFlags & MoveOnItsWay) != 0;
    const int32_t destX = m_destX;
    const int32_t destY = m_destY;
    const int32_t destLevel = (m_dwDestFlags & DestLevel) != 0 ? 1 : 0;
    const int32_t destFacing = (m_dwDestFlags & DestNoFacing) != 0 ? NoFacing : m_targetFacing;
    const int32_t oldX = m_ptLoc.GetCellX();
    const int32_t oldY = m_ptLoc.GetCellY();
    const int32_t oldLevel = m_ptLoc.GetLevel();
    const bool wasPlaced = IsPlaced();
    InterruptActivity(1);
    SetStateQuiet(StateIdle);
    if (wasPlaced)
        LeaveGrid(1, 0);
    if (PlaceAfterTeleport(x, y, level, walking) == 0)
    {
        if (wasPlaced)
            PlaceAtCellEx(oldX, oldY, oldLevel, m_dir.x, 0, 0, 0);
        return 0;
    }
    SetStandingFrame(0);
    if (walking)
    {
        SetupMove(destX, destY, destLevel, destFacing, ResumeMoveOptions, FixedDestination);
        SetYielding(1);
        SetStateQuiet(StateMove);
        SetScriptSleep(ResumeSleepTicks);
    }
    return 1;
}

// MoveOnItsWay has to be cleared before the teleport, because TeleportTo would otherwise set up
// the old move again and walk the unit out of the trap. The held flag stays set whatever the
// teleport returns.
int32_t CMoveable::EnterHoldTrap(const CShort3& trap)
{
    m_dwMoveFlags |= MoveHeld;
    m_dwMoveFlags &= ~MoveOnItsWay;
    return TeleportTo(trap.GetCellX(), trap.GetCellY(), trap.GetLevel());
}

// The held flag goes first, since the condition below also tests it. A busy mark on the cell then
// becomes a standing one, but only for a placed unit on the ground that is not walking; a cell
// with another mark is left alone.
void CMoveable::LeaveHoldTrap()
{
    m_dwMoveFlags &= ~MoveHeld;
    if (IsPlaced() && (m_dwMoveFlags & MoveOnItsWay) == 0 && IsAirborne() == 0 &&
        (m_dwMoveFlags & (MoveHoldsCell | 0x8000 | MoveHeld)) == 0)
    {
        const int32_t x = m_ptLoc.GetCellX();
        const int32_t y = m_ptLoc.GetCellY();
        const int32_t level = m_ptLoc.GetLevel();
        if (IsCellInside(x, y) &&
            CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level) == static_cast<uint32_t>(MarkBusy))
            SetCellMark(MarkStanding, x, y, level, 0, 0);
    }
    SetScriptSleep(0);
}
