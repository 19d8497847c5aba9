// What a hit does to a unit and what a unit puts into the missiles it fires: the shot record, the hit entries, the
// notification of the unit and its owner, directional armour, capture on hit, poison and the shot statistics.
#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "core/NetTraceLog.h"
#include "objects/C411.h"
#include "objects/CExpl.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CWeapon.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "script/runtime/CScriptHandles.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr int32_t FightDamageTag = 10188;
// Separates this draw from others by tag; the constant goes only to the effect made on a capturing
// hit.
constexpr int32_t CaptureEffectTag = 9235;
// Hits from within this many direction units of the facing meet the second item armour.
constexpr int32_t FrontArc = 35;
// Caps the surplus damage StepPoison hands to KillWithEffect.
constexpr int32_t MaxOverkill = 65535;
// Missile kind whose hit direction is the direction to its shooter.
constexpr int32_t DirectShotKind = 1;
// Status-effect item slot of poison.
constexpr int32_t PoisonEffectSlot = 0;
// Carried poison damage below a whole point by at most this much still counts as the whole point.
constexpr float PoisonRounding = 1.0f / 1024.0f;
// This is 2 to the 20th, above the 65535 that 16-bit hit points can hold, yet small enough for the
// float to convert to int32_t without overflow.
constexpr float MaxPoisonTick = 1048576.0f;

// Gives -1 for null and for an object that is not a map object, so the trace line can be written
// for a hit without a shooter.
int32_t NetNumberOfObject(CGeneric* object)
{
    CMapObject* mapObject = object != nullptr ? object->AsMapObject() : nullptr;
    return mapObject != nullptr ? mapObject->GetNetNum() : -1;
}

// The test runs one way: the other player's Iff bits against this player's own alliance mask. A
// missing player on either side counts as not allied.
bool IsAllyOf(CPlayer* player, CGeneric* other)
{
    CPlayer* otherPlayer = other != nullptr ? other->GetPlayer() : nullptr;
    return player != nullptr && otherPlayer != nullptr && (otherPlayer->GetIff() & player->GetAllianceMask()) != 0;
}

int32_t RecordValue(const CParRecord* record, int32_t field, int32_t fallback)
{
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

} // namespace

// The fallback also covers a unit without a type record, so callers pass the value that means no
// effect, such as 0 for flags and -1 for an effect type.
int32_t CMoveable::UnitTypeValue(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

CWeapon* CMoveable::GetActiveWeapon() const
{
    // magicWeapon hides weapon completely: if it is set but is not of class C121, the result is
    // null and weapon is not tried instead.
    CGeneric* active = magicWeapon != nullptr ? magicWeapon : weapon;
    return active != nullptr && IsA(active->GetClassId(), ClassIds::C121) ? static_cast<CWeapon*>(active) : nullptr;
}

void CMoveable::OnWeaponAttached(CWeapon* item)
{
    // The first weapon attached stays; a later one is ignored until OnWeaponDetached has emptied
    // the field.
    if (weapon != nullptr || item == nullptr)
        return;
    item->AddRef();
    weapon = item;
}

void CMoveable::OnWeaponDetached(CWeapon* item)
{
    if (item == nullptr || item != weapon)
        return;
    // The field is cleared before EndAttack, so the attack is wound up with no weapon in place.
    // The reference taken in OnWeaponAttached is given back last, which keeps the item valid until
    // then.
    CGeneric* held = weapon;
    weapon = nullptr;
    if (m_nState >= StateAttackFirst && m_nState <= StateAttackLast)
        EndAttack(m_nState, 1, 1, 0);
    held->Release();
}

// Works out the missile's damage once, at firing, from the unit's current bonuses. With weapon
// value 40, damageAdd 10, damageAdd2 0 and 50 percent, the kind gets 50 + 25 = 75; a missile type
// worth 5 makes it 80.
void CMoveable::FillShotRecord(CMissile* missile)
{
    if (missile == nullptr)
        return;
    const CParRecord* type = GetParamRecord(missile->GetTypeId());
    bool fightRoll = false;
    // One roll serves the whole shot, so the fight bonus applies to all damage kinds or to none.
    // Nothing is drawn when the probability is 0 or less, which leaves the random stream where it
    // was.
    if (fightDamageProbability > 0)
        fightRoll = GameRand1(FightDamageTag) % 100 < fightDamageProbability;
    for (int32_t i = 0; i < DamageKinds; ++i)
    {
        // damageAdd holds an unsigned 16-bit number in a signed field: 40000 is stored as -25536,
        // and the cast reads it back as 40000. The sum is 64-bit so that the percentage step
        // cannot overflow.
        int64_t value = int64_t{GetWeaponValue(i)} + static_cast<uint16_t>(damageAdd[i]) + damageAdd2[i];
        const int64_t percent = int64_t{damagePercent[i]} + (fightRoll ? fightDamagePercent[i] : 0);
        value += value * percent / 100;
        if (value < 0)
            value = 0;
        // The missile type's own damage joins after the percentage, so the unit's bonuses do not
        // scale it.
        missile->m_anDamage[i] =
            static_cast<int32_t>(std::min<int64_t>(value + RecordValue(type, CMissile::FieldDamage + i, 0), INT32_MAX));
    }
    for (int32_t j = 0; j < DamageClassModifiers; ++j)
        missile->m_anDamageMod[j] = RecordValue(type, CMissile::FieldModifiers + j, 0) +
                                    UnitTypeValue(FieldClassPercent + j, 0) + damageClassModifierAdd[j];
    missile->m_nPoison = std::max(0, RecordValue(type, CMissile::FieldPoison, 0) + poissonDamageAdd);
    int32_t ticks = RecordValue(type, CMissile::FieldPoisonTicks, 0);
    // The limit only shortens the poison, except that a type with 0 ticks takes the limit itself.
    // With a limit of 8, a type value of 12 gives 8, 5 stays 5 and 0 gives 8.
    if (poissonTicksLimit > 0 && (poissonTicksLimit < ticks || ticks == 0))
        ticks = poissonTicksLimit;
    missile->m_nPoisonTicks = ticks;
    // Capture and extra blast are reset to their neutral values here, so whatever the missile held
    // before does not carry into this shot.
    missile->m_nExtraBlastRadius = missile->m_nCaptureChance = missile->m_nCaptureTicks = 0;
    missile->m_dwCaptureClasses = missile->m_dwCaptureKinds = 0;
    missile->m_captureEffectType = -1;
    missile->m_nFreezeTicks = RecordValue(type, CMissile::FieldFreezeTicks, 0);
    missile->m_dwFreezeClasses = static_cast<uint32_t>(RecordValue(type, CMissile::FieldFreezeClasses, 0));
    missile->m_freezeEffectType = RecordValue(type, CMissile::FieldFreezeEffect, -1);
    missile->m_impactTypes.clear();
    // Each shot restarts the exposed time from the configured length; it is overwritten, not
    // added, so rapid fire does not pile it up.
    m_modifiers[ModifierShotExposedTicks] = m_modifiers[ModifierVisibleAfterShot];
}

// A factor below 1 in the type record is raised to 1, so sleep can never reduce the damage.
int32_t CMoveable::GetDamageFactor()
{
    if ((m_dwMoveFlags & MoveAsleep) == 0)
        return 1;
    // A type without a sleeping factor takes damage as when awake.
    return std::max(UnitTypeValue(FieldSleepDamageFactor, 1), 1);
}

// A kind outside the damage kinds gives 0, which callers read as no such armour.
int32_t CMoveable::GetItemArmour2(int32_t kind) const
{
    return kind >= 0 && kind < DamageKinds ? m_anItemArmour2[kind] : 0;
}

void CMoveable::OnAttacked(CGeneric* attacker)
{
    const int32_t handle = static_cast<int32_t>(attacker != nullptr ? CScriptHandles::Global().HandleOf(attacker) : 0);
    if (IsTowerUnit() != 0)
    {
        // The tower's event runs with script mode 1, and the earlier mode is put back afterwards,
        // so the call leaves the mode as it found it.
        const uint8_t mode = towerScriptMode;
        towerScriptMode = 1;
        CallScriptEvent1(EventTowerAttacked, handle);
        towerScriptMode = mode;
        return;
    }
    CallScriptEvent1(EventAttacked, handle);
}

namespace
{

// The shot's modifier for the unit's target group applied to each class (results of 0 or less become 0).
void ApplyClassModifiers(const int32_t* damage, const int32_t* modifiers, int32_t group, int32_t out[5])
{
    for (int32_t i = 0; i < 5; ++i)
    {
        // The modifier is a percentage change, worked in 64 bits: 80 damage with -25 becomes 60,
        // and anything at -100 or below ends at 0. One group entry serves all five kinds.
        int64_t value = damage[i];
        if (modifiers != nullptr)
            value += value * modifiers[group] / 100;
        out[i] = static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
    }
}

} // namespace

// Runs a missile hit in a fixed order: immunity, capture, notification, class modifiers,
// directional armour, damage, poison. It returns this only when ApplyDamage returns non-null;
// immune, captured and otherwise handled hits return null.
CMoveable* CMoveable::HitByMissile(CMissile* missile, const CShort3& hitPoint, int32_t sl, const int32_t* damage,
                                   const int32_t* modifiers)
{
    CGeneric* shooter = missile != nullptr ? missile->GetShooterObject() : nullptr;
    NetTraceLog5("M:Hit: netnum=%d, ptHitPt=(0x%x, 0x%x, 0x%x), sl=%d, HPdam1=%d, Loc=(0x%x, 0x%x, 0x%x), "
                 "shNetNum=%d, tick=%d\n",
                 m_nNetNumber, hitPoint.GetUX(), hitPoint.GetUY(), hitPoint.GetUZ(), sl,
                 damage != nullptr ? damage[0] : 0, m_ptLoc.GetUX(), m_ptLoc.GetUY(), m_ptLoc.GetUZ(),
                 NetNumberOfObject(shooter), static_cast<int32_t>(CGame::GetGameTick()));
    // Immunity is tested before any notification, so an immune unit neither reacts nor runs its
    // script. A hit with null damage passes this test.
    if ((m_flags & (FlagHitImmune9 | FlagHitImmune13)) != 0 && damage != nullptr)
        return nullptr;
    // Keeps the unit alive through script calls and the kill below.
    CRefPtr<CGeneric> self(this);
    // The shooter is held as well, because it is still used after the script events, for the hit
    // direction and the poison credit.
    CRefPtr<CGeneric> heldShooter(shooter);
    // For a capturing type the hit changes the owner instead of dealing damage, and without a
    // shooter there is nobody to capture for.
    if ((UnitTypeValue(FieldHitFlags, 0) & HitFlagCapture) != 0)
    {
        if (shooter == nullptr)
            return nullptr;
        int32_t effect = UnitTypeValue(FieldCaptureEffect, -1);
        CPlayer* shooterPlayer = shooter->GetPlayer();
        // A shooter of the same player, or of none, leaves the owner alone but still sets off the
        // event and the capture effect. Another player's shooter selects the conversion effect.
        // The owner changes first, so the event and the effect's player mask see the new one.
        if (shooterPlayer != nullptr && shooterPlayer != GetPlayer())
        {
            effect = UnitTypeValue(FieldConversionEffect, -1);
            ChangeOwner(shooterPlayer);
        }
        OnAttacked(shooter);
        if (effect != -1)
        {
            if (C1020411* bound = C1020411::MakeOfType(effect, CaptureEffectTag, m_ptLoc, m_dir, GetPlayerMask()))
            {
                // It follows the captured unit and is seen with it.
                bound->SetTarget(this, 1, 1);
                bound->Release();
            }
        }
        return nullptr;
    }
    if (shooter != nullptr)
    {
        // This decides only whether the unit reacts. A hit from an ally that is passed over here
        // still goes on to the damage below.
        const bool ally = IsAllyOf(GetPlayer(), shooter);
        CMoveable* shooterUnit = shooter->AsMoveable();
        const bool reacts = !ally || shooter->GetPlayer() == nullptr ||
                            (UnitTypeValue(FieldUnitFlags, 0) & TypeFlagReactsToAllies) != 0 ||
                            (shooterUnit != nullptr && shooterUnit->RefusesCommands() != 0);
        if (reacts)
        {
            StampKeptTarget(shooter);
            OnAttacked(shooter);
            // The owner can mute alerts by the shooter's type; a unit without a player has no such
            // filter.
            if (GetPlayer() == nullptr || GetPlayer()->IsIgnoreNotifyAttackUnit(shooter->GetTypeId()) == 0)
                NotifyAttacked();
        }
    }
    else
    {
        const int32_t kind = missile != nullptr ? missile->GetKind() : 0;
        // With no shooter known, only missile kinds 7 and 8 raise the alert, while the script
        // event runs in either case with a null attacker.
        if (kind == 7 || kind == 8)
            NotifyAttacked();
        OnAttacked(nullptr);
    }
    int32_t adjusted[DamageKinds] = {};
    // The clamp keeps the target class from 0 to 3, because it is used directly as an index into
    // the modifiers.
    if (damage != nullptr)
        ApplyClassModifiers(damage, modifiers, std::clamp(UnitTypeValue(FieldTargetClass, 0), 0, 3), adjusted);
    // Directional armour: the second item armour counts only against hits from the front.
    StartHPRegen();
    // Directions run through 256 units per turn, and this one must point to where the hit came
    // from. A direct shot uses the shooter's position; other missiles have their flight direction
    // turned by half, so 64 becomes 192.
    int32_t hitDirection = 0;
    if (missile != nullptr && missile->GetKind() == DirectShotKind && shooter != nullptr)
        hitDirection = DirectionAngle(static_cast<int32_t>(shooter->GetPosition().GetUX()) - m_ptLoc.GetUX(),
                                      static_cast<int32_t>(shooter->GetPosition().GetUY()) - m_ptLoc.GetUY());
    else if (missile != nullptr)
        hitDirection = (missile->GetDirection().x - 128) & 0xFF;
    // The signed 8-bit cast gives the shorter way round the circle: facing 250 and hit direction
    // 10 differ by 240, which reads as -16, so the hit is 16 units off and counts as frontal.
    const int32_t off = std::abs(static_cast<int32_t>(static_cast<int8_t>(static_cast<uint8_t>(m_dir.x - hitDirection))));
    uint16_t armour[DamageKinds];
    for (int32_t i = 0; i < DamageKinds; ++i)
    {
        // The resistance is taken to include the second item armour, so outside the front arc that
        // part is subtracted again, down to 0 at most. A resistance of 30 with 12 of such armour
        // leaves 18.
        int32_t value = GetResistance(i);
        if (off > FrontArc && GetItemArmour2(i) != 0)
            value = std::max(value - GetItemArmour2(i), 0);
        armour[i] = static_cast<uint16_t>(value);
    }
    if (ApplyDamage(hitPoint, sl, damage != nullptr ? adjusted : nullptr, armour) != nullptr)
        return this;
    // Poison is added only when ApplyDamage returned null. AddPoison makes its own checks for
    // immunity and armour.
    if (missile != nullptr && missile->m_nPoison > 0)
        AddPoison(shooter, missile->m_nPoison, missile->m_nPoisonTicks,
                  RecordValue(GetParamRecord(missile->GetTypeId()), CMissile::FieldPoisonEffect, -1));
    return nullptr;
}

// Serves damage that has no missile behind it: no notification, no directional armour and no
// poison. Types that are captured by hits take nothing here.
CMoveable* CMoveable::TakeDamage(const CShort3& point, int32_t sl, const int32_t* damage, const int32_t* modifiers)
{
    if ((UnitTypeValue(FieldHitFlags, 0) & HitFlagCapture) != 0)
        return nullptr;
    if ((m_flags & (FlagHitImmune9 | FlagHitImmune13)) != 0 && damage != nullptr)
        return nullptr;
    StartHPRegen();
    int32_t adjusted[DamageKinds] = {};
    if (damage != nullptr)
        ApplyClassModifiers(damage, modifiers, std::clamp(UnitTypeValue(FieldTargetClass, 0), 0, 3), adjusted);
    uint16_t armour[DamageKinds];
    for (int32_t i = 0; i < DamageKinds; ++i)
        armour[i] = static_cast<uint16_t>(GetResistance(i));
    return ApplyDamage(point, sl, damage != nullptr ? adjusted : nullptr, armour) != nullptr ? this : nullptr;
}

CMoveable* CMoveable::TakeUnitDamage(const CShort3& point, int32_t sl, const int32_t* damage, const int32_t* modifiers)
{
    return TakeDamage(point, sl, damage, modifiers);
}

CMapObject* CMoveable::HitAt(CGeneric* shot, const CShort3& impact, int32_t slot, const int32_t* damage, int32_t)
{
    // A shot that is not a missile is passed on as null, so the hit is treated as having no
    // shooter. The null modifiers leave the damage unscaled.
    auto* missile = shot != nullptr && IsA(shot->GetClassId(), ClassIds::Missile) ? static_cast<CMissile*>(shot) : nullptr;
    return HitByMissile(missile, impact, slot, damage, nullptr);
}

CMapObject* CMoveable::Hit(const CShort3& impact, int32_t slot, const int32_t* damage, int32_t)
{
    return TakeDamage(impact, slot, damage, nullptr);
}

void CMoveable::AddPoison(CGeneric* poisoner, int32_t amount, int32_t ticks, int32_t effectType)
{
    if ((m_flags & (FlagHitImmune9 | FlagHitImmune13)) != 0 ||
        (UnitTypeValue(FieldUnitFlags, 0) & TypeFlagPoisonImmune) != 0 ||
        (UnitTypeValue(FieldHitFlags, 0) & HitFlagCapture) != 0)
        return;
    // poissonArmour is a percentage: 50 poison against 20 armour leaves 40, and armour of 100 or
    // more stops it entirely.
    const int64_t effective = int64_t{amount} * (100 - poissonArmour) / 100;
    if (effective <= 0)
        return;
    const auto e = static_cast<int32_t>(std::min<int64_t>(effective, INT32_MAX));
    // The amount is spread evenly, so 40 over 8 ticks is 5 a tick. Taking at least one tick avoids
    // a division by zero.
    const float perTick = static_cast<float>(e) / static_cast<float>(std::max(ticks, 1));
    if (!poisonList.empty())
    {
        PoisonEntry& running = poisonList.front();
        // Poisons do not add up: the new one replaces the running one only if its total is at
        // least what is still to come. Against 6 ticks of 5, which is 30, a total of 40 takes over
        // and 20 is ignored.
        if (static_cast<float>(e) >= static_cast<float>(running.ticksLeft) * running.damagePerTick)
        {
            running.ticksLeft = ticks;
            running.damagePerTick = perTick;
            // The new poisoner is referenced before the old one is released, since both may be the
            // same object and this could be its last reference.
            if (poisoner != nullptr)
                poisoner->AddRef();
            if (running.poisoner != nullptr)
                running.poisoner->Release();
            running.poisoner = poisoner;
        }
    }
    else
    {
        if (poisoner != nullptr)
            poisoner->AddRef();
        poisonList.push_back(PoisonEntry{ticks, perTick, poisoner});
    }
    // The slot lookup keeps a second dose from adding a second effect item.
    if (effectType != -1 && FindEffectItem(PoisonEffectSlot) < 0)
        AddEffectItem(effectType, 0, PoisonEffectSlot);
}

// Moves the poison on by one tick and returns 0 only when the hit points have run out, otherwise
// 1. Damage is taken straight from the hit points, past the armour, because AddPoison already
// reduced it.
int32_t CMoveable::StepPoison()
{
    if (!IsActive() || poisonList.empty())
        return 1;
    CRefPtr<CGeneric> credited;
    for (size_t i = 0; i < poisonList.size();)
    {
        PoisonEntry& entry = poisonList[i];
        // The entry's pointer is tested again below, since after this call there may be no
        // poisoner left.
        if (entry.poisoner != nullptr && !entry.poisoner->IsActive())
            RebindOrDrop(entry.poisoner);
        // Fractions are carried between ticks: at 2.5 a tick the first tick deals 2 and keeps 0.5,
        // and the next deals 3.
        poisonCarry += entry.damagePerTick;
        // The credit holds its own reference, so the poisoner can still be credited after its
        // entry has been released and erased.
        if (entry.poisoner != nullptr)
            credited = entry.poisoner;
        if (--entry.ticksLeft <= 0)
        {
            if (entry.poisoner != nullptr)
                entry.poisoner->Release();
            // The next entry moves into this index, so i is not advanced; the entry reference is
            // invalid from here on.
            poisonList.erase(poisonList.begin() + static_cast<std::ptrdiff_t>(i));
            if (poisonList.empty())
            {
                const int32_t item = FindEffectItem(PoisonEffectSlot);
                if (item >= 0)
                    RemoveEquipmentAt(item);
            }
        }
        else
            ++i;
    }
    // A carry a hair below a whole point counts as that point, so no poison deals less than its amount.
    const float carry = poisonCarry + PoisonRounding;
    // A carry beyond any hit points deals the most a tick can; one that is no number (a damaged save) is dropped.
    const int32_t d = carry >= 1.0f ? static_cast<int32_t>(std::min(carry, MaxPoisonTick)) : 0;
    // What was dealt comes off the unrounded carry, which can end just below zero when the
    // rounding tipped it over; the floor at 0 stops that from becoming a debt.
    poisonCarry = carry < MaxPoisonTick ? std::max(poisonCarry - static_cast<float>(d), 0.0f) : 0.0f;
    if (d <= 0)
        return 1;
    StartHPRegen();
    // The earlier value is needed twice: for the report to the poisoner and for the surplus. With
    // 3 hit points and 5 damage the surplus is 2.
    const int32_t before = m_wHitPoints;
    m_wHitPoints = static_cast<uint16_t>(std::max(before - d, 0));
    if (CGeneric* poisoner = credited.Get(); poisoner != nullptr && poisoner->IsActive())
    {
        if (CMoveable* unit = poisoner->AsMoveable())
            unit->OnDamageDealt(this, before);
    }
    if (m_wHitPoints > 0)
        return 1;
    // The state is checked again because OnDamageDealt ran in between. The self reference keeps
    // this object valid for HitSucs after the kill.
    if (IsActive() && (IsPlaced() || IsTowerUnit() != 0))
    {
        CRefPtr<CGeneric> self(this);
        KillWithEffect(std::min(d - before, MaxOverkill));
        if (CGeneric* killer = credited.Get(); killer != nullptr && IsA(killer->GetClassId(), ClassIds::Active))
            static_cast<CActive*>(killer)->HitSucs(this);
    }
    return 0;
}

// Aims from the unit's own location. With an active weapon the object's position is first passed
// through AimPointOf; without one the result equals GetDirectionToCell. Null gives 0, which is
// also a real direction.
int32_t CMoveable::GetDirectionTo(CGeneric* object)
{
    if (object == nullptr)
        return 0;
    CShort3 aim = object->GetPosition();
    if (GetActiveWeapon() != nullptr)
        CWeapon::AimPointOf(object, aim);
    return DirectionAngle(static_cast<int32_t>(aim.GetUX()) - m_ptLoc.GetUX(),
                          static_cast<int32_t>(aim.GetUY()) - m_ptLoc.GetUY());
}

int32_t CMoveable::GetDirectionToCell(CGeneric* object)
{
    if (object == nullptr)
        return 0;
    const CShort3& at = object->GetPosition();
    return DirectionAngle(static_cast<int32_t>(at.GetUX()) - m_ptLoc.GetUX(),
                          static_cast<int32_t>(at.GetUY()) - m_ptLoc.GetUY());
}

// Uses the same formula as FillShotRecord but leaves out the fight roll and the missile type's
// damage, so the figure stays steady between shots.
int32_t CMoveable::GetDamage(int32_t kind)
{
    if (kind < 0 || kind >= DamageKinds)
        return 0;
    const int64_t base = int64_t{GetWeaponValue(kind)} + static_cast<uint16_t>(damageAdd[kind]) + damageAdd2[kind];
    return static_cast<int32_t>(std::clamp<int64_t>(base + base * damagePercent[kind] / 100, 0, INT32_MAX));
}

// A nonzero argument picks weapon even while magicWeapon is set.
CWeapon* CMoveable::StatisticsWeapon(int32_t ownWeaponOnly) const
{
    return ownWeaponOnly != 0 ? static_cast<CWeapon*>(weapon) : GetActiveWeapon();
}

// Adds the weapon's missile damage to the unit's own for each kind. Without a weapon the array is
// zeroed and 0 returned, so the caller need not clear it.
int32_t CMoveable::GetWeaponDamage(int32_t out[DamageKinds], int32_t ownWeaponOnly)
{
    CWeapon* used = StatisticsWeapon(ownWeaponOnly);
    if (used == nullptr)
    {
        std::fill(out, out + DamageKinds, 0);
        return 0;
    }
    int32_t missile[DamageKinds] = {};
    used->GetDamage(missile, 0);
    for (int32_t i = 0; i < DamageKinds; ++i)
        out[i] = GetDamage(i) + missile[i];
    return 1;
}

int32_t CMoveable::GetWeaponModifiers(int32_t out[DamageClassModifiers], int32_t ownWeaponOnly)
{
    CWeapon* used = StatisticsWeapon(ownWeaponOnly);
    std::fill(out, out + DamageClassModifiers, 0);
    if (used == nullptr)
        return 0;
    // The unit's own percentages must be in the array before AddClassPercentages is called on it.
    for (int32_t j = 0; j < DamageClassModifiers; ++j)
        out[j] = UnitTypeValue(FieldClassPercent + j, 0) + damageClassModifierAdd[j];
    used->AddClassPercentages(out);
    return 1;
}

int32_t CMoveable::GetWeaponPoison(int32_t& amount, int32_t& ticks, int32_t ownWeaponOnly)
{
    CWeapon* used = StatisticsWeapon(ownWeaponOnly);
    amount = ticks = 0;
    if (used == nullptr)
        return 0;
    const CParRecord* missile = GetParamRecord(used->GetMissileType());
    amount = std::max(0, poissonDamageAdd + RecordValue(missile, CMissile::FieldPoison, 0));
    ticks = RecordValue(missile, CMissile::FieldPoisonTicks, 0);
    // This is the same limit rule as in FillShotRecord; the two must change together or the shown
    // ticks differ from those fired.
    if (poissonTicksLimit > 0 && (poissonTicksLimit < ticks || ticks == 0))
        ticks = poissonTicksLimit;
    return 1;
}

// Keeps the bonus between 0 and 65535. A reduction stops at 1, so 10 with -15 gives 1, and a bonus
// of 0 is not reduced. An increase stops at the top: 65530 plus 10 gives 65535.
void CMoveable::AddDamageAdd(int32_t kind, int32_t delta)
{
    if (kind < 0 || kind >= DamageKinds)
        return;
    const int32_t value = static_cast<uint16_t>(damageAdd[kind]);
    if (delta < 0)
    {
        if (value != 0)
            damageAdd[kind] = static_cast<int16_t>(std::max(value + delta, 1));
    }
    else
        damageAdd[kind] = static_cast<int16_t>(static_cast<uint16_t>(std::min(value + delta, 65535)));
}

// An add of 0 subtracts the same values, which undoes an earlier call exactly because nothing is
// clamped here.
void CMoveable::AddDamageAdd2(const int32_t delta[DamageKinds], int32_t add)
{
    for (int32_t i = 0; i < DamageKinds; ++i)
        damageAdd2[i] += add != 0 ? delta[i] : -delta[i];
}

void CMoveable::SetDamagePercent(const int32_t* values)
{
    for (int32_t i = 0; i < DamageKinds; ++i)
        damagePercent[i] = values != nullptr ? values[i] : 0;
}

// FillShotRecord compares the probability with a roll below 100, so 0 turns the bonus off and 100
// makes it certain. Null percentages clear it.
void CMoveable::SetFightDamage(const int32_t* percent, int32_t probability)
{
    for (int32_t i = 0; i < DamageKinds; ++i)
        fightDamagePercent[i] = percent != nullptr ? percent[i] : 0;
    fightDamageProbability = probability;
}

// A ticksLimit of 0 or less means that the missile type's ticks are left alone.
void CMoveable::SetPoissonBonus(int32_t add, int32_t ticksLimit)
{
    poissonDamageAdd = add;
    poissonTicksLimit = ticksLimit;
}

void CMoveable::SetDamageClassModifierAdd(const int32_t* values)
{
    for (int32_t i = 0; i < DamageClassModifiers; ++i)
        damageClassModifierAdd[i] = values != nullptr ? values[i] : 0;
}

int32_t CMoveable::GetWeaponDamageSum(int32_t& sum, int32_t& weaponSum, int32_t ownWeaponOnly)
{
    sum = weaponSum = 0;
    CWeapon* used = StatisticsWeapon(ownWeaponOnly);
    if (used == nullptr)
        return 0;
    for (int32_t i = 0; i < DamageKinds; ++i)
        sum += GetDamage(i);
    weaponSum = used->GetDamageSum();
    return 1;
}

int32_t CMoveable::GetWeaponKind(uint32_t& flags, int32_t ownWeaponOnly)
{
    flags = 0;
    CWeapon* used = StatisticsWeapon(ownWeaponOnly);
    if (used == nullptr)
        return 0;
    flags = used->GetTargetFlags();
    return used->GetFireMode();
}

int32_t CMoveable::AddDamageAddAll(const int32_t delta[DamageKinds])
{
    if (weapon == nullptr)
        return 0;
    for (int32_t i = 0; i < DamageKinds; ++i)
        AddDamageAdd(i, delta[i]);
    return 1;
}

int32_t CMoveable::AddExtraDamage(const int32_t extra[DamageKinds])
{
    return AddDamageAddAll(extra);
}

int32_t CMoveable::GetViewRange()
{
    if ((m_dwMoveFlags & MoveAsleep) != 0)
        return 1;
    const int32_t sight = GetSightRange();
    const auto* own = static_cast<const CWeapon*>(weapon);
    if (own == nullptr || rangeAdd == 0)
        return sight;
    const int32_t weaponRange = own->GetTypeRange();
    const int32_t reach = rangeAdd + weaponRange;
    // The reach is converted to steps of 4, rounded up: a rangeAdd of 3 and a weapon range of 10
    // make 13, which gives 4. It replaces the sight only when larger.
    const int32_t buckets = reach / 4 + (reach % 4 != 0 ? 1 : 0);
    return weaponRange > 1 && buckets > sight ? buckets : sight;
}

// Passes the report up through active masters; a unit without one does nothing with it here.
void CMoveable::OnDamageDealt(CGeneric* victim, int32_t hitPointsBefore)
{
    if (master != nullptr && master->IsActive())
    {
        if (CMoveable* unit = master->AsMoveable())
            unit->OnDamageDealt(victim, hitPointsBefore);
    }
}

// The success goes to an active master instead of this unit, and on up the chain, so the base
// handling runs once, at the top.
void CMoveable::HitSucs(CGeneric* victim)
{
    if (master != nullptr && master->IsActive() && IsA(master->GetClassId(), ClassIds::Active))
    {
        static_cast<CActive*>(master)->HitSucs(victim);
        return;
    }
    CScriptedActive::HitSucs(victim);
}
