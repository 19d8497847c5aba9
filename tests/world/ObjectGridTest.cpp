#include "world/ObjectGrid.h"

#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "tests/world/WorldFixture.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

// A game object whose class, position and main object a test sets, and which counts the calls the grid makes.
class GridProbe : public CGeneric
{
public:
    explicit GridProbe(uint32_t classId = ClassIds::Generic) : m_classId(classId) { SetLinked(); }

    uint32_t GetClassId() const override { return m_classId; }
    void ReleaseHeld(int32_t mode) override { releasedHeld.push_back(mode); }
    uint32_t Unlink() override
    {
        ++unlinked;
        return CGeneric::Unlink();
    }
    void OnWorldRemoved(CW* world) override { removedWorlds.push_back(world); }
    CGeneric* GetMainObject() override { return mainObject; }
    // The reference part only: the flag word and the count.
    int Load(CStream& stream) override { return CRefObject::Load(stream); }

    // At the centre of a cell.
    void PlaceAtCell(int32_t x, int32_t y)
    {
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), 0);
    }

    std::vector<int32_t> releasedHeld;
    std::vector<CW*> removedWorlds;
    int32_t unlinked = 0;
    CGeneric* mainObject = nullptr;

private:
    uint32_t m_classId;
};

// Notes, when it goes, whether the bucket (17, 0) was still there.
class BucketWatcher : public GridProbe
{
public:
    explicit BucketWatcher(bool* sawBucket) : m_sawBucket(sawBucket) {}
    ~BucketWatcher() override { *m_sawBucket = GridBucket(17, 0) != nullptr; }

private:
    bool* m_sawBucket;
};

int32_t BucketSize(int32_t bx, int32_t by)
{
    const CGridBucket* bucket = GridBucket(bx, by);
    return bucket != nullptr ? bucket->GetSize() : -1;
}

using ObjectGridTest = WorldFixture;

TEST_F(ObjectGridTest, RemovalFindsObjectsUpToTwoBucketsFromWhereTheyEntered)
{
    struct Case
    {
        int32_t cellX;
        int32_t cellY;
        int32_t removed;
    };
    // Entered at cell (40, 40), bucket (10, 10).
    const Case cases[] = {{40, 40, 1}, {48, 40, 1}, {32, 48, 1}, {41, 33, 1}, {52, 40, 0}, {40, 28, 0}};
    for (const Case& c : cases)
    {
        auto* object = new GridProbe;
        object->PlaceAtCell(40, 40);
        ASSERT_EQ(world->AddObjectToGrid(object), 1);
        EXPECT_EQ(object->GetRefCount(), 2);
        object->PlaceAtCell(c.cellX, c.cellY);
        EXPECT_EQ(world->RemoveObjectFromGrid(object), c.removed) << c.cellX << "," << c.cellY;
        EXPECT_EQ(object->GetRefCount(), 2 - c.removed);
        if (c.removed == 0)
        {
            EXPECT_EQ(world->RemoveObjectFromGrid(object, 10, 10), 1);
        }
        // Found where its position says, the emptied bucket stays; found in a neighbour, the neighbour goes.
        const bool home = c.removed == 0 || (c.cellX / 4 == 10 && c.cellY / 4 == 10);
        EXPECT_EQ(BucketSize(10, 10), home ? 0 : -1);
        object->Release();
        ResetCellLayersForTests();
    }
}

TEST_F(ObjectGridTest, BucketsOutsideTheGridAreRefused)
{
    auto* object = new GridProbe;
    EXPECT_EQ(world->AddObjectToGrid(object, 64, 3), 0);
    EXPECT_EQ(world->AddObjectToGrid(object, 3, -2), 0);
    EXPECT_EQ(world->RemoveObjectFromGrid(object, -5, 0), 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    // Positions read unsigned: the far corner is bucket (63, 63).
    object->PlaceAtCell(255, 255);
    ASSERT_EQ(world->AddObjectToGrid(object), 1);
    EXPECT_EQ(BucketSize(63, 63), 1);
    EXPECT_EQ(world->RemoveObjectFromGrid(object), 1);
    object->Release();
}

TEST_F(ObjectGridTest, WalksDropDeadEntriesAndKeepTheEmptiedBucket)
{
    auto* dead = new GridProbe;
    auto* live = new GridProbe;
    dead->PlaceAtCell(70, 2);
    live->PlaceAtCell(71, 3);
    world->AddObjectToGrid(dead);
    world->AddObjectToGrid(live);
    dead->ClearLinked();
    world->NotifyWorldRemoved(nullptr);
    EXPECT_EQ(dead->GetRefCount(), 1);
    EXPECT_EQ(BucketSize(17, 0), 1);
    EXPECT_TRUE(dead->removedWorlds.empty());
    EXPECT_EQ(live->removedWorlds.size(), 1u);
    dead->Release();

    EXPECT_EQ(world->RemoveObjectFromGrid(live), 1);
    live->Release();
    auto* last = new GridProbe;
    last->PlaceAtCell(70, 2);
    world->AddObjectToGrid(last);
    last->ClearLinked();
    last->Release(); // the grid holds the last reference
    world->NotifyWorldRemoved(nullptr);
    EXPECT_EQ(BucketSize(17, 0), 0);
}

TEST_F(ObjectGridTest, NotifyWorldRemovedSkipsActiveAndOwnedObjects)
{
    CW gone;
    auto* plain = new GridProbe;
    auto* active = new GridProbe(ClassIds::Active);
    auto* owned = new GridProbe;
    auto* outside = new GridProbe;
    // Map objects answer themselves as their main object.
    auto* own = new GridProbe;
    own->mainObject = own;
    own->PlaceAtCell(67, 0);
    owned->mainObject = plain;
    plain->PlaceAtCell(64, 0);
    active->PlaceAtCell(65, 0);
    owned->PlaceAtCell(66, 0);
    outside->PlaceAtCell(63, 0); // left of the world's rectangle
    for (GridProbe* object : {plain, active, owned, outside, own})
        world->AddObjectToGrid(object);
    world->NotifyWorldRemoved(&gone);
    EXPECT_EQ(plain->removedWorlds, std::vector<CW*>{&gone});
    EXPECT_EQ(own->removedWorlds, std::vector<CW*>{&gone});
    EXPECT_TRUE(active->removedWorlds.empty());
    EXPECT_TRUE(owned->removedWorlds.empty());
    EXPECT_TRUE(outside->removedWorlds.empty());
    for (GridProbe* object : {plain, active, owned, outside, own})
    {
        world->RemoveObjectFromGrid(object);
        object->Release();
    }
}

TEST_F(ObjectGridTest, UnlinkEmptiesTheRectangleAndKeepsReferencedGhosts)
{
    auto* ghost = new GridProbe(0x80000000);
    auto* plain = new GridProbe;
    auto* neighbour = new GridProbe;
    ghost->PlaceAtCell(100, 20);
    plain->PlaceAtCell(101, 21);
    neighbour->PlaceAtCell(60, 20);
    for (GridProbe* object : {ghost, plain, neighbour})
        world->AddObjectToGrid(object);
    plain->Release(); // the grid holds plain alone
    CCellLayers& layers = CellLayers();
    layers.cellWord[CellIndex(64, 0)] = CCellLayers::TunnelDug | 0x5;
    layers.tunnelHeight[CellIndex(64, 0)] = 2048;
    layers.cellWord[CellIndex(127, 63)] = CCellLayers::TunnelDug;
    layers.tunnelHeight[CellIndex(127, 63)] = 0;
    layers.cellWord[CellIndex(63, 0)] = CCellLayers::TunnelDug; // another world's
    layers.region[1][1][CellIndex(90, 30)] = 7;
    calls.Clear();

    world->Unlink();
    EXPECT_FALSE(world->IsLinked());
    EXPECT_EQ(ghost->GetRefCount(), 1);
    EXPECT_FALSE(ghost->IsLinked());
    EXPECT_EQ(ghost->unlinked, 0);
    EXPECT_TRUE(ghost->releasedHeld.empty());
    EXPECT_EQ(GridBucket(25, 5), nullptr);
    EXPECT_EQ(BucketSize(15, 5), 1);
    EXPECT_EQ(layers.cellWord[CellIndex(64, 0)], 0x5u);
    EXPECT_EQ(layers.tunnelHeight[CellIndex(64, 0)], 6144);
    EXPECT_EQ(layers.tunnelHeight[CellIndex(127, 63)], 4096);
    EXPECT_EQ(layers.cellWord[CellIndex(63, 0)], CCellLayers::TunnelDug);
    EXPECT_EQ(layers.region[1][1][CellIndex(90, 30)], 0);
    EXPECT_EQ(calls.Matching("MiniMapDrawCell"),
              (std::vector<std::string>{"MiniMapDrawCell 1 64 0 1", "MiniMapDrawCell 1 127 63 1"}));
    // A second unlink (the destructor's) changes nothing.
    layers.cellWord[CellIndex(64, 0)] = CCellLayers::TunnelDug;
    world->Unlink();
    EXPECT_EQ(layers.cellWord[CellIndex(64, 0)], CCellLayers::TunnelDug);

    ghost->Release(); // gone now, without shutting down
    world->RemoveObjectFromGrid(neighbour);
    neighbour->Release();
}

} // namespace

TEST_F(ObjectGridTest, PruningKeepsTheLiveEntriesInOrderAndHandsOverTheDeadOnes)
{
    GridProbe* probes[4] = {new GridProbe, new GridProbe, new GridProbe, new GridProbe};
    CObjectRefList bucket;
    for (GridProbe* probe : probes)
        bucket.Add(probe); // the list takes the creation references
    bucket.Add(nullptr);
    CRefArray dropped;
    objectgrid::Prune(bucket, dropped);
    ASSERT_EQ(bucket.GetSize(), 4) << "only the empty slot goes when every object is live";
    EXPECT_TRUE(dropped.IsEmpty());

    probes[1]->ClearLinked();
    probes[3]->ClearLinked();
    objectgrid::Prune(bucket, dropped);
    ASSERT_EQ(bucket.GetSize(), 2);
    EXPECT_EQ(bucket[0], probes[0]);
    EXPECT_EQ(bucket[1], probes[2]);
    ASSERT_EQ(dropped.GetSize(), 2);
    EXPECT_EQ(dropped[0], probes[1]);
    EXPECT_EQ(dropped[1], probes[3]);
    EXPECT_EQ(probes[1]->GetRefCount(), 1) << "handed over, not released twice";
}

TEST_F(ObjectGridTest, ADroppedBucketIsAbsentBeforeItsEntriesGoAndComesBackAsANewOne)
{
    bool sawBucket = true;
    auto* watcher = new BucketWatcher(&sawBucket);
    watcher->PlaceAtCell(70, 2);
    world->AddObjectToGrid(watcher);
    watcher->Release(); // the grid holds the last reference
    CGridBucket* bucket = GridBucket(17, 0);
    ASSERT_NE(bucket, nullptr);
    bucket->SetSize(1, 64); // a growth step a load could have set

    DropGridBucket(17, 0);
    EXPECT_FALSE(sawBucket);
    EXPECT_EQ(GridBucket(17, 0), nullptr);
    CGridBucket& again = MakeGridBucket(17, 0);
    EXPECT_EQ(GridBucket(17, 0), &again);
    EXPECT_EQ(again.GetSize(), 0);
    EXPECT_EQ(again.GetGrowBy(), 0) << "saved as a new list would be";
}

TEST_F(ObjectGridTest, AWalkedBucketStillGivesUpAnEntryThatDiesAfterTheWalk)
{
    // Each way an entry of an already walked bucket can stop being linked.
    enum class Death
    {
        ClearLinked,
        Unlink,
        FlagWordLoaded,
        EnteredUnlinked,
        BucketLoaded,
    };
    const Death deaths[] = {Death::ClearLinked, Death::Unlink, Death::FlagWordLoaded, Death::EnteredUnlinked,
                            Death::BucketLoaded};
    for (const Death death : deaths)
    {
        GridProbe* probes[3] = {new GridProbe, new GridProbe, new GridProbe};
        for (GridProbe* probe : probes)
        {
            probe->PlaceAtCell(21, 21);
            world->AddObjectToGrid(probe);
        }
        const auto walk = []
        {
            std::vector<CGeneric*> seen;
            objectgrid::Walk(5, 5, 6, 6, false, [&](CGeneric* object) { seen.push_back(object); });
            return seen;
        };
        ASSERT_EQ(walk().size(), 3u);
        GridProbe* late = nullptr;
        switch (death)
        {
        case Death::ClearLinked:
            probes[1]->ClearLinked();
            break;
        case Death::Unlink:
            probes[1]->Unlink();
            break;
        case Death::FlagWordLoaded:
        {
            std::vector<uint8_t> bytes;
            PutInt(bytes, 0);
            PutInt(bytes, probes[1]->GetRefCount());
            EXPECT_EQ(LoadFromBytes(*probes[1], bytes), CStream::StateOk);
            break;
        }
        case Death::EnteredUnlinked:
            late = new GridProbe;
            late->ClearLinked();
            walk(); // the walk that sees the bucket all live again
            late->PlaceAtCell(22, 22);
            world->AddObjectToGrid(late);
            break;
        case Death::BucketLoaded:
        {
            // A load puts the bucket back as it was saved, with an entry that is no longer linked.
            late = new GridProbe;
            late->ClearLinked();
            walk();
            CGridBucket& loaded = MakeGridBucket(5, 5);
            late->AddRef();
            loaded.Add(late);
            break;
        }
        }
        const std::vector<CGeneric*> seen = walk();
        const int32_t label = static_cast<int32_t>(death);
        if (late == nullptr)
        {
            EXPECT_EQ(seen, (std::vector<CGeneric*>{probes[0], probes[2]})) << label;
            EXPECT_EQ(BucketSize(5, 5), 2) << label << ": the dead entry is taken out";
        }
        else
        {
            EXPECT_EQ(seen, (std::vector<CGeneric*>{probes[0], probes[1], probes[2]})) << label;
            EXPECT_EQ(BucketSize(5, 5), 3) << label << ": the dead entry is taken out";
            EXPECT_EQ(late->GetRefCount(), 1) << label;
            late->Release();
        }
        for (GridProbe* probe : probes)
        {
            world->RemoveObjectFromGrid(probe);
            probe->Release();
        }
    }
}

TEST_F(ObjectGridTest, RemovalTakesOutTheDeadEntriesItPassesEvenFromABucketOnceFoundAllLive)
{
    struct Case
    {
        int32_t killed; // -1: none
        int32_t removed;
        bool walkedFirst;
        std::vector<int32_t> left;
    };
    const Case cases[] = {
        {1, 2, false, {0, 3}},   {1, 2, true, {0, 3}},   {3, 1, false, {0, 2, 3}},
        {3, 1, true, {0, 2, 3}}, {-1, 1, true, {0, 2, 3}}, {-1, 3, false, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        GridProbe* probes[4] = {new GridProbe, new GridProbe, new GridProbe, new GridProbe};
        for (GridProbe* probe : probes)
        {
            probe->PlaceAtCell(30, 30);
            world->AddObjectToGrid(probe);
        }
        if (c.walkedFirst)
            objectgrid::Walk(7, 7, 8, 8, false, [](CGeneric*) {});
        if (c.killed >= 0)
            probes[c.killed]->ClearLinked();
        EXPECT_EQ(world->RemoveObjectFromGrid(probes[c.removed]), 1);
        std::vector<CRefObject*> left;
        for (int32_t i : c.left)
            left.push_back(probes[i]);
        const CGridBucket* bucket = GridBucket(7, 7);
        ASSERT_NE(bucket, nullptr);
        EXPECT_EQ(std::vector<CRefObject*>(bucket->begin(), bucket->end()), left)
            << c.killed << " " << c.removed << " " << c.walkedFirst;
        for (GridProbe* probe : probes)
        {
            world->RemoveObjectFromGrid(probe);
            probe->Release();
        }
    }
}

namespace
{

// A probe that writes its going into a log, and whether bucket (17, 0) was there then.
class LoggedProbe : public GridProbe
{
public:
    LoggedProbe(int32_t id, std::vector<std::string>* log, uint32_t classId = ClassIds::Generic)
        : GridProbe(classId), m_log(log), m_id(id)
    {
    }
    ~LoggedProbe() override
    {
        m_log->push_back("gone " + std::to_string(m_id) + (GridBucket(17, 0) != nullptr ? " seeing (17, 0)" : ""));
    }
    int32_t Id() const { return m_id; }

private:
    std::vector<std::string>* m_log;
    int32_t m_id;
};

// Objects in buckets of the world's corner, each held by the grid alone: 1 to 3 in bucket (16, 16) (3 owned by 1),
// 4 to 6 in (17, 16), 7 and 8 in (18, 17), 9 in (16, 18). Calling 2 unlinks 3 (later in its bucket), calling 4 unlinks
// 8 (a bucket not walked yet), 1 and 9 let go of their world places; the walk goes over buckets (15..18, 15..18),
// taking even objects in the first walk and odd ones in the second. The log holds the calls, the ends of buckets and
// the objects' going, in order.
template <class WalkBoth>
std::vector<std::string> LogOfTwoWalks(CW& world, WalkBoth&& walkBoth)
{
    std::vector<std::string> log;
    std::vector<LoggedProbe*> probes;
    const int32_t cells[][2] = {{64, 64}, {65, 65}, {66, 64}, {68, 64}, {69, 65},
                                {70, 66}, {72, 68}, {73, 69}, {64, 72}};
    for (int32_t i = 0; i < 9; ++i)
    {
        auto* probe = new LoggedProbe(i + 1, &log);
        probe->PlaceAtCell(cells[i][0], cells[i][1]);
        world.AddObjectToGrid(probe);
        probes.push_back(probe);
    }
    probes[2]->mainObject = probes[0];
    for (LoggedProbe* probe : probes)
        probe->Release();
    const auto call = [&](CGeneric* object)
    {
        const int32_t id = static_cast<LoggedProbe*>(object)->Id();
        log.push_back("call " + std::to_string(id));
        if (id == 2)
            probes[2]->ClearLinked();
        if (id == 4)
            probes[7]->ClearLinked();
        if (id == 1 || id == 9)
            world.RemoveObjectFromGrid(object);
    };
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        const auto pick = [pass](const CGeneric* object)
        {
            return static_cast<const LoggedProbe*>(object)->Id() % 2 == (pass == 0 ? 0 : 1);
        };
        walkBoth(pick, call, [&] { log.push_back("bucket done"); });
    }
    log.push_back("walks done");
    for (int32_t by = 16; by < 19; ++by)
    {
        for (int32_t bx = 16; bx < 19; ++bx)
            DropGridBucket(bx, by);
    }
    return log;
}

} // namespace

TEST_F(ObjectGridTest, WalkingEachBucketCallsAndReleasesAsAWalkOfEachBucket)
{
    const std::vector<std::string> expected =
        LogOfTwoWalks(*world,
                      [](const auto& pick, const auto& call, const auto& bucketDone)
                      {
                          for (int32_t by = 15; by < 19; ++by)
                          {
                              for (int32_t bx = 15; bx < 19; ++bx)
                              {
                                  objectgrid::Walk(bx, by, bx + 1, by + 1, true,
                                                   [&](CGeneric* object)
                                                   {
                                                       if (pick(object))
                                                           call(object);
                                                   });
                                  bucketDone();
                              }
                          }
                      });
    const std::vector<std::string> walked =
        LogOfTwoWalks(*world, [](const auto& pick, const auto& call, const auto& bucketDone)
                      { objectgrid::WalkEachBucket(15, 15, 19, 19, true, pick, call, bucketDone); });
    EXPECT_EQ(walked, expected);
    // The walks did what the log says they would: every object called once but the owned one and the one unlinked
    // before its turn, each dying at the end of the bucket that let it go (1, held by the walk, before 3, pruned).
    const auto at = [&](const char* line)
    {
        return std::find(expected.begin(), expected.end(), line);
    };
    EXPECT_LT(at("gone 1"), at("gone 3"));
    const std::vector<std::string> gone = {"gone 1", "gone 3", "gone 8", "gone 9"};
    for (const std::string& line : gone)
        EXPECT_EQ(std::count(expected.begin(), expected.end(), line), 1) << line;
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                            [](const std::string& line) { return line.rfind("call", 0) == 0; }),
              7);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "bucket done"), 32);
}

namespace
{

constexpr uint32_t UnitClass = ClassIds::Moveable;

bool IsUnitClass(const CGeneric* object)
{
    return (object->GetClassId() & UnitClass) == UnitClass;
}

// What the call of object 11 does to the grid, in the first walk, after the buckets before its own were walked.
enum class Change
{
    None,
    UnitMovedIntoFixedBucket,   // unit 8 goes to bucket (16, 16), which held fixed objects only
    UnitTakesAFixedOnesPlace,   // 3 moves to bucket (18, 16) as unit 8 comes in: as many entries as before
    NewUnitInAGoneObjectsPlace, // 10, last of bucket (17, 17), goes; a new unit 100 enters there
    FixedObjectUnlinked,        // 2 (bucket (16, 16), fixed objects only) is unlinked
    UnitAdded,                  // a new unit 101 enters bucket (16, 16)
    WalksInside,                // a walk of the same kind runs inside the call, and unit 8 moves in its calls
};

// Objects held by the grid alone, in buckets of the world's corner: (16, 16) fixed 1, 2, 3; (17, 16) fixed 4, unit 5,
// fixed 6; (18, 16) fixed 7; (16, 17) unit 8; (17, 17) fixed 9, 10; (18, 17) fixed 11; (16, 18) fixed 12 and unit 13
// owned by 12. walkTwice(second, call, bucketDone) walks buckets (15..18, 15..18). The log holds the calls, the ends
// of buckets, the objects' going, and which earlier object's place a new one took.
template <class WalkTwice>
std::vector<std::string> LogOfFixedThenUnits(CW& world, Change change, WalkTwice&& walkTwice)
{
    std::vector<std::string> log;
    std::map<int32_t, LoggedProbe*> probes;
    struct Placed
    {
        int32_t id;
        bool unit;
        int32_t x;
        int32_t y;
    };
    const Placed placed[] = {{1, false, 64, 64}, {2, false, 65, 65},  {3, false, 66, 64},  {4, false, 68, 64},
                             {5, true, 69, 65},  {6, false, 70, 66},  {7, false, 72, 64},  {8, true, 64, 68},
                             {9, false, 68, 68}, {10, false, 69, 69}, {11, false, 72, 68}, {12, false, 64, 72},
                             {13, true, 65, 72}};
    std::map<uintptr_t, int32_t> addresses;
    const auto make = [&](int32_t id, bool unit, int32_t x, int32_t y)
    {
        auto* probe = new LoggedProbe(id, &log, unit ? UnitClass : ClassIds::Generic);
        if (const auto at = addresses.find(reinterpret_cast<uintptr_t>(probe)); at != addresses.end())
            log.push_back(std::to_string(id) + " where " + std::to_string(at->second) + " was");
        addresses[reinterpret_cast<uintptr_t>(probe)] = id;
        probe->PlaceAtCell(x, y);
        world.AddObjectToGrid(probe);
        probes[id] = probe;
        probe->Release();
    };
    for (const Placed& p : placed)
        make(p.id, p.unit, p.x, p.y);
    probes[13]->mainObject = probes[12];
    const auto move = [&](int32_t id, int32_t x, int32_t y)
    {
        LoggedProbe* probe = probes[id];
        probe->AddRef();
        world.RemoveObjectFromGrid(probe);
        probe->PlaceAtCell(x, y);
        world.AddObjectToGrid(probe);
        probe->Release();
    };
    const auto call = [&](CGeneric* object)
    {
        const int32_t id = static_cast<LoggedProbe*>(object)->Id();
        log.push_back("call " + std::to_string(id));
        if (id != 11)
            return;
        switch (change)
        {
            case Change::None:
                break;
            case Change::UnitMovedIntoFixedBucket:
                move(8, 66, 65);
                break;
            case Change::UnitTakesAFixedOnesPlace:
                move(3, 73, 65);
                move(8, 66, 65);
                break;
            case Change::NewUnitInAGoneObjectsPlace:
                world.RemoveObjectFromGrid(probes[10]);
                make(100, true, 69, 69);
                break;
            case Change::FixedObjectUnlinked:
                probes[2]->ClearLinked();
                break;
            case Change::UnitAdded:
                make(101, true, 66, 66);
                break;
            case Change::WalksInside:
                walkTwice(
                    IsUnitClass,
                    [&](CGeneric* inner)
                    {
                        const int32_t innerId = static_cast<LoggedProbe*>(inner)->Id();
                        log.push_back("inner call " + std::to_string(innerId));
                        if (innerId == 9)
                            move(8, 66, 65);
                    },
                    [] {});
                break;
        }
    };
    walkTwice(IsUnitClass, call, [&] { log.push_back("bucket done"); });
    log.push_back("walks done");
    for (int32_t by = 16; by < 19; ++by)
    {
        for (int32_t bx = 16; bx < 19; ++bx)
            DropGridBucket(bx, by);
    }
    return log;
}

} // namespace

TEST_F(ObjectGridTest, WalkingFixedObjectsThenUnitsCallsAndReleasesAsTwoWalksOfEachBucket)
{
    struct Case
    {
        Change change;
        const char* seen; // a line the log must hold
    };
    const Case cases[] = {{Change::None, "call 5"},
                          {Change::UnitMovedIntoFixedBucket, "call 8"},
                          {Change::UnitTakesAFixedOnesPlace, "call 8"},
                          {Change::NewUnitInAGoneObjectsPlace, "call 100"},
                          {Change::FixedObjectUnlinked, "gone 2"},
                          {Change::UnitAdded, "call 101"},
                          {Change::WalksInside, "inner call 8"}};
    for (const Case& c : cases)
    {
        const std::vector<std::string> expected = LogOfFixedThenUnits(
            *world, c.change,
            [](const auto& second, const auto& call, const auto& bucketDone)
            {
                objectgrid::WalkEachBucket(
                    15, 15, 19, 19, true, [&](const CGeneric* object) { return !second(object); }, call, bucketDone);
                objectgrid::WalkEachBucket(15, 15, 19, 19, true, second, call, [] {});
            });
        const std::vector<std::string> walked =
            LogOfFixedThenUnits(*world, c.change,
                                [](const auto& second, const auto& call, const auto& bucketDone)
                                { objectgrid::WalkEachBucketTwice(15, 15, 19, 19, true, second, call, bucketDone); });
        EXPECT_EQ(walked, expected) << static_cast<int>(c.change);
        EXPECT_NE(std::find(expected.begin(), expected.end(), c.seen), expected.end()) << static_cast<int>(c.change);
    }
}

TEST_F(ObjectGridTest, ADroppedBucketReleasesItsEntriesFrontToBackOnceAbsent)
{
    // Few entries and more than the stack holds.
    for (const int32_t count : {1, 2, 64, 65, 130})
    {
        std::vector<std::string> log;
        std::vector<LoggedProbe*> probes;
        for (int32_t i = 0; i < count; ++i)
        {
            auto* probe = new LoggedProbe(i, &log);
            probe->PlaceAtCell(70, 2);
            world->AddObjectToGrid(probe);
            probes.push_back(probe);
        }
        for (int32_t i = 0; i < count; i += 2)
            probes[static_cast<size_t>(i)]->Release(); // the odd ones keep a reference of the test
        DropGridBucket(17, 0);
        EXPECT_EQ(GridBucket(17, 0), nullptr);
        std::vector<std::string> expected;
        for (int32_t i = 0; i < count; i += 2)
            expected.push_back("gone " + std::to_string(i));
        EXPECT_EQ(log, expected) << count;
        for (int32_t i = 1; i < count; i += 2)
        {
            EXPECT_EQ(probes[static_cast<size_t>(i)]->GetRefCount(), 1);
            probes[static_cast<size_t>(i)]->Release();
        }
    }
}
