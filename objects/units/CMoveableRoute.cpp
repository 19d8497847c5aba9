// Which way a walking unit goes next. This form follows the route word as it stands: it reserves the cell of the
// route head and answers arrival on the destination cell and a stop when the route has run out; it searches no
// routes and resolves no blocked cells.
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"

int32_t CMoveable::NextRouteDirection(int32_t x, int32_t y, int32_t level, int32_t advance, int32_t& minTicks)
{
    minTicks = -1;
    if ((m_dwMoveFlags & MoveAheadReserved) != 0)
        return unitroute::Head(m_route);
    if (advance != 0)
        m_route = unitroute::Consume(m_route);
    const int32_t destLevel = (m_dwDestFlags & DestLevel) != 0 ? 1 : 0;
    const bool atDestination = x == m_destX && y == m_destY && level == destLevel;
    if (unitroute::Count(m_route) == 0)
        return atDestination ? RouteArrived : RouteStop;
    const int32_t head = unitroute::Head(m_route);
    const int32_t aheadX = x + unitwalk::DirectionDx[head];
    const int32_t aheadY = y + unitwalk::DirectionDy[head];
    const bool aheadIsDestination = aheadX == m_destX && aheadY == m_destY && level == destLevel;
    SetCellMark(MarkReserved, aheadX, aheadY, level, 0, aheadIsDestination ? 0 : 1);
    m_dwMoveFlags |= MoveAheadReserved;
    return head;
}
