/*
 * Tests the parsing of memory lines from a Linux process status text, then reads the figures of
 * the running test process itself.
 */
#include "platform/ProcessStats.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ProcessStats, StatusLinesInBytes)
{
    // Field names must match as a whole: VmRSSx comes after VmRSS and must not replace its 8000
    // with 1. The VmData line without a number must not spoil the others.
    const char* const status = "Name:\tplatform_tests\n"
                               "VmPeak:\t  300000 kB\n"
                               "VmSize:\t  250000 kB\n"
                               "VmLck:\t       0 kB\n"
                               "VmHWM:\t    9000 kB\n"
                               "VmRSS:\t    8000 kB\n"
                               "VmRSSx:\t      1 kB\n"
                               "VmData: broken\n";
    platform::ProcessMemory memory;
    ASSERT_TRUE(platform::ParseProcessStatus(status, memory));
    EXPECT_EQ(memory.residentBytes, 8000u * 1024);
    EXPECT_EQ(memory.peakResidentBytes, 9000u * 1024);
    EXPECT_EQ(memory.virtualBytes, 250000u * 1024);
    EXPECT_EQ(memory.peakVirtualBytes, 300000u * 1024);

    // Without any of the four (a kernel thread has no Vm lines) nothing is read; an overflowing number is passed over.
    platform::ProcessMemory none;
    EXPECT_FALSE(platform::ParseProcessStatus("Name:\tkthreadd\nVmRSS:\t99999999999999999999999 kB\n", none));
    EXPECT_EQ(none.residentBytes, 0u);
}

TEST(ProcessStats, ThisProcessHasMemoryAndTime)
{
    platform::ProcessMemory memory;
    ASSERT_TRUE(platform::ReadProcessMemory(memory));
    EXPECT_GT(memory.residentBytes, 0u);
    // The real figures change from run to run, so only relations that hold for any process are
    // tested, such as a peak not lying below the current value.
    EXPECT_GE(memory.peakResidentBytes, memory.residentBytes);
    EXPECT_GE(memory.peakVirtualBytes, memory.virtualBytes);
    EXPECT_GT(memory.pageFaults, 0u);

    platform::ProcessTimes times;
    ASSERT_TRUE(platform::ReadProcessTimes(times));
    EXPECT_GE(times.now, times.creation);
    EXPECT_GT(times.kernel + times.user, 0u);
}
