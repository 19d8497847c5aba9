/*
 * Turns one path argument into mounts on the file system. An argument with a '|' is passed on as
 * it stands; otherwise a folder mounts everything below it and anything else is mounted as a
 * single file, which is then looked up to learn whether it was accepted.
 */
#include "tools/support/DataPathMount.h"

#include "core/CSWDFileSystem.h"
#include "platform/DirectoryTools.h"

#include <cstdio>
#include <filesystem>

bool MountDataPath(CSWDFileSystem& fileSystem, const std::string& dataPath)
{
    if (dataPath.find('|') != std::string::npos)
    {
        fileSystem.AddFiles(dataPath.c_str());
        return true;
    }
    std::error_code error;
    std::string path = std::filesystem::absolute(dataPath, error).string();
    // "/data/ui/" becomes "/data/ui", so no doubled separator reaches the pattern or the split
    // below; a lone "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (platform::GetPathStatus(path).isDirectory)
    {
        fileSystem.AddFiles((path + "|>").c_str());
        return true;
    }
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    fileSystem.AddFile(path.substr(0, slash).c_str(), name.c_str());
    CSWDFileInfo info;
    if (fileSystem.Lookup(name.c_str(), info) == nullptr)
    {
        std::fprintf(stderr, "%s is refused\n", dataPath.c_str());
        return false;
    }
    return true;
}
