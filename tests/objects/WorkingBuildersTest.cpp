// Builders: what they may repair, convert and capture, the work states of orders 31 and 32, the work-cell search
// and its sharing among the side's builders, the saved form, the default actions and the script natives.
#include "app/state/CGame.h"
#include "core/GameRandom.h"
#include "objects/CPassive.h"
#include "objects/buildings/CBuilding.h"
#include "objects/harvest/CHarvester.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CBuilder.h"
#include "players/CTargetTable.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/objects/ActiveTestSupport.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace buildertest
{

// Builders (capabilities at word 135, repair amount 5 every 4 ticks, convertible kinds 1, conversion periods 3, 6
// and 9); units of class 0 and 1 of kind word 1 whose conversion value (word 128) makes every roll succeed, and
// buildings of kind word 1 (their records have no conversion value). Two units of role-playing records' size hold
// other values in words 150 and 151, where a converter never looks. Animations (words 2n + 19, 2n + 20): 38 kneel
// 0..2, 39 work 3..6 (action frame 5), 40 work 7..9 (8), 41 stand 2..0 backwards.
constexpr const char* kBuilderTypes = R"(
category type 5
record "Engineer" size 142 @0 0x1300111 @1 "Body" @23 50 @31 1 @99 1 1 1 1 1 1 @109 "WorkAnim" @135 255 @136 5 @137 4 @138 1 @139 3 @140 6 @141 9
record "Mender" size 142 @0 0x1300111 @1 "Body" @23 50 @31 1 @99 1 1 1 1 1 1 @109 "WorkAnim" @135 1 @136 5 @137 4
record "Worker" size 142 @0 0x11300111 @1 "Body" @23 50 @31 1 @99 1 1 1 1 1 1 @109 "WorkAnim"
record "Carter" size 141 @0 0x2300111 @1 "Body" @23 50 @31 1 @99 1 1 1 1 1 1 @109 "WorkAnim" @135 255
record "Foot" size 135 @0 0x300111 @1 "Body" @5 1 @23 100 @31 1 @92 0 @99 1 1 1 1 1 1 @109 "WorkAnim" @128 100
record "Rider" size 135 @0 0x300111 @1 "Body" @5 1 @23 100 @31 1 @92 1 @99 1 1 1 1 1 1 @109 "WorkAnim" @128 100
record "Squire" size 181 @0 0x300111 @1 "Body" @5 2 @23 100 @31 1 @92 0 @99 1 1 1 1 1 1 @109 "WorkAnim" @150 1 @151 100
record "Page" size 181 @0 0x300111 @1 "Body" @5 1 @23 100 @31 1 @92 0 @99 1 1 1 1 1 1 @109 "WorkAnim" @150 0 @151 0
record "WorkAnim" size 260 @95 0 @96 2 @97 3 @98 6 @99 7 @100 9 @101 2 @102 0 @250 5 @251 8
record "Hall" size 125 @0 0x10111 @1 "Spot" @5 1 @23 100 @92 1
record "Keep" size 125 @0 0x10111 @1 "Spot" @5 1 @23 100 @92 1 @94 0x40000
record "Tower" size 125 @0 0x10111 @1 "Spot" @5 1 @23 100 @92 5
record "Fence" size 94 @0 0x211 @1 "Spot" @23 100 @33 0x80000
record "Rock" size 94 @0 0x211 @1 "Spot" @23 100 @33 0
)";

} // namespace buildertest

class BuilderUnit : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        CMeshInfo body = Mesh("Body", {1, 1, 1, 1});
        body.m_frameCounts[0] = 10;
        m_meshes.Register(body);
        m_meshes.Register(Mesh("Spot", {1, 1, 1, 1}));
        LoadTypes(buildertest::kBuilderTypes);
        m_world = AddWorld(0);
        m_owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        m_ally = AddPlayer(2, CGamePlayer::ControlComputer, 0);
        m_enemy = AddPlayer(3, CGamePlayer::ControlComputer, 0);
        m_owner->GetGamePlayer()->MakeAlly(m_ally->GetIff());
        m_ally->GetGamePlayer()->MakeAlly(m_owner->GetIff());
        for (uint16_t& mask : CellLayers().blockPlayerMask)
            mask = 0xFFFF;
    }
    void TearDown() override
    {
        for (CGeneric* object : m_made)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        CBuilder::FreeWorkCellCandidates();
        ActiveFixture::TearDown();
    }

    template <class T>
    T* Put(T* object, const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        if (owner != nullptr)
            object->SetPlayer(owner);
        object->CreatePos(x, y, 0, 0, 0, 0);
        m_made.push_back(object);
        return object;
    }
    CBuilder* Builder(const char* type, int32_t x, int32_t y) { return Put(new CBuilder(), type, m_owner, x, y); }
    // A unit or building of a side with hit points below its maximum.
    template <class T>
    T* Damaged(T* object, const char* type, CPlayer* owner, int32_t x, int32_t y, int32_t hitPoints = 80)
    {
        Put(object, type, owner, x, y);
        object->SetHitPoints(static_cast<uint16_t>(hitPoints));
        return object;
    }
    CMoveable* Unit(const char* type, CPlayer* owner, int32_t x, int32_t y, int32_t hitPoints = 80)
    {
        return Damaged(new CMoveable(), type, owner, x, y, hitPoints);
    }
    static int32_t StepUntil(CBuilder* builder, int32_t state)
    {
        for (int32_t i = 0; i < 200; ++i)
        {
            if (builder->GetState() == state)
                return i;
            builder->StepState();
        }
        return -1;
    }

    CW* m_world = nullptr;
    CPlayer* m_owner = nullptr;
    CPlayer* m_ally = nullptr;
    CPlayer* m_enemy = nullptr;
    std::vector<CGeneric*> m_made;
};

TEST_F(BuilderUnit, WhatABuilderMayRepairConvertAndCapture)
{
    CBuilder* all = Builder("Engineer", 20, 20);
    CBuilder* mender = Builder("Mender", 22, 20);
    CMoveable* foot = Unit("Foot", m_ally, 30, 30);
    CMoveable* rider = Unit("Rider", m_ally, 32, 30);
    CMoveable* healthy = Unit("Foot", m_owner, 34, 30, 100);
    CMoveable* enemyFoot = Unit("Foot", m_enemy, 36, 30);
    CMoveable* enemyRider = Unit("Rider", m_enemy, 38, 30);
    CBuilding* hall = Damaged(new CBuilding(), "Hall", m_owner, 40, 40);
    CBuilding* enemyHall = Damaged(new CBuilding(), "Hall", m_enemy, 44, 40);
    CBuilding* keep = Damaged(new CBuilding(), "Keep", m_enemy, 48, 40);
    CBuilding* tower = Damaged(new CBuilding(), "Tower", m_enemy, 52, 40);
    CPassive* fence = Damaged(new CPassive(), "Fence", nullptr, 40, 50);
    CPassive* rock = Damaged(new CPassive(), "Rock", nullptr, 44, 50);
    CMoveable* squire = Unit("Squire", m_enemy, 30, 34);
    CMoveable* page = Unit("Page", m_enemy, 32, 34);
    struct Case
    {
        const char* what;
        CBuilder* builder;
        CGeneric* target;
        int32_t repair, convert, capture;
    };
    const std::vector<Case> cases = {
        {"allied unit of class 0", all, foot, 1, 0, 0},
        {"allied unit of class 1", all, rider, 1, 0, 0},
        {"unit at full hit points", all, healthy, 0, 0, 0},
        {"itself", all, all, 0, 0, 0},
        {"enemy unit of class 0", all, enemyFoot, 0, 0x10, 0},
        {"enemy unit of class 1", all, enemyRider, 0, 0x20, 0},
        {"enemy unit of another kind (word 150 set)", all, squire, 0, 0, 0},
        {"enemy unit of the kind (word 150 clear)", all, page, 0, 0x10, 0},
        {"own building", all, hall, 1, 0, 0},
        {"enemy building", all, enemyHall, 0, 0x40, 0x80},
        {"building that cannot be captured", all, keep, 0, 0x40, 0},
        {"enemy tower (kind 5)", all, tower, 0, 0x40, 0},
        {"repairable passive object", all, fence, 1, 0, 0},
        {"passive object without the flag", all, rock, 0, 0, 0},
        {"class 0 only: unit of class 0", mender, foot, 1, 0, 0},
        {"class 0 only: unit of class 1", mender, rider, 0, 0, 0},
        {"class 0 only: building", mender, hall, 0, 0, 0},
        {"class 0 only: repairable passive object", mender, fence, 1, 0, 0},
        {"class 0 only: enemy unit", mender, enemyFoot, 0, 0, 0},
        {"nothing", all, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.builder->CanRepair(c.target), c.repair) << c.what;
        EXPECT_EQ(c.builder->CanConvert(c.target), c.convert) << c.what;
        EXPECT_EQ(c.builder->CanCaptureBuilding(c.target), c.capture) << c.what;
    }
    // The capability tests answer the masked bits.
    EXPECT_EQ(all->CanRepairUnitsClass1(), 0x02);
    EXPECT_EQ(all->CanCaptureBuildings(), 0x80);
    EXPECT_EQ(mender->CanRepairUnitsClass0(), 0x01);
    EXPECT_EQ(mender->CanRepairBuildings(), 0);
}

// A repair runs through the states 24, 25, 27 and 28: hit points come every repair period from the start of the
// loop; at the maximum the target goes at once and the loop ends with the end animation.
TEST_F(BuilderUnit, RepairAddsHitPointsEveryPeriodUntilTheMaximum)
{
    CBuilder* builder = Builder("Engineer", 20, 20);
    CMoveable* foot = Unit("Foot", m_ally, 21, 21, 81);
    builder->Repair(foot);
    EXPECT_EQ(builder->GetState(), CBuilder::StateWorkStart);
    EXPECT_EQ(builder->IsRepairing(), 1);
    EXPECT_EQ(builder->IsConverting(), 0);
    builder->StepState();
    EXPECT_EQ(builder->GetState(), CBuilder::StateTurnToWork);
    ASSERT_GE(StepUntil(builder, CBuilder::StateWorkAnimStart), 1);
    EXPECT_EQ(builder->GetAnimFrame(0), 0);
    EXPECT_EQ(StepUntil(builder, CBuilder::StateRepairLoop), 3);
    const int32_t frame = builder->GetWorkActionFrame();
    EXPECT_TRUE(frame == 5 || frame == 8) << frame;

    std::vector<int32_t> repairTicks;
    int32_t hitPoints = foot->GetHitPoints();
    for (int32_t tick = 1; tick <= 40 && builder->GetBuilderWorkTarget() != nullptr; ++tick)
    {
        builder->StepState();
        if (foot->GetHitPoints() != hitPoints)
            repairTicks.push_back(tick);
        hitPoints = foot->GetHitPoints();
    }
    EXPECT_EQ(repairTicks, (std::vector<int32_t>{4, 8, 12, 16})) << "81 + 4 x 5 passes the maximum of 100";
    EXPECT_EQ(foot->GetHitPoints(), 100);
    EXPECT_EQ(builder->GetBuilderWorkTarget(), nullptr) << "released on reaching the maximum";
    EXPECT_GE(StepUntil(builder, CBuilder::StateWorkEndThenIdle), 0);
    EXPECT_EQ(builder->GetAnimFrame(0), 2) << "the end animation 41 from its first frame";
    EXPECT_EQ(builder->GetAnimTicksLeft(), 2);
    EXPECT_EQ(StepUntil(builder, 0), 3);
    EXPECT_EQ(builder->IsRepairing(), 0);
}

// The builder turns to the target's nearest cell in its own movement, a part of a turn a step, and kneels only
// facing it; a target straight ahead needs no turn.
TEST_F(BuilderUnit, TheBuilderTurnsToItsTargetStepByStepBeforeItKneels)
{
    struct Case
    {
        int32_t dx;
        int32_t dy;
    } const cases[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}};
    int32_t x = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "target at " << c.dx << ", " << c.dy);
        x += 6;
        CBuilder* builder = Builder("Engineer", x, 20);
        CMoveable* foot = Unit("Foot", m_owner, x + c.dx, 20 + c.dy);
        const int32_t wanted = builder->GetDirectionToCell(foot);
        const int32_t turn = std::abs(static_cast<int8_t>(static_cast<uint8_t>(wanted - builder->GetDirection().x)));
        builder->Repair(foot);
        builder->StepState();
        ASSERT_EQ(builder->GetState(), CBuilder::StateTurnToWork);
        int32_t ticks = 0;
        int32_t facing = builder->GetDirection().x;
        while (builder->GetState() == CBuilder::StateTurnToWork && ticks < 100)
        {
            builder->StepState();
            ++ticks;
            const int32_t now = builder->GetDirection().x;
            EXPECT_LE(std::abs(static_cast<int8_t>(static_cast<uint8_t>(now - facing))), 32) << "tick " << ticks;
            facing = now;
        }
        EXPECT_EQ(builder->GetState(), CBuilder::StateWorkAnimStart);
        EXPECT_EQ(builder->GetDirection().x, wanted);
        // A turn of n parts of 32 takes at least n ticks.
        EXPECT_GE(ticks, (turn + 31) / 32);
    }
}

TEST_F(BuilderUnit, TheConversionAttemptComesOnTheTickAfterThePeriod)
{
    CBuilder* builder = Builder("Engineer", 20, 20);
    CMoveable* foot = Unit("Foot", m_enemy, 21, 20);
    const int32_t experience = builder->GetExperiencePoints();
    builder->Convert(foot);
    EXPECT_EQ(builder->IsConverting(), 1);
    ASSERT_GE(StepUntil(builder, CBuilder::StateConvertLoop), 0);
    EXPECT_EQ(builder->GetWorkCountdown(), 3);
    int32_t converted = 0;
    for (int32_t tick = 1; tick <= 10 && converted == 0; ++tick)
    {
        builder->StepState();
        if (foot->GetPlayer() == m_owner)
            converted = tick;
    }
    EXPECT_EQ(converted, 4) << "period 3: the attempt on the fourth tick of the loop";
    EXPECT_EQ(builder->GetBuilderWorkTarget(), nullptr);
    EXPECT_EQ(builder->GetExperiencePoints(), experience + 1);
    EXPECT_GE(StepUntil(builder, 0), 0);

    // An ally is no conversion target: the order is consumed and the builder stays idle.
    CMoveable* ally = Unit("Foot", m_ally, 19, 20);
    builder->Convert(ally);
    EXPECT_EQ(builder->GetState(), 0);
    EXPECT_EQ(builder->GetWorkMode(), 0);
}

// Three rules that hang on other sides' records: a tower the map's own side holds is repaired only by a side it
// recorded (its first owner or its last tower unit's), a unit its scripts protect is never converted, and a
// conversion waits for room under the converting side's limit for the type.
TEST_F(BuilderUnit, MapSideTowersProtectedUnitsAndTypeLimits)
{
    CPlayer* mapSide = AddPlayer(13, CGamePlayer::ControlComputer, 0);
    CBuilder* builder = Builder("Engineer", 20, 20);
    CBuilding* tower = Damaged(new CBuilding(), "Tower", mapSide, 40, 40);
    CBuilding* hall = Damaged(new CBuilding(), "Hall", mapSide, 44, 40);
    struct Recorded
    {
        uint8_t first, lastTower;
        int32_t repair;
    };
    const int32_t own = m_owner->GetNumber();
    const auto other = static_cast<uint8_t>(m_enemy->GetNumber());
    for (const Recorded c : std::vector<Recorded>{{255, 255, 0},
                                                  {static_cast<uint8_t>(own), 255, 1},
                                                  {other, static_cast<uint8_t>(own), 1},
                                                  {other, other, 0}})
    {
        tower->m_byIff = c.first;
        tower->m_byIffTower = c.lastTower;
        EXPECT_EQ(builder->CanRepair(tower), c.repair) << int(c.first) << " " << int(c.lastTower);
        hall->m_byIff = c.first;
        hall->m_byIffTower = c.lastTower;
        EXPECT_EQ(builder->CanRepair(hall), 0) << "an ordinary building of the map's side";
    }
    // The same tower held by another side than the map's is no repair target.
    tower->m_byIff = static_cast<uint8_t>(own);
    tower->SetPlayer(m_enemy);
    EXPECT_EQ(builder->CanRepair(tower), 0);

    CMoveable* foot = Unit("Foot", m_enemy, 21, 20);
    foot->SetScriptFlag(0x10);
    EXPECT_EQ(builder->CanConvert(foot), 0) << "protected";
    foot->SetScriptFlag(0x01);
    EXPECT_EQ(builder->CanConvert(foot), 0x10) << "another flag of the byte";

    // A limit of none: the attempt is made at its tick but changes nothing, and the target goes.
    const int32_t footType = FindRecordByName("Foot");
    m_owner->SetMaxCountLimitForObject(footType, 0);
    builder->Convert(foot);
    ASSERT_GE(StepUntil(builder, CBuilder::StateConvertLoop), 0);
    for (int32_t tick = 0; tick < 4; ++tick)
        builder->StepState();
    EXPECT_EQ(foot->GetPlayer(), m_enemy);
    EXPECT_EQ(builder->GetBuilderWorkTarget(), nullptr);
    ASSERT_GE(StepUntil(builder, 0), 0);
    m_owner->SetMaxCountLimitForObject(footType, 1);
    builder->Convert(foot);
    ASSERT_GE(StepUntil(builder, CBuilder::StateConvertLoop), 0);
    for (int32_t tick = 0; tick < 4; ++tick)
        builder->StepState();
    EXPECT_EQ(foot->GetPlayer(), m_owner) << "room for one";
}

// An order accepted during the end animation plays it again from its first frame (state 31), then the builder
// restarts at state 24 with the new target.
TEST_F(BuilderUnit, AnOrderDuringTheEndAnimationRestartsIt)
{
    CBuilder* builder = Builder("Engineer", 20, 20);
    CMoveable* first = Unit("Foot", m_owner, 21, 20, 99);
    CMoveable* second = Unit("Foot", m_owner, 19, 20);
    builder->Repair(first);
    ASSERT_GE(StepUntil(builder, CBuilder::StateWorkEndThenIdle), 0);
    builder->StepState();
    EXPECT_EQ(builder->GetAnimTicksLeft(), 1);
    // While the unit is on its way an order cannot break the work off: it stays pending and starts in state 30.
    builder->m_dwMoveFlags |= CMoveable::MoveOnItsWay;
    builder->Repair(second);
    EXPECT_EQ(builder->GetPendingOrderKind(), CBuilder::OrderRepair);
    builder->m_dwMoveFlags &= ~CMoveable::MoveOnItsWay;
    builder->StartPendingOrder();
    EXPECT_EQ(builder->GetState(), CBuilder::StateWorkEndThenRestart);
    EXPECT_EQ(builder->GetAnimFrame(0), 2);
    EXPECT_EQ(builder->GetAnimTicksLeft(), 2);
    EXPECT_EQ(builder->GetBuilderWorkTarget(), second);
    EXPECT_EQ(StepUntil(builder, CBuilder::StateWorkStart), 3);
    builder->StepState();
    EXPECT_EQ(builder->GetState(), CBuilder::StateTurnToWork);
    EXPECT_EQ(builder->GetWorkTargetCell(), CShort3(19, 20, 0));

    // Another kind of order steers the work to its end; a reset ends it and lets the target go.
    builder->ResetOrders();
    EXPECT_EQ(builder->GetState(), CBuilder::StateTurnToStop);
    EXPECT_EQ(builder->GetBuilderWorkTarget(), nullptr);
    EXPECT_GE(StepUntil(builder, 0), 1) << "the turn under way ends first";
}

TEST_F(BuilderUnit, ReachNeedsANeighbourCellAndAFlyerTheTargetsOwnCell)
{
    CBuilder* builder = Builder("Engineer", 20, 20);
    CMoveable* foot = Unit("Foot", m_ally, 21, 21);
    CPassive* fence = Damaged(new CPassive(), "Fence", nullptr, 30, 30);
    EXPECT_EQ(builder->IsInReach(foot), 1);
    EXPECT_EQ(builder->IsInReachFrom(foot, 23, 21, 0), 0);
    EXPECT_EQ(builder->IsInReachFrom(foot, 22, 22, 0), 1);
    EXPECT_EQ(builder->IsInReachFrom(foot, 22, 22, 2), 0) << "levels 0 and 1 only";
    EXPECT_EQ(builder->IsInReachFrom(fence, 31, 31, 0), 1);
    EXPECT_EQ(builder->IsInReachFrom(fence, 500, 31, 0), 0) << "outside the world";
    builder->m_wMovementKind = CMoveable::MovementFlying;
    EXPECT_EQ(builder->IsInReach(foot), 0);
    EXPECT_EQ(builder->IsInReachFrom(foot, 21, 21, 0), 1);
    // A repair order out of reach is consumed without effect.
    builder->Repair(foot);
    EXPECT_EQ(builder->GetState(), 0);
}

TEST_F(BuilderUnit, RemovingAWorldDropsAnOwnerlessTargetAndOneOfThatWorld)
{
    CBuilder* builder = Builder("Engineer", 20, 20);
    CPassive* fence = Damaged(new CPassive(), "Fence", nullptr, 21, 20);
    CMoveable* foot = Unit("Foot", m_ally, 19, 20);
    // Any world that goes takes an ownerless target; one with an owner goes with its owner's world only.
    for (CGeneric* target : std::vector<CGeneric*>{fence, foot})
    {
        builder->Repair(target);
        ASSERT_EQ(builder->GetBuilderWorkTarget(), target);
        builder->OnWorldRemoved(nullptr);
        EXPECT_EQ(builder->GetBuilderWorkTarget(), target == foot ? target : nullptr);
        builder->OnWorldRemoved(m_world);
        EXPECT_EQ(builder->GetBuilderWorkTarget(), nullptr);
        builder->ResetOrders();
        StepUntil(builder, 0);
    }
}

// Builders of one side in its builder list spread round a target: a cell another builder reserved is taken while
// free ones remain, then the least used one; a reserved cell outside the world rectangle never counts.
TEST_F(BuilderUnit, BuildersOfOneSideGetDifferentWorkCells)
{
    CBuildWorker* a = Put(new CBuildWorker(), "Worker", m_owner, 30, 20);
    CBuildWorker* b = Put(new CBuildWorker(), "Worker", m_owner, 30, 21);
    CBuildWorker* c = Put(new CBuildWorker(), "Worker", m_owner, 30, 22);
    for (CBuildWorker* worker : {a, b, c})
        worker->RegisterWithOwner(0);
    CBuilding* hall = Damaged(new CBuilding(), "Hall", m_owner, 20, 20);
    const auto block = [](int32_t x, int32_t y) { CellLayers().cellWord[CellIndex(x, y)] = WithCellOccupancy(0, 0, 4); };
    // Only two cells beside the hall are open: (21, 20) and (21, 21).
    for (int32_t y = 19; y <= 21; ++y)
        for (int32_t x = 19; x <= 21; ++x)
            if (!(x == 20 && y == 20) && !(x == 21 && y == 20) && !(x == 21 && y == 21))
                block(x, y);
    const auto reserve = [&](CBuilder* builder, const CShort3& cell)
    {
        builder->SetWorkTargetReserved(hall);
        builder->SetWorkCell(cell.x, cell.y, cell.z);
    };

    EXPECT_EQ(a->FindWorkCell(hall), 21);
    EXPECT_EQ(CBuilder::GetWorkCellY(0), 20) << "nearest to a";
    reserve(a, CShort3(21, 20, 0));
    b->FindWorkCell(hall);
    EXPECT_EQ(CBuilder::GetWorkCellResult(), CShort3(21, 21, 0)) << "a's cell is taken";
    reserve(b, CShort3(21, 21, 0));
    c->FindWorkCell(hall);
    EXPECT_EQ(CBuilder::GetWorkCellResult(), CShort3(21, 21, 0)) << "all taken once: the first, nearest to c";
    reserve(c, CShort3(21, 21, 0));
    CBuilder* d = Builder("Engineer", 30, 22);
    d->FindWorkCell(hall);
    EXPECT_EQ(CBuilder::GetWorkCellResult(), CShort3(21, 20, 0)) << "the least used cell";
    // Without a command target a reservation does not count.
    b->SetCommandTarget(nullptr);
    c->SetCommandTarget(nullptr);
    EXPECT_EQ(b->IsWorkCellReserved(), 0);
    d->FindWorkCell(hall);
    EXPECT_EQ(CBuilder::GetWorkCellResult(), CShort3(21, 21, 0));

    // At the world's east edge (the world is 64 cells wide) the open cells lie outside it. A cell stored there
    // (by a script or a save) reserves nothing.
    CMoveable* edge = Unit("Foot", m_owner, 63, 40);
    for (int32_t y = 39; y <= 41; ++y)
        block(62, y);
    block(63, 39);
    block(63, 41);
    CBuildWorker* e = Put(new CBuildWorker(), "Worker", m_owner, 55, 40);
    e->RegisterWithOwner(0);
    e->FindWorkCell(edge);
    ASSERT_EQ(CBuilder::GetWorkCellResult(), CShort3(64, 40, 0));
    a->SetWorkTargetReserved(edge);
    a->SetWorkCell(64, 40, 0);
    e->FindWorkCell(edge);
    EXPECT_EQ(CBuilder::GetWorkCellResult(), CShort3(64, 40, 0));
    a->SetCommandTarget(nullptr);
}

TEST_F(BuilderUnit, TheSearchAwayFromACellAnswersTheFarthestFreeCell)
{
    CBuilder* builder = Builder("Engineer", 30, 30);
    CMoveable* foot = Unit("Foot", m_ally, 20, 20);
    EXPECT_EQ(builder->FindWorkCell(foot), 21);
    EXPECT_EQ(CBuilder::GetWorkCellResult(), CShort3(21, 21, 0)) << "nearest to the builder";
    EXPECT_EQ(builder->FindWorkCellAwayFrom(foot, 25, 20, 0), 19) << "the column farthest from (25, 20)";
    const CShort3 away = CBuilder::GetWorkCellResult();
    EXPECT_NE(away.y, 20) << "the corners lie farther than the middle";
    // A cell held by a unit comes after every free one.
    CMoveable* blocker = Unit("Foot", m_ally, away.x, away.y);
    (void)blocker;
    builder->FindWorkCellAwayFrom(foot, 25, 20, 0);
    EXPECT_EQ(CBuilder::GetWorkCellResult().x, 19);
    EXPECT_NE(CBuilder::GetWorkCellResult(), away);
    // Without a present target: the builder's own cell, answer 0 from the search.
    EXPECT_EQ(builder->FindWorkCell(nullptr), 30);
    EXPECT_EQ(CBuilder::GetWorkCellFound(), 0);
}

TEST_F(BuilderUnit, TheSavedFormKeepsTheWork)
{
    CBuilder* builder = Builder("Engineer", 20, 20);
    CMoveable* foot = Unit("Foot", m_owner, 21, 20);
    builder->Repair(foot);
    ASSERT_GE(StepUntil(builder, CBuilder::StateRepairLoop), 0);
    builder->StepState();
    builder->SetWorkCell(21, 19, 0);
    // Saved without the sides (their own saved form is not under test here).
    builder->SetPlayer(nullptr);
    foot->SetPlayer(nullptr);
    const std::vector<uint8_t> bytes = SaveObject(builder);
    if (const char* folder = std::getenv("TARNHELVE_UNIT_SEEDS"))
    {
        // A seed of the unit-load fuzz target: a builder in its repair loop with its target.
        if (FILE* file = std::fopen((std::string(folder) + "/builder_repairing").c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    auto* loaded = dynamic_cast<CBuilder*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWorkMode(), CBuilder::WorkModeRepair);
    EXPECT_EQ(loaded->GetWorkCountdown(), builder->GetWorkCountdown());
    EXPECT_EQ(loaded->GetAnimTicksLeft(), builder->GetAnimTicksLeft());
    EXPECT_EQ(loaded->GetWorkCell(), CShort3(21, 19, 0));
    EXPECT_EQ(loaded->GetWorkTargetCell(), CShort3(21, 20, 0));
    ASSERT_NE(loaded->GetBuilderWorkTarget(), nullptr);
    EXPECT_EQ(SaveObject(loaded).size(), bytes.size());
    CGeneric* target = loaded->GetBuilderWorkTarget();
    target->AddRef();
    for (int32_t n = loaded->GetRefCount(); n > 0; --n)
        loaded->Release();
    for (int32_t n = target->GetRefCount(); n > 0; --n)
        target->Release();
}

// The built-in script's work that waits for the walk keeps its target across a save by the object, not by the handle
// it had in the saving game: the loaded builder's script names the loaded target.
TEST_F(BuilderUnit, TheBuiltInScriptsWaitingWorkKeepsItsTargetInTheSavedForm)
{
    RegisterDefaultUnitScripts();
    CBuilder* builder = Builder("Engineer", 20, 20);
    ASSERT_EQ(builder->AttachScriptById(DefaultUnitScriptId(0, 2)), 1);
    CMoveable* foot = Unit("Foot", m_owner, 21, 20, 90);
    CScriptHandles& handles = CScriptHandles::Global();
    const auto handle = static_cast<int32_t>(handles.HandleOf(foot));
    ASSERT_EQ(builder->GetScriptInstance()->CallCommand1(100, handle), 1);
    constexpr int32_t pendingWord = 4;
    constexpr int32_t targetWord = 5;
    ASSERT_EQ(unitscript::ReadWord(*builder->GetScriptInstance(), pendingWord), 1) << "a repair waits";
    ASSERT_EQ(unitscript::ReadWord(*builder->GetScriptInstance(), targetWord), handle);
    builder->SetPlayer(nullptr);
    foot->SetPlayer(nullptr);
    const std::vector<uint8_t> bytes = SaveObject(builder);
    EXPECT_EQ(unitscript::ReadWord(*builder->GetScriptInstance(), targetWord), handle) << "saving keeps the handle";

    auto* loaded = dynamic_cast<CBuilder*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetScriptInstance(), nullptr);
    EXPECT_EQ(unitscript::ReadWord(*loaded->GetScriptInstance(), pendingWord), 1);
    CGeneric* target = unitscript::ObjectOf(unitscript::ReadWord(*loaded->GetScriptInstance(), targetWord));
    ASSERT_NE(target, nullptr);
    EXPECT_NE(target, foot) << "the handle of the saving game names the old object";
    EXPECT_EQ(target->GetPosition(), foot->GetPosition());
    EXPECT_EQ(SaveObject(loaded), SaveObject(builder)) << "the saved form holds no handle";
    target->AddRef();
    for (int32_t n = loaded->GetRefCount(); n > 0; --n)
        loaded->Release();
    for (int32_t n = target->GetRefCount(); n > 0; --n)
        target->Release();
    builder->ResetOrders();
    builder->SetCommandTarget(nullptr);
    UnregisterDefaultUnitScripts();
}

TEST_F(BuilderUnit, DefaultActionsAndCommandsFollowTheCapabilities)
{
    CBuilder* all = Builder("Engineer", 20, 20);
    CBuilder* mender = Builder("Mender", 22, 20);
    CTargetTable full;
    all->FillTargetTable(full);
    CTargetTable some;
    mender->FillTargetTable(some);
    struct Entry
    {
        int32_t entry, all, mender;
    };
    for (const Entry& e : std::vector<Entry>{{10, 9, 9}, {11, 9, 0}, {22, 9, 0}, {52, 9, 0}, {12, 10, 0},
                                             {17, 10, 0}, {40, 10, 0}, {41, 11, 0}, {43, 11, 0}, {42, 10, 0}})
    {
        EXPECT_EQ(full.Get(e.entry - 1), e.all) << e.entry;
        if (e.mender != 0)
            EXPECT_EQ(some.Get(e.entry - 1), e.mender) << e.entry;
        else
            EXPECT_NE(some.Get(e.entry - 1), 9) << e.entry;
    }
    int32_t disabled = 0;
    EXPECT_EQ(mender->IsCommandAvailable(101, disabled), 0);
}

TEST_F(BuilderUnit, ScriptNativesReachTheBuilderAndAnswer0ForOtherClasses)
{
    BindScriptNatives();
    CBuilder* builder = Builder("Engineer", 20, 20);
    CMoveable* foot = Unit("Foot", m_ally, 21, 20);
    CMoveable* enemy = Unit("Foot", m_enemy, 19, 20);
    CHarvester* carter = Put(new CHarvester(), "Carter", m_owner, 25, 25);
    builder->FindWorkCell(foot);
    const CShort3 near = CBuilder::GetWorkCellResult();
    builder->FindWorkCellAwayFrom(foot, 24, 20, 0);
    const CShort3 far = CBuilder::GetWorkCellResult();
    CScriptHandles& handles = CScriptHandles::Global();
    const uint32_t self = handles.HandleOf(builder);
    const uint32_t harvester = handles.HandleOf(carter);
    const uint32_t target = handles.HandleOf(foot);
    const uint32_t hostile = handles.HandleOf(enemy);
    CGuestMemory memory{0x02000000};
    CNativeTable& table = CNativeTable::Instance();
    const auto call = [&](const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        const int32_t index = table.Find("Class3", name, parameters, 0);
        EXPECT_GE(index, 0) << name;
        if (index < 0 || table.Get(index)->thunk == nullptr)
            return uint32_t{0xDEAD};
        return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory});
    };
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments; // after the object
        uint32_t answer;
    };
    const std::vector<Case> cases = {
        {"HasTypeBit0", "", {}, 0x01},
        {"HasTypeBit1", "", {}, 0x02},
        {"HasTypeBit2", "", {}, 0x04},
        {"HasTypeBit3", "", {}, 0x08},
        {"HasTypeBit4", "", {}, 0x10},
        {"HasTypeBit5", "", {}, 0x20},
        {"HasTypeBit6", "", {}, 0x40},
        {"HasTypeBit7", "", {}, 0x80},
        {"CanRepairObject", "ScriptGameObject", {target}, 1},
        {"CanWorkOnHostileObject", "ScriptGameObject", {hostile}, 0x10},
        {"CanWorkOnHostileBuilding", "ScriptGameObject", {hostile}, 0},
        {"IsNextToObject", "ScriptGameObject", {target}, 1},
        {"IsPointNextToObject", "ScriptGameObject,int,int,int", {target, 23, 20, 0}, 0},
        {"QueryPlaceNearObject", "ScriptGameObject", {target}, static_cast<uint32_t>(near.x)},
        {"GetPlaceY", "ScriptGameObject", {target}, static_cast<uint32_t>(near.y)},
        {"GetPlaceZ", "ScriptGameObject", {target}, 0},
        {"QueryPlaceNearObjectFrom", "ScriptGameObject,int,int,int", {target, 24, 20, 0}, static_cast<uint32_t>(far.x)},
        {"GetPlaceYFrom", "ScriptGameObject,int,int,int", {target, 0, 0, 0}, static_cast<uint32_t>(far.y)},
        {"GetPlaceZFrom", "ScriptGameObject,int,int,int", {target, 0, 0, 0}, 0},
        {"IsInMode1State", "", {}, 0},
        {"IsInMode2State", "", {}, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> arguments{self};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(call(c.name, c.parameters, arguments), c.answer) << c.name;
        arguments[0] = harvester;
        EXPECT_EQ(call(c.name, c.parameters, arguments), 0u) << c.name << " on a harvester";
        arguments[0] = 0;
        EXPECT_EQ(call(c.name, c.parameters, arguments), 0u) << c.name << " without object";
    }
    for (const auto& [name, parameters] : std::vector<std::pair<const char*, const char*>>{
             {"StartOrder31", "ScriptGameObject"},
             {"StartOrder32", "ScriptGameObject"},
             {"SetWorkTarget", "ScriptGameObject"},
             {"SetWorkPoint", "int,int,int"}})
    {
        const int32_t index = table.Find("Class3", name, parameters, 0);
        ASSERT_GE(index, 0) << name;
        EXPECT_NE(table.Get(index)->thunk, nullptr) << name << " is bound";
    }
    call("SetWorkTarget", "ScriptGameObject", {self, target});
    EXPECT_EQ(builder->GetCommandTarget(), foot);
    EXPECT_EQ(builder->IsWorkCellReserved(), 1);
    call("SetWorkPoint", "int,int,int", {self, 22, 21, 0});
    EXPECT_EQ(builder->GetWorkCell(), CShort3(22, 21, 0));
    call("SetWorkPoint", "int,int,int", {harvester, 1, 1, 0});
    call("StartOrder31", "ScriptGameObject", {harvester, target});
    EXPECT_EQ(carter->GetState(), 0);
    call("StartOrder31", "ScriptGameObject", {self, target});
    EXPECT_EQ(call("IsInMode1State", "", {self}), 1u);
    builder->ResetOrders();
    StepUntil(builder, 0);
    call("StartOrder32", "ScriptGameObject", {self, hostile});
    EXPECT_EQ(call("IsInMode2State", "", {self}), 1u);
    builder->ResetOrders();
    builder->SetCommandTarget(nullptr);
}

// The built-in builder script: command 100 on a target in reach repairs it (one out of reach is walked to first, which
// this map without routes cannot show); command 106 answers 0 when its target is gone; an idle builder finds a
// damaged building of its side nearby by itself.
TEST_F(BuilderUnit, TheBuiltInScriptWalksToTheTargetAndRepairsIt)
{
    RegisterDefaultUnitScripts();
    CBuilder* builder = Builder("Engineer", 20, 20);
    ASSERT_EQ(builder->AttachScriptById(DefaultUnitScriptId(0, 2)), 1);
    CScriptInstance* script = builder->GetScriptInstance();
    ASSERT_NE(script, nullptr);
    CMoveable* foot = Unit("Foot", m_ally, 21, 20, 90);
    const auto handle = static_cast<int32_t>(CScriptHandles::Global().HandleOf(foot));
    EXPECT_EQ(script->CallCommand1(106, 0), 0) << "no target";
    EXPECT_EQ(script->CallCommand1(100, handle), 1);
    int32_t repairedAt = -1;
    for (int32_t tick = 0; tick < 400 && repairedAt < 0; ++tick)
    {
        CGame::SetGameTick(1000 + tick);
        builder->Step(1);
        if (foot->GetHitPoints() > 90)
            repairedAt = tick;
    }
    EXPECT_GE(repairedAt, 0) << "state " << builder->GetState();
    EXPECT_EQ(builder->IsInReach(foot), 1);

    // Idle, it looks for a damaged building of its side within 8 cells.
    CBuilding* hall = Damaged(new CBuilding(), "Hall", m_owner, 19, 19, 50);
    m_owner->OnBuildingCreated(hall, 0, 1);
    int32_t hallRepairedAt = -1;
    for (int32_t tick = 0; tick < 600 && hallRepairedAt < 0; ++tick)
    {
        CGame::SetGameTick(2000 + tick);
        builder->Step(1);
        if (hall->GetHitPoints() > 50)
            hallRepairedAt = tick;
    }
    EXPECT_GE(hallRepairedAt, 0) << "state " << builder->GetState();
    builder->ResetOrders();
    builder->SetCommandTarget(nullptr);
    UnregisterDefaultUnitScripts();
}
