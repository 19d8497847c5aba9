#include "tools/support/DataPathMount.h"

#include "core/CSWDFileSystem.h"
#include "platform/DirectoryTools.h"

#include <filesystem>

void MountDataPath(CSWDFileSystem& fileSystem, const std::string& dataPath)
{
    if (dataPath.find('|') != std::string::npos)
    {
        fileSystem.AddFiles(dataPath.c_str());
        return;
    }
    std::error_code error;
    std::string path = std::filesystem::absolute(dataPath, error).string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (platform::GetPathStatus(path).isDirectory)
    {
        fileSystem.AddFiles((path + "|>").c_str());
        return;
    }
    const size_t slash = path.rfind('/');
    fileSystem.AddFile(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str());
}
