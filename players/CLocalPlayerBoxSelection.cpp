// Box selections of the human player's controller: by a rectangle of cells, by the screen rectangle laid onto the
// map and by what is on screen. Each collects the objects it takes in the pending array and adds them when it
// flushes; the grid is walked block row by block row, each block's list front to back.
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "core/MathTables.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CActive.h"
#include "objects/CMapObject.h"
#include "objects/CellLineTrace.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace
{

// A block is four cells on a side, so 64 blocks span the 256 cells. The shifts by 2 and the factor
// of 4 further down depend on this ratio.
constexpr int32_t GridBlocks = 64;
constexpr int32_t GridCells = 256;

// True only when every bit of the mask is present: a class id of 0x110 fails a test for 0x111,
// since one shared bit is not enough.
bool HasClass(const CGeneric* object, uint32_t bits)
{
    return (object->GetClassId() & bits) == bits;
}

// The objects a box selection met, kept ordered for a bisection search; only membership is asked.
class SeenSet
{
public:
    bool Contains(const CGeneric* object) const
    {
        // std::less gives a total order even for pointers to unrelated objects, which the built-in
        // comparison does not promise. Insert has to use the same order or this search would miss
        // entries.
        return std::binary_search(m_objects.begin(), m_objects.end(), object, std::less<>());
    }
    // Inserts at the sorted position and does not reject duplicates; the selection walks call
    // Contains first.
    void Insert(const CGeneric* object)
    {
        m_objects.insert(std::lower_bound(m_objects.begin(), m_objects.end(), object, std::less<>()), object);
    }

private:
    std::vector<const CGeneric*> m_objects;
};

// The vector turned by t / 256 of a turn with the shared tables, truncated.
std::pair<int32_t, int32_t> Rotate(int32_t x, int32_t y, int32_t t)
{
    // The mask wraps the angle, so negative values and values above 255 are valid. That lets a
    // caller add 128 for a half turn without wrapping it first.
    const float c = CosTable[t & 0xFF];
    const float s = SinTable[t & 0xFF];
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    return {static_cast<int32_t>(fx * c - fy * s), static_cast<int32_t>(fy * c + fx * s)};
}

// The right and bottom edges are exclusive. Without a world the whole grid is used, so callers
// always get a usable range.
CInt4 WorldCells(int32_t worldIndex)
{
    const CW* world = CGame::GetWorld(worldIndex);
    return world != nullptr ? world->m_rect : CInt4(0, 0, GridCells, GridCells);
}

int32_t ClampCell(int32_t value, int32_t low, int32_t highExclusive)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; an empty range therefore yields low. With low 0 and highExclusive 256, a value of
    // 300 becomes 255.
    return std::clamp(value, low, std::max(low, highExclusive - 1));
}

} // namespace

// Adds the pending objects in two passes: first those that do not accept commands, then those that
// do. The second pass needs the outcome of the first to choose its voice argument. The pending
// array is empty afterwards.
void CLocalPlayer::FlushPendingSelection()
{
    m_bDeferSelection = 0;
    const int32_t count = m_aPendingSelection.GetSize();
    // Remembers the first pass's answers by index, so the second pass handles exactly the objects
    // that were held back.
    std::vector<bool> accepts(static_cast<size_t>(count), false);
    bool anyAccepts = false;
    bool added = false;
    for (int32_t i = 0; i < count; ++i)
    {
        CGeneric* object = m_aPendingSelection[i];
        auto* active = dynamic_cast<CActive*>(object);
        if (active != nullptr && active->AcceptsCommand() != 0)
        {
            accepts[static_cast<size_t>(i)] = true;
            anyAccepts = true;
            continue;
        }
        // Cleared before each call because the flag is read right after it to learn whether this
        // object was added; a value left from an earlier object would count falsely.
        m_bSelectionAdded = 0;
        AddToSelection(object, 1, m_nWorld);
        added = added || m_bSelectionAdded != 0;
    }
    if (anyAccepts)
    {
        int32_t voice = 1;
        // A reference to the array entry, not a copy of the pointer, so the null test below sees
        // the entry as it stands after the calls.
        CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
        FirstSelected(slot);
        if (added && slot != nullptr)
        {
            CGeneric* first = (*slot)[0];
            const CPlayer* owner = first->GetPlayer();
            // The second pass passes 0 instead of 1 only if the first pass added something and the
            // first selected object belongs to this player and lacks at least one bit of 0x10111.
            if (!HasClass(first, 0x10111) && owner != nullptr && owner->GetNumber() == m_nSlot)
                voice = 0;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (accepts[static_cast<size_t>(i)])
                AddToSelection(m_aPendingSelection[i], voice, m_nWorld);
        }
    }
    m_aPendingSelection.SetSize(0, -1, 1);
}

// Shared by both rectangle selections. Each row holds the first and last block column, both
// inclusive, or -1 for an untouched row. Blocks only narrow the search; the inside callback
// decides on the exact cell. Returns the number of objects taken, which need not equal the number
// the flush really adds.
int32_t CLocalPlayer::SelectInBlocks(const BlockRows& rows, const std::function<bool(int32_t, int32_t)>& inside,
                                     int32_t level, int32_t mode)
{
    m_bDeferSelection = 1;
    m_aPendingSelection.SetSize(0, -1, 1);
    SeenSet seen;
    int32_t count = 0;
    // One bit per player slot, so slot 3 gives 8; the mask of 15 keeps the shift within 16 bits.
    const auto mask = static_cast<uint16_t>(1u << (m_nSlot & 15));
    for (int32_t by = 0; by < GridBlocks; ++by)
    {
        const auto [bx0, bx1] = rows[static_cast<size_t>(by)];
        if (bx0 < 0)
            continue;
        // The walk's end coordinates are exclusive, hence the + 1 on the inclusive last column.
        objectgrid::Walk(bx0, by, bx1 + 1, by + 1, false, [&](CGeneric* entry) {
            // Different grid entries can lead to the same main object, so the tests and the seen
            // set work on the main object. Otherwise it could be taken and counted twice.
            CGeneric* object = entry->GetMainObject();
            auto* mapObject = dynamic_cast<CMapObject*>(object);
            if (mapObject == nullptr || !HasClass(object, 0x111) || (object->GetFlags() & CGeneric::FlagActive) == 0)
                return;
            const CPlayer* owner = object->GetPlayer();
            const CShort3& position = object->GetPosition();
            if (owner == nullptr || owner->GetNumber() != m_nSlot || !IsSelectableType(object) ||
                !inside(position.GetCellX(), position.GetCellY()) || position.GetLevel() != level ||
                seen.Contains(object) || mapObject->IsSeenBy(mask) == 0)
                return;
            TakeBoxObject(object, mode, count);
            seen.Insert(object);
        });
    }
    FlushPendingSelection();
    return count;
}

// Mode 0 replaces the selection, mode 1 extends it and any other value removes from it. The caller
// must start count at 0 for each selection, because that marks the first object taken.
void CLocalPlayer::TakeBoxObject(CGeneric* object, int32_t mode, int32_t& count)
{
    // Clearing waits for the first match, so a mode 0 box that catches nothing leaves the old
    // selection in place.
    if (mode == 0 && count == 0)
        ClearSelection(m_nWorld);
    if (mode == 0 || mode == 1)
        AddSelectedQuiet(object, 0);
    else
        Deselect(object);
    ++count;
}

int32_t CLocalPlayer::SelectInMapRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level, int32_t mode)
{
    // The corners may come in any order, as after a drag up or to the left.
    const int32_t left = std::min(x0, x1);
    const int32_t right = std::max(x0, x1);
    const int32_t top = std::min(y0, y1);
    const int32_t bottom = std::max(y0, y1);
    BlockRows rows;
    rows.fill({-1, -1});
    for (int32_t by = top >> 2; by <= bottom >> 2; ++by)
    {
        // Whole blocks are coarser than the rectangle: columns 10 to 21 give blocks 2 to 5, which
        // cover cells 8 to 23. The callback below trims the extra cells.
        if (by >= 0 && by < GridBlocks)
            rows[static_cast<size_t>(by)] = {std::max(0, left >> 2), std::min(GridBlocks - 1, right >> 2)};
    }
    return SelectInBlocks(
        rows, [&](int32_t x, int32_t y) { return x >= left && x <= right && y >= top && y <= bottom; }, level, mode);
}

// The two given points are opposite corners. The other two come from mirroring their diagonal
// about the direction given by angle, through the midpoint. The corners are returned in order
// around the outline, which the edge tracing needs.
std::array<CShort3, 4> CLocalPlayer::ScreenRectCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t angle,
                                                       const CInt4& cells)
{
    // Converts a cell to 1/256 units at its centre, so small truncation errors in the rotation do
    // not push a corner into the next cell.
    const int32_t ax = x0 * 256 + 128;
    const int32_t ay = y0 * 256 + 128;
    const int32_t cx = x1 * 256 + 128;
    const int32_t cy = y1 * 256 + 128;
    const int32_t mx = ax + (cx - ax) / 2;
    const int32_t my = ay + (cy - ay) / 2;
    const int32_t v = DirectionAngle(cx - ax, cy - ay);
    // Mirroring a direction v about angle turns it by twice their difference. For cells (0,0) and
    // (8,8) with angle - v = -32, k is 192. The half diagonal (-1024,-1024) then turns to
    // (-1024,1024), giving the corner cell (0,8), and the half turn further gives (8,0).
    const int32_t k = (2 * (angle - v)) & 0xFF;
    const auto [bdx, bdy] = Rotate(ax - mx, ay - my, k + 128);
    const auto [ddx, ddy] = Rotate(ax - mx, ay - my, k);
    const int32_t xs[4] = {ax, mx + bdx, cx, mx + ddx};
    const int32_t ys[4] = {ay, my + bdy, cy, my + ddy};
    std::array<CShort3, 4> corners;
    for (size_t i = 0; i < 4; ++i)
    {
        // 16-bit coordinates in 1/256 cell: the cell is the high byte.
        const int32_t cellX = (xs[i] & 0xFFFF) >> 8;
        const int32_t cellY = (ys[i] & 0xFFFF) >> 8;
        corners[i] = CShort3(static_cast<int16_t>(ClampCell(cellX, cells.left, cells.right)),
                             static_cast<int16_t>(ClampCell(cellY, cells.top, cells.bottom)), 0);
    }
    return corners;
}

// Returns, for each row of cells, the lowest and highest x touched by the outline, both inclusive,
// or -1 where it does not pass. Tracing the four edges is enough, as the span between these limits
// covers the interior.
std::vector<std::pair<int32_t, int32_t>> CLocalPlayer::ScreenRectFootprint(const CInt4& cells, int32_t x0, int32_t y0,
                                                                        int32_t x1, int32_t y1, int32_t angle)
{
    const std::array<CShort3, 4> corners = ScreenRectCorners(x0, y0, x1, y1, angle, cells);
    std::vector<std::pair<int32_t, int32_t>> cellRows(GridCells, {-1, -1});
    CShort3Array traced;
    for (size_t edge = 0; edge < 4; ++edge)
    {
        // The modulo joins the last corner back to the first and closes the outline.
        TraceCellLine(corners[edge], corners[(edge + 1) % 4], 1, traced);
        for (int32_t i = 0; i < traced.GetSize(); ++i)
        {
            const int32_t x = traced[i].x;
            const int32_t y = traced[i].y;
            if (y < 0 || y >= GridCells)
                continue;
            auto& row = cellRows[static_cast<size_t>(y)];
            row.first = row.first < 0 ? x : std::min(row.first, x);
            row.second = row.second < 0 ? x : std::max(row.second, x);
        }
    }
    return cellRows;
}

int32_t CLocalPlayer::SelectInScreenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level, int32_t angle,
                                         int32_t mode)
{
    const std::vector<std::pair<int32_t, int32_t>> cellRows =
        ScreenRectFootprint(WorldCells(m_nWorld), x0, y0, x1, y1, angle);
    BlockRows rows;
    rows.fill({-1, -1});
    for (int32_t y = 0; y < GridCells; ++y)
    {
        const auto& row = cellRows[static_cast<size_t>(y)];
        if (row.first < 0)
            continue;
        auto& block = rows[static_cast<size_t>(y >> 2)];
        // Four cell rows merge into one block row, keeping the widest extent. If rows 8 and 9 span
        // 5 to 9 and 4 to 12, block row 2 runs from block 1 to 3.
        block.first = block.first < 0 ? row.first >> 2 : std::min(block.first, row.first >> 2);
        block.second = block.second < 0 ? row.second >> 2 : std::max(block.second, row.second >> 2);
    }
    return SelectInBlocks(
        rows,
        [&](int32_t x, int32_t y) {
            // Object positions are not limited to the table, so the row is checked before it is
            // used as an index.
            if (y < 0 || y >= GridCells)
                return false;
            const auto& row = cellRows[static_cast<size_t>(y)];
            return row.first >= 0 && x >= row.first && x <= row.second;
        },
        level, mode);
}

// Unlike the world rectangle, the result has inclusive right and bottom edges; loops over it must
// use <=.
CInt4 CLocalPlayer::GetVisibleRect() const
{
    const CVisibleCells visible = RenderHooks().GetVisibleCells();
    const CInt4 cells = WorldCells(m_nWorld);
    const int32_t xa = ClampCell(visible.xMin, cells.left, cells.right);
    const int32_t xb = ClampCell(visible.xMax, cells.left, cells.right);
    const int32_t ya = ClampCell(visible.yMin, cells.top, cells.bottom);
    const int32_t yb = ClampCell(visible.yMax, cells.top, cells.bottom);
    return CInt4(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb));
}

CInt4 CLocalPlayer::GetVisibleBlockRect() const
{
    const CInt4 rect = GetVisibleRect();
    return CInt4(rect.left >> 2, rect.top >> 2, rect.right >> 2, rect.bottom >> 2);
}

int32_t CLocalPlayer::IsCellOnScreen(int32_t x, int32_t y) const
{
    CRenderHooks& render = RenderHooks();
    // The flags of the cell's four corner vertices are combined, so one corner in view is enough.
    const uint8_t bits = render.GetVertexVisibility(x, y) | render.GetVertexVisibility(x, y + 1) |
                         render.GetVertexVisibility(x + 1, y) | render.GetVertexVisibility(x + 1, y + 1);
    return (bits & CRenderHooks::VertexInView) != 0 ? 1 : 0;
}

int32_t CLocalPlayer::IsBlockOnScreen(int32_t bx, int32_t by) const
{
    for (int32_t cy = 0; cy < 4; ++cy)
    {
        for (int32_t cx = 0; cx < 4; ++cx)
        {
            if (IsCellOnScreen(bx * 4 + cx, by * 4 + cy) != 0)
                return 1;
        }
    }
    return 0;
}

// Walks the blocks on screen and takes this player's objects that pass the filter and stand on the
// shown level. Filter 5 compares with the reference object's type; filter values outside 1 to 6
// let everything through.
int32_t CLocalPlayer::SelectVisible(int32_t filter, int32_t mode, CGeneric* reference)
{
    const int32_t shownLevel = InterfaceService().GetShownLevel() == 0 ? 0 : 1;
    const CInt4 blocks = GetVisibleBlockRect();
    const int32_t referenceType = reference != nullptr ? reference->GetTypeId() : -1;
    m_bDeferSelection = 1;
    m_aPendingSelection.SetSize(0, -1, 1);
    SeenSet seen;
    int32_t count = 0;
    for (int32_t by = blocks.top; by <= blocks.bottom; ++by)
    {
        for (int32_t bx = blocks.left; bx <= blocks.right; ++bx)
        {
            if (IsBlockOnScreen(bx, by) == 0)
                continue;
            objectgrid::Walk(bx, by, bx + 1, by + 1, false, [&](CGeneric* entry) {
                CGeneric* object = entry->GetMainObject();
                auto* unit = dynamic_cast<CMapObject*>(object);
                if (unit == nullptr || !HasClass(object, 0x300111) || object->GetPlayer() != m_pPlayer ||
                    m_pPlayer == nullptr || (object->GetFlags() & CGeneric::FlagActive) == 0 ||
                    !IsSelectableType(object) || seen.Contains(object))
                    return;
                // The unit's own movement kind (flying or not), not its ground-following mode.
                CMoveable* moveable = unit->AsMoveable();
                bool passes = true;
                switch (filter)
                {
                // Objects without a movement part count as not flying, so filters 1 and 2 split
                // all candidates between them.
                case 1: passes = moveable == nullptr || moveable->GetMovementKind() != CMoveable::MovementFlying; break;
                case 2: passes = moveable != nullptr && moveable->GetMovementKind() == CMoveable::MovementFlying; break;
                case 3: passes = HasAttachedObject(object); break;
                case 4: passes = !HasAttachedObject(object); break;
                case 5: passes = object->GetTypeId() == referenceType; break;
                case 6:
                    // The zero check prevents a division by zero and makes such objects fail the
                    // filter. Exactly 70 of 100 hit points does not pass, 69 does.
                    passes = unit->GetMaxHitPoints() != 0 &&
                             static_cast<float>(unit->GetHitPoints()) / static_cast<float>(unit->GetMaxHitPoints()) <
                                 0.7f;
                    break;
                default: break;
                }
                const CShort3& position = object->GetPosition();
                // A block counts as on screen when any one of its cells is, so the object's own
                // cell still has to be tested.
                if (!passes || IsCellOnScreen(position.GetCellX(), position.GetCellY()) == 0 ||
                    position.GetLevel() != shownLevel)
                    return;
                TakeBoxObject(object, mode, count);
                seen.Insert(object);
            });
        }
    }
    FlushPendingSelection();
    return count;
}
