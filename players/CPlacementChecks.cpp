/*
 * Decides whether the thing being placed may go on a cell and shows the answer through previews,
 * overlay markers and marks in the terrain's cell words. CheckCell picks one check by m_mode; the
 * check stores the cell and its verdict in the controller, and an unforced call for the same cell
 * is answered from there. The building and facing checks also keep an overlay of possible cells
 * for the view in m_overlayRect. Marks are cleared by repeating the marking with the value 0, so
 * the data that set them must still be in place when they are taken away.
 */
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "editor/services/CEditorService.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/Footprints.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/buildings/RoadBlocks.h"
#include "objects/placement/BridgeLines.h"
#include "objects/placement/ShoreBuildings.h"
#include "objects/placement/TunnelLines.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlacementController.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

// round(atan(i / 256) * 128 / pi) for i = 0..256: the angle of a slope in 1/256 turn.
constexpr uint8_t kSlopeAngle[257] = {
    0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  2,  3,  3,  3,  3,  3,  3,  3,  4,  4,  4,  4,  4,  4,
    5,  5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  6,  6,  7,  7,  7,  7,  7,  7,  8,  8,  8,  8,  8,  8,  8,  9,  9,  9,
    9,  9,  9,  10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13,
    13, 13, 14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 16, 16, 16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 17,
    17, 17, 18, 18, 18, 18, 18, 18, 18, 19, 19, 19, 19, 19, 19, 19, 19, 20, 20, 20, 20, 20, 20, 20, 20, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 26, 26, 26, 26, 26, 26, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27, 27,
    27, 27, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 30, 30, 30, 30, 30,
    30, 30, 30, 30, 30, 30, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 32, 32, 32, 32, 32, 32, 32,
};

// GetArrowPlacement puts the arrow at slot 73 and takes its direction from there towards slot 72.
constexpr int32_t kEntranceHook = 73;
constexpr int32_t kEntranceOuterHook = 72;
constexpr uint32_t kAutoRotateFlag = 0x100;
constexpr uint32_t kNoArrowFlag = 0x20000;
constexpr int32_t kCellFlagBlocked = 0x8;

// A null object or a missing type record gives 0, which callers read as no flag set.
uint32_t TypeFlagsOf(const CGeneric* object)
{
    const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
    return record != nullptr ? static_cast<uint32_t>(record->GetInt(BuildingTypeFields::TypeFlags)) : 0;
}

// The cell type of a level: level 0 from the cell word, level 1 0 where the tunnel is dug, else 15.
uint32_t CellTypeOn(int32_t x, int32_t y, int32_t level)
{
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    if (level == 0)
        return word & CCellLayers::CellTypeMask;
    return (word & CCellLayers::TunnelDug) != 0 ? 0 : 15;
}

// A free cell for an object: a usable type on its level, on level 0 no blocking flag, nothing standing.
bool IsFreeCell(int32_t x, int32_t y, int32_t level)
{
    // The bounds test has to come first, because the layers are indexed with these coordinates
    // below.
    if (!IsCellInside(x, y) || level < 0 || level > 1)
        return false;
    const int32_t i = CellIndex(x, y);
    // Types 0 to 7 are usable. On level 1 a dug cell reports 0 and passes, an undug one reports 15
    // and fails.
    if (CellTypeOn(x, y, level) >= 8)
        return false;
    if (level == 0 && (CellLayers().flags[i] & kCellFlagBlocked) != 0)
        return false;
    return CellOccupancy(CellLayers().cellWord[i], level) == 0;
}

// A cell is 256 units wide and the levels lie 8192 apart: cell (3, 5) on level 1 gives (896, 1408,
// 8192).
CShort3 CellCentre(int32_t x, int32_t y, int32_t level)
{
    return CShort3(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128),
                   static_cast<int16_t>(level * 8192));
}

CShort3 SurfaceCentre(int32_t x, int32_t y, int32_t level)
{
    CShort3 position = CellCentre(x, y, level);
    // Level 1 keeps its fixed height of 8192; the terrain surface matters on level 0 alone.
    if (level == 0)
        SnapToSurface(position);
    return position;
}

// Uses the height that a successful placement test reported, so that the preview stands where the
// building would. An invalid cell or a height of -1 falls back to the surface.
CShort3 HeightCentre(int32_t x, int32_t y, int32_t level, int32_t valid, int32_t height)
{
    if (valid != 0 && height != -1)
    {
        CShort3 position = CellCentre(x, y, level);
        // The level sits above the low 13 bits that hold the height: level 1 with height 300 gives
        // 8192 + 300 = 8492.
        position.z = static_cast<int16_t>((level << 13) | (height & 0x1FFF));
        return position;
    }
    return SurfaceCentre(x, y, level);
}

// Falls back from the player's world to the current world and then to the whole map, so callers
// get a rectangle in each case. Its right and bottom edges are exclusive.
CInt4 WorldRectOf(const CPlayer* player)
{
    const CW* world = player != nullptr ? player->GetWorld() : nullptr;
    if (world == nullptr)
        world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return CInt4(0, 0, CCellLayers::Size, CCellLayers::Size);
    return world->m_rect;
}

} // namespace

// Cells outside the map or on another level count as undiscovered.
bool CPlacementController::IsDiscovered(int32_t x, int32_t y, int32_t level) const
{
    if (!IsCellInside(x, y) || level < 0 || level > 1)
        return false;
    const CGamePlayer* side = m_player != nullptr ? m_player->GetGamePlayer() : nullptr;
    // Without a side the mask is 0, no hidden bit can match, and each cell inside the map counts
    // as discovered.
    const uint16_t mask = side != nullptr ? side->m_iff : 0;
    // The hidden bits are kept per block of 4 x 4 cells: cell (9, 6) looks at block (2, 1). One
    // set bit of the side's mask is enough to hide the whole block.
    return (CellLayers().hiddenMask[level][BlockIndex(x >> 2, y >> 2)] & mask) == 0;
}

bool CPlacementController::LevelAllowed(int32_t level) const
{
    // Rule 1 admits the surface alone and rule 2 the tunnel level alone; other values admit both.
    if (m_levelRule == 1)
        return level == 0;
    if (m_levelRule == 2)
        return level == 1;
    return true;
}

// The result has inclusive edges, unlike the world and mission rectangles it is made from, so
// callers compare with <= on the right and bottom.
CInt4 CPlacementController::GetPlayableRect() const
{
    const CInt4 world = WorldRectOf(m_player);
    const CW* w = m_player != nullptr ? m_player->GetWorld() : CGame::GetCurrentWorld();
    // The extra 1 keeps the outermost cells out even without a border. A world from 0 to 128 with
    // a border of 4 gives 5 to 122; in the editor it gives 1 to 126.
    const int32_t border = (g_nGameState == GameStateEditor || w == nullptr ? 0 : w->m_nBorder) + 1;
    // The mission's game rectangle (right and bottom exclusive, 0 no limit), or the editor's override of it.
    CInt4 limit = w != nullptr && w->m_script != nullptr ? w->m_script->GetGameRect() : CInt4();
    CInt4 overridden;
    // An override replaces the mission's rectangle as a whole; the two are not intersected.
    if (EditorService().GetGameRectOverride(overridden) != 0)
        limit = overridden;
    CInt4 rect(std::max(world.left + border, limit.left), std::max(world.top + border, limit.top),
               world.right - 1 - border, world.bottom - 1 - border);
    // Right and bottom need the test for 0, since min with a missing limit would empty the
    // rectangle. Left and top go through max, where a 0 does not widen anything.
    if (limit.right > 0)
        rect.right = std::min(rect.right, limit.right - 1);
    if (limit.bottom > 0)
        rect.bottom = std::min(rect.bottom, limit.bottom - 1);
    return rect;
}

// Returns the visible cells cut to the world, with inclusive edges. The overlay builders loop over
// this rectangle, and the checks compare it with m_overlayRect to notice that the view has moved.
CInt4 CPlacementController::GetViewCellRect() const
{
    const CVisibleCells visible = RenderHooks().GetVisibleCells();
    const CInt4 world = WorldRectOf(m_player);
    const auto clamp = [](int32_t v, int32_t low, int32_t high)
    {
        // The upper bound is exclusive, so the highest result is high - 1.
        return std::max(low, std::min(v, high - 1));
    };
    const int32_t xa = clamp(visible.xMin, world.left, world.right);
    const int32_t xb = clamp(visible.xMax, world.left, world.right);
    const int32_t ya = clamp(visible.yMin, world.top, world.bottom);
    const int32_t yb = clamp(visible.yMax, world.top, world.bottom);
    // The corners are sorted again, so the result is ordered even if the visible range arrives
    // with its ends swapped.
    return CInt4(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb));
}

// Returns nonzero when the cell will do. With force 0 the stored verdict is reused for an
// unchanged cell, so a caller that has changed something else, such as the rotation or the
// terrain, must force the check. The player index matters to the building mode alone.
int32_t CPlacementController::CheckCell(int32_t x, int32_t y, int32_t level, uint32_t force, int32_t playerIndex)
{
    if (force == 0)
    {
        // This relies on the order of the state values: the states after StateNarrowSecond need no
        // further check and answer 1.
        if (m_state > StateNarrowSecond)
            return 1;
        // While the second end of a line is chosen, m_currentCell holds the fixed first end, so
        // the last checked cell is found in m_lineEnd.
        const CShort3& last = m_state == StateWideSecond || m_state == StateNarrowSecond ? m_lineEnd : m_currentCell;
        if (last.x == x && last.y == y && last.z == level)
            return m_valid;
    }
    switch (m_mode)
    {
        case ModeCell:
        case ModeCharacterObject:
        case ModeFreeCellObject:
            return CheckCellTarget(x, y, level);
        case ModeBuilding:
            return CheckBuildingCell(x, y, level, playerIndex);
        case ModePiece:
            return CheckPieceCell(x, y, level);
        case ModeFacing:
            return CheckFacingCell(x, y, level);
        case ModeTunnelWide:
        case ModeTunnelNarrow:
        case ModePieceLine:
            return CheckLineCell(x, y, level);
        default:
            return 0;
    }
}

// A plain cell target needs discovery and nothing more. The two object modes also need a free
// cell, and the character mode needs a chosen object type as well.
int32_t CPlacementController::CheckCellTarget(int32_t x, int32_t y, int32_t level)
{
    m_currentCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    int32_t valid = 0;
    if (IsDiscovered(x, y, level))
    {
        if (m_mode == ModeFreeCellObject)
            valid = IsFreeCell(x, y, level) ? 1 : 0;
        else if (m_mode == ModeCharacterObject)
            valid = IsFreeCell(x, y, level) && m_objectType != -1 ? 1 : 0;
        else
            valid = 1;
    }
    m_valid = static_cast<uint8_t>(valid);
    // State 1 shows a valid preview and 2 an invalid one; the other checks use the same two
    // values.
    if (m_preview != -1)
        PreviewTable().PreviewSetPosState(m_preview, SurfaceCentre(x, y, level), valid != 0 ? 1 : 2);
    return valid;
}

// Gives null both when there is no ghost and when the ghost is not a building, so callers test the
// result once for both cases.
CBuilding* CPlacementController::GetGhostBuilding() const
{
    return dynamic_cast<CBuilding*>(m_ghost);
}

// Works in three stages: it may turn the ghost to a rotation that fits, then tests the shifted
// cell for the chosen owner, and finally moves the preview and its arrow. m_currentCell keeps the
// cell that was asked for, while the test and the preview use that cell plus m_footprintOffset.
int32_t CPlacementController::CheckBuildingCell(int32_t x, int32_t y, int32_t level, int32_t playerIndex)
{
    CBuilding* ghost = GetGhostBuilding();
    if (ghost == nullptr)
        return 0;
    const bool kind4 = ghost->GetKind() == 4;
    if (kind4 && IsGamePaused() != 0)
    {
        const CInt4 view = GetViewCellRect();
        if (!(view == m_overlayRect))
        {
            // The old markers go first, then the new view is stored, because building the overlay
            // reads its range from m_overlayRect.
            BuildBuildingOverlay(0);
            m_overlayRect = view;
            BuildBuildingOverlay(1);
        }
    }
    m_currentCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    const CInt4 playable = GetPlayableRect();
    const auto inPlayable = [&playable](int32_t cx, int32_t cy)
    {
        return cx >= playable.left && cx <= playable.right && cy >= playable.top && cy <= playable.bottom;
    };
    if (IsDiscovered(x + m_footprintOffset[0], y + m_footprintOffset[1], level) && inPlayable(x, y) &&
        m_autoRotate == 1 && (TypeFlagsOf(ghost) & kAutoRotateFlag) != 0)
    {
        // The rotations at which the building, aligned on its rotation-0 footprint, can stand here.
        const int32_t kept = m_rotation;
        // Bit r is set when rotation r fits, so 12 means that rotations 2 and 3 are possible.
        int32_t freeRotations = 0;
        for (int32_t r = 0; r < 4; ++r)
        {
            // The member itself takes the trial value, so that ComputeFootprintOffset works out
            // the offset for this rotation; the real value is put back after the loop.
            m_rotation = r;
            ComputeFootprintOffset();
            int32_t height = 0;
            if (ghost->CanPlaceAt(x + m_footprintOffset[0], y + m_footprintOffset[1], level, r, 0, height) != 0)
                freeRotations |= 1 << r;
        }
        m_rotation = kept;
        // A rotation that fits is left alone, and so is one when nothing fits. Otherwise the next
        // free one is taken, wrapping from 3 to 0: with rotation 0 and a mask of 12 it steps over
        // 1 and stops at 2.
        if (freeRotations != 0 && (freeRotations & (1 << m_rotation)) == 0)
        {
            for (int32_t step = 0; step < 4 && (freeRotations & (1 << m_rotation)) == 0; ++step)
                m_rotation = (m_rotation + 1) & 3;
        }
        // The trials leave the offset of rotation 3 behind, so it is computed again for the
        // rotation finally chosen.
        ComputeFootprintOffset();
    }
    const int32_t tx = x + m_footprintOffset[0];
    const int32_t ty = y + m_footprintOffset[1];
    int32_t valid = 0;
    // -1 stands for no height, which makes HeightCentre use the surface when the test below is
    // skipped.
    int32_t height = -1;
    if (IsDiscovered(tx, ty, level) && inPlayable(tx, ty))
    {
        CPlayer* owner = ghost->GetPlayer();
        CPlayer* tested = owner;
        // An index of -1, an unknown side or a side without a player leaves the ghost's own owner
        // as the one tested.
        if (playerIndex != -1)
        {
            CGamePlayer* side = CGame::GetPlayer(playerIndex);
            if (side != nullptr && side->GetPlayer(0) != nullptr)
                tested = side->GetPlayer(0);
        }
        // CanPlaceAt judges for the owner of the ghost, so the ghost is lent to the tested player
        // for this one call and given back right after it.
        if (tested != owner)
            ghost->SetPlayer(tested);
        valid = ghost->CanPlaceAt(tx, ty, level, m_rotation, 0, height) != 0 ? 1 : 0;
        if (tested != owner)
            ghost->SetPlayer(owner);
    }
    m_valid = static_cast<uint8_t>(valid);
    const int32_t look = valid != 0 ? 1 : 2;
    if (m_preview != -1)
    {
        const CShort3 position = HeightCentre(tx, ty, level, valid, height);
        // A full turn is 256 units, so the four rotations become 0, 64, 128 and 192.
        uint8_t direction = static_cast<uint8_t>(m_rotation * 64);
        // For a ghost of kind 6 the neighbouring cells decide mesh and direction. This must run
        // before the orientation is built, because it may replace the direction.
        if (ghost->GetKind() == 6)
            UpdateConnectedPreview(
                m_objectType, m_preview,
                CShort3(static_cast<int16_t>(tx), static_cast<int16_t>(ty), static_cast<int16_t>(level)), direction);
        const uint8_t orientation[3] = {direction, 0, 0};
        PreviewTable().PreviewSetPos(m_preview, position, orientation, look);
        CShort3 arrowPosition;
        uint8_t arrowDirection = 0;
        // The arrow follows the position and direction just given to the building and shows the
        // same valid or invalid look.
        if (m_arrowPreview != -1 && GetArrowPlacement(ghost, position, direction, arrowPosition, arrowDirection) != 0)
        {
            const uint8_t arrowOrientation[3] = {arrowDirection, 0, 0};
            PreviewTable().PreviewSetPos(m_arrowPreview, arrowPosition, arrowOrientation, look);
        }
    }
    if (!LevelAllowed(level))
        return 0;
    // Built after the test, since the turning above may have changed m_rotation, which the
    // overlay's own placement tests use.
    BuildBuildingOverlay(1);
    return valid;
}

// The verdict and the area mask are worked out first, then previews whose validity changed are
// made again, and at the end all existing previews are moved to the cell.
int32_t CPlacementController::CheckPieceCell(int32_t x, int32_t y, int32_t level)
{
    m_currentCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    const CInt4 playable = GetPlayableRect();
    int32_t valid = 0;
    // Filled by the 2 x 2 road test alone. Bit i stands for the cell (x + (i & 1), y + (i >> 1)),
    // so bit 2 is the cell at (x, y + 1). Outside the playable area it stays 0 and the four cells
    // show as invalid.
    uint32_t areaMask = 0;
    if (IsDiscovered(x, y, level) && LevelAllowed(level) && x >= playable.left && x <= playable.right &&
        y >= playable.top && y <= playable.bottom)
    {
        // The tests of the builder that the piece commands apply themselves, so that the preview says what the
        // command will do: a connected piece on its cell, the road on a 2 x 2 block (valid when any of its four
        // blocks may be laid), the road on one block.
        const CInt4 world = WorldRectOf(m_player);
        if (m_pieceKind != 4)
            valid = roadblocks::CanPlaceConnectedPiece(2, x, y, level, world);
        else if (m_blockFlag != 0)
            valid = roadblocks::CanPlaceRoadArea(x, y, level, world, areaMask);
        else
            valid = roadblocks::CanPlaceRoadBlock(x, y, level, world);
    }
    const auto mask = static_cast<int32_t>(areaMask);
    if (m_blockFlag != 0)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            const int32_t bit = 1 << i;
            // The exclusive or finds the cells whose validity changed: an old mask of 3 and a new
            // one of 6 give 5, so previews 0 and 2 are replaced and the others stay.
            if (((mask ^ m_blockMask) & bit) != 0 && m_piecePreviews[i] != -1)
            {
                PreviewTable().PreviewDelete(m_piecePreviews[i]);
                m_piecePreviews[i] = MakePiecePreview(i, (mask & bit) != 0 ? 1 : 0);
            }
        }
    }
    else if (valid != m_valid && m_piecePreviews[0] != -1)
    {
        PreviewTable().PreviewDelete(m_piecePreviews[0]);
        m_piecePreviews[0] = MakePiecePreview(0, valid);
    }
    // The old mask and verdict are overwritten only here, because the comparisons above need them.
    m_blockMask = mask;
    m_valid = static_cast<uint8_t>(valid);
    for (int32_t i = 0; i < 4; ++i)
    {
        if (m_piecePreviews[i] == -1)
            continue;
        // In the 2 x 2 case each preview shows the verdict of its own cell, so valid and invalid
        // ones can stand side by side.
        const int32_t cellValid = m_blockFlag != 0 ? (mask >> i) & 1 : valid;
        PreviewTable().PreviewSetPosState(m_piecePreviews[i], SurfaceCentre(x + (i & 1), y + (i >> 1), level),
                                          cellValid != 0 ? 1 : 2);
    }
    return valid;
}

// Besides testing the cell, this lets the mesh and the land around it choose the direction of the
// building. The overlay is refreshed when the view has moved, not on each new cell.
int32_t CPlacementController::CheckFacingCell(int32_t x, int32_t y, int32_t level)
{
    const CInt4 view = GetViewCellRect();
    if (!(view == m_overlayRect))
    {
        // Same order as for buildings: delete the old markers, store the view, then build from it.
        BuildFacingOverlay(0);
        m_overlayRect = view;
        BuildFacingOverlay(1);
    }
    m_currentCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    // The preview may end up on another cell than the one asked for, since ChooseBuildingFacing
    // receives these two as well; m_currentCell keeps the original.
    int32_t px = x;
    int32_t py = y;
    int32_t valid = 0;
    int32_t height = -1;
    int32_t direction = 0;
    const CInt4 playable = GetPlayableRect();
    if (IsDiscovered(x, y, level) && LevelAllowed(level) && x >= playable.left && x <= playable.right &&
        y >= playable.top && y <= playable.bottom)
    {
        int32_t blocked = 0;
        int32_t landSides = 0;
        valid = CanPlaceBuilding(x, y, level, 0, WorldRectOf(m_player), static_cast<uint32_t>(m_footprintWords[0]),
                                 m_meshWord, 0, blocked, height, landSides);
        if (valid != 0 && m_footprintMesh != nullptr)
            direction = ChooseBuildingFacing(m_footprintMesh, landSides, height, px, py);
    }
    m_valid = static_cast<uint8_t>(valid);
    if (m_preview != -1)
    {
        // An invalid cell shows the preview unturned, as no facing was chosen for it.
        const uint8_t orientation[3] = {static_cast<uint8_t>(valid != 0 ? direction : 0), 0, 0};
        PreviewTable().PreviewSetPos(m_preview, HeightCentre(px, py, level, valid, height), orientation,
                                     valid != 0 ? 1 : 2);
    }
    return valid;
}

// Runs in two phases. In the first states it judges the start of the line and stores it in
// m_currentCell. In the second states that start stays fixed, the given cell becomes m_lineEnd,
// and the line between them is planned and marked on the terrain.
int32_t CPlacementController::CheckLineCell(int32_t x, int32_t y, int32_t level)
{
    const bool wide = m_state == StateWideFirst || m_state == StateWideSecond;
    if (m_state == StateWideFirst || m_state == StateNarrowFirst)
    {
        m_currentCell = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
        int32_t valid = 0;
        if (m_mode == ModePieceLine)
        {
            // Any playable cell may begin a line; the planner judges the whole line from its second end.
            const CInt4 playable = GetPlayableRect();
            valid = IsDiscovered(x, y, level) && LevelAllowed(level) && x >= playable.left && x <= playable.right &&
                            y >= playable.top && y <= playable.bottom
                        ? 1
                        : 0;
        }
        else
        {
            // A tunnel may begin on a hidden cell as long as the cell to its left, to its right or
            // at y + 1 is discovered.
            const bool seen = IsDiscovered(x, y, level) || IsDiscovered(x - 1, y, level) ||
                              IsDiscovered(x + 1, y, level) || IsDiscovered(x, y + 1, level);
            valid = seen && tunnellines::CanDigTunnelAt(x, y, level) != 0 ? 1 : 0;
        }
        m_valid = static_cast<uint8_t>(valid);
        return valid;
    }
    // The remaining states have no line end to choose.
    if (m_state != StateWideSecond && m_state != StateNarrowSecond)
        return 0;
    // The marks of the previous line must go while m_lineCells still lists them; after the list is
    // refilled their cells could no longer be found.
    MarkLineCells(m_lineCells, m_currentCell.z, 0);
    m_lineEnd = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    int32_t valid = 0;
    if (m_mode == ModePieceLine)
    {
        CShort3Array list;
        int32_t deck = 0;
        int32_t placing = 0;
        valid =
            IsDiscovered(x, y, level) &&
                    (wide ? PlanConnectedLine(m_currentCell, m_lineEnd, m_objectType, list, deck, placing)
                          : PlanConnectedLineSimple(m_currentCell, m_lineEnd, m_objectType, list, deck, placing)) != 0
                ? 1
                : 0;
        // A failed plan leaves the list as it was, so the line planned last is what gets marked
        // again below.
        if (valid != 0)
        {
            m_lineCells.SetSize(0, -1, 0);
            // The planner's z is reduced to 0 or 1, because MarkLineCells tests for exactly 1.
            // From here on z is a flag and no longer a level.
            for (int32_t i = 0; i < list.GetSize(); ++i)
                m_lineCells.Add(CShort3(list[i].x, list[i].y, static_cast<int16_t>(list[i].z != 0 ? 1 : 0)));
        }
    }
    else
    {
        std::vector<tunnellines::STunnelCell> planned;
        // The wide mode uses the full planner and the narrow one the simple planner; both deliver
        // their cells in the same form.
        const int32_t planner = m_mode == ModeTunnelWide
                                    ? tunnellines::PlanTunnelLine(m_currentCell, m_lineEnd, planned)
                                    : tunnellines::PlanTunnelLineSimple(m_currentCell, m_lineEnd, planned);
        if (planner != 0)
        {
            m_lineCells.SetSize(0, -1, 0);
            // The dig value takes the place of z and decides which of the two line marks the cell
            // gets.
            for (const tunnellines::STunnelCell& cell : planned)
                m_lineCells.Add(CShort3(cell.x, cell.y, cell.dig));
        }
        valid = planner;
    }
    m_valid = static_cast<uint8_t>(valid);
    if (!LevelAllowed(level))
        return 0;
    // The line is marked on the level of its first end, whatever z its cells carry.
    MarkLineCells(m_lineCells, m_currentCell.z, 1);
    return valid;
}

// Turns a map offset into a direction of 256 units per turn: 0 points to smaller y, 64 to larger
// x, 128 to larger y and 192 to smaller x. The angle is looked up within an eighth of a turn and
// then added to or taken from the nearest axis.
int32_t CPlacementController::ArrowDirection(int32_t dx, int32_t dy)
{
    // The axis cases leave early, so the division below never meets a zero. Two equal points land
    // here as well and give 64.
    if (dy == 0)
        return dx < 0 ? 192 : 64;
    if (dx == 0)
        return dy < 0 ? 0 : 128;
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    // Smaller over larger side keeps the index within 0 to 256, the range of the table.
    const int32_t q = 256 * std::min(ax, ay) / std::max(ax, ay);
    const int32_t t = kSlopeAngle[q];
    int32_t d = 0;
    // For (512, 256) the index is 128, the table gives 19 and the result is 64 + 19 = 83. For
    // equal sides the table gives 32 and the result is 128 - 32 = 96, halfway between the axes.
    if (dx > 0 && dy > 0)
        d = ay < ax ? 64 + t : 128 - t;
    else if (dx > 0)
        d = ay < ax ? 64 - t : t;
    else if (dy > 0)
        d = ay < ax ? 192 - t : 128 + t;
    else
        d = ay < ax ? 192 + t : 256 - t;
    // A very steep slope with a table value of 0 can give 256, which has to wrap to 0.
    return d & 0xFF;
}

// Finds where the entrance arrow stands and where it points. Returns 0 and leaves both outputs
// untouched when the building has no mesh, its kind shows no arrow or one of the two slots is not
// in use.
int32_t CPlacementController::GetArrowPlacement(CGeneric* building, const CShort3& position, uint8_t direction,
                                                CShort3& outPosition, uint8_t& outDirection)
{
    auto* ghost = dynamic_cast<CBuilding*>(building);
    if (ghost == nullptr || ghost->GetMainMesh() == nullptr)
        return 0;
    const int32_t kind = ghost->GetKind();
    // Kinds 1, 2 and 5 have an arrow in any case; kinds 3 and 4 lose it when their type carries
    // kNoArrowFlag.
    const bool hasArrow =
        kind == 1 || kind == 2 || kind == 5 || ((kind == 3 || kind == 4) && (TypeFlagsOf(ghost) & kNoArrowFlag) == 0);
    if (!hasArrow)
        return 0;
    const CMeshInfo* mesh = ghost->GetMainMesh();
    // Keeps the quarter turn alone, as the slot positions are asked for in steps of 64.
    const int32_t quarter = direction & 0xC0;
    CShort3 offset;
    if (mesh->GetSlotPosQuarter(kEntranceHook, quarter, offset) == 0 || offset.x == CMeshInfo::UnusedSlot)
        return 0;
    const auto centred = [](int32_t v)
    {
        // Moves a coordinate to the middle of its cell: 1000 becomes 768 + 128 = 896.
        return static_cast<int16_t>((v & ~0xFF) | 128);
    };
    const CShort3 first(centred(position.x + offset.x), centred(position.y + offset.y), position.z);
    if (mesh->GetSlotPosQuarter(kEntranceOuterHook, quarter, offset) == 0 || offset.x == CMeshInfo::UnusedSlot)
        return 0;
    const CShort3 second(centred(position.x + offset.x), centred(position.y + offset.y), position.z);
    int32_t d = ArrowDirection(second.x - first.x, second.y - first.y);
    // Rounds to an eighth of a turn, with remainders from 15 up going to the next step: 83 is 64 +
    // 19 and becomes 96, while 78 is 64 + 14 and becomes 64.
    d = (d & 0xE0) + ((d & 0x1F) > 14 ? 32 : 0);
    // These two kinds show the arrow turned by half: 96 becomes -32, which the mask below wraps to
    // 224.
    if (kind == 1 || kind == 2)
        d -= 128;
    outPosition = first;
    outDirection = static_cast<uint8_t>(d & 0xFF);
    return 1;
}

// Gives the preview the mesh and direction that suit the neighbours of the cell. Returns 0 when no
// shape or mesh name can be found; a caller's direction is unchanged as long as the shape itself
// is not known.
int32_t CPlacementController::UpdateConnectedPreview(int32_t type, int32_t preview, const CShort3& cell,
                                                     uint8_t& direction)
{
    const CParRecord* record = GetParamRecord(type);
    if (record == nullptr || preview == -1)
        return 0;
    int32_t variant = 0;
    int32_t facing = 0;
    if (GetConnectedPieceShape(type, cell.x, cell.y, cell.z, -1, -1, variant, facing) == 0)
        return 0;
    direction = static_cast<uint8_t>(facing);
    // The variant replaces the low 16 bits of the type number and the rest stays: type 0x20005
    // with variant 3 becomes 0x20003.
    const CParRecord* shape = GetParamRecord((type & ~0xFFFF) | (variant & 0xFFFF));
    const char* name = shape != nullptr ? shape->GetText(1) : nullptr;
    if (name == nullptr)
        return 0;
    CMeshInfo* shown = PreviewTable().PreviewGetMesh(preview);
    // The right mesh is already shown, so nothing is loaded again while the cursor moves along.
    // The direction has been updated by then.
    if (shown != nullptr && CStr::EqualNoCase(shown->m_name.c_str(), name) != 0)
        return 1;
    CMeshInfo* mesh = MeshGet(name, 0);
    PreviewTable().PreviewSetMeshes(preview, mesh, nullptr, nullptr);
    // The mesh fetched here is released once the preview has been given it; a failed fetch leaves
    // nothing to release.
    if (mesh != nullptr)
        MeshRelease(mesh);
    return 1;
}

// Deletes the current markers and, when asked to build, sets one on each discovered surface cell
// of m_overlayRect where the building could stand. A call with 0 therefore just clears the
// overlay.
void CPlacementController::BuildFacingOverlay(int32_t build)
{
    // The previews have to be deleted before the list is cleared, since it holds their ids.
    for (int32_t id : m_overlayPreviews)
        PreviewTable().PreviewDelete(id);
    m_overlayPreviews.clear();
    if (build == 0)
        return;
    const CInt4 world = WorldRectOf(m_player);
    for (int32_t y = m_overlayRect.top; y <= m_overlayRect.bottom; ++y)
    {
        for (int32_t x = m_overlayRect.left; x <= m_overlayRect.right; ++x)
        {
            if (!IsDiscovered(x, y, 0))
                continue;
            int32_t blocked = 0;
            int32_t height = 0;
            int32_t landSides = 0;
            // The same test as in CheckFacingCell with the same footprint and mesh word, so that
            // marker and verdict agree on the terrain. Height and sides are not needed here.
            if (CanPlaceBuilding(x, y, 0, 0, world, static_cast<uint32_t>(m_footprintWords[0]), m_meshWord, 0, blocked,
                                 height, landSides) == 0)
                continue;
            CPreview preview;
            preview.meshes[0] = GetMarkerMesh(4);
            preview.secondMeshes[0] = GetMarkerMesh(5);
            preview.state = CPreview::StateMarker;
            preview.position = SurfaceCentre(x, y, 0);
            m_overlayPreviews.push_back(PreviewTable().PreviewCreate(preview));
        }
    }
}

// The counterpart of BuildFacingOverlay for a building ghost of kind 4. Both share
// m_overlayPreviews, so for other ghosts it returns before it touches the list.
void CPlacementController::BuildBuildingOverlay(int32_t build)
{
    CBuilding* ghost = GetGhostBuilding();
    if (ghost == nullptr || ghost->GetKind() != 4)
        return;
    for (int32_t id : m_overlayPreviews)
        PreviewTable().PreviewDelete(id);
    m_overlayPreviews.clear();
    if (build == 0)
        return;
    for (int32_t y = m_overlayRect.top; y <= m_overlayRect.bottom; ++y)
    {
        for (int32_t x = m_overlayRect.left; x <= m_overlayRect.right; ++x)
        {
            int32_t height = 0;
            // The ghost itself is asked, with its present owner and rotation, so the markers
            // become outdated when the rotation changes.
            if (!IsDiscovered(x, y, 0) || ghost->CanPlaceAt(x, y, 0, m_rotation, 0, height) == 0)
                continue;
            CPreview preview;
            preview.meshes[0] = GetMarkerMesh(4);
            preview.secondMeshes[0] = GetMarkerMesh(5);
            preview.state = CPreview::StateMarker;
            preview.position = SurfaceCentre(x, y, 0);
            m_overlayPreviews.push_back(PreviewTable().PreviewCreate(preview));
        }
    }
}

// Marks the cells under the ghost and the cell in front of its entrance, or clears them when on is
// 0. Clearing goes by the present cell, offset and rotation, so it must happen before any of these
// change.
void CPlacementController::MarkFootprint(int32_t on)
{
    CBuilding* ghost = GetGhostBuilding();
    if (ghost == nullptr || ghost->GetMainMesh() == nullptr)
        return;
    const int32_t level = m_currentCell.z & 1;
    const int32_t x = m_currentCell.x + m_footprintOffset[0];
    const int32_t y = m_currentCell.y + m_footprintOffset[1];
    // The mesh has one footprint word per rotation, holding the cells of a 4 x 4 grid and the
    // origin within it.
    const uint32_t word = ghost->GetMainMesh()->m_footprints[m_rotation & 3];
    const CInt4 world = WorldRectOf(m_player);
    const auto inside = [&world](int32_t cx, int32_t cy)
    {
        return cx >= world.left && cx < world.right && cy >= world.top && cy < world.bottom && IsCellInside(cx, cy);
    };
    const uint32_t value = on != 0 ? MarkFootprintCell : 0;
    // The set cells that lie inside the world, as (row, column).
    int32_t top = 4;
    // The bounds start out crossed, so the first kept cell sets all four, and bottom stays at -1
    // when no cell is kept.
    int32_t bottom = -1;
    int32_t left = 4;
    int32_t right = -1;
    bool kept[4][4] = {};
    for (int32_t row = 0; row < 4; ++row)
    {
        for (int32_t column = 0; column < 4; ++column)
        {
            // The origin of the footprint lies on the building's cell: with x = 10 and an origin
            // column of 1, column 2 falls on 11.
            const int32_t cx = x + column - FootprintOx(word);
            const int32_t cy = y + row - FootprintOy(word);
            if (!FootprintHasCell(word, row, column) || !inside(cx, cy))
                continue;
            kept[row][column] = true;
            SetTerrainMark(CellLayers().cellWord[CellIndex(cx, cy)], level, value);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            left = std::min(left, column);
            right = std::max(right, column);
        }
    }
    // Without a kept cell there is no edge to search for an entrance.
    if (bottom < 0)
        return;
    // The mark's value carries the rotation, so the four directions have four different marks in a
    // row.
    const uint32_t entrance = on != 0 ? MarkEntranceFirst + static_cast<uint32_t>(m_rotation & 3) : 0;
    int32_t row = 0;
    int32_t column = 0;
    // The entrance lies just outside the edge that the rotation faces: top, right, bottom, left
    // for 0 to 3. Each scan runs clockwise along that edge and stops at the first kept cell, which
    // exists because the bounds come from kept cells. For a full 2 x 2 block in the grid's corner,
    // rotation 0 finds (0, 0) and steps to row -1.
    switch (m_rotation & 3)
    {
        case 0:
            row = top;
            for (column = 0; column < 4 && !kept[row][column]; ++column)
            {
            }
            --row;
            break;
        case 1:
            column = right;
            for (row = 0; row < 4 && !kept[row][column]; ++row)
            {
            }
            ++column;
            break;
        case 2:
            row = bottom;
            for (column = 3; column >= 0 && !kept[row][column]; --column)
            {
            }
            ++row;
            break;
        default:
            column = left;
            for (row = 3; row >= 0 && !kept[row][column]; --row)
            {
            }
            --column;
            break;
    }
    const int32_t ex = x + column - FootprintOx(word);
    const int32_t ey = y + row - FootprintOy(word);
    // The entrance may lie outside the grid and even outside the world, so it needs its own bounds
    // test.
    if (inside(ex, ey))
        SetTerrainMark(CellLayers().cellWord[CellIndex(ex, ey)], level, entrance);
}

// In these cells z is the flag set by CheckLineCell and not a level, which is why the level comes
// as a parameter.
void CPlacementController::MarkLineCells(const TPlayerTable<CShort3, CStreamedRecordRule<CShort3, 6>>& cells,
                                         int32_t level, int32_t on)
{
    const int32_t markLevel = level & 1;
    for (int32_t i = 0; i < cells.GetSize(); ++i)
    {
        const CShort3& cell = cells[i];
        if (!IsCellInside(cell.x, cell.y))
            continue;
        // A flag of 1 gets the open mark and any other value the blocked one; 0 removes either.
        const uint32_t value = on == 0 ? 0 : (cell.z == 1 ? MarkLineOpen : MarkLineBlocked);
        SetTerrainMark(CellLayers().cellWord[CellIndex(cell.x, cell.y)], markLevel, value);
    }
}

void CPlacementController::MarkArea(int32_t on, const CShort3& first, const CShort3& second, int32_t viewAngle,
                                    int32_t kind)
{
    uint32_t value = 0;
    // Kind 1 is drawn with mark 2, kind 2 with mark 3 and other kinds with mark 1, because 0 is
    // taken for clearing.
    if (on != 0)
        value = kind == 1 ? 2 : (kind == 2 ? 3 : 1);
    const int32_t level = InterfaceService().GetShownLevel() != 0 ? 1 : 0;
    // Cuts a row to the map, so both ways of selecting below can pass spans that reach beyond it.
    // Both ends are included.
    const auto markRow = [level, value](int32_t y, int32_t from, int32_t to)
    {
        if (y < 0 || y >= CCellLayers::Size)
            return;
        for (int32_t x = std::max(0, from); x <= std::min(CCellLayers::Size - 1, to); ++x)
            SetTerrainMark(CellLayers().cellWord[CellIndex(x, y)], level, value);
    };
    if (InterfaceService().GetSelectionType() == 1)
    {
        // The rectangle spanned by the two corners on the map, bounds included.
        const int32_t left = std::min(first.x, second.x);
        const int32_t right = std::max(first.x, second.x);
        for (int32_t y = std::min(first.y, second.y); y <= std::max(first.y, second.y); ++y)
            markRow(y, left, right);
        return;
    }
    // The drag rectangle as the screen shows it: turned with the camera, laid on the map.
    const std::vector<std::pair<int32_t, int32_t>> rows =
        CLocalPlayer::ScreenRectFootprint(WorldRectOf(m_player), first.x, first.y, second.x, second.y, viewAngle);
    // The index is the map row and the pair holds its first and last column. A negative first
    // column means that the rectangle does not touch this row.
    for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y)
    {
        const auto& row = rows[static_cast<size_t>(y)];
        if (row.first >= 0)
            markRow(y, row.first, row.second);
    }
}

void CPlacementController::ShowAreaRect(const CShort3& start, const CShort3& end, int32_t modifier, int32_t viewAngle)
{
    // The old rectangle is cleared from the stored values, so this has to come before they are
    // overwritten.
    HideAreaRect();
    m_areaFirst = start;
    m_areaSecond = end;
    m_areaKind = modifier;
    m_areaAngle = viewAngle;
    m_areaShown = true;
    MarkArea(1, start, end, viewAngle, modifier);
}

// Repeats the marking of ShowAreaRect with the stored corners, angle and kind, this time with the
// value 0. The flag makes a second call do nothing, so it can be called without a rectangle on
// show.
void CPlacementController::HideAreaRect()
{
    if (!m_areaShown)
        return;
    MarkArea(0, m_areaFirst, m_areaSecond, m_areaAngle, m_areaKind);
    m_areaShown = false;
}
