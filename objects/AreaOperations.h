#pragma once

#include <cstdint>

class CGeneric;
class CW;

// Operations on the objects of a disc of the map and on single units, for the game's commands and the developers'
// console.

// The player filter that takes every object, owned or not; any other filter takes the objects whose owner's player
// number has its bit in the filter.
inline constexpr uint32_t EveryObject = 0xFFFFFFFF;

// Kills (hits for all their hit points) or damages (through damage kind 0) the map objects of the world's grid whose
// cell lies within radius cells of (x, y) on the level and that pass the filter. Answers how many were hit.
int32_t KillObjectsInArea(CW* world, uint32_t playerFilter, int32_t x, int32_t y, int32_t level, int32_t radius);
int32_t DamageObjectsInArea(CW* world, uint32_t playerFilter, int32_t x, int32_t y, int32_t level, int32_t radius,
                            int32_t damage);
// Moves a moveable unit at once to the centre of a cell on a level, facing angle; 0 for any other object.
int32_t SetImmediatePosition(CGeneric* unit, int32_t x, int32_t y, int32_t level, int32_t angle, int32_t flag);
