/*
 * Answers questions about the host system: kernel release, program path and local time. A failed
 * query shows in its result, as default fields, an empty string or false. The request to keep the
 * display on goes through one function pointer, which has to be set before KeepDisplayAwake has an
 * effect.
 */
#include "platform/SystemInfo.h"

#include <climits>
#include <ctime>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Moves text past the digits and stops at the first other character, so the caller can test for a
// dot. No digits give 0. Clamping at every step keeps value within 32 bits, so the 64-bit product
// cannot overflow however long the run is.
uint32_t ReadNumber(const char*& text)
{
    uint64_t value = 0;
    while (*text >= '0' && *text <= '9')
    {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
        ++text;
    }
    return static_cast<uint32_t>(value);
}

} // namespace

OsInfo GetOsInfo()
{
    OsInfo info;
    struct utsname names = {};
    if (uname(&names) != 0)
        return info;
    info.systemName = names.sysname;
    info.release = names.release;
    info.version = names.version;
    info.machine = names.machine;
    // "6.1.0-18-amd64" gives 6, 1 and 0, and the rest stays unread; "6.1-rc2" would leave patch at
    // 0.
    const char* text = names.release;
    info.major = ReadNumber(text);
    if (*text == '.')
    {
        ++text;
        info.minor = ReadNumber(text);
        if (*text == '.')
        {
            ++text;
            info.patch = ReadNumber(text);
        }
    }
    return info;
}

std::string GetExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminator, so the string takes its length from n.
    return std::string(buffer, static_cast<size_t>(n));
}

bool UtcToLocalTime(const CivilTime& utc, CivilTime& local)
{
    struct tm in = {};
    in.tm_year = utc.year - 1900;
    in.tm_mon = utc.month - 1;
    in.tm_mday = utc.day;
    in.tm_hour = utc.hour;
    in.tm_min = utc.minute;
    in.tm_sec = utc.second;
    time_t seconds = timegm(&in);
    // -1 is both timegm's error answer and the true result for 1969-12-31 23:59:59, so that day is
    // let through.
    if (seconds == static_cast<time_t>(-1) && !(utc.year == 1969 && utc.month == 12 && utc.day == 31))
        return false;
    struct tm out = {};
    if (localtime_r(&seconds, &out) == nullptr)
        return false;
    local.year = out.tm_year + 1900;
    local.month = out.tm_mon + 1;
    local.day = out.tm_mday;
    local.hour = out.tm_hour;
    local.minute = out.tm_min;
    local.second = out.tm_sec;
    local.dayOfWeek = out.tm_wday;
    return true;
}

namespace
{

void (*g_keepDisplayAwake)() = nullptr;

} // namespace

void SetKeepDisplayAwakeHandler(void (*handler)())
{
    g_keepDisplayAwake = handler;
}

void KeepDisplayAwake()
{
    if (g_keepDisplayAwake != nullptr)
        g_keepDisplayAwake();
}

} // namespace platform
