#include "objects/units/UnitAnimation.h"

#include "objects/CParRecord.h"

UnitAnimation ReadUnitAnimation(const CParRecord* record, int32_t number)
{
    UnitAnimation animation;
    if (record == nullptr || number < 0 || number >= UnitAnimationCount)
        return animation;
    animation.first = record->GetInt(2 * number);
    animation.last = record->GetInt(2 * number + 1);
    return animation;
}

int32_t ReadUnitActionFrame(const CParRecord* record, int32_t pose)
{
    if (record == nullptr || pose < 0)
        return 0;
    return record->GetInt(UnitActionFrameBase + pose);
}
