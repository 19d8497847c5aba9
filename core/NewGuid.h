#pragma once

#include "core/CGuid.h"

#include <cstdint>

// A new random GUID (version 4), as the program makes for new files, profiles and games.
CGuid NewGuid();

// Makes NewGuid a repeatable sequence from the seed (tests and tools whose files must come out the same on every
// run); UnseedNewGuid goes back to the system's randomness. The GUIDs stay version 4.
void SeedNewGuid(uint64_t seed);
void UnseedNewGuid();
