// Units take orders: the state machine's step, the start of pending orders, the order operations, chained moves
// that set off together, the tower slot and the built-in unit script's commands.
#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "objects/units/HookPointCache.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

// "Poses": animation 0 stands at frame 1; 32/33 camouflage 20-21/22-23; 34 lie down 10-11, 35 sleeping 12-13,
// 36 waking 14-15; 75 (special animation 1) 30-32.
constexpr const char* kOrderUnitTypes = R"(
category type 5
record "Sleeper" size 135 @0 0x300111 @1 "Long" @23 100 @60 2 @92 0x30 @99 1 1 1 1 1 1 @109 "Poses"
record "Spinner" size 135 @0 0x300111 @1 "Long" @23 100 @97 2 @99 1 1 1 1 1 1 @109 "Poses"
record "SmallSpinner" size 135 @0 0x300111 @1 "M1" @23 100 @97 2 @99 1 1 1 1 1 1 @109 "Poses"
record "Flyer" size 135 @0 0x300111 @1 "Long" @23 100 @31 3 @99 1 1 1 1 1 1 @109 "Poses"
record "Target" size 92 @0 0x111 @1 "M1" @23 100
record "Climber" size 135 @0 0x300111 @1 "M1" @23 100 @92 0x4 @99 1 1 1 1 1 1 @109 "Poses"
record "Watchtower" size 125 @0 0x10111 @1 "Door" @23 100 @92 5
record "Poses" size 260 @19 1 @20 1 @83 20 @84 21 @85 22 @86 23 @87 10 @88 11 @89 12 @90 13 @91 14 @92 15 @169 30 @170 32
)";

std::vector<std::pair<int, int32_t>>& OrderDraws()
{
    static std::vector<std::pair<int, int32_t>> draws;
    return draws;
}

void RecordOrderDraw(int stream, int32_t tag, int32_t)
{
    OrderDraws().emplace_back(stream, tag);
}

int32_t CountOrderDraws(int stream, int32_t tag)
{
    int32_t count = 0;
    for (const auto& [s, t] : OrderDraws())
        count += s == stream && t == tag ? 1 : 0;
    return count;
}

} // namespace

class UnitOrders : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        m_meshes.Register(Mesh("Long", {40, 1, 1, 1}));
        partest::LoadText(kOrderUnitTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        AddWorld(0);
        m_owner = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        OrderDraws().clear();
        SetRandomTraceHook(&RecordOrderDraw);
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        for (CMoveable* unit : m_units)
        {
            if (CPlayer* owner = unit->GetPlayer(); owner != nullptr && (unit->m_dwMoveFlags & Listed) != 0)
                owner->OnUnitDestroyed(unit, 1);
            unit->ReleaseHeld(0);
            unit->Release();
        }
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ObjectFixture::TearDown();
    }

    // A unit of the type owned by the test's player, entered in its unit list.
    CMoveable* Make(const char* type)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), m_owner, 1, 0));
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr)
            return nullptr;
        m_owner->OnUnitCreated(unit, 1, nullptr);
        unit->m_dwMoveFlags |= Listed;
        m_units.push_back(unit);
        return unit;
    }

    static CCommand* Move(int32_t x, int32_t y, uint16_t sequence)
    {
        auto* command = new CCommand(7);
        command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
        command->m_wSequence = sequence;
        return command;
    }

    // Gives the unit a list of commands that runs while it is recorded.
    static void GiveList(CMoveable* unit, std::initializer_list<CCommand*> commands)
    {
        CCommand begin(329);
        unit->SetCommand(&begin, 0, 0, 0);
        for (CCommand* command : commands)
        {
            unit->SetCommand(command, 0, 0, 0);
            command->Release();
        }
    }

    // A pending order of the kind that no state starts at once: given while the unit is on its way.
    static void LeavePending(CMoveable* unit, void (*give)(CMoveable*))
    {
        unit->m_dwMoveFlags |= CMoveable::MoveOnItsWay;
        give(unit);
        unit->m_dwMoveFlags &= ~CMoveable::MoveOnItsWay;
    }

    static constexpr uint32_t Listed = CMoveable::MoveRegistered;
    CPlayer* m_owner = nullptr;
    std::vector<CMoveable*> m_units;
};

TEST_F(UnitOrders, AMoveGivenToASleepingUnitWakesItAndStartsInTheCallThatMakesItIdle)
{
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    unit->StartSleep();
    EXPECT_EQ(unit->GetState(), CMoveable::StateLyingDown);
    EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveAsleep, 0u);
    unit->StepState(); // 10 -> 11
    unit->StepState(); // lies down: one draw, asleep
    EXPECT_EQ(unit->GetState(), CMoveable::StateAsleep);
    EXPECT_EQ(CountOrderDraws(3, 8352), 1);
    EXPECT_EQ(unit->GetAnimFrame(0), 12);

    unit->MoveTo(9, 7, 0);
    EXPECT_EQ(unit->GetState(), CMoveable::StateAsleep);
    EXPECT_EQ(unit->GetPendingOrderKind(), 2);
    unit->StepState(); // 12 -> 13
    unit->StepState(); // the sleep animation ends: the order interrupts it
    EXPECT_EQ(unit->GetState(), CMoveable::StateWaking);
    EXPECT_EQ(unit->GetAnimFrame(0), 14);
    unit->StepState(); // 14 -> 15
    EXPECT_EQ(unit->GetState(), CMoveable::StateWaking);
    unit->StepState(); // awake, idle, and the move starts in the same call
    EXPECT_EQ(unit->GetState(), CMoveable::StateMove);
    EXPECT_EQ(unit->HasPendingOrder(), 0);
    EXPECT_EQ(unit->m_destX, 9);
    EXPECT_EQ(unit->m_destY, 7);
    EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveAsleep, 0u);
}

TEST_F(UnitOrders, ASleepingUnitRepeatsItsAnimationWithOneDrawPerRound)
{
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    unit->StartSleep();
    unit->StepState();
    unit->StepState();
    ASSERT_EQ(unit->GetState(), CMoveable::StateAsleep);
    for (int32_t tick = 0; tick < 6; ++tick)
        unit->StepState();
    EXPECT_EQ(unit->GetState(), CMoveable::StateAsleep);
    EXPECT_EQ(CountOrderDraws(3, 8375), 3);
    EXPECT_EQ(static_cast<int32_t>(OrderDraws().size()), 4);
}

TEST_F(UnitOrders, NextPhaseOrderMovesOnlyTheAimingState)
{
    for (int32_t state :
         std::initializer_list<int32_t>{CMoveable::StateAttackAim, CMoveable::StateAttackFirst,
                                        CMoveable::StateAttackReload, CMoveable::StateIdle, CMoveable::StateMove})
    {
        CMoveable* unit = Make("Sleeper");
        ASSERT_NE(unit, nullptr);
        unit->SetStateQuiet(CMoveable::StateAttackReload);
        LeavePending(unit, [](CMoveable* u) { u->AttackNextPhase(); });
        ASSERT_EQ(unit->GetPendingOrderKind(), 22) << state;
        unit->SetState(state);
        EXPECT_EQ(unit->GetState(), state == CMoveable::StateAttackAim ? CMoveable::StateAttackFire : state) << state;
        EXPECT_EQ(unit->HasPendingOrder(), 0) << state;
    }
    // Given at once while aiming.
    CMoveable* unit = Make("Sleeper");
    unit->SetStateQuiet(CMoveable::StateAttackAim);
    unit->AttackNextPhase();
    EXPECT_EQ(unit->GetState(), CMoveable::StateAttackFire);
    EXPECT_EQ(unit->HasPendingOrder(), 0);
}

TEST_F(UnitOrders, AnAttackOnThePresentTargetGoesOn)
{
    CMoveable* unit = Make("Sleeper");
    CGeneric* target = CreateObjectOfType(FindRecordByName("Target"));
    CGeneric* weapon = CreateObjectOfType(FindRecordByName("Target"));
    ASSERT_TRUE(unit != nullptr && target != nullptr && weapon != nullptr);
    target->AddRef();
    unit->attackTarget = target;
    unit->targetIsObject = 1;
    unit->SetStateQuiet(CMoveable::StateAttackAim);

    // Without a conjured weapon the operation leaves nothing.
    unit->AttackObject(target, 3);
    EXPECT_EQ(unit->HasPendingOrder(), 0);
    // With one the order is left, but the attack is neither broken off nor restarted.
    weapon->AddRef();
    unit->magicWeapon = weapon;
    unit->AttackObject(target, 3);
    EXPECT_EQ(unit->GetPendingOrderKind(), 19);
    EXPECT_EQ(unit->GetState(), CMoveable::StateAttackAim);
    EXPECT_EQ(unit->attackTarget, target);
    // Another target breaks the attack off: the unit stands idle and takes the new order.
    CGeneric* other = CreateObjectOfType(FindRecordByName("Target"));
    unit->AttackObject(other, 3);
    EXPECT_EQ(unit->attackTarget, nullptr);
    EXPECT_EQ(unit->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(unit->HasPendingOrder(), 0);
    target->Release();
    weapon->Release();
    other->Release();
}

TEST_F(UnitOrders, LandingOrderLeavesAGroundUnitAsItIs)
{
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    unit->LandFlyer();
    EXPECT_EQ(unit->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(unit->HasPendingOrder(), 0);
    unit->SetStateQuiet(CMoveable::StateMove);
    LeavePending(unit, [](CMoveable* u) { u->LandFlyer(); });
    unit->SetState(CMoveable::StateMove);
    EXPECT_EQ(unit->GetState(), CMoveable::StateMove);
}

TEST_F(UnitOrders, SpinBandShowsItsFrameOnlyWhereTheMeshHasIt)
{
    CMoveable* big = Make("Spinner");
    CMoveable* small = Make("SmallSpinner");
    ASSERT_TRUE(big != nullptr && small != nullptr);
    for (CMoveable* unit : {big, small})
    {
        unit->m_wSpinRate = 100;
        unit->SetAnimFrame(0, 3);
        unit->StepState();
        EXPECT_EQ(unit->m_bySpinPhase, 16);
    }
    EXPECT_EQ(big->GetAnimFrame(0), 16);
    EXPECT_EQ(small->GetAnimFrame(0), 3);
}

TEST_F(UnitOrders, SubclassStatesAreLeftToTheSubclassAndTheScriptRests)
{
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    GiveList(unit, {Move(5, 5, 0)});
    unit->SetStateQuiet(CMoveable::FirstSubclassState);
    EXPECT_EQ(unit->StepState(), 0);
    // The whole step stops before the script and before the list's command is handed over.
    EXPECT_EQ(unit->Step(0), 0);
    EXPECT_NE(unit->GetCurrentCommand(), nullptr);
    EXPECT_EQ(unit->GetScriptCommand(), nullptr);
    unit->SetStateQuiet(CMoveable::StateIdle);
    EXPECT_EQ(unit->Step(0), 1);
    EXPECT_NE(unit->GetScriptCommand(), nullptr);
}

TEST_F(UnitOrders, SpecialAnimationRecordsItsStartOnTheGameStateClock)
{
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    unit->PlayAnimation(4, 0, 1, 5);
    EXPECT_EQ(unit->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(unit->HasPendingOrder(), 0);
    g_nGameTick = 100;
    unit->PlayAnimation(1, 0, 1, 5);
    EXPECT_EQ(unit->GetState(), CMoveable::StateTimedAnimation);
    // A single-player game without real-time readings: the tick's game time.
    EXPECT_EQ(unit->m_tAnimStart, uint64_t{100} * 1000 / g_nGameRate.load());
    EXPECT_EQ(unit->attackKind, 1);
    EXPECT_EQ(unit->attackPose, 1);
    EXPECT_EQ(unit->shotsLeft, 5);
    EXPECT_EQ(unit->GetAnimFrame(0), 30);
}

TEST_F(UnitOrders, CamouflageInAndOut)
{
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    unit->StartCamouflage();
    EXPECT_EQ(unit->GetState(), CMoveable::StateCamouflaging);
    EXPECT_NE(unit->IsCamouflaged(), 0);
    unit->StepState();
    unit->StepState();
    EXPECT_EQ(unit->GetState(), CMoveable::StateIdle);
    // Not while camouflaged: it would not sleep.
    EXPECT_EQ(unit->CanSleep(), 0);
    unit->EndCamouflage();
    EXPECT_EQ(unit->GetState(), CMoveable::StateUncamouflaging);
    unit->StepState();
    unit->StepState();
    EXPECT_EQ(unit->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(unit->IsCamouflaged(), 0);
    EXPECT_EQ(unit->CanSleep(), 1);
}

TEST_F(UnitOrders, FacingRoundsToTheEightMainDirections)
{
    const std::pair<int32_t, int32_t> cases[] = {{14, 0}, {15, 32}, {250, 0}, {64, 64}, {47, 64}, {46, 32}};
    for (const auto& [facing, rounded] : cases)
    {
        EXPECT_EQ(CMoveable::RoundFacing(facing), rounded) << facing;
        CMoveable* unit = Make("Sleeper");
        unit->SetStateQuiet(CMoveable::StatePlayToEnd);
        unit->MoveToFacing(4, 4, 0, facing);
        EXPECT_EQ(unit->GetPendingOrderKind(), 36) << facing;
        EXPECT_EQ(unit->GetPendingOrder().wParam, rounded) << facing;
    }
}

TEST_F(UnitOrders, MoveWaitsWhileBusyStartsWhenIdleAndRetargetsAWalk)
{
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    unit->SetStateQuiet(CMoveable::StatePlayToEnd);
    unit->MoveTo(6, 8, 0);
    EXPECT_EQ(unit->GetPendingOrderKind(), 2);
    EXPECT_EQ(unit->GetState(), CMoveable::StatePlayToEnd);

    CMoveable* idle = Make("Sleeper");
    idle->MoveTo(6, 8, 0);
    EXPECT_EQ(idle->GetState(), CMoveable::StateMove);
    EXPECT_EQ(idle->HasPendingOrder(), 0);

    CMoveable* walking = Make("Sleeper");
    walking->SetStateQuiet(CMoveable::StateMove);
    walking->m_dwMoveFlags |= CMoveable::MoveOnItsWay;
    walking->MoveTo(11, 12, 0);
    EXPECT_EQ(walking->HasPendingOrder(), 0);
    EXPECT_EQ(walking->m_destX, 11);
    EXPECT_EQ(walking->m_destY, 12);
    EXPECT_EQ(walking->GetState(), CMoveable::StateMove);

    // Points off the play area or on a level above 1, and null objects, do nothing.
    CMoveable* busy = Make("Sleeper");
    busy->SetStateQuiet(CMoveable::StatePlayToEnd);
    busy->MoveTo(200, 5, 0);
    busy->MoveTo(-1, 5, 0);
    busy->MoveTo(5, 5, 2);
    busy->AttackPoint(70, 5, 0, 1);
    busy->MoveToObject(nullptr);
    busy->AttackObject(nullptr, 1);
    busy->ChangeFlightBand(3);
    EXPECT_EQ(busy->HasPendingOrder(), 0);
}

TEST_F(UnitOrders, FlyersMoveAtTheLevelOfTheirOrder)
{
    using Give = void (CMoveable::*)(int32_t, int32_t, int32_t);
    const std::pair<Give, uint32_t> cases[] = {
        {&CMoveable::MoveTo, 2}, {&CMoveable::MoveToC, 1}, {&CMoveable::MoveToG, 3}, {&CMoveable::MoveToH, 3}};
    for (bool walking : {false, true})
    {
        for (const auto& [give, level] : cases)
        {
            CMoveable* unit = Make("Flyer");
            ASSERT_NE(unit, nullptr);
            ASSERT_TRUE(unit->IsFlyer());
            if (walking)
                unit->m_dwMoveFlags |= CMoveable::MoveOnItsWay;
            (unit->*give)(5, 6, 0);
            EXPECT_EQ(unit->GetState(), CMoveable::StateMove);
            EXPECT_EQ((unit->m_dwDestFlags >> 28) & 3, level) << walking;
        }
    }
    // With its flight off a flyer moves like a ground unit, and takes no band change.
    CMoveable* grounded = Make("Flyer");
    grounded->m_dwMoveFlags |= CMoveable::MoveFlightOff;
    grounded->MoveToG(5, 6, 0);
    EXPECT_EQ(grounded->m_dwDestFlags >> 28, 0u);
    grounded->SetStateQuiet(CMoveable::StatePlayToEnd);
    grounded->ChangeFlightBand(3);
    EXPECT_EQ(grounded->HasPendingOrder(), 0);
}

TEST_F(UnitOrders, ChainedMoveSetsOffTogether)
{
    CMoveable* first = Make("Sleeper");
    CMoveable* second = Make("Sleeper");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    ASSERT_NE(first->GetScript(), nullptr);
    GiveList(first, {Move(5, 5, 9), Move(8, 8, 9)});
    GiveList(second, {Move(6, 5, 9), Move(9, 8, 9)});
    CCommand* firstLeg2 = first->GetCommandList()[1];
    CCommand* secondLeg2 = second->GetCommandList()[1];

    // Tick 1: both take their first leg.
    first->Step(0);
    second->Step(0);
    EXPECT_EQ(first->GetState(), CMoveable::StateMove);
    EXPECT_EQ(first->m_wRouteGroup, 9);
    // Tick 2: the first arrives and waits without a command.
    first->Step(0);
    EXPECT_NE(first->m_dwMoveFlags & CMoveable::MoveGroupWait, 0u);
    EXPECT_EQ(first->m_wGroupWaitSeq, 9);
    EXPECT_EQ(first->GetScriptCommand(), nullptr);
    EXPECT_EQ(first->GetCurrentCommand(), nullptr);
    first->Step(0);
    EXPECT_NE(first->m_dwMoveFlags & CMoveable::MoveGroupWait, 0u);
    // The second arrives: both are released in the same call.
    second->Step(0);
    for (CMoveable* unit : {first, second})
    {
        EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveGroupWait, 0u);
        EXPECT_EQ(unit->m_wGroupWaitSeq, 0);
    }
    // The second hands its next leg to its script at the end of this step, the first at its next step.
    EXPECT_EQ(first->GetCurrentCommand(), firstLeg2);
    EXPECT_EQ(second->GetScriptCommand(), secondLeg2);
    EXPECT_EQ(second->m_destX, 9);
    first->Step(0);
    EXPECT_EQ(first->GetScriptCommand(), firstLeg2);
    EXPECT_EQ(first->m_destX, 8);
}

TEST_F(UnitOrders, OnlyAFreeUnitOnANumberedMoveWaits)
{
    // A move without a sequence number: the next leg follows at once.
    CMoveable* plain = Make("Sleeper");
    CMoveable* other = Make("Sleeper");
    ASSERT_TRUE(plain != nullptr && other != nullptr);
    GiveList(plain, {Move(5, 5, 0), Move(8, 8, 0)});
    GiveList(other, {Move(6, 6, 0), Move(9, 9, 0)});
    other->Step(0);
    plain->Step(0);
    plain->Step(0);
    EXPECT_EQ(plain->m_dwMoveFlags & CMoveable::MoveGroupWait, 0u);
    EXPECT_EQ(plain->GetScriptCommand(), plain->GetCommandList()[1]);

    // A unit whose list still had a command current when it finished never waits.
    CMoveable* held = Make("Sleeper");
    CMoveable* partner = Make("Sleeper");
    GiveList(held, {Move(5, 5, 4), Move(8, 8, 4)});
    GiveList(partner, {Move(6, 6, 4), Move(9, 9, 4)});
    partner->Step(0);
    ASSERT_EQ(partner->GetScriptCommand()->m_wSequence, 4);
    CCommand* leg1 = held->GetCommandList()[0];
    held->SetCommand(leg1);
    ASSERT_EQ(held->GetScriptCommand(), leg1);
    held->FinishCommand(0);
    EXPECT_EQ(held->m_dwMoveFlags & CMoveable::MoveGroupWait, 0u);
    EXPECT_EQ(held->GetCurrentCommand(), held->GetCommandList()[1]);

    // Any command that reaches the class entry ends a wait.
    CMoveable* waiter = Make("Sleeper");
    GiveList(waiter, {Move(5, 5, 4), Move(8, 8, 4)});
    waiter->Step(0);
    waiter->Step(0);
    ASSERT_NE(waiter->m_dwMoveFlags & CMoveable::MoveGroupWait, 0u);
    auto* stop = new CCommand(5);
    waiter->SetCommand(stop);
    stop->Release();
    EXPECT_EQ(waiter->m_dwMoveFlags & CMoveable::MoveGroupWait, 0u);
    EXPECT_EQ(waiter->m_wGroupWaitSeq, 0);
}

TEST_F(UnitOrders, DefaultScriptMovesAndFinishesTheCommandOnceIdle)
{
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    GiveList(unit, {Move(5, 6, 0), Move(8, 9, 0)});
    CCommand* leg1 = unit->GetCommandList()[0];
    CCommand* leg2 = unit->GetCommandList()[1];
    unit->Step(0);
    EXPECT_EQ(unit->GetState(), CMoveable::StateMove);
    EXPECT_EQ(unit->GetScriptCommand(), leg1);
    EXPECT_EQ(unit->m_destX, 5);
    EXPECT_EQ(unit->m_destY, 6);
    // The walk ends: the command is finished, the list moves on and its next command goes to the script.
    unit->Step(0);
    EXPECT_EQ(unit->GetScriptCommand(), leg2);
    EXPECT_EQ(unit->m_destX, 8);
    unit->Step(0);
    EXPECT_EQ(unit->GetScriptCommand(), nullptr);
    EXPECT_EQ(unit->GetCurrentCommand(), nullptr);
    EXPECT_EQ(unit->GetState(), CMoveable::StateIdle);

    // Turn, sleep and camouflage by their byte.
    CMoveable* sleeper = Make("Sleeper");
    auto* sleep = new CCommand(15);
    sleep->m_pos1 = CByte3(1, 0, 0);
    sleeper->SetCommand(sleep);
    EXPECT_EQ(sleeper->GetState(), CMoveable::StateLyingDown);
    EXPECT_EQ(sleeper->GetScriptCommand(), sleep);
    sleep->Release();
}

TEST_F(UnitOrders, TowerSlotTakesTheBuildingsCommands)
{
    CMoveable* unit = Make("Sleeper");
    CGeneric* target = CreateObjectOfType(FindRecordByName("Target"));
    ASSERT_TRUE(unit != nullptr && target != nullptr);
    unit->m_dwMoveFlags |= CMoveable::MoveTowerUnit;

    // An attack on the target already under attack changes nothing.
    target->AddRef();
    unit->attackTarget = target;
    unit->targetIsObject = 1;
    unit->SetStateQuiet(CMoveable::StateAttackFire);
    auto* attack = new CCommand(12);
    attack->SetTarget(target);
    unit->TowerSetCommand(attack);
    EXPECT_EQ(unit->towerAction, 0);
    EXPECT_EQ(unit->GetScriptCommand(), nullptr);
    // Out of the attack states it fills the slot.
    unit->SetStateQuiet(CMoveable::StateIdle);
    unit->TowerSetCommand(attack);
    EXPECT_EQ(unit->towerAction, 19);
    EXPECT_EQ(unit->towerActionTarget, target);
    EXPECT_EQ(unit->GetScriptCommand(), attack);
    // Stop overwrites it and drops the target.
    auto* stop = new CCommand(5);
    unit->TowerSetCommand(stop);
    stop->Release();
    EXPECT_EQ(unit->towerAction, 21);
    EXPECT_EQ(unit->towerActionTarget, nullptr);
    EXPECT_EQ(unit->RunTowerAction(), 1);
    EXPECT_EQ(unit->towerAction, 0);
    EXPECT_EQ(unit->RunTowerAction(), 0);
    // A target that is not on the map is discarded.
    unit->TowerSetCommand(attack);
    EXPECT_EQ(unit->RunTowerAction(), 0);
    EXPECT_EQ(unit->towerAction, 0);
    EXPECT_EQ(unit->towerActionTarget, nullptr);
    // Magic cannot be cast until the unit has a usable magic item.
    auto* cast = new CCommand(50);
    unit->TowerSetCommand(cast);
    cast->Release();
    EXPECT_EQ(unit->towerAction, 0);

    // While the tower's script runs, the unit's own attack orders write the slot.
    unit->towerScriptMode = 1;
    unit->AttackPoint(3, 4, 0, 2);
    EXPECT_EQ(unit->towerAction, 20);
    EXPECT_EQ(unit->towerActionPoint[0], 3);
    EXPECT_EQ(unit->towerActionNumber, 2);
    EXPECT_EQ(unit->HasPendingOrder(), 0);
    unit->StopAttack();
    EXPECT_EQ(unit->towerAction, 21);
    attack->Release();
    target->Release();
}

TEST_F(UnitOrders, IdleHeightChangeMovesTowardItsTargetAndEnds)
{
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    unit->m_dwMoveFlags |= CMoveable::MoveHeightChange;
    unit->m_stepTargetZ = 100;
    unit->m_stepDZ = -7;
    unit->m_wHeightTotal = 3;
    unit->m_wHeightTicks = 3;
    // 100 - 2 * -7 / 3 = 104 (truncated toward zero), then 100 - 1 * -7 / 3 = 102, then the target.
    for (int16_t z : {104, 102, 100})
    {
        unit->StepState();
        EXPECT_EQ(unit->GetPosition().z, z);
    }
    EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveHeightChange, 0u);
    // A change whose ticks already ran out only ends.
    unit->m_dwMoveFlags |= CMoveable::MoveHeightChange;
    unit->m_stepTargetZ = 50;
    unit->StepState();
    EXPECT_EQ(unit->GetPosition().z, 100);
    EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveHeightChange, 0u);

    // Under another state the change runs the same way, and ends at its target.
    unit->SetStateQuiet(CMoveable::StatePlayToEnd);
    unit->m_dwMoveFlags |= CMoveable::MoveHeightChange;
    unit->m_stepTargetZ = 40;
    unit->m_stepDZ = 9;
    unit->m_wHeightTotal = 2;
    unit->m_wHeightTicks = 2;
    unit->StepState();
    EXPECT_EQ(unit->GetPosition().z, 36);
    unit->StepState();
    EXPECT_EQ(unit->GetPosition().z, 40);
    EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveHeightChange, 0u);
}

TEST_F(UnitOrders, BusyStatesThatAnOrderEndsAtOnce)
{
    // Abilities, animations that end in idle and point actions stand the unit idle and start the order.
    for (int32_t state : {CMoveable::StateAbility, CMoveable::StateAnimationToIdle, CMoveable::StateActAtPoint,
                          CMoveable::StateActAtPoint3})
    {
        CMoveable* unit = Make("Sleeper");
        unit->SetStateQuiet(state);
        unit->MoveTo(7, 3, 0);
        EXPECT_EQ(unit->GetState(), CMoveable::StateMove) << state;
        EXPECT_EQ(unit->HasPendingOrder(), 0) << state;
    }
    // A waiting unit keeps its wait; a unit on its way keeps walking and retargets.
    CMoveable* waiting = Make("Sleeper");
    waiting->Wait(5);
    EXPECT_EQ(waiting->GetState(), CMoveable::StateWait);
    waiting->MoveTo(7, 3, 0);
    EXPECT_EQ(waiting->GetPendingOrderKind(), 2);
    for (int32_t tick = 0; tick < 6; ++tick)
        waiting->StepState();
    EXPECT_EQ(waiting->GetState(), CMoveable::StateMove);
    EXPECT_EQ(waiting->m_destX, 7);

    // Resetting the orders drops the pending one and lets every standing animation play again.
    CMoveable* reset = Make("Sleeper");
    reset->SetStateQuiet(CMoveable::StatePlayToEnd);
    reset->MoveTo(7, 3, 0);
    reset->m_walkVariants = 1;
    reset->ResetOrders();
    EXPECT_EQ(reset->HasPendingOrder(), 0);
    EXPECT_EQ(reset->m_walkVariants, 255);
}

TEST_F(UnitOrders, MoveToAnObjectGoesToItsCell)
{
    CMoveable* unit = Make("Sleeper");
    CGeneric* target = CreateObjectOfType(FindRecordByName("Target"));
    ASSERT_TRUE(unit != nullptr && target != nullptr);
    static_cast<CMapObject*>(target)->SetPositionRaw(CShort3(12 * 256 + 128, 9 * 256, 0));
    unit->SetStateQuiet(CMoveable::StatePlayToEnd);
    unit->MoveToObject(target);
    EXPECT_EQ(unit->GetPendingOrderKind(), 2);
    EXPECT_EQ(unit->GetPendingOrder().x, 12);
    EXPECT_EQ(unit->GetPendingOrder().y, 9);
    unit->SetState(CMoveable::StateIdle);
    EXPECT_EQ(unit->GetState(), CMoveable::StateMove);
    EXPECT_EQ(unit->m_destX, 12);
    target->Release();
}

// A tower the unit is told to enter is an entry goal: the unit heads for the tower's entry point (its mesh's entrance,
// two cells off the tower's cell at facing 0), not for its cell; without the enter command the tower is a plain goal.
TEST_F(UnitOrders, MoveToATowerItIsToldToEnterGoesToTheEntryPoint)
{
    CMeshInfo door = Mesh("Door", {1, 1, 1, 1});
    door.m_slots[CBuilding::SlotEntrance].position = CShort3(-512, 0, 0);
    m_meshes.Register(door);
    CMoveable* unit = Make("Climber");
    auto* tower = dynamic_cast<CBuilding*>(CreateGameObject(FindRecordByName("Watchtower"), m_owner, 1, 0));
    ASSERT_TRUE(unit != nullptr && tower != nullptr);
    tower->CMapObject::CreatePos(12, 9, 0, 0, 0, 0);
    tower->SetBuildingState(5);
    struct Case
    {
        bool toldToEnter;
        int32_t orderKind;
        int32_t x;
        int32_t y;
    };
    for (const Case& c : {Case{false, 2, 12, 9}, Case{true, 3, 12, 11}})
    {
        if (c.toldToEnter)
        {
            auto* command = new CCommand(14);
            command->SetTarget(tower);
            unit->SetCurrentCommand(command);
            command->Release();
        }
        unit->SetStateQuiet(CMoveable::StatePlayToEnd);
        unit->MoveToObject(tower);
        EXPECT_EQ(unit->GetPendingOrderKind(), c.orderKind) << c.toldToEnter;
        EXPECT_EQ(unit->GetPendingOrder().x, c.x) << c.toldToEnter;
        EXPECT_EQ(unit->GetPendingOrder().y, c.y) << c.toldToEnter;
    }
    tower->UnregisterNet(0);
    tower->Release();
}

TEST_F(UnitOrders, TowerGivesAnAllyOneShotAndItsOwnPickUnlimitedShots)
{
    CPlayer* ally = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    CPlayer* enemy = AddPlayer(2, CGamePlayer::ControlHuman, 0);
    m_owner->SetAllianceMask(static_cast<uint16_t>(m_owner->GetIff() | ally->GetIff()));
    CMoveable* unit = Make("Sleeper");
    ASSERT_NE(unit, nullptr);
    unit->m_dwMoveFlags |= CMoveable::MoveTowerUnit;
    struct Case
    {
        CPlayer* owner;
        bool ownPick;
        int32_t shots;
        uint8_t allies;
    };
    const Case cases[] = {{ally, false, 1, 1}, {ally, true, -1, 0}, {enemy, false, -1, 0}};
    for (const Case& c : cases)
    {
        auto* target = static_cast<CMapObject*>(CreateObjectOfType(FindRecordByName("Target")));
        ASSERT_TRUE(target != nullptr && target->SetPlayer(c.owner));
        target->SetPosition(CShort3(5 * 256, 5 * 256, 0), CByte3(), CMapObject::PositionEnter);
        ASSERT_TRUE(target->IsPlaced());
        if (c.ownPick)
        {
            unit->towerScriptMode = 1;
            unit->AttackObject(target, 7);
            unit->towerScriptMode = 0;
            unit->towerAutoAction = 1;
        }
        else
        {
            auto* attack = new CCommand(12);
            attack->SetTarget(target);
            unit->TowerSetCommand(attack);
            attack->Release();
        }
        ASSERT_EQ(unit->towerAction, 19);
        unit->RunTowerAction();
        EXPECT_EQ(unit->shotsLeft, c.shots) << c.ownPick;
        EXPECT_EQ(unit->attackAllies, c.allies) << c.ownPick;
        EXPECT_EQ(unit->towerAction, 0);
        EXPECT_EQ(unit->towerActionTarget, nullptr);
        unit->SetCurrentCommand(nullptr);
        target->SetPosition(target->GetPosition(), CByte3(), CMapObject::PositionLeave);
        target->Release();
    }
}

TEST_F(UnitOrders, DefaultScriptAnswersAnAttackAndLooksRoundWhileIdle)
{
    // The tower's script mode makes the attack orders visible in the tower slot.
    CMoveable* unit = Make("Sleeper");
    CGeneric* attacker = CreateObjectOfType(FindRecordByName("Target"));
    ASSERT_TRUE(unit != nullptr && attacker != nullptr);
    unit->towerScriptMode = 1;
    const auto handle = static_cast<int32_t>(CScriptHandles::Global().HandleOf(attacker));
    unit->CallScriptEvent1(0, handle);
    EXPECT_EQ(unit->towerAction, 19);
    EXPECT_EQ(unit->towerActionTarget, attacker);
    // Not while a command runs.
    unit->StopAttack();
    unit->SetStateQuiet(CMoveable::StatePlayToEnd);
    unit->CallScriptEvent1(0, handle);
    EXPECT_EQ(unit->towerAction, 21);
    unit->SetStateQuiet(CMoveable::StateIdle);

    // Facing at once: a unit off the map takes it as its facing and its turn target.
    unit->SetFacingDirect(96);
    EXPECT_EQ(unit->GetDirection().x, 96);
    EXPECT_EQ(unit->m_targetFacing, 96);
    attacker->Release();
}

TEST_F(UnitOrders, DefaultScriptLooksRoundEveryTwentyTicksWhileIdle)
{
    CPlayer* enemy = AddPlayer(2, CGamePlayer::ControlHuman, 0);
    CMoveable* unit = Make("Sleeper");
    auto* foe = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Sleeper"), enemy, 1, 0));
    ASSERT_TRUE(unit != nullptr && foe != nullptr);
    unit->CreatePos(20, 20, 0, 0, 0, 0);
    foe->CreatePos(22, 20, 0, 0, 0, 0);
    foe->SetPlayerMask(static_cast<uint16_t>(foe->GetPlayerMask() | m_owner->GetIff()));
    ASSERT_TRUE(unit->IsPlaced() && foe->IsPlaced());
    unit->towerScriptMode = 1;
    unit->Step(0);
    EXPECT_EQ(unit->towerAction, 19);
    EXPECT_EQ(unit->towerActionTarget, foe);
    unit->StopAttack();
    for (int32_t tick = 1; tick < 20; ++tick)
        unit->Step(0);
    EXPECT_EQ(unit->towerAction, 21);
    unit->Step(0);
    EXPECT_EQ(unit->towerAction, 19);
    unit->towerScriptMode = 0;
    unit->StopAttack();
    unit->UnregisterNet(0);
    foe->UnregisterNet(0);
    foe->ReleaseHeld(0);
    foe->Release();
}
