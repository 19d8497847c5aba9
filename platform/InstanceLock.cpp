/*
 * Lets one holder at a time own a name, by an exclusive flock on a file in the lock folder.
 * TryAcquire picks and checks the folder, turns the name into a file name, opens the file and
 * tries the lock without waiting. The descriptor in m_fd is the lock: it is stored only after
 * flock succeeds, and closing it in Release or the destructor gives the lock up.
 */
#include "platform/InstanceLock.h"

#include "platform/Environment.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

InstanceLock::~InstanceLock()
{
    Release();
}

std::string InstanceLock::LockFolder()
{
    if (auto folder = GetEnvironmentValue("TARNHELVE_LOCK_DIR"))
        return *folder;
    if (auto folder = GetEnvironmentValue("XDG_RUNTIME_DIR"))
        return *folder;
    return "/tmp/tarnhelve-" + std::to_string(getuid());
}

InstanceLock::Result InstanceLock::TryAcquire(std::string_view name, std::string& problem)
{
    // A lock held from an earlier call is given up first, so after a failed attempt this object
    // holds nothing, whatever it held before.
    Release();
    problem.clear();
    std::string folder = LockFolder();
    bool shared = !GetEnvironmentValue("TARNHELVE_LOCK_DIR") && !GetEnvironmentValue("XDG_RUNTIME_DIR");
    // A folder that already exists is fine. Only the last part of the path is made, so a missing
    // parent ends here as FolderUnusable.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        problem = "the lock folder " + folder + " cannot be made: " + std::strerror(errno);
        return Result::FolderUnusable;
    }
    // The fallback folder lies in a shared place: it must be our own folder, or another user could hold or
    // redirect the lock.
    struct stat info = {};
    // lstat looks at the entry itself, so a symbolic link fails the folder test even when it
    // points to a folder of this user.
    if (shared && (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()))
    {
        problem = "the lock folder " + folder + " is not a folder of this user";
        return Result::FolderUnusable;
    }
    std::string file(name);
    // A slash would lead into another folder, so it becomes an underscore as control characters
    // do: "a/b" locks "a_b.lock".
    for (char& c : file)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    std::string path = folder + "/" + file + ".lock";
    // O_CLOEXEC keeps the descriptor out of programs started by exec, which would otherwise keep
    // the lock alive after Release.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        problem = "the lock file " + path + " cannot be opened: " + std::strerror(errno);
        return Result::FolderUnusable;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno != EINTR)
        {
            // Kept because close may change errno before it is examined.
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK)
                return Result::HeldByAnother;
            problem = "the lock file " + path + " cannot be locked: " + std::strerror(error);
            return Result::FolderUnusable;
        }
    }
    m_fd = fd;
    return Result::Acquired;
}

bool InstanceLock::Acquire(std::string_view name)
{
    std::string problem;
    return TryAcquire(name, problem) == Result::Acquired;
}

void InstanceLock::Release()
{
    if (m_fd >= 0)
    {
        // The lock file stays in the folder; its presence alone does not mean that the lock is
        // held.
        close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
