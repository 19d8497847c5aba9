#include "world/GridBucket.h"

#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "tests/core/StreamTestSupport.h"
#include "world/snapshot/CObjectRefList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

constexpr uint32_t EntryClass = 0x7301;

class Entry : public CRefObject
{
public:
    uint32_t GetClassId() const override { return EntryClass; }
};

// A class an archive can make that is not a counted object: an object list refuses it.
constexpr uint32_t UncountedClass = 0x7302;

class Uncounted : public CSerializable
{
public:
    uint32_t GetClassId() const override { return UncountedClass; }
};

class EntryFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        if (classId == EntryClass)
            return new Entry;
        return classId == UncountedClass ? new Uncounted : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == EntryClass || classId == UncountedClass; }
    void ReleaseObject(CSerializable* object) const override
    {
        if (object->GetClassId() == EntryClass)
            static_cast<Entry*>(object)->Release();
        else
            delete object;
    }
};

std::vector<CRefObject*> EntriesOf(const CGridBucket& bucket)
{
    return std::vector<CRefObject*>(bucket.begin(), bucket.end());
}

std::vector<CRefObject*> EntriesOf(const CObjectRefList& list)
{
    return std::vector<CRefObject*>(list.begin(), list.end());
}

// The bytes a bucket or list saves, through an object archive (as a world saves its buckets) or a plain stream.
template <class List>
std::vector<uint8_t> SavedBytes(List& list, bool archived)
{
    MemoryBlock block;
    {
        auto* memory = new CMemoryStream(&block.data, &block.size, CStream::ModeWrite);
        if (archived)
        {
            CObjectArchive archive(memory);
            list.Save(archive);
            archive.Close();
        }
        else
        {
            list.Save(*memory);
            memory->Close();
            delete memory;
        }
    }
    return block.Bytes();
}

// Loads through an object archive that makes Entry objects; answers the archive's state.
template <class List>
int32_t LoadArchived(List& list, const std::vector<uint8_t>& bytes)
{
    EntryFactory factory;
    MemoryBlock block(bytes);
    CObjectArchive archive(new CMemoryStream(&block.data, &block.size, CStream::ModeRead));
    archive.SetClassFactory(&factory);
    list.Load(archive);
    return archive.GetState();
}

} // namespace

// The bucket against the list it stands in for: random appends, removals, takes and resizes, growing past the
// entries it keeps inside and falling back many times. After every step both hold the same entries in the same
// order with the same growth step, and every entry's references are the ones the two hold.
TEST(GridBucket, RandomEditsKeepTheOrderAndReferencesOfAnObjectRefList)
{
    std::vector<Entry*> pool;
    for (int32_t i = 0; i < 24; ++i)
        pool.push_back(new Entry);
    CGridBucket bucket;
    CObjectRefList list;
    std::mt19937 random(17);
    const auto below = [&random](int32_t n)
    {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    };
    int32_t largest = 0;
    for (int32_t step = 0; step < 4000; ++step)
    {
        const int32_t size = list.GetSize();
        // Growing and shrinking spells in turn, so that the bucket keeps crossing the inline limit both ways.
        const bool growing = (step / 150) % 2 == 0;
        const int32_t op = below(10) < (growing ? 7 : 2) ? 9 : below(6);
        if (op <= 2 && size > 0)
        {
            const int32_t i = below(size);
            bucket.RemoveAt(i);
            list.RemoveAt(i);
        }
        else if (op == 3 && size > 0)
        {
            CRefObject* wanted = list[below(size)];
            ASSERT_TRUE(bucket.Take(wanted)) << step;
            if (wanted != nullptr)
                wanted->Release();
            // The list's order-keeping removal of the first equal entry, its reference released.
            list.RemoveAt(list.Find(wanted));
        }
        else if (op == 4)
        {
            const int32_t n = below(size + 6);
            const int32_t growBy = below(3) == 0 ? below(40) : -1;
            bucket.SetSize(n, growBy, below(2));
            list.SetSize(n, growBy, 1);
        }
        else if (op == 5 && size > 0)
        {
            // A shortening whose dropped references the caller took: released here.
            const int32_t n = below(size);
            for (int32_t i = n; i < size; ++i)
            {
                if (bucket[i] != nullptr)
                    bucket[i]->Release();
            }
            bucket.Shorten(n);
            list.SetSize(n, -1, 1);
        }
        else
        {
            Entry* entry = below(8) == 0 ? nullptr : pool[static_cast<size_t>(below(24))];
            if (entry != nullptr)
            {
                entry->AddRef();
                entry->AddRef();
            }
            bucket.Add(entry);
            list.Add(entry);
        }
        largest = std::max(largest, list.GetSize());
        ASSERT_EQ(EntriesOf(bucket), EntriesOf(list)) << step;
        ASSERT_EQ(bucket.GetGrowBy(), list.GetGrowBy()) << step;
        for (Entry* entry : pool)
        {
            const auto held = static_cast<int32_t>(std::count(list.begin(), list.end(), entry));
            ASSERT_EQ(entry->GetRefCount(), 1 + 2 * held) << step;
        }
        if (step % 97 == 0)
        {
            for (const bool archived : {true, false})
                ASSERT_EQ(SavedBytes(bucket, archived), SavedBytes(list, archived)) << step << " " << archived;
        }
    }
    EXPECT_GT(largest, 2 * CGridBucket::InlineEntries);
    bucket.SetSize(0, -1, 1);
    list.RemoveAll();
    for (Entry* entry : pool)
    {
        EXPECT_EQ(entry->GetRefCount(), 1);
        entry->Release();
    }
}

// A bucket loads what a list loads: the same entries, growth step and stream state, for counts inside and past the
// bucket's own entries, a kept growth step, a step past what a stream may set, a count the data cannot hold, an object
// of a class that is not counted, data cut inside an element or inside the count, and a bucket holding entries before.
// Both keep the entries read before a failure and drop the one it hit.
TEST(GridBucket, LoadsWhatAnObjectRefListLoads)
{
    struct Case
    {
        int32_t count;
        int32_t storedStep;
        int32_t entries;
        int32_t plainAt; // the element made of the class that is not counted, or -1
        int32_t keep;    // bytes of the data kept, or -1 for all (86: six bytes into the seventh element)
        bool prefilled;  // the bucket and the list hold entries before the load
        int32_t loaded;  // the entries expected after the load
        bool fails;
    };
    const Case cases[] = {
        {0, 0, 0, -1, -1, false, 0, false},    {3, -1, 3, -1, -1, false, 3, false},
        {11, 5, 11, -1, -1, false, 11, false}, {12, 0, 12, -1, -1, false, 12, false},
        {40, 16, 40, -1, -1, false, 40, false}, {2, 70000, 2, -1, -1, false, 2, false},
        {50, 0, 4, -1, -1, false, 0, true},    {14, 3, 14, 7, -1, false, 7, true},
        {14, 3, 14, 0, -1, false, 0, true},    {12, 3, 12, -1, 86, false, 6, true},
        {5, 0, 5, -1, 6, false, 0, true},      {3, -1, 3, -1, -1, true, 3, false},
        {0, 7, 0, -1, -1, true, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.plainAt << " " << c.keep << " " << c.prefilled);
        std::vector<uint8_t> bytes;
        const auto putInt = [&bytes](uint32_t value)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        };
        putInt(static_cast<uint32_t>(c.count));
        putInt(static_cast<uint32_t>(c.storedStep));
        // A new object per element (identity, class id, then an entry's flag word and count), every third one null.
        for (int32_t i = 0; i < c.entries; ++i)
        {
            if (i % 3 == 2)
            {
                putInt(0);
                continue;
            }
            putInt(static_cast<uint32_t>(i + 1));
            if (i == c.plainAt)
            {
                putInt(UncountedClass);
                continue;
            }
            putInt(EntryClass);
            putInt(0);
            putInt(1);
        }
        if (c.keep >= 0)
            bytes.resize(static_cast<size_t>(c.keep));
        CGridBucket bucket;
        bucket.SetSize(0, 9, 1);
        CObjectRefList list;
        list.SetSize(0, 9, 1);
        if (c.prefilled)
        {
            for (int32_t i = 0; i < 13; ++i)
            {
                bucket.Add(new Entry);
                list.SetSize(i + 1);
                list[i] = new Entry;
            }
        }
        const int32_t bucketState = LoadArchived(bucket, bytes);
        const int32_t listState = LoadArchived(list, bytes);
        EXPECT_EQ(bucketState, listState);
        EXPECT_EQ(bucketState != 0, c.fails);
        EXPECT_EQ(bucket.GetSize(), c.loaded);
        EXPECT_EQ(list.GetSize(), c.loaded);
        EXPECT_EQ(bucket.GetGrowBy(), list.GetGrowBy());
        for (int32_t i = 0; i < bucket.GetSize() && i < list.GetSize(); ++i)
        {
            const bool bothNull = bucket[i] == nullptr && list[i] == nullptr;
            EXPECT_TRUE(bothNull || (bucket[i] != nullptr && list[i] != nullptr &&
                                     bucket[i]->GetRefCount() == list[i]->GetRefCount()))
                << i;
            EXPECT_EQ(bucket[i] == nullptr, i % 3 == 2) << i;
        }
        EXPECT_EQ(SavedBytes(bucket, false).size(), SavedBytes(list, false).size());
        bucket.SetSize(0, -1, 1);
    }
}
