// The bridge planner of the computer player: when its main enemy lies across water, or only behind a ground detour
// more than twice as long as the way across, it looks along its crossing route to the enemy for a stretch of water
// at most 20 route cells long and plans a bridge of at most 20 pieces there, straight across from a start cell
// beside the near bank or winding towards the far bank, and files it as one bridge order. Missing pieces of the
// crossings it built before come first.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Bridges.h"
#include "ai/tasks/SiteSearch.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace
{

// The longest stretch of route cells bridged, from the near bank to the far bank.
constexpr int32_t PlannerLongestStretch = 20;
// The straight attempts and the ring ranges they search: the first from 0 to 5, each next one six rings further.
constexpr int32_t PlannerAttempts = 4;
constexpr int32_t PlannerRingSpan = 5;
// Builders and the defender go this many route cells before the near bank.
constexpr int32_t PlannerBankBack = 2;

// The planner's lists, kept for the process and emptied at each use: the start cells found (x, y, edge bits) and
// the chain of the bridge being planned (x, y, level).
CShort3Array& PlannerCandidates()
{
    static CShort3Array candidates;
    return candidates;
}

CShort3Array& PlannerChain()
{
    static CShort3Array chain;
    return chain;
}

void EmptyPlannerLists()
{
    PlannerCandidates().SetSize(0, -1, 1);
    PlannerChain().SetSize(0, -1, 1);
}

bool IsWaterRouteCell(const CShort3& cell)
{
    if (cell.z != 0 || !IsCellInside(cell.x, cell.y))
        return false;
    const uint32_t type = CellLayers().cellWord[CellIndex(cell.x, cell.y)] & CCellLayers::CellTypeMask;
    return type == 8 || type == 9 || type == 10;
}

// The land cell beyond the first edge of the bits that lies on land, for a piece with the rectangle at (x, y);
// false without edge bits.
bool LandCellBeyond(const CInt4& rect, int32_t x, int32_t y, int32_t edges, int32_t& landX, int32_t& landY)
{
    if ((edges & aibridge::EdgeTop) != 0)
    {
        landX = x;
        landY = rect.top - 1;
    }
    else if ((edges & aibridge::EdgeBottom) != 0)
    {
        landX = x;
        landY = rect.bottom;
    }
    else if ((edges & aibridge::EdgeLeft) != 0)
    {
        landX = rect.left - 1;
        landY = y;
    }
    else if ((edges & aibridge::EdgeRight) != 0)
    {
        landX = rect.right;
        landY = y;
    }
    else
        return false;
    return true;
}

// The first edge bit's index: 0 top, 1 bottom, 2 left, 3 right (-1 for none).
int32_t FirstEdge(int32_t edges)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        if ((edges & (1 << i)) != 0)
            return i;
    }
    return -1;
}

// A straight bridge from a start cell whose first land edge is the row's: the step away from the land and the two
// side steps (in piece widths W and heights H), each with the edge mask it is tested with.
struct SStraightRow
{
    int32_t stepW, stepH, mask;
    int32_t side1W, side1H, side1Mask;
    int32_t side2W, side2H, side2Mask;
};
constexpr std::array<SStraightRow, 4> StraightRows = {{
    {0, 1, 1, 1, 0, 4, -1, 0, 8},
    {0, -1, 2, -1, 0, 8, 1, 0, 4},
    {1, 0, 4, 0, -1, 2, 0, 1, 1},
    {-1, 0, 8, 0, 1, 1, 0, -1, 2},
}};

// A winding bridge grows in a direction (0 down, 1 up, 2 right, 3 left); from each it may turn either way or go on.
struct SWindingOption
{
    int32_t w, h, next;
};
constexpr std::array<std::array<SWindingOption, 3>, 4> WindingOptions = {{
    {{{-1, 0, 3}, {1, 0, 2}, {0, 1, 0}}},
    {{{-1, 0, 3}, {1, 0, 2}, {0, -1, 1}}},
    {{{0, 1, 0}, {0, -1, 1}, {1, 0, 2}}},
    {{{0, 1, 0}, {0, -1, 1}, {-1, 0, 3}}},
}};

class CBridgePlanning
{
public:
    CBridgePlanning(CAIPlayer& ai, const CShort3& nearBank, const CShort3& farBank)
        : m_ai(ai), m_near(nearBank), m_far(farBank), m_width(ai.m_rcBridgePiece.right - ai.m_rcBridgePiece.left),
          m_height(ai.m_rcBridgePiece.bottom - ai.m_rcBridgePiece.top)
    {
    }

    // Plans the bridge into the chain: straight attempts first, then a winding one from each start cell found.
    bool Plan()
    {
        EmptyPlannerLists();
        return PlanStraight() || PlanWinding();
    }

private:
    int32_t Test(int32_t x, int32_t y, int32_t mask)
    {
        int32_t blocked = 0;
        m_edges = 0;
        return m_ai.TestBridgePiece(x, y, 0, m_ai.m_rcMap, mask, blocked, m_edges);
    }
    void Append(int32_t x, int32_t y)
    {
        PlannerChain().Add(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), 0));
    }
    bool ReachableFrom(const CShort3& from, int32_t x, int32_t y) const
    {
        return route::IsReachable(aibridge::GroundLayer, 1, from.x, from.y, from.z, x, y, 0) != 0;
    }
    // The bridge may end at the cell: the land beyond its edge leads on to the far bank, and its first cell has
    // not been lost too often.
    bool EndCheck(const CShort3& cell, int32_t edges) const
    {
        int32_t landX = 0;
        int32_t landY = 0;
        if (!LandCellBeyond(m_ai.GetPieceRect(cell.x, cell.y), cell.x, cell.y, edges, landX, landY) ||
            !ReachableFrom(m_far, landX, landY))
            return false;
        return CountRememberedLosses(PlannerChain()[0], m_ai.m_aBridgeLossMemory) < aibridge::TooManyLosses;
    }
    const CShort3& Last() const { return PlannerChain()[PlannerChain().GetSize() - 1]; }

    bool PlanStraight()
    {
        int32_t first = 0;
        int32_t last = PlannerRingSpan;
        bool found = false;
        for (int32_t attempt = 0; attempt < PlannerAttempts; ++attempt)
        {
            if (attempt == PlannerAttempts - 1 && found)
            {
                first = last + 1;
                last += PlannerRingSpan + 1;
            }
            PlannerChain().SetSize(0, -1, 1);
            int32_t ring = -1;
            int32_t startEdges = 0;
            int32_t sx = 0;
            int32_t sy = 0;
            int32_t sLevel = 0;
            found = m_ai.RingSearch(
                        m_near.x, m_near.y, m_near.z, first, last,
                        [&](int32_t x, int32_t y, int32_t level, int32_t radius, int32_t&)
                        {
                            int32_t blocked = 0;
                            int32_t edges = 0;
                            if (m_ai.TestBridgePiece(x, y, level, m_ai.m_rcMap, 0, blocked, edges) == 0 || edges == 0)
                                return 0;
                            ring = radius;
                            startEdges = edges;
                            return 1;
                        },
                        sx, sy, sLevel) != 0;
            if (!found)
            {
                first = last + 1;
                last += PlannerRingSpan + 1;
                continue;
            }
            first = ring + 1;
            last = ring + PlannerRingSpan + 1;
            int32_t landX = 0;
            int32_t landY = 0;
            LandCellBeyond(m_ai.GetPieceRect(sx, sy), sx, sy, startEdges, landX, landY);
            if (!ReachableFrom(m_near, landX, landY))
                continue;
            PlannerCandidates().Add(
                CShort3(static_cast<int16_t>(sx), static_cast<int16_t>(sy), static_cast<int16_t>(startEdges)));
            Append(sx, sy);
            if (WalkStraight(StraightRows[static_cast<size_t>(FirstEdge(startEdges))]))
                return true;
            PlannerChain().SetSize(0, -1, 1);
        }
        return false;
    }

    bool WalkStraight(const SStraightRow& row)
    {
        while (PlannerChain().GetSize() < aibridge::MaxChain)
        {
            const CShort3 last = Last();
            const int32_t nx = last.x + row.stepW * m_width;
            const int32_t ny = last.y + row.stepH * m_height;
            if (Test(nx, ny, row.mask) != 0)
            {
                Append(nx, ny);
                if (m_edges != 0)
                    return EndCheck(Last(), m_edges);
                continue;
            }
            // Blocked ahead: the bridge may still end one piece to either side.
            const int32_t s1x = last.x + row.side1W * m_width;
            const int32_t s1y = last.y + row.side1H * m_height;
            if (Test(s1x, s1y, row.side1Mask) != 0 && m_edges != 0)
            {
                Append(s1x, s1y);
                return EndCheck(Last(), m_edges);
            }
            const int32_t s2x = last.x + row.side2W * m_width;
            const int32_t s2y = last.y + row.side2H * m_height;
            if (Test(s2x, s2y, row.side2Mask) != 0)
            {
                if (m_edges == 0)
                    return false;
                Append(s2x, s2y);
                return EndCheck(Last(), m_edges);
            }
            return m_edges != 0 && EndCheck(last, m_edges);
        }
        return false;
    }

    bool PlanWinding()
    {
        const CShort3Array& candidates = PlannerCandidates();
        for (int32_t c = 0; c < candidates.GetSize(); ++c)
        {
            const CShort3 candidate = candidates[c];
            PlannerChain().SetSize(0, -1, 1);
            Append(candidate.x, candidate.y);
            if (WalkWinding(FirstEdge(candidate.z), candidate.z))
                return true;
        }
        PlannerChain().SetSize(0, -1, 1);
        return false;
    }

    // Grows the chain in direction d (the edge index of the candidate's land edge: 0 top gives down, 1 bottom up,
    // 2 left right, 3 right left), at each piece taking the option nearest to the far bank that can stand.
    bool WalkWinding(int32_t direction, int32_t edges)
    {
        m_edges = edges;
        while (PlannerChain().GetSize() < aibridge::MaxChain)
        {
            const CShort3 last = Last();
            const std::array<SWindingOption, 3>& options = WindingOptions[static_cast<size_t>(direction)];
            std::array<int32_t, 3> order = {0, 1, 2};
            std::array<int32_t, 3> distance{};
            for (size_t k = 0; k < options.size(); ++k)
                distance[k] = aisite::OctagonalDistance(last.x + options[k].w * m_width - m_far.x,
                                                        last.y + options[k].h * m_height - m_far.y);
            // Nearest first, equal distances in table order.
            for (size_t i = 1; i < order.size(); ++i)
            {
                for (size_t j = i; j > 0 && distance[order[j]] < distance[order[j - 1]]; --j)
                    std::swap(order[j], order[j - 1]);
            }
            int32_t winner = -1;
            int32_t winnerEdges = 0;
            for (const int32_t k : order)
            {
                const SWindingOption& option = options[static_cast<size_t>(k)];
                const int32_t cx = last.x + option.w * m_width;
                const int32_t cy = last.y + option.h * m_height;
                if (Test(cx, cy, 1 << option.next) == 0)
                    continue;
                int32_t landX = 0;
                int32_t landY = 0;
                if (m_edges != 0 && (!LandCellBeyond(m_ai.GetPieceRect(cx, cy), cx, cy, m_edges, landX, landY) ||
                                     !ReachableFrom(m_far, landX, landY)))
                {
                    // Land that leads elsewhere: this piece would end the bridge in the wrong place.
                    m_edges = 0;
                    continue;
                }
                winner = k;
                winnerEdges = m_edges;
                break;
            }
            if (winner < 0)
                return m_edges != 0 && EndCheck(last, m_edges);
            const SWindingOption& option = options[static_cast<size_t>(winner)];
            Append(last.x + option.w * m_width, last.y + option.h * m_height);
            direction = option.next;
            if (winnerEdges != 0)
                return EndCheck(Last(), winnerEdges);
        }
        return false;
    }

    CAIPlayer& m_ai;
    CShort3 m_near;
    CShort3 m_far;
    int32_t m_width;
    int32_t m_height;
    // The edge bits the last placement test reported.
    int32_t m_edges = 0;
};

} // namespace

void CAIPlayer::PlanCrossing()
{
    if ((m_dwFeatures & FeatureCrossingBridges) == 0 || GetBridgeType() == -1)
        return;
    UpdateMainEnemy(0);
    if (m_nMainEnemy < 0 || aibridge::HasBridgeOrder(*this) ||
        aibridge::WaitsForPieceUnderConstruction(*this, m_nBridgePlanCounter) ||
        aibridge::GroundRouteIsGoodEnough(*this))
        return;
    const CAIRoute* route = GetEnemyRoute(m_nMainEnemy, 1, 1);
    if (route == nullptr || route->reached == 0)
        return;
    SortSites(m_aMissingSites2, m_aStandingSites2);
    if (RebuildAlongRoute(*route, m_aMissingSites2, aibridge::KindCrossing) != 0)
        return;

    const CShort3Array& path = route->path;
    const int32_t count = path.GetSize();
    for (int32_t i = 0; i < count;)
    {
        while (i < count && !IsWaterRouteCell(path[i]))
            ++i;
        if (i >= count)
            return;
        const int32_t nearIndex = i > 0 ? i - 1 : 0;
        while (i < count && IsWaterRouteCell(path[i]))
            ++i;
        if (i >= count)
            return;
        const int32_t farIndex = i + 1 < count ? i + 1 : i;
        const CShort3& nearBank = path[nearIndex];
        const CShort3& farBank = path[farIndex];
        const bool connected = route::IsReachable(aibridge::GroundLayer, 1, nearBank.x, nearBank.y, nearBank.z,
                                                  farBank.x, farBank.y, farBank.z) != 0;
        if (connected)
        {
            // A ground detour less than twice the way across leaves this stretch alone.
            const uint32_t across = route::EstimateRouteLength(aibridge::AnyLayer, 1, nearBank.x, nearBank.y,
                                                               nearBank.z, farBank.x, farBank.y, farBank.z);
            const uint32_t ground = route::EstimateRouteLength(aibridge::GroundLayer, 1, nearBank.x, nearBank.y,
                                                               nearBank.z, farBank.x, farBank.y, farBank.z);
            if (2 * across > ground)
                continue;
        }
        if (farIndex - nearIndex > PlannerLongestStretch || !CBridgePlanning(*this, nearBank, farBank).Plan())
        {
            if (connected)
                continue;
            EmptyPlannerLists();
            return;
        }
        FileBridgeOrder(PlannerChain(), aibridge::KindCrossing, path[std::max(nearIndex - PlannerBankBack, 0)]);
        EmptyPlannerLists();
        return;
    }
}
