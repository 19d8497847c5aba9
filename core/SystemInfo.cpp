/*
 * Keeps one record of the operating system, formats version numbers and passes display requests to
 * the platform layer. InitOsVersion must run before GetOsVersion, which otherwise answers zeros
 * and an empty description.
 */
#include "core/SystemInfo.h"

#include "core/Format.h"
#include "platform/SystemInfo.h"

namespace
{

COsVersion g_osVersion;

} // namespace

void InitOsVersion()
{
    platform::OsInfo info = platform::GetOsInfo();
    g_osVersion.majorVersion = info.major;
    g_osVersion.minorVersion = info.minor;
    g_osVersion.buildNumber = info.patch;
    g_osVersion.platformId = COsVersion::kPlatformCurrent;
    std::string text = info.systemName + " " + info.release + " " + info.machine;
    g_osVersion.description = CStr(text.c_str());
}

const COsVersion& GetOsVersion()
{
    return g_osVersion;
}

CStr FormatProductVersion(const CProductVersion& version)
{
    CStr text;
    text.Format("%d.%d", static_cast<int32_t>(version.major), static_cast<int32_t>(version.minor));
    // A nonzero build brings the patch along even when that is 0, so the build stays in fourth
    // place.
    if (version.build != 0)
        text += StrFormat(".%d.%d", static_cast<int32_t>(version.patch), static_cast<int32_t>(version.build));
    else if (version.patch != 0)
        text += StrFormat(".%d", static_cast<int32_t>(version.patch));
    return text;
}

int GetProductVersion(CStr& out)
{
    out = FormatProductVersion(CProductVersion{});
    return 1;
}

void SetExecutionState(uint32_t flags)
{
    // Only the display bit has an effect; the other flags are accepted and ignored.
    if ((flags & kExecutionDisplayRequired) != 0)
        platform::KeepDisplayAwake();
}
