#pragma once

#include <string>

namespace platform
{

// The name of this computer as it appears in the names of log files: TARNHELVE_COMPUTER_NAME when set, else the
// host name.
std::string GetComputerName();

} // namespace platform
