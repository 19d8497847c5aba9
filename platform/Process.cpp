/*
 * Starts other programs through posix_spawn and tests whether a path can be executed. Both
 * starters build an ArgumentVector and pass on this process's environment; RunProgram also
 * searches PATH and waits for the child.
 */
#include "platform/Process.h"

#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform
{
namespace
{

// The argument array of a program: its own name first, then the given arguments, then null.
class ArgumentVector
{
public:
    ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
    {
        m_copies.reserve(arguments.size() + 1);
        m_copies.push_back(program);
        m_copies.insert(m_copies.end(), arguments.begin(), arguments.end());
        // Pointers are taken only once all the copies are in place: a string moved by a growing
        // vector may take its characters with it. They stay valid as long as this object lives.
        for (std::string& argument : m_copies)
            m_pointers.push_back(argument.data());
        m_pointers.push_back(nullptr);
    }
    char* const* Get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_copies;
    std::vector<char*> m_pointers;
};

} // namespace

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    ArgumentVector argv(path, arguments);
    pid_t child = 0;
    return posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.Get(), environ) == 0;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    ArgumentVector argv(program, arguments);
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.Get(), environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait while the child is still running, so EINTR means wait again.
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info;
    // Folders can carry the execute permission too, hence the test for a regular file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace platform
