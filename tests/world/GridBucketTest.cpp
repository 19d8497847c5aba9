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

class EntryFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override { return classId == EntryClass ? new Entry : nullptr; }
    bool IsRegistered(uint32_t classId) const override { return classId == EntryClass; }
    void ReleaseObject(CSerializable* object) const override { static_cast<Entry*>(object)->Release(); }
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
// bucket's own entries, a kept growth step, a step past what a stream may set and a count the data cannot hold.
TEST(GridBucket, LoadsWhatAnObjectRefListLoads)
{
    struct Case
    {
        int32_t count;
        int32_t storedStep;
        int32_t entries;
    };
    const Case cases[] = {{0, 0, 0}, {3, -1, 3}, {11, 5, 11}, {12, 0, 12}, {40, 16, 40}, {2, 70000, 2}, {50, 0, 4}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        const auto putInt = [&bytes](uint32_t value)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        };
        putInt(static_cast<uint32_t>(c.count));
        putInt(static_cast<uint32_t>(c.storedStep));
        // A new object of the entry class per element (identity, class id, flag word, count), every third one null.
        for (int32_t i = 0; i < c.entries; ++i)
        {
            if (i % 3 == 2)
            {
                putInt(0);
                continue;
            }
            putInt(static_cast<uint32_t>(i + 1));
            putInt(EntryClass);
            putInt(0);
            putInt(1);
        }
        CGridBucket bucket;
        bucket.SetSize(0, 9, 1);
        CObjectRefList list;
        list.SetSize(0, 9, 1);
        const int32_t bucketState = LoadArchived(bucket, bytes);
        const int32_t listState = LoadArchived(list, bytes);
        EXPECT_EQ(bucketState, listState) << c.count;
        EXPECT_EQ(bucket.GetSize(), list.GetSize()) << c.count;
        EXPECT_EQ(bucket.GetGrowBy(), list.GetGrowBy()) << c.count;
        for (int32_t i = 0; i < bucket.GetSize() && i < list.GetSize(); ++i)
        {
            const bool bothNull = bucket[i] == nullptr && list[i] == nullptr;
            EXPECT_TRUE(bothNull || (bucket[i] != nullptr && list[i] != nullptr &&
                                     bucket[i]->GetRefCount() == list[i]->GetRefCount()))
                << c.count << " " << i;
        }
        EXPECT_EQ(SavedBytes(bucket, false).size(), SavedBytes(list, false).size()) << c.count;
        bucket.SetSize(0, -1, 1);
    }
}
