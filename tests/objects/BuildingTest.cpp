// Buildings: set-up by kind, the saved form, registration and change of owner, leaving the map, type changes and
// the building commands.
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "tests/objects/ActiveTestSupport.h"
#include "tests/objects/BuildingFixture.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CellLayers.h"

#include <cstring>

namespace buildingtest
{

// Exercises CBuilding against a small type table held in a string, from set-up and saving to
// ownership and commands. Tests make buildings by record name, bring them into a state through
// direct field writes or through Give, then compare the building with the books its CPlayer keeps:
// money, counts per type, running updates and building lists. Those two sides have to move
// together, so several tests fill both by hand before the call they examine. Objects are reference
// counted, and a test releases what it made once the building has been taken out of its owner's
// lists.
constexpr const char* kTypes = R"(
category type 5
record "Factory" size 125 @0 0x10111 @1 "Fac" @23 100 @92 1 @95 "Site"
record "Factory2" size 125 @0 0x10111 @1 "Fac" @23 100 @92 1
record "Site" size 125 @0 0x10111 @1 "Fac" @23 100 @92 7
record "Tower" size 125 @0 0x10111 @1 "Tow" @23 100 @92 5 @95 "Site"
record "Gate" size 125 @0 0x10111 @1 "Tow" @23 100 @92 3
record "BareGate" size 125 @0 0x10111 @1 "Fac" @23 100 @92 4 @94 0x20000
record "Bridge" size 125 @0 0x10111 @1 "Fac" @23 80 @92 4
record "Guard" size 92 @0 0x111 @1 "M1" @23 100
record "Upgrade" size 23 @0 0x1 @13 40 @14 3
category type 6
record "Wall0" size 125 @0 0x10111 @1 "W0" @23 100 @92 6
record "Wall1" size 125 @0 0x10111 @1 "W1" @23 100 @92 6
record "WallBare" size 125 @0 0x10111 @23 100 @92 6
category type 7
record "Hut" size 125 @0 0x10111 @1 "Fac" @23 100 @92 1
category type 7
record "QuickUpgrade" size 23 @0 0x1 @13 5 @14 0
)";

// A tower unit that notes the commands handed to it.
class Recorder : public CActive
{
public:
    using CActive::SetCommand;
    // Counts and remembers the command number only, and answers 1 as a unit that accepts
    // everything. The command pointer is not kept, so nothing here depends on how long the command
    // lives.
    int32_t SetCommand(CCommand* command) override
    {
        last = command->m_nCom;
        ++calls;
        return 1;
    }
    int32_t calls = 0;
    int32_t last = 0;
};

} // namespace buildingtest

using buildingtest::Recorder;

// Fixture with the type table loaded. In the table, offset 92 of a building record selects its
// kind, for example 1 for a factory and 7 for a site. In an update record, offset 13 is the cost
// and offset 14 the research time, which is why "Upgrade" takes 40 from the owner and
// "QuickUpgrade" takes 5 and finishes at once. Changing these numbers changes the expected money
// in the tests below.
class Building : public BuildingFixture
{
protected:
    // The base fixture has to be set up first, since the types are loaded into what it prepares.
    void SetUp() override
    {
        BuildingFixture::SetUp();
        LoadTypes(buildingtest::kTypes);
    }
};

// Checks what each kind gets at set-up without a player or a map position, so the values come from
// the type record and the mesh alone. The manned and the bare gate differ in their first state:
// the one starts open, the other closed.
TEST_F(Building, KindSetUp)
{
    CBuilding* gate = MakeBuilding("Gate");
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateOpen);
    EXPECT_EQ(gate->m_ptTowerTop, CShort3(3, 4, 700));
    EXPECT_EQ(gate->GetKindStep(), CBuilding::StepRoutineOf(CBuilding::KindGate));
    EXPECT_EQ(gate->m_nUpdateId, -1);
    EXPECT_EQ(gate->m_wCountdown, CBuilding::NoCountdown);
    EXPECT_EQ(gate->m_byIff, 255);

    // A bridge gate starts closed at the door's last frame with the hit points seen; unmanned, no tower top.
    CBuilding* bridge = MakeBuilding("BareGate");
    EXPECT_EQ(bridge->m_byGateState, CBuilding::GateClosed);
    EXPECT_EQ(bridge->GetAnimFrame(0), 3);
    EXPECT_EQ(bridge->m_wHpSeen, bridge->GetHitPoints());
    EXPECT_EQ(bridge->m_wPartHpSeen, bridge->GetHitPoints());
    EXPECT_EQ(bridge->m_ptTowerTop, CShort3(0, 0, 0));
    EXPECT_FALSE(bridge->IsDoorway());

    // A manned bridge gate on a mesh without slot 8: the mesh height.
    CBuilding* manned = MakeBuilding("Bridge");
    EXPECT_EQ(manned->m_ptTowerTop, CShort3(0, 0, 600));
    EXPECT_TRUE(manned->IsDoorway());

    CBuilding* factory = MakeBuilding("Factory");
    EXPECT_EQ(factory->GetKind(), CBuilding::KindFactory);
    EXPECT_EQ(factory->GetHeadHeight(), 600);
    // Slot 40 at the quarter turn of direction 0, added to the position.
    CShort3 launch;
    // The position is set raw, without placing the building on the map. Direction 0 gives the slot
    // offset (20, -10, 30), so (1000, 2000, 0) becomes (1020, 1990, 30). Direction 4 adds nothing
    // and the launch point is the position itself.
    factory->SetPositionRaw(CShort3(1000, 2000, 0));
    factory->GetLaunchPoint(0, launch);
    EXPECT_EQ(launch, CShort3(1020, 1990, 30));
    factory->GetLaunchPoint(4, launch);
    EXPECT_EQ(launch, CShort3(1000, 2000, 0));
    EXPECT_EQ(factory->IsObstacle(0), true);
    for (CBuilding* b : {gate, bridge, manned, factory})
        b->Release();
}

// Fills the arrays, the linked objects and the plain fields with distinct values, saves, loads and
// saves again. Equal bytes cover every saved field at once; the single checks after that show
// which field went wrong and that the loaded values are usable.
TEST_F(Building, SaveLoadSaveKeepsEveryField)
{
    CBuilding* factory = MakeBuilding("Factory");
    const int32_t upgrade = FindRecordByName("Upgrade");
    // Each entry differs from its neighbours: the parameters are 5, 6 and 7, and only the first
    // has started its ticks, with 17 left against -1. Mixed-up entries or swapped fields would
    // therefore show after loading.
    for (int32_t i = 0; i < 3; ++i)
        factory->GetQueue().Add({FindRecordByName("Guard"), i + 5, i == 0 ? 17 : -1});
    for (int32_t i = 0; i < 2; ++i)
    {
        CActive* light = Make("Guard");
        factory->GetLights().Add(light);
    }
    factory->m_nNightLights = -1;
    CActive* tower = Make("Guard");
    factory->SetTowerUnit(tower);
    // The test gives up its own reference here, yet the unit is still written by the later save,
    // so the building must hold one of its own. The linked site below is handled the same way.
    tower->Release();
    CBuilding* site = MakeBuilding("Site");
    factory->SetLinkedBuilding(site);
    site->Release();
    factory->m_nUpdateId = upgrade;
    factory->m_nState = CBuilding::TowerUp;
    factory->m_ptTop = CShort3(1, 2, 3);
    factory->m_fRate = 1.5f;
    factory->m_wCountdown = 77;
    factory->m_ptAssembly[0] = 9;
    factory->m_nOrderValue = 4;
    factory->m_byIff = 6;

    const std::vector<uint8_t> bytes = SaveObject(factory);
    auto* loaded = dynamic_cast<CBuilding*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    // Saving the loaded building catches a field that is written but read back wrongly, even if no
    // line below names it.
    EXPECT_EQ(SaveObject(loaded), bytes);
    ASSERT_EQ(loaded->GetQueue().GetSize(), 3);
    EXPECT_EQ(loaded->GetQueue()[0].ticksLeft, 17);
    EXPECT_EQ(loaded->GetQueue()[2].param, 7);
    EXPECT_EQ(loaded->GetQueue()[1].typeId, FindRecordByName("Guard"));
    EXPECT_EQ(loaded->GetLights().GetSize(), 2);
    EXPECT_EQ(loaded->m_nNightLights, -1);
    ASSERT_NE(loaded->GetTowerUnit(), nullptr);
    EXPECT_EQ(loaded->GetTowerUnit()->GetTypeId(), FindRecordByName("Guard"));
    ASSERT_NE(loaded->GetLinkedBuilding(), nullptr);
    EXPECT_EQ(static_cast<CBuilding*>(loaded->GetLinkedBuilding())->GetKind(), CBuilding::KindSite);
    EXPECT_EQ(loaded->GetUpdateId(), upgrade);
    EXPECT_EQ(loaded->m_ptTop, CShort3(1, 2, 3));
    EXPECT_EQ(loaded->m_fRate, 1.5f);
    EXPECT_EQ(loaded->m_wCountdown, 77);
    EXPECT_EQ(loaded->m_nOrderValue, 4u);
    EXPECT_EQ(loaded->m_byIff, 6);
    // The step routine has to match the kind again after a load. The comparison with the tower's
    // routine makes sure the check means something, as it would also pass if every kind shared one
    // routine.
    EXPECT_EQ(loaded->GetKindStep(), CBuilding::StepRoutineOf(CBuilding::KindFactory));
    EXPECT_NE(loaded->GetKindStep(), CBuilding::StepRoutineOf(CBuilding::KindTower));
    loaded->Release();
    factory->Release();
}

// A saved kind outside the known range must not fail the load. The number 99 is kept as it was,
// while the step falls back to the routine of kind 0, whose step answers 1.
TEST_F(Building, UnknownLoadedKindTakesTheOtherStep)
{
    CBuilding* odd = MakeBuilding("Factory");
    odd->m_nKind = 99;
    const std::vector<uint8_t> bytes = SaveObject(odd);
    // Capturing starts after the save and before the load, so the line looked for below stems from
    // the loading.
    testsupport::TraceLogCapture trace;
    auto* loaded = dynamic_cast<CBuilding*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetKind(), 99);
    EXPECT_EQ(loaded->GetKindStep(), CBuilding::StepRoutineOf(0));
    EXPECT_EQ(loaded->StepKind(), 1);
    const auto lines = trace.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CBuilding::Load: unknown building kind 99"), lines.end());
    loaded->Release();
    odd->Release();
}

// Overwrites one array count at a time in an otherwise good saved building. Loading must still
// answer 1 and leave the arrays empty, and the stream's state is the only sign that something was
// refused.
TEST_F(Building, CountsBeyondTheBytesStopTheArraysAndTheLoadGoesOn)
{
    CBuilding* factory = MakeBuilding("Factory");
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The inner scope ends the stream before the block is copied. The block then belongs to
        // the test, which frees it with delete[].
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        ASSERT_EQ(factory->Save(stream), 1);
    }
    const std::vector<uint8_t> saved(block, block + size);
    delete[] block;
    // The building's own part is 161 bytes with empty arrays: lights at 21, units at 48, the queue at 70.
    for (int32_t offset : {21, 48, 70})
    {
        std::vector<uint8_t> bytes = saved;
        const int32_t huge = 0x10000000;
        // The building's own part stands at the end of the saved bytes, so offsets count from size
        // - 161. The lights count, at 21, thus lies 140 bytes before the end, the units count 113
        // and the queue count 91. A field added to the saved form shifts these places, and 161 and
        // the three offsets must follow. The count may be unaligned, hence memcpy.
        std::memcpy(bytes.data() + bytes.size() - 161 + offset, &huge, 4);
        int32_t length = static_cast<int32_t>(bytes.size());
        // The stream takes the address of a raw pointer, so the bytes go into a heap block of
        // their own. It is freed after the stream's scope has ended.
        auto* copy = new uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), copy);
        auto* loaded = new CBuilding();
        {
            CMemoryStream stream(&copy, &length, CStream::ModeRead);
            EXPECT_EQ(loaded->Load(stream), 1) << offset;
            // The state is read inside the scope, while the stream still exists; the return value
            // alone would not tell this load from a good one.
            EXPECT_EQ(stream.GetState(), CStream::StateNotAllowed) << offset;
        }
        EXPECT_EQ(loaded->GetLights().GetSize(), 0);
        EXPECT_EQ(loaded->GetUnitCount(), 0);
        EXPECT_EQ(loaded->GetQueue().GetSize(), 0);
        delete[] copy;
        loaded->Release();
    }
    factory->Release();
}

// Follows one factory from a human to a computer player. Queue, running update, type count,
// building number, list entry and tower unit each have to leave the first player and, where they
// survive, arrive at the second.
TEST_F(Building, ChangeOfOwnerEmptiesTheQueueAbortsTheUpdateAndMovesTheCounts)
{
    AddWorld(0);
    CPlayer* first = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    CPlayer* second = AddPlayer(2, CGamePlayer::ControlComputer, 0);
    first->m_money = 100.0f;
    // Sets the second player's next building number to a value that the first player's numbering
    // will not reach here, so the 40 expected later can only come from the new owner.
    second->m_buildingSerial = 40;
    const int32_t upgrade = FindRecordByName("Upgrade");
    const int32_t guard = FindRecordByName("Guard");

    CBuilding* factory = MakeBuilding("Factory");
    factory->SetPlayer(first);
    factory->CreatePos(10, 10, 0, 0, 0, 0);
    factory->RegisterWithPlayer(1);
    // Player count and the building's own mark are set as a pair. The mark tells the building that
    // it is included in the count, and the change of owner has to carry both over.
    first->CountBuilding(factory->GetTypeId());
    factory->m_bCounted = 1;
    factory->m_nOrderValue = 8;
    for (int32_t i = 0; i < 3; ++i)
    {
        // A queue entry and the player's production count belong together. Three entries are
        // matched by three counts, so the count must be back at 0 once the queue has been emptied.
        factory->GetQueue().Add({guard, 0, -1});
        first->CountInProduction(guard);
    }
    CActive* tower = Make("Guard");
    tower->SetPlayer(first);
    factory->SetTowerUnit(tower);
    EXPECT_EQ(Give(factory, 338, {}, {}, upgrade), 1);
    EXPECT_EQ(first->m_money, 60.0f);
    const int32_t firstNumber = factory->m_nBuildingNo;
    ASSERT_NE(*first->GetBuildings(), nullptr);

    factory->ChangeOwner(second);
    EXPECT_EQ(factory->GetQueue().GetSize(), 0);
    EXPECT_EQ(first->GetInProductionCount(guard), 0);
    // The update is dropped without a refund: 100 - 40 = 60 before the change, and still 60 after
    // it. Cancelling by command 339 or by switching off a world pays the 40 back instead.
    EXPECT_EQ(first->m_money, 60.0f);
    EXPECT_EQ(first->IsUpdateRunning(upgrade), 0);
    EXPECT_EQ(factory->GetUpdateId(), -1);
    EXPECT_EQ(first->GetBuildingCount(factory->GetTypeId()), 0);
    EXPECT_EQ(second->GetBuildingCount(factory->GetTypeId()), 1);
    EXPECT_EQ(factory->m_bCounted, 1);
    EXPECT_EQ(factory->m_nBuildingNo, 40);
    EXPECT_NE(factory->m_nBuildingNo, firstNumber);
    // GetBuildings gives the address of the list pointer. The pointer itself goes back to null
    // when the last building leaves, so code using the list has to test it before looking inside.
    EXPECT_EQ(*first->GetBuildings(), nullptr);
    ASSERT_NE(*second->GetBuildings(), nullptr);
    EXPECT_EQ((**second->GetBuildings())[0], factory);
    EXPECT_EQ(factory->GetPlayer(), second);
    EXPECT_EQ(tower->GetPlayer(), second);
    EXPECT_EQ(factory->m_nOrderValue, 0u);

    factory->UnregisterNet(0);
    EXPECT_EQ(second->GetBuildingCount(factory->GetTypeId()), 0);
    EXPECT_EQ(*second->GetBuildings(), nullptr);
    tower->Release();
    factory->Release();
}

// Traces the money through two updates: 100 - 5 = 95 for the quick one, 95 - 40 = 55 for the slow
// one, and 95 again after its cancellation. The quick one's 5 is not returned, as that update was
// already complete.
TEST_F(Building, UpdatesOfWorldsSwitchedOffAreCancelledWithRefundAndAQuickOneNeverRuns)
{
    AddWorld(0);
    CPlayer* owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    owner->m_money = 100.0f;
    const int32_t upgrade = FindRecordByName("Upgrade");
    CBuilding* factory = MakeBuilding("Factory");
    factory->SetPlayer(owner);
    factory->CreatePos(10, 10, 0, 0, 0, 0);
    factory->RegisterWithPlayer(1);

    // Without research time the update is done at once and the building runs nothing.
    EXPECT_EQ(Give(factory, 338, {}, {}, FindRecordByName("QuickUpgrade")), 1);
    EXPECT_EQ(factory->GetUpdateId(), -1);
    EXPECT_EQ(owner->m_money, 95.0f);

    EXPECT_EQ(Give(factory, 338, {}, {}, upgrade), 1);
    EXPECT_EQ(factory->GetUpdateId(), upgrade);
    EXPECT_EQ(owner->m_money, 55.0f);
    // World 0 stays on: nothing happens.
    owner->GetGamePlayer()->CancelProductionsOutsideWorlds(0x1);
    EXPECT_EQ(factory->GetUpdateId(), upgrade);
    owner->GetGamePlayer()->CancelProductionsOutsideWorlds(0xE);
    EXPECT_EQ(factory->GetUpdateId(), -1);
    EXPECT_EQ(owner->IsUpdateRunning(upgrade), 0);
    EXPECT_EQ(owner->m_money, 95.0f);

    Leave(factory);
    factory->UnregisterNet(0);
    factory->Release();
}

// While a site stands, its final building is already counted for the owner. Removing the site must
// take that count back if the building never reached the map, but leave it alone if the building
// stands there and carries the count itself.
TEST_F(Building, SiteRemovalUncountsItsBuildingOnlyWhileThatIsOffTheMap)
{
    AddWorld(0);
    CPlayer* owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    for (bool finalStands : {false, true})
    {
        CBuilding* factory = MakeBuilding("Factory");
        factory->SetPlayer(owner);
        CBuilding* site = MakeBuilding("Site");
        site->SetPlayer(owner);
        site->SetLinkedBuilding(factory);
        site->CreatePos(20, 20, 0, 0, 0, 0);
        owner->AddBuildingOfKind7(site);
        // Counted once by hand in both rounds. With the factory off the map the site's removal
        // brings 1 down to 0; with it standing, the 1 remains until the factory itself is
        // unregistered.
        owner->CountBuilding(factory->GetTypeId());
        if (finalStands)
        {
            factory->CreatePos(30, 30, 0, 0, 0, 0);
            factory->m_bCounted = 1;
        }
        site->UnregisterNet(0);
        EXPECT_EQ(owner->GetBuildingCount(factory->GetTypeId()), finalStands ? 1 : 0) << finalStands;
        EXPECT_EQ(*owner->GetBuildingsOfKind7(), nullptr);
        site->Release();
        if (finalStands)
            factory->UnregisterNet(0);
        // Both rounds must end at 0, which shows that the count is taken back exactly once,
        // whichever of the two objects does it.
        EXPECT_EQ(owner->GetBuildingCount(factory->GetTypeId()), 0);
        factory->Release();
    }
}

// Checks the balance of mesh references over type changes. A reference taken and not returned
// would keep a mesh in the cache, and one returned too often would drop it while still in use.
TEST_F(Building, TypeIndexSwapsMeshesThroughTheCache)
{
    // Set-up takes the main mesh three times; the new type's meshes come before the old ones go.
    CBuilding* wall = MakeBuilding("Wall0");
    EXPECT_EQ(m_meshes.References("W0"), 3);
    const int32_t wall1 = FindRecordByName("Wall1");
    // SetTypeIndex takes the place within the building's own category, which is the low 16 bits of
    // a type id. "Wall1" is the second record of its category, hence index 1.
    EXPECT_EQ(wall->SetTypeIndex(wall1 & 0xFFFF), 1);
    EXPECT_EQ(wall->GetTypeId(), wall1);
    EXPECT_EQ(m_meshes.References("W0"), 0);
    EXPECT_EQ(m_meshes.References("W1"), 2);
    // Past the category: nothing changes.
    EXPECT_EQ(wall->SetTypeIndex(3), 0);
    EXPECT_EQ(wall->SetTypeIndex(-1), 0);
    EXPECT_EQ(wall->GetTypeId(), wall1);
    // A type without mesh keeps the meshes.
    EXPECT_EQ(wall->SetTypeIndex(FindRecordByName("WallBare") & 0xFFFF), 1);
    EXPECT_EQ(m_meshes.References("W1"), 2);
    wall->Release();
    EXPECT_EQ(m_meshes.References("W1"), 0);

    // A site passes direction and type to its building.
    CBuilding* site = MakeBuilding("Site");
    CBuilding* hut = MakeBuilding("Factory");
    site->SetLinkedBuilding(hut);
    // The site keeps the direction in its own field and hands it on to the linked building, so
    // that both agree when the building takes over.
    site->SetDirection(64);
    EXPECT_EQ(site->m_nSiteDir, 64u);
    EXPECT_EQ(hut->GetDirection().x, 64);
    EXPECT_EQ(site->SetTypeIndex(FindRecordByName("Factory2") & 0xFFFF), 1);
    EXPECT_EQ(hut->GetTypeId(), FindRecordByName("Factory2"));
    hut->Release();
    site->Release();
}

// Runs the building commands on one tower in sequence, each part starting from the state the part
// before left behind. An answer of 1 means that the command is known, not that it had an effect;
// the fields and the money show the effect.
TEST_F(Building, Commands)
{
    AddWorld(0);
    CPlayer* owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    owner->m_money = 100.0f;
    g_nGameRate = 20;
    const int32_t upgrade = FindRecordByName("Upgrade");

    CBuilding* tower = MakeBuilding("Tower");
    tower->SetPlayer(owner);
    tower->CreatePos(10, 10, 0, 0, 0, 0);
    // Made directly instead of through Make, because the overridden SetCommand is needed. The type
    // therefore has to be applied by hand.
    auto* unit = new Recorder();
    ASSERT_EQ(unit->InitFromType(FindRecordByName("Guard")), 1);
    CActive* other = Make("Guard");

    // 12 at the building itself does nothing; at another object it reaches the tower unit only while it is up.
    EXPECT_EQ(Give(tower, 12, {}, {}, -1, tower), 1);
    EXPECT_EQ(Give(tower, 12, {}, {}, -1, other), 1);
    tower->SetTowerUnit(unit);
    // The unit is attached but the tower state is not yet TowerUp, so the command stops at the
    // building and the recorder still shows 0 calls.
    EXPECT_EQ(Give(tower, 12, {}, {}, -1, other), 1);
    EXPECT_EQ(unit->calls, 0);
    tower->m_nState = CBuilding::TowerUp;
    EXPECT_EQ(Give(tower, 12, {}, {}, -1, tower), 1);
    EXPECT_EQ(unit->calls, 0);
    EXPECT_EQ(Give(tower, 12, {}, {}, -1, other), 1);
    EXPECT_EQ(Give(tower, 80), 1);
    // Two commands have come through: the 12 aimed at the other object and the 80. The 12 aimed at
    // the tower itself was held back although the unit was up.
    EXPECT_EQ(unit->calls, 2);
    EXPECT_EQ(unit->last, 80);
    EXPECT_EQ(Give(tower, 400), 0);

    // Selling and self-destruction take each other's place; 336 only stops a sale.
    EXPECT_EQ(Give(tower, 336), 1);
    EXPECT_EQ(tower->m_bySpecial, 0);
    EXPECT_EQ(Give(tower, 335), 1);
    EXPECT_EQ(tower->m_bySpecial, CBuilding::SpecialSelling);
    EXPECT_EQ(tower->m_wCountdown, 100);
    // Self-destruction replaces the running sale at once and has a countdown of 100 as well.
    // Repeating the command that is already active, as done further down for both, cancels it and
    // sets the countdown back to NoCountdown.
    EXPECT_EQ(Give(tower, 334), 1);
    EXPECT_EQ(tower->m_bySpecial, CBuilding::SpecialSelfDestruct);
    EXPECT_EQ(tower->m_wCountdown, 100);
    EXPECT_EQ(Give(tower, 335), 1);
    EXPECT_EQ(tower->m_bySpecial, CBuilding::SpecialSelling);
    EXPECT_EQ(Give(tower, 335), 1);
    EXPECT_EQ(tower->m_bySpecial, 0);
    EXPECT_EQ(tower->m_wCountdown, CBuilding::NoCountdown);
    EXPECT_EQ(Give(tower, 334), 1);
    EXPECT_EQ(Give(tower, 334), 1);
    EXPECT_EQ(tower->m_bySpecial, 0);
    EXPECT_EQ(tower->m_wCountdown, CBuilding::NoCountdown);
    // Nothing is sold while being dismantled, or by a side that recycles nothing.
    owner->m_buildingsRecyclePercent = 0;
    EXPECT_EQ(Give(tower, 335), 1);
    EXPECT_EQ(tower->m_bySpecial, 0);
    owner->m_buildingsRecyclePercent = 50;

    // Switching: 255 toggles, 0 and 1 set, others change nothing.
    for (const auto& [value, on] : {std::pair{255, 0}, {255, 1}, {1, 1}, {0, 0}, {7, 0}, {1, 1}})
    {
        EXPECT_EQ(Give(tower, 333, {static_cast<uint8_t>(value), 0, 0}), 1);
        EXPECT_EQ(tower->IsOn(), on) << value;
    }
    EXPECT_NE(tower->GetFlags() & CBuilding::FlagInterfaceRefresh, 0u);

    // Updates: the cost once, back on cancel, a second start refused while one runs.
    EXPECT_EQ(Give(tower, 338, {}, {}, upgrade), 1);
    EXPECT_EQ(owner->m_money, 60.0f);
    EXPECT_EQ(tower->GetUpdateId(), upgrade);
    // The second start also answers 1, so the refusal shows only in the money: still 60 left, and
    // 40 rather than 80 spent.
    EXPECT_EQ(Give(tower, 338, {}, {}, upgrade), 1);
    EXPECT_EQ(owner->m_money, 60.0f);
    EXPECT_EQ(owner->m_statistics.m_moneySpent, 40.0f);
    EXPECT_EQ(Give(tower, 339, {}, {}, upgrade), 1);
    EXPECT_EQ(owner->m_money, 100.0f);
    EXPECT_EQ(tower->GetUpdateId(), -1);
    EXPECT_EQ(owner->IsUpdateRunning(upgrade), 0);
    // One short of the cost of 40. The command is again answered with 1, but no update starts.
    owner->m_money = 39.0f;
    EXPECT_EQ(Give(tower, 338, {}, {}, upgrade), 1);
    EXPECT_EQ(tower->GetUpdateId(), -1);

    // The tower unit goes outside: state 16, exit cleared.
    tower->m_ptTowerExit = CShort3(1, 1, 0);
    EXPECT_EQ(Give(tower, 337), 1);
    EXPECT_EQ(tower->GetBuildingState(), 16);
    EXPECT_EQ(tower->m_ptTowerExit, CShort3(0, 0, 0));

    // A dead building answers 0.
    tower->RemoveTowerUnit();
    Leave(tower);
    // The same command answered 1 while the tower stood on the map.
    EXPECT_EQ(Give(tower, 333, {255, 0, 0}), 0);
    unit->Release();
    other->Release();
    tower->Release();
}

// Covers the gate mode for bare and manned gates and the assembly point for one building or for a
// whole category. Placed and registered factories are needed for the latter, because the wider
// form goes through the owner's building list.
TEST_F(Building, GateModeAndAssemblyPoints)
{
    AddWorld(0);
    CPlayer* owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    CBuilding* gate = MakeBuilding("BareGate");
    gate->SetPlayer(owner);
    gate->CreatePos(5, 5, 0, 0, 0, 0);
    gate->m_byGateMode = CBuilding::GateModeClosed;
    // 255 moves on from the current mode, here from closed to automatic, while other values name
    // the mode directly, as 1 does for open.
    EXPECT_EQ(Give(gate, 340, {255, 0, 0}), 1);
    EXPECT_EQ(gate->m_byGateMode, CBuilding::GateModeAuto);
    EXPECT_EQ(Give(gate, 340, {1, 0, 0}), 1);
    EXPECT_EQ(gate->m_byGateMode, CBuilding::GateModeOpen);
    // A manned gate takes the mode only while its tower unit is up.
    CBuilding* manned = MakeBuilding("Gate");
    manned->CreatePos(8, 5, 0, 0, 0, 0);
    // No tower unit is attached, so mode 2 is not taken and the gate stays automatic, although the
    // command answers 1.
    EXPECT_EQ(Give(manned, 340, {2, 0, 0}), 1);
    EXPECT_EQ(manned->m_byGateMode, CBuilding::GateModeAuto);

    // A factory does nothing but a refresh.
    CBuilding* first = MakeBuilding("Factory");
    CBuilding* second = MakeBuilding("Factory2");
    CBuilding* elsewhere = MakeBuilding("Hut");
    CBuilding* dead = MakeBuilding("Factory");
    int32_t x = 20;
    for (CBuilding* b : {first, second, elsewhere, dead})
    {
        b->SetPlayer(owner);
        b->CreatePos(x, 20, 0, 0, 0, 0);
        b->RegisterWithPlayer(1);
        x += 4;
    }
    EXPECT_EQ(Give(first, 340, {255, 0, 0}), 1);
    EXPECT_EQ(first->m_byGateMode, 0);
    EXPECT_NE(first->GetFlags() & CActive::FlagRefresh, 0u);

    // One building, then every doorway building of the category; the dead one leaves the list.
    CellLayers().cellWord[CellIndex(3, 4)] = WithCellOccupancy(0, 0, 4);
    EXPECT_EQ(Give(first, 332, {3, 4, 0}), 1);
    CShort3 cell;
    first->GetAssemblyPoint(cell);
    EXPECT_EQ(cell, CShort3(3, 4, 0));
    EXPECT_EQ(first->m_bAssemblyFree, 0);
    Leave(dead);
    dead->Unlink();
    // Leaving the map does not take a building out of the owner's list, so the dead one is still
    // among the 4. The next command walks the list and drops it, which leaves 3.
    EXPECT_EQ((*owner->GetBuildings())->GetSize(), 4);
    // The 1 in the second position asks for the whole category instead of this one building. "Hut"
    // has the same owner and kind but stands in another category, and therefore keeps (0, 0, 0).
    EXPECT_EQ(Give(first, 332, {6, 7, 1}, {1, 0, 0}), 1);
    second->GetAssemblyPoint(cell);
    EXPECT_EQ(cell, CShort3(6, 7, 1));
    EXPECT_EQ(second->m_bAssemblyFree, 1);
    elsewhere->GetAssemblyPoint(cell);
    EXPECT_EQ(cell, CShort3(0, 0, 0));
    EXPECT_EQ((*owner->GetBuildings())->GetSize(), 3);
    // Buildings without doorway do not take an assembly point.
    EXPECT_EQ(Give(gate, 332, {6, 7, 1}), 1);
    gate->GetAssemblyPoint(cell);
    EXPECT_EQ(cell, CShort3(0, 0, 0));
    CellLayers().cellWord[CellIndex(3, 4)] = 0;
    // The dead factory is missing here because the walk above has already taken it out of the
    // list. The two gates were never registered.
    for (CBuilding* b : {first, second, elsewhere})
        b->UnregisterNet(0);
    for (CBuilding* b : {gate, manned, first, second, elsewhere, dead})
    {
        Leave(b);
        b->Release();
    }
}

// The factory is never placed on the map, so the command is refused with 0. The line must appear
// all the same, which fixes the order: trace first, then the checks that may refuse.
TEST_F(Building, TheTraceLineComesFirst)
{
    AddWorld(0);
    CPlayer* owner = AddPlayer(3, CGamePlayer::ControlHuman, 0);
    CGame::SetGameTick(1234);
    CBuilding* factory = MakeBuilding("Factory");
    factory->SetPlayer(owner);
    SetNetTraceSwitch(4, 1);
    SetNetTraceOffline(1);
    testsupport::TraceCapture capture;
    // Off the map: refused, after its line.
    auto* command = new CCommand(335);
    command->m_pos1 = {1, 2, 0};
    command->m_pos2 = {0xAB, 0, 1};
    command->m_dwParam = 7;
    command->m_dwObjID = 0x50003;
    EXPECT_EQ(factory->SetCommand(command), 0);
    // SetCommand leaves the caller's reference alone even when it refuses, so the test still has
    // to release the command.
    command->Release();
    // The switches are put back before the ASSERT below, which would leave the function on failure
    // and keep tracing on for later tests.
    SetNetTraceSwitch(4, 0);
    SetNetTraceOffline(0);
    const auto lines = capture.Channel(4);
    ASSERT_EQ(lines.size(), 1u);
    // Pins the exact text: positions in lower-case hex, dwParam in decimal, and the ids that were
    // not set as 0xFFFFFFFF or -1. The iff of 3 comes from the owner's number and the tick from
    // SetGameTick.
    EXPECT_EQ(lines[0], "CBuilding::SetCommand: nCom=335, pos1=(0x1, 0x2, 0x0), pos2=(0xab, 0x0, 0x1), dwParam=7, "
                        "dwObjID=0x50003, dwObjID2=0xFFFFFFFF, rObjID=0xFFFFFFFF, rObjNetNum=-1, netnum=-1, iff=3, "
                        "tick=1234\n");
    factory->Release();
}
