// The computer player puts lost bridges up again: the sites of missing pieces that lie near its route to the main
// enemy become bridge orders, built from whichever end of the site can take a piece. The think task does it for the
// bridges of the map and those rebuilt before (kind 1); the bridge planner does it for its own crossings (kind 2)
// before it plans anything new.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Bridges.h"
#include "ai/tasks/SiteSearch.h"
#include "players/CPlayer.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdint>

namespace
{

// The route cells looked at: every sixth from the start, and the last.
constexpr int32_t RebuildVisitStep = 6;
// A site is near a route cell when one of its pieces lies closer than this; the walk over its pieces stops at the
// first one farther than the second distance.
constexpr int32_t RebuildNearDistance = 6;
constexpr int32_t RebuildFarDistance = 10;
// Builders and the defender go to the route cell this many cells before the visited one.
constexpr int32_t RebuildBankBack = 6;

// The rebuilding's chain, kept for the process and emptied at each use.
CShort3Array& RebuildChain()
{
    static CShort3Array chain;
    return chain;
}

// Every sixth route cell is visited, and the last one in any case.
int32_t NextVisitedIndex(int32_t index, int32_t count)
{
    if (index >= count - 1)
        return count;
    return std::min(index + RebuildVisitStep, count - 1);
}

bool IsNearRouteCell(const CAIBridgeSite& site, const CShort3& cell)
{
    for (const CShort3& position : site.positions)
    {
        const int32_t distance = aisite::OctagonalDistance(position.x - cell.x, position.y - cell.y);
        if (distance < RebuildNearDistance)
            return true;
        if (distance > RebuildFarDistance)
            return false;
    }
    return false;
}

} // namespace

void CAIPlayer::RebuildBridges()
{
    if ((m_dwFeatures & FeatureRebuildBridges) == 0 || GetBridgeType() == -1 ||
        (m_aMissingSites1.IsEmpty() && m_aStandingSites1.IsEmpty()))
        return;
    UpdateMainEnemy(0);
    if (m_nMainEnemy < 0 || aibridge::HasBridgeOrder(*this) ||
        aibridge::WaitsForPieceUnderConstruction(*this, m_nBridgeRebuildCounter))
        return;
    // The cached route: one found while a bridge stood still counts once the bridge is gone.
    const CAIRoute* route = GetEnemyRoute(m_nMainEnemy, 0, 0);
    if (route == nullptr || route->reached == 0)
        return;
    SortSites(m_aMissingSites1, m_aStandingSites1);
    if (m_aMissingSites1.IsEmpty() || aibridge::GroundRouteIsGoodEnough(*this))
        return;
    RebuildAlongRoute(*route, m_aMissingSites1, aibridge::KindRebuilt);
}

int32_t CAIPlayer::RebuildAlongRoute(const CAIRoute& route, CAIBridgeSiteList& missing, int32_t kind)
{
    if (missing.IsEmpty() || m_pPlayer == nullptr || m_pPlayer->GetWorld() == nullptr)
        return 0;
    const CInt4& area = m_pPlayer->GetWorld()->m_rect;
    CShort3Array& chain = RebuildChain();
    const CShort3Array& path = route.path;
    const int32_t count = path.GetSize();
    int32_t filed = 0;
    for (int32_t index = 0; index < count; index = NextVisitedIndex(index, count))
    {
        const CShort3& cell = path[index];
        if (cell.z != 0)
            continue;
        for (int32_t k = 0; k < missing.GetSize();)
        {
            CAIBridgeSite& site = missing[k];
            if (site.positions.IsEmpty())
            {
                missing.RemoveAt(k);
                continue;
            }
            if (!IsNearRouteCell(site, cell))
            {
                ++k;
                continue;
            }
            chain.SetSize(0, -1, 1);
            const int32_t pieces = site.positions.GetSize();
            const CShort3& first = site.positions[0];
            const CShort3& last = site.positions[pieces - 1];
            int32_t blocked = 0;
            int32_t edges = 0;
            if (TestBridgePiece(first.x, first.y, first.z, area, 0, blocked, edges) != 0)
            {
                for (const CShort3& position : site.positions)
                    chain.Add(position);
            }
            else if (pieces > 1 && TestBridgePiece(last.x, last.y, last.z, area, 0, blocked, edges) != 0)
            {
                for (int32_t i = pieces - 1; i >= 0; --i)
                    chain.Add(site.positions[i]);
            }
            if (chain.IsEmpty() || CountRememberedLosses(chain[0], m_aBridgeLossMemory) >= aibridge::TooManyLosses)
            {
                ++k;
                continue;
            }
            filed = 1;
            FileBridgeOrder(chain, kind, path[std::max(index - RebuildBankBack, 0)]);
            chain.SetSize(0, -1, 1);
            missing.RemoveAt(k);
        }
    }
    chain.SetSize(0, -1, 1);
    return filed;
}
