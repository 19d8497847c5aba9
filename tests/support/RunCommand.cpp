/*
 * Runs a command through popen and reads its output to the end before pclose waits for the exit
 * status.
 */
#include "tests/support/RunCommand.h"

#include <cstdio>
#include <sys/wait.h>

namespace testsupport
{

std::string RunCommand(const std::string& command, int& exitCode)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        exitCode = -1;
        return output;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    const int status = pclose(pipe);
    // A shell ended by a signal has no exit code and gives -1.
    exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

} // namespace testsupport
