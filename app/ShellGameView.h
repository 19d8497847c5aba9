#pragma once

#include <cstdint>

// The game's views come from the game interface. Until it makes them, the shell makes the one view a game needs to be
// seen: the whole screen, its camera on a world at a cell (yaw 0.6, pitch 0.7, distance 40 within the camera
// settings' limits), the projection told of the game state. Answers the view.
int32_t MakeWholeScreenView(int32_t gameState, int32_t world, int32_t x, int32_t y);

// At every game tick: while a campaign, single or network game runs and nothing else has made a view, makes the
// whole-screen view over the local side's world, its camera over the side's start cell (or its first unit, or the
// world's middle). The view follows the running game: when a new game runs (another local side or world, or the
// game tick went back) and the shell's view is still the only one, the projection is reset and the view made again
// for the new game. 1 when it made the view.
int32_t MakeMissingGameView();
