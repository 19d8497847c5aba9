#pragma once

#include "core/ArrayTypes.h"

#include <cstdint>

class CW;

// Areas of a world: a centre cell, a level (0 surface, 1 tunnels) and a radius in cells. A cell is inside when its
// octagonal distance from the centre (the larger axis difference plus half the smaller, truncated) is at most the
// radius. The object grid is searched block by block (4 x 4 cells), blocks chosen by the same distance in blocks
// against the block radius (the radius / 4, rounded up); only the world's rectangle is looked at. A negative radius
// selects nothing. Game thread only.

// A player mask's bit 15 also takes the passive objects that areas may reach (their type's flag bit 0 clear).
inline constexpr uint16_t AreaPassiveBit = 0x8000;

// Called once for every selected block with the matching objects of its bucket (each held by the list while the
// call runs, possibly none) and the visit's parameter.
using AreaVisitor = void (*)(const CRefArray& objects, uintptr_t param);

// The block radius of a radius in cells.
int32_t AreaBlockRadius(int32_t radius);
// The octagonal distance of a difference.
int64_t OctagonalDistance(int64_t dx, int64_t dy);

// Hands the objects of the mask's players that stand in the area to the visitor, block by block; each object once
// per visit. The collected list is one for the program: a visitor must not start another visit.
void ForEachObjectInArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius,
                         uintptr_t param, AreaVisitor visitor);

// Every alive object of the area takes a hit of all its hit points; a side's own role-playing character is taken off
// the map without one.
void KillObjectsInArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius);
// Every alive object of the area but the role-playing units goes without a hit: it drops what it carries and is
// taken off the map, with no death effects and no notices.
void ClearObjectsInArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius);
// Every alive object of the area loses about the percentages of its present hit points, packed one a byte for damage
// kinds 0, 1 and 2 (0..100 each), whatever its resistance to them; a kind it fully resists takes nothing.
void DamageObjectsInArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius,
                         uint32_t packedPercentages);
void DamageObjectsInAreaByType(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius,
                               int32_t p0, int32_t p1, int32_t p2);

// Takes a side's objects off the current world: with clear they go silently, else they are killed. Nothing without a
// current world, for an index above 15 or without that game player. Its side in the world is taken out of play first
// (announced or not) and its observer flag is cleared; in a role-playing game its one armed trap goes too.
void RemovePlayerFromWorld(int32_t index, int32_t clear, int32_t announce);
