// The role-playing unit's choice of a carried weapon against a target, its holders (hold traps) on the map, the
// requirement check of what it wears, dropping everything, and the write-backs and mission question around its
// inventory.
#include "objects/units/CRPGUnit.h"

#include "app/state/CGame.h"
#include "core/CByte3.h"
#include "lobby/services/LobbyServices.h"
#include "objects/C411.h"
#include "objects/CPassive.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CWeapon.h"
#include "objects/passive/ArtefactCreation.h"
#include "objects/units/RPGTypeFields.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CScriptInstance.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rpgweapons
{

// Doubles as the "cannot be done" answer of the kill estimate and as the upper clamp for damage
// sums. Real tick counts are capped one below it, so a comparison with it is unambiguous.
constexpr int32_t Never = std::numeric_limits<int32_t>::max();
// The most shots the kill estimate simulates.
constexpr int32_t MaxEstimatedShots = 100;
// The target flag that makes an object unhurtable for the estimate.
constexpr uint32_t TargetUnhurtable = 0x2000;
// The attack animation of each weapon kind (1 to 7); its length counts in the shot interval.
constexpr int32_t KindAnimation[8] = {-1, 44, 50, 59, 65, 66, 67, 68};
// Command entry whose option lets the unit change weapons by itself.
constexpr int32_t AutoWeaponEntry = 46;
// Shown when a holder lying on the cell is too heavy to pick up.
constexpr int32_t NoticeHolderTooHeavy = 13;

// Type -1 stands for "no type" and gives a null record, so the lookups built on this can be
// chained without testing each id first.
const CParRecord* Record(int32_t typeId)
{
    return typeId != -1 ? GetParamRecord(typeId) : nullptr;
}

// A missing record yields class 0.
uint32_t ClassOf(int32_t typeId)
{
    const CParRecord* record = Record(typeId);
    return record != nullptr ? static_cast<uint32_t>(record->GetInt(0)) : 0;
}

// The fallback serves both cases: no record for the type, and a record that cannot supply the
// field.
int32_t IntOf(int32_t typeId, int32_t field, int32_t fallback)
{
    const CParRecord* record = Record(typeId);
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

bool IsHolderType(int32_t typeId)
{
    return IsA(ClassOf(typeId), ClassIds::ArtefactHolder);
}

// Yields 0 for a type that is not a holder at all, so callers can compare the result with a kind
// without testing the class themselves.
int32_t HolderKindOf(int32_t typeId)
{
    return IsHolderType(typeId) ? IntOf(typeId, CArtefactHolder::FieldTrapKind, 0) : 0;
}

// The weapon a carried teaching artefact gives; -1 when it teaches no weapon.
int32_t TaughtWeaponOf(int32_t typeId)
{
    if (!IsA(ClassOf(typeId), ClassIds::C34040211))
        return -1;
    // The carried artefact and the weapon are two different types: the artefact sits in the
    // inventory, while the type it names is what gets estimated. Callers must hand the artefact
    // type, not this result, to UseArtefact.
    const int32_t taught = IntOf(typeId, C34040211::FieldCarriedEquipment, -1);
    return IsA(ClassOf(taught), ClassIds::C121) ? taught : -1;
}

// Adds up the raw damage of the weapon's missile, without the unit's strength or any target. The
// sum runs in 64 bits and is clamped, so large entries cannot wrap and a negative total becomes 0.
int32_t DamageSumOf(int32_t weaponType)
{
    const int32_t missile = IntOf(weaponType, CWeapon::FieldMissile, -1);
    int64_t sum = 0;
    for (int32_t k = 0; k < CMapObject::DamageKinds; ++k)
        sum += IntOf(missile, CMissile::FieldDamage + k, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, Never));
}

// A cell a holder may lie on for the level: inside, nothing standing there, ground that admits it and, on the
// ground level, no artefact-blocking flag.
bool IsHolderGround(int32_t x, int32_t y, int32_t level)
{
    // The bounds are tested first because the cell index below is used directly on the layer
    // arrays.
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return false;
    const CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    if (CellOccupancy(layers.cellWord[index], level) != 0 || route::LevelCellType(x, y, level) > 7)
        return false;
    return level != 0 || (layers.flags[index] & (1u << 6)) == 0;
}

// A holder ready to be taken over or filled: open and empty, of a re-usable kind.
bool IsReadyHolder(CArtefactHolder* holder)
{
    // Null is accepted, so the result of a map lookup can be passed straight in.
    if (holder == nullptr)
        return false;
    const int32_t kind = holder->GetHolderKind();
    return (kind == CArtefactHolder::KindHold || kind == CArtefactHolder::KindHoldOnce) &&
           holder->IsEmptyOfKind() != 0;
}

} // namespace rpgweapons

using namespace rpgweapons;

// Estimates how many ticks this unit needs to destroy the target with the given weapon type, by
// working out the damage of one shot and then playing the shots one after another. Never means it
// cannot hurt the target, or cannot finish it within MaxEstimatedShots.
int32_t CRPGUnit::EstimateKillTicks(int32_t weaponType, CGeneric* target)
{
    auto* victim = dynamic_cast<CMapObject*>(target);
    if (victim == nullptr || (victim->GetFlags() & TargetUnhurtable) != 0 ||
        !IsA(ClassOf(weaponType), ClassIds::C121))
        return Never;
    const int32_t missile = IntOf(weaponType, CWeapon::FieldMissile, -1);
    int32_t damage[DamageKinds] = {};
    int64_t sum = 0;
    for (int32_t k = 0; k < DamageKinds; ++k)
    {
        damage[k] = std::max(0, IntOf(missile, CMissile::FieldDamage + k, 0));
        sum += damage[k];
    }
    // The unit's strength is shared out by the weapon's damage kinds, then its own damage percentages apply.
    const int64_t strength = GetStrength();
    // Each kind gets strength in proportion to its share of the unmodified sum. With damage 30 and
    // 10 and strength 20, the kinds become 45 and 15; a 10 percent bonus on both then gives 49 and
    // 16, as the division truncates. The test on sum keeps a weapon without damage from dividing
    // by zero.
    for (int32_t k = 0; k < DamageKinds && sum > 0; ++k)
    {
        const int64_t value = damage[k] + strength * damage[k] / sum;
        damage[k] = static_cast<int32_t>(std::clamp<int64_t>(value + damagePercent[k] * value / 100, 0, Never));
    }
    int32_t percent[4] = {};
    for (int32_t i = 0; i < 4; ++i)
        percent[i] = IntOf(missile, CWeapon::FieldMissileClassPercent + i, 0);
    // The target's side of the calculation comes in here, together with the missile's class
    // percentages. A result of zero or less would never bring the hit points down, hence the early
    // exit.
    const int32_t perShot = ScaleDamageValues(damage, percent, victim);
    if (perShot <= 0)
        return Never;
    // The clamp keeps the parameter value inside KindAnimation. Kind 0 has no animation and adds
    // no time.
    const int32_t kind = std::clamp(IntOf(weaponType, CWeapon::FieldAttackType, 0), 0, 7);
    const UnitAnimation animation = KindAnimation[kind] >= 0 ? GetAnimation(KindAnimation[kind]) : UnitAnimation{};
    const int64_t animationTicks = animation.last > animation.first ? animation.last - animation.first + 1 : 0;
    // Animation length plus reload, where a negative reload adjustment can shorten the reload to 0
    // but not eat into the animation. Frames 10 to 19, reload 25 and an adjustment of -5 give 10 +
    // 20 = 30 ticks. The minimum of 1 keeps every shot costing time.
    const int64_t interval = std::max<int64_t>(
        1, animationTicks + std::max<int64_t>(0, int64_t{IntOf(weaponType, CWeapon::FieldReload, 0)} + GetReloadAdd()));
    // Poison counts only against targets that AsMoveable accepts; for others it is set to 0 and
    // the shots alone decide.
    const int32_t poison = victim->AsMoveable() != nullptr ? std::max(0, IntOf(missile, CMissile::FieldPoison, 0)) : 0;
    const int32_t poisonTicks = std::max(0, IntOf(missile, CMissile::FieldPoisonTicks, 0));
    int64_t left = victim->GetHitPoints();
    int64_t ticks = 0;
    // Example: 100 hit points, 30 per shot, an interval of 10, poison 2 for 6 ticks. The first
    // shot leaves 70 and poison takes 12, leaving 58; the second leaves 28, then 16; the third
    // kills, so the answer is 30 ticks. A target already at 0 hit points gives 0.
    for (int32_t shot = 0; shot < MaxEstimatedShots && left > 0; ++shot)
    {
        left -= perShot;
        ticks += interval;
        // Poison keeps working between the shots while it lasts.
        if (left > 0 && poison > 0 && poisonTicks > 0)
            left -= int64_t{poison} * std::min<int64_t>(interval, poisonTicks);
    }
    return left > 0 ? Never : static_cast<int32_t>(std::min<int64_t>(ticks, Never - 1));
}

// Returns the carried artefact type whose weapon kills fastest and writes its time to bestTicks.
// If nothing qualifies, the result is -1 and bestTicks stays Never.
int32_t CRPGUnit::FindBestCarriedWeapon(CGeneric* target, int32_t& bestTicks)
{
    int32_t best = -1;
    bestTicks = Never;
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
    {
        const int32_t type = m_data.m_artefacts[i];
        const int32_t taught = TaughtWeaponOf(type);
        if (taught == -1 || CanUseArtefact(type, 1) == 0)
            continue;
        const int32_t ticks = EstimateKillTicks(taught, target);
        // The strict comparison keeps the earlier entry on a tie and also shuts out weapons
        // estimated at Never.
        if (ticks < bestTicks)
        {
            best = type;
            bestTicks = ticks;
        }
    }
    return best;
}

// Changes weapon only when a carried one is strictly faster than the one in hand, so equal weapons
// do not cause a swap. Returns 0 when nothing changes, otherwise the result of UseArtefact.
int32_t CRPGUnit::SelectBestWeapon(CGeneric* target)
{
    int32_t bestTicks = Never;
    const int32_t best = FindBestCarriedWeapon(target, bestTicks);
    if (best == -1 || bestTicks == Never)
        return 0;
    // With empty hands the current time is Never, so any carried weapon with a finite estimate
    // wins.
    const int32_t current = weapon != nullptr ? EstimateKillTicks(weapon->GetTypeId(), target) : Never;
    if (bestTicks >= current)
        return 0;
    return UseArtefact(best);
}

// Only answers whether fighting is possible and does not switch weapons. Carried weapons count
// only if the unit's option allows it to change by itself; otherwise the present attack score
// decides alone.
int32_t CRPGUnit::CanFightBetterWith(CGeneric* target)
{
    if (target == nullptr)
        return 0;
    if (AttackScoreAgainst(target, 0) > 0)
        return 1;
    if (GetInstanceOptionIndex(AutoWeaponEntry) <= 0)
        return 0;
    int32_t bestTicks = Never;
    return FindBestCarriedWeapon(target, bestTicks) != -1 && bestTicks != Never ? 1 : 0;
}

// ---- Holders on the map ----

int32_t CRPGUnit::MayHandleHolderKind(int32_t kind)
{
    // Each of the two placeable kinds has its own permission; any other kind is refused.
    if (kind == CArtefactHolder::KindHold)
        return CanPlaceHolderKind1();
    if (kind == CArtefactHolder::KindHoldOnce)
        return CanPlaceHolderKind3();
    return 0;
}

// Returns a position in the inventory list, not a type, or -1. The position is valid only until
// the list changes.
int32_t CRPGUnit::FindCarriedHolder(int32_t kind1)
{
    const int32_t wanted = kind1 != 0 ? CArtefactHolder::KindHold : CArtefactHolder::KindHoldOnce;
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
    {
        if (HolderKindOf(m_data.m_artefacts[i]) == wanted)
            return i;
    }
    return -1;
}

// Steps through the carried holder types of one kind, wrapping at the end of the list. With A, A,
// B carried, A is followed by B because the second A is skipped as a duplicate, and B wraps round
// to A. With no current type, or one no longer carried, it starts at the first match.
int32_t CRPGUnit::NextCarriedHolderType(int32_t current, int32_t kind1)
{
    const int32_t wanted = kind1 != 0 ? CArtefactHolder::KindHold : CArtefactHolder::KindHoldOnce;
    const CIntArray& list = m_data.m_artefacts;
    const auto matches = [&](int32_t i) { return HolderKindOf(list[i]) == wanted; };
    int32_t first = -1;
    for (int32_t i = 0; i < list.GetSize() && first == -1; ++i)
        first = matches(i) ? i : -1;
    if (first == -1)
        return -1;
    if (current == -1)
        return list[first];
    int32_t at = -1;
    for (int32_t i = 0; i < list.GetSize() && at == -1; ++i)
        at = list[i] == current ? i : -1;
    if (at == -1)
        return list[first];
    for (int32_t i = at + 1; i < list.GetSize(); ++i)
    {
        if (matches(i) && list[i] != current)
            return list[i];
    }
    for (int32_t i = 0; i < at; ++i)
    {
        if (matches(i) && list[i] != current)
            return list[i];
    }
    // No other type of this kind is carried, so the first match is the answer again.
    return list[first];
}

// Decides whether a holder may be laid on the cell or an existing one there used instead. With
// needCarried at 0 the inventory is not consulted, so a yes does not promise that the unit has a
// holder to lay.
int32_t CRPGUnit::CanPlaceHolderAt(int32_t x, int32_t y, int32_t level, int32_t holderType, int32_t needCarried)
{
    const int32_t kind = HolderKindOf(holderType);
    if (MayHandleHolderKind(kind) == 0 || !IsHolderGround(x, y, level))
        return 0;
    if (CArtefactHolder* lying = FindArtefactHolderAt(x, y, level))
    {
        // A holder already on the cell blocks it unless it is ready and of a kind this unit may
        // handle. That kind may differ from the requested one.
        if (!IsReadyHolder(lying) || MayHandleHolderKind(lying->GetHolderKind()) == 0)
            return 0;
    }
    if (needCarried != 0 && FindCarriedHolder(kind == CArtefactHolder::KindHold ? 1 : 0) < 0)
        return 0;
    return 1;
}

int32_t CRPGUnit::CanPickUpHolderAt(int32_t x, int32_t y, int32_t level, int32_t show)
{
    if (CanPlaceHolders() == 0)
        return 0;
    CArtefactHolder* lying = FindArtefactHolderAt(x, y, level);
    if (lying == nullptr || lying->IsEmptyOfKind() == 0)
        return 0;
    const int32_t weight = lying->GetItemWeight();
    // The sum is widened to 64 bits so it cannot overflow. Reaching the limit exactly is allowed:
    // with a maximum of 100 and 95 carried, weight 5 passes and 6 is refused. A weightless holder
    // passes even when the unit is overloaded.
    if (weight > 0 && int64_t{m_nMaxWeight} < int64_t{weight} + m_nWeight)
    {
        if (show != 0)
            PostNotice(NoticeHolderTooHeavy, GetPosition(), this, nullptr);
        return 0;
    }
    return 1;
}

int32_t CRPGUnit::CanTakeOverHolderAt(int32_t x, int32_t y, int32_t level)
{
    CArtefactHolder* lying = FindArtefactHolderAt(x, y, level);
    return IsReadyHolder(lying) && MayHandleHolderKind(lying->GetHolderKind()) != 0 ? 1 : 0;
}

int32_t CRPGUnit::IsNextToCell(int32_t x, int32_t y, int32_t level)
{
    const CShort3& at = GetPosition();
    const int32_t dx = x - at.GetCellX();
    const int32_t dy = y - at.GetCellY();
    // Diagonal neighbours count, but the unit's own cell does not, and the level must be the same.
    return level == at.GetLevel() && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && (dx != 0 || dy != 0) ? 1 : 0;
}

// Lays a carried holder on the cell, or takes over the one lying there. Returns 1 only if one of
// the two happened.
int32_t CRPGUnit::ActAtPoint(int32_t x, int32_t y, int32_t level, int32_t holderType)
{
    // Passes 0 for needCarried because taking over a lying holder uses nothing from the inventory.
    // The branch that lays a new one looks for a carried holder itself.
    if (CanPlaceHolderAt(x, y, level, holderType, 0) == 0)
        return 0;
    CPlayer* owner = GetPlayer();
    const int32_t player = owner != nullptr ? owner->GetNumber() : -1;
    // A holder lying there is taken over instead of laying a second one.
    if (CArtefactHolder* lying = FindArtefactHolderAt(x, y, level))
    {
        lying->Arm(-1, player);
        lying->SetOwnerUnit(this);
        return 1;
    }
    const int32_t kind = HolderKindOf(holderType);
    int32_t index = -1;
    // The exact type asked for is preferred; failing that, any carried holder of the same kind is
    // used.
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize() && index == -1; ++i)
        index = m_data.m_artefacts[i] == holderType ? i : -1;
    if (index == -1)
        index = FindCarriedHolder(kind == CArtefactHolder::KindHold ? 1 : 0);
    if (index == -1)
        return 0;
    // The type is taken from the inventory entry, which after the fallback can differ from
    // holderType, so the object created matches the entry removed.
    const int32_t carried = m_data.m_artefacts[index];
    CGeneric* created = CreateArtefactOfType(carried, x, y, level, 0, -1, player);
    // Leaving before the removal below means a failed creation costs the unit nothing.
    if (created == nullptr)
        return 0;
    if (auto* holder = dynamic_cast<CArtefactHolder*>(created))
    {
        // The mask keeps the top three bits of the unit's direction, which leaves eight possible
        // facings; 0x5A becomes 0x40, for example.
        holder->SetDirectionRaw(CByte3(static_cast<uint8_t>(GetDirection().x & 0xE0), 0, 0));
        holder->Arm(-1, player);
        holder->SetOwnerUnit(this);
    }
    m_data.m_artefacts.RemoveAt(index);
    AfterInventoryChange();
    return 1;
}

int32_t CRPGUnit::ActAtPoint2(int32_t x, int32_t y, int32_t level)
{
    // Besides weight, the inventory needs a free entry. The check runs with show at 0, so a
    // refusal here posts no notice.
    if (CanPickUpHolderAt(x, y, level, 0) == 0 || m_data.m_artefacts.GetSize() >= CRPGCharacterData::MaxEntries)
        return 0;
    CArtefactHolder* lying = FindArtefactHolderAt(x, y, level);
    // The lookup cannot come back null after the check above. The type is read before
    // UnregisterNet, while the holder is still known to be usable.
    const int32_t type = lying->GetTypeId();
    m_data.m_artefacts.Add(type);
    LogRecentItem(type, 0);
    lying->UnregisterNet(0);
    AfterInventoryChange();
    return 1;
}

int32_t CRPGUnit::ActAtPoint3(int32_t x, int32_t y, int32_t level)
{
    if (CanTakeOverHolderAt(x, y, level) == 0)
        return 0;
    CArtefactHolder* lying = FindArtefactHolderAt(x, y, level);
    CPlayer* owner = GetPlayer();
    lying->Arm(-1, owner != nullptr ? owner->GetNumber() : -1);
    lying->SetOwnerUnit(this);
    return 1;
}

// ---- What the unit wears ----

void CRPGUnit::CheckEquipmentRequirements()
{
    // The flag makes a nested call return at once while equipment is being moved, so the loop
    // below is not re-entered.
    if (m_bCheckingRequirements != 0 || !IsActive() || IsPlaced() == 0)
        return;
    m_bCheckingRequirements = 1;
    const bool hadWeapon = weapon != nullptr;
    bool moved = false;
    bool mark = false;
    // Strength and magic are read once, so every item in this pass is measured against the same
    // values, even if removing one item changes them.
    const int32_t strength = GetStrength();
    const int32_t magic = GetMaxMagic();
    for (int32_t i = GetEquipmentCount() - 1; i >= 0; --i)
    {
        // Removing an item or putting back a default can change the count, so the index is tested
        // again before use. Running backwards keeps a removal from shifting items not yet visited.
        if (i >= GetEquipmentCount())
            continue;
        const int32_t type = GetEquipment(i)->GetTypeId();
        if (!IsA(ClassOf(type), ClassIds::Equipment))
            continue;
        // The requirements are stored on the item's carried form, not on the worn type. An item
        // without a valid form could not go into the inventory either, so it stays on.
        const int32_t form = IntOf(type, CarriedEquipmentFields::ArtefactForm, -1);
        if (Record(form) == nullptr)
            continue;
        if (strength >= IntOf(form, CarriedItemFields::RequiredStrength, 0) &&
            magic >= IntOf(form, CarriedItemFields::RequiredMagic, 0))
            continue;
        // With a full inventory the pass stops and the remaining items stay worn, rather than
        // being removed with nowhere to go.
        if (m_data.m_artefacts.GetSize() >= CRPGCharacterData::MaxEntries)
            break;
        m_data.m_artefacts.Add(form);
        RemoveEquipmentAt(i);
        PutBackDefault(type);
        moved = true;
        const uint32_t flags = static_cast<uint32_t>(IntOf(form, C14040211::FieldArtefactFlags, 0));
        // One moved item without the flag is enough to raise the inventory mark for the whole
        // pass.
        if (!IsA(ClassOf(form), ClassIds::C14040211) || (flags & CarriedItemFields::FlagNoInventoryMark) == 0)
            mark = true;
    }
    if (moved)
    {
        UpdateCharacterData(1, 1, 0, 0, 0);
        m_flags |= FlagRefresh;
        UpdateWeight();
        CheckQuickSlots();
        if (mark)
            m_flags |= FlagInventoryB;
    }
    // Cleared before a replacement weapon is used below, so a requirement check set off by that is
    // not suppressed.
    m_bCheckingRequirements = 0;
    if (!moved || !hadWeapon || weapon != nullptr)
        return;
    // Left without a weapon: the strongest carried weapon it may use is taken up.
    int32_t best = -1;
    // Starts below 0 so that a usable weapon with a damage sum of 0 is still chosen over having
    // none. There is no target here, which is why raw damage is compared instead of kill time.
    int32_t bestSum = -1;
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
    {
        const int32_t type = m_data.m_artefacts[i];
        const int32_t taught = TaughtWeaponOf(type);
        if (taught == -1 || CanUseArtefact(type, 1) == 0)
            continue;
        const int32_t sum = DamageSumOf(taught);
        if (sum > bestSum)
        {
            best = type;
            bestSum = sum;
        }
    }
    if (best != -1)
        UseArtefact(best);
}

void CRPGUnit::DropAllEquipment(int32_t restoreDefault, int32_t allowOwnCell)
{
    // What may not travel to the next level stays here, on the ground.
    for (int32_t i = m_data.m_artefacts.GetSize() - 1; i >= 0; --i)
    {
        // DropArtefact may shorten the list by more than one entry, so the index is checked again.
        if (i >= m_data.m_artefacts.GetSize())
            continue;
        const int32_t type = m_data.m_artefacts[i];
        const uint32_t flags = static_cast<uint32_t>(IntOf(type, C14040211::FieldArtefactFlags, 0));
        if (IsA(ClassOf(type), ClassIds::C14040211) && (flags & CarriedItemFields::FlagStaysInLevel) != 0)
            DropArtefact(type, (flags & CarriedItemFields::FlagDropNeedsArgument) != 0 ? 1 : 0);
    }
    // Units with limited life drop only the level-bound artefacts above; the base class drop and
    // the character data update are skipped for them.
    if (HasLimitedLife() != 0)
        return;
    CMoveable::DropAllEquipment(restoreDefault, allowOwnCell);
    UpdateCharacterData(1, 1, 0, 0, 0);
}

// ---- Write-backs and the mission's word ----

void CRPGUnit::LobbyWriteBack(int32_t typeId)
{
    // Character data is written only while logged in to the lobby, and only for artefacts of this
    // class; other types are ignored.
    if (LobbyService().IsLoggedIn() != 0 && IsA(ClassOf(typeId), ClassIds::C34040211))
        UpdateCharacterData(1, 1, 0, 1, 0);
}

int32_t CRPGUnit::MissionAllowsTalk(CGeneric* other)
{
    CW* world = CGame::GetCurrentWorld();
    CAIW* mission = world != nullptr ? world->m_script : nullptr;
    // A level without a mission script, or one that does not answer the question, lets the unit go on.
    if (mission == nullptr || mission->GetScriptInstance() == nullptr ||
        !mission->GetScriptInstance()->HasEvent(CAIW::EventUse))
        return 1;
    // Reached only when the script has the event, so its answer is binding: 0 stops the unit and
    // any other value is normalised to 1.
    return mission->NPD2(this, other) != 0 ? 1 : 0;
}
