#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CActive;

// Ticks of game time per second, used by the durations in item descriptions.
inline constexpr int32_t ItemDescriptionTicksPerSecond = 30;

// Describes an equipment type line by line for tooltips and the role-playing screens: a weapon's missile damage,
// its class modifiers, poison and range, and (for a viewer that may carry the weapon) its fight speed; an armour
// item's bonuses and, for a timed item, its duration. Each line after the first (or every line, with
// alwaysSeparate) is preceded by the separator. Type -1 and types of other classes give the empty text.
void BuildItemDescription(int32_t typeId, const CWStr& separator, CWStr& out, int32_t alwaysSeparate, CActive* viewer);
