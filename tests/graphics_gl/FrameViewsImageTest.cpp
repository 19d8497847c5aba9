// A frame of two views, each cleared to the level's fog colour at its own time of day.
#include "app/state/GameFlowValues.h"
#include "core/MathTables.h"
#include "graphics/FrameRenderer.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/InterfaceLights.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/TimeOfDay.h"
#include "tests/graphics/CameraTestObjects.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"

namespace
{

// Each test sets up its own cameras, day cycle and game state; TearDown puts these globals back,
// so a test may fail halfway without changing the next one.
class FrameViews : public gltest::GlGraphics
{
protected:
    void TearDown() override
    {
        CProjection::ReleaseObjectReference();
        ResetProjection();
        // The reader is a member of this fixture, so it is taken out before the object goes.
        TService<CCameraWorldReader>::Install(nullptr);
        CLevelEnvironment::Instance().Clear();
        DayCycleSwitch() = 0;
        ResetFrameState();
        ResetGameFlowValues();
        gltest::GlGraphics::TearDown();
    }

    // Gives each view a camera of its own, all at the same place and angle, so that two views
    // differ in nothing but their rectangle and the time they are drawn at. The camera's world 0
    // is the one the test adds to the fake reader.
    int32_t AddView(const CViewRect& rect)
    {
        const int32_t camera = CProjection::AddCamera();
        const int32_t view = CProjection::AddView();
        CProjection::SetViewRect(view, rect, camera);
        CProjection::SetViewActive(view, 1);
        CCamera* c = CProjection::GetCamera(camera);
        c->world = 0;
        c->SetView(100.0f, 100.0f, 20.0f, 0.5f, 0.6f, 1);
        return view;
    }

    FakeCameraWorld world;
};

// Packs a colour as the pixels are read back, red in the lowest byte and the top byte 0. Fractions
// are cut off: 0.9, 0.5, 0.2 give 229, 127 and 51, which is 0x337FE5.
uint32_t Word(float r, float g, float b)
{
    const auto byte = [](float v)
    {
        return static_cast<uint32_t>(v * 255.0f);
    };
    return byte(r) | byte(g) << 8 | byte(b) << 16;
}

TEST_F(FrameViews, EachViewClearedToItsFog)
{
    InitMathTables();
    ResetProjection();
    TService<CCameraWorldReader>::Install(&world);
    world.AddWorld(0, 0, 0, 256, 256, 0);
    CProjection::SetGameState(1);
    ResetGameFlowValues();
    g_nGameState = GameStateSingle;
    LoadLights(nullptr);

    // Evening until time 100, night from 101 on.
    EnvTable<4>& fog = CLevelEnvironment::Instance().fogColors;
    // Each row is a time followed by red, green and blue. Both rows of a pair hold the same
    // colour, so the colour is flat from 0 to 100 and from 101 to 255, and the whole change falls
    // between 100 and 101.
    fog.rows.SetSize(4);
    fog.rows[0] = {0.0f, 0.9f, 0.5f, 0.2f};
    fog.rows[1] = {100.0f, 0.9f, 0.5f, 0.2f};
    fog.rows[2] = {101.0f, 0.1f, 0.2f, 0.6f};
    fog.rows[3] = {255.0f, 0.1f, 0.2f, 0.6f};
    // The day runs with the views drawn: the clear colour is taken at the 1008th, the right view at the 1011th.
    DayCycleSwitch() = 1;
    Frame().renderPass = 1008;

    AddView({0, 0, 320, 480});
    const int32_t right = AddView({320, 0, 640, 480});
    // The right view is the selected one when the frame starts, yet the left half must still get
    // its own fog.
    ASSERT_EQ(CProjection::SelectView(right), 1);
    GraphDrawFrame(0);
    const std::vector<uint32_t> pixels = ReadBack();

    // Compares red, green and blue one by one and leaves out the top byte. A difference of 2
    // either way passes, which covers a device that rounds where Word cuts off: 229 matches 227 to
    // 231.
    const auto near = [](uint32_t pixel, uint32_t expected)
    {
        for (int32_t shift = 0; shift < 24; shift += 8)
        {
            const int32_t a = static_cast<int32_t>(pixel >> shift & 0xFF);
            const int32_t b = static_cast<int32_t>(expected >> shift & 0xFF);
            if (a < b - 2 || a > b + 2)
                return false;
        }
        return true;
    };
    // Both samples lie on the middle row, x 100 inside the left view and x 500 inside the right
    // one, well away from the border at 320.
    EXPECT_TRUE(near(pixels[240 * 640 + 100], Word(0.9f, 0.5f, 0.2f))) << std::hex << pixels[240 * 640 + 100];
    EXPECT_TRUE(near(pixels[240 * 640 + 500], Word(0.1f, 0.2f, 0.6f))) << std::hex << pixels[240 * 640 + 500];
    EXPECT_TRUE(testsupport::MatchesGolden("frame-views", 640, 480, pixels));
}

} // namespace
