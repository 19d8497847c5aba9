/*
 * Wraps POSIX calls that list, inspect, copy, rename and delete by path. The functions keep no
 * state between calls and signal failure through their results. Listing and status look at a link
 * itself with lstat first and then at its target with stat, so both can tell a link from what it
 * points to.
 */
#include "platform/DirectoryTools.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;

} // namespace

bool ListDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries)
{
    // Cleared before the folder is opened, so a failure leaves no entries from an earlier call.
    entries.clear();
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return false;
    // Stays empty for an empty folder name, so the lookups below are relative to the current
    // directory, the one opened above.
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    while (const dirent* item = readdir(dir))
    {
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        DirectoryEntry entry;
        entry.name = name;
        // The folder's own record of the type saves a status call for plain files and folders.
        if (item->d_type == DT_REG || item->d_type == DT_DIR)
        {
            entry.isDirectory = item->d_type == DT_DIR;
        }
        else
        {
            struct stat linkInfo = {};
            // Links and entries whose type the file system does not record come here. One deleted
            // since it was read is skipped.
            if (lstat((prefix + name).c_str(), &linkInfo) != 0)
                continue;
            entry.isSymbolicLink = S_ISLNK(linkInfo.st_mode);
            struct stat info = linkInfo;
            // A dangling link is still listed; the zeroed status makes it count as no directory.
            if (entry.isSymbolicLink && stat((prefix + name).c_str(), &info) != 0)
                info = {};
            entry.isDirectory = S_ISDIR(info.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    // Compares bytes, not letters of a language: "B" sorts before "a".
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return true;
}

PathStatus GetPathStatus(const std::string& path)
{
    PathStatus status;
    struct stat linkInfo = {};
    if (path.empty() || lstat(path.c_str(), &linkInfo) != 0)
        return status;
    status.isSymbolicLink = S_ISLNK(linkInfo.st_mode);
    struct stat info = linkInfo;
    // Here exists stays false while isSymbolicLink is already true, which is how callers can tell
    // a dangling link from an absent path.
    if (status.isSymbolicLink && stat(path.c_str(), &info) != 0)
        return status; // a dangling link
    status.exists = true;
    status.isDirectory = S_ISDIR(info.st_mode);
    status.size = static_cast<int64_t>(info.st_size);
    status.lastWriteTime = UnixTimeToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    return status;
}

uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds)
{
    const int64_t since1601 = seconds + kSecondsFrom1601To1970;
    if (since1601 < 0)
        return 0;
    // One second is 10000000 units, and nanoseconds below 100 are dropped. The start of 1970 gives
    // 116444736000000000.
    return static_cast<uint64_t>(since1601) * 10000000ULL + static_cast<uint64_t>(nanoseconds / 100);
}

bool DeleteFile(const std::string& path)
{
    struct stat info = {};
    // lstat does not follow links, so a link to a folder passes this test and unlink removes the
    // link, not the folder.
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return unlink(path.c_str()) == 0;
}

bool CopyFile(const std::string& from, const std::string& to, bool overwrite)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info = {};
    // Checked before the destination is opened, so a source that is not a regular file neither
    // creates nor empties it.
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(in);
        return false;
    }
    // O_EXCL makes the existence test and the creation one step: a file that another process
    // creates just before still makes the open fail.
    const int outFlags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    const int out = open(to.c_str(), outFlags, 0644);
    if (out < 0)
    {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // Zero is the end of the file; a negative count is a read error.
            ok = got == 0;
            break;
        }
        ssize_t done = 0;
        while (done < got)
        {
            // A write may take only part of the buffer, so done marks where the next one
            // continues.
            const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
            {
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    close(in);
    // Some file systems report a failed write only at close, so its result counts toward success.
    if (close(out) != 0)
        ok = false;
    return ok;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    // An existing destination file is replaced in one step; a move to another file system fails.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    struct stat info = {};
    // errno must be tested before stat, which may overwrite it. A link to a folder counts as a
    // folder.
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string GetProgramFilePath()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    // readlink adds no terminator, so the string is built from the returned length.
    return std::string(buffer, static_cast<size_t>(length));
}

} // namespace platform
