#pragma once

#include <cstdint>

class CParRecord;

// The animation record of a unit type, word by word: the first and last frame of animation n at words 2n and
// 2n + 1 for the numbered animations, then the action-frame table (one frame per pose or action number).
inline constexpr int32_t UnitAnimationCount = 96;
inline constexpr int32_t UnitActionFrameBase = 2 * UnitAnimationCount;

struct UnitAnimation
{
    int32_t first = 0;
    int32_t last = 0;
};

// An animation's frames; 0 and 0 for a number outside the table, beyond a short record or without a record.
UnitAnimation ReadUnitAnimation(const CParRecord* record, int32_t number);
// The action frame of a pose; 0 outside the table or the record.
int32_t ReadUnitActionFrame(const CParRecord* record, int32_t pose);
