#include "core/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::string g_sinkText;

void RecordingSink(const char* text)
{
    g_sinkText += text;
}

bool AllZero(const void* block, size_t size)
{
    const volatile uint8_t* bytes = static_cast<const volatile uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != 0)
        {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(Memory, FreshBlocksOfEverySizeReadAsZero)
{
    ASSERT_TRUE(ZeroFillingAllocatorLinked());
    for (size_t size : {size_t{1}, size_t{3}, size_t{5}, size_t{7}, size_t{33}, size_t{4095}, size_t{70001}})
    {
        // Dirty a block of the same size first, so that a reused block would show old bytes.
        void* dirty = ::operator new(size);
        std::memset(dirty, 0xAB, size);
        ::operator delete(dirty);

        void* block = ::operator new(size);
        EXPECT_TRUE(AllZero(block, size)) << size;
        ::operator delete(block);

        auto* array = new uint8_t[size];
        EXPECT_TRUE(AllZero(array, size)) << size;
        delete[] array;

        void* aligned = ::operator new (size, std::align_val_t{64});
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
        EXPECT_TRUE(AllZero(aligned, size)) << size;
        ::operator delete (aligned, std::align_val_t{64});
    }
    // Zero bytes still give a valid block.
    void* empty = ::operator new(0);
    EXPECT_NE(empty, nullptr);
    ::operator delete(empty);

    struct Record
    {
        int32_t a;
        char name[13];
        Record() {} // leaves the members alone: they keep the allocator's zeros
    };
    auto* record = new Record;
    EXPECT_EQ(record->a, 0);
    EXPECT_TRUE(AllZero(record->name, sizeof(record->name)));
    delete record;
}

// Blocks given back are handed out again: whichever way a block went back (plain, sized or array delete, or
// another thread's), the blocks the same thread asks for next read as zero over their whole size and hold at least
// the bytes asked, also when a block given back for one size serves a smaller request or a sized delete named less
// than the next request asks.
TEST(Memory, BlocksGivenBackReadAsZeroWhenHandedOutAgain)
{
    enum class Give
    {
        Plain,
        Sized,
        Array
    };
    struct Case
    {
        size_t given;
        size_t asked;
        Give give;
    };
    const Case cases[] = {
        {1, 1, Give::Plain},     {16, 16, Give::Sized},     {17, 32, Give::Array},   {48, 40, Give::Plain},
        {144, 144, Give::Sized}, {160, 129, Give::Array},   {255, 256, Give::Plain}, {256, 241, Give::Sized},
        {257, 257, Give::Plain}, {4000, 3000, Give::Array}, {24, 8, Give::Sized},    {200, 190, Give::Array},
        {40, 64, Give::Sized},   {130, 160, Give::Sized},   {240, 256, Give::Sized}, {300, 250, Give::Sized},
    };
    constexpr int Blocks = 300;
    for (const Case& test : cases)
    {
        void* given[Blocks];
        for (void*& block : given)
        {
            block = test.give == Give::Array ? new uint8_t[test.given] : ::operator new(test.given);
            ASSERT_TRUE(AllZero(block, test.given));
            std::memset(block, 0xCD, test.given);
        }
        for (void* block : given)
        {
            if (test.give == Give::Plain)
                ::operator delete(block);
            else if (test.give == Give::Sized)
                ::operator delete(block, test.given);
            else
                delete[] static_cast<uint8_t*>(block);
        }
        void* asked[Blocks];
        for (void*& block : asked)
        {
            block = ::operator new(test.asked);
            EXPECT_GE(UsableBytes(block), test.asked) << test.given << " -> " << test.asked;
            EXPECT_TRUE(AllZero(block, test.asked)) << test.given << " -> " << test.asked;
            std::memset(block, 0xEF, test.asked);
        }
        for (void* block : asked)
            ::operator delete(block, test.asked);
    }

    // Blocks made on one thread and given back on another, which then ends.
    void* moved[Blocks];
    for (void*& block : moved)
    {
        block = ::operator new(96);
        std::memset(block, 0x5A, 96);
    }
    std::thread other(
        [&moved]
        {
            for (void* block : moved)
                ::operator delete(block);
            void* again = ::operator new(96);
            EXPECT_TRUE(AllZero(again, 96));
            ::operator delete(again);
        });
    other.join();
    for (int i = 0; i < Blocks; ++i)
    {
        void* block = ::operator new(96);
        EXPECT_TRUE(AllZero(block, 96));
        moved[i] = block;
    }
    for (void* block : moved)
        ::operator delete(block);
}

// Installs a recording sink and puts back whatever sink was there (the trace log's), also when the test fails.
class MemorySink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_sinkText.clear();
        m_previous = SetOutOfMemorySink(RecordingSink);
    }
    void TearDown() override { SetOutOfMemorySink(m_previous); }

private:
    TraceSink m_previous = nullptr;
};

// Every form of new counts one block on the thread that asked; other threads' blocks do not count here.
TEST(Memory, AllocationsAreCountedPerThread)
{
    // The blocks pass through volatile pointers: an optimiser may otherwise leave out a new-expression whose block
    // is never used.
    const unsigned long long before = AllocationsOnThisThread();
    int* volatile one = new int(1);
    delete one;
    char* volatile three = new char[3];
    delete[] three;
    void* volatile raw = ::operator new(8, std::nothrow);
    ::operator delete(raw);
    EXPECT_EQ(AllocationsOnThisThread() - before, 3u);
    unsigned long long counted = 0;
    std::thread other(
        [&counted]
        {
            const unsigned long long start = AllocationsOnThisThread();
            for (int i = 0; i < 1000; ++i)
            {
                int* volatile block = new int(i);
                delete block;
            }
            counted = AllocationsOnThisThread() - start;
        });
    other.join();
    EXPECT_EQ(counted, 1000u);
    // Starting the thread may allocate here, its thousand blocks do not count here.
    EXPECT_LT(AllocationsOnThisThread() - before, 100u);
}

TEST_F(MemorySink, OutOfMemoryLineGoesThroughTheSink)
{
    ReportOutOfMemory(12345);
    EXPECT_EQ(g_sinkText, "new error; size: 12345\n");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(MemoryDeathTest, FailedAllocationEndsTheProgramInsteadOfAnsweringNull)
{
    volatile size_t huge = SIZE_MAX / 2;
    EXPECT_DEATH(::operator delete(::operator new(huge)), "new error; size: 9223372036854775807");
    void* none = ::operator new(huge, std::nothrow);
    EXPECT_EQ(none, nullptr);
}
#endif

#if TARNHELVE_KEEPS_FREED_BLOCKS
namespace
{

// Runs `body` on a thread of its own, which starts with empty lists, and waits until that thread has ended.
template <class Body>
void OnEndedThread(Body body)
{
    std::thread(body).join();
}

// `count` blocks of `size` bytes asked on a new thread, in the order they came: each read as zero and came from a
// slab. The thread gives them back and ends, so they wait in the depot.
std::vector<void*> SlabBlocksOfANewThread(size_t size, size_t count)
{
    std::vector<void*> blocks;
    blocks.reserve(count);
    OnEndedThread(
        [&]
        {
            for (size_t i = 0; i < count; ++i)
            {
                void* block = ::operator new(size);
                EXPECT_TRUE(IsSlabBlock(block));
                EXPECT_TRUE(AllZero(block, size));
                blocks.push_back(block);
            }
            for (void* block : blocks)
                ::operator delete(block, size);
        });
    return blocks;
}

std::vector<void*> Sorted(std::vector<void*> blocks)
{
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// Limits the range to what it has mapped, and puts the limit back.
class SlabRangeRunOut
{
public:
    SlabRangeRunOut() : m_before(SetSlabLimitForTests(SlabsMapped())) {}
    ~SlabRangeRunOut() { SetSlabLimitForTests(m_before); }

private:
    size_t m_before;
};

} // namespace

// Small blocks are carved from slabs; larger ones and every block the C library made (also one handed to delete)
// are the C library's: asked for their size, and a larger one given back goes straight back to it.
TEST(MemorySlabs, OnlySmallBlocksAreCarvedAndTheCLibrarysBlocksStayItsOwn)
{
    OnEndedThread(
        []
        {
            // First, while the thread's lists are empty: C code's blocks, handed over through a pointer the
            // compiler cannot follow.
            const size_t sizes[] = {1, 16, 100, 208, 256};
            for (size_t size : sizes)
            {
                void* volatile library = std::malloc(size);
                EXPECT_FALSE(IsSlabBlock(library)) << size;
                const size_t usable = malloc_usable_size(library);
                EXPECT_EQ(UsableBytes(library), usable) << size;
                // A block of the C library given to delete is kept for its usable size and handed out again as
                // such.
                const auto address = reinterpret_cast<uintptr_t>(library);
                ::operator delete(library);
                void* volatile again = ::operator new(usable / 16 * 16);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(again), address) << size;
                EXPECT_FALSE(IsSlabBlock(again)) << size;
                std::free(again);
            }
            for (size_t size : sizes)
            {
                void* block = ::operator new(size);
                EXPECT_TRUE(IsSlabBlock(block)) << size;
                EXPECT_EQ(UsableBytes(block), (size + 15) / 16 * 16) << size;
                ::operator delete(block);
            }
            for (size_t size : {size_t{300}, size_t{4000}, size_t{100000}})
            {
                for (bool sized : {false, true})
                {
                    void* block = ::operator new(size);
                    EXPECT_FALSE(IsSlabBlock(block)) << size;
                    EXPECT_EQ(UsableBytes(block), malloc_usable_size(block)) << size;
                    const size_t inUse = mallinfo2().uordblks;
                    sized ? ::operator delete(block, size) : ::operator delete(block);
                    // Freed: the C library counts it no longer in use (or keeps it in its own per-thread cache, which
                    // hands the same block out again).
                    void* volatile library = nullptr;
                    if (mallinfo2().uordblks + size > inUse)
                        library = std::malloc(size);
                    EXPECT_TRUE(library == nullptr || library == block) << size << (sized ? " sized" : " plain");
                    std::free(library);
                }
            }
        });
}

// A slab block given back, sized, unsized or as an array, serves the next request of its class (the block given
// back last comes first), zero-filled, and never a request of another class.
TEST(MemorySlabs, BlocksGivenBackServeTheirClassAgainZeroFilled)
{
    enum class Give
    {
        Plain,
        Sized,
        Array
    };
    struct Case
    {
        size_t given;
        Give give;
        size_t asked;
        bool same;
    };
    const Case cases[] = {
        {100, Give::Plain, 100, true}, {100, Give::Sized, 97, true},  {256, Give::Array, 241, true},
        {16, Give::Sized, 1, true},    {48, Give::Plain, 32, false},  {48, Give::Sized, 64, false},
        {208, Give::Array, 200, true}, {130, Give::Plain, 144, true}, {256, Give::Sized, 240, false},
    };
    OnEndedThread(
        [&cases]
        {
            for (const Case& test : cases)
            {
                void* block = test.give == Give::Array ? new uint8_t[test.given] : ::operator new(test.given);
                ASSERT_TRUE(IsSlabBlock(block));
                std::memset(block, 0xC3, test.given);
                if (test.give == Give::Plain)
                    ::operator delete(block);
                else if (test.give == Give::Sized)
                    ::operator delete(block, test.given);
                else
                    delete[] static_cast<uint8_t*>(block);
                void* again = ::operator new(test.asked);
                EXPECT_EQ(again == block, test.same) << test.given << " -> " << test.asked;
                EXPECT_TRUE(AllZero(again, test.asked)) << test.given << " -> " << test.asked;
                ::operator delete(again);
            }
        });
}

// What a thread that ended held never reaches the C library: its blocks, given back on it before it ended or on
// another thread after it ended, are handed out again by the next thread that asks for their class, zero-filled.
TEST(MemorySlabs, AnEndedThreadsBlocksAreHandedOutAgainByAnother)
{
    constexpr size_t Size = 208;
    constexpr size_t Count = 600;
    std::vector<void*> made;
    made.reserve(Count);
    OnEndedThread(
        [&made]
        {
            for (size_t i = 0; i < Count; ++i)
            {
                made.push_back(::operator new(Size));
                std::memset(made.back(), 0x77, Size);
            }
            for (size_t i = 0; i < Count / 2; ++i)
                ::operator delete(made[i], Size);
        });
    // The second half is given back on another thread after the first ended.
    OnEndedThread(
        [&made]
        {
            for (size_t i = Count / 2; i < Count; ++i)
                ::operator delete(made[i]);
        });
    EXPECT_EQ(Sorted(SlabBlocksOfANewThread(Size, Count)), Sorted(made));
}

// When one long-lived thread deletes what another makes (a game's objects closed on another thread), the deleter's
// lists fill up to their limit; its further slab blocks go to the depot, and the maker's next requests of their
// class take them again instead of mapping more slabs.
TEST(MemorySlabs, SlabBlocksGivenBackPastTheLimitServeTheThreadThatMakesThem)
{
    constexpr size_t Size = 256;
    constexpr size_t Kept = (size_t{64} << 20) / Size; // what the deleting thread's lists take
    constexpr size_t Past = 300;
    OnEndedThread(
        []
        {
            std::vector<void*> made(Kept + Past);
            for (void*& block : made)
                block = ::operator new(Size);
            std::mutex lock;
            std::condition_variable changed;
            bool given = false;
            bool done = false;
            std::thread deleter(
                [&]
                {
                    for (void* block : made)
                        ::operator delete(block, Size);
                    std::unique_lock<std::mutex> hold(lock);
                    given = true;
                    changed.notify_all();
                    changed.wait(hold, [&] { return done; });
                });
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return given; });
            }
            const size_t mapped = SlabsMapped();
            // The rest of the maker's run of the class comes first (less than a run's blocks), then the depot's.
            std::vector<void*> again((size_t{64} << 10) / Size + Past);
            for (void*& block : again)
            {
                block = ::operator new(Size);
                EXPECT_TRUE(IsSlabBlock(block));
                EXPECT_TRUE(AllZero(block, Size));
            }
            EXPECT_EQ(SlabsMapped(), mapped);
            const std::vector<void*> sorted = Sorted(again);
            for (size_t i = Kept; i < made.size(); ++i)
                EXPECT_TRUE(std::binary_search(sorted.begin(), sorted.end(), made[i])) << i;
            {
                std::lock_guard<std::mutex> hold(lock);
                done = true;
            }
            changed.notify_all();
            deleter.join();
            for (void* block : again)
                ::operator delete(block, Size);
        });
}

// Many short-lived threads (a worker pool's, a test's) share what each leaves: the next one takes the blocks, the
// partly cut runs and the uncut slab rest of the last, instead of each holding up to a slab and a run a class back.
TEST(MemorySlabs, ShortLivedThreadsDoNotEachHoldASlabBack)
{
    constexpr int Threads = 100;
    std::vector<void*> kept;
    kept.reserve(Threads * 16);
    const size_t before = SlabsMapped();
    for (int thread = 0; thread < Threads; ++thread)
    {
        // Half of them give their blocks back, the other half hand them on.
        OnEndedThread(
            [&kept, thread]
            {
                for (size_t size = 16; size <= 256; size += 16)
                {
                    void* block = ::operator new(size);
                    EXPECT_TRUE(AllZero(block, size));
                    thread % 2 == 0 ? ::operator delete(block) : kept.push_back(block);
                }
            });
    }
    EXPECT_LE(SlabsMapped() - before, 2u);
    for (void* block : kept)
        ::operator delete(block);
}

// A thread_local made before the thread's first small block is destroyed after the thread's lists closed: the slab
// blocks it gives back then go to the depot, and the blocks it asks for come from the C library. One made after is
// destroyed while the lists are open.
TEST(MemorySlabs, BlocksGivenBackByTheEndingThreadsLastDestructorsReachTheDepot)
{
    constexpr size_t Size = 176;
    constexpr size_t Count = 40;
    std::vector<void*> seen;
    seen.reserve(2 * Count);
    bool earlyAskedFromLibrary = false;
    OnEndedThread(
        [&]
        {
            struct Early
            {
                std::vector<void*>* seen = nullptr;
                bool* askedFromLibrary = nullptr;
                void* blocks[Count] = {};
                ~Early()
                {
                    for (void* block : blocks)
                    {
                        seen->push_back(block);
                        ::operator delete(block);
                    }
                    void* late = ::operator new(Size);
                    *askedFromLibrary = !IsSlabBlock(late);
                    ::operator delete(late);
                }
            };
            struct Late
            {
                std::vector<void*>* seen = nullptr;
                void* blocks[Count] = {};
                ~Late()
                {
                    for (void* block : blocks)
                    {
                        seen->push_back(block);
                        ::operator delete(block, Size);
                    }
                }
            };
            // Made before any block is asked on this thread, so destroyed after the lists closed.
            thread_local Early early;
            early.seen = &seen;
            early.askedFromLibrary = &earlyAskedFromLibrary;
            for (void*& block : early.blocks)
                block = ::operator new(Size);
            thread_local Late late;
            late.seen = &seen;
            for (void*& block : late.blocks)
                block = ::operator new(Size);
        });
    ASSERT_EQ(seen.size(), 2 * Count);
    EXPECT_TRUE(earlyAskedFromLibrary);
    EXPECT_EQ(Sorted(SlabBlocksOfANewThread(Size, 2 * Count)), Sorted(seen));
}

// Slab blocks given back by static destructors, after main's thread closed its lists, go to the depot instead of
// the C library (which would end the program on a block it never made); the program still ends normally.
TEST(MemorySlabsDeathTest, BlocksGivenBackAfterMainReturnedDoNotReachTheCLibrary)
{
    EXPECT_EXIT(
        {
            struct AtExit
            {
                std::vector<void*> blocks;
                ~AtExit()
                {
                    for (void* block : blocks)
                        ::operator delete(block);
                    void* late = ::operator new(64);
                    const bool fromLibrary = !IsSlabBlock(late);
                    ::operator delete(late);
                    if (!fromLibrary)
                        std::_Exit(3);
                }
            };
            static AtExit atExit;
            for (int i = 0; i < 100; ++i)
                atExit.blocks.push_back(::operator new(16 + i % 8 * 32));
            OnEndedThread(
                []
                {
                    for (int i = 0; i < 100; ++i)
                        atExit.blocks.push_back(::operator new(64));
                });
            for (void* block : atExit.blocks)
                ASSERT_TRUE(IsSlabBlock(block));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// When the range is used up, small blocks come from the C library; every block, carved or not, still goes back where
// it belongs, on the thread that made it or on another.
TEST(MemorySlabs, AUsedUpRangeFallsBackToTheCLibrary)
{
    constexpr size_t Size = 256;
    std::vector<void*> made;
    // Some carved blocks wait in the depot.
    SlabBlocksOfANewThread(Size, 50);
    {
        SlabRangeRunOut runOut;
        // Whatever the depot holds is still handed out first: at most all that was ever mapped.
        const size_t most = SlabsMapped() * (size_t{2} << 20) / Size + 1;
        made.reserve(most + 1);
        OnEndedThread(
            [&]
            {
                void* block = nullptr;
                do
                {
                    block = ::operator new(Size);
                    ASSERT_TRUE(AllZero(block, Size));
                    std::memset(block, 0x3C, Size);
                    made.push_back(block);
                } while (IsSlabBlock(block) && made.size() <= most);
                ASSERT_FALSE(IsSlabBlock(block));
                EXPECT_GE(UsableBytes(block), Size);
                for (int i = 0; i < 10; ++i)
                {
                    made.push_back(::operator new(Size));
                    EXPECT_FALSE(IsSlabBlock(made.back()));
                }
                // The C library's block given back serves the next request again.
                ::operator delete(made.back(), Size);
                void* again = ::operator new(Size);
                EXPECT_EQ(again, made.back());
                EXPECT_TRUE(AllZero(again, Size));
                for (size_t i = 0; i < made.size(); i += 2)
                    ::operator delete(made[i], Size);
            });
        OnEndedThread(
            [&made]
            {
                for (size_t i = 1; i < made.size(); i += 2)
                    ::operator delete(made[i]);
            });
    }
    // The carved ones wait in the depot for the next thread.
    std::vector<void*> carved;
    for (void* block : made)
        if (IsSlabBlock(block))
            carved.push_back(block);
    ASSERT_FALSE(carved.empty());
    const std::vector<void*> again = SlabBlocksOfANewThread(Size, carved.size());
    EXPECT_EQ(Sorted({again.begin(), again.begin() + static_cast<std::ptrdiff_t>(carved.size())}), Sorted(carved));
}

// Threads that start and end at once take from the depot and give back to it together, and pass blocks to each
// other: no block is handed to two owners at once (each keeps its owner's mark), and each reads as zero when handed
// out.
TEST(MemorySlabs, ThreadsTakingFromAndGivingToTheDepotTogetherNeverShareABlock)
{
    constexpr int Threads = 4;
    constexpr int Rounds = 12;
    constexpr int Blocks = 3000;
    std::mutex passedLock;
    std::vector<void*> passed;
    bool allZero = true;
    bool allMarked = true;
    for (int round = 0; round < Rounds; ++round)
    {
        std::vector<std::thread> threads;
        for (int owner = 0; owner < Threads; ++owner)
        {
            threads.emplace_back(
                [&, owner]
                {
                    std::vector<void*> given;
                    {
                        std::lock_guard<std::mutex> hold(passedLock);
                        given.swap(passed);
                    }
                    for (void* block : given)
                        ::operator delete(block);
                    std::vector<std::pair<unsigned char*, size_t>> mine;
                    mine.reserve(Blocks);
                    bool zero = true;
                    for (int i = 0; i < Blocks; ++i)
                    {
                        const size_t size = 16 + static_cast<size_t>((i * 7 + owner) % 15) * 16;
                        auto* block = static_cast<unsigned char*>(::operator new(size));
                        zero = zero && AllZero(block, size);
                        std::memset(block, owner + 1, size);
                        mine.emplace_back(block, size);
                    }
                    bool marked = true;
                    for (auto [block, size] : mine)
                        marked = marked && block[0] == owner + 1 && block[size - 1] == owner + 1;
                    std::vector<void*> toPass;
                    for (size_t i = 0; i < mine.size(); ++i)
                    {
                        if (i % 3 == 0)
                            toPass.push_back(mine[i].first);
                        else
                            ::operator delete(mine[i].first, mine[i].second);
                    }
                    std::lock_guard<std::mutex> hold(passedLock);
                    passed.insert(passed.end(), toPass.begin(), toPass.end());
                    allZero = allZero && zero;
                    allMarked = allMarked && marked;
                });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    for (void* block : passed)
        ::operator delete(block);
    EXPECT_TRUE(allZero);
    EXPECT_TRUE(allMarked);
}
#else
// Builds with sanitizers give every block straight back to the C library, so that a use after free is caught:
// nothing is carved from slabs there.
TEST(MemorySlabs, BuildsWithSanitizersCarveNothing)
{
    for (size_t size : {size_t{1}, size_t{64}, size_t{256}})
    {
        void* block = ::operator new(size);
        EXPECT_FALSE(IsSlabBlock(block));
        ::operator delete(block);
    }
    EXPECT_EQ(SlabsMapped(), 0u);
}
#endif
