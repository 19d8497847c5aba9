#pragma once

#include <string>

namespace testsupport
{

// Runs a shell command line and answers its standard output; exitCode gets the exit code, -1 when the command
// could not be run or did not exit normally.
std::string RunCommand(const std::string& command, int& exitCode);

} // namespace testsupport
