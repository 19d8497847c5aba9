// The side-level commands that place what the side pays for: buildings and objects (341), connected pieces (342) and
// terrain work (343, 344, laying road blocks).
#include "ai/tasks/SiteSearch.h"
#include "core/CInt4.h"
#include "core/CRefPtr.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/buildings/RoadBlocks.h"
#include "objects/placement/BridgeLines.h"
#include "objects/placement/C10211.h"
#include "objects/placement/ShoreBuildings.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace
{

// The tag of the draw that picks a building of a category.
constexpr int32_t PlacementVariantTag = 690;
// Building kind of connected wall-like pieces, and their categories' record count.
constexpr int32_t ConnectedKind = 6;
constexpr int32_t ConnectedCategorySize = 6;
constexpr uint32_t BuildingClass = 0x10111;
// The placement test of a connected piece.
constexpr int32_t PieceMode = 2;
// Terrain work: rounds of laying, the terrain recompute's flags and the margins it recomputes around a block.
constexpr int32_t TerrainRounds = 3;
constexpr uint32_t SurfaceChange = 0x100;
constexpr int32_t BlockBefore = 2;
constexpr int32_t BlockAfter = 3;
constexpr int32_t AreaBefore = 3;
constexpr int32_t AreaAfter = 4;

const CParRecord* RaceOf(const CGamePlayer* side)
{
    return side != nullptr ? CParamDatabase::Instance().GetRaceRecord(side->m_race) : nullptr;
}

bool IsBuildingRecord(const CParRecord* record)
{
    return (static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)) & BuildingClass) == BuildingClass;
}

int32_t CategorySize(int32_t typeId)
{
    const auto& categories = CParamDatabase::Instance().GetCategories();
    const int32_t category = (typeId >> 16) & 0x7FFF;
    return category < categories.GetSize() ? categories[category].GetCount() : 0;
}

// Road surface on the 2 x 2 cells of the block at (x, y) that lie on the map.
void LayRoadBlock(CW& world, int32_t x, int32_t y)
{
    for (int32_t dy = 0; dy < 2; ++dy)
    {
        for (int32_t dx = 0; dx < 2; ++dx)
        {
            if (IsCellInside(x + dx, y + dy))
                world.SetCellSurface(roadblocks::RoadSurface, x + dx, y + dy);
        }
    }
}

// The world brings the rectangle (x - before, y - before)-(x + after, y + after) (right and bottom exclusive) up to
// date, within its map.
void RecomputeAround(CW& world, int32_t x, int32_t y, int32_t before, int32_t after)
{
    const CInt4& bounds = world.m_rect;
    CInt4 rect;
    rect.left = std::max(x - before, bounds.left);
    rect.top = std::max(y - before, bounds.top);
    rect.right = std::min(x + after, bounds.right);
    rect.bottom = std::min(y + after, bounds.bottom);
    if (rect.left < rect.right && rect.top < rect.bottom)
        world.ApplyTerrainChange(rect, 0, 1, SurfaceChange);
}

} // namespace

void CPlayer::PayForPlacement(float cost, bool kind6)
{
    m_money -= cost;
    FlushPendingMoney();
    if (kind6)
        m_statistics.m_moneySpentOnKind6 += cost;
    else
        m_statistics.m_moneySpentOnObjects += cost;
    m_statistics.m_moneySpent += cost;
}

int32_t CPlayer::ExecutePlaceObject(const CCommand& command)
{
    int32_t type = command.m_dwObjID;
    const CParRecord* record = type != -1 ? CParamDatabase::Instance().GetRecord(type) : nullptr;
    if (record == nullptr || CanBuild(type, record) == 0)
        return 0;
    const int32_t x = command.m_pos1.x;
    const int32_t y = command.m_pos1.y;
    const int32_t level = command.m_pos1.z;
    const int32_t records = CategorySize(type);
    int32_t angle = command.m_pos2.x * 64;
    if (IsBuildingRecord(record) && record->GetIntOr(BuildingTypeFields::Kind, 0) == ConnectedKind &&
        records == ConnectedCategorySize)
    {
        // A connected piece takes the shape its neighbours ask for.
        int32_t shape = 0;
        int32_t direction = 0;
        if (GetConnectedPieceShape(type, x, y, level, -1, -1, shape, direction) != 0)
        {
            type = static_cast<int32_t>(static_cast<uint32_t>(type) & 0xFFFF0000u) | shape;
            record = CParamDatabase::Instance().GetRecord(type);
            angle = direction;
            if (record == nullptr)
                return 0;
        }
    }
    else if (records >= 2)
    {
        type =
            static_cast<int32_t>(static_cast<uint32_t>(type) & 0xFFFF0000u) | GameRand1(PlacementVariantTag) % records;
        record = CParamDatabase::Instance().GetRecord(type);
        if (record == nullptr)
            return 0;
    }

    CGeneric* object = CreateGameObject(type, this, 1, static_cast<int32_t>(command.m_dwParam));
    auto* building = dynamic_cast<CBuilding*>(object);
    int32_t height = 0;
    if (building == nullptr || building->CanPlaceAt(x, y, level, angle / 64, 0, height) == 0 ||
        ClearBuildingSite(building, x, y, level, angle) == 0)
    {
        if (object != nullptr)
            object->Release();
        return 0;
    }
    // The construction site is made before anything is paid, so that a type whose site cannot be made costs nothing.
    const int32_t siteType = record->GetIntOr(BuildingTypeFields::SiteType, -1);
    CBuilding* site = nullptr;
    if (siteType != -1)
    {
        CGeneric* made = CreateGameObject(siteType, this, 1, 0);
        site = dynamic_cast<CBuilding*>(made);
        if (site == nullptr)
        {
            if (made != nullptr)
                made->Release();
            building->Release();
            return 0;
        }
    }

    PayForPlacement(static_cast<float>(record->GetInt(ObjectTypeFields::Cost)), building->GetKind() == ConnectedKind);
    // The building counts toward its limits from now on: placed at once, or while its site stands. (The production
    // groups it joins come with production.)
    CBuilding* placed = building;
    if (site != nullptr)
    {
        site->StartConstruction(building, x, y, height, static_cast<uint32_t>(angle));
        site->CountFinal();
        placed = site;
    }
    placed->SetPlayerMask(GetAllianceMask());
    placed->PlaceAtCell(x, y, level, angle, 0, 1);
    if (m_pController != nullptr)
        m_pController->OnPlayerCommandExecuted(placed);
    building->Release();
    if (site != nullptr)
        site->Release();
    return 1;
}

int32_t CPlayer::ExecutePlaceConnectedPiece(const CCommand& command)
{
    const CParRecord* race = RaceOf(m_pGamePlayer);
    if (race == nullptr || m_pWorld == nullptr)
        return 0;
    int32_t type = race->GetIntOr(RaceInfoFields::ConnectedPieceType, -1);
    if (type == -1)
        return 0;
    const int32_t x = command.m_pos1.x;
    const int32_t y = command.m_pos1.y;
    const int32_t level = command.m_pos1.z;
    int32_t angle = command.m_pos2.x * 64;
    int32_t shape = 0;
    int32_t direction = 0;
    if (GetConnectedPieceShape(type, x, y, level, -1, -1, shape, direction) != 0)
    {
        type = static_cast<int32_t>(static_cast<uint32_t>(type) & 0xFFFF0000u) | shape;
        angle = direction;
    }
    const CParRecord* record = CParamDatabase::Instance().GetRecord(type);
    if (record == nullptr || CanAfford(type, record, 1, 1) == 0 ||
        roadblocks::CanPlaceConnectedPiece(PieceMode, x, y, level, m_pWorld->m_rect) == 0)
        return 0;
    const int32_t footingType = record->GetIntOr(CPassive::FieldFoundationType, -1);
    CGeneric* made = CreateGameObject(type, nullptr, 1, 0);
    auto* piece = dynamic_cast<CMapObject*>(made);
    C10211* footing = nullptr;
    if (footingType != -1 && piece != nullptr)
    {
        CGeneric* madeFooting = CreateGameObject(footingType, nullptr, 1, 0);
        footing = dynamic_cast<C10211*>(madeFooting);
        if (footing == nullptr && madeFooting != nullptr)
            madeFooting->Release();
    }
    // Nothing is paid for a piece or a foundation that cannot be made.
    if (piece == nullptr || (footingType != -1 && footing == nullptr))
    {
        if (made != nullptr)
            made->Release();
        return 0;
    }
    PayForPlacement(static_cast<float>(record->GetInt(ObjectTypeFields::Cost)), true);
    CMapObject* placed = piece;
    if (footing == nullptr)
    {
        piece->SetPlayerMask(GetAllianceMask());
        piece->CreatePos(x, y, level, angle, 0, 1);
        if (auto* passive = dynamic_cast<CPassive*>(piece))
            passive->SetPlacedBy(m_number, 0);
    }
    else
    {
        footing->SetPlayerMask(GetAllianceMask());
        footing->SetOwnerPlayer(this);
        // A wall or walkway piece is put down on the ground of its cell when the foundation is done.
        const int32_t ground = level == 0 && IsCellInside(x, y) ? CellLayers().height[CellIndex(x, y)] : 0;
        footing->SetLinkHeight(ground, -1);
        CShort3 position;
        position.SetU(CellCentre(x), CellCentre(y), static_cast<uint16_t>(level << 13));
        footing->SetLinkedObject(piece, &position, angle);
        footing->PlaceAtCell(x, y, level, angle, 0, 1);
        placed = footing;
    }
    if (m_pController != nullptr)
        m_pController->OnPlayerCommandExecuted(placed);
    piece->Release();
    if (footing != nullptr)
        footing->Release();
    return 1;
}

int32_t CPlayer::DoTerrainWork(const CCommand& command)
{
    const CParRecord* race = RaceOf(m_pGamePlayer);
    if (race == nullptr || m_pWorld == nullptr)
        return 0;
    // Terrain pieces take their shape from their neighbours, which comes with the passive pieces.
    if (race->GetIntOr(RaceInfoFields::TerrainPieceType, -1) != -1)
        return 0;
    const int32_t cost = race->GetInt(RaceInfoFields::TerrainWorkCost);
    const int32_t x = command.m_pos1.x;
    const int32_t y = command.m_pos1.y;
    const int32_t level = command.m_pos1.z;
    if (cost < 0 || CanAfford(-1, nullptr, 1, 1) == 0)
        return 0;
    // A computer side lays its roads cell by cell with its own road-cell test; others by the builder's block test.
    int32_t roadNeighbours = 0;
    const bool computerSide = m_pGamePlayer != nullptr && m_pGamePlayer->m_control == CGamePlayer::ControlComputer;
    if ((computerSide ? CanLayRoadCell(x, y, roadNeighbours)
                      : roadblocks::CanPlaceRoadBlock(x, y, level, m_pWorld->m_rect)) == 0)
        return 0;
    PayForPlacement(static_cast<float>(cost), true);
    for (int32_t round = 0; round < TerrainRounds; ++round)
    {
        LayRoadBlock(*m_pWorld, x, y);
        RecomputeAround(*m_pWorld, x, y, BlockBefore, BlockAfter);
        if (roadblocks::IsRoadBlock2x2(x, y) != 0)
            break;
    }
    if (m_pController != nullptr)
        m_pController->OnPlayerCommandExecuted(nullptr);
    return 1;
}

int32_t CPlayer::DoTerrainWorkOnBlocks(const CCommand& command)
{
    const CParRecord* race = RaceOf(m_pGamePlayer);
    if (race == nullptr || m_pWorld == nullptr || race->GetIntOr(RaceInfoFields::TerrainPieceType, -1) != -1)
        return 0;
    const int32_t cost = race->GetInt(RaceInfoFields::TerrainWorkCost);
    const int32_t x = command.m_pos1.x;
    const int32_t y = command.m_pos1.y;
    const int32_t level = command.m_pos1.z;
    uint32_t mask = 0;
    if (cost < 0 || roadblocks::CanPlaceRoadArea(x, y, level, m_pWorld->m_rect, mask) == 0)
        return 0;
    const int32_t blocks = std::popcount(mask);
    if (CanAfford(-1, nullptr, 1, blocks) == 0)
        return 0;
    PayForPlacement(static_cast<float>(blocks * cost), true);
    for (int32_t round = 0; round < TerrainRounds; ++round)
    {
        for (int32_t k = 0; k < 4; ++k)
        {
            if ((mask & (1u << k)) != 0)
                LayRoadBlock(*m_pWorld, x + (k & 1), y + (k >> 1));
        }
        RecomputeAround(*m_pWorld, x, y, AreaBefore, AreaAfter);
        bool laid = false;
        for (int32_t k = 0; k < 4 && !laid; ++k)
            laid = (mask & (1u << k)) != 0 && roadblocks::IsRoadBlock2x2(x + (k & 1), y + (k >> 1)) != 0;
        if (laid)
            break;
    }
    if (m_pController != nullptr)
        m_pController->OnPlayerCommandExecuted(nullptr);
    return 1;
}

// Lines and gates (345 to 347): bridges laid from one picked cell to another, and the race's gate at the water's edge.
int32_t CPlayer::ExecutePlaceLine(const CCommand& command, int32_t twoWide)
{
    const CParRecord* race = RaceOf(m_pGamePlayer);
    if (race == nullptr || m_pWorld == nullptr)
        return 0;
    const int32_t type =
        race->GetIntOr(twoWide != 0 ? RaceInfoFields::LineType : RaceInfoFields::SimpleLineType, -1);
    const CParRecord* record = type != -1 ? CParamDatabase::Instance().GetRecord(type) : nullptr;
    if (record == nullptr || CanAfford(type, record, 0, 0) == 0)
        return 0;
    // As many pieces as the whole money pays for (counted unsigned); any number when they cost nothing.
    const auto cost = static_cast<uint32_t>(record->GetInt(ObjectTypeFields::Cost));
    const auto money = static_cast<uint32_t>(GetWholeMoney());
    const int32_t maxPieces = cost == 0 ? INT32_MAX : static_cast<int32_t>(std::min<uint32_t>(money / cost, INT32_MAX));
    const CByte3& from = command.m_pos1;
    const CByte3& to = command.m_pos2;
    int32_t pieces = 0;
    if (twoWide != 0)
        PlaceConnectedLine(from.x, from.y, to.x, to.y, type, 1, this, maxPieces, pieces);
    else
        PlaceConnectedLineSimple(from.x, from.y, to.x, to.y, type, 1, this, maxPieces, pieces);
    if (pieces == 0)
        return 0;
    PayForPlacement(static_cast<float>(pieces) * static_cast<float>(cost), true);
    CRefPtr<CMapObject> placed;
    GetObjectInCell(from.x, from.y, 0, placed, nullptr);
    if (m_pController != nullptr)
        m_pController->OnPlayerCommandExecuted(placed.Get());
    return 1;
}

int32_t CPlayer::ExecutePlaceGate(const CCommand& command)
{
    const CParRecord* race = RaceOf(m_pGamePlayer);
    if (race == nullptr || m_pWorld == nullptr)
        return 0;
    const int32_t type = race->GetIntOr(RaceInfoFields::GateType, -1);
    const CParRecord* record = type != -1 ? CParamDatabase::Instance().GetRecord(type) : nullptr;
    if (record == nullptr || CanAfford(type, record, 0, 1) == 0)
        return 0;
    const int32_t x = command.m_pos1.x;
    const int32_t y = command.m_pos1.y;
    if (PlaceBuilding(x, y, command.m_pos2.x * 64, m_pWorld->m_rect, type, 1, this) == 0)
        return 0;
    PayForPlacement(static_cast<float>(record->GetInt(ObjectTypeFields::Cost)), true);
    CRefPtr<CMapObject> placed;
    GetObjectInCell(x, y, 0, placed, nullptr);
    // A passive object in the start cell takes the command's mode byte; a gate building keeps its own mode.
    if (auto* passive = dynamic_cast<CPassive*>(placed.Get()))
        passive->SetPlacedBy(passive->GetPlacedBy(), command.m_pos2.z);
    if (m_pController != nullptr)
        m_pController->OnPlayerCommandExecuted(placed.Get());
    return 1;
}
