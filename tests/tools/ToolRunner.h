#pragma once

#include "tests/support/RunCommand.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Runs the built tools from the tests.
namespace toolrunner
{

using testsupport::RunCommand;

inline std::string Tool(const char* name)
{
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + name;
}

inline std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// Runs make-devdata into FOLDER and answers the data path its machine-wide settings name, or "" when it failed.
inline std::string MakeDevelopmentData(const std::filesystem::path& folder)
{
    int status = 0;
    RunCommand(Quote(Tool("make-devdata")) + " " + Quote(folder.string()), status);
    if (status != 0)
        return {};
    std::ifstream settings(folder / "machine-settings.ini");
    std::stringstream text;
    text << settings.rdbuf();
    const std::string all = text.str();
    const size_t start = all.find("sz:");
    if (start == std::string::npos)
        return {};
    return all.substr(start + 3, all.find('\n', start) - start - 3);
}

} // namespace toolrunner
