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
        if (CActive::Step(flags) == 0)
            return 0;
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
    StepKind();
    return 1;
}
