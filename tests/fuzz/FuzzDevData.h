#pragma once

// The development data for the fuzz programs whose seeds come from it (its missions, saves of its skirmish): written
// once per process by make-devdata from the program's own folder into the process's folder of FuzzLevelFiles.h.
#include "platform/SystemInfo.h"
#include "tests/fuzz/FuzzLevelFiles.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzlevels
{

// The development data's archive folder; empty when make-devdata is not beside the program or fails.
inline std::string DevelopmentData()
{
    const std::filesystem::path tool =
        std::filesystem::path(platform::GetExecutablePath()).parent_path() / "make-devdata";
    const std::string data = std::string(Folder()) + "/devdata";
    const std::string command = "'" + tool.string() + "' '" + data + "' > /dev/null 2>&1";
    std::error_code error;
    if (!std::filesystem::exists(tool, error) || std::system(command.c_str()) != 0)
        return {};
    return data + "/WDFiles";
}

} // namespace fuzzlevels
