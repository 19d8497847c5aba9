// Idle platoons of a computer player gather among its buildings, where they stand on building sites and roads. The
// clearing task sends every idle platoon that stands well inside a base out to the edge of that base; at the first
// base it sends them a little way along the ground routes towards the enemies first, so that they wait where
// attacks come from.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/Workers.h"
#include "core/CInt4.h"
#include "core/PtInRect.h"
#include "objects/CActive.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

// The base rectangle: kinds 1 and 2 only, within this radius of the base. A platoon counts as inside when its leader
// stands this far within the rectangle; it is sent this far beyond it.
constexpr int32_t ClearBaseRadius = 15;
constexpr int32_t ClearInnerMargin = 3;
constexpr int32_t ClearOuterMargin = 5;
// The route points looked at for the way out: every third.
constexpr int32_t ClearRouteStep = 3;
// Exit points: not computed yet in this run; the route has none.
constexpr int32_t ClearExitUnknown = -2;
constexpr int32_t ClearNoExit = -1;

// The run's scratch lists, kept for the program and emptied before and after each run: the indices of the ground
// routes in the route table and the index of each one's first path point outside the grown rectangle of base 0.
struct SClearScratch
{
    std::vector<int32_t> groundRoutes;
    std::vector<int32_t> exitPoints;

    void Clear()
    {
        groundRoutes.clear();
        exitPoints.clear();
    }
};

SClearScratch& ClearScratch()
{
    static SClearScratch scratch;
    return scratch;
}

CInt4 Grown(const CInt4& rect, int32_t by)
{
    return CInt4(rect.left - by, rect.top - by, rect.right + by, rect.bottom + by);
}

// Idle as the task sees it: members, not left alone by the computer player, no kept command.
bool IsIdlePlatoon(const CAIPlatoon* platoon)
{
    return platoon != nullptr && platoon->IsLinked() && platoon->GetMemberCount() > 0 &&
           (platoon->GetState() & CAIPlatoon::StateLocked) == 0 && platoon->GetScriptCommand() == nullptr;
}

// The point of the outer rectangle's edge nearest to the cell.
void NearestEdge(const CInt4& outer, int32_t x, int32_t y, int32_t& tx, int32_t& ty)
{
    const int32_t dl = std::abs(x - outer.left);
    const int32_t dr = std::abs(x - outer.right);
    const int32_t dt = std::abs(y - outer.top);
    const int32_t db = std::abs(y - outer.bottom);
    if (std::min(dl, dr) < std::min(dt, db))
    {
        tx = dl < dr ? outer.left : outer.right;
        ty = y;
    }
    else
    {
        tx = x;
        ty = dt < db ? outer.top : outer.bottom;
    }
}

} // namespace

void CAIPlayer::ClearBaseArea()
{
    if ((m_dwTaskSwitches & TaskClearBase) == 0)
        return;
    SClearScratch& scratch = ClearScratch();
    scratch.Clear();
    for (int32_t i = 0; i < m_aRoutes.GetSize(); ++i)
    {
        if (m_aRoutes[i].crossing == 0)
            scratch.groundRoutes.push_back(i);
    }
    scratch.exitPoints.assign(scratch.groundRoutes.size(), ClearExitUnknown);
    const auto routes = static_cast<int32_t>(scratch.groundRoutes.size());
    int32_t routeCounter = 0;

    for (int32_t base = 0; base < m_aBaseSites.GetSize(); ++base)
    {
        CInt4 rect;
        GetBaseRect(rect, 1, ClearBaseRadius, base);
        const CInt4 inner = Grown(rect, -ClearInnerMargin);
        const CInt4 outer = Grown(rect, ClearOuterMargin);

        // Sends the platoon out when its leader stands in the inner rectangle on level 0.
        const auto clear = [&](CAIPlatoon& platoon)
        {
            const CActive* leader = platoon.GetMember(0);
            if (leader == nullptr)
                return;
            const CShort3& at = leader->GetPosition();
            const int32_t x = at.GetCellX();
            const int32_t y = at.GetCellY();
            if (at.GetLevel() != 0 || !PtInRect(inner, x, y))
                return;
            int32_t tx = 0;
            int32_t ty = 0;
            bool alongRoute = false;
            if (base == 0 && routeCounter < 2 * routes)
            {
                const int32_t k = routeCounter % routes;
                const CShort3Array& path = m_aRoutes[scratch.groundRoutes[static_cast<size_t>(k)]].path;
                int32_t& exit = scratch.exitPoints[static_cast<size_t>(k)];
                if (exit == ClearExitUnknown)
                {
                    exit = ClearNoExit;
                    for (int32_t p = 0; p < path.GetSize(); p += ClearRouteStep)
                    {
                        if (!PtInRect(outer, path[p].x, path[p].y))
                        {
                            exit = p;
                            break;
                        }
                    }
                }
                ++routeCounter;
                if (exit >= 0)
                {
                    tx = path[exit].x;
                    ty = path[exit].y;
                    alongRoute = true;
                }
            }
            if (!alongRoute)
                NearestEdge(outer, x, y, tx, ty);
            // Written as bytes: a base near the map's edge must not send its platoons across the map.
            ClampToWorldMap(tx, ty);
            aiworkers::OrderAtCell(&platoon, aiworkers::CommandMoveAndDefend, tx, ty, 0, 0);
        };

        for (int32_t i = 0; i < m_aOffensivePlatoons.GetSize(); ++i)
        {
            CAIPlatoon* platoon = m_aOffensivePlatoons[i].Get();
            if (IsIdlePlatoon(platoon) && platoon->UpdateShieldFlag() == 0)
                clear(*platoon);
        }
        // Of the idle defensive platoons every second one goes; the others stay where they are.
        int32_t idle = 0;
        for (int32_t i = 0; i < m_aDefensivePlatoons.GetSize(); ++i)
        {
            CAIPlatoon* platoon = m_aDefensivePlatoons[i].Get();
            if (IsIdlePlatoon(platoon) && (++idle % 2) == 0)
                clear(*platoon);
        }
    }
    scratch.Clear();
}
