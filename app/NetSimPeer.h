#pragma once

#include <cstdint>

// Two game processes on one machine in lock-step, for tests: TARNHELVE_NETSIM_FD names this process's end of a
// connected socket pair and TARNHELVE_NETSIM_HOST=1 marks the process that hosts the turns. Every game tick both
// processes exchange at the turn boundaries (the host's turns, the peer's packets), blocking until the other side
// answers, so both play the same ticks with the same commands.

// True when the environment asks for a net-sim game.
bool NetSimRequested();
// Starts the mission Levels\NAME.mis as a network game over the socket: two human sides, the local one SIDE (0 or 1),
// the random seeds reset as a network start does and then seeded with SEED. 1 started.
int32_t StartNetSimMission(const char* name, int32_t side, uint32_t seed);
// The turn exchange after a game tick's work (nothing outside a net-sim game); false once the link failed.
bool StepNetSim(uint32_t tick);
