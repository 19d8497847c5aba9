// Build workers: command 33 and the work states, the rules for work targets and neighbour cells, the work rate, the
// shared work point and the search for work.
#include "objects/CCommand.h"
#include "objects/CPassive.h"
#include "objects/buildings/CBuilding.h"
#include "objects/placement/C10211.h"
#include "objects/placement/CBuildWorker.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/objects/ActiveTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include "world/CellLayers.h"

#include <string>
#include <vector>

namespace buildworkertest
{

// Animations (first, last frame at words 2n, 2n + 1): 38 kneel 0..2, 39 work 3..6 (strike 5), 40 work 7..9 (strike
// 8), 41 stand 2..0 backwards; strike frames at 192 + n.
constexpr const char* kWorkerTypes = R"(
category type 5
record "Worker" size 135 @0 0x11300111 @1 "WorkerMesh" @23 50 @31 1 @99 1 1 1 1 1 1 @109 "WorkAnim"
record "WorkAnim" size 260 @95 0 @96 2 @97 3 @98 6 @99 7 @100 9 @101 2 @102 0 @250 5 @251 8
record "Site" size 125 @0 0x10111 @1 "Spot" @23 100 @92 7
record "Wall" size 125 @0 0x10111 @1 "Spot" @23 100 @92 6
record "Hall" size 125 @0 0x10111 @1 "Spot" @14 90 @23 100 @92 1
record "Piece" size 94 @0 0x10211 @1 "Spot" @23 10 @33 1
record "Plinth" size 94 @0 0x10211 @1 "Spot" @23 10 @33 0
record "Link" size 94 @0 0x211 @1 "Spot" @23 10 @33 0
)";

// A foundation that names the object it becomes.
class Foundation : public C10211
{
public:
    // Hands out the pointer a test stored, with no reference taken. The linked object has to stay
    // alive as long as the foundation may ask for it; in these tests m_made holds both until
    // TearDown.
    CMapObject* GetLinkedObject() override { return linked; }
    CMapObject* linked = nullptr;
};

} // namespace buildworkertest

using buildworkertest::Foundation;

// Fixture with one world and three players, the first two allied and the third outside the
// alliance. Tests place objects through Put and its wrappers, which leave the creating reference
// to m_made; a test that releases such an object itself would drop one count too many.
class BuildWorker : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        // The work point is static, so a value from an earlier test would otherwise still be there
        // when this one starts.
        CBuildWorker::ResetWorkPoint();
        CMeshInfo worker = Mesh("WorkerMesh", {1, 1, 1, 1});
        // Ten frames, 0 to 9, cover the whole range the type's kneel, work and stand animations
        // refer to; the last of them, 7..9, needs frame 9.
        worker.m_frameCounts[0] = 10;
        m_meshes.Register(worker);
        m_meshes.Register(Mesh("Spot", {1, 1, 1, 1}));
        LoadTypes(buildworkertest::kWorkerTypes);
        AddWorld(0);
        m_owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        m_ally = AddPlayer(2, CGamePlayer::ControlComputer, 0);
        m_enemy = AddPlayer(3, CGamePlayer::ControlComputer, 0);
        // The alliance is entered once from each side. m_enemy gets no such call, which is what
        // the target and search tests rely on.
        m_owner->GetGamePlayer()->MakeAlly(m_ally->GetIff());
        m_ally->GetGamePlayer()->MakeAlly(m_owner->GetIff());
        // The cell layers are reached through a global accessor, so all sixteen bits are set in
        // every cell before the test places anything.
        for (uint16_t& mask : CellLayers().blockPlayerMask)
            mask = 0xFFFF;
    }
    void TearDown() override
    {
        // Objects leave the net and lose the creating reference before the base fixture takes down
        // the surroundings they were placed in.
        for (CGeneric* object : m_made)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        ActiveFixture::TearDown();
    }

    // Initialises the object from the named record, gives it an owner, and then places it at the
    // cell, so placement already sees the player. A null owner leaves the object without a side.
    // The creating reference passes to m_made, so callers use the returned pointer without
    // releasing it.
    template <class T>
    T* Put(T* object, const char* type, CPlayer* owner, int32_t x, int32_t y, int32_t level = 0)
    {
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        if (owner != nullptr)
            object->SetPlayer(owner);
        object->CreatePos(x, y, level, 0, 0, 0);
        m_made.push_back(object);
        return object;
    }
    CBuildWorker* Worker(int32_t x, int32_t y) { return Put(new CBuildWorker(), "Worker", m_owner, x, y); }
    // Places a construction site that will turn into the building named by final, "Hall" when
    // null. That final type matters to the tests: the same "Site" record counts as kind 1 with a
    // hall and as kind 2 with a wall. A null owner here means m_owner, unlike in Put.
    CBuilding* Site(int32_t x, int32_t y, CPlayer* owner = nullptr, int32_t level = 0, const char* final = nullptr)
    {
        CBuilding* site = Put(new CBuilding(), "Site", owner != nullptr ? owner : m_owner, x, y, level);
        auto* building = new CBuilding();
        building->InitFromType(FindRecordByName(final != nullptr ? final : "Hall"));
        // The hall takes 90 ticks of work for its 90 missing hit points: a hit point per unit of work.
        site->StartConstruction(building, x, y, level, 0);
        // The site keeps the building alive from here on, so the local reference can go;
        // GetLinkedBuilding still returns it later.
        building->Release();
        return site;
    }
    // Steps the worker until it reaches the state (at most 100 steps); the steps taken, or -1.
    static int32_t StepUntil(CBuildWorker* worker, int32_t state)
    {
        // The state is compared before stepping, so a worker already there gives 0 and is not
        // moved. Callers use this: >= 0 means reached at all, >= 1 means it took at least one
        // step. A state first entered by the hundredth step still gives -1.
        for (int32_t i = 0; i < 100; ++i)
        {
            if (worker->GetState() == state)
                return i;
            worker->StepState();
        }
        return -1;
    }

    CPlayer* m_owner = nullptr;
    CPlayer* m_ally = nullptr;
    CPlayer* m_enemy = nullptr;
    // One reference per object made through Put, given back in TearDown.
    std::vector<CGeneric*> m_made;
};

TEST_F(BuildWorker, WorkStartsOnlyNextToTheTargetAndRunsThroughTheStates)
{
    CBuildWorker* worker = Worker(20, 20);
    CBuilding* far = Site(22, 20);
    worker->StartWork(far);
    EXPECT_EQ(worker->GetState(), 0) << "two cells away: no work";
    EXPECT_EQ(worker->GetWorkTarget(), nullptr);
    EXPECT_EQ(worker->IsWorking(), 0);

    CBuilding* site = Site(21, 21); // a diagonal neighbour
    worker->StartWork(site);
    EXPECT_EQ(worker->GetState(), CBuildWorker::StateTurnToTarget);
    EXPECT_EQ(worker->GetWorkTarget(), site);
    EXPECT_EQ(worker->IsWorking(), 1);
    worker->StepState();
    EXPECT_EQ(worker->GetState(), CBuildWorker::StateTurning);
    // The turn runs in the unit's movement, a step of it a tick.
    EXPECT_GE(StepUntil(worker, CBuildWorker::StateKneeling), 1);
    // Directions run 256 to a full circle: 64 faces growing x and 128 growing y. The site lies one
    // cell further on both axes, halfway between, hence 96.
    EXPECT_EQ(worker->GetDirection().x, 96) << "turned towards the site";
    EXPECT_EQ(worker->GetAnimFrame(0), 0);
    EXPECT_EQ(StepUntil(worker, CBuildWorker::StateWorking), 3) << "two kneel frames, then the work starts";
    EXPECT_NE(worker->GetStateFlags() & CBuildWorker::WorkingVisual, 0);
    // Either work animation may have been picked, 39 with its strike at frame 5 or 40 with its
    // strike at 8, so the test accepts both.
    const int32_t hit = worker->GetWorkHitFrame();
    EXPECT_TRUE(hit == 5 || hit == 8) << hit;

    // With channel 0x10 at strength 50 a cycle adds 1.5.
    worker->ApplyEffect16(50, -1, 0);
    EXPECT_FLOAT_EQ(worker->GetWorkRate(), 1.5f);
    for (int32_t cycles = 1; cycles <= 3; ++cycles)
    {
        // The site starts at 10 of 100 hit points, as 90 are missing. Integer division gives 11,
        // 13 and 14 for one, two and three cycles: 1.5, 3 and 4.5 rounded down. Reaching 13 after
        // two cycles needs the half point left over from the first to be carried on.
        const int32_t built = 10 + 3 * cycles / 2;
        while (site->GetHitPoints() < built && worker->GetState() == CBuildWorker::StateWorking)
            worker->StepState();
        // The loop stops at the first value that is not below the goal, so equality here also
        // catches a strike that adds too much. Leaving the working state ends the loop as well,
        // which keeps a stalled site from hanging the test.
        EXPECT_EQ(site->GetHitPoints(), built);
    }

    // The site is done (here: sold, which ends the work on it): the worker stands up and goes idle.
    site->m_bySpecial |= CBuilding::SpecialSelling;
    EXPECT_GE(StepUntil(worker, CBuildWorker::StateStandUp), 0);
    // Target and visual flag are gone as soon as standing up begins, while the state returns to 0
    // only after that animation has run.
    EXPECT_EQ(worker->GetWorkTarget(), nullptr);
    EXPECT_EQ(worker->GetStateFlags() & CBuildWorker::WorkingVisual, 0);
    EXPECT_GE(StepUntil(worker, 0), 0);
    EXPECT_EQ(worker->IsWorking(), 0);
}

TEST_F(BuildWorker, ANewTargetWhileKneelingStandsUpAndTurns)
{
    CBuildWorker* worker = Worker(20, 20);
    CBuilding* first = Site(21, 20);
    CBuilding* second = Site(19, 20);
    worker->StartWork(first);
    ASSERT_GE(StepUntil(worker, CBuildWorker::StateWorking), 0);
    // An order for another site must not interrupt the kneeling pose: the worker takes the new
    // target at once but stands up before it turns.
    auto* command = new CCommand(33);
    command->SetTarget(second);
    worker->SetCurrentCommand(command);
    // The worker holds the command by now, so ExecuteCommand can still read it after this release.
    command->Release();
    EXPECT_EQ(worker->ExecuteCommand(), 1);
    EXPECT_EQ(worker->GetState(), CBuildWorker::StateStandUpThenTurn);
    EXPECT_EQ(worker->GetWorkTarget(), second);
    EXPECT_GE(StepUntil(worker, CBuildWorker::StateTurnToTarget), 0);
    EXPECT_GE(StepUntil(worker, CBuildWorker::StateKneeling), 2) << "a half turn takes steps";
    // The first site lay towards growing x, direction 64; the second lies on the opposite side, 64
    // + 128 = 192.
    EXPECT_EQ(worker->GetDirection().x, 192);

    // Any other command winds the work down.
    auto* stop = new CCommand(7);
    // With no new target to turn to, the worker goes to the plain stand-up state, not to the one
    // that continues with a turn.
    worker->SetCurrentCommand(stop);
    stop->Release();
    worker->ExecuteCommand();
    EXPECT_EQ(worker->GetState(), CBuildWorker::StateStandUp);
}

TEST_F(BuildWorker, LinePieceFoundationsNeedAnOrthogonalNeighbour)
{
    CBuildWorker* worker = Worker(20, 20);
    // The object both foundations become has no owner and stands far from the cells checked below.
    auto* link = Put(new CPassive(), "Link", nullptr, 40, 40);
    Foundation* piece = Put(new Foundation(), "Piece", m_owner, 21, 21);
    piece->linked = link;
    // Differs from "Piece" only in word 33, which is 0 here and 1 there. That word alone moves the
    // foundation from kind 3 to kind 2 and lets diagonal neighbours count.
    Foundation* plinth = Put(new Foundation(), "Plinth", m_owner, 25, 25);
    plinth->linked = link;
    CBuilding* site = Site(30, 30);
    struct Case
    {
        CGeneric* target;
        int32_t x, y;
        int32_t expected;
    };
    // The piece at 21,21 refuses the diagonal 22,22, its own cell and 23,21 two cells off, and
    // accepts 21,22 beside it. The plinth and the site accept their diagonals. The cell is passed
    // in, so the worker's own place at 20,20 does not affect the answers.
    const Case cases[] = {
        {piece, 22, 22, 0},  {piece, 21, 22, 1}, {piece, 21, 21, 0}, {piece, 23, 21, 0},
        {plinth, 26, 26, 1}, {site, 31, 31, 1},  {site, 30, 31, 1},  {site, 32, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(worker->IsCellNextToWorkTarget(c.target, c.x, c.y, 0), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(CBuildWorker::GetWorkTargetKind(piece), 3);
    EXPECT_EQ(CBuildWorker::GetWorkTargetKind(plinth), 2);
    EXPECT_EQ(CBuildWorker::GetWorkTargetKind(site), 1);
    EXPECT_EQ(CBuildWorker::GetWorkTargetKind(Site(34, 34, nullptr, 0, "Wall")), 2);
    EXPECT_EQ(CBuildWorker::GetWorkTargetKind(nullptr), 0);
}

TEST_F(BuildWorker, TheWorkPointIsSharedByAllWorkers)
{
    CBuildWorker* first = Worker(20, 20);
    CBuildWorker* second = Worker(30, 30);
    CBuilding* near = Site(22, 20);
    CBuilding* other = Site(30, 33);
    // GetWorkPointX works out the whole point and stores it; the static getters for y and level
    // just read what the last call left. Ask for x first, and read the others before any worker
    // asks again. From 20,20 towards 22,20 the point is the cell between, 21,20.
    EXPECT_EQ(first->GetWorkPointX(near), 21);
    EXPECT_EQ(CBuildWorker::GetWorkPointY(), 20);
    EXPECT_EQ(second->GetWorkPointX(other), 30);
    EXPECT_EQ(CBuildWorker::GetWorkPointY(), 32) << "the second request replaced the first";
    EXPECT_EQ(CBuildWorker::GetWorkPointLevel(), 0);
    // An enemy site is no work target: the point is the worker's own cell.
    EXPECT_EQ(first->GetWorkPointX(Site(25, 25, m_enemy)), 20);
    EXPECT_EQ(CBuildWorker::GetWorkPointY(), 20);
}

TEST_F(BuildWorker, TheSearchTakesTheNearestAlliedSiteOnTheLevel)
{
    CBuildWorker* worker = Worker(20, 20);
    // Two decoys directly beside the worker, nearer than any valid site: one belongs to the enemy,
    // the other is the owner's but lies on level 1. The search on level 0 has to pass over both.
    Site(21, 20, m_enemy);
    Site(20, 21, m_owner, 1);
    EXPECT_EQ(worker->FindWorkTarget(20, 20, 0, CBuildWorker::SearchSites, 10, 0), nullptr);
    CBuilding* allied = Site(25, 20, m_ally);
    CBuilding* own = Site(20, 27, m_owner);
    // The ally's site is 5 cells away and the owner's 7, so distance decides and own sites get no
    // preference. A radius of 4 then reaches neither.
    EXPECT_EQ(worker->FindWorkTarget(20, 20, 0, CBuildWorker::SearchSites, 10, 0), allied);
    EXPECT_EQ(worker->FindWorkTarget(20, 20, 0, CBuildWorker::SearchSites, 4, 0), nullptr);
    // A site being sold no longer counts as work, so the search falls back to the owner's site at
    // distance 7.
    allied->m_bySpecial = CBuilding::SpecialSelling;
    EXPECT_EQ(worker->FindWorkTarget(20, 20, 0, CBuildWorker::SearchSites, 10, 0), own);
    // Without flag 2 only wall sites count.
    EXPECT_EQ(worker->FindWorkTarget(20, 20, 0, CBuildWorker::SearchWallsAndFoundations, 10, 0), nullptr);
    CBuilding* wall = Site(24, 24, m_owner, 0, "Wall");
    EXPECT_EQ(worker->FindWorkTarget(20, 20, 0, CBuildWorker::SearchWallsAndFoundations, 10, 0), wall);
}

// The free cell a worker would reach a site from lies beside one of its sides: free cells at its corners alone do not
// do.
TEST_F(BuildWorker, TheRingCellOfASiteLiesBesideItsSidesNotAtItsCorners)
{
    CBuilding* site = Site(25, 20);
    // Writes an occupancy value straight into the cell word at level 0, so cells can be held or
    // freed without placing objects there.
    const auto hold = [](int32_t x, int32_t y, uint32_t value)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, 0, value);
    };
    // Holds the four side cells of the site at 25,20 and leaves the four corner cells free, so a
    // search that accepted corners would succeed below.
    for (const auto& [x, y] : {std::pair{24, 20}, std::pair{26, 20}, std::pair{25, 19}, std::pair{25, 21}})
        hold(x, y, 4);
    CShort3 from;
    // Positions count 256 units to a cell; adding 128 gives the middle of cell 20,20. The cell
    // handed back is in whole cells instead.
    from.SetU(20 * 256 + 128, 20 * 256 + 128, 0);
    CShort3 cell;
    EXPECT_EQ(site->FindFreeRingCell(from, 0, -1, -1, -1, -1, cell), 0);
    hold(24, 20, 0);
    ASSERT_EQ(site->FindFreeRingCell(from, 0, -1, -1, -1, -1, cell), 1);
    EXPECT_EQ(cell, CShort3(24, 20, 0));
    // The cell words outlive this test's local state, so the three sides still held are cleared
    // again; 24,20 was freed above.
    for (const auto& [x, y] : {std::pair{26, 20}, std::pair{25, 19}, std::pair{25, 21}})
        hold(x, y, 0);
}

TEST_F(BuildWorker, SavedFormKeepsTheTargetAndAnimation)
{
    CBuildWorker* worker = Worker(20, 20);
    CBuilding* site = Site(21, 20);
    worker->StartWork(site);
    ASSERT_GE(StepUntil(worker, CBuildWorker::StateKneeling), 0);
    // Saved without the sides (their own saved form is not under test here).
    worker->SetPlayer(nullptr);
    site->SetPlayer(nullptr);
    const std::vector<uint8_t> bytes = SaveObject(worker);
    // The worker with its site.
    testsupport::WriteObjectArchiveSeed("build_worker_kneeling", bytes);
    auto* loaded = dynamic_cast<CBuildWorker*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWorkAnimFrames(), worker->GetWorkAnimFrames());
    ASSERT_NE(loaded->GetWorkTarget(), nullptr);
    EXPECT_EQ(loaded->GetWorkTarget()->GetClassId(), site->GetClassId());
    // Saving the loaded worker must give the same bytes, which also covers state that the checks
    // above do not name.
    EXPECT_EQ(SaveObject(loaded), bytes);
    // The loaded objects keep the counts the saved ones had: let every holder go.
    CGeneric* target = loaded->GetWorkTarget();
    // Keeps the site alive while the worker goes, since releasing the worker may drop its hold on
    // the target. The count read below includes this reference.
    target->AddRef();
    // The count is read once before the loop, because after the last release the object may no
    // longer be asked.
    for (int32_t n = loaded->GetRefCount(); n > 0; --n)
        loaded->Release();
    for (int32_t n = target->GetRefCount(); n > 0; --n)
        target->Release();
}

TEST_F(BuildWorker, ScriptNativesReachTheWorkerAndAnswer0ForNone)
{
    BindScriptNatives();
    CBuildWorker* worker = Worker(20, 20);
    CBuilding* site = Site(21, 20);
    CScriptHandles& handles = CScriptHandles::Global();
    const uint32_t self = handles.HandleOf(worker);
    const uint32_t target = handles.HandleOf(site);
    CGuestMemory memory{0x02000000};
    CNativeTable& table = CNativeTable::Instance();
    // Looks a native up by name and parameter list and calls it. The worker's handle comes first
    // in the arguments but is not part of the parameter list. A missing native yields 0xDEAD,
    // which matches no expected answer, and is never called.
    const auto call = [&](const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        const int32_t index = table.Find("Class5", name, parameters, 0);
        EXPECT_GE(index, 0) << name;
        if (index < 0 || table.Get(index)->thunk == nullptr)
            return uint32_t{0xDEAD};
        return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory});
    };
    EXPECT_EQ(call("IsWorkTarget", "ScriptGameObject", {self, target}), 1u);
    EXPECT_EQ(call("IsWorkTarget", "ScriptGameObject", {0, target}), 0u);
    EXPECT_EQ(call("GetWorkKind", "ScriptGameObject", {self, target}), 1u);
    EXPECT_EQ(call("CanReachObject", "ScriptGameObject", {self, target}), 1u);
    // Asked from cell 23,20 instead of the worker's own, the site at 21,20 is two cells away and
    // out of reach.
    EXPECT_EQ(call("CanReachObjectFrom", "ScriptGameObject,int,int,int", {self, target, 23, 20, 0}), 0u);
    EXPECT_EQ(call("FindObjectNearPoint", "int,int,int", {self, CBuildWorker::SearchSites, 5, 0}), target);
    EXPECT_EQ(call("FindObjectAtPoint", "int,int,int,int,int,int", {0, 20, 20, 0, 2, 5, 0}), 0u);
    // The worker already stands beside the site, so the cell to work from is its own, 20,20.
    EXPECT_EQ(call("QueryCellNearObject", "ScriptGameObject", {self, target}), 20u);
    EXPECT_EQ(call("GetCellNearY", "ScriptGameObject", {self, target}), 20u);
    EXPECT_EQ(call("IsInStates33To39", "", {self}), 0u);
    call("StartOrder33", "ScriptGameObject", {self, target});
    EXPECT_EQ(call("IsInStates33To39", "", {self}), 1u);
    EXPECT_EQ(call("GetWorkKindOfTarget", "", {self}), 1u);
    EXPECT_EQ(call("IsInStates33To39", "", {0}), 0u);
}

// A worker on a site works it to its end: the building stands at the site's cell at full strength and the worker
// goes idle.
TEST_F(BuildWorker, AWorkerFinishesASiteAndTheBuildingStands)
{
    CBuildWorker* worker = Worker(20, 20);
    CBuilding* site = Site(21, 20);
    auto* hall = dynamic_cast<CBuilding*>(site->GetLinkedBuilding());
    ASSERT_NE(hall, nullptr);
    // The hall was not made through Put, so m_made does not cover it. This reference keeps it
    // valid for the checks after the site has given way to it.
    hall->AddRef();
    worker->StartWork(site);
    int32_t steps = 0;
    // The worker lets go of its target when the work ends; the step limit turns work that never
    // ends into a failed check instead of a hang.
    while (worker->GetWorkTarget() != nullptr && steps < 5000)
    {
        worker->StepState();
        ++steps;
    }
    EXPECT_LT(steps, 5000);
    EXPECT_TRUE(hall->IsPlaced());
    EXPECT_EQ(hall->GetPosition().GetCellX(), 21);
    EXPECT_EQ(hall->GetPosition().GetCellY(), 20);
    EXPECT_EQ(hall->GetHitPoints(), hall->GetMaxHitPoints());
    // Dropping the target comes before idling: the worker still has to stand up.
    EXPECT_GE(StepUntil(worker, 0), 0);
    EXPECT_EQ(worker->IsWorking(), 0);
    // The finished hall is taken off the net and released by hand, as TearDown does for the
    // objects in m_made.
    hall->UnregisterNet(0);
    hall->Release();
}
