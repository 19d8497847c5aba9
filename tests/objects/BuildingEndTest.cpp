// Buildings' countdowns, collapse, switching, lights and wall connections and the end of their life; the unit on a
// tower looking round, turning and staying still while its tower is lowered; command 14 and idle encounters.
#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "core/MathTables.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/effects/CSmoke.h"
#include "objects/units/CMoveable.h"
#include "objects/units/HookPointCache.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ActiveTestSupport.h"
#include "tests/support/FuzzSeeds.h"

#include <algorithm>
#include <string>
#include <vector>

namespace buildingendtest
{

// Drives buildings and units tick by tick on a small test world and checks the state left after
// each step. The text below defines the object types; SetUp loads it after registering the meshes
// its records name, then creates one human player who owns what the tests build. Place and
// MakeUnit create objects from a record name and list them in m_made, which TearDown empties. The
// tests call Step, StepKind or TowerStep themselves, so a tick passes just when a loop asks for
// it. Receiver and NotingBuilding record calls that would otherwise leave no direct trace.
constexpr const char* kTypes = R"(
category type 5
record "Hall" size 125 @0 0x10111 @1 "Hall" @23 200 @92 1 @93 3
record "Keep" size 125 @0 0x10111 @1 "Hall" @19 "Crumble" @21 "Ruin" @23 200 @92 1
record "LampHall" size 125 @0 0x10111 @1 "LampMesh" @23 200 @36 5 @92 1 @93 4 @97 "Lamp" @102 "Lamp"
record "Segment" size 125 @0 0x10111 @1 "Seg" @23 100 @92 6 @94 0x4010 @99 1
record "Tower" size 125 @0 0x10111 @1 "Lift" @23 100 @92 5
record "Trooper" size 135 @0 0x300111 @1 "M1" @13 30 @14 10 @23 100 @30 2 @94 "Hall" @109 "Anim"
record "Climber" size 135 @0 0x300111 @1 "M1" @13 30 @14 4 @23 100 @30 4 @92 4 @99 4 4 4 4 4 4 4 @109 "Anim" @129 4
record "Lamplighter" size 135 @0 0x300111 @1 "M1" @13 30 @14 10 @23 100 @30 2 @94 "LampHall" @109 "Anim"
record "Anim" size 195 @0 0 @1 0
record "Crumble" size 70 @0 0x10002 @67 1 @68 5 @69 4
record "Topple" size 70 @0 0x10002 @67 1 @68 3 @69 0
record "Tumbledown" size 125 @0 0x10111 @1 "Hall" @19 "Topple" @21 "Ruin" @23 200 @92 1
record "Ruin" size 50 @0 0x211 @1 "One" @23 10
record "FuzzBuilding" size 125 @0 0x10111 @1 "Seg" @23 100 @92 6 @94 0x4010 @99 1
record "FuzzSmoke" size 46 @0 0x80411 @1 "One" @37 4 4 4 @40 2 @41 4 20 4 @44 1 @45 64
record "Glider" size 135 @0 0x300111 @1 "M1" @13 30 @14 10 @23 100 @31 3 @99 4 4 4 4 4 4 4 @109 "Anim"
record "Guard" size 135 @0 0x300111 @1 "M1" @13 30 @14 10 @23 100 @99 4 4 4 4 4 4 4 @109 "Anim"
record "Lamp" size 46 @0 0x80411 @1 "One" @37 4 4 4 @40 2 @41 4 20 4 @44 1 @45 64
)";

// A unit that notes the commands handed to it as a side hands them (with the acknowledgement flags).
class Receiver : public CMoveable
{
public:
    using CMoveable::SetCommand;
    // Notes the command and stops there: the base class is not called, so the unit's current
    // command stays as SetGoing left it. The answer 1 tells the sender that the command was taken.
    // The using line above keeps the other overloads visible, which this override would otherwise
    // hide.
    int32_t SetCommand(CCommand* command, int32_t acknowledge, int32_t, int32_t) override
    {
        // Only the number is kept, so the record stays valid after the sender releases the
        // command.
        received.push_back(command->m_nCom);
        acknowledged = acknowledge;
        return 1;
    }
    // Sets the current command directly in CActive, so nothing lands in received; nullptr makes
    // the unit free again.
    void SetGoing(CCommand* command) { CActive::SetCurrentCommand(command); }
    std::vector<int32_t> received;
    int32_t acknowledged = -1;
};

// A building that notes when it made its remains.
class NotingBuilding : public CBuilding
{
public:
    // Stores the countdown before the base class does its work. The vector therefore tells both
    // how often remains were made and at which count; it stays empty if none were.
    CGeneric* CreateRemains(int32_t overkill) override
    {
        remainsAt.push_back(m_wCountdown);
        return CBuilding::CreateRemains(overkill);
    }
    uint32_t Flags() const { return m_flags; }
    // Lets a test wipe a flag before a step, so that finding it set afterwards proves this very
    // step raised it.
    void ClearFlags(uint32_t bits) { m_flags &= ~bits; }
    std::vector<int32_t> remainsAt;
};

} // namespace buildingendtest

class BuildingEnd : public ActiveFixture
{
protected:
    // Units and buildings need their types, world and owner, so this all comes before a test's own
    // first line. The player is kept in m_owner because Place and MakeUnit hand every new object
    // to it.
    void SetUp() override
    {
        ActiveFixture::SetUp();
        m_meshes.Register(Mesh("Hall", {1, 1, 1, 1}));
        m_meshes.Register(Mesh("One", {1, 1, 1, 1}));
        CMeshInfo lamps = Mesh("LampMesh", {1, 1, 1, 1});
        // The LampHall type uses this mesh and gets two lights from CreateLights, with the two
        // slots set here 100 apart in y.
        lamps.m_slots[48].position = CShort3(0, 0, 200);
        lamps.m_slots[56].position = CShort3(0, 100, 200);
        m_meshes.Register(lamps);
        CMeshInfo segment = Mesh("Seg", {1, 4, 4, 1});
        // Parts 1 and 2 carry the wall connections. Four frames are numbered 0 to 3, so a closed
        // connection rests on frame 3 and an open one on frame 0.
        segment.m_frameCounts[1] = 4;
        segment.m_frameCounts[2] = 4;
        for (uint32_t& word : segment.m_footprints)
            word = 0x8000;
        m_meshes.Register(segment);
        CMeshInfo lift = Mesh("Lift", {1, 1, 1, 1});
        // Entrance and exit lie on opposite sides of the tower. The doorway test puts its flyer at
        // the exit point.
        lift.m_slots[CBuilding::SlotEntrance].position = CShort3(-256, 0, 0);
        lift.m_slots[CBuilding::SlotExit].position = CShort3(256, 0, 0);
        lift.m_slots[CBuilding::SlotTowerTop].position = CShort3(0, 0, 300);
        m_meshes.Register(lift);
        LoadTypes(buildingendtest::kTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        AddWorld(0);
        m_owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        // A starting sum of 100 makes the price of a queued unit easy to follow: one Trooper at 30
        // leaves 70.
        m_owner->m_money = 100.0f;
        m_owner->m_moneyMaximum = 1000.0f;
    }
    // Undoes SetUp in reverse order: the objects go first, then the scripts, the hook point cache
    // and last the base fixture.
    void TearDown() override
    {
        for (CGeneric* object : m_made)
        {
            // A test may already have taken the object off the map, or never have placed it, so
            // only placed ones are unregistered. The reference from new is released in either
            // case.
            if (object->IsPlaced())
                object->UnregisterNet(0);
            object->Release();
        }
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ActiveFixture::TearDown();
    }

    // Creates a building for m_owner at a cell. With full set it goes through PlaceAtCell,
    // otherwise through CreatePos. The caller gets a borrowed pointer: m_made holds the reference
    // and TearDown releases it, so a test must not release it too.
    template <class T = buildingendtest::NotingBuilding>
    T* Place(const char* type, int32_t x = 20, int32_t y = 20, bool full = false)
    {
        auto* building = new T();
        EXPECT_EQ(building->InitFromType(FindRecordByName(type)), 1) << type;
        building->SetPlayer(m_owner);
        if (full)
            building->PlaceAtCell(x, y, 0, 0, 0, 1);
        else
            building->CreatePos(x, y, 0, 0, 0, 0);
        m_made.push_back(building);
        return building;
    }
    // The unit counterpart of Place, with the same ownership through m_made. The template argument
    // lets a test ask for a Receiver or a CRPGUnit built from the same records.
    template <class T = CMoveable>
    T* MakeUnit(const char* type, int32_t x, int32_t y)
    {
        auto* unit = new T();
        EXPECT_EQ(unit->InitFromType(FindRecordByName(type)), 1) << type;
        unit->SetPlayer(m_owner);
        unit->CreatePos(x, y, 0, 0, 0, 1);
        m_made.push_back(unit);
        return unit;
    }
    // Hands the building a fresh command and returns its answer. The local reference is dropped
    // afterwards, so callers have nothing to release.
    static int32_t Give(CBuilding* building, int32_t number)
    {
        auto* command = new CCommand(static_cast<uint16_t>(number));
        const int32_t result = building->SetCommand(command);
        command->Release();
        return result;
    }

    CPlayer* m_owner = nullptr;
    std::vector<CGeneric*> m_made;
};

TEST_F(BuildingEnd, SelfDestructionAtRateTenTakesFiftyTicksAndRefreshesEachSecond)
{
    g_nGameRate = 10;
    auto* hall = Place("Hall");
    ASSERT_EQ(Give(hall, 334), 1);
    // Five seconds at ten ticks a second give 50.
    ASSERT_EQ(hall->m_wCountdown, 50);
    std::vector<int32_t> refreshed;
    for (int32_t tick = 1; tick <= 50; ++tick)
    {
        // Without this the flag raised on tick 1 could still be seen on tick 2, and the list would
        // not show the one-second rhythm.
        hall->ClearFlags(CActive::FlagRefresh);
        ASSERT_EQ(hall->Step(0), 1) << tick;
        if ((hall->Flags() & CActive::FlagRefresh) != 0)
            refreshed.push_back(tick);
    }
    // The count stands at 50, 40, 30, 20 and 10 when these ticks begin, so a refresh falls on each
    // full second left.
    EXPECT_EQ(refreshed, (std::vector<int32_t>{1, 11, 21, 31, 41}));
    EXPECT_TRUE(hall->IsActive());
    // Fifty steps use up the count; the building goes on the fifty-first, which answers 0.
    EXPECT_EQ(hall->Step(0), 0);
    EXPECT_FALSE(hall->IsActive());
    EXPECT_FALSE(hall->IsPlaced());
    // The owner destroyed its own building, so it is booked twice: under the owner's own number as
    // destroyed, and as a loss.
    EXPECT_EQ(m_owner->m_statistics.m_buildingsDestroyed[m_owner->GetNumber()], 1);
    EXPECT_EQ(m_owner->m_statistics.m_buildingsLost, 1);
}

TEST_F(BuildingEnd, ACollapsingBuildingMakesItsRemainsWhenItStartsToSinkAndSinks)
{
    auto* keep = Place("Keep");
    const CShort3 at = keep->GetPosition();
    const int32_t z = 1024;
    // Raised to 1024, with the top moved along with it, so that the building has height to lose
    // and the later comparison with z can show the sinking.
    keep->SetPositionRaw(CShort3(at.x, at.y, static_cast<int16_t>(z)));
    keep->m_ptTop.z = static_cast<int16_t>(z + 1024);
    keep->Hit(keep->GetPosition(), 0, nullptr, 0);
    EXPECT_FALSE(keep->IsActive());
    ASSERT_TRUE(keep->IsPlaced());
    EXPECT_NE(keep->m_bySpecial & CBuilding::SpecialCollapsing, 0);
    // The Crumble record supplies 5 and 4: together they make the countdown of 9, and the 4 alone
    // goes to m_nTimer.
    EXPECT_EQ(keep->m_wCountdown, 9);
    EXPECT_EQ(keep->m_nTimer, 4);
    // A second kill while collapsing changes nothing.
    keep->Destroy(0);
    EXPECT_EQ(keep->m_wCountdown, 9);
    for (int32_t tick = 0; tick < 9; ++tick)
        ASSERT_EQ(keep->Step(0), 1);
    // The one entry, 4, equals m_nTimer: the remains appear when the count has come down from 9 to
    // the sinking part, not at the hit and not at the end.
    EXPECT_EQ(keep->remainsAt, (std::vector<int32_t>{4}));
    EXPECT_LT(keep->GetPosition().GetUZ(), z);
    EXPECT_EQ(keep->Step(0), 0);
    EXPECT_FALSE(keep->IsPlaced());
}

TEST_F(BuildingEnd, WithoutASinkingTimeACollapsingBuildingMakesItsRemainsAsItGoes)
{
    auto* tumbledown = Place("Tumbledown");
    tumbledown->Hit(tumbledown->GetPosition(), 0, nullptr, 0);
    ASSERT_NE(tumbledown->m_bySpecial & CBuilding::SpecialCollapsing, 0);
    // Topple supplies 3 and 0, so the countdown is 3 with no sinking part in it.
    EXPECT_EQ(tumbledown->m_wCountdown, 3);
    for (int32_t tick = 0; tick < 3; ++tick)
        ASSERT_EQ(tumbledown->Step(0), 1);
    // With no sinking part, the moment seen in the Keep test does not come during the countdown.
    // The remains are made in the last step instead, with the count at 0.
    EXPECT_TRUE(tumbledown->remainsAt.empty());
    EXPECT_EQ(tumbledown->Step(0), 0);
    EXPECT_EQ(tumbledown->remainsAt, (std::vector<int32_t>{0}));
    EXPECT_FALSE(tumbledown->IsPlaced());
}

TEST_F(BuildingEnd, ASwitchedOffFactoryNeitherProducesNorShowsItsLightsButMendsItself)
{
    g_nDayLengthPercent = 0;
    g_nDayPhase = 20; // night
    auto* hall = Place("LampHall");
    hall->CreateLights();
    ASSERT_EQ(hall->GetLights().GetSize(), 2);
    // m_nNightLights reads 1 while the night lights burn and -1 once they are out; the light's own
    // player mask follows it.
    EXPECT_EQ(hall->m_nNightLights, 1);
    auto* night = dynamic_cast<CSmoke*>(hall->GetLights()[1]);
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(night->GetPlayerMask(), hall->m_wLightMask);
    ASSERT_EQ(hall->AddProduction(FindRecordByName("Lamplighter"), 0), 1);
    // The price of 30 is taken when the unit is queued, before any production starts.
    EXPECT_EQ(m_owner->m_money, 70.0f);
    hall->SwitchOff(0);
    EXPECT_EQ(hall->m_nNightLights, -1);
    EXPECT_EQ(night->GetPlayerMask(), 0);
    // Thirty steps are run to show that the entry stays in the queue and its NotStarted mark is
    // never replaced by a tick count.
    for (int32_t tick = 0; tick < 30; ++tick)
        ASSERT_EQ(hall->Step(0), 1);
    ASSERT_EQ(hall->GetQueue().GetSize(), 1);
    EXPECT_EQ(hall->GetQueue()[0].ticksLeft, CBuildingQueueEntry::NotStarted);
    // It goes on mending itself meanwhile: a point every five ticks.
    hall->SetHitPoints(150);
    hall->StartHPRegen();
    for (int32_t tick = 0; tick < 30; ++tick)
        ASSERT_EQ(hall->Step(0), 1);
    // Thirty ticks at one point per five ticks add 6 to the 150.
    EXPECT_EQ(hall->GetHitPoints(), 156);
    EXPECT_EQ(hall->GetQueue()[0].ticksLeft, CBuildingQueueEntry::NotStarted);
    hall->SwitchOn(0);
    EXPECT_EQ(hall->m_nNightLights, 1);
    hall->Step(0);
    // An empty queue would mean that the unit is already finished. The 0 then stands in for
    // ticksLeft, so the check passes without reading an entry that is not there.
    EXPECT_NE(hall->GetQueue().GetSize() == 1 ? hall->GetQueue()[0].ticksLeft : 0, CBuildingQueueEntry::NotStarted);
}

TEST_F(BuildingEnd, FireLosesTheQueuedMoneyAndDismantlingAfterASaleGivesItBack)
{
    const int32_t trooper = FindRecordByName("Trooper");
    struct Case
    {
        bool dismantled;
        float money;
    };
    // The money is reset for each case, and the second building stands at x 30 instead of 20, so
    // the cases do not disturb each other. Both pay 30 for the Trooper; only the dismantled
    // building brings the sum back from 70 to 100.
    for (const Case& c : {Case{false, 70.0f}, Case{true, 100.0f}})
    {
        m_owner->m_money = 100.0f;
        auto* hall = Place("Hall", c.dismantled ? 30 : 20);
        ASSERT_EQ(hall->AddProduction(trooper, 0), 1);
        ASSERT_EQ(m_owner->m_money, 70.0f);
        if (c.dismantled)
        {
            // The state is set by hand and OnKilled called directly, which takes the building to
            // its end without running a sale first.
            hall->m_bySpecial = CBuilding::SpecialDismantling;
            hall->OnKilled(0);
        }
        else
            hall->Hit(hall->GetPosition(), 0, nullptr, 0);
        EXPECT_EQ(hall->GetQueue().GetSize(), 0);
        EXPECT_EQ(m_owner->m_money, c.money) << c.dismantled;
    }
}

TEST_F(BuildingEnd, NightLightsOfTwoCellsGoOutAtTheirOwnMomentOfDawnTheSameInEveryRun)
{
    g_nDayLengthPercent = 0;
    // Two cells whose stagger values differ.
    int32_t second = 21;
    // Repeats the calculation expected of the building, giving 0 to 10 for a cell. For x 20 and y
    // 20 the index is (20 + 20 * 21) & 0xFF = 440 & 0xFF = 184; for x 21 it is 461 & 0xFF = 205.
    const auto stagger = [](int32_t x, int32_t y)
    {
        return NoiseByteTable[(y + x * (y + 1)) & 0xFF] % 11;
    };
    while (stagger(second, 20) == stagger(20, 20))
        ++second;
    // Places a LampHall at night, moves the day phase forward by one at a time and returns the
    // phase at which its night lights go out, or -1 if they never do. The building is taken off
    // the map on both ways out, so the same cell can be used for another run.
    const auto dawn = [&](int32_t x)
    {
        g_nDayPhase = 20;
        auto* hall = Place("LampHall", x, 20);
        hall->CreateLights();
        EXPECT_EQ(hall->m_nNightLights, 1);
        // The stagger runs from 0 to 10, so the lights go out between phase 71 and phase 81; the
        // loop just covers that range.
        for (int32_t phase = 70; phase <= 81; ++phase)
        {
            g_nDayPhase = phase;
            hall->UpdateDayLights();
            if (hall->m_nNightLights < 0)
            {
                hall->UnregisterNet(0);
                return phase;
            }
        }
        hall->UnregisterNet(0);
        return -1;
    };
    const int32_t first = dawn(20);
    EXPECT_EQ(first, 70 + stagger(20, 20) + 1);
    EXPECT_EQ(dawn(second), 70 + stagger(second, 20) + 1);
    EXPECT_NE(dawn(second), first);
    // The first cell is tried again after the other runs: a moment drawn at random or dependent on
    // earlier calls could differ here.
    EXPECT_EQ(dawn(20), first);
}

TEST_F(BuildingEnd, WallSegmentsSideBySideCloseTheirConnectionsAndOpenThemWhenOneGoes)
{
    // The ground is levelled so that differences in height play no part in whether the two
    // segments connect.
    activetest::FlattenWorld(*CGame::GetCurrentWorld(), 0);
    auto* west = Place("Segment", 20, 20, true);
    auto* east = Place("Segment", 21, 20, true);
    ASSERT_TRUE(west->IsPlaced() && east->IsPlaced());
    // The low four bits of m_byConnAnim belong to part 1 and the high four to part 2. West closes
    // part 2 towards its neighbour (0x10), while east closes part 1 (0x01).
    EXPECT_NE(west->m_byConnAnim & 0x10, 0);
    EXPECT_NE(east->m_byConnAnim & 0x01, 0);
    // Four steps bring a part from frame 0 to its last frame, 3, and clear the bit that drove it.
    for (int32_t tick = 0; tick < 4; ++tick)
    {
        west->StepConnectionAnim();
        east->StepConnectionAnim();
    }
    EXPECT_EQ(west->GetAnimFrame(2), 3);
    EXPECT_EQ(east->GetAnimFrame(1), 3);
    EXPECT_EQ(west->m_byConnAnim, 0);
    east->UnregisterNet(0);
    // Losing the neighbour sets 0x20, the opening direction of part 2, which runs the same frames
    // back to 0.
    EXPECT_NE(west->m_byConnAnim & 0x20, 0);
    for (int32_t tick = 0; tick < 4; ++tick)
        west->StepConnectionAnim();
    EXPECT_EQ(west->GetAnimFrame(2), 0);
    EXPECT_EQ(west->m_byConnAnim, 0);
}

TEST_F(BuildingEnd, TheTowerUnitLooksRoundEveryTwentyTicksAndStartsNothingWhileLowered)
{
    auto* tower = Place("Tower");
    auto* climber = MakeUnit("Climber", 30, 30);
    tower->PutUnitOnTower(climber, 0);
    ASSERT_EQ(tower->m_nState, CBuilding::TowerUp);
    std::vector<int32_t> looks;
    for (int32_t tick = 1; tick <= 60; ++tick)
    {
        // The look shows only as the counter jumping to TowerLookInterval. Comparing with the
        // value before the step keeps a tick on which it merely stays there from counting.
        const uint8_t before = climber->towerLookTicks;
        tower->StepKind();
        if (climber->towerLookTicks == CMoveable::TowerLookInterval && before != CMoveable::TowerLookInterval)
            looks.push_back(tick);
    }
    // The looks lie 21 ticks apart, since the tick that reloads the counter comes on top of the
    // interval; the next would fall on tick 64, after the loop.
    EXPECT_EQ(looks, (std::vector<int32_t>{1, 22, 43}));
    // A pending action waits while the tower is lowered and starts once it is up.
    climber->towerAction = 21;
    // The argument 1 says that the tower is lowered: the action number 21 stays stored. With 0 the
    // same call takes it and clears the field.
    EXPECT_EQ(climber->TowerStep(1), 0);
    EXPECT_EQ(climber->towerAction, 21);
    EXPECT_EQ(climber->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(climber->TowerStep(0), 0);
    EXPECT_EQ(climber->towerAction, 0);
}

TEST_F(BuildingEnd, TurningInPlaceReachesItsFacingAndAHalfTurnGoesRight)
{
    auto* climber = MakeUnit("Climber", 30, 30);
    // A full circle has 256 steps of facing. 64 is a quarter turn, 128 is equally far both ways,
    // 200 is shorter backwards (56), and 0 checks that even a turn to the present facing enters
    // the turning state.
    for (const int32_t to : {0, 64, 128, 200})
    {
        climber->SetDirectionRaw(CByte3(0, 0, 0));
        climber->TurnInPlace(to);
        EXPECT_EQ(climber->GetState(), CMoveable::StateTurning) << to;
        if (to == 128)
        {
            EXPECT_EQ(climber->m_stepDFacing, -128);
        }
        int32_t steps = 0;
        // The limit of 1000 ends the loop if the turn never finishes; the facing check below then
        // reports it.
        while (climber->StepTurnInPlace() != 0 && steps < 1000)
            ++steps;
        EXPECT_EQ(climber->GetDirection().x, to) << to;
    }
}

TEST_F(BuildingEnd, CommandFourteenGoesToTheNearestFreeUnitElseTheNearestBusyOne)
{
    using buildingendtest::Receiver;
    auto* tower = Place("Tower", 20, 20);
    auto* other = Place("Tower", 40, 40);
    auto* nearest = MakeUnit<Receiver>("Climber", 22, 20);
    auto* middle = MakeUnit<Receiver>("Climber", 26, 20);
    auto* far = MakeUnit<Receiver>("Climber", 30, 20);
    CPlayerUnitList units;
    for (Receiver* unit : {nearest, middle, far})
    {
        // Each unit gets an extra reference for the list, separate from the one m_made holds for
        // TearDown.
        unit->AddRef();
        units.Add(unit);
    }
    // Makes a unit busy by giving it the same kind of command for the other tower.
    const auto busy = [&](Receiver* unit)
    {
        auto* going = new CCommand(14);
        going->SetTarget(other);
        unit->SetGoing(going);
        going->Release();
    };
    // Clears the notes of all three units first, so that what they hold afterwards comes from this
    // one command alone.
    const auto send = [&]
    {
        for (Receiver* unit : {nearest, middle, far})
            unit->received.clear();
        auto* command = new CCommand(14);
        command->SetTarget(tower);
        command->m_dwParam = 1;
        const int32_t answer = m_owner->SendOneUnitToBuilding(command, units);
        command->Release();
        return answer;
    };
    // The units stand 2, 6 and 10 cells from the tower. With the nearest busy, the free one at 6
    // is chosen over it.
    busy(nearest);
    EXPECT_EQ(send(), 1);
    EXPECT_TRUE(nearest->received.empty());
    EXPECT_EQ(middle->received, (std::vector<int32_t>{14}));
    EXPECT_EQ(middle->acknowledged, 0);
    EXPECT_TRUE(far->received.empty());
    // Now none is free, so distance alone decides and the busy unit at 2 cells gets the command.
    busy(middle);
    busy(far);
    send();
    EXPECT_EQ(nearest->received, (std::vector<int32_t>{14}));
    EXPECT_TRUE(middle->received.empty());
    // One level below, the nearest counts 20 cells farther: the middle one goes.
    for (Receiver* unit : {nearest, middle, far})
        unit->SetGoing(nullptr);
    const CShort3 at = nearest->GetPosition();
    // A z of 1 << 13 = 8192 is one level's difference. The nearest then counts 2 + 20 = 22 cells,
    // against 6 for the middle unit and 10 for the far one.
    nearest->SetPositionRaw(CShort3(at.x, at.y, static_cast<int16_t>(1 << 13)));
    send();
    EXPECT_EQ(middle->received, (std::vector<int32_t>{14}));
    nearest->SetPositionRaw(at);
    // A building of another kind reaches nobody.
    auto* hall = Place("Hall", 50, 50);
    auto* command = new CCommand(14);
    command->SetTarget(hall);
    EXPECT_EQ(m_owner->SendOneUnitToBuilding(command, units), 0);
    command->Release();
}

TEST_F(BuildingEnd, TheFirstIdleEncounterComesAfterEightySecondsThenEveryForty)
{
    g_nGameRate = 10;
    std::vector<int32_t> tries;
    for (int32_t tick = 1; tick <= 1700; ++tick)
    {
        const int32_t before = m_owner->m_idleSeconds;
        m_owner->StepIdleEncounters();
        // A try resets the idle seconds, so it shows as a fall from above 0 to 0. The check on the
        // earlier value leaves out ticks on which the count was already 0.
        if (before > 0 && m_owner->m_idleSeconds == 0)
            tries.push_back(tick);
    }
    // At ten ticks a second these are 80, 120 and 160 seconds; 1700 ticks end before a fourth try
    // at 2000.
    EXPECT_EQ(tries, (std::vector<int32_t>{800, 1200, 1600}));
    m_owner->TriggerIdleEncounter();
    EXPECT_EQ(m_owner->m_idleSeconds, m_owner->m_idleThreshold);
}

TEST_F(BuildingEnd, TheTowerUnitDropsAnAlliedTargetUnlessAllowedToAttackAllies)
{
    CPlayer* ally = AddPlayer(2, CGamePlayer::ControlHuman, 0);
    CPlayer* enemy = AddPlayer(3, CGamePlayer::ControlHuman, 0);
    // The mask names the owner's own side as well as the ally's. Player 3 is left out and so stays
    // an enemy.
    m_owner->SetAllianceMask(static_cast<uint16_t>(m_owner->GetIff() | ally->GetIff()));
    auto* tower = Place("Tower");
    auto* climber = MakeUnit("Climber", 30, 30);
    tower->PutUnitOnTower(climber, 0);
    auto* friendly = MakeUnit("Guard", 24, 20);
    friendly->SetPlayer(ally);
    auto* hostile = MakeUnit("Guard", 24, 22);
    hostile->SetPlayer(enemy);
    // All three are marked active alike, so the cases below differ only in the target's owner and
    // the attackAllies setting.
    for (CMoveable* unit : {climber, friendly, hostile})
        unit->SetFlagBits(CGeneric::FlagActive);
    struct Case
    {
        CMoveable* target;
        uint8_t attackAllies;
        bool kept;
    };
    for (const Case c : {Case{hostile, 0, true}, Case{friendly, 0, false}, Case{friendly, 1, true}})
    {
        climber->attackAllies = c.attackAllies;
        EXPECT_EQ(climber->IsTowerTargetKept(c.target), c.kept) << c.target->GetPlayer()->GetNumber() << " "
                                                                  << int{c.attackAllies};
    }
    // Turned towards an allied target, the unit lets it go and stands idle.
    climber->attackAllies = 0;
    // The target is set by hand. The extra reference covers the pointer now held in attackTarget,
    // which the unit gives up when it drops the target.
    climber->targetIsObject = 1;
    climber->attackTarget = friendly;
    friendly->AddRef();
    // Turning to the facing it already has puts the unit in the turning state with no way left to
    // go, so a few tower steps are enough to reach the decision about the target.
    climber->TurnInPlace(climber->GetDirection().x);
    ASSERT_EQ(climber->GetState(), CMoveable::StateTurning);
    for (int32_t tick = 0; tick < 4 && climber->attackTarget != nullptr; ++tick)
        climber->TowerStep(0);
    EXPECT_EQ(climber->attackTarget, nullptr);
    EXPECT_EQ(climber->GetState(), CMoveable::StateIdle);
}

TEST_F(BuildingEnd, AKilledDoorwaySwitchesALandedFlyerAtItsExitBackWhileTakingItIn)
{
    struct Case
    {
        int32_t state;
        bool switchedBack;
    };
    // The flyer is switched back if the doorway dies while changing its mode or opening. With the
    // door idle it is not being taken in, and it keeps its second mode.
    for (const Case c : {Case{CBuilding::DoorModeChange, true}, Case{CBuilding::DoorOpening, true},
                         Case{CBuilding::DoorIdle, false}})
    {
        auto* tower = Place("Tower");
        CShort3 exit;
        CByte3 direction;
        tower->GetExitPoint(exit, direction);
        auto* glider = MakeUnit("Glider", exit.GetCellX(), exit.GetCellY());
        ASSERT_EQ(glider->GetMovementKindOfUnit(), CMoveable::MovementFlying);
        glider->SetSecondMode(1);
        glider->m_dwUnitState |= CMoveable::StateLandedA;
        // Landed, it stands on its ground cell rather than in an air band.
        glider->SetCellMark(CMoveable::MarkStanding, exit.GetCellX(), exit.GetCellY(), exit.GetLevel(), 0, 0);
        ASSERT_EQ(glider->IsSecondMode(), 1);
        // The door state is written directly, so each case begins at the chosen moment without
        // running the door through its earlier states.
        tower->m_nState = c.state;
        tower->OnKilled(0);
        EXPECT_EQ(glider->IsSecondMode() == 0, c.switchedBack) << c.state;
        // The standing mark was set by hand and is freed by hand. With both objects off the map as
        // well, the next case finds the same cells empty.
        glider->SetCellMark(CMoveable::MarkFree, exit.GetCellX(), exit.GetCellY(), exit.GetLevel(), 0, 0);
        tower->UnregisterNet(0);
        glider->UnregisterNet(0);
    }
}

TEST_F(BuildingEnd, AHeroOnATowerIsReselectedThroughItsTowerWhichShowsTheHerosButtons)
{
    auto* tower = Place("Tower", 20, 20, true);
    auto* hero = MakeUnit<CRPGUnit>("Climber", 30, 30);
    hero->SetPlayerCharacter(1);
    m_owner->OnUnitCreated(hero, 5, nullptr);
    hero->SetFlagBits(CGeneric::FlagActive);
    tower->PutUnitOnTower(hero, 0);
    CLocalPlayer controller;
    controller.SetPlayer(m_owner, 0);
    // The global is on only for this one call and is put back at once, so that the rest of the
    // test and later tests do not run with it.
    g_bRPGGame = 1;
    controller.AutoSelectHero();
    g_bRPGGame = 0;
    // The hero is standing on the tower, so the selection holds the tower in its place.
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{tower}));
    controller.OnSelectionChanged(1, 0, 0);
    const CCommandButtonList& list = controller.GetCommandButtons();
    const int32_t skills = list.Find(193);
    const int32_t inventory = list.Find(194);
    // Find gives an index, and a negative one means that the button is absent; the test must stop
    // here before using it on the list.
    ASSERT_GE(skills, 0);
    ASSERT_GE(inventory, 0);
    EXPECT_EQ(list[skills].OrderKey(), 196);
    EXPECT_EQ(list[inventory].OrderKey(), 198);
    controller.ClearSelection(0);
    // The controller is a local object, so it is detached from the player before it goes out of
    // scope. The owner is then told that the hero is gone, before TearDown releases it.
    controller.SetPlayer(nullptr, -1);
    m_owner->OnUnitDestroyed(hero, 1);
}

// The types are named as the object-archive fuzz target names its own, so these bytes seed it.
TEST_F(BuildingEnd, LightsAndWallConnectionsSaveLoadAndSaveAgainByteForByte)
{
    // The wall is never put on the map, so TearDown only releases it.
    auto* wall = new CBuilding();
    ASSERT_EQ(wall->InitFromType(FindRecordByName("FuzzBuilding")), 1);
    m_made.push_back(wall);
    for (int32_t i = 0; i < 2; ++i)
    {
        auto* light = new CSmoke();
        ASSERT_EQ(light->InitFromType(FindRecordByName("FuzzSmoke")), 1);
        light->Stop();
        wall->GetLights().Add(light);
    }
    // The four values differ from one another, so fields exchanged in the archive would show. 0x21
    // joins part 1 closing (0x01) with part 2 opening (0x20).
    wall->m_nNightLights = -1;
    wall->m_wLightMask = 0x0005;
    wall->m_byConnAnim = 0x21;
    wall->m_bOn = 0;
    const std::vector<uint8_t> bytes = SaveObject(wall);
    testsupport::WriteObjectArchiveSeed("building_lights_connections", bytes);
    auto* loaded = dynamic_cast<CBuilding*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    // Comparing the second save with the first also covers saved fields that the checks below do
    // not name.
    EXPECT_EQ(SaveObject(loaded), bytes);
    EXPECT_EQ(loaded->GetLights().GetSize(), 2);
    EXPECT_EQ(loaded->m_nNightLights, -1);
    EXPECT_EQ(loaded->m_wLightMask, 0x0005);
    EXPECT_EQ(loaded->m_byConnAnim, 0x21);
    EXPECT_EQ(loaded->m_bOn, 0);
    // The loaded copy is not in m_made, so it has to be released here.
    loaded->Release();
}
