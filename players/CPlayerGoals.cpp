#include "players/CPlayer.h"

namespace
{

// Goal numbers a mission may use; others would grow the table without bound.
constexpr int32_t HighestGoal = 1023;

} // namespace

void CPlayer::RegisterGoal(int32_t goal, const CWStr& text)
{
    if (goal < 0 || goal > HighestGoal)
        return;
    if (m_aGoals.GetSize() <= goal)
        m_aGoals.SetSize(goal + 1, -1, 1);
    m_aGoals[goal].text = text;
    m_currentGoal = goal;
}
