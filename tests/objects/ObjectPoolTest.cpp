/*
 * Drives a pool that hands out fixed-size slots from blocks of 1,024, first through the untyped
 * base and then through class operators built on it. The untyped tests each make their own pool,
 * call Alloc() and Free() on it, and judge the outcome largely by pointer identity, Locate() and
 * the block count. The typed test works on the one pool CObjectPool<Pooled> shares, so it gives
 * back each slot it takes.
 */
#include "objects/CObjectPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{

struct Slot
{
    int32_t block;
    int32_t index;
};

// A failed lookup is recorded but does not end the test. The slot starts at -1, -1 so the caller
// still gets defined values to compare.
Slot Where(const CObjectPoolBase& pool, const void* p)
{
    Slot slot{-1, -1};
    EXPECT_TRUE(pool.Locate(p, slot.block, slot.index));
    return slot;
}

TEST(ObjectPool, NewBlockHandsOutAscendingSlotsAndReusesTheLastFreed)
{
    CObjectPoolBase pool(24, 0);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    void* c = pool.Alloc();
    EXPECT_EQ(Where(pool, a).index, 0);
    EXPECT_EQ(Where(pool, b).index, 1);
    EXPECT_EQ(Where(pool, c).index, 2);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 24);

    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b);
    pool.Free(a);
    pool.Free(c);
    EXPECT_EQ(pool.Alloc(), c); // last in, first out
    EXPECT_EQ(pool.Alloc(), a);
    // Slots 0, 1 and 2 are live again here, so the next one is the first never used: freed slots
    // go out before untouched ones.
    EXPECT_EQ(Where(pool, pool.Alloc()).index, 3);
}

TEST(ObjectPool, ALoweredBlockLimitStopsGrowthAndARaisedOneLetsItGrowAgain)
{
    CObjectPoolBase pool(8, 0);
    void* first = pool.Alloc();
    pool.SetMaxBlocks(pool.GetBlockCount());
    EXPECT_EQ(pool.GetMaxBlocks(), 1);
    std::vector<void*> slots{first};
    // Ends when the limit makes Alloc() answer null. The vector already holds the first slot, so
    // the loop adds 1,023 more to reach one full block.
    while (void* slot = pool.Alloc())
        slots.push_back(slot);
    EXPECT_EQ(slots.size(), static_cast<size_t>(CObjectPoolBase::SlotsPerBlock));
    EXPECT_EQ(pool.GetBlockCount(), 1);
    pool.Free(slots.back()); // a freed slot still serves under the limit
    EXPECT_EQ(pool.Alloc(), slots.back());
    pool.SetMaxBlocks(CObjectPoolBase::MaxBlocks + 5);
    EXPECT_EQ(pool.GetMaxBlocks(), CObjectPoolBase::MaxBlocks);
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 2);
}

TEST(ObjectPool, FirstBlockWithAFreeSlotServesFirst)
{
    CObjectPoolBase pool(8, 0);
    std::vector<void*> slots;
    for (int i = 0; i < CObjectPoolBase::SlotsPerBlock; ++i)
        slots.push_back(pool.Alloc());
    EXPECT_EQ(pool.GetBlockCount(), 1);

    void* second = pool.Alloc(); // the 1,025th live object
    EXPECT_EQ(pool.GetBlockCount(), 2);
    EXPECT_EQ(Where(pool, second).block, 1);
    EXPECT_EQ(Where(pool, second).index, 0);
    EXPECT_EQ(Where(pool, pool.Alloc()).index, 1);

    // Slot 700 lies in block 0. Once freed it is served ahead of the many free slots in block 1,
    // and after that block 0 is full again.
    pool.Free(slots[700]);
    EXPECT_EQ(pool.Alloc(), slots[700]);
    EXPECT_EQ(Where(pool, pool.Alloc()).block, 1);
}

TEST(ObjectPool, ZeroFillClearsReusedSlotsOnlyWhenAsked)
{
    for (uint32_t options : {0u, uint32_t{CObjectPoolBase::ZeroFill}})
    {
        CObjectPoolBase pool(16, options);
        void* p = pool.Alloc();
        std::memset(p, 0xAB, 16);
        pool.Free(p);
        auto* reused = static_cast<uint8_t*>(pool.Alloc());
        ASSERT_EQ(reused, p);
        // Without ZeroFill all 16 old bytes must survive Free() and Alloc(), so the pool may leave
        // no bookkeeping inside a freed slot.
        const uint8_t expected = options ? 0x00 : 0xAB;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(reused[i], expected) << "options " << options << " byte " << i;
    }
}

TEST(ObjectPool, FullPoolAnswersNullAndRecoversWhenSlotsComeBack)
{
    CObjectPoolBase pool(4, 0, 2);
    std::vector<void*> slots;
    for (int i = 0; i < 2 * CObjectPoolBase::SlotsPerBlock; ++i)
        slots.push_back(pool.Alloc());
    EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 2);
    // Entry 1500 lies in the second block (1500 - 1024 = 476), so recovery is not tied to the
    // first one.
    pool.Free(slots[1500]);
    EXPECT_EQ(pool.Alloc(), slots[1500]);
}

TEST(ObjectPool, RefusesPointersThatAreNotItsSlots)
{
    CObjectPoolBase pool(16, 0);
    auto* first = static_cast<uint8_t*>(pool.Alloc());
    int32_t outside = 0;
    pool.Free(&outside);
    pool.Free(first + 4); // inside a slot, not at its start
    pool.Free(first);
    pool.Free(first); // a repeated free cannot push past the stack
    for (int i = 0; i < CObjectPoolBase::SlotsPerBlock; ++i)
        EXPECT_NE(pool.Alloc(), nullptr);
    // Had the valid free been lost, 1,023 slots would remain and the last call above would open a
    // second block.
    EXPECT_EQ(pool.GetBlockCount(), 1);
}

struct Pooled
{
    static constexpr uint32_t PoolOptions = CObjectPoolBase::ZeroFill;
    // Passing the size on lets the pool refuse a request that does not fit its slots. Because the
    // operator is noexcept, a null answer makes the new expression yield null without running the
    // constructor.
    static void* operator new(size_t size) noexcept { return CObjectPool<Pooled>::Alloc(size); }
    static void operator delete(void* slot) { CObjectPool<Pooled>::Free(slot); }

    Pooled() : value(7) {}
    int32_t value;
    int32_t untouched;
};

// Forgets to declare its own operators, so it would be drawn from its base's smaller slots.
struct PooledLarger : Pooled
{
    int32_t more[8] = {};
};

TEST(ObjectPool, TypedPoolBacksTheClassAllocation)
{
    CObjectPoolBase& pool = CObjectPool<Pooled>::Pool();
    Pooled* a = new Pooled;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(a->untouched, 0);
    int32_t block = -1;
    int32_t index = -1;
    EXPECT_TRUE(pool.Locate(a, block, index));
    delete a;
    Pooled* again = new Pooled;
    EXPECT_EQ(again, a);
    delete again;

    // The inherited operator is asked for 40 bytes, against 8 for Pooled, and refuses.
    EXPECT_EQ(new PooledLarger, nullptr);
}

TEST(ObjectPool, LockedPoolServesSeveralThreads)
{
    CObjectPoolBase pool(32, CObjectPoolBase::Locked);
    auto work = [&pool](uint8_t mark)
    {
        std::vector<uint8_t*> mine;
        for (int round = 0; round < 2000; ++round)
        {
            auto* p = static_cast<uint8_t*>(pool.Alloc());
            // A failing ASSERT returns from the lambda and not from the test, so the second thread
            // is still joined.
            ASSERT_NE(p, nullptr);
            std::memset(p, mark, 32);
            mine.push_back(p);
            if (round % 3 == 2)
            {
                for (uint8_t* q : mine)
                {
                    ASSERT_EQ(q[0], mark); // nobody else was handed this slot
                    ASSERT_EQ(q[31], mark);
                    pool.Free(q);
                }
                mine.clear();
            }
        }
        // 2,000 rounds are 666 batches of three and two left over, which are freed here. A thread
        // thus holds at most three slots at a time, and one block is enough for both.
        for (uint8_t* q : mine)
            pool.Free(q);
    };
    std::thread other(work, uint8_t{1});
    work(2);
    other.join();
    EXPECT_LE(pool.GetBlockCount(), 1);
}

} // namespace
