#pragma once

#include <string>
#include <string_view>

namespace platform
{

// Replaces the file at a path by new contents in one step: the bytes go to "<path>.tmp-<pid>" beside it, are
// committed to the disk and the temporary file is renamed over the old one. A failed write (a full disk) leaves
// the old file as it was and removes the temporary file. A new file gets mode 0644, a replaced one keeps its mode.
// Temporary files that dead processes left beside the path are removed first. False with errno set on failure.
bool ReplaceFile(const std::string& path, std::string_view bytes);

// Removes "<path>.tmp-<pid>" files whose process no longer runs (left by a process that was killed mid-write).
void RemoveStaleTemporaryFiles(const std::string& path);

} // namespace platform
