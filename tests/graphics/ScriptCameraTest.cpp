// The scripts' camera natives on the real cameras: a move arrives after its ticks and turns the way it is told, a
// move without steps places the camera at once, and a stored camera comes back.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CInt4.h"
#include "graphics/camera/CViewStateHooks.h"
#include "script/natives/CameraNatives.h"
#include "tests/graphics/CameraFixture.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scriptcameratest
{
namespace
{

constexpr float UnitRadians = 3.14159265f / 128.0f;

// Every view takes every world.
class AnyWorldViews : public CInterfaceService
{
public:
    bool SwitchViewToWorld(CW*, int32_t, int32_t) override { return true; }
};

class ScriptCamera : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_game.Init();
        auto* shown = new CW;
        shown->m_rect = CInt4(0, 0, 128, 128);
        ASSERT_EQ(AddWorld(shown, 0), 1);
        world.AddWorld(0, 0, 0, 128, 128, 0);
        m_previousRender = TService<CRenderHooks>::Install(&m_render);
        m_previousInterface = TService<CInterfaceService>::Install(&m_views);
        CCamera& c = CameraInView();
        c.world = 0;
        c.SetView(40.0f, 40.0f, 10.0f, 10.0f * UnitRadians, 0.5f, 1);
        camera = &c;
    }
    void TearDown() override
    {
        TService<CInterfaceService>::Install(m_previousInterface);
        TService<CRenderHooks>::Install(m_previousRender);
        CGame::CloseGame();
        ResetGameFlowValues();
        CameraFixture::TearDown();
    }

    CCamera* camera = nullptr;

private:
    CGame m_game;
    CViewStateHooks m_render;
    AnyWorldViews m_views;
    CRenderHooks* m_previousRender = nullptr;
    CInterfaceService* m_previousInterface = nullptr;
};

TEST_F(ScriptCamera, AMoveArrivesAfterItsTicksTurningDownwardsThroughZero)
{
    // From alpha 10 to 250 with direction 0: down through 0, 16 units in all.
    cameranatives::MoveViewCamera(60, 50, 20, 250, -1, 0, 0, 40, 0, -1);
    CProjection::TickCameras();
    EXPECT_LT(camera->yaw, 10.0f * UnitRadians);
    for (int32_t tick = 1; tick < 39; ++tick)
        CProjection::TickCameras();
    EXPECT_EQ(camera->transitionActive, 1);
    EXPECT_GT(camera->yaw, 250.0f * UnitRadians);
    CProjection::TickCameras();
    EXPECT_EQ(camera->transitionActive, 0);
    EXPECT_FLOAT_EQ(camera->x, 60.0f);
    EXPECT_FLOAT_EQ(camera->y, 50.0f);
    EXPECT_FLOAT_EQ(camera->distance, 20.0f);
    EXPECT_NEAR(camera->yaw, 250.0f * UnitRadians, 1e-4f);

    // Direction 1 turns upwards, the long way from 250 to 10.
    cameranatives::MoveViewCamera(-1, -1, -1, 10, -1, 0, 0, 4, 1, -1);
    CProjection::TickCameras();
    EXPECT_GT(camera->yaw, 250.0f * UnitRadians);
}

TEST_F(ScriptCamera, AMoveWithoutStepsPlacesAtOnceAndAStoredCameraComesBack)
{
    CProjection::SaveCamera(0);
    cameranatives::MoveViewCamera(60, 50, 20, 64, -1, 0, 0, 40, 1, -1);
    CProjection::TickCameras();
    // A move of no steps stops the move under way and places the camera.
    cameranatives::MoveViewCamera(70, 30, 20, 64, -1, 0, 0, 0, 1, -1);
    EXPECT_EQ(camera->transitionActive, 0);
    EXPECT_FLOAT_EQ(camera->x, 70.0f);
    EXPECT_FLOAT_EQ(camera->y, 30.0f);
    CProjection::TickCameras();
    EXPECT_FLOAT_EQ(camera->x, 70.0f);

    // Targets outside the world stay inside it.
    cameranatives::SetViewCameraPosition(200, 90 * 256, 20, 64, -1, 0, 0, -1);
    EXPECT_FLOAT_EQ(camera->x, 126.0f);
    EXPECT_FLOAT_EQ(camera->y, 90.0f);

    RenderHooks().RestoreCameraCopy(-1);
    EXPECT_FLOAT_EQ(camera->x, 40.0f);
    EXPECT_FLOAT_EQ(camera->y, 40.0f);
}

} // namespace
} // namespace scriptcameratest
