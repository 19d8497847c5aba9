// The game views and their cameras: dense camera numbers as entries go, cameras made for new entries, the worlds a
// view shows as worlds come and go, and the interface's mode changes, start-up and shut-down that make and drop them.
#include "ui/GameViews.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/MathTables.h"
#include "core/TService.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CameraWorld.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "players/CGamePlayer.h"
#include "script/natives/CampaignNatives.h"
#include "tests/support/DefaultTerrain.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceSavedState.h"
#include "ui/InterfaceTimers.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// The interface's part of the game flow's notices: worlds entering and leaving reach the views.
class ViewsService : public CInterfaceService
{
public:
    void AddWorld(CW* world) override { AddWorldToViews(world); }
    void ForgetWorld(CW* world) override { RemoveWorldFromViews(world); }
};

int32_t g_viewTestQuits = 0;

class GameViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMathTables();
        ResetInterfaceState();
        ResetProjection();
        ResetCellLayersForTests();
        m_previousService = TService<CInterfaceService>::Install(&m_service);
        m_mask = GetActiveWorldsMask();
        SetActiveWorldsMask(0xF);
        m_state = g_nGameState;
        g_nGameState = CGame::StateSingle;
        GraphDeviceState& device = GraphDevice();
        m_screen = {device.screenWidth, device.screenHeight, device.screenScaleX, device.screenScaleY};
        device.screenWidth = 640;
        device.screenHeight = 480;
        device.screenScaleX = 320.0f;
        device.screenScaleY = -320.0f;
        SetInterfaceScreenSize(640, 480);
        CProjection::SetGameState(CGame::StateSingle);
        g_viewTestQuits = 0;
        UiHooks hooks;
        hooks.postQuit = []
        {
            ++g_viewTestQuits;
        };
        SetUiHooks(hooks);
    }

    void TearDown() override
    {
        DestroyWorlds(nullptr, 0);
        RemoveGamePlayers(nullptr);
        DestroyGameViews();
        ReleaseCameraHolders();
        ResetProjection();
        ResetInterfaceState();
        SetUiHooks({});
        SetInterfaceBlockHooks({});
        ResetCellLayersForTests();
        SetInterfaceScreenSize(0, 0);
        GraphDeviceState& device = GraphDevice();
        device.screenWidth = m_screen.width;
        device.screenHeight = m_screen.height;
        device.screenScaleX = m_screen.scaleX;
        device.screenScaleY = m_screen.scaleY;
        g_nGameState = m_state;
        SetActiveWorldsMask(m_mask);
        TService<CInterfaceService>::Install(m_previousService);
    }

    // A world of 64 x 64 cells at a left edge, in a slot of the game (the views hear of it).
    static CW* NewWorld(int32_t slot, int32_t left = 0)
    {
        auto* world = new CW();
        EXPECT_EQ(testsupport::CreateEmptyWorld(*world, 64, 64, left, 0), 1);
        EXPECT_EQ(AddWorld(world, slot), 1);
        return world;
    }

    static int32_t CameraOf(int32_t view, int32_t slot)
    {
        const CViewWorldEntry* entry = GetGameView(view)->GetEntry(slot);
        return entry != nullptr ? entry->GetCamera() : -1;
    }

    static int32_t ViewRecordCamera(int32_t view) { return CProjection::GetView(view)->camera; }

    static std::vector<int32_t> HolderCameras()
    {
        std::vector<int32_t> numbers;
        for (const CViewWorldEntry* entry : GetCameraHolders())
            numbers.push_back(entry->GetCamera());
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    ViewsService m_service;

private:
    struct Screen
    {
        int32_t width;
        int32_t height;
        float scaleX;
        float scaleY;
    };
    CInterfaceService* m_previousService = nullptr;
    uint32_t m_mask = 0;
    int32_t m_state = 0;
    Screen m_screen{};
};

TEST_F(GameViews, RemovingAnEntryRenumbersTheLaterCamerasOnceAndBindsTheViewAgain)
{
    NewWorld(0);
    NewWorld(1);
    // Slot 0 has cameras 0, 1, 2 (views 0, 1, 2), slot 1 cameras 3, 4, 5; the main view shows slot 1.
    ASSERT_EQ(CProjection::GetCameraCount(), 6);
    ASSERT_EQ(SwitchToWorld(CGame::GetWorld(1), 0, 0), 1);
    ASSERT_EQ(ViewRecordCamera(0), 3);
    for (int32_t camera = 0; camera < 6; ++camera)
        CProjection::GetCamera(camera)->targetX = static_cast<float>(100 + camera);

    // The entry of camera 2 (view 2's slot 0) goes: the holders let go, then the view.
    CViewWorldEntry* going = GetGameView(2)->GetEntry(0);
    ASSERT_EQ(going->GetCamera(), 2);
    std::erase(GetCameraHolders(), going);
    going->Release();
    GetGameView(2)->SelectWorldEntry(nullptr, 0, 0);

    EXPECT_EQ(CProjection::GetCameraCount(), 5);
    EXPECT_EQ(HolderCameras(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(CameraOf(0, 0), 0);
    EXPECT_EQ(CameraOf(1, 0), 1);
    EXPECT_EQ(CameraOf(0, 1), 2);
    EXPECT_EQ(CameraOf(1, 1), 3);
    EXPECT_EQ(CameraOf(2, 1), 4);
    // The records moved with their numbers, and the main view shows its entry's new number.
    EXPECT_EQ(CProjection::GetCamera(2)->targetX, 103.0f);
    EXPECT_EQ(CProjection::GetCamera(4)->targetX, 105.0f);
    EXPECT_EQ(ViewRecordCamera(0), 2);
    EXPECT_EQ(CProjection::GetCamera(ViewRecordCamera(0))->world, 1);
}

TEST_F(GameViews, ANewCameraLooksAtTheStartPointOrTheWorldsCentre)
{
    struct Case
    {
        const char* name;
        bool controller;
        bool startSet;
        float x;
        float y;
    };
    const Case cases[] = {
        {"start point", true, true, 84.0f, 30.0f},
        {"no start point", true, false, 96.0f, 32.0f},
        {"no local player", false, true, 96.0f, 32.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* world = new CW();
        ASSERT_EQ(testsupport::CreateEmptyWorld(*world, 64, 64, 64, 0), 1);
        SLevelPlayer& start = world->m_LevelInfo.m_aPlayers[0];
        start.x = 20;
        start.y = 30;
        start.dwFlags = c.startSet ? CLevelInfo::PlayerStartSet : 0;
        if (c.controller)
        {
            auto* side = new CGamePlayer();
            ASSERT_EQ(side->Init(1, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr), 1);
            AddGamePlayer(side);
            CreateLocalController(side, 0);
        }
        ASSERT_EQ(AddWorld(world, 0), 1);
        const CCamera* camera = CProjection::GetCamera(CameraOf(0, 0));
        ASSERT_NE(camera, nullptr);
        EXPECT_NEAR(camera->x, c.x, 0.01f);
        EXPECT_NEAR(camera->y, c.y, 0.01f);
        EXPECT_EQ(camera->world, 0);
        EXPECT_NEAR(camera->yaw, GetInterfaceState().lockedCameraAngle, 0.01f);
        CGame::CloseGame();
        ASSERT_FALSE(GameViewsExist());
    }
}

TEST_F(GameViews, SelectingAnEntry)
{
    NewWorld(0);
    NewWorld(1);
    // The main view's shown world is gone (its camera names the empty slot 3): the new entry is shown although
    // not asked to be; a side view in the same state keeps showing what it showed.
    for (int32_t view : {0, 1})
    {
        SCOPED_TRACE(view);
        CGameView& target = *GetGameView(view);
        ASSERT_EQ(target.GetCurrentSlot(), 0);
        CProjection::GetCamera(CameraOf(view, 0))->world = 3;
        CViewWorldEntry* other = target.GetEntry(1);
        target.SelectWorldEntry(other, 0, 1);
        EXPECT_EQ(target.GetCurrentSlot(), view == 0 ? 1 : 0);
        EXPECT_EQ(target.GetEntry(1), other);
    }
    // A null entry without a slot changes nothing.
    CGameView& main = *GetGameView(0);
    const CViewWorldEntry* before[] = {main.GetEntry(0), main.GetEntry(1)};
    main.SelectWorldEntry(nullptr, 1, -1);
    EXPECT_EQ(main.GetEntry(0), before[0]);
    EXPECT_EQ(main.GetEntry(1), before[1]);
    EXPECT_EQ(main.GetCurrentSlot(), 1);
    EXPECT_EQ(CProjection::GetCameraCount(), 6);
}

TEST_F(GameViews, WorldsComingAndGoing)
{
    // The first world makes the three views, each with its own camera; the main view is current and drawn over
    // the whole screen, the side views are not drawn.
    CW* first = NewWorld(0);
    ASSERT_TRUE(GameViewsExist());
    EXPECT_EQ(CProjection::GetCameraCount(), 3);
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), 0);
    EXPECT_EQ(CProjection::GetView(0)->rect.right, 640);
    EXPECT_EQ(CProjection::GetView(0)->active, 1);
    EXPECT_EQ(CProjection::GetView(1)->active, 0);

    // A second world: every view gains an entry. The view showing the world that goes moves to the other one.
    CW* second = NewWorld(2);
    EXPECT_EQ(CProjection::GetCameraCount(), 6);
    ASSERT_EQ(SwitchToWorld(second, 1, 0), 1);
    DestroyWorlds(first, 0);
    EXPECT_EQ(CProjection::GetCameraCount(), 3);
    for (int32_t view = 0; view < GameViewCount; ++view)
    {
        EXPECT_EQ(GetGameView(view)->GetCurrentSlot(), 2) << view;
        EXPECT_EQ(GetGameView(view)->GetShownWorldSlot(), 2) << view;
        EXPECT_EQ(GetGameView(view)->GetEntry(0), nullptr) << view;
    }
    EXPECT_EQ(ViewRecordCamera(0), CameraOf(0, 2));

    // The only world goes: no views, no cameras, no current view.
    DestroyWorlds(second, 0);
    EXPECT_FALSE(GameViewsExist());
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), -1);
    EXPECT_EQ(CProjection::GetViewCount(), 0);
    EXPECT_EQ(CProjection::GetCameraCount(), 0);
    EXPECT_TRUE(GetCameraHolders().empty());
}

TEST_F(GameViews, SwitchingAndExchangingWorlds)
{
    CW* first = NewWorld(0);
    CW* second = NewWorld(1);
    // A world outside the enabled slots is refused.
    SetActiveWorldsMask(1);
    EXPECT_EQ(SwitchToWorld(second, 0, 0), 0);
    EXPECT_EQ(GetGameView(0)->GetCurrentSlot(), 0);
    SetActiveWorldsMask(3);

    // The side view shows the second world; exchanging it with the main view gives the main view that world with
    // the side view's camera, and the game follows the main view's world.
    ASSERT_EQ(SwitchToWorld(second, 1, 0), 1);
    const int32_t sideCamera = CameraOf(1, 1);
    ExchangeViewWorlds(1, 0);
    EXPECT_EQ(GetGameView(0)->GetCurrentSlot(), 1);
    EXPECT_EQ(CameraOf(0, 1), sideCamera);
    EXPECT_EQ(ViewRecordCamera(0), sideCamera);
    EXPECT_EQ(GetGameView(1)->GetCurrentSlot(), 0);
    EXPECT_EQ(CGame::GetCurrentWorld(), second);
    EXPECT_EQ(CProjection::GetCameraCount(), 6);

    // The shown level follows the view's camera.
    EXPECT_EQ(GetShownLevel(), 0);
    EXPECT_EQ(SetGameViewMode(0, -1), 1);
    EXPECT_EQ(GetShownLevel(), 1);
    SwitchToNextWorld();
    EXPECT_EQ(GetGameView(0)->GetCurrentSlot(), 0);
    EXPECT_EQ(CGame::GetCurrentWorld(), first);
}

TEST_F(GameViews, ALevelAskedForByTheFollowingCameraIsShownAtTheNextStep)
{
    NewWorld(0);
    const GraphicsHooks saved = GetGraphicsHooks();
    GraphicsHooks hooks = saved;
    InstallInterfaceGraphicsHooks(hooks);
    SetGraphicsHooks(hooks);
    const int32_t camera = CameraOf(0, 0);
    const int32_t cameras = CProjection::GetCameraCount();
    const CViewWorldEntry* entry = GetGameView(0)->GetEntry(0);

    // The camera asks while it follows an object: within that call the view, its entry and its camera stay.
    CCameraWorldReader reader;
    reader.ShowWorldLevel(0, true);
    reader.ShowWorldLevel(0, false);
    reader.ShowWorldLevel(1, false);
    EXPECT_EQ(GetShownLevel(), 0);
    EXPECT_EQ(GetGameView(0)->GetEntry(0), entry);
    EXPECT_EQ(CameraOf(0, 0), camera);
    EXPECT_EQ(CProjection::GetCameraCount(), cameras);

    // The next step carries out the last request of each view, once.
    StepDelayedWork();
    EXPECT_EQ(GetShownLevel(), 1);
    EXPECT_EQ(GetGameView(0)->GetEntry(0), entry);
    EXPECT_EQ(CameraOf(0, 0), camera);
    EXPECT_EQ(CProjection::GetCameraCount(), cameras);
    EXPECT_EQ(GetInterfaceState().levelRequests, (std::array<int32_t, 3>{-1, -1, -1}));
    SetGameViewMode(1, 0);
    StepDelayedWork();
    EXPECT_EQ(GetShownLevel(), 0);

    // A request outlives no view: one for a view that went away does nothing.
    reader.ShowWorldLevel(2, false);
    DestroyGameViews();
    StepDelayedWork();
    SetGraphicsHooks(saved);
}

TEST_F(GameViews, ARightClickOnASideViewWithFlag18TakesItsWorldToTheMainView)
{
    // Side views drawn (flag 7): all three cover the screen, so the click finds view 2 first.
    GetInterfaceState().flags |= (1u << 7) | InterfaceFlag::ClickSwapsWorlds;
    NewWorld(0);
    CW* second = NewWorld(1);
    ASSERT_EQ(SwitchToWorld(second, 2, 0), 1);
    const int32_t sideCamera = CameraOf(2, 1);
    CInterfaceController controller;
    SetInterfaceController(&controller);
    RouteInterfaceInput(529, InputEvent{100, 100, 0}, 0);
    SetInterfaceController(nullptr);
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), 0);
    EXPECT_EQ(GetGameView(0)->GetCurrentSlot(), 1);
    EXPECT_EQ(ViewRecordCamera(0), sideCamera);
    EXPECT_EQ(GetGameView(2)->GetCurrentSlot(), 0);
    EXPECT_EQ(CGame::GetCurrentWorld(), second);
}

TEST_F(GameViews, ASavedViewOfAWorldThatIsGoneStaysWhereItIs)
{
    NewWorld(0);
    NewWorld(2);
    // Views 1 and 2 were saved showing slots 2 and 1; the level has no world in slot 1 now.
    std::vector<uint8_t> bytes;
    for (uint32_t word : {1u, 1u, 0u, 0u, 2u, 1u})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    bytes.resize(bytes.size() + 14 * 4, 0);
    int32_t size = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), block);
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        ASSERT_EQ(LoadInterfaceBlock(archive, 0, 0), 1);
    }
    delete[] block;
    EXPECT_EQ(GetGameView(0)->GetCurrentSlot(), 0);
    EXPECT_EQ(GetGameView(1)->GetCurrentSlot(), 2);
    EXPECT_EQ(GetGameView(2)->GetCurrentSlot(), 0);
}

TEST_F(GameViews, ModeChangesMakeAndDropTheViews)
{
    NewWorld(1);
    // A game: new views over the worlds there are, cameras on, the in-game set.
    SetInterfaceMode(1, 1, 0);
    ASSERT_TRUE(GameViewsExist());
    EXPECT_EQ(GetGameView(0)->GetCurrentSlot(), 1);
    EXPECT_EQ(CProjection::GetCameraCount(), 3);
    EXPECT_TRUE(CProjection::AreCamerasActive());
    EXPECT_EQ(std::string(GetInterfaceSetName()), "InterfaceINGAME");
    // The next game's views replace them: no camera of the old ones is left behind.
    SetInterfaceMode(1, 1, 0);
    EXPECT_EQ(CProjection::GetCameraCount(), 3);
    EXPECT_EQ(GetCameraHolders().size(), 3u);

    // The front end: views and cameras gone, cameras off, the main menu's set.
    SetInterfaceMode(4, 1, 0);
    EXPECT_FALSE(GameViewsExist());
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), -1);
    EXPECT_EQ(CProjection::GetCameraCount(), 0);
    EXPECT_FALSE(CProjection::AreCamerasActive());
    EXPECT_EQ(std::string(GetInterfaceSetName()), "InterfaceMAINMENU");
    EXPECT_EQ(g_viewTestQuits, 0);

    // A quit asked for during the game ends the program on the way back.
    SetInterfaceMode(1, 1, 0);
    GetInterfaceState().flags |= InterfaceFlag::QuitRequested;
    SetInterfaceMode(4, 1, 0);
    EXPECT_EQ(g_viewTestQuits, 1);
    EXPECT_EQ(GetInterfaceState().mode, 4);
    EXPECT_FALSE(GameViewsExist());
}

TEST_F(GameViews, TheInterfaceObjectStartsAndShutsTheInterface)
{
    // Made before any game: nothing, no cameras; started for a lobby game, the front end opens on the lobby.
    CProjection::AddCamera();
    InterfaceLifecycleHooks hooks;
    hooks.startedForLobbyGame = []
    {
        return true;
    };
    SetInterfaceLifecycleHooks(hooks);
    {
        CGameInterface gameInterface;
        EXPECT_EQ(GetInterfaceState().mode, InterfaceMode::Nothing);
        EXPECT_EQ(GetInterfaceState().pendingMenuScreen, 0x1FF0Fu);
        EXPECT_EQ(CProjection::GetCameraCount(), 0);
        EXPECT_FALSE(CProjection::AreCamerasActive());
    }
    SetInterfaceLifecycleHooks({});
    // Made while a game runs (the start-up scripts started it): the game keeps its views; the object's end drops
    // them.
    NewWorld(0);
    SetInterfaceMode(1, 1, 0);
    {
        CGameInterface gameInterface;
        EXPECT_EQ(GetInterfaceState().mode, 1);
        EXPECT_TRUE(GameViewsExist());
        EXPECT_EQ(CProjection::GetCurrentViewIndex(), 0);
    }
    EXPECT_FALSE(GameViewsExist());
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), -1);
    EXPECT_EQ(CProjection::GetCameraCount(), 0);
}

// The next-world action goes round the slots that hold a world, passing over slots that may not be shown, and stays
// put (without looping) when no other world may be shown.
TEST_F(GameViews, TheNextWorldGoesRoundTheShownSlotsAndStopsAfterOneTurn)
{
    NewWorld(0);
    NewWorld(1, 64);
    NewWorld(2, 128);
    struct Case
    {
        uint32_t mask;
        std::vector<int32_t> slots; // the main view's slot after each step, from slot 0
    };
    const Case cases[] = {
        {0b101, {2, 0, 2}},
        {0b111, {1, 2, 0}},
        {0b001, {0, 0}},
        {0b000, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        SetActiveWorldsMask(0xF);
        ASSERT_EQ(SwitchToWorld(CGame::GetWorld(0), 0, 0), 1);
        SetActiveWorldsMask(c.mask);
        for (const int32_t slot : c.slots)
        {
            SwitchToNextWorld();
            EXPECT_EQ(GetGameView(0)->GetShownWorldSlot(), slot);
        }
    }
}

// The Tunnels button turns the current view between surface and tunnels only where the world has tunnels (or in the
// editor); elsewhere the view stays on the surface.
TEST_F(GameViews, AViewOnAWorldWithoutTunnelsStaysOnTheSurface)
{
    CW* world = NewWorld(0);
    world->m_bHasTunnels = 0;
    ToggleTunnelsView();
    EXPECT_EQ(GetShownLevel(), 0);
    world->m_bHasTunnels = 1;
    ToggleTunnelsView();
    EXPECT_EQ(GetShownLevel(), 1);
    // Back to the surface is always allowed.
    world->m_bHasTunnels = 0;
    ToggleTunnelsView();
    EXPECT_EQ(GetShownLevel(), 0);
}

// A pausing dialog suspends the views once: a second suspension changes nothing; the resume draws the main view (and
// the side views only with their flag) and re-selects the view that was current before.
TEST_F(GameViews, SuspendingTheCamerasRemembersTheCurrentViewOnce)
{
    NewWorld(0);
    GetInterfaceState().flags |= 1u << 7;
    LayoutGameViews();
    for (int32_t view = 0; view < GameViewCount; ++view)
        GetGameView(view)->SetActive(1);
    CProjection::SelectView(1);
    SuspendGameCameras(1);
    EXPECT_EQ(GetInterfaceState().flags & InterfaceFlag::CamerasSuspended, 2u << 30);
    for (int32_t view = 0; view < GameViewCount; ++view)
        EXPECT_EQ(GetGameView(view)->IsActive(), 0);
    CProjection::SelectView(2);
    SuspendGameCameras(1);
    EXPECT_EQ(GetInterfaceState().flags & InterfaceFlag::CamerasSuspended, 2u << 30);

    SuspendGameCameras(0);
    EXPECT_EQ(GetInterfaceState().flags & InterfaceFlag::CamerasSuspended, 0u);
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), 1);
    EXPECT_EQ(GetGameView(0)->IsActive(), 1);
    EXPECT_EQ(GetGameView(2)->IsActive(), 1);
    // A resume without a suspension does nothing; without the side views' flag only the main view comes back.
    SuspendGameCameras(0);
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), 1);
    GetInterfaceState().flags &= ~(1u << 7);
    SuspendGameCameras(1);
    SuspendGameCameras(0);
    EXPECT_EQ(GetGameView(0)->IsActive(), 1);
    EXPECT_EQ(GetGameView(1)->IsActive(), 0);
    EXPECT_EQ(GetGameView(2)->IsActive(), 0);
}

} // namespace
