#pragma once

// Files a test writes under its temporary folder's data root and lists in its file system, by the game's own name
// (with backslashes).
#include "core/CSWDFileSystem.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{

// Writes the bytes as `name` under the data root of `dir`, folders and all, and adds the file to `fs`.
inline void AddDataFile(const TempDir& dir, CSWDFileSystem& fs, const std::string& name,
                        const std::vector<unsigned char>& bytes)
{
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::filesystem::path path = dir.Path() / "data" / slashed;
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path.string(), bytes);
    fs.AddFile((dir.Path() / "data").string().c_str(), name.c_str());
}

} // namespace testsupport
