/*
 * Decodes words of a unit type's record into plain structs, with zeros when there is no record.
 */
#include "objects/units/UnitAnimation.h"

#include "objects/CParRecord.h"

UnitAnimation ReadUnitAnimation(const CParRecord* record, int32_t number)
{
    UnitAnimation animation;
    if (record == nullptr || number < 0 || number >= UnitAnimationCount)
        return animation;
    // Animation 2 has its first frame at word 19 + 4 = 23 and its last at word 24.
    animation.first = record->GetInt(UnitAnimationBase + 2 * number);
    animation.last = record->GetInt(UnitAnimationBase + 2 * number + 1);
    return animation;
}

int32_t ReadUnitActionFrame(const CParRecord* record, int32_t pose)
{
    if (record == nullptr || pose < 0)
        return 0;
    // Pose 3 is word 211 + 3 = 214. No upper limit is tested here, so a pose past the table is
    // left to GetInt.
    return record->GetInt(UnitActionFrameBase + pose);
}

UnitStepTiming ReadUnitStepTiming(const CParRecord* record)
{
    UnitStepTiming timing;
    if (record == nullptr)
        return timing;
    // The cast keeps the low 8 bits: a word of 0x1FF gives 255.
    timing.startOff = static_cast<uint8_t>(record->GetInt(0));
    timing.pass = static_cast<uint8_t>(record->GetInt(1));
    timing.settle = static_cast<uint8_t>(record->GetInt(2));
    for (int32_t i = 0; i < 4; ++i)
        timing.turn[i] = static_cast<uint8_t>(record->GetInt(3 + i));
    timing.straightFactor = record->GetInt(7);
    timing.diagonalFactor = record->GetInt(8);
    for (int32_t i = 0; i < UnitCurveFactors; ++i)
        timing.curveFactor[i] = record->GetInt(9 + i);
    return timing;
}
