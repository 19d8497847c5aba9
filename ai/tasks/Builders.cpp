// The builder tasks of the computer player: builder units go to the construction work nobody does and to damaged
// buildings, and idle fighting units that can help building join the construction sites. Each run collects its
// targets and its free workers and gives every target without a worker the nearest free one.
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "ai/tasks/Workers.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <climits>
#include <vector>

namespace
{

using namespace aiworkers;

// Workers that stay on one construction site, and on one repair.
constexpr int32_t BuildersPerSite = 2;
constexpr int32_t BuildersPerRepair = 3;
// A worker that already has a command target counts as 10 cells further away.
constexpr int32_t BuilderBusyDistance = 10 * 256;
// Rings searched round a passive construction for a free cell to send a builder to.
constexpr int32_t BuilderCellRings = 5;

// The working lists of one task: its targets sorted by cell key (the fourth word counts the workers) and its free
// workers. They are emptied at the start of a run and released at its end.
struct SBuilderWork
{
    CAIWatchedCellTable targets;
    std::vector<CAIRef<CGeneric>> workers;

    void Clear()
    {
        targets.SetSize(0, -1, 1);
        workers.clear();
    }
};

SBuilderWork& ConstructionWork()
{
    static SBuilderWork work;
    return work;
}

SBuilderWork& RepairWork()
{
    static SBuilderWork work;
    return work;
}

SBuilderWork& CoBuilderWork()
{
    static SBuilderWork work;
    return work;
}

// Files a target at its key, before the records of an equal key.
void AddTarget(CAIWatchedCellTable& targets, CGeneric* object)
{
    CAIWatchedCell record;
    record.object.Reset(object);
    record.cellKey = CellKeyOf(object);
    targets.InsertSorted(record);
}

// The first target with the key, or -1.
int32_t FindTarget(const CAIWatchedCellTable& targets, int32_t key)
{
    CAIWatchedCell probe;
    probe.cellKey = key;
    return targets.Find(probe);
}

// Whether the object is a construction site (a building of kind 7).
bool IsSite(CGeneric* object)
{
    auto* building = dynamic_cast<CBuilding*>(object);
    return building != nullptr && building->GetKind() == CBuilding::KindSite;
}

bool IsPassiveConstruction(const CGeneric* object)
{
    return object != nullptr && IsA(object->GetClassId(), ClassIds::C10211);
}

// Walks a side's list, dropping the entries that are gone, and hands each live object to the visitor.
template <class Visit>
void WalkLive(CPlayerUnitList*& list, Visit&& visit)
{
    for (int32_t i = 0; list != nullptr && i < list->GetSize();)
    {
        CGeneric* object = (*list)[i];
        if (object == nullptr || !object->IsLinked())
        {
            RemoveListElement(list, i);
            continue;
        }
        visit(object);
        ++i;
    }
}

// Takes the free worker nearest to the target off the list (the first on a tie); null when none is left.
CGeneric* TakeNearestWorker(std::vector<CAIRef<CGeneric>>& workers, const CGeneric* target, bool busyCounts)
{
    int32_t best = INT32_MAX;
    size_t bestAt = workers.size();
    for (size_t i = 0; i < workers.size(); ++i)
    {
        CGeneric* worker = workers[i].Get();
        int32_t distance = PositionDistance(target, worker);
        if (busyCounts && LiveCommandTarget(worker) != nullptr)
            distance += BuilderBusyDistance;
        if (bestAt == workers.size() || distance < best)
        {
            best = distance;
            bestAt = i;
        }
    }
    if (bestAt == workers.size())
        return nullptr;
    // The side's unit list still holds the worker.
    CGeneric* worker = workers[bestAt].Get();
    workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(bestAt));
    return worker;
}

} // namespace

void CAIPlayer::ThinkConstruction()
{
    if ((m_dwTaskSwitches & TaskBuildersToSites) == 0 || m_pPlayer == nullptr)
        return;
    SBuilderWork& work = ConstructionWork();
    work.Clear();
    WalkLive(*m_pPlayer->GetBuildingsOfKind7(), [&](CGeneric* site) { AddTarget(work.targets, site); });
    WalkLive(*m_pPlayer->GetFoundations(), [&](CGeneric* construction) { AddTarget(work.targets, construction); });
    if (work.targets.GetSize() == 0)
        return;

    bool walked = false;
    WalkLive(*m_pPlayer->GetBuilderUnits(),
             [&](CGeneric* unit)
             {
                 if (IsInLockedPlatoon(unit))
                     return;
                 walked = true;
                 const CCommand* command = CurrentCommandOf(unit);
                 if (IsTaggedBuilderMove(command))
                 {
                     const int32_t at = FindTarget(
                         work.targets, CAIWatchedCell::MakeKey(command->m_pos1.x, command->m_pos1.y, command->m_pos1.z));
                     if (at >= 0)
                         ++work.targets[at].tick;
                     return;
                 }
                 CGeneric* target = LiveCommandTarget(unit);
                 if (target != nullptr && IsWorkingOnTarget(unit) && (IsPassiveConstruction(target) || IsSite(target)))
                 {
                     const int32_t at = FindTarget(work.targets, CellKeyOf(target));
                     if (at >= 0 && work.targets[at].tick < BuildersPerSite)
                     {
                         ++work.targets[at].tick;
                         return;
                     }
                 }
                 work.workers.emplace_back(unit);
             });

    for (int32_t i = 0; walked && i < work.targets.GetSize() && !work.workers.empty(); ++i)
    {
        if (work.targets[i].tick != 0)
            continue;
        CGeneric* target = work.targets[i].object.Get();
        auto* worker = dynamic_cast<CActive*>(TakeNearestWorker(work.workers, target, true));
        if (worker == nullptr)
            continue;
        if (IsPassiveConstruction(target))
        {
            const CShort3& at = target->GetPosition();
            int32_t x = at.GetCellX();
            int32_t y = at.GetCellY();
            int32_t level = at.GetLevel();
            int32_t foundX = 0;
            int32_t foundY = 0;
            int32_t foundLevel = 0;
            if (RingSearch(
                    x, y, level, 0, BuilderCellRings,
                    [](int32_t cx, int32_t cy, int32_t cl, int32_t, int32_t&) { return IsFreeGroundCell(cx, cy, cl); },
                    foundX, foundY, foundLevel) != 0)
            {
                x = foundX;
                y = foundY;
                level = foundLevel;
            }
            OrderAtCell(worker, CommandMoveAndDefend, x, y, level, BuilderMoveTag);
        }
        else
            OrderOnObject(worker, CommandBuildObject, target);
    }
    work.Clear();
}

void CAIPlayer::ThinkRepairs()
{
    if ((m_dwTaskSwitches & TaskBuildersToRepairs) == 0 || m_pPlayer == nullptr)
        return;
    SBuilderWork& work = RepairWork();
    work.Clear();
    WalkLive(*m_pPlayer->GetBuildings(),
             [&](CGeneric* building)
             {
                 if (building->GetHitPoints() < building->GetMaxHitPoints())
                     AddTarget(work.targets, building);
             });
    if (work.targets.GetSize() == 0)
        return;

    WalkLive(*m_pPlayer->GetBuilderUnits(),
             [&](CGeneric* unit)
             {
                 if (IsInLockedPlatoon(unit) || IsTaggedBuilderMove(CurrentCommandOf(unit)))
                     return;
                 CGeneric* target = LiveCommandTarget(unit);
                 if (target == nullptr)
                 {
                     work.workers.emplace_back(unit);
                     return;
                 }
                 if (!IsWorkingOnTarget(unit) || dynamic_cast<CBuilding*>(target) == nullptr)
                     return;
                 const int32_t at = FindTarget(work.targets, CellKeyOf(target));
                 if (at < 0)
                     return;
                 if (work.targets[at].tick < BuildersPerRepair)
                 {
                     ++work.targets[at].tick;
                     return;
                 }
                 work.workers.emplace_back(unit);
             });

    for (int32_t i = 0; i < work.targets.GetSize() && !work.workers.empty(); ++i)
    {
        if (work.targets[i].tick != 0)
            continue;
        auto* worker = dynamic_cast<CActive*>(TakeNearestWorker(work.workers, work.targets[i].object.Get(), true));
        if (worker != nullptr)
            OrderOnObject(worker, CommandRepair, work.targets[i].object.Get());
    }
    work.Clear();
}

void CAIPlayer::ThinkCoBuilders()
{
    if ((m_dwTaskSwitches & TaskCoBuilders) == 0 || m_pPlayer == nullptr)
        return;
    CPlayerUnitList*& sites = *m_pPlayer->GetBuildingsOfKind7();
    if (sites == nullptr || sites->GetSize() == 0)
        return;
    SBuilderWork& work = CoBuilderWork();
    work.Clear();
    WalkLive(*m_pPlayer->GetUnits(),
             [&](CGeneric* unit)
             {
                 if (IsA(unit->GetClassId(), ClassIds::Builder) && HasEquipmentFlag(unit, CoBuilderFlag) &&
                     !IsInLockedPlatoon(unit) && CurrentCommandOf(unit) == nullptr)
                     work.workers.emplace_back(unit);
             });
    if (work.workers.empty())
        return;

    WalkLive(sites,
             [&](CGeneric* object)
             {
                 auto* site = dynamic_cast<CBuilding*>(object);
                 auto* final = site != nullptr ? dynamic_cast<CBuilding*>(site->GetLinkedBuilding()) : nullptr;
                 if (final == nullptr || final->GetKind() == CBuilding::KindTower ||
                     final->GetKind() == CBuilding::KindWall || work.workers.empty())
                     return;
                 if (auto* worker = dynamic_cast<CActive*>(TakeNearestWorker(work.workers, site, false)))
                     OrderOnObject(worker, CommandBuildObject, site);
             });
    work.Clear();
}
