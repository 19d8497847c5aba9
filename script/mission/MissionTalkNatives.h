#pragma once

class CNativeTable;

// Binds the talk natives of the mission class: the talk definition on the human player's controller with its
// recorded text, the saved talk scenes with their screenshots, and CastToUnit.
void BindMissionTalkNatives(CNativeTable& table);
