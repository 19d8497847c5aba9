#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs the built tools from the tests.
namespace toolrunner
{

inline std::string Tool(const char* name)
{
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + name;
}

// Runs a command line and answers its standard output; the exit status goes to status.
inline std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        status = -1;
        return output;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    status = pclose(pipe);
    return output;
}

inline std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

} // namespace toolrunner
