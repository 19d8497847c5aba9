// Harvesters and refineries: capacity, takes from the cell and their timing, the load handed over, destinations,
// commands 34 and 35, the cargo frame, the saved form, and the refinery's unloading with its payments.
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "objects/C411.h"
#include "objects/buildings/CBuilding.h"
#include "objects/TypeRecordFields.h"
#include "objects/effects/C40411.h"
#include "objects/harvest/CHarvester.h"
#include "objects/placement/CBuildWorker.h"
#include "players/CTargetTable.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/HarvesterScript.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/objects/ActiveTestSupport.h"
#include "tests/objects/ObjectsOnMap.h"
#include "tests/support/TraceCapture.h"
#include "world/CellLayers.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace harvestertest
{

// Animations (first, last frame at words 19 + 2n, 20 + 2n): 38 begin 0..2, 39 loop 3..5, 40 loop 6..8, 41 end
// 2..0 (backwards: the frame stays), 42 debris 9..12 (thrown at frame 10). Capacity 100, delay 2, experience step
// 10, unload heading offset 64. "Empty" carries nothing; "Thrower" throws up the fragment "Chip". The refinery's unloading animation: after opening 1,
// lead-in to 2, loop 3..5 for 2 rounds, lead-out 6..7; "FlatRefinery" has a loop of length 0.
constexpr const char* kTypes = R"(
category type 5
record "Reaper" size 141 @0 0x2300111 @1 "ReaperMesh" @23 50 @99 1 1 1 1 1 1 @109 "ReapAnim" @135 100 2 10 64
record "Empty" size 141 @0 0x2300111 @1 "ReaperMesh" @23 50 @99 1 1 1 1 1 1 @109 "ReapAnim" @135 0 2 10 64
record "ReapAnim" size 260 @95 0 2 3 5 6 8 2 0 9 12 @253 10
record "Refinery" size 125 @0 0x10111 @1 "RefineryMesh" @23 100 @92 2 @117 1 2 3 5 2 6 7
record "FlatRefinery" size 125 @0 0x10111 @1 "RefineryMesh" @23 100 @92 2 @117 1 2 3 3 2 6 7
record "Factory" size 125 @0 0x10111 @1 "RefineryMesh" @23 100 @92 1
record "Gauge" size 37 @0 0x21 @1 "GaugeMesh"
record "Worker" size 135 @0 0x11300111 @1 "ReaperMesh" @23 50 @99 1 1 1 1 1 1 @109 "ReapAnim"
record "Thrower" size 141 @0 0x2300111 @1 "ReaperMesh" @23 50 @99 1 1 1 1 1 1 @109 "ReapAnim" @135 100 2 10 64 @139 "Chip"
record "Chip" size 50 @0 0x40411 @1 "M1" @46 100 @47 8 @48 10 @49 0
record "Dart" size 59 @0 0x10411 @1 "M1" @33 2 @38 20
)";

// Builds thirteen rows, Exp0 to Exp12, whose values grow with the row: row 1 carries 100, 50 and
// 10, row 2 carries 200, 100 and 20. The text has its own category line and ends in a line break,
// so that the type records can be appended to it directly.
std::string ExperienceRecords()
{
    std::string text = "category type 8\n";
    for (int32_t row = 0; row <= 12; ++row)
        text += "record \"Exp" + std::to_string(row) + "\" size 12 @0 " + std::to_string(100 * row) + " @1 " +
                std::to_string(50 * row) + " @10 " + std::to_string(10 * row) + "\n";
    return text;
}

// Gives tests the unit's position.
class TestHarvester : public CHarvester
{
public:
    // Replaces the top three bits of the packed z value and keeps the lower 13: a z of 0x800
    // becomes 0x2800 at level 1. Only levels 0 to 7 fit, as the cast to 16 bits drops anything
    // higher.
    void SetLevel(int32_t level)
    {
        m_ptLoc.SetU(m_ptLoc.GetUX(), m_ptLoc.GetUY(), static_cast<uint16_t>((m_ptLoc.GetUZ() & 0x1FFF) | level << 13));
    }
    // Only adds bits, so passing 0 changes nothing. The hit test relies on this for the cases
    // without a special flag.
    void SetObjectFlags(uint32_t bits) { m_flags |= bits; }
    // Sets the bare flag without any path behind it, so that a test can see whether a later step
    // clears it.
    void SetWalking() { m_dwMoveFlags |= MoveOnWay; }
    bool IsWalking() const { return (m_dwMoveFlags & MoveOnWay) != 0; }
    void SetMovementKind(uint16_t kind) { m_wMovementKind = kind; }
};

// Formats exactly two integers, so a position and a net number take two calls whose results are
// joined. The format must not ask for more than two values, and text beyond 95 characters is cut
// off.
std::string Hex(const char* format, int32_t a, int32_t b)
{
    char text[96];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

} // namespace harvestertest

using harvestertest::TestHarvester;

// Shared ground for the harvester tests: one world, an owner with an ally and an enemy, and a game
// tick held at 1000. Objects made through Put stay in m_made until TearDown, so a test may take
// them off the map itself but must not release them.
class Harvester : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        // The found cell is static and outlives a test, so a result from an earlier one would
        // otherwise still be there.
        CHarvester::ResetFoundCell();
        CMeshInfo reaper = Mesh("ReaperMesh", {1, 1, 1, 1});
        // Twenty frames leave room for the highest frame in the ReapAnim record, 12.
        reaper.m_frameCounts[0] = 20;
        // Debris is thrown from 40 units above the unit.
        reaper.m_slots[CHarvester::SlotDebris].position = CShort3(0, 0, 40);
        m_meshes.Register(reaper);
        CMeshInfo gauge = Mesh("GaugeMesh", {1, 1, 1, 1});
        // Five frames give the cargo item the frames 0 to 4, on which the cargo frame test counts.
        gauge.m_frameCounts[0] = 5;
        m_meshes.Register(gauge);
        // Door of three frames; animation 2 of ten; the dock one cell beside it (east at direction 0), entered with the
        // heading 32.
        CMeshInfo refinery = Mesh("RefineryMesh", {1, 1, 1, 1});
        refinery.m_frameCounts[0] = 3;
        refinery.m_frameCounts[2] = 10;
        // A cell is 256 units wide, so this offset moves the entrance by one column: a refinery at
        // (20, 20) is entered from (21, 20).
        refinery.m_slots[CBuilding::SlotDock].position = CShort3(0, 256, 0);
        refinery.m_dockAngle = 32;
        m_meshes.Register(refinery);
        partest::LoadText(harvestertest::ExperienceRecords() + harvestertest::kTypes);
        // Looks the first row up by name, so the record text has to be loaded before this.
        LoadExperienceTable(FindRecordByName("Exp0"));
        // The expected trace lines contain "tick=1000" as fixed text and depend on this value.
        CGame::SetGameTick(1000);
        m_world = AddWorld(0);
        m_owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        m_ally = AddPlayer(2, CGamePlayer::ControlComputer, 0);
        m_enemy = AddPlayer(3, CGamePlayer::ControlComputer, 0);
        // The alliance is made from both sides, so that it holds whichever of the two players is
        // asked. The third player gets none and serves as the enemy.
        m_owner->GetGamePlayer()->MakeAlly(m_ally->GetIff());
        m_ally->GetGamePlayer()->MakeAlly(m_owner->GetIff());
        m_owner->m_money = 0.0f;
        // Leaves room for a whole load of 40 from a balance of 0. Tests of the limit move the
        // balance up to this value instead of changing it.
        m_owner->m_moneyMaximum = 1000.0f;
        SetNetTraceSwitch(4, 1);
        SetNetTraceOffline(1);
    }
    void TearDown() override
    {
        SetNetTraceSwitch(4, 0);
        SetNetTraceOffline(0);
        for (CGeneric* object : m_made)
        {
            // Some tests take their objects off the map themselves, so only those still placed are
            // unregistered. The reference from creation is released in either case.
            if (object->IsPlaced())
                object->UnregisterNet(0);
            object->Release();
        }
        ActiveFixture::TearDown();
    }

    // Creates the object's state in the order type, owner, position, and then keeps it for
    // TearDown. A type that fails to load is reported with EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    template <class T>
    T* Put(T* object, const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        object->SetPlayer(owner);
        object->CreatePos(x, y, 0, 0, 0, 0);
        m_made.push_back(object);
        return object;
    }
    // The default cell (20, 22) is two rows below the default refinery and not its entrance. Tests
    // that dock ask for (21, 20).
    TestHarvester* Reaper(int32_t x = 20, int32_t y = 22, const char* type = "Reaper")
    {
        return Put(new TestHarvester(), type, m_owner, x, y);
    }
    // A null owner stands for m_owner, since a member cannot be a default argument. With the
    // default cell the entrance is (21, 20), which must be free for the harvester.
    CBuilding* Refinery(CPlayer* owner = nullptr, const char* type = "Refinery", int32_t x = 20, int32_t y = 20)
    {
        return Put(new CBuilding(), type, owner != nullptr ? owner : m_owner, x, y);
    }
    static void Resource(int32_t x, int32_t y, int32_t amount)
    {
        CellLayers().resource[CellIndex(x, y)] = static_cast<uint8_t>(CCellLayers::ResourceFlag | amount);
    }
    // Steps until the state (at most 200 steps); the steps taken, or -1.
    static int32_t StepUntil(CHarvester* unit, int32_t state)
    {
        for (int32_t i = 0; i < 200; ++i)
        {
            // Checked before the step, so a unit already in the state answers 0 and is not stepped
            // at all. The answer is therefore the exact number of steps taken, which several tests
            // compare.
            if (unit->GetState() == state)
                return i;
            unit->StepState();
        }
        return -1;
    }
    // Docks the harvester at the refinery's entrance (21, 20) with a load.
    void Dock(TestHarvester* unit, CBuilding* refinery, float load)
    {
        // The destination and the load must both be set before the unload command, which otherwise
        // leaves the unit idle. The unit has to stand on the entrance already. A failing ASSERT
        // leaves only this helper, and the calling test goes on.
        ASSERT_EQ(unit->SetHarvestDestination(refinery), 1);
        unit->SetLoad(load);
        unit->StartUnload();
        ASSERT_EQ(unit->GetState(), CHarvester::StateTurning);
        // One step completes the turn. The unit is now docked but not yet taken by the refinery;
        // that happens in its next step.
        ASSERT_EQ(StepUntil(unit, CHarvester::StateDocked), 1);
    }
    // Steps the refinery and the harvester together until the refinery is idle again (at most 100 ticks).
    static int32_t RunUnloading(CBuilding* refinery, CHarvester* unit)
    {
        for (int32_t i = 0; i < 100; ++i)
        {
            // The harvester goes first because its step in the docked state is what hands it to
            // the refinery. The refinery can then start on it within the same tick.
            unit->StepState();
            refinery->StepKind();
            // An idle refinery on the first tick does not count as finished, so an unloading that
            // has not got going is not mistaken for one that has ended.
            if (refinery->GetBuildingState() == 0 && i > 0)
                return i;
        }
        return -1;
    }

    CW* m_world = nullptr;
    CPlayer* m_owner = nullptr;
    CPlayer* m_ally = nullptr;
    CPlayer* m_enemy = nullptr;
    // Holds the reference each object got from its creation; TearDown releases it.
    std::vector<CGeneric*> m_made;
    testsupport::TraceCapture m_trace;
};

TEST_F(Harvester, CapacityBonusDelayAndSpeedUp)
{
    TestHarvester* unit = Reaper();
    EXPECT_FLOAT_EQ(unit->GetEffectiveCapacity(), 100.0f);
    unit->SetExperienceLevel(1);
    EXPECT_EQ(unit->GetEffectiveCapacity(), 110.0f);
    EXPECT_EQ(unit->GetBarMax(), 110);
    // Fullness compares the exact load with the raised capacity of 110, so 109.9 is not rounded up
    // to full.
    unit->SetLoad(109.9f);
    EXPECT_EQ(unit->IsFull(), 0);
    unit->SetLoad(110.0f);
    EXPECT_EQ(unit->IsFull(), 1);
    EXPECT_EQ(unit->HasLoad(), 1);

    struct Case
    {
        int32_t percent;
        int32_t delay;
    };
    // The delay of 2 shrinks by the percentage: 50 leaves 1 and 100 leaves 0. With 150 the result
    // would be negative and is held at 0.
    for (const Case& c : {Case{0, 2}, Case{50, 1}, Case{100, 0}, Case{150, 0}})
    {
        // The percentage also spreads the units over the columns 30, 31, 32 and 33, so that no two
        // share a cell.
        TestHarvester* fast = Reaper(30 + c.percent / 50, 30);
        // The first case gets no effect at all and so shows the plain delay from the record.
        if (c.percent > 0)
            fast->ApplyEffect8(c.percent, -1, 0);
        EXPECT_EQ(fast->GetReducedHarvestDelay(), c.delay) << c.percent;
    }
}

TEST_F(Harvester, TakesComeEveryDelayPlusOneTicksAndEmptyTheCell)
{
    TestHarvester* unit = Reaper(20, 22);
    EXPECT_EQ(unit->UnitTypeValue(HarvesterTypeFields::DebrisType, 0), -1) << "no debris type";
    Resource(20, 22, 10);
    unit->StartHarvest();
    ASSERT_EQ(unit->GetState(), CHarvester::StateStarting);
    EXPECT_NE(unit->GetStateFlags() & CHarvester::HarvestingVisual, 0);
    EXPECT_EQ(unit->IsHarvesting(), 1);
    EXPECT_EQ(StepUntil(unit, CHarvester::StateHarvesting), 3) << "two frames of the start animation, then the loop";
    // Drops the lines of the start, so that the takes begin at index 0 of the channel.
    m_trace.Clear();
    std::vector<int32_t> takeTicks;
    std::vector<float> loads;
    int32_t tick = 0;
    while (unit->GetState() == CHarvester::StateHarvesting && tick < 100)
    {
        // A tick without a take leaves the load untouched, so an exact comparison is enough to
        // tell the takes from the waiting ticks.
        const float before = unit->GetLoad();
        unit->StepState();
        ++tick;
        if (unit->GetLoad() != before)
        {
            takeTicks.push_back(tick);
            loads.push_back(unit->GetLoad() - before);
        }
    }
    // Each take lowers the cell's amount by one, so an amount of 10 lasts for ten takes.
    ASSERT_EQ(loads.size(), 10u);
    for (size_t i = 0; i < loads.size(); ++i)
    {
        // A take yields 0.4 times the amount still in the cell: 4.0 at amount 10, then 3.6, and so
        // on down to 0.4 at amount 1.
        EXPECT_NEAR(loads[i], 0.4f * static_cast<float>(10 - i), 1e-4) << i;
        EXPECT_EQ(takeTicks[i], 3 * static_cast<int32_t>(i + 1)) << "delay 2: a take every third tick";
    }
    EXPECT_EQ(CellLayers().resource[CellIndex(20, 22)], CCellLayers::ResourceFlag) << "empty, still a resource cell";
    EXPECT_EQ(unit->GetState(), CHarvester::StateClosing);
    const std::vector<std::string> lines = m_trace.Channel(4);
    ASSERT_GE(lines.size(), 1u);
    // The position is the middle of the cell: 20 * 256 + 128 is 0x1480 and 22 * 256 + 128 is
    // 0x1680. The cell itself follows as 0x14, 0x16, and then the first take of 4.0.
    EXPECT_EQ(lines[0], "CH::m_fHM: pos=(0x1480, 0x1680, 0x800), (0x14, 0x16), 4.000000, netNum=" +
                            std::to_string(unit->GetNetNum()) + ", tick=1000\n");
    // The end animation, then the end line and idle (or the debris, then idle).
    EXPECT_GE(StepUntil(unit, CScriptedActive::StateIdle), 2);
    // The ten takes fill the indices 0 to 9, one line each, so the line for the end of the work is
    // at index 10.
    EXPECT_EQ(m_trace.Channel(4)[10], "CH::EA: pos=(0x1480, 0x1680, 0x800), netNum=" +
                                          std::to_string(unit->GetNetNum()) + ", tick=1000\n");
    EXPECT_EQ(unit->GetStateFlags() & CHarvester::HarvestingVisual, 0);

    // A cell of amount 1 gives one take of 0.4; the loop closes.
    TestHarvester* other = Reaper(25, 22);
    Resource(25, 22, 1);
    other->StartHarvest();
    // Three steps for the start animation and three until the first take. That take empties the
    // cell, and the same step begins the closing.
    ASSERT_EQ(StepUntil(other, CHarvester::StateClosing), 6);
    EXPECT_NEAR(other->GetLoad(), 0.4f, 1e-6);
}

TEST_F(Harvester, Command34NeedsLevelZeroAHarvestableCellAndRoom)
{
    struct Case
    {
        const char* name;
        int32_t amount;
        int32_t level;
        float load;
        int32_t state;
    };
    const Case cases[] = {
        {"harvests", 3, 0, 0.0f, CHarvester::StateStarting},
        {"level 1", 3, 1, 0.0f, CScriptedActive::StateIdle},
        {"empty cell", 0, 0, 0.0f, CScriptedActive::StateIdle},
        {"full", 3, 0, 100.0f, CScriptedActive::StateIdle},
    };
    int32_t x = 10;
    // Each case breaks one condition of the command and keeps the others met, so a unit that stays
    // idle points to that condition alone.
    for (const Case& c : cases)
    {
        TestHarvester* unit = Reaper(x, 30);
        Resource(x, 30, c.amount);
        unit->SetLoad(c.load);
        unit->SetLevel(c.level);
        unit->StartHarvest();
        EXPECT_EQ(unit->GetState(), c.state) << c.name;
        x += 3;
    }
    // While harvesting, a failing command 34 closes the harvesting instead.
    TestHarvester* unit = Reaper(40, 30);
    Resource(40, 30, 3);
    unit->StartHarvest();
    // The cell still holds resources and the unit still has room; the level alone makes the second
    // command fail.
    unit->SetLevel(1);
    unit->StartHarvest();
    EXPECT_EQ(unit->GetState(), CHarvester::StateClosing);
}

TEST_F(Harvester, TakeLoadAndExperienceSteps)
{
    struct Case
    {
        float load;
        float delivered;
        float amount;
        float loadAfter;
        float deliveredAfter;
        int32_t points;
    };
    // The step in the record is 10. Taking 10 brings the delivered amount to 10, which gives one
    // point and leaves 0. Taking 30 also gives a single point and leaves 20, because one call
    // settles at most one step. A negative amount changes nothing.
    const Case cases[] = {
        {5.0f, 0.0f, 8.0f, 0.0f, 5.0f, 0},    // only the load is taken
        {0.0f, 4.0f, 3.0f, 0.0f, 4.0f, 0},    // nothing to take: nothing changes
        {20.0f, 0.0f, 10.0f, 10.0f, 0.0f, 1}, // exactly one step
        {40.0f, 0.0f, 30.0f, 10.0f, 20.0f, 1}, // three steps at once: one point
        {20.0f, 0.0f, -1.0f, 20.0f, 0.0f, 0},
    };
    int32_t x = 10;
    for (const Case& c : cases)
    {
        TestHarvester* unit = Reaper(x++, 40);
        // There is no setter for the delivered amount, so it is built up by loading that much and
        // taking it again. This works for values below the step of 10, such as the 4 used here; a
        // larger one would already be turned into a point.
        unit->SetLoad(c.delivered);
        unit->TakeLoad(c.delivered, nullptr);
        unit->SetLoad(c.load);
        // Read after the preparation, so that only the take under test is counted.
        const int32_t before = unit->GetExperiencePoints();
        unit->TakeLoad(c.amount, nullptr);
        EXPECT_FLOAT_EQ(unit->GetLoad(), c.loadAfter) << c.amount;
        EXPECT_FLOAT_EQ(unit->GetDelivered(), c.deliveredAfter) << c.amount;
        EXPECT_EQ(unit->GetExperiencePoints() - before, c.points) << c.amount;
    }
}

TEST_F(Harvester, DestinationsMustBeAlliedRefineries)
{
    TestHarvester* unit = Reaper(20, 22);
    CBuilding* own = Refinery();
    CBuilding* allied = Refinery(m_ally, "Refinery", 30, 20);
    CBuilding* enemy = Refinery(m_enemy, "Refinery", 40, 20);
    CBuilding* factory = Refinery(nullptr, "Factory", 50, 20);
    EXPECT_EQ(unit->GetDestinationX(), 0);
    ASSERT_EQ(unit->SetHarvestDestination(own), 1);
    EXPECT_EQ(unit->GetDestinationX(), 21);
    EXPECT_EQ(unit->GetDestinationY(), 20);
    EXPECT_EQ(unit->GetDestinationLevel(), 0);
    // The unload heading offset of 64 is subtracted from the dock's heading of 32. The result
    // wraps round in 8 bits to 224.
    EXPECT_EQ(unit->GetDestHeading(), static_cast<uint8_t>(32 - 64));
    EXPECT_EQ(unit->SetHarvestDestination(own), 1);
    EXPECT_EQ(unit->SetHarvestDestination(enemy), 0);
    EXPECT_EQ(unit->SetHarvestDestination(factory), 0);
    EXPECT_EQ(unit->GetHarvestDestination(), own) << "a refused destination keeps the old one";
    EXPECT_EQ(unit->SetHarvestDestination(allied), 1);
    EXPECT_EQ(unit->GetDestinationX(), 31);
    // Null also answers 0, but unlike a refused building it clears the destination.
    EXPECT_EQ(unit->SetHarvestDestination(nullptr), 0);
    EXPECT_EQ(unit->HasHarvestDestination(), false);
    // The search goes through the owner's building list, and placing the refineries here has not
    // entered them in it.
    EXPECT_EQ(unit->FindNearestRefinery(), nullptr);
    // A reference to the player's own pointer, so the assignment below installs the new list in
    // the player.
    CPlayerUnitList*& buildings = *m_owner->GetBuildings();
    buildings = new CPlayerUnitList;
    for (CBuilding* building : {factory, own})
    {
        // The list entry gets a reference of its own, next to the one that m_made holds.
        building->AddRef();
        buildings->Add(building);
    }
    EXPECT_EQ(unit->FindNearestRefinery(), own);

    // The harvest point: inside the map only.
    EXPECT_FALSE(unit->HasHarvestPoint());
    EXPECT_EQ(unit->SetHarvestPoint(70, 5, 0), 0);
    EXPECT_EQ(unit->SetHarvestPoint(12, 13, 0), 1);
    CShort3 point;
    unit->GetHarvestPoint(point);
    EXPECT_EQ(point.x, 12);
    EXPECT_TRUE(unit->HasHarvestPoint());
    unit->ClearHarvestPoint();
    EXPECT_FALSE(unit->HasHarvestPoint());

    // The panel's three buttons.
    CTargetTable table;
    unit->FillTargetTable(table);
    EXPECT_EQ(table.Get(5), 17);
    EXPECT_EQ(table.Get(22), 18);
    EXPECT_EQ(table.Get(23), 18);
}

TEST_F(Harvester, Command35DocksOnlyAtTheEntranceWithALoad)
{
    CBuilding* refinery = Refinery();
    struct Case
    {
        int32_t x;
        float load;
        bool docks;
    };
    // The first unit has a load but stands one cell beyond the entrance, the second stands on it
    // without a load, and only the third meets both conditions.
    for (const Case& c : {Case{22, 5.0f, false}, Case{21, 0.0f, false}, Case{21, 5.0f, true}})
    {
        TestHarvester* unit = Reaper(c.x, 20);
        unit->SetHarvestDestination(refinery);
        unit->SetLoad(c.load);
        unit->StartUnload();
        EXPECT_EQ(unit->GetState(), c.docks ? static_cast<int32_t>(CHarvester::StateTurning)
                                            : static_cast<int32_t>(CScriptedActive::StateIdle))
            << c.x;
        if (c.docks)
        {
            EXPECT_EQ(unit->IsUnloading(), 1);
            EXPECT_EQ(StepUntil(unit, CHarvester::StateDocked), 1);
            EXPECT_EQ(unit->GetDirection().x, static_cast<uint8_t>(32 - 64));
        }
        // Frees the entrance for the next case. The object itself lives on in m_made until
        // TearDown.
        unit->UnregisterNet(0);
    }
}

TEST_F(Harvester, TheCargoFrameFollowsTheLoadAndAZeroCapacityShowsTheEmptyFrame)
{
    TestHarvester* unit = Reaper();
    unit->AddEquipmentFromType(FindRecordByName("Gauge"), 1, 0, 0, 0, nullptr);
    ASSERT_NE(unit->GetCargoItem(), nullptr);
    struct Case
    {
        float load;
        int32_t frame;
    };
    // The frame is the load's share of the capacity times 4, cut to a whole number: 74.9 gives
    // 2.996 and frame 2, while 76 gives 3.04 and frame 3. A load above the capacity stays at the
    // last frame, 4.
    for (const Case& c : {Case{0.0f, 0}, Case{50.0f, 2}, Case{74.9f, 2}, Case{76.0f, 3}, Case{100.0f, 4},
                          Case{150.0f, 4}})
    {
        unit->SetLoad(c.load);
        EXPECT_EQ(unit->GetCargoItem()->GetAnimFrame(0), c.frame) << c.load;
    }
    TestHarvester* empty = Reaper(30, 30, "Empty");
    empty->AddEquipmentFromType(FindRecordByName("Gauge"), 1, 0, 0, 0, nullptr);
    // With a capacity of 0 there is no share to work out. The frame stays 0 even with a load, and
    // the unit counts as full.
    empty->SetLoad(3.0f);
    EXPECT_EQ(empty->GetCargoItem()->GetAnimFrame(0), 0);
    EXPECT_EQ(empty->IsFull(), 1);
    EXPECT_EQ(empty->GetBarMax(), 0);
    // Removing the item drops it as the cargo item.
    unit->RemoveEquipmentAt(0);
    EXPECT_EQ(unit->GetCargoItem(), nullptr);
}

TEST_F(Harvester, TheSavedFormCarriesEveryField)
{
    // Made without Put and never placed, so the test releases it itself at the end.
    auto* unit = new TestHarvester();
    ASSERT_EQ(unit->InitFromType(FindRecordByName("Reaper")), 1);
    unit->AddEquipmentFromType(FindRecordByName("Gauge"), 1, 0, 0, 0, nullptr);
    unit->SetHarvestPoint(7, 8, 0);
    unit->SetLoad(12.5f);
    // Leaves a load of 10.0 and a delivered amount of 2.5. The two values differ, so fields read
    // back in the wrong order would show.
    unit->TakeLoad(2.5f, nullptr);
    const std::vector<uint8_t> bytes = SaveObject(unit);
    // Runs only when the environment variable is set. The folder must exist already; if the file
    // cannot be opened, nothing is written and the test goes on.
    if (const char* folder = std::getenv("TARNHELVE_UNIT_SEEDS"))
    {
        // A seed of the unit-load fuzz target comes from here.
        if (FILE* file = std::fopen((std::string(folder) + "/harvester").c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    // Loading creates a plain CHarvester, not the test's subclass, so the cast goes to the base
    // class.
    auto* copy = dynamic_cast<CHarvester*>(LoadObject(bytes));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetLoad(), 10.0f);
    EXPECT_FLOAT_EQ(copy->GetDelivered(), 2.5f);
    EXPECT_EQ(copy->GetHarvestDelayLeft(), unit->GetHarvestDelayLeft());
    ASSERT_NE(copy->GetCargoItem(), nullptr);
    // Compares the pointers: after loading, the cargo item has to point at the equipment that was
    // loaded with the unit, not at a second object.
    EXPECT_EQ(copy->GetCargoItem(), copy->GetEquipment(0)) << "the cargo item is the held item";
    CShort3 point;
    copy->GetHarvestPoint(point);
    EXPECT_EQ(point.x, 7);
    EXPECT_EQ(point.y, 8);
    // Saving the copy again must give the same bytes, which also covers saved fields that the
    // checks above do not read.
    EXPECT_EQ(SaveObject(copy), bytes);
    copy->Release();
    unit->Release();
}

TEST_F(Harvester, TheRefineryPaysTheLoadOverItsLoopAndTraces)
{
    CBuilding* refinery = Refinery();
    TestHarvester* unit = Reaper(21, 20);
    Dock(unit, refinery, 40.0f);
    m_trace.Clear();
    // This step of the docked unit makes the refinery take it and start opening.
    unit->StepState();
    EXPECT_EQ(refinery->GetBuildingState(), CBuilding::UnloadOpening);
    EXPECT_EQ(refinery->GetHarvester(), unit);
    const CShort3& at = refinery->GetPosition();
    const std::string taken = harvestertest::Hex("CB::TPRFH: pos=(0x%x, 0x%x, ", at.GetUX(), at.GetUY()) +
                              harvestertest::Hex("0x%x), netNum=%d, tick=1000\n", at.GetUZ(), refinery->GetNetNum());
    EXPECT_EQ(m_trace.Channel(4), std::vector<std::string>{taken});
    EXPECT_EQ(refinery->TakeHarvester(unit), 2) << "taken before";
    ASSERT_GE(RunUnloading(refinery, unit), 0);
    EXPECT_FLOAT_EQ(m_owner->m_money, 40.0f);
    EXPECT_FLOAT_EQ(unit->GetLoad(), 0.0f);
    EXPECT_EQ(unit->GetState(), CScriptedActive::StateIdle) << "empty: the refinery answers 0";
    // Loop 3..5 twice: four paying ticks of 40 / 4.
    const std::vector<std::string> lines = m_trace.Channel(4);
    int32_t payments = 0;
    for (const std::string& line : lines)
    {
        // Searching backwards from position 0 can only match at the start of the line, so this
        // tests for a prefix.
        if (line.rfind("CB::GMFH: ", 0) == 0)
        {
            ++payments;
            EXPECT_NE(line.find("m=10.000000"), std::string::npos) << line;
        }
    }
    // Each round pays on 5 - 3 = 2 ticks, so two rounds give four payments of 10 each.
    EXPECT_EQ(payments, 4);
    EXPECT_FLOAT_EQ(m_owner->m_statistics.m_moneyEarned, 40.0f);
}

TEST_F(Harvester, RefineryEdgeCases)
{
    // At the money maximum the harvester waits and is taken once money drops.
    {
        CBuilding* refinery = Refinery();
        TestHarvester* unit = Reaper(21, 20);
        Dock(unit, refinery, 40.0f);
        m_owner->m_money = m_owner->m_moneyMaximum;
        // The answers of TakeHarvester seen in these tests are 0 for no load, 1 for wait, 2 for a
        // harvester already taken and 3 for a refinery that is producing.
        EXPECT_EQ(refinery->TakeHarvester(unit), 1);
        unit->StepState();
        EXPECT_EQ(unit->GetState(), CHarvester::StateDocked);
        // Leaves room for 10 below the maximum of 1000. Of the four payments of 10 the first fills
        // it, and the other three make up the 30 of pending money.
        m_owner->m_money = 990.0f;
        unit->StepState();
        EXPECT_EQ(refinery->GetBuildingState(), CBuilding::UnloadOpening);
        // Reaching the maximum sends the rest to pending money.
        ASSERT_GE(RunUnloading(refinery, unit), 0);
        EXPECT_FLOAT_EQ(m_owner->m_money, 1000.0f);
        EXPECT_FLOAT_EQ(m_owner->m_pendingMoney, 30.0f);
        // Both leave the map, because the next block puts a new pair on the same cells.
        unit->UnregisterNet(0);
        refinery->UnregisterNet(0);
    }
    m_owner->m_money = 0.0f;
    m_owner->m_pendingMoney = 0.0f;
    // A loop of length 0 pays everything at its end.
    {
        CBuilding* refinery = Refinery(nullptr, "FlatRefinery");
        TestHarvester* unit = Reaper(21, 20);
        Dock(unit, refinery, 40.0f);
        m_trace.Clear();
        // The loop runs from frame 3 to frame 3 and has no paying ticks, so the whole load comes
        // as one payment.
        ASSERT_GE(RunUnloading(refinery, unit), 0);
        EXPECT_FLOAT_EQ(m_owner->m_money, 40.0f);
        std::vector<std::string> payments;
        for (const std::string& line : m_trace.Channel(4))
            if (line.rfind("CB::GMFH: ", 0) == 0)
                payments.push_back(line);
        ASSERT_EQ(payments.size(), 1u);
        EXPECT_NE(payments[0].find("m=40.000000"), std::string::npos);
        unit->UnregisterNet(0);
        refinery->UnregisterNet(0);
    }
    m_owner->m_money = 0.0f;
    // A harvester destroyed in the loop ends the unloading; what was paid stays.
    {
        CBuilding* refinery = Refinery();
        TestHarvester* unit = Reaper(21, 20);
        Dock(unit, refinery, 40.0f);
        // Stops in the middle of the loop: money grows by 10 a payment, so the first balance of at
        // least 15 is 20, after two of the four payments.
        for (int32_t i = 0; i < 100 && m_owner->m_money < 15.0f; ++i)
        {
            unit->StepState();
            refinery->StepKind();
        }
        EXPECT_FLOAT_EQ(m_owner->m_money, 20.0f);
        // Takes the harvester off the map while the refinery is still working on it. The refinery
        // notices in its next step and goes to the lead-out without another payment.
        unit->UnregisterNet(0);
        refinery->StepKind();
        EXPECT_EQ(refinery->GetBuildingState(), CBuilding::UnloadLeadOut);
        // Twenty steps are enough for the lead-out and the closing of the door.
        for (int32_t i = 0; i < 20; ++i)
            refinery->StepKind();
        EXPECT_EQ(refinery->GetBuildingState(), CBuilding::DoorIdle);
        EXPECT_FLOAT_EQ(m_owner->m_money, 20.0f);
        refinery->UnregisterNet(0);
    }
    // A producing refinery answers 3; a harvester without load 0.
    {
        CBuilding* refinery = Refinery();
        TestHarvester* unit = Reaper(21, 20);
        unit->SetLoad(5.0f);
        // The states are set directly and the harvester never docks, so only the refinery's answer
        // is tested.
        refinery->SetBuildingState(CBuilding::DoorLeaving);
        EXPECT_EQ(refinery->TakeHarvester(unit), 3);
        refinery->SetBuildingState(CBuilding::DoorRecycle);
        EXPECT_EQ(refinery->TakeHarvester(unit), 1);
        // The refinery is still in the recycle state, so this also shows that a missing load
        // decides before that state does.
        unit->SetLoad(0.0f);
        EXPECT_EQ(refinery->TakeHarvester(unit), 0);
        refinery->SetBuildingState(CBuilding::DoorIdle);
    }
}

TEST_F(Harvester, ARefineryThatLosesItsHarvesterClosesItsDoor)
{
    // Covers losing the harvester both before the first payment and during the paying loop.
    for (int32_t state : {CBuilding::UnloadLeadIn, CBuilding::UnloadLoop})
    {
        CBuilding* refinery = Refinery();
        TestHarvester* unit = Reaper(21, 20);
        Dock(unit, refinery, 40.0f);
        // Hands the harvester over. From here on the refinery alone is stepped, which is enough to
        // bring it to the wanted state.
        unit->StepState();
        for (int32_t i = 0; i < 50 && refinery->GetBuildingState() != state; ++i)
            refinery->StepKind();
        ASSERT_EQ(refinery->GetBuildingState(), state);
        // The harvester's side leaves: the refinery drops the harvester.
        refinery->OnWorldRemoved(m_world);
        ASSERT_EQ(refinery->GetHarvester(), nullptr);
        // The refinery does not have to leave the state at once; it gets up to ten steps to reach
        // the lead-out.
        for (int32_t i = 0; i < 10 && refinery->GetBuildingState() == state; ++i)
            refinery->StepKind();
        EXPECT_EQ(refinery->GetBuildingState(), CBuilding::UnloadLeadOut);
        for (int32_t i = 0; i < 20; ++i)
            refinery->StepKind();
        EXPECT_EQ(refinery->GetBuildingState(), CBuilding::DoorIdle);
        EXPECT_EQ(refinery->GetAnimFrame(0), 0);
        // The next state uses the same cells for its own pair.
        unit->UnregisterNet(0);
        refinery->UnregisterNet(0);
    }
}

TEST_F(Harvester, ResourceSearchesWriteTheSharedResult)
{
    TestHarvester* unit = Reaper(20, 22);
    Resource(23, 22, 10);
    m_trace.Clear();
    ASSERT_EQ(unit->FindResource(0), 1);
    EXPECT_EQ(CHarvester::GetFoundCellX(), 23);
    EXPECT_EQ(CHarvester::GetFoundCellY(), 22);
    EXPECT_EQ(CHarvester::GetFoundCellLevel(), 0);
    // A search writes two lines, first the unit's position and then the cell it found.
    EXPECT_EQ(m_trace.Channel(4),
              (std::vector<std::string>{"CH::FR: pos=(0x14, 0x16, 0x0), netNum=" + std::to_string(unit->GetNetNum()) +
                                            ", tick=1000\n",
                                        harvestertest::Hex("CH::FR: ret=(0x%x, 0x%x)\n", 23, 22)}));
    // The cell keeps its resource flag but has an amount of 0, and so no longer counts for a
    // search.
    Resource(23, 22, 0);
    // A failed search overwrites the shared result as well, so a caller has to look at the answer
    // before using the found cell.
    EXPECT_EQ(unit->FindResourceAt(0, 30, 31, 0), 0);
    EXPECT_EQ(CHarvester::GetFoundCellX(), 30) << "no cell: the searched cell";
    EXPECT_EQ(CHarvester::GetFoundCellY(), 31);
}

TEST_F(Harvester, ScriptNativesReachTheHarvesterAndAnswer0ForOtherObjects)
{
    // The natives have to be bound before the table can find them by name.
    BindScriptNatives();
    CBuilding* refinery = Refinery();
    CPlayerUnitList*& buildings = *m_owner->GetBuildings();
    buildings = new CPlayerUnitList;
    // As in the destination test, the list is filled by hand, with a reference of its own, so that
    // the search for the nearest building has something to find.
    refinery->AddRef();
    buildings->Add(refinery);
    TestHarvester* unit = Reaper(21, 20);
    Resource(21, 20, 5);
    Resource(25, 20, 5);
    auto* worker = Put(new CBuildWorker(), "Worker", m_owner, 30, 30);
    CScriptHandles& handles = CScriptHandles::Global();
    const uint32_t self = handles.HandleOf(unit);
    const uint32_t other = handles.HandleOf(worker);
    const uint32_t target = handles.HandleOf(refinery);
    CGuestMemory memory{0x02000000};
    CNativeTable& table = CNativeTable::Instance();
    const auto call = [&](const char* name, const char* parameters, uint32_t object, std::vector<uint32_t> rest)
    {
        const int32_t index = table.Find("Class4", name, parameters, 0);
        EXPECT_GE(index, 0) << name;
        // A missing native returns a value that none of the cases expects, so the comparison fails
        // too instead of the call crashing on an empty thunk.
        if (index < 0 || table.Get(index)->thunk == nullptr)
            return uint32_t{0xDEAD};
        // The object's handle goes first and the declared parameters follow. The vector is passed
        // by value, so the arguments of the case stay unchanged for the next call.
        rest.insert(rest.begin(), object);
        return table.Call({index, rest.data(), static_cast<int32_t>(rest.size()), &memory});
    };
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        // The harvester's answer (-1: none, the native returns nothing).
        int64_t answer;
    };
    // The order matters, because all cases act on the same unit. The destination is set before it
    // is read, the harvest point is read before one is set and then gives 21, 20, where the unit
    // stands, and each found cell belongs to the search just before it.
    const std::vector<Case> cases = {
        {"HasLoad", "", {}, 0},
        {"IsFull", "", {}, 0},
        {"SetHarvestDestination", "ScriptGameObject", {target}, 1},
        {"GetHarvestDestination", "", {}, target},
        {"GetHarvestPointX", "", {}, 21},
        {"GetHarvestPointY", "", {}, 20},
        {"GetHarvestPointZ", "", {}, 0},
        {"SetHarvestPoint", "int,int,int", {7, 8, 0}, -1},
        {"ClearHarvestPoint", "", {}, -1},
        {"FindResource", "int", {0}, 1},
        {"GetFoundResourceX", "", {}, 21},
        {"GetFoundResourceY", "", {}, 20},
        {"GetFoundResourceZ", "", {}, 0},
        {"FindResourceFrom", "int,int,int,int", {0, 24, 20, 0}, 1},
        {"GetFoundResourceX", "", {}, 25},
        {"FindNearestBuildingOfKind2", "", {}, target},
        {"IsInStates41To45", "", {}, 0},
        {"StartOrder34", "", {}, -1},
        {"IsInStates41To45", "", {}, 1},
        {"IsInStates44To48", "", {}, 0},
        {"StartOrder35", "", {}, -1},
    };
    for (const Case& c : cases)
    {
        // The build worker (and no object at all) reaches none of the harvester's operations.
        const uint32_t onWorker = call(c.name, c.parameters, other, c.arguments);
        // A handle of 0 stands for no object. Like the call on the worker, this must not disturb
        // the harvester, which is called last.
        const uint32_t onNone = call(c.name, c.parameters, 0, c.arguments);
        // A native that returns nothing has no answer to compare. Its effect is checked through
        // the unit's state instead.
        if (c.answer >= 0)
        {
            EXPECT_EQ(onWorker, 0u) << c.name;
            EXPECT_EQ(onNone, 0u) << c.name;
        }
        const uint32_t answer = call(c.name, c.parameters, self, c.arguments);
        if (c.answer >= 0)
        {
            EXPECT_EQ(answer, static_cast<uint32_t>(c.answer)) << c.name;
        }
        if (std::string(c.name) == "SetHarvestPoint")
        {
            EXPECT_TRUE(unit->HasHarvestPoint());
        }
        if (std::string(c.name) == "ClearHarvestPoint")
        {
            EXPECT_FALSE(unit->HasHarvestPoint());
        }
    }
    // The worker received the same start orders as the harvester and must not have reacted to
    // them.
    EXPECT_EQ(worker->GetState(), 0);
    EXPECT_EQ(unit->GetState(), CHarvester::StateClosing) << "command 35 without load closes the harvesting";
}

TEST_F(Harvester, AResetAnInterruptionAndAnEnemyOwnerWindTheWorkDown)
{
    CBuilding* refinery = Refinery();
    struct Case
    {
        int32_t state;
        int32_t afterReset;
        int32_t interrupted; // the state after an interruption
    };
    // A reset lets the work end in order: harvesting closes, and turning and docked units go to
    // their cancelled states. An interruption drops the work straight to idle, except in the two
    // turning states, which it leaves as they are.
    const Case cases[] = {
        {CHarvester::StateStarting, CHarvester::StateClosing, 0},
        {CHarvester::StateHarvesting, CHarvester::StateClosing, 0},
        {CHarvester::StateClosingToUnload, CHarvester::StateClosing, 0},
        {CHarvester::StateTurning, CHarvester::StateTurningCancelled, CHarvester::StateTurning},
        {CHarvester::StateTurningCancelled, CHarvester::StateTurningCancelled, CHarvester::StateTurningCancelled},
        {CHarvester::StateDocked, CHarvester::StateCancelled, 0},
        {CHarvester::StateCancelled, CHarvester::StateCancelled, 0},
    };
    // Each case uses three units, so the seven cases fill the columns 10 to 30 of row 40.
    int32_t x = 10;
    for (const Case& c : cases)
    {
        TestHarvester* unit = Reaper(x++, 40);
        unit->SetHarvestDestination(refinery);
        // Puts the unit straight into the state, without the commands and steps that would
        // normally lead there.
        unit->SetStateQuiet(c.state);
        unit->ResetActivity();
        EXPECT_EQ(unit->GetState(), c.afterReset) << c.state;
        EXPECT_FALSE(unit->HasHarvestDestination()) << c.state;

        TestHarvester* other = Reaper(x++, 40);
        other->SetStateQuiet(c.state);
        other->InterruptForCommand(nullptr);
        EXPECT_EQ(other->GetState(), c.interrupted) << c.state;

        // A change to an enemy winds down as the reset does; to an ally it keeps the work.
        TestHarvester* taken = Reaper(x++, 40);
        taken->SetHarvestDestination(refinery);
        taken->SetStateQuiet(c.state);
        // The refinery still belongs to the first owner and is now an enemy's building, so the
        // destination is dropped along with the work.
        taken->ChangeOwner(m_enemy);
        EXPECT_EQ(taken->GetState(), c.afterReset) << c.state;
        EXPECT_FALSE(taken->HasHarvestDestination()) << c.state;
    }
    TestHarvester* given = Reaper(40, 45);
    given->SetHarvestDestination(refinery);
    given->SetStateQuiet(CHarvester::StateDocked);
    // The refinery's owner is an ally of the new one, so the destination stays valid and the
    // docked unit stays as it is.
    given->ChangeOwner(m_ally);
    EXPECT_EQ(given->GetState(), CHarvester::StateDocked);
    EXPECT_TRUE(given->HasHarvestDestination());
}

TEST_F(Harvester, AHitIsTracedKeepsAnEnemyShooterAndScalesItsDamageByTheClassPercentage)
{
    // Hits are traced on channel 5, which the fixture does not switch, so this test turns it on
    // and off itself.
    SetNetTraceSwitch(5, 1);
    TestHarvester* enemy = Put(new TestHarvester(), "Reaper", m_enemy, 30, 22);
    TestHarvester* friendly = Put(new TestHarvester(), "Reaper", m_ally, 32, 22);
    // Returns a missile with the reference from its creation; the caller releases it after the
    // hit.
    const auto dart = [](CGeneric* shooter)
    {
        auto* missile = new CMissile();
        EXPECT_EQ(missile->InitFromType(FindRecordByName("Dart")), 1);
        missile->Init(4, shooter, 0);
        return missile;
    };
    struct Case
    {
        const char* name;
        CGeneric* shooter;
        int32_t percent; // of the unit's damage class (0)
        uint32_t flags;
        int32_t hitPointsAfter;
        bool keepsShooter;
    };
    // The base damage is 10. At +50 % it becomes 15, and at -200 % it would be -10, which does no
    // damage. Only an enemy whose hit does damage is kept as the target.
    const Case cases[] = {
        {"enemy, +50 %", enemy, 50, 0, 50 - 15, true},
        {"ally", friendly, 0, 0, 50 - 10, false},
        {"no shooter, -200 %: nothing below 1", nullptr, -200, 0, 50, false},
        {"immune", enemy, 0, CActive::FlagHitImmune13, 50, false},
    };
    int32_t x = 10;
    for (const Case& c : cases)
    {
        TestHarvester* unit = Reaper(x, 22);
        x += 2;
        unit->SetObjectFlags(c.flags);
        CMissile* missile = dart(c.shooter);
        const int32_t damage[5] = {10, 0, 0, 0, 0};
        const int32_t percent[4] = {c.percent, 0, 0, 0};
        // A hit that the unit survives answers null; the killing hit at the end answers the unit
        // itself.
        EXPECT_EQ(unit->HitByMissile(missile, unit->GetPosition(), 3, damage, percent), nullptr) << c.name;
        missile->Release();
        EXPECT_EQ(unit->GetHitPoints(), c.hitPointsAfter) << c.name;
        EXPECT_EQ(unit->GetKeptTarget(), c.keepsShooter ? c.shooter : nullptr) << c.name;
        EXPECT_EQ(unit->GetState(), CScriptedActive::StateIdle) << c.name << ": the harvester never strikes back";
        const CShort3& at = unit->GetPosition();
        char line[200];
        // The traced damage is the 10 passed in, before the percentage, even where 15 or nothing
        // is subtracted. Both positions are the same because the unit's own position is passed as
        // the point of the hit. Without a shooter the net number is -1.
        std::snprintf(line, sizeof(line),
                      "Hit: netnum=%d, ptHitPt=(0x%x, 0x%x, 0x%x), sl=3, HPdam1=10, Loc=(0x%x, 0x%x, 0x%x), "
                      "shNetNum=%d, tick=1000\n",
                      unit->GetNetNum(), at.GetUX(), at.GetUY(), at.GetUZ(), at.GetUX(), at.GetUY(), at.GetUZ(),
                      c.shooter != nullptr ? c.shooter->AsMapObject()->GetNetNum() : -1);
        ASSERT_FALSE(m_trace.Channel(5).empty());
        // Lines add up over the cases, so only the last one belongs to this hit.
        EXPECT_EQ(m_trace.Channel(5).back(), line) << c.name;
    }
    // A killing hit answers the unit.
    TestHarvester* victim = Reaper(x, 22);
    CMissile* missile = dart(enemy);
    // Above the unit's 50 hit points, so this one hit destroys it. The percentages may be null,
    // and the damage then applies as given.
    const int32_t lethal[5] = {60, 0, 0, 0, 0};
    EXPECT_EQ(victim->HitByMissile(missile, victim->GetPosition(), 0, lethal, nullptr), victim);
    missile->Release();
    SetNetTraceSwitch(5, 0);
}

TEST_F(Harvester, LeavingARefineryAfterProductionMakesItTheDestinationAndTheBarFollowsTheLoad)
{
    // The scripts must be registered before a unit can attach one by its id; they are unregistered
    // once the loop is done.
    RegisterHarvesterScripts();
    CBuilding* refinery = Refinery();
    CBuilding* factory = Refinery(nullptr, "Factory", 30, 20);
    struct Case
    {
        CBuilding* building;
        int32_t how;
        bool takesIt;
    };
    int32_t x = 10;
    // The building is taken as the destination only when it is a refinery and the unit left it
    // with the value 2. The other two cases change one of these each.
    for (const Case& c : {Case{refinery, 2, true}, Case{refinery, 0, false}, Case{factory, 2, false}})
    {
        TestHarvester* unit = Reaper(x, 26);
        x += 2;
        ASSERT_EQ(unit->AttachScriptById(DefaultUnitScriptId(1, 4)), 1);
        unit->OnLeftBuilding(c.building, c.how);
        EXPECT_EQ(unit->GetHarvestDestination(), c.takesIt ? c.building : nullptr) << c.how;
        EXPECT_EQ(unit->GetScriptCommand(), nullptr) << "command 109 ends at once, so that the cycle goes on";
    }
    UnregisterHarvesterScripts();

    // The bar above the unit, through the object's own operations; other objects have none.
    TestHarvester* unit = Reaper(x, 26);
    // Calls through the base class, so that the harvester's own versions have to be reached by
    // virtual dispatch.
    CGeneric* object = unit;
    unit->SetLoad(42.7f);
    // The bar shows whole numbers, so 42.7 is cut to 42. The load of 130 further down is held at
    // the capacity of 100.
    EXPECT_EQ(object->GetBarValue(), 42);
    EXPECT_EQ(object->GetBarMax(), 100);
    unit->SetLoad(130.0f);
    EXPECT_EQ(object->GetBarValue(), 100);
    EXPECT_EQ(static_cast<CGeneric*>(refinery)->GetBarMax(), 0);
}

// A harvester searching round its harvest point may choose the cell it stands on: the search does not count it as
// taken by the harvester itself, whether the point is beside it (the nearby search) or farther (the ring search). So
// the built-in script harvests there instead of stepping between two cells for ever.
TEST_F(Harvester, ASearchRoundTheHarvestPointMayChooseTheCellTheHarvesterStandsOn)
{
    Resource(20, 22, 8);
    Resource(22, 22, 5);
    TestHarvester* unit = Reaper(20, 22);
    // From (21, 22) both cells are adjacent and the larger amount wins. From (28, 22) the scores
    // are distance plus 10 minus amount: 8 + 10 - 8 = 10 for the unit's own cell against 6 + 10 -
    // 5 = 11 for the other. If the unit blocked its own cell, the search would choose (22, 22)
    // both times.
    for (const auto& [x, y] : {std::pair<int32_t, int32_t>{21, 22}, {28, 22}})
    {
        ASSERT_EQ(unit->FindResourceAt(0, x, y, 0), 1) << x;
        EXPECT_EQ(CHarvester::GetFoundCellX(), 20) << x;
        EXPECT_EQ(CHarvester::GetFoundCellY(), 22) << x;
    }
    RegisterHarvesterScripts();
    Refinery();
    ASSERT_EQ(unit->AttachScriptById(DefaultUnitScriptId(1, 4)), 1);
    ASSERT_EQ(unit->SetHarvestPoint(21, 22, 0), 1);
    // Runs the whole unit with its script, not just its state. Within five ticks it must be
    // harvesting where it stands, without having set off.
    for (int32_t tick = 0; tick < 5; ++tick)
        unit->Step(0);
    EXPECT_EQ(unit->IsHarvesting(), 1);
    EXPECT_FALSE(unit->IsWalking());
    UnregisterHarvesterScripts();
}

TEST_F(Harvester, AFlyerEndsItsMovementWhenItHasTurnedToDock)
{
    CBuilding* refinery = Refinery();
    // Two movement kinds go through the same steps, and both must end up without the flag.
    for (const uint16_t kind : {uint16_t{3}, uint16_t{0}})
    {
        TestHarvester* unit = Reaper(21, 20);
        unit->SetMovementKind(kind);
        ASSERT_EQ(unit->SetHarvestDestination(refinery), 1);
        unit->SetLoad(5.0f);
        unit->StartUnload();
        ASSERT_EQ(unit->GetState(), CHarvester::StateTurning);
        // Set only after the turn has begun, so it is the end of the turn that has to clear it.
        unit->SetWalking();
        EXPECT_GE(StepUntil(unit, CHarvester::StateDocked), 1);
        EXPECT_FALSE(unit->IsWalking()) << kind;
        unit->UnregisterNet(0);
    }
}

TEST_F(Harvester, NowAndThenAClosingHarvesterThrowsUpDebrisButNotOnRoughGround)
{
    // Harvesters close one after another on cells of amount 1 until one draws the debris (one draw in ten); the
    // same draws again, with rough ground under the throwing point of that one, let it go idle instead.
    const auto closeInTurn = [&](int32_t row, int32_t roughAt) -> std::pair<int32_t, TestHarvester*>
    {
        // Both rounds start from the same seed, so the harvesters of the second draw the same
        // numbers as those of the first.
        SeedGameRandom(5);
        for (int32_t i = 0; i < 56; ++i)
        {
            // Two lines of 28 units with a free cell between neighbours: number 30 stands in
            // column 8, on the second line. The gaps keep a raised cell from lying under another
            // unit.
            const int32_t x = 4 + (i % 28) * 2;
            const int32_t y = row + (i / 28) * 2;
            // Raises only the diagonal neighbour, which makes the ground uneven there without
            // changing the cell the unit harvests. With -1 no unit is affected.
            if (i == roughAt)
                CellLayers().height[CellIndex(x + 1, y + 1)] =
                    static_cast<uint16_t>(CellLayers().height[CellIndex(x, y)] + 100);
            TestHarvester* unit = Reaper(x, y, "Thrower");
            Resource(x, y, 1);
            unit->StartHarvest();
            EXPECT_GE(StepUntil(unit, CHarvester::StateClosing), 0);
            while (unit->GetState() == CHarvester::StateClosing)
                unit->StepState();
            // The unit on rough ground is returned whatever it does, so that the caller can check
            // that it went idle.
            if (unit->GetState() == CHarvester::StateDebris || i == roughAt)
                return {i, unit};
        }
        return {-1, nullptr};
    };
    const auto [thrower, unit] = closeInTurn(10, -1);
    // With one draw in ten, the chance that none of 56 units throws is about 0.3 %. As the seed is
    // fixed, the outcome is the same on every run.
    ASSERT_GE(thrower, 0) << "no draw of the debris in 56 closings";
    const CShort3 at = unit->GetPosition();
    char line[120];
    std::snprintf(line, sizeof(line), "CH::PSA: pos=(0x%x, 0x%x, 0x%x), netNum=%d, tick=1000\n", at.GetUX(),
                  at.GetUY(), at.GetUZ(), unit->GetNetNum());
    EXPECT_EQ(m_trace.Channel(4).back(), line);
    // The debris state has begun, but the fragment appears only at frame 10 of its animation.
    EXPECT_TRUE(testsupport::OnMap<C40411>().empty());
    EXPECT_GE(StepUntil(unit, CScriptedActive::StateIdle), 2);
    const std::vector<C40411*> thrown = testsupport::OnMap<C40411>();
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0]->GetTypeId(), FindRecordByName("Chip"));
    EXPECT_EQ(thrown[0]->GetPlayerMask(), unit->GetPlayerMask());
    EXPECT_EQ(thrown[0]->GetPosition().GetUZ(), at.GetUZ() + 40) << "thrown from the unit's debris slot";
    EXPECT_EQ(unit->GetStateFlags() & CHarvester::HarvestingVisual, 0);

    // Getting the same number back shows that no earlier unit threw debris and that both rounds
    // ran alike up to this one. Starting at row 30 keeps clear of the first round's units.
    const auto [again, still] = closeInTurn(30, thrower);
    EXPECT_EQ(again, thrower);
    EXPECT_EQ(still->GetState(), CScriptedActive::StateIdle) << "rough ground: no debris";
    // This is still the fragment from the first round; the second has added none.
    EXPECT_EQ(testsupport::OnMap<C40411>().size(), 1u);
    // The fragments were created by the unit and are not in m_made, so TearDown would not take
    // them off the map.
    for (C40411* fragment : testsupport::OnMap<C40411>())
        fragment->UnregisterNet(0);
}
