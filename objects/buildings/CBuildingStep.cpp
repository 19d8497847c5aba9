// The building's per-tick step: the active object's step, the update under way and the kind's own routine.
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"

namespace
{
constexpr int32_t NoticeUpdateComplete = 11;
} // namespace

int32_t CBuilding::Step(int32_t flags)
{
    // The countdowns (selling, self-destruction, collapse) come with the building's end of life.
    if (m_bOn != 0)
    {
        // The door's frame belongs to the doorway: the active step's frame counter must not run it on.
        const uint16_t doorFrame = GetAnimFrame(0);
        if (CActive::Step(flags) == 0)
            return 0;
        if (IsDoorway())
            SetAnimFrame(0, doorFrame);
    }
    else
    {
        if (StepQuiet(flags) == 0)
            return 0;
        SetDisplayFlag(0);
        return 1;
    }
    if (m_nUpdateId != NoUpdate && GetOwner() != nullptr && GetOwner()->AdvanceUpdate(m_nUpdateId) == 0)
    {
        PostNotice(NoticeUpdateComplete, m_ptLoc, this, nullptr);
        m_nUpdateId = NoUpdate;
    }
    // A unit sent out in an earlier step walks on through the doorway.
    const bool leaving = m_nState == DoorLeaving;
    StepKind();
    if (leaving && m_nState == DoorLeaving)
        StepUnitLeaving();
    return 1;
}
