#pragma once

// How the computer player's tasks give units and platoons their orders through the general command entry, whose
// record mode (begin, end, execute) lets a whole way be recorded and worked off one command at a time; and the
// numbers of the commands they record.
#include "core/CByte3.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"

#include <cstdint>

class CGeneric;

namespace aicommands
{

inline constexpr uint16_t CommandMoveEx = 8;
inline constexpr uint16_t CommandMoveAndDefend = 9;
inline constexpr uint16_t CommandSmartAttackMode = 23;
inline constexpr uint16_t CommandBeginRecord = 326;
inline constexpr uint16_t CommandEndRecord = 327;
inline constexpr uint16_t CommandExecuteRecord = 328;

// Hands the command over; the task's own reference goes afterwards.
inline void Give(CActive& object, CCommand* command)
{
    object.SetCommand(command, 0, 0, 0);
    command->Release();
}

inline void GivePlain(CActive& object, uint16_t number)
{
    Give(object, new CCommand(number));
}

// A command at the cell (its first position).
inline void GiveAt(CActive& object, uint16_t number, int32_t x, int32_t y, int32_t level)
{
    auto* command = new CCommand(number);
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(level));
    Give(object, command);
}

// A command aimed at an object.
inline void GiveOn(CActive& object, uint16_t number, CGeneric* target)
{
    auto* command = new CCommand(number);
    command->SetTarget(target);
    Give(object, command);
}

// The smart attack mode on (1) or off (0), in the first position's x byte.
inline void GiveSmartAttackMode(CActive& object, uint8_t on)
{
    auto* command = new CCommand(CommandSmartAttackMode);
    command->m_pos1.x = on;
    Give(object, command);
}

} // namespace aicommands
