#pragma once

#include <cstdint>

class CNativeTable;

// The mission natives that adjust the human player's interface and voices, the assistant, the camera and the
// minimap, pace the mission script and pass to the next level.
void BindMissionInterfaceNatives(CNativeTable& table);

// The longest level name GetLevelName hands to a script; a longer one is cut.
inline constexpr uint32_t LevelNameCapacity = 260;
