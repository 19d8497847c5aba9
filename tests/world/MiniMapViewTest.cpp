#include "app/state/CGame.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "tests/support/FakeRenderHooks.h"
#include "tests/support/FakeTextures.h"
#include "world/CMiniMapView.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// A sign texture of `count` pictures of 64 x 64 (four 32 x 32 phases each) with a hot spot in the middle.
CTexture* SignPictures(int32_t count, uint32_t animationWord, uint32_t stepsPerPhase)
{
    auto* texture = new CTexture;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* frame = new CTextureFrame;
        frame->m_width = 64;
        frame->m_height = 64;
        frame->m_params[0] = 32;
        frame->m_params[1] = 32;
        frame->m_params[2] = animationWord;
        frame->m_params[3] = stepsPerPhase;
        texture->AddFrame(frame);
    }
    return texture;
}

// A 256 x 256 world at (0, 0) with a border of 16 under a view of 272 pixels: its inner square of 192 fits the 240
// cells within the border at scale 0.8.
class MiniMapViewTest : public ::testing::Test
{
protected:
    MiniMapViewTest()
    {
        ResetCellLayersForTests();
        world.m_rect = CInt4(0, 0, 256, 256);
        MiniMapSetWorld(&world);
        view.Create(CInt4(0, 0, 272, 272));
    }
    ~MiniMapViewTest() override
    {
        MiniMapRelease();
        ResetCellLayersForTests();
    }

    testsupport::FakeTextures textures;
    testsupport::FakeRenderHooks render;
    CW world;
    CMiniMapView view;
};

TEST_F(MiniMapViewTest, TheInnerSquareIsTheControlSideOverTheRootOfTwoCentred)
{
    struct Case
    {
        CInt4 rect;
        CInt4 control;
        CInt4 image;
    };
    for (const Case& c : {Case{CInt4(0, 0, 200, 200), CInt4(0, 0, 200, 200), CInt4(30, 30, 171, 171)},
                          Case{CInt4(10, 20, 210, 200), CInt4(10, 20, 190, 200), CInt4(37, 47, 164, 174)}})
    {
        CMiniMapView other;
        EXPECT_EQ(other.Create(c.rect), 1);
        EXPECT_EQ(other.GetRect(), c.control);
        EXPECT_EQ(other.GetImageRect(), c.image);
        EXPECT_EQ(MiniMapGetView(), &other);
    }
    EXPECT_EQ(MiniMapGetView(), nullptr);
    EXPECT_FLOAT_EQ(view.GetFitScale(world), 0.8f);
}

TEST_F(MiniMapViewTest, ZoomStepsByWholeScalesBetweenTheFitScaleAndFour)
{
    struct Case
    {
        int32_t steps; // 1 in, -1 out, else MiniMapZoom (steps - 100)
        float from;
        float to;
    };
    for (const Case& c : {Case{1, 1.7f, 2.0f}, Case{1, 3.2f, 4.0f}, Case{1, 4.0f, 4.0f}, Case{1, 0.5f, 1.0f},
                          Case{-1, 2.5f, 1.0f}, Case{-1, 0.9f, 0.8f}, Case{-1, 0.8f, 0.8f}, Case{101, 3.0f, 1.0f},
                          Case{102, 3.0f, 2.0f}, Case{110, 1.0f, 4.0f}, Case{100, 3.0f, 0.8f}})
    {
        world.m_fMiniMapScale = c.from;
        if (c.steps == 1)
            world.ZoomInMiniMap();
        else if (c.steps == -1)
            world.ZoomOutMiniMap();
        else
            world.ZoomMiniMap(c.steps - 100);
        EXPECT_FLOAT_EQ(world.m_fMiniMapScale, c.to) << c.steps << " from " << c.from;
    }
    // Another world than the minimap's is not zoomed.
    CW other;
    other.m_fMiniMapScale = 1.0f;
    other.ZoomInMiniMap();
    EXPECT_FLOAT_EQ(other.m_fMiniMapScale, 1.0f);
}

TEST_F(MiniMapViewTest, TheViewKeepsItsCentreInsideAndNarrowsASmallRegion)
{
    // At scale 2 the 192-pixel square shows 96 cells: the centre stays 48 cells inside the region less its border.
    int32_t cx = 3;
    int32_t cy = 250;
    view.SetView(MiniMapGetImage(), world, 2.0f, cx, cy, -1, -1);
    EXPECT_EQ(cx, 8 + 48);
    EXPECT_EQ(cy, 248 - 48);
    EXPECT_EQ(view.GetSourceRect(), CInt4(8, 152, 104, 248));
    // Moving by screen pixels moves by cells.
    view.SetView(MiniMapGetImage(), world, 2.0f, cx, cy, 40, -20);
    EXPECT_EQ(cx, 76);
    EXPECT_EQ(cy, 190);

    // A 64-cell world at scale 2 is 96 pixels wide: drawn narrowed and centred in the square, not stretched.
    CW small;
    small.m_rect = CInt4(0, 0, 64, 64);
    MiniMapSetWorld(&small);
    cx = 32;
    cy = 32;
    view.SetView(MiniMapGetImage(), small, 2.0f, cx, cy, -1, -1);
    EXPECT_EQ(view.GetSourceRect(), CInt4(8, 8, 56, 56));
    const CMiniMapView::SQuad& quad = view.GetQuad();
    const float side = std::hypot(quad.x[1] - quad.x[0], quad.y[1] - quad.y[0]);
    EXPECT_NEAR(side, 96.0f, 0.01f);
    EXPECT_NEAR((quad.x[0] + quad.x[3]) / 2.0f, 136.0f, 0.01f);
    EXPECT_FLOAT_EQ(quad.u[0], 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(quad.v[3], 56.0f / 64.0f);
    // Turned by 45 degrees: opposite corners lie on one axis through the centre.
    EXPECT_NEAR(quad.y[0], quad.y[3], 0.01f);
    MiniMapForgetWorld(&small);
}

TEST_F(MiniMapViewTest, ScreenToCellUndoesCellToScreen)
{
    for (float scale : {1.5f, 2.0f, 3.0f, 4.0f})
    {
        world.m_fMiniMapScale = scale;
        int32_t cx = 120;
        int32_t cy = 131;
        view.SetView(MiniMapGetImage(), world, scale, cx, cy, -1, -1);
        int32_t checked = 0;
        for (int32_t y = cy - 30; y <= cy + 30; ++y)
        {
            for (int32_t x = cx - 30; x <= cx + 30; ++x)
            {
                int32_t sx = 0;
                int32_t sy = 0;
                int32_t bx = 0;
                int32_t by = 0;
                if (view.CellToScreen(world, x, y, sx, sy) == 0)
                    continue;
                ++checked;
                EXPECT_EQ(view.ScreenToCell(world, sx, sy, bx, by), 1);
                ASSERT_EQ(bx, x) << scale << " " << x << ", " << y;
                ASSERT_EQ(by, y) << scale << " " << x << ", " << y;
            }
        }
        EXPECT_GT(checked, 400) << scale;
    }
    // Outside the shown span: (0, 0) and 0.
    int32_t sx = 5;
    int32_t sy = 5;
    EXPECT_EQ(view.CellToScreen(world, 0, 0, sx, sy), 0);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
}

TEST_F(MiniMapViewTest, SignsAnimateInPingPongOrInTurn)
{
    struct Case
    {
        uint32_t animationWord;
        std::vector<int32_t> phases;
    };
    for (const Case& c :
         {Case{1, {0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 1, 1, 0, 0, 1}}, Case{0x100, {0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1}}})
    {
        view.SetSignTexture(SignPictures(1, c.animationWord, 2));
        SMiniMapSign sign;
        std::vector<int32_t> shown;
        for (size_t i = 0; i < c.phases.size(); ++i)
        {
            view.AnimateSign(sign);
            shown.push_back(sign.window.phase);
        }
        EXPECT_EQ(shown, c.phases) << c.animationWord;
    }
}

TEST_F(MiniMapViewTest, SignsFollowTheWorldsMapSigns)
{
    view.SetSignTexture(SignPictures(3, 1, 1));
    world.m_fMiniMapScale = 2.0f;
    int32_t cx = 128;
    int32_t cy = 128;
    view.SetView(MiniMapGetImage(), world, 2.0f, cx, cy, -1, -1);
    const int32_t a = world.AddMapSign(130, 128, 0, 2, -1, 0);
    const int32_t b = world.AddMapSign(120, 120, 0, 9, -1, 0);
    world.AddMapSign(128, 128, 1, 0, -1, 0); // the tunnel level is not shown
    const int32_t far = world.AddMapSign(10, 10, 0, 1, -1, 0);
    view.UpdateSigns(world, 1);
    const std::vector<SMiniMapSign>& signs = view.GetSigns();
    ASSERT_EQ(signs.size(), 3u);
    EXPECT_EQ(signs[0].id, a);
    EXPECT_EQ(signs[1].id, b);
    EXPECT_EQ(signs[2].id, far);
    EXPECT_EQ(signs[0].picture, 2);
    // A picture index beyond the pictures shows picture 0.
    EXPECT_EQ(signs[1].picture, 0);
    // Placed at its screen point, 16 x 16, anchored by the hot spot; the far one is outside the span.
    int32_t sx = 0;
    int32_t sy = 0;
    ASSERT_EQ(view.CellToScreen(world, 130, 128, sx, sy), 1);
    EXPECT_EQ(signs[0].window.rect, CInt4(sx - 16, sy - 16, sx, sy));
    EXPECT_EQ(signs[0].window.visible, 1);
    EXPECT_FALSE(signs[2].window.exists);
    // Animated once for the frame.
    EXPECT_EQ(signs[0].window.counter, 1u);
    view.UpdateSigns(world, 1);
    EXPECT_EQ(signs[0].window.counter, 1u);

    world.MoveMapSign(a, 131, 128, 0);
    world.RemoveMapSignById(b);
    view.UpdateSigns(world, 2);
    ASSERT_EQ(view.GetSigns().size(), 2u);
    EXPECT_EQ(view.GetSigns()[0].x, 131);
    EXPECT_EQ(view.GetSigns()[1].id, far);
}

TEST_F(MiniMapViewTest, CentringFollowsTheCameraOfTheMinimapsWorld)
{
    // The camera's world must be in the game's world table; without it the world's own centre is used.
    world.m_fMiniMapScale = 2.0f;
    world.m_nCenterX = 100;
    world.m_nCenterY = 110;
    CCameraView camera;
    camera.world = 0;
    camera.x = 140.7f;
    camera.y = 90.2f;
    render.SetCamera(0, camera);
    MiniMapCentreView(-1, -1);
    EXPECT_EQ(view.GetCenterX(), 100);
    EXPECT_EQ(view.GetCenterY(), 110);
    EXPECT_EQ(MiniMapFollowCamera(5), 0);
    EXPECT_EQ(view.GetCenterX(), 100);
}

} // namespace
