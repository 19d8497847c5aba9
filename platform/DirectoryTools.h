#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// One name found in a folder ("." and ".." are never listed).
struct DirectoryEntry
{
    std::string name;
    bool isDirectory = false; // after following a symbolic link
    bool isSymbolicLink = false;
};

// What the file system knows of one path.
struct PathStatus
{
    bool exists = false;
    bool isDirectory = false;    // after following a symbolic link
    bool isSymbolicLink = false; // the path itself is a link
    uint64_t lastWriteTime = 0;  // 100-nanosecond units since 1601-01-01 (the stored file-time form)
    int64_t size = 0;
};

// Lists a folder's entries, sorted by name so that the order does not depend on the disk. False when the folder
// cannot be read.
bool ListDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries);

// Status of a path; follows a final symbolic link for the type, time and size, and tells whether it was one.
PathStatus GetPathStatus(const std::string& path);

// Converts seconds and nanoseconds since 1970 into 100-nanosecond units since 1601 (0 for times before 1601).
uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds);

bool DeleteFile(const std::string& path);
// Copies a file's bytes; an existing destination is replaced only when overwrite is set.
bool CopyFile(const std::string& from, const std::string& to, bool overwrite);
bool RenameFile(const std::string& from, const std::string& to);
// Creates one folder; true when it exists afterwards (an existing folder counts as success).
bool MakeDirectory(const std::string& path);

// The running program's own file (the link /proc/self/exe), "" when unknown.
std::string GetProgramFilePath();

} // namespace platform
