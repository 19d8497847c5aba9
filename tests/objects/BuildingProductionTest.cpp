// Factories: the paid queue, the making of units, the doorway's run out and in, recycling and capture; and
// construction sites growing into their building or refunding a sold one.
#include "core/CRefPtr.h"
#include "objects/CCommand.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "objects/units/HookPointCache.h"
#include "players/CLocalPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ActiveTestSupport.h"
#include "tests/support/StubCallLog.h"
#include "world/CellLayers.h"

#include <string>
#include <utility>
#include <vector>

namespace productiontest
{

// Factories make troopers (cost 30, 10 ticks) and workers; "Pricey" costs so much that its refund passes 32 bits.
constexpr const char* kTypes = R"(
category type 5
record "Factory" size 125 @0 0x10111 @1 "Fac" @23 100 @92 1 @93 7
record "OneDoor" size 125 @0 0x10111 @1 "One" @23 100 @92 1 @93 7
record "Site" size 125 @0 0x10111 @1 "Scaffold" @23 100 @92 7
record "FlatSite" size 125 @0 0x10111 @1 "Flat" @23 100 @92 7
record "BigSite" size 125 @0 0x10111 @1 "Scaffold" @23 30000 @92 7
record "Hall" size 125 @0 0x10111 @1 "One" @13 80 @14 90 @23 200 @92 1 @93 3
record "LongHall" size 125 @0 0x10111 @1 "One" @13 80 @14 100000 @23 200 @92 1 @93 3
record "Wall" size 125 @0 0x10111 @1 "One" @14 90 @23 100 @92 6
record "Trooper" size 135 @0 0x300111 @1 "M1" @13 30 @14 10 @23 100 @30 2 @94 "Factory" @109 "Anim"
record "Worker" size 135 @0 0x300111 @1 "M1" @13 20 @14 4 @23 100 @30 2 @94 "Factory" @109 "Anim"
record "Pricey" size 135 @0 0x300111 @1 "M1" @13 100000 @14 4 @23 30000 @30 2 @94 "Factory" @109 "Anim"
record "Elsewhere" size 135 @0 0x300111 @1 "M1" @13 30 @14 4 @23 100 @30 2 @94 "Hall" @109 "Anim"
record "Wrecker" size 135 @0 0x1300111 @1 "M1" @13 30 @14 4 @23 100 @109 "Anim"
record "Anim" size 195 @0 0 @1 0
record "Upgrade" size 23 @0 0x1 @13 10 @14 2
record "Watchtower" size 125 @0 0x10111 @1 "One" @23 100 @92 5
record "Climber" size 135 @0 0x300111 @1 "M1" @13 30 @14 4 @23 100 @30 4 @94 "Factory" @99 4 4 4 4 4 4 4 @109 "Anim"
record "LiftTower" size 125 @0 0x10111 @1 "Lift" @13 50 @23 100 @92 5 @95 "Site"
record "KeptTower" size 125 @0 0x10111 @1 "Lift" @13 50 @23 100 @92 5 @94 0x8000 @112 50 50 50 50 50
record "Barracks" size 125 @0 0x10111 @1 "One" @23 100 @92 1 @93 9 @100 2
record "Stable" size 125 @0 0x10111 @1 "One" @23 100 @92 1 @93 11 @100 4
record "Recruit" size 135 @0 0x300111 @1 "M1" @13 10 @14 4 @23 100 @30 2 @94 "Barracks" @109 "Anim"
record "Annex" size 125 @0 0x10111 @1 "One" @13 20 @23 100 @34 "Hall" @92 1
record "Knight" size 135 @0 0x300111 @1 "M1" @13 250 @14 40 @23 100 @30 2 @34 null @94 "Barracks" @109 "Anim"
)";

// A unit that notes the last command handed to its class command entry.
class CommandNoter : public CMoveable
{
public:
    using CMoveable::SetCommand;
    int32_t SetCommand(CCommand* command) override
    {
        last = command->m_nCom;
        cell = command->m_pos1;
        return CMoveable::SetCommand(command);
    }
    int32_t last = 0;
    CByte3 cell;
};

} // namespace productiontest

class BuildingProduction : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        for (const char* name : {"Fac", "One"})
        {
            CMeshInfo mesh = Mesh(name, {1, 1, 1, 1});
            mesh.m_frameCounts[0] = name[0] == 'F' ? 4 : 1;
            mesh.m_slots[CBuilding::SlotEntrance].position = CShort3(-256, 0, 0);
            mesh.m_slots[CBuilding::SlotExit].position = CShort3(256, 0, 0);
            m_meshes.Register(mesh);
        }
        // A tower whose animation 2 lifts its unit over three frames to a top 300 above its cell.
        CMeshInfo lift = Mesh("Lift", {1, 1, 1, 1});
        lift.m_frameCounts[1] = 3;
        lift.m_slots[CBuilding::SlotEntrance].position = CShort3(-256, 0, 0);
        lift.m_slots[CBuilding::SlotExit].position = CShort3(256, 0, 0);
        lift.m_slots[CBuilding::SlotTowerTop].position = CShort3(0, 0, 300);
        m_meshes.Register(lift);
        CMeshInfo scaffold = Mesh("Scaffold", {1, 1, 1, 1});
        scaffold.m_frameCounts[1] = 10;
        scaffold.m_frameCounts[2] = 4;
        m_meshes.Register(scaffold);
        CMeshInfo flat = Mesh("Flat", {1, 1, 1, 1});
        flat.m_frameCounts[1] = 10;
        flat.m_frameCounts[2] = 1;
        m_meshes.Register(flat);
        LoadTypes(productiontest::kTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        AddWorld(0);
        m_owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        m_owner->m_money = 100.0f;
        m_owner->m_moneyMaximum = 1000.0f;
    }
    void TearDown() override
    {
        for (CGeneric* object : m_made)
        {
            if (object->IsPlaced())
                object->UnregisterNet(0);
            object->Release();
        }
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ActiveFixture::TearDown();
    }

    CBuilding* Place(const char* type, int32_t x = 20, int32_t y = 20)
    {
        auto* building = new CBuilding();
        EXPECT_EQ(building->InitFromType(FindRecordByName(type)), 1) << type;
        building->SetPlayer(m_owner);
        building->CreatePos(x, y, 0, 0, 0, 0);
        m_made.push_back(building);
        return building;
    }
    static int32_t Give(CBuilding* building, int32_t number, int32_t typeId, int32_t param = 0)
    {
        auto* command = new CCommand(static_cast<uint16_t>(number));
        command->m_dwObjID = typeId;
        command->m_dwParam = param;
        const int32_t result = building->SetCommand(command);
        command->Release();
        return result;
    }
    CMoveable* MakeUnit(const char* type)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), m_owner, 1, 1));
        EXPECT_NE(unit, nullptr) << type;
        if (unit != nullptr)
            m_made.push_back(unit);
        return unit;
    }
    // A climber put straight onto the tower (its frames and marks as placement gives them).
    CMoveable* PutClimberUp(CBuilding* tower, int32_t refresh)
    {
        CMoveable* climber = MakeUnit("Climber");
        if (climber != nullptr)
            tower->PutUnitOnTower(climber, refresh);
        EXPECT_EQ(tower->m_nState, CBuilding::TowerUp);
        return climber;
    }
    // Steps the factory until its doorway reaches the state (at most a limit of steps); the states passed on the way.
    static std::vector<uint32_t> StepUntil(CBuilding* factory, uint32_t state, int32_t limit = 100)
    {
        std::vector<uint32_t> seen;
        uint32_t last = factory->m_nState;
        for (int32_t i = 0; i < limit && factory->m_nState != state; ++i)
        {
            factory->StepKind();
            if (factory->m_nState != last)
                seen.push_back(last = factory->m_nState);
        }
        return seen;
    }

    CPlayer* m_owner = nullptr;
    std::vector<CGeneric*> m_made;
};

TEST_F(BuildingProduction, EveryAffordableOrderIsPaidWhenQueuedAndTheLastOfATypeIsTakenBack)
{
    CBuilding* factory = Place("Factory");
    const int32_t trooper = FindRecordByName("Trooper");
    const int32_t worker = FindRecordByName("Worker");
    EXPECT_EQ(Give(factory, 348, trooper, 1), 1);
    EXPECT_EQ(Give(factory, 348, worker, 2), 1);
    EXPECT_EQ(Give(factory, 348, trooper, 3), 1);
    // 100 - 30 - 20 - 30 leaves 20: the next trooper cannot be paid; a unit another group makes is refused too.
    EXPECT_EQ(Give(factory, 348, trooper, 4), 1);
    EXPECT_EQ(Give(factory, 348, FindRecordByName("Elsewhere"), 5), 1);
    EXPECT_EQ(Give(factory, 348, -1, 6), 1);
    ASSERT_EQ(factory->GetQueue().GetSize(), 3);
    EXPECT_FLOAT_EQ(m_owner->m_money, 20.0f);
    EXPECT_FLOAT_EQ(m_owner->m_statistics.m_moneySpent, 80.0f);
    EXPECT_FLOAT_EQ(m_owner->m_statistics.m_moneySpentOnObjects, 80.0f);
    EXPECT_EQ(m_owner->GetInProductionCount(trooper), 2);

    // 349 removes the later trooper and refunds it in full.
    EXPECT_EQ(Give(factory, 349, trooper), 1);
    ASSERT_EQ(factory->GetQueue().GetSize(), 2);
    EXPECT_EQ(factory->GetQueue()[0].param, 1);
    EXPECT_EQ(factory->GetQueue()[1].param, 2);
    EXPECT_FLOAT_EQ(m_owner->m_money, 50.0f);
    EXPECT_FLOAT_EQ(m_owner->m_statistics.m_moneySpent, 50.0f);
    EXPECT_EQ(m_owner->GetInProductionCount(trooper), 1);
    // Nothing of that type left: nothing happens.
    EXPECT_EQ(Give(factory, 349, FindRecordByName("Pricey")), 1);
    EXPECT_EQ(factory->GetQueue().GetSize(), 2);

    // Other kinds take no orders.
    CBuilding* site = Place("Site", 30, 30);
    EXPECT_EQ(Give(site, 348, trooper), 1);
    EXPECT_EQ(site->GetQueue().GetSize(), 0);
}

TEST_F(BuildingProduction, ProductionSpeedFixesTheTicksWhenAnEntryBecomesTheHead)
{
    CBuilding* factory = Place("Factory");
    m_owner->m_buildTimePercent = 50;
    Give(factory, 348, FindRecordByName("Trooper"));
    Give(factory, 348, FindRecordByName("Trooper"));
    factory->QueueTick();
    // 50 percent of 10 ticks, one of them gone; the second entry has not started.
    EXPECT_EQ(factory->GetQueue()[0].ticksLeft, 4);
    EXPECT_EQ(factory->GetQueue()[1].ticksLeft, -1);
    m_owner->m_buildTimePercent = 100;
    factory->QueueTick();
    EXPECT_EQ(factory->GetQueue()[0].ticksLeft, 3);
}

TEST_F(BuildingProduction, AUnitIsMadeOpensTheDoorLeavesForTheAssemblyPointAndTheDoorCloses)
{
    CBuilding* factory = Place("Factory");
    const int32_t trooper = FindRecordByName("Trooper");
    Give(factory, 348, trooper);
    SetNetTraceSwitch(4, 1);
    SetNetTraceOffline(1);
    testsupport::TraceCapture trace;
    EXPECT_EQ(StepUntil(factory, CBuilding::DoorOpening), std::vector<uint32_t>({CBuilding::DoorOpening}));
    auto* unit = dynamic_cast<CMoveable*>(factory->GetUnitInside());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetTypeId(), trooper);
    EXPECT_EQ(factory->GetQueue().GetSize(), 0);
    EXPECT_EQ(factory->GetUnitCount(), 1);
    // Inside at the entrance cell (slot 72 turned by the direction), facing the entrance.
    EXPECT_EQ(unit->GetPosition().GetCellX(), 20);
    EXPECT_EQ(unit->GetPosition().GetCellY(), 21);
    EXPECT_EQ(unit->GetPosition().x & 0xFF, 128);
    EXPECT_NE(unit->m_dwUnitState & CMoveable::StateInsideBuilding, 0u);

    // The door opens over its four frames, then the unit is sent out.
    EXPECT_EQ(StepUntil(factory, CBuilding::DoorLeaving),
              std::vector<uint32_t>({CBuilding::DoorReady, CBuilding::DoorLeaving}));
    EXPECT_EQ(factory->GetAnimFrame(0), 3);
    // At its next step the unit stands at the exit and is let out with a move to the assembly point.
    unit->Step(0);
    EXPECT_EQ(factory->GetUnitInside(), nullptr);
    EXPECT_EQ(factory->m_nState, CBuilding::DoorClosing);
    EXPECT_EQ(unit->GetPosition().GetCellY(), 19);
    EXPECT_EQ(unit->m_dwUnitState & CMoveable::StateInsideBuilding, 0u);
    EXPECT_EQ(m_owner->GetNoticeCount(4), 1);
    EXPECT_EQ(StepUntil(factory, CBuilding::DoorIdle), std::vector<uint32_t>({CBuilding::DoorIdle}));
    EXPECT_EQ(factory->GetAnimFrame(0), 0);
    std::string text;
    for (const std::string& line : trace.Channel(4))
        text += line;
    SetNetTraceSwitch(4, 0);
    SetNetTraceOffline(0);
    const std::string produced = "CBuilding::CreateBuildedUnit::unitProduced: netnum=" +
                                 std::to_string(factory->GetNetNum()) + ", unitnetnum=" +
                                 std::to_string(unit->GetNetNum()) + ", objID=" + std::to_string(trooper) +
                                 ", iff=1, tick=1000\n";
    EXPECT_NE(text.find(produced), std::string::npos) << text;
    EXPECT_NE(text.find("CBuilding::ProdStep::initMoveOut: netnum="), std::string::npos);
    EXPECT_NE(text.find("CBuilding::OnObjMOut: netnum="), std::string::npos);
}

// Off the object grid the unit walking out is stepped by the factory's own step, joins the map at the exit, and the
// door closes frame by frame: the active step's frame counter leaves the door alone.
TEST_F(BuildingProduction, TheFactoryStepLetsItsUnitOutOntoTheMapAndTheDoorCloses)
{
    CBuilding* factory = Place("Factory");
    Give(factory, 348, FindRecordByName("Trooper"));
    StepUntil(factory, CBuilding::DoorLeaving);
    auto* unit = dynamic_cast<CMoveable*>(factory->GetUnitInside());
    ASSERT_NE(unit, nullptr);
    unit->AddRef();
    m_made.push_back(unit);
    EXPECT_FALSE(unit->IsPlaced());
    factory->Step(0);
    EXPECT_EQ(factory->m_nState, CBuilding::DoorClosing);
    EXPECT_EQ(factory->GetUnitInside(), nullptr);
    EXPECT_TRUE(unit->IsPlaced());
    EXPECT_EQ(unit->IsInsideBuilding(), 0);
    EXPECT_EQ(unit->GetPosition().GetCellY(), 19);
    std::vector<uint16_t> frames;
    for (int32_t i = 0; i < 4; ++i)
    {
        frames.push_back(factory->GetAnimFrame(0));
        factory->Step(0);
    }
    EXPECT_EQ(frames, std::vector<uint16_t>({3, 2, 1, 0}));
    EXPECT_EQ(factory->m_nState, CBuilding::DoorIdle);
}

TEST_F(BuildingProduction, AOneFrameDoorGoesStraightToReadyAndBackToIdle)
{
    CBuilding* factory = Place("OneDoor");
    Give(factory, 348, FindRecordByName("Worker"));
    for (int32_t i = 0; i < 10 && factory->GetUnitInside() == nullptr; ++i)
        factory->QueueTick();
    auto* unit = dynamic_cast<CMoveable*>(factory->GetUnitInside());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(factory->m_nState, CBuilding::DoorReady);
    factory->ProdStep();
    EXPECT_EQ(factory->m_nState, CBuilding::DoorLeaving);
    unit->Step(0);
    EXPECT_EQ(factory->m_nState, CBuilding::DoorIdle);
    EXPECT_EQ(factory->GetAnimFrame(0), 0);
    EXPECT_EQ(factory->GetStateFlags(), 0);
}

TEST_F(BuildingProduction, TheOwnersChosenBuildingMakesTheUnit)
{
    // Two factories of production group 7; the group's last order went to the second, which makes the first's unit
    // while it is switched on and idle. Switched off, the side names none and the first makes it itself.
    CBuilding* first = Place("OneDoor");
    CBuilding* second = Place("OneDoor", 30, 30);
    first->RegisterWithPlayer(0);
    second->RegisterWithPlayer(0);
    CPlayerProductionGroup group;
    group.key = 7;
    for (CBuilding* building : {first, second})
    {
        building->AddRef();
        group.buildings.Add(building);
    }
    group.lastBuildingSerial = second->GetBuildingNo();
    m_owner->m_aProductionGroups.Insert(std::move(group));
    const int32_t worker = FindRecordByName("Worker");
    EXPECT_EQ(m_owner->GetProductionBuilding(worker), second);
    EXPECT_EQ(m_owner->GetProductionBuilding(FindRecordByName("Elsewhere")), nullptr);
    Give(first, 348, worker);
    for (int32_t i = 0; i < 10 && second->GetUnitInside() == nullptr; ++i)
        first->QueueTick();
    EXPECT_NE(second->GetUnitInside(), nullptr);
    EXPECT_EQ(first->GetUnitInside(), nullptr);
    EXPECT_EQ(first->GetQueue().GetSize(), 0);
    second->SwitchOff(0);
    EXPECT_EQ(m_owner->GetProductionBuilding(worker), nullptr);
    Give(first, 348, worker);
    for (int32_t i = 0; i < 10 && first->GetUnitInside() == nullptr; ++i)
        first->QueueTick();
    EXPECT_NE(first->GetUnitInside(), nullptr);
}

TEST_F(BuildingProduction, WhileAUnitIsLeavingTheNextEntryWaitsAtZero)
{
    CBuilding* factory = Place("OneDoor");
    Give(factory, 348, FindRecordByName("Worker"));
    Give(factory, 348, FindRecordByName("Worker"));
    StepUntil(factory, CBuilding::DoorLeaving);
    CGeneric* first = factory->GetUnitInside();
    for (int32_t i = 0; i < 20; ++i)
        factory->StepKind();
    ASSERT_EQ(factory->GetQueue().GetSize(), 1);
    EXPECT_EQ(factory->GetQueue()[0].ticksLeft, 0);
    EXPECT_EQ(factory->GetUnitInside(), first);
    EXPECT_EQ(factory->m_nState, CBuilding::DoorLeaving);
    EXPECT_EQ(factory->GetUnitCount(), 1);
}

TEST_F(BuildingProduction, RecyclingRefundsByHealthInSixtyFourBits)
{
    struct Case
    {
        const char* type;
        int32_t hitPoints;
        float refund;
    };
    // Percent 50: 50 x 30 / 100 at full health, half at half; 50 x 100000 x 30000 passes 32 bits.
    for (const Case& c : {Case{"Trooper", 100, 15.0f}, Case{"Trooper", 50, 7.0f}, Case{"Pricey", 30000, 50000.0f}})
    {
        CBuilding* factory = Place("OneDoor");
        m_owner->m_money = 0.0f;
        m_owner->m_moneyMaximum = 100000.0f;
        CMoveable* unit = MakeUnit(c.type);
        ASSERT_NE(unit, nullptr);
        unit->SetHitPoints(static_cast<uint16_t>(c.hitPoints));
        m_owner->OnUnitCreated(unit, 1, nullptr);
        unit->m_dwMoveFlags |= CMoveable::MoveRegistered;
        factory->SetUnitInside(unit);
        factory->m_nState = CBuilding::DoorRecycle;
        factory->ProdStep();
        EXPECT_FLOAT_EQ(m_owner->m_money, c.refund) << c.type << " " << c.hitPoints;
        EXPECT_EQ(factory->GetUnitInside(), nullptr);
        EXPECT_EQ(factory->m_nState, CBuilding::DoorIdle);
        EXPECT_EQ(*m_owner->GetUnits(), nullptr);
        EXPECT_EQ(m_owner->m_statistics.m_unitsLostOtherwise, 1);
        m_owner->m_statistics.m_unitsLostOtherwise = 0;
    }
}

TEST_F(BuildingProduction, AUnitToldToRecycleIsLetInAndRecycled)
{
    CBuilding* factory = Place("Factory");
    CMoveable* unit = MakeUnit("Trooper");
    ASSERT_NE(unit, nullptr);
    // Without command 5 it is refused for a reason.
    EXPECT_EQ(factory->GetApproach(unit), CBuilding::ApproachRefused);
    auto* recycle = new CCommand(5);
    unit->SetCurrentCommand(recycle);
    recycle->Release();
    ASSERT_EQ(unit->HasCommand(5), 1);
    unit->StartEnterBuilding(factory);
    // The door opens while the unit waits, then it enters and the door closes behind it.
    int32_t waits = 0;
    while (unit->StepDoorway() == CBuilding::ApproachWait && waits < 10)
    {
        factory->StepKind();
        ++waits;
    }
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(factory->GetUnitInside(), unit);
    EXPECT_EQ(factory->m_nState, CBuilding::DoorClosing);
    m_owner->m_money = 0.0f;
    StepUntil(factory, CBuilding::DoorIdle);
    EXPECT_FLOAT_EQ(m_owner->m_money, 15.0f);
    EXPECT_EQ(factory->GetUnitInside(), nullptr);
}

TEST_F(BuildingProduction, ABuilderOfAnotherSideTakesTheBuildingAtTheClosedDoor)
{
    CBuilding* factory = Place("Factory");
    CPlayer* other = AddPlayer(2, CGamePlayer::ControlHuman, 0);
    auto* builder = dynamic_cast<CMoveable*>(CreateObjectOfType(FindRecordByName("Wrecker")));
    ASSERT_NE(builder, nullptr);
    m_made.push_back(builder);
    builder->SetPlayer(other);
    int32_t out = 0;
    while (factory->RequestEntry(builder, out) == -1)
        factory->StepKind();
    EXPECT_EQ(factory->m_nState, CBuilding::DoorEntering);
    factory->OnUnitEntered(builder);
    StepUntil(factory, CBuilding::DoorIdle);
    EXPECT_EQ(factory->GetPlayer(), other);
    EXPECT_EQ(factory->GetUnitInside(), nullptr);
}

TEST_F(BuildingProduction, ExitPointsAndCells)
{
    CBuilding* factory = Place("Factory");
    CShort3 point;
    CByte3 direction;
    factory->GetExitPoint(point, direction);
    EXPECT_EQ(point, CShort3(20 * 256 + 128, 19 * 256 + 128, 0));
    int32_t exitX = 0;
    int32_t exitY = 0;
    int32_t dockX = 0;
    int32_t dockY = 0;
    // A quarter turn further (64): slot 73 points along +x.
    factory->GetUnitExitCells(10, 10, 64, exitX, exitY, dockX, dockY);
    EXPECT_EQ(exitX, 11);
    EXPECT_EQ(exitY, 10);
    EXPECT_EQ(dockX, -1);
    EXPECT_EQ(dockY, -1);
}

TEST_F(BuildingProduction, ASiteGrowsFromATenthToItsBuildingExactly)
{
    CBuilding* site = Place("Site");
    auto* hall = new CBuilding();
    ASSERT_EQ(hall->InitFromType(FindRecordByName("Hall")), 1);
    hall->SetPlayer(m_owner);
    m_made.push_back(hall);
    EXPECT_EQ(site->StartConstruction(hall, 40, 41, 0, 64), 90);
    EXPECT_EQ(site->GetHitPoints(), 10);
    EXPECT_EQ(site->m_nTimer, 90);
    EXPECT_EQ(site->m_nState, CBuilding::SiteBuilding);
    int32_t calls = 0;
    while (site->AddConstructionWork(1.0f) == 0 && calls < 200)
        ++calls;
    EXPECT_EQ(calls, 89);
    EXPECT_EQ(site->GetHitPoints(), 100);
    EXPECT_FALSE(site->IsPlaced());
    EXPECT_TRUE(hall->IsPlaced());
    EXPECT_EQ(hall->GetCellX(), 40);
    EXPECT_EQ(hall->GetCellY(), 41);
    EXPECT_EQ(hall->GetHitPoints(), 200);
    EXPECT_EQ(m_owner->GetNoticeCount(2), 1);
    // A finished site takes no more work.
    EXPECT_EQ(site->AddConstructionWork(1.0f), 1);
}

TEST_F(BuildingProduction, SiteWorkLeftIsComputedInSixtyFourBits)
{
    CBuilding* site = Place("BigSite");
    auto* hall = new CBuilding();
    ASSERT_EQ(hall->InitFromType(FindRecordByName("LongHall")), 1);
    m_made.push_back(hall);
    site->StartConstruction(hall, 40, 40, 0, 0);
    // 90000 of 100000 work gives 24300 of the 27000 missing hit points; 24300 x 100000 passes 32 bits.
    EXPECT_EQ(site->AddConstructionWork(90000.0f), 0);
    EXPECT_EQ(site->GetHitPoints(), 27300);
    EXPECT_EQ(site->m_nTimer, 10000);
    // Damage never gives work back.
    site->SetHitPoints(5000);
    EXPECT_EQ(site->AddConstructionWork(1.0f), 0);
    EXPECT_EQ(site->m_nTimer, 10000);
}

TEST_F(BuildingProduction, ADamagedSiteMakesADamagedBuilding)
{
    CBuilding* site = Place("Site");
    auto* hall = new CBuilding();
    ASSERT_EQ(hall->InitFromType(FindRecordByName("Hall")), 1);
    m_made.push_back(hall);
    site->StartConstruction(hall, 40, 40, 0, 0);
    // A site whose build time is spent finishes with the hit points it has.
    site->m_nBuildTime = 0;
    site->m_fRate = 0.0f;
    site->SetHitPoints(55);
    EXPECT_EQ(site->AddConstructionWork(1.0f), 1);
    EXPECT_EQ(hall->GetHitPoints(), 110);
}

TEST_F(BuildingProduction, ASiteBeingSoldRefusesWork)
{
    CBuilding* site = Place("Site");
    auto* hall = new CBuilding();
    ASSERT_EQ(hall->InitFromType(FindRecordByName("Hall")), 1);
    m_made.push_back(hall);
    site->StartConstruction(hall, 40, 40, 0, 0);
    site->m_bySpecial = CBuilding::SpecialSelling;
    EXPECT_EQ(site->AddConstructionWork(10.0f), 1);
    EXPECT_EQ(site->GetHitPoints(), 10);
    EXPECT_EQ(site->m_nTimer, 90);
}

TEST_F(BuildingProduction, ASoldBuildingsSiteRefundsOnceAtFrameZero)
{
    CBuilding* site = Place("Site");
    auto* hall = new CBuilding();
    ASSERT_EQ(hall->InitFromType(FindRecordByName("Hall")), 1);
    m_made.push_back(hall);
    site->SetLinkedBuilding(hall);
    site->m_nState = CBuilding::SiteDismantling;
    site->SetAnimFrame(1, 2);
    m_owner->m_money = 0.0f;
    m_owner->m_buildingsRecyclePercent = 50;
    site->StepKind();
    site->StepKind();
    EXPECT_EQ(site->GetAnimFrame(1), 0);
    EXPECT_FLOAT_EQ(m_owner->m_money, 0.0f);
    EXPECT_TRUE(site->IsPlaced());
    site->StepKind();
    EXPECT_FLOAT_EQ(m_owner->m_money, 40.0f);
    EXPECT_FALSE(site->IsPlaced());
}

TEST_F(BuildingProduction, TheScaffoldingLoopWrapsAndAOneFrameLoopStays)
{
    for (const char* type : {"Site", "FlatSite"})
    {
        CBuilding* site = Place(type);
        site->m_nState = CBuilding::SiteBuilding;
        std::vector<uint16_t> frames;
        for (int32_t i = 0; i < 5; ++i)
        {
            site->StepKind();
            frames.push_back(site->GetAnimFrame(2));
        }
        EXPECT_EQ(frames, type[0] == 'S' ? std::vector<uint16_t>({1, 2, 3, 0, 1}) : std::vector<uint16_t>(5, 0))
            << type;
    }
}

TEST_F(BuildingProduction, TheStepRunsTheQueueOnlyWhileSwitchedOn)
{
    CBuilding* factory = Place("OneDoor");
    Give(factory, 348, FindRecordByName("Worker"));
    factory->SwitchOff(0);
    factory->Step(0);
    EXPECT_EQ(factory->GetQueue()[0].ticksLeft, -1);
    factory->SwitchOn(0);
    factory->Step(0);
    EXPECT_EQ(factory->GetQueue()[0].ticksLeft, 3);
}

TEST_F(BuildingProduction, TheAssemblyPointLiesOutsideTheExitAndMovesOffBuildings)
{
    CBuilding* factory = Place("Factory");
    CCellLayers& layers = CellLayers();
    auto occupy = [&](int32_t x, int32_t y, uint32_t value) {
        uint32_t& word = layers.cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, 0, value);
    };
    // Exit cell (20, 19) facing -y: three cells further on.
    factory->InitAssemblyPoint();
    CShort3 point;
    factory->GetAssemblyPoint(point);
    EXPECT_EQ(point, CShort3(20, 16, 0));
    EXPECT_EQ(factory->m_bAssemblyFree, 1);
    // Taken: the first free cell of the first ring, top row first.
    occupy(20, 16, 1);
    occupy(19, 15, 1);
    factory->InitAssemblyPoint();
    factory->GetAssemblyPoint(point);
    EXPECT_EQ(point, CShort3(20, 15, 0));
    // Built on later: the re-check moves it up first, then right.
    occupy(20, 15, 4);
    occupy(20, 14, 4);
    factory->RecheckAssemblyPoint();
    factory->GetAssemblyPoint(point);
    EXPECT_EQ(point, CShort3(21, 15, 0));
    EXPECT_EQ(factory->m_bAssemblyFree, 1);
    for (const auto& [x, y] : {std::pair{20, 16}, std::pair{19, 15}, std::pair{20, 15}, std::pair{20, 14}})
        occupy(x, y, 0);
}

TEST_F(BuildingProduction, AFinishedUpdateIsAnnouncedByTheStep)
{
    CBuilding* factory = Place("OneDoor");
    const int32_t upgrade = FindRecordByName("Upgrade");
    m_owner->StartUpdate(upgrade, 0);
    factory->m_nUpdateId = upgrade;
    factory->Step(0);
    EXPECT_EQ(factory->GetUpdateId(), upgrade);
    EXPECT_EQ(m_owner->GetNoticeCount(11), 0);
    factory->Step(0);
    EXPECT_EQ(factory->GetUpdateId(), -1);
    EXPECT_EQ(m_owner->GetNoticeCount(11), 1);
}

TEST_F(BuildingProduction, ALostUnitFreesTheDoorway)
{
    CBuilding* factory = Place("Factory");
    Give(factory, 348, FindRecordByName("Worker"));
    StepUntil(factory, CBuilding::DoorLeaving);
    CGeneric* unit = factory->GetUnitInside();
    ASSERT_NE(unit, nullptr);
    factory->OnUnitLost(unit);
    EXPECT_EQ(factory->GetUnitInside(), nullptr);
    EXPECT_EQ(factory->m_nState, CBuilding::DoorClosing);
}

TEST_F(BuildingProduction, ASiteCountsItsBuildingWhileThatIsOffTheMap)
{
    CBuilding* site = Place("Site");
    auto* hall = new CBuilding();
    ASSERT_EQ(hall->InitFromType(FindRecordByName("Hall")), 1);
    hall->SetPlayer(m_owner);
    m_made.push_back(hall);
    site->SetLinkedBuilding(hall);
    site->CountFinal();
    EXPECT_EQ(m_owner->GetBuildingCount(hall->GetTypeId()), 1);
    EXPECT_EQ(hall->m_bCounted, 1);
    site->UncountFinal();
    EXPECT_EQ(m_owner->GetBuildingCount(hall->GetTypeId()), 0);
    hall->CreatePos(40, 40, 0, 0, 0, 0);
    site->CountFinal();
    EXPECT_EQ(m_owner->GetBuildingCount(hall->GetTypeId()), 0);
}

TEST_F(BuildingProduction, OnlyAUnitToldToClimbIsLetUpAnEmptyTower)
{
    CBuilding* tower = Place("Watchtower");
    CMoveable* climber = MakeUnit("Climber");
    CMoveable* trooper = MakeUnit("Trooper");
    ASSERT_TRUE(climber != nullptr && trooper != nullptr);
    int32_t out = 0;
    // Not told to climb: refused for a reason.
    EXPECT_EQ(tower->RequestEntry(climber, out), 0);
    EXPECT_EQ(out, CBuilding::ApproachRefused);
    for (CMoveable* unit : {climber, trooper})
    {
        auto* climb = new CCommand(14);
        climb->SetTarget(tower);
        unit->SetCurrentCommand(climb);
        climb->Release();
    }
    // A type that cannot climb towers stays refused; the climber goes in.
    EXPECT_EQ(tower->RequestEntry(trooper, out), 0);
    EXPECT_EQ(out, CBuilding::ApproachRefused);
    EXPECT_EQ(tower->RequestEntry(climber, out), 1);
    EXPECT_EQ(tower->GetUnitInside(), climber);
    EXPECT_EQ(tower->m_nState, CBuilding::DoorEntering);
    // A tower that carries a unit takes nobody.
    tower->SetUnitInside(nullptr);
    tower->SetTowerUnit(trooper);
    EXPECT_EQ(tower->RequestEntry(climber, out), 0);
    EXPECT_EQ(out, CBuilding::ApproachRefused);
    tower->RemoveTowerUnit();
}

namespace
{

CCommand* ClimbOrder(CMoveable* unit, CBuilding* tower)
{
    auto* climb = new CCommand(14);
    climb->SetTarget(tower);
    unit->SetCurrentCommand(climb);
    climb->Release();
    return climb;
}

uint16_t FloorAt(int32_t x, int32_t y)
{
    return CellLayers().referenceHeight[CellIndex(x, y)];
}

} // namespace

// A unit told to climb walks in by the door, is lifted by animation 2 (at once when it has one frame), stands on the
// top with the cell's height marked, and when sent down is lowered, made again at the entrance and let out to the
// cell it was sent to.
TEST_F(BuildingProduction, AClimberGoesUpThroughTheDoorAndComesDownAndOutToItsCell)
{
    struct Case
    {
        const char* type;
        std::vector<uint32_t> up;
        std::vector<uint32_t> down;
    };
    const Case cases[] = {
        {"LiftTower", {CBuilding::TowerLifting, CBuilding::TowerUp},
         {CBuilding::TowerLowering, CBuilding::DoorReady, CBuilding::DoorLeaving}},
        {"Watchtower", {CBuilding::TowerUp}, {CBuilding::DoorReady, CBuilding::DoorLeaving}},
    };
    SetNetTraceSwitch(4, 1);
    SetNetTraceOffline(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        testsupport::TraceCapture trace;
        CBuilding* tower = Place(c.type, 20, 20);
        const bool lifts = tower->GetMainMesh()->m_frameCounts[1] > 1;
        auto* climber = new productiontest::CommandNoter();
        ASSERT_EQ(climber->InitFromType(FindRecordByName("Climber")), 1);
        climber->SetPlayer(m_owner);
        m_made.push_back(climber);
        ClimbOrder(climber, tower);
        int32_t out = 0;
        ASSERT_EQ(tower->RequestEntry(climber, out), 1);
        CShort3 entrance;
        CByte3 direction;
        tower->GetAimPoint(entrance, direction);
        climber->SetPositionRaw(entrance);
        const uint16_t ground = FloorAt(20, 20);
        EXPECT_EQ(tower->GetApproach(climber), -1);

        std::vector<uint32_t> up = {tower->m_nState};
        for (uint32_t state : StepUntil(tower, CBuilding::TowerUp))
            up.push_back(state);
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(tower->GetTowerUnit(), climber);
        EXPECT_EQ(tower->GetUnitInside(), nullptr);
        EXPECT_EQ(tower->GetAnimFrame(1), lifts ? 2 : 0);
        EXPECT_NE(climber->IsTowerUnit(), 0);
        EXPECT_FALSE(climber->IsPlaced());
        const CShort3& lift = tower->GetTowerTop();
        EXPECT_EQ(lift.z, lifts ? 300 : 0);
        const CShort3 top(static_cast<int16_t>(tower->GetPosition().x + lift.x),
                          static_cast<int16_t>(tower->GetPosition().y + lift.y),
                          static_cast<int16_t>(tower->GetPosition().z + lift.z));
        EXPECT_EQ(climber->GetPosition(), top);
        EXPECT_EQ(FloorAt(20, 20), ground + lift.z);
        EXPECT_NE(tower->GetFlags() & CBuilding::FlagInterfaceRefresh, 0u);

        tower->DismountTowerUnitTo(5, 6, 0);
        EXPECT_EQ(tower->m_nState, CBuilding::TowerDismounting);
        EXPECT_EQ(StepUntil(tower, CBuilding::DoorLeaving), c.down);
        EXPECT_EQ(tower->GetTowerUnit(), nullptr);
        EXPECT_EQ(tower->GetUnitInside(), climber);
        EXPECT_EQ(tower->GetLeavingTowerUnit(), climber);
        EXPECT_EQ(tower->GetAnimFrame(1), 0);
        EXPECT_EQ(climber->IsTowerUnit(), 0);
        EXPECT_EQ(FloorAt(20, 20), ground);
        climber->Step(0);
        EXPECT_EQ(tower->GetUnitInside(), nullptr);
        EXPECT_EQ(tower->m_nState, CBuilding::DoorIdle);
            EXPECT_EQ(climber->last, 9);
        EXPECT_EQ(climber->cell, CByte3(5, 6, 0));
        std::string text;
        for (const std::string& line : trace.Channel(4))
            text += line;
        EXPECT_NE(text.find("CBuilding::TowerStep::unitReCreated: netnum=" + std::to_string(tower->GetNetNum()) +
                            ", unitnetnum=" + std::to_string(climber->GetNetNum()) + ", iff=1, tick="),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("CBuilding::TowerStep::initMoveOut: netnum="), std::string::npos);
        tower->UnregisterNet(0);
    }
    SetNetTraceSwitch(4, 0);
    SetNetTraceOffline(0);
}

namespace
{

int32_t ListedUnits(CPlayer* player)
{
    return *player->GetUnits() != nullptr ? (*player->GetUnits())->GetSize() : 0;
}

} // namespace

// A unit on the map leaves its side's unit list when it climbs a tower and is listed again, once, when it leaves
// the tower: sent down and out through the door (lifted or not), or taken off by a caller that places it again.
TEST_F(BuildingProduction, AUnitOffTheTowerIsBackOnItsSidesListOnce)
{
    struct Case
    {
        const char* type;
        bool sentDown;
    };
    for (const Case& c : {Case{"LiftTower", true}, Case{"Watchtower", true}, Case{"LiftTower", false}})
    {
        SCOPED_TRACE(std::string(c.type) + (c.sentDown ? " sent down" : " taken off"));
        CBuilding* tower = Place(c.type, 20, 20);
        CMoveable* climber = MakeUnit("Climber");
        ASSERT_NE(climber, nullptr);
        ASSERT_EQ(climber->CreatePos(24, 20, 0, 0, 0, 0), 1);
        ASSERT_EQ(ListedUnits(m_owner), 1);
        tower->MountUnit(climber);
        StepUntil(tower, CBuilding::TowerUp);
        EXPECT_EQ(ListedUnits(m_owner), 0);
        if (c.sentDown)
        {
            tower->DismountTowerUnitTo(5, 6, 0);
            StepUntil(tower, CBuilding::DoorLeaving);
            // Listed while it waits in the doorway, and not again when it steps out.
            EXPECT_EQ(ListedUnits(m_owner), 1);
            climber->Step(0);
            EXPECT_TRUE(climber->IsPlaced());
        }
        else
        {
            tower->RemoveTowerUnit(climber);
            EXPECT_EQ(ListedUnits(m_owner), 0);
            ASSERT_EQ(climber->CreatePos(24, 20, 0, 0, 0, 0), 1);
        }
        ASSERT_EQ(ListedUnits(m_owner), 1);
        EXPECT_EQ((*(*m_owner->GetUnits()))[0], climber);
        EXPECT_NE(climber->m_dwMoveFlags & CMoveable::MoveRegistered, 0u);
        climber->UnregisterNet(0);
        EXPECT_EQ(ListedUnits(m_owner), 0);
        tower->UnregisterNet(0);
    }
}

// A unit that mounts another side's tower makes it its side's; when it is taken off the tower goes to the neutral
// side, unless the tower's type keeps its owner.
TEST_F(BuildingProduction, TheTowerUnitGivesTheTowerItsSideUnlessTheTypeKeepsItsOwner)
{
    CPlayer* neutral = AddPlayer(13, CGamePlayer::ControlHuman, 0);
    CPlayer* enemy = AddPlayer(2, CGamePlayer::ControlHuman, 0);
    ASSERT_TRUE(neutral != nullptr && enemy != nullptr);
    for (const auto& [type, keeps] : {std::pair{"LiftTower", false}, std::pair{"KeptTower", true}})
    {
        SCOPED_TRACE(type);
        CBuilding* tower = Place(type, 30, 30);
        CMoveable* climber = MakeUnit("Climber");
        ASSERT_NE(climber, nullptr);
        climber->SetPlayer(enemy);
        EXPECT_TRUE(tower->CanTakeTowerUnit(climber));
        tower->MountUnit(climber);
        EXPECT_EQ(tower->GetPlayer(), keeps ? m_owner : enemy);
        EXPECT_EQ(tower->m_byIffTower, 2);
        EXPECT_FALSE(tower->CanTakeTowerUnit(MakeUnit("Climber")));
        tower->RemoveTowerUnit(climber);
        EXPECT_EQ(tower->GetTowerUnit(), nullptr);
        EXPECT_EQ(tower->m_nState, CBuilding::DoorIdle);
        EXPECT_EQ(climber->IsTowerUnit(), 0);
        EXPECT_EQ(tower->GetPlayer(), keeps ? m_owner : neutral);
        tower->UnregisterNet(0);
    }
}

// A tower its side placed goes to the neutral side while nobody mans it; the side that placed it and the side of
// its last tower unit stay recorded on it, through a save too.
TEST_F(BuildingProduction, ATowerKeepsItsFirstSideAndItsLastTowerUnitsSideThroughASave)
{
    CPlayer* neutral = AddPlayer(13, CGamePlayer::ControlHuman, 0);
    CPlayer* enemy = AddPlayer(2, CGamePlayer::ControlHuman, 0);
    ASSERT_TRUE(neutral != nullptr && enemy != nullptr);
    auto* tower = new CBuilding();
    m_made.push_back(tower);
    ASSERT_EQ(tower->InitFromType(FindRecordByName("LiftTower")), 1);
    tower->SetPlayer(m_owner);
    ASSERT_EQ(tower->PlaceAtCell(30, 30, 0, 0, 0, 0), 1);
    EXPECT_EQ(tower->GetPlayer(), neutral);
    EXPECT_EQ(tower->m_byIff, 1);
    CMoveable* climber = MakeUnit("Climber");
    ASSERT_NE(climber, nullptr);
    climber->SetPlayer(enemy);
    tower->MountUnit(climber);
    tower->RemoveTowerUnit(climber);
    ASSERT_EQ(tower->GetPlayer(), neutral);
    EXPECT_EQ(tower->m_byIffTower, 2);

    // Off the map and without its side, whose world this archive cannot write.
    tower->UnregisterNet(0);
    tower->SetPlayer(nullptr);
    const std::vector<uint8_t> bytes = SaveObject(tower);
    auto* loaded = dynamic_cast<CBuilding*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_byIff, 1);
    EXPECT_EQ(loaded->m_byIffTower, 2);
    EXPECT_EQ(SaveObject(loaded), bytes);
    loaded->Release();
}

// While the unit is still being lifted a dismount order does nothing; a unit that dies on top leaves the tower
// empty and to the neutral side.
TEST_F(BuildingProduction, ALiftedUnitCannotBeSentDownAndADeadOneLeavesTheTowerEmpty)
{
    CPlayer* neutral = AddPlayer(13, CGamePlayer::ControlHuman, 0);
    CBuilding* tower = Place("LiftTower");
    CMoveable* climber = MakeUnit("Climber");
    ASSERT_NE(climber, nullptr);
    tower->MountUnit(climber);
    ASSERT_EQ(tower->m_nState, CBuilding::TowerLifting);
    tower->DismountTowerUnitTo(5, 6, 0);
    EXPECT_EQ(tower->m_nState, CBuilding::TowerLifting);
    EXPECT_EQ(tower->m_ptTowerExit, CShort3(0, 0, 0));
    // Until it stands on top, shots at its height hit the building.
    EXPECT_EQ(tower->GetHitTarget(climber->GetPosition()), tower);
    StepUntil(tower, CBuilding::TowerUp);
    EXPECT_EQ(tower->GetHitTarget(climber->GetPosition()), climber);
    const uint16_t marked = FloorAt(20, 20);
    climber->KillWithEffect(0);
    ASSERT_FALSE(climber->IsActive());
    tower->StepKind();
    EXPECT_EQ(tower->m_nState, CBuilding::DoorIdle);
    EXPECT_EQ(tower->GetTowerUnit(), nullptr);
    EXPECT_EQ(tower->GetAnimFrame(1), 0);
    EXPECT_EQ(tower->GetPlayer(), neutral);
    EXPECT_EQ(FloorAt(20, 20), marked - 300);
}

// A sale ending while a unit is up waits: the unit is sent down and out first, and once it has left the building
// gives way to its construction site, which is taken down.
TEST_F(BuildingProduction, ASoldTowerSendsItsUnitOutBeforeItsSiteTakesItsPlace)
{
    CBuilding* tower = Place("LiftTower");
    CMoveable* climber = PutClimberUp(tower, 1);
    ASSERT_NE(climber, nullptr);
    EXPECT_EQ(tower->GetAnimFrame(1), 2);
    EXPECT_EQ(climber->m_dwMoveFlags & (CMoveable::MoveTowerUnit | CMoveable::MoveAlwaysAdmitted),
              CMoveable::MoveTowerUnit | CMoveable::MoveAlwaysAdmitted);
    tower->m_bySpecial = CBuilding::SpecialSelling;
    tower->FinishSale();
    EXPECT_EQ(tower->m_bySpecial, CBuilding::SpecialDismantling);
    EXPECT_TRUE(tower->IsPlaced());
    EXPECT_EQ(*m_owner->GetBuildingsOfKind7(), nullptr);
    tower->StepKind();
    EXPECT_EQ(tower->m_nState, CBuilding::TowerDismounting);
    EXPECT_EQ(ListedUnits(m_owner), 0);
    StepUntil(tower, CBuilding::DoorLeaving);
    climber->Step(0);
    // Put up before it was ever placed, the unit joins its side's list on its way out.
    EXPECT_EQ(ListedUnits(m_owner), 1);
    EXPECT_FALSE(tower->IsPlaced());
    CPlayerUnitList* sites = *m_owner->GetBuildingsOfKind7();
    ASSERT_TRUE(sites != nullptr && sites->GetSize() == 1);
    auto* site = dynamic_cast<CBuilding*>((*sites)[0]);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetLinkedBuilding(), tower);
    EXPECT_EQ(site->m_nState, CBuilding::SiteDismantling);
    EXPECT_NE(site->m_bySpecial & CBuilding::SpecialDismantling, 0);
    EXPECT_EQ(site->GetPosition().GetCellX(), 20);
    site->UnregisterNet(0);
}

// The unit on a tower is off the map, out of the world's sight rounds: at each period's end it is seen as the
// building is, this period's and the last one's sight together.
TEST_F(BuildingProduction, TheUnitOnATowerIsSeenAsTheTowerIs)
{
    CBuilding* tower = Place("LiftTower");
    CMoveable* climber = PutClimberUp(tower, 0);
    ASSERT_NE(climber, nullptr);
    constexpr uint16_t enemy = 0x4;
    tower->AddSeenBy(enemy);
    tower->UpdateSeenMasks(0);
    EXPECT_NE(tower->IsSeenBy(enemy), 0);
    EXPECT_EQ(climber->GetSeenMask(), tower->GetSeenMask());
    EXPECT_EQ(climber->GetPreviousSeenMask(), tower->GetSeenMask());
    EXPECT_NE(climber->IsSeenBy(enemy), 0);
    // A period later without sight of it, neither is seen by that side.
    tower->UpdateSeenMasks(0);
    EXPECT_EQ(tower->IsSeenBy(enemy), 0);
    EXPECT_EQ(climber->IsSeenBy(enemy), 0);
    EXPECT_EQ(climber->GetSeenMask(), tower->GetSeenMask());
}

// A shot below the unit up on the tower hits the building; one at or above it hits the unit, less the type's
// protection unless its hit level is 1; the hit that kills the unit empties the tower and keeps the dead unit inside.
TEST_F(BuildingProduction, HitsAtTheTowerUnitsHeightLandOnTheUnitLessTheProtection)
{
    CBuilding* tower = Place("KeptTower");
    CMoveable* climber = PutClimberUp(tower, 0);
    ASSERT_NE(climber, nullptr);
    const int32_t damage[5] = {40, 0, 0, 0, 0};
    CShort3 below = climber->GetPosition();
    below.z = static_cast<int16_t>(below.z - 1);
    const uint16_t towerHp = tower->GetHitPoints();
    const uint16_t unitHp = climber->GetHitPoints();
    // What a shot aims at answers alike.
    EXPECT_EQ(tower->GetHitTarget(below), tower);
    EXPECT_EQ(tower->GetHitTarget(climber->GetPosition()), climber);
    EXPECT_EQ(tower->Hit(below, 0, damage, 0), nullptr);
    EXPECT_LT(tower->GetHitPoints(), towerHp);
    EXPECT_EQ(climber->GetHitPoints(), unitHp);

    const uint16_t afterBelow = tower->GetHitPoints();
    EXPECT_EQ(tower->Hit(climber->GetPosition(), 0, damage, 0), nullptr);
    const int32_t protectedLoss = unitHp - climber->GetHitPoints();
    EXPECT_EQ(tower->Hit(climber->GetPosition(), 1, damage, 0), nullptr);
    const int32_t fullLoss = unitHp - protectedLoss - climber->GetHitPoints();
    EXPECT_EQ(tower->GetHitPoints(), afterBelow);
    EXPECT_GT(protectedLoss, 0);
    EXPECT_GT(fullLoss, protectedLoss);

    const int32_t fatal[5] = {10000, 0, 0, 0, 0};
    EXPECT_EQ(tower->Hit(climber->GetPosition(), 1, fatal, 0), climber);
    EXPECT_EQ(tower->m_nState, CBuilding::TowerUnitKilled);
    EXPECT_EQ(tower->GetTowerUnit(), nullptr);
    EXPECT_EQ(tower->GetUnitInside(), climber);
    EXPECT_EQ(climber->IsTowerUnit(), 0);
    EXPECT_EQ(tower->GetPlayer(), m_owner);
    EXPECT_EQ(tower->GetHitTarget(climber->GetPosition()), tower);
    tower->StepKind();
    EXPECT_EQ(tower->m_nState, CBuilding::DoorIdle);
    EXPECT_EQ(tower->GetUnitInside(), nullptr);
}

class ProductionGroups : public BuildingProduction
{
protected:
    // A barracks of the side with the given serial (the next one when -1).
    CBuilding* Barracks(int32_t serial = -1, const char* type = "Barracks")
    {
        if (serial >= 0)
            m_owner->m_buildingSerial = serial;
        CBuilding* building = Place(type, 10 + 6 * static_cast<int32_t>(m_made.size() % 8), 30);
        building->RegisterWithPlayer(0);
        return building;
    }
    CMoveable* Recruit()
    {
        auto* unit = new CMoveable();
        EXPECT_EQ(unit->InitFromType(FindRecordByName("Recruit")), 1);
        m_made.push_back(unit);
        m_owner->OnUnitCreated(unit, 1, nullptr);
        return unit;
    }
    CPlayerProductionGroup& Group()
    {
        const int32_t at = m_owner->FindProductionGroup(FindRecordByName("Barracks"), nullptr);
        EXPECT_GE(at, 0);
        return m_owner->m_aProductionGroups[at];
    }
    static std::vector<CGeneric*> Housed(CBuilding* building)
    {
        return {building->GetUnitList().begin(), building->GetUnitList().end()};
    }
};

TEST_F(ProductionGroups, BuildingsHouseTheirUnitsInListOrder)
{
    const int32_t barracks = FindRecordByName("Barracks");
    const int32_t recruit = FindRecordByName("Recruit");
    // Two per building: the third unit waits for a second building, which takes it at once.
    CBuilding* a = Barracks();
    CMoveable* u1 = Recruit();
    CMoveable* u2 = Recruit();
    CMoveable* u3 = Recruit();
    EXPECT_EQ(Housed(a), (std::vector<CGeneric*>{u1, u2}));
    EXPECT_EQ(Group().AttachedBuildingOf(u3), nullptr);
    EXPECT_EQ(m_owner->HasGroupRoom(recruit, nullptr), 0);
    CBuilding* b = Barracks();
    EXPECT_EQ(Housed(b), (std::vector<CGeneric*>{u3}));
    EXPECT_EQ(m_owner->HasGroupRoom(recruit, nullptr), 1);
    EXPECT_EQ(m_owner->GetGroupBuildingCount(barracks), 2);

    // Three per building, A holding three and B one: A goes, two of its units move to B in A's order.
    m_owner->SetMaxUnitsCountInBuilding(barracks, 3);
    EXPECT_EQ(Housed(a), (std::vector<CGeneric*>{u1, u2, u3}));
    CMoveable* u4 = Recruit();
    EXPECT_EQ(Housed(b), (std::vector<CGeneric*>{u4}));
    m_owner->OnBuildingDestroyed(a, 0, 1);
    EXPECT_EQ(Housed(a).size(), 0u);
    EXPECT_EQ(Housed(b), (std::vector<CGeneric*>{u4, u1, u2}));
    EXPECT_EQ(Group().AttachedBuildingOf(u3), nullptr);
    EXPECT_EQ(Group().buildingCount, 1);

    // A unit that dies frees its place for a waiting one.
    m_owner->OnUnitDestroyed(u1, 1);
    EXPECT_EQ(Housed(b), (std::vector<CGeneric*>{u4, u2, u3}));
    EXPECT_EQ(Group().unitCount, 3);

    // No room per building: every unit loses its building and nothing more is produced.
    m_owner->SetMaxUnitsCountInBuilding(barracks, 0);
    EXPECT_EQ(Housed(b).size(), 0u);
    EXPECT_EQ(m_owner->HasGroupRoom(recruit, nullptr), 0);
    EXPECT_EQ(m_owner->GetMaxUnitsCountInBuilding(barracks), 0);
    EXPECT_EQ(m_owner->GetMaxUnitsCountInBuilding(FindRecordByName("Stable")), 4);
}

TEST_F(ProductionGroups, OrdersCycleThroughTheSwitchedOnBuildingsBySerial)
{
    const int32_t recruit = FindRecordByName("Recruit");
    m_owner->m_money = 1000.0f;
    CBuilding* s4 = Barracks(4);
    CBuilding* s7 = Barracks(7);
    CBuilding* s9 = Barracks(9);
    m_owner->SetMaxUnitsCountInBuilding(FindRecordByName("Barracks"), 10);
    auto order = [&](int32_t number) {
        auto* command = new CCommand(static_cast<uint16_t>(number));
        command->m_dwObjID = recruit;
        const int32_t result = m_owner->SetPlayerCommand1(command);
        command->Release();
        return result;
    };
    std::vector<int32_t> serials;
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(order(348), 1);
        serials.push_back(Group().lastBuildingSerial);
    }
    EXPECT_EQ(serials, (std::vector<int32_t>{4, 7, 9, 4}));
    s7->SwitchOff(0);
    EXPECT_EQ(order(348), 1);
    EXPECT_EQ(Group().lastBuildingSerial, 9);
    EXPECT_EQ(Group().lastOrderSerial, 4);
    // Each order paid once and was queued by its building with its sequence value.
    EXPECT_FLOAT_EQ(m_owner->m_money, 950.0f);
    EXPECT_EQ(s4->GetQueue().GetSize(), 2);
    EXPECT_EQ(s7->GetQueue().GetSize(), 1);
    EXPECT_EQ(s9->GetQueue().GetSize(), 2);
    EXPECT_EQ(Group().unitCount, 5);

    // Cancelling takes back the newest order (serial 4, at the building of serial 9) and answers 0.
    EXPECT_EQ(order(349), 0);
    EXPECT_EQ(s9->GetQueue().GetSize(), 1);
    EXPECT_EQ(s9->GetQueue()[0].param, 2);
    EXPECT_EQ(Group().lastBuildingSerial, 8);
    EXPECT_EQ(Group().unitCount, 4);
    EXPECT_FLOAT_EQ(m_owner->m_money, 960.0f);

    // Refusals: money truncated below the cost, a full group, a full count limit.
    m_owner->m_money = 9.9f;
    EXPECT_EQ(order(348), 0);
    m_owner->m_money = 1000.0f;
    m_owner->SetMaxUnitsCountInBuilding(FindRecordByName("Barracks"), 1);
    EXPECT_EQ(order(348), 0);
    EXPECT_FLOAT_EQ(m_owner->m_money, 1000.0f);
}

TEST_F(ProductionGroups, ProducedUnitsJoinTheirBuildingAndTakeTheAutomaticCommand)
{
    const int32_t recruit = FindRecordByName("Recruit");
    const int32_t barracks = FindRecordByName("Barracks");
    CBuilding* a = Barracks();
    CMoveable* u1 = Recruit();
    // Moving a type to the building it already has changes only the override.
    m_owner->SetUnitProductionBuilding(recruit, barracks);
    EXPECT_GE(m_owner->m_aTypeOverrides.FindExact(static_cast<uint32_t>(recruit)), 0);
    EXPECT_EQ(Housed(a), (std::vector<CGeneric*>{u1}));
    EXPECT_EQ(Group().unitCount, 1);

    // Value 0 on a type without entry does nothing; a type without the command in its script is never automatic.
    m_owner->SetAutoCommand(recruit, 21, 0);
    EXPECT_EQ(m_owner->GetAutoCommandTable()->GetSize(), 0);
    m_owner->SetAutoCommand(barracks, 21, 5);
    EXPECT_EQ(m_owner->GetAutoCommandTable()->GetSize(), 0);
    EXPECT_EQ(m_owner->IsAutoCommandAllowed(recruit, 20), 0);
    ASSERT_EQ(m_owner->IsAutoCommandAllowed(recruit, 21), 1);
    auto command = CRefPtr<CCommand>::Adopted(new CCommand(355));
    command->m_dwObjID = recruit;
    command->m_dwParam = 21;
    command->m_pos1.x = 3;
    EXPECT_EQ(m_owner->SetPlayerCommand1(command.Get()), 1);
    ASSERT_EQ(m_owner->GetAutoCommandTable()->GetSize(), 1);

    // The building makes the ordered unit: it is housed there and takes command 21 with value 3.
    m_owner->m_money = 100.0f;
    EXPECT_EQ(Give(a, 348, recruit, 0), 1);
    EXPECT_EQ(Group().unitCount, 2);
    for (int32_t i = 0; i < 10 && a->GetUnitInside() == nullptr; ++i)
        a->QueueTick();
    auto* made = dynamic_cast<CMoveable*>(a->GetUnitInside());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Housed(a), (std::vector<CGeneric*>{u1, made}));
    EXPECT_EQ(Group().unitCount, 2);
    EXPECT_EQ(Group().units.GetSize(), 2);

    // Removing the automatic command empties the table again.
    command->m_pos1.x = 0;
    m_owner->SetPlayerCommand1(command.Get());
    EXPECT_EQ(m_owner->GetAutoCommandTable()->GetSize(), 0);
}

TEST_F(ProductionGroups, AnotherProductionBuildingTakesTheGroupsUnits)
{
    const int32_t recruit = FindRecordByName("Recruit");
    Barracks();
    CMoveable* u1 = Recruit();
    CMoveable* u2 = Recruit();
    CBuilding* stable = Barracks(-1, "Stable");
    m_owner->SetUnitProductionBuilding(recruit, FindRecordByName("Stable"));
    EXPECT_EQ(Group().unitCount, 0);
    EXPECT_EQ(Group().units.GetSize(), 0);
    EXPECT_EQ(Housed(stable), (std::vector<CGeneric*>{u1, u2}));
    EXPECT_EQ(m_owner->FindProductionGroupOfUnit(recruit)->unitCount, 2);
}

TEST_F(ProductionGroups, CountLimitsCoverACategoryAndLeaveRoomToBuild)
{
    const int32_t recruit = FindRecordByName("Recruit");
    const int32_t barracks = FindRecordByName("Barracks");
    const int32_t stable = FindRecordByName("Stable");
    // Buildings are limited by category: a limit on one record counts and limits the other.
    Barracks();
    Barracks(-1, "Stable");
    m_owner->SetMaxCountLimitForObject(barracks, 2);
    EXPECT_EQ(m_owner->GetCurrCountLimit(stable), 2);
    EXPECT_EQ(m_owner->GetMaxCountLimitForObject(stable), 2);
    EXPECT_EQ(m_owner->HasCountRoom(stable), 0);
    m_owner->SetMaxCountLimitForObject(stable, -1);
    EXPECT_EQ(m_owner->GetCurrCountLimit(barracks), -1);
    EXPECT_EQ(m_owner->GetCountLimit(barracks), INT32_MAX);

    // A limit below what the side owns keeps the count; removing it and setting another counts again.
    for (int32_t i = 0; i < 3; ++i)
        Recruit();
    m_owner->SetMaxCountLimitForObject(recruit, 0);
    EXPECT_EQ(m_owner->GetCurrCountLimit(recruit), 3);
    EXPECT_EQ(m_owner->HasCountRoom(recruit), 0);
    m_owner->SetMaxCountLimitForObject(recruit, -1);
    EXPECT_EQ(m_owner->HasCountRoom(recruit), 1);
    Recruit();
    m_owner->SetMaxCountLimitForObject(recruit, 10);
    EXPECT_EQ(m_owner->GetCurrCountLimit(recruit), 4);
    // Counts follow the units while the limit stands.
    CMoveable* fifth = Recruit();
    EXPECT_EQ(m_owner->GetCurrCountLimit(recruit), 5);
    m_owner->OnUnitDestroyed(fifth, 1);
    EXPECT_EQ(m_owner->GetCurrCountLimit(recruit), 4);

    // Two buildings of five places, seven units in the group, a limit of 12 and 9 counted: the group's count rules.
    Barracks();
    m_owner->SetMaxUnitsCountInBuilding(barracks, 5);
    for (int32_t i = 0; i < 3; ++i)
        Recruit();
    ASSERT_EQ(Group().unitCount, 7);
    ASSERT_EQ(Group().buildingCount, 2);
    m_owner->SetMaxCountLimitForObject(recruit, 12);
    int32_t available = -1;
    int32_t left = -1;
    m_owner->GetBuildRoom(recruit, 9, available, left);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(available, 3);
    // Without a group the same limit leaves 12 - 9 and nothing to build.
    m_owner->SetUnitProductionBuilding(recruit, FindRecordByName("Hall"));
    m_owner->GetBuildRoom(recruit, 9, available, left);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(available, 0);
    // A type without producing building has no room at all.
    int32_t count = -1;
    m_owner->CountMaxUnitsAvailableToBuild(FindRecordByName("Wrecker"), count, available, left);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(left, 0);
}

TEST_F(ProductionGroups, BuildAndOrderStatesSayWhyNot)
{
    const int32_t knight = FindRecordByName("Knight");
    constexpr int32_t None = INT32_MAX;
    struct Case
    {
        const char* what;
        const char* type;
        float money;
        float maximum;
        int32_t limit; // -1: no limit entry
        int32_t barracks;
        int32_t knights; // owned before the limit is set
        // GetProductionState: result, flags, orderable, remaining, free places
        int32_t state, stateFlags, orderable, remaining, freePlaces;
        // GetOrderState: result, flags; GetBuildCounts: result, flags, affordable
        int32_t order, orderFlags, counts, countsFlags, affordable;
    };
    const Case cases[] = {
        {"limit 0", "Knight", 300, 1000, 0, 1, 0, 0, 4, 0, 0, 0, 0, 4, 0, 4, 0},
        {"limit reached", "Knight", 300, 1000, 1, 1, 1, 1, 4, 0, 0, 0, 0, 4, 1, 4, 0},
        {"short and never affordable", "Knight", 100, 200, -1, 1, 0, 1, 3, 0, None, 2, 0, 3, 1, 3, 0},
        {"short only", "Knight", 100, 1000, -1, 1, 0, 1, 1, 0, None, 2, 0, 1, 1, 1, 0},
        {"one affordable", "Knight", 300, 1000, -1, 1, 0, 1, 0, 1, None, 2, 1, 0, 1, 0, 1},
        {"limit left lowers", "Knight", 900, 1000, 3, 2, 1, 1, 0, 2, 2, 2, 1, 0, 1, 0, 2},
        {"group full", "Knight", 900, 1000, -1, 1, 2, 1, 8, 0, None, 0, 0, 8, 1, 0, 3},
        {"no building", "Knight", 900, 1000, -1, 0, 0, 1, 16, 0, None, 0, 0, 8, 1, 0, 3},
        {"no producer", "Wrecker", 300, 1000, -1, 0, 0, 0, 0, 0, None, 0, 1, 0, 1, 0, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        m_made.clear();
        SetUp();
        const int32_t type = FindRecordByName(c.type);
        for (int32_t i = 0; i < c.barracks; ++i)
            Barracks();
        for (int32_t i = 0; i < c.knights; ++i)
        {
            auto* unit = new CMoveable();
            ASSERT_EQ(unit->InitFromType(knight), 1);
            m_made.push_back(unit);
            m_owner->OnUnitCreated(unit, 1, nullptr);
        }
        if (c.limit >= 0)
            m_owner->SetMaxCountLimitForObject(type, c.limit);
        m_owner->m_money = c.money;
        m_owner->m_moneyMaximum = c.maximum;

        int32_t orderable = -1, remaining = -1, freePlaces = -1, queued = -1, wait = -2, flags = -1;
        EXPECT_EQ(m_owner->GetProductionState(type, nullptr, orderable, remaining, freePlaces, queued, wait, flags),
                  c.state);
        EXPECT_EQ(flags, c.stateFlags);
        EXPECT_EQ(orderable, c.orderable);
        EXPECT_EQ(remaining, c.remaining);
        EXPECT_EQ(freePlaces, c.freePlaces);
        EXPECT_EQ(queued, 0);
        EXPECT_EQ(wait, -1);

        EXPECT_EQ(m_owner->GetOrderState(type, flags, nullptr), c.order);
        EXPECT_EQ(flags, c.orderFlags);
        EXPECT_EQ(m_owner->CanOrderUnit(type, nullptr), c.order);
        EXPECT_EQ(m_owner->CanProduce(type, flags, nullptr), c.order);
        EXPECT_EQ(flags, c.orderFlags);

        int32_t affordable = -1, left = -1, limited = -1, met = -1;
        EXPECT_EQ(m_owner->GetBuildCounts(type, nullptr, affordable, left, limited, met, flags), c.counts);
        EXPECT_EQ(flags, c.countsFlags);
        EXPECT_EQ(affordable, c.affordable);
        EXPECT_EQ(limited, c.limit >= 0 ? 1 : 0);
        EXPECT_EQ(left, c.limit >= 0 ? std::max(c.limit - c.knights, 0) : None);
        EXPECT_EQ(m_owner->HasCountRoom(type), c.limit < 0 || c.limit > c.knights ? 1 : 0);
    }
    // Type -1 answers 0 with nothing set.
    int32_t flags = -1;
    EXPECT_EQ(m_owner->GetOrderState(-1, flags, nullptr), 0);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(m_owner->CanBuild(-1, nullptr), 0);
}

TEST_F(ProductionGroups, BuildingsShareTheirCategorysLimitAndNeedTheirRequiredBuilding)
{
    const int32_t annex = FindRecordByName("Annex");
    const int32_t barracks = FindRecordByName("Barracks");
    int32_t flags = -1;
    // No building of the hall's category yet: the annex waits for it, money and limit aside.
    EXPECT_EQ(m_owner->GetBuildState(annex, flags, nullptr), 0);
    EXPECT_EQ(flags, CPlayer::StateNoProducer);
    EXPECT_EQ(m_owner->CanBuild(annex, nullptr), 0);
    int32_t affordable = -1, left = -1, limited = -1, met = -1;
    EXPECT_EQ(m_owner->GetBuildCounts(annex, nullptr, affordable, left, limited, met, flags), 1);
    EXPECT_EQ(flags, CPlayer::StateNoProducer);
    EXPECT_EQ(met, 0);
    EXPECT_EQ(affordable, 0);

    // A barracks stands; 100 money buys five annexes, no limit.
    CBuilding* first = Barracks();
    EXPECT_EQ(m_owner->GetBuildState(annex, flags, nullptr), 1);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(m_owner->CanBuild(annex, nullptr), 1);
    EXPECT_EQ(m_owner->GetBuildCounts(annex, nullptr, affordable, left, limited, met, flags), 1);
    EXPECT_EQ(affordable, 5);
    EXPECT_EQ(left, INT32_MAX);
    EXPECT_EQ(met, 1);

    // A limit set on the barracks covers the whole category: barracks, stable and annex count alike.
    CBuilding* stable = Barracks(-1, "Stable");
    m_owner->SetMaxCountLimitForObject(barracks, 3);
    EXPECT_EQ(m_owner->GetBuildCounts(annex, nullptr, affordable, left, limited, met, flags), 1);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(limited, 1);
    EXPECT_EQ(affordable, 1);
    EXPECT_EQ(m_owner->HasLimitRoomForObject(stable), 1);
    m_owner->SetMaxCountLimitForObject(annex, 2);
    EXPECT_EQ(m_owner->HasLimitRoomForObject(first), 0);
    EXPECT_EQ(m_owner->HasLimitRoomForObject(stable), 0);
    // Money short as well: both reasons are given, the count is still answered.
    m_owner->m_money = 5.0f;
    EXPECT_EQ(m_owner->GetBuildState(annex, flags, nullptr), 0);
    EXPECT_EQ(flags, CPlayer::StateMoney | CPlayer::StateLimit);
    EXPECT_EQ(m_owner->CanBuild(annex, nullptr), 0);
    EXPECT_EQ(m_owner->GetBuildCounts(annex, nullptr, affordable, left, limited, met, flags), 1);
    EXPECT_EQ(flags, CPlayer::StateLimit);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(m_owner->HasLimitRoomForObject(nullptr), 0);
}

TEST_F(ProductionGroups, QueuedOrdersAndTheLongestWaitOfAType)
{
    const int32_t knight = FindRecordByName("Knight");
    CBuilding* first = Barracks();
    CBuilding* second = Barracks();
    m_owner->m_moneyMaximum = 5000.0f;
    m_owner->m_money = 2000.0f;
    EXPECT_EQ(Give(first, 348, knight), 1);
    EXPECT_EQ(Give(first, 348, FindRecordByName("Recruit")), 1);
    EXPECT_EQ(Give(second, 348, knight), 1);
    EXPECT_EQ(Give(first, 348, knight), 1);
    for (int32_t i = 0; i < 15; ++i)
        first->QueueTick();
    for (int32_t i = 0; i < 4; ++i)
        second->QueueTick();
    int32_t orderable = -1, remaining = -1, freePlaces = -1, queued = -1, wait = -2, flags = -1;
    ASSERT_EQ(m_owner->GetProductionState(knight, nullptr, orderable, remaining, freePlaces, queued, wait, flags), 1);
    // Three knights queued (the head of the first for 15 ticks, of the second for 4): 40 - 4 ticks is the longest.
    EXPECT_EQ(queued, 3);
    EXPECT_EQ(wait, 36);
    // Four places, four orders hold them.
    EXPECT_EQ(freePlaces, 0);
    EXPECT_EQ(flags, CPlayer::StateGroupFull);
    EXPECT_EQ(orderable, 0);
    // Nothing started: no wait.
    m_owner->SetMaxUnitsCountInBuilding(FindRecordByName("Barracks"), 3);
    ASSERT_EQ(m_owner->GetProductionState(FindRecordByName("Recruit"), nullptr, orderable, remaining, freePlaces,
                                          queued, wait, flags),
              1);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(wait, -1);
    EXPECT_EQ(freePlaces, 2);
    EXPECT_EQ(orderable, 2);
}

TEST_F(ProductionGroups, OrdersAndCancelsShowTheNewMoneyToTheController)
{
    CLocalPlayer controller;
    controller.SetPlayer(m_owner, 0);
    ASSERT_EQ(m_owner->GetLocalPlayer(), &controller);
    CBuilding* barracks = Barracks();
    const int32_t recruit = FindRecordByName("Recruit");
    EXPECT_EQ(Give(barracks, 348, recruit), 1);
    EXPECT_EQ(controller.m_nShownMoney, 90);
    EXPECT_EQ(Give(barracks, 349, recruit), 1);
    EXPECT_EQ(controller.m_nShownMoney, 100);
    controller.SetPlayer(nullptr, -1);
}

TEST_F(ProductionGroups, BuildingListsGoWithTheirLastEntryAndTheComputerPlayerAndMissionHearOfThem)
{
    testsupport::StubCallLog calls;
    const int32_t barracks = FindRecordByName("Barracks");
    CBuilding* a = Barracks();
    CBuilding* b = Barracks();
    ASSERT_NE(*m_owner->GetBuildings(), nullptr);
    EXPECT_EQ((*m_owner->GetBuildings())->GetSize(), 2);
    // Every change reaches the computer player (silent ones too; the mission script's side is its host's own test).
    m_owner->OnBuildingDestroyed(a, 0, 0);
    m_owner->OnBuildingDestroyed(a, 0, 0);
    EXPECT_EQ((*m_owner->GetBuildings())->GetSize(), 1);
    m_owner->OnBuildingDestroyed(b, 5, 1);
    EXPECT_EQ(*m_owner->GetBuildings(), nullptr);
    EXPECT_EQ(Group().buildingCount, 0);
    m_owner->OnBuildingCreated(a, 2, 0);
    EXPECT_EQ((*m_owner->GetBuildings())->GetSize(), 1);
    const std::string key = std::to_string(barracks);
    EXPECT_EQ(calls.Matching("CAIPlayer::OnBuilding").back(), "CAIPlayer::OnBuildingCreated " + key + " 2 0");
    EXPECT_EQ(calls.Matching("CAIPlayer::OnBuildingDestroyed " + key + " 5 1").size(), 1u);

    // Sites and foundations: lists of their own that go with their last entry; a foundation that goes unfinished is
    // news for the computer player.
    CBuilding* site = Place("Site");
    m_owner->AddBuildingOfKind7(site);
    m_owner->AddBuildingOfKind7(b);
    m_owner->RemoveBuildingOfKind7(a);
    EXPECT_EQ((*m_owner->GetBuildingsOfKind7())->GetSize(), 2);
    m_owner->RemoveBuildingOfKind7(site);
    m_owner->RemoveBuildingOfKind7(b);
    EXPECT_EQ(*m_owner->GetBuildingsOfKind7(), nullptr);
    m_owner->AddFoundation(site);
    m_owner->RemoveFoundation(site, 0);
    EXPECT_EQ(*m_owner->GetFoundations(), nullptr);
    EXPECT_TRUE(calls.Matching("CAIPlayer::OnFoundationRemoved").empty());
    m_owner->AddFoundation(site);
    m_owner->RemoveFoundation(site, 1);
    EXPECT_EQ(calls.Matching("CAIPlayer::OnFoundationRemoved").size(), 1u);
}

TEST_F(ProductionGroups, TheNearestBuildingIsAReadyOneFirstAndCountsTakeTheLiveOnesOfAKind)
{
    // A placed building is ready; one listed before it stands on the map is not.
    auto listed = [this](const char* type, int32_t x, int32_t y)
    {
        auto* building = new CBuilding();
        EXPECT_EQ(building->InitFromType(FindRecordByName(type)), 1);
        building->SetPlayer(m_owner);
        building->SetPositionRaw(CShort3(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128), 0));
        building->RegisterWithPlayer(0);
        m_made.push_back(building);
        return building;
    };
    const int32_t barracksKey = 9;
    const int32_t stableKey = 11;
    CBuilding* nearUnready = listed("Barracks", 21, 21);
    CBuilding* farBarracks = Place("Barracks", 50, 50);
    farBarracks->RegisterWithPlayer(0);
    CBuilding* nearStable = Place("Stable", 24, 20);
    nearStable->RegisterWithPlayer(0);
    CBuilding* farStable = Place("Stable", 40, 20);
    farStable->RegisterWithPlayer(0);
    CBuilding* unreadyStable = listed("Stable", 20, 20);
    ASSERT_TRUE(farBarracks->IsPlaced());
    ASSERT_FALSE(nearUnready->IsPlaced());
    struct Case
    {
        const char* what;
        int32_t key;
        int32_t x;
        int32_t y;
        int32_t byKey;
        CBuilding* found;
    };
    for (const Case& c : {Case{"ready far beats unready near", barracksKey, 20, 20, 1, farBarracks},
                          Case{"nearer of two ready", stableKey, 20, 20, 1, nearStable},
                          Case{"nearer of two ready, other side", stableKey, 44, 20, 1, farStable},
                          Case{"no cell: the first ready one", stableKey, -1, 0, 1, nearStable},
                          Case{"by kind every kind-1 building", 1, 51, 51, 0, farBarracks},
                          Case{"no building of the key", 3, 20, 20, 1, nullptr},
                          Case{"no building of the kind", 5, 20, 20, 0, nullptr}})
        EXPECT_EQ(m_owner->FindNearestBuilding(c.key, c.x, c.y, c.byKey), c.found) << c.what;

    // Only unready ones: the nearest, or without a cell the first.
    farStable->UnregisterNet(0);
    nearStable->UnregisterNet(0);
    EXPECT_EQ(m_owner->FindNearestBuilding(stableKey, 30, 30, 1), unreadyStable);
    EXPECT_EQ(m_owner->FindNearestBuilding(barracksKey, -1, 0, 1), farBarracks);

    // Counts and searches drop entries no longer linked.
    EXPECT_EQ(m_owner->CountBuildingsOfKind(1), 3);
    EXPECT_EQ(m_owner->CountBuildingsOfKind(5), 0);
    nearUnready->ClearLinked();
    EXPECT_EQ(m_owner->CountBuildingsOfKind(1), 2);
    EXPECT_EQ((*m_owner->GetBuildings())->GetSize(), 2);
}
