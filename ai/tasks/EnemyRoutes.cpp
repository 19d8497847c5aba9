// Where the other players sit and the ground routes of the computer player's builders to them. The routes from the
// start point to each enemy are cached per enemy and crossing mode; the bridge planner, the bridge rebuilding, the
// clearing of the base area and the towers read them.
#include "ai/tasks/EnemyRoutes.h"

#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "app/state/CGame.h"
#include "core/ArrayTypes.h"
#include "core/CSortedIntArray.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/route/CPathRegion.h"
#include "world/route/RouteFinder.h"

#include <utility>

namespace
{

// Movement classes of the region graph: ground only, and ground and water together.
constexpr int32_t GroundMovement = 0;
constexpr int32_t AmphibiousMovement = 1;
// Category type of the unit types in a side's list of available types.
constexpr int32_t UnitTypesOfSide = 1;
// Rings searched for free ground around the ends of a snapped route.
constexpr int32_t SnapRings = 5;
// An end within this cell distance of the target (on its level) has reached it.
constexpr int32_t ReachedDistance = 8;

// The objects the route search passes through on its way (counted references), shared by every computer player of
// the process: emptied before and after each computation, so it holds nothing between them.
CRefArray& TransferList()
{
    static CRefArray list;
    return list;
}

void EmptyTransferList()
{
    TransferList().SetSize(0, -1, 1);
}

const CParRecord* RecordOfType(int32_t type)
{
    return type < 0 ? nullptr : CParamDatabase::Instance().GetRecord(type);
}

bool IsBuilderType(int32_t type)
{
    const CParRecord* record = RecordOfType(type);
    return record != nullptr && IsA(static_cast<uint32_t>(record->GetInt(0)), ClassIds::C11300111);
}

} // namespace

namespace airoute
{

void BuildCostTable(const CParRecord* builderType, int32_t crossing, uint16_t costs[CostTableSize])
{
    const auto classCost = [builderType](int32_t terrainClass)
    {
        return builderType != nullptr
                   ? static_cast<uint16_t>(builderType->GetIntOr(UnitTypeFields::FirstTerrainClass + terrainClass, 0))
                   : uint16_t{0};
    };
    const uint16_t ground = classCost(0);
    const uint16_t rough = classCost(2);
    const uint16_t steep = classCost(3);
    for (int32_t type = 0; type < CostTableSize; ++type)
        costs[type] = 0;
    for (int32_t type : {0, 2, 4, 5})
        costs[type] = ground;
    for (int32_t type : {1, 3, 7})
        costs[type] = rough;
    costs[6] = steep;
    const auto water = crossing != 0 ? static_cast<uint16_t>(3 * rough) : uint16_t{0};
    for (int32_t type : {8, 9, 10})
        costs[type] = water;
}

int32_t FindRoute(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, int32_t crossing,
                  const uint16_t* costs, const uint16_t* masks, CRefArray& transfers, CShort3Array& path)
{
    // The route tracer passes through linked passages by their exit points and holds no reference to them, so the
    // transfer list stays as it was handed in.
    static_cast<void>(transfers);
    CRegionPath regions;
    CShort3Array cells;
    const int32_t found = route::TraceRoute(x1, y1, z1, x2, y2, z2, crossing != 0 ? AmphibiousMovement : GroundMovement,
                                            costs, masks, regions, cells);
    for (const CShort3& cell : cells)
        path.Add(cell);
    return found;
}

} // namespace airoute

int32_t CAIPlayer::ComputeRoute(CShort3 start, CShort3 target, int32_t crossing, int32_t snap, CAIRoute& route)
{
    // The movement profile: a catalogued builder type, else the first builder of the side's list of unit types,
    // else the last type of that list.
    int32_t profile = -1;
    for (const CAIUnitType& record : m_aUnitTypes)
    {
        if (record.unitClass == CAIUnitType::ClassBuilder)
        {
            profile = static_cast<int32_t>(record.type);
            break;
        }
    }
    if (profile < 0)
    {
        const CGamePlayer* side = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
        const CSortedIntArray* types = side != nullptr ? side->GetResearchStore().GetTypes(UnitTypesOfSide) : nullptr;
        if (types == nullptr || types->GetSize() == 0)
        {
            route.start = start;
            route.target = target;
            route.crossing = crossing;
            route.reached = 0;
            return 0;
        }
        profile = (*types)[types->GetSize() - 1];
        for (int32_t i = 0; i < types->GetSize(); ++i)
        {
            if (IsBuilderType((*types)[i]))
            {
                profile = (*types)[i];
                break;
            }
        }
    }
    uint16_t costs[airoute::CostTableSize];
    airoute::BuildCostTable(RecordOfType(profile), crossing, costs);

    const CShort3 wanted = target;
    if (snap != 0)
    {
        const auto freeGround = [](int32_t x, int32_t y, int32_t level, int32_t, int32_t&)
        {
            return IsFreeGroundCell(x, y, level);
        };
        for (CShort3* end : {&start, &target})
        {
            int32_t x = 0;
            int32_t y = 0;
            int32_t level = 0;
            if (RingSearch(end->x, end->y, end->z, 0, SnapRings, freeGround, x, y, level) != 0)
            {
                end->x = static_cast<int16_t>(x);
                end->y = static_cast<int16_t>(y);
            }
        }
    }

    EmptyTransferList();
    route.path.SetSize(0, -1, 1);
    airoute::FindRoute(start.x, start.y, start.z, target.x, target.y, target.z, crossing, costs, airoute::MaskTable,
                       TransferList(), route.path);
    EmptyTransferList();
    route.start = start;
    route.target = target;
    route.crossing = crossing;

    route.reached = 0;
    if (route.path.GetSize() > 0)
    {
        const CShort3& end = route.path[route.path.GetSize() - 1];
        if (end.z == wanted.z && aisite::OctagonalDistance(end.x - wanted.x, end.y - wanted.y) < ReachedDistance)
            route.reached = 1;
    }
    return route.reached;
}

int32_t CAIPlayer::FindEnemyRoute(int32_t playerNumber, int32_t crossing) const
{
    for (int32_t i = 0; i < m_aRoutes.GetSize(); ++i)
    {
        if (m_aRoutes[i].enemy == playerNumber && m_aRoutes[i].crossing == crossing)
            return i;
    }
    return -1;
}

CAIRoute* CAIPlayer::GetEnemyRoute(int32_t playerNumber, int32_t crossing, int32_t recompute)
{
    const int32_t cached = FindEnemyRoute(playerNumber, crossing);
    if (cached >= 0)
    {
        if (recompute == 0)
            return &m_aRoutes[cached];
        m_aRoutes.RemoveAt(cached);
    }
    const int32_t at = m_aRoutes.Add(CAIRoute());
    int32_t x = 0;
    int32_t y = 0;
    GetPlayerPosition(playerNumber, x, y);
    const CShort3 target(static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
    const CShort3 start(static_cast<int16_t>(m_nStartX), static_cast<int16_t>(m_nStartY), 0);
    CAIRoute& route = m_aRoutes[at];
    ComputeRoute(start, target, crossing, 1, route);
    route.enemy = playerNumber;
    return &route;
}

bool CAIPlayer::IsRouteEnemy(int32_t playerNumber) const
{
    const int32_t own = m_pPlayer != nullptr ? m_pPlayer->GetNumber() : -1;
    if (playerNumber < 0 || playerNumber >= CGame::MaxPlayers || playerNumber == own ||
        playerNumber == NeverComputerA || playerNumber == NeverComputerB || GetAIInGame(playerNumber) == nullptr)
        return false;
    const int32_t control = CGame::GetPlayer(playerNumber)->m_control;
    if ((m_dwFeatures & FeatureOnlyComputerEnemies) != 0)
        return control == CGamePlayer::ControlComputer;
    return (m_dwFeatures & FeatureSpareComputers) == 0 || control == CGamePlayer::ControlHuman;
}

void CAIPlayer::ComputeEnemyRoutes()
{
    for (int32_t i = 0; i < CGame::MaxPlayers; ++i)
    {
        if (IsRouteEnemy(i))
            GetEnemyRoute(i, 0, 0);
    }
}

CPlayer* CAIPlayer::GetPlayerInWorld(int32_t playerNumber) const
{
    CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    const CGamePlayer* gamePlayer = CGame::GetPlayer(playerNumber);
    if (world == nullptr || gamePlayer == nullptr)
        return nullptr;
    CPlayer* side = gamePlayer->GetPlayer(m_pPlayer->GetWorldIndex());
    return side != nullptr && side->GetWorld() == world ? side : nullptr;
}

CAIPlayer* CAIPlayer::GetAIInGame(int32_t playerNumber) const
{
    const CPlayer* side = GetPlayerInWorld(playerNumber);
    CAIPlayer* ai = side != nullptr ? side->GetAI() : nullptr;
    return ai != nullptr && ai->IsInGame() ? ai : nullptr;
}
