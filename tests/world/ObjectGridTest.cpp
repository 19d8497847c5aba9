#include "world/ObjectGrid.h"

#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "tests/world/WorldFixture.h"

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
