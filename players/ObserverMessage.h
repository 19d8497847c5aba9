#pragma once

#include <cstdint>

// Side `number` left play to watch: the screen says so with its name, when the game is shown here.
void ShowPlayerBecameObserver(int32_t number);
