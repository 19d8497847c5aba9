#include "objects/C80000000.h"
#include "objects/CMapObject.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <iterator>
#include <string_view>
#include <vector>

namespace
{

// A 3 x 3 block with the object's cell in its middle.
constexpr uint32_t kGridBlock = (1u << 30) | (1u << 28) | 0xEEE0;

// A bar of three cells with the object's cell in its middle: across at headings 0 and 128, along the y axis at
// headings 64 and 192.
constexpr uint32_t kAcrossBar = (1u << 30) | 0xE000;
constexpr uint32_t kUpBar = (1u << 28) | 0x8880;

constexpr const char* kGridTypes = R"(
category type 5
record "Post" size 33 @0 0x11 @1 "M1" @23 10
record "Hall" size 33 @0 0x11 @1 "Block" @23 10
record "Bar" size 33 @0 0x11 @1 "Bar" @23 10
)";

// A map object with an owner or, without one, counting as unowned when asked to.
class GridCounted : public CMapObject
{
public:
    CPlayer* GetPlayer() override { return m_owner; }
    bool CountsAsUnowned() override { return m_unowned; }
    CPlayer* m_owner = nullptr;
    bool m_unowned = false;
};

// A map object that counts as unowned and otherwise keeps CGeneric's owner (its holder's).
class GridUnowned : public CMapObject
{
public:
    bool CountsAsUnowned() override { return true; }
};

int32_t GridEntriesOf(const CGeneric* object, int32_t bx, int32_t by)
{
    int32_t count = 0;
    if (const CGridBucket* bucket = GridBucket(bx, by); bucket != nullptr)
    {
        for (const CRefObject* entry : *bucket)
            count += entry == object ? 1 : 0;
    }
    return count;
}

// The buckets (bx, by) in which a live proxy of the object stands.
std::vector<std::pair<int32_t, int32_t>> GridProxyBuckets(const CMapObject* object)
{
    std::vector<std::pair<int32_t, int32_t>> buckets;
    for (int32_t i = 0; i < CMapObject::GridProxies; ++i)
    {
        C80000000* proxy = object->GetGridProxy(i);
        if (proxy == nullptr)
            continue;
        const int32_t bx = proxy->GetPosition().GetCellX() >> 2;
        const int32_t by = proxy->GetPosition().GetCellY() >> 2;
        EXPECT_EQ(GridEntriesOf(proxy, bx, by), 1);
        EXPECT_EQ(proxy->GetPosition().GetCellX() & 3, 0);
        EXPECT_EQ(proxy->GetPosition().GetCellY() & 3, 0);
        buckets.emplace_back(bx, by);
    }
    return buckets;
}

CShort3 GridCellPosition(int32_t x, int32_t y)
{
    CShort3 position;
    position.SetU(CellCentre(x), CellCentre(y), 0);
    return position;
}

} // namespace

class MapObjectGrid : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo block = Mesh("Block", {1, 1, 1, 1});
        for (uint32_t& word : block.m_footprints)
            word = kGridBlock;
        m_meshes.Register(block);
        CMeshInfo bar = Mesh("Bar", {1, 1, 1, 1});
        for (int32_t quarter = 0; quarter < 4; ++quarter)
            bar.m_footprints[quarter] = quarter % 2 == 0 ? kAcrossBar : kUpBar;
        m_meshes.Register(bar);
        partest::LoadText(kGridTypes);
        m_world = AddWorld(0);
        m_world->m_rect = CInt4(0, 0, 256, 256);
    }
    void TearDown() override
    {
        ObjectFixture::TearDown();
    }

    template <class T = GridCounted>
    T* Make(const char* name)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(name)), 1);
        return object;
    }

    static void MoveTo(CMapObject* object, int32_t x, int32_t y, uint8_t heading = 0)
    {
        object->SetPosition(GridCellPosition(x, y), CByte3(heading, 0, 0),
                            CMapObject::PositionEnter | CMapObject::PositionLeave);
    }

    static uint8_t Count(int32_t bx, int32_t by, int32_t index)
    {
        return CellLayers().blockRecord[BlockIndex(bx, by)][index];
    }

    static uint16_t Mask(int32_t bx, int32_t by) { return CellLayers().blockPlayerMask[BlockIndex(bx, by)]; }

    CW* m_world = nullptr;
};

TEST_F(MapObjectGrid, SingleCellObjectsChangeBucketOnlyWhenTheyLeaveIt)
{
    GridCounted* post = Make("Post");
    post->m_owner = AddPlayer(3, 0, 0);
    ASSERT_NE(post->m_owner, nullptr);
    post->CreatePos(5, 5, 0, 0, 0, 0);
    EXPECT_TRUE(post->IsPlaced());
    EXPECT_EQ(GridEntriesOf(post, 1, 1), 1);
    EXPECT_EQ(Count(1, 1, 3), 1);
    EXPECT_EQ(Mask(1, 1), 1u << 3);

    // Within its bucket: entry and counts stay as they are.
    MoveTo(post, 6, 7);
    EXPECT_EQ(GridEntriesOf(post, 1, 1), 1);
    EXPECT_EQ(Count(1, 1, 3), 1);
    EXPECT_EQ(post->GetPosition().GetCellX(), 6);

    // Into the next bucket: out of the old one (its bit cleared at 0), into the new one.
    GridCounted* other = Make("Post");
    other->m_owner = post->m_owner;
    other->CreatePos(4, 4, 0, 0, 0, 0);
    EXPECT_EQ(Count(1, 1, 3), 2);
    MoveTo(post, 8, 7);
    EXPECT_EQ(GridEntriesOf(post, 1, 1), 0);
    EXPECT_EQ(GridEntriesOf(post, 2, 1), 1);
    EXPECT_EQ(Count(1, 1, 3), 1);
    EXPECT_EQ(Mask(1, 1), 1u << 3);
    EXPECT_EQ(Count(2, 1, 3), 1);
    MoveTo(other, 9, 4);
    EXPECT_EQ(Count(1, 1, 3), 0);
    EXPECT_EQ(Mask(1, 1), 0);
    EXPECT_EQ(Count(2, 1, 3), 2);

    // Leaving alone takes it out of grid and counts.
    post->SetPosition(post->GetPosition(), CByte3(), CMapObject::PositionLeave);
    EXPECT_FALSE(post->IsPlaced());
    EXPECT_EQ(GridEntriesOf(post, 2, 1), 0);
    EXPECT_EQ(Count(2, 1, 3), 1);
    other->UnregisterNet(0);
    EXPECT_EQ(Mask(2, 1), 0);
    post->Release();
    other->Release();
}

TEST_F(MapObjectGrid, UnownedObjectsShareTheLastCount)
{
    GridCounted* a = Make("Post");
    GridCounted* b = Make("Post");
    GridCounted* plain = Make("Post");
    a->m_unowned = b->m_unowned = true;
    a->CreatePos(20, 20, 0, 0, 0, 0);
    b->CreatePos(21, 22, 0, 0, 0, 0);
    plain->CreatePos(22, 22, 0, 0, 0, 0);
    EXPECT_EQ(Count(5, 5, 15), 2);
    EXPECT_EQ(Mask(5, 5), 0x8000);
    EXPECT_EQ(plain->AddToBucketCounts(), 0);
    EXPECT_EQ(Count(5, 5, 15), 2);

    a->SetPosition(a->GetPosition(), CByte3(), CMapObject::PositionLeave);
    EXPECT_EQ(Count(5, 5, 15), 1);
    EXPECT_EQ(Mask(5, 5), 0x8000);
    // Not placed any more: leaving again does nothing.
    a->SetPosition(a->GetPosition(), CByte3(), CMapObject::PositionLeave);
    EXPECT_EQ(Count(5, 5, 15), 1);
    b->SetPosition(b->GetPosition(), CByte3(), CMapObject::PositionLeave);
    EXPECT_EQ(Count(5, 5, 15), 0);
    EXPECT_EQ(Mask(5, 5), 0);

    EXPECT_EQ(a->AddToBucketCounts(), BlockIndex(5, 5));
    EXPECT_EQ(Mask(5, 5), 0x8000);
    for (GridCounted* object : {a, b, plain})
        object->Release();
}

// A move into another bucket counts the object for the owner its own functions give: a plain map object for its
// holder's owner, or for none; one that counts as unowned in the last count.
TEST_F(MapObjectGrid, MovesCountForTheOwnerTheObjectsOwnFunctionsGive)
{
    GridCounted* holder = Make("Post");
    holder->m_owner = AddPlayer(3, 0, 0);
    ASSERT_NE(holder->m_owner, nullptr);
    struct Case
    {
        CMapObject* object;
        CGeneric* holder;
        int32_t index;
    };
    for (const Case& c : {Case{Make<CMapObject>("Post"), nullptr, -1}, Case{Make<CMapObject>("Post"), holder, 3},
                          Case{Make<GridUnowned>("Post"), nullptr, 15}, Case{Make<GridUnowned>("Post"), holder, 3}})
    {
        c.object->SetHolder(c.holder);
        c.object->CreatePos(5, 5, 0, 0, 0, 0);
        MoveTo(c.object, 9, 5);
        EXPECT_EQ(GridEntriesOf(c.object, 2, 1), 1);
        EXPECT_EQ(Mask(1, 1), 0) << c.index;
        EXPECT_EQ(Mask(2, 1), c.index < 0 ? 0u : 1u << c.index) << c.index;
        EXPECT_EQ(c.index < 0 ? 1 : Count(2, 1, c.index), 1) << c.index;
        c.object->UnregisterNet(0);
        EXPECT_EQ(Mask(2, 1), 0);
        c.object->SetHolder(nullptr);
        c.object->Release();
    }
    holder->Release();
}

// Plain map objects, which the move never asks for an owner, into a bucket not yet present, one with room and a
// full one (whose entries move to a block): the object comes last in its new bucket, after the entries there in
// their order, leaves its old bucket, and the grid's one reference goes with it; a hall's proxy moves on.
TEST_F(MapObjectGrid, PlainObjectsMoveToTheEndOfTheirNewBucket)
{
    using Buckets = std::vector<std::pair<int32_t, int32_t>>;
    struct Case
    {
        const char* type;
        int32_t filled;
    };
    const Case cases[] = {{"Post", 0}, {"Post", 3}, {"Post", CGridBucket::InlineEntries},
                          {"Hall", 0}, {"Hall", 3}, {"Hall", CGridBucket::InlineEntries}};
    // Each case in a row of buckets of its own, two rows apart.
    for (int32_t row = 0; row < static_cast<int32_t>(std::size(cases)); ++row)
    {
        const Case& c = cases[row];
        const bool post = c.type == std::string_view("Post");
        const int32_t by = 5 + 2 * row;
        std::vector<CMapObject*> fillers;
        for (int32_t i = 0; i < c.filled; ++i)
        {
            fillers.push_back(Make<CMapObject>("Post"));
            fillers.back()->SetSingleCell(1);
            fillers.back()->CreatePos(20 + i % 4, 4 * by + i / 4, 0, 0, 0, 0);
        }
        CMapObject* object = Make<CMapObject>(c.type);
        object->SetSingleCell(post ? 1 : 0);
        object->CreatePos(12, 4 * by + 2, 0, 0, 0, 0);
        ASSERT_EQ(GridProxyBuckets(object), (post ? Buckets{} : Buckets{{2, by}})) << c.type;
        const int32_t references = object->GetRefCount();
        MoveTo(object, 20, 4 * by + 2);
        const CGridBucket* bucket = GridBucket(5, by);
        ASSERT_NE(bucket, nullptr);
        std::vector<const CRefObject*> expected(fillers.begin(), fillers.end());
        expected.push_back(object);
        EXPECT_EQ(std::vector<const CRefObject*>(bucket->begin(), bucket->end()), expected) << c.type << c.filled;
        EXPECT_EQ(GridEntriesOf(object, 3, by), 0);
        EXPECT_EQ(object->GetRefCount(), references);
        EXPECT_EQ(GridProxyBuckets(object), (post ? Buckets{} : Buckets{{4, by}})) << c.type;
        object->UnregisterNet(0);
        object->Release();
        for (CMapObject* filler : fillers)
        {
            filler->UnregisterNet(0);
            filler->Release();
        }
    }
}

// A proxy that moves alone goes into the first free entry of its holder, as any placed proxy does.
TEST_F(MapObjectGrid, AProxyMovedAloneTakesTheFirstFreeEntry)
{
    using Buckets = std::vector<std::pair<int32_t, int32_t>>;
    GridCounted* hall = Make("Hall");
    hall->SetSingleCell(0);
    hall->CreatePos(11, 11, 0, 0, 0, 0);
    ASSERT_EQ(GridProxyBuckets(hall), (Buckets{{3, 3}, {2, 3}, {3, 2}}));
    // Within its bucket, reaching right only: the first two entries go, the last stays.
    MoveTo(hall, 11, 9);
    C80000000* right = hall->GetGridProxy(2);
    ASSERT_EQ(GridProxyBuckets(hall), (Buckets{{3, 2}}));
    ASSERT_EQ(hall->GetGridProxy(0), nullptr);
    // Into the bucket on the right: the same proxy moves on, into entry 0.
    MoveTo(hall, 15, 9);
    EXPECT_EQ(GridProxyBuckets(hall), (Buckets{{4, 2}}));
    EXPECT_EQ(hall->GetGridProxy(0), right);
    EXPECT_EQ(hall->GetGridProxy(2), nullptr);
    hall->UnregisterNet(0);
    hall->Release();
}

TEST_F(MapObjectGrid, LargeObjectsStandInTheBucketsTheyReachInto)
{
    GridCounted* hall = Make("Hall");
    hall->SetSingleCell(0);
    hall->CreatePos(9, 9, 0, 0, 0, 0);
    using Buckets = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(GridProxyBuckets(hall), Buckets{});
    EXPECT_EQ(GridEntriesOf(hall, 2, 2), 1);

    // Reaching right: one proxy, at the top-left cell of the bucket to the right; walks of it find the hall.
    MoveTo(hall, 11, 9);
    EXPECT_EQ(GridProxyBuckets(hall), (Buckets{{3, 2}}));
    C80000000* right = hall->GetGridProxy(0);
    EXPECT_EQ(right->GetMainObject(), hall);
    EXPECT_EQ(GridEntriesOf(hall, 2, 2), 1);

    // Right and below: the proxy on the right stays, the others come in bit order (right-below, below).
    MoveTo(hall, 11, 11);
    EXPECT_EQ(GridProxyBuckets(hall), (Buckets{{3, 2}, {3, 3}, {2, 3}}));
    EXPECT_EQ(hall->GetGridProxy(0), right);

    // Back inside its bucket the proxies go, and leave the grid.
    right->AddRef();
    MoveTo(hall, 9, 9);
    EXPECT_EQ(GridProxyBuckets(hall), Buckets{});
    EXPECT_FALSE(right->IsLinked());
    EXPECT_EQ(GridEntriesOf(right, 3, 2), 0);
    EXPECT_EQ(right->GetMainObject(), nullptr);
    right->Release();

    // At the grid's edge no proxy is made for a bucket beyond it.
    MoveTo(hall, 255, 9);
    EXPECT_EQ(GridProxyBuckets(hall), Buckets{});
    MoveTo(hall, 255, 255);
    EXPECT_EQ(GridProxyBuckets(hall), Buckets{});
    MoveTo(hall, 0, 0);
    EXPECT_EQ(GridProxyBuckets(hall), Buckets{});

    // Reaching left, above and left-above: made in bit order.
    MoveTo(hall, 12, 12);
    EXPECT_EQ(GridProxyBuckets(hall), (Buckets{{2, 3}, {3, 2}, {2, 2}}));
    hall->UnregisterNet(0);
    EXPECT_EQ(GridProxyBuckets(hall), Buckets{});
    EXPECT_FALSE(hall->IsPlaced());
    hall->Release();
}

TEST_F(MapObjectGrid, TurningInPlaceReachesWhereTheTurnedFootprintDoes)
{
    using Buckets = std::vector<std::pair<int32_t, int32_t>>;
    // An object that may be counted, and a plain one, which moves without asking for its owner.
    for (CMapObject* bar : {static_cast<CMapObject*>(Make("Bar")), Make<CMapObject>("Bar")})
    {
        bar->SetSingleCell(0);
        bar->CreatePos(11, 10, 0, 0, 0, 0);
        EXPECT_EQ(GridProxyBuckets(bar), (Buckets{{3, 2}}));
        // The same cell, turned along the y axis: the bar stays inside its bucket.
        MoveTo(bar, 11, 10, 64);
        EXPECT_EQ(GridProxyBuckets(bar), Buckets{});
        MoveTo(bar, 11, 10, 128);
        EXPECT_EQ(GridProxyBuckets(bar), (Buckets{{3, 2}}));
        // Turned again, one cell down: it reaches below instead of right, with the same proxy (into a new bucket).
        C80000000* proxy = bar->GetGridProxy(0);
        MoveTo(bar, 11, 11, 192);
        EXPECT_EQ(GridProxyBuckets(bar), (Buckets{{2, 3}}));
        EXPECT_EQ(bar->GetGridProxy(0), proxy);
        // Into the next bucket down, the proxy moving on with it to the end of a bucket that holds an object.
        CMapObject* filler = Make<CMapObject>("Post");
        filler->CreatePos(9, 17, 0, 0, 0, 0);
        MoveTo(bar, 11, 15, 192);
        EXPECT_EQ(GridProxyBuckets(bar), (Buckets{{2, 4}}));
        EXPECT_EQ(bar->GetGridProxy(0), proxy);
        const CGridBucket* below = GridBucket(2, 4);
        ASSERT_NE(below, nullptr);
        EXPECT_EQ(std::vector<const CRefObject*>(below->begin(), below->end()),
                  (std::vector<const CRefObject*>{filler, proxy}));
        EXPECT_EQ(GridEntriesOf(proxy, 2, 3), 0);
        filler->UnregisterNet(0);
        filler->Release();
        bar->UnregisterNet(0);
        bar->Release();
    }
}

TEST_F(MapObjectGrid, AProxyHeldElsewhereIsNotMovedOnWithItsObject)
{
    using Buckets = std::vector<std::pair<int32_t, int32_t>>;
    GridCounted* hall = Make("Hall");
    hall->SetSingleCell(0);
    hall->CreatePos(11, 9, 0, 0, 0, 0);
    MoveTo(hall, 11, 9);
    ASSERT_EQ(GridProxyBuckets(hall), (Buckets{{3, 2}}));

    // Nobody else holds it: the next bucket gets a proxy and the old bucket loses its entry.
    C80000000* first = hall->GetGridProxy(0);
    MoveTo(hall, 15, 9);
    EXPECT_EQ(GridProxyBuckets(hall), (Buckets{{4, 2}}));
    EXPECT_EQ(GridEntriesOf(first, 3, 2), 0);

    // Held by a walker: it leaves the grid for good and a new proxy stands in the next bucket.
    C80000000* held = hall->GetGridProxy(0);
    held->AddRef();
    MoveTo(hall, 19, 9);
    EXPECT_EQ(GridProxyBuckets(hall), (Buckets{{5, 2}}));
    EXPECT_NE(hall->GetGridProxy(0), held);
    EXPECT_FALSE(held->IsLinked());
    EXPECT_EQ(held->GetMainObject(), nullptr);
    EXPECT_EQ(GridEntriesOf(held, 4, 2), 0);
    EXPECT_EQ(GridEntriesOf(held, 5, 2), 0);
    held->Release();
    hall->UnregisterNet(0);
    hall->Release();
}

TEST_F(MapObjectGrid, ProxyRecordIsReferencePositionAndHolder)
{
    GridCounted* hall = Make("Hall");
    hall->SetSingleCell(0);
    hall->CreatePos(11, 9, 0, 0, 0, 0);
    C80000000* proxy = hall->GetGridProxy(0);
    ASSERT_NE(proxy, nullptr);
    // Outside an object archive the holder is a null reference.
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        EXPECT_EQ(proxy->Save(stream), 1);
    }
    const std::vector<uint8_t> expected = {0x03, 0,    0,    0,    0x02, 0, 0, 0, // flags (linked, active), references
                                           0x80, 0x0C, 0x80, 0x08, 0,    0,       // cell (12, 8) on level 0
                                           0,    0,    0,    0};
    EXPECT_EQ(std::vector<uint8_t>(block, block + size), expected);
    auto* loaded = new C80000000();
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        EXPECT_EQ(loaded->Load(stream), 1);
    }
    delete[] block;
    EXPECT_EQ(loaded->GetPosition(), proxy->GetPosition());
    EXPECT_EQ(loaded->GetHolder(), nullptr);
    loaded->ClearLinked();
    loaded->Release();
    loaded->Release();
    hall->UnregisterNet(0);
    hall->Release();
}

namespace
{

// FNV-1a over 32-bit words.
void Fold(uint64_t& hash, uint32_t word)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        hash ^= (word >> (8 * i)) & 0xFFu;
        hash *= 0x100000001B3ull;
    }
}

} // namespace

// Random moves of posts and halls through a crowded corner of the map and along its edge, with proxies held by
// walkers, objects leaving and entering, and dead entries left in buckets: after every step the whole grid (each
// bucket's entries in order, named by object and proxy slot, live or not), the per-bucket counts and masks fold into
// a hash that must stay what it is. Walks meet objects in bucket order, so a change of that order changes games.
TEST_F(MapObjectGrid, RandomMovesKeepTheGridInItsOrder)
{
    constexpr int32_t Movers = 12;
    constexpr int32_t Fillers = 36;
    CPlayer* owner = AddPlayer(2, 0, 0);
    ASSERT_NE(owner, nullptr);
    std::vector<GridCounted*> movers;
    std::vector<GridCounted*> fillers;
    std::map<const CRefObject*, uint32_t> names;
    for (int32_t i = 0; i < Movers; ++i)
    {
        GridCounted* object = Make(i % 2 == 0 ? "Post" : "Hall");
        object->SetSingleCell(i % 2 == 0 ? 1 : 0);
        object->m_owner = i % 3 == 0 ? owner : nullptr;
        object->m_unowned = i % 3 == 1;
        object->CreatePos(i, i, 0, 0, 0, 0);
        movers.push_back(object);
        names[object] = 1 + static_cast<uint32_t>(i);
    }
    for (int32_t i = 0; i < Fillers; ++i)
    {
        GridCounted* object = Make("Post");
        object->m_unowned = true;
        object->CreatePos(4 * (i % 6) + 1, 4 * (i / 6) + 2, 0, 0, 0, 0);
        fillers.push_back(object);
        names[object] = 100 + static_cast<uint32_t>(i);
    }
    // Names an entry: a mover or filler by its number, a proxy by its holder's number and slot (or as detached).
    const auto nameOf = [&](const CRefObject* entry) -> uint32_t
    {
        if (entry == nullptr)
            return 0xFFFFFFFFu;
        if (const auto found = names.find(entry); found != names.end())
            return found->second;
        for (int32_t i = 0; i < Movers; ++i)
        {
            for (int32_t slot = 0; slot < CMapObject::GridProxies; ++slot)
            {
                if (movers[i]->GetGridProxy(slot) == entry)
                    return 1000 + 10 * static_cast<uint32_t>(i) + static_cast<uint32_t>(slot);
            }
        }
        return 999;
    };
    const auto foldGrid = [&](uint64_t& hash)
    {
        for (int32_t b = 0; b < CCellLayers::BlockCount; ++b)
        {
            const CGridBucket* bucket = GridBucket(b % CCellLayers::Blocks, b / CCellLayers::Blocks);
            if (bucket == nullptr)
                continue;
            Fold(hash, static_cast<uint32_t>(b));
            for (const CRefObject* entry : *bucket)
                Fold(hash, nameOf(entry) | (entry != nullptr && entry->IsLinked() ? 0u : 0x80000000u));
            Fold(hash, CellLayers().blockRecord[b][2] | CellLayers().blockRecord[b][15] << 8 |
                           static_cast<uint32_t>(CellLayers().blockPlayerMask[b]) << 16);
        }
    };

    std::mt19937 random(17);
    std::vector<C80000000*> held;
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int32_t step = 0; step < 3000; ++step)
    {
        const uint32_t draw = static_cast<uint32_t>(random());
        GridCounted* object = movers[draw % Movers];
        const uint32_t action = (draw >> 8) % 16;
        const int32_t x = static_cast<int32_t>((draw >> 12) % 24);
        const int32_t y = static_cast<int32_t>((draw >> 20) % 24);
        if (action < 9)
            MoveTo(object, x, y);
        else if (action == 9)
            MoveTo(object, 232 + x, 255 - y % 3);
        else if (action == 10)
            MoveTo(object, object->GetPosition().GetCellX(), object->GetPosition().GetCellY(),
                   static_cast<uint8_t>(draw >> 24));
        else if (action == 11 && object->IsPlaced())
            object->SetPosition(object->GetPosition(), CByte3(), CMapObject::PositionLeave);
        else if (action == 12 && object->GetGridProxy(draw % 3 == 0 ? 0 : 1) != nullptr)
        {
            held.push_back(object->GetGridProxy(draw % 3 == 0 ? 0 : 1));
            held.back()->AddRef();
        }
        else if (action == 13)
        {
            for (C80000000* proxy : held)
                proxy->Release();
            held.clear();
        }
        else if (action == 14)
        {
            // A filler dies where it stands: its entry stays until a walk or a removal passes it.
            GridCounted* filler = fillers[(draw >> 12) % Fillers];
            if (filler->IsLinked())
                filler->ClearLinked();
        }
        else if (action == 15 && (draw & 0x30000000u) == 0)
        {
            // Walks take dead entries out on their way.
            int32_t seen = 0;
            objectgrid::Walk(0, 0, 3, 3, true, [&seen](CGeneric*) { ++seen; });
            Fold(hash, static_cast<uint32_t>(seen));
        }
        foldGrid(hash);
    }
    EXPECT_EQ(hash, 0xECBF0C010642AF71ull);

    for (C80000000* proxy : held)
        proxy->Release();
    for (GridCounted* object : movers)
    {
        object->UnregisterNet(0);
        object->Release();
    }
    for (GridCounted* object : fillers)
        object->Release();
}

// Halls moved many times across bucket edges, turned and moved back, stand in the same buckets as a hall placed
// fresh at their cell.
TEST_F(MapObjectGrid, ProxiesAfterManyMovesMatchAFreshPlacement)
{
    const auto sortedBuckets = [](const CMapObject* object)
    {
        auto buckets = GridProxyBuckets(object);
        std::sort(buckets.begin(), buckets.end());
        return buckets;
    };
    struct Path
    {
        int32_t x0, y0, dx, dy;
    };
    for (const Path& path : {Path{3, 3, 1, 0}, Path{3, 3, 0, 1}, Path{1, 2, 1, 1}, Path{40, 40, -1, -1},
                             Path{250, 3, 1, 2}, Path{7, 250, 3, 1}})
    {
        GridCounted* hall = Make("Hall");
        hall->SetSingleCell(0);
        hall->CreatePos(path.x0, path.y0, 0, 0, 0, 0);
        for (int32_t step = 1; step < 40; ++step)
        {
            const int32_t x = (path.x0 + step * path.dx) & 0xFF;
            const int32_t y = (path.y0 + step * path.dy) & 0xFF;
            MoveTo(hall, x, y, static_cast<uint8_t>(step * 37));
            GridCounted* fresh = Make("Hall");
            fresh->SetSingleCell(0);
            fresh->CreatePos(x, y, 0, 0, 0, 0);
            EXPECT_EQ(sortedBuckets(hall), sortedBuckets(fresh)) << path.x0 << "," << path.y0 << " step " << step;
            EXPECT_EQ(GridEntriesOf(hall, x >> 2, y >> 2), 1);
            fresh->UnregisterNet(0);
            fresh->Release();
        }
        hall->UnregisterNet(0);
        hall->Release();
    }
}
