#pragma once

// The built-in harvester script: a native module under the unit-script ids of the harvester role for both owner
// kinds (a compiled module of the same id takes precedence). An idle harvester finds a resource cell (from its
// harvest point when it has one), drives there and harvests until it is full or the cell is empty, then drives to
// its destination refinery (the nearest refinery of its side when it has none) and unloads, and begins again.
// Commands 107 to 112 set the harvest point and the destination and send the harvester to either (the settings end
// at once); the move, stop and turn commands work as for other units and the cycle goes on once the harvester stands
// idle again. A change of its equipment (event 11) makes an idle harvester look for work at its next step.
void RegisterHarvesterScripts();
void UnregisterHarvesterScripts();
