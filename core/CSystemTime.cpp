/*
 * Converts calendar times between OLE dates, 100-nanosecond counts and local time. Two inverse
 * helpers do the calendar arithmetic by turning a day number relative to 1970-01-01 into year,
 * month and day and back, and each conversion shifts its own epoch to that base. Input is checked
 * before any arithmetic, and a rejected time answers 0 with the output parameter left unwritten.
 * The functions share no state.
 */
#include "core/CSystemTime.h"

#include "platform/SystemInfo.h"

#include <cmath>

namespace
{

constexpr int64_t kDaysFrom1899To1970 = 25569;
constexpr double kFirstDate = -657434.0; // 0100-01-01
constexpr double kEndDate = 2958466.0;   // 10000-01-01

bool IsLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int64_t DaysInMonth(int64_t year, int64_t month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 to a date of the proleptic Gregorian calendar.
void CivilFromDays(int64_t days, int64_t& year, int64_t& month, int64_t& day)
{
    // Counts from 0000-03-01, so that a leap day ends its year, in eras of 400 years or 146097
    // days. Day 0 gives z 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and mp 10,
    // hence 1970-01-01.
    int64_t z = days + 719468;
    // Division truncates toward zero; the shift makes it round down for negative z.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // January and February belong to the year that began the previous March, matching
    // CivilFromDays.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool IsValidTime(const CSystemTime& time)
{
    // The month is tested before DaysInMonth uses it as an array index. dayOfWeek is ignored.
    return time.year >= 1601 && time.month >= 1 && time.month <= 12 && time.day >= 1 &&
           time.day <= DaysInMonth(time.year, time.month) && time.hour <= 23 && time.minute <= 59 &&
           time.second <= 59 && time.milliseconds <= 999;
}

} // namespace

uint64_t SystemTimeToFileTime(const CSystemTime& time)
{
    constexpr int64_t DaysFrom1601To1970 = 134774;
    // The upper year keeps the count within a signed 64-bit value.
    if (!IsValidTime(time) || time.year > 30827)
        return 0;
    const int64_t day = DaysFromCivil(time.year, time.month, time.day) + DaysFrom1601To1970;
    const int64_t seconds = ((day * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
    return static_cast<uint64_t>(seconds) * 10000000u + static_cast<uint64_t>(time.milliseconds) * 10000u;
}

int SystemTimeToLocal(const CSystemTime& utc, CSystemTime& local)
{
    if (!IsValidTime(utc))
        return 0;
    platform::CivilTime in;
    in.year = utc.year;
    in.month = utc.month;
    in.day = utc.day;
    in.hour = utc.hour;
    in.minute = utc.minute;
    in.second = utc.second;
    platform::CivilTime out;
    if (!platform::UtcToLocalTime(in, out) || out.year < 0 || out.year > 65535)
        return 0;
    local.year = static_cast<uint16_t>(out.year);
    local.month = static_cast<uint16_t>(out.month);
    local.dayOfWeek = static_cast<uint16_t>(out.dayOfWeek);
    local.day = static_cast<uint16_t>(out.day);
    local.hour = static_cast<uint16_t>(out.hour);
    local.minute = static_cast<uint16_t>(out.minute);
    local.second = static_cast<uint16_t>(out.second);
    // The platform conversion works in whole seconds, so the milliseconds are carried over.
    local.milliseconds = utc.milliseconds;
    return 1;
}

int VariantTimeToSystemTime(double date, CSystemTime& out)
{
    // Written as a negation because comparisons with NaN are false.
    if (!(date >= kFirstDate && date < kEndDate))
        return 0;
    // Truncation keeps the fraction's distance from midnight for negative dates too: -1.25 is day
    // -1 plus 21600 seconds, 1899-12-29 06:00.
    double whole = std::trunc(date);
    auto days = static_cast<int64_t>(whole);
    auto seconds = static_cast<int64_t>(std::llround(std::fabs(date - whole) * 86400.0));
    // Rounding can reach a full day: 1.999999 gives 86400 seconds, which becomes midnight of day
    // 2.
    if (seconds >= 86400)
    {
        seconds -= 86400;
        ++days;
    }
    int64_t unixDays = days - kDaysFrom1899To1970;
    int64_t year = 0, month = 0, day = 0;
    CivilFromDays(unixDays, year, month, day);
    // That carry can push the last moment of 9999-12-31 into year 10000.
    if (year > 9999)
        return 0;
    // Day 0 was a Thursday, hence the 4. The remainder is negative for earlier days: -5 gives -1,
    // corrected to 6, Saturday.
    int64_t weekday = (unixDays + 4) % 7;
    if (weekday < 0)
        weekday += 7;
    out.year = static_cast<uint16_t>(year);
    out.month = static_cast<uint16_t>(month);
    out.dayOfWeek = static_cast<uint16_t>(weekday);
    out.day = static_cast<uint16_t>(day);
    out.hour = static_cast<uint16_t>(seconds / 3600);
    out.minute = static_cast<uint16_t>(seconds / 60 % 60);
    out.second = static_cast<uint16_t>(seconds % 60);
    out.milliseconds = 0;
    return 1;
}
