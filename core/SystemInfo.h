#pragma once

#include "core/CStr.h"
#include "core/Version.h"

#include <cstdint>

// The operating system's version record, filled once by InitOsVersion.
struct COsVersion
{
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0; // the third number of the release
    uint32_t platformId = 0;  // kPlatformCurrent once filled: times convert with the zone's own rules
    CStr description;         // "Linux 6.1.0-18-amd64 x86_64"

    static constexpr uint32_t kPlatformCurrent = 2;
};

void InitOsVersion();
const COsVersion& GetOsVersion();

// The product version as text: "major.minor", then ".patch.build" when build is not 0, or ".patch" when only
// patch is not 0 ("0.9", "1.2.3", "1.2.3.4", "1.2.0.4").
CStr FormatProductVersion(const CProductVersion& version);
// The program's own version in that form; answers 1.
int GetProductVersion(CStr& out);

// Flags of SetExecutionState: keep running, keep the machine awake, keep the display on.
enum : uint32_t
{
    kExecutionSystemRequired = 0x00000001,
    kExecutionDisplayRequired = 0x00000002,
    kExecutionContinuous = 0x80000000,
};
// Keeps the display from blanking while the program runs when the flags ask for the display.
void SetExecutionState(uint32_t flags);
