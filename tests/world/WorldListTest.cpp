/*
 * Tests how several containers save, load, copy and own their elements. The streamed lists share
 * one layout: a count, a growth step, then the elements, which the tests build or compare byte by
 * byte. Lists of counted objects with elements need an object archive, which creates the objects
 * through the test's own class factory. Ownership is checked through reference counts and through
 * probes that count deletions.
 */
#include "core/CClassFactory.h"
#include "core/CObjectArchive.h"
#include "core/CSortedArray.h"
#include "tests/world/WorldFixture.h"
#include "world/snapshot/CDelayedCreationList.h"
#include "world/snapshot/CMapSignList.h"
#include "world/snapshot/CObjectRefList.h"
#include "world/snapshot/CShortList.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace
{

// A linked object that counts how often its unlink ran and notes its deletion.
class Probe : public CRefObject
{
public:
    // The counter belongs to the test and must outlive the probes that share it; the destructor is
    // what adds to it.
    explicit Probe(int32_t* deleted) : m_deleted(deleted) { SetLinked(); }
    ~Probe() override { ++*m_deleted; }
    uint32_t GetClassId() const override { return 0x7001; }

private:
    int32_t* m_deleted;
};

TEST(WorldListTest, MapSignsWriteSevenWordsEach)
{
    CMapSignList signs;
    signs.SetSize(2, 0, 1);
    signs[0] = SMapSign{1, 2, 3, 4, -1, 6, 7};
    signs[1] = SMapSign{-8, 9, 10, 11, 12, 13, 14};
    const std::vector<uint8_t> bytes = SavedBytes(signs);
    // 8 bytes of count and growth step plus 2 signs of 7 words: 8 + 2 * 28 = 64.
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));

    CMapSignList back;
    // Starts with five elements, so the load has to replace the contents rather than append to
    // them.
    back.SetSize(5, 0, 1);
    EXPECT_EQ(LoadFromBytes(back, bytes), CStream::StateOk);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0], signs[0]);
    EXPECT_EQ(back[1], signs[1]);
}

TEST(WorldListTest, DelayedCreationWithoutTypeWritesAnEmptyName)
{
    CDelayedCreationList list;
    list.SetSize(2, 0, 1);
    EXPECT_EQ(list[1].typeId, -1);
    list[0].x = 5;
    list[0].countdown = 9;
    // Drops the second element, leaving one to save.
    list.SetSize(1, -1, 1);
    const std::vector<uint8_t> bytes = SavedBytes(list);
    // 8 bytes of header and 28 for the element. A type id of -1 is saved as an empty name, four
    // zero bytes, with x right behind it, and loads as -1 again.
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 16),
              (std::vector<uint8_t>{0, 0, 0, 0, 5, 0, 0, 0}));

    CDelayedCreationList back;
    EXPECT_EQ(LoadFromBytes(back, bytes), CStream::StateOk);
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back[0].typeId, -1);
    EXPECT_EQ(back[0].x, 5);
    EXPECT_EQ(back[0].countdown, 9);
}

TEST(WorldListTest, GrowthStepMinusOneKeepsTheListsOwn)
{
    std::vector<uint8_t> bytes;
    PutInt(bytes, 1);
    PutInt(bytes, -1);
    // One short, low byte first, which reads as 0x1234.
    bytes.insert(bytes.end(), {0x34, 0x12});
    CShortList list;
    list.SetSize(0, 9, 1);
    EXPECT_EQ(LoadFromBytes(list, bytes), CStream::StateOk);
    EXPECT_EQ(list.GetGrowBy(), 9);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0], 0x1234);

    // Bytes 4 to 7 hold the growth step. Turning -1 into 3 takes the low byte and zeros in the
    // other three, and then the stored step replaces the list's own 9.
    bytes[4] = 3;
    std::memset(bytes.data() + 5, 0, 3);
    EXPECT_EQ(LoadFromBytes(list, bytes), CStream::StateOk);
    EXPECT_EQ(list.GetGrowBy(), 3);
}

TEST(WorldListTest, CountsThatDoNotFitLeaveTheListEmptyInState2)
{
    // Two negative counts, one that needs 56 bytes where 28 are left, and one whose size
    // overflows: 0x40000000 * 28 is a multiple of 2^32, so a 32-bit product would wrap to 0 and
    // seem to fit.
    for (int32_t count : {-1, INT32_MIN, 2, 0x40000000})
    {
        std::vector<uint8_t> bytes;
        PutInt(bytes, count);
        PutInt(bytes, 0);
        bytes.insert(bytes.end(), 28, 0); // one sign's worth
        CMapSignList signs;
        // Filled beforehand, so a size of 0 afterwards proves that the failed load emptied the
        // list.
        signs.SetSize(3, 0, 1);
        EXPECT_EQ(LoadFromBytes(signs, bytes), CStream::StateNotAllowed) << count;
        EXPECT_EQ(signs.GetSize(), 0);
    }
}

// Classes an object list may meet in an archive: a counted object, a counted object whose archive pointer is its
// other base (its counted part lies elsewhere in it) and an object that is not counted at all.
constexpr uint32_t ListedClass = 0x7201;
constexpr uint32_t TwinClass = 0x7202;
constexpr uint32_t PlainClass = 0x7203;

class Listed : public CRefObject
{
public:
    uint32_t GetClassId() const override { return ListedClass; }
};

class TwinBase : public CSerializable
{
public:
    // Pushes the next base, the counted part, well away from the start of the object, so mixing up
    // the two pointers shows.
    int64_t padding[3] = {};
};

class Twin : public TwinBase, public CRefObject
{
public:
    uint32_t GetClassId() const override { return TwinClass; }
    // Overrides the function of both bases. A call through the archive's pointer to the first base
    // therefore still reads the counted part's data.
    int Load(CStream& stream) override { return CRefObject::Load(stream); }
    int Save(CStream& stream) override { return CRefObject::Save(stream); }
};

class Plain : public CSerializable
{
public:
    uint32_t GetClassId() const override { return PlainClass; }
};

// Hands the archive each object through the base named above and notes every counted object it made.
class ListFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        if (classId == ListedClass)
        {
            auto* object = new Listed;
            made.push_back(object);
            return object;
        }
        if (classId == TwinClass)
        {
            auto* object = new Twin;
            // Stores the address of the counted part, while the return below hands out the first
            // base. The cast there is needed because a Twin has a serializable part in each base
            // and a plain conversion would be ambiguous.
            made.push_back(object);
            return static_cast<TwinBase*>(object);
        }
        return classId == PlainClass ? new Plain : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override
    {
        return classId == ListedClass || classId == TwinClass || classId == PlainClass;
    }
    void ReleaseObject(CSerializable* object) const override
    {
        // The cast goes by the object's real type, so it finds the counted part of a Twin even
        // from its other base. Counted objects give up a reference; others are deleted directly.
        if (auto* counted = dynamic_cast<CRefObject*>(object))
            counted->Release();
        else
            delete object;
    }

    // Mutable because CreateObject is const. These pointers hold no reference, so they are good
    // only while something else keeps the objects alive.
    mutable std::vector<CRefObject*> made;
};

// Loads a list from little-endian words through an object archive; answers the archive's state.
int32_t LoadListFromWords(CObjectRefList& list, const ListFactory& factory, std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : words)
        PutInt(bytes, static_cast<int32_t>(word));
    MemoryBlock block(bytes);
    // The archive ends with this function, so the loaded objects live on through the references
    // the list holds.
    CObjectArchive archive(new CMemoryStream(&block.data, &block.size, CStream::ModeRead));
    archive.SetClassFactory(&factory);
    list.Load(archive);
    return archive.GetState();
}

TEST(WorldListTest, ObjectListElementsAreTheCountedPartsOfWhatTheArchiveReads)
{
    // The growth step -1, which leaves the list's own step in place.
    constexpr uint32_t Keep = 0xFFFFFFFF;
    ListFactory factory;
    CObjectRefList list;
    // Identity, class, flag word and count for each new object; 0 for null; an identity alone refers back.
    ASSERT_EQ(LoadListFromWords(list, factory, {6, Keep,        1, ListedClass, 0, 1,         2, TwinClass, 0, 2,
                                                3, ListedClass, 0, 1,           4, TwinClass, 0, 1,         0, 2}),
              CStream::StateOk);
    // Six elements but four objects: the fifth is null and the sixth names identity 2 again,
    // giving the twin already made. That twin's saved count is 2, one for each place in the list.
    ASSERT_EQ(factory.made.size(), 4u);
    const std::vector<CRefObject*> expected = {factory.made[0], factory.made[1], factory.made[2],
                                               factory.made[3], nullptr,         factory.made[1]};
    ASSERT_EQ(list.GetSize(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(list[i], expected[static_cast<size_t>(i)]) << i;
    EXPECT_NE(static_cast<void*>(static_cast<TwinBase*>(static_cast<Twin*>(factory.made[1]))),
              static_cast<void*>(factory.made[1]))
        << "the counted part of a twin lies apart from the pointer the archive holds";

    // An object that is not counted fails the list after the elements before it.
    ListFactory second;
    CObjectRefList refused;
    // Three elements are announced, but the second is not counted. Loading stops there, so the
    // first stays and the third is not added.
    EXPECT_EQ(LoadListFromWords(refused, second, {3, Keep, 1, ListedClass, 0, 1, 2, PlainClass, 3, ListedClass, 0, 1}),
              CStream::StateNotAllowed);
    ASSERT_EQ(refused.GetSize(), 1);
    EXPECT_EQ(refused[0], second.made.at(0));
}

TEST(WorldListTest, CopyObjectRefListSharesReferencesAndEmptiesFromNothing)
{
    int32_t deleted = 0;
    auto* a = new Probe(&deleted);
    auto* b = new Probe(&deleted);
    CObjectRefList* src = new CObjectRefList;
    src->Add(a);
    src->Add(b);
    CObjectRefList* dst = nullptr;
    // A null destination gets a new list. The objects are shared, not cloned, so each now has a
    // count of 2, one per list.
    CopyObjectRefList(dst, src);
    ASSERT_NE(dst, nullptr);
    ASSERT_EQ(dst->GetSize(), 2);
    EXPECT_EQ((*dst)[1], b);
    EXPECT_EQ(a->GetRefCount(), 2);
    delete src;
    EXPECT_EQ(deleted, 0);

    CObjectRefList empty;
    // The destination held the last references after src was deleted, so emptying it deletes both
    // probes.
    CopyObjectRefList(dst, &empty);
    EXPECT_EQ(dst->GetSize(), 0);
    EXPECT_GE(dst->GetCapacity(), 2); // the array is kept
    EXPECT_EQ(deleted, 2);
    CopyObjectRefList(dst, nullptr);
    EXPECT_EQ(dst->GetSize(), 0);
    delete dst;
}

TEST(WorldListTest, CopyObjectRefListShrinksAndReplaces)
{
    int32_t deleted = 0;
    CObjectRefList src;
    src.Add(new Probe(&deleted));
    CObjectRefList* dst = new CObjectRefList;
    dst->Add(new Probe(&deleted));
    dst->Add(new Probe(&deleted));
    dst->Add(src[0]);
    // Add takes over a reference instead of making one, so the shared probe needs this extra one
    // for its place in dst.
    src[0]->AddRef();
    // Shrinks dst from three elements to one. Its two own probes lose their last reference, while
    // the shared one ends at 2 again, one for each list.
    CopyObjectRefList(dst, &src);
    EXPECT_EQ(deleted, 2);
    ASSERT_EQ(dst->GetSize(), 1);
    EXPECT_EQ((*dst)[0], src[0]);
    EXPECT_EQ(src[0]->GetRefCount(), 2);
    delete dst;
    EXPECT_EQ(src[0]->GetRefCount(), 1);
}

TEST(WorldListTest, OptionalObjectListReadsOnlyWhenPresent)
{
    CObjectRefList* list = nullptr;
    // A leading byte tells whether a list follows; 0 leaves the null pointer as it is.
    MemoryBlock absent(std::vector<uint8_t>{0});
    CMemoryStream in(&absent.data, &absent.size, CStream::ModeRead);
    LoadOptionalObjectRefList(list, in);
    EXPECT_EQ(list, nullptr);
    // Present but empty: references need an object archive, an empty list does not.
    std::vector<uint8_t> bytes{1};
    PutInt(bytes, 0);
    PutInt(bytes, 7);
    MemoryBlock present(bytes);
    CMemoryStream in2(&present.data, &present.size, CStream::ModeRead);
    LoadOptionalObjectRefList(list, in2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetGrowBy(), 7);
    delete list;
}

TEST(WorldListTest, ShortListMapOwnsItsListsAndBucketsByBitsFourUp)
{
    // The key is taken as 16 unsigned bits before the shift: 0x0012 >> 4 = 1, and -1 becomes
    // 0xFFFF >> 4 = 0xFFF.
    EXPECT_EQ(CShortListKeyTraits::Hash(0x0012), 1u);
    EXPECT_EQ(CShortListKeyTraits::Hash(-1), 0xFFFu);
    CShortListMap map;
    map.SetBlockSize(3);
    // Keys -4 to -1 all hash to 0xFFF and 0 to 3 to 0, so a lookup has to compare keys within a
    // bucket. Eight entries in blocks of 3 take three blocks.
    for (int16_t key = -4; key < 4; ++key)
    {
        map[key].Reset(new CShortList);
        map[key]->Add(key);
    }
    EXPECT_EQ(map.GetCount(), 8);
    EXPECT_EQ(map.GetBlockCount(), 3);
    ASSERT_NE(map.Find(-3), nullptr);
    EXPECT_EQ((*map.Find(-3))->GetData()[0], -3);
    map.RemoveKey(2);
    EXPECT_EQ(map.Find(2), nullptr);
}

TEST(WorldListTest, SortedArrayInitEmptiesAndTakesTheOrder)
{
    CSortedArray<int32_t> array;
    array.Add(1);
    // The function answers 1 when the first value is greater, which sorts downwards: 3, 9, 1
    // becomes 9, 3, 1. The 1 added before Init must be gone.
    array.Init([](const int32_t& a, const int32_t& b) { return a > b ? 1 : 0; });
    EXPECT_EQ(array.GetSize(), 0);
    for (int32_t v : {3, 9, 1})
        array.Add(v);
    array.Sort();
    EXPECT_EQ(array[0], 9);
    EXPECT_EQ(array[2], 1);
}

} // namespace
