// The attacks of a computer player on its main enemy: the platoon attack sends one ready offensive platoon, the
// general attack several and every fourth wave everything; targets are drawn among the enemy's buildings and units.
// The script's attack orders enter here too.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

constexpr int32_t TagAttackTarget = 7164;
constexpr int32_t TagPlatoonAttackStrike = 6885;
constexpr int32_t TagGeneralAttackStrike = 7018;
constexpr uint16_t CommandMoveAndDefend = 9;
// Building kinds.
constexpr int32_t KindPlain = 6;
// Weights of the target draw.
constexpr int32_t BuildingWeight = 4;
// The shortest wait after a magic strike.
constexpr int32_t MinStrikeWait = 1200;
// Runs without a ready platoon (or with too few) before a weaker one goes.
constexpr int32_t RelaxedChoiceRuns = 5;
constexpr int32_t WeakWaveRuns = 3;
// Every so many waves of the general attack everything goes.
constexpr int32_t AllOutWave = 4;

// The live entries of a side's list in order; dead entries are released and removed on the way.
std::vector<CGeneric*> LiveEntries(CPlayerUnitList*& list)
{
    // Plain uncounted pointers, good for use within the same call but not for keeping.
    std::vector<CGeneric*> live;
    for (int32_t i = 0; list != nullptr && i < list->GetSize();)
    {
        CGeneric* object = (*list)[i];
        if (object == nullptr || !object->IsLinked())
        {
            // The index stays where it is, since the next entry moves into the freed slot.
            RemoveListElement(list, i);
            continue;
        }
        live.push_back(object);
        ++i;
    }
    return live;
}

bool IsLocked(const CAIPlatoon& platoon)
{
    return (platoon.GetState() & CAIPlatoon::StateLocked) != 0;
}

// Ready for an attack: enough members, not locked, nobody casting the shield (the flag is recomputed).
bool IsReady(CAIPlatoon& platoon, int32_t minMembers)
{
    // The flag is recomputed last, only for a platoon that passes the other two tests. One that
    // fails them keeps its earlier flag, and that is what IsUsable reads.
    return platoon.GetMemberCount() >= minMembers && !IsLocked(platoon) && platoon.UpdateShieldFlag() == 0;
}

// Good enough when nothing is ready: more than one member, not locked, no shield flag as last seen.
bool IsUsable(const CAIPlatoon& platoon, int32_t minMembers)
{
    return platoon.GetMemberCount() >= minMembers && !IsLocked(platoon) && platoon.HasShieldFlag() == 0;
}

// A dead entry answers null but stays in the list, so indexes hold during a walk and callers must
// test the result.
CAIPlatoon* Entry(const CAIPlatoonList& list, int32_t index)
{
    CAIPlatoon* platoon = list[index].Get();
    return platoon != nullptr && platoon->IsLinked() ? platoon : nullptr;
}

// Builders go along only when the enemy still has something built and no armed unit is left to
// meet them.
bool BuildersMayJoin(int32_t buildings, int32_t armedUnits)
{
    return armedUnits == 0 && buildings > 0;
}

bool HasMembers(const CAIPlatoon* platoon)
{
    return platoon != nullptr && platoon->GetMemberCount() > 0;
}

} // namespace

// Draws one object of the main enemy in this player's world, by weight, and answers its position.
// Answers 0 with the target untouched when there is no such enemy or it has nothing left. The
// three counts are by-products the callers use to decide whether the builders join.
int32_t CAIPlayer::ChooseAttackTarget(CShort3& target, int32_t& buildings, int32_t& unarmedUnits, int32_t& armedUnits)
{
    if (m_nMainEnemy < 0 || m_nMainEnemy >= CGame::MaxPlayers)
        return 0;
    buildings = 0;
    unarmedUnits = 0;
    armedUnits = 0;
    const CGamePlayer* enemyPlayer = CGame::GetPlayer(m_nMainEnemy);
    CPlayer* enemy =
        enemyPlayer != nullptr && m_pPlayer != nullptr ? enemyPlayer->GetPlayer(m_pPlayer->GetWorldIndex()) : nullptr;
    if (enemy == nullptr)
        return 0;

    std::vector<CGeneric*> plain;
    std::vector<CGeneric*> other;
    for (CGeneric* building : LiveEntries(*enemy->GetBuildings()))
    {
        // An entry that is not a CBuilding also lands in the second group and so gets the higher
        // weight.
        const auto* asBuilding = dynamic_cast<const CBuilding*>(building);
        (asBuilding != nullptr && asBuilding->GetKind() == KindPlain ? plain : other).push_back(building);
    }
    const std::vector<CGeneric*> sites = LiveEntries(*enemy->GetBuildingsOfKind7());
    const std::vector<CGeneric*> units = LiveEntries(*enemy->GetUnits());
    for (CGeneric* unit : units)
    {
        auto* moveable = dynamic_cast<CMoveable*>(unit);
        // A unit counts as armed when it is a CMoveable with an attached object; everything else
        // in the list is unarmed.
        if (moveable != nullptr && moveable->GetAttachedObject() != nullptr)
            ++armedUnits;
        else
            ++unarmedUnits;
    }
    const auto count = [](const std::vector<CGeneric*>& list)
    {
        return static_cast<int32_t>(list.size());
    };
    buildings = count(plain) + count(other) + count(sites);

    const int32_t total = BuildingWeight * count(other) + count(plain) + BuildingWeight * count(sites) + count(units);
    // Also keeps the remainder below from dividing by zero.
    if (total == 0)
        return 0;
    int32_t draw = GameRand7(TagAttackTarget) % total;
    const CGeneric* chosen = nullptr;
    // The draw falls into one of four bands, and each failed test takes its band off before the
    // next. With 2 other buildings, 3 plain ones, 1 site and 5 units the total is 8 + 3 + 4 + 5 =
    // 20. A draw of 12 becomes 4, which is past the plain ones, then 1, which is within the sites:
    // 1 / 4 picks site 0.
    if (draw < BuildingWeight * count(other))
        chosen = other[static_cast<size_t>(draw / BuildingWeight)];
    else if ((draw -= BuildingWeight * count(other)) < count(plain))
        chosen = plain[static_cast<size_t>(draw)];
    else if ((draw -= count(plain)) < BuildingWeight * count(sites))
        chosen = sites[static_cast<size_t>(draw / BuildingWeight)];
    else
    {
        draw -= BuildingWeight * count(sites);
        if (draw >= count(units))
            return 0;
        chosen = units[static_cast<size_t>(draw)];
    }
    target = chosen->GetPosition();
    return 1;
}

void CAIPlayer::SendPlatoonGroupsTo(int32_t x, int32_t y, int32_t level, int32_t offensive, int32_t defensive,
                                    int32_t builders, int32_t includeLocked, int32_t returnFlag)
{
    for (const auto& [send, list] :
         {std::pair{offensive, &m_aOffensivePlatoons}, std::pair{defensive, &m_aDefensivePlatoons}})
    {
        if (send == 0)
            continue;
        for (int32_t i = 0; i < list->GetSize(); ++i)
        {
            CAIPlatoon* platoon = Entry(*list, i);
            if (platoon != nullptr && (includeLocked != 0 || !IsLocked(*platoon)))
                SendPlatoonTo(platoon, x, y, level, returnFlag, 0, 1);
        }
    }
    // The builders go whether locked or not; includeLocked concerns only the two lists above.
    if (builders != 0 && m_pBuildersPlatoon.Get() != nullptr)
        SendPlatoonTo(m_pBuildersPlatoon.Get(), x, y, level, returnFlag, 0, 1);
}

// The common opening of both attack tasks: true means attack in this run, false means the run ends
// here. The skip flag and count-down belong to the calling task, while the magic strike counter is
// shared, so a strike by one task also holds back the other.
bool CAIPlayer::OpenAttack(int32_t& skip, int32_t& countdown, int32_t more, int32_t tag, int32_t speed)
{
    if ((m_dwTaskSwitches & TaskAttacks) == 0)
        return false;
    UpdateMainEnemy(0);
    if (m_nMainEnemy < 0)
        return false;
    // Tested before the counter, so the run that follows a strike uses up none of the runs without
    // strikes.
    if (skip != 0)
    {
        skip = 0;
        return true;
    }
    if (m_nMagicStrikeCounter < 0)
    {
        ++m_nMagicStrikeCounter;
        return true;
    }
    if (CastMagicStrikes(more) == 0)
        return true;
    // After a strike the next run attacks; every second strike keeps both tasks from striking for two runs.
    skip = 1;
    if (++m_nMagicStrikeCounter >= 2)
        m_nMagicStrikeCounter = -2;
    // Two of the three remainders put the attack off. A speed of 6000 gives a wait of 1500, while
    // 4000 gives 1000 and is raised to 1200. The scheduler lowers the count-down, and the run it
    // ends in finds the skip flag set and attacks without another strike.
    if (GameRand7(tag) % 3 != 0)
    {
        countdown = std::max(speed / 4, MinStrikeWait);
        return false;
    }
    return true;
}

void CAIPlayer::ThinkPlatoonAttack()
{
    if (!OpenAttack(m_nAttackMagicSkip, m_nAttackCountdown, 0, TagPlatoonAttackStrike, m_anThinkSpeed[7]))
        return;
    const bool upwards = m_nScanDirection == 0;
    // The direction turns on each run that gets this far, even if no platoon is sent, so that the
    // same end of the list is not favoured every time.
    m_nScanDirection = upwards ? 1 : 0;
    const int32_t count = m_aOffensivePlatoons.GetSize();
    // The first idle platoon that passes, else the first busy one.
    const auto scan = [&](auto&& passes) -> CAIPlatoon*
    {
        CAIPlatoon* busy = nullptr;
        for (int32_t n = 0; n < count; ++n)
        {
            CAIPlatoon* platoon = Entry(m_aOffensivePlatoons, upwards ? n : count - 1 - n);
            if (platoon == nullptr || !passes(*platoon))
                continue;
            if (platoon->GetScriptCommand() == nullptr)
                return platoon;
            if (busy == nullptr)
                busy = platoon;
        }
        return busy;
    };
    // Three quarters of a full platoon, rounded down: 10 units give 7.
    const int32_t ready = m_nUnitsInPlatoon * 3 / 4;
    CAIPlatoon* chosen = scan([ready](CAIPlatoon& platoon) { return IsReady(platoon, ready); });
    if (chosen == nullptr)
    {
        // Four runs without a ready platoon end here and the fifth takes a weaker one. Finding a
        // ready platoon does not reset the counter, so the runs need not follow one another.
        if (++m_nRelaxedChoiceCounter < RelaxedChoiceRuns)
            return;
        m_nRelaxedChoiceCounter = 0;
        chosen = scan([](CAIPlatoon& platoon) { return IsUsable(platoon, 2); });
        if (chosen == nullptr)
            return;
    }
    CShort3 target;
    int32_t buildings = 0;
    int32_t unarmed = 0;
    int32_t armed = 0;
    if (ChooseAttackTarget(target, buildings, unarmed, armed) == 0)
        return;
    SendPlatoonTo(chosen, target.GetCellX(), target.GetCellY(), target.GetLevel(), 1, 1, 1);
    if (BuildersMayJoin(buildings, armed) && HasMembers(m_pBuildersPlatoon.Get()))
        SendPlatoonTo(m_pBuildersPlatoon.Get(), target.GetCellX(), target.GetCellY(), target.GetLevel(), 1, 0, 1);
}

void CAIPlayer::ThinkGeneralAttack()
{
    if (!OpenAttack(m_nGeneralMagicSkip, m_nGeneralAttackCountdown, 1, TagGeneralAttackStrike, m_anThinkSpeed[8]))
        return;
    const int32_t count = m_aOffensivePlatoons.GetSize();
    const int32_t readyMembers = m_nUnitsInPlatoon * 3 / 4;
    int32_t ready = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        CAIPlatoon* platoon = Entry(m_aOffensivePlatoons, i);
        ready += platoon != nullptr && IsReady(*platoon, readyMembers) ? 1 : 0;
    }
    bool weak = false;
    // The half is rounded down and dead entries count in the list's size: 5 entries need 2 ready
    // platoons, while 0 or 1 entry never counts as too few.
    if (ready < count / 2)
    {
        // Two short runs are let pass; the third goes on as a weak wave, provided some platoon has
        // at least two members. The counter starts again even if none has.
        if (++m_nReadinessCounter < WeakWaveRuns)
            return;
        m_nReadinessCounter = 0;
        bool any = false;
        for (int32_t i = 0; i < count && !any; ++i)
        {
            const CAIPlatoon* platoon = Entry(m_aOffensivePlatoons, i);
            any = platoon != nullptr && IsUsable(*platoon, 2);
        }
        if (!any)
            return;
        weak = true;
    }

    CShort3 target;
    int32_t buildings = 0;
    int32_t unarmed = 0;
    int32_t armed = 0;
    if (++m_nWaveCounter >= AllOutWave)
    {
        // Without a target the wave counter is not reset, so the next wave tries the all-out
        // attack again.
        if (ChooseAttackTarget(target, buildings, unarmed, armed) == 0)
            return;
        m_nWaveCounter = 0;
        SendPlatoonGroupsTo(target.GetCellX(), target.GetCellY(), target.GetLevel(), 1, 1,
                            BuildersMayJoin(buildings, armed) ? 1 : 0, 0, 1);
        return;
    }
    const int32_t halfMembers = m_nUnitsInPlatoon / 2;
    bool haveTarget = false;
    for (int32_t i = 0; i < count; ++i)
    {
        CAIPlatoon* platoon = Entry(m_aOffensivePlatoons, i);
        // With 10 units to a platoon a normal wave takes platoons of 5 or more, a weak one those
        // of 1 or more.
        if (platoon == nullptr || !IsUsable(*platoon, weak ? std::min(1, halfMembers) : halfMembers))
            continue;
        // Each platoon draws a target of its own, so a wave may spread over several places. The
        // separate variable keeps the last good target for the builders if a later draw fails.
        CShort3 chosen;
        if (ChooseAttackTarget(chosen, buildings, unarmed, armed) == 0)
            continue;
        target = chosen;
        haveTarget = true;
        SendPlatoonTo(platoon, target.GetCellX(), target.GetCellY(), target.GetLevel(), 1, 0, 1);
    }
    if (haveTarget && BuildersMayJoin(buildings, armed) && HasMembers(m_pBuildersPlatoon.Get()))
        SendPlatoonTo(m_pBuildersPlatoon.Get(), target.GetCellX(), target.GetCellY(), target.GetLevel(), 1, 0, 1);
}

bool CAIPlayer::IsAttackPoint(int32_t x, int32_t y, int32_t level) const
{
    // The right and bottom edges are outside the allowed area.
    return IsComputer() != 0 && x >= m_rcMap.left && x < m_rcMap.right && y >= m_rcMap.top && y < m_rcMap.bottom &&
           (level == 0 || level == 1);
}

// Sends only the unlocked offensive platoons. Without platoons at work it passes the order on, and
// as RussianAttack tests the same two flags, that call ends in its direct orders to units.
void CAIPlayer::Attack(int32_t x, int32_t y, int32_t level)
{
    if (!IsAttackPoint(x, y, level))
        return;
    if ((m_dwFeatures & FeatureAIOn) != 0 && (m_dwTaskSwitches & TaskPlatoons) != 0)
        SendPlatoonGroupsTo(x, y, level, 1, 0, 0, 0, 1);
    else
        RussianAttack(x, y, level);
}

// Sends everything: both platoon lists, locked ones included, and the builders. When the AI or its
// platoons are off, each armed unit of the side gets the order directly.
void CAIPlayer::RussianAttack(int32_t x, int32_t y, int32_t level)
{
    if (!IsAttackPoint(x, y, level))
        return;
    if ((m_dwFeatures & FeatureAIOn) != 0 && (m_dwTaskSwitches & TaskPlatoons) != 0)
    {
        SendPlatoonGroupsTo(x, y, level, 1, 1, 1, 1, 0);
        return;
    }
    if (m_pPlayer == nullptr)
        return;
    auto* command = new CCommand(CommandMoveAndDefend);
    // The command keeps each coordinate in one byte, so cells have to lie within 0 to 255.
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(level));
    for (CGeneric* unit : LiveEntries(*m_pPlayer->GetUnits()))
    {
        auto* moveable = dynamic_cast<CMoveable*>(unit);
        if (moveable != nullptr && moveable->GetAttachedObject() != nullptr)
            moveable->SetCommand(command);
    }
    // All units were given the same command object. The reference held since its creation is given
    // up only after the loop, so the object stays valid for every unit in turn.
    command->Release();
}
