/*
 * Reads this process's memory counters and processor times from getrusage, the clock and the text
 * files under /proc/self. The parsing of the status text stands apart from the reading of it, so
 * it also works on text from elsewhere. Times from the different sources are all brought to units
 * of 100 ns.
 */
#include "platform/ProcessStats.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace platform
{

namespace
{

constexpr uint64_t HundredNanosecondsPerSecond = 10000000;
// The start time in /proc/self/stat is the 22nd field.
constexpr int StartTimeField = 22;

// The value of a "Name:  123 kB" line in bytes; false when the line is not of that form.
bool ParseKilobyteLine(std::string_view line, std::string_view key, uint64_t& bytes)
{
    // The colon must follow the key at once, so a longer name that merely begins with the key does
    // not match.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
        return false;
    size_t i = key.size() + 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i >= line.size() || line[i] < '0' || line[i] > '9')
        return false;
    uint64_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    {
        if (value > (UINT64_MAX - 9) / 10 / 1024)
            return false;
        value = value * 10 + static_cast<uint64_t>(line[i] - '0');
    }
    // The kernel's kB is 1024 bytes: 1234 gives 1263616.
    bytes = value * 1024;
    return true;
}

uint64_t TimevalUnits(const timeval& t)
{
    // A microsecond is 10 units: 1 s and 500000 us give 15000000.
    return static_cast<uint64_t>(t.tv_sec) * HundredNanosecondsPerSecond + static_cast<uint64_t>(t.tv_usec) * 10;
}

} // namespace

bool ParseProcessStatus(std::string_view text, ProcessMemory& memory)
{
    bool found = false;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // The |= form tries every key on every line, and one hit is enough for success. A counter
        // whose line is absent keeps the value it had before the call.
        found |= ParseKilobyteLine(line, "VmRSS", memory.residentBytes);
        found |= ParseKilobyteLine(line, "VmHWM", memory.peakResidentBytes);
        found |= ParseKilobyteLine(line, "VmSize", memory.virtualBytes);
        found |= ParseKilobyteLine(line, "VmPeak", memory.peakVirtualBytes);
        start = end + 1;
    }
    return found;
}

bool ReadProcessMemory(ProcessMemory& memory)
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        memory.pageFaults = static_cast<uint64_t>(usage.ru_minflt) + static_cast<uint64_t>(usage.ru_majflt);
    std::ifstream file("/proc/self/status");
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    return ParseProcessStatus(text.str(), memory);
}

bool ReadProcessTimes(ProcessTimes& times)
{
    rusage usage{};
    timespec now{};
    // CLOCK_BOOTTIME goes on counting while the machine is suspended, as the start time in the
    // stat file does, so now minus creation is the age of the process.
    if (getrusage(RUSAGE_SELF, &usage) != 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return false;
    std::ifstream file("/proc/self/stat");
    std::string stat;
    if (!file || !std::getline(file, stat))
        return false;
    // The command name in parentheses may hold blanks: the fields are counted from its closing parenthesis (field 2).
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // The text after the parenthesis starts with field 3, so twenty reads leave field 22 in the
    // string.
    for (int i = 3; i <= StartTimeField; ++i)
    {
        if (!(fields >> field))
            return false;
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return false;
    const uint64_t startTicks = std::strtoull(field.c_str(), nullptr, 10);
    // The caller's structure is written only from here on, after every step that can fail.
    times.kernel = TimevalUnits(usage.ru_stime);
    times.user = TimevalUnits(usage.ru_utime);
    // At 100 ticks per second a tick is 100000 units, so a start at tick 250 gives 25000000, which
    // is 2.5 s after the machine's start.
    times.creation = startTicks * (HundredNanosecondsPerSecond / static_cast<uint64_t>(ticksPerSecond));
    times.now =
        static_cast<uint64_t>(now.tv_sec) * HundredNanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec) / 100;
    return true;
}

} // namespace platform
