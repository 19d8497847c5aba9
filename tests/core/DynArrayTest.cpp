/*
 * Tests the dynamic arrays with plain integers, constructed records, owned pointers and counted
 * references. Sizes and capacities are compared with worked-out values, while instance counts and
 * a log of deletions show when elements begin and end. The instance counter and the pointer to the
 * log are static, so the tests that use them set them before their first array exists.
 */
#include "core/ArrayTypes.h"
#include "core/CDynArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct GrowthCase
{
    int32_t startCount;
    int32_t growBy;
    int32_t newSize;
    int32_t expectedCapacity;
};

// Builds an array of exactly startCount elements (capacity == count), then resizes it.
int32_t CapacityAfter(const GrowthCase& c)
{
    CIntArray array;
    // A step of 0 leaves no spare room, so the second call starts from a full block and its own
    // step decides the capacity. For {100, -1, 101} that gives 100 + 100 / 8 = 112.
    array.SetSize(c.startCount, 0, 1);
    array.SetSize(c.newSize, c.growBy, 1);
    EXPECT_EQ(array.GetSize(), c.newSize);
    return array.GetCapacity();
}

// Counts live instances, so every construction is matched by one destruction.
struct Tracked
{
    static int live;
    std::string text = "new";
    int32_t id = -1;
    Tracked() { ++live; }
    Tracked(const Tracked& o) : text(o.text), id(o.id) { ++live; }
    Tracked(Tracked&& o) noexcept : text(std::move(o.text)), id(o.id) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

struct Owned
{
    // Points at the running test's vector. It must be set before an Owned is destroyed, because
    // the destructor writes through it.
    static std::vector<int>* deleted;
    int id;
    explicit Owned(int i) : id(i) {}
    ~Owned() { deleted->push_back(id); }
};
std::vector<int>* Owned::deleted = nullptr;

struct Counted
{
    int refs = 1;
    void Release() { --refs; }
};
} // namespace

TEST(DynArray, GrowthRule)
{
    const GrowthCase cases[] = {
        {1, -1, 2, 5},             // two appends: exact room for one, then the minimum step of 4
        {100, -1, 101, 112},       // one eighth of the count
        {20000, -1, 20001, 21024}, // at most 1024
        {4, 3, 10, 10},            // n beats capacity + step
        {4, 3, 5, 7},              // a fixed step
        {8, -1, 9, 12},            // 8 / 8 = 1, raised to 4
    };
    for (const GrowthCase& c : cases)
    {
        EXPECT_EQ(CapacityAfter(c), c.expectedCapacity) << "start " << c.startCount << " -> " << c.newSize;
    }
}

TEST(DynArray, AppendsFollowTheGrowthRuleAndZeroNewElements)
{
    CIntArray array;
    EXPECT_EQ(array.GetCapacity(), 0);
    array.Add(7);
    EXPECT_EQ(array.GetCapacity(), 1);
    array.Add(8);
    EXPECT_EQ(array.GetCapacity(), 5);
    array.SetSize(5);
    EXPECT_EQ((std::vector<int32_t>(array.begin(), array.end())), (std::vector<int32_t>{7, 8, 0, 0, 0}));

    array.SetSize(0, -1, 0); // keeps the block
    EXPECT_EQ(array.GetCapacity(), 5);
    array.SetSize(3, -1, 0);
    EXPECT_EQ(array[2], 0) << "slots made again are zero, not stale";
    // The third argument decides what happens to the block of an emptied array: 0 kept the
    // capacity of 5 above, 1 frees it and leaves a null data pointer.
    array.SetSize(0, -1, 1);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetData(), nullptr);

    array.SetSize(-3); // refused
    EXPECT_EQ(array.GetSize(), 0);
}

TEST(DynArray, ConstructedElementsLiveExactlyAsLongAsTheirSlots)
{
    Tracked::live = 0;
    {
        CRecordArray<Tracked> array;
        array.SetSize(3);
        EXPECT_EQ(Tracked::live, 3);
        EXPECT_EQ(array[2].text, "new");
        array[0].text = "kept across growth";
        for (int i = 0; i < 40; ++i)
        {
            // The temporary dies with the statement, so each pass adds one live instance: 3 + 40 =
            // 43.
            array.Add(Tracked());
        }
        EXPECT_EQ(array[0].text, "kept across growth");
        EXPECT_EQ(Tracked::live, 43);
        array.SetSize(10);
        EXPECT_EQ(Tracked::live, 10);
        array.RemoveAt(0, 2);
        EXPECT_EQ(Tracked::live, 8);
        CRecordArray<Tracked> copy(array);
        EXPECT_EQ(Tracked::live, 16);
        // The eight elements the target held must end here, so 16 falls to 8. Handing them to the
        // source instead would leave 16 alive.
        array = std::move(copy);
        EXPECT_EQ(Tracked::live, 8);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(DynArray, InsertAndRemove)
{
    CIntArray array;
    for (int32_t v : {1, 2, 3})
    {
        array.Add(v);
    }
    array.InsertAt(1, 9);
    // {1, 9, 2, 3} becomes {1, 9, 2, 3, 0, 0, 5}. The first removal then leaves {9, 2, 3, 0, 0,
    // 5}, the second {9, 2, 3}.
    array.InsertAt(6, 5); // beyond the count: grows to index + 1
    array.RemoveAt(0);
    array.RemoveAt(3, 100); // clipped to the end
    EXPECT_EQ((std::vector<int32_t>(array.begin(), array.end())), (std::vector<int32_t>{9, 2, 3}));
    EXPECT_EQ(array.Find(3), 2);
    EXPECT_EQ(array.Find(4), -1);
    EXPECT_EQ(CIntArray().Find(0), -1);
}

TEST(DynArray, OwnedElementsAreDeletedOnceLastFirst)
{
    std::vector<int> deleted;
    Owned::deleted = &deleted;
    {
        COwnedArray<Owned> array;
        for (int i = 0; i < 5; ++i)
        {
            array.Add(new Owned(i));
        }
        array.RemoveAt(1);
        EXPECT_EQ(deleted, std::vector<int>{1});
        array.SetSize(5); // new slots are null and nothing to delete
    }
    // After the removal the array holds 0, 2, 3, 4 and a null slot. It is emptied from the end,
    // and 1 must not appear twice.
    EXPECT_EQ(deleted, (std::vector<int>{1, 4, 3, 2, 0}));
}

TEST(DynArray, ReferencesAreReleasedWhenDropped)
{
    Counted a;
    Counted b;
    {
        CReleaseArray<Counted> array;
        // The array takes over the reference the object was born with: refs is still 1 after this
        // and drops only when the slot goes.
        array.Add(&a);
        array.SetSize(3); // null slots
        array[2] = &b;
        array.SetSize(2);
        EXPECT_EQ(b.refs, 0);
        EXPECT_EQ(a.refs, 1);
    }
    EXPECT_EQ(a.refs, 0);
}

TEST(DynArray, RecordInstancesStartWithTheirDefaults)
{
    CInt4Array rects;
    rects.SetSize(2);
    // New records get their constructor's values, not the zeros that new integer slots get.
    EXPECT_EQ(rects[1], CInt4(0, -1, -1, 0));
    CArray20 records;
    records.SetSize(1);
    EXPECT_EQ(records[0].value, -1);
    EXPECT_EQ(records[0].bytes[15], 0);
}
