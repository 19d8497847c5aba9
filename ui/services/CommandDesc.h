#pragma once

#include <cstdint>

// How a command is issued and which fields of its command record carry its argument. One table for every command
// number that has a description: the interface reads the pick mode and cursor, units and platoons the argument kind.
struct CommandDesc
{
    uint32_t command = 0;
    // 0: issued at once; 1 to 6: the game view first enters the pick state of that number.
    uint8_t mode = 0;
    // Map levels a picked target may lie on: bit 0 the surface, bit 1 the tunnels.
    uint8_t levels = 3;
    // 0 to 14: which command fields carry the argument.
    uint8_t argumentKind = 7;
    // The pick cursor kept while the target is picked; 0 without a pick.
    uint32_t cursor = 0;
    // Placement kind handed to the placement controller in pick state 3.
    uint8_t placement = 0;
};

namespace CommandDescTable
{
// Number of commands with a description.
inline constexpr int32_t Count = 309;

// The descriptions in ascending order of command number.
const CommandDesc* Begin();
const CommandDesc* End();
} // namespace CommandDescTable

// The index of a command number's description in the table (ascending command numbers), or -1 when it has none.
int32_t FindCommandDescIndex(int32_t command);
// The description of a command number, or null when the number has none.
const CommandDesc* FindCommandDesc(int32_t command);
