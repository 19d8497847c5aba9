// The role-playing unit's derived values, its experience and levels, and the buying of statuses, skills and magic.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/Translation.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/RPGLevelTable.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/RPGTypeFields.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

// The sum is formed in 64 bits and then held to the int32 range, so a stat or point total stops at
// its limit instead of wrapping: 2147483647 plus 1 stays 2147483647. The 64-bit delta also lets
// callers negate any int32 cost without overflow.
int32_t AddClamped(int32_t value, int64_t delta)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + delta, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

const CParRecord* TypeOf(const CRPGCharacterData& record)
{
    return GetParamRecord(record.m_typeId);
}

// Status and skill level records of a type (a category named by its first record in the type's word).
int32_t StatusCount(const CParRecord* type, int32_t status)
{
    // The words that name the levels lie two apart: status 0 reads FirstStatusLevels, status 1
    // reads the word at offset 2, status 3 the one at offset 6. The skills below use the same
    // spacing from their own first word.
    return RPGLevelRecordCount(type, RPGTypeFields::FirstStatusLevels + 2 * status);
}

const CParRecord* StatusRecord(const CParRecord* type, int32_t status, int32_t level)
{
    return RPGLevelRecord(type, RPGTypeFields::FirstStatusLevels + 2 * status, level);
}

int32_t SkillCount(const CParRecord* type, int32_t skill)
{
    return RPGLevelRecordCount(type, RPGTypeFields::FirstSkillLevels + 2 * skill);
}

const CParRecord* SkillRecord(const CParRecord* type, int32_t skill, int32_t level)
{
    return RPGLevelRecord(type, RPGTypeFields::FirstSkillLevels + 2 * skill, level);
}

// Applies a status record's amounts to the record (sign +1 raising, -1 lowering); answers the hit-point and magic
// changes made.
void ApplyStatusAmounts(CRPGCharacterData& data, int32_t status, const CParRecord* level, int32_t sign,
                        int32_t& hpDelta, int32_t& magicDelta)
{
    // Both answers start at zero, so a status that touches neither maximum reports no change.
    hpDelta = 0;
    magicDelta = 0;
    // Multiplying in 64 bits keeps the negated amount exact even for the lowest int32 value.
    const auto amount = [level, sign](int32_t i)
    { return int64_t{sign} * level->GetInt(RPGLevelRecordFields::StatusAmount + i); };
    switch (status)
    {
        // The reported change is what remains after the limits, not the record's amount: lowering
        // 10 hit points by 15 stops at 1 and answers -9. The floor applies only when lowering.
        case 0:
        {
            const int32_t before = data.MaxHP();
            data.MaxHP() = AddClamped(before, amount(0));
            if (sign < 0)
                data.MaxHP() = std::max(data.MaxHP(), 1);
            hpDelta = data.MaxHP() - before;
            break;
        }
        // Works like the hit points, except that the maximum may fall to 0, the value
        // AdjustMagicBase takes to mean that there is no magic to adjust.
        case 1:
        {
            const int32_t before = data.MaxMagic();
            data.MaxMagic() = AddClamped(before, amount(0));
            if (sign < 0)
                data.MaxMagic() = std::max(data.MaxMagic(), 0);
            magicDelta = data.MaxMagic() - before;
            break;
        }
        // The record holds five consecutive amounts, one for each armour kind, and each is limited
        // separately.
        case 2:
            for (int32_t k = 0; k < 5; ++k)
            {
                data.Armour(k) = AddClamped(data.Armour(k), amount(k));
                if (sign < 0)
                    data.Armour(k) = std::max(data.Armour(k), 0);
            }
            break;
        // Status 3 lands here and changes strength, which is why RaiseLowerStatus recalculates the
        // weight after that status.
        default:
            data.Strength() = AddClamped(data.Strength(), amount(0));
            if (sign < 0)
                data.Strength() = std::max(data.Strength(), 0);
            break;
    }
}

// The table is a function-local static, built on first use, so a caller that runs during start-up
// still finds a constructed vector. The setter and the getter share this one object.
std::vector<SRPGLevel>& LevelTable()
{
    static std::vector<SRPGLevel> table;
    return table;
}

} // namespace

// Replaces the whole table. Entry 0 describes level 1, because level 0 needs no experience and has
// no entry. References to single entries taken before this call are no longer valid after it.
void SetRPGLevelTable(std::vector<SRPGLevel> levels)
{
    LevelTable() = std::move(levels);
}

const std::vector<SRPGLevel>& GetRPGLevelTable()
{
    return LevelTable();
}

// The type's word packs a category in its upper 16 bits and the first record's index in its lower
// 16. The levels run from that record to the category's end: 0x00030002 in a category of 10
// records gives 10 - 2 = 8 levels. A null type, an absent word or an unknown category gives 0.
int32_t RPGLevelRecordCount(const CParRecord* type, int32_t field)
{
    const int32_t first = type != nullptr ? type->GetIntOr(field, -1) : -1;
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    if (first < 0 || (first >> 16) >= categories.GetSize())
        return 0;
    return std::max(categories[first >> 16].GetCount() - (first & 0xFFFF), 0);
}

// Levels count from 0 relative to the first record named by the word. The count check also proves
// that the type is not null and the category exists, so the lookup after it needs no checks of its
// own.
const CParRecord* RPGLevelRecord(const CParRecord* type, int32_t field, int32_t level)
{
    if (level < 0 || level >= RPGLevelRecordCount(type, field))
        return nullptr;
    const int32_t first = type->GetIntOr(field, -1);
    return CParamDatabase::Instance().GetCategories()[first >> 16].GetRecord((first & 0xFFFF) + level);
}

// ---- Levels ----

int32_t RPGTypeLevelCount(const CParRecord* type)
{
    // The type's own level records win over the table. The count includes level 0, so a table of 4
    // entries gives 5 levels, 0 to 4.
    const int32_t count = RPGLevelRecordCount(type, RPGTypeFields::ExperienceLevels);
    if (count > 0)
        return count;
    // A type without its own levels uses the developers' table: level 0 needs nothing.
    const std::vector<SRPGLevel>& table = GetRPGLevelTable();
    return table.empty() ? 0 : static_cast<int32_t>(table.size()) + 1;
}

// A level record of the type is asked first, then the table, where level 1 reads entry 0. Level 0
// of a type that relies on the table, or a level beyond the table, answers 0.
double RPGTypeLevelRequirement(const CParRecord* type, int32_t level)
{
    if (const CParRecord* record = RPGLevelRecord(type, RPGTypeFields::ExperienceLevels, level))
        return record->GetInt(RPGLevelRecordFields::ExperienceNeeded);
    const std::vector<SRPGLevel>& table = GetRPGLevelTable();
    return level >= 1 && static_cast<size_t>(level) <= table.size() ? table[static_cast<size_t>(level) - 1].threshold
                                                                     : 0.0;
}

// On the last level there is no next one, so the clamp answers that level's own threshold: with 5
// levels, level 4 asks for level 4 again. A type without any levels answers 0, which also keeps
// the clamp's upper bound from becoming negative.
int32_t RPGTypeNextLevelExperience(const CParRecord* type, int32_t level)
{
    const int32_t count = RPGTypeLevelCount(type);
    if (count == 0)
        return 0;
    return static_cast<int32_t>(RPGTypeLevelRequirement(type, std::clamp(level + 1, 0, count - 1)));
}

int32_t CRPGUnit::GetLevelCount() const
{
    return RPGTypeLevelCount(GetTypeRecord());
}

double CRPGUnit::LevelRequirement(int32_t level) const
{
    return RPGTypeLevelRequirement(GetTypeRecord(), level);
}

int32_t CRPGUnit::StatusLevelCount(int32_t status) const
{
    return StatusCount(GetTypeRecord(), status);
}

int32_t CRPGUnit::SkillLevelCount(int32_t skill) const
{
    return SkillCount(GetTypeRecord(), skill);
}

// A negative amount takes points away, and nothing here stops the total from going below zero;
// only the int32 limits apply.
void CRPGUnit::AddStatusPoints(int32_t amount)
{
    m_data.m_nStatusPoints = AddClamped(m_data.m_nStatusPoints, amount);
    m_flags |= FlagInventoryA | FlagRefresh;
    m_data.Pack();
}

void CRPGUnit::AddSkillPoints(int32_t amount)
{
    m_data.m_nSkillPoints = AddClamped(m_data.m_nSkillPoints, amount);
    m_flags |= FlagInventoryA | FlagRefresh;
    m_data.Pack();
}

// Changes the money field and, unlike the two point functions above, raises no flags.
void CRPGUnit::AddPointsC(int32_t amount)
{
    m_data.m_nMoney = AddClamped(m_data.m_nMoney, amount);
    m_data.Pack();
}

// Adds experience and climbs as many levels as the new total allows, collecting each level's
// points on the way. A negative amount lowers the total but never the level. Infinite or NaN
// amounts are dropped, since one of them would spoil the stored total for good.
void CRPGUnit::AddExperience(double amount)
{
    const int32_t count = GetLevelCount();
    if (!std::isfinite(amount) || count == 0)
        return;
    // The lock is held across the whole change and released just before Pack. Keep any new early
    // return outside this stretch, or the record stays locked.
    m_data.m_bLocked = 1;
    m_data.m_dExperience += amount;
    bool rose = false;
    // Both sides are compared as whole numbers, so 99.9 does not reach a threshold of 100, yet the
    // fraction stays in the total and counts next time. Staying below the count keeps the level
    // within the type's records or the table.
    while (m_data.m_nLevel + 1 < count &&
           static_cast<int64_t>(m_data.m_dExperience) >= static_cast<int64_t>(LevelRequirement(m_data.m_nLevel + 1)))
    {
        ++m_data.m_nLevel;
        const CParRecord* level = RPGLevelRecord(GetTypeRecord(), RPGTypeFields::ExperienceLevels, m_data.m_nLevel);
        const std::vector<SRPGLevel>& table = GetRPGLevelTable();
        // The points for the level just reached come from the type's record if there is one,
        // otherwise from table entry level - 1, where pointsA feeds the status points and pointsB
        // the skill points.
        const bool fromTable = level == nullptr && static_cast<size_t>(m_data.m_nLevel) <= table.size();
        const int32_t status = level != nullptr ? level->GetInt(RPGLevelRecordFields::StatusPoints)
                               : fromTable      ? table[static_cast<size_t>(m_data.m_nLevel) - 1].pointsA
                                                : 0;
        const int32_t skill = level != nullptr ? level->GetInt(RPGLevelRecordFields::SkillPoints)
                              : fromTable      ? table[static_cast<size_t>(m_data.m_nLevel) - 1].pointsB
                                               : 0;
        m_data.m_nStatusPoints = AddClamped(m_data.m_nStatusPoints, status);
        m_data.m_nSkillPoints = AddClamped(m_data.m_nSkillPoints, skill);
        m_flags |= FlagInventoryA | FlagRefresh;
        rose = true;
    }
    // On the last level the total is held at that level's threshold, so further experience does
    // not pile up.
    if (m_data.m_nLevel + 1 >= count)
        m_data.m_dExperience = std::min(m_data.m_dExperience, LevelRequirement(count - 1));
    m_data.m_bLocked = 0;
    m_data.Pack();
    // Everything below belongs to a level-up and runs once, however many levels were climbed.
    if (!rose)
        return;
    RefillHitPoints(0);
    RefillMagic();
    if (UnitTypeValue(FieldLevelUpAnimation, 0) != 0)
        PlayLevelUpEffect();
    UpdateCharacterData(1, 1, 0, 1, 0);
}

// Adds only the missing difference through AddExperience, so each level passed on the way still
// pays its points and the usual level-up steps run.
void CRPGUnit::SetMaxExperience()
{
    const int32_t count = GetLevelCount();
    if (count > 0 && m_data.m_dExperience < LevelRequirement(count - 1))
        AddExperience(LevelRequirement(count - 1) - m_data.m_dExperience);
}

// Climbs to the given level or to the last one, whichever comes first, and never lowers. The
// points come only from the type's own level records; levels taken from the table set the
// experience but add no points here.
void CRPGUnit::RaiseToLevel(int32_t level)
{
    const int32_t count = GetLevelCount();
    m_data.m_bLocked = 1;
    while (m_data.m_nLevel < level && m_data.m_nLevel + 1 < count)
    {
        ++m_data.m_nLevel;
        // The total is set to the exact threshold of the level reached, replacing whatever was
        // collected before.
        m_data.m_dExperience = LevelRequirement(m_data.m_nLevel);
        if (const CParRecord* record = RPGLevelRecord(GetTypeRecord(), RPGTypeFields::ExperienceLevels, m_data.m_nLevel))
        {
            m_data.m_nStatusPoints = AddClamped(m_data.m_nStatusPoints, record->GetInt(RPGLevelRecordFields::StatusPoints));
            m_data.m_nSkillPoints = AddClamped(m_data.m_nSkillPoints, record->GetInt(RPGLevelRecordFields::SkillPoints));
        }
    }
    m_data.m_bLocked = 0;
    m_data.Pack();
    // The refill and the update run even when the unit already had the level.
    RefillHitPoints(0);
    RefillMagic();
    UpdateCharacterData(1, 1, 1, 0, 0);
}

int32_t CRPGUnit::GetNextLevelExperience() const
{
    return RPGTypeNextLevelExperience(GetTypeRecord(), m_data.m_nLevel);
}

// ---- Experience from fights ----

void CRPGUnit::OnDamageDealt(CGeneric* victim, int32_t hitPointsBefore)
{
    // While the unit has an active master, the base class deals with the hit and this unit's own
    // damage log stays untouched.
    if (master != nullptr && master->IsActive())
    {
        CMoveable::OnDamageDealt(victim, hitPointsBefore);
        return;
    }
    // The cast below is valid only for victims of the Active class, so this test must come first.
    if (victim == nullptr || !IsA(victim->GetClassId(), ClassIds::Active))
        return;
    const auto* active = static_cast<CActive*>(victim);
    const CParRecord* victimType = active->GetTypeRecord();
    const int32_t experience = victimType != nullptr ? victimType->GetIntOr(FieldExperienceValue, 0) : 0;
    CPlayer* own = GetPlayer();
    CPlayer* other = victim->GetPlayer();
    // Experience is earned only when the victim's type is worth some and its player's m_iff shares
    // a bit with this player's m_enemy mask.
    if (experience <= 0 || own == nullptr || other == nullptr || own->GetGamePlayer() == nullptr ||
        other->GetGamePlayer() == nullptr ||
        (other->GetGamePlayer()->m_iff & own->GetGamePlayer()->m_enemy) == 0)
        return;
    // Each hit earns the share of the victim's value that matches the hit points lost. A victim
    // worth 50 with a maximum of 200 that drops from 120 to 80 adds 40 * 50 / 200 = 10.
    int32_t before = hitPointsBefore;
    const int32_t now = victim->GetHitPoints();
    // The lower limit of 1 keeps the division below from dividing by zero.
    const int32_t maxHP = std::max<int32_t>(victim->GetMaxHitPoints(), 1);
    for (DamageLogEntry& entry : m_damageLog)
    {
        if (entry.victim.Get() != victim)
            continue;
        // A victim healed since the last logged hit earns nothing for the healed part; only loss
        // below the logged mark counts. With a mark of 80, healing to 150 and a hit down to 60
        // counts 20, while a hit down to 100 counts nothing.
        if (before > entry.lastHitPoints)
        {
            if (now >= entry.lastHitPoints)
                return;
            before = entry.lastHitPoints;
        }
        if (now >= before)
            return;
        entry.experience += static_cast<double>(int64_t{before - now} * experience) / maxHP;
        entry.lastHitPoints = now;
        return;
    }
    // This is the first logged hit on the victim. When the log is full, new victims are not
    // recorded, but those already in it go on earning.
    if (now >= before || static_cast<int32_t>(m_damageLog.size()) >= MaxListEntries)
        return;
    DamageLogEntry entry;
    entry.victim = victim;
    entry.experience = static_cast<double>(int64_t{before - now} * experience) / maxHP;
    entry.lastHitPoints = now;
    m_damageLog.push_back(std::move(entry));
}

// Pays every active role-playing unit that has the victim in its log, for all players present in
// the given world, and removes those entries so that a kill is paid once. Answers 1 if at least
// one unit had an entry.
int32_t CRPGUnit::PayKillExperience(CGeneric* victim, int32_t worldIndex)
{
    if (victim == nullptr)
        return 0;
    std::vector<std::pair<CRPGUnit*, double>> payments;
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        CPlayer* player = side != nullptr ? side->GetPlayer(worldIndex) : nullptr;
        if (player == nullptr || *player->GetUnits() == nullptr)
            continue;
        for (CGeneric* unit : **player->GetUnits())
        {
            auto* character = dynamic_cast<CRPGUnit*>(unit);
            if (character == nullptr || !character->IsActive())
                continue;
            std::vector<DamageLogEntry>& log = character->m_damageLog;
            for (size_t e = 0; e < log.size(); ++e)
            {
                if (log[e].victim.Get() == victim)
                {
                    // The amount is copied out before the entry is erased. One match per unit is
                    // enough, because OnDamageDealt keeps a single entry per victim.
                    payments.emplace_back(character, log[e].experience);
                    log.erase(log.begin() + static_cast<std::ptrdiff_t>(e));
                    break;
                }
            }
        }
    }
    // Paid after the walk: a level-up writes back and may change the lists walked.
    for (auto& [character, experience] : payments)
        character->AddExperience(experience);
    return payments.empty() ? 0 : 1;
}

// Drops entries whose victim is gone or no longer active, which frees room under the log's limit.
// A kill must be paid before this runs, or its entry is lost.
void CRPGUnit::PurgeDamageLog()
{
    std::erase_if(m_damageLog, [](const DamageLogEntry& entry)
                  { return entry.victim.Get() == nullptr || !entry.victim->IsActive(); });
}

// ---- Derived values ----

int32_t CRPGUnit::GetStrength() const
{
    // A negative bonus can outweigh the base, so the result is held at 0 or above.
    return std::max(0, AddClamped(m_data.Strength(), damageAdd2[0]));
}

// The percentage applies to the base alone and the flat bonus is added afterwards: a base of 200
// with 15 percent and 10 flat gives 200 + 30 + 10 = 240.
int32_t CRPGUnit::GetMaxMagic() const
{
    const int64_t base = m_data.MaxMagic();
    return static_cast<int32_t>(
        std::clamp<int64_t>(base + GetMagicPercent() * base / 100 + GetMagicFlatBonus(), 0, INT32_MAX));
}

// A unit with a base of 0 has no magic and is refused. For the others the base stays at 1 or more,
// so lowering it can never turn a magic user into a unit that later calls refuse.
int32_t CRPGUnit::AdjustMagicBase(int32_t delta)
{
    if (m_data.MaxMagic() == 0)
        return 0;
    m_data.Unpack();
    m_data.MaxMagic() = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_data.MaxMagic()} + delta, 1, MaxMagicBase));
    m_data.Pack();
    // The current points are cut to GetMaxMagic, which already sees the new base and includes the
    // bonuses.
    SetMagicState(m_data.MaxMagic(), std::min(GetMagicPointsF(), static_cast<float>(GetMaxMagic())));
    RefreshMagicAvailability();
    m_flags |= FlagRefresh;
    return 1;
}

// The base class moves the unit's own maximum, and the record's maximum is then moved by the same
// delta within 1 to 32767. A caller that has already changed the record must call the base
// version, as RaiseLowerStatus does.
int32_t CRPGUnit::ChangeMaxHitPoints(int32_t delta, int32_t raise)
{
    const int32_t result = CMoveable::ChangeMaxHitPoints(delta, raise);
    m_data.Unpack();
    m_data.MaxHP() = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_data.MaxHP()} + delta, 1, 32767));
    m_data.Pack();
    return result;
}

// The value is read as an unsigned 16-bit number, so the answer lies between 0 and 65535; a kind
// out of range answers 0.
int32_t CRPGUnit::GetBaseArmour(int32_t kind) const
{
    return kind >= 0 && kind < DamageKinds ? static_cast<uint16_t>(m_data.Armour(kind)) : 0;
}

int32_t CRPGUnit::GetResistance(int32_t kind)
{
    return std::min(GetBaseArmour(kind), MaxArmourRead);
}

int32_t CRPGUnit::GetItemArmour2(int32_t kind) const
{
    return std::min(CMoveable::GetItemArmour2(kind), MaxArmourRead);
}

// Only kind 0 changes strength; other kinds leave the record alone. Lowering keeps a positive
// strength at 1 or more, so 5 lowered by 9 becomes 1, and a strength of 0 stays 0. The weight
// follows because capacity counts half the strength.
void CRPGUnit::AddDamageAdd(int32_t kind, int32_t delta)
{
    if (kind == 0)
    {
        m_data.Unpack();
        if (delta < 0)
        {
            if (m_data.Strength() > 0)
                m_data.Strength() = std::max(1, AddClamped(m_data.Strength(), delta));
        }
        else
            m_data.Strength() = AddClamped(m_data.Strength(), delta);
        m_data.Pack();
    }
    UpdateWeight();
}

// Only the first element has an effect; the amounts for the other kinds are not read.
int32_t CRPGUnit::AddDamageAddAll(const int32_t delta[DamageKinds])
{
    AddDamageAdd(0, delta[0]);
    return 1;
}

// The bonus for kind 0 is part of GetStrength, so both the capacity and the equipment requirements
// have to be checked again once the base class has stored it.
void CRPGUnit::AddDamageAdd2(const int32_t delta[DamageKinds], int32_t add)
{
    CMoveable::AddDamageAdd2(delta, add);
    UpdateWeight();
    CheckEquipmentRequirements();
}

// Strength is shared among the damage kinds in proportion to the weapon's own damage, then each
// kind's percentage is added. Strength 10 on damage 30 and 10 gives shares of 7.5 and 2.5, rounded
// to 7 and 2, so 37 and 12; a 50 percent bonus on the first makes it 37 + 18 = 55. Answers 0 only
// when there is no weapon.
int32_t CRPGUnit::GetWeaponDamage(int32_t out[DamageKinds], int32_t ownWeaponOnly)
{
    std::fill(out, out + DamageKinds, 0);
    const CWeapon* used = ownWeaponOnly != 0 ? static_cast<const CWeapon*>(weapon) : GetActiveWeapon();
    if (used == nullptr)
        return 0;
    int32_t damage[DamageKinds] = {};
    used->GetDamage(damage, 0);
    int64_t sum = 0;
    for (const int32_t d : damage)
        sum += d;
    // A weapon without damage gives no proportion to share by, and the division below would be by
    // zero; the answer stays all zeros.
    if (sum == 0)
        return 1;
    const int32_t strength = GetStrength();
    for (int32_t i = 0; i < DamageKinds; ++i)
    {
        const float exact = static_cast<float>(strength) * static_cast<float>(damage[i]) / static_cast<float>(sum);
        const float whole = std::floor(exact);
        // A fraction of exactly one half rounds down.
        const auto share = static_cast<int64_t>(whole) + (exact - whole > 0.5f ? 1 : 0);
        const int64_t value = damage[i] + share;
        out[i] = static_cast<int32_t>(std::clamp<int64_t>(value + damagePercent[i] * value / 100, 0, INT32_MAX));
    }
    return 1;
}

int32_t CRPGUnit::GetWeaponDamageSum(int32_t& sum, int32_t& weaponSum, int32_t ownWeaponOnly)
{
    int32_t damage[DamageKinds] = {};
    const int32_t result = GetWeaponDamage(damage, ownWeaponOnly);
    sum = static_cast<int32_t>(std::clamp<int64_t>(int64_t{damage[0]} * 5, INT32_MIN, INT32_MAX));
    weaponSum = 0;
    return result;
}

// A weapon reaching farther than 1 can widen the view to a quarter of its reach, rounded up: a
// reach of 18 gives 5, which beats a sight of 4. A unit that refuses commands sees only 1.
int32_t CRPGUnit::GetViewRange()
{
    if (RefusesCommands() != 0)
        return 1;
    const int32_t sight = std::max(0, UnitTypeValue(RPGTypeFields::ViewRange, 0));
    const CWeapon* current = GetActiveWeapon();
    if (current == nullptr || current->GetTypeRange() <= 1)
        return sight;
    const int32_t reach = current->GetTypeRange() + GetRangeAdd();
    return std::max(sight, reach / 4 + (reach % 4 != 0 ? 1 : 0));
}

// An overloaded unit needs twice the ticks; a load exactly at the maximum does not slow it.
int32_t CRPGUnit::GetMoveTicks(int32_t ticks)
{
    return m_nMaxWeight < m_nWeight ? ticks * 2 : ticks;
}

// Gives this unit the stated percentage of the source's strength, hit points and magic on top of
// the base class's work. A source that is not a role-playing unit leaves it at that work.
void CRPGUnit::StartLimitedLifeWithoutMagic(int32_t ticks, int32_t percent, CGeneric* source)
{
    CMoveable::StartLimitedLifeWithoutMagic(ticks, percent, source);
    const auto* original = dynamic_cast<const CRPGUnit*>(source);
    if (original == nullptr)
        return;
    const auto share = [percent](int32_t value) { return int64_t{value} * percent / 100; };
    m_data.Unpack();
    m_data.Strength() = static_cast<int32_t>(std::clamp<int64_t>(share(original->m_data.Strength()), 0, INT32_MAX));
    const int32_t oldMaxHP = m_data.MaxHP();
    m_data.MaxHP() = static_cast<int32_t>(std::clamp<int64_t>(share(original->m_data.MaxHP()), 1, 32767));
    // The unit's own maximum moves by the same difference; the image starts unhurt.
    const int64_t base = int64_t{CMapObject::GetMaxHitPoints()} + m_data.MaxHP() - oldMaxHP;
    // Moving by the difference keeps whatever the unit's own maximum holds beyond the record. An
    // own maximum of 120 whose record goes from 100 to 50 becomes 70.
    SetMaxHitPoints(static_cast<uint16_t>(std::clamp<int64_t>(base, 1, 0xFFFF)));
    m_wHitPoints = CMapObject::GetMaxHitPoints();
    // The maximum may come out as 0 for a source without magic, and the points start full at the
    // new maximum.
    m_data.MaxMagic() =
        static_cast<int32_t>(std::clamp<int64_t>(share(original->m_data.MaxMagic()), 0, MaxMagicBase));
    m_data.m_fMagic = static_cast<float>(m_data.MaxMagic());
    m_data.Pack();
    SetMagicState(m_data.MaxMagic(), m_data.m_fMagic);
    RefreshMagicAvailability();
    UpdateWeight();
    m_flags |= FlagRefresh;
}

// Matches the other unit's weapon by type, leaving the other unit's own weapon where it is. If the
// other unit has none, this unit's weapon is removed; if this unit may not take the type, it keeps
// what it has.
void CRPGUnit::CopyWeaponFrom(CGeneric* other)
{
    CMoveable* original = other != nullptr ? other->AsMoveable() : nullptr;
    if (original == nullptr)
        return;
    if (original->weapon == nullptr)
    {
        if (weapon != nullptr)
            RemoveEquipment(weapon);
        return;
    }
    const int32_t typeId = original->weapon->GetTypeId();
    if (CanTakeEquipment(typeId, 0) != 0)
        AddEquipmentFromType(typeId, 0, 1, 0, 1, nullptr);
}

void CRPGUnit::RegisterCreature(CGeneric* creature)
{
    if (creature == nullptr)
        return;
    // Creatures that died meanwhile leave the list first.
    DropDeadCreatures();
    m_summoned.emplace_back(creature);
    m_flags |= FlagRefresh;
}

void CRPGUnit::DropDeadCreatures()
{
    // The iterator advances only past creatures that stay, because erase already answers the next
    // position. The refresh flag is raised only when something was removed.
    for (auto it = m_summoned.begin(); it != m_summoned.end();)
    {
        if (*it != nullptr && (*it)->IsActive())
        {
            ++it;
            continue;
        }
        it = m_summoned.erase(it);
        m_flags |= FlagRefresh;
    }
}

int32_t CRPGUnit::TowerStep(int32_t lowering)
{
    // Holding a reference for the whole step keeps the unit alive until the last call below, even
    // if the base step releases the other references to it.
    CRefPtr<CGeneric> self(this);
    const int32_t busy = CMoveable::TowerStep(lowering);
    StepTowerHire(lowering);
    StepEffectCountdown();
    DropDeadCreatures();
    return busy;
}

// Compares the active creatures in the summoned list with the limit of the held magic of this
// kind. Only the category is compared, so 0x00050001 and 0x00050003 count together. With a limit
// of 2, one active creature still allows another; without the magic the answer is 0.
int32_t CRPGUnit::IsBelowCreatureLimit(int32_t kind)
{
    const int32_t index = FindMagic(kind);
    if (index < 0)
        return 0;
    const auto* magic = static_cast<const CMagic*>(GetEquipment(index));
    int32_t typeId = magic->GetSummonType();
    // A mirror magic that names no creature type counts copies of the unit itself, so the unit's
    // own category is used.
    if (typeId == -1 && kind == CMagic::KindOurMagicMirror)
        typeId = GetTypeId();
    const int32_t category = (typeId >> 16) & 0x7FFF;
    int32_t count = 0;
    for (const CRefPtr<CGeneric>& creature : m_summoned)
    {
        if (creature != nullptr && creature->IsActive() && ((creature->GetTypeId() >> 16) & 0x7FFF) == category)
            ++count;
    }
    return count < magic->GetCreatureLimit() ? 1 : 0;
}

int32_t CRPGUnit::MayMakeMirrorImage()
{
    return IsBelowCreatureLimit(CMagic::KindOurMagicMirror);
}

int32_t CRPGUnit::MaySummonCreature(int32_t kind)
{
    return IsBelowCreatureLimit(kind);
}

int32_t CRPGUnit::GetCarriedWeight() const
{
    // Worn equipment weighs what its artefact form weighs; carried artefacts of the consumable and holder classes
    // their own weight.
    auto carried = [](int32_t typeId) -> int64_t
    {
        const CParRecord* record = typeId != -1 ? GetParamRecord(typeId) : nullptr;
        if (record == nullptr)
            return 0;
        // The record's first word is its class id; records of classes other than the two tested
        // here weigh nothing.
        const auto classId = static_cast<uint32_t>(record->GetInt(0));
        if (!IsA(classId, ClassIds::C14040211) && !IsA(classId, ClassIds::ArtefactHolder))
            return 0;
        return record->GetInt(TradedItemFields::Weight);
    };
    int64_t weight = 0;
    // The equipment list's queries change nothing.
    auto* self = const_cast<CRPGUnit*>(this);
    for (int32_t i = 0; i < self->GetEquipmentCount(); ++i)
    {
        const int32_t type = self->GetEquipment(i)->GetTypeId();
        const CParRecord* record = type != -1 ? GetParamRecord(type) : nullptr;
        // An equipment type without an artefact form yields -1, which adds no weight.
        if (record != nullptr && IsA(static_cast<uint32_t>(record->GetInt(0)), ClassIds::Equipment))
            weight += carried(record->GetIntOr(CarriedEquipmentFields::ArtefactForm, -1));
    }
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
        weight += carried(m_data.m_artefacts[i]);
    return static_cast<int32_t>(std::clamp<int64_t>(weight, 0, INT32_MAX));
}

// Recalculates load and capacity, but goes on only when the unit crosses the limit in either
// direction, so repeated calls neither raise flags nor repeat the message. The old state must be
// read before the fields are overwritten.
void CRPGUnit::UpdateWeight()
{
    const bool wasOver = m_nMaxWeight < m_nWeight;
    m_nWeight = GetCarriedWeight();
    // Capacity is the type's base plus half the strength, rounded down: 100 with strength 31 gives
    // 115.
    m_nMaxWeight = AddClamped(UnitTypeValue(RPGTypeFields::CapacityBase, 0), GetStrength() / 2);
    const bool over = m_nMaxWeight < m_nWeight;
    if (over == wasOver)
        return;
    if (over)
        m_flags |= FlagInventoryB | FlagInventoryA | FlagRefresh;
    else
    {
        m_flags &= ~FlagInventoryB;
        m_flags |= FlagRefresh;
    }
    CPlayer* player = GetPlayer();
    CLocalPlayer* local = player != nullptr ? player->GetLocalPlayer() : nullptr;
    // The console text is set only for a player character whose player is the local one.
    if (m_bPlayerCharacter == 0 || local == nullptr)
        return;
    CWStr text;
    if (over)
        TranslateToStr(text, "translateRPGOverMaxWeightMessage");
    local->SetConsoleText(text);
}

// ---- Buying ----

int32_t RaiseLowerStatusOnRecord(CRPGCharacterData& data, int32_t raise, int32_t status)
{
    // Works on a character record alone, without a unit, so RaiseLowerStatus has to bring the
    // unit's own values into line afterwards.
    if (status < 0 || status >= CRPGCharacterData::Statuses)
        return 0;
    const CParRecord* type = TypeOf(data);
    const int32_t count = StatusCount(type, status);
    int32_t& level = data.m_anStatusLevel[status];
    if (count == 0)
        return 0;
    const CParRecord* record = nullptr;
    int32_t sign = 1;
    if (raise != 0)
    {
        // Raising pays for and applies the record of the next level, and is refused when there is
        // none or the points are too few. Going from level 2 to 3 uses record 3.
        record = StatusRecord(type, status, level + 1);
        if (record == nullptr || data.m_nStatusPoints < record->GetInt(RPGLevelRecordFields::StatusCost))
            return 0;
        data.m_nStatusPoints = AddClamped(data.m_nStatusPoints, -int64_t{record->GetInt(RPGLevelRecordFields::StatusCost)});
        ++level;
    }
    else
    {
        // Lowering refunds and reverses the record of the current level, the same one that raising
        // to it used. Level 0 cannot be lowered.
        record = StatusRecord(type, status, level);
        if (level < 1 || record == nullptr)
            return 0;
        data.m_nStatusPoints = AddClamped(data.m_nStatusPoints, record->GetInt(RPGLevelRecordFields::StatusCost));
        --level;
        sign = -1;
    }
    int32_t hp = 0;
    int32_t magic = 0;
    ApplyStatusAmounts(data, status, record, sign, hp, magic);
    data.Pack();
    return 1;
}

// Follows the same rule as the statuses, paying for the next level's record and refunding the
// current one, but changes no other values of the record.
int32_t RaiseLowerSkillOnRecord(CRPGCharacterData& data, int32_t raise, int32_t skill)
{
    if (skill < 0 || skill >= CRPGCharacterData::Skills)
        return 0;
    const CParRecord* type = TypeOf(data);
    int32_t& level = data.m_anSkillLevel[skill];
    if (raise != 0)
    {
        const CParRecord* next = SkillRecord(type, skill, level + 1);
        if (next == nullptr || data.m_nSkillPoints < next->GetInt(RPGLevelRecordFields::SkillCost))
            return 0;
        data.m_nSkillPoints = AddClamped(data.m_nSkillPoints, -int64_t{next->GetInt(RPGLevelRecordFields::SkillCost)});
        ++level;
    }
    else
    {
        const CParRecord* current = SkillRecord(type, skill, level);
        if (level < 1 || current == nullptr)
            return 0;
        data.m_nSkillPoints = AddClamped(data.m_nSkillPoints, current->GetInt(RPGLevelRecordFields::SkillCost));
        --level;
    }
    data.Pack();
    return 1;
}

int32_t CRPGUnit::RaiseLowerStatus(int32_t raise, int32_t status)
{
    m_data.Unpack();
    // The maximums are remembered first so that the real change, after all limits, can be passed
    // on to the unit.
    const int32_t hpBefore = m_data.MaxHP();
    const int32_t magicBefore = m_data.MaxMagic();
    if (RaiseLowerStatusOnRecord(m_data, raise, status) == 0)
        return 0;
    // The base version is called by name because this class's own override would add the
    // difference to the record a second time.
    if (m_data.MaxHP() != hpBefore)
        CMoveable::ChangeMaxHitPoints(m_data.MaxHP() - hpBefore, raise);
    if (m_data.MaxMagic() != magicBefore)
    {
        // Current magic moves with the maximum: 30 of 50 becomes 50 of 70 after a raise of 20.
        // Lowering can take the points no further than 0.
        const float points = std::clamp(GetMagicPointsF() + static_cast<float>(m_data.MaxMagic() - magicBefore), 0.0f,
                                        static_cast<float>(std::max(0, m_data.MaxMagic())));
        SetMagicState(m_data.MaxMagic(), 0.0f);
        SetMagicState(m_data.MaxMagic(), std::min(points, static_cast<float>(GetMaxMagic())));
        RefreshMagicAvailability();
    }
    if (status == 3)
        UpdateWeight();
    m_flags |= FlagRefresh;
    UpdateCharacterData(1, 1, 0, 0, 0);
    return 1;
}

int32_t CRPGUnit::RaiseLowerSkill(int32_t raise, int32_t skill)
{
    m_data.Unpack();
    if (RaiseLowerSkillOnRecord(m_data, raise, skill) == 0)
        return 0;
    m_flags |= FlagRefresh;
    UpdateCharacterData(1, 1, 0, 0, 0);
    return 1;
}

// The given type id only names the magic's category; the level comes from the piece of equipment
// the unit holds in that category. Without one the call is refused, so this cannot teach a new
// magic.
int32_t CRPGUnit::RaiseLowerMagic(int32_t raise, int32_t magicTypeId, int32_t free)
{
    const int32_t category = magicTypeId >> 16;
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    // The negative test must come before the category is used as an index, since the shift of a
    // negative id is negative too.
    if (magicTypeId < 0 || category >= categories.GetSize())
        return 0;
    int32_t held = -1;
    for (int32_t i = 0; i < GetEquipmentCount() && held < 0; ++i)
    {
        CGeneric* item = GetEquipment(i);
        if (IsA(item->GetClassId(), ClassIds::Magic) && (item->GetTypeId() >> 16) == category)
            held = i;
    }
    if (held < 0)
        return 0;
    const int32_t current = GetEquipment(held)->GetTypeId();
    // The lower 16 bits are the level: 0x00070002 is level 2, and raising it looks up record 3 and
    // gives 0x00070003. Because that record exists, adding 1 to the id cannot leave the category.
    const int32_t index = current & 0xFFFF;
    const CParCategory& records = categories[category];
    int32_t next = -1;
    m_data.Unpack();
    if (raise != 0)
    {
        const CParRecord* record = records.GetRecord(index + 1);
        if (record == nullptr)
            return 0;
        // The required character level holds even for a free raise; free waives only the skill
        // points.
        if (m_data.m_nLevel < record->GetInt(RPGMagicFields::RequiredLevel))
            return 0;
        if (free == 0)
        {
            if (m_data.m_nSkillPoints < record->GetInt(RPGMagicFields::SkillCost))
                return 0;
            m_data.m_nSkillPoints = AddClamped(m_data.m_nSkillPoints, -int64_t{record->GetInt(RPGMagicFields::SkillCost)});
        }
        next = current + 1;
    }
    else
    {
        // The first record has nothing below it, and subtracting 1 would run into another
        // category's id.
        if (index < 1)
            return 0;
        m_data.m_nSkillPoints = AddClamped(m_data.m_nSkillPoints, records.GetRecord(index)->GetInt(RPGMagicFields::SkillCost));
        next = current - 1;
    }
    m_data.Pack();
    AddEquipmentFromType(next, 0, 1, 0, 1, nullptr);
    m_flags |= FlagRefresh;
    UpdateCharacterData(1, 1, 0, 0, 0);
    return 1;
}

// Buys one level at a time and moves the cursor past each purchase, so points spread over the
// candidates instead of going into one. The cursors are members, so the next call continues where
// this one ended.
void CRPGUnit::SpendPointsAutomatically()
{
    // Skills with level records, then the statuses, each walked round from its cursor.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        const int32_t candidates = pass == 0 ? CRPGCharacterData::Skills : CRPGCharacterData::Statuses;
        int32_t& cursor = pass == 0 ? m_nSkillCursor : m_nStatusCursor;
        bool spent = true;
        // Each purchase starts a new round; the loop ends when a full round buys nothing, because
        // either the points or the level records have run out.
        while (spent)
        {
            spent = false;
            for (int32_t step = 0; step < candidates && !spent; ++step)
            {
                // The double modulo also brings a negative cursor into range: with 5 candidates,
                // -1 starts at 4. A cursor of 3 tries 3, 4, 0, 1, 2.
                const int32_t candidate = ((cursor % candidates) + candidates + step) % candidates;
                const int32_t done =
                    pass == 0 ? RaiseLowerSkill(1, candidate) : RaiseLowerStatus(1, candidate);
                if (done != 0)
                {
                    cursor = (candidate + 1) % candidates;
                    spent = true;
                }
            }
        }
    }
}
