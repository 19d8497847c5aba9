// The bridge sites of the computer player: the placement cells and footprint rectangles of bridge pieces that
// stood or should stand, grouped into sites of touching pieces in bridge order, one list of missing and one of
// standing pieces for each bridge kind; the layout of one piece of the race's bridge type; and the placement test
// of a piece.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Bridges.h"
#include "ai/tasks/TaskCounters.h"
#include "app/state/StubCalls.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/Footprints.h"
#include "objects/TypeRecordFields.h"
#include "objects/placement/ShoreBuildings.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

namespace
{

// The bridge piece type of the side's race (the type of its command 347), -1 when it has none.
int32_t BridgeTypeOf(const CPlayer* player)
{
    const CGamePlayer* gamePlayer = player != nullptr ? player->GetGamePlayer() : nullptr;
    const CParRecord* race =
        gamePlayer != nullptr ? CParamDatabase::Instance().GetRaceRecord(gamePlayer->m_race) : nullptr;
    const int32_t type = race != nullptr ? race->GetIntOr(RaceInfoFields::GateType, -1) : -1;
    return type != -1 && CParamDatabase::Instance().GetRecord(type) != nullptr ? type : -1;
}

bool SiteHolds(const CAIBridgeSite& site, const CShort3& cell)
{
    for (const CShort3& position : site.positions)
    {
        if (position == cell)
            return true;
    }
    return false;
}

// Whether a piece stands at the position: level 0, on the map's cells, and a cell object there.
bool PieceStandsAt(const CShort3& position)
{
    if (position.z != 0 || !IsCellInside(position.x, position.y))
        return false;
    return (CellLayers().cellWord[CellIndex(position.x, position.y)] & CCellLayers::CellTypeMask) ==
           aibridge::PieceCellType;
}

// Moves the positions of the list's sites for which standing says so into the other list; emptied sites go.
template <class Moves>
void MoveSitePieces(CAIPlayer& ai, CAIBridgeSiteList& from, CAIBridgeSiteList& to, Moves&& moves)
{
    for (int32_t k = 0; k < from.GetSize();)
    {
        CAIBridgeSite& site = from[k];
        for (int32_t i = 0; i < site.positions.GetSize();)
        {
            if (!moves(site.positions[i]))
            {
                ++i;
                continue;
            }
            ai.AddToSites(site.positions[i], site.rectangles[i], to);
            site.positions.RemoveAt(i);
            site.rectangles.RemoveAt(i);
        }
        if (site.positions.IsEmpty())
            from.RemoveAt(k);
        else
            ++k;
    }
}

} // namespace

namespace aibridge
{

int32_t RectsTouch(const CInt4& a, const CInt4& b, int32_t& side)
{
    const bool vertical = a.top < b.bottom && b.top < a.bottom;
    const bool horizontal = a.left < b.right && b.left < a.right;
    if (a.right == b.left)
    {
        side = 0;
        return vertical ? 1 : 0;
    }
    if (a.left == b.right)
    {
        side = 1;
        return vertical ? 1 : 0;
    }
    if (a.bottom == b.top)
    {
        side = 0;
        return horizontal ? 1 : 0;
    }
    if (a.top == b.bottom)
    {
        side = 1;
        return horizontal ? 1 : 0;
    }
    return 0;
}

// A bridge task acts on the third run in a row that finds a piece under construction.
constexpr int32_t PieceRunsBeforeActing = 3;

int32_t PassiveKindOfType(int32_t type)
{
    const CParRecord* record = type >= 0 ? CParamDatabase::Instance().GetRecord(type) : nullptr;
    return record != nullptr ? record->GetIntOr(CPassive::FieldPassiveKind, 0) & 0xF : -1;
}

bool HasBridgeOrder(const CAIPlayer& ai)
{
    for (const CAIOrder& order : ai.m_aOrders)
    {
        if (order.kind == CAIOrder::KindBridge)
            return true;
    }
    return false;
}

bool WaitsForPieceUnderConstruction(CAIPlayer& ai, int32_t& counter)
{
    CPlayer* player = ai.GetPlayer();
    bool found = false;
    const auto look = [&found](CGeneric* site)
    {
        found = found || PassiveKindOfType(site->GetTypeId()) == PassiveKindBridge;
    };
    if (player != nullptr)
    {
        ForEachLinked(*player->GetBuildingsOfKind7(), look);
        ForEachLinked(*player->GetFoundations(), look);
    }
    if (!found)
    {
        counter = 0;
        return false;
    }
    CountUp(counter);
    return counter < PieceRunsBeforeActing;
}

bool GroundRouteIsGoodEnough(CAIPlayer& ai)
{
    int32_t x = 0;
    int32_t y = 0;
    ai.GetPlayerPosition(ai.m_nMainEnemy, x, y);
    if (route::IsReachable(GroundLayer, 0, ai.m_nStartX, ai.m_nStartY, 0, x, y, 0) == 0)
        return false;
    // Both estimates are at most NoPath, so twice either still fits in 32 bits.
    const uint32_t ground = route::EstimateRouteLength(GroundLayer, 0, ai.m_nStartX, ai.m_nStartY, 0, x, y, 0);
    const uint32_t across = route::EstimateRouteLength(AnyLayer, 0, ai.m_nStartX, ai.m_nStartY, 0, x, y, 0);
    return ground < 2 * across;
}

} // namespace aibridge

int32_t CAIPlayer::GetBridgeType() const
{
    return BridgeTypeOf(m_pPlayer);
}

void CAIPlayer::SetBridgeLayout()
{
    constexpr int32_t At = aibridge::LayoutCell;
    m_rcBridgePiece = CInt4(At, At, At + 1, At + 1);
    m_nBridgeFootprint = 0;
    m_nBridgeMeshValue = 0;
    m_nBridgeTypeValue = 0;
    const int32_t type = BridgeTypeOf(m_pPlayer);
    if (type == -1)
        return;
    const CParRecord* record = CParamDatabase::Instance().GetRecord(type);
    const char* meshName = record->GetText(CGeneric::FieldMainMesh);
    CMeshInfo* mesh = meshName != nullptr ? MeshGet(meshName, -1) : nullptr;
    if (mesh != nullptr)
    {
        m_nBridgeFootprint = static_cast<int32_t>(mesh->m_footprints[0]);
        m_nBridgeMeshValue = mesh->m_heightOffset;
        MeshRelease(mesh);
    }
    m_nBridgeTypeValue = record->GetIntOr(CPassive::FieldPassiveKind, 0);
    // A mesh without a footprint keeps the one-cell rectangle; no piece of it can be placed.
    CInt4 rect;
    GetFootprintRect(rect, At, At, 0, static_cast<uint32_t>(m_nBridgeFootprint));
    if (rect.left < rect.right && rect.top < rect.bottom)
        m_rcBridgePiece = rect;
}

void CAIPlayer::GetPlacementCell(int32_t left, int32_t top, int32_t& x, int32_t& y) const
{
    x = left - m_rcBridgePiece.left + aibridge::LayoutCell;
    y = top - m_rcBridgePiece.top + aibridge::LayoutCell;
}

CInt4 CAIPlayer::GetPieceRect(int32_t x, int32_t y) const
{
    constexpr int32_t At = aibridge::LayoutCell;
    return CInt4(m_rcBridgePiece.left + x - At, m_rcBridgePiece.top + y - At, m_rcBridgePiece.right + x - At,
                 m_rcBridgePiece.bottom + y - At);
}

int32_t CAIPlayer::TestBridgePiece(int32_t x, int32_t y, int32_t level, const CInt4& area, int32_t edgeMask,
                                   int32_t& blocked, int32_t& landEdges) const
{
    blocked = 0;
    landEdges = 0;
    if (level != 0)
        return 0;
    int32_t height = 0;
    return CanPlaceBuilding(x, y, 0, 0, area, static_cast<uint32_t>(m_nBridgeFootprint), m_nBridgeMeshValue, edgeMask,
                            blocked, height, landEdges);
}

void CAIPlayer::AddPieceToSites(CGeneric* piece, CAIBridgeSiteList& sites)
{
    // Like the notices that call it, the call is recorded for whoever listens.
    RecordStubCall("CAIPlayer::AddPieceToSites %d %d", piece != nullptr ? piece->GetTypeId() : -1,
                   &sites == &m_aMissingSites1 ? 1 : 2);
    const auto* object = dynamic_cast<const CMapObject*>(piece);
    if (object == nullptr)
        return;
    CInt4 rect;
    object->GetFootprintRect(rect);
    int32_t x = 0;
    int32_t y = 0;
    GetPlacementCell(rect.left, rect.top, x, y);
    AddToSites(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y),
                       static_cast<int16_t>(object->GetPosition().GetLevel())),
               rect, sites);
}

void CAIPlayer::AddToSites(const CShort3& cell, const CInt4& rect, CAIBridgeSiteList& sites)
{
    RecordStubCall("CAIPlayer::AddToSites %d %d %d %d", cell.x, cell.y, cell.z, &sites == &m_aMissingSites1 ? 1 : 2);
    for (int32_t k = 0; k < sites.GetSize(); ++k)
    {
        CAIBridgeSite& site = sites[k];
        if (SiteHolds(site, cell))
            return;
        for (int32_t j = 0; j < site.rectangles.GetSize(); ++j)
        {
            int32_t side = 0;
            if (aibridge::RectsTouch(rect, site.rectangles[j], side) == 0)
                continue;
            const int32_t at = side == 0 ? j : j + 1;
            site.positions.InsertAt(at, cell);
            site.rectangles.InsertAt(at, rect);
            // The piece may join sites after this one: their pieces come in next to it, in their own order.
            for (int32_t m = k + 1; m < sites.GetSize();)
            {
                CAIBridgeSite& other = sites[m];
                int32_t joinAt = -1;
                for (int32_t i = 0; i < other.rectangles.GetSize() && joinAt < 0; ++i)
                {
                    int32_t otherSide = 0;
                    if (aibridge::RectsTouch(rect, other.rectangles[i], otherSide) != 0)
                        joinAt = otherSide == 0 ? at + 1 : at;
                }
                if (joinAt < 0)
                {
                    ++m;
                    continue;
                }
                CAIBridgeSite& joined = sites[k];
                for (int32_t i = 0; i < other.positions.GetSize(); ++i)
                {
                    joined.positions.InsertAt(joinAt + i, other.positions[i]);
                    joined.rectangles.InsertAt(joinAt + i, other.rectangles[i]);
                }
                sites.RemoveAt(m);
            }
            return;
        }
    }
    CAIBridgeSite site;
    site.positions.Add(cell);
    site.rectangles.Add(rect);
    const int32_t at = sites.GetSize();
    sites.SetSize(at + 1, -1, 1);
    sites[at] = std::move(site);
}

void CAIPlayer::SortSites(CAIBridgeSiteList& missing, CAIBridgeSiteList& standing)
{
    MoveSitePieces(*this, missing, standing, [](const CShort3& position) { return PieceStandsAt(position); });
    MoveSitePieces(*this, standing, missing, [](const CShort3& position) { return !PieceStandsAt(position); });
}
