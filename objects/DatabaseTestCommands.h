#pragma once

#include <cstdint>

// The developers' database checks: console commands that walk the parameter database and the data folders, create an
// object of every type, check every name for a translation and load every texture, mesh and wave, writing what they
// find to the trace log. The commands with a record name start at that record's category (category 0 for a name the
// database lacks); only a walk from category 0 includes the research table.

// Every object type of categories of types 1 to 6 made into an object of the local player (and released again).
int32_t TestObjects(const char* name);
// Every object type of categories of types 1, 3, 4 and 5 made and placed on a grid over the current world, given to
// the local player (or, `forAll`, to the game's players in turn). Does nothing and answers 0 without a current
// world, or for the local player's form without a local player.
int32_t TestCreateObjects(const char* name, bool forAll);
// Every research entry and object type of types 1, 2, 4 and 6 has a translation of "translate" + its name.
int32_t TestNames(const char* name);
// Every texture, mesh and wave file of the data folders loads.
int32_t TestTextures();
int32_t TestMeshes();
int32_t TestWaves();

// The seven console commands (closed to level scripts).
void RegisterDatabaseTestCommands();
