// Bridge lines: the start and end tests, the heights at the ends, the two planners, the bank shaping and the placing
// of the pieces or their foundations. Cells come from commands and peers: every cell read or written is checked
// against the cell layers first.
#include "objects/placement/BridgeLines.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CInt4.h"
#include "core/CRefPtr.h"
#include "core/ConsoleNames.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/CellLineTrace.h"
#include "objects/ObjectCreation.h"
#include "objects/placement/C10211.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bridgelines
{
namespace
{

// The type of a cell that holds a laid piece. It is none of the water, land or shore types below,
// so piece cells need their own branch wherever a cell is classified.
constexpr uint32_t PieceCell = 5;
// The one water type on which a water bridge may start or end; the other water types can only be
// crossed.
constexpr uint32_t BankWater = 6;
// Keeps the low 13 bits. It is applied both to the water layer and to a piece's z, so compared
// heights stay in 0 to 8191.
constexpr int32_t WaterMask = 0x1FFF;
constexpr int32_t WaterKind = 2;
// A deck rising with the ground keeps this far above it; ends with rising banks lie this far above the higher edge.
constexpr int32_t RiseStep = 16;
constexpr int32_t RisingBanks = 64;
// Inner bank corners go this far under the placing height.
constexpr int32_t InnerBank = 32;
constexpr uint32_t BankChange = 0xFF00;
// Indexed by direction: 0 is +y, 1 is -y, 2 is +x, 3 is -x. StartDirectionOf, PairEndCode,
// Opposite and EndBits rely on this same order, so a change here must be made in all of them.
constexpr int32_t Dx[DirectionCount] = {0, 0, 1, -1};
constexpr int32_t Dy[DirectionCount] = {1, -1, 0, 0};
constexpr int32_t Opposite[DirectionCount] = {1, 0, 3, 2};

// The console variable is bound to this address, so the value can change between two plans.
// EndDeck and WalkCell read it anew on each call.
int32_t g_tolerance = DefaultHeightTolerance;

// The process-wide line lists of the two operations, emptied on entry and after use.
CShort3Array& SimpleList()
{
    // One list serves every one-wide placement. PlaceLine empties it on entry, so a placement
    // started while another of the same width is still running would wipe the cells the outer one
    // is working on.
    static CShort3Array list;
    return list;
}

CShort3Array& DoubleList()
{
    // Kept apart from the one-wide list, so a placement of one width does not disturb the cells of
    // the other.
    static CShort3Array list;
    return list;
}

uint32_t TypeAt(int32_t x, int32_t y)
{
    // Outside the map the answer is 15, which is neither water, land, shore nor a piece cell.
    // Every test by type therefore refuses such a cell without a bounds check of its own.
    return IsCellInside(x, y) ? CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask : 15u;
}

bool Occupied(int32_t x, int32_t y)
{
    // A cell outside the map counts as occupied, so a line can neither start towards it nor run
    // over it.
    return !IsCellInside(x, y) || CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0) != 0;
}

int32_t Ground(int32_t x, int32_t y)
{
    // Heights belong to cell corners: the entry of (x, y) is the corner with the lowest x and y,
    // and the opposite corner is (x + 1, y + 1). A corner outside the map reads as 0 and enters
    // the averages below with that value.
    return IsCellInside(x, y) ? CellLayers().height[CellIndex(x, y)] : 0;
}

int32_t Water(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? CellLayers().water[CellIndex(x, y)] & WaterMask : 0;
}

bool IsWater(uint32_t type)
{
    // Type 5 is left out on purpose of the test: a piece over water is a piece cell here, not
    // water.
    return type == 6 || type == 8 || type == 9 || type == 10;
}

bool IsLand(uint32_t type)
{
    return type <= 4 || type == 7;
}

bool IsShore(uint32_t type)
{
    return type == 11 || type == 12;
}

bool IsPieceCell(int32_t x, int32_t y)
{
    return TypeAt(x, y) == PieceCell;
}

int32_t Sign(int32_t v)
{
    // Zero gives -1, in step with StartDirectionOf, where a dy of 0 gives direction 1 (-y).
    return v > 0 ? 1 : -1;
}

// What the planners read of a line type.
struct SLineType
{
    int32_t typeId = -1;
    const CParRecord* record = nullptr;
    bool isWater = false;
    // How far the ground may lie under the deck before the walk stops; it is not used for water
    // bridges.
    int32_t depth = 0;
    // Added to the deck only for water bridges, to get the placing height from the deck height.
    int32_t meshOffset = 0;
    // -1 means the type has no foundation, and its pieces are then placed directly.
    int32_t foundationType = -1;
};

bool ReadLineType(int32_t typeId, SLineType& out)
{
    // Stored before the record is looked up, so the id is set even when the answer is false; the
    // other fields then keep their defaults.
    out.typeId = typeId;
    out.record = typeId != -1 ? CParamDatabase::Instance().GetRecord(typeId) : nullptr;
    if (out.record == nullptr)
        return false;
    out.isWater = (out.record->GetIntOr(CPassive::FieldPassiveKind, 0) & 0xF) == WaterKind;
    out.depth = out.record->GetIntOr(FieldSupportDepth, 0);
    out.foundationType = out.record->GetIntOr(CPassive::FieldFoundationType, -1);
    if (const char* meshName = out.record->GetText(CGeneric::FieldMainMesh))
    {
        if (CMeshInfo* mesh = MeshGet(meshName, -1))
        {
            // The offset is copied out and the mesh released at once, so an SLineType holds no
            // mesh reference and needs no cleanup.
            out.meshOffset = mesh->m_heightOffset;
            MeshRelease(mesh);
        }
    }
    return true;
}

int32_t LineKindOf(int32_t typeId)
{
    // Answers -1 for an unknown type. A real kind is masked to 0 to 15, so -1 cannot be mistaken
    // for one.
    const CParRecord* record = typeId != -1 ? CParamDatabase::Instance().GetRecord(typeId) : nullptr;
    return record != nullptr ? record->GetIntOr(CPassive::FieldPassiveKind, 0) & 0xF : -1;
}

// The piece holding a piece cell (the grid keeps it), or null.
CPassive* PieceAt(int32_t x, int32_t y)
{
    return IsPieceCell(x, y) ? GetPieceInCell(x, y) : nullptr;
}

// A piece matches a water bridge by its kind, any other line by the type's category.
bool Matches(const CPassive* piece, int32_t typeId, bool isWater)
{
    if (piece == nullptr)
        return false;
    if (isWater)
        return piece->GetKind() == WaterKind;
    // Compares bits 16 to 30 only. The low 16 bits hold the shape variant, so 0x00120001 and
    // 0x00120003 match as two shapes of one line type.
    return ((piece->GetTypeId() >> 16) & 0x7FFF) == ((typeId >> 16) & 0x7FFF);
}

int32_t PieceHeight(const CPassive* piece)
{
    return piece->GetPosition().GetUZ() & WaterMask;
}

bool Diagonal(const CShort3& a, const CShort3& b)
{
    // True only if both coordinates differ. Two cells in one row or column are not diagonal,
    // however far apart they are.
    return a.x != b.x && a.y != b.y;
}

void ClearFlags(CShort3Array& list)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
        list[i].z = FlagNone;
}

// The deck check of one cell of a walk without an end (the one-wide rules); false stops the walk.
bool WalkCell(const CShort3& cell, const SLineType& type, bool startsOnPiece, int32_t& h, int32_t h2, int32_t& flag,
              bool& rose)
{
    // h is the running deck height and is changed in place when the deck rises, so the following
    // cells and the later end tests are measured against the raised deck. h2, the bank height
    // behind the start, stays fixed.
    const int32_t x = cell.x;
    const int32_t y = cell.y;
    if (IsPieceCell(x, y))
    {
        CPassive* piece = PieceAt(x, y);
        // An existing piece can be crossed only by a line that itself began on a piece, and only
        // if it matches and lies exactly at deck height. PlacePieces later leaves such cells as
        // they are.
        if (startsOnPiece && Matches(piece, type.typeId, type.isWater) && PieceHeight(piece) == h)
        {
            flag = FlagMiddle;
            return true;
        }
        return false;
    }
    if (Occupied(x, y))
        return false;
    // A water bridge keeps its height, so the cell type alone decides and the ground is not looked
    // at.
    if (type.isWater)
    {
        if (!IsWater(TypeAt(x, y)))
            return false;
        flag = FlagMiddle;
        return true;
    }
    const int32_t g = Ground(x, y);
    // Ground below the deck needs supports, and their depth is the limit. With a deck of 100 and a
    // depth of 40, ground at 61 passes and ground at 60 stops the walk. A type without a depth has
    // 0, so any lower ground stops it.
    if (g < h)
    {
        if (g <= h - type.depth)
            return false;
        flag = FlagMiddle;
        return true;
    }
    // A line that continues a piece is tied to that piece's height and cannot rise. Otherwise
    // RiseStep is taken off the limit in advance: with a tolerance of 64 and h2 at 110, ground at
    // 157 is 47 away and passes, and the deck of 173 is still within 64 of h2.
    if (startsOnPiece || std::abs(g - h2) >= g_tolerance - RiseStep)
        return false;
    h = g + RiseStep;
    // Tells the planner that this cell needed a higher deck, so that the line can be cut here if
    // no end is found.
    rose = true;
    flag = FlagMiddle;
    return true;
}

// The corners of a cell's (or a pair's) edge across the line: the edge at the given side of the main axis.
int32_t EdgeCorners(const CShort3* cells, int32_t count, bool horizontal, bool farSide, int32_t sign, int32_t* xs,
                    int32_t* ys)
{
    // The cells' common line coordinate and their span across it.
    int32_t low = 0x7FFF;
    const int32_t along = horizontal ? cells[0].x : cells[0].y;
    for (int32_t i = 0; i < count; ++i)
        low = std::min<int32_t>(low, horizontal ? cells[i].y : cells[i].x);
    // The edge has the higher coordinate when exactly the far side of a positive run, or the near
    // side of a negative one, is asked for. For a cell at x = 10 running towards +x, the far edge
    // is corner column 11 and the near edge 10; running towards -x it is the other way round.
    const bool plus = (sign > 0) == farSide;
    const int32_t edge = along + (plus ? 1 : 0);
    // The corners run upwards from the lowest cell: two for one cell, three for a pair, whose
    // middle corner is shared. ShapeBanks fills its keep flags in this same order.
    for (int32_t k = 0; k <= count; ++k)
    {
        xs[k] = horizontal ? edge : low + k;
        ys[k] = horizontal ? low + k : edge;
    }
    return count + 1;
}

// Shapes one end of a line: the outer edge (away from the span) to the placing height, the inner edge under it.
// keepCell[k] keeps the outer corner k unchanged (a start cell that is a piece cell).
void ShapeBankEnd(const CShort3* cells, int32_t count, bool horizontal, int32_t sign, bool isStart, int32_t hf,
                  const bool* keepCorner)
{
    // Three entries are enough for the corners of a pair, the widest end a line has.
    int32_t ox[3] = {}, oy[3] = {}, ix[3] = {}, iy[3] = {};
    // The outer edge lies behind a start and beyond an end. For a start at x = 10 running towards
    // +x the outer corners have x = 10 and the inner ones x = 11.
    const int32_t n = EdgeCorners(cells, count, horizontal, !isStart, sign, ox, oy);
    EdgeCorners(cells, count, horizontal, isStart, sign, ix, iy);
    CW* world = CGame::GetCurrentWorld();
    CCellLayers& layers = CellLayers();
    int32_t minX = 0x7FFF, minY = 0x7FFF, maxX = -0x7FFF, maxY = -0x7FFF;
    bool changed = false;
    for (int32_t k = 0; k < n; ++k)
    {
        if (!IsCellInside(ox[k], oy[k]) || (keepCorner != nullptr && keepCorner[k]))
            continue;
        const int32_t i = CellIndex(ox[k], oy[k]);
        // With a world the change goes through its setters; without one the cell layers are
        // written directly, and only the kind bits of the surface byte are cleared.
        if (world != nullptr)
        {
            world->SetCellSurface(0, ox[k], oy[k]);
            world->SetHeight(static_cast<int16_t>(hf), ox[k], oy[k]);
        }
        else
        {
            layers.surface[i] = static_cast<uint8_t>(layers.surface[i] & ~CCellLayers::SurfaceKindMask);
            layers.height[i] = static_cast<uint16_t>(hf);
        }
        // The reference height follows the new ground only where the cell is free and holds no
        // piece; elsewhere the stored value is left alone.
        if (!Occupied(ox[k], oy[k]) && !IsPieceCell(ox[k], oy[k]))
            layers.referenceHeight[i] = static_cast<uint16_t>(hf);
        minX = std::min(minX, ox[k]);
        minY = std::min(minY, oy[k]);
        maxX = std::max(maxX, ox[k]);
        maxY = std::max(maxY, oy[k]);
        changed = true;
    }
    for (int32_t k = 0; k < n; ++k)
    {
        // Inner corners are only ever lowered. With a placing height of 200 the target is 168, so
        // a corner at 190 drops to 168 and one at 150 stays. The keep flags do not apply to this
        // edge.
        if (!IsCellInside(ix[k], iy[k]) || Ground(ix[k], iy[k]) <= hf - InnerBank)
            continue;
        const int32_t i = CellIndex(ix[k], iy[k]);
        if (world != nullptr)
            world->SetHeight(static_cast<int16_t>(hf - InnerBank), ix[k], iy[k]);
        else
            layers.height[i] = static_cast<uint16_t>(hf - InnerBank);
        if (!Occupied(ix[k], iy[k]) && !IsPieceCell(ix[k], iy[k]))
            layers.referenceHeight[i] = static_cast<uint16_t>(hf - InnerBank);
    }
    // The terrain change is reported only when a world exists and at least one outer corner was
    // set, since the bounds come from the outer corners alone.
    if (!changed || world == nullptr)
        return;
    // Three cells are added on every side, which also takes in the inner edge one cell away; the
    // upper limits add four because they are exclusive. Clipping to the world can leave nothing,
    // hence the test that follows.
    const CInt4 rect(std::max(minX - 3, world->m_rect.left), std::max(minY - 3, world->m_rect.top),
                     std::min(maxX + 4, world->m_rect.right), std::min(maxY + 4, world->m_rect.bottom));
    if (rect.left < rect.right && rect.top < rect.bottom)
        world->ApplyTerrainChange(rect, 0, 0, BankChange);
}

// The banks of a planned line: its start (unless it continues pieces) and its first end after the start.
void ShapeBanks(CShort3Array& list, int32_t width, int32_t dx, int32_t dy, int32_t hf)
{
    const int32_t n = list.GetSize();
    if (n < width)
        return;
    // On a tie between dx and dy the line counts as running along y. StartDirectionOf,
    // CheckLineEnd and the height functions use the same comparison and must go on agreeing, or an
    // end would be measured on one axis and shaped on the other.
    const bool horizontal = std::abs(dx) > std::abs(dy);
    const int32_t sign = horizontal ? Sign(dx) : Sign(dy);
    const bool pair = width == 2 && !Diagonal(list[0], list[1]);
    const int32_t startCount = pair ? 2 : 1;
    const bool firstPiece = IsPieceCell(list[0].x, list[0].y);
    const bool secondPiece = pair && IsPieceCell(list[1].x, list[1].y);
    // If the whole start already consists of pieces, its bank was in use before and is left
    // unshaped.
    const bool continues = pair ? firstPiece && secondPiece : firstPiece;
    if (!continues)
    {
        CShort3 cells[2] = {list[0], pair ? list[1] : list[0]};
        bool keep[3] = {false, false, false};
        if (pair)
        {
            // The corners of the lower cell first; the middle corner is kept only when both cells hold pieces.
            const bool firstLow = (horizontal ? cells[0].y : cells[0].x) <= (horizontal ? cells[1].y : cells[1].x);
            // The keep flags go by position, not by list order. If the first cell has y = 5 and
            // holds a piece, and the second has y = 4 and holds none, corner 2 (y = 6) is kept
            // while corners 0 and 1 are set to the placing height.
            keep[0] = firstLow ? firstPiece : secondPiece;
            keep[2] = firstLow ? secondPiece : firstPiece;
        }
        ShapeBankEnd(cells, startCount, horizontal, sign, true, hf, keep);
    }
    // Begins behind the start cells, which carry FlagEnd as well. A line planned without an end
    // has no further FlagEnd, so its far side stays unshaped.
    for (int32_t i = startCount; i < n; ++i)
    {
        if (list[i].z != FlagEnd)
            continue;
        // A two-wide line normally ends in two neighbouring list entries; they are shaped together
        // so that their shared corner is handled once.
        if (width == 2 && i + 1 < n && list[i + 1].z == FlagEnd && !Diagonal(list[i], list[i + 1]))
        {
            CShort3 cells[2] = {list[i], list[i + 1]};
            ShapeBankEnd(cells, 2, horizontal, sign, false, hf, nullptr);
        }
        else
            ShapeBankEnd(&list[i], 1, horizontal, sign, false, hf, nullptr);
        break;
    }
}

int32_t PairEndCode(const CShort3& a, const CShort3& b, int32_t dx, int32_t dy, bool atStart)
{
    // A diagonal pair has no common edge to the bank. The code -1 adds no connection bit in
    // ChooseLinePieceVariant.
    if (Diagonal(a, b))
        return -1;
    // Cells in one row are crossed along y, cells in one column along x. For the pair (4,7), (5,7)
    // and dy = 3 the start gives 0 and the end gives 1, each pointing into the span.
    if (a.y == b.y)
        return (atStart ? dy > 0 : dy < 0) ? 0 : 1;
    return (atStart ? dx > 0 : dx < 0) ? 2 : 3;
}

// Places the pieces (or foundations) of a planned line; answers the count.
int32_t PlacePieces(CShort3Array& list, int32_t width, const SLineType& type, int32_t startDirection, int32_t dx,
                    int32_t dy, int32_t deck, int32_t hf, bool withFoundation, CPlayer* player, int32_t maxPieces)
{
    int32_t count = 0;
    const int32_t n = list.GetSize();
    // 1. The end codes: the start end's the direction into the span, a later end's the opposite; both cells of an
    // end pair take the code of the pair.
    std::vector<int32_t> codes(static_cast<size_t>(n), -1);
    // The planner puts the partner of the first cell at index 1. Without this check the second
    // cell of a start pair would be coded as a far end.
    const bool startPair = width == 2 && n >= 2 && list[1].z == FlagEnd && !Diagonal(list[0], list[1]);
    const int32_t startEnds = startPair ? 2 : 1;
    // The planned cells form an unbroken run from index 0, so the first FlagNone closes the line
    // for this loop and the next one.
    for (int32_t i = 0; i < n && list[i].z != FlagNone; ++i)
    {
        if (list[i].z != FlagEnd)
            continue;
        const bool atStart = i < startEnds;
        if (width == 1)
            codes[i] = atStart ? startDirection : Opposite[startDirection];
        else if (atStart)
            codes[i] = startPair ? PairEndCode(list[0], list[1], dx, dy, true) : startDirection;
        else if (i + 1 < n && list[i + 1].z == FlagEnd)
        {
            // Both cells are coded together and the second is skipped; visited on its own, it
            // would be paired with the entry after it or overwritten with a single end's code.
            codes[i] = codes[i + 1] = PairEndCode(list[i], list[i + 1], dx, dy, false);
            ++i;
        }
        else
            codes[i] = Opposite[startDirection];
    }
    for (int32_t i = 0; i < n && list[i].z != FlagNone; ++i)
    {
        const int32_t x = list[i].x;
        const int32_t y = list[i].y;
        // Existing pieces stay in place and do not use up maxPieces. A limit of zero or less
        // places nothing.
        if (IsPieceCell(x, y) || count >= maxPieces)
            continue;
        const int32_t code = codes[i];
        // 2. The piece of the shape that fits.
        int32_t variant = 0;
        int32_t facing = 0;
        // The shape is chosen from the planned list as well as the map, so a piece already opens
        // towards neighbours that this loop has not placed yet.
        ChooseLinePieceVariant(list, i, code, deck, type.typeId, variant, facing);
        // The high 16 bits keep the line's type and the low 16 take the shape: type 0x00120000
        // with variant 3 creates 0x00120003.
        const int32_t pieceType = static_cast<int32_t>((static_cast<uint32_t>(type.typeId) & 0xFFFF0000u) |
                                                       static_cast<uint32_t>(variant & 0xFFFF));
        CGeneric* made = CreateGameObject(pieceType, nullptr, 1, 0);
        auto* piece = dynamic_cast<CPassive*>(made);
        if (piece == nullptr)
        {
            if (made != nullptr)
                made->Release();
            // A piece that cannot be created is skipped and not counted; the rest of the line is
            // still placed.
            continue;
        }
        C10211* footing = nullptr;
        // A foundation needs an owner, so without a player the finished piece is laid even if a
        // foundation was asked for.
        if (withFoundation && type.foundationType != -1 && player != nullptr)
        {
            CGeneric* madeFooting = CreateGameObject(type.foundationType, nullptr, 1, 0);
            footing = dynamic_cast<C10211*>(madeFooting);
            // An object of any other class is given back, and the null footing then leads to the
            // branch that places the piece itself.
            if (footing == nullptr && madeFooting != nullptr)
                madeFooting->Release();
        }
        if (footing == nullptr)
        {
            // 3. The piece itself.
            if (player != nullptr)
            {
                piece->SetPlayerMask(player->GetIff());
                piece->SetPlacedBy(player->GetNumber(), 0);
            }
            // Both branches lower the terrain before they place anything. The ground follows the
            // placing height hf while the piece is placed at deck height; for a water bridge the
            // two differ by the mesh offset.
            CPassive::LowerTerrainUnder(x, y, hf, code);
            piece->PlacePiece(x, y, facing, deck, code);
        }
        else
        {
            // 4. A foundation that builders complete.
            footing->SetPlayerMask(player->GetIff());
            footing->SetOwnerPlayer(player);
            // The foundation is given the deck height and end code here because the piece itself
            // is not placed yet; PlacePiece receives the same two values in the direct branch.
            footing->SetLinkHeight(deck, code);
            CShort3 position;
            // A cell is 256 position units wide and 128 is its centre, so cell 3 gives 896. The
            // 16-bit value holds cells 0 to 255.
            position.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), 0);
            footing->SetLinkedObject(piece, &position, facing);
            CPassive::LowerTerrainUnder(x, y, hf, code);
            footing->PlaceAtCell(x, y, 0, facing, 0, 1);
            footing->Release();
        }
        // This gives up the reference from CreateGameObject on both paths, as the line above does
        // for the footing; neither object may be used after it.
        piece->Release();
        ++count;
    }
    return count;
}

int32_t StartDirectionOf(int32_t dx, int32_t dy)
{
    // Names the direction from the start into the span, in the order of Dx and Dy. dx = 5, dy = -2
    // gives 2; dx = 2, dy = -5 gives 1.
    if (std::abs(dx) > std::abs(dy))
        return dx > 0 ? 2 : 3;
    return dy > 0 ? 0 : 1;
}

// The cut of a line without an end: from the first rise on nothing is laid.
void CutAtRise(CShort3Array& list, int32_t firstRise)
{
    // The cell that rose is cut too. A firstRise of -1 means no rise, and the loop then does not
    // run.
    for (int32_t i = firstRise; firstRise >= 0 && i < list.GetSize(); ++i)
        list[i].z = FlagNone;
}

// Shared head of both line operations.
template <class Plan>
int32_t PlaceLine(CShort3Array& list, int32_t width, Plan plan, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  int32_t typeId, int32_t withFoundation, CPlayer* player, int32_t maxPieces, int32_t& outCount)
{
    // Set before any return, so a refused line reports zero pieces.
    outCount = 0;
    list.SetSize(0, -1, 0);
    SLineType type;
    if (!ReadLineType(typeId, type))
        return 0;
    const bool foundation = withFoundation != 0 && player != nullptr && type.foundationType != -1;
    // The z of 0 matters: both planners refuse end points on any other level.
    const CShort3 start(static_cast<int16_t>(x1), static_cast<int16_t>(y1), 0);
    const CShort3 end(static_cast<int16_t>(x2), static_cast<int16_t>(y2), 0);
    int32_t deck = 0;
    int32_t placing = 0;
    if (plan(start, end, typeId, list, deck, placing) == 0)
    {
        // The list is static, so a refused plan must not leave its cells behind.
        list.SetSize(0, -1, 0);
        return 0;
    }
    const int32_t dx = x2 - x1;
    const int32_t dy = y2 - y1;
    // A lone pair gets no deck from the planner: it lies at the start pair's placing height.
    if (width == 2 && list.GetSize() == 2)
    {
        int32_t h = 0, h2 = 0;
        GetLinePairHeights(list[0].x, list[0].y, list[1].x, list[1].y, dx, dy, type.isWater ? 1 : 0, h, h2);
        deck = h;
        placing = h + (type.isWater ? type.meshOffset : 0);
    }
    // The banks come first: ShapeBanks asks which start cells already hold pieces, and once
    // PlacePieces has run the new pieces would look like a line being continued.
    ShapeBanks(list, width, dx, dy, placing);
    outCount = PlacePieces(list, width, type, StartDirectionOf(dx, dy), dx, dy, deck, placing, foundation, player,
                           maxPieces);
    list.SetSize(0, -1, 0);
    // 1 means that the line was planned. outCount can still be 0, for example when every cell
    // already holds a piece.
    return 1;
}

} // namespace

int32_t GetHeightTolerance()
{
    return g_tolerance;
}

void SetHeightTolerance(int32_t tolerance)
{
    // Stored as given; the range of 0 to 8191 is stated only for the console variable.
    g_tolerance = tolerance;
}

void RegisterConsoleEntries()
{
    CConsoleVar tolerance;
    // The variable is bound to g_tolerance itself, so a console change takes effect without
    // SetHeightTolerance.
    tolerance.InitInt(ConsoleNames::TerrainBridgeTolerance, &g_tolerance)
        .SetRange(0, 8191)
        .SetDefault(DefaultHeightTolerance)
        .SetHelp("Largest height difference between a bridge's deck and the bank it ends on.");
    RegisterConsoleVar(tolerance);
}

// The shapes of a line piece by its connection bits. The end code reaches the table through the bit it adds, so
// every end code reads the row of the bits. Each shape's base facing (quarter 0) and the bits it joins there:
// single none, end up (1), straight up and down (5), corner up and right (3), tee all but left (7), cross all (15);
// a quarter turn moves each bit one place clockwise (up -> right -> down -> left).
constexpr int8_t LineShapes[16][2] = {
    {0, 0}, // 0: nothing joins: the single piece
    {1, 0}, // 1 up: an end opening up
    {1, 1}, // 2 right: an end opening right
    {3, 0}, // 3 up, right: a corner
    {1, 2}, // 4 down: an end opening down
    {2, 0}, // 5 up, down: straight along y
    {3, 1}, // 6 right, down: a corner
    {4, 0}, // 7 up, right, down: a tee closed on the left
    {1, 3}, // 8 left: an end opening left
    {3, 3}, // 9 up, left: a corner
    {2, 1}, // 10 right, left: straight along x
    {4, 3}, // 11 up, right, left: a tee closed below
    {3, 2}, // 12 down, left: a corner
    {4, 2}, // 13 up, down, left: a tee closed on the right
    {4, 1}, // 14 right, down, left: a tee closed above
    {5, 0}, // 15 every side: the cross
};

// Answers the shape number alone; PieceQuarterOf reads the turn from the same row. Both must get
// the same bits, or shape and facing would not belong together.
int32_t PieceShapeOf(int32_t bits, int32_t endCode)
{
    (void)endCode;
    return LineShapes[bits & 15][0];
}

// Answers quarter turns from 0 to 3, which the caller scales to a facing.
int32_t PieceQuarterOf(int32_t bits, int32_t endCode)
{
    (void)endCode;
    return LineShapes[bits & 15][1];
}

} // namespace bridgelines

// Collects the sides on which a piece joins something, as bits 1 up, 2 right, 4 down, 8 left, from
// three sources: the planned cells, the bank at an end, and matching pieces on the map. The bits
// then select shape and facing. An index outside the list answers variant 0 and facing 0.
void ChooseLinePieceVariant(const CShort3Array& list, int32_t index, int32_t endCode, int32_t deck, int32_t typeId,
                            int32_t& outVariant, int32_t& outFacing)
{
    outVariant = 0;
    outFacing = 0;
    const int32_t n = list.GetSize();
    if (index < 0 || index >= n)
        return;
    const int32_t kind = bridgelines::LineKindOf(typeId);
    // Wall-like pieces (kinds 1 and 2) join by the wall tables their neighbours on the map follow.
    if (kind == 1 || kind == 2)
    {
        // The index check above guarantees at least one element, so taking the address of list[0]
        // is valid here.
        CPassive::WallLineShape(&list[0], n, index, endCode, deck, typeId, outVariant, outFacing);
        return;
    }
    // Bit b stands for the neighbour at this offset: 0 is y - 1, 1 is x + 1, 2 is y + 1, 3 is x -
    // 1. This is the bit order of LineShapes and differs from the direction order of Dx and Dy.
    static constexpr int32_t BitDx[4] = {0, 1, 0, -1};
    static constexpr int32_t BitDy[4] = {-1, 0, 1, 0};
    const int32_t x = list[index].x;
    const int32_t y = list[index].y;
    int32_t bits = 0;
    const auto take = [&](int32_t i)
    {
        for (int32_t b = 0; b < 4; ++b)
        {
            if (list[i].x == x + BitDx[b] && list[i].y == y + BitDy[b])
                bits |= 1 << b;
        }
    };
    // In a two-wide line adjacent cells can be several entries apart, so up to four entries each
    // way are compared by position. The search ends at the first FlagNone, because cells behind it
    // are not laid.
    for (int32_t i = index - 1; i >= 0 && i >= index - 4 && list[i].z != bridgelines::FlagNone; --i)
        take(i);
    for (int32_t i = index + 1; i < n && i <= index + 4 && list[i].z != bridgelines::FlagNone; ++i)
        take(i);
    // An end joins the bank, which lies opposite to its code. A start running towards +x has code
    // 2 and gains left (8); with its next cell at right (2) the bits are 10, a straight piece with
    // facing 64.
    static constexpr int32_t EndBits[4] = {1, 4, 8, 2};
    if (endCode >= 0 && endCode <= 3)
        bits |= EndBits[endCode];
    // Pieces already on the map join only if they are of the same line type and lie at the same
    // height, so a line passing at another height is not connected.
    for (int32_t b = 0; b < 4; ++b)
    {
        const int32_t nx = x + BitDx[b];
        const int32_t ny = y + BitDy[b];
        CPassive* other = IsCellInside(nx, ny) && (CellLayers().cellWord[CellIndex(nx, ny)] &
                                                   CCellLayers::CellTypeMask) == 5
                              ? GetPieceInCell(nx, ny)
                              : nullptr;
        if (other != nullptr && ((other->GetTypeId() >> 16) & 0x7FFF) == ((typeId >> 16) & 0x7FFF) &&
            (other->GetPosition().GetUZ() & 0x1FFF) == (deck & 0x1FFF))
            bits |= 1 << b;
    }
    outVariant = bridgelines::PieceShapeOf(bits, endCode);
    // A quarter turn is 64 facing units, so the results are 0, 64, 128 and 192.
    outFacing = bridgelines::PieceQuarterOf(bits, endCode) << 6;
}

int32_t CheckLineStart(int32_t x, int32_t y, int32_t direction, int32_t typeId, int32_t isWater)
{
    // The direction is checked before it indexes Dx and Dy. The start cell must be on the map; the
    // cells ahead and behind need no such check, because TypeAt and Occupied answer for cells
    // outside.
    if (direction < 0 || direction >= bridgelines::DirectionCount || !IsCellInside(x, y))
        return 0;
    const int32_t nx = x + bridgelines::Dx[direction];
    const int32_t ny = y + bridgelines::Dy[direction];
    const int32_t bx = x - bridgelines::Dx[direction];
    const int32_t by = y - bridgelines::Dy[direction];
    const uint32_t here = bridgelines::TypeAt(x, y);
    const uint32_t next = bridgelines::TypeAt(nx, ny);
    if (isWater != 0)
    {
        if (here == bridgelines::PieceCell)
        {
            CPassive* piece = bridgelines::PieceAt(x, y);
            // Continuing a water bridge asks only for the water kind, so its pieces may be of a
            // different type from the new line.
            if (piece == nullptr || piece->GetKind() != bridgelines::WaterKind)
                return 0;
            if (bridgelines::IsWater(next) && !bridgelines::Occupied(nx, ny))
                return 1;
            CPassive* ahead = next == bridgelines::PieceCell ? bridgelines::PieceAt(nx, ny) : nullptr;
            return ahead != nullptr && ahead->GetKind() == bridgelines::WaterKind ? 1 : 0;
        }
        // A new water bridge starts on a free cell of the bank water type, with land behind it and
        // free water or another water bridge ahead.
        if (here != bridgelines::BankWater || bridgelines::Occupied(x, y) || bridgelines::Occupied(nx, ny))
            return 0;
        CPassive* ahead = next == bridgelines::PieceCell ? bridgelines::PieceAt(nx, ny) : nullptr;
        const bool aheadFits = bridgelines::IsWater(next) || (ahead != nullptr && ahead->GetKind() == bridgelines::WaterKind);
        return aheadFits && bridgelines::IsLand(bridgelines::TypeAt(bx, by)) ? 1 : 0;
    }
    // The corner of the next cell nearest to the start.
    static constexpr int32_t NearDx[bridgelines::DirectionCount] = {0, 0, 1, -1};
    static constexpr int32_t NearDy[bridgelines::DirectionCount] = {1, -1, 0, 0};
    const int32_t nearGround = bridgelines::Ground(x + NearDx[direction], y + NearDy[direction]);
    if (bridgelines::IsLand(here) || bridgelines::IsShore(here))
    {
        if (bridgelines::Occupied(x, y) || bridgelines::Occupied(nx, ny))
            return 0;
        // Either water lies ahead, or a shore whose ground is strictly lower than at the start;
        // level shore is refused. Land must lie behind the start cell, so a line cannot begin out
        // on the shore itself.
        const bool aheadFits = bridgelines::IsWater(next) || (bridgelines::IsShore(next) && nearGround < bridgelines::Ground(x, y));
        return aheadFits && bridgelines::IsLand(bridgelines::TypeAt(bx, by)) ? 1 : 0;
    }
    if (here != bridgelines::PieceCell)
        return 0;
    CPassive* piece = bridgelines::PieceAt(x, y);
    // Passing false makes this a comparison of type categories, since water bridges were dealt
    // with above.
    if (!bridgelines::Matches(piece, typeId, false))
        return 0;
    const int32_t h = bridgelines::PieceHeight(piece);
    if (bridgelines::IsWater(next) && !bridgelines::Occupied(nx, ny))
        return 1;
    if (next == bridgelines::PieceCell)
    {
        CPassive* ahead = bridgelines::PieceAt(nx, ny);
        // Running on over a further piece needs the same type and exactly the same height, the
        // condition WalkCell applies to the cells after it.
        return bridgelines::Matches(ahead, typeId, false) && bridgelines::PieceHeight(ahead) == h ? 1 : 0;
    }
    // Any other free cell will do if its ground is below the deck, so that the piece has something
    // to span.
    return !bridgelines::Occupied(nx, ny) && nearGround < h ? 1 : 0;
}

// dx and dy point from the cell into the span. outH is the height of the cell's edge on the bank
// side and outH2 the height one corner row further into the bank. CheckLineEnd passes them
// negated, so the same code measures the far bank.
void GetLineCellHeights(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t isWater, int32_t& outH, int32_t& outH2)
{
    if (isWater != 0)
    {
        // Used when no corner has water above its ground. Only outH is written for water, so outH2
        // keeps the caller's value.
        outH = bridgelines::Ground(x, y);
        // Visits the corners (0,0), (1,0), (0,1), (1,1) and takes the first one whose water stands
        // above the ground.
        for (int32_t k = 0; k < 4; ++k)
        {
            const int32_t cx = x + (k & 1);
            const int32_t cy = y + (k >> 1);
            if (bridgelines::Water(cx, cy) > bridgelines::Ground(cx, cy))
            {
                outH = bridgelines::Water(cx, cy);
                break;
            }
        }
        return;
    }
    if (std::abs(dx) > std::abs(dy))
    {
        // For a cell at x = 10 running towards +x the edges read are 10 and 9; running towards -x
        // they are 11 and 12. Each height is the mean of the edge's two corners, rounded by
        // integer division.
        const int32_t back = dx > 0 ? x : x + 1;
        const int32_t further = back - bridgelines::Sign(dx);
        outH = (bridgelines::Ground(back, y) + bridgelines::Ground(back, y + 1)) / 2;
        outH2 = (bridgelines::Ground(further, y) + bridgelines::Ground(further, y + 1)) / 2;
    }
    else
    {
        const int32_t back = dy > 0 ? y : y + 1;
        const int32_t further = back - bridgelines::Sign(dy);
        outH = (bridgelines::Ground(x, back) + bridgelines::Ground(x + 1, back)) / 2;
        outH2 = (bridgelines::Ground(x, further) + bridgelines::Ground(x + 1, further)) / 2;
    }
}

void GetLinePairHeights(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy, int32_t isWater,
                        int32_t& outH, int32_t& outH2)
{
    if (isWater != 0)
    {
        // Unlike the one-cell version, this sets both heights to the same value. The first corner
        // of either cell with water above its ground overrides them.
        outH = outH2 = bridgelines::Ground(x1, y1);
        const int32_t xs[2] = {x1, x2};
        const int32_t ys[2] = {y1, y2};
        for (int32_t c = 0; c < 2; ++c)
        {
            for (int32_t k = 0; k < 4; ++k)
            {
                const int32_t cx = xs[c] + (k & 1);
                const int32_t cy = ys[c] + (k >> 1);
                if (bridgelines::Water(cx, cy) > bridgelines::Ground(cx, cy))
                {
                    outH = outH2 = bridgelines::Water(cx, cy);
                    return;
                }
            }
        }
        return;
    }
    if (std::abs(dx) > std::abs(dy))
    {
        // A pair has three corners on its edge. For cells (10,4) and (10,5) running towards +x
        // they are (10,4), (10,5) and (10,6); heights of 90, 96 and 105 give 97.
        const int32_t low = std::min(y1, y2);
        const int32_t back = dx > 0 ? std::min(x1, x2) : std::max(x1, x2) + 1;
        const int32_t further = back - bridgelines::Sign(dx);
        outH = (bridgelines::Ground(back, low) + bridgelines::Ground(back, low + 1) + bridgelines::Ground(back, low + 2)) / 3;
        outH2 = (bridgelines::Ground(further, low) + bridgelines::Ground(further, low + 1) + bridgelines::Ground(further, low + 2)) / 3;
    }
    else
    {
        const int32_t low = std::min(x1, x2);
        const int32_t back = dy > 0 ? std::min(y1, y2) : std::max(y1, y2) + 1;
        const int32_t further = back - bridgelines::Sign(dy);
        outH = (bridgelines::Ground(low, back) + bridgelines::Ground(low + 1, back) + bridgelines::Ground(low + 2, back)) / 3;
        outH2 = (bridgelines::Ground(low, further) + bridgelines::Ground(low + 1, further) + bridgelines::Ground(low + 2, further)) / 3;
    }
}

namespace bridgelines
{

// Steps 1 and 2 of an end test: the cell may end the line and the bank beyond it is land.
bool EndCellFits(int32_t x, int32_t y, int32_t bx, int32_t by, int32_t isWater)
{
    // Existing pieces are refused as ends. A line that meets one goes on to WalkCell, which
    // decides whether it can be crossed.
    if (!IsCellInside(x, y) || bridgelines::Occupied(x, y) || bridgelines::IsPieceCell(x, y))
        return false;
    const uint32_t type = bridgelines::TypeAt(x, y);
    if (isWater != 0 ? type != bridgelines::BankWater : !(bridgelines::IsLand(type) || bridgelines::IsShore(type)))
        return false;
    // Beyond the end there must be land, so a narrow strip of shore with water behind it does not
    // end the line.
    return bridgelines::IsLand(bridgelines::TypeAt(bx, by));
}

// Steps 4 to 6: the deck of an end measured at (e, e2).
bool EndDeck(int32_t startsOnPiece, int32_t h, int32_t h2, int32_t e, int32_t e2, int32_t isWater, int32_t& outDeck)
{
    const int32_t t = bridgelines::GetHeightTolerance();
    if (isWater != 0)
    {
        // A water bridge stays at its start height, and the far bank's height does not matter.
        outDeck = h;
        return true;
    }
    if (startsOnPiece != 0)
    {
        // The deck is fixed by the piece the line continues, so the far bank has to come within
        // the tolerance of it; no compromise height is tried.
        if (std::abs(h - e2) >= t)
            return false;
        outDeck = h;
        return true;
    }
    // With the banks less than twice the tolerance apart, their middle is within the tolerance of
    // both. With t = 50, banks at 100 and 190 give 145, which is 45 from each.
    if (std::abs(h2 - e2) >= 2 * t)
        return false;
    // Here the ground climbs away from the span on both sides. For h = 100, h2 = 150, e = 110, e2
    // = 160 and t = 100 the raised deck is 174, which is 24 and 14 from the banks and is accepted;
    // otherwise the choice below applies.
    if (h < h2 && e < e2)
    {
        const int32_t raised = std::max(h, e) + bridgelines::RisingBanks;
        if (std::abs(raised - h2) < t && std::abs(raised - e2) < t)
        {
            outDeck = raised;
            return true;
        }
    }
    const int32_t middle = (h2 + e2) / 2;
    // The higher of the two edges is the deck if it is within the tolerance of the opposite bank,
    // otherwise the middle. With h = h2 = 100 and e = e2 = 130, a tolerance of 50 gives 130 and
    // one of 20 gives 115.
    if (e >= h)
        outDeck = std::abs(e - h2) < t ? e : middle;
    else
        outDeck = std::abs(h - e2) >= t ? middle : h;
    return true;
}

} // namespace bridgelines

int32_t CheckLineEnd(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t startsOnPiece, int32_t h, int32_t h2,
                     int32_t isWater, int32_t& outDeck)
{
    const bool horizontal = std::abs(dx) > std::abs(dy);
    // The bank cell one step further in the running direction, on the longer axis only.
    const int32_t bx = horizontal ? x + bridgelines::Sign(dx) : x;
    const int32_t by = horizontal ? y : y + bridgelines::Sign(dy);
    if (!bridgelines::EndCellFits(x, y, bx, by, isWater))
        return 0;
    int32_t e = 0, e2 = 0;
    // The negated direction makes the far bank look like a start seen from the other side, so e
    // and e2 mean there what h and h2 mean at the start.
    GetLineCellHeights(x, y, -dx, -dy, isWater, e, e2);
    return bridgelines::EndDeck(startsOnPiece, h, h2, e, e2, isWater, outDeck) ? 1 : 0;
}

int32_t CheckLineEndPair(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy, int32_t startsOnPiece,
                         int32_t h, int32_t h2, int32_t isWater, int32_t& outDeck)
{
    // The cells beyond the pair: across a column pair by the sign of dx, across a row pair by the sign of dy.
    const bool column = x1 == x2;
    // The step beyond follows from how the pair lies, not from the longer axis. Both cells must
    // fit, each with land of its own behind it.
    const int32_t ox = column ? bridgelines::Sign(dx) : 0;
    const int32_t oy = column ? 0 : bridgelines::Sign(dy);
    if (!bridgelines::EndCellFits(x1, y1, x1 + ox, y1 + oy, isWater) || !bridgelines::EndCellFits(x2, y2, x2 + ox, y2 + oy, isWater))
        return 0;
    int32_t e = 0, e2 = 0;
    GetLinePairHeights(x1, y1, x2, y2, -dx, -dy, isWater, e, e2);
    return bridgelines::EndDeck(startsOnPiece, h, h2, e, e2, isWater, outDeck) ? 1 : 0;
}

// Plans a one-wide line by marking list cells through z: FlagEnd for the ends, FlagMiddle between
// them, FlagNone for what is not laid. It also answers 1 when no end is found; the line is then a
// start with whatever could be laid towards the target.
int32_t PlanConnectedLineSimple(const CShort3& start, const CShort3& end, int32_t typeId, CShort3Array& list,
                                int32_t& outDeck, int32_t& outPlacingHeight)
{
    // 1. The line type.
    bridgelines::SLineType type;
    if (start.z != 0 || end.z != 0 || !bridgelines::ReadLineType(typeId, type))
        return 0;
    const int32_t isWater = type.isWater ? 1 : 0;
    // 2. The cells, one wide.
    if (TraceCellLine(start, end, 1, list) == 0 || list.GetSize() == 0)
        return 0;
    const int32_t dx = end.x - start.x;
    const int32_t dy = end.y - start.y;
    // 3. The start.
    const int32_t direction = bridgelines::StartDirectionOf(dx, dy);
    if (CheckLineStart(list[0].x, list[0].y, direction, typeId, isWater) == 0)
    {
        // On refusal the traced cells stay in the list, but none is marked as planned.
        bridgelines::ClearFlags(list);
        return 0;
    }
    // 4. Heights at the start: an existing piece's, or the bank's.
    bool startsOnPiece = false;
    int32_t h = 0, h2 = 0;
    if (bridgelines::IsPieceCell(list[0].x, list[0].y))
    {
        CPassive* piece = bridgelines::PieceAt(list[0].x, list[0].y);
        if (!bridgelines::Matches(piece, typeId, type.isWater))
        {
            bridgelines::ClearFlags(list);
            return 0;
        }
        startsOnPiece = true;
        // With both heights set to the piece's, the walk and the end tests measure everything
        // against the existing deck.
        h = h2 = bridgelines::PieceHeight(piece);
    }
    else
        GetLineCellHeights(list[0].x, list[0].y, dx, dy, isWater, h, h2);
    list[0].z = bridgelines::FlagEnd;
    // Kept separately because WalkCell may raise h, and a line without an end has to fall back to
    // this height.
    const int32_t startDeck = h;
    // 5. The walk.
    bool stopped = false;
    bool endFound = false;
    int32_t deck = startDeck;
    int32_t firstRise = -1;
    for (int32_t i = 1; i < list.GetSize(); ++i)
    {
        CShort3& cell = list[i];
        cell.z = bridgelines::FlagNone;
        // The loop goes on after a stop only to set the flags of the remaining cells to FlagNone.
        if (stopped)
            continue;
        int32_t endDeck = 0;
        // The end test comes before the walk. A suitable bank cell might also pass WalkCell as a
        // middle piece, and the line would then run on past its end.
        if (CheckLineEnd(cell.x, cell.y, dx, dy, startsOnPiece ? 1 : 0, h, h2, isWater, endDeck) != 0)
        {
            cell.z = bridgelines::FlagEnd;
            deck = endDeck;
            endFound = true;
            stopped = true;
            continue;
        }
        int32_t flag = bridgelines::FlagNone;
        bool rose = false;
        if (!bridgelines::WalkCell(cell, type, startsOnPiece, h, h2, flag, rose))
        {
            stopped = true;
            continue;
        }
        if (rose && firstRise < 0)
            firstRise = i;
        cell.z = static_cast<int16_t>(flag);
    }
    // 6. Without an end the line keeps the part before the ground rose.
    if (!endFound)
    {
        // The cells after the first rise were accepted for a higher deck. Back at the start
        // height, the first of them would have ground at or above the deck.
        bridgelines::CutAtRise(list, firstRise);
        deck = startDeck;
    }
    // 7. The heights.
    outDeck = deck;
    outPlacingHeight = deck + (type.isWater ? type.meshOffset : 0);
    return 1;
}

// The two-wide counterpart of PlanConnectedLineSimple. It may reorder the list so that the cells
// of each end pair are neighbours, which ShapeBanks and PlacePieces rely on. For exactly two cells
// it answers 1 without writing the heights, and PlaceLine measures them itself.
int32_t PlanConnectedLine(const CShort3& start, const CShort3& end, int32_t typeId, CShort3Array& list,
                          int32_t& outDeck, int32_t& outPlacingHeight)
{
    // 1. The line type and the cells, two wide.
    bridgelines::SLineType type;
    if (start.z != 0 || end.z != 0 || !bridgelines::ReadLineType(typeId, type))
        return 0;
    const int32_t isWater = type.isWater ? 1 : 0;
    TraceCellLine(start, end, 2, list);
    const int32_t n = list.GetSize();
    const int32_t dx = end.x - start.x;
    const int32_t dy = end.y - start.y;
    // 2. One cell, or a lone pair.
    if (n < 2)
    {
        bridgelines::ClearFlags(list);
        return 0;
    }
    // Both cells of a pair must be able to start in the same direction; one good cell is not
    // enough.
    const auto bothStart = [&](const CShort3& a, const CShort3& b, int32_t direction)
    {
        return CheckLineStart(a.x, a.y, direction, typeId, isWater) != 0 &&
               CheckLineStart(b.x, b.y, direction, typeId, isWater) != 0;
    };
    if (n == 2)
    {
        const CShort3& a = list[0];
        const CShort3& b = list[1];
        bool accepted = false;
        if (!bridgelines::Diagonal(a, b))
        {
            // Two cells give no reliable running direction, so both directions across the pair are
            // tried: along x for a column, along y for a row.
            if (a.x == b.x)
                accepted = bothStart(a, b, 2) || bothStart(a, b, 3);
            else
                accepted = bothStart(a, b, 0) || bothStart(a, b, 1);
        }
        if (!accepted)
        {
            bridgelines::ClearFlags(list);
            return 0;
        }
        list[0].z = list[1].z = bridgelines::FlagEnd;
        return 1;
    }
    // 3. The start pair.
    const auto passes = [&](const CShort3& partner)
    {
        // The direction to test follows from how the partner lies: beside the first cell in its
        // row the line leaves along y, in its column along x.
        if (partner.y == list[0].y)
            return bothStart(list[0], partner, dy >= 1 ? 0 : 1);
        if (partner.x == list[0].x)
            return bothStart(list[0], partner, dx >= 1 ? 2 : 3);
        return false;
    };
    if (bridgelines::Diagonal(list[0], list[1]))
    {
        bridgelines::ClearFlags(list);
        return 0;
    }
    int32_t second = 2;
    bool secondFails = false;
    // Besides list[1], the first cell can have a second partner at index 2, or at index 3 if 2 is
    // diagonal to it. At least four cells are needed for the latter.
    if (bridgelines::Diagonal(list[0], list[2]))
    {
        if (n <= 3)
        {
            bridgelines::ClearFlags(list);
            return 0;
        }
        second = 3;
        secondFails = bridgelines::Diagonal(list[0], list[3]);
    }
    const bool firstPasses = passes(list[1]);
    const bool secondPasses = !secondFails && passes(list[second]);
    if (!firstPasses && !secondPasses)
    {
        bridgelines::ClearFlags(list);
        return 0;
    }
    const CShort3& candidate = list[second];
    // True if the second candidate lies across the longer axis, which makes the start edge square
    // to the line. With dx and dy equal it is false, and list[1] is preferred if it passes.
    const bool across = (candidate.x == list[0].x && std::abs(dy) < std::abs(dx)) ||
                        (candidate.y == list[0].y && std::abs(dx) < std::abs(dy));
    // The chosen partner moves to index 1, where the rest of the code expects it. The swap also
    // changes what candidate refers to, so it must not be read after this.
    if (!firstPasses || (secondPasses && across))
        std::swap(list[1], list[second]);
    // 4. Heights at the start.
    bool startsOnPiece = false;
    int32_t h = 0, h2 = 0;
    // A single piece cell in the pair is enough to make the line continue at that piece's height;
    // the first cell is asked before the second.
    const int32_t pieceIndex = bridgelines::IsPieceCell(list[0].x, list[0].y) ? 0 : (bridgelines::IsPieceCell(list[1].x, list[1].y) ? 1 : -1);
    if (pieceIndex >= 0)
    {
        CPassive* piece = bridgelines::PieceAt(list[pieceIndex].x, list[pieceIndex].y);
        if (!bridgelines::Matches(piece, typeId, type.isWater))
        {
            bridgelines::ClearFlags(list);
            return 0;
        }
        startsOnPiece = true;
        h = h2 = bridgelines::PieceHeight(piece);
    }
    else
        GetLinePairHeights(list[0].x, list[0].y, list[1].x, list[1].y, dx, dy, isWater, h, h2);
    // All flags are cleared before the walk, so the loop below can simply break where the one-wide
    // planner has to run on.
    for (int32_t i = 2; i < n; ++i)
        list[i].z = bridgelines::FlagNone;
    list[0].z = list[1].z = bridgelines::FlagEnd;
    const int32_t startDeck = h;
    // 5. The walk, looking for an end pair at every cell.
    bool endFound = false;
    int32_t deck = startDeck;
    int32_t firstRise = -1;
    for (int32_t i = 2; i < n; ++i)
    {
        int32_t endDeck = 0;
        bool ended = false;
        if (i + 1 < n && !bridgelines::Diagonal(list[i], list[i + 1]))
        {
            ended = CheckLineEndPair(list[i].x, list[i].y, list[i + 1].x, list[i + 1].y, dx, dy,
                                     startsOnPiece ? 1 : 0, h, h2, isWater, endDeck) != 0;
            // The partner of an end cell may also be two entries on. It is swapped next to the
            // cell, so that the end pair occupies i and i + 1.
            if (!ended && i + 2 < n && !bridgelines::Diagonal(list[i], list[i + 2]) &&
                CheckLineEndPair(list[i].x, list[i].y, list[i + 2].x, list[i + 2].y, dx, dy, startsOnPiece ? 1 : 0,
                                 h, h2, isWater, endDeck) != 0)
            {
                ended = true;
                std::swap(list[i + 1], list[i + 2]);
            }
        }
        if (ended)
        {
            int32_t first = i;
            if (i + 2 < n)
            {
                const CShort3 a = list[i];
                const CShort3 b = list[i + 1];
                const CShort3 c = list[i + 2];
                const int32_t sy = dy < 1 ? -1 : 1;
                const int32_t sx = dx < 1 ? -1 : 1;
                const bool beyondY = (c.y - a.y) * sy > 0 && (c.y - b.y) * sy > 0;
                const bool beyondX = (c.x - a.x) * sx > 0 && (c.x - b.x) * sx > 0;
                // The entry after the pair lies beside it, not past it, and would be lost behind
                // the end. For a = (10,4), b = (10,5), c = (9,5) with dx = 6 and dy = 1, c is not
                // beyond on either axis and moves in front; c = (11,4) would be beyond and stay
                // unlaid.
                if (!beyondY && !beyondX)
                {
                    // The cell beside the end goes in front of it as a middle piece.
                    list[i] = c;
                    list[i].z = bridgelines::FlagMiddle;
                    list[i + 1] = a;
                    list[i + 2] = b;
                    first = i + 1;
                }
            }
            list[first].z = list[first + 1].z = bridgelines::FlagEnd;
            deck = endDeck;
            endFound = true;
            break;
        }
        int32_t flag = bridgelines::FlagNone;
        bool rose = false;
        if (!bridgelines::WalkCell(list[i], type, startsOnPiece, h, h2, flag, rose))
            break;
        if (rose && firstRise < 0)
            firstRise = i;
        list[i].z = static_cast<int16_t>(flag);
    }
    // 6., 7. As for one-wide lines.
    if (!endFound)
    {
        bridgelines::CutAtRise(list, firstRise);
        deck = startDeck;
    }
    outDeck = deck;
    outPlacingHeight = deck + (type.isWater ? type.meshOffset : 0);
    return 1;
}

int32_t PlaceConnectedLineSimple(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t typeId, int32_t withFoundation,
                                 CPlayer* player, int32_t maxPieces, int32_t& outCount)
{
    // Planner, width and list belong together: the width tells ShapeBanks and PlacePieces how to
    // read the ends that this planner marks.
    return bridgelines::PlaceLine(bridgelines::SimpleList(), 1, PlanConnectedLineSimple, x1, y1, x2, y2, typeId, withFoundation, player,
                     maxPieces, outCount);
}

int32_t PlaceConnectedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t typeId, int32_t withFoundation,
                           CPlayer* player, int32_t maxPieces, int32_t& outCount)
{
    return bridgelines::PlaceLine(bridgelines::DoubleList(), 2, PlanConnectedLine, x1, y1, x2, y2, typeId, withFoundation, player, maxPieces,
                     outCount);
}

int32_t CanStartLineAt(int32_t x, int32_t y, int32_t level, int32_t typeId)
{
    if (level != 0 || typeId == -1)
        return 0;
    // An unknown type has kind -1 and is therefore tested by the rules for lines that are not
    // water bridges.
    const int32_t isWater = bridgelines::LineKindOf(typeId) == bridgelines::WaterKind ? 1 : 0;
    for (int32_t d = 0; d < bridgelines::DirectionCount; ++d)
    {
        if (CheckLineStart(x, y, d, typeId, isWater) != 0)
            return 1;
    }
    return 0;
}

int32_t CanStartDoubleLineAt(int32_t x, int32_t y, int32_t level, int32_t typeId)
{
    if (level != 0 || typeId == -1)
        return 0;
    const int32_t isWater = bridgelines::LineKindOf(typeId) == bridgelines::WaterKind ? 1 : 0;
    for (int32_t d = 0; d < bridgelines::DirectionCount; ++d)
    {
        // The cell itself must pass first; only then is a partner looked for in the same
        // direction.
        if (CheckLineStart(x, y, d, typeId, isWater) == 0)
            continue;
        // Directions 0 and 1 run along y, so the partner lies along x. For (10,4) and direction 0
        // it is (9,4) or (11,4), and one of the two is enough.
        const bool acrossX = d < 2;
        const int32_t ax = acrossX ? 1 : 0;
        const int32_t ay = acrossX ? 0 : 1;
        if (CheckLineStart(x - ax, y - ay, d, typeId, isWater) != 0 ||
            CheckLineStart(x + ax, y + ay, d, typeId, isWater) != 0)
            return 1;
    }
    return 0;
}
