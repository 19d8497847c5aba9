#pragma once

#include <cstdint>

// The collected (deferred blended) triangle list grows in steps of this many entries.
inline constexpr int32_t CollectedRoomStep = 10000;

// Called by the object passes after each object: when fewer than CollectedRoomStep entries of the collected list are
// free, the list grows by that many and its vertex array to three vertices an entry, so that the next object's
// blended triangles find room without growing the list while its mesh is drawn.
void ReserveCollectedRoom();
