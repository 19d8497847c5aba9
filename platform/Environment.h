#pragma once

#include <optional>
#include <string>

namespace platform
{

// Reads an environment variable; empty values count as unset.
std::optional<std::string> GetEnvironmentValue(const char* name);

} // namespace platform
