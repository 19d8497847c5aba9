// The computer player's step and think scheduler. A task runs on the ticks of its period whose phase matches the
// player, so that the tasks of one player fall on different ticks and the same task of different players does too;
// the attack, raid and bridge tasks wait until the world has run for the start-attacks time. Everything here reads
// only the game tick, the world tick, the player number and saved members, so every peer thinks alike.
#include "ai/AIPlayerTimers.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/CTimerTable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptErrorReports.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"

#include <algorithm>

uint64_t Timer_AIPlayer_Step = CTimerTable::Instance().Register("AIPlayer_Step", &Timer_AIPlayer_Step);
uint64_t Timer_AIPlayer_Test = CTimerTable::Instance().Register("AIPlayer_Test", &Timer_AIPlayer_Test);
uint64_t Timer_AIPlayer_Bridges = CTimerTable::Instance().Register("AIPlayer_Bridges", &Timer_AIPlayer_Bridges);
uint64_t Timer_AIPlayer_ExecuteBuildingOrder =
    CTimerTable::Instance().Register("AIPlayer_ExecuteBuildingOrder", &Timer_AIPlayer_ExecuteBuildingOrder);
uint64_t Timer_AIPlayer_ExecuteRoadOrder =
    CTimerTable::Instance().Register("AIPlayer_ExecuteRoadOrder", &Timer_AIPlayer_ExecuteRoadOrder);

namespace
{

constexpr int32_t PhaseFactor = 13;
// Every so many game ticks the site searches start again from the middle.
constexpr int64_t SearchResetPeriod = 3600;
constexpr int32_t SearchRadiusStart = 10;
// Every so many world ticks old losses are forgotten.
constexpr int64_t ForgetPeriod = 20;
// The harvester guards run once in this many periods of think speed 3.
constexpr int64_t GuardPeriods = 4;

// The primes of the rows.
enum : int32_t
{
    PrimeSearchReset = 23,
    PrimeProduction = 29,
    PrimeOrders = 31,
    PrimeConstruction = 37,
    PrimeRepairs = 41,
    PrimeHarvesters = 43,
    PrimeManTowers = 53,
    PrimePlatoonUpkeep = 59,
    PrimeConversionRaid = 61,
    PrimeBaseUpkeep = 67,
    PrimeDefence = 71,
    PrimePlatoonAttack = 73,
    PrimeGeneralAttack = 79,
    PrimeCaptureRaid = 83,
    PrimePlanCrossing = 89,
    PrimeRebuildBridges = 97,
    PrimeClearBase = 101,
    PrimeMapPatrol = 103,
    PrimeBasePatrol = 107,
    PrimeExpandBase = 109,
    PrimeCoBuilders = 113,
    PrimeHarvesterGuards = 127,
    PrimeEquipment = 131,
};

// The think speeds of the rows.
enum : int32_t
{
    SpeedProduction = 0,
    SpeedOrders = 1,
    SpeedBuilders = 2,
    SpeedTowersAndUpkeep = 3,
    SpeedBaseUpkeep = 4,
    SpeedDefence = 5,
    SpeedClearBase = 6,
    SpeedPlatoonAttack = 7,
    SpeedGeneralAttack = 8,
    SpeedConversionRaid = 9,
    SpeedCaptureRaid = 10,
    SpeedPlanCrossing = 11,
    SpeedRebuildBridges = 12,
    SpeedEquipment = 13,
};

// The tick of one think step: the game tick, the world tick and the player's phase.
struct SThinkTick
{
    uint32_t game = 0;
    int64_t world = 0;
    int64_t phase = 0;

    // Whether a task of the prime and period runs now: (phase x prime) mod period = game tick mod period.
    bool Matches(int32_t prime, int64_t period) const
    {
        if (period < 1)
            period = 1;
        return (phase * prime) % period == static_cast<int64_t>(game % static_cast<uint64_t>(period));
    }
};

// The count-down rule of the attack tasks, applied once the start delay is over: a running count-down (0 or more)
// is lowered and the task runs when it reaches 0, ending the count-down; without one the prime test decides.
bool CountDownOrMatch(int32_t& countdown, const SThinkTick& tick, int32_t prime, int64_t period)
{
    if (countdown >= 0)
    {
        --countdown;
        if (countdown > 0)
            return false;
        countdown = -1;
        return true;
    }
    return tick.Matches(prime, period);
}

} // namespace

CAIPlayer::SForcedRuns& CAIPlayer::ForcedRuns()
{
    static SForcedRuns requests;
    return requests;
}

void CAIPlayer::RequestForcedRun(EForcedTask task, int32_t playerNumber)
{
    if (task < 0 || task >= ForcedTaskCount)
        return;
    SForcedRuns& requests = ForcedRuns();
    requests.flags[static_cast<size_t>(task)] = 1;
    requests.player = playerNumber;
}

void CAIPlayer::ClearForcedRuns()
{
    ForcedRuns() = SForcedRuns();
}

int32_t CAIPlayer::GetPhaseNumber() const
{
    const int32_t number = m_pPlayer != nullptr ? m_pPlayer->GetNumber() : 0;
    return PhaseFactor * (number + 1);
}

bool CAIPlayer::MayThink() const
{
    return IsComputer() != 0 && (m_dwState & StateInGame) != 0 && (m_dwFeatures & FeatureAIOn) != 0;
}

int32_t CAIPlayer::Step(uint32_t value)
{
    if ((m_dwState & StateSetUpPending) != 0)
    {
        if ((m_dwState & StateSkipStep) != 0)
        {
            m_dwState &= ~StateSkipStep;
            return 1;
        }
        m_dwState &= ~StateSetUpPending;
        SetUp();
        return 1;
    }
    StepPlatoons(value);
    if (MayThink())
    {
        CTimerScope timing(Timer_AIPlayer_Step);
        if ((m_dwState & StateStartTasksPending) != 0)
        {
            RunStartTasks(false);
            m_dwState &= ~StateStartTasksPending;
        }
        Think();
    }
    return 1;
}

void CAIPlayer::SetUp()
{
    const CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    const int32_t number = m_pPlayer != nullptr ? m_pPlayer->GetNumber() : -1;
    if (world != nullptr)
    {
        // The usable map keeps off the blocked border and one cell more (two on the far sides).
        const int32_t border = world->m_nBorder;
        m_rcMap = CInt4(world->m_rect.left + border + 1, world->m_rect.top + border + 1,
                        world->m_rect.right - border - 2, world->m_rect.bottom - border - 2);
    }
    int32_t x = -1;
    int32_t y = -1;
    GetPlayerPosition(number, x, y);
    m_nStartX = x;
    m_nStartY = y;
    m_nCurrentSite =
        m_aBaseSites.Add(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(number)));
    // The side's own start slot is its first base.
    const CGamePlayer* gamePlayer = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    m_wSitesTaken = gamePlayer != nullptr ? gamePlayer->m_iff : 0;
    m_wSitesBlocked = 0;
    if (m_anSiteCounter.GetSize() < SiteSlots)
        m_anSiteCounter.SetSize(SiteSlots, -1, 1);
    for (int32_t i = 0; i < SiteSlots; ++i)
        m_anSiteCounter[i] = 0;

    const bool slotPresent = world != nullptr && number >= 0 && number < CLevelInfo::MaxPlayers &&
                             (world->m_LevelInfo.m_aPlayers[number].dwFlags & CLevelInfo::PlayerStartSet) != 0;
    if (IsComputer() == 0 || number == NeverComputerA || number == NeverComputerB || !slotPresent)
        m_dwFeatures &= ~FeatureAIOn;
    if ((m_dwFeatures & FeatureAIOn) != 0 && m_pScript == nullptr)
    {
        ReportScriptError("Not disabled AI without attached script", m_pPlayer, number);
        m_dwFeatures &= ~FeatureAIOn;
    }
    if (MayThink())
    {
        RunStartTasks(true);
        m_dwState &= ~StateStartTasksPending;
    }
}

void CAIPlayer::RunStartTasks(bool setUp)
{
    BuildBuildingCatalogue();
    BuildUnitCatalogue();
    ManTowers(0);
    OrganisePlatoons();
    if (setUp)
        InitAllMagicModes();
    else if ((m_dwTaskSwitches & TaskAutoMagicModes) != 0 && m_pPlayer != nullptr)
    {
        // The units the side has now; dead entries go from its list on the way.
        CPlayerUnitList*& units = *m_pPlayer->GetUnits();
        for (int32_t i = 0; units != nullptr && i < units->GetSize();)
        {
            CGeneric* unit = (*units)[i];
            if (unit == nullptr || !unit->IsLinked())
            {
                RemoveListElement(units, i);
                continue;
            }
            InitUnitMagicModes(unit);
            ++i;
        }
    }
    InitTakeEquipmentModes();
    InitHarvestModes();
    InitSmartAttackModes();
    SetBridgeLayout();
    {
        CTimerScope timing(Timer_AIPlayer_Test);
        ComputeEnemyRoutes();
    }
    UpdateMainEnemy(1);
    BuildEquipmentCatalogue();
}

void CAIPlayer::StepPlatoons(uint32_t value)
{
    for (int32_t i = 0; m_pPlatoons != nullptr && i < m_pPlatoons->GetSize();)
    {
        CAIPlatoon* platoon = (*m_pPlatoons)[i].Get();
        if (platoon == nullptr || !platoon->IsLinked())
        {
            m_pPlatoons->RemoveAt(i);
            continue;
        }
        // Held while it steps: the list may let it go.
        const CAIRef<CAIPlatoon> held(platoon);
        if (platoon->Step(static_cast<int32_t>(value)) != 0)
        {
            ++i;
            continue;
        }
        // The platoon is done: its entry goes, and the list with its last entry. The entry is looked up again in
        // case the step changed the list; the walk goes on with the entry that follows it.
        const int32_t at = m_pPlatoons != nullptr ? m_pPlatoons->FindObject(platoon) : -1;
        if (at >= 0)
        {
            m_pPlatoons->RemoveAt(at);
            i = at;
        }
        if (m_pPlatoons != nullptr && m_pPlatoons->IsEmpty())
            m_pPlatoons.reset();
    }
}

void CAIPlayer::Think()
{
    const CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    SThinkTick tick;
    tick.game = CGame::GetGameTick();
    tick.world = world != nullptr ? static_cast<int64_t>(world->m_tickCount) : 0;
    tick.phase = GetPhaseNumber();
    const int64_t start = m_nStartAttacksTime;
    auto speed = [this](int32_t index)
    {
        return static_cast<int64_t>(m_anThinkSpeed[static_cast<size_t>(index)]);
    };

    if (m_pScript != nullptr)
        m_pScript->Step();

    if (tick.Matches(PrimeSearchReset, SearchResetPeriod))
    {
        for (CAIFootprintClass& footprint : m_aFootprintClasses)
        {
            footprint.ringMin = 0;
            footprint.ringMax = SearchRadiusStart;
        }
        m_nSearchRadiusDone = 0;
        m_nSearchRadius = SearchRadiusStart;
    }
    if (tick.Matches(PrimeProduction, speed(SpeedProduction)))
        PlanUnitProduction();
    if (tick.Matches(PrimeOrders, speed(SpeedOrders)))
        ExecuteOrders();
    if (tick.Matches(PrimeConstruction, speed(SpeedBuilders)))
        ThinkConstruction();
    if (tick.Matches(PrimeRepairs, speed(SpeedBuilders)))
        ThinkRepairs();
    if (tick.Matches(PrimeCoBuilders, speed(SpeedBuilders)))
        ThinkCoBuilders();
    if (tick.Matches(PrimeHarvesters, speed(SpeedBuilders)))
        ThinkHarvesters();
    if (tick.Matches(PrimeHarvesterGuards, GuardPeriods * speed(SpeedTowersAndUpkeep)))
        ThinkHarvesterGuards(nullptr);
    UpdateLostBuildings();
    if ((m_dwTaskSwitches & TaskManTowers) != 0 && tick.Matches(PrimeManTowers, speed(SpeedTowersAndUpkeep)))
        ManTowers(1);
    if (tick.Matches(PrimePlatoonUpkeep, speed(SpeedTowersAndUpkeep)))
        ThinkPlatoonUpkeep();
    if (tick.world > start + speed(SpeedConversionRaid) &&
        tick.Matches(PrimeConversionRaid, speed(SpeedConversionRaid)))
        ThinkConversionRaid();
    if (tick.world > start + speed(SpeedCaptureRaid) && tick.Matches(PrimeCaptureRaid, speed(SpeedCaptureRaid)))
        ThinkCaptureRaid();
    if (tick.Matches(PrimeBaseUpkeep, speed(SpeedBaseUpkeep)))
    {
        ThinkAbandonSites();
        ThinkHarvesterBuildings();
        ThinkRebuild();
        ThinkDockWatch();
    }
    const int64_t towersFrom = (m_dwFeatures & FeatureMoreTowers) != 0 ? start / 3 : start;
    if (tick.world > towersFrom && tick.Matches(PrimeBaseUpkeep, 3 * speed(SpeedBaseUpkeep)))
        ThinkTowers();
    if (tick.Matches(PrimeDefence, speed(SpeedDefence)))
        ThinkDefence();
    if (tick.Matches(PrimeClearBase, speed(SpeedClearBase)))
        ClearBaseArea();
    if (tick.world > start && CountDownOrMatch(m_nAttackCountdown, tick, PrimePlatoonAttack, speed(SpeedPlatoonAttack)))
        ThinkPlatoonAttack();
    if (tick.world > start + speed(SpeedGeneralAttack) &&
        CountDownOrMatch(m_nGeneralAttackCountdown, tick, PrimeGeneralAttack, speed(SpeedGeneralAttack)))
        ThinkGeneralAttack();
    if (tick.world > (3 * start) / 4 && tick.Matches(PrimeMapPatrol, speed(SpeedPlatoonAttack)))
        PatrolMap();
    if (tick.world > start / 2 && tick.Matches(PrimeBasePatrol, speed(SpeedPlatoonAttack)))
        PatrolBase();
    if (tick.Matches(PrimeExpandBase, speed(SpeedGeneralAttack)))
        ExpandBase();

    // A blocked start slot waits out its cool-down; the tick that finds it at 0 releases the slot.
    const int32_t slots = std::min(m_anSiteCounter.GetSize(), SiteSlots);
    for (int32_t i = 0; i < slots; ++i)
    {
        const auto bit = static_cast<uint16_t>(1u << i);
        if ((m_wSitesBlocked & bit) == 0)
            continue;
        if (m_anSiteCounter[i] != 0)
            --m_anSiteCounter[i];
        else
            m_wSitesBlocked = static_cast<uint16_t>(m_wSitesBlocked & ~bit);
    }

    if (tick.world % ForgetPeriod == 0)
    {
        ForgetOldPlaceEvents(m_aBridgeLossMemory);
        ForgetOldPlaceEvents(m_aLossMemory);
    }
    if (tick.world > start + 2 * speed(SpeedRebuildBridges) &&
        tick.Matches(PrimeRebuildBridges, speed(SpeedRebuildBridges)))
    {
        m_nBridgeAlternation = 1;
        CTimerScope timing(Timer_AIPlayer_Bridges);
        RebuildBridges();
    }
    if (tick.world > start + 2 * speed(SpeedPlanCrossing) &&
        tick.Matches(PrimePlanCrossing, speed(SpeedPlanCrossing)) &&
        (m_nBridgeAlternation != 0 || (m_dwFeatures & FeatureRebuildBridges) == 0))
    {
        m_nBridgeAlternation = 0;
        CTimerScope timing(Timer_AIPlayer_Bridges);
        PlanCrossing();
    }
    if (tick.world > speed(SpeedEquipment) && tick.Matches(PrimeEquipment, speed(SpeedEquipment)))
        ThinkEquipment();

    RunForcedTasks();
}

void CAIPlayer::RunForcedTasks()
{
    SForcedRuns& requests = ForcedRuns();
    const int32_t number = m_pPlayer != nullptr ? m_pPlayer->GetNumber() : -1;
    for (int32_t task = 0; task < ForcedTaskCount; ++task)
    {
        int32_t& flag = requests.flags[static_cast<size_t>(task)];
        if (flag == 0 || requests.player != number)
            continue;
        flag = 0;
        switch (task)
        {
            case ForcedPlanCrossing:
            {
                CTimerScope timing(Timer_AIPlayer_Bridges);
                PlanCrossing();
                break;
            }
            case ForcedRebuildBridges:
            {
                CTimerScope timing(Timer_AIPlayer_Bridges);
                RebuildBridges();
                break;
            }
            case ForcedClearBaseArea:
                ClearBaseArea();
                break;
            case ForcedPlatoonAttack:
                ThinkPlatoonAttack();
                break;
            case ForcedGeneralAttack:
                ThinkGeneralAttack();
                break;
            case ForcedTowers:
                ThinkTowers();
                break;
            case ForcedMapPatrol:
                PatrolMap();
                break;
            case ForcedBasePatrol:
                PatrolBase();
                break;
            default:
                break;
        }
    }
}
