#pragma once

#include <cstdint>

// The fog of the terrain: 0 none, 1 black fog of war, 2 white fog.
enum : int32_t
{
    FogNone = 0,
    FogBlack = 1,
    FogWhite = 2,
};

// The mode set (2 at start).
int32_t& FogModeSetting();
// The mode in effect: white fog acts as black while the level's fog type is "black" or the current view looks
// into the tunnels.
int32_t GetFogMode();
// Sets the mode; a device without vertex fog cannot show white fog and keeps black fog instead.
void SetFogMode(int32_t mode);
