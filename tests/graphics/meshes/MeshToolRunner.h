#pragma once

#include "tests/support/RunCommand.h"

#include <cstdlib>
#include <string>

namespace meshtest
{

// Runs the built meshtool with the given argument text; answers what it printed on both streams.
inline std::string RunMeshTool(const std::string& arguments, int& status)
{
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    return testsupport::RunCommand("'" + std::string(bin != nullptr ? bin : ".") + "/meshtool' " + arguments + " 2>&1",
                                   status);
}

} // namespace meshtest
