// The human player's mouse on the map: box selections from the frame's list, the right button, map-area drags,
// pending commands and the minimap; the hover step that starts and drops a rectangle; the end of modes on a
// selection change; the selection's command buttons and what pressing them sends.
#include "app/state/GameFlowValues.h"
#include "core/TService.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/state/GameFixture.h"
#include "tools/partext/ParText.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace localplayermousetest
{
namespace
{

// Drives the local player's controller by calling its input handlers directly and checks its
// state, its selection, its button list and the commands it issues. Input comes from a stub
// interface service whose public fields each test sets before a call, and an override of
// IssueCommand copies outgoing commands into a vector instead of passing them on. The main fixture
// builds one world and two sides, binds the controller to the first side and releases the pieces
// it made. A second fixture adds type records and checks the hints of the controller's assistant.
// Steps within a test mostly build on the state left by the step before, so their order matters.
constexpr uint32_t kUnitClass = 0x7F300111;

// An active object that records what the selection tells it and may offer command buttons.
class Piece : public CActive
{
public:
    // The class id is chosen per piece, so one test type can pose as a unit or, with the id Tower
    // uses, as a building.
    explicit Piece(uint32_t classId = kUnitClass) : m_classId(classId) {}
    uint32_t GetClassId() const override { return m_classId; }
    void SetSelected(int32_t selected, int32_t) override { m_selected = selected; }
    int32_t IsSelected() override { return m_selected; }
    void AddCommandButtons(CCommandButtonArray& list) override
    {
        // Goes through Merge, as the controller's list may already hold a button of the same
        // command; the rotation test relies on that with command 191.
        for (const CCommandButton& button : offered)
            shortcuts::Merge(list, button);
    }
    // Sets the state bits directly instead of entering the object into the world.
    void Live() { m_flags |= FlagLinked | FlagActive | FlagPlaced; }
    void SetType(const char* name, uint16_t hitPoints, uint16_t maximum)
    {
        // Looks the record up by name, so the parameter database must be loaded first; the
        // AssistantNotices fixture does that in its constructor.
        m_pTypeRecord = CParamDatabase::Instance().GetRecord(FindRecordByName(name));
        m_wHitPoints = hitPoints;
        m_wMaxHitPoints = maximum;
    }

    uint32_t m_classId;
    int32_t m_selected = 0;
    // Empty by default, so a piece contributes no buttons of its own unless a test fills this
    // before the list is rebuilt.
    std::vector<CCommandButton> offered;
};

// A character of the RPG rules that the player plays.
class Hero : public CRPGUnit
{
public:
    // Sets the same three bits as Piece::Live. A hero is not kept by the fixture, so the test that
    // creates one also releases it.
    void Live() { m_flags |= FlagLinked | FlagActive | FlagPlaced; }
};

// A unit that walks the map.
class Walker : public CMoveable
{
public:
    void Live() { m_flags |= FlagLinked | FlagActive | FlagPlaced; }
};

// A building that may carry a unit on its tower.
class Tower : public CBuilding
{
public:
    // The bits are set on construction, so a tower needs no Live call before it is selected.
    Tower() { m_flags |= FlagLinked | FlagActive | FlagPlaced; }
    uint32_t GetClassId() const override { return 0x7F010111; }
};

// Answers the controller's questions from plain fields and records what it asks the interface to
// do. The defaults mean no modifier, no button held, no selected tab item and no key bindings.
struct MouseInterface : CInterfaceService
{
    bool IsShiftDown() override { return shift; }
    bool IsCtrlOrShiftDown() override { return shift || ctrl; }
    bool IsAltDown() override { return alt; }
    bool AreMouseButtonsSwapped() override { return swapped; }
    int32_t GetSelectionType() override { return selectionType; }
    void GetMousePosition(int32_t& x, int32_t& y) override { x = mouseX, y = mouseY; }
    bool IsLeftButtonHeld() override { return leftHeld; }
    // Follows the same field as the held state, so for the controller a held button counts as a
    // drag at once.
    bool IsLeftDragging() override { return leftHeld; }
    bool GetCursorCell(float& x, float& y) override
    {
        // Gives the middle of the cell: cell 30 is reported as 30.5. A negative cellX still fills
        // both outputs but returns false, meaning no cell under the cursor.
        x = cellX + 0.5f;
        y = cellY + 0.5f;
        return cellX >= 0;
    }
    int32_t GetShownLevel() override { return 0; }
    uint32_t GetInterfaceFlags() override { return 0; }
    int32_t PressCommandPanelButton(int32_t command) override
    {
        // Only records the command and reports success, so a test can tell a press of the panel
        // from a command the controller sends itself.
        panelPresses.push_back(command);
        return 1;
    }
    // Packs both coordinates into one number to compare easily: (10, 12) becomes 10012. This stays
    // unambiguous while y is between 0 and 999.
    void MoveViewCamera(CW*, int32_t x, int32_t y) override { cameraMoves.push_back(x * 1000 + y); }
    int32_t GetTabScreenSelectedItem() override { return tabItem; }
    int32_t GetMissionFlags(const CW*) override { return missionFlags; }
    // Searches from the given row on, so a caller can go on to the next binding of the same key.
    // With key 30 on rows 0, 2 and 3, a search from row 1 returns row 2. When no row matches it
    // returns -1 and leaves the command untouched.
    int32_t FindShortcutRow(int32_t from, int32_t key, int32_t, int32_t& command) override
    {
        for (int32_t row = from; row < static_cast<int32_t>(bindings.size()); ++row)
        {
            if (bindings[static_cast<size_t>(row)].first == key)
            {
                command = bindings[static_cast<size_t>(row)].second;
                return row;
            }
        }
        return -1;
    }

    bool shift = false, ctrl = false, alt = false, swapped = false, leftHeld = false;
    int32_t selectionType = 0;
    // -1 stands for no selected item; ToggleAutoUse then sends nothing and a key falls back to the
    // button.
    int32_t tabItem = -1;
    int32_t missionFlags = 0;
    // The shortcut table: (key, command) rows in order.
    std::vector<std::pair<int32_t, int32_t>> bindings;
    int32_t mouseX = 0, mouseY = 0;
    int32_t cellX = 30, cellY = 30;
    std::vector<int32_t> panelPresses;
    std::vector<int32_t> cameraMoves;
};

// The fields of an issued command that the tests compare, held by value so they do not depend on
// how long the command object lives.
struct Sent
{
    int32_t command;
    int32_t x;
    int32_t y;
    uint32_t param;
    int32_t object = -1;
};

// Keeps what leaves the controller instead of queuing it.
class RecordingController : public CLocalPlayer
{
public:
    // Does not call the base method, so an issued command has no further effect and can be checked
    // right after the handler returns.
    void IssueCommand(CCommand* command, CGeneric*) override
    {
        sent.push_back(
            {command->m_nCom, command->m_pos1.x, command->m_pos1.y, command->m_dwParam, command->m_dwObjID});
    }
    // Reduces the record to command numbers in the order they were issued, for tests that do not
    // care about targets.
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> numbers;
        for (const Sent& s : sent)
            numbers.push_back(s.command);
        return numbers;
    }
    std::vector<Sent> sent;
};

class LocalPlayerMouse : public GameFixture
{
protected:
    // The sides need a world to exist, and the controller needs a player, so the order is world,
    // view, sides, controller. The controller acts for player 0 of side, which makes objects of
    // side its own and those of enemy foreign.
    LocalPlayerMouse() : m_install(&ui)
    {
        AddWorlds(1);
        ViewWorld(0);
        side = CreateGamePlayer(3, 3, 0, 16, 0, 0, nullptr);
        enemy = CreateGamePlayer(5, 5, 0, 16, 0, 0, nullptr);
        controller.SetPlayer(side->GetPlayer(0), 0);
    }
    ~LocalPlayerMouse() override
    {
        // The selection goes first, while the pieces are still alive, because deselecting calls
        // back into them. The player is detached next, and only then are the fixture's references
        // released.
        controller.ClearSelection(0);
        controller.SetPlayer(nullptr, -1);
        for (Piece* piece : m_pieces)
            piece->Release();
    }
    // Returns a piece that is live and owned. The fixture keeps the pointer and releases it in its
    // destructor, so a test must not release it as well.
    Piece* NewPiece(CGamePlayer* owner, uint32_t classId = kUnitClass)
    {
        auto* piece = new Piece(classId);
        piece->Live();
        piece->SetPlayer(owner->GetPlayer(0));
        m_pieces.push_back(piece);
        return piece;
    }
    size_t Selected() { return controller.GetSelection(0).size(); }
    // A press and release of a screen rectangle around the frame's objects.
    void DragRectangle(const std::vector<CGeneric*>& inFrame)
    {
        // Enters rectangle mode directly instead of going through a press and a drag. The modifier
        // is read from the keys at this moment, so a test has to set shift or alt before calling.
        controller.m_nMouseMode = CLocalPlayer::MouseScreenRect;
        controller.m_nDragModifier = static_cast<uint8_t>(CLocalPlayer::ModifierFromKeys());
        // The release picks from this list, so it has to be in place before OnLeftUp. The list may
        // mix own and foreign objects.
        render.SetFrameObjects(inFrame);
        controller.OnLeftUp();
    }

    MouseInterface ui;
    // Declared after ui and before the controller: ui exists when its address is taken, and the
    // controller is destroyed while the service is still there.
    TServiceInstall<CInterfaceService> m_install;
    CGamePlayer* side = nullptr;
    CGamePlayer* enemy = nullptr;
    RecordingController controller;
    std::vector<Piece*> m_pieces;
};

// Each drag starts from the selection left by the one before: {a, c} survives a drag over the
// enemy, alt leaves {c}, shift makes it b and c, a plain drag leaves {a}, and an empty frame keeps
// {a}.
TEST_F(LocalPlayerMouse, ScreenRectanglesSelectTheirOwnObjectsByTheModifier)
{
    Piece* a = NewPiece(side);
    Piece* b = NewPiece(side);
    Piece* c = NewPiece(side);
    Piece* foe = NewPiece(enemy);
    controller.AddToSelection(a);
    controller.AddToSelection(c);

    // Only enemies inside: the selection stays as it was.
    DragRectangle({foe});
    EXPECT_EQ(Selected(), 2u);
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseNormal);
    // Alt removes the own objects inside and adds nothing.
    ui.alt = true;
    // b is inside but was not selected, which shows that alt does not add it; the enemy inside is
    // ignored as well.
    DragRectangle({a, foe, b});
    ui.alt = false;
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{c}));
    // Checks the flag kept by the piece, so leaving the selection must also be told to the object
    // and not just change the list.
    EXPECT_EQ(a->m_selected, 0);
    // Shift adds; no modifier replaces.
    ui.shift = true;
    DragRectangle({b, foe});
    ui.shift = false;
    EXPECT_EQ(Selected(), 2u);
    DragRectangle({a});
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{a}));
    EXPECT_EQ(c->m_selected, 0);
    // An empty frame ends the rectangle and changes nothing.
    DragRectangle({});
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{a}));
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseNormal);
    // Selecting by rectangle is local to the controller: none of the drags above may issue a
    // command.
    EXPECT_TRUE(controller.sent.empty());
}

TEST_F(LocalPlayerMouse, TheRightButtonCancelsClearsOrEndsTheRecording)
{
    Piece* a = NewPiece(side);
    struct Case
    {
        const char* name;
        uint8_t recordMode;
        uint8_t mouseMode;
        std::vector<int32_t> sent;
        size_t selectedAfter;
        uint8_t mouseModeAfter;
    };
    // A recording or a pending command uses up the click: in those three rows the selected piece
    // stays selected, and only the plain row ends with an empty selection.
    const Case cases[] = {
        {"normal mode clears the selection", 0, CLocalPlayer::MouseNormal, {}, 0, CLocalPlayer::MouseNormal},
        {"recording ends with 327", 1, CLocalPlayer::MouseNormal, {327}, 1, CLocalPlayer::MouseNormal},
        {"quick recording ends with 330", 2, CLocalPlayer::MouseNormal, {330}, 1, CLocalPlayer::MouseNormal},
        {"a pending command only ends", 0, CLocalPlayer::MousePendingKept, {}, 1, CLocalPlayer::MouseNormal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        controller.ClearSelection(0);
        controller.AddToSelection(a);
        controller.sent.clear();
        controller.m_nRecordMode = c.recordMode;
        controller.m_nMouseMode = c.mouseMode;
        // 2 is the value m_nPendingCommand has when nothing is pending; 12 serves as a command
        // waiting for its target. Each row must end with 2 again.
        controller.m_nPendingCommand = c.mouseMode == CLocalPlayer::MouseNormal ? 2 : 12;
        // A click without its press does nothing.
        controller.OnRightClick(CShort3());
        EXPECT_EQ(Selected(), 1u);
        // Arms the click that follows. The same OnRightClick call just before it had no effect
        // because this press was missing.
        controller.OnRightDown();
        controller.OnRightClick(CShort3());
        EXPECT_EQ(controller.Numbers(), c.sent);
        EXPECT_EQ(Selected(), c.selectedAfter);
        EXPECT_EQ(controller.m_nMouseMode, c.mouseModeAfter);
        EXPECT_EQ(controller.m_nPendingCommand, 2);
        EXPECT_EQ(controller.m_nRecordMode, 0);
    }
}

TEST_F(LocalPlayerMouse, MapAreaDragsAndPendingCommands)
{
    // A non-zero selection type makes a drag mark map cells; with type 0 the same gesture draws a
    // screen rectangle.
    ui.selectionType = 1;
    // Map positions have 256 units to a cell, so this is the corner of cell (30, 31).
    const CShort3 cell(30 * 256, 31 * 256, 0);
    // With the right button held neither the press nor the drag starts a map area.
    controller.OnRightDown();
    controller.OnLeftDown(cell, 1);
    controller.OnLeftDrag(cell, cell, 1);
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseNormal);
    EXPECT_EQ(controller.m_nDragCellX, -1);
    // The flag is cleared by hand because a real right click would also run the cancelling and
    // deselecting logic.
    controller.m_bRightButtonDown = 0;
    controller.OnLeftDown(cell, 1);
    EXPECT_EQ(controller.m_nDragCellX, 30);
    EXPECT_EQ(controller.m_nDragCellY, 31);
    // The start corner comes from the press, the end corner from the second position of the drag.
    controller.OnLeftDrag(cell, CShort3(34 * 256, 35 * 256, 0), 1);
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseMapArea);
    EXPECT_EQ(controller.m_ptDragEnd.GetCellX(), 34);
    // The dragged cells show their area mark on the terrain until the button is released.
    const auto markedCells = []
    {
        // Counts the cells of columns 30 to 34 and rows 31 to 35 with a non-zero mark, read
        // straight from the cell words, so the same count serves before and after the release.
        int32_t count = 0;
        for (int32_t y = 31; y <= 35; ++y)
        {
            for (int32_t x = 30; x <= 34; ++x)
                count += GetTerrainMark(CellLayers().cellWord[CellIndex(x, y)], 0) != 0 ? 1 : 0;
        }
        return count;
    };
    // Both corners belong to the area: 5 columns by 5 rows make 25 marked cells.
    EXPECT_EQ(markedCells(), 25);
    // Column 35 lies just past the end of the drag and must stay unmarked.
    EXPECT_EQ(GetTerrainMark(CellLayers().cellWord[CellIndex(35, 35)], 0), 0u);
    controller.OnLeftUp();
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseNormal);
    EXPECT_EQ(controller.m_nDragCellX, -1);
    // The release has to remove the marks it finds on the terrain, not only leave the mode;
    // otherwise they would stay on the map.
    EXPECT_EQ(markedCells(), 0);

    // A click in mode 3 gives its target and goes back to mode 0; without magic to repeat Shift does not chain.
    for (const int32_t pending : {12, 53})
    {
        SCOPED_TRACE(pending);
        // Shift is held for 53 only. As 53 comes last, shift is still down in the step with mode 4
        // below.
        ui.shift = pending == 53;
        controller.m_nMouseMode = CLocalPlayer::MousePendingOnce;
        controller.m_nPendingCommand = pending;
        controller.OnLeftUp();
        EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseNormal);
        EXPECT_EQ(controller.m_nPendingCommand, 2);
    }
    // Mode 4 keeps its command after a target.
    controller.m_nMouseMode = CLocalPlayer::MousePendingKept;
    controller.m_nPendingCommand = 12;
    controller.OnLeftUp();
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MousePendingKept);
}

TEST_F(LocalPlayerMouse, MinimapClicksMoveInsideThePlayableRectOrAimTheCamera)
{
    CCommandButton move;
    // Puts a button with command 7 straight into the controller's list. Minimap orders take their
    // command from this list, not from a fixed number.
    move.words[CCommandButton::CommandWord] = 7;
    controller.m_commandButtons.Add(move);
    const CInt4 playable = controller.GetPlayableRect();
    ASSERT_LE(playable.left, playable.right);
    // Only the column is out of range in these two clicks, one cell left and one cell right of the
    // rectangle; the row is valid, so the missing command is due to the column alone.
    controller.OnMinimapLeftClick(playable.left - 1, playable.top + 2);
    controller.OnMinimapLeftClick(playable.right + 1, playable.top + 2);
    EXPECT_TRUE(controller.sent.empty());
    // The edges belong to the playable rectangle: a click exactly on the left column is accepted.
    controller.OnMinimapLeftClick(playable.left, playable.top + 2);
    ASSERT_EQ(controller.sent.size(), 1u);
    EXPECT_EQ(controller.sent[0].command, 7);
    EXPECT_EQ(controller.sent[0].x, playable.left);
    // The current formation travels with the move as its parameter.
    EXPECT_EQ(controller.sent[0].param, controller.m_nFormation);
    EXPECT_EQ(controller.m_nButtonsCounter, 0);
    // The right click aims the camera; swapped buttons exchange the roles.
    controller.OnMinimapRightClick(10, 12);
    EXPECT_EQ(ui.cameraMoves, (std::vector<int32_t>{10012}));
    ui.swapped = true;
    // With the buttons swapped the left click aims the camera at (11, 12), recorded as 11012, and
    // the right click sends the second move.
    controller.OnMinimapLeftClick(11, 12);
    controller.OnMinimapRightClick(playable.left, playable.top);
    EXPECT_EQ(ui.cameraMoves.back(), 11012);
    EXPECT_EQ(controller.sent.size(), 2u);
    // Without a move button nothing is sent.
    controller.m_commandButtons.Clear();
    controller.OnMinimapRightClick(playable.left, playable.top);
    EXPECT_EQ(controller.sent.size(), 2u);
}

TEST_F(LocalPlayerMouse, TheHoverStepStartsFollowsAndDropsARectangle)
{
    struct Case
    {
        const char* name;
        int32_t selectionType;
        int32_t dx;
        int32_t dy;
        bool starts;
    };
    // The threshold is counted in steps of 8 pixels between start and current position. 400 >> 3
    // is 50 and 479 >> 3 is 59, so 79 pixels make 9 steps; 480 >> 3 is 60, which is 10. Upwards
    // 300 >> 3 is 37, 228 gives 28 and 220 gives 27, so 72 pixels make 9 steps and 80 make 10. Ten
    // steps on one axis are enough.
    const Case cases[] = {
        {"9 steps both ways", 0, 79, -72, false},
        {"10 steps across", 0, 80, 0, true},
        {"10 steps up", 0, 7, -80, true},
        {"a map selection type never", 1, 200, 200, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        controller.m_nMouseMode = CLocalPlayer::MouseNormal;
        // -1 marks that no drag start is set. Resetting it together with the mode keeps a row that
        // never started a rectangle from influencing the next one.
        controller.m_nDragCellX = controller.m_nDragCellY = -1;
        ui.selectionType = c.selectionType;
        ui.mouseX = 400;
        ui.mouseY = 300;
        ui.leftHeld = true;
        // The map position passed here is zero, yet the start column becomes 50: with selection
        // type 0 the start is taken from the mouse pixel, 400 >> 3.
        controller.OnLeftDown(CShort3(0, 0, -1), 1);
        if (c.selectionType == 0)
        {
            EXPECT_EQ(controller.m_nDragCellX, 50);
        }
        ui.mouseX += c.dx;
        ui.mouseY += c.dy;
        // The handler reads the position and the held button from the interface, so the fields
        // have to be changed before the call.
        controller.OnMouseMove(0);
        EXPECT_EQ(controller.IsMouseState2(), c.starts ? 1 : 0);
        if (!c.starts)
            continue;
        CInt4 box;
        controller.GetSelectionBox(box);
        // The box comes back ordered, whichever way the mouse went. In the upward row the column
        // stays 407 >> 3 = 50, so left and right are both 50.
        EXPECT_EQ(box.left, std::min(50, (400 + c.dx) >> 3));
        EXPECT_EQ(box.right, std::max(50, (400 + c.dx) >> 3));
        // Starting the rectangle consumes the drag start, so later moves only stretch the box and
        // do not start it again.
        EXPECT_EQ(controller.m_nDragCellX, -1);
        // The corner follows while the button is held; a move after its release drops the box.
        ui.mouseX = 600;
        controller.OnMouseMove(0);
        controller.GetSelectionBox(box);
        // 600 >> 3 is 75.
        EXPECT_EQ(box.right, 75);
        ui.leftHeld = false;
        controller.OnMouseMove(0);
        EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseNormal);
    }
}

TEST_F(LocalPlayerMouse, ASelectionChangeKeepsABuildingPlacementUnlessForced)
{
    Piece* a = NewPiece(side);
    // Placement counts as a pending command, 341, with a mouse mode of its own, and this is what
    // the selection change must leave alone.
    controller.StartBuildingPlacement(0x60001);
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MousePlacement);
    EXPECT_EQ(controller.m_nPendingCommand, 341);
    EXPECT_EQ(controller.m_dwModeParam1, 14u);
    controller.AddToSelection(a);
    // The second argument is the force flag: 0 keeps the placement, while the same call with 1
    // ends it and puts the pending command back to 2.
    controller.OnSelectionChanged(1, 0, 0);
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MousePlacement);
    EXPECT_EQ(controller.m_nPendingCommand, 341);
    controller.OnSelectionChanged(1, 1, 0);
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseNormal);
    EXPECT_EQ(controller.m_nPendingCommand, 2);
    // A pending command of another object kind ends with the selection change.
    controller.m_nMouseMode = CLocalPlayer::MousePendingOnce;
    controller.m_nPendingCommand = 12;
    // Not forced either, yet here the mode ends: unlike a placement, a waiting target command does
    // not outlive the selection it was given for.
    controller.OnSelectionChanged(1, 0, 0);
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseNormal);
}

TEST_F(LocalPlayerMouse, DeselectingEverythingInAnRPGGameReselectsTheHero)
{
    auto* hero = new Hero();
    hero->Live();
    hero->SetPlayerCharacter(1);
    hero->SetPlayer(side->GetPlayer(0));
    // Registers the hero with its player, which is where the controller can find it later.
    // OnUnitDestroyed at the end of the test undoes this before the reference is released.
    side->GetPlayer(0)->OnUnitCreated(hero, 5, nullptr);
    Piece* a = NewPiece(side);
    controller.AddToSelection(a);
    // Outside the RPG rules an empty selection stays empty.
    controller.CancelMode(1);
    EXPECT_EQ(Selected(), 0u);
    // A global switch that outlives the test, so it has to go back to 0 for the tests that follow.
    g_bRPGGame = 1;
    controller.AddToSelection(a);
    controller.CancelMode(1);
    // The same CancelMode(1) that left nothing selected before now leaves the hero as the single
    // selected object.
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{hero}));
    // A selection that is not empty is left alone.
    controller.ClearSelection(0);
    controller.AddToSelection(a);
    controller.AutoSelectHero();
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{a}));
    // Switched off before the button checks, which shows that the hero's buttons depend on the
    // selection and not on the RPG rules.
    g_bRPGGame = 0;

    // The character alone shows its skills and inventory buttons, checked while their screens are open.
    controller.ClearSelection(0);
    controller.AddToSelection(hero);
    controller.OnSelectionChanged(1, 0, 0);
    // Positions found in this list hold until the next selection change rebuilds it, so later
    // checks search again.
    const CCommandButtonList& list = controller.GetCommandButtons();
    const int32_t skills = list.Find(193);
    const int32_t inventory = list.Find(194);
    ASSERT_GE(skills, 0);
    ASSERT_GE(inventory, 0);
    // The keys leave a gap, 96 and 98, and set the place of the buttons in the list. For a hero on
    // a tower they are 100 higher.
    EXPECT_EQ(list[skills].OrderKey(), 96);
    EXPECT_EQ(list[inventory].OrderKey(), 98);
    EXPECT_EQ(list[skills].Icon(), 180);
    EXPECT_EQ(list[inventory].Icon(), 181);
    EXPECT_NE(list[skills].words[CCommandButton::ShortcutWord], 0);
    // With another unit beside it they give way to the formation buttons.
    controller.AddToSelection(a);
    controller.OnSelectionChanged(1, 0, 0);
    // Find gives a negative index for a command that is not in the list.
    EXPECT_LT(controller.GetCommandButtons().Find(193), 0);
    EXPECT_GE(controller.GetCommandButtons().Find(196), 0);
    // The hero leaves the selection first, so the controller holds no pointer to it when it is
    // unregistered and released.
    controller.ClearSelection(0);
    side->GetPlayer(0)->OnUnitDestroyed(hero, 1);
    hero->Release();
}

TEST_F(LocalPlayerMouse, AHeroOnATowerIsReselectedThroughItsBuilding)
{
    auto* hero = new Hero();
    hero->Live();
    hero->SetPlayerCharacter(1);
    hero->SetPlayer(side->GetPlayer(0));
    side->GetPlayer(0)->OnUnitCreated(hero, 5, nullptr);
    auto* tower = new Tower();
    tower->SetPlayer(side->GetPlayer(0));
    // The link has three parts: the unit's state bit, the unit's own reference to its building and
    // the building's reference to its tower unit. Reselecting depends on more than one of them, so
    // all three are set up.
    hero->m_dwUnitState |= CMoveable::StateInsideBuilding;
    hero->EnterBuilding(tower, 0);
    tower->SetTowerUnit(hero);
    Piece* a = NewPiece(side);
    g_bRPGGame = 1;

    // Deselecting everything selects the building, not the hero that has left the map.
    controller.AddToSelection(a);
    controller.CancelMode(1);
    EXPECT_EQ(controller.GetSelection(0), (std::vector<CGeneric*>{tower}));
    // The building shows its tower unit's skills and inventory, ordered after its own buttons.
    const CCommandButtonList& list = controller.GetCommandButtons();
    const int32_t skills = list.Find(193);
    const int32_t inventory = list.Find(194);
    ASSERT_GE(skills, 0);
    ASSERT_GE(inventory, 0);
    // The hero's own keys 96 and 98 raised by 100, while the icons stay the same.
    EXPECT_EQ(list[skills].OrderKey(), 196);
    EXPECT_EQ(list[inventory].OrderKey(), 198);
    EXPECT_EQ(list[skills].Icon(), 180);
    EXPECT_EQ(list[inventory].Icon(), 181);

    // A building of another player does not stand for the hero: the selection stays empty.
    tower->SetPlayer(enemy->GetPlayer(0));
    controller.ClearSelection(0);
    controller.AddToSelection(a);
    controller.CancelMode(1);
    EXPECT_EQ(Selected(), 0u);
    // Nor does a building whose tower holds someone else.
    tower->SetPlayer(side->GetPlayer(0));
    // The hero still refers to this building, but the building now names another unit, so the link
    // no longer holds in both directions.
    tower->SetTowerUnit(a);
    controller.AddToSelection(a);
    controller.CancelMode(1);
    EXPECT_EQ(Selected(), 0u);
    // Without a tower unit a selected building shows neither button.
    tower->RemoveTowerUnit();
    controller.AddToSelection(tower);
    // The tower is owned and selected but empty, so the two buttons seen before came from its unit
    // and not from the building itself.
    controller.OnSelectionChanged(1, 0, 0);
    EXPECT_LT(controller.GetCommandButtons().Find(193), 0);
    EXPECT_LT(controller.GetCommandButtons().Find(194), 0);

    g_bRPGGame = 0;
    controller.ClearSelection(0);
    // The hero leaves the building before either of them is released, so no link to a released
    // object remains.
    hero->LeaveBuilding();
    side->GetPlayer(0)->OnUnitDestroyed(hero, 1);
    tower->Release();
    hero->Release();
}

TEST_F(LocalPlayerMouse, TheGiveUnitsButtonNeedsAnOwnUnitFirstAnAllyAndLeaveToGive)
{
    auto* walker = new Walker();
    walker->Live();
    walker->SetPlayer(side->GetPlayer(0));
    auto* foreign = new Walker();
    foreign->Live();
    foreign->SetPlayer(enemy->GetPlayer(0));
    // A Piece with the class id of a building. The fixture releases it, while the two walkers are
    // released at the end of this test.
    Piece* building = NewPiece(side, 0x7F010111);
    CPlayer* own = side->GetPlayer(0);
    const uint16_t before = own->GetAllianceMask();
    // Alliance masks hold one bit set per player. This one joins the player's own bits with those
    // of enemy, and the row without an ally keeps just its own.
    const uint16_t allied = static_cast<uint16_t>(own->GetIff() | enemy->GetPlayer(0)->GetIff());
    // The first row meets all the conditions; each row expecting no button changes exactly one of
    // them. Mission flags 0x3 leave the button in place, while 0x4 removes it. In the last row the
    // unit belongs to an ally, which is still not an own unit.
    const struct
    {
        const char* what;
        CGeneric* first;
        uint16_t alliance;
        int32_t mayGive;
        int32_t missionFlags;
        bool shown;
    } cases[] = {
        {"own unit, an ally, giving allowed", walker, allied, 1, 0, true},
        {"other mission flags do not matter", walker, allied, 1, 0x3, true},
        {"no ally", walker, own->GetIff(), 1, 0, false},
        {"the side may not give", walker, allied, 0, 0, false},
        {"the mission forbids giving", walker, allied, 1, 0x4, false},
        {"a building first", building, allied, 1, 0, false},
        {"another player's unit first", foreign, allied, 1, 0, false},
    };
    for (const auto& c : cases)
    {
        own->SetAllianceMask(c.alliance);
        side->m_mayGiveUnits = c.mayGive;
        ui.missionFlags = c.missionFlags;
        // Builds the selection by hand so that any object can come first, even one of another
        // player, without depending on what AddToSelection accepts.
        controller.m_apSelection[0] = nullptr;
        AppendObjectToList(controller.m_apSelection[0], c.first);
        controller.OnSelectionChanged(1, 0, 0);
        const int32_t give = controller.GetCommandButtons().Find(212);
        // The position is used as an index just below, so a wrong result has to stop the test
        // here.
        ASSERT_EQ(give >= 0, c.shown) << c.what;
        if (c.shown)
        {
            EXPECT_EQ(controller.GetCommandButtons()[give].OrderKey(), 200) << c.what;
            EXPECT_EQ(controller.GetCommandButtons()[give].Icon(), 160) << c.what;
        }
        controller.ClearSelection(0);
    }
    side->m_mayGiveUnits = 1;
    // Puts back the mask saved at the start, as the loop leaves the one of its last row.
    own->SetAllianceMask(before);
    walker->Release();
    foreign->Release();
}

int32_t IndexOf(const CCommandButtonList& list, int32_t command)
{
    return list.Find(command);
}

TEST_F(LocalPlayerMouse, TwoUnitsShowTheFormationAndRotationButtons)
{
    Piece* a = NewPiece(side);
    Piece* b = NewPiece(side);
    // Set before the buttons are built, because the formation button takes its parameter from this
    // value.
    controller.m_nFormation = 3;
    controller.AddToSelection(a);
    controller.AddToSelection(b);
    controller.OnSelectionChanged(1, 0, 0);
    const CCommandButtonList& list = controller.GetCommandButtons();
    const int32_t formation = IndexOf(list, 196);
    ASSERT_GE(formation, 0);
    EXPECT_EQ(list[formation].Parameter(), 3);
    EXPECT_EQ(list[formation].Icon(), 162);
    EXPECT_NE(list[formation].words[CCommandButton::StateWord], 0);
    const int32_t rotate = IndexOf(list, 191);
    const int32_t hidden = IndexOf(list, 192);
    ASSERT_GE(rotate, 0);
    ASSERT_GE(hidden, 0);
    EXPECT_EQ(list[rotate].words[CCommandButton::HiddenWord], 0);
    // 192 is in the list but hidden, and still has its own shortcut and text beside the visible
    // 191.
    EXPECT_NE(list[hidden].words[CCommandButton::HiddenWord], 0);
    EXPECT_NE(list[hidden].words[CCommandButton::ShortcutWord], 0);
    EXPECT_FALSE(list[rotate].text9 == list[formation].text9);

    // A selected building offering its own rotation: the button keeps its place and changes its text.
    CCommandButton own;
    // The piece offers the command the controller adds by itself, with order key 1 and another
    // text, to see how the two are merged.
    own.words[CCommandButton::CommandWord] = 191;
    own.words[CCommandButton::OrderKeyWord] = 1;
    own.text9 = u"Turn";
    a->offered.push_back(own);
    controller.OnSelectionChanged(1, 0, 0);
    const CCommandButtonList& again = controller.GetCommandButtons();
    // The index is the same as before the piece offered its button, so the offered order key 1 did
    // not move it. The resulting text is neither the offered one nor that of 192.
    EXPECT_EQ(IndexOf(again, 191), rotate);
    EXPECT_FALSE(again[IndexOf(again, 191)].text9 == own.text9);
    EXPECT_FALSE(again[IndexOf(again, 191)].text9 == again[IndexOf(again, 192)].text9);

    // One unit alone: none of them.
    controller.Deselect(b);
    controller.OnSelectionChanged(1, 0, 0);
    EXPECT_LT(IndexOf(controller.GetCommandButtons(), 196), 0);
    // An enemy's object selected first empties the list.
    controller.ClearSelection(0);
    // The enemy's piece is put in directly, as in the test of the give button, to make it the
    // first selected object.
    controller.m_apSelection[0] = nullptr;
    AppendObjectToList(controller.m_apSelection[0], NewPiece(enemy));
    controller.OnSelectionChanged(1, 0, 0);
    // The whole list has to be empty, not just the formation buttons: a player gets no commands
    // for an enemy's object.
    EXPECT_EQ(controller.GetCommandButtons().GetSize(), 0);
}

TEST_F(LocalPlayerMouse, PressingButtonsSendsOrWaitsForATarget)
{
    Piece* a = NewPiece(side);
    controller.AddToSelection(a);
    CCommandButton toggle;
    toggle.words[CCommandButton::CommandWord] = 15;
    for (const int32_t mixed : {1, 0})
    {
        // The sent x is the new state of the toggle: a mixed selection sends 0, one that is not
        // mixed sends 255. Both go out at once, without waiting for a target.
        toggle.words[CCommandButton::MixedWord] = mixed;
        controller.sent.clear();
        controller.PressCommandButton(toggle, 0, nullptr);
        ASSERT_EQ(controller.sent.size(), 1u);
        EXPECT_EQ(controller.sent[0].x, mixed != 0 ? 0 : 255);
    }
    // A command without a description does nothing.
    controller.sent.clear();
    CCommandButton unknown;
    unknown.words[CCommandButton::CommandWord] = 1;
    // Returns 0 for a press that was not handled, so the caller can tell it from one that was.
    EXPECT_EQ(controller.PressCommandButton(unknown, 0, nullptr), 0);
    EXPECT_TRUE(controller.sent.empty());
    // A command with one target waits in mode 3 (7 waits in mode 4, repeated targets).
    CCommandButton attack;
    attack.words[CCommandButton::CommandWord] = 12;
    controller.PressCommandButton(attack, 0, nullptr);
    // The press itself sends nothing. 12 becomes the pending command, in the mode that OnLeftUp
    // does not leave after a target.
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MousePendingKept);
    EXPECT_EQ(controller.m_nPendingCommand, 12);
    EXPECT_TRUE(controller.sent.empty());
    // Back to the normal mode, so that the next press is the first one for the assembly point.
    controller.CancelMode(0);

    // The assembly point pressed twice presses the selection's button 215 instead: the controller's own jump to the
    // building's entrance, not a button of the panel.
    CCommandButton assembly;
    assembly.words[CCommandButton::CommandWord] = 332;
    CCommandButton follow;
    follow.words[CCommandButton::CommandWord] = 215;
    // The second press looks for command 215 in this list, so the button has to be there before
    // it.
    controller.m_commandButtons.Add(follow);
    controller.PressCommandButton(assembly, 0, nullptr);
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MousePlacement);
    EXPECT_EQ(controller.m_nPendingCommand, 332);
    EXPECT_TRUE(ui.panelPresses.empty());
    // The second press is recognised because 332 is already pending in placement mode. It returns
    // 1 and ends that mode.
    EXPECT_EQ(controller.PressCommandButton(assembly, 0, nullptr), 1);
    EXPECT_TRUE(ui.panelPresses.empty());
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseNormal);
}

TEST_F(LocalPlayerMouse, TheAutoUseToggleFollowsThePlayersTable)
{
    constexpr int32_t Item = 0x00020005;
    // Without a selected item on the tab screen nothing is sent.
    EXPECT_EQ(controller.ToggleAutoUse(21), 0);
    EXPECT_TRUE(controller.sent.empty());

    ui.tabItem = Item;
    // The player's own table, which the controller reads when it works out the new state; changing
    // it here sets up each row.
    CPlayerAutoCommandTable* table = side->GetPlayer(0)->GetAutoCommandTable();
    const struct
    {
        // The new state is 0 only when the type has an entry for this very command with value 1. A
        // missing entry, or one for command 7 alone, counts as off, so the toggle sends 1.
        const char* what;
        int32_t storedCommand; // 0: no entry for the type
        int32_t storedValue;
        int32_t newState;
    } cases[] = {
        {"no entry for the type", 0, 0, 1},
        {"the type holds another command", 7, 1, 1},
        {"the key is on", 21, 1, 0},
    };
    for (const auto& c : cases)
    {
        // Empties the table first, or the entry of the previous row would still be found for the
        // same type.
        while (table->GetSize() > 0)
            table->RemoveAt(0);
        if (c.storedCommand != 0)
        {
            CPlayerAutoCommands entry;
            entry.type = static_cast<uint32_t>(Item);
            entry.commands.Add({c.storedCommand, c.storedValue});
            table->Insert(std::move(entry));
        }
        controller.sent.clear();
        EXPECT_EQ(controller.ToggleAutoUse(21), 1) << c.what;
        ASSERT_EQ(controller.sent.size(), 1u) << c.what;
        EXPECT_EQ(controller.sent[0].command, 355) << c.what;
        // In command 355 x carries the new state, the parameter the command being toggled, here
        // 21, and the object field the item type.
        EXPECT_EQ(controller.sent[0].x, c.newState) << c.what;
        EXPECT_EQ(controller.sent[0].param, 21u) << c.what;
        EXPECT_EQ(controller.sent[0].object, Item) << c.what;
    }
    while (table->GetSize() > 0)
        table->RemoveAt(0);
}

TEST_F(LocalPlayerMouse, AKeyTakesTheFirstBindingTheControllerCanActOn)
{
    constexpr int32_t Item = 0x00020005;
    Piece* a = NewPiece(side);
    controller.AddToSelection(a);
    // Builds a button with just the words that decide whether a key may press it.
    const auto button = [](int32_t command, int32_t hidden, int32_t disabled)
    {
        CCommandButton b;
        b.words[CCommandButton::CommandWord] = command;
        b.words[CCommandButton::HiddenWord] = hidden;
        b.words[CCommandButton::DisabledWord] = disabled;
        return b;
    };
    // Key 30 is bound to 12, then 13, then 14; key 31 to hold position, key 32 to the formation switch.
    ui.bindings = {{30, 12}, {31, 21}, {30, 13}, {30, 14}, {32, 196}};
    // For key 30 the rows are tried in order: 12, 13, 14. With 12 disabled and no button for 13,
    // the search goes on to 14 and presses it. With a tab item selected, 21 sends 355 and its
    // visible button is not pressed; without one the button gets the press.
    const struct
    {
        const char* what;
        int32_t key;
        std::vector<CCommandButton> buttons;
        int32_t tabItem;
        int32_t result;
        std::vector<int32_t> pressed;
        int32_t sent; // command sent by the controller itself, 0 none
    } cases[] = {
        {"the first shown button of the key", 30, {button(12, 0, 0), button(13, 0, 0)}, -1, 1, {12}, 0},
        {"a hidden button is passed over", 30, {button(12, 1, 0), button(13, 0, 0)}, -1, 1, {13}, 0},
        {"so is a disabled one", 30, {button(12, 0, 1), button(14, 0, 0)}, -1, 1, {14}, 0},
        {"no button of the key's commands", 30, {button(15, 0, 0)}, -1, 0, {}, 0},
        {"an unbound key", 33, {button(12, 0, 0)}, -1, 0, {}, 0},
        {"an interface command goes to the dispatch, not to a button", 32, {}, -1, 1, {}, 0},
        {"hold position switches the tab item's use", 31, {button(21, 0, 0)}, Item, 1, {}, 355},
        {"without a tab item it is the button", 31, {button(21, 0, 0)}, -1, 1, {21}, 0},
        {"without either nothing", 31, {}, -1, 0, {}, 0},
    };
    for (const auto& c : cases)
    {
        // Each row replaces the whole list, so a button of an earlier row cannot answer the key.
        controller.m_commandButtons.Clear();
        for (const CCommandButton& b : c.buttons)
            controller.m_commandButtons.Add(b);
        ui.tabItem = c.tabItem;
        ui.panelPresses.clear();
        controller.sent.clear();
        // The result is 1 when a binding was acted on, even if neither a button press nor a
        // command is recorded, as for 196, and 0 when the key did nothing.
        EXPECT_EQ(controller.HandleKey(c.key, 1), c.result) << c.what;
        EXPECT_EQ(ui.panelPresses, c.pressed) << c.what;
        // A 0 in the row means that no command may be sent at all, so it is compared with an empty
        // list.
        EXPECT_EQ(controller.Numbers(), c.sent != 0 ? std::vector<int32_t>{c.sent} : std::vector<int32_t>{})
            << c.what;
    }
    controller.m_commandButtons.Clear();
    ui.bindings.clear();
}

} // namespace
} // namespace localplayermousetest

namespace localplayermousetest
{
namespace
{

// Building types of each kind, one kind that asks for no hint, and unit types the health hint does or does not
// concern.
class AssistantNotices : public LocalPlayerMouse
{
protected:
    AssistantNotices()
    {
        std::string error;
        // Uses EXPECT because a fatal assertion cannot be used in a constructor. The value at @92
        // separates the kinds: Cowshed, Tower, Gate, BridgeGate and Smithy each get a hint of
        // their own. Shrine has the same 7 as Smithy and differs only by the value at @94, which
        // is what takes its hint away. Soldier and Wagon differ only at @92 as well.
        EXPECT_TRUE(LoadParTextIntoDatabase(R"(
category type 6
record "Cowshed" size 95 @0 0x10111 @92 2
record "Tower" size 95 @0 0x10111 @92 5
record "Gate" size 95 @0 0x10111 @92 3
record "BridgeGate" size 95 @0 0x10111 @92 4
record "Smithy" size 95 @0 0x10111 @92 7
record "Shrine" size 95 @0 0x10111 @92 7 @94 0x4000
category type 1
record "Soldier" size 95 @0 0x300111 @92 0x10
record "Wagon" size 95 @0 0x300111 @92 0
)",
                                            &error))
            << error;
        // A global setting, so it is set here and again in the destructor in case a test has
        // switched it off.
        CAssistant::GlobalSwitch() = 1;
    }
    ~AssistantNotices() override
    {
        CAssistant::GlobalSwitch() = 1;
        // The database is a single shared instance, so the records have to go before another test
        // uses it.
        CParamDatabase::Instance().Empty();
    }
    static int32_t Type(const char* name) { return FindRecordByName(name); }
    // A reference to the controller's own assistant, so tests can read its counters and also
    // replace it with a fresh one.
    CAssistant& Assistant() { return controller.m_assistant; }
    // The text the message window was given for a hint (the key itself without a translation).
    static CWStr KeyText(const char* key)
    {
        CWStr text;
        // Widens one char at a time, which is enough for plain ASCII keys.
        for (const char* c = key; *c != '\0'; ++c)
            text += static_cast<char16_t>(*c);
        return text;
    }
};

TEST_F(AssistantNotices, PlacingABuildingOrTheRoadShowsItsHintAndEndingThePlacementHidesIt)
{
    // The number is the index of the hint in CAssistant::Hints(), which also indexes m_shown and
    // m_done. -1 means that no hint may appear.
    const struct
    {
        const char* type;
        int32_t hint;
    } cases[] = {{"Cowshed", 0}, {"Smithy", 1}, {"Tower", 2}, {"Gate", 3}, {"BridgeGate", 4}, {"Shrine", -1}};
    for (const auto& c : cases)
    {
        controller.StartBuildingPlacement(Type(c.type));
        EXPECT_EQ(Assistant().m_current, c.hint) << c.type;
        // Without a hint there is no table entry to compare with, and -1 must not be used as an
        // index.
        if (c.hint >= 0)
        {
            EXPECT_EQ(controller.GetAssistantText(), KeyText(CAssistant::Hints()[static_cast<size_t>(c.hint)].key))
                << c.type;
            EXPECT_EQ(Assistant().m_timeLeft, 1200) << c.type;
            // Each type in the table has a hint of its own, so its count is 1 after this first
            // placement.
            EXPECT_EQ(Assistant().m_shown[c.hint], 1) << c.type;
        }
        // Cancelling the placement takes its hint away.
        controller.CancelMode(0);
        EXPECT_EQ(Assistant().m_current, -1) << c.type;
        EXPECT_TRUE(controller.GetAssistantText().IsEmpty()) << c.type;
    }
    // A second placement started over the first one shows its own hint in place of the first one's.
    controller.StartBuildingPlacement(Type("Cowshed"));
    controller.StartBuildingPlacement(Type("Tower"));
    // One placement hint may replace another, while hint 8 further down blocks a new one.
    EXPECT_EQ(Assistant().m_current, 2);
    // A rectangle drag that ends a placement takes its hint too.
    ui.mouseX = ui.mouseY = 400;
    // A drag start at 10 and a mouse at 400 >> 3 = 50 are 40 steps apart, well over the 10 needed,
    // so the next move starts a rectangle and leaves the placement.
    controller.m_nDragCellX = controller.m_nDragCellY = 10;
    ui.leftHeld = true;
    controller.OnMouseMove(0);
    EXPECT_EQ(controller.m_nMouseMode, CLocalPlayer::MouseScreenRect);
    EXPECT_EQ(Assistant().m_current, -1);
    ui.leftHeld = false;
    controller.CancelMode(0);
    // The road.
    controller.StartPlayerCommand(343);
    // Command 343 is started as a player command, without a building type, and still brings a
    // hint, number 5.
    EXPECT_EQ(Assistant().m_current, 5);
    controller.CancelMode(0);

    // No hint while another one shows, while the switch is off, or once the hint is done.
    Assistant().ShowHint(8, CShort3(0, 0, 0));
    // The placement itself starts as usual; only its hint is suppressed because number 8 is
    // showing.
    controller.StartBuildingPlacement(Type("Cowshed"));
    EXPECT_EQ(Assistant().m_current, 8);
    controller.CancelMode(0);
    EXPECT_EQ(Assistant().m_current, 8) << "only placement hints go with the placement";
    // ShowHint with -1 takes the current hint away, so that the switch alone is tested next.
    Assistant().ShowHint(-1, CShort3(0, 0, 0));
    CAssistant::GlobalSwitch() = 0;
    controller.StartBuildingPlacement(Type("Cowshed"));
    EXPECT_EQ(Assistant().m_current, -1);
    controller.CancelMode(0);
    CAssistant::GlobalSwitch() = 1;
    // Hint 0 has been shown just twice so far and the switch is on again, so only this mark can
    // stop it from appearing.
    Assistant().SetHintDone(0);
    controller.StartBuildingPlacement(Type("Cowshed"));
    EXPECT_EQ(Assistant().m_current, -1);
    controller.CancelMode(0);
}

TEST_F(AssistantNotices, AHintShownItsMaximumNumberOfTimesIsDone)
{
    // The cowshed hint comes ten times at most.
    for (int32_t i = 0; i < 10; ++i)
    {
        // Checked before each placement: after nine showings the hint is still open, and the tenth
        // is shown like the others.
        EXPECT_EQ(Assistant().m_done[0], 0) << i;
        controller.StartBuildingPlacement(Type("Cowshed"));
        EXPECT_EQ(Assistant().m_current, 0) << i;
        controller.CancelMode(0);
    }
    EXPECT_EQ(Assistant().m_shown[0], 10);
    // Reaching 10 marks the hint done and inactive, so the eleventh placement brings nothing.
    EXPECT_EQ(Assistant().m_done[0], 1);
    EXPECT_EQ(Assistant().m_active[0], 0);
    controller.StartBuildingPlacement(Type("Cowshed"));
    EXPECT_EQ(Assistant().m_current, -1);
    controller.CancelMode(0);
}

TEST_F(AssistantNotices, StoppingADamagedUnitOrPressingButtonsWhileRecordingEndsTheirHints)
{
    CCommandButton stop;
    stop.words[CCommandButton::CommandWord] = 15;
    // The hint is done only if the unit is damaged and its type is one the hint concerns. 40 of
    // 100 hit points count as damaged, 100 of 100 do not, and Wagon fails by its type record
    // despite its 40.
    const struct
    {
        const char* type;
        uint16_t hitPoints;
        bool done;
    } cases[] = {{"Soldier", 40, true}, {"Soldier", 100, false}, {"Wagon", 40, false}};
    for (const auto& c : cases)
    {
        // A fresh assistant clears the done marks and counters of the previous row. The assignment
        // replaces the owner too, so it has to be set again.
        Assistant() = CAssistant();
        Assistant().SetOwner(&controller);
        Piece* unit = NewPiece(side);
        unit->SetType(c.type, c.hitPoints, 100);
        controller.ClearSelection(0);
        controller.AddToSelection(unit);
        controller.PressCommandButton(stop, 0, nullptr);
        EXPECT_EQ(Assistant().m_done[17], c.done ? 1 : 0) << c.type << " " << c.hitPoints;
        // A commanded object given with the press is tested instead of the selection.
        Assistant() = CAssistant();
        Assistant().SetOwner(&controller);
        controller.ClearSelection(0);
        // The selection is empty, so the result can only come from the unit passed as the third
        // argument.
        controller.PressCommandButton(stop, 0, unit);
        EXPECT_EQ(Assistant().m_done[17], c.done ? 1 : 0) << c.type << " " << c.hitPoints;
    }
    // While the health hint shows, any stop ends it within 40 ticks.
    Assistant() = CAssistant();
    Assistant().SetOwner(&controller);
    Assistant().ShowHint(17, CShort3(512, 512, 0));
    controller.ClearSelection(0);
    // Neither a selected nor a given unit exists here; the hint being on screen is enough to mark
    // it done.
    controller.PressCommandButton(stop, 0, nullptr);
    EXPECT_EQ(Assistant().m_done[17], 1);
    // The hint is not removed at once: its remaining time is cut to 40 and it stays current until
    // that runs out.
    EXPECT_EQ(Assistant().m_timeLeft, 40);
    EXPECT_EQ(Assistant().m_current, 17);

    // A button pressed while a command list is being recorded ends the recording hint.
    for (const int32_t mode : {0, 1, 2})
    {
        // Fresh for each mode, so that a mark set in mode 1 cannot make mode 2 pass. Mode 0 is no
        // recording and must leave hint 10 open.
        Assistant() = CAssistant();
        controller.m_nRecordMode = static_cast<uint8_t>(mode);
        controller.PressCommandButton(stop, 0, nullptr);
        EXPECT_EQ(Assistant().m_done[10], mode != 0 ? 1 : 0) << mode;
    }
    controller.m_nRecordMode = 0;
}

} // namespace
} // namespace localplayermousetest
