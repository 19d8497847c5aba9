#pragma once

#include "ai/CAIPlayer.h"
#include "core/CStr.h"

#include <cstdint>
#include <vector>

class CPlayer;

// The developer console's commands for the computer players (names in core/ConsoleNames.h, closed to level
// scripts). Each names a player by number; the player is the side of that number in the world of the human
// player's controller (world 0 without a controller).

void RegisterAIConsoleCommands();

// The side of player number n in the world shown; null outside 0..15, for an empty slot or a side without a player
// in that world.
CPlayer* FindPlayerInViewedWorld(int32_t number);

// The handlers.
void AIOnCommand(int32_t number);
void AIOffCommand(int32_t number);
// "N VALUE": exactly two whole numbers; any other text does nothing. Answers the platoons given the command.
int32_t AIPlatoonModeCommand(const char* text);
// AI.Force...: player N's computer player runs the task at its next think step.
template <CAIPlayer::EForcedTask Task>
void AIForceCommand(int32_t number)
{
    CAIPlayer::RequestForcedRun(Task, number);
}
// Writes the status lines to the trace log and the console; answers 1, or 0 when there is no such player.
int32_t AIStatusCommand(int32_t number);
// The status lines of a player's computer player (one line saying there is none when the player does not exist).
std::vector<CStr> DescribeAIPlayer(int32_t number);
