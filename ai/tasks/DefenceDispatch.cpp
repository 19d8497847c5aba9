// How a computer player keeps its platoon lists healthy and answers attacks: the upkeep disposes of empty platoons
// and keeps either list from running empty while the other has platoons to spare; the defence sends one platoon to
// each spot where the side's buildings or units were hit recently, and a loss calls one platoon at once.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/Patrols.h"
#include "ai/tasks/SiteSearch.h"
#include "app/state/StubCalls.h"
#include "core/GameRandom.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <cstdint>

namespace
{

// Tags of the draws of stream 7: whether a small defensive or offensive platoon answers the defence run, and
// whether it answers a loss.
constexpr int32_t TagDefensiveAnswers = 6761;
constexpr int32_t TagOffensiveAnswers = 6771;
constexpr int32_t TagDefensiveCalled = 6833;
constexpr int32_t TagOffensiveCalled = 6844;
// Platoons of this many members always answer; smaller ones only by chance.
constexpr int32_t SureMembers = 3;
// An attacked spot this near (in 1/256 cell) to one answered in the same run is not answered again.
constexpr int32_t AnsweredRadius = 8 * 256;
// The think speed whose period is the age limit of a hit.
constexpr size_t SpeedDefence = 5;

using CActiveRefList = CAIRefList<CActive>;

// The working lists of a defence run, shared by every computer player of the process (scratch, never game state):
// emptied before and after each run.
CActiveRefList& AttackedObjects()
{
    static CActiveRefList attacked;
    return attacked;
}

CShort3Array& VisitedPoints()
{
    static CShort3Array visited;
    return visited;
}

// A defensive platoon may answer while it waits or walks a base patrol; an offensive one only while it waits.
bool MayDefend(const CAIPlatoon& platoon)
{
    return aipatrol::IsAvailable(platoon) &&
           (aipatrol::IsIdle(platoon) || aipatrol::IsBasePatrolLeg(platoon.GetScriptCommand()));
}

bool MayAttack(const CAIPlatoon& platoon)
{
    return aipatrol::IsAvailable(platoon) && aipatrol::IsIdle(platoon);
}

bool WinsDraw(const CAIPlatoon& platoon, int32_t tag, int32_t odds)
{
    return platoon.GetMemberCount() >= SureMembers || GameRand7(tag) % odds == 0;
}

// Empty platoons that are not locked go; entries whose platoon is already gone go as well. Removing an entry releases
// the list's reference.
void DropEmptyPlatoons(CAIPlatoonList& list)
{
    for (int32_t i = 0; i < list.GetSize();)
    {
        CAIPlatoon* platoon = aipatrol::LivePlatoon(list, i);
        if (platoon != nullptr &&
            (platoon->GetMemberCount() > 0 || (platoon->GetState() & CAIPlatoon::StateLocked) != 0))
        {
            ++i;
            continue;
        }
        if (platoon != nullptr)
            platoon->Dispose();
        list.RemoveAt(i);
    }
}

// The first platoon of `from` changes sides to the end of `to`.
void MoveFirstPlatoon(CAIPlatoonList& from, CAIPlatoonList& to, uint32_t fromBit, uint32_t toBit)
{
    CAIRef<CAIPlatoon> moved = std::move(from[0]);
    from.RemoveAt(0);
    if (CAIPlatoon* platoon = moved.Get())
        platoon->SetState((platoon->GetState() & ~fromBit) | toBit);
    to.Add(std::move(moved));
}

// The side's objects in the list that a live attacker hit at most maxAge ticks ago; each hit is taken once (the kept
// attacker is dropped). Units carrying an item are passed over.
void CollectAttacked(CPlayerUnitList*& list, int32_t maxAge, bool units, CActiveRefList& attacked)
{
    PruneUnlinked(list);
    for (int32_t i = 0; list != nullptr && i < list->GetSize(); ++i)
    {
        auto* object = dynamic_cast<CActive*>((*list)[i]);
        if (object == nullptr)
            continue;
        if (units)
        {
            CMoveable* unit = object->AsMoveable();
            if (unit != nullptr && unit->GetAttachedObject() != nullptr)
                continue;
        }
        if (object->DropTargetIfStale(maxAge) == nullptr)
            continue;
        object->ClearKeptTarget();
        attacked.Add(CAIRef<CActive>(object));
    }
}

// The distance of two map positions in 1/256 cell. Positions are unsigned: spots either side of cell 128 are near.
int32_t PositionDistance(const CShort3& a, const CShort3& b)
{
    return aisite::OctagonalDistance(int32_t{a.GetUX()} - int32_t{b.GetUX()}, int32_t{a.GetUY()} - int32_t{b.GetUY()});
}

bool IsNearVisited(const CShort3& position, const CShort3Array& visited)
{
    for (const CShort3& point : visited)
    {
        if (PositionDistance(position, point) < AnsweredRadius)
            return true;
    }
    return false;
}

} // namespace

void CAIPlayer::ThinkPlatoonUpkeep()
{
    if ((m_dwTaskSwitches & TaskPlatoons) == 0)
        return;
    DropEmptyPlatoons(m_aOffensivePlatoons);
    DropEmptyPlatoons(m_aDefensivePlatoons);
    if (m_nOffensiveProportion < 1 || m_nDefensiveProportion < 1)
        return;
    if (m_aOffensivePlatoons.GetSize() == 0 && m_aDefensivePlatoons.GetSize() >= 2)
        MoveFirstPlatoon(m_aDefensivePlatoons, m_aOffensivePlatoons, CAIPlatoon::StateDefensive,
                         CAIPlatoon::StateOffensive);
    else if (m_aDefensivePlatoons.GetSize() == 0 && m_aOffensivePlatoons.GetSize() >= 2)
        MoveFirstPlatoon(m_aOffensivePlatoons, m_aDefensivePlatoons, CAIPlatoon::StateOffensive,
                         CAIPlatoon::StateDefensive);
}

void CAIPlayer::ThinkDefence()
{
    // The patrols hold back while the defence answers an attack.
    m_nPatrolFlag = 0;
    if ((m_dwTaskSwitches & TaskPlatoonUpkeep) == 0 || m_pPlayer == nullptr)
        return;
    CActiveRefList& attacked = AttackedObjects();
    CShort3Array& visited = VisitedPoints();
    attacked.SetSize(0);
    visited.SetSize(0);
    const int32_t maxAge = m_anThinkSpeed[SpeedDefence];
    if ((m_dwTaskSwitches & TaskDefendBuildings) != 0)
    {
        CollectAttacked(*m_pPlayer->GetBuildings(), maxAge, false, attacked);
        CollectAttacked(*m_pPlayer->GetBuildingsOfKind7(), maxAge, false, attacked);
    }
    if ((m_dwTaskSwitches & TaskDefendUnits) != 0)
        CollectAttacked(*m_pPlayer->GetUnits(), maxAge, true, attacked);
    if (attacked.GetSize() == 0)
        return;
    m_nPatrolFlag = 1;
    for (int32_t i = 0; i < m_aDefensivePlatoons.GetSize(); ++i)
    {
        CAIPlatoon* platoon = aipatrol::LivePlatoon(m_aDefensivePlatoons, i);
        if (platoon != nullptr && MayDefend(*platoon) && WinsDraw(*platoon, TagDefensiveAnswers, 3))
            DispatchDefender(platoon, attacked, visited);
    }
    for (int32_t i = 0; i < m_aOffensivePlatoons.GetSize(); ++i)
    {
        CAIPlatoon* platoon = aipatrol::LivePlatoon(m_aOffensivePlatoons, i);
        if (platoon != nullptr && MayAttack(*platoon) && WinsDraw(*platoon, TagOffensiveAnswers, 2) &&
            platoon->UpdateShieldFlag() == 0)
            DispatchDefender(platoon, attacked, visited);
    }
    attacked.SetSize(0);
    visited.SetSize(0);
}

void CAIPlayer::DispatchDefender(CAIPlatoon* platoon, CAIRefList<CActive>& attacked, CShort3Array& visited)
{
    while (attacked.GetSize() > 0 && IsNearVisited(attacked[0].Get()->GetPosition(), visited))
        attacked.RemoveAt(0);
    if (attacked.GetSize() == 0)
        return;
    const CShort3 position = attacked[0].Get()->GetPosition();
    attacked.RemoveAt(0);
    visited.Add(position);
    int32_t x = position.GetCellX();
    int32_t y = position.GetCellY();
    ClampToWorldMap(x, y);
    SendPlatoonTo(platoon, x, y, position.GetLevel(), 1, 0, 0);
}

void CAIPlayer::SendDefenderTo(int32_t x, int32_t y, int32_t level, int32_t forBuilding, int32_t forUnit)
{
    // Like the notices, the call is recorded for whoever listens.
    RecordStubCall("CAIPlayer::SendDefenderTo %d %d %d %d %d", x, y, level, forBuilding, forUnit);
    if ((m_dwTaskSwitches & TaskPlatoonUpkeep) == 0 ||
        (forBuilding != 0 && (m_dwTaskSwitches & TaskDefendBuildings) == 0) ||
        (forUnit != 0 && (m_dwTaskSwitches & TaskDefendUnits) == 0))
        return;
    ClampToWorldMap(x, y);
    for (int32_t i = 0; i < m_aDefensivePlatoons.GetSize(); ++i)
    {
        CAIPlatoon* platoon = aipatrol::LivePlatoon(m_aDefensivePlatoons, i);
        if (platoon != nullptr && MayDefend(*platoon) && WinsDraw(*platoon, TagDefensiveCalled, 3))
        {
            SendPlatoonTo(platoon, x, y, level, 1, 0, 0);
            return;
        }
    }
    for (int32_t i = 0; i < m_aOffensivePlatoons.GetSize(); ++i)
    {
        CAIPlatoon* platoon = aipatrol::LivePlatoon(m_aOffensivePlatoons, i);
        if (platoon != nullptr && MayAttack(*platoon) && WinsDraw(*platoon, TagOffensiveCalled, 2) &&
            platoon->UpdateShieldFlag() == 0)
        {
            SendPlatoonTo(platoon, x, y, level, 1, 0, 0);
            return;
        }
    }
}
