/*
 * Checks version texts, the record of the running system and the conversions between calendar
 * times, local time, OLE dates and file times. Most tests run a table of inputs through one
 * function, and the conversions are also given dates that do not exist. CSystemTime is filled in
 * the order year, month, day of week, day, hour, minute, second, millisecond, so the third number
 * is the weekday, with 0 for Sunday.
 */
#include "core/SystemInfo.h"

#include "core/CSystemTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

TEST(SystemInfo, ProductVersionText)
{
    struct Case
    {
        CProductVersion version;
        const char* text;
    };
    const Case cases[] = {
        {{0, 9, 0, 0}, "0.9"},     {{1, 2, 3, 0}, "1.2.3"},       {{1, 2, 3, 4}, "1.2.3.4"},
        {{1, 2, 0, 4}, "1.2.0.4"}, {{65535, 0, 0, 0}, "65535.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatProductVersion(c.version), c.text);
    CStr own;
    EXPECT_EQ(GetProductVersion(own), 1);
    EXPECT_EQ(own, FormatProductVersion(CProductVersion{}));
}

TEST(SystemInfo, OsVersionRecord)
{
    // Fills the record that GetOsVersion returns, so it comes first.
    InitOsVersion();
    const COsVersion& os = GetOsVersion();
    EXPECT_GT(os.majorVersion, 0u);
    EXPECT_EQ(os.platformId, COsVersion::kPlatformCurrent);
    EXPECT_EQ(os.description.Left(6), "Linux ");
}

TEST(SystemTime, UtcToLocal)
{
    // POSIX counts offsets westward, so +5 means local time is UTC minus 5 hours. The setting
    // stays in force for the rest of the process.
    setenv("TZ", "XST+5", 1); // five hours west of UTC
    tzset();
    CSystemTime local;
    // 01:02:30 on 5 March minus five hours is 20:02:30 on 4 March. The weekday passed in is 0
    // although the 5th is a Tuesday, so it is ignored and computed afresh.
    ASSERT_EQ(SystemTimeToLocal({2024, 3, 0, 5, 1, 2, 30, 250}, local), 1);
    EXPECT_EQ(local, (CSystemTime{2024, 3, 1, 4, 20, 2, 30, 250})); // the evening before, a Monday
    EXPECT_EQ(SystemTimeToLocal({2023, 2, 0, 29, 0, 0, 0, 0}, local), 0);
    EXPECT_EQ(SystemTimeToLocal({2024, 13, 0, 1, 0, 0, 0, 0}, local), 0);
    EXPECT_EQ(SystemTimeToLocal({2024, 1, 0, 1, 24, 0, 0, 0}, local), 0);
}

TEST(SystemTime, OleDates)
{
    struct Case
    {
        double date;
        CSystemTime expected; // year, month, day of week, day, hour, minute, second
    };
    const Case cases[] = {
        {0.0, {1899, 12, 6, 30, 0, 0, 0, 0}},
        {1.5, {1899, 12, 0, 31, 12, 0, 0, 0}},
        {-1.25, {1899, 12, 5, 29, 6, 0, 0, 0}}, // the day counts back, the time forward
        {-0.5, {1899, 12, 6, 30, 12, 0, 0, 0}},
        {36526.0, {2000, 1, 6, 1, 0, 0, 0, 0}},
        {36585.75, {2000, 2, 2, 29, 18, 0, 0, 0}},
        {45000.999999, {2023, 3, 4, 16, 0, 0, 0, 0}}, // rounds up into the next day
        {-657434.0, {100, 1, 5, 1, 0, 0, 0, 0}},
        {2958465.0, {9999, 12, 5, 31, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        CSystemTime time;
        ASSERT_EQ(VariantTimeToSystemTime(c.date, time), 1) << c.date;
        EXPECT_EQ(time, c.expected) << c.date;
    }
    CSystemTime time;
    EXPECT_EQ(VariantTimeToSystemTime(-657435.0, time), 0);
    EXPECT_EQ(VariantTimeToSystemTime(2958466.0, time), 0);
    EXPECT_EQ(VariantTimeToSystemTime(2958465.9999999, time), 0); // would round into the year 10000
    // NaN compares false with both limits, so a test for "too small or too large" alone would let
    // it pass.
    EXPECT_EQ(VariantTimeToSystemTime(std::numeric_limits<double>::quiet_NaN(), time), 0);
}

TEST(SystemInfo, CalendarTimesCountTenthsOfMicrosecondsFrom1601AndNonDatesAreZero)
{
    const struct
    {
        CSystemTime time;
        uint64_t ticks;
    } cases[] = {
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000u},
        {{2024, 2, 4, 29, 23, 59, 59, 999}, 133537247999990000u},
        {{2023, 2, 0, 29, 0, 0, 0, 0}, 0u}, // no leap year
        {{2024, 13, 0, 1, 0, 0, 0, 0}, 0u},
        {{1600, 12, 0, 31, 23, 0, 0, 0}, 0u},
        {{2024, 1, 0, 1, 24, 0, 0, 0}, 0u},
        {{}, 0u},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SystemTimeToFileTime(c.time), c.ticks) << c.time.year << "-" << c.time.month << "-" << c.time.day;
    }
}
