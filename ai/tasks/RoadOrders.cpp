// The road order of a computer player: road-side buildings that find no site ask for it. It picks a start beside an
// existing road near the current base from which a straight road leaves room for building plots on both sides,
// then lays the road cell by cell with command 343 as long as the side can pay. A finished road becomes a road
// segment of every footprint class, along which the building-site search then looks.
#include "ai/AIPlayerTimers.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "app/state/CGame.h"
#include "core/CTimerTable.h"
#include "objects/CCommand.h"
#include "objects/buildings/RoadBlocks.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr uint16_t CommandLayRoad = 343;
// The road search starts over with these radii.
constexpr int32_t RoadRadiusStart = 10;
constexpr int32_t RoadRadiusStep = 5;
// The cell beside each step of a double road, to the right of the direction of travel.
constexpr int32_t SecondCellDx[4] = {1, 0, -1, 0};
constexpr int32_t SecondCellDy[4] = {0, 1, 0, -1};
// Every side of a plot is looked at for neighbouring buildings.
constexpr uint32_t AllSides = 0xF;

// A cell that can take a road: open ground (types 0 to 3 and 7), not an all-road 2 x 2 block, no barred cell in its
// block and nothing standing on it.
bool CellTakesRoad(int32_t x, int32_t y)
{
    if (!IsCellInside(x, y))
        return false;
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    const uint32_t type = word & CCellLayers::CellTypeMask;
    return (type <= 3 || type == 7) && roadblocks::IsRoadBlock2x2(x, y) == 0 &&
           roadblocks::IsBlock2x2RoadBarred(x, y) == 0 && CellOccupancy(word, 0) != aisite::OccupancyObject;
}

int32_t Chebyshev(int32_t dx, int32_t dy)
{
    return std::max(std::abs(dx), std::abs(dy));
}

// One road cell on level 0 through the side's command 343.
void LayRoadCell(CPlayer& player, int32_t x, int32_t y)
{
    auto* command = new CCommand(CommandLayRoad);
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
    player.SetPlayerCommand1(command);
    command->Release();
}

} // namespace

int32_t CAIPlayer::AddRoadOrder(int32_t priority)
{
    if ((m_dwFeatures & FeatureRoads) == 0)
        return 0;
    for (int32_t i = 0; i < m_aOrders.GetSize(); ++i)
    {
        if (m_aOrders[i].kind != CAIOrder::KindRoad)
            continue;
        RaiseOrderAt(i, priority);
        return 1;
    }
    CAIOrder order;
    order.kind = CAIOrder::KindRoad;
    order.priority = priority;
    order.type = -1;
    order.siteX = -1;
    order.siteY = -1;
    order.siteLevel = -1;
    order.siteDirection = -1;
    order.doubleRoad = (m_dwFeatures & FeatureDoubleRoads) != 0 ? 1 : 0;
    FileOrder(order);
    return 1;
}

int32_t CAIPlayer::ExecuteRoadOrder(CAIOrder& order, int32_t& stop)
{
    stop = 0;
    // A side whose race lays no roads would wait for the money for ever, holding the lower orders back.
    if (m_pPlayer == nullptr || m_pPlayer->CanAffordRoad(0) == 0)
        return 1;
    int32_t baseX = m_nStartX;
    int32_t baseY = m_nStartY;
    if (m_nCurrentSite >= 0 && m_nCurrentSite < m_aBaseSites.GetSize())
    {
        baseX = m_aBaseSites[m_nCurrentSite].x;
        baseY = m_aBaseSites[m_nCurrentSite].y;
    }
    if (order.siteX == -1)
    {
        CTimerScope timing(Timer_AIPlayer_ExecuteRoadOrder);
        CAIRoadStartSearch search;
        search.doubleRoad = order.doubleRoad;
        search.baseX = baseX;
        search.baseY = baseY;
        GetBuildersCell(search.refX, search.refY, search.refLevel);
        search.bestRadius = -1;
        int32_t x = 0;
        int32_t y = 0;
        int32_t level = 0;
        RingSearch(
            baseX, baseY, 0, m_nSearchRadiusDone, m_nSearchRadius,
            [&](int32_t cx, int32_t cy, int32_t cl, int32_t radius, int32_t& lastRadius)
            { return TestRoadStart(cx, cy, cl, radius, lastRadius, search); },
            x, y, level);
        if (search.bestRadius == -1)
        {
            // Each band of rings is tried with a double road (when the side lays them) and then a single one.
            if (order.doubleRoad != 0)
            {
                order.doubleRoad = 0;
                return 0;
            }
            order.doubleRoad = (m_dwFeatures & FeatureDoubleRoads) != 0 ? 1 : 0;
            const int32_t searched = m_nSearchRadius;
            m_nSearchRadiusDone = searched + 1;
            const int32_t limit = std::min(m_nMaxBuildBaseRange, GetRangeLimit());
            if (searched >= limit || searched > INT32_MAX - RoadRadiusStep)
            {
                m_nSearchRadiusDone = 0;
                m_nSearchRadius = RoadRadiusStart;
                ++m_nSearchesExhausted;
                return 1;
            }
            m_nSearchRadius = searched + RoadRadiusStep;
            return 0;
        }
        order.siteX = search.bestX;
        order.siteY = search.bestY;
        order.siteLevel = search.bestLevel;
        order.siteDirection = search.bestDirection;
    }

    const int32_t direction = order.siteDirection & 3;
    const int32_t dx = aisite::DirectionDx[direction];
    const int32_t dy = aisite::DirectionDy[direction];
    const bool twoWide = order.doubleRoad != 0;
    const int32_t length = m_nMaxBuildingWidth * 3 + 1 + (twoWide ? 1 : 0);
    while (order.roadCellsLaid < length)
    {
        const int32_t x = order.siteX + order.roadCellsLaid * dx;
        const int32_t y = order.siteY + order.roadCellsLaid * dy;
        int32_t mask = 0;
        if (CanLayRoadCell(x, y, mask) == 0)
            break;
        if (m_pPlayer->CanAffordRoad(twoWide ? 2 : 1) == 0)
        {
            // The order waits for the money and goes on from this cell.
            stop = 1;
            return 0;
        }
        if (!twoWide)
            LayRoadCell(*m_pPlayer, x, y);
        else
        {
            const int32_t x2 = x + SecondCellDx[direction];
            const int32_t y2 = y + SecondCellDy[direction];
            if (!CellTakesRoad(x2, y2))
                break;
            LayRoadCell(*m_pPlayer, x, y);
            LayRoadCell(*m_pPlayer, x2, y2);
        }
        ++order.roadCellsLaid;
    }

    if (order.roadCellsLaid > 0)
    {
        const CShort3 segment(static_cast<int16_t>(order.siteX), static_cast<int16_t>(order.siteY),
                              static_cast<int16_t>(order.roadCellsLaid));
        for (CAIFootprintClass& footprint : m_aFootprintClasses)
            footprint.roadSegments.Add(segment);
        const int32_t endX = order.siteX + order.roadCellsLaid * dx;
        const int32_t endY = order.siteY + order.roadCellsLaid * dy;
        m_nSearchRadiusDone = std::min({m_nSearchRadiusDone, Chebyshev(order.siteX - baseX, order.siteY - baseY),
                                        Chebyshev(endX - baseX, endY - baseY)});
    }
    return 1;
}

int32_t CAIPlayer::TestRoadLine(int32_t x, int32_t y, int32_t direction, int32_t doubleRoad, int32_t secondCellMode)
{
    if (direction < 0 || direction > 3)
        return 0;
    const int32_t dx = aisite::DirectionDx[direction];
    const int32_t dy = aisite::DirectionDy[direction];
    const bool twoWide = doubleRoad != 0;
    if (twoWide)
    {
        const int32_t x2 = x + SecondCellDx[direction];
        const int32_t y2 = y + SecondCellDy[direction];
        if (secondCellMode == 0)
        {
            int32_t mask = 0;
            if (CanLayRoadCell(x2, y2, mask) == 0 || (mask & (1 << ((direction + 2) & 3))) == 0)
                return 0;
        }
        else if (!CellTakesRoad(x2, y2))
            return 0;
    }
    const int32_t plotLength = m_nMaxBuildingWidth;
    const int32_t plotDepth = m_nMaxBuildingDepth;
    const int32_t t = twoWide ? 1 : 0;
    // The two plots beside a cell c of the line: size and top-left offsets from c.
    const bool alongY = direction == 0 || direction == 2;
    const int32_t width = alongY ? plotDepth : plotLength;
    const int32_t depth = alongY ? plotLength : plotDepth;
    int32_t offsets[2][2] = {};
    switch (direction)
    {
        case 0:
            offsets[0][0] = -plotDepth;
            offsets[0][1] = 1 - plotLength;
            offsets[1][0] = 1 + t;
            offsets[1][1] = 1 - plotLength;
            break;
        case 1:
            offsets[0][0] = 0;
            offsets[0][1] = -plotDepth;
            offsets[1][0] = 0;
            offsets[1][1] = 1 + t;
            break;
        case 2:
            offsets[0][0] = 1;
            offsets[0][1] = 0;
            offsets[1][0] = -(plotDepth + t);
            offsets[1][1] = 0;
            break;
        default:
            offsets[0][0] = 1 - plotLength;
            offsets[0][1] = 1;
            offsets[1][0] = 1 - plotLength;
            offsets[1][1] = -(plotDepth + t);
            break;
    }
    bool found[2] = {false, false};
    int32_t count[2] = {0, 0};
    for (int32_t i = 0; i < 3 * plotLength; ++i)
    {
        const int32_t cx = x + i * dx;
        const int32_t cy = y + i * dy;
        if (!CellTakesRoad(cx, cy))
            return 0;
        if (twoWide && !CellTakesRoad(cx + SecondCellDx[direction], cy + SecondCellDy[direction]))
            return 0;
        for (int32_t side = 0; side < 2; ++side)
        {
            if (found[side])
            {
                ++count[side];
                continue;
            }
            uint32_t ownUnits = 0;
            if (TestPlacementArea(cx + offsets[side][0], cy + offsets[side][1], 0, width, depth, AllSides, -1, 1, 0,
                                  ownUnits) != 0)
            {
                found[side] = true;
                count[side] = 1;
            }
        }
        if (found[0] && found[1] && count[0] >= plotLength && count[1] >= plotLength)
            return 1;
    }
    return found[0] && found[1] ? 1 : 0;
}
