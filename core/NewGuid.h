#pragma once

#include "core/CGuid.h"

// A new random GUID (version 4), as the program makes for new files, profiles and games.
CGuid NewGuid();
