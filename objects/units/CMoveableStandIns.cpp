// The least forms of the movement, posture, ability, idle and entry steps that the state machine and the
// order operations call. Each is replaced by the full step when that is built; until then a unit sets its
// flags, stands where it is and ends each activity at once.
#include "objects/units/CMoveable.h"

void CMoveable::ResumeRegeneration()
{
    InitRegenFlag();
}

int32_t CMoveable::MayEnterForService(CGeneric*)
{
    return 0;
}

int32_t CMoveable::GetFlyingEntryPosition(CGeneric*, CShort3&)
{
    return 0;
}
