// The controller's keys: the walk over the bindings while a network game is paused, the dispatch of interface ids,
// the recording keys, the rotation of an aimed preview, camera markers, the jump through the last events and what the
// controller forgets of a world.
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/LocalPlayerPackets.h"
#include "tests/state/GameFixture.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace localplayerkeystest
{
namespace
{

// The two are separate bits, so one binding row can answer to both edges of a key: Down | Up is
// 0x3 and matches either test in FindShortcutRow.
constexpr uint32_t Down = 0x1;
constexpr uint32_t Up = 0x2;

// Keys of the bindings below.
constexpr int32_t PauseKey = 0xC5;
constexpr int32_t MenuKey = 0x01;
constexpr int32_t QuickRecordKey = 0x3A;
constexpr int32_t GroupKey = 0x02;

struct Binding
{
    int32_t key;
    int32_t command;
    uint32_t flags;
};

// A unit that counts as in play from construction, because the constructor sets the linked, active
// and placed flags before it hands the unit to its owner. SetSelected only stores the value, which
// lets a test see whether the controller told the unit about a change to the selection.
class KeysUnit : public CMoveable
{
public:
    explicit KeysUnit(CPlayer* owner)
    {
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        SetPlayer(owner);
    }
    void SetSelected(int32_t selected, int32_t) override { m_selected = selected; }
    int32_t IsSelected() override { return m_selected; }
    int32_t m_selected = 0;
};

// The interface as the keys see it: a binding table, the modifier keys, the tab screen and the switches, each call
// recorded as a line.
struct KeysInterface : CInterfaceService
{
    // Searches from row `from` onwards, so a caller can go on behind a row it has already seen. A
    // row counts only if its flags hold the edge asked for: PauseKey with down 0 matches no row
    // and gives -1, while QuickRecordKey gives row 2 for either edge. On -1 `command` is left as
    // it was.
    int32_t FindShortcutRow(int32_t from, int32_t key, int32_t down, int32_t& command) override
    {
        for (int32_t row = from; row < static_cast<int32_t>(bindings.size()); ++row)
        {
            const Binding& b = bindings[static_cast<size_t>(row)];
            if (b.key == key && (b.flags & (down != 0 ? Down : Up)) != 0)
            {
                command = b.command;
                return row;
            }
        }
        return -1;
    }
    bool IsCtrlOrShiftDown() override { return ctrl; }
    bool IsAltDown() override { return alt; }
    int32_t GetShownLevel() override { return 0; }
    uint32_t GetInterfaceFlags() override { return interfaceFlags; }
    int32_t GetMissionFlags(const CW*) override { return missionFlags; }
    int32_t GetTabScreenTabCount() override { return tabs; }
    int32_t GetTabScreenCurrentTab() override { return currentTab; }
    // Only records the index and leaves currentTab alone, so the current tab stays what the test
    // set, however many tabs are selected.
    void SelectTabScreenTab(int32_t index) override { calls.push_back("tab " + std::to_string(index)); }
    void ShowInterfacePanelsLater(int32_t show, int32_t delay) override
    {
        calls.push_back("panels " + std::to_string(show) + " " + std::to_string(delay));
    }
    void ToggleLockedCameraMode() override { calls.push_back("locked camera"); }
    void SetWorldViewMode(int32_t tunnel, int32_t view) override
    {
        calls.push_back("view mode " + std::to_string(tunnel) + " " + std::to_string(view));
    }
    // An id that ended up at the command panel would leave a "press" line here and so fail a row
    // that expects other calls or none.
    int32_t PressCommandPanelButton(int32_t command) override
    {
        calls.push_back("press " + std::to_string(command));
        return 1;
    }

    std::vector<Binding> bindings;
    bool ctrl = false;
    bool alt = false;
    uint32_t interfaceFlags = 0;
    int32_t missionFlags = 0;
    int32_t tabs = 0;
    // -1 stands for no current tab and goes with tabs 0.
    int32_t currentTab = -1;
    std::vector<std::string> calls;
};

struct KeysSession : CNetSession
{
    uint32_t GetSessionFlags() override { return flags; }
    bool IsPaused() override { return paused; }
    bool IsHostPaused() override { return hostPaused; }
    // Copies the bytes, since the data belongs to the caller and the packets are compared only
    // after the key has been handled.
    int32_t SendGameStreamData(const void* data, int32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        packets.emplace_back(bytes, bytes + size);
        return 1;
    }
    uint32_t flags = 0;
    bool paused = false;
    bool hostPaused = false;
    std::vector<std::vector<uint8_t>> packets;
};

struct KeysShell : CShellHooks
{
    bool IsRunSignalled() override { return running; }
    // Keeps the run state in step with the request, as a real pause would: after PauseGame(1)
    // IsRunSignalled gives false, and after PauseGame(0) true again. Without this a second press
    // of the pause key would find the game still running.
    void PauseGame(int32_t pause) override
    {
        pauses.push_back(pause);
        running = pause == 0;
    }
    bool running = true;
    std::vector<int32_t> pauses;
};

class Keys : public GameFixture
{
protected:
    // Sets up two worlds with world 0 in view, creates a side and binds the controller to that
    // side's player in world 0. The second world is there for tests that need something outside
    // the viewed one.
    Keys() : m_interface(&ui), m_session(&session), m_shell(&shell)
    {
        AddWorlds(2);
        ViewWorld(0);
        side = CreateGamePlayer(3, 3, 0, 16, 0, 0, nullptr);
        controller.SetPlayer(side->GetPlayer(0), 3);
        ui.bindings = {
            {PauseKey, 225, Down}, {MenuKey, 207, Down}, {QuickRecordKey, 234, Down | Up}, {GroupKey, 247, Down}};
    }
    // Empties the selections and groups and unbinds the controller before the units are released,
    // so that the controller holds no pointer to a unit that is gone. Keep the release last.
    ~Keys() override
    {
        for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
            controller.ClearSelection(w);
        // The group lists are emptied directly, without a call for each object; the units are
        // released right after.
        for (int32_t g = 0; g < controller.m_aGroups.GetSize(); ++g)
            controller.m_aGroups[g].objects.SetSize(0, -1, 1);
        controller.SetPlayer(nullptr, -1);
        for (KeysUnit* unit : units)
            unit->Release();
    }
    // Creates a unit for the side's player in the given world. The fixture keeps it in `units` and
    // releases it in the destructor, so a test must not release it itself.
    KeysUnit* Unit(int32_t world = 0)
    {
        auto* unit = new KeysUnit(side->GetPlayer(world));
        units.push_back(unit);
        return unit;
    }
    // The numbers of the commands queued at the side in world 0, oldest first; the queue is emptied.
    std::vector<int32_t> TakeQueued()
    {
        std::vector<int32_t> numbers;
        CPlayerCommandQueue& queue = side->GetPlayer(0)->m_aQueue;
        for (int32_t i = 0; i < queue.GetSize(); ++i)
            numbers.push_back(queue[i].command->m_nCom);
        // Emptied only after the numbers are read, because they come through the queued command
        // pointers. The next call then returns just what was queued since this one.
        queue.SetSize(0, -1, 1);
        return numbers;
    }
    // Switches session and game state to a connected network game. It leaves hostPaused to the
    // caller and has no counterpart that goes back, so checks of a local game have to come before
    // it in a test.
    void NetworkGame(bool paused)
    {
        session.flags = CNetSession::SESSION_CONNECTED;
        session.paused = paused;
        g_nGameState = GameStateNetwork;
    }

    KeysInterface ui;
    KeysSession session;
    KeysShell shell;
    // The installs are declared after the three services they point to and before the controller.
    // Members are destroyed in reverse order, so the controller goes first, while the services are
    // still installed, and the services go after their installs.
    TServiceInstall<CInterfaceService> m_interface;
    TServiceInstall<CNetSession> m_session;
    TServiceInstall<CShellHooks> m_shell;
    CGamePlayer* side = nullptr;
    CLocalPlayer controller;
    std::vector<KeysUnit*> units;
};

TEST_F(Keys, APausedNetworkGameSwallowsEveryKeyButPauseAndMenu)
{
    // One row for each key event. `flags` counts only for key downs, since KeyUp takes none, and
    // `packets` lists only packets of one byte.
    const struct
    {
        const char* what;
        bool paused;
        bool hostPaused;
        int32_t key;
        bool up;
        uint32_t flags;
        int32_t result;
        std::vector<std::vector<uint8_t>> packets;
        int32_t recordMode; // after the key, from quick recording (2) before it
    } cases[] = {
        {"the pause key asks the host", true, false, PauseKey, false, 0, 1, {{253}}, 2},
        {"not while the host holds the pause", true, true, PauseKey, false, 0, 1, {}, 2},
        {"the menu key goes through", true, false, MenuKey, false, 0, 1, {}, 2},
        {"the quick-record key down is swallowed", true, false, QuickRecordKey, false, 0, 1, {}, 2},
        {"so is its key up", true, false, QuickRecordKey, true, 0, 1, {}, 2},
        {"a repeated key is not used", true, false, PauseKey, false, 0x80, 0, {}, 2},
        {"running, the key up ends the quick list", false, false, QuickRecordKey, true, 0, 1, {}, 0},
        {"running, the pause key asks the host too", false, false, PauseKey, false, 0, 1, {{253}}, 2},
        {"an unbound key is not used", false, false, 0x50, false, 0, 0, {}, 2},
    };
    // The quick-record key does nothing without an own unit selected, so one is selected for all
    // rows.
    controller.AddToSelection(Unit());
    for (const auto& c : cases)
    {
        NetworkGame(c.paused);
        session.hostPaused = c.hostPaused;
        session.packets.clear();
        // Each row starts in quick recording, because an earlier row may have ended it. A
        // swallowed key up therefore shows as mode 2 still standing, and one that gets through as
        // mode 0.
        controller.m_nRecordMode = CLocalPlayer::RecordQuick;
        const int32_t result = c.up ? controller.KeyUp(c.key) : controller.KeyDown(c.key, c.flags);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(controller.m_nRecordMode, c.recordMode) << c.what;
        // The end of the quick list is a command packet; only the pause request is a single byte.
        std::vector<std::vector<uint8_t>> single;
        for (const auto& packet : session.packets)
        {
            if (packet.size() == 1)
                single.push_back(packet);
        }
        EXPECT_EQ(single, c.packets) << c.what;
    }
    // Without a bound player no key is used.
    controller.SetPlayer(nullptr, -1);
    // Both keys are bound, and a paused network game uses up bound keys with result 1, as the rows
    // above show. The 0 here thus comes from the missing player, not from a missing binding.
    NetworkGame(true);
    EXPECT_EQ(controller.KeyDown(GroupKey, 0), 0);
    EXPECT_EQ(controller.KeyUp(QuickRecordKey), 0);
}

TEST_F(Keys, ThePauseKeyOnThisMachinePausesAndResumes)
{
    // Starts at a value that neither outcome gives, so the checks for 1 and 0 prove that PauseKey
    // writes it.
    int32_t handled = -1;
    // A running countdown must survive the pause and end only with the resume, so it is checked
    // after each of the two presses.
    controller.m_nPauseCountdown = 5;
    EXPECT_EQ(controller.PauseKey(PauseKey, handled), 1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(controller.m_nPauseCountdown, 5);
    EXPECT_EQ(controller.PauseKey(PauseKey, handled), 1);
    EXPECT_EQ(shell.pauses, (std::vector<int32_t>{1, 0}));
    // A resume ends the player's pause countdown.
    EXPECT_EQ(controller.m_nPauseCountdown, -1);
    // Another key, or any key in a network game, is left to the dialog.
    EXPECT_EQ(controller.PauseKey(MenuKey, handled), 0);
    EXPECT_EQ(handled, 0);
    NetworkGame(false);
    EXPECT_EQ(controller.PauseKey(PauseKey, handled), 0);
    EXPECT_EQ(handled, 0);
    // Still the two calls from above: neither the menu key nor the pause key in a network game
    // reached PauseGame.
    EXPECT_EQ(shell.pauses.size(), 2u);
}

TEST_F(Keys, RecordingKeysSendTheirCommandsAndFollowTheRecordMode)
{
    struct Step
    {
        int32_t id;
        int32_t down;
    };
    // Each row plays its steps from a mode of RecordOff and compares the queued command numbers,
    // oldest first, and the final mode. In the repeat row the first 235 sends nothing because no
    // list is open; 233 then starts one with 326, and the second 235 sends 331 and leaves the mode
    // at 0.
    const struct
    {
        const char* what;
        bool ownUnit;
        std::vector<Step> steps;
        std::vector<int32_t> sent;
        int32_t mode;
    } cases[] = {
        {"quick recording runs while its key is held", true, {{234, 1}}, {329}, 2},
        {"and ends when it goes up", true, {{234, 1}, {234, 0}}, {329, 330}, 0},
        {"without an own unit the key does nothing, down or up", false, {{234, 1}, {234, 0}}, {}, 0},
        {"the record key starts and ends a list", true, {{233, 1}, {233, 1}}, {326, 327}, 0},
        {"it ends a list without a unit too", false, {{233, 1}}, {}, 0},
        {"repeat only while recording", true, {{235, 1}, {233, 1}, {235, 1}}, {326, 331}, 0},
        {"execute in every case", false, {{236, 1}}, {328}, 0},
        {"execute ends the recording", true, {{234, 1}, {236, 1}}, {329, 328}, 0},
    };
    for (const auto& c : cases)
    {
        controller.ClearSelection(0);
        if (c.ownUnit)
            controller.AddToSelection(Unit());
        // Mode and queue are reset after the selection is set, so that nothing from the last row,
        // or from changing the selection, counts as sent by the steps.
        controller.m_nRecordMode = CLocalPlayer::RecordOff;
        TakeQueued();
        for (const Step& step : c.steps)
            EXPECT_EQ(controller.DoInterfaceCommand(step.id, step.down), 1) << c.what;
        EXPECT_EQ(TakeQueued(), c.sent) << c.what;
        EXPECT_EQ(controller.GetRecordMode(), c.mode) << c.what;
    }
    // A list already recorded ends with the record key even when the unit went.
    controller.m_nRecordMode = CLocalPlayer::RecordList;
    // The mode is set by hand and the selection emptied, so only the open list can make the key
    // send something: 327, the end of a list.
    controller.ClearSelection(0);
    controller.DoInterfaceCommand(233, 1);
    EXPECT_EQ(TakeQueued(), (std::vector<int32_t>{327}));
}

// The angle is a byte, so a full turn is 256: eight fine steps of 32 or four coarse steps of 64.
// The start at 16 is a multiple of neither, so the check also fails if a step snaps the angle to a
// grid instead of adding to it.
TEST_F(Keys, AnAimedPreviewTurnsAFullTurnInEightFineOrFourCoarseSteps)
{
    for (const uint32_t fine : {1u, 0u})
    {
        // A pending command together with a preview id of 0 or more makes the aimed preview;
        // NoCommand and -1 below take it away again.
        controller.m_nPendingCommand = 74;
        controller.m_nPreviewId = 0;
        controller.m_bFineRotation = fine;
        controller.m_nPreviewAngle = 16;
        const int32_t presses = fine != 0 ? 8 : 4;
        for (int32_t i = 1; i <= presses; ++i)
        {
            controller.DoInterfaceCommand(191, 1);
            if (i < presses)
            {
                EXPECT_NE(controller.m_nPreviewAngle, 16) << fine << " " << i;
            }
        }
        EXPECT_EQ(controller.m_nPreviewAngle, 16) << fine;
        // The other way round the byte wraps below zero.
        controller.m_nPreviewAngle = 0;
        controller.DoInterfaceCommand(192, 1);
        // 0 - 32 wraps to 224 and 0 - 64 wraps to 192.
        EXPECT_EQ(controller.m_nPreviewAngle, fine != 0 ? 224 : 192);
    }
    // Nothing was sent: the formation turns only without a preview.
    EXPECT_TRUE(TakeQueued().empty());
    controller.m_nPendingCommand = CLocalPlayer::NoCommand;
    controller.m_nPreviewId = -1;
    // With units selected and no preview, the same id is sent on as a command with its own number.
    controller.AddToSelection(Unit());
    controller.AddToSelection(Unit());
    controller.DoInterfaceCommand(192, 1);
    EXPECT_EQ(TakeQueued(), (std::vector<int32_t>{192}));
}

TEST_F(Keys, MarkerTenOnAnEmptyListGrowsItToTenWithTheOthersEmpty)
{
    CCameraView camera;
    camera.world = 0;
    // The fraction tells cutting off from rounding: 40.75 has to be stored as 40, where rounding
    // would give 41.
    camera.x = 40.75f;
    camera.y = 12.5f;
    camera.distance = 30.0f;
    render.SetCamera(0, camera);
    ASSERT_EQ(controller.m_aCameraMarkers.GetSize(), 0);
    EXPECT_EQ(controller.DoInterfaceCommand(308, 1), 1);
    ASSERT_EQ(controller.m_aCameraMarkers.GetSize(), 10);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(controller.m_aCameraMarkers[i].tag, 0) << i;
    // The tenth marker sits at index 9. Tag 1 marks a slot in use, and tag 0 the nine that were
    // only added to reach it.
    EXPECT_EQ(controller.m_aCameraMarkers[9].tag, 1);
    EXPECT_EQ(controller.m_aCameraMarkers[9].position.GetUX(), 40);
    EXPECT_EQ(controller.m_aCameraMarkers[9].position.GetUY(), 12);
}

TEST_F(Keys, TheDispatchRoutesTheSwitchesAndTabs)
{
    // Result 1 means the id belongs to the interface, even if nothing came of it, as with a locked
    // panel or a tab that does not exist. Result 0 leaves the id to others. Tabs count from 0:
    // with three tabs, previous from 0 gives 2 and next from 2 gives 0.
    const struct
    {
        const char* what;
        int32_t id;
        int32_t missionFlags;
        uint32_t interfaceFlags;
        int32_t tabs;
        int32_t currentTab;
        int32_t result;
        std::vector<std::string> calls;
    } cases[] = {
        {"the panels show", 281, 0, 0, 0, -1, 1, {"panels 1 0"}},
        {"and hide", 280, 0, 0x10, 0, -1, 1, {"panels 0 0"}},
        {"unless the mission locks them", 281, 0x40, 0, 0, -1, 1, {}},
        {"a tab by number", 289, 0, 0, 3, 0, 1, {"tab 1"}},
        {"a tab beyond the screen's", 292, 0, 0, 3, 0, 1, {}},
        {"the previous tab wraps to the last", 293, 0, 0, 3, 0, 1, {"tab 2"}},
        {"the next tab wraps to the first", 294, 0, 0, 3, 2, 1, {"tab 0"}},
        {"the next tab", 294, 0, 0, 3, 0, 1, {"tab 1"}},
        {"no tabs, no tab", 294, 0, 0, 0, -1, 1, {}},
        {"the locked camera", 224, 0, 0, 0, -1, 1, {"locked camera"}},
        {"218 does nothing", 218, 0, 0, 0, -1, 1, {}},
        {"a camera key is the interface's", 197, 0, 0, 0, -1, 0, {}},
        {"a unit command is no interface id", 190, 0, 0, 0, -1, 0, {}},
        {"nor is one above the range", 326, 0, 0, 0, -1, 0, {}},
    };
    for (const auto& c : cases)
    {
        ui.calls.clear();
        ui.missionFlags = c.missionFlags;
        ui.interfaceFlags = c.interfaceFlags;
        ui.tabs = c.tabs;
        ui.currentTab = c.currentTab;
        EXPECT_EQ(controller.DoInterfaceCommand(c.id, 0), c.result) << c.what;
        EXPECT_EQ(ui.calls, c.calls) << c.what;
    }
    // The panel mode changes unless the mission locks it; the map signs are a plain switch.
    ui.missionFlags = 0x200;
    controller.DoInterfaceCommand(325, 0);
    EXPECT_EQ(controller.GetAdvancedMode(), 0);
    ui.missionFlags = 0;
    controller.DoInterfaceCommand(325, 0);
    EXPECT_EQ(controller.GetAdvancedMode(), 1);
    controller.DoInterfaceCommand(324, 0);
    EXPECT_EQ(controller.GetMapSignFilter(), 1);
    // North turns the camera only.
    CCameraView camera;
    camera.world = 0;
    camera.x = 7.0f;
    camera.distance = 20.0f;
    // A start away from 0, so the turn to north shows; the other values are set to prove that they
    // stay as they were.
    camera.angleX = 2.5f;
    camera.angleY = 0.75f;
    render.SetCamera(0, camera);
    controller.DoInterfaceCommand(222, 0);
    CCameraView turned;
    ASSERT_TRUE(render.GetCameraView(0, turned));
    EXPECT_EQ(turned.angleX, 0.0f);
    EXPECT_EQ(turned.angleY, 0.75f);
    EXPECT_EQ(turned.x, 7.0f);
    EXPECT_EQ(turned.distance, 20.0f);
}

TEST_F(Keys, TheLastEventKeyStepsBackThroughTheSidesRecentEvents)
{
    // Builds a position from whole cells at 256 units each. The 16-bit coordinates hold cells up
    // to 127 (32512); 128 would already overflow.
    const auto at = [](int32_t x, int32_t y)
    {
        return CShort3(static_cast<int16_t>(x * 256), static_cast<int16_t>(y * 256), 0);
    };
    // Packs the camera's cell into one number, so that (20, 21) reads 2021. This stays unique as
    // long as y is below 100.
    const auto cameraCell = [this]
    {
        CCameraView camera;
        render.GetCameraView(0, camera);
        return static_cast<int32_t>(camera.x) * 100 + static_cast<int32_t>(camera.y);
    };
    // Nothing happened yet: the key leaves the camera.
    render.SetCamera(0, CCameraView{});
    controller.DoInterfaceCommand(219, 1);
    EXPECT_EQ(cameraCell(), 0);
    side->AddMarker(at(10, 11), nullptr);
    side->AddMarker(at(20, 21), nullptr);
    std::vector<int32_t> shown;
    for (int32_t press = 0; press < 3; ++press)
    {
        controller.DoInterfaceCommand(219, 1);
        shown.push_back(cameraCell());
    }
    // Newest first, then further back; the empty third slot is passed over.
    EXPECT_EQ(shown, (std::vector<int32_t>{2021, 1011, 2021}));
    // A new event shows first.
    side->AddMarker(at(30, 31), nullptr);
    // The last press showed 2021, so without a restart the next would show 1011. The new event
    // sends the walk back to the newest, 3031, and the fourth press wraps round after all three.
    shown.clear();
    for (int32_t press = 0; press < 4; ++press)
    {
        controller.DoInterfaceCommand(219, 1);
        shown.push_back(cameraCell());
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{3031, 2021, 1011, 3031}));
}

TEST_F(Keys, ClearingAWorldForgetsItsSelectionAndGroupsOnly)
{
    // One unit in each world, so that clearing world 0 can be checked against what world 1 keeps.
    // Group numbers count from 1 and the array from 0: group 1 is m_aGroups[0].
    KeysUnit* near = Unit(0);
    KeysUnit* far = Unit(1);
    controller.AddToSelection(near);
    controller.AddToGroup(near, 1);
    controller.AddToGroup(far, 2);
    // Each world has two neighbouring entries in a text array: 0 and 1 belong to world 0, and 2 is
    // the first of world 1.
    controller.m_astrWorldText[0] = u"zero";
    controller.m_astrWorldText2[1] = u"zero too";
    controller.m_astrWorldText[2] = u"one";
    controller.ClearWorldState(0, 0);
    EXPECT_EQ(controller.GetSelectionList(0), nullptr);
    // The objects are not told: their world goes away.
    EXPECT_EQ(near->m_selected, 1);
    EXPECT_EQ(controller.m_aGroups[0].world, -1);
    EXPECT_EQ(controller.m_aGroups[0].objects.GetSize(), 0);
    // Unlike the selected state, the group number is taken back from the unit, so it no longer
    // names a group that has been emptied.
    EXPECT_EQ(near->GetGroupNumber(), -1);
    EXPECT_EQ(controller.m_aGroups[1].world, 1);
    EXPECT_EQ(controller.m_aGroups[1].objects.GetSize(), 1);
    EXPECT_TRUE(controller.m_astrWorldText[0].IsEmpty());
    EXPECT_TRUE(controller.m_astrWorldText2[1].IsEmpty());
    EXPECT_FALSE(controller.m_astrWorldText[2].IsEmpty());
    // With -1 as the first argument, the second alone is enough to clear the group and the text of
    // world 1.
    controller.ClearWorldState(-1, 1);
    EXPECT_EQ(controller.m_aGroups[1].world, -1);
    EXPECT_EQ(far->GetGroupNumber(), -1);
    EXPECT_TRUE(controller.m_astrWorldText[2].IsEmpty());
}

} // namespace
} // namespace localplayerkeystest
