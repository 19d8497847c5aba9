#pragma once

#include <string>
#include <vector>

namespace platform
{

// Starts a program with an argument array (never through a shell) and does not wait for it. The program receives
// its own path as its first argument, then the given ones. False when it could not be started.
bool StartProgram(const std::string& path, const std::vector<std::string>& arguments);

// Runs a program with an argument array (never through a shell; a name without a slash is looked up in PATH) and
// waits for it. Answers its exit code, or -1 when it could not be started or did not exit normally.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// True when the path names a regular file this process may execute.
bool IsExecutableFile(const std::string& path);

} // namespace platform
