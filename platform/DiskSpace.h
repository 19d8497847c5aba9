#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform
{

// Bytes an unprivileged user may still write on the file system that holds the path (its nearest existing folder
// when the path does not exist yet); none when it cannot be told.
std::optional<uint64_t> GetFreeDiskSpace(const std::string& path);

} // namespace platform
