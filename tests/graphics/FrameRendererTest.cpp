// The frame on the recording device: the order of the passes, the views, the loading screen and the draw distance.
#include "graphics/FrameRenderer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CCycleCounter.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "graphics/CDebugScreen.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/FrameTimers.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/RenderSettings.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainState.h"
#include "tests/graphics/CameraTestObjects.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "objects/CMapObject.h"
#include "script/natives/CampaignState.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Draws whole frames through GraphDrawFrame and GraphSetLoadingScreen and checks them against one
// ordered log of text lines. Wrappers around the driver's functions and an observer of the frame
// timers both append to this log, so device calls and passes can be compared in sequence. Time
// comes from a fake clock that moves only when a frame begins, which lets a test choose its frame
// length. The fixture installs all of this over global state and takes it down again; tests empty
// the log when they want to look at one frame alone.
std::vector<std::string> g_calls;
// The driver table as it was before wrapping. The wrappers pass their calls on to it, and TearDown
// puts it back.
GraphDriverTable g_original;
// Microseconds of the fake clock, and the length every begun frame takes.
uint64_t g_now = 0;
uint64_t g_frameLength = 0;

// GCC takes this attribute on a declaration but not on a definition, hence the separate line. It
// has the compiler check the arguments from the second on against the format in the first.
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // The size limits the write: a line longer than 255 characters is cut, not written past the
    // buffer.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    g_calls.emplace_back(text);
}

// Cycles of a microsecond; the reference clock counts the same microseconds.
class FrameCycles : public CCycleCounter
{
public:
    uint64_t ReadCycles() override { return g_now; }
    bool QueryReferenceFrequency(int64_t& frequency) override
    {
        // A million counts a second is the same rate as the 1000 kHz answered below, so both
        // clocks agree: 10000 added to g_now is 10 ms on either.
        frequency = 1000000;
        return true;
    }
    int64_t ReadReference() override { return static_cast<int64_t>(g_now); }
    uint32_t KnownRateKHz() override { return 1000; }
};

// Call this once between restores. A second call would save the wrappers themselves in g_original,
// and each would then call itself without end.
void RecordDriver()
{
    g_original = GraphDriver;
    GraphDriver.GraphBeginFrame = [](float r, float g, float b, float a, int32_t clear)
    {
        // The alpha value is left out of the line; the last number is the clear flag, so "Begin 0
        // 0 0 0" is a black frame begun without clearing.
        Note("Begin %g %g %g %d", r, g, b, clear);
        // Nothing else advances the clock during a frame, so a frame that begins once takes
        // exactly g_frameLength.
        g_now += g_frameLength;
        return g_original.GraphBeginFrame(r, g, b, a, clear);
    };
    GraphDriver.GraphDrawRect =
        [](float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t color, float z)
    {
        Note("Rect %g %g %g %g %08X %g", x0, x1, y0, y1, color, z);
        g_original.GraphDrawRect(x0, x1, y0, y1, u0, u1, v0, v1, color, z);
    };
    GraphDriver.GraphDrawLitRect =
        [](float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t color, float z)
    {
        Note("LitRect %g %g %g %g %08X %g", x0, x1, y0, y1, color, z);
        g_original.GraphDrawLitRect(x0, x1, y0, y1, u0, u1, v0, v1, color, z);
    };
    GraphDriver.GraphZTest = [](int32_t on)
    {
        Note("ZTest %d", on);
        g_original.GraphZTest(on);
    };
}

// Logs a timer by its name. For GraphCheckView the view's number goes in first, so "view 0" stands
// ahead of the passes drawn for it.
void ObserveTimer(const uint64_t* timer)
{
    const std::string name = GetFrameTimerName(timer);
    // The view being drawn is the current one when its terrain is checked.
    if (name == "GraphCheckView")
        Note("view %d", CProjection::GetCurrentViewIndex());
    Note("%s", name.c_str());
}

// Counts the calls of the drawGameInterface hook that SetUp installs; a test zeroes it again to
// count a single frame.
int32_t g_interfaceDraws = 0;

class FrameRenderer : public graphicstest::RecordingGraphics
{
protected:
    // The log is emptied and the wrappers and observer go in near the end, so nothing that
    // starting the device or building the world does shows up in a test's log.
    void SetUp() override
    {
        ASSERT_EQ(Start(), 1);
        // The texel calibration's test frames are tested on their own.
        GraphSetupData().calibrationPending = 0;
        InitMathTables();
        ResetProjection();
        // The reader in place before is kept so that TearDown can install it again.
        m_previousWorld = TService<CCameraWorldReader>::Install(&world);
        world.AddWorld(0, 0, 0, 256, 256, 0);
        // Flat terrain for the views to find.
        ResetCellLayersForTests();
        ASSERT_EQ(testsupport::CreateBlankWorld(m_terrainWorld, 256, 256, 0, 0), 1);
        CGame::SetCurrentWorld(&m_terrainWorld);
        TerrainState().ready = 1;
        CProjection::SetGameState(1);
        ResetGameFlowValues();
        g_nGameState = GameStateSingle;
        ResetFrameState();
        GetDrawDistance() = DrawDistanceSettings();
        CDebugScreen::Clear();
        CLevelEnvironment::Instance().Clear();
        // Loading terrain textures without vertex fog turns white fog black for the rest of the process.
        FogModeSetting() = FogWhite;
        g_now = 1000000;
        g_frameLength = 0;
        // The clock rate is global. It is zeroed here and again in TearDown, beside each change of
        // counter, so that a rate found with one counter is not used with another.
        CpuClockKHz = 0;
        SetCycleCounter(&cycles);
        g_calls.clear();
        RecordDriver();
        SetFrameTimerObserver(&ObserveTimer);
        g_interfaceDraws = 0;
        GraphicsHooks hooks;
        hooks.drawGameInterface = []
        {
            ++g_interfaceDraws;
        };
        SetGraphicsHooks(hooks);
    }
    // The world, the camera reader and the cycle counter are members of the fixture, while globals
    // point at them. They must be detached here, before the members are destroyed.
    void TearDown() override
    {
        CGame::SetCurrentWorld(nullptr);
        TerrainState().ready = 0;
        ResetCellLayersForTests();
        SetGraphicsHooks({});
        SetFrameTimerObserver(nullptr);
        GraphDriver = g_original;
        SetCycleCounter(nullptr);
        CpuClockKHz = 0;
        CProjection::ReleaseObjectReference();
        ResetProjection();
        TService<CCameraWorldReader>::Install(m_previousWorld);
        ResetFrameState();
        ResetGameFlowValues();
        GetDrawDistance() = DrawDistanceSettings();
        GetLightState() = RendererLightState();
    }

    // A view over the rectangle with a camera on world 0; answers the view.
    int32_t AddView(const CViewRect& rect, int32_t tunnel = 0)
    {
        const int32_t camera = CProjection::AddCamera();
        const int32_t view = CProjection::AddView();
        CProjection::SetViewRect(view, rect, camera);
        CProjection::SetViewActive(view, 1);
        CCamera* c = CProjection::GetCamera(camera);
        c->world = 0;
        c->tunnel = tunnel;
        // The first two numbers are the camera's x and y; the shake test measures its offsets from
        // this 100, 100.
        c->SetView(100.0f, 100.0f, 20.0f, 0.5f, 0.6f, 1);
        return view;
    }

    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& call : g_calls)
        {
            // Searching backwards from position 0 can match only at the start, so the prefix
            // "Rect" does not pick up "LitRect" lines.
            if (call.rfind(prefix, 0) == 0)
                lines.push_back(call);
        }
        return lines;
    }
    // The timers and views noted, in order.
    std::vector<std::string> Passes() const
    {
        std::vector<std::string> passes;
        for (const std::string& call : g_calls)
        {
            // Timer names beginning with "Graph" and the view lines pass; device calls such as
            // Begin, ZTest and Rect are dropped.
            if (call.rfind("Graph", 0) == 0 || call.rfind("view", 0) == 0)
                passes.push_back(call);
        }
        return passes;
    }
    std::string Row(int32_t column, int32_t row, int32_t length) const
    {
        // Returns exactly the asked length, so expected texts are padded with blanks or cut. The
        // trailing blanks also show that nothing of an earlier, longer text remains.
        return CDebugScreen::GetText(column, row, length);
    }

    FakeCameraWorld world;
    FrameCycles cycles;

    CW m_terrainWorld;

private:
    CCameraWorldReader* m_previousWorld = nullptr;
};

// The selection frame is timed inside the cursor pass.
const std::vector<std::string> AfterViews = {"GraphDrawInterface", "GraphDrawCursor",  "GraphSelectScreen",
                                             "GraphDrawInterface", "GraphDrawDisplay", "GraphEnd"};

// One camera is drawn above ground and then in tunnel 1. Underground the shadow pass right after
// the terrain is missing, and the list ends with GraphDrawTunnels2 in place of rain and snow.
// Repeated names are separate passes, so their number matters as much as their order.
TEST_F(FrameRenderer, PassesOfOneViewInTheirOrder)
{
    const std::vector<std::string> surface = {"GraphStartToEnd",
                                              "view 0",
                                              "GraphCheckView",
                                              "GraphCollectObjects",
                                              "GraphDrawTerrain",
                                              "GraphDrawShadows",
                                              "GraphDrawDynamics",
                                              "GraphDrawStatics",
                                              "GraphPrepareWater",
                                              "GraphDrawWater",
                                              "GraphDrawDynamics",
                                              "GraphDrawShadows",
                                              "GraphDrawDynamics",
                                              "GraphDrawHeadLightBeams",
                                              "GraphDrawCollectedTriangles",
                                              "GraphDrawDynamics",
                                              "GraphDrawDynamics",
                                              "GraphDrawCollectedTriangles",
                                              "GraphDrawBoxes",
                                              "GraphDrawRain",
                                              "GraphDrawSnow"};
    const std::vector<std::string> underground = {"GraphStartToEnd",
                                                  "view 0",
                                                  "GraphCheckView",
                                                  "GraphCollectObjects",
                                                  "GraphDrawTerrain",
                                                  "GraphDrawDynamics",
                                                  "GraphDrawStatics",
                                                  "GraphPrepareWater",
                                                  "GraphDrawWater",
                                                  "GraphDrawDynamics",
                                                  "GraphDrawShadows",
                                                  "GraphDrawDynamics",
                                                  "GraphDrawHeadLightBeams",
                                                  "GraphDrawCollectedTriangles",
                                                  "GraphDrawDynamics",
                                                  "GraphDrawDynamics",
                                                  "GraphDrawCollectedTriangles",
                                                  "GraphDrawBoxes",
                                                  "GraphDrawTunnels2"};
    const int32_t view = AddView({0, 0, 640, 480});
    ASSERT_EQ(CProjection::SelectView(view), 1);
    for (const auto& [tunnel, expected] : {std::pair{0, surface}, std::pair{1, underground}})
    {
        // The projection was reset in SetUp, so the camera AddView made is number 0.
        CProjection::GetCamera(0)->tunnel = tunnel;
        g_calls.clear();
        GraphDrawFrame(0);
        std::vector<std::string> frame = expected;
        frame.insert(frame.end(), AfterViews.begin(), AfterViews.end());
        EXPECT_EQ(Passes(), frame) << "tunnel " << tunnel;
    }
}

TEST_F(FrameRenderer, TerrainToggleLeavesTheTerrainAndItsShadowsOut)
{
    const int32_t view = AddView({0, 0, 640, 480});
    ASSERT_EQ(CProjection::SelectView(view), 1);
    CProjection::GetCamera(0)->tunnel = 0;
    RenderSettings().drawTerrain = 0;
    // Last frame's decal ids name quads of a terrain store that starts again: none may be left for the shadow draw.
    ShadowDecalList().Add(7);
    g_calls.clear();
    GraphDrawFrame(0);
    // The setting is global and is put back right after the frame, so that later tests draw
    // terrain again.
    RenderSettings().drawTerrain = 1;
    EXPECT_EQ(ShadowDecalList().GetSize(), 0);
    const std::vector<std::string> passes = Passes();
    // The smaller of the two sizes keeps the end iterator inside the list when a frame logs fewer
    // than six passes; the comparison then fails instead of reading past the end.
    const std::vector<std::string> start(passes.begin(), passes.begin() + std::min<size_t>(passes.size(), 6));
    EXPECT_EQ(start, (std::vector<std::string>{"GraphStartToEnd", "view 0", "GraphCheckView", "GraphCollectObjects",
                                               "GraphDrawDynamics", "GraphDrawStatics"}));
}

TEST_F(FrameRenderer, TwoViewsTheCurrentOneLast)
{
    const int32_t left = AddView({0, 0, 320, 480});
    const int32_t right = AddView({320, 0, 640, 480});
    ASSERT_EQ(CProjection::SelectView(right), 1);
    GraphDrawFrame(0);
    EXPECT_EQ(Lines("view "), (std::vector<std::string>{"view 0", "view 1"}));
    // The first view's rectangle is kept in the depth buffer with the depth test off, the later view clears its
    // own rectangle; the current view reserves nothing.
    std::vector<std::string> sequence;
    for (const std::string& call : g_calls)
    {
        if (call.rfind("ZTest", 0) == 0 || call.rfind("Rect", 0) == 0 || call.rfind("LitRect", 0) == 0)
            sequence.push_back(call);
    }
    // Depth 0.001 is almost the nearest, so what is drawn later over the left half, 0 to 320, lies
    // behind it. Depth 0.999 makes the right half far again. The last rectangle covers one pixel
    // in the lower right corner, 639 to 640 by 479 to 480, with the depth test on.
    const std::vector<std::string> expected = {"ZTest 0", "Rect 0 320 0 480 00000000 0.001",      "ZTest 1",
                                               "ZTest 0", "LitRect 320 640 0 480 FF000000 0.999", "ZTest 1",
                                               "ZTest 1", "Rect 639 640 479 480 FFFFFFFF 0.001"};
    EXPECT_EQ(sequence, expected);
    // Drawing goes through both views, but the selection made before the frame must still hold
    // after it.
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), right);
    (void)left;
}

TEST_F(FrameRenderer, PendingCalibrationRunsBeforeTheFrame)
{
    // SetUp switches this off for the other tests. The frame clears it once the calibration has
    // run, which is why the second frame begins only once.
    GraphSetupData().calibrationPending = 1;
    GraphDrawFrame(0);
    EXPECT_EQ(GraphSetupData().calibrationPending, 0);
    // The calibration's two test frames, then the frame itself.
    EXPECT_EQ(Lines("Begin").size(), 3u);
    g_calls.clear();
    GraphDrawFrame(0);
    EXPECT_EQ(Lines("Begin").size(), 1u);
}

TEST_F(FrameRenderer, InactiveAndMissingViews)
{
    AddView({0, 0, 320, 480});
    const int32_t right = AddView({320, 0, 640, 480});
    ASSERT_EQ(CProjection::SelectView(right), 1);
    // The view stays selected but is no longer active, so only the left one is drawn.
    CProjection::SetViewActive(right, 0);
    GraphDrawFrame(0);
    EXPECT_EQ(Lines("view "), (std::vector<std::string>{"view 0"}));

    // Without a view only the interface is drawn, on black.
    ResetProjection();
    // The reset comes first and the game state after it, the same order as in SetUp.
    CProjection::SetGameState(1);
    g_calls.clear();
    g_interfaceDraws = 0;
    GraphDrawFrame(0);
    EXPECT_TRUE(Lines("view ").empty());
    EXPECT_EQ(Lines("Begin"), (std::vector<std::string>{"Begin 0 0 0 1"}));
    EXPECT_EQ(g_interfaceDraws, 1);
}

TEST_F(FrameRenderer, WhiteFogClearsWithTheFogColour)
{
    CLevelEnvironment& env = CLevelEnvironment::Instance();
    env.fogColors.rows.SetSize(1);
    // The last three numbers are red, green and blue from 0 to 1. Times 255 they give the 255,
    // 127.5 and 63.75 of the Begin line.
    env.fogColors.rows[0] = {0.0f, 1.0f, 0.5f, 0.25f};
    const int32_t left = AddView({0, 0, 320, 480});
    const int32_t right = AddView({320, 0, 640, 480});
    ASSERT_EQ(CProjection::SelectView(right), 1);
    GraphDrawFrame(0);
    EXPECT_EQ(Lines("Begin"), (std::vector<std::string>{"Begin 255 127.5 63.75 1"}));
    // Red in the low byte: the rectangles' colour order.
    EXPECT_EQ(Lines("LitRect"), (std::vector<std::string>{"LitRect 320 640 0 480 FF3F7FFF 0.999"}));
    (void)left;

    // Black fog clears black.
    env.blackFog = 1;
    g_calls.clear();
    GraphDrawFrame(0);
    EXPECT_EQ(Lines("Begin"), (std::vector<std::string>{"Begin 0 0 0 1"}));
}

TEST_F(FrameRenderer, DrawDistanceFollowsTheFrameTime)
{
    // 130 cubed is 2197000; divided by 65536 that is about 33.52, and with the 5 added about
    // 38.52.
    const float lower = 130.0f * 130.0f * 130.0f / 65536.0f + 5.0f;
    g_frameLength = 10000; // 10 ms: fast
    GraphDrawFrame(0);
    // Two frames without a measurement take the distance to its lower bound.
    EXPECT_FLOAT_EQ(GetDrawDistance().distance, lower);
    // The step is far below any possible distance, so the result is the lower bound itself. The
    // length of 24 cuts the text after the decimal point.
    EXPECT_EQ(Row(5, 10, 24), "AddDrawDistance -250000.");
    GraphDrawFrame(0);
    EXPECT_FLOAT_EQ(GetDrawDistance().distance, lower);
    // The third frame is the first to have a usable measurement, and being fast it adds one step
    // of 0.25.
    GraphDrawFrame(0);
    EXPECT_FLOAT_EQ(GetDrawDistance().distance, lower + 0.25f);
    EXPECT_EQ(Row(5, 10, 21), "AddDrawDistance +0.25");
    // Frames per second: 1000000 microseconds divided by the 10000 of a frame is 100.
    EXPECT_EQ(Row(60, 3, 25), "FT : 100.00    100.00    ");

    // This frame is as fast as the one that just added 0.25, so an unchanged distance shows the
    // lock at work.
    GetDrawDistance().lock = 1;
    GraphDrawFrame(0);
    EXPECT_FLOAT_EQ(GetDrawDistance().distance, lower + 0.25f);
    EXPECT_EQ(Row(5, 10, 29), "Lock                         ");

    // A slow frame shrinks it at once; the front end never changes it.
    GetDrawDistance().distance = 60.0f;
    // 200 ms a frame. Over the next three frames the distance ends 5 lower, from 60 to 55.
    g_frameLength = 200000;
    GraphDrawFrame(0);
    GraphDrawFrame(0);
    GraphDrawFrame(0);
    // The shortest of the last three frames is slow only from the third slow frame on.
    EXPECT_FLOAT_EQ(GetDrawDistance().distance, 55.0f);
    // The frames stay at 200 ms, so only the game state can be what keeps the distance at 60.
    g_nGameState = GameStateFrontEnd;
    GetDrawDistance().distance = 60.0f;
    GraphDrawFrame(0);
    EXPECT_FLOAT_EQ(GetDrawDistance().distance, 60.0f);
}

TEST_F(FrameRenderer, PickedCellShownInHexadecimalWithShift)
{
    TerrainPick().x = 26;
    TerrainPick().y = 11;
    GraphDrawFrame(0);
    EXPECT_EQ(Row(3, 8, 16), "X,Y=26,11       ");
    GraphicsHooks hooks;
    hooks.getKeyState = [](int32_t code) -> uint8_t
    {
        // Answers 0x80, the top bit, for this one code and 0 for the others. The same cell then
        // reads 0x1A for 26 and 0xB for 11.
        return code == 0x36 ? 0x80 : 0;
    };
    SetGraphicsHooks(hooks);
    GraphDrawFrame(0);
    EXPECT_EQ(Row(3, 8, 18), "X,Y=0x1A,0xB      ");
}

// The first call draws the game behind the loading screen; a repeated call while it is up draws
// only the screen's own frame, with no GraphStartToEnd. The 3D cursor is off in between and
// returns when the screen is taken down.
TEST_F(FrameRenderer, LoadingScreenDrawsTheGameFramesOnce)
{
    GraphSetLoadingScreen(1, nullptr, 0, 0);
    // Two game frames with the world standing, then the loading screen's frame without clearing.
    EXPECT_EQ(Lines("Begin"), (std::vector<std::string>{"Begin 0 0 0 1", "Begin 0 0 0 1", "Begin 0 0 0 0"}));
    EXPECT_EQ(GetFrameSwitches().cursor3d, 0);
    EXPECT_EQ(Frame().worldAnimating, 0);
    g_calls.clear();
    GraphSetLoadingScreen(1, nullptr, 0, 0);
    EXPECT_EQ(Lines("Begin"), (std::vector<std::string>{"Begin 0 0 0 0"}));
    EXPECT_TRUE(Lines("GraphStartToEnd").empty());
    GraphSetLoadingScreen(0, nullptr, 0, 0);
    EXPECT_EQ(GetFrameSwitches().cursor3d, 1);
    g_calls.clear();
    // With the loading screen gone a normal frame clears again, so the last number is back to 1.
    GraphDrawFrame(0);
    EXPECT_EQ(Lines("Begin"), (std::vector<std::string>{"Begin 0 0 0 1"}));
}

// In the background the frame is dropped before it does anything: no device call and no timer is
// logged, and renderPass is still 0.
TEST_F(FrameRenderer, NothingHappensInTheBackground)
{
    GraphicsHooks hooks;
    hooks.isMainWindowForeground = []
    {
        return 0;
    };
    SetGraphicsHooks(hooks);
    GraphDrawFrame(0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Frame().renderPass, 0u);
}

// The first random number moves y and the second x. At strength 2304 the offset is 128 minus the
// masked number: 128 - 41 = 87 and 128 - 35 = 93. After the move the pending request of 7 becomes
// the new strength and is itself set to 0.
TEST_F(FrameRenderer, CameraShakeUsesTheRenderersOwnNumbers)
{
    const int32_t view = AddView({0, 0, 640, 480});
    ASSERT_EQ(CProjection::SelectView(view), 1);
    CCamera& camera = *CProjection::GetCamera(0);
    camera.shakeStrength = 2304.0f;
    Frame().shakeRequest = 7;
    FrameSeedRandom(1);
    CrtSeedRandom(99);
    GraphDrawFrame(0);
    // The C runtime's rule from seed 1: 41 and 18467, masked to 41 and 35.
    EXPECT_FLOAT_EQ(camera.y, 100.0f + (128 - 41));
    EXPECT_FLOAT_EQ(camera.x, 100.0f + (128 - 35));
    EXPECT_FLOAT_EQ(camera.shakeStrength, 7.0f);
    EXPECT_EQ(Frame().shakeRequest, 0);
    // The number that follows seed 99 is taken once directly and once after a whole frame. They
    // match only if the frame drew nothing from the C runtime's generator.
    CrtSeedRandom(99);
    const int32_t first = CrtRandom();
    CrtSeedRandom(99);
    GraphDrawFrame(0);
    EXPECT_EQ(CrtRandom(), first);
}


// An explosion that shakes the camera while it is drawn.
class Blast : public CMapObject
{
public:
    Blast() : m_mesh(CMesh::KindEmitter)
    {
        SetLinked();
        SetSingleCell(1);
        m_pMesh = &m_mesh.GetInfo();
    }
    // The members are destroyed before the base class destructor runs, so the pointer into m_mesh
    // must be gone by then.
    ~Blast() override { m_pMesh = nullptr; }
    uint32_t GetClassId() const override { return 0x411; }
    int32_t GetShakeStrength() override { return 6; }
    // Takes cells and puts the object at the middle of one: cell 100 becomes 100 * 256 + 128 =
    // 25728. Cells up to 255 fit into 16 bits.
    void At(int32_t x, int32_t y) { m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), 0); }

private:
    CMesh m_mesh;
};

// The strength of 6 is only requested while the object is drawn. The camera takes it over in the
// following frame, so the first frame still shows 0.
TEST_F(FrameRenderer, AnExplosionDrawnInOneFrameShakesTheCameraInTheNext)
{
    const int32_t view = AddView({0, 0, 640, 480});
    ASSERT_EQ(CProjection::SelectView(view), 1);
    CCamera& camera = *CProjection::GetCamera(0);
    RenderSettings().showAllObjects = 1;
    Blast blast;
    blast.At(100, 100);
    m_terrainWorld.AddObjectToGrid(&blast);
    GraphDrawFrame(0);
    EXPECT_FLOAT_EQ(camera.shakeStrength, 0.0f);
    EXPECT_EQ(Frame().shakeRequest, 6);
    // Without this the second frame would draw the blast again and raise a new request, and the
    // last check would not find 0. It also takes the local object out of the grid before it is
    // destroyed.
    m_terrainWorld.RemoveObjectFromGrid(&blast);
    GraphDrawFrame(0);
    EXPECT_FLOAT_EQ(camera.shakeStrength, 6.0f);
    EXPECT_EQ(Frame().shakeRequest, 0);
    RenderSettings().showAllObjects = 0;
}

// Missions a campaign queued for loading: the frame draws the interface over black and no game view until the
// interface step has loaded them.
TEST_F(FrameRenderer, NoGameViewIsDrawnWhileCampaignMissionsWaitToLoad)
{
    const int32_t view = AddView({0, 0, 640, 480});
    ASSERT_EQ(CProjection::SelectView(view), 1);
    GetCampaignState().pendingLoads.Add(CCampaignMissionLoad{0, 0});
    g_interfaceDraws = 0;
    GraphDrawFrame(0);
    EXPECT_TRUE(Lines("view ").empty());
    EXPECT_EQ(g_interfaceDraws, 1);
    // The hook here only counts its calls and loads nothing, so the test empties the queue itself.
    // The list is global and must not stay filled for later tests.
    GetCampaignState().pendingLoads.SetSize(0);
    g_calls.clear();
    GraphDrawFrame(0);
    EXPECT_EQ(Lines("view "), (std::vector<std::string>{"view 0"}));
}

} // namespace
