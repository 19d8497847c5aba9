/*
 * Writes new contents to a temporary file, syncs it, then renames it over the target, so a reader
 * of the path finds either the old file or the new one. The pid in the temporary name ties it to
 * its process, which lets a later call spot leftovers. Failures are reported through errno, so
 * cleanup steps save and restore it.
 */
#include "platform/FileReplace.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

bool WriteAllBytes(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // write need not set errno when it returns 0, so a reason is set here for the caller.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void RemoveStaleTemporaryFiles(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "save.dat" is looked for in ".", "/save.dat" in "/" and "a/b/save.dat" in "a/b".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return;
    const int savedErrno = errno;
    while (const dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size())
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (*end != '\0' || pid <= 0 || pid == getpid())
            continue;
        // Signal 0 sends nothing and only tests for the process. Just ESRCH shows that it is gone;
        // EPERM means it runs but may not be signalled.
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlink((folder + "/" + name).c_str());
    }
    closedir(directory);
    errno = savedErrno;
}

bool ReplaceFile(const std::string& path, std::string_view bytes)
{
    RemoveStaleTemporaryFiles(path);
    const std::string temporary = path + ".tmp-" + std::to_string(getpid());
    mode_t mode = 0644;
    struct stat info = {};
    if (stat(path.c_str(), &info) == 0)
        mode = info.st_mode & 07777;
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    bool ok = WriteAllBytes(fd, bytes) && fsync(fd) == 0;
    // Kept at once because close and unlink can overwrite errno; the first failure is the one
    // reported.
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
    {
        unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

} // namespace platform
