/*
 * Holds one ration for walkers and one for flyers, each a ring of per-tick counts with a running
 * total. Count checks no limit itself, so a caller has to ask IsSpent first.
 */
#include "objects/units/RouteRations.h"

namespace
{

constexpr int32_t GroundPerTick = 5;
constexpr int32_t GroundPerWindow = 50;
constexpr int32_t FlyerPerTick = 1;
constexpr int32_t FlyerPerWindow = 4;

CSearchRation s_groundRation(GroundPerTick, GroundPerWindow);
CSearchRation s_flyerRation(FlyerPerTick, FlyerPerWindow);

} // namespace

void CSearchRation::Reset(int32_t perTick, int32_t perWindow)
{
    *this = CSearchRation(perTick, perWindow);
}

bool CSearchRation::IsSpent() const
{
    return m_history[m_current] >= m_perTick || m_total >= m_perWindow;
}

void CSearchRation::Count()
{
    ++m_history[m_current];
    ++m_total;
}

void CSearchRation::NextTick()
{
    m_current = (m_current + 1) % WindowTicks;
    // The slot just entered is the oldest of the 20. Its count has to leave m_total before it is
    // zeroed, or the total would stay too high.
    m_total -= m_history[m_current];
    m_history[m_current] = 0;
}

CSearchRation& GroundRouteRation()
{
    return s_groundRation;
}

CSearchRation& FlyerRouteRation()
{
    return s_flyerRation;
}

void ResetRouteRations()
{
    s_groundRation.Reset(GroundPerTick, GroundPerWindow);
    s_flyerRation.Reset(FlyerPerTick, FlyerPerWindow);
}

void StepRouteRations()
{
    s_groundRation.NextTick();
    s_flyerRation.NextTick();
}
