#pragma once

#include <cstdint>

class CGeneric;

// Operations on single units, for the game's commands and the developers' console.

// Moves a moveable unit at once to the centre of a cell on a level, facing angle; 0 for any other object.
int32_t SetImmediatePosition(CGeneric* unit, int32_t x, int32_t y, int32_t level, int32_t angle, int32_t flag);
