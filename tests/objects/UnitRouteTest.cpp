// Walking units find their way: the answers of route following (arrival, rationed searches, queueing behind the own
// group, refused diagonals, handing a cell over), making way for a moving unit (chains, busy units, returning to the
// destination) and the small queries (step factors, offered commands).
#include "objects/units/UnitRoute.h"

#include "app/state/GameFlowValues.h"
#include "objects/CCommand.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "objects/units/RouteRations.h"
#include "objects/units/UnitCurves.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/objects/UnitFixture.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/CPathRegion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

// "Runner": every terrain class factor 4 but class 4 (deep water) 0; camouflaged 9, hurrying 3.
constexpr const char* kRouteTypes = R"(
category type 5
record "Runner" size 135 @0 0x300111 @1 "RouteMesh" @23 100 @92 0x10 @98 9 @99 4 4 4 4 0 4 @106 3 @109 "RouteAnim"
record "Slow" size 135 @0 0x300111 @1 "RouteMesh" @23 100 @99 1 70000 4 4 4 4 @109 "RouteAnim"
record "Climber" size 135 @0 0x300111 @1 "RouteMesh" @23 100 @92 0xC @99 4 4 4 4 4 4 @109 "RouteAnim"
record "OpenTower" size 125 @0 0x10111 @1 "RouteMesh" @23 100 @92 5
record "OwnTower" size 125 @0 0x10111 @1 "RouteMesh" @23 100 @92 5 @94 0x8000
record "OpenGate" size 125 @0 0x10111 @1 "RouteMesh" @23 100 @92 3
record "OwnGate" size 125 @0 0x10111 @1 "RouteMesh" @23 100 @92 3 @94 0x10000
record "RouteGuide" size 94 @0 0x1040211 @1 "M1" @23 10 @33 8
record "RouteAnim" size 211 @0 2 @1 2 @2 2 @3 1 @4 1 @5 1 @6 1 @7 64 @8 90 @9 80 @10 80 @11 80 @12 80 @13 64 @14 64 @15 64 @16 64 @17 72 @18 96 @19 1 @20 1
)";

uint32_t& Word(int32_t x, int32_t y)
{
    return CellLayers().cellWord[CellIndex(x, y)];
}

uint32_t Mark(int32_t x, int32_t y)
{
    return CellOccupancy(Word(x, y), 0);
}

void SetMark(int32_t x, int32_t y, uint32_t mark)
{
    Word(x, y) = WithCellOccupancy(Word(x, y), 0, mark);
}

} // namespace

class UnitRoutes : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        SetUpUnits("RouteMesh", 60, kRouteTypes);
        OpenGround();
        ResetRouteRations();
        g_nGameTick = 1000;
    }
    void TearDown() override
    {
        UnitFixture::TearDown();
        ResetRouteRations();
    }

    // A wall of rock across the map at column x, with a gap of one cell at row gapY (none for -1).
    void Wall(int32_t x, int32_t gapY)
    {
        for (int32_t y = 0; y < 64; ++y)
            if (y != gapY)
                Word(x, y) = 11;
        RebuildRegions();
    }

    // A standing unit at the centre of a cell, its destination its own cell; the player's unless told otherwise.
    CMoveable* Place(int32_t x, int32_t y, uint8_t facing, const char* type = "Runner", bool owned = true)
    {
        CMoveable* unit = MakeUnit(type, owned ? m_player : nullptr);
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->PlaceAtCellEx(x, y, 0, facing, 0, 0, 0), 1);
        unit->m_stepTargetX = unit->GetPosition().GetUX();
        unit->m_stepTargetY = unit->GetPosition().GetUY();
        unit->m_targetFacing = facing;
        unit->m_destX = static_cast<uint8_t>(x);
        unit->m_destY = static_cast<uint8_t>(y);
        unit->m_planDestX = unit->m_destX;
        unit->m_planDestY = unit->m_destY;
        unit->m_dwDestFlags = CMoveable::DestNoFacing | CMoveable::DestFixed;
        return unit;
    }
    // Gives the unit a destination and a route, with a command of the sequence number (0: none).
    void Send(CMoveable* unit, int32_t destX, int32_t destY, std::initializer_list<int32_t> route, uint16_t group)
    {
        unit->m_destX = static_cast<uint8_t>(destX);
        unit->m_destY = static_cast<uint8_t>(destY);
        unit->m_route = unitroute::Make(route, unitroute::FlagA);
        if (group != 0)
        {
            auto* command = new CCommand(7);
            command->m_wSequence = group;
            m_commands.push_back(command);
            unit->SetCurrentCommand(command);
        }
        unit->m_wRouteGroup = group;
    }
    // A first search toward the destination, so that the unit has its region path; the cell it reserved is let go.
    void Plan(CMoveable* unit, int32_t destX, int32_t destY)
    {
        unit->m_destX = static_cast<uint8_t>(destX);
        unit->m_destY = static_cast<uint8_t>(destY);
        unit->m_route = 0;
        const int32_t answer = Ask(unit);
        ASSERT_GE(answer, 0);
        ASSERT_LT(answer, 8);
        SetMark(unit->GetPosition().GetCellX() + unitwalk::DirectionDx[answer],
                unit->GetPosition().GetCellY() + unitwalk::DirectionDy[answer], 0);
        unit->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        ASSERT_FALSE(unit->m_regionPath.empty());
    }
    // Rock along rows 9 and 11: a corridor along row 10.
    void Corridor()
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            Word(x, 9) = 11;
            Word(x, 11) = 11;
        }
        RebuildRegions();
    }
    static int32_t Ask(CMoveable* unit, int32_t advance = 0)
    {
        int32_t minTicks = 0;
        return unit->NextRouteDirection(unit->GetPosition().GetCellX(), unit->GetPosition().GetCellY(), 0, advance,
                                        minTicks);
    }
    // The moving state's tick: the step advances, and when none runs the next is planned.
    static void Tick(CMoveable* unit)
    {
        if (unit->AdvanceStep() == 0)
            unit->PlanNextStep();
    }
};

TEST_F(UnitRoutes, AUnitOnItsDestinationWithAnEmptyRouteHasArrived)
{
    CMoveable* unit = Place(10, 10, 0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Ask(unit), CMoveable::RouteArrived);
    EXPECT_EQ(GroundRouteRation().GetWindowTotal(), 0);
}

TEST_F(UnitRoutes, AFreeCellAheadIsReservedAndAnEmptyRouteIsSearchedWithoutRation)
{
    CMoveable* unit = Place(10, 10, 64);
    ASSERT_NE(unit, nullptr);
    // The ration is spent, yet a route that ran out is searched anew.
    for (int32_t i = 0; i < 5; ++i)
        GroundRouteRation().Count();
    Send(unit, 20, 10, {}, 0);
    unit->m_route = 0;
    EXPECT_EQ(Ask(unit), 1);
    EXPECT_EQ(Mark(11, 10), 1u);
    EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
    EXPECT_GT(unitroute::Count(unit->m_route), 1);
    // Asked again while the cell ahead is reserved: the same direction.
    EXPECT_EQ(Ask(unit), 1);
    EXPECT_EQ(GroundRouteRation().GetTickCount(), 5);
}

// A loaded unit keeps its region path as saved entries until its world's regions stand. Every loaded unit then takes
// its regions, also one that is off the map (inside a building, in a tower), so that a rebuild after the load makes
// them gone as it does in the game never saved; a unit that went before that is not asked.
TEST_F(UnitRoutes, LoadedUnitsOffTheMapTakeTheirRegionsWhenTheWorldsStand)
{
    // Without an owner: the saved form then holds the unit alone.
    CMoveable* unit = Place(10, 10, 64, "Runner", false);
    Plan(unit, 50, 10);
    const std::vector<uint8_t> bytes = SaveObject(unit);
    auto* loaded = dynamic_cast<CMoveable*>(LoadObject(bytes));
    auto* gone = dynamic_cast<CMoveable*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(gone, nullptr);
    gone->Release();
    CMoveable::RestoreLoadedRegionPaths(m_world);
    ASSERT_EQ(loaded->m_regionPath.size(), unit->m_regionPath.size());
    for (size_t i = 0; i < unit->m_regionPath.size(); ++i)
        EXPECT_EQ(loaded->m_regionPath[i].Get(), unit->m_regionPath[i].Get()) << i;
    const CPathRegion* last = unit->m_regionPath.back().Get();
    m_world->RebuildRegions(CInt4(last->m_x, last->m_y, last->m_x + 1, last->m_y + 1), 0);
    EXPECT_FALSE(loaded->m_regionPath.back()->IsLive());
    EXPECT_EQ(SaveObject(loaded), SaveObject(unit));
    loaded->Release();
}

TEST_F(UnitRoutes, SearchesAfterATakenCellAreRationedPerTickAndPerWindow)
{
    CMoveable* unit = Place(10, 10, 64);
    ASSERT_NE(unit, nullptr);
    Plan(unit, 20, 10);
    SetMark(11, 10, CMoveable::MarkStanding);
    auto tryOnce = [&]
    {
        unit->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        SetMark(11, 9, 0);
        SetMark(11, 11, 0);
        Send(unit, 20, 10, {1, 1, 1}, 0);
        return Ask(unit);
    };
    // Five in a tick search and go round; the sixth waits 40 ticks and keeps its route.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_GE(tryOnce(), 0) << i;
    EXPECT_EQ(tryOnce(), CMoveable::RouteWaitRation);
    EXPECT_EQ(unitroute::Head(unit->m_savedRoute), 1);
    EXPECT_EQ(GroundRouteRation().GetRefusals(), 1u);
    // Ten ticks of five fill the window of 20 ticks: the 51st waits although its tick is fresh.
    for (int32_t tick = 1; tick < 10; ++tick)
    {
        StepRouteRations();
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_GE(tryOnce(), 0) << tick;
    }
    StepRouteRations();
    EXPECT_EQ(GroundRouteRation().GetWindowTotal(), 50);
    EXPECT_EQ(tryOnce(), CMoveable::RouteWaitRation);
    // Once the first of those ticks has left the window, five more may search.
    for (int32_t tick = 0; tick < 10; ++tick)
        StepRouteRations();
    EXPECT_EQ(GroundRouteRation().GetWindowTotal(), 45);
    EXPECT_GE(tryOnce(), 0);
    // Every game start and every load sets the rations afresh.
    ResetRouteRations();
    EXPECT_EQ(GroundRouteRation().GetWindowTotal(), 0);
    EXPECT_EQ(GroundRouteRation().GetRefusals(), 0u);
}

TEST_F(UnitRoutes, AFollowerQueuesBehindItsGroupThenGivesUpAndForgetsTheGroup)
{
    Corridor();
    CMoveable* leader = Place(12, 10, 64);
    CMoveable* follower = Place(11, 10, 64);
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(follower, nullptr);
    Send(leader, 30, 10, {}, 7);
    Send(follower, 30, 10, {1, 1, 1}, 7);
    CellLayers().levelTag[0][CellIndex(12, 10)] = 7;
    for (int32_t round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        int32_t waits = 0;
        int32_t answer = 0;
        while ((answer = Ask(follower)) == CMoveable::RouteWaitGroup && waits < 50)
        {
            ++waits;
            // Each wait empties the route, so that the next try searches anew.
            EXPECT_EQ(unitroute::Count(follower->m_route), 0);
        }
        // In the second round the leader has reserved the cell beyond it under the group's number (it is making
        // way for the follower): four more tries for that cell.
        EXPECT_EQ(waits, round == 1 ? 7 : 11);
        EXPECT_NE(answer, 1);
        follower->m_dwMoveFlags &= ~(CMoveable::MoveWaitingAhead | CMoveable::MoveAheadReserved);
        follower->m_route = unitroute::Make({1, 1, 1}, unitroute::FlagA);
        if (round == 1)
        {
            EXPECT_EQ(follower->m_nRouteGroupFails, 1);
            EXPECT_EQ(follower->m_wRouteGroup, 7);
        }
    }
    // After the second give-up the group is no longer special.
    EXPECT_EQ(follower->m_nRouteGroupFails, 0);
    EXPECT_EQ(follower->m_wRouteGroup, 0);
    EXPECT_NE(Ask(follower), CMoveable::RouteWaitGroup);
}

TEST_F(UnitRoutes, TwoUnitsOfOneGroupFacingEachOtherDoNotQueue)
{
    Corridor();
    CMoveable* other = Place(12, 10, 192);
    CMoveable* unit = Place(11, 10, 64);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(unit, nullptr);
    Send(other, 2, 10, {}, 7);
    Send(unit, 30, 10, {1, 1, 1}, 7);
    SetMark(12, 10, CMoveable::MarkReserved);
    CellLayers().levelTag[0][CellIndex(12, 10)] = 7;
    EXPECT_NE(Ask(unit), CMoveable::RouteWaitGroup);
    EXPECT_EQ(unit->m_waitCount, 0);
    EXPECT_EQ(unit->m_nRouteGroupFails, 1);
}

// A cell another unit reserved under the searching unit's own group number costs the search nothing, so the route
// goes straight through it; under another number the route takes the longer way round through a pocket.
TEST_F(UnitRoutes, TheSearchPassesCellsReservedByTheOwnGroupAndGoesAroundOthers)
{
    Corridor();
    for (const auto& [x, y] : {std::pair{11, 11}, {11, 12}, {11, 13}, {12, 13}, {13, 13}, {13, 12}, {13, 11}})
        Word(x, y) = kOpenCell;
    RebuildRegions();
    CMoveable* leader = Place(30, 10, 64);
    ASSERT_NE(leader, nullptr);
    Send(leader, 40, 10, {}, 7);
    leader->SetCellMark(CMoveable::MarkReserved, 12, 10, 0, 0, 1);
    ASSERT_EQ(CellLayers().levelTag[0][CellIndex(12, 10)], 7);
    CMoveable* unit = Place(10, 10, 64);
    ASSERT_NE(unit, nullptr);
    for (const uint16_t group : {7, 8})
    {
        SCOPED_TRACE(group);
        Send(unit, 20, 10, {}, group);
        unit->m_route = 0;
        unit->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        const int32_t head = Ask(unit);
        ASSERT_GE(head, 0);
        ASSERT_LT(head, 8);
        bool throughReserved = false;
        int32_t x = 10;
        int32_t y = 10;
        for (int32_t k = 0; k < unitroute::Count(unit->m_route); ++k)
        {
            const auto d = static_cast<int32_t>((unit->m_route >> (3 * k)) & 7);
            x += unitwalk::DirectionDx[d];
            y += unitwalk::DirectionDy[d];
            throughReserved = throughReserved || (x == 12 && y == 10);
        }
        EXPECT_EQ(throughReserved, group == 7);
        SetMark(10 + unitwalk::DirectionDx[head], 10 + unitwalk::DirectionDy[head], 0);
    }
}

TEST_F(UnitRoutes, ADiagonalBetweenUnitsCrossingItIsRefusedAndRoutedAround)
{
    CMoveable* unit = Place(10, 10, 224);
    // The unit west of it walks north-east across the diagonal to (9, 9).
    CMoveable* crossing = Place(9, 10, 32);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(crossing, nullptr);
    Plan(unit, 5, 5);
    crossing->m_dwMoveFlags |= CMoveable::MoveOnWay | CMoveable::MoveAheadReserved;
    crossing->m_route = unitroute::Make({5});
    SetMark(9, 10, CMoveable::MarkReserved);
    SetMark(10, 9, CMoveable::MarkReserved);
    Send(unit, 5, 5, {4, 4, 4}, 0);
    const int32_t answer = Ask(unit);
    EXPECT_NE(answer, 4);
    EXPECT_EQ(GroundRouteRation().GetTickCount(), 1);
    // The cell held for the search is free again.
    EXPECT_EQ(Mark(9, 9), 0u);
    // Without the crossing unit the diagonal is taken.
    crossing->m_route = unitroute::Make({1});
    unit->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
    if (answer >= 0 && answer < 8)
        SetMark(10 + unitwalk::DirectionDx[answer], 10 + unitwalk::DirectionDy[answer], 0);
    Send(unit, 5, 5, {4, 4, 4}, 0);
    EXPECT_EQ(Ask(unit), 4);
}

TEST_F(UnitRoutes, AChainStepsAsideFromTheFarEndWhileTheOthersWait)
{
    // In a corridor A asks B, which can only step on into C's cell; C steps on into the free cell ahead.
    Corridor();
    CMoveable* a = Place(7, 10, 64);
    CMoveable* b = Place(8, 10, 64);
    CMoveable* c = Place(9, 10, 64);
    ASSERT_NE(c, nullptr);
    Send(a, 20, 10, {1, 1, 1}, 0);
    const int32_t answer = a->ResolveUnitAhead(8, 10, 0, 1, 3, unitroute::Make({1, 1, 1}));
    EXPECT_LT(answer, 0);
    EXPECT_NE(a->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
    EXPECT_NE(c->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
    EXPECT_EQ(unitroute::Head(c->m_route), 1);
    EXPECT_EQ(Mark(10, 10), 1u);
    EXPECT_EQ(b->m_wStepLeft, 0x7FFF);
    EXPECT_NE(b->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
    EXPECT_EQ(b->m_stepCode >> 4, 1);
    EXPECT_EQ(unitroute::Head(b->m_route), 1);
    // Every unit of the request was evaluated in its one generation.
    EXPECT_EQ(a->m_wRouteStamp, b->m_wRouteStamp);
    EXPECT_EQ(b->m_wRouteStamp, c->m_wRouteStamp);
    // A asked again while waiting: it waits until B has gone.
    EXPECT_EQ(Ask(a), CMoveable::RouteWaitForMakingWay);
    // C has entered its new cell and hands its old one to B, which passes its own on in turn.
    c->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
    int32_t minTicks = 0;
    EXPECT_EQ(c->NextRouteDirection(10, 10, 0, 1, minTicks), CMoveable::RouteStop);
    EXPECT_EQ(b->m_wStepLeft, 1);
    EXPECT_NE(b->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
    EXPECT_EQ(b->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
}

// The unit that stepped aside finds the waiting unit on the move: nobody takes its old cell, which keeps its mark and
// tag (a reservation for no unit would stay for good, and a saved game would not have it).
TEST_F(UnitRoutes, AHandOverToAUnitNoLongerAtRestLeavesTheOldCellAsItWas)
{
    Corridor();
    CMoveable* a = Place(7, 10, 64);
    CMoveable* b = Place(8, 10, 64);
    CMoveable* c = Place(9, 10, 64);
    ASSERT_NE(c, nullptr);
    Send(a, 20, 10, {1, 1, 1}, 5);
    ASSERT_LT(a->ResolveUnitAhead(8, 10, 0, 1, 3, unitroute::Make({1, 1, 1})), 0);
    ASSERT_NE(c->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
    ASSERT_EQ(unitroute::Head(c->m_route), 1);
    c->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
    SetMark(9, 10, 0);
    CellLayers().levelTag[0][CellIndex(9, 10)] = 0;
    b->m_stepDX = 16;
    int32_t minTicks = 0;
    EXPECT_EQ(c->NextRouteDirection(10, 10, 0, 1, minTicks), CMoveable::RouteWaitShort);
    EXPECT_EQ(c->m_dwMoveFlags & (CMoveable::MoveMakingWay | CMoveable::MoveHandedOver), 0u);
    EXPECT_EQ(Mark(9, 10), 0u);
    EXPECT_EQ(CellLayers().levelTag[0][CellIndex(9, 10)], 0);
    EXPECT_EQ(b->m_wStepLeft, 0x7FFF);
}

// A unit that leaves the grid in the middle of a chain: the unit it waited for hands its cell to nobody, and the unit
// waiting for its own cell is let in at once under its own group's tag.
TEST_F(UnitRoutes, AUnitLeavingTheMiddleOfAChainLetsTheUnitBehindIntoItsCell)
{
    Corridor();
    CMoveable* a = Place(7, 10, 64);
    CMoveable* b = Place(8, 10, 64);
    CMoveable* c = Place(9, 10, 64);
    ASSERT_NE(c, nullptr);
    Send(a, 20, 10, {1, 1, 1}, 5);
    ASSERT_LT(a->ResolveUnitAhead(8, 10, 0, 1, 3, unitroute::Make({1, 1, 1})), 0);
    ASSERT_NE(b->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
    b->LeaveGrid(0, 1);
    EXPECT_EQ(c->m_stepCode >> 4, 15);
    EXPECT_EQ(b->m_dwMoveFlags & (CMoveable::MoveWaitingAhead | CMoveable::MoveMakingWay), 0u);
    EXPECT_EQ(Mark(8, 10), 1u);
    EXPECT_EQ(CellLayers().levelTag[0][CellIndex(8, 10)], 5);
    EXPECT_EQ(a->m_wStepLeft, 1);
    EXPECT_NE(a->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
    EXPECT_NE(a->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
    EXPECT_EQ(a->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
    // C, once in its new cell, leaves its old one to nobody.
    c->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
    int32_t minTicks = 0;
    c->NextRouteDirection(10, 10, 0, 1, minTicks);
    EXPECT_EQ(c->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
    EXPECT_EQ(c->m_dwMoveFlags & CMoveable::MoveHandedOver, 0u);
}

// One unit makes way for another and one of the two leaves the grid before the cell changes hands.
TEST_F(UnitRoutes, WhenTheAskerOrTheUnitMakingWayLeavesTheOtherStopsWaitingOnIt)
{
    for (const bool askerLeaves : {true, false})
    {
        SCOPED_TRACE(askerLeaves);
        CMoveable* asker = Place(9, 10 + (askerLeaves ? 0 : 10), 64);
        CMoveable* blocker = Place(10, 10 + (askerLeaves ? 0 : 10), 0);
        ASSERT_NE(blocker, nullptr);
        const int32_t y = blocker->GetPosition().GetCellY();
        Send(asker, 20, y, {1, 1, 1}, 0);
        ASSERT_LT(asker->ResolveUnitAhead(10, y, 0, 1, 3, unitroute::Make({1, 1, 1})), 0);
        ASSERT_NE(blocker->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
        const int32_t d = blocker->m_stepCode & 0xF;
        ASSERT_LT(d, 8);
        if (askerLeaves)
        {
            asker->LeaveGrid(0, 1);
            EXPECT_EQ(blocker->m_stepCode >> 4, 15);
            // In its new cell the blocker hands nothing over and simply goes on.
            blocker->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
            int32_t minTicks = 0;
            blocker->NextRouteDirection(10 + unitwalk::DirectionDx[d], y + unitwalk::DirectionDy[d], 0, 1, minTicks);
            EXPECT_EQ(blocker->m_dwMoveFlags & CMoveable::MoveHandedOver, 0u);
        }
        else
        {
            blocker->LeaveGrid(0, 1);
            // Its reserved cell aside is free again, its own cell goes to the asker.
            EXPECT_EQ(Mark(10 + unitwalk::DirectionDx[d], y + unitwalk::DirectionDy[d]), 0u);
            EXPECT_EQ(Mark(10, y), 1u);
            EXPECT_EQ(asker->m_wStepLeft, 1);
            EXPECT_NE(asker->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
            EXPECT_EQ(asker->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
        }
    }
}

TEST_F(UnitRoutes, AskingUnitsAroundInACircleEndsWithEachAskedOnce)
{
    // A ring of eight units around (20, 20) with the centre held: every chain leads back into the ring.
    std::vector<CMoveable*> ring;
    for (int32_t d = 0; d < 8; ++d)
        ring.push_back(Place(20 + unitwalk::DirectionDx[d], 20 + unitwalk::DirectionDy[d], 0));
    CMoveable* centre = Place(20, 20, 0);
    for (int32_t y = 18; y <= 22; ++y)
        for (int32_t x = 18; x <= 22; ++x)
            if (std::abs(x - 20) == 2 || std::abs(y - 20) == 2)
                SetMark(x, y, CMoveable::MarkBlocked);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(ring[0]->ResolveUnitAhead(20, 20, 0, 2, 8, unitroute::Make({2, 2, 2, 2, 2, 2, 2, 2})), -1);
    for (CMoveable* unit : ring)
        EXPECT_EQ(unit->m_wRouteStamp, ring[0]->m_wRouteStamp);
    EXPECT_EQ(centre->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
}

TEST_F(UnitRoutes, AUnitThatMadeWayHandsItsCellOverSettlesAndRests)
{
    CMoveable* asker = Place(9, 10, 64);
    CMoveable* blocker = Place(10, 10, 0);
    ASSERT_NE(blocker, nullptr);
    blocker->m_dwDestFlags |= CMoveable::DestStayOnNewCell;
    Send(asker, 20, 10, {1, 1, 1}, 0);
    const int32_t answer = asker->ResolveUnitAhead(10, 10, 0, 1, 3, unitroute::Make({1, 1, 1}));
    ASSERT_LT(answer, 0);
    ASSERT_NE(blocker->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
    const int32_t d = blocker->m_stepCode & 0xF;
    ASSERT_LT(d, 8);
    EXPECT_NE(d, 1);
    EXPECT_EQ(unitroute::Count(blocker->m_route), 1);
    const int32_t nx = 10 + unitwalk::DirectionDx[d];
    const int32_t ny = 10 + unitwalk::DirectionDy[d];
    EXPECT_EQ(blocker->m_destX, nx);
    EXPECT_EQ(blocker->m_destY, ny);
    // The blocker has entered its new cell: the old one goes to the asker, which may walk on at once.
    blocker->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
    int32_t minTicks = 0;
    EXPECT_EQ(blocker->NextRouteDirection(nx, ny, 0, 1, minTicks), CMoveable::RouteStop);
    EXPECT_EQ(Mark(10, 10), 1u);
    EXPECT_EQ(asker->m_wStepLeft, 1);
    EXPECT_NE(asker->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
    EXPECT_EQ(asker->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
    // Asked again from the centre: it rests as long as it was told.
    EXPECT_EQ(blocker->NextRouteDirection(nx, ny, 0, 0, minTicks), -static_cast<int32_t>(blocker->m_wStepAux));
    EXPECT_EQ(blocker->m_dwMoveFlags & CMoveable::MoveHandedOver, 0u);
}

TEST_F(UnitRoutes, AUnitOnItsDestinationComesBackAfterMakingWay)
{
    CMoveable* asker = Place(9, 10, 64);
    CMoveable* blocker = Place(10, 10, 0);
    ASSERT_NE(blocker, nullptr);
    Send(asker, 20, 10, {1, 1, 1}, 0);
    ASSERT_LT(asker->ResolveUnitAhead(10, 10, 0, 1, 3, unitroute::Make({1, 1, 1})), 0);
    const int32_t d = blocker->m_stepCode & 0xF;
    ASSERT_LT(d, 8);
    EXPECT_EQ(unitroute::Count(blocker->m_route), 2);
    EXPECT_EQ((blocker->m_route >> 3) & 7, unitwalk::Opposite[d]);
    EXPECT_NE(blocker->m_route & unitroute::FlagB, 0u);
    EXPECT_EQ(blocker->m_destX, 10);
    EXPECT_EQ(blocker->m_destY, 10);
}

TEST_F(UnitRoutes, ABlockerInTheMiddleOfAStepIsNotAsked)
{
    CMoveable* asker = Place(9, 10, 64);
    CMoveable* blocker = Place(10, 10, 0);
    ASSERT_NE(blocker, nullptr);
    blocker->m_route = unitroute::Make({0});
    blocker->m_dwMoveFlags |= CMoveable::MoveAheadReserved;
    blocker->m_wStepLeft = 6;
    const int32_t left = blocker->EstimateRouteTicks(0, nullptr);
    ASSERT_GT(left, 0);
    EXPECT_EQ(asker->ResolveUnitAhead(10, 10, 0, 1, 1, unitroute::Make({1})), -left - 1);
    EXPECT_EQ(blocker->m_dwMoveFlags & CMoveable::MoveMakingWay, 0u);
    EXPECT_EQ(asker->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
}

TEST_F(UnitRoutes, ABusyUnitHoldsItsCellAndARecentlyHitAskerStops)
{
    CMoveable* asker = Place(9, 10, 64);
    CMoveable* blocker = Place(10, 10, 0);
    ASSERT_NE(blocker, nullptr);
    blocker->SetYielding(0);
    EXPECT_EQ(Mark(10, 10), CMoveable::MarkBusy);
    EXPECT_EQ(asker->ResolveUnitAhead(10, 10, 0, 1, 1, unitroute::Make({1})), -1);
    asker->StampKeptTarget(blocker);
    EXPECT_EQ(asker->ResolveUnitAhead(10, 10, 0, 1, 1, unitroute::Make({1})), CMoveable::RouteStop);
    g_nGameTick += 3;
    EXPECT_EQ(asker->ResolveUnitAhead(10, 10, 0, 1, 1, unitroute::Make({1})), -1);
    blocker->SetYielding(1);
    EXPECT_EQ(Mark(10, 10), CMoveable::MarkStanding);
}

TEST_F(UnitRoutes, StepsAheadOfTheAskerOnlyWhenThreeTimesCheaper)
{
    // The blocker faces east and can go on ahead (east) or sideways (north).
    const uint8_t north = 0;
    const uint8_t east = 1;
    for (int32_t row : {10, 20})
    {
        SCOPED_TRACE(row);
        CMoveable* asker = Place(9, row, 64);
        CMoveable* blocker = Place(10, row, 64);
        ASSERT_NE(blocker, nullptr);
        for (int32_t d : {0, 2, 4, 5, 6, 7})
            SetMark(10 + unitwalk::DirectionDx[d], row + unitwalk::DirectionDy[d], CMoveable::MarkBlocked);
        // Row 20: north is blocked as well, so stepping on ahead is the only way.
        if (row == 10)
            SetMark(10, row - 1, 0);
        const int32_t sideways = blocker->EstimateRouteTicks(1, &north);
        const int32_t ahead = blocker->EstimateRouteTicks(1, &east);
        asker->ResolveUnitAhead(10, row, 0, 1, 2, unitroute::Make({1, 1}));
        if (row == 10)
            EXPECT_EQ(blocker->m_stepCode & 0xF, 3 * ahead < sideways ? 1 : 0) << ahead << " " << sideways;
        else
            EXPECT_EQ(blocker->m_stepCode & 0xF, 1);
    }
}

TEST_F(UnitRoutes, AUnitAtTheCornerOfAWorldWithoutBorderNeverLooksPastIt)
{
    CMoveable* unit = Place(0, 0, 0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(m_world->m_rect.left, 0);
    // Making way: only the three cells inside the world are candidates.
    CMoveable* asker = Place(1, 1, 224);
    ASSERT_NE(asker, nullptr);
    EXPECT_LT(asker->ResolveUnitAhead(0, 0, 0, 4, 1, unitroute::Make({4})), 0);
    const int32_t d = unit->m_stepCode & 0xF;
    ASSERT_LT(d, 8);
    EXPECT_GE(unitwalk::DirectionDx[d], 0);
    EXPECT_GE(unitwalk::DirectionDy[d], 0);
    // Lying down facing west: the cell in front lies outside, so it turns to a cell inside.
    CMoveable* sleeper = Place(0, 5, 192);
    uint8_t facing = 0;
    EXPECT_EQ(sleeper->FindPostureFacing(facing), 1);
    const int32_t front = unitwalk::DirectionOfFacing(facing);
    EXPECT_GE(unitwalk::DirectionDx[front], 0);
    EXPECT_EQ(sleeper->CanStandOn(-1, 5, 0), 0);
}

TEST_F(UnitRoutes, TheTerrainStepFactorIsZeroOnlyForClosedClassesAndNeverOne)
{
    CMoveable* runner = Place(10, 10, 0);
    CMoveable* slow = Place(12, 10, 0, "Slow");
    ASSERT_NE(slow, nullptr);
    struct Case
    {
        CMoveable* unit;
        int32_t terrainClass;
        uint32_t moveFlags;
        int32_t speedModifier;
        uint32_t factor;
    };
    const Case cases[] = {
        {runner, 0, 0, 0, 4},
        {runner, 4, 0, 0, 0},                          // the class cannot be entered
        {runner, 4, CMoveable::MoveCamouflaged, 0, 0}, // not even camouflaged
        {runner, 0, CMoveable::MoveCamouflaged, 0, 9},
        {runner, 0, CMoveable::MoveHurry, 0, 3},
        {runner, 0, CMoveable::MoveHurryForAWhile, 0, 3},
        {runner, 0, CMoveable::MoveHurryForAWhile | CMoveable::MoveHurryOff, 0, 4},
        {runner, 0, 0, -3, 2},
        {runner, 0, 0, 5, 9},
        {slow, 0, 0, 0, 2},      // a factor of 1 counts as 2
        {slow, 0, 0, -50, 2},    // and so does a negative sum
        {slow, 1, 0, 0, 0xFFFF}, // a huge factor is cut
        {runner, 6, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        c.unit->m_dwMoveFlags = c.moveFlags;
        c.unit->m_modifiers[CMoveable::ModifierMoveSpeed] = c.speedModifier;
        EXPECT_EQ(c.unit->GetTerrainStepFactor(c.terrainClass, 0, 0, 0), c.factor)
            << c.terrainClass << " " << c.moveFlags << " " << c.speedModifier;
    }
}

TEST_F(UnitRoutes, AnAsleepUnitOffersOnlySleepAndACamouflagedOneItsMovesUnlessSkilled)
{
    CMoveable* unit = Place(10, 10, 0);
    ASSERT_NE(unit, nullptr);
    int32_t disabled = 0;
    EXPECT_EQ(unit->IsCommandAvailable(7, disabled), 1);
    EXPECT_EQ(unit->IsCommandAvailable(12, disabled), 0) << "no weapon";
    EXPECT_EQ(unit->IsCommandAvailable(30, disabled), 0);
    EXPECT_EQ(unit->IsCommandAvailable(15, disabled), 1);
    EXPECT_EQ(disabled, 1) << "hit and magic points full";
    unit->m_dwMoveFlags |= CMoveable::MoveAsleep;
    for (int32_t command : {5, 7, 8, 14, 16, 21})
        EXPECT_EQ(unit->IsCommandAvailable(command, disabled), 0) << command;
    EXPECT_EQ(unit->IsCommandAvailable(15, disabled), 1);
    unit->m_dwMoveFlags = CMoveable::MoveCamouflaged;
    EXPECT_EQ(unit->IsCommandAvailable(9, disabled), 1);
    EXPECT_EQ(unit->IsCommandAvailable(15, disabled), 0);
    EXPECT_EQ(unit->IsCommandAvailable(10, disabled), 0);
    // With a camouflage skill the camouflaged unit keeps its whole list.
    unit->m_modifiers[CMoveable::ModifierValues - 1] = 1;
    EXPECT_EQ(unit->IsCommandAvailable(10, disabled), 1);
    EXPECT_EQ(unit->IsCommandAvailable(15, disabled), 1);
    EXPECT_EQ(unit->IsCommandAvailable(12, disabled), 0) << "no weapon";
}

TEST_F(UnitRoutes, FiftyUnitsOfOneOrderCrossAOneCellGap)
{
    constexpr int32_t kUnits = 50;
    constexpr int32_t kWallX = 30;
    constexpr int32_t kGapY = 32;
    // The last unit arrives after 1548 ticks (1414 before the search let the group's own reserved cells pass cheaply,
    // so that followers queue in the gap instead of searching round it); more is a regression.
    constexpr int32_t kRecordedTicks = 1548;
    constexpr int32_t kTickBound = 3000;
    Wall(kWallX, kGapY);
    std::vector<std::vector<CShort3>> runs;
    for (int32_t run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        ResetRouteRations();
        std::vector<CMoveable*> units;
        for (int32_t i = 0; i < kUnits; ++i)
        {
            CMoveable* unit = Place(5 + i % 10, 25 + i / 10, 64);
            ASSERT_NE(unit, nullptr);
            // Destinations two cells apart, so that no unit that has arrived shuts another's in.
            Send(unit, 36 + 2 * (i % 10), 22 + 2 * (i / 10), {}, 5);
            unit->m_route = 0;
            unit->m_dwDestFlags = CMoveable::DestNoFacing | CMoveable::DestFixed;
            units.push_back(unit);
        }
        std::vector<CShort3> positions;
        int32_t tick = 0;
        int32_t arrived = 0;
        for (; tick < kTickBound && arrived < kUnits; ++tick)
        {
            StepRouteRations();
            arrived = 0;
            for (CMoveable* unit : units)
            {
                Tick(unit);
                positions.push_back(unit->GetPosition());
                const bool there = unit->GetPosition().GetCellX() == unit->m_destX &&
                                   unit->GetPosition().GetCellY() == unit->m_destY &&
                                   (unit->m_dwMoveFlags & CMoveable::MoveOnWay) == 0;
                arrived += there ? 1 : 0;
            }
            // No two units at rest share a cell; every reserved cell is a unit's own while on its way, or the
            // cell ahead it reserved.
            std::vector<int32_t> atRest(64 * 64, 0);
            std::vector<uint8_t> explained(64 * 64, 0);
            for (CMoveable* unit : units)
            {
                const int32_t x = unit->GetPosition().GetCellX();
                const int32_t y = unit->GetPosition().GetCellY();
                if (unit->m_stepDX == 0 && unit->m_stepDY == 0)
                {
                    ASSERT_LE(++atRest[y * 64 + x], 1) << "tick " << tick << " cell " << x << "," << y;
                }
                if ((unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0)
                    explained[y * 64 + x] = 1;
                if ((unit->m_dwMoveFlags & CMoveable::MoveAheadReserved) != 0)
                {
                    const int32_t head = unitroute::Head(unit->m_route);
                    explained[(y + unitwalk::DirectionDy[head]) * 64 + x + unitwalk::DirectionDx[head]] = 1;
                }
            }
            for (int32_t y = 0; y < 64; ++y)
            {
                for (int32_t x = 0; x < 64; ++x)
                {
                    if (Mark(x, y) == CMoveable::MarkReserved)
                    {
                        ASSERT_EQ(explained[y * 64 + x], 1) << "tick " << tick << " cell " << x << "," << y;
                    }
                }
            }
        }
        EXPECT_EQ(arrived, kUnits) << "after " << tick << " ticks";
        EXPECT_LE(tick, kRecordedTicks);
        runs.push_back(positions);
        for (CMoveable* unit : units)
        {
            unit->UnregisterNet(0);
            unit->Release();
        }
        m_units.clear();
    }
    EXPECT_TRUE(runs[0] == runs[1]);
}

TEST_F(UnitRoutes, AnotherSidesBuildingIsEnteredOnlyWhenItsTypeAllowsIt)
{
    CPlayer* other = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    CMoveable* unit = Place(10, 10, 0, "Climber");
    ASSERT_NE(unit, nullptr);
    struct Case
    {
        const char* type;
        CPlayer* owner;
        int32_t kind5;
        int32_t kind3Or4;
    };
    const Case cases[] = {
        {"OpenTower", other, 1, 0}, {"OwnTower", other, 0, 0}, {"OwnTower", m_player, 1, 0},
        {"OpenGate", other, 0, 1},  {"OwnGate", other, 0, 0},  {"OwnGate", m_player, 0, 1},
    };
    int32_t x = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        auto* building = dynamic_cast<CBuilding*>(CreateGameObject(FindRecordByName(c.type), c.owner, 1, 0));
        ASSERT_NE(building, nullptr);
        // Off the map it is entered by nobody.
        EXPECT_EQ(unit->MayEnterKind5(building) + unit->MayEnterKind3Or4(building), 0);
        building->CreatePos(x, 30, 0, 0, 0, 0);
        x += 6;
        EXPECT_EQ(unit->MayEnterKind5(building), c.kind5);
        EXPECT_EQ(unit->MayEnterKind3Or4(building), c.kind3Or4);
        // Entering needs the command to enter it.
        EXPECT_EQ(unit->IsEnteringKind5(building) + unit->IsEnteringKind3Or4(building), 0);
        auto* enter = new CCommand(14);
        enter->SetTarget(building);
        unit->SetCurrentCommand(enter);
        EXPECT_EQ(unit->IsEnteringKind5(building), c.kind5);
        EXPECT_EQ(unit->IsEnteringKind3Or4(building), c.kind3Or4);
        unit->SetCurrentCommand(nullptr);
        enter->Release();
        building->UnregisterNet(0);
        building->Release();
    }
}

namespace
{

// An object in a blocked cell that guides units by a fixed answer.
class RouteGuide : public C1040211
{
public:
    int32_t GetGuideDirection(CGeneric*) override { return m_answer; }
    int32_t m_answer = -1;
};

} // namespace

TEST_F(UnitRoutes, AGuidedUnitGoesWhereTheGuideSays)
{
    auto* guide = new RouteGuide();
    ASSERT_EQ(guide->InitFromType(FindRecordByName("RouteGuide")), 1);
    guide->CreatePos(11, 10, 0, 0, 0, 0);
    SetMark(11, 10, CMoveable::MarkBlocked);
    // Deep water (class 4) north-east of the unit, which it cannot enter.
    Word(11, 9) = (Word(11, 9) & ~0xFu) | 8;
    constexpr int32_t kSearchedOn = 100;
    struct Case
    {
        const char* name;
        int32_t answer;
        int32_t expected;
        bool stillGuided;
    };
    const Case cases[] = {
        {"a direction onto a free cell", 2, 2, true},
        {"wait a tick", CMapObject::GuideWaitTick, -1, true},
        {"a cell that cannot be entered", 5, CMoveable::RouteWaitGuideTarget, true},
        {"into its own blocked cell", 1, 1, true},
        {"stop", CMapObject::GuideStop, CMoveable::RouteStop, true},
        // Guidance ends and the unit searches its way on, around the blocked cell.
        {"no more guidance", CMapObject::GuideNone, kSearchedOn, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetMark(11, 10, CMoveable::MarkBlocked);
        CMoveable* unit = Place(10, 10, 64);
        ASSERT_NE(unit, nullptr);
        Send(unit, 20, 10, {1}, 0);
        unit->m_dwMoveFlags |= CMoveable::MoveGuided;
        guide->m_answer = c.answer;
        const int32_t answer = Ask(unit);
        if (c.expected == kSearchedOn)
        {
            EXPECT_GE(answer, 0);
            EXPECT_LT(answer, 8);
            EXPECT_NE(answer, 1);
        }
        else
            EXPECT_EQ(answer, c.expected);
        EXPECT_EQ((unit->m_dwMoveFlags & CMoveable::MoveGuided) != 0, c.stillGuided);
        if (c.expected >= 0 && c.expected < 8)
        {
            EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
            EXPECT_EQ(unitroute::Count(unit->m_route), 0);
            EXPECT_EQ(unitroute::Head(unit->m_route), c.expected);
            // A free target is reserved; the guide's own blocked cell is not.
            EXPECT_EQ(Mark(10 + unitwalk::DirectionDx[c.expected], 10 + unitwalk::DirectionDy[c.expected]),
                      c.expected == 1 ? CMoveable::MarkBlocked : CMoveable::MarkReserved);
            SetMark(10, 11, 0);
        }
        if (answer >= 0 && answer < 8 && answer != 1)
            SetMark(10 + unitwalk::DirectionDx[answer], 10 + unitwalk::DirectionDy[answer], 0);
        unit->m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        unit->UnregisterNet(0);
        unit->Release();
        m_units.clear();
    }
    guide->UnregisterNet(0);
    guide->Release();
}
