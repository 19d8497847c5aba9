#pragma once

#include <cstdint>

// A calendar time as the game's records keep it: eight 16-bit fields; month 1-12, day of the week 0 (Sunday) to 6.
struct CSystemTime
{
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;

    bool operator==(const CSystemTime&) const = default;
};

// Converts a UTC time to the local time zone (with its daylight-saving rule); answers 0 for an invalid time.
int SystemTimeToLocal(const CSystemTime& utc, CSystemTime& local);

// A calendar time (UTC) as a count of 100-nanosecond steps since 1601-01-01 00:00; 0 for a time that is not a date
// of 1601 to 30827.
uint64_t SystemTimeToFileTime(const CSystemTime& time);

// Converts an OLE automation date (days since 1899-12-30 00:00; for dates before it the whole days count back
// while the fraction still counts forward from midnight) to a calendar time, rounded to the second. Answers 0 for
// dates outside 100-01-01 .. 9999-12-31 (and for NaN).
int VariantTimeToSystemTime(double date, CSystemTime& out);
