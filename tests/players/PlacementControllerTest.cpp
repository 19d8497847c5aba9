// The placement controller: confirming by mode and state, rotations and the footprint offset, the begins, the
// marker refresh countdown, previews after a load, the cell checks of each mode and the cell marks it writes.
#include "app/state/StateHash.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/TService.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlacementController.h"
#include "players/CPlayer.h"
#include "tests/objects/PlacementFixture.h"
#include "tests/players/ArchiveRoundTrip.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace placementcontrollertest
{

// Records are found by name with FindRecordByName, and the string after @1 names the mesh, so Long
// and Fixed share the mesh Long2. These two differ only in the value at @94, 0x4110 against
// 0x4010: the extra bit 0x100 is what lets Long turn by itself.
constexpr const char* kTypes = R"(
category type 5
record "Hall" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 5 @94 0x4010
record "Long" size 125 @0 0x10111 @1 "Long2" @23 100 @92 5 @94 0x4110
record "Fixed" size 125 @0 0x10111 @1 "Long2" @23 100 @92 5 @94 0x4010
record "Arrow15" size 125 @0 0x10111 @1 "Arrow15" @23 100 @92 5 @94 0x4010
record "Arrow14" size 125 @0 0x10111 @1 "Arrow14" @23 100 @92 5 @94 0x4010
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
)";

// Two cells in a row at rotations 0 and 2; two in a column at 1 and 3, the object's cell the lower one, so that the
// footprint's top-left corner moves up a cell.
constexpr uint32_t kLongFlat = 0xC000u;
// The low 16 bits are rows of four cells read from bit 15 down: 0xC000 sets bits 15 and 14, two
// cells side by side, while 0x8800 sets bits 15 and 11, one above the other. Bit 28 supplies the
// offset of one row that m_footprintOffset[1] shows at rotations 1 and 3.
constexpr uint32_t kLongUpright = 0x8800u | (1u << 28);

// Stands in for the interface service, so that a test sets the cursor cell, the shown level and
// the selection type as plain fields.
struct CursorInterface : CInterfaceService
{
    bool GetCursorCell(float& x, float& y) override
    {
        // The half puts the cursor in the middle of the cell, so converting back to a cell gives
        // the same number whether it truncates or floors.
        x = static_cast<float>(cellX) + 0.5f;
        y = static_cast<float>(cellY) + 0.5f;
        return true;
    }
    int32_t GetShownLevel() override { return level; }
    int32_t GetSelectionType() override { return selectionType; }

    int32_t cellX = 20;
    int32_t cellY = 20;
    int32_t level = 0;
    int32_t selectionType = 1;
};

} // namespace placementcontrollertest

using placementcontrollertest::CursorInterface;

// Each test gets a fresh controller, preview table and interface. The tests drive the controller
// by a begin, then CheckCell, then Confirm, and read its fields and the preview table directly.
class PlacementController : public PlacementFixture
{
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        m_meshes.Register(HallMesh());
        CMeshInfo longMesh = HallMesh();
        longMesh.m_name = "Long2";
        // Odd rotations get the upright footprint and even ones the flat one, so blocking the cell
        // to the right of the object's cell rules out rotations 0 and 2 only.
        for (int32_t q = 0; q < 4; ++q)
            longMesh.m_footprints[q] =
                (q & 1) != 0 ? placementcontrollertest::kLongUpright : placementcontrollertest::kLongFlat;
        m_meshes.Register(longMesh);
        // Entrance hooks two cells right and five up, or four right and eleven up, of the building's cell.
        const struct
        {
            const char* name;
            int16_t dx;
            int16_t dy;
        } arrows[] = {{"Arrow15", 2, -5}, {"Arrow14", 4, -11}};
        for (const auto& arrow : arrows)
        {
            CMeshInfo mesh = HallMesh();
            mesh.m_name = arrow.name;
            // Slot 73 stays at the object's origin and slot 72 is moved away from it, so the
            // arrow's direction comes from the offset between them while its position is expected
            // at the building's own point.
            mesh.m_slots[73].position = CShort3(0, 0, 0);
            // Slots are stored facing 64: at direction 0 the slot (x, y) lies at (y, -x).
            mesh.m_slots[72].position =
                CShort3(static_cast<int16_t>(-arrow.dy * 256), static_cast<int16_t>(arrow.dx * 256), 0);
            m_meshes.Register(mesh);
        }
        SetUpSides(placementcontrollertest::kTypes);
        // The border makes cells such as (0, 0) and (1, 30) lie outside the inner map, which the
        // cell command test relies on.
        m_world->m_nBorder = 2;
        // The whole map discovered.
        for (auto& level : CellLayers().hiddenMask)
            std::fill(std::begin(level), std::end(level), uint16_t{0});
        m_placement.SetPlayer(m_owner);
    }
    void TearDown() override
    {
        // End runs before the base fixture is taken down, so the controller gives up its ghost and
        // previews while the preview table and the rest of the fixture still exist.
        m_placement.End();
        PlacementFixture::TearDown();
    }

    // Blocks a cell of level 0 for buildings and pieces.
    static void Block(int32_t x, int32_t y)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        // Only the type bits are replaced. Marks, occupancy and the dug flag share the same word
        // and must survive.
        word = (word & ~CCellLayers::CellTypeMask) | 15u;
    }
    static void Unblock(int32_t x, int32_t y) { CellLayers().cellWord[CellIndex(x, y)] &= ~CCellLayers::CellTypeMask; }
    // One mask covers a block of four by four cells, so hiding (40, 40) also hides everything up
    // to (43, 43). The mask is added to what is there, leaving other players' bits alone.
    static void Hide(int32_t x, int32_t y, uint16_t mask)
    {
        CellLayers().hiddenMask[0][BlockIndex(x >> 2, y >> 2)] |= mask;
    }
    size_t PreviewCount() const { return m_previews.GetPreviews().size(); }

    CursorInterface m_ui;
    // Members are built in this order and destroyed in reverse: each service object exists before
    // it is installed, and the controller, declared last, goes first while both services are still
    // installed.
    TServiceInstall<CInterfaceService> m_installUi{&m_ui};
    CPreviewTable m_previews;
    TServiceInstall<CPreviewTable> m_installPreviews{&m_previews};
    CPlacementController m_placement;
};

// Confirm answers 1 when the placement is finished and 0 when it goes on. The cases run on one
// controller, so each must end clean for the next.
TEST_F(PlacementController, ConfirmAnswersByStateAndMode)
{
    // A building with an entrance arrow.
    const int32_t hall = FindRecordByName("Arrow15");
    struct Case
    {
        const char* name;
        void (*begin)(CPlacementController&, int32_t hall);
        bool hideCell;
        int32_t answer;
        uint8_t stateAfter;
    };
    const Case cases[] = {
        {"idle finishes", [](CPlacementController&, int32_t) {}, false, 1, 0},
        {"wide tunnel line takes its first end", [](CPlacementController& p, int32_t) { p.BeginTunnelLineWide(2); },
         false, 0, 9},
        {"narrow tunnel line takes its first end", [](CPlacementController& p, int32_t) { p.BeginTunnelLineNarrow(2); },
         false, 0, 11},
        {"a cell command finishes on an undiscovered cell",
         [](CPlacementController& p, int32_t) { p.BeginCellCommand(3, 0, 5, -1); }, true, 1, 0},
        {"a building on a valid cell finishes",
         [](CPlacementController& p, int32_t type) { p.BeginBuilding(type, 1, -1); }, false, 1, 0},
        {"a building on an invalid cell goes on",
         [](CPlacementController& p, int32_t type) { p.BeginBuilding(type, 1, -1); }, true, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint16_t mask = c.hideCell ? m_owner->GetGamePlayer()->m_iff : 0;
        // Assigned rather than added, so a case that hides the cell does not leave it hidden for
        // the next. Cell 20 falls in block 5 on both axes.
        CellLayers().hiddenMask[0][BlockIndex(20 >> 2, 20 >> 2)] = mask;
        c.begin(m_placement, hall);
        // The fourth argument forces a fresh check, so a result stored by an earlier case for the
        // same cell cannot be answered here.
        m_placement.CheckCell(20, 20, 0, 1, -1);
        // Counted after the check and before Confirm, because the check itself may change what is
        // shown.
        const size_t shown = PreviewCount();
        EXPECT_EQ(m_placement.Confirm(20, 20, 0), c.answer);
        EXPECT_EQ(m_placement.m_state, c.stateAfter);
        if (m_placement.m_mode == CPlacementController::ModeBuilding && c.answer == 0)
        {
            // Preview, arrow and ghost stay for the next click.
            EXPECT_EQ(PreviewCount(), shown);
            EXPECT_NE(m_placement.m_preview, -1);
            EXPECT_NE(m_placement.m_arrowPreview, -1);
            EXPECT_NE(m_placement.m_ghost, nullptr);
        }
        if (m_placement.m_mode == CPlacementController::ModeBuilding && c.answer == 1)
        {
            // A finished building takes its previews and ghost away inside Confirm, before the End
            // below could do it.
            EXPECT_EQ(PreviewCount(), 0u);
            EXPECT_EQ(m_placement.m_ghost, nullptr);
        }
        m_placement.End();
        EXPECT_EQ(PreviewCount(), 0u);
    }
}

// The rotation runs 0, 3, 0, 1 and wraps below zero. Turning answers 0 when idle or during a cell
// command, and a successful turn by hand switches auto-rotation off.
TEST_F(PlacementController, RotationsTurnOnlyABuildingBeingPlacedAndAreKept)
{
    EXPECT_EQ(m_placement.RotateClockwise(), 0);
    m_placement.BeginCellCommand(3, 0, 5, -1);
    EXPECT_EQ(m_placement.RotateCounterClockwise(), 0);
    m_placement.End();

    m_placement.BeginBuilding(FindRecordByName("Hall"), 1, -1);
    EXPECT_EQ(m_placement.m_autoRotate, 1);
    EXPECT_EQ(m_placement.RotateCounterClockwise(), 1);
    EXPECT_EQ(m_placement.m_rotation, 3);
    EXPECT_EQ(m_placement.m_autoRotate, 0);
    EXPECT_EQ(m_placement.RotateClockwise(), 1);
    EXPECT_EQ(m_placement.m_rotation, 0);
    // This third turn leaves the rotation at 1, so the check after the next begin can tell a kept
    // rotation from a reset to 0.
    EXPECT_EQ(m_placement.RotateClockwise(), 1);
    EXPECT_EQ(m_placement.Confirm(20, 20, 0), 1);
    EXPECT_EQ(m_placement.RotateClockwise(), 0);

    // The next building begins with the rotation the player chose, auto-rotating again.
    m_placement.BeginBuilding(FindRecordByName("Hall"), 1, -1);
    EXPECT_EQ(m_placement.m_rotation, 1);
    EXPECT_EQ(m_placement.m_autoRotate, 1);
}

// At rotation 1 the footprint offset is (0, 1), so confirming the chosen cell (20, 20) yields (20,
// 21), the lower of the two cells. Whoever takes the result gets the object's cell, not the
// footprint's top-left corner.
TEST_F(PlacementController, TheBuildingResultIsTheCellPlusTheFootprintOffset)
{
    m_placement.BeginBuilding(FindRecordByName("Fixed"), 1, -1);
    EXPECT_EQ(m_placement.RotateClockwise(), 1);
    EXPECT_EQ(m_placement.m_footprintOffset[0], 0);
    EXPECT_EQ(m_placement.m_footprintOffset[1], 1);
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 0, -1), 1);
    ASSERT_EQ(m_placement.Confirm(20, 20, 0), 1);
    // The starting -1 is no valid type or rotation, so the checks below pass only if
    // TakeBuildingResult really writes its outputs.
    int32_t type = -1;
    int32_t rotation = -1;
    CShort3 cell;
    EXPECT_EQ(m_placement.TakeBuildingResult(type, cell, rotation), 1);
    EXPECT_EQ(type, FindRecordByName("Fixed"));
    EXPECT_EQ(cell, CShort3(20, 21, 0));
    EXPECT_EQ(rotation, 1);
}

// Walker has a record but no building can be made from it. BeginBuilding then falls back to
// choosing a bare cell: no ghost and no preview, Confirm still finishes, and TakeBuildingResult
// answers 0 so that the caller builds nothing.
TEST_F(PlacementController, ABuildingThatCannotBeMadeIsChosenAsACellWithNothingToBuild)
{
    m_placement.BeginBuilding(FindRecordByName("Walker"), 1, -1);
    EXPECT_EQ(m_placement.m_mode, CPlacementController::ModeCell);
    EXPECT_EQ(m_placement.m_state, CPlacementController::StateChoosing);
    EXPECT_EQ(m_placement.m_ghost, nullptr);
    EXPECT_EQ(PreviewCount(), 0u);
    EXPECT_EQ(m_placement.Confirm(20, 20, 0), 1);
    int32_t type = 0;
    int32_t rotation = 0;
    CShort3 cell;
    EXPECT_EQ(m_placement.TakeBuildingResult(type, cell, rotation), 0);
}

TEST_F(PlacementController, SetPlayerCentresTheCellOnlyWithoutAPlacement)
{
    const CInt4& rect = m_world->m_rect;
    const CShort3 centre(static_cast<int16_t>((rect.left + rect.right) / 2),
                         static_cast<int16_t>((rect.top + rect.bottom) / 2), 0);
    // Set to a cell other than the centre, so that SetPlayer must visibly overwrite it while no
    // placement is active.
    m_placement.m_currentCell = CShort3(3, 4, 0);
    m_placement.SetPlayer(m_owner);
    EXPECT_EQ(m_placement.m_currentCell, centre);
    m_placement.BeginCellCommand(3, 0, 5, -1);
    m_placement.CheckCell(7, 9, 0, 1, -1);
    // With a cell command under way the same call must leave the cell the player is pointing at,
    // (7, 9), as it is.
    m_placement.SetPlayer(m_owner);
    EXPECT_EQ(m_placement.m_currentCell, CShort3(7, 9, 0));
}

// The first tick refreshes at once, and the next refreshes follow six ticks apart.
TEST_F(PlacementController, MarkersRefreshEverySixthTickOrAtOnceWhenForced)
{
    const auto refreshes = [this](int32_t ticks)
    {
        std::vector<int32_t> at;
        for (int32_t tick = 0; tick < ticks; ++tick)
        {
            m_placement.Tick();
            // The countdown stands at its full value after a tick only when that tick refreshed
            // and restarted it, so the full value serves as the sign of a refresh.
            if (m_placement.m_refreshCountdown == CPlacementController::MarkerRefreshTicks)
                at.push_back(tick);
        }
        return at;
    };
    EXPECT_EQ(refreshes(13), (std::vector<int32_t>{0, 6, 12}));
    // The last refresh was on tick 12, the final one of the run, so without the force the next
    // single tick would not refresh.
    m_placement.ForceMarkerRefresh();
    EXPECT_EQ(refreshes(1), (std::vector<int32_t>{0}));
}

// The second argument allows a piece without a type and the third asks for a block. Type -1
// without the flag begins nothing and leaves the state at 0; with both set, the piece is a block
// of kind 4 with one preview for each of its four cells.
TEST_F(PlacementController, PieceBeginsNeedATypeOrTheNoTypeFlag)
{
    m_placement.BeginPiece(-1, 0, 0);
    EXPECT_EQ(m_placement.m_state, 0);
    EXPECT_EQ(PreviewCount(), 0u);
    m_placement.BeginPiece(-1, 1, 1);
    EXPECT_EQ(m_placement.m_mode, CPlacementController::ModePiece);
    EXPECT_EQ(m_placement.m_pieceKind, 4);
    EXPECT_EQ(m_placement.m_modePair[0], 19);
    EXPECT_EQ(m_placement.m_levelRule, 1);
    EXPECT_EQ(PreviewCount(), 4u);
}

// Preview handles are not carried over by a load: m_preview comes back as -1 and Refresh makes a
// new preview from the saved cell and ghost.
TEST_F(PlacementController, ABuildingPlacementSavedAndLoadedShowsItsPreviewAfterRefresh)
{
    m_placement.BeginBuilding(FindRecordByName("Hall"), 1, -1);
    m_placement.CheckCell(22, 23, 0, 1, -1);
    uint8_t* block = nullptr;
    int32_t size = 0;
    // The player is the local controller's to bind again; the ghost travels with the record.
    m_placement.m_player = nullptr;
    m_placement.m_ghost->SetPlayer(nullptr);
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
        archive.SetClassFactory(&CClassRegistry::Program());
        m_placement.Save(archive);
        ASSERT_TRUE(archive.IsGood());
    }
    // Ending the saved placement empties the table, so the preview found later can only come from
    // the loaded controller.
    m_placement.End();
    ASSERT_EQ(PreviewCount(), 0u);
    CPlacementController loaded;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        archive.SetClassFactory(&CClassRegistry::Program());
        loaded.Load(archive);
        ASSERT_TRUE(archive.IsGood());
    }
    // The written block belongs to the test and is freed once the reading archive has gone out of
    // scope.
    delete[] block;
    loaded.m_player = m_owner;
    if (loaded.m_ghost != nullptr)
        loaded.m_ghost->SetPlayer(m_owner);
    EXPECT_EQ(loaded.m_preview, -1);
    loaded.Refresh();
    ASSERT_NE(loaded.m_preview, -1);
    const CPreview* preview = m_previews.Find(loaded.m_preview);
    ASSERT_NE(preview, nullptr);
    // Preview positions count 256 to a cell, so the shift by 8 gives back the cell, here (22, 23).
    EXPECT_EQ(preview->position.x >> 8, 22);
    EXPECT_EQ(preview->position.y >> 8, 23);
    EXPECT_EQ(preview->state, CPreview::StateValid);
    loaded.End();
}

// The cell is blocked between checks. An unforced check of the same cell still answers 1 and moves
// no preview; a forced one looks again, answers 0 and turns the preview invalid. Code that changes
// the map under a resting cursor therefore needs a forced check.
TEST_F(PlacementController, AnUnforcedCheckOfTheSameCellAnswersTheStoredResult)
{
    m_placement.BeginBuilding(FindRecordByName("Hall"), 1, -1);
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 1, -1), 1);
    const int32_t moved = m_previews.m_moved;
    Block(20, 20);
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 0, -1), 1);
    EXPECT_EQ(m_previews.m_moved, moved);
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 1, -1), 0);
    EXPECT_GT(m_previews.m_moved, moved);
    EXPECT_EQ(m_previews.Find(m_placement.m_preview)->state, CPreview::StateInvalid);
}

// Only discovery counts for a cell command: cells inside the border of 2 are accepted, and just
// the hidden (40, 40) is refused.
TEST_F(PlacementController, ACellCommandTakesAnyDiscoveredCell)
{
    m_placement.BeginCellCommand(3, 0, 5, -1);
    const uint16_t iff = m_owner->GetGamePlayer()->m_iff;
    Hide(40, 40, iff);
    const struct
    {
        int32_t x, y, valid;
    } cells[] = {{0, 0, 1}, {1, 30, 1}, {30, 30, 1}, {40, 40, 0}};
    for (const auto& cell : cells)
        EXPECT_EQ(m_placement.CheckCell(cell.x, cell.y, 0, 1, -1), cell.valid) << cell.x << "," << cell.y;
}

// With (21, 20) blocked, Long at rotation 0 does not fit and the check moves it to 1. Turned by
// hand to 2 it does not fit either, but now the check answers 0 and keeps the player's rotation.
TEST_F(PlacementController, AutoRotationTurnsToTheOnlyFreeRotationUntilThePlayerTurns)
{
    // Rotations 0 and 2 need (20, 20) and (21, 20); 1 and 3 stand on (20, 20) and (20, 21).
    Block(21, 20);
    m_placement.BeginBuilding(FindRecordByName("Long"), 1, -1);
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 1, -1), 1);
    EXPECT_EQ(m_placement.m_rotation, 1);
    EXPECT_EQ(m_placement.RotateClockwise(), 1);
    EXPECT_EQ(m_placement.m_rotation, 2);
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 1, -1), 0);
    EXPECT_EQ(m_placement.m_rotation, 2);
    m_placement.End();
    // Without the type flag the building never turns by itself.
    m_placement.m_rotation = 0;
    m_placement.BeginBuilding(FindRecordByName("Fixed"), 1, -1);
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 1, -1), 0);
    EXPECT_EQ(m_placement.m_rotation, 0);
}

// Bits 0 to 3 of the block mask stand for (20, 20), (21, 20), (20, 21) and (21, 21). The block as
// a whole is valid while at least one bit is set.
TEST_F(PlacementController, ABlockRemakesExactlyTheCellPreviewsThatChanged)
{
    m_placement.BeginPiece(-1, 1, 1);
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 1, -1), 0) << "no road to join";
    EXPECT_EQ(m_placement.m_blockMask, 0);
    // A road cell above the block: each of its four blocks may be laid.
    uint32_t& road = CellLayers().cellWord[CellIndex(20, 19)];
    road = (road & ~CCellLayers::CellTypeMask) | 4u;
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 1, -1), 1);
    EXPECT_EQ(m_placement.m_blockMask, 0xF);
    const struct
    {
        int32_t x, y;
        int32_t mask;
        // Each step blocks one more cell and clears its bit: 0xF loses bit 1 to give 0xD, then bit
        // 2 for 0x9, bit 3 for 0x1, and bit 0 for 0x0, which makes the whole block invalid.
        int32_t valid;
    } steps[] = {{21, 20, 0xD, 1}, {20, 21, 0x9, 1}, {21, 21, 0x1, 1}, {20, 20, 0x0, 0}};
    int32_t created = m_previews.m_created;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.mask);
        Block(step.x, step.y);
        EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 1, -1), step.valid);
        EXPECT_EQ(m_placement.m_blockMask, step.mask);
        // Exactly one preview is made anew per step, the one whose bit changed. Remaking all four
        // would give the same states but fail here.
        EXPECT_EQ(m_previews.m_created - created, 1);
        created = m_previews.m_created;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(m_previews.Find(m_placement.m_piecePreviews[i])->state, ((step.mask >> i) & 1) != 0 ? 1 : 2)
                << i;
    }
    // A forced check with no change to the map repeats the answer without making any preview.
    EXPECT_EQ(m_placement.CheckCell(20, 20, 0, 1, -1), 0);
    EXPECT_EQ(m_previews.m_created, created);
}

TEST_F(PlacementController, AConnectedPieceTakesTheCellsItsCommandTakes)
{
    // A type without the block flag places a connected piece on one cell: the builder's piece test decides.
    m_placement.BeginPiece(FindRecordByName("Hall"), 0, 0);
    // The remaining cases make sense only for this piece kind, which shows a single preview in
    // slot 0.
    ASSERT_EQ(m_placement.m_pieceKind, 2);
    CCellLayers& layers = CellLayers();
    const auto typed = [&layers](int32_t x, int32_t y, uint32_t type)
    {
        uint32_t& word = layers.cellWord[CellIndex(x, y)];
        word = (word & ~CCellLayers::CellTypeMask) | type;
    };
    typed(31, 20, 4);
    typed(32, 20, 5);
    typed(33, 20, 6);
    typed(34, 20, 7);
    // The type of this cell stays as it was, so the refusal can come only from the occupancy on
    // level 0.
    layers.cellWord[CellIndex(35, 20)] = WithCellOccupancy(layers.cellWord[CellIndex(35, 20)], 0, 1);
    const struct
    {
        const char* what;
        int32_t x, y, level;
        int32_t valid;
    } cells[] = {
        {"open ground", 30, 20, 0, 1}, {"type 4", 31, 20, 0, 0}, {"type 5", 32, 20, 0, 0},
        {"type 6", 33, 20, 0, 0},      {"type 7", 34, 20, 0, 1}, {"something standing", 35, 20, 0, 0},
        {"the tunnels", 30, 20, 1, 0},
    };
    for (const auto& c : cells)
    {
        EXPECT_EQ(m_placement.CheckCell(c.x, c.y, c.level, 1, -1), c.valid) << c.what;
        EXPECT_EQ(m_previews.Find(m_placement.m_piecePreviews[0])->state, c.valid != 0 ? 1 : 2) << c.what;
    }
}

TEST_F(PlacementController, EntranceArrowsSnapToEighthsOfATurn)
{
    EXPECT_EQ(CPlacementController::ArrowDirection(2 * 256, -5 * 256), 15);
    EXPECT_EQ(CPlacementController::ArrowDirection(4 * 256, -11 * 256), 14);
    const struct
    {
        const char* type;
        uint8_t direction;
    } cases[] = {{"Arrow15", 32}, {"Arrow14", 0}};
    for (const auto& c : cases)
    {
        auto* building = new CBuilding();
        ASSERT_EQ(building->InitFromType(FindRecordByName(c.type)), 1);
        CShort3 position;
        // 99 is not a multiple of 32, so an output left unwritten cannot pass for an answer.
        uint8_t direction = 99;
        EXPECT_EQ(CPlacementController::GetArrowPlacement(building, CShort3(20 * 256 + 128, 20 * 256 + 128, 0), 0,
                                                          position, direction),
                  1);
        EXPECT_EQ(direction, c.direction) << c.type;
        EXPECT_EQ(position, CShort3(20 * 256 + 128, 20 * 256 + 128, 0));
        building->Release();
    }
}

// Selection type 1 marks a rectangle along the map axes whatever the camera angle; type 0 marks
// one along the screen axes. The mark written is the kind plus one, so that kind 0 still differs
// from an unmarked cell.
TEST_F(PlacementController, AreaMarksFollowTheCameraAndClearExactlyWhatTheyWrote)
{
    CCellLayers& layers = CellLayers();
    // A level-1 mark and other bits of the word stay through everything.
    SetTerrainMark(layers.cellWord[CellIndex(15, 15)], 1, 33);
    layers.cellWord[CellIndex(15, 15)] |= 5u;
    // The whole layer is copied, so hiding must restore every bit of every word, not just the
    // marks on level 0.
    const std::vector<uint32_t> before(layers.cellWord, layers.cellWord + CCellLayers::Cells);
    // Cells are collected in rising index order and compared as lists, so the expected lists must
    // be built in that order too: row by row, and left to right within a row.
    const auto marked = [&layers]
    {
        std::vector<int32_t> cells;
        for (int32_t i = 0; i < CCellLayers::Cells; ++i)
        {
            if (GetTerrainMark(layers.cellWord[i], 0) != 0)
                cells.push_back(i);
        }
        return cells;
    };
    const auto row = [](int32_t y, int32_t from, int32_t to)
    {
        std::vector<int32_t> cells;
        for (int32_t x = from; x <= to; ++x)
            cells.push_back(CellIndex(x, y));
        return cells;
    };
    std::vector<int32_t> block;
    for (int32_t y = 9; y <= 12; ++y)
    {
        const std::vector<int32_t> cells = row(y, 9, 14);
        block.insert(block.end(), cells.begin(), cells.end());
    }
    struct Case
    {
        const char* what;
        int32_t form;
        CShort3 first, second;
        // Angle stands before kind here, while ShowAreaRect takes kind before angle.
        int32_t angle, kind;
        uint32_t value;
        std::vector<int32_t> cells;
    };
    const Case cases[] = {
        {"both corners one cell", 1, CShort3(15, 15, 0), CShort3(15, 15, 0), 0, 1, 2, {CellIndex(15, 15)}},
        {"the map rectangle, corners in any order", 1, CShort3(14, 12, 0), CShort3(9, 9, 0), 0, 0, 1, block},
        {"the map rectangle leaves the camera alone", 1, CShort3(10, 15, 0), CShort3(20, 15, 0), 32, 2, 3,
         row(15, 10, 20)},
        {"the screen rectangle of an unturned camera", 0, CShort3(14, 12, 0), CShort3(9, 9, 0), 0, 0, 1, block},
        {"the same drag along a screen edge is a line", 0, CShort3(10, 15, 0), CShort3(20, 15, 0), 0, 0, 1,
         row(15, 10, 20)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ui.selectionType = c.form;
        m_placement.ShowAreaRect(c.first, c.second, c.kind, c.angle);
        EXPECT_EQ(marked(), c.cells);
        EXPECT_EQ(GetTerrainMark(layers.cellWord[CellIndex(c.first.x, c.first.y)], 0), c.value);
        EXPECT_EQ(GetTerrainMark(layers.cellWord[CellIndex(15, 15)], 1), 33u);
        m_placement.HideAreaRect();
        EXPECT_EQ(std::vector<uint32_t>(layers.cellWord, layers.cellWord + CCellLayers::Cells), before);
    }

    // With the camera turned an eighth, a drag along a map row spans a diamond on the map: the screen rectangle
    // whose diagonal it is.
    m_ui.selectionType = 0;
    // Angle 32 is an eighth of 256. The drag is the diagonal, so the marked cells lie within five
    // steps of (15, 15), adding both axes: (12, 13) is 3 + 2 = 5 and marked, (11, 12) is 4 + 3 = 7
    // and not.
    m_placement.ShowAreaRect(CShort3(10, 15, 0), CShort3(20, 15, 0), 0, 32);
    const struct
    {
        int32_t x, y;
        bool marked;
    } cells[] = {{10, 15, true}, {20, 15, true}, {15, 10, true}, {15, 20, true}, {15, 15, true}, {12, 13, true},
                 {10, 10, false}, {20, 20, false}, {11, 12, false}, {19, 18, false}};
    for (const auto& cell : cells)
        EXPECT_EQ(GetTerrainMark(layers.cellWord[CellIndex(cell.x, cell.y)], 0) != 0, cell.marked)
            << cell.x << "," << cell.y;
    m_placement.HideAreaRect();
    EXPECT_EQ(std::vector<uint32_t>(layers.cellWord, layers.cellWord + CCellLayers::Cells), before);
}

// A line that meets an undiggable cell is still valid: CheckCell answers 1, and the marks show
// where it stops, 17 up to x = 25 and 18 from x = 26 to the end.
TEST_F(PlacementController, ATunnelLineMarksTheUndiggableCellAndAllAfterItBlocked)
{
    CCellLayers& layers = CellLayers();
    // The dug cell next to the line's first end gives the tunnel something to start from.
    layers.cellWord[CellIndex(20, 20)] |= CCellLayers::TunnelDug;
    layers.tunnelByte[CellIndex(26, 20)] = 65;
    m_ui.level = 1;
    m_placement.BeginTunnelLineNarrow(3);
    EXPECT_EQ(m_placement.CheckCell(21, 20, 1, 1, -1), 1);
    // The first Confirm only fixes the first end, hence 0; the second one finishes the line,
    // clears its marks and leaves both ends for GetLine.
    EXPECT_EQ(m_placement.Confirm(21, 20, 1), 0);
    EXPECT_EQ(m_placement.CheckCell(29, 20, 1, 1, -1), 1);
    for (int32_t x = 21; x <= 29; ++x)
        EXPECT_EQ(GetTerrainMark(layers.cellWord[CellIndex(x, 20)], 1), x < 26 ? 17u : 18u) << x;
    EXPECT_EQ(GetTerrainMark(layers.cellWord[CellIndex(30, 20)], 1), 0u);
    // A shorter line clears what the longer one wrote.
    EXPECT_EQ(m_placement.CheckCell(23, 20, 1, 1, -1), 1);
    EXPECT_EQ(GetTerrainMark(layers.cellWord[CellIndex(27, 20)], 1), 0u);
    EXPECT_EQ(m_placement.Confirm(23, 20, 1), 1);
    for (int32_t x = 0; x < 64; ++x)
        EXPECT_EQ(GetTerrainMark(layers.cellWord[CellIndex(x, 20)], 1), 0u) << x;
    CShort3 first;
    CShort3 second;
    EXPECT_EQ(m_placement.GetLine(first, second), 1);
    EXPECT_EQ(first, CShort3(21, 20, 1));
    EXPECT_EQ(second, CShort3(23, 20, 1));
}

// Marks share the cell words with data the game's rules read. They are for display only, so
// placement, routes and the state hash must come out the same with or without them.
TEST_F(PlacementController, MarksOnEveryCellChangeNoPlacementRouteOrStateHash)
{
    auto* building = new CBuilding();
    ASSERT_EQ(building->InitFromType(FindRecordByName("Hall")), 1);
    building->SetPlayer(m_owner);
    // A blocked cell inside the probed square makes the answers include refusals as well as
    // acceptances.
    Block(30, 30);
    std::vector<int32_t> answers;
    const auto probe = [&]
    {
        std::vector<int32_t> out;
        for (int32_t y = 26; y < 34; ++y)
        {
            for (int32_t x = 26; x < 34; ++x)
            {
                int32_t height = 0;
                // Packs the answer and the height into one number, so a change in either shows up
                // in the comparison.
                out.push_back(building->CanPlaceAt(x, y, 0, 0, 0, height) * 100000 + height);
            }
        }
        return out;
    };
    // The steps a route may take, on both levels.
    CellLayers().cellWord[CellIndex(28, 28)] |= CCellLayers::TunnelDug;
    const auto steps = []
    {
        std::vector<bool> open;
        for (int32_t level = 0; level < 2; ++level)
        {
            for (int32_t y = 24; y < 36; ++y)
            {
                for (int32_t x = 24; x < 36; ++x)
                {
                    for (int32_t d = 0; d < 8; ++d)
                        open.push_back(route::IsStepOpen(x, y, d, level));
                }
            }
        }
        return open;
    };
    const std::vector<int32_t> plain = probe();
    const std::vector<bool> plainSteps = steps();
    const uint64_t plainHash = ComputeStateHash();
    // Two hashes of zero would match without proving anything.
    ASSERT_NE(plainHash, 0u);
    for (uint32_t& word : CellLayers().cellWord)
    {
        // 63 sets six bits of the mark, so a mark bit leaking into any of the compared results has
        // the best chance to show.
        SetTerrainMark(word, 0, 63);
        SetTerrainMark(word, 1, 63);
    }
    EXPECT_EQ(probe(), plain);
    EXPECT_EQ(steps(), plainSteps);
    EXPECT_EQ(ComputeStateHash(), plainHash);
    building->Release();
}

// Each placement is saved inside a local controller, loaded and saved again. The second save must
// match the first byte for byte, and it comes before Refresh, so the match covers the loaded state
// alone.
TEST_F(PlacementController, ActivePlacementsTravelWithTheControllerAndShowAgainAfterItsLoad)
{
    CClassRegistry registry;
    registry.Register(CClassInfo::For<CLocalPlayer>(ClassIds::LocalPlayer));
    struct Case
    {
        const char* name;
        void (*begin)(CPlacementController&);
        size_t previewsAfterLoad;
    };
    const Case cases[] = {
        {"piece_block", [](CPlacementController& p) { p.BeginPiece(-1, 1, 1); }, 4},
        {"piece_single", [](CPlacementController& p) { p.BeginPiece(-1, 1, 0); }, 1},
        {"tunnel_line",
         [](CPlacementController& p)
         {
             p.BeginTunnelLineWide(2);
             p.Confirm(21, 20, 1);
             p.CheckCell(26, 20, 1, 1, -1);
         },
         0},
        {"cell_command", [](CPlacementController& p) { p.BeginCellCommand(1, 7, 5, -1); }, 0},
        {"building_without_ghost",
         [](CPlacementController& p)
         {
             // The fields are set by hand because BeginBuilding would make a ghost. Refresh has to
             // cope with a building placement that has none and show nothing.
             p.m_mode = CPlacementController::ModeBuilding;
             p.m_state = CPlacementController::StateChoosing;
             p.m_rotation = 3;
         },
         0},
    };
    CellLayers().cellWord[CellIndex(20, 20)] |= CCellLayers::TunnelDug;
    const char* seeds = std::getenv("TARNHELVE_PLACEMENT_SEEDS");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* controller = new CLocalPlayer();
        controller->m_placement.SetPlayer(m_owner);
        c.begin(controller->m_placement);
        controller->m_placement.m_player = nullptr;
        const std::vector<uint8_t> first = playertests::SaveThrough(registry, controller);
        controller->m_placement.End();
        delete controller;
        // The table must be empty here, or the count after the load would include previews of the
        // first controller.
        EXPECT_EQ(PreviewCount(), 0u);

        int32_t state = -1;
        CLocalPlayer* back = playertests::LoadThrough<CLocalPlayer>(registry, first, state);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(state, CStream::StateOk);
        EXPECT_EQ(playertests::SaveThrough(registry, back), first);
        back->m_placement.Refresh();
        EXPECT_EQ(PreviewCount(), c.previewsAfterLoad);
        back->m_placement.End();
        delete back;
        // Files are written only when the environment variable names a directory. It must already
        // exist, as fopen does not create one, and a file that cannot be opened is skipped without
        // failing the test.
        if (seeds != nullptr)
        {
            // Seeds of the controller's fuzz target: a record with each placement active.
            if (FILE* file = std::fopen((std::string(seeds) + "/placement_" + c.name).c_str(), "wb"))
            {
                std::fwrite(first.data(), 1, first.size(), file);
                std::fclose(file);
            }
        }
    }
}
