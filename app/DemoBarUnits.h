#pragma once

#include "app/DemoObjects.h"

#include <cstdint>

class CW;

// The status bars of the demo scene: a second side (its player number 1) and, each showing its bars by one rule of
// its type's display flags, a selected soldier of the local side, a soldier of the local side hit a moment ago (level
// 7, in group 12), a soldier of the second side, whose type shows its bars to its enemies, and a selected hall of the
// local side with a soldier on its tower. The soldiers take "Demo\Soldier" and the hall "Demo\Hall" from meshFor.
// Answers how many objects went into the world's grid.
int32_t AddDemoBarUnits(CW& world, DemoMeshSource meshFor);
