// Placements from the player's side, through the human controller's cursor and clicks: a factory begun, turned and
// put down becomes command 341 with its cell and rotation; a bridge chosen by its two banks becomes command 345,
// which lays the bridge.
#include "core/TService.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/CShortcutList.h"
#include "players/CAssistant.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlacementController.h"
#include "players/CPlayer.h"
#include "players/ControllerRecords.h"
#include "tests/objects/PlacementFixture.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace placementruntest
{

// "Factory" is a 2 x 1 building (upright at odd quarter turns); "Ferry" a water bridge of seven shapes, which the race
// "Builders" lays with its line commands.
constexpr const char* kTypes = R"(
category type 5
record "Factory" size 125 @0 0x10111 @1 "Long2" @23 100 @92 1 @94 0x4010
category type 5
record "Ferry0" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry1" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry2" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry3" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry4" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry5" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry6" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
category race 0 type 10
record "Builders" size 46 @3 null @5 "Ferry0" @7 "Ferry0" @9 null @11 null @13 25
)";

// Plays the mouse and the key table: a test sets the cell or the bindings, and the controller
// reads them through the service on its next event.
struct CursorInterface : CInterfaceService
{
    // Gives the middle of the cell, 20.5 for cell 20, so rounding down leads back to the same
    // cell. It returns true in all cases: the cursor is on the map throughout.
    bool GetCursorCell(float& x, float& y) override
    {
        x = static_cast<float>(cellX) + 0.5f;
        y = static_cast<float>(cellY) + 0.5f;
        return true;
    }
    int32_t GetShownLevel() override { return 0; }
    uint32_t GetInterfaceFlags() override { return 0; }
    // Searches from the given row on, a negative one counting as 0, and returns the row of the
    // first match. With the bindings of the key test, 0x9D gives row 1 and command 192. Without a
    // match the result is -1 and the command is left as it was.
    int32_t FindShortcutRow(int32_t from, int32_t key, int32_t, int32_t& command) override
    {
        for (int32_t row = std::max(from, 0); row < static_cast<int32_t>(bindings.size()); ++row)
        {
            if (bindings[static_cast<size_t>(row)].first == key)
            {
                command = bindings[static_cast<size_t>(row)].second;
                return row;
            }
        }
        return -1;
    }

    int32_t cellX = 20;
    int32_t cellY = 20;
    // Key and command of each binding, in table order.
    std::vector<std::pair<int32_t, int32_t>> bindings;
};

// Holds copies of the command's fields, so a test can read them after the command itself is gone.
struct Sent
{
    int32_t command;
    CByte3 first;
    CByte3 second;
    int32_t type;
    uint32_t param;
};

// The view shows the cells of a rectangle.
struct ViewHooks : CRenderHooks
{
    // The rectangle is read again on each call, so a test moves the camera by changing the member
    // and then sending the event.
    CVisibleCells GetVisibleCells() override { return cells; }
    CVisibleCells cells;
};

// A unit in the game (linked and active), as the selection takes it.
class LiveWalker : public CMoveable
{
public:
    // The flags are set by hand because these units are never put on the map.
    LiveWalker() { m_flags |= FlagLinked | FlagActive | FlagPlaced; }
};

// Keeps what leaves the controller instead of queuing it.
class RecordingController : public CLocalPlayer
{
public:
    // The base version isn't called, so a command sent from here has no effect on the side. Tests
    // that want its effect build the command again and give it to the player themselves.
    void IssueCommand(CCommand* command, CGeneric*) override
    {
        sent.push_back({command->m_nCom, command->m_pos1, command->m_pos2, static_cast<int32_t>(command->m_dwObjID),
                        command->m_dwParam});
    }
    std::vector<Sent> sent;
};

} // namespace placementruntest

using placementruntest::Sent;

// Joins a cursor, a preview table and a recording controller, so that a test drives a placement as
// a player would and then looks at what was sent.
class PlacementRun : public PlacementFixture
{
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        CMeshInfo longMesh = HallMesh();
        longMesh.m_name = "Long2";
        // Even turns fill two cells side by side, 0xC000. Odd turns fill two cells one below the
        // other, 0x8800, and carry a further value above the sixteen cell bits.
        for (int32_t q = 0; q < 4; ++q)
            longMesh.m_footprints[q] = (q & 1) != 0 ? 0x8800u | (1u << 28) : 0xC000u;
        m_meshes.Register(longMesh);
        CMeshInfo one = Mesh("One", {1, 1, 1, 1});
        // The same single cell in all four turns.
        for (uint32_t& word : one.m_footprints)
            word = 0x8000;
        m_meshes.Register(one);
        SetUpSides(placementruntest::kTypes);
        m_world->m_nBorder = 2;
        // With all masks at zero no cell is hidden from a side, so hidden ground plays no part in
        // what a placement accepts.
        for (auto& level : CellLayers().hiddenMask)
            std::fill(std::begin(level), std::end(level), uint16_t{0});
        // Money is given so that a refusal in these tests comes from the ground and not from the
        // price.
        m_owner->m_money = 1000.0f;
        m_controller.SetPlayer(m_owner, 0);
    }
    // The controller lets go of the player before the fixture takes its world down.
    void TearDown() override
    {
        m_controller.SetPlayer(nullptr, -1);
        PlacementFixture::TearDown();
    }
    // The move comes first because it brings the placement to the new cell and judges it; the
    // click then acts on that result. A click alone would still act on the cell before.
    void ClickAt(int32_t x, int32_t y)
    {
        m_ui.cellX = x;
        m_ui.cellY = y;
        m_controller.OnMouseMove(0);
        m_controller.ActOnCursor(0);
    }

    // Each service is declared before its installer, and the controller after them all, so the
    // services are in place for its whole life.
    placementruntest::CursorInterface m_ui;
    TServiceInstall<CInterfaceService> m_installUi{&m_ui};
    CPreviewTable m_previews;
    TServiceInstall<CPreviewTable> m_installPreviews{&m_previews};
    placementruntest::RecordingController m_controller;
};

TEST_F(PlacementRun, AFactoryTurnedAndPutDownBecomesItsCommand)
{
    const int32_t factory = FindRecordByName("Factory");
    m_controller.StartBuildingPlacement(factory);
    ASSERT_EQ(m_controller.m_placement.m_mode, CPlacementController::ModeBuilding);
    EXPECT_NE(m_controller.m_placement.m_preview, -1);
    EXPECT_EQ(m_controller.m_placement.RotateClockwise(), 1);
    // An invalid cell (a blocked neighbour) sends nothing and keeps the placement.
    CellLayers().cellWord[CellIndex(30, 31)] |= 15u;
    // The cell's type bits were all set above, so the click is refused. The placement stays open,
    // and the next click can still succeed.
    ClickAt(30, 31);
    EXPECT_TRUE(m_controller.sent.empty());
    EXPECT_EQ(m_controller.m_placement.m_state, CPlacementController::StateChoosing);
    ClickAt(24, 26);
    ASSERT_EQ(m_controller.sent.size(), 1u);
    const Sent& sent = m_controller.sent[0];
    EXPECT_EQ(sent.command, 341);
    // The cell sent isn't the cursor's: for this upright footprint the clicked row 26 becomes 27,
    // while the column stays 24. The second position carries the quarter turns in its x, here the
    // one made above.
    EXPECT_EQ(sent.first, CByte3(24, 27, 0));
    EXPECT_EQ(sent.second.x, 1);
    EXPECT_EQ(sent.type, factory);
    // Once the command is sent the placement no longer holds its ghost.
    EXPECT_EQ(m_controller.m_placement.m_ghost, nullptr);
}

TEST_F(PlacementRun, ABridgeBetweenTwoBanksBecomesTheLineCommand)
{
    // A river on rows 10..50 between columns 20 and 25: banks at 20 and 25, water between.
    CCellLayers& layers = CellLayers();
    // The type loop covers columns 20 to 25, with type 6 for the banks and 8 for the water between
    // them.
    for (int32_t y = 10; y <= 50; ++y)
    {
        for (int32_t x = 20; x <= 25; ++x)
        {
            uint32_t& word = layers.cellWord[CellIndex(x, y)];
            // Only the type bits are replaced; the rest of the word, which also holds the terrain
            // marks read below, is kept.
            word = (word & ~CCellLayers::CellTypeMask) | (x == 20 || x == 25 ? 6u : 8u);
        }
        // Heights run one column further than the types. Columns 20 and 26 stay at ground height,
        // while 21 to 25 lie at 600, which is 300 below the water level of 900.
        for (int32_t x = 20; x <= 26; ++x)
        {
            const int32_t i = CellIndex(x, y);
            const int32_t ground = x == 20 || x == 26 ? PlacementFixture::kGround : 600;
            layers.height[i] = layers.referenceHeight[i] = static_cast<uint16_t>(ground);
            layers.water[i] = 900;
        }
    }
    m_ui.cellX = 20;
    m_ui.cellY = 30;
    ASSERT_EQ(m_controller.StartPlayerCommand(345), 1);
    CPlacementController& placement = m_controller.m_placement;
    EXPECT_EQ(placement.m_mode, CPlacementController::ModePieceLine);
    // The first click only fixes the near bank, and nothing is sent until the far one is
    // confirmed.
    ClickAt(20, 30);
    EXPECT_EQ(placement.m_state, CPlacementController::StateWideSecond);
    EXPECT_TRUE(m_controller.sent.empty());
    // Moved without a click, so that the planned line can be examined before it is confirmed.
    m_ui.cellX = 25;
    m_controller.OnMouseMove(0);
    EXPECT_EQ(placement.m_valid, 1);
    // The planned pieces show as line marks until the line is confirmed.
    EXPECT_EQ(GetTerrainMark(layers.cellWord[CellIndex(22, 30)], 0), CPlacementController::MarkLineOpen);
    m_controller.ActOnCursor(0);
    ASSERT_EQ(m_controller.sent.size(), 1u);
    EXPECT_EQ(m_controller.sent[0].command, 345);
    EXPECT_EQ(m_controller.sent[0].first, CByte3(20, 30, 0));
    EXPECT_EQ(m_controller.sent[0].second, CByte3(25, 30, 0));
    // Confirming takes the marks off the ground again.
    EXPECT_EQ(GetTerrainMark(layers.cellWord[CellIndex(22, 30)], 0), 0u);

    // The side lays the bridge the command describes.
    auto* command = new CCommand(345);
    command->m_pos1 = m_controller.sent[0].first;
    command->m_pos2 = m_controller.sent[0].second;
    EXPECT_EQ(m_owner->SetPlayerCommand1(command), 1);
    command->Release();
}

TEST_F(PlacementRun, TheRotationKeysTurnTheBuildingBeingPlacedElseTheFormation)
{
    constexpr int32_t NextKey = 0x9C;
    constexpr int32_t PrevKey = 0x9D;
    constexpr uint32_t Repeated = 0x80;
    // The keys have a meaning only through this table: 191 turns to the next rotation, 192 to the
    // previous one.
    m_ui.bindings = {{NextKey, 191}, {PrevKey, 192}};
    CPlacementController& placement = m_controller.m_placement;
    m_controller.StartBuildingPlacement(FindRecordByName("Factory"));
    ASSERT_EQ(placement.m_rotation, 0);
    // The rows build on one another, so their order matters: the rotation goes 0, 1, 1, 0, 3, 0,
    // 0. It wraps at both ends of 0..3. The taken column is what KeyDown returns, 0 when the key
    // is left to others.
    const struct
    {
        const char* what;
        int32_t key;
        uint32_t flags;
        int32_t taken;
        int32_t rotation;
    } keys[] = {
        {"next turns clockwise", NextKey, 0, 1, 1},
        {"a repeated key does nothing", NextKey, Repeated, 0, 1},
        {"previous turns back", PrevKey, 0, 1, 0},
        {"previous from 0 gives 3", PrevKey, 0, 1, 3},
        {"next from 3 gives 0", NextKey, 0, 1, 0},
        {"an unbound key is left to the interface", 0x10, 0, 0, 0},
    };
    for (const auto& k : keys)
    {
        EXPECT_EQ(m_controller.KeyDown(k.key, k.flags), k.taken) << k.what;
        EXPECT_EQ(placement.m_rotation, k.rotation) << k.what;
    }
    // Turning by key leaves the automatic rotation off.
    EXPECT_EQ(placement.m_autoRotate, 0);
    // So does the command panel's rotate button.
    CCommandButton rotate;
    // The button carries the same command numbers as the keys, so both ways lead to the same turn.
    rotate.words[CCommandButton::CommandWord] = 191;
    EXPECT_EQ(m_controller.PressCommandButton(rotate, 0, nullptr), 1);
    EXPECT_EQ(placement.m_rotation, 1);
    EXPECT_EQ(placement.m_state, CPlacementController::StateChoosing);
    rotate.words[CCommandButton::CommandWord] = 192;
    m_controller.PressCommandButton(rotate, 0, nullptr);
    EXPECT_EQ(placement.m_rotation, 0);
    // Dragging the mouse sideways turns the placement too.
    m_controller.RotatePlacementRight();
    EXPECT_EQ(placement.m_rotation, 1);
    m_controller.RotatePlacementLeft();
    EXPECT_EQ(placement.m_rotation, 0);
    EXPECT_TRUE(m_controller.sent.empty());
    // Without this the keys would go on turning the building and not reach the formation.
    m_controller.CancelMode(0);
    ASSERT_EQ(placement.m_state, CPlacementController::StateIdle);

    // Without a placement the keys turn the formation of two or more selected units; the drag turn never does.
    auto* first = new placementruntest::LiveWalker();
    auto* second = new placementruntest::LiveWalker();
    for (CMoveable* unit : {static_cast<CMoveable*>(first), static_cast<CMoveable*>(second)})
    {
        unit->SetPlayer(m_owner);
        m_made.push_back(unit);
    }
    // The units are appended to the selection list directly, one at a time, to see the step from
    // one unit to two.
    AppendObjectToList(m_controller.m_apSelection[0], first);
    // The key counts as taken even though one unit gives nothing to send.
    EXPECT_EQ(m_controller.KeyDown(NextKey, 0), 1);
    EXPECT_TRUE(m_controller.sent.empty()) << "one unit has no formation to turn";
    AppendObjectToList(m_controller.m_apSelection[0], second);
    m_controller.RotatePlacementRight();
    EXPECT_TRUE(m_controller.sent.empty());
    // The formation number travels as the command's parameter, and the command is the one bound to
    // the key, 192.
    m_controller.m_nFormation = 3;
    EXPECT_EQ(m_controller.KeyDown(PrevKey, 0), 1);
    ASSERT_EQ(m_controller.sent.size(), 1u);
    EXPECT_EQ(m_controller.sent[0].command, 192);
    EXPECT_EQ(m_controller.sent[0].param, 3u);
    EXPECT_EQ(placement.m_rotation, 0);
    // The selection is emptied before the fixture deals with the units it made.
    m_controller.ClearSelection(0);
}

TEST_F(PlacementRun, TheOverlayFollowsCameraMovesAndExecutedCommandsOnlyWhilePlacing)
{
    placementruntest::ViewHooks view;
    // The view lists its columns first and then its rows, 20 to 22 and 20 to 21. The overlay
    // rectangle below is ordered by corners instead, which gives (20, 20, 22, 21).
    view.cells = {20, 22, 20, 21};
    TServiceInstall<CRenderHooks> installView(&view);
    CPlacementController& placement = m_controller.m_placement;
    // An object placed by its footprint offers the cells of the view where it could stand (none on this dry land:
    // a stand-in preview shows whether the overlay was cleared and built again).
    placement.BeginFacingObject(FindRecordByName("Ferry0"));
    ASSERT_EQ(placement.m_mode, CPlacementController::ModeFacing);
    EXPECT_EQ(placement.m_overlayRect, CInt4(20, 20, 22, 21));
    // Rebuilding depends on the event and on the mouse mode. The last row repeats the camera move
    // outside the mode to show that nothing is rebuilt there.
    const struct
    {
        const char* what;
        void (*event)(CLocalPlayer&);
        bool placing;
        bool rebuilt;
    } cases[] = {
        {"a camera move builds it again even over the same cells", [](CLocalPlayer& c) { c.OnViewMoved(); }, true, true},
        {"so does a command that was carried out", [](CLocalPlayer& c) { c.OnPlayerCommandExecuted(nullptr); }, true,
         true},
        {"and a new construction site", [](CLocalPlayer& c) { c.OnBuildingAdded(nullptr); }, true, true},
        {"not outside the placement mode", [](CLocalPlayer& c) { c.OnViewMoved(); }, false, false},
    };
    for (const auto& c : cases)
    {
        // The placement was begun directly and not through the controller, so the mouse mode is
        // set by hand.
        m_controller.m_nMouseMode = c.placing ? CLocalPlayer::MousePlacement : CLocalPlayer::MouseNormal;
        // This preview is entered as the overlay's only one. A rebuild first deletes the old
        // previews, so its absence from the table proves the rebuild even though the new overlay
        // is empty.
        const int32_t standIn = m_previews.PreviewCreate(CPreview{});
        placement.m_overlayPreviews = {standIn};
        c.event(m_controller);
        EXPECT_EQ(m_previews.Find(standIn) == nullptr, c.rebuilt) << c.what;
        // In the row without a rebuild the preview is still there and has to be removed here. The
        // list is cleared with it, so that the placement keeps no number of a deleted preview.
        m_previews.PreviewDelete(standIn);
        placement.m_overlayPreviews.clear();
    }
    // A camera move that shows other cells takes them.
    m_controller.m_nMouseMode = CLocalPlayer::MousePlacement;
    // One column and four rows, none of them shared with the first view.
    view.cells = {30, 30, 30, 33};
    m_controller.OnViewMoved();
    EXPECT_EQ(placement.m_overlayRect, CInt4(30, 30, 30, 33));
    m_controller.CancelMode(0);
    EXPECT_EQ(placement.m_state, CPlacementController::StateIdle);
}

TEST_F(PlacementRun, ANewConstructionSiteEndsTheBuildingHintWhetherPlacingOrNot)
{
    CAssistant& assistant = m_controller.GetAssistant();
    for (const int32_t mode : {CLocalPlayer::MouseNormal, CLocalPlayer::MousePlacement})
    {
        SCOPED_TRACE(mode);
        // The hint is set up afresh in each round, because the event of the first round has
        // already marked it as done.
        assistant.m_done[CAssistant::BuildBuildingsHint] = 0;
        assistant.m_active[CAssistant::BuildBuildingsHint] = 1;
        assistant.m_current = CAssistant::BuildBuildingsHint;
        // The time must start above 40, the value expected afterwards, to show that the event
        // shortens it.
        assistant.m_timeLeft = 300;
        m_controller.m_nMouseMode = mode;
        // No building is passed: the event alone ends the hint.
        m_controller.OnBuildingAdded(nullptr);
        EXPECT_EQ(assistant.m_done[CAssistant::BuildBuildingsHint], 1);
        EXPECT_EQ(assistant.m_active[CAssistant::BuildBuildingsHint], 0);
        EXPECT_EQ(assistant.m_timeLeft, 40) << "the hint shown goes soon";
    }
    m_controller.m_nMouseMode = CLocalPlayer::MouseNormal;
}

TEST_F(PlacementRun, EveryActivePlacementCountsAsPlacingAndOnlyABuildingTurns)
{
    CPlacementController& placement = m_controller.m_placement;
    // The two numbers are the expected answers of IsPlacing and IsRotatingPlacement. All real
    // placements count as placing, but only the building can be turned.
    const struct
    {
        const char* what;
        void (*begin)(placementruntest::RecordingController&);
        int32_t placing;
        int32_t rotating;
    } cases[] = {
        {"nothing", [](placementruntest::RecordingController&) {}, 0, 0},
        {"a building", [](placementruntest::RecordingController& c) { c.StartBuildingPlacement(FindRecordByName("Factory")); },
         1, 1},
        {"the bridge's two ends", [](placementruntest::RecordingController& c) { c.StartPlayerCommand(345); }, 1, 0},
        {"a road block begun in the placement alone",
         [](placementruntest::RecordingController& c) { c.m_placement.BeginPiece(-1, 1, 1); }, 1, 0},
        {"an object by its footprint",
         [](placementruntest::RecordingController& c) { c.m_placement.BeginFacingObject(FindRecordByName("Ferry0")); },
         1, 0},
    };
    for (const auto& c : cases)
    {
        c.begin(m_controller);
        EXPECT_EQ(m_controller.IsPlacing(), c.placing) << c.what;
        EXPECT_EQ(m_controller.IsRotatingPlacement(), c.rotating) << c.what;
        // CancelMode ends what the controller began. The last two cases begin in the placement
        // alone, so End is called as well, and the next case starts from nothing.
        m_controller.CancelMode(0);
        placement.End();
        EXPECT_EQ(m_controller.IsPlacing(), 0) << c.what;
    }
}

TEST_F(PlacementRun, TheRoadPlacementsOfferWhatTheirCommandsLay)
{
    CCellLayers& layers = CellLayers();
    const auto setType = [&layers](int32_t x, int32_t y, uint32_t type)
    {
        uint32_t& word = layers.cellWord[CellIndex(x, y)];
        word = (word & ~CCellLayers::CellTypeMask) | type;
    };
    // These values go into the type bits of a cell. The road type makes its neighbour a place for
    // a block; the unfit type rules out the cell itself.
    constexpr uint32_t RoadCell = 4;
    constexpr uint32_t Unfit = 15;
    // Command 343 lays one block and has no mask. Command 344 tries four anchors and stays valid
    // with some of them missing: with the one at (1, 1) unfit, bit 3 is absent and 0x7 remains of
    // 0xF.
    const struct
    {
        const char* what;
        int32_t command;
        int32_t x, y;
        // Cells of another type around the cell: (dx, dy, type).
        std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> around;
        int32_t valid;
        int32_t mask;
    } cases[] = {
        {"a block beside a road", 343, 30, 30, {{{0, -1}, RoadCell}}, 1, 0},
        {"a block away from every road", 343, 40, 30, {}, 0, 0},
        {"a block on unfit ground beside a road", 343, 50, 30, {{{0, -1}, RoadCell}, {{0, 0}, Unfit}}, 0, 0},
        {"blocks beside a road, one anchor unfit", 344, 30, 40, {{{0, -1}, RoadCell}, {{1, 1}, Unfit}}, 1, 0x7},
        {"blocks away from every road", 344, 40, 40, {}, 0, 0},
    };
    // The cases lie ten cells apart, so a road laid by one of them doesn't become a neighbour for
    // the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const auto& [offset, type] : c.around)
            setType(c.x + offset.first, c.y + offset.second, type);
        // Emptied for each case, so the number sent is 0 or 1 and can be compared with the
        // expected validity.
        m_controller.sent.clear();
        ASSERT_EQ(m_controller.StartPlayerCommand(c.command), 1);
        CPlacementController& placement = m_controller.m_placement;
        ASSERT_EQ(placement.m_mode, CPlacementController::ModePiece);
        ClickAt(c.x, c.y);
        EXPECT_EQ(placement.m_valid, c.valid);
        EXPECT_EQ(placement.m_blockMask, c.mask);
        // What the placement offers is what the side lays: a refused cell sends nothing, and the command for it
        // would be refused as well.
        ASSERT_EQ(m_controller.sent.size(), static_cast<size_t>(c.valid));
        auto* command = new CCommand(static_cast<uint16_t>(c.command));
        command->m_pos1 = CByte3(static_cast<uint8_t>(c.x), static_cast<uint8_t>(c.y), 0);
        // A refused cell leaves the list empty, so its first element may be read only here.
        if (c.valid != 0)
        {
            EXPECT_EQ(m_controller.sent[0].command, c.command);
            EXPECT_EQ(m_controller.sent[0].first, command->m_pos1);
        }
        // Asked last, because an accepted command changes the ground that the placement was judged
        // on.
        EXPECT_EQ(m_owner->SetPlayerCommand1(command), c.valid);
        command->Release();
        m_controller.CancelMode(0);
        placement.End();
    }
}

// A computer side lays its roads cell by cell by its own road-cell test: open ground of type 7 may take a road beside
// a road cell, a cell beside a piece may not; the other sides keep the builder's block test.
TEST_F(PlacementRun, AComputerSideLaysRoadCellsByItsOwnTest)
{
    CCellLayers& layers = CellLayers();
    const auto setType = [&layers](int32_t x, int32_t y, uint32_t type)
    {
        uint32_t& word = layers.cellWord[CellIndex(x, y)];
        word = (word & ~CCellLayers::CellTypeMask) | type;
    };
    // SetUp gave money only to the owner; the computer side needs its own to lay a road.
    m_enemy->m_money = 1000.0f;
    // The last two columns are the expected answers of the owner and of the computer side. The
    // first two rows have them opposed, and the third is ground on which both tests agree.
    const struct
    {
        const char* what;
        uint32_t cellType;
        uint32_t neighbourType;
        int32_t human;
        int32_t computer;
    } cases[] = {
        {"ground of type 7 beside a road", 7, 4, 0, 1},
        {"open ground beside a piece", 0, 5, 1, 0},
        {"open ground beside a road", 0, 4, 1, 1},
    };
    // Moved on by four before each use, so the six tries stand at columns 24 to 44. A road laid by
    // one side is thus no neighbour of the next try.
    int32_t x = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (CPlayer* side : {m_owner, m_enemy})
        {
            x += 4;
            setType(x, 30, c.cellType);
            // The one neighbour that is set lies a row above the cell, at row 29.
            setType(x, 29, c.neighbourType);
            auto* command = new CCommand(343);
            command->m_pos1 = CByte3(static_cast<uint8_t>(x), 30, 0);
            EXPECT_EQ(side->SetPlayerCommand1(command), side == m_owner ? c.human : c.computer);
            command->Release();
        }
    }
}
