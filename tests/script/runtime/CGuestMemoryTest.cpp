#include "script/runtime/CGuestMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace guest_memory_test
{

constexpr uint32_t Small = 0x02000000;

TEST(GuestMemory, RegionsAreFirstFitByAddressAndRepeatable)
{
    auto history = [](CGuestMemory& memory)
    {
        std::vector<uint32_t> addresses;
        uint32_t a = memory.AllocateRegion(0x1800, CGuestMemory::ReadExecute);
        uint32_t b = memory.AllocateRegion(0x1000, CGuestMemory::ReadWrite);
        uint32_t c = memory.AllocateRegion(0x3000, CGuestMemory::ReadWrite);
        memory.FreeRegion(b);
        addresses = {a, b, c, memory.AllocateRegion(0x800, CGuestMemory::ReadWrite),
                     memory.AllocateRegion(0x2000, CGuestMemory::ReadWrite)};
        return addresses;
    };
    CGuestMemory first(Small);
    CGuestMemory second(Small);
    std::vector<uint32_t> addresses = history(first);
    EXPECT_EQ(addresses, history(second));
    EXPECT_EQ(addresses[0], guestmap::RegionBase);
    EXPECT_EQ(addresses[1], guestmap::RegionBase + 0x2000); // page-rounded
    EXPECT_EQ(addresses[3], addresses[1]);                   // the freed gap is taken first
    EXPECT_EQ(addresses[4], addresses[2] + 0x3000);          // too big for the gap
    // A region that does not fit the reservation, and freeing what is no region.
    EXPECT_EQ(first.AllocateRegion(Small, CGuestMemory::ReadWrite), 0u);
    EXPECT_FALSE(first.FreeRegion(addresses[0] + 0x1000));
}

TEST(GuestMemory, RightsAreCheckedForEveryPageTouched)
{
    CGuestMemory memory(Small);
    uint32_t code = memory.AllocateRegion(0x1000, CGuestMemory::ReadExecute);
    uint32_t data = memory.AllocateRegion(0x1000, CGuestMemory::ReadWrite);
    ASSERT_EQ(data, code + 0x1000);
    uint32_t value = 0;
    struct Access
    {
        uint32_t address;
        bool read;
        bool write;
    };
    const Access cases[] = {
        {0, false, false},                             // the null page
        {guestmap::NativeTrapAddress(3), false, false}, // the traps
        {guestmap::StackTop - 4, true, true},           // the stack
        {guestmap::StackTop - 2, false, false},          // crossing out of the stack
        {guestmap::StackBase - 4, false, false},         // the guard below it
        {code, true, false},
        {code + 0xFFE, true, false},                    // crossing from code into data: readable, not writable
        {data + 0xFFC, true, true},
        {data + 0xFFE, false, false},                   // crossing out of the data
        {0x80000000, false, false},                     // an object handle
        {0xFFFFFFFE, false, false},                     // wrapping around the top
    };
    for (const Access& access : cases)
    {
        SCOPED_TRACE(access.address);
        EXPECT_EQ(memory.Load32(access.address, value), access.read);
        EXPECT_EQ(memory.Store32(access.address, 0x11223344), access.write);
    }
    // Rights change only inside one region.
    EXPECT_TRUE(memory.SetRights(data + 0x10, 4, CGuestMemory::RightRead));
    EXPECT_FALSE(memory.Store32(data, 1));
    EXPECT_FALSE(memory.SetRights(code + 0x800, 0x1000, CGuestMemory::ReadWrite));
    // The loader writes into code whatever its rights; never into unmapped pages.
    const uint8_t bytes[2] = {0x90, 0xC3};
    EXPECT_TRUE(memory.WriteInitial(code + 0xFFF, bytes, 2));
    EXPECT_FALSE(memory.WriteInitial(data + 0xFFF, bytes, 2));
    // Freeing takes the rights and the bytes.
    ASSERT_TRUE(memory.FreeRegion(data));
    EXPECT_FALSE(memory.Load32(data, value));
    EXPECT_EQ(memory.AllocateRegion(0x1000, CGuestMemory::ReadWrite), data);
    ASSERT_TRUE(memory.Load32(data + 0xFFC, value));
    EXPECT_EQ(value, 0u);
}

TEST(GuestMemory, HeapReusesFreedBlocksFirstFitAndKeepsThemReadable)
{
    CGuestMemory memory(Small);
    uint32_t a = memory.Allocate(10);
    uint32_t b = memory.Allocate(100);
    uint32_t c = memory.Allocate(1);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a % 8, 0u);
    EXPECT_EQ(b, a + 16);
    EXPECT_EQ(c, b + 104);
    EXPECT_EQ(memory.BlockSize(b), 104u);
    ASSERT_TRUE(memory.Store32(b, 0xCAFEF00D));
    ASSERT_TRUE(memory.Free(b));
    EXPECT_FALSE(memory.Free(b));
    EXPECT_FALSE(memory.Free(b + 8));
    // A stale pointer reads the old bytes instead of faulting.
    uint32_t stale = 0;
    ASSERT_TRUE(memory.Load32(b, stale));
    EXPECT_EQ(stale, 0xCAFEF00Du);
    // The first block that fits, by address; reused blocks are zero-filled again.
    uint32_t d = memory.Allocate(40);
    EXPECT_EQ(d, b);
    ASSERT_TRUE(memory.Load32(d, stale));
    EXPECT_EQ(stale, 0u);
    EXPECT_EQ(memory.Allocate(64), b + 40);
    // Freed neighbours merge; a block larger than an arena gets one of its own; no room gives 0.
    ASSERT_TRUE(memory.Free(a));
    ASSERT_TRUE(memory.Free(d));
    EXPECT_EQ(memory.Allocate(50), a);
    uint32_t big = memory.Allocate(3 * CGuestMemory::HeapArenaSize);
    EXPECT_NE(big, 0u);
    EXPECT_EQ(memory.Allocate(Small), 0u);
    // Heap arenas are not regions a caller may free.
    EXPECT_FALSE(memory.FreeRegion(guestmap::RegionBase));
}

TEST(GuestMemory, TextsKeepNullApartFromEmptyAndStopAtTheEnd)
{
    CGuestMemory memory(Small);
    uint32_t data = memory.AllocateRegion(0x20000, CGuestMemory::ReadWrite);
    EXPECT_FALSE(memory.ReadNarrow(0).has_value());
    EXPECT_FALSE(memory.ReadWide(0).has_value());
    ASSERT_TRUE(memory.ReadNarrow(data).has_value());
    EXPECT_EQ(memory.ReadNarrow(data)->GetLength(), 0);
    const char text[] = "Gold";
    memory.Write(data + 0x10, text, sizeof(text));
    EXPECT_STREQ(memory.ReadNarrow(data + 0x10)->c_str(), "Gold");
    const char16_t wide[] = u"Mana";
    memory.Write(data + 0x20, wide, sizeof(wide));
    EXPECT_TRUE(*memory.ReadWide(data + 0x20) == CWStr(u"Mana"));
    // Unterminated at the end of the mapped pages: the readable part.
    const char tail[] = "abc";
    memory.Write(data + 0x20000 - 3, tail, 3);
    EXPECT_STREQ(memory.ReadNarrow(data + 0x20000 - 3)->c_str(), "abc");
    // Unreadable from the start: empty, not null.
    EXPECT_EQ(memory.ReadNarrow(0x80000000)->GetLength(), 0);
    // Never longer than the limit.
    std::vector<char> run(0x18000, 'x');
    memory.Write(data + 0x1000, run.data(), uint32_t(run.size()));
    EXPECT_EQ(uint32_t(memory.ReadNarrow(data + 0x1000)->GetLength()), CGuestMemory::MaxTextLength);
}

// Guest code is data to the host: the reservation is never mapped executable, whatever the guest's rights.
TEST(GuestMemory, TheHostNeverMapsGuestMemoryExecutable)
{
    CGuestMemory memory(Small);
    uint32_t code = memory.AllocateRegion(0x1000, CGuestMemory::ReadExecute);
    ASSERT_NE(code, 0u);
    const auto host = reinterpret_cast<uintptr_t>(memory.Host());
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool found = false;
    while (std::getline(maps, line))
    {
        std::istringstream fields(line);
        std::string range;
        std::string rights;
        fields >> range >> rights;
        uintptr_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        if (end <= host || start >= host + memory.Limit())
            continue;
        found = true;
        EXPECT_EQ(rights.find('x'), std::string::npos) << line;
    }
    EXPECT_TRUE(found);
}

} // namespace guest_memory_test
