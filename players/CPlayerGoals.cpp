// The mission goals of a side: registered, enabled and given states by the mission scripts, read by the goals
// dialog, announced by the controller that plays the side.
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"

namespace
{

constexpr int32_t MaxGoalState = 2;

bool IsGoalNumber(int32_t goal)
{
    return goal >= 0 && goal <= CPlayer::MaxGoalNumber;
}

} // namespace

CPlayerGoal* CPlayer::GoalAt(int32_t goal)
{
    if (!IsGoalNumber(goal))
        return nullptr;
    if (goal >= m_aGoals.GetSize())
        m_aGoals.SetSize(goal + 1, -1, 1);
    return &m_aGoals[goal];
}

void CPlayer::GoalChanged(int32_t goal, bool announce)
{
    // Only the side a controller plays has its goals shown; a controller that has moved on to another side keeps
    // quiet about this one.
    CLocalPlayer* controller = m_pController;
    if (controller == nullptr || controller->GetPlayer() != this)
        return;
    const CPlayerGoal& entry = m_aGoals[goal];
    InterfaceService().OnGoalChanged(goal, entry.state, entry.enabled);
    if (announce)
        controller->ShowGoalListUpdated();
}

void CPlayer::RegisterGoal(int32_t goal, const CWStr& text)
{
    CPlayerGoal* entry = GoalAt(goal);
    if (entry == nullptr)
        return;
    entry->text = CWStr(text.c_str(), text.GetLength());
    m_currentGoal = goal;
    GoalChanged(goal, false);
}

void CPlayer::EnableGoal(int32_t goal, int32_t enabled)
{
    EnableGoalEx(goal, enabled, 1);
}

int32_t CPlayer::EnableGoalEx(int32_t goal, int32_t enabled, int32_t notify)
{
    CPlayerGoal* entry = GoalAt(goal);
    if (entry == nullptr)
        return notify;
    const bool turnsOn = entry->enabled == 0 && enabled != 0;
    entry->enabled = enabled;
    if (enabled != 0)
        m_currentGoal = goal;
    GoalChanged(goal, turnsOn && notify != 0);
    return notify;
}

void CPlayer::SetGoalState(int32_t goal, int32_t state)
{
    SetGoalStateEx(goal, state, 1);
}

void CPlayer::SetGoalStateEx(int32_t goal, int32_t state, int32_t notify)
{
    if (state < 0 || state > MaxGoalState)
        return;
    CPlayerGoal* entry = GoalAt(goal);
    if (entry == nullptr)
        return;
    entry->state = state;
    m_currentGoal = goal;
    GoalChanged(goal, entry->enabled != 0 && notify != 0);
}

int32_t CPlayer::GetGoalState(int32_t goal)
{
    const CPlayerGoal* entry = GoalAt(goal);
    return entry != nullptr ? entry->state : 0;
}

int32_t CPlayer::IsGoalEnabled(int32_t goal)
{
    const CPlayerGoal* entry = GoalAt(goal);
    return entry != nullptr ? entry->enabled : 0;
}

const CPlayerGoal* CPlayer::GetGoal(int32_t index) const
{
    return index >= 0 && index < m_aGoals.GetSize() ? &m_aGoals[index] : nullptr;
}

void CPlayer::ClearGoals()
{
    m_aGoals.SetSize(0, -1, 1);
    m_currentGoal = -1;
}
