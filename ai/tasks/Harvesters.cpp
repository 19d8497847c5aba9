// The harvester tasks of the computer player: every harvester gets a harvest point and a building to deliver to,
// and guards go to the harvest points, one guard to each group of neighbouring points.
#include "ai/CAIPlayer.h"
#include "ai/tasks/PlatoonOrganisation.h"
#include "ai/tasks/SiteSearch.h"
#include "ai/tasks/Workers.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CEquipment.h"
#include "objects/harvest/CHarvester.h"
#include "objects/harvest/HarvestCellSearch.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <vector>

namespace
{

using namespace aiworkers;

// The ring search for a harvest cell reaches this far.
constexpr int32_t HarvestSearchRange = 64;
// A look-round item's radius counts blocks of 4 x 4 cells.
constexpr int32_t GuardRadiusCells = 4;

// The guard task's working lists, emptied at the start of a run and released at its end.
struct SGuardWork
{
    std::vector<CAIRef<CGeneric>> guards;
    std::vector<CAIRef<CHarvester>> harvesters;

    void Clear()
    {
        guards.clear();
        harvesters.clear();
    }
};

SGuardWork& GuardWork()
{
    static SGuardWork work;
    return work;
}

CHarvester* AsHarvester(CGeneric* object)
{
    return object != nullptr && IsA(object->GetClassId(), ClassIds::Harvester) ? dynamic_cast<CHarvester*>(object)
                                                                                : nullptr;
}

// How far around its point a guard covers the other harvest points, in cells: the radius of its first look-round
// item that guards, 0 (its own point only) without one or for an item that reaches only its carrier.
int32_t GuardReach(CGeneric* guard)
{
    auto* active = dynamic_cast<CActive*>(guard);
    const int32_t count = active != nullptr ? active->GetEquipmentCount() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* item = dynamic_cast<CLookRoundEquipment*>(active->GetEquipment(i));
        if (item == nullptr || (static_cast<uint32_t>(item->GetItemValue()) & GuardFlag) == 0)
            continue;
        const CParRecord* type = item->GetTypeRecord();
        const int32_t radius = type != nullptr ? type->GetIntOr(CLookRoundEquipment::FieldRadius, -1) : -1;
        return radius > 0 ? GuardRadiusCells * radius : 0;
    }
    return 0;
}

CShort3 HarvestPointOf(const CHarvester* harvester)
{
    CShort3 point;
    harvester->GetHarvestPoint(point);
    return point;
}

} // namespace

void CAIPlayer::ThinkHarvesters()
{
    if ((m_dwTaskSwitches & TaskHarvesting) == 0 || m_pPlayer == nullptr)
        return;
    CPlayerUnitList*& units = *m_pPlayer->GetUnits();
    for (int32_t i = 0; units != nullptr && i < units->GetSize();)
    {
        CGeneric* unit = (*units)[i];
        if (unit == nullptr || !unit->IsLinked())
        {
            RemoveListElement(units, i);
            continue;
        }
        ++i;
        CHarvester* harvester = AsHarvester(unit);
        if (harvester == nullptr || IsInLockedPlatoon(harvester))
            continue;
        // The orders may change the side's lists; the harvester is held while it gets them.
        const CAIRef<CGeneric> held(harvester);
        if (!harvester->HasHarvestPoint())
        {
            const CShort3& at = harvester->GetPosition();
            CShort3 cell;
            if (harvest::FindHarvestCellNearby(harvest::SearchByHeading, m_pPlayer, nullptr, at.GetCellX(),
                                               at.GetCellY(), 0, harvester->GetDirection().x, cell) != 0 ||
                harvest::FindHarvestCell(harvest::SearchByHeading, m_pPlayer, nullptr, at.GetCellX(), at.GetCellY(), 0,
                                         HarvestSearchRange, cell) != 0)
                OrderAtCell(harvester, CommandSetHarvestPoint, cell.x, cell.y, cell.z, 0);
        }
        if (!harvester->HasHarvestDestination())
        {
            if (CGeneric* proposal = harvester->FindNearestRefinery())
                OrderOnObject(harvester, CommandSetHarvestDestination, proposal);
        }
        if (harvester->IsCommand13() != 0)
        {
            if (CGeneric* proposal = harvester->FindNearestRefinery())
                OrderOnObject(harvester, CommandSetHarvestDestination, proposal);
        }
    }
}

void CAIPlayer::ThinkHarvesterGuards(CGeneric* guard)
{
    if ((m_dwTaskSwitches & TaskHarvesterGuards) == 0 || m_pPlayer == nullptr)
        return;
    SGuardWork& work = GuardWork();
    work.Clear();
    if (guard != nullptr)
        work.guards.emplace_back(guard);
    aiplatoons::ForEachLiveUnit(m_pPlayer,
                                [guard, &work](CGeneric& live)
                                {
                                    CGeneric* unit = &live;
                                    if (guard == nullptr && IsA(unit->GetClassId(), ClassIds::Builder) &&
                                        HasEquipmentFlag(unit, GuardFlag) && !IsInLockedPlatoon(unit) &&
                                        CurrentCommandOf(unit) == nullptr)
                                        work.guards.emplace_back(unit);
                                    CHarvester* harvester = AsHarvester(unit);
                                    if (harvester == nullptr || !harvester->HasHarvestPoint())
                                        return;
                                    // For a new guard the harvester latest in the list comes first.
                                    if (guard != nullptr)
                                        work.harvesters.insert(work.harvesters.begin(), CAIRef<CHarvester>(harvester));
                                    else
                                        work.harvesters.emplace_back(harvester);
                                });

    for (size_t g = 0; g < work.guards.size() && !work.harvesters.empty(); ++g)
    {
        CGeneric* unit = work.guards[g].Get();
        const int32_t reach = GuardReach(unit);
        const CShort3 point = HarvestPointOf(work.harvesters.front().Get());
        work.harvesters.erase(work.harvesters.begin());
        for (size_t h = work.harvesters.size(); h-- > 0;)
        {
            const CShort3 other = HarvestPointOf(work.harvesters[h].Get());
            if (aisite::OctagonalDistance(other.x - point.x, other.y - point.y) <= reach)
                work.harvesters.erase(work.harvesters.begin() + static_cast<std::ptrdiff_t>(h));
        }
        if (auto* active = dynamic_cast<CActive*>(unit))
            OrderAtCell(active, CommandMoveEx, point.x, point.y, point.z, 0);
    }
    work.Clear();
}
