#pragma once

// Which platoons the computer player's patrols and defence may use, and how they tell a platoon's patrol from its
// other work: the patrol legs carry a mark in the level byte of their second position (the movement code never reads
// that byte), and a base patrol's legs carry the game tick at which it was given as their parameter.
#include "ai/AIRecords.h"

#include <cstdint>

class CAIPlatoon;
class CCommand;

namespace aipatrol
{

inline constexpr uint16_t CommandStop = 5;
inline constexpr uint16_t CommandMoveAndDefend = 9;
inline constexpr uint16_t CommandMoveAndDefendInGroup = 116;
// The marks of a map patrol's legs and of a base patrol's legs.
inline constexpr uint8_t MapPatrolMark = 0xAB;
inline constexpr uint8_t BasePatrolMark = 0xCA;

// The platoon of the list entry, or null when the entry is empty or its platoon has left the game.
CAIPlatoon* LivePlatoon(const CAIPlatoonList& list, int32_t index);
// A platoon the tasks may use at all: it has members and its script has not locked it.
bool IsAvailable(const CAIPlatoon& platoon);
// The platoon keeps no command.
bool IsIdle(const CAIPlatoon& platoon);
// A leg of a map patrol: command 9 or 116 with the map patrol's mark.
bool IsMapPatrolLeg(const CCommand* command);
// A leg of a base patrol: command 9 with the base patrol's mark.
bool IsBasePatrolLeg(const CCommand* command);

} // namespace aipatrol
