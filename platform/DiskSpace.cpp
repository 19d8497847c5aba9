/*
 * Asks for the free space at a path and climbs to the parent whenever that fails. For "a/b" it
 * tries "a/b", "a" and then "."; absolute paths end at "/". Failure at either end point gives no
 * value.
 */
#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

namespace platform
{

std::optional<uint64_t> GetFreeDiskSpace(const std::string& path)
{
    std::string probe = path.empty() ? std::string(".") : path;
    for (;;)
    {
        struct statvfs info = {};
        // Both factors are widened first, so the product cannot overflow a 32-bit type.
        if (statvfs(probe.c_str(), &info) == 0)
            return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
        // A folder that is about to be made: ask its parent.
        while (probe.size() > 1 && probe.back() == '/')
            probe.pop_back();
        const size_t slash = probe.rfind('/');
        if (slash == std::string::npos)
        {
            if (probe == ".")
                return std::nullopt;
            probe = ".";
        }
        else if (slash == 0)
        {
            if (probe == "/")
                return std::nullopt;
            probe = "/";
        }
        else
            probe.resize(slash);
    }
}

} // namespace platform
