#pragma once

#include <cstdint>

class CGeneric;

namespace aitowers
{

// Whether the unit may be sent to man a tower now: its type lets it man towers, it is not in a tower already, it
// is not on its way into a building (command 14), and it belongs to no platoon or (with takeMembers) to one whose
// script leaves its members to the computer player.
bool IsTowerCandidate(CGeneric& unit, int32_t takeMembers);

} // namespace aitowers
