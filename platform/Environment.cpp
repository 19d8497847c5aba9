/*
 * Returns a copy of the value, so later environment changes do not affect what callers hold.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace platform
{

std::optional<std::string> GetEnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

} // namespace platform
