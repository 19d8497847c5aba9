#pragma once

#include <cstdint>

class CGeneric;
class CW;

// The nearest cell near a wanted cell where an object may stand, by steps in eight directions: a breadth-first search
// from the wanted cell that queues the neighbours of each cell it rejects in the order right, left, down, up,
// down-right, down-left, up-right, up-left, so ties go to the earlier direction. A moveable unit asks its type
// whether it can stand on the cell; any other object takes a cell with no object on the level whose ground suits
// (level 0: cell types 0 to 4 and 7; above: the level exists there).
//
// The wanted cell must lie in the world's map rectangle; the search steps only into the rectangle shrunk by the
// world's border width, so a search that starts in the border may pass the border cells between it and the inner
// rectangle but never steps outward. 1 with the cell found, 0 for a null object or world, a wanted cell outside the
// map, a level that is not a map level, or no such cell at all.
//
// The scratch state (a bit per cell, a queue with room for every cell of the 256 x 256 grid) is one for the
// process and reused by every call: game-logic thread only, and no search inside another.
int32_t FindFreePlaceNear(CW* world, CGeneric* object, int32_t x, int32_t y, int32_t level, int32_t& outX,
                          int32_t& outY);
