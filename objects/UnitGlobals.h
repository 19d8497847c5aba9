#pragma once

#include <cstdint>

// What the game module calls of the units and active objects at start-up and per tick. Least forms until those
// subsystems exist: each records its call.

// The units' global tables at start-up (emptied) and at shut-down (freed).
void InitUnitGlobals();
void FreeUnitGlobals();
// The units' per-tick table upkeep.
void UnitTablesTick();
// The disc-row and distance tables of the map objects, once at start-up (objects/CircleTables.h).
void BuildCircleTables();
// The frame renderer's pass counters of the object passes.
void InitObjectPassCounters();
