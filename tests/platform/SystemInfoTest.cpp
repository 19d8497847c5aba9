/*
 * Checks that the reported system and program path fit the Linux host the tests run on, and that
 * UTC converts by the TZ variable.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

TEST(SystemInfo, OsAndProgram)
{
    platform::OsInfo os = platform::GetOsInfo();
    EXPECT_EQ(os.systemName, "Linux");
    EXPECT_GT(os.major, 0u);
    EXPECT_EQ(os.release.rfind(std::to_string(os.major) + "." + std::to_string(os.minor), 0), 0u) << os.release;
    std::string program = platform::GetExecutablePath();
    EXPECT_EQ(program.substr(program.rfind('/') + 1), "platform_tests");
}

TEST(SystemInfo, UtcToLocalFollowsTheTimeZone)
{
    setenv("TZ", "XST-3", 1); // three hours east of UTC, no daylight saving
    tzset();
    platform::CivilTime local;
    // 22:30:15 plus three hours passes midnight on 31 December, so day, month and year all carry,
    // giving 01:30:15 on 1 January 2027.
    ASSERT_TRUE(platform::UtcToLocalTime({2026, 12, 31, 22, 30, 15, 0}, local));
    EXPECT_EQ(local.year, 2027);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, 1);
    EXPECT_EQ(local.minute, 30);
    EXPECT_EQ(local.second, 15);
    EXPECT_EQ(local.dayOfWeek, 5); // a Friday
}
