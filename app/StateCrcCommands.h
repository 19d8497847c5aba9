#pragma once

#include <cstdint>

// The console entries of the game state checksums: the switch Net.CheckSync and the developers' planted difference
//   Game.Perturb height X Y      raises the terrain height of cell X, Y by one
//   Game.Perturb position X Y    moves the unit nearest to cell X, Y one step (1/256 cell) east
// on this peer only, so that the peers' checksums part. Game.Perturb acts only while TARNHELVE_TEST_RUN=1 is set.
void RegisterStateCrcConsoleEntries();

// The text form of Game.Perturb (1 when it changed something).
int32_t PerturbCommand(const char* text);
