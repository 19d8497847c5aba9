#pragma once

#include <cstdint>
#include <string>

namespace platform
{

// The operating system as uname reports it; the release's leading numbers split into major, minor and patch.
struct OsInfo
{
    std::string systemName; // "Linux"
    std::string release;    // "6.1.0-18-amd64"
    std::string version;    // the kernel's build text
    std::string machine;    // "x86_64"
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
};

OsInfo GetOsInfo();

// Full path of the running program, empty when it cannot be found.
std::string GetExecutablePath();

// A calendar time; month 1-12, dayOfWeek 0 (Sunday) to 6.
struct CivilTime
{
    int32_t year = 1970;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t dayOfWeek = 4;
};

// Converts a UTC time to the local time zone's time (with its daylight-saving rule); false when out of range.
bool UtcToLocalTime(const CivilTime& utc, CivilTime& local);

// Keeps the display from blanking while the program runs, through the handler the window system's backend installs
// (platform/media); without one it does nothing.
void KeepDisplayAwake();
void SetKeepDisplayAwakeHandler(void (*handler)());

} // namespace platform
