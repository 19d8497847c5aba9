#pragma once

#include <cstdint>

// The level designers' goal commands on the side played here: "Goals.Add TEXT" and "Goals.SetState GOAL STATE"
// (closed to level scripts).
void RegisterGoalConsoleCommands();
// "Goals.Add": the text, converted to wide text with each backslash-n a line feed, becomes the goal after the last
// one of the local controller's player, enabled. 1 when added; 0, with nothing added, without a controller or
// player, or (said on the console) when the player has the most goals a table holds.
int32_t AddGoalCommand(const char* text);
// "Goals.SetState": two numbers, the goal and its state, set on the local controller's player; fewer do nothing. A
// controller without a player is a script report. 1 when the state was handed to the player.
int32_t SetGoalStateCommand(const char* text);
