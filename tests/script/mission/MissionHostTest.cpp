// The world script host: its step and timers, its player table, the mission events it raises with their trace
// lines, and its saved form.
#include "script/mission/CAIW.h"

#include "app/state/CGame.h"
#include "objects/CGeneric.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/Exploration.h"
#include "tests/script/mission/MissionHostFixture.h"
#include "world/CellLayers.h"
#include "world/MapVisibility.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace missiontest
{
namespace
{

// A host is let go through Release rather than delete, so the smart pointer needs its own deleter.
// A failed ASSERT that leaves a test early still gives the host back this way.
struct HostDeleter
{
    void operator()(CAIW* host) const { host->Release(); }
};
using HostPtr = std::unique_ptr<CAIW, HostDeleter>;

// The notices fall into two groups here: those about a unit or building stay silent and answer 0
// without a script, while SEDEM and SRFE still write their lines.
TEST_F(MissionHost, AHostWithoutScriptStepsButRaisesAndWritesNothing)
{
    HostPtr host(new CAIW(world, nullptr));
    EXPECT_EQ(host->m_bStepped, 0);
    g_nGameTick = 71;
    world->m_tickCount = 2;
    // Period 1 divides world tick 2, so the timer is due in the very next call although there is
    // no script to receive it.
    host->SetTimer(0, 1);
    host->S(0);
    EXPECT_EQ(host->m_bStepped, 1);
    CPlaced unit(1, 2, 3);
    host->NUC(&unit);
    host->NBD(&unit);
    host->NPD(&unit, nullptr);
    // With no script to answer, the results fall back to 0; the table test at the end of the file
    // gets 113 and 128 from the same two calls.
    EXPECT_EQ(host->NA(5, &unit, 0), 0);
    EXPECT_EQ(host->NPD2(&unit, nullptr), 0);
    EXPECT_TRUE(Lines().empty());
    // The lines of the other notifications are written all the same, with the sleep counter -1.
    host->SEDEM();
    host->AddRevealedPlayers(0x4);
    host->SRFE();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"AIW::SEDEM: d=-1, t=71\n", "AIW::SRFE: iff=0x4, d=-1, t=71\n"}));
    // Delivery empties the gathered mask even when no script took the event, so old bits cannot
    // turn up in a later one.
    EXPECT_EQ(host->m_wRevealedIFF, 0);
}

// Building a host already raises event 20 in its script. That entry is why the other tests clear
// the probe's log before they check what an action adds to it.
TEST_F(MissionHost, ANewHostSetsUpItsScriptAndHearsEventTwenty)
{
    HostPtr host(NewHost());
    CScriptInstance* script = host->GetScriptInstance();
    EXPECT_EQ(script->GetWord1(), CAIW::HostWord1);
    // The link runs both ways: the host hands out its instance, and the instance names the host as
    // its object.
    EXPECT_EQ(script->GetObject(), host.get());
    EXPECT_EQ(ProbeLog(script), Log{20});
    for (int32_t timer = 0; timer < CAIW::TimerCount; ++timer)
        EXPECT_EQ(host->GetTimer(timer), CAIW::TimerOff);
    EXPECT_EQ(host->m_nMissionResult, 1);
    EXPECT_EQ(host->m_nMissionNum, -1);
}

// Each case: timers set (number, period), then the world ticks stepped and what the script logged.
struct TimerCase
{
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> timers;
    std::vector<uint32_t> worldTicks;
    // The log expected over all of the case's ticks together, since it is cleared once before the
    // first of them.
    Log logged;
};

// A timer fires when its period divides the world tick, and due timers fire by number, not in the
// order they were set. The first case sets 5 before 3; both periods divide 6, and the log still
// reads StepEntry, 3, 5.
TEST_F(MissionHost, TimersFireOnTheWorldTicksTheirPeriodsDivideLowestFirstAfterTheStep)
{
    // Two cases guard the edges. Periods 0 and -3 must be ruled out before any remainder is taken,
    // as dividing by zero is undefined in C++. Period 5 fires on ticks 5 and 10 but not on 6, so
    // the count runs from tick 0 and not from the SetTimer call.
    const TimerCase cases[] = {
        {"periods 2 and 3 on tick 6", {{5, 3}, {3, 2}}, {6}, {StepEntry, 3, 5}},
        {"only period 2 on tick 4", {{5, 3}, {3, 2}}, {4}, {StepEntry, 3}},
        {"period 1 every tick", {{0, 1}}, {1, 2, 3}, {StepEntry, 0, StepEntry, 0, StepEntry, 0}},
        {"off timers stay quiet", {}, {1, 2, 3}, {StepEntry, StepEntry, StepEntry}},
        {"a period below 1 never fires", {{2, 0}, {4, -3}}, {1, 2}, {StepEntry, StepEntry}},
        {"counted from the world's start", {{1, 5}}, {5, 6, 10}, {StepEntry, 1, StepEntry, StepEntry, 1}},
    };
    for (const TimerCase& c : cases)
    {
        // A new host for each case keeps one case's timers out of the next.
        HostPtr host(NewHost());
        for (const auto& [timer, period] : c.timers)
            host->SetTimer(timer, period);
        ClearProbeLog(host->GetScriptInstance());
        for (uint32_t tick : c.worldTicks)
        {
            // The test moves the world clock itself, so ticks can be skipped: only the value at
            // the moment of the call decides which timers are due.
            world->m_tickCount = tick;
            host->S(0);
        }
        EXPECT_EQ(ProbeLog(host->GetScriptInstance()), c.logged) << c.what;
    }
}

// The line depends on the game tick, not the world tick, which stays at 1 here. Of the five game
// ticks only 71 and 142 are multiples of 71; 70, 72 and 141 sit right beside them to catch an
// error of one.
TEST_F(MissionHost, TheStepLineComesEverySeventyOneGameTicksWithTimersZeroToFour)
{
    HostPtr host(NewHost());
    // The periods differ so that the line shows which timers it prints and in what order. All are
    // 1000 or more, so none divides world tick 1 and no timer fires meanwhile.
    for (int32_t timer = 0; timer < CAIW::TimerCount; ++timer)
        host->SetTimer(timer, 1000 + timer);
    world->m_tickCount = 1;
    for (uint32_t tick : {70u, 71u, 72u, 141u, 142u})
    {
        g_nGameTick = tick;
        host->S(0);
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"AIW::S: 1000, 1001, 1002, 1003, 1004, d=0, t=71\n",
                                                 "AIW::S: 1000, 1001, 1002, 1003, 1004, d=0, t=142\n"}));
}

// Period 1 is due on world tick 4, so the flag alone accounts for the missing 0 after StepEntry.
TEST_F(MissionHost, DuringATalkReplayTheScriptStepsButNoTimerFires)
{
    HostPtr host(NewHost());
    host->SetTimer(0, 1);
    ClearProbeLog(host->GetScriptInstance());
    g_bTalkReplay = 1;
    world->m_tickCount = 4;
    host->S(0);
    EXPECT_EQ(ProbeLog(host->GetScriptInstance()), Log{StepEntry});
}

// Three hosts are compared: the one of a world in the table, the one of a world left out of it,
// and a later host that has to catch up with a player who already exists.
TEST_F(MissionHost, PlayersAreRegisteredOnlyForAWorldInTheTable)
{
    CGamePlayer* side = CreateGamePlayer(3, 3, 0, 2, 0, 0, u"three");
    ASSERT_NE(side, nullptr);
    CPlayer* own = side->GetPlayer(0);
    ASSERT_NE(own, nullptr);
    CAIW* inTable = world->m_script;
    // Creating the player was enough to register it. The entry is found by the player's number, 3,
    // and holds its CPlayer, not the CGamePlayer that is passed in.
    EXPECT_EQ(inTable->GetPlayerEntry(3), own);
    inTable->RemovePlayer(side);
    EXPECT_EQ(inTable->GetPlayerEntry(3), nullptr);
    inTable->AddPlayer(side);
    EXPECT_EQ(inTable->GetPlayerEntry(3), own);

    // This world is made but not added to the table, so both ways in, AddPlayer and
    // RegisterPlayers, must leave all its entries empty.
    std::unique_ptr<CW> outside(MakeWorld("outside", 200, 0, 264, 64));
    outside->m_script->AddPlayer(side);
    outside->m_script->RegisterPlayers();
    for (int32_t number = 0; number < CAIW::MaxPlayers; ++number)
        EXPECT_EQ(outside->m_script->GetPlayerEntry(number), nullptr) << number;

    HostPtr host(NewHost());
    // The player was created before this host, so RegisterPlayers has to pick up those already
    // there.
    host->RegisterPlayers();
    EXPECT_EQ(host->GetPlayerEntry(3), own);
    ClearProbeLog(host->GetScriptInstance());
    EXPECT_EQ(host->Shutdown(0), 1);
    // Shutdown raises its event and empties the player table, but the script instance can still be
    // read until the host is released.
    EXPECT_EQ(ProbeLog(host->GetScriptInstance()), Log{CAIW::EventShutdown});
    EXPECT_EQ(host->GetPlayerEntry(3), nullptr);
}

// The players' notices reach the script through the world's host, so a probe host has to take that
// place before the first notice is sent.
TEST_F(MissionHost, UnitAndBuildingNoticesOfThePlayersRaiseTheirEvents)
{
    CGamePlayer* side = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"one");
    CGamePlayer* other = CreateGamePlayer(2, 2, 0, 2, 0, 0, u"two");
    CPlayer* first = side->GetPlayer(0);
    CPlayer* second = other->GetPlayer(0);
    CAIW* previous = world->m_script;
    // The world is given the new host before the old one is released, so it does not point at a
    // released host in between. No HostPtr holds the new one, because it now belongs to the world.
    world->m_script = NewHost();
    previous->Release();
    CScriptInstance* script = world->m_script->GetScriptInstance();
    ClearProbeLog(script);

    auto* unit = new CPlaced(0x120, 0x340, 0x2001);
    const int32_t id = Handle(unit);
    // A change of owner: removed from the old side, added to the new one.
    first->OnUnitCreated(unit, 4, nullptr);
    first->OnUnitDestroyed(unit, 3);
    second->OnUnitCreated(unit, 4, nullptr);
    // The log holds pairs of event and handle: 14 for a unit gained, 16 for a unit lost.
    EXPECT_EQ(ProbeLog(script), (Log{14, id, 16, id, 14, id}));
    // Registered in the world (kind 1): no event 14; leaving still raises 16.
    ClearProbeLog(script);
    second->OnUnitDestroyed(unit, 1);
    first->OnUnitCreated(unit, 1, nullptr);
    EXPECT_EQ(ProbeLog(script), (Log{16, id}));
    first->OnUnitDestroyed(unit, 1);

    auto* building = new CPlaced(0x500, 0x600, 0);
    const int32_t bid = Handle(building);
    // The notice just above raised a 16 of its own, which must not count towards the building's
    // events.
    ClearProbeLog(script);
    trace.Clear();
    first->OnBuildingCreated(building, 0, 0);
    // A move between owners is silent.
    first->OnBuildingDestroyed(building, 0, 1);
    second->OnBuildingCreated(building, 0, 1);
    second->OnBuildingDestroyed(building, 0, 0);
    // Four notices give two events: a last argument of 1 marks a move between owners and silences
    // both the loss and the gain.
    EXPECT_EQ(ProbeLog(script), (Log{15, bid, 17, bid}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"AIW::NBC: (0x500, 0x600, 0x0), d=0, t=0\n",
                                                 "AIW::NBC: (0x500, 0x600, 0x0), d=0, t=0\n"}));
    unit->Release();
    building->Release();
}

// The masks are joined until SRFE delivers them: bits 0 and 3 make 0x9. Bit 16 (0x10000) lies
// above the sixteen player bits and is dropped.
TEST_F(MissionHost, RevealedPlayersGatherInATickAndAreDeliveredOnce)
{
    HostPtr host(NewHost());
    CScriptInstance* script = host->GetScriptInstance();
    ClearProbeLog(script);
    g_nGameTick = 9;
    host->AddRevealedPlayers(1u << 0);
    host->AddRevealedPlayers((1u << 3) | 0x10000);
    host->SRFE();
    // The second call finds an empty mask, so it raises no event and writes no line.
    host->SRFE();
    EXPECT_EQ(ProbeLog(script), (Log{27, 0x9}));
    EXPECT_EQ(Lines(), std::vector<std::string>{"AIW::SRFE: iff=0x9, d=0, t=9\n"});
}

TEST_F(MissionHost, MapRevealedForPlayersIsToldToTheCurrentWorldsMission)
{
    CAIW* previous = world->m_script;
    world->m_script = NewHost();
    previous->Release();
    CScriptInstance* script = world->m_script->GetScriptInstance();
    ClearProbeLog(script);
    // Reveals are told to the mission of the current world, so without this the probe script would
    // hear nothing.
    CGame::SetCurrentWorld(world);
    ResetCellLayersForTests();
    // Around cell (10, 10) players 0 and 3 have not discovered the map, nor has player 2 the block of cell (40, 40).
    for (int32_t by = 1; by <= 4; ++by)
    {
        for (int32_t bx = 1; bx <= 4; ++bx)
            CellLayers().hiddenMask[0][BlockIndex(bx, by)] = 0x9;
    }
    CellLayers().hiddenMask[0][BlockIndex(10, 10)] = 0x4;

    // The map is viewed by player 0. Only the players whose bits a reveal clears count, and only a reveal that the
    // viewed player takes part in is told: the area is revealed for player 0, then for 1 and 3.
    MiniMapSetPlayer(CreateGamePlayer(0, 0, 0, 2, 0, 0, u"zero"));
    // The blocks hold 0x9, players 0 and 3. This call clears bit 0, and as the viewed player 0
    // takes part, 0x1 is gathered.
    ShowMapArea(world, 0x1, 10, 10, 0, 3, 0);
    // Mask 0xA names players 1 and 3. Bit 3 is cleared, leaving the blocks at 0, but player 0 is
    // not among them, so nothing is added to the gathered mask.
    ShowMapArea(world, 0xA, 10, 10, 0, 3, 0);
    EXPECT_EQ(CellLayers().hiddenMask[0][BlockIndex(2, 2)], 0);
    world->m_script->SRFE();
    // A reveal of nothing new, then a unit's sight uncovering a block: sight tells the mission of every side it looks
    // for once it uncovers anything, and nothing when it uncovers nothing.
    ShowMapArea(world, 0x9, 10, 10, 0, 3, 0);
    world->m_script->SRFE();
    // The coordinates here are blocks, not cells: block 10 is the one holding cell 40. It is
    // hidden from player 2 only (0x4), yet the whole mask 0x6 is gathered. The repeated call
    // uncovers nothing and adds nothing.
    ExploreBucket(10, 10, 0, 0x6);
    ExploreBucket(10, 10, 0, 0x6);
    world->m_script->SRFE();
    // Three deliveries were asked for and two arrived: the middle one had nothing gathered.
    EXPECT_EQ(ProbeLog(script), (Log{27, 0x1, 27, 0x6}));
    // The minimap's player and the cell layers are global and would carry over into later tests.
    MiniMapResetPlayer();
    ResetCellLayersForTests();
}

// Each row makes one call and checks its answer, the script's log and the trace line together. The
// nonzero answers are 100 plus the event number, such as 113 for event 13, which shows that the
// script's own answer is handed back.
TEST_F(MissionHost, NotificationsRaiseTheirEventsWithArgumentsResultsAndLines)
{
    CGamePlayer* side = CreateGamePlayer(2, 2, 0, 2, 0, 0, u"two");
    HostPtr host(NewHost());
    CScriptInstance* script = host->GetScriptInstance();
    // The sleep counter appears as d=4 in the lines; a sleeping script still receives its events.
    script->SetScriptSleep(4);
    g_nGameTick = 30;
    // The negative coordinate shows that the lines print 32-bit unsigned hex: -2 becomes
    // 0xfffffffe.
    CPlaced unit(0x10, -2, 0x4000);
    CPlaced shop(0x7F00, 0x20, 1);
    const int32_t u = Handle(&unit);
    const int32_t s = Handle(&shop);
    const int32_t p = Handle(side->GetPlayer(0));
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer. For methods that return
        // nothing, the comma expression supplies the 0 that is compared.
        int32_t (*call)(CAIW&, CGeneric&, CGeneric&);
        int32_t result;
        Log logged;
        // Null means that the call must write no line at all.
        const char* line;
    };
    // Custom number n raises event 29 + n, so 0 gives 29 and 8 gives 37. Number 9 would run into
    // 38, the event of a talk choice, and is refused without event or line. A choice raises 38
    // before the usual 21, while -1 stands for no choice and raises 21 alone.
    const Case cases[] = {
        {"artefact", [](CAIW& h, CGeneric& a, CGeneric&) { return h.NA(77, &a, 2); }, 113, {13, 77, u, p},
         "AIW::NA: 77, (0x10, 0xfffffffe, 0x4000), 2, d=4, t=30\n"},
        {"artefact of no player", [](CAIW& h, CGeneric& a, CGeneric&) { return h.NA(77, &a, 9); }, 0, {}, nullptr},
        {"unit made", [](CAIW& h, CGeneric& a, CGeneric&) { return h.NUC(&a), 0; }, 0, {14, u},
         "AIW::NUC: (0x10, 0xfffffffe, 0x4000), d=4, t=30\n"},
        {"unit lost", [](CAIW& h, CGeneric& a, CGeneric&) { return h.NUD(&a), 0; }, 0, {16, u},
         "AIW::NUD: (0x10, 0xfffffffe, 0x4000), d=4, t=30\n"},
        {"hit", [](CAIW& h, CGeneric& a, CGeneric& b) { return h.NPD(&a, &b), 0; }, 0, {18, u, s},
         "AIW::NPD: (0x10, 0xfffffffe, 0x4000), (0x7f00, 0x20, 0x1), d=4, t=30\n"},
        {"hit by nobody", [](CAIW& h, CGeneric& a, CGeneric&) { return h.NPD(&a, nullptr), 0; }, 0, {18, u, 0},
         "AIW::NPD: (0x10, 0xfffffffe, 0x4000), (0x0, 0x0, 0x0), d=4, t=30\n"},
        {"use", [](CAIW& h, CGeneric& a, CGeneric& b) { return h.NPD2(&a, &b); }, 128, {28, u, s},
         "AIW::NPD: (0x10, 0xfffffffe, 0x4000), (0x7f00, 0x20, 0x1), d=4, t=30\n"},
        {"talk without choice", [](CAIW& h, CGeneric&, CGeneric&) { return h.SEET(2, -1); }, 121, {21, 2},
         "AIW::SEET: 2, -1, d=4, t=30\n"},
        {"talk with choice", [](CAIW& h, CGeneric&, CGeneric&) { return h.SEET(2, 2); }, 121, {38, 2, 2, 21, 2},
         "AIW::SEET: 2, 2, d=4, t=30\n"},
        {"talk layout", [](CAIW& h, CGeneric&, CGeneric&) { return h.SEEPITT(1, 2); }, 122, {22, 1, 2},
         "AIW::SEEPITT: 1, 2, d=4, t=30\n"},
        {"developer", [](CAIW& h, CGeneric&, CGeneric&) { return h.SEDEM(), 0; }, 0, {23}, "AIW::SEDEM: d=4, t=30\n"},
        {"talk click", [](CAIW& h, CGeneric&, CGeneric&) { return h.SEEC(); }, 124, {24}, "AIW::SEEC: d=4, t=30\n"},
        {"no character", [](CAIW& h, CGeneric&, CGeneric&) { return h.SERRC(2), 0; }, 0, {25, 2},
         "AIW::SERRC: 2, d=4, t=30\n"},
        {"custom 0", [](CAIW& h, CGeneric&, CGeneric&) { return h.SCE(0, 1, 2, 3, 4), 0; }, 0, {29, 1, 2, 3, 4},
         "AIW::SCE: 0, 1, 2, d=4, t=30\n"},
        {"custom 8", [](CAIW& h, CGeneric&, CGeneric&) { return h.SCE(8, -1, 5, 6, 7), 0; }, 0, {37, -1, 5, 6, 7},
         "AIW::SCE: 8, -1, 5, d=4, t=30\n"},
        {"custom 9", [](CAIW& h, CGeneric&, CGeneric&) { return h.SCE(9, 1, 2, 3, 4), 0; }, 0, {}, nullptr},
        {"level read", [](CAIW& h, CGeneric&, CGeneric&) { return h.SCIL(), 0; }, 0, {CommandEntryBase + 8},
         "AIW::SCIL: d=4, t=30\n"},
    };
    for (const Case& c : cases)
    {
        ClearProbeLog(script);
        trace.Clear();
        EXPECT_EQ(c.call(*host, unit, shop), c.result) << c.what;
        EXPECT_EQ(ProbeLog(script), c.logged) << c.what;
        EXPECT_EQ(Lines(), c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{})
            << c.what;
        EXPECT_FALSE(script->IsFaulted()) << c.what;
    }
}

} // namespace
} // namespace missiontest
