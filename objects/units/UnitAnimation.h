#pragma once

#include <cstdint>

class CParRecord;

// The animation record of a unit type, word by word: first the step timing of its walk (UnitStepTiming below), then
// the first and last frame of animation n at words UnitAnimationBase + 2n and + 2n + 1 for the numbered animations,
// then the action-frame table (one frame per pose or action number).
inline constexpr int32_t UnitTimingWords = 19;
inline constexpr int32_t UnitAnimationBase = UnitTimingWords;
inline constexpr int32_t UnitAnimationCount = 96;
inline constexpr int32_t UnitActionFrameBase = UnitAnimationBase + 2 * UnitAnimationCount;
inline constexpr int32_t UnitCurveFactors = 10;

struct UnitAnimation
{
    int32_t first = 0;
    int32_t last = 0;
};

// The step timing at the head of the record: the base times (the low 8 bits of the first seven words, unsigned) of
// a start off, a pass, a settle and the turns by 32, 64, 96 and 128, then the signed multipliers of straight steps
// along and across the grid and of the ten curves.
struct UnitStepTiming
{
    uint8_t startOff = 0;
    uint8_t pass = 0;
    uint8_t settle = 0;
    uint8_t turn[4] = {};
    int32_t straightFactor = 0;
    int32_t diagonalFactor = 0;
    int32_t curveFactor[UnitCurveFactors] = {};
};

// An animation's frames; 0 and 0 for a number outside the table, beyond a short record or without a record.
UnitAnimation ReadUnitAnimation(const CParRecord* record, int32_t number);
// The action frame of a pose; 0 outside the table or the record.
int32_t ReadUnitActionFrame(const CParRecord* record, int32_t pose);
// The step timing (all 0 beyond the record or without one).
UnitStepTiming ReadUnitStepTiming(const CParRecord* record);
