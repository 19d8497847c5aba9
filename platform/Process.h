#pragma once

#include <string>
#include <vector>

namespace platform
{

// Starts a program with an argument array (never through a shell) and does not wait for it. The program receives
// its own path as its first argument, then the given ones. False when it could not be started.
bool StartProgram(const std::string& path, const std::vector<std::string>& arguments);

// True when the path names a regular file this process may execute.
bool IsExecutableFile(const std::string& path);

} // namespace platform
