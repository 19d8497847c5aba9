// Raids on the main enemy: idle fighting units of category A go to convert the enemy's harvesters, those of category
// B to capture its buildings, each with a recorded way back to the nearest base. How often and how many go depends
// on a counter that new units of the category advance too, and on how the armed units of both sides compare.
#include "ai/CAIPlayer.h"
#include "ai/tasks/PlatoonOrganisation.h"
#include "ai/tasks/SiteSearch.h"
#include "ai/tasks/TaskCounters.h"
#include "ai/tasks/Workers.h"
#include "app/state/CGame.h"
#include "core/CByte3.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

namespace
{

constexpr uint16_t CommandConvert = 101;
constexpr uint16_t CommandCaptureBuilding = 102;
constexpr uint16_t CommandBeginRecord = 326;
constexpr uint16_t CommandEndRecord = 327;
constexpr uint16_t CommandExecuteRecord = 328;
// A raider that stands closer than this to its nearest base comes back to where it stood.
constexpr int32_t RaidHomeDistance = 16;

// What tells the two raids apart: the switch, the raiders' category, the raid command and the counter's divisors
// of the gates (the own armed units fewer than the enemy's; fewer than twice as many) and of the numbers sent (all
// candidates; half of them).
struct SRaid
{
    uint32_t taskSwitch;
    bool categoryB;
    uint16_t command;
    int32_t gateBelow;
    int32_t gateWithin;
    int32_t sendAll;
    int32_t sendHalf;
};

constexpr SRaid ConversionRaid{CAIPlayer::TaskConversionRaids, false, CommandConvert, 6, 3, 8, 4};
constexpr SRaid CaptureRaid{CAIPlayer::TaskCaptureRaids, true, CommandCaptureBuilding, 5, 2, 7, 3};

// A raid's working lists, emptied at the start of a run and released at its end.
struct SRaidWork
{
    std::vector<CAIRef<CMoveable>> raiders;
    std::vector<CAIRef<CGeneric>> targets;

    void Clear()
    {
        raiders.clear();
        targets.clear();
    }
};

SRaidWork& RaidWork(const SRaid& raid)
{
    static SRaidWork conversion;
    static SRaidWork capture;
    return raid.categoryB ? capture : conversion;
}

bool IsMultiple(int32_t counter, int32_t divisor)
{
    return counter % divisor == 0;
}

// An idle fighting unit of the raid's category (no builder unit) whose platoon leaves it to the computer player.
bool IsRaider(CMoveable& unit, const SRaid& raid)
{
    const uint32_t classId = unit.GetClassId();
    return IsA(classId, ClassIds::Builder) && !IsA(classId, ClassIds::C11300111) &&
           aiplatoons::IsCategoryB(unit) == raid.categoryB && !aiworkers::IsInLockedPlatoon(&unit) &&
           aiworkers::CurrentCommandOf(&unit) == nullptr && unit.GetCommandTarget() == nullptr;
}

// The capture raid leaves towers, construction sites, manned gates and the buildings whose type counts them with
// those alone.
bool IsCaptureTarget(CGeneric& object)
{
    const auto* building = dynamic_cast<const CBuilding*>(&object);
    return building != nullptr && !building->IsClosedGroup();
}

// How many of the candidates go at this count.
size_t RaidersToSend(const SRaid& raid, int32_t counter, size_t candidates)
{
    size_t count = 0;
    if (IsMultiple(counter, raid.sendAll))
        count = candidates;
    else if (IsMultiple(counter, raid.sendHalf))
        count = std::max<size_t>(candidates / 2, 1);
    else if (!IsMultiple(counter, 2))
        count = 1;
    else
        count = std::max<size_t>(candidates / 4, 1);
    return std::min(count, candidates);
}

void Record(CMoveable& raider, CCommand* command)
{
    raider.SetCommand(command, 0, 0, 0);
    command->Release();
}

void RunRaid(CAIPlayer& ai, const SRaid& raid, int32_t& counter)
{
    if ((ai.m_dwTaskSwitches & raid.taskSwitch) == 0 || ai.m_pPlayer == nullptr || ai.m_nMainEnemy < 0 ||
        ai.m_nMainEnemy >= CGame::MaxPlayers)
        return;
    CPlayer* enemy = ai.GetPlayerInWorld(ai.m_nMainEnemy);
    if (enemy == nullptr)
        return;
    CountUp(counter);
    SRaidWork& work = RaidWork(raid);
    work.Clear();

    int32_t ownArmed = 0;
    aiplatoons::ForEachLiveUnit(ai.m_pPlayer,
                                [&](CGeneric& object)
                                {
                                    CMoveable* unit = object.AsMoveable();
                                    if (unit == nullptr)
                                        return;
                                    if (unit->GetAttachedObject() != nullptr)
                                        ++ownArmed;
                                    if (IsRaider(*unit, raid))
                                        work.raiders.emplace_back(unit);
                                });
    if (work.raiders.size() < 2)
    {
        work.Clear();
        return;
    }

    int32_t enemyArmed = 0;
    aiplatoons::ForEachLiveUnit(enemy,
                                [&](CGeneric& object)
                                {
                                    CMoveable* unit = object.AsMoveable();
                                    if (unit != nullptr && unit->GetAttachedObject() != nullptr)
                                        ++enemyArmed;
                                    if (!raid.categoryB && IsA(object.GetClassId(), ClassIds::Harvester))
                                        work.targets.emplace_back(&object);
                                });
    if (raid.categoryB)
    {
        CPlayerUnitList*& buildings = *enemy->GetBuildings();
        PruneUnlinked(buildings);
        for (int32_t i = 0; buildings != nullptr && i < buildings->GetSize(); ++i)
        {
            if (IsCaptureTarget(*(*buildings)[i]))
                work.targets.emplace_back((*buildings)[i]);
        }
    }

    const bool open = ownArmed < enemyArmed                         ? IsMultiple(counter, raid.gateBelow)
                      : int64_t{ownArmed} < int64_t{enemyArmed} * 2 ? IsMultiple(counter, raid.gateWithin)
                                                                    : true;
    if (work.targets.empty() || !open)
    {
        work.Clear();
        return;
    }

    const size_t count = RaidersToSend(raid, counter, work.raiders.size());
    for (size_t r = 0; r < count && !work.targets.empty(); ++r)
    {
        CMoveable& raider = *work.raiders[r].Get();
        const size_t nearest = aiworkers::NearestOnLevel(work.targets, &raider);
        if (nearest == work.targets.size())
            continue;
        const CAIRef<CGeneric> target = std::move(work.targets[nearest]);
        work.targets.erase(work.targets.begin() + static_cast<std::ptrdiff_t>(nearest));

        const CShort3& at = raider.GetPosition();
        int32_t homeX = 0;
        int32_t homeY = 0;
        int32_t homeLevel = 0;
        if (ai.GetNearestBase(at.GetCellX(), at.GetCellY(), homeX, homeY) < RaidHomeDistance)
        {
            homeX = at.GetCellX();
            homeY = at.GetCellY();
            homeLevel = at.GetLevel();
        }
        Record(raider, new CCommand(CommandBeginRecord));
        auto* strike = new CCommand(raid.command);
        strike->SetTarget(target.Get());
        Record(raider, strike);
        auto* back = new CCommand(aiworkers::CommandMoveEx);
        back->m_pos1 =
            CByte3(static_cast<uint8_t>(homeX), static_cast<uint8_t>(homeY), static_cast<uint8_t>(homeLevel));
        Record(raider, back);
        Record(raider, new CCommand(CommandEndRecord));
        Record(raider, new CCommand(CommandExecuteRecord));
    }
    work.Clear();
}

} // namespace

void CAIPlayer::ThinkConversionRaid()
{
    RunRaid(*this, ConversionRaid, m_nCategoryACounter);
}

void CAIPlayer::ThinkCaptureRaid()
{
    RunRaid(*this, CaptureRaid, m_nCategoryBCounter);
}
