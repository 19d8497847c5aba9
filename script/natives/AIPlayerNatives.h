#pragma once

class CNativeTable;

// Binds the natives of a script's player that tune its computer player (think speeds, minimum harvesters and
// builders, platoon sizes and proportions, the start of attacks, the build range), keep units in production and
// order units and buildings, create platoons, and set the production rules every side has (count limits, units per
// building, producing buildings, recycle refunds, build time, the money rule and the experience of all units).
void BindAIPlayerNatives(CNativeTable& table);
