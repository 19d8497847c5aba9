#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstdint>

// The record of a style set's normal state that lists the style sets of a control's parts (thumbs, bars, tabs,
// scroll bars, lines), by entry.
inline constexpr int32_t PartStyleSetRecord = 2;

// The style set number of entry `index` of that list, or -1 when the set has no such entry.
int32_t PartStyleSetNumber(const CIfStyleSet* set, int32_t index);
// The style set of entry `index`, or null.
CIfStyleSet* PartStyleSet(const CIfStyleSet* set, int32_t index);
// The style set of entry `index`, or the numbered set when the entry is missing.
CIfStyleSet* PartStyleSetOr(const CIfStyleSet* set, int32_t index, int32_t fallbackNumber);
