#pragma once

#include <cstdint>

// Developers' start of a network game without the set-up screens (tests): in an active session every peer that runs
// it starts the mission with the same seed. The players take the mission's first sides in the order of their session
// ids, so every peer agrees on who plays which side; the other sides the mission sets are computer sides. 1 when the
// game started, 0 (with a trace line) otherwise.
int32_t StartNetworkMission(const char* name, uint32_t seed);
