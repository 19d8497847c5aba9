// Hits on active objects, kills, experience and the notices they raise.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/NetTraceLog.h"
#include "objects/C411.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/ExperienceTable.h"
#include "objects/active/RPGVictims.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

#include <algorithm>

namespace
{

// Experience is kept in 16 bits, so sums are held at this value instead of wrapping round to a low
// one.
constexpr int32_t MaxExperience = 0xFFFF;
// Shot kinds that alert the target's owner without a shooter.
constexpr int32_t AlertingShotKinds[] = {7, 8};
// Notice kinds.
enum : int32_t
{
    NoticeAttacked = 0,
    NoticeWallAttacked = 1,
    NoticeBuildingLost = 6,
    NoticeWallLost = 7,
    NoticeUnitLost = 8,
    NoticeHarvesterLost = 9,
};
constexpr int32_t VoiceAttacked = 7;

// Only missiles know who fired them. For other shots the result is null, and HitAt then takes its
// path without a shooter.
CGeneric* ShooterOf(CGeneric* shot)
{
    if (shot == nullptr || !IsA(shot->GetClassId(), ClassIds::Missile))
        return nullptr;
    return static_cast<CMissile*>(shot)->GetShooterObject();
}

int32_t NetNumberOf(CGeneric* object)
{
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::MapObject))
        return -1;
    return static_cast<CMapObject*>(object)->GetNetNum();
}

// The IFF bit of an object's side, 0 without one.
uint16_t SideBitOf(CGeneric* object)
{
    CPlayer* player = object != nullptr ? object->GetPlayer() : nullptr;
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    return side != nullptr ? side->m_iff : 0;
}

} // namespace

// Objects without a type record get the fallback, so callers need no check.
int32_t CActive::TypeValue(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

// Deals with the reaction to a shot before the base class applies the damage. A shooter from
// outside the alliance becomes the kept target and may raise an alert; without a shooter, only
// certain shot kinds do. The trace comes first, so hits that immunity turns away are logged too.
CMapObject* CActive::HitAt(CGeneric* shot, const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra)
{
    CGeneric* shooter = ShooterOf(shot);
    NetTraceLog5("Hit: netnum=%d, ptHitPt=(0x%x, 0x%x, 0x%x), sl=%d, HPdam1=%d, Loc=(0x%x, 0x%x, 0x%x), "
                 "shNetNum=%d, tick=%d\n",
                 m_nNetNumber, int32_t{impact.x}, int32_t{impact.y}, int32_t{impact.z}, slot,
                 damage != nullptr ? damage[0] : 0, int32_t{m_ptLoc.x}, int32_t{m_ptLoc.y}, int32_t{m_ptLoc.z},
                 NetNumberOf(shooter), CGame::GetGameTick());
    // Immunity stops only hits that carry damage; a call with null damage still goes through.
    if ((m_flags & (FlagHitImmune9 | FlagHitImmune13)) != 0 && damage != nullptr)
        return nullptr;
    if (shooter != nullptr)
    {
        // An object without a player has no allies, and a shooter without a side has bit 0, which
        // matches no alliance.
        const bool ally = m_pPlayer != nullptr && (SideBitOf(shooter) & m_pPlayer->GetAllianceMask()) != 0;
        if (!ally)
        {
            StampKeptTarget(shooter);
            OnAttackedBy(shooter);
            // The player's ignore setting silences the alert only; the target and the reaction
            // above have been handled by then.
            if (m_pPlayer == nullptr || m_pPlayer->IsIgnoreNotifyAttackUnit(shooter->GetTypeId()) == 0)
                NotifyAttacked();
        }
    }
    else if (shot != nullptr && shot->GetTypeRecord() != nullptr)
    {
        const int32_t kind = shot->GetTypeRecord()->GetIntOr(CMissile::FieldShotKind, 0);
        if (std::find(std::begin(AlertingShotKinds), std::end(AlertingShotKinds), kind) !=
            std::end(AlertingShotKinds))
            NotifyAttacked();
    }
    return CMapObject::Hit(impact, slot, damage, extra);
}

CMapObject* CActive::Hit(const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra)
{
    if ((m_flags & (FlagHitImmune9 | FlagHitImmune13)) != 0 && damage != nullptr)
        return nullptr;
    StartHPRegen();
    return CMapObject::Hit(impact, slot, damage, extra);
}

void CActive::OnAttackedBy(CGeneric*) {}

// Buildings post a notice and other objects speak. The alert to the player at the end follows in
// both cases, even when a building's notice was held back, but not for a confined object.
void CActive::NotifyAttacked()
{
    if (IsConfined() != 0)
        return;
    if (IsA(GetClassId(), ClassIds::Building))
    {
        auto* building = static_cast<CBuilding*>(this);
        const int32_t state = building->GetBuildingState();
        bool post = true;
        if (g_bRPGGame != 0)
        {
            const bool noticeWhileBuilding =
                (TypeValue(CBuilding::FieldBuildingFlags, 0) & CBuilding::FlagNoticeWhileBuilding) != 0;
            // In role-playing games, states 3 and 4 post only if the type carries the flag, and
            // state 5 does not post even then.
            if (((state == 3 || state == 4) && !noticeWhileBuilding) || state == 5)
                post = false;
        }
        if (post)
            PostNotice(building->NoticeKind(NoticeWallAttacked, NoticeAttacked), m_ptLoc, this, nullptr);
    }
    else
        PlayVoiceAt(VoiceAttacked, m_ptLoc);
    if (m_pPlayer != nullptr)
        m_pPlayer->NotifyAttackAlert();
}

// The counterpart of NotifyAttacked: it alerts the attacker's player, not this object's. That
// player's ignore setting is therefore asked about this object's type.
void CActive::NotifyAttackOf(CGeneric* attacker)
{
    if (attacker == nullptr || !IsA(attacker->GetClassId(), ClassIds::Active))
        return;
    if (m_pPlayer != nullptr && (SideBitOf(attacker) & m_pPlayer->GetAllianceMask()) != 0)
        return;
    CPlayer* attackerPlayer = attacker->GetPlayer();
    if (attackerPlayer == nullptr || attackerPlayer->IsIgnoreNotifyAttackUnit(m_nTypeId) != 0)
        return;
    attackerPlayer->NotifyAttackAlert();
}

void CActive::PostNotice(int32_t kind, const CShort3& position, CGeneric* first, CGeneric* second)
{
    if (m_pPlayer != nullptr)
        m_pPlayer->PostNotice(kind, position, first, second);
}

// Settles a hit on a victim for this object: first experience, then the player's statistics. The
// two are separate, so a victim that gives no experience is still counted.
void CActive::HitSucs(CGeneric* victim)
{
    NetTraceLog5("CActive::HitSucs: hitNetNum=%d, netnum=%d, tick=%d\n", NetNumberOf(victim), m_nNetNumber,
                 CGame::GetGameTick());
    if (victim == nullptr || !IsA(victim->GetClassId(), ClassIds::Active))
        return;
    auto* active = static_cast<CActive*>(victim);
    const bool moveable = IsA(victim->GetClassId(), ClassIds::Moveable);
    // In role-playing games the units that hurt the victim share its experience first; the killer's own gain is
    // skipped when any of them was paid.
    const bool paid = g_bRPGGame != 0 && m_pPlayer != nullptr &&
                      CRPGUnit::PayKillExperience(victim, m_pPlayer->GetWorldIndex()) != 0;
    bool gains = !paid && !(g_bRPGGame != 0 && IsRPGProtectedVictim(victim, m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr));
    if (gains && moveable)
    {
        auto* unit = static_cast<CMoveable*>(victim);
        // A unit whose type has this flag gives experience only while it has its attached object.
        if ((active->TypeValue(CMoveable::FieldAttachedObjectFlags, 0) & 1) != 0 && unit->GetAttachedObject() == nullptr)
            gains = false;
    }
    CPlayer* victimPlayer = victim->GetPlayer();
    const CGamePlayer* side = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    if (gains && victimPlayer != nullptr && side != nullptr && (SideBitOf(victim) & side->m_enemy) != 0)
        GainKillExperience(active);
    if (m_pPlayer == nullptr || victimPlayer == nullptr)
        return;
    const int32_t number = victimPlayer->GetNumber();
    // The number indexes the statistics arrays, so players outside their range are not counted.
    if (number < 0 || number >= CPlayerStatistics::Sides)
        return;
    if (moveable)
        ++m_pPlayer->m_statistics.m_unitsDestroyed[number];
    else if (IsA(victim->GetClassId(), ClassIds::Building) && static_cast<CBuilding*>(victim)->GetBuildingState() != 6)
        ++m_pPlayer->m_statistics.m_buildingsDestroyed[number];
}

// Outside role-playing games the level difference is added to the victim's value. A value of 3
// gives 6 when level 1 beats level 4, and nothing when level 4 beats level 1. A victim without a
// value gives nothing, whatever its level.
void CActive::GainKillExperience(CActive* victim)
{
    int32_t points = victim->TypeValue(FieldExperienceValue, 0);
    if (points <= 0)
        return;
    if (g_bRPGGame == 0)
        points += victim->m_byLevel - m_byLevel;
    if (points <= 0)
        return;
    AddExperience(points, 0);
    NetTraceLog5("CActive::HitSucs:expP=%d\n", int32_t{m_wExp});
}

int32_t CActive::GetLevelBonus(int32_t column) const
{
    return GetExperienceTableValue(m_byLevel, column);
}

// Adds points and raises the level as far as they reach, over several levels if need be. The level
// does not fall here, even with negative points. It is not written here either:
// OnExperienceLevelChanged gets the new level, and the return value is whatever the object has
// afterwards.
int32_t CActive::AddExperience(int32_t points, int32_t column)
{
    // The 64-bit sum cannot overflow before it is clamped: 65530 plus 10 is stored as 65535.
    const int64_t sum = int64_t{points} + m_wExp;
    m_wExp = static_cast<uint16_t>(std::clamp<int64_t>(sum, 0, MaxExperience));
    if (m_byLevel >= MaxLevel || m_wExp < GetExperienceTableValue(m_byLevel + 1, column))
        return m_byLevel;
    int32_t level = m_byLevel + 1;
    while (level < MaxLevel && m_wExp >= GetExperienceTableValue(level + 1, column))
        ++level;
    OnExperienceLevelChanged(level);
    return m_byLevel;
}

void CActive::SetLevel(int32_t level)
{
    // The old maximum depends on the level, so it must be read before the level is written.
    const int32_t oldMaximum = GetMaxHitPoints();
    m_byLevel = static_cast<uint8_t>(level);
    AfterLevelChange(oldMaximum);
}

void CActive::AfterLevelChange(int32_t oldMaximum)
{
    const int32_t maximum = GetMaxHitPoints();
    // A maximum of 0 (a bonus of -100 percent) keeps the hit points, within the new maximum.
    if (oldMaximum > 0)
        m_wHitPoints = static_cast<uint16_t>(int64_t{maximum} * m_wHitPoints / oldMaximum);
    else
        m_wHitPoints = static_cast<uint16_t>(std::min<int32_t>(m_wHitPoints, maximum));
    StartMagicRegen();
}

int32_t CActive::ExperienceColumn() const
{
    const uint32_t classId = GetClassId();
    if (IsA(classId, ClassIds::Harvester))
        return 1;
    return IsA(classId, ClassIds::Builder) && !IsA(classId, ClassIds::C11300111) ? 2 : 0;
}

// Sets the points to the threshold of the level, so that both agree. A level out of range changes
// nothing.
void CActive::SetExperienceLevel(int32_t level)
{
    if (level < 0 || level > MaxLevel)
        return;
    const int32_t oldMaximum = GetMaxHitPoints();
    m_byLevel = static_cast<uint8_t>(level);
    m_wExp = static_cast<uint16_t>(GetExperienceTableValue(level, ExperienceColumn()) & 0xFFFF);
    AfterLevelChange(oldMaximum);
}

// Derives the level from the points, counting up from 0, so unlike AddExperience it can also lower
// the level. Negative points count as 0.
void CActive::SetExperiencePoints(int32_t points)
{
    const int32_t oldMaximum = GetMaxHitPoints();
    m_wExp = static_cast<uint16_t>(std::max(points, 0) & 0xFFFF);
    const int32_t column = ExperienceColumn();
    int32_t level = 0;
    while (level < MaxLevel && m_wExp >= GetExperienceTableValue(level + 1, column))
        ++level;
    m_byLevel = static_cast<uint8_t>(level);
    AfterLevelChange(oldMaximum);
}

// Adds the level's percentage to the base: 200 with a bonus of 15 gives 230. The clamp keeps a
// bonus below -100 from wrapping to a huge value.
uint16_t CActive::GetMaxHitPoints()
{
    const int32_t base = CMapObject::GetMaxHitPoints();
    const int64_t maximum = base + int64_t{base} * GetLevelBonus(4) / 100;
    return static_cast<uint16_t>(std::clamp<int64_t>(maximum, 0, 0xFFFF));
}

// Releases the kept target once it is too old or no longer active, then returns what is still
// kept. A maxAge of 0 or less skips both tests.
CGeneric* CActive::DropTargetIfStale(int32_t maxAge)
{
    if (m_pKeptTarget != nullptr && maxAge > 0)
    {
        // The unsigned difference stays right when the tick counter wraps. A stamp of 1000 at tick
        // 1090 gives 90, which is too old for a maxAge of 80.
        const uint32_t age = CGame::GetGameTick() - m_dwKeptTick;
        if (age > static_cast<uint32_t>(maxAge) || !m_pKeptTarget->IsActive())
            ReleaseKeptTarget();
    }
    return m_pKeptTarget;
}

// The items hear of the death first, while the list is still complete; then the notice goes out,
// and last the effects and C10421 items are removed. Other equipment stays in the list.
void CActive::OnKilled(int32_t notify)
{
    for (int32_t i = 0; i < m_equipment.GetSize(); ++i)
        m_equipment[i]->OnKilled(notify);
    if (notify != 0)
    {
        int32_t kind = NoticeUnitLost;
        if (IsA(GetClassId(), ClassIds::Building))
            kind = static_cast<CBuilding*>(this)->NoticeKind(NoticeWallLost, NoticeBuildingLost);
        else if (IsA(GetClassId(), ClassIds::Harvester))
            kind = NoticeHarvesterLost;
        PostNotice(kind, m_ptLoc, this, nullptr);
    }
    for (const uint32_t classId : {ClassIds::Expl, ClassIds::C10421})
    {
        for (int32_t i = m_equipment.GetSize() - 1; i >= 0; --i)
        {
            // The size is checked again because detaching an item may remove further entries.
            if (i < m_equipment.GetSize() && IsA(m_equipment[i]->GetClassId(), classId))
                RemoveEquipmentAt(i);
        }
    }
}
