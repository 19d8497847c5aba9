#include "core/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <new>
#include <string>
#include <thread>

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
