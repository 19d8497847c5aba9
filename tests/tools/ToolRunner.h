#pragma once

#include "tests/support/RunCommand.h"

#include <cstdlib>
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

} // namespace toolrunner
