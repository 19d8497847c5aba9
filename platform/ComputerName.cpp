/*
 * Picks the computer's name from the environment, the host name or a fixed fallback.
 */
#include "platform/ComputerName.h"

#include "platform/Environment.h"

#include <climits>
#include <unistd.h>

namespace platform
{

std::string GetComputerName()
{
    if (auto name = GetEnvironmentValue("TARNHELVE_COMPUTER_NAME"))
        return *name;
    char host[HOST_NAME_MAX + 1] = {};
    // The spared last byte keeps a truncated name terminated.
    if (gethostname(host, sizeof(host) - 1) != 0 || host[0] == '\0')
        return "localhost";
    return host;
}

} // namespace platform
