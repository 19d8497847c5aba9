/*
 * Checks the way from a camera to the screen and back: selecting a view copies its camera into the
 * current one, the viewport and camera then yield projection coefficients and matrices, and
 * points, ear volumes and cursor picks are worked out from that state. The state is shared and
 * static, so the order matters: camera, selection, viewport, then projection. Expected numbers are
 * worked out by hand for one fixed camera. The last tests read the same state through
 * CViewStateHooks, as the game logic does.
 */
#include "graphics/camera/CViewStateHooks.h"
#include "graphics/device/PendingEntries.h"
#include "tests/graphics/CameraFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

class Projection : public CameraFixture
{
protected:
    // A camera without a world at (10, 20) on the ground at height 0, 10 cells away, yaw 0, pitch 0.5, made the
    // current camera of a 640 x 480 view.
    void SelectFixedCamera()
    {
        CCamera& c = CameraInView();
        c.fixedHeight = 0.0f;
        c.perspective = 2.5f;
        c.SetView(10.0f, 20.0f, 10.0f, 0.0f, 0.5f, 1);
        // An ASSERT in a helper leaves just the helper, so a test goes on after a failure here.
        ASSERT_EQ(CProjection::SelectView(0), 1);
        CProjection::SetViewport({0, 0, 640, 480});
        // Set on the current camera, hence after the selection that fills it and before the
        // projection is computed from it.
        CProjection::GetCurrentCamera().projScale = 1.0f;
        CProjection::SetupProjection();
    }
};

TEST_F(Projection, ViewRectanglesWithoutAreaAreRefused)
{
    struct Case
    {
        CViewRect rect;
        int32_t camera;
        bool taken;
        int32_t right;
        float aspect;
        int32_t expectedCamera;
    };
    // The second rectangle is cut at the screen's right edge, 800 to 640, which leaves a width of
    // 540 and the aspect 480 / 540; its camera -1 keeps camera 2. The refused ones have no width
    // or no height and must leave all of this as it was.
    const Case cases[] = {
        {{0, 0, 640, 480}, 2, true, 640, 0.75f, 2},
        {{100, 0, 800, 480}, -1, true, 640, 480.0f / 540.0f, 2},
        {{10, 10, 10, 50}, 5, false, 640, 480.0f / 540.0f, 2},
        {{0, 5, 100, 5}, 5, false, 640, 480.0f / 540.0f, 2},
        // Starting at the right edge of the screen leaves no width either.
        {{640, 0, 700, 480}, 5, false, 640, 480.0f / 540.0f, 2},
    };
    // One view goes through all cases, so each refusal is compared with what the last accepted
    // rectangle left.
    CView view;
    for (const Case& t : cases)
    {
        EXPECT_EQ(view.SetRect(t.rect, t.camera), t.taken) << t.rect.left << "," << t.rect.right;
        EXPECT_EQ(view.rect.right, t.right);
        EXPECT_FLOAT_EQ(view.aspect, t.aspect);
        EXPECT_EQ(view.camera, t.expectedCamera);
        // Dividing by a width of zero would make the values infinite or not a number.
        EXPECT_TRUE(std::isfinite(view.centreX));
    }
    // The middle of the cut rectangle: (100 + 640) / 2 = 370.
    EXPECT_FLOAT_EQ(view.centreX, 370.0f);
    EXPECT_FLOAT_EQ(view.centreY, 240.0f);
    EXPECT_EQ(view.scale, 1.0f);
}

TEST_F(Projection, SelectingAViewCopiesItsCamera)
{
    EXPECT_EQ(CProjection::SelectView(0), 0);
    CCamera& c = CameraInView();
    c.world = 1;
    c.SetView(5.0f, 6.0f, 10.0f, 0.0f, 0.5f, 1);
    EXPECT_EQ(CProjection::SelectView(0), 1);
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), 0);
    EXPECT_EQ(CProjection::GetCurrentCamera().x, 5.0f);
    // Selecting the view also makes the camera's world, 1, the current one.
    EXPECT_EQ(world.currentWorld, 1);

    CProjection::SetViewActive(0, 0);
    EXPECT_EQ(CProjection::SelectView(0), 0);
    CProjection::SetViewActive(0, 1);
    CProjection::SetGameState(4);
    EXPECT_EQ(CProjection::SelectView(0), 0);
    // Game state 4 refuses any selection of this view, so the state has to go back before the next
    // check can succeed.
    CProjection::SetGameState(0);
    // A view whose camera index is out of range still becomes current; the current camera keeps its content.
    CProjection::SetViewCamera(0, 9);
    EXPECT_EQ(CProjection::SelectView(0), 1);
    EXPECT_EQ(CProjection::GetCurrentCamera().x, 5.0f);
    EXPECT_EQ(CProjection::GetFollowObject(), nullptr);
}

TEST_F(Projection, AFixedCameraProjectsAsComputedByHand)
{
    SelectFixedCamera();
    const ProjectionCoefficients& p = CProjection::GetCoefficients();
    // The third row gives the depth. With pitch 0.5 its factors are -sin 0.5 and -cos 0.5, and its
    // constant makes the depth 0 at the eye. The first row is 0 at the camera's x: 320 * 10 -
    // 3200.
    const float expected[3][4] = {{320.0f, 0.0f, 0.0f, -3200.0f},
                                  {0.0f, 280.82642f, -153.41617f, -5616.5284f},
                                  {0.0f, -0.47942554f, -0.87758256f, 19.588511f}};
    const float* rows[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i)
    {
        // The tolerance grows with the value, since a float cannot hold 5616.5284 as finely as
        // 0.479.
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(rows[i][j], expected[i][j], 1e-4f * std::max(1.0f, std::fabs(expected[i][j]))) << i << "," << j;
    }
    EXPECT_FLOAT_EQ(p.perspective, 2.5f);
    EXPECT_FLOAT_EQ(p.centreX, 320.0f);
    EXPECT_FLOAT_EQ(p.centreY, 240.0f);

    // x is 320 * 12 - 3200 = 640, divided by the depth 6.72529, times the perspective 2.5, plus
    // the centre 320: 557.908. y goes the same way from the second row and the centre 240.
    const ScreenPoint vertex = CProjection::ProjectScreenVertex(12.0f, 25.0f, 1.0f);
    EXPECT_NEAR(vertex.x, 557.90797f, 1e-3f);
    EXPECT_NEAR(vertex.y, 704.93013f, 1e-3f);
    EXPECT_NEAR(vertex.depth, 6.7252897f, 1e-4f);
    // The device's screen-vertex projection uses the same coefficients.
    ScreenArrays& arrays = Screen();
    arrays.vertices.SetSize(1);
    arrays.clip.SetSize(1);
    arrays.vertices[0] = {12.0f, 25.0f, 1.0f, 0.0f, 0, 0, 0.0f, 0.0f};
    GraphProjectVertices(0, 0, 0, 0, 1);
    EXPECT_NEAR(arrays.vertices[0].x, 557.90797f, 1e-3f);
    EXPECT_NEAR(arrays.vertices[0].y, 704.93013f, 1e-3f);
    arrays.vertices.SetSize(0);
    arrays.clip.SetSize(0);

    // The same point through the view-projection matrix of the world transform and the viewport.
    const ViewportTransform& viewport = CProjection::GetViewportTransform();
    EXPECT_EQ(viewport.halfWidth, 320.0f);
    EXPECT_EQ(viewport.scaleY, -240.0f);
    // With the identity as world matrix, the point goes into the view-projection unchanged.
    WorldTransform.SetWorld(MatrixIdentity());
    const Vec4 clip = WorldTransform.Transform({12.0f, 25.0f, 1.0f});
    EXPECT_NEAR(clip.x, 6.0889494f, 1e-4f);
    EXPECT_NEAR(clip.y, -15.865721f, 1e-4f);
    EXPECT_NEAR(clip.z, 6.2306610f, 1e-4f);
    EXPECT_NEAR(clip.w, 6.7252897f, 1e-4f);
    // Clip x over w is 6.08895 / 6.72529 = 0.90538, and times 320 plus 320 gives 609.72. This
    // differs from the 557.9 of the coefficients, so the two ways are not interchangeable; they
    // share the depth, which is clip w here.
    const ScreenPoint screen = WorldTransform.Project({12.0f, 25.0f, 1.0f}, viewport);
    EXPECT_NEAR(screen.x, 609.72191f, 1e-2f);
    EXPECT_NEAR(screen.y, 806.18721f, 1e-2f);
    EXPECT_NEAR(screen.depth, 0.92645243f, 1e-4f);

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    CProjection::GetEyePos(x, y, z);
    EXPECT_FLOAT_EQ(x, 10.0f);
    // The eye is 10 cells from the target at pitch 0.5: 10 * sin 0.5 = 4.794 along y and 10 * cos
    // 0.5 = 8.776 up.
    EXPECT_FLOAT_EQ(y, 20.0f + 4.7942554f);
    EXPECT_FLOAT_EQ(z, 8.7758256f);
}

TEST_F(Projection, WithoutPerspectiveTheProjectionMatrixStays)
{
    SelectFixedCamera();
    const Mat4 projection = CProjection::GetProjectionMatrix();
    const Mat4 view = CProjection::GetViewMatrix();
    CProjection::GetActiveSettings().perspective = 0.0f;
    // Half the width changes the aspect, so a projection that was rebuilt would differ from the
    // saved one.
    CProjection::SetViewport({0, 0, 320, 480});
    CProjection::GetCurrentCamera().SetView(30.0f, 20.0f, -1.0f, -1.0f, -1.0f, 1);
    CProjection::BuildMatrices();
    EXPECT_EQ(std::memcmp(&CProjection::GetProjectionMatrix(), &projection, sizeof(Mat4)), 0);
    EXPECT_NE(CProjection::GetViewMatrix().m[3][0], view.m[3][0]);
    // With it, the new aspect reaches the projection.
    CProjection::GetActiveSettings().perspective = 2.5f;
    CProjection::BuildMatrices();
    EXPECT_NE(CProjection::GetProjectionMatrix().m[0][0], projection.m[0][0]);
}

TEST_F(Projection, EarVolumesFallWithDistanceBeyondTheReference)
{
    SelectFixedCamera();
    float eyeX = 0.0f;
    float eyeY = 0.0f;
    float eyeZ = 0.0f;
    CProjection::GetEyePos(eyeX, eyeY, eyeZ);
    // With the default offset -15 ear 1 lies 15 cells towards -x of the eye (yaw 0), ear 2 towards +x.
    float left = 0.0f;
    float right = 0.0f;
    // The source is 5 cells from ear 1, inside the reference distance 12, so the volume stays at
    // 1. Ear 2 is 30 cells from ear 1 and 25 from the source, which gives 12 / 25 = 0.48.
    CProjection::GetEarVolumes(eyeX - 15.0f + 5.0f, eyeY, eyeZ, left, right);
    EXPECT_EQ(left, 1.0f);
    EXPECT_FLOAT_EQ(right, 12.0f / 25.0f);
    CProjection::GetEarVolumes(eyeX - 15.0f, eyeY, eyeZ + 24.0f, left, right);
    EXPECT_FLOAT_EQ(left, 0.5f);
    EXPECT_FLOAT_EQ(right, 12.0f / std::sqrt(30.0f * 30.0f + 24.0f * 24.0f));
    // The source is exactly at ear 1: distance 0 must give full volume and no division by zero.
    CProjection::GetEarVolumes(eyeX - 15.0f, eyeY, eyeZ, left, right);
    EXPECT_EQ(left, 1.0f);

    EXPECT_EQ(CProjection::IsChannelsSwapped(0), 0);
    // The argument is no on/off value: after passing 1 the query for 0 still says no, and after
    // passing 0 it says yes while the query for 1 says no.
    CProjection::SetChannelsSwapped(1);
    EXPECT_EQ(CProjection::IsChannelsSwapped(0), 0);
    CProjection::SetChannelsSwapped(0);
    EXPECT_EQ(CProjection::IsChannelsSwapped(0), 1);
    EXPECT_EQ(CProjection::IsChannelsSwapped(1), 0);
    CProjection::GetEarVolumes(eyeX - 15.0f + 5.0f, eyeY, eyeZ, left, right);
    EXPECT_FLOAT_EQ(left, 12.0f / 25.0f);
    EXPECT_EQ(right, 1.0f);
    CProjection::ClearChannelsSwapped(0);
    EXPECT_EQ(CProjection::EarOffset(), -15.0f);
}

TEST_F(Projection, TheCursorPicksTheFirstTriangleFacingTheRightWay)
{
    const std::vector<Vec3> vertices = {{-10.0f, -10.0f, 1.0f}, {10.0f, -10.0f, 2.0f}, {0.0f, 10.0f, 3.0f}};
    const std::vector<PickTriangle> front = {{0, 1, 2}};
    const std::vector<PickTriangle> back = {{0, 2, 1}};
    // The first triangle names vertex 7 of three. It has to be skipped without ending the search,
    // so the second one is found.
    const std::vector<PickTriangle> broken = {{0, 1, 7}, {0, 1, 2}};
    float height = -1.0f;
    CProjection::SetCursorPos(320.0f, 240.0f);
    EXPECT_EQ(CProjection::PickCursorTriangle(vertices, {}, 1, height), 0);
    EXPECT_EQ(height, -1.0f);
    // The third argument chooses the facing: 1 accepts the order 0, 1, 2 and 0 the reverse. A miss
    // leaves the height untouched, which the starting value -1 shows.
    EXPECT_EQ(CProjection::PickCursorTriangle(vertices, back, 1, height), 0);
    EXPECT_EQ(CProjection::PickCursorTriangle(vertices, front, 0, height), 0);
    EXPECT_EQ(height, -1.0f);
    EXPECT_EQ(CProjection::PickCursorTriangle(vertices, front, 1, height), 1);
    // The mean of the corner heights, (1 + 2 + 3) / 3. The triangle's plane itself would be at
    // 2.25 under the cursor.
    EXPECT_FLOAT_EQ(height, 2.0f);
    height = -1.0f;
    EXPECT_EQ(CProjection::PickCursorTriangle(vertices, back, 0, height), 1);
    EXPECT_FLOAT_EQ(height, 2.0f);
    height = -1.0f;
    EXPECT_EQ(CProjection::PickCursorTriangle(vertices, broken, 1, height), 1);
    EXPECT_FLOAT_EQ(height, 2.0f);

    // A cursor to the right of the triangle (x 0.6 of the way to the edge: 60 in picking units) misses it.
    CProjection::SetCursorPos(320.0f + 0.3f * 640.0f, 240.0f);
    height = -1.0f;
    // The triangle reaches no further than 10 to either side, well short of 60.
    EXPECT_EQ(CProjection::PickCursorTriangle(vertices, front, 1, height), 0);
    EXPECT_EQ(height, -1.0f);
}

} // namespace

namespace
{

TEST_F(Projection, TheGameLogicReadsTheViewsThroughTheRenderHooks)
{
    CViewStateHooks hooks;
    CCameraView view;
    EXPECT_EQ(hooks.GetCurrentView(), -1);
    // Here -1 asks for the current view; as long as there is none, the call fails.
    EXPECT_FALSE(hooks.GetCameraView(-1, view));
    CCamera& c = CameraInView();
    c.world = 2;
    c.SetView(12.5f, 7.0f, 11.0f, 3.0f, 0.5f, 1);
    EXPECT_EQ(hooks.GetCurrentView(), 0);
    ASSERT_TRUE(hooks.GetCameraView(-1, view));
    EXPECT_EQ(view.world, 2);
    EXPECT_EQ(view.x, 12.5f);
    EXPECT_EQ(view.y, 7.0f);
    EXPECT_EQ(view.distance, 11.0f);
    // The yaw of 3 radians in 256 steps a turn: 3 * 256 / 6.2832 = 122.2.
    EXPECT_EQ(view.heading, 122);
    hooks.Push(0, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.pushX, 0.12f);
    EXPECT_EQ(hooks.GetScreenWidth(), 640.0f);
}

TEST_F(Projection, ReleasingTheConsoleSelectionDropsThePickedObjectOnly)
{
    CViewStateHooks hooks;
    FollowedObject picked;
    CProjection::SetPickedObject(&picked);
    ASSERT_EQ(picked.GetRefCount(), 2);
    hooks.ReleaseConsoleSelection();
    EXPECT_EQ(CProjection::GetPickedObject(), nullptr);
    EXPECT_EQ(picked.GetRefCount(), 1);
    // With nothing picked, a second release must not take the reference the test's own object
    // still has.
    hooks.ReleaseConsoleSelection();
    EXPECT_EQ(picked.GetRefCount(), 1);
}

} // namespace
