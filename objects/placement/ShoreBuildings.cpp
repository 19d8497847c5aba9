// Buildings in the water against the shore: the footprint and side checks, the facing toward the shore and the
// placement with its ground shaping or foundation. Cells come from commands and peers: every cell read is checked
// against the cell layers first.
#include "objects/placement/ShoreBuildings.h"

#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/placement/C10211.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>

namespace shorecells
{

constexpr uint32_t ObjectCell = 5;
constexpr uint32_t ShoreCell = 11;
constexpr uint32_t StandingOccupancy = 4;
constexpr int32_t WaterMask = 0x1FFF;
// Dry corners of a wet shore cell may differ this much; a land side's corners may lie this far from the floor.
constexpr int32_t ShoreSpan = 256;
constexpr int32_t EdgeReach = 128;
// Pieces around a building within this of its height turn it toward them.
constexpr int32_t PieceReach = 20;
// Ground shaping: land edges seated just under the floor, the rest well under it.
constexpr int32_t Seated = 3;
constexpr int32_t Touching = 10;
constexpr int32_t Cleared = 20;
constexpr int32_t SurfaceHeights = 8191;

// The table of sides: the step to the outer cell and the side code of the outer piece that faces the building.
constexpr int32_t OuterDx[4] = {0, 0, -1, 1};
constexpr int32_t OuterDy[4] = {-1, 1, 0, 0};
constexpr int32_t OuterCode[4] = {2, 0, 1, 3};
constexpr int32_t SideFacing[4] = {0, 128, 192, 64};

uint32_t TypeAt(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask : 15u;
}

uint32_t OccupancyAt(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0) : StandingOccupancy;
}

int32_t Ground(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? CellLayers().height[CellIndex(x, y)] : 0;
}

int32_t Water(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? CellLayers().water[CellIndex(x, y)] & WaterMask : 0;
}

bool IsWater(uint32_t type)
{
    return type == 6 || type == 8 || type == 9 || type == 10;
}

bool IsLand(uint32_t type)
{
    return type <= 4 || type == 7;
}

bool CornerWet(int32_t x, int32_t y)
{
    return Water(x, y) > Ground(x, y);
}

// A shore cell with a wet corner whose dry corners lie within the span of each other.
bool IsWetShore(int32_t x, int32_t y)
{
    bool wet = false;
    int32_t low = 0x7FFF;
    int32_t high = -0x7FFF;
    for (int32_t k = 0; k < 4; ++k)
    {
        const int32_t cx = x + (k & 1);
        const int32_t cy = y + (k >> 1);
        if (CornerWet(cx, cy))
            wet = true;
        else
        {
            low = std::min(low, Ground(cx, cy));
            high = std::max(high, Ground(cx, cy));
        }
    }
    return wet && (low > high || high - low <= ShoreSpan);
}

// The piece of a cell: the holder of a type-5 cell, else a foundation standing on level 0. Null when none.
CRefPtr<CMapObject> PieceAt(int32_t x, int32_t y)
{
    CRefPtr<CMapObject> piece;
    if (!IsCellInside(x, y))
        return piece;
    if (GetObjectInCellOfType5(x, y, 0, piece) != 0 && piece.Get() != nullptr)
        return piece;
    piece = CRefPtr<CMapObject>();
    if (GetObjectInCell(x, y, 0, piece, nullptr) == 0 || piece.Get() == nullptr ||
        !IsA(piece->GetClassId(), ClassIds::C10211))
        piece = CRefPtr<CMapObject>();
    return piece;
}

// A connected piece of kind 3 or 4 closed on the side code facing the building.
bool PieceClosedToward(CMapObject* object, int32_t code)
{
    auto* piece = dynamic_cast<CPassive*>(object);
    if (piece == nullptr || (piece->GetKind() != 3 && piece->GetKind() != 4))
        return false;
    return piece->TestSideConnection(code, piece->GetDirection().x, 0, 0) == 0;
}

void SetGround(int32_t x, int32_t y, int32_t height)
{
    if (!IsCellInside(x, y))
        return;
    CCellLayers& layers = CellLayers();
    const int32_t i = CellIndex(x, y);
    const auto value = static_cast<uint16_t>(std::clamp(height, 0, SurfaceHeights));
    if (layers.referenceHeight[i] == layers.height[i])
        layers.referenceHeight[i] = value;
    layers.height[i] = value;
}

// The ground shaping of CPassive::ShapeGroundUnder for any map object's footprint.
void ShapeGround(const CMapObject& object, int32_t x, int32_t y, int32_t facing, int32_t base, int32_t landSides)
{
    CInt4 rect;
    ::GetFootprintRect(rect, x, y, 0, object.GetFootprint(facing));
    if (rect.left >= rect.right)
        rect = CInt4(x, y, x + 1, y + 1);
    for (int32_t cy = rect.top; cy <= rect.bottom; ++cy)
    {
        for (int32_t cx = rect.left; cx <= rect.right; ++cx)
        {
            const bool onLandEdge = ((landSides & shorebuildings::SideTop) != 0 && cy == rect.top) ||
                                    ((landSides & shorebuildings::SideBottom) != 0 && cy == rect.bottom) ||
                                    ((landSides & shorebuildings::SideLeft) != 0 && cx == rect.left) ||
                                    ((landSides & shorebuildings::SideRight) != 0 && cx == rect.right);
            const int32_t ground = Ground(cx, cy);
            if (onLandEdge && std::abs(ground - base) <= EdgeReach)
                SetGround(cx, cy, base - Seated);
            else if (ground > base - Touching)
                SetGround(cx, cy, base - Cleared);
        }
    }
}

} // namespace shorecells

int32_t CPassive::TestSideConnection(int32_t side, int32_t facing, int32_t, int32_t) const
{
    const int32_t mask = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldClosedSides, 0) & 0xF : 0;
    const bool closed = IsSideClosed(side & 3, facing, mask, 0, 0);
    // A walkway (kind 3) takes a building against a closed side. Bridge pieces (kind 4) join at their open sides,
    // where units walk from one piece onto the next, so a bridge is built piece by piece from its bank.
    if (GetKind() == 4)
        return closed ? 1 : 0;
    return closed ? 0 : 1;
}

void CPassive::ShapeGroundUnder(int32_t x, int32_t y, int32_t facing, int32_t base, int32_t landSides) const
{
    shorecells::ShapeGround(*this, x, y, facing, base, landSides);
}

int32_t CheckShoreEdgeCell(int32_t x, int32_t y, int32_t side, int32_t& outOuterIsLand, int32_t& outOuterIsDryShore,
                           int32_t& outCellIsWater, int32_t& outCellIsWetShore)
{
    outOuterIsLand = 0;
    outOuterIsDryShore = 0;
    side &= 3;
    const uint32_t type = shorecells::TypeAt(x, y);
    outCellIsWater = shorecells::IsWater(type) ? 1 : 0;
    outCellIsWetShore = 0;
    if (type == shorecells::ShoreCell && shorecells::IsWetShore(x, y))
        outCellIsWater = outCellIsWetShore = 1;
    const int32_t ox = x + shorecells::OuterDx[side];
    const int32_t oy = y + shorecells::OuterDy[side];
    const uint32_t outer = shorecells::TypeAt(ox, oy);
    if (outer == shorecells::ShoreCell)
    {
        outOuterIsDryShore = 1;
        for (int32_t k = 0; k < 4; ++k)
        {
            if (shorecells::CornerWet(ox + (k & 1), oy + (k >> 1)))
                outOuterIsDryShore = 0;
        }
    }
    if (shorecells::OccupancyAt(ox, oy) == shorecells::StandingOccupancy)
        return 0;
    if (shorecells::IsLand(outer))
    {
        outOuterIsLand = 1;
        return 1;
    }
    if (outer != shorecells::ObjectCell)
        return 0;
    CRefPtr<CMapObject> piece = shorecells::PieceAt(ox, oy);
    return shorecells::PieceClosedToward(piece.Get(), shorecells::OuterCode[side]) ? 1 : 0;
}

int32_t CanPlaceBuilding(int32_t x, int32_t y, int32_t level, int32_t facing, const CInt4& bounds, uint32_t footprint,
                         int32_t heightOffset, int32_t skipSides, int32_t& outBlocked, int32_t& outHeight,
                         int32_t& outLandSides)
{
    (void)facing;
    outBlocked = 0;
    outLandSides = 0;
    // 1. Never in a tunnel level.
    if (level != 0)
        return 0;
    // 2. Inside the map with a margin of one cell left and top and two right and bottom.
    CInt4 rect;
    ::GetFootprintRect(rect, x, y, 0, footprint);
    if (rect.left >= rect.right || rect.top >= rect.bottom || rect.left <= bounds.left || rect.top <= bounds.top ||
        rect.right >= bounds.right - 1 || rect.bottom >= bounds.bottom - 1 || !IsCellInside(rect.left, rect.top) ||
        !IsCellInside(rect.right, rect.bottom))
        return 0;
    // 3., 4. The footprint's cells and corners.
    outHeight = shorecells::Ground(x, y);
    bool wholeInWater = true;
    for (int32_t row = rect.top; row <= rect.bottom; ++row)
    {
        for (int32_t col = rect.left; col <= rect.right; ++col)
        {
            if (col < rect.right && row < rect.bottom)
            {
                const uint32_t type = shorecells::TypeAt(col, row);
                const uint32_t occupancy = shorecells::OccupancyAt(col, row);
                if (type == shorecells::ObjectCell)
                    return 0;
                if (occupancy != 0)
                {
                    outBlocked = occupancy != shorecells::StandingOccupancy ? 1 : 0;
                    return 0;
                }
                if (type == shorecells::ShoreCell)
                {
                    if (!shorecells::IsWetShore(col, row))
                        wholeInWater = false;
                }
                else if (!shorecells::IsWater(type))
                    wholeInWater = false;
            }
            if (shorecells::Water(col, row) >= shorecells::Ground(col, row))
                outHeight = shorecells::Water(col, row);
        }
    }
    // 5. The sides, each walked while its cells accept the building.
    int32_t completeSides = 0;
    int32_t waterSides = 0;
    for (int32_t side = 0; side < 4; ++side)
    {
        const int32_t bit = 1 << side;
        const bool horizontal = side < 2;
        const int32_t from = horizontal ? rect.left : rect.top;
        const int32_t to = horizontal ? rect.right : rect.bottom;
        bool allOuterLand = true;
        bool allCellsWater = true;
        bool complete = true;
        for (int32_t i = from; i < to; ++i)
        {
            const int32_t cx = horizontal ? i : (side == 2 ? rect.left : rect.right - 1);
            const int32_t cy = horizontal ? (side == 0 ? rect.top : rect.bottom - 1) : i;
            int32_t outerLand = 0, outerDry = 0, cellWater = 0, cellWet = 0;
            const int32_t accepted = CheckShoreEdgeCell(cx, cy, side, outerLand, outerDry, cellWater, cellWet);
            if (accepted == 0 && (skipSides & bit) == 0)
            {
                if (outerDry != 0 && cellWet != 0)
                    return 0;
                complete = false;
                break;
            }
            allOuterLand = allOuterLand && outerLand != 0;
            allCellsWater = allCellsWater && cellWater != 0;
        }
        if (!complete)
            continue;
        completeSides |= bit;
        if (allOuterLand)
            outLandSides |= bit;
        if (allCellsWater)
            waterSides |= bit;
    }
    // 6. The land sides must meet the floor.
    int32_t levelSides = outLandSides;
    if (outLandSides != 0 && CPassive::AreEdgeHeightsLevel(rect, outHeight + heightOffset, levelSides) == 0)
        return 0;
    // 7. Wholly in the water: any complete side will do.
    if (wholeInWater)
        return completeSides != 0 ? 1 : 0;
    // 8. Partly on land: a land side and a complete water side that is no land side.
    const int32_t waterOnly = completeSides & ~outLandSides;
    return outLandSides != 0 && waterOnly != 0 && (waterOnly & waterSides) != 0 ? 1 : 0;
}

int32_t ChooseBuildingFacing(const CMeshInfo* mesh, int32_t landSides, int32_t height, int32_t& x, int32_t& y)
{
    const auto wordOf = [mesh](int32_t facing)
    {
        return mesh != nullptr ? mesh->m_footprints[(facing >> 6) & 3] : 0;
    };
    CInt4 reference;
    ::GetFootprintRect(reference, x, y, 0, wordOf(0));
    int32_t facing = 0;
    if (landSides != 0)
    {
        for (int32_t side = 0; side < 4; ++side)
        {
            if ((landSides & (1 << side)) != 0)
            {
                facing = shorecells::SideFacing[side];
                break;
            }
        }
    }
    else
    {
        bool found = false;
        for (int32_t row = reference.top - 1; row <= reference.bottom && !found; ++row)
        {
            for (int32_t col = reference.left - 1; col <= reference.right && !found; ++col)
            {
                const bool inColumns = col >= reference.left && col < reference.right;
                const bool inRows = row >= reference.top && row < reference.bottom;
                int32_t side = -1;
                if (row == reference.top - 1 && inColumns)
                    side = 0;
                else if (row == reference.bottom && inColumns)
                    side = 1;
                else if (col == reference.left - 1 && inRows)
                    side = 2;
                else if (col == reference.right && inRows)
                    side = 3;
                if (side < 0)
                    continue;
                CRefPtr<CMapObject> piece = shorecells::PieceAt(col, row);
                if (piece.Get() == nullptr)
                    continue;
                auto* passive = dynamic_cast<CPassive*>(piece.Get());
                if (passive == nullptr || (passive->GetKind() != 3 && passive->GetKind() != 4) ||
                    std::abs((passive->GetPosition().GetUZ() & shorecells::WaterMask) - height) >=
                        shorecells::PieceReach)
                    continue;
                if (shorecells::PieceClosedToward(passive, shorecells::OuterCode[side]))
                {
                    facing = shorecells::SideFacing[side];
                    found = true;
                }
            }
        }
    }
    CInt4 turned;
    ::GetFootprintRect(turned, x, y, 0, wordOf(facing));
    x += reference.left - turned.left;
    y += reference.top - turned.top;
    return facing;
}

int32_t PlaceBuilding(int32_t x, int32_t y, int32_t facing, const CInt4& bounds, int32_t typeId, int32_t withFoundation,
                      CPlayer* player)
{
    // 1. The building, set up from its type.
    if (typeId == -1)
        return 0;
    CGeneric* made = CreateGameObject(typeId, nullptr, 1, 0);
    auto* building = dynamic_cast<CMapObject*>(made);
    if (building == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return 0;
    }
    // 2. The check.
    const CMeshInfo* mesh = building->GetMainMesh();
    const int32_t heightOffset = mesh != nullptr ? mesh->m_heightOffset : 0;
    int32_t blocked = 0, height = 0, landSides = 0;
    if (CanPlaceBuilding(x, y, 0, facing, bounds, building->GetFootprint(facing), heightOffset, 0, blocked, height,
                         landSides) == 0)
    {
        building->Release();
        return 0;
    }
    // 3. Turned toward its shore.
    facing = ChooseBuildingFacing(mesh, landSides, height, x, y);
    const int32_t base = height + heightOffset;
    auto* passive = dynamic_cast<CPassive*>(building);
    auto* gate = dynamic_cast<CBuilding*>(building);
    // Buildings of the building class name no foundation in the passive record's place.
    const int32_t footingType = passive != nullptr && building->GetTypeRecord() != nullptr
                                    ? building->GetTypeRecord()->GetIntOr(CPassive::FieldFoundationType, -1)
                                    : -1;
    C10211* footing = nullptr;
    if (withFoundation != 0 && player != nullptr && footingType != -1)
    {
        CGeneric* madeFooting = CreateGameObject(footingType, nullptr, 1, 0);
        footing = dynamic_cast<C10211*>(madeFooting);
        if (footing == nullptr && madeFooting != nullptr)
            madeFooting->Release();
    }
    if (footing != nullptr)
    {
        // 4. A foundation that builders complete.
        footing->SetPlayerMask(player->GetIff());
        footing->SetOwnerPlayer(player);
        footing->SetLinkHeight(height, -1);
        CShort3 position;
        position.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), 0);
        footing->SetLinkedObject(building, &position, facing);
        shorecells::ShapeGround(*building, x, y, facing, base, landSides);
        footing->PlaceAtCell(x, y, 0, facing, 0, 1);
        footing->Release();
    }
    else
    {
        // 5. The building itself.
        if (gate != nullptr)
        {
            if (player != nullptr)
                gate->SetPlayer(player);
            shorecells::ShapeGround(*building, x, y, facing, base, landSides);
            gate->m_nHeightHint = height;
            gate->PlaceAtCell(x, y, 0, facing, 0, 1);
        }
        else if (passive != nullptr)
        {
            if (player != nullptr)
            {
                passive->SetPlayerMask(player->GetIff());
                passive->SetPlacedBy(player->GetNumber(), 0);
            }
            passive->ShapeGroundUnder(x, y, facing, base, landSides);
            PutDownShoreBuilding(*passive, x, y, facing, height);
        }
    }
    building->Release();
    return 1;
}

void PutDownShoreBuilding(CPassive& building, int32_t x, int32_t y, int32_t facing, int32_t height)
{
    building.PlacePiece(x, y, facing, height, -1);
    // Pieces enter their cells as they are placed; other kinds mark their footprint here.
    const int32_t kind = building.GetKind();
    if (building.IsPlaced() && (kind < 1 || kind > 4))
        building.ApplyToGrid(CPassive::GridApply, -1, -1, -1, -1);
}
