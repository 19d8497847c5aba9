// Passive objects on the map: placement from the position hash, the grid change of each kind, the links of wall and
// walkway tops, slopes, heights, removal and remains.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CInt4.h"
#include "core/CRefPtr.h"
#include "core/MathTables.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/Footprints.h"
#include "objects/ObjectCreation.h"
#include "objects/effects/CSmoke.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

// A z coordinate packs the level and the height within it as level * 8192 + height, so 10240 is
// level 1 at height 2048. Masking with HeightMask strips the level again before heights are
// compared or written to the grid.
constexpr int32_t LevelHeight = 8192;
// The terrain layer is read for level 0 alone here; level 1 takes this constant as its ground
// everywhere.
constexpr int32_t UpperGround = 2048;
constexpr int32_t HeightMask = 0x1FFF;
// ApplyToGrid writes this type under pieces of kinds 1 to 4, and GetPieceInCell relies on it to
// find them again. The two must stay in step, or wall tops and walkways no longer see their
// neighbours.
constexpr uint32_t HeldCellType = 5;
constexpr uint32_t DryObjectCellType = 4;
constexpr uint32_t WaterCellType = 8;
constexpr uint32_t BlockedOccupancy = 4;
constexpr int32_t HeightClassBase = 640;
constexpr int32_t HeightClassStep = 96;
// The terrain-change flags of a piece's cells, of other objects' cells, and the margins around a piece.
constexpr uint32_t PieceChange = 0x900;
constexpr uint32_t ObjectChange = 0x800;
// Ground links of wall tops and walkways: corners within this of the top; walkway edges within this of each other.
constexpr int32_t GroundLinkReach = 63;
constexpr int32_t WalkwayStep = 19;

CCellLayers& Layers()
{
    return CellLayers();
}

// Coordinates outside the map read as 0, so corner lookups at x + 1 or y + 1 on the last row or
// column need no check of their own.
int32_t Terrain(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? Layers().height[CellIndex(x, y)] : 0;
}

// The mask keeps the low 13 bits of the water word, the same range as a height within a level.
int32_t Water(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? Layers().water[CellIndex(x, y)] & HeightMask : 0;
}

uint32_t CellType(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? Layers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask : 0;
}

uint32_t Occupancy(int32_t x, int32_t y, int32_t level)
{
    return IsCellInside(x, y) ? CellOccupancy(Layers().cellWord[CellIndex(x, y)], level) : 0;
}

// Writes outside the map are dropped, because callers address the east and south neighbours, whose
// words hold some of a cell's own links.
void SetLink(int32_t x, int32_t y, uint32_t bit, bool on)
{
    if (!IsCellInside(x, y))
        return;
    uint32_t& word = Layers().cellWord[CellIndex(x, y)];
    word = on ? word | bit : word & ~bit;
}

// With a current world the change goes through CW::SetCellType; without one the type bits are
// replaced directly and the rest of the word is kept. The type is not masked here, so it must fit
// into CellTypeMask.
void WriteCellType(int32_t x, int32_t y, uint32_t type)
{
    if (!IsCellInside(x, y))
        return;
    if (CW* world = CGame::GetCurrentWorld())
        world->SetCellType(type, x, y, 0);
    else
    {
        uint32_t& word = Layers().cellWord[CellIndex(x, y)];
        word = (word & ~CCellLayers::CellTypeMask) | type;
    }
}

// The 4-bit obstacle class of a height above the ground: set from heights above 640 (at most 15), cleared with set 0.
void SetObstacleClass(bool set, int32_t x, int32_t y, int32_t height)
{
    if (!IsCellInside(x, y))
        return;
    // The division rounds up: height 641 gives (1 + 95) / 96 = 1, 736 still gives 1 and 737 gives
    // 2; from 1985 on the class stays at its maximum of 15. With set true and a height of 640 or
    // less nothing is written and the cell keeps the class it had.
    if (!set)
        SetHeightClass(Layers(), x, y, 0);
    else if (height > HeightClassBase)
        SetHeightClass(Layers(), x, y,
                       static_cast<uint8_t>(std::min((height - HeightClassBase + HeightClassStep - 1) / HeightClassStep,
                                                     CCellLayers::HeightClassMax)));
}

} // namespace

// Bits 4 to 7 of the passive kind choose the colour, so 0x32 gives 96. The result 0 also means "do
// not draw": ApplyToGrid skips its UpdateMapVisibility call for it, which keeps 0x60 objects off
// the minimap outside the editor.
int32_t MinimapColourOf(int32_t flags)
{
    switch (flags & 0xF0)
    {
    case 0x10:
        return 0;
    case 0x20:
        return 64;
    case 0x30:
        return 96;
    case 0x40:
        return 112;
    case 0x50:
        return 128;
    case 0x60:
        return g_nGameState == GameStateEditor ? 80 : 0;
    default:
        return 80;
    }
}

namespace
{

// The cells of a footprint word at a cell: its bare rectangle (right and bottom exclusive).
CInt4 FootprintCells(uint32_t word, int32_t x, int32_t y)
{
    // The rectangle starts inside out, so the first cell visited sets the four bounds. Cells (5,7)
    // and (6,7) give left 5, top 7, right 7, bottom 8.
    CInt4 rect(0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF);
    ForEachFootprintCell(word, x, y,
                         [&](int32_t, int32_t cx, int32_t cy)
                         {
                             rect.left = std::min(rect.left, cx);
                             rect.top = std::min(rect.top, cy);
                             rect.right = std::max(rect.right, cx + 1);
                             rect.bottom = std::max(rect.bottom, cy + 1);
                         });
    // A footprint word without cells leaves the rectangle inside out; it then counts as the one
    // cell at x, y, so callers get a rectangle that is not empty.
    if (rect.left > rect.right)
        rect = CInt4(x, y, x + 1, y + 1);
    return rect;
}

// The callers add margins that may reach over the map's border, so the rectangle is cut to the
// world first. Without a world, or when nothing is left after the cut, no terrain change is made.
void Recompute(const CInt4& rect, int32_t level, uint32_t flags)
{
    CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return;
    const CInt4 clamped(std::max(rect.left, world->m_rect.left), std::max(rect.top, world->m_rect.top),
                        std::min(rect.right, world->m_rect.right), std::min(rect.bottom, world->m_rect.bottom));
    if (clamped.left < clamped.right && clamped.top < clamped.bottom)
        world->ApplyTerrainChange(clamped, level, 0, flags);
}

// The link bits of a level: north, west, north-west block, north-east block.
uint32_t North(int32_t level)
{
    return CellEdgeBit(level, 0);
}
uint32_t West(int32_t level)
{
    return CellEdgeBit(level, 1);
}
uint32_t BlockNW(int32_t level)
{
    return CellEdgeBit(level, 2);
}
uint32_t BlockNE(int32_t level)
{
    return CellEdgeBit(level, 3);
}

// Steps to the neighbour on a side, clockwise from north. The order makes the opposite side (side
// + 2) & 3, which ConnectsOnSide uses, and it must match SideLink and SideCorners.
constexpr int32_t SideDx[4] = {0, 1, 0, -1};
constexpr int32_t SideDy[4] = {-1, 0, 1, 0};

// The link bit of a cell's side (0 north, 1 east, 2 south, 3 west): the cell and bit that hold it.
void SideLink(int32_t x, int32_t y, int32_t side, int32_t level, int32_t& lx, int32_t& ly, uint32_t& bit)
{
    switch (side)
    {
    case 0:
        lx = x, ly = y, bit = North(level);
        break;
    // A cell word holds the links of its north and west sides. The east side of cell (5,7) is
    // therefore the west bit of (6,7), and its south side the north bit of (5,8).
    case 1:
        lx = x + 1, ly = y, bit = West(level);
        break;
    case 2:
        lx = x, ly = y + 1, bit = North(level);
        break;
    default:
        lx = x, ly = y, bit = West(level);
        break;
    }
}

// The two terrain corners of a cell's side.
void SideCorners(int32_t x, int32_t y, int32_t side, int32_t& a, int32_t& b)
{
    switch (side)
    {
    // Terrain heights belong to cell corners: cell (x, y) lies between the corners x and x + 1, y
    // and y + 1. A side is described by the two corners at its ends.
    case 0:
        a = Terrain(x, y), b = Terrain(x + 1, y);
        break;
    case 1:
        a = Terrain(x + 1, y), b = Terrain(x + 1, y + 1);
        break;
    case 2:
        a = Terrain(x, y + 1), b = Terrain(x + 1, y + 1);
        break;
    default:
        a = Terrain(x, y), b = Terrain(x, y + 1);
        break;
    }
}

bool IsFoundation(const CGeneric& object)
{
    return IsA(object.GetClassId(), ClassIds::C10211);
}

// Artefacts lying in a cell whose piece went fall to the ground of the cell on the level.
void DropArtefactsIn(int32_t x, int32_t y, int32_t level)
{
    // Gathered first and moved afterwards, because placing an artefact changes the grid that the
    // walk is going through. The reference taken for each one keeps it alive until its move is
    // done.
    std::vector<CMapObject*> fallen;
    // A grid block covers 4 by 4 cells: cell 13 lies in block 3 together with cells 12 to 15. The
    // walk thus meets objects of neighbouring cells too, and the exact cell and level are compared
    // below.
    objectgrid::Walk(x >> 2, y >> 2, (x >> 2) + 1, (y >> 2) + 1, false,
                     [&](CGeneric* entry)
                     {
                         const uint32_t id = entry->GetClassId();
                         if (!IsA(id, ClassIds::C14040211) && !IsA(id, ClassIds::ArtefactHolder))
                             return;
                         CMapObject* artefact = entry->AsMapObject();
                         const CShort3& at = artefact->GetPosition();
                         if (at.GetCellX() != x || at.GetCellY() != y || at.GetLevel() != level)
                             return;
                         artefact->AddRef();
                         fallen.push_back(artefact);
                     });
    for (CMapObject* artefact : fallen)
    {
        // An artefact placed by the rules of its type is placed again by them where it lies.
        auto* passive = dynamic_cast<CPassive*>(artefact);
        if (passive != nullptr && passive->GetPlacementFlags() != 0)
        {
            passive->PlaceAgain();
            artefact->Release();
            continue;
        }
        const CShort3& at = artefact->GetPosition();
        const int32_t ground = level == 0 ? Terrain(x, y) : UpperGround;
        CShort3 position;
        position.SetU(at.GetUX(), at.GetUY(), static_cast<uint16_t>(level * LevelHeight + ground));
        artefact->SetPosition(position, artefact->GetDirection(), CMapObject::PositionEnter | CMapObject::PositionLeave);
        artefact->Release();
    }
}

} // namespace

// Two pieces form one continuous top when they stand at the same height within the level and are
// either both of kind 2, whatever their types, or both of kind 1 with the same upper half of the
// type id, its highest bit ignored. Kinds 1 and 2 do not join each other.
bool WallPiecesBelong(const CPassive& a, int32_t typeId, int32_t z)
{
    const CParRecord* record = CParamDatabase::Instance().GetRecord(typeId);
    if (record == nullptr || (a.GetPosition().GetUZ() & HeightMask) != (z & HeightMask))
        return false;
    const int32_t kindA = a.GetKind();
    const int32_t kindB = record->GetInt(CPassive::FieldPassiveKind) & 0xF;
    if (kindA == 2 && kindB == 2)
        return true;
    return kindA == 1 && kindB == 1 && ((a.GetTypeId() >> 16) & 0x7FFF) == ((typeId >> 16) & 0x7FFF);
}

// Works on the surface level. The cell type is checked first, so cells without a piece cost no
// object lookup. The result is null when the cell holds nothing or something that is not a
// CPassive, and the pointer is good only while the piece stays in the grid.
CPassive* GetPieceInCell(int32_t x, int32_t y)
{
    if (!IsCellInside(x, y) || CellType(x, y) != HeldCellType)
        return nullptr;
    CRefPtr<CMapObject> held;
    if (GetObjectInCellOfType5(x, y, 0, held) == 0)
        return nullptr;
    // The grid keeps the piece: the answer needs no reference of its own.
    return dynamic_cast<CPassive*>(held.Get());
}

int32_t CPassive::GetMeshHeight() const
{
    return m_pMesh != nullptr ? m_pMesh->m_height : 0;
}

// k is the index of a footprint cell, 0 to 15, and quarter the quarter turn of the facing, wrapped
// to 0 to 3. An index out of range or a missing mesh gives 0.
int32_t CPassive::GetCellHeightOf(int32_t k, int32_t quarter) const
{
    return m_pMesh != nullptr && k >= 0 && k < 16 ? m_pMesh->m_cornerHeights[quarter & 3][k] : 0;
}

// A draw that depends on nothing but the cell and the type, so the same object in the same place
// gets the same value each time and no shared random state is advanced. For x = 3, y = 4 and upper
// type half 2, g is 19, h is 20 and the table index is 59.
int32_t CPassive::FirstDraw() const
{
    const uint32_t x = m_ptLoc.GetCellX();
    const uint32_t y = m_ptLoc.GetCellY();
    const uint32_t g = x * y + x + y;
    const uint32_t h = g + 1;
    const uint32_t c = static_cast<uint32_t>(m_nTypeId) >> 16;
    return NoiseByteTable[(g + c * h) % 255];
}

// Picks a facing of 0 to 255, 32 units per eighth of a turn starting at north. Eight points two
// cells away are compared with the object's own corner. On fairly even ground, and on the upper
// level, the facing is the plain draw; on a slope it is drawn from the directions where the ground
// stays level or, failing that, falls.
int32_t CPassive::TerrainFacing() const
{
    if (m_ptLoc.GetLevel() > 0)
        return FirstDraw();
    const CW* world = m_pGridWorld != nullptr ? m_pGridWorld : CGame::GetCurrentWorld();
    if (world == nullptr)
        return 0;
    static constexpr int32_t Dx[8] = {0, 2, 2, 2, 0, -2, -2, -2};
    static constexpr int32_t Dy[8] = {-2, -2, 0, 2, 2, 2, 0, -2};
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t e = Terrain(x, y);
    bool inside[8] = {};
    int32_t d[8] = {};
    int32_t smallest = -1;
    int32_t rise = 0;
    int32_t fall = 0;
    const CInt4& r = world->m_rect;
    for (int32_t i = 0; i < 8; ++i)
    {
        const int32_t px = x + Dx[i];
        const int32_t py = y + Dy[i];
        inside[i] = px >= r.left && px < r.right && py >= r.top && py < r.bottom;
        if (!inside[i])
            continue;
        d[i] = Terrain(px, py) - e;
        rise = std::max(rise, d[i]);
        fall = std::max(fall, -d[i]);
        // Remembers the direction with the smallest height difference, the last resort when no two
        // adjacent directions fit in either pass.
        if (smallest < 0 || std::abs(d[i]) < std::abs(d[smallest]))
            smallest = i;
    }
    // A rise of up to 127 and a fall of up to 32 still count as even ground.
    if (rise <= 127 && fall <= 32)
        return FirstDraw();
    // The two ranges meet without overlap: a difference of -31 to 127 is level, -127 to -32 is
    // downhill. The first pass accepts level directions, the second both.
    const auto level = [&](int32_t i) { return inside[i] && d[i] > -32 && d[i] < 128; };
    const auto down = [&](int32_t i) { return inside[i] && d[i] >= -127 && d[i] <= -32; };
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        const auto fits = [&](int32_t i) { return pass == 0 ? level(i) : level(i) || down(i); };
        int32_t count = 0;
        for (int32_t i = 0; i < 8; ++i)
            count += fits(i) && fits((i + 1) & 7) ? 1 : 0;
        if (count == 0)
            continue;
        // A fitting pair of adjacent directions spans 32 facing units, so the draw is spread
        // evenly over the pairs. With three pairs and a draw of 130, u is 34: the second pair is
        // taken, 2 units past its start. If that pair starts at i = 3, the facing is 2 + 96 = 98.
        const int32_t u = FirstDraw() % (32 * count);
        int32_t nth = u / 32;
        for (int32_t i = 0; i < 8; ++i)
        {
            // nth is counted down only when both directions fit, since the condition stops early
            // otherwise. The order of these tests therefore matters.
            if (fits(i) && fits((i + 1) & 7) && nth-- == 0)
                return (u % 32) + 32 * i;
        }
    }
    return smallest < 0 ? 0 : 32 * smallest;
}

// Puts the object into a cell and works out everything that follows from it: side, height, slope,
// grid change, facing, offset, sinking and animation frame. Position-dependent variety comes from
// the noise table, so placing the same type in the same cell again repeats it. A result without
// placement returns before the grid is changed here.
int32_t CPassive::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                            int32_t registerFlag)
{
    // A map has the surface and the tunnel level: a line naming another is refused before any cell word is touched.
    if (level < 0 || level > 1)
    {
        TraceLog("CPassive::CreatePos: level %d refused\n", level);
        return 0;
    }
    const int32_t flags = GetPassiveKind();
    const int32_t kind = flags & 0xF;
    // Without a side set beforehand, the angle names it in quarter turns: alpha 80 gives side 1.
    // Pieces without the edge bit then drop the angle, while edge pieces keep it as their facing.
    // A side already within 0 to 3 is left as it is.
    if ((flags & CornerOrEdgeBits) != 0 && (m_nSide < 0 || m_nSide > 3))
    {
        m_nSide = static_cast<int8_t>((alpha & 0xFF) / 64);
        if ((flags & EdgeBit) == 0)
            alpha = 0;
    }
    const int32_t result = CMapObject::CreatePos(cellX, cellY, level, alpha, value, registerFlag);
    NetTraceLog4("CPassive::CreatePos: pos=(0x%x, 0x%x, 0x%x, %d), id=0x%X, tick=%d\n", cellX, cellY, level, alpha,
                 static_cast<uint32_t>(m_nTypeId), static_cast<int32_t>(g_nGameTick.load()));
    if (!IsPlaced())
        return result;
    const int32_t ground = level == 0 ? Terrain(cellX, cellY) : UpperGround;
    m_ptLoc.z = static_cast<int16_t>(level * LevelHeight + ground);
    // Must come after z is set and before ApplyToGrid: the slope's end heights are built on z, and
    // the walkway links set by ApplyToGrid ask for them through GetEdgeHeight.
    if (kind >= 1 && kind <= 4)
        SetupSlope();
    ApplyToGrid(GridApply, -1, -1, -1, -1);
    if ((flags & ShapeFamilyBit) != 0)
        UpdateNeighbourShapes();

    // When both facing bits are set, the random facing wins.
    const int32_t placement = GetPlacementFlags();
    if ((placement & PlaceRandomFacing) != 0)
        m_dir.x = static_cast<uint8_t>(FirstDraw());
    else if ((placement & PlaceTerrainFacing) != 0)
        m_dir.x = static_cast<uint8_t>(TerrainFacing());

    // The same g, h and c as in FirstDraw. They are kept here because the draws for the y offset
    // and the sinking mix in another byte.
    const uint32_t gx = static_cast<uint32_t>(cellX);
    const uint32_t gy = static_cast<uint32_t>(cellY);
    const uint32_t g = gx * gy + gx + gy;
    const uint32_t h = g + 1;
    const uint32_t c = static_cast<uint32_t>(m_nTypeId) >> 16;
    int32_t px = m_ptLoc.GetUX();
    int32_t py = m_ptLoc.GetUY();
    if ((placement & PlaceOffsetMask) != 0)
    {
        // Moves the object by up to r units either way, 256 units being one cell. With r = 32, a
        // draw of 0 gives -32, 255 gives +32 and 100 gives 6400 / 255 - 32 = -7.
        static constexpr int32_t Ranges[4] = {0, 16, 32, 64};
        const int32_t r = Ranges[(placement & PlaceOffsetMask) >> 8];
        const int32_t t = FirstDraw();
        px += (2 * r * t) / 255 - r;
        // The low byte of the already shifted x goes into the index, so the y offset is a separate
        // draw from the x offset yet still repeatable.
        const int32_t t2 = NoiseByteTable[(g + h * ((static_cast<uint32_t>(px) & 0xFF) | c)) % 255];
        py += (2 * r * t2) / 255 - r;
    }
    CShort3 position;
    position.SetU(static_cast<uint16_t>(px), static_cast<uint16_t>(py), m_ptLoc.GetUZ());
    SnapToGround(position);
    if ((placement & PlaceSinkMask) != 0)
    {
        // The object may sink by at most a tenth, a third or half of its mesh height; entry 0 is
        // not reached, since the mask is tested first. With height 300 and the divisor 2, m is
        // 150, and a draw of 51 lowers the object by 30.
        static constexpr int32_t Parts[4] = {1, 10, 3, 2};
        const int32_t m = GetMeshHeight() / Parts[(placement & PlaceSinkMask) >> 4];
        const int32_t z = position.GetUZ();
        const int32_t t3 = NoiseByteTable[(g + h * (c | (static_cast<uint32_t>(z) & 0xFF))) % 255];
        const int32_t sunk = z - (t3 * m) / 255;
        // When sinking would take z below 0, it is skipped altogether and the object stays on the
        // ground.
        if (sunk >= 0)
            position.z = static_cast<int16_t>(sunk);
    }
    // PlaceAgain makes the same test for 1, 2 and 5 to take this occupancy back, so a change here
    // has to be made there too.
    const int32_t occupancy = placement & 7;
    if (occupancy == 1 || occupancy == 2 || occupancy == 5)
        CMapObject::SetOccupancy(1, cellX, cellY, level, m_dir.x);
    // Edge pieces go to the middle of their side and corner pieces into their corner by replacing
    // the low byte of x and y, the place within the cell. Side 1 puts an edge piece at 0xFF, 0x80
    // and a corner piece at 0xFF, 0x00. A piece with both bits is placed as an edge.
    if ((flags & CornerOrEdgeBits) != 0 && m_nSide >= 0 && m_nSide <= 3)
    {
        static constexpr uint8_t EdgeX[4] = {0x80, 0xFF, 0x80, 0x00};
        static constexpr uint8_t EdgeY[4] = {0x00, 0x80, 0xFF, 0x80};
        static constexpr uint8_t CornerX[4] = {0x00, 0xFF, 0xFF, 0x00};
        static constexpr uint8_t CornerY[4] = {0x00, 0x00, 0xFF, 0xFF};
        const bool edge = (flags & EdgeBit) != 0;
        const uint8_t lowX = edge ? EdgeX[m_nSide] : CornerX[m_nSide];
        const uint8_t lowY = edge ? EdgeY[m_nSide] : CornerY[m_nSide];
        position.SetU(static_cast<uint16_t>((position.GetUX() & 0xFF00) | lowX),
                      static_cast<uint16_t>((position.GetUY() & 0xFF00) | lowY), position.GetUZ());
    }
    // Every move above stays within the cell: the grid entry does not change.
    SetPositionRaw(position);
    // MakeSmoke starts from m_ptLoc and m_dir, so it has to wait until the final position is
    // stored.
    if ((flags & SmokeBit) != 0)
        MakeSmoke();
    if (kind == 1 || kind == 2)
        UpdateWallNeighbours();
    // Gives neighbouring objects different starting frames. For x = 0x0580 and y = 0x0380, b is 42
    // + 5 = 47 and a is 18 + 3 = 21, so the table index is (47 * 22 + 21) & 0xFF = 31. The frame
    // count is raised to at least 1 so that the remainder never divides by zero.
    if ((flags & FrameFromPositionBit) != 0)
    {
        const int32_t frames = std::max<int32_t>(GetChannelLength(0), 1);
        const int32_t a = (m_ptLoc.GetUY() & 0xFF) / 7 + m_ptLoc.GetUY() / 256;
        const int32_t b = (m_ptLoc.GetUX() & 0xFF) / 3 + m_ptLoc.GetUX() / 256;
        SetAnimFrame(0, static_cast<uint16_t>(NoiseByteTable[(b * (a + 1) + a) & 0xFF] % frames));
    }
    return 1;
}

// Creates the smoke object named by the type record. A type without a smoke type, or one whose
// smoke record is not found, quietly gets none.
void CPassive::MakeSmoke()
{
    const int32_t smokeType = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldSmokeType, -1) : -1;
    const CParRecord* record = smokeType != -1 ? CParamDatabase::Instance().GetRecord(smokeType) : nullptr;
    if (record == nullptr)
        return;
    // The smoke starts at the object's own position and moves to the mesh's smoke slot, turned
    // with the facing, if the mesh has one.
    CShort3 hook = m_ptLoc;
    CShort3 offset;
    if (m_pMesh != nullptr && m_pMesh->GetSlotPos(SmokeSlot, m_dir.x, offset) != 0)
        hook.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + offset.GetUX()),
                  static_cast<uint16_t>(m_ptLoc.GetUY() + offset.GetUY()),
                  static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
    // The class named in the smoke's record decides which C++ class is built, since InitFromType
    // needs the object to exist already.
    const bool fire = static_cast<uint32_t>(record->GetInt(FieldClassId)) == ClassIds::SmokeFire;
    CSmoke* smoke = fire ? new CSmokeFire(SmokeFireTraceId, m_ptLoc) : new CSmoke(SmokeTraceId, m_ptLoc);
    if (!smoke->InitFromType(smokeType))
    {
        smoke->Release();
        return;
    }
    // The mask is set before the smoke enters the map, so it appears for the same players as its
    // source from the start.
    smoke->SetPlayerMask(GetPlayerMask());
    smoke->SetPosition(hook, m_dir, PositionEnter);
    smoke->RandomizeFromPos();
    smoke->Release();
}

// Places a piece on the surface at a height and side given by the caller. The base class's
// CreatePos is called directly, so none of the steps of CPassive::CreatePos apply: no ground
// height, random facing, offset or smoke. The slope and the grid change follow for kinds 1 to 4.
int32_t CPassive::PlacePiece(int32_t cellX, int32_t cellY, int32_t direction, int32_t z, int32_t side)
{
    m_nSide = static_cast<int8_t>(side);
    const int32_t result = CMapObject::CreatePos(cellX, cellY, 0, direction, 0, 1);
    if (!IsPlaced())
        return result;
    m_ptLoc.z = static_cast<int16_t>(z);
    const int32_t kind = GetKind();
    if (kind >= 1 && kind <= 4)
    {
        SetupSlope();
        ApplyToGrid(GridApply, -1, -1, -1, -1);
    }
    if (kind == 1 || kind == 2)
        UpdateWallNeighbours();
    return result;
}

// The slope's end heights and the grid's reference heights are absolute, so both are rebuilt from
// the new z. Setting m_ptLoc.z alone would leave units walking at the old height.
void CPassive::SetHeight(int32_t z)
{
    m_ptLoc.z = static_cast<int16_t>(z);
    SetupSlope();
    ApplyToGrid(GridApply, -1, -1, -1, -1);
}

// Derives the ramp from two slots of the mesh: the axis with the greater distance between them is
// the direction of the run, y on a tie. Slope kind 0 is flat, 1 runs along x and 2 along y.
// Without a mesh or either slot the piece stays flat, and the other slope fields must not be read.
void CPassive::SetupSlope()
{
    m_nSlopeKind = 0;
    CShort3 a;
    CShort3 b;
    if (m_pMesh == nullptr || m_pMesh->GetSlotPosQuarter(SlopeSlotA, m_dir.x & 0xC0, a) == 0 ||
        m_pMesh->GetSlotPosQuarter(SlopeSlotB, m_dir.x & 0xC0, b) == 0)
        return;
    const int32_t z = m_ptLoc.GetUZ();
    m_wHeightStart = static_cast<uint16_t>(z);
    m_wHeightEnd = static_cast<uint16_t>(z);
    const CInt4 rect = FootprintCells(GetFootprint(m_dir.x), m_ptLoc.GetCellX(), m_ptLoc.GetCellY());
    const bool alongX = std::abs(a.y - b.y) < std::abs(a.x - b.x);
    if (alongX)
    {
        // The run covers the whole footprint in position units, both ends included: cells 10 and
        // 11 give 2560 to 3071.
        m_wSlopeStart = static_cast<uint16_t>(rect.left * 256);
        m_wSlopeEnd = static_cast<uint16_t>(rect.right * 256 - 1);
    }
    else
    {
        m_wSlopeStart = static_cast<uint16_t>(rect.top * 256);
        m_wSlopeEnd = static_cast<uint16_t>(rect.bottom * 256 - 1);
    }
    // The start is the end with the lower coordinate, whichever slot lies there. GetHeightAtPos
    // and GetEdgeHeight depend on this order, as it makes the start the west or north end.
    const bool aFirst = alongX ? a.x <= b.x : a.y <= b.y;
    const CShort3& first = aFirst ? a : b;
    const CShort3& second = aFirst ? b : a;
    m_wHeightStart = static_cast<uint16_t>(z + first.z);
    m_wHeightEnd = static_cast<uint16_t>(z + second.z);
    // Slots at equal height make a level piece, which keeps slope kind 0 and is then measured by
    // its mesh height.
    if (m_wHeightStart != m_wHeightEnd)
        m_nSlopeKind = alongX ? 1 : 2;
}

// On a slope the height follows the position along the run and stays at the end heights beyond it;
// a flat piece is as high as its mesh everywhere.
int32_t CPassive::GetHeightAtPos(const CShort3& position)
{
    if (m_nSlopeKind == 0)
        return m_ptLoc.GetUZ() + GetMeshHeight();
    const int32_t along = m_nSlopeKind == 1 ? position.GetUX() : position.GetUY();
    if (along <= m_wSlopeStart)
        return m_wHeightStart;
    if (along >= m_wSlopeEnd)
        return m_wHeightEnd;
    // The 16-bit fields are widened to int before the subtraction, so a falling slope gives a
    // negative difference. From 512 to 768 over 2560 to 3071, position 2816 gives 512 + 256 * 256
    // / 511 = 640.
    return m_wHeightStart + (m_wHeightEnd - m_wHeightStart) * (along - m_wSlopeStart) / (m_wSlopeEnd - m_wSlopeStart);
}

// Takes cell coordinates, unlike GetHeightAtPos, and answers with the mesh's height for that
// footprint cell. A cell outside a sloped piece's footprint gives the bare z of the piece.
int32_t CPassive::GetSurfaceHeightAt(int32_t x, int32_t y)
{
    if (m_nSlopeKind == 0)
        return m_ptLoc.GetUZ() + GetMeshHeight();
    int32_t height = 0;
    ForEachFootprintCell(GetFootprint(m_dir.x), m_ptLoc.GetCellX(), m_ptLoc.GetCellY(),
                         [&](int32_t k, int32_t cx, int32_t cy)
                         {
                             if (cx == x && cy == y)
                                 height = GetCellHeightOf(k, m_dir.x >> 6);
                         });
    return m_ptLoc.GetUZ() + height;
}

// Enters the object into the cell layers, or takes it out with mode 0. Kinds 1 to 4 hold their
// cells and set reference heights, kinds 5 and 6 mark occupancy and a reference height, and the
// others write occupancy with a height. Passing -1 means the object's own position, level or
// facing; after it has left the map the caller has to pass the old ones.
void CPassive::ApplyToGrid(int32_t mode, int32_t x, int32_t y, int32_t level, int32_t direction)
{
    if (x == -1 || y == -1)
    {
        x = m_ptLoc.GetCellX();
        y = m_ptLoc.GetCellY();
    }
    if (level == -1)
        level = m_ptLoc.GetLevel();
    if (direction == -1)
        direction = m_dir.x;
    const int32_t flags = GetPassiveKind();
    const int32_t kind = flags & 0xF;
    const bool apply = mode != 0;
    const int32_t quarter = (direction & 0xFF) >> 6;
    // A single-cell object replaces its footprint by a word with bit 15 alone.
    const uint32_t word = m_nSingleCell != 0 ? (1u << 15) : GetFootprint(direction);
    const int32_t z = m_ptLoc.GetUZ() & HeightMask;
    const int32_t colour = MinimapColourOf(flags);
    CCellLayers& layers = Layers();
    const CInt4 cells = FootprintCells(word, x, y);
    if (kind >= 1 && kind <= 6)
    {
        const bool piece = kind <= 4;
        ForEachFootprintCell(word, x, y,
                             [&](int32_t k, int32_t cx, int32_t cy)
                             {
                                 if (!IsCellInside(cx, cy))
                                     return;
                                 const int32_t i = CellIndex(cx, cy);
                                 // Obstacle heights are measured from the water surface where it
                                 // lies above the ground.
                                 const int32_t ground = std::max<int32_t>(layers.height[i], Water(cx, cy));
                                 if (piece)
                                 {
                                     // A removed piece gives its cell back as water if the water
                                     // stands above the ground, otherwise as type 0. The type from
                                     // before the piece was placed is not remembered.
                                     const uint32_t removed =
                                         Water(cx, cy) > layers.height[i] ? WaterCellType : uint32_t{0};
                                     WriteCellType(cx, cy, apply ? HeldCellType : removed);
                                     // While the piece stands, the reference height is its top in
                                     // this cell; afterwards it is the terrain again.
                                     layers.referenceHeight[i] =
                                         static_cast<uint16_t>(apply ? z + GetCellHeightOf(k, quarter)
                                                                     : layers.height[i]);
                                 }
                                 else
                                 {
                                     uint32_t& cell = layers.cellWord[i];
                                     // For kinds 5 and 6 the mode itself is the occupancy value
                                     // written, so mode 0 empties the cell.
                                     cell = WithCellOccupancy(cell, 0, static_cast<uint32_t>(mode));
                                     layers.referenceHeight[i] = static_cast<uint16_t>(apply ? z : layers.height[i]);
                                 }
                                 // A base at 1000 over ground at 200 leaves 800, which is class
                                 // (160 + 95) / 96 = 2.
                                 SetObstacleClass(apply, cx, cy, z - ground);
                                 if (colour != 0)
                                     UpdateMapVisibility(colour, cx, cy, 0, apply ? 1 : 0);
                             });
        Recompute(CInt4(cells.left - 2, cells.top - 2, cells.right + 3, cells.bottom + 3), 0,
                  piece ? PieceChange : ObjectChange);
        // The links go in after the recompute, so the piece has the last word on the link bits of
        // its cells.
        if (piece && apply)
            ApplyGridLinks();
        return;
    }
    // Objects that are no obstacle and lie on no edge or corner leave no trace in the grid.
    const bool flat = (flags & NotObstacleBit) != 0;
    if (flat && (flags & CornerOrEdgeBits) == 0)
        return;
    if (!flat)
    {
        ForEachFootprintCell(
            word, x, y,
            [&](int32_t k, int32_t cx, int32_t cy)
            {
                const int32_t height = m_nSingleCell != 0 ? GetMeshHeight() : GetCellHeightOf(k, quarter);
                SetCellOccupancyAndHeight(mode, cx, cy, level, height);
                // The dry type goes only to cells whose ground is above the water, and on removal
                // the same cells go back to type 0.
                if ((flags & DryCellsBit) != 0 && IsCellInside(cx, cy) && Terrain(cx, cy) > Water(cx, cy))
                    WriteCellType(cx, cy, apply ? DryObjectCellType : 0);
                if (colour != 0)
                    UpdateMapVisibility(colour, cx, cy, level, apply ? 1 : 0);
            });
    }
    Recompute(CInt4(cells.left - 2, cells.top - 2, cells.right + 3, cells.bottom + 3), level, ObjectChange);
    if (apply && (flags & CornerOrEdgeBits) != 0)
        ApplyGridLinks();
}

// Pieces and edge or corner objects open and close links by their own rules, so they are sent to
// ApplyGridLinks; ordinary obstacles use the base class, and flat objects leave the links alone.
void CPassive::ClearFootprintEdges()
{
    const int32_t flags = GetPassiveKind();
    const int32_t kind = flags & 0xF;
    if ((kind >= 1 && kind <= 4) || (flags & CornerOrEdgeBits) != 0)
        ApplyGridLinks();
    else if ((flags & NotObstacleBit) == 0)
        CMapObject::ClearFootprintEdges();
}

// Sets the link bits that say between which cells one can move. Wall tops link to pieces that
// belong with them, walkways to matching walkways or nearby ground, and edge and corner objects
// cut the links they stand on. Neighbours are read as they are now, so the method can be run again
// whenever the surroundings change.
void CPassive::ApplyGridLinks()
{
    if (!IsPlaced())
        return;
    const int32_t flags = GetPassiveKind();
    const int32_t kind = flags & 0xF;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    if (kind == 1 || kind == 2)
    {
        const int32_t z = m_ptLoc.GetUZ();
        // True if the cell continues this piece's top: the piece's own cell, or one held by
        // another wall piece that WallPiecesBelong accepts. Foundations do not count.
        const auto holds = [&](int32_t cx, int32_t cy)
        {
            if (cx == x && cy == y)
                return true;
            CPassive* other = GetPieceInCell(cx, cy);
            return other != nullptr && other != this && !IsFoundation(*other) &&
                   (other->GetKind() == 1 || other->GetKind() == 2) && WallPiecesBelong(*other, m_nTypeId, z);
        };
        const bool n = holds(x, y - 1);
        const bool w = holds(x - 1, y);
        const bool e = holds(x + 1, y);
        const bool s = holds(x, y + 1);
        SetLink(x, y, North(0), n);
        SetLink(x, y, West(0), w);
        SetLink(x + 1, y, West(0), e);
        SetLink(x, y + 1, North(0), s);
        // A diagonal opens only when the four cells around the shared corner are one block.
        // Otherwise a unit could cut across a corner where the top has a gap.
        SetLink(x, y, BlockNW(0), n && w && holds(x - 1, y - 1));
        SetLink(x, y, BlockNE(0), n && e && holds(x + 1, y - 1));
        SetLink(x - 1, y + 1, BlockNE(0), w && s && holds(x - 1, y + 1));
        SetLink(x + 1, y + 1, BlockNW(0), e && s && holds(x + 1, y + 1));
        if (m_nSide >= 0 && m_nSide <= 3)
        {
            // Sides 0 north, 1 south, 2 west, 3 east open the top onto the ground.
            static constexpr int32_t SideOf[4] = {0, 2, 3, 1};
            const int32_t side = SideOf[m_nSide];
            int32_t a = 0;
            int32_t b = 0;
            SideCorners(x, y, side, a, b);
            const int32_t top = z + GetMeshHeight();
            // Both ends of the side have to be near the top: with a top of 700, corners from 637
            // to 763 pass. One corner out of reach leaves the link as the neighbour check set it.
            if (std::abs(a - top) <= GroundLinkReach && std::abs(b - top) <= GroundLinkReach)
            {
                int32_t lx = 0;
                int32_t ly = 0;
                uint32_t bit = 0;
                SideLink(x, y, side, 0, lx, ly, bit);
                SetLink(lx, ly, bit, true);
            }
        }
        return;
    }
    if (kind == 3 || kind == 4)
    {
        const uint32_t word = m_nSingleCell != 0 ? (1u << 15) : GetFootprint(m_dir.x);
        // The cells are listed first, because the check of a side needs to know whether the cell
        // beyond it belongs to the same walkway.
        std::vector<std::pair<int32_t, int32_t>> cells;
        ForEachFootprintCell(word, x, y, [&](int32_t, int32_t cx, int32_t cy) { cells.emplace_back(cx, cy); });
        const auto inside = [&](int32_t cx, int32_t cy)
        { return std::find(cells.begin(), cells.end(), std::make_pair(cx, cy)) != cells.end(); };
        for (const auto& [cx, cy] : cells)
        {
            bool open[4] = {};
            for (int32_t side = 0; side < 4; ++side)
            {
                // Sides between two cells of the walkway are open without further checks; the
                // outer ones depend on ConnectsOnSide. The bit is written either way, so a link
                // that no longer fits is closed.
                open[side] = inside(cx + SideDx[side], cy + SideDy[side]) || ConnectsOnSide(side, cx, cy);
                int32_t lx = 0;
                int32_t ly = 0;
                uint32_t bit = 0;
                SideLink(cx, cy, side, level, lx, ly, bit);
                SetLink(lx, ly, bit, open[side]);
            }
            // A diagonal follows from the two sides next to it: one closed side closes it. The
            // south-west and south-east diagonals are held by the cells below, as their north-east
            // and north-west bits.
            SetLink(cx, cy, BlockNW(level), open[0] && open[3]);
            SetLink(cx, cy, BlockNE(level), open[0] && open[1]);
            SetLink(cx - 1, cy + 1, BlockNE(level), open[2] && open[3]);
            SetLink(cx + 1, cy + 1, BlockNW(level), open[2] && open[1]);
        }
        return;
    }
    const bool edge = (flags & EdgeBit) != 0;
    const bool corner = (flags & CornerBit) != 0;
    if ((edge || corner) && m_nSide >= 0 && m_nSide <= 3)
    {
        // A pure edge object closes the one side it stands on. The diagonals past its ends are not
        // touched.
        if (edge && !corner)
        {
            int32_t lx = 0;
            int32_t ly = 0;
            uint32_t bit = 0;
            SideLink(x, y, m_nSide, level, lx, ly, bit);
            SetLink(lx, ly, bit, false);
            return;
        }
        // The two diagonal moves across the corner: north-west, north-east, south-east, south-west.
        switch (m_nSide)
        {
        case 0:
            // Two diagonal moves cross the corner point at x, y: from this cell to the north-west,
            // and from the western neighbour to the north-east. Both must be closed, or units
            // could slip past the object one way. The other cases do the same at their corners.
            SetLink(x, y, BlockNW(level), false);
            SetLink(x - 1, y, BlockNE(level), false);
            break;
        case 1:
            SetLink(x, y, BlockNE(level), false);
            SetLink(x + 1, y, BlockNW(level), false);
            break;
        case 2:
            SetLink(x + 1, y + 1, BlockNW(level), false);
            SetLink(x, y + 1, BlockNE(level), false);
            break;
        default:
            SetLink(x - 1, y + 1, BlockNE(level), false);
            SetLink(x, y + 1, BlockNW(level), false);
            break;
        }
        if (edge && corner)
        {
            // The two edges meeting at the corner: north and west, north and east, south and east, south and west.
            static constexpr int32_t EdgesAt[4][2] = {{0, 3}, {0, 1}, {2, 1}, {2, 3}};
            for (int32_t side : EdgesAt[m_nSide])
            {
                int32_t lx = 0;
                int32_t ly = 0;
                uint32_t bit = 0;
                SideLink(x, y, side, level, lx, ly, bit);
                SetLink(lx, ly, bit, false);
            }
        }
        return;
    }
    if ((flags & NotObstacleBit) == 0)
        CMapObject::ClearFootprintEdges();
}

// Height of the piece at one of its sides, without the level. The two ends of a slope give their
// own heights, west or north being the start; its flanks give the base height, so that equal
// slopes lying side by side compare as equal.
int32_t CPassive::GetEdgeHeight(int32_t side) const
{
    const int32_t z = m_ptLoc.GetUZ() & HeightMask;
    if (m_nSlopeKind == 0)
        return z + GetMeshHeight();
    if (m_nSlopeKind == 1 && (side == 1 || side == 3))
        return side == 3 ? m_wHeightStart : m_wHeightEnd;
    if (m_nSlopeKind == 2 && (side == 0 || side == 2))
        return side == 0 ? m_wHeightStart : m_wHeightEnd;
    return z;
}

// Tells whether a side or diagonal is closed by the type's mask, which is given for the unturned
// piece. With mask 1 and facing 64 the quarter is 1, so side 3 tests bit (3 + 1) & 3 = 0 and is
// closed.
bool CPassive::IsSideClosed(int32_t side, int32_t facing, int32_t closedMask, int32_t a, int32_t b)
{
    const int32_t quarter = (facing & 0xFF) >> 6;
    if (side < 4)
        return (closedMask & (1 << ((side + quarter) & 3))) != 0;
    // Sides from 4 on are diagonals, closed when either adjoining side is. A nonzero a or b lifts
    // the effect of the first or second of them: unturned side 4 with mask 8 is closed for b = 0
    // and open for b = 1.
    static constexpr int32_t Pairs[4][2] = {{1, 8}, {1, 2}, {4, 2}, {4, 8}};
    const int32_t diagonal = (side - 4 + quarter) & 3;
    return ((closedMask & Pairs[diagonal][0]) != 0 && a == 0) || ((closedMask & Pairs[diagonal][1]) != 0 && b == 0);
}

// Decides whether one can step from the walkway over this side. A closed side or the map's border
// says no at once. A cell held by another piece is judged by that piece's kind, height, closed
// sides and slope; other cells are judged by their occupancy and ground height.
bool CPassive::ConnectsOnSide(int32_t side, int32_t cellX, int32_t cellY) const
{
    const int32_t mask = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldClosedSides, 0) & 0xF : 0;
    if (IsSideClosed(side, m_dir.x, mask, 0, 0))
        return false;
    const int32_t level = m_ptLoc.GetLevel();
    const int32_t nx = cellX + SideDx[side];
    const int32_t ny = cellY + SideDy[side];
    if (!IsCellInside(nx, ny))
        return false;
    const int32_t opposite = (side + 2) & 3;
    if (level == 0 && CellType(nx, ny) == HeldCellType)
    {
        const CPassive* other = GetPieceInCell(nx, ny);
        if (other == nullptr || IsFoundation(*other) || (other->GetKind() != 3 && other->GetKind() != 4))
            return false;
        if (std::abs(GetEdgeHeight(side) - other->GetEdgeHeight(opposite)) > WalkwayStep)
            return false;
        const int32_t otherMask =
            other->GetTypeRecord() != nullptr ? other->GetTypeRecord()->GetIntOr(FieldClosedSides, 0) & 0xF : 0;
        if (IsSideClosed(opposite, other->GetDirection().x, otherMask, 0, 0))
            return false;
        const int32_t axis = side == 1 || side == 3 ? 1 : 2;
        // Flat meets a slope only at the slope's ends: over the east or west side the axis is 1,
        // so a flat piece there joins a flat one or a slope along x. Two pieces of the same slope
        // kind join on any side.
        const int32_t mine = m_nSlopeKind;
        const int32_t theirs = other->GetSlopeKind();
        return mine == theirs || (mine == 0 && theirs == axis) || (theirs == 0 && mine == axis);
    }
    // Towards the ground: never along a slope's run.
    if ((m_nSlopeKind == 1 && (side == 0 || side == 2)) || (m_nSlopeKind == 2 && (side == 1 || side == 3)))
        return false;
    if (Occupancy(nx, ny, level) == BlockedOccupancy || (level == 0 && CellType(nx, ny) == HeldCellType))
        return false;
    // On the upper level the ground is the same height throughout, so both corners keep this
    // value.
    int32_t a = UpperGround;
    int32_t b = UpperGround;
    if (level == 0)
        SideCorners(cellX, cellY, side, a, b);
    const int32_t edge = GetEdgeHeight(side);
    // Both corners must be in reach: with an edge at 300, corners at 250 and 370 fail, because the
    // second is 70 away and the limit is 63.
    return std::abs(a - edge) <= GroundLinkReach && std::abs(b - edge) <= GroundLinkReach;
}

// Takes the object off the grid and the map and places it anew in the same cell, which works out
// its ground height, facing, offset and sinking again. Position and facing are copied first, since
// CreatePos overwrites the members.
void CPassive::PlaceAgain()
{
    const CShort3 at = m_ptLoc;
    const CByte3 direction = m_dir;
    // The old cells have to be freed while the old facing is known; after the new placement the
    // footprint could lie over other cells.
    ApplyToGrid(GridRemove, at.GetCellX(), at.GetCellY(), at.GetLevel(), direction.x);
    const int32_t occupancy = GetPlacementFlags() & 7;
    if (occupancy == 1 || occupancy == 2 || occupancy == 5)
        CMapObject::SetOccupancy(0, at.GetCellX(), at.GetCellY(), at.GetLevel(), direction.x);
    SetPosition(at, direction, PositionLeave);
    CreatePos(at.GetCellX(), at.GetCellY(), at.GetLevel(), direction.x, 0, 0);
}

// Tells each computer-run or other CPlayer present in the object's world; empty player slots and
// sides without a player there are skipped. No world at the object's cell means nobody is told.
void CPassive::TellComputerPlayersOfRemoval()
{
    const CW* world = GetWorldAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY());
    if (world == nullptr)
        return;
    const int32_t index = world->GetWorldIndex();
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        if (CPlayer* player = side != nullptr ? side->GetPlayer(index) : nullptr)
            player->NotifyAIPassive(this);
    }
}

int32_t CPassive::UnregisterNet(int32_t mode)
{
    // The base class may drop the map's reference, so the object holds one on itself until the
    // cells are freed. The Release at the end may destroy it, and no member may be touched after
    // that.
    AddRef();
    // A destroyed object (no longer active by now) leaves the map as one taken away does: its cells are freed, and
    // the computer players hear of its walkways.
    const bool wasPlaced = IsPlaced();
    const CShort3 at = m_ptLoc;
    const int32_t kind = GetKind();
    // Computer players keep their walkways among their structures.
    if (wasPlaced && kind == 4)
        TellComputerPlayersOfRemoval();
    CMapObject::UnregisterNet(mode);
    if (wasPlaced)
    {
        // The object has left the map by now, so the saved position is passed instead of relying
        // on the member.
        ApplyToGrid(GridRemove, at.GetCellX(), at.GetCellY(), at.GetLevel(), m_dir.x);
        // When a wall or walkway piece goes, what stood on it loses its footing: artefacts drop to
        // the ground, and the unit found in or around the cell is killed. Foundations are left
        // out.
        if (kind >= 1 && kind <= 4 && !IsFoundation(*this))
        {
            const uint32_t word = m_nSingleCell != 0 ? (1u << 15) : GetFootprint(m_dir.x);
            ForEachFootprintCell(word, at.GetCellX(), at.GetCellY(),
                                 [&](int32_t, int32_t cx, int32_t cy)
                                 {
                                     if (!IsCellInside(cx, cy))
                                         return;
                                     CRefPtr<CMapObject> unit;
                                     if (GetMovingUnitInCell(cx, cy, at.GetLevel(), unit) == 0)
                                         FindUnitAroundCell(cx, cy, at.GetLevel(), unit);
                                     DropArtefactsIn(cx, cy, at.GetLevel());
                                     if (unit.Get() == nullptr)
                                         return;
                                     // Read after the grid change was undone, so a flooded cell no
                                     // longer shows the piece's type. Units of movement kind 1
                                     // survive over types 8 to 10. The value 15 on the upper level
                                     // lies outside that range, so the exception does not apply
                                     // there.
                                     const uint32_t terrain =
                                         at.GetLevel() == 0 ? CellType(cx, cy) : uint32_t{15};
                                     if (unit->GetMovementKind() == 1 && terrain >= 8 && terrain <= 10)
                                         return;
                                     unit->KillWithEffect(0);
                                 });
        }
    }
    return Release();
}

int32_t CPassive::ReRegisterNet()
{
    const int32_t result = CMapObject::ReRegisterNet();
    if (IsPlaced())
        CountIn(m_ptLoc);
    return result;
}

void CPassive::AfterLoad()
{
    CMapObject::AfterLoad();
    // The cell words are built anew when a saved game loads; the grid change goes in again.
    if (IsPlaced() && IsActive())
        ApplyToGrid(GridApply, -1, -1, -1, -1);
}

// Kinds 1 to 6 leave the object named in their type record, in the same place and with the same
// player mask; other kinds use the base class. Null means no remains type is set, creation failed
// or the remains could not be placed.
CGeneric* CPassive::CreateRemains(int32_t overkill)
{
    const int32_t kind = GetKind();
    if (kind < 1 || kind > 6)
        return CGeneric::CreateRemains(overkill);
    const int32_t remainsType = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldRemainsType, -1) : -1;
    if (remainsType == -1)
        return nullptr;
    CGeneric* remains = CreateGameObject(remainsType, GetPlayer(), 1, 0);
    if (remains == nullptr)
        return nullptr;
    if (auto* map = remains->AsMapObject())
        map->SetPlayerMask(GetPlayerMask());
    if (auto* passive = dynamic_cast<CPassive*>(remains))
    {
        passive->CreatePos(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), 0, m_dir.x, 0, 1);
        // CreatePos has put the remains at ground height, so the height of the destroyed piece is
        // restored. Kinds 5 and 6 write their z into the grid as reference height and therefore
        // need the grid change again.
        passive->m_ptLoc.z = m_ptLoc.z;
        const int32_t remainsKind = passive->GetKind();
        if (remainsKind == 5 || remainsKind == 6)
            passive->ApplyToGrid(GridApply, -1, -1, -1, -1);
        // Damage beyond what destroyed the piece goes on to the remains as the first damage kind,
        // so a strong hit can destroy them as well.
        if (overkill > 0)
        {
            const int32_t damage[DamageKinds] = {overkill, 0, 0, 0, 0};
            passive->Hit(m_ptLoc, 0, damage, 0);
        }
    }
    else
        remains->SetPosition(m_ptLoc, m_dir, PositionEnter);
    // Asked before the release, because remains that were not placed may be gone afterwards. The
    // returned pointer carries no reference for the caller.
    const bool placed = remains->IsPlaced();
    remains->Release();
    return placed ? remains : nullptr;
}

// Sets the links of the pieces, edges and corners around a changed area again and tells whether
// there were any. The area grows by one cell on each side, since links lie between neighbouring
// cells, and is cut to the world; right and bottom are inclusive from here on.
bool ReapplyPassiveLinks(const CInt4& rect, int32_t level)
{
    const CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return false;
    const int32_t left = std::max(rect.left - 1, world->m_rect.left);
    const int32_t top = std::max(rect.top - 1, world->m_rect.top);
    const int32_t right = std::min(rect.right + 1, world->m_rect.right - 1);
    const int32_t bottom = std::min(rect.bottom + 1, world->m_rect.bottom - 1);
    if (left > right || top > bottom)
        return false;
    std::vector<CPassive*> pieces;
    objectgrid::Walk(left >> 2, top >> 2, (right >> 2) + 1, (bottom >> 2) + 1, false,
                     [&](CGeneric* entry)
                     {
                         const uint32_t id = entry->GetClassId();
                         if (!IsA(id, ClassIds::Passive) || IsA(id, ClassIds::C10211))
                             return;
                         // The class check above makes this static cast valid.
                         auto* passive = static_cast<CPassive*>(entry);
                         const int32_t flags = passive->GetPassiveKind();
                         const int32_t kind = flags & 0xF;
                         if ((kind < 1 || kind > 4) && (flags & CPassive::CornerOrEdgeBits) == 0)
                             return;
                         // A piece is found by its own cell, but its footprint may reach further,
                         // so positions up to three cells outside the area are accepted.
                         const CShort3& at = passive->GetPosition();
                         if (at.GetLevel() != level || at.GetCellX() < left - 3 || at.GetCellX() > right + 3 ||
                             at.GetCellY() < top - 3 || at.GetCellY() > bottom + 3)
                             return;
                         // The walk may report the same object more than once; each piece is
                         // listed a single time so its links are not worked out again.
                         if (std::find(pieces.begin(), pieces.end(), passive) == pieces.end())
                             pieces.push_back(passive);
                     });
    for (CPassive* passive : pieces)
        passive->ApplyGridLinks();
    return !pieces.empty();
}
