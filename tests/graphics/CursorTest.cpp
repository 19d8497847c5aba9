// The software cursor: which frame of a shape's 2 x 2 grid shows, where its quad goes, and the cursor pass on the
// recording device.
#include "app/state/CGame.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/FrameOverlays.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/FrameSteps.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/SelectionFrame.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "objects/CActive.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "tests/graphics/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{

TEST(CursorAnimation, FramesFollowTheLoopKindAndThePeriod)
{
    const struct
    {
        uint32_t tick;
        uint32_t period;
        uint32_t loopKind;
        int32_t frame;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 0, 0, 1},
        {3, 1, 0, 3},
        {4, 1, 0, 0},
        {5, 2, 0, 2},
        {7, 2, 0, 3},
        {8, 2, 0, 0},
        // Loop kind 1 runs there and back: 0 1 2 3 2 1.
        {3, 1, 1, 3},
        {4, 1, 1, 2},
        {5, 1, 1, 1},
        {6, 1, 1, 0},
        {13, 3, 1, 2},
        {17, 3, 1, 1},
        {18, 3, 1, 0},
        // A period of 0 counts as 1.
        {4, 0, 1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CursorAnimationFrame(c.tick, c.period, c.loopKind), c.frame)
            << "tick " << c.tick << " period " << c.period << " loop " << c.loopKind;
}

TEST(CursorQuad, TheHotSpotPlacesTheQuadAndTheFrameChoosesItsQuarter)
{
    constexpr float T = 1.0f / 64.0f;
    const struct
    {
        float x, y, width, height;
        int32_t hotX, hotY, frame;
        CursorQuad quad;
    } cases[] = {
        // The tip at the point; frame 0 the upper-left quarter, one texel in from its edges.
        {100, 50, 30, 22.5f, 0, 0, 0, {100, 50, 130, 72.5f, T, 0.5f - T, T, 0.5f - T}},
        // The middle at the point, frame 3 the lower-right quarter.
        {100, 50, 32, 32, 16, 16, 3, {84, 34, 116, 66, 0.5f + T, 1 - T, 0.5f + T, 1 - T}},
        // Frames 1 and 2: upper right and lower left. Left and top are rounded to whole pixels (100.4 - 4.6875).
        {100.4f, 50, 30, 30, 5, 0, 1, {96, 50, 126, 80, 0.5f + T, 1 - T, T, 0.5f - T}},
        {100, 50, 30, 30, 0, 0, 2, {100, 50, 130, 80, T, 0.5f - T, 0.5f + T, 1 - T}},
        // A projection counting y upwards gives a negative height: the quad hangs the other way from the point.
        {100, 50, 32, -32, 16, 16, 0, {84, 66, 116, 34, T, 0.5f - T, T, 0.5f - T}},
    };
    for (const auto& c : cases)
    {
        const CursorQuad q = CursorImageQuad(c.x, c.y, c.width, c.height, c.hotX, c.hotY, c.frame);
        const std::array<float, 8> got = {q.left, q.top, q.right, q.bottom, q.u0, q.u1, q.v0, q.v1};
        const std::array<float, 8> want = {c.quad.left, c.quad.top, c.quad.right, c.quad.bottom,
                                           c.quad.u0,   c.quad.u1,  c.quad.v0,    c.quad.v1};
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], want[i])
                << "hot spot " << c.hotX << ", " << c.hotY << " frame " << c.frame << " value " << i;
    }
}

std::vector<std::array<GraphTriangleVertex, 3>> g_triangles;
GraphDriverTable g_driver;
uint32_t g_interfaceFlags = 0;
uint32_t g_tick = 0;

uint32_t TestFlags()
{
    return g_interfaceFlags;
}
uint32_t TestTick()
{
    return g_tick;
}

// A cursor sheet of three 64 x 64 images: shape 0 a pointer (hot spot 0, 0; frames of 3 ticks, loop kind 0),
// shape 1 a mark with its hot spot in the middle that runs there and back a frame a tick, shape 2 without
// parameters.
class CursorPass : public graphicstest::RecordingGraphics
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Start(), 1);
        // The vertical scale is the negative of half the width.
        ASSERT_EQ(GraphDevice().screenScaleY, -320.0f);
        CTexture* sheet = TextureCreate(64, 64, 3, 0, nullptr, -1);
        ASSERT_NE(sheet, nullptr);
        sheet->SetDimensions(3, 1, 1, 1);
        const uint32_t params[3][4] = {{0, 0, 0, 3}, {16, 16, 1, 1}, {0, 0, 0, 0}};
        for (int32_t i = 0; i < 3; ++i)
            std::copy(std::begin(params[i]), std::end(params[i]), sheet->GetFrame(i)->m_params);
        GetFrameResources().cursor.Adopt(sheet);
        m_hooks = GetGraphicsHooks();
        GraphicsHooks hooks = m_hooks;
        hooks.interfaceFlags = &TestFlags;
        hooks.getInterfaceTick = &TestTick;
        SetGraphicsHooks(hooks);
        g_interfaceFlags = 0;
        g_tick = 0;
        g_triangles.clear();
        g_driver = GraphDriver;
        GraphDriver.GraphDrawTriangleFog = [](const GraphTriangleVertex* corners, int32_t batch)
        {
            g_triangles.push_back({corners[0], corners[1], corners[2]});
            g_driver.GraphDrawTriangleFog(corners, batch);
        };
        Frame().mouseX = 200.0f;
        Frame().mouseY = 150.0f;
    }
    void TearDown() override
    {
        GraphDriver.GraphDrawTriangleFog = g_driver.GraphDrawTriangleFog;
        SetGraphicsHooks(m_hooks);
        GetFrameResources().cursor.Clear();
        GraphTextureResetState();
        ResetFrameState();
    }

    // The drawn quad: the corners' smallest and largest x, y, u and v.
    static std::array<float, 8> DrawnQuad()
    {
        std::array<float, 8> box = {1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f};
        for (const auto& triangle : g_triangles)
        {
            for (const GraphTriangleVertex& v : triangle)
            {
                box = {std::min(box[0], v.x), std::min(box[1], v.y), std::max(box[2], v.x), std::max(box[3], v.y),
                       std::min(box[4], v.u), std::min(box[5], v.v), std::max(box[6], v.u), std::max(box[7], v.v)};
            }
        }
        return box;
    }

private:
    GraphicsHooks m_hooks;
};

TEST_F(CursorPass, DrawsTheSheetsPointerAtTheMousePointInFrontOfTheViews)
{
    // The pointer's frame for tick 7 is 7 / 3 = 2, the lower-left quarter.
    g_tick = 7;
    GraphDrawCursor(nullptr);
    ASSERT_EQ(g_triangles.size(), 2u);
    for (const auto& triangle : g_triangles)
    {
        for (const GraphTriangleVertex& v : triangle)
        {
            EXPECT_FLOAT_EQ(v.z, 0.0005f);
            EXPECT_FLOAT_EQ(v.fog, 255.0f);
            EXPECT_FLOAT_EQ(v.r, GraphDevice().colorUnit);
        }
    }
    // Half the width and the vertical scale, each times 0.09375: 30 x 30 pixels from the tip.
    const std::array<float, 8> want = {200,          150, 230, 180, 1 / 64.0f, 0.5f + 1 / 64.0f, 0.5f - 1 / 64.0f,
                                       1 - 1 / 64.0f};
    const std::array<float, 8> got = DrawnQuad();
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_FLOAT_EQ(got[i], want[i]) << "value " << i;
    EXPECT_EQ(GraphTextureState().texture, GetFrameResources().cursor.Get());
    EXPECT_EQ(GraphTextureState().selector, 0u);
}

TEST_F(CursorPass, AShapeTakesItsOwnImageAndOneBeyondTheSheetTakesShapeZero)
{
    const struct
    {
        int32_t shape;
        uint32_t selector;
        float left;
        float top;
    } cases[] = {
        {1, 1, 185, 139}, // the middle at the point: 200 - 15, 150 - 11.25 rounded (a 30 x 22.5 quad)
        {2, 2, 200, 150},
        {3, 0, 200, 150},
        {-1, 0, 200, 150},
    };
    for (const auto& c : cases)
    {
        g_triangles.clear();
        GraphDrawCursorImage(200, 150, 30, 22.5f, c.shape);
        ASSERT_EQ(g_triangles.size(), 2u) << c.shape;
        EXPECT_EQ(GraphTextureState().selector, c.selector) << c.shape;
        EXPECT_FLOAT_EQ(DrawnQuad()[0], c.left) << c.shape;
        EXPECT_FLOAT_EQ(DrawnQuad()[1], c.top) << c.shape;
    }
}

TEST_F(CursorPass, ASheetWithMoreElementsThanShapesBoundsTheShapeByItsFrames)
{
    // Three shapes in two side colours: six elements, and shape 4 is still beyond the sheet.
    CTexture* sheet = TextureCreate(64, 64, 6, 0, nullptr, -1);
    ASSERT_NE(sheet, nullptr);
    sheet->SetDimensions(3, 2, 1, 1);
    GetFrameResources().cursor.Adopt(sheet);
    for (const int32_t shape : {4, 5})
    {
        g_triangles.clear();
        GraphDrawCursorImage(200, 150, 30, 22.5f, shape);
        ASSERT_EQ(g_triangles.size(), 2u) << shape;
        EXPECT_EQ(GraphTextureState().selector, 0u) << shape;
    }
}

TEST_F(CursorPass, NoCursorWithoutAMousePointASheetOrWhenTheInterfaceHidesIt)
{
    const struct
    {
        const char* what;
        float mouseX;
        uint32_t flags;
        bool sheet;
    } cases[] = {
        {"no mouse", -10000.0f, 0, true},
        {"interface flag 0x4000", 200.0f, 0x4000, true},
        {"no sheet", 200.0f, 0, false},
    };
    for (const auto& c : cases)
    {
        Frame().mouseX = c.mouseX;
        g_interfaceFlags = c.flags;
        if (!c.sheet)
            GetFrameResources().cursor.Clear();
        g_triangles.clear();
        GraphDrawCursor(nullptr);
        EXPECT_TRUE(g_triangles.empty()) << c.what;
    }
}

TEST_F(CursorPass, TheMapsShapeDrawsItsBytesInTurn)
{
    // A sheet of 0x40 shapes; the interface leaves the choice to the map, which answers 0x1234.
    CTexture* sheet = TextureCreate(64, 64, 0x40, 0, nullptr, -1);
    ASSERT_NE(sheet, nullptr);
    sheet->SetDimensions(0x40, 1, 1, 1);
    GetFrameResources().cursor.Adopt(sheet);
    GraphicsHooks hooks = GetGraphicsHooks();
    hooks.getInterfaceCursor = []
    {
        return 80;
    };
    hooks.getMapCursor = [](CRefObject*, int32_t, int32_t)
    {
        return 0x1234;
    };
    SetGraphicsHooks(hooks);
    static std::vector<uint32_t> selectors;
    selectors.clear();
    GraphDriver.GraphDrawTriangleFog = [](const GraphTriangleVertex* corners, int32_t batch)
    {
        selectors.push_back(GraphTextureState().selector);
        g_driver.GraphDrawTriangleFog(corners, batch);
    };
    GraphDrawCursor(nullptr);
    EXPECT_EQ(selectors, (std::vector<uint32_t>{0x34, 0x34, 0x12, 0x12}));

    // A shape the interface asks for (below 80) is drawn as it is; the console's shape replaces any.
    hooks.getInterfaceCursor = []
    {
        return 7;
    };
    SetGraphicsHooks(hooks);
    selectors.clear();
    GraphDrawCursor(nullptr);
    EXPECT_EQ(selectors, (std::vector<uint32_t>{7, 7}));
    GetCursorOverlaySettings().shape = 9;
    selectors.clear();
    GraphDrawCursor(nullptr);
    GetCursorOverlaySettings().shape = -1;
    EXPECT_EQ(selectors, (std::vector<uint32_t>{9, 9}));
    // With the interface flag 0x4000 nothing of the cursor is drawn.
    g_interfaceFlags = 0x4000;
    selectors.clear();
    GraphDrawCursor(nullptr);
    EXPECT_TRUE(selectors.empty());
}

TEST_F(CursorPass, WhileSelectionIsOffTheFrameIsStillDrawnButNoCursor)
{
    // A human at the machine dragging a screen rectangle from (5, 6) to (20, 15) in steps of 8 pixels.
    auto* player = new CGamePlayer();
    ASSERT_EQ(player->Init(1u, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr), 1);
    AddGamePlayer(player);
    CLocalPlayer* local = CreateLocalController(player, 0);
    ASSERT_EQ(CGame::GetLocalController(), local);
    local->m_nMouseMode = CLocalPlayer::MouseScreenRect;
    local->m_ptDragStart = CShort3(20, 6, 0);
    local->m_ptDragEnd = CShort3(5, 15, 0);
    static std::vector<std::array<float, 4>> rects;
    GraphDriver.GraphDrawRect = [](float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1,
                                   uint32_t colour, float z)
    {
        rects.push_back({x0, x1, y0, y1});
        g_driver.GraphDrawRect(x0, x1, y0, y1, u0, u1, v0, v1, colour, z);
    };
    const struct
    {
        uint32_t flags;
        bool cursor;
    } cases[] = {{0, true}, {0x4000, false}};
    for (const auto& c : cases)
    {
        g_interfaceFlags = c.flags;
        rects.clear();
        g_triangles.clear();
        GraphDrawCursor(nullptr);
        EXPECT_EQ(!g_triangles.empty(), c.cursor) << c.flags;
        // The four edges of the frame, whatever the flag: the top one spans the box in pixels.
        ASSERT_EQ(rects.size(), 4u) << c.flags;
        EXPECT_EQ(rects[0][0], 40.0f) << c.flags;
        EXPECT_EQ(rects[0][1], 160.0f) << c.flags;
        EXPECT_EQ(rects[0][2], 48.0f) << c.flags;
    }
    // Outside a rectangle drag no frame is drawn.
    local->m_nMouseMode = CLocalPlayer::MouseNormal;
    rects.clear();
    GraphDrawCursor(nullptr);
    EXPECT_TRUE(rects.empty());
    GraphDriver.GraphDrawRect = g_driver.GraphDrawRect;
    CGame::CloseGame();
}

TEST_F(CursorPass, TheFrameGathersThroughTheShownCameraWhateverMatricesWereLeftBehind)
{
    // Two cameras, each looking down at a unit from 10 cells away: view 0 at (10, 10), view 1 at (50, 50). The
    // point a camera looks at lies in the middle of the screen.
    const float targets[2] = {10.0f, 50.0f};
    CProjection::SetGameState(1);
    for (int32_t i = 0; i < 2; ++i)
    {
        const int32_t camera = CProjection::AddCamera();
        const int32_t view = CProjection::AddView();
        CProjection::SetViewRect(view, {0, 0, 640, 480}, camera);
        CProjection::SetViewActive(view, 1);
        CCamera& c = *CProjection::GetCamera(camera);
        c.x = targets[i];
        c.y = targets[i];
        c.height = 0.0f;
        c.distance = 10.0f;
        c.cosYaw = c.cosYaw2 = 1.0f;
        c.sinYaw = c.negSinYaw = 0.0f;
        c.sinPitch = 0.5f;
        c.cosPitch = c.cosPitch2 = 0.8660254f;
    }
    CActive* units[2] = {new CActive(), new CActive()};
    StaticDrawList().SetSize(0, -1, 0);
    for (int32_t i = 0; i < 2; ++i)
    {
        const auto at = static_cast<int16_t>(targets[i] * 256.0f);
        units[i]->SetPositionRaw(CShort3(at, at, 0));
        StaticDrawList().Add(units[i]);
    }
    auto* player = new CGamePlayer();
    ASSERT_EQ(player->Init(1u, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr), 1);
    AddGamePlayer(player);
    CLocalPlayer* local = CreateLocalController(player, 0);
    // A box of 160 x 160 pixels around the middle of the screen.
    local->m_nMouseMode = CLocalPlayer::MouseScreenRect;
    local->m_ptDragStart = CShort3(30, 20, 0);
    local->m_ptDragEnd = CShort3(50, 40, 0);
    const struct
    {
        int32_t shown;
        float leftScale;
    } cases[] = {{0, 1.0f}, {1, 1.0f}, {0, 0.25f}};
    for (const auto& c : cases)
    {
        // The other view was drawn last (a model view leaves its matrices so), then the shown one is selected
        // again without them.
        CProjection::SelectView(1 - c.shown);
        SetWholeScreen();
        CProjection::SelectView(c.shown);
        CProjection::GetCurrentCamera().projScale = c.leftScale;
        GraphDrawSelectionFrame();
        EXPECT_EQ(GetObjectsInSelectionFrame(), std::vector<CGeneric*>{units[c.shown]}) << c.shown;
        EXPECT_EQ(CProjection::GetCurrentCamera().projScale, 1.0f) << c.shown;
    }
    ReleaseSelectionFrameObjects();
    StaticDrawList().SetSize(0, -1, 0);
    for (CActive* unit : units)
        unit->Release();
    CGame::CloseGame();
    ResetProjection();
}

TEST_F(CursorPass, TheMagnifierGrabsAtThePointInsideTheScreen)
{
    static std::vector<std::array<float, 4>> rects;
    rects.clear();
    GraphDriver.GraphDrawRect = [](float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1,
                                   uint32_t colour, float z)
    {
        rects.push_back({x0, x1, y0, y1});
        g_driver.GraphDrawRect(x0, x1, y0, y1, u0, u1, v0, v1, colour, z);
    };
    MagnifierGrab grabs[2];
    EXPECT_EQ(GraphDrawMagnifier(0, 100.0f, 100.0f, grabs), 0);
    EXPECT_TRUE(rects.empty());
    const struct
    {
        int32_t factor;
        float x, y;
        int32_t grabX, grabY;
        float side;
    } cases[] = {
        {1, 100.0f, 50.0f, 100, 50, 32.0f},
        // At the bottom-right corner the grab stays inside the 640 x 480 screen, the second one row lower.
        {2, 639.0f, 479.0f, 608, 447, 64.0f},
        {3, -20.0f, -5.0f, 0, 0, 96.0f},
        // Factors above 4 enlarge 4 times.
        {9, 10.0f, 10.0f, 10, 10, 128.0f},
    };
    for (const auto& c : cases)
    {
        rects.clear();
        EXPECT_EQ(GraphDrawMagnifier(c.factor, c.x, c.y, grabs), 2) << c.factor;
        EXPECT_EQ(grabs[0].x, c.grabX) << c.factor;
        EXPECT_EQ(grabs[0].y, c.grabY) << c.factor;
        EXPECT_EQ(grabs[1].x, c.grabX) << c.factor;
        EXPECT_EQ(grabs[1].y, c.grabY + 1) << c.factor;
        ASSERT_EQ(rects.size(), 2u) << c.factor;
        EXPECT_EQ(rects[0], (std::array<float, 4>{200.0f, 200.0f + c.side, 100.0f, 100.0f + c.side})) << c.factor;
        EXPECT_EQ(rects[1], (std::array<float, 4>{400.0f, 400.0f + c.side, 100.0f, 100.0f + c.side})) << c.factor;
    }
    GraphDriver.GraphDrawRect = g_driver.GraphDrawRect;
}

TEST(CursorFrames, OneShotAndPairAnimations)
{
    const struct
    {
        uint32_t age, period, loopKind;
        int32_t oneShot;
    } shots[] = {
        {0, 1, 0, 0}, {3, 1, 0, 3}, {4, 1, 0, -1}, {7, 2, 0, 3},  {8, 2, 0, -1},
        {3, 1, 1, 3}, {5, 1, 1, 1}, {6, 1, 1, 0},  {7, 1, 1, -1}, {0, 0, 1, 0},
    };
    for (const auto& c : shots)
        EXPECT_EQ(CursorOneShotFrame(c.age, c.period, c.loopKind), c.oneShot) << c.age << " " << c.loopKind;
    const struct
    {
        uint32_t tick, period, loopKind;
        int32_t frame;
    } pairs[] = {{0, 1, 0, 0}, {2, 1, 0, 2}, {3, 1, 0, 0}, {3, 1, 1, 1}, {6, 2, 1, 1}, {4, 1, 1, 0}};
    for (const auto& c : pairs)
        EXPECT_EQ(CursorPairFrame(c.tick, c.period, c.loopKind), c.frame) << c.tick << " " << c.loopKind;
}

TEST(SelectionFrame, GathersThePointsInsideByMode)
{
    // Distinct addresses stand for the objects.
    int markers[5] = {};
    const auto object = [&markers](int i)
    {
        return reinterpret_cast<CGeneric*>(&markers[i]);
    };
    const std::vector<SelectionFramePoint> points = {
        {object(0), 10.0f, 10.0f, false}, // the top-left corner: inside
        {object(1), 50.0f, 40.0f, true},  // the bottom-right corner: inside
        {object(2), 50.5f, 20.0f, false}, // just right of it
        {object(3), 30.0f, 9.9f, true},   // just above it
        {object(4), 30.0f, 25.0f, true},  // well inside
    };
    const CInt4 rect(10, 10, 50, 40);
    EXPECT_EQ(GatherSelectionFrame(points, rect, 0), (std::vector<CGeneric*>{object(0), object(1), object(4)}));
    EXPECT_EQ(GatherSelectionFrame(points, rect, 1), (std::vector<CGeneric*>{object(0)}));
    EXPECT_EQ(GatherSelectionFrame(points, rect, 2), (std::vector<CGeneric*>{object(1), object(4)}));
    EXPECT_TRUE(GatherSelectionFrame(points, CInt4(60, 60, 70, 70), 0).empty());
    // The edges are half the width / 400 thick, rounded up.
    EXPECT_EQ(SelectionFrameThickness(640), 1);
    EXPECT_EQ(SelectionFrameThickness(800), 1);
    EXPECT_EQ(SelectionFrameThickness(1024), 2);
    EXPECT_EQ(SelectionFrameThickness(1600), 2);
    EXPECT_EQ(SelectionFrameThickness(1602), 3);
}

} // namespace
