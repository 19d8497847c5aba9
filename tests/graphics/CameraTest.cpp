/*
 * Checks how a camera turns requested positions, angles and distances into the values it ends up
 * with, and how the world readers supply the ground and limits it needs. Most tests call SetView
 * or a CProjection function on a camera over the fake world and compare its fields; in SetView a
 * -1 keeps the present value and a last argument of 1 forces the change through a running
 * transition. The closing tests use the real readers instead, against graphics hooks, the game's
 * world list and the cell layers, and must undo their changes to that shared state themselves.
 */
#include "app/state/CGame.h"
#include "core/CCycleCounter.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CGameCameraWorld.h"
#include "tests/graphics/CameraFixture.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

class Camera : public CameraFixture
{
protected:
    // A camera on world 0 (a flat 128 x 128 map without border unless set otherwise) in the current view.
    CCamera& CameraOnWorld()
    {
        // A world that the test has already added is kept, so a test can choose another rectangle
        // before it calls this.
        if (!world.worlds[0])
            world.AddWorld(0, 0, 0, 128, 128, 0);
        CCamera& c = CameraInView();
        c.world = 0;
        return c;
    }
};

TEST_F(Camera, WithoutAWorldNothingIsClampedAndTheGroundIsZero)
{
    CCamera& c = CameraInView();
    // None of these values is cut: 2000 lies far off a 128-cell map, and a distance of 100 is
    // above the usual 30.
    c.SetView(1000.0f, 2000.0f, 100.0f, 1.0f, 1.4f, 1);
    EXPECT_EQ(c.x, 1000.0f);
    EXPECT_EQ(c.y, 2000.0f);
    EXPECT_EQ(c.distance, 100.0f);
    EXPECT_EQ(c.pitch, 1.4f);
    EXPECT_EQ(c.heldPitch, 0.0f);
    // The height settles from 8 cells towards the ground at 0.
    EXPECT_FLOAT_EQ(c.height, 8.0f - 0.07f);
    EXPECT_FLOAT_EQ(c.eyeRange, c.height / c.cosPitch + 100.0f);
    // A full turn is 256 steps, so 1.0 / 6.28318 x 256 = 40.7, cut to 40.
    EXPECT_EQ(c.yawByte, 40u);
    // The list may be empty; what must not happen is that a world which does not exist is made
    // current.
    for (int32_t made : world.worldsMadeCurrent)
        EXPECT_LT(made, 0);
}

TEST_F(Camera, TheTargetStaysInsideThePlayableRectangle)
{
    struct Case
    {
        int32_t right;
        int32_t border;
        int32_t borderSwitch;
        int32_t limitX0;
        int32_t limitX1;
        float x;
        float expected;
    };
    // The world starts at 16. With the border of 4 the target runs from 16 + 4 + 1 = 21 to 80 - 4
    // - 2 = 74; with the switch off, from 17 to 78. Limits 30 and 50 replace that range, but an
    // upper limit of 0 counts as unset. With right at 20 the bounds cross, 21 against 14, and
    // their middle 17.5 is used.
    const Case cases[] = {
        {80, 4, 1, 0, 0, 0.0f, 21.0f},
        {80, 4, 1, 0, 0, 200.0f, 74.0f},
        {80, 4, 1, 0, 0, 50.5f, 50.5f},
        {80, 4, 0, 0, 0, 0.0f, 17.0f},
        {80, 4, 0, 0, 0, 200.0f, 78.0f},
        {80, 4, 1, 30, 50, 0.0f, 30.0f},
        {80, 4, 1, 30, 50, 200.0f, 50.0f},
        {80, 4, 1, 30, 0, 200.0f, 74.0f},
        // Narrower than its border: the camera keeps to the middle.
        {20, 4, 1, 0, 0, 0.0f, 17.5f},
        {20, 4, 1, 0, 0, 200.0f, 17.5f},
    };
    for (const Case& t : cases)
    {
        world.AddWorld(0, 16, 16, t.right, 80, t.border);
        world.worlds[0]->limitX0 = t.limitX0;
        world.worlds[0]->limitX1 = t.limitX1;
        CProjection::GetSwitches().border = t.borderSwitch;
        // A fresh camera for each case, so that no position or height is carried over from the one
        // before.
        CCamera c;
        c.world = 0;
        c.SetView(t.x, 0.0f, 10.0f, 0.0f, 0.5f, 1);
        EXPECT_FLOAT_EQ(c.x, t.expected) << t.right << " " << t.border << " " << t.limitX0 << " " << t.x;
        EXPECT_FLOAT_EQ(c.y, t.borderSwitch != 0 ? 21.0f : 17.0f);
    }
}

TEST_F(Camera, PitchDistanceAndHeightMarginFollowTheScriptLock)
{
    struct Case
    {
        bool locked;
        int32_t pitchLimit;
        float pitch;
        float distance;
        float expectedPitch;
        float expectedDistance;
    };
    // Unlocked, the pitch is held to 0.34 to 1.0 and the distance to 7 to 30. With the pitch limit
    // off, or under a script lock, the pitch is only kept below a quarter turn, at 1.5533417. The
    // lock also frees the distance, so 100 and 3 pass unchanged.
    const Case cases[] = {
        {false, 1, 2.0f, 100.0f, 1.0f, 30.0f},       {false, 1, 0.1f, 3.0f, 0.34f, 7.0f},
        {false, 0, 2.0f, 10.0f, 1.5533417f, 10.0f},  {false, 0, 0.1f, 10.0f, 0.1f, 10.0f},
        {true, 1, 2.0f, 100.0f, 1.5533417f, 100.0f}, {true, 1, 0.1f, 3.0f, 0.1f, 3.0f},
    };
    CCamera& c = CameraOnWorld();
    for (const Case& t : cases)
    {
        world.movementDisabled = t.locked;
        CProjection::GetSwitches().pitchLimit = t.pitchLimit;
        c.SetView(40.0f, 40.0f, t.distance, 0.0f, t.pitch, 1);
        EXPECT_FLOAT_EQ(c.pitch, t.expectedPitch) << t.locked << " " << t.pitch;
        EXPECT_EQ(c.heldPitch, c.pitch);
        EXPECT_FLOAT_EQ(c.distance, t.expectedDistance) << t.locked << " " << t.distance;
    }

    // Ground at 2 cells under a camera at height 0: the margin is ZoomMin normally, 1 cell while locked.
    world.FillGround(512);
    CProjection::GetSwitches().pitchLimit = 1;
    world.movementDisabled = true;
    // Height and speed are both set to 0 before each of the two calls, since either one left over
    // from the call before would change the single step that is measured.
    c.height = 0.0f;
    c.heightSpeed = 0.0f;
    c.SetView(40.0f, 40.0f, 5.0f, 0.0f, 0.5f, 1);
    EXPECT_FLOAT_EQ(c.distance, 5.0f);
    // The locked camera has climbed just one step of 0.07 towards the ground at 2, while the
    // unlocked one below is lifted to 2 at once.
    EXPECT_FLOAT_EQ(c.height, 0.07f);
    world.movementDisabled = false;
    c.height = 0.0f;
    c.heightSpeed = 0.0f;
    c.SetView(40.0f, 40.0f, 5.0f, 0.0f, 0.5f, 1);
    EXPECT_FLOAT_EQ(c.distance, 7.0f);
    EXPECT_FLOAT_EQ(c.height, 2.0f);
}

TEST_F(Camera, AutomaticDistanceFollowsThePitch)
{
    CCamera& c = CameraOnWorld();
    CProjection::SetAutoViewAngle(1);
    // The requested 12 is ignored. The steepest value, 1.0, gives the nearest distance 7, and the
    // smallest, 0.34, gives the farthest, 30.
    c.SetView(40.0f, 40.0f, 12.0f, 0.0f, 1.0f, 1);
    EXPECT_FLOAT_EQ(c.distance, 7.0f);
    c.SetView(-1.0f, -1.0f, 12.0f, -1.0f, 0.34f, 1);
    EXPECT_FLOAT_EQ(c.distance, 30.0f);
    // The extended maximum takes the place of the 30 from the settings.
    CProjection::GetSwitches().extendedMaxDistance = 40.0f;
    c.SetView(-1.0f, -1.0f, 12.0f, -1.0f, 0.34f, 1);
    EXPECT_FLOAT_EQ(c.distance, 40.0f);
    // Without a range of angles the distance is the nearest, not a division by zero.
    CProjection::GetActiveSettings().viewAngleMin = 1.0f;
    c.SetView(-1.0f, -1.0f, 12.0f, -1.0f, 1.0f, 1);
    EXPECT_FLOAT_EQ(c.distance, 7.0f);
    // A script lock turns it off.
    world.movementDisabled = true;
    c.SetView(-1.0f, -1.0f, 12.0f, -1.0f, 0.5f, 1);
    EXPECT_FLOAT_EQ(c.distance, 12.0f);
}

TEST_F(Camera, AnUpdateWithoutValuesChangesOnlyDerivedValues)
{
    CCamera& c = CameraOnWorld();
    // A world other than the camera's own, so that the check at the end can tell whether it was
    // restored.
    world.currentWorld = 2;
    c.SetView(40.25f, 41.5f, 12.0f, 1.0f, 0.6f, 1);
    const CCamera before = c;
    c.SetView(-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1);
    EXPECT_EQ(c.x, before.x);
    EXPECT_EQ(c.y, before.y);
    EXPECT_EQ(c.distance, before.distance);
    EXPECT_EQ(c.yaw, before.yaw);
    EXPECT_EQ(c.pitch, before.pitch);
    EXPECT_EQ(c.heldPitch, before.heldPitch);
    EXPECT_EQ(c.yawByte, 40u);
    // 0.6 / 6.28318 x 256 = 24.4, cut to 24.
    EXPECT_EQ(c.pitchByte, 24u);
    // The world was current during the call and the previous one is back.
    EXPECT_EQ(world.worldsMadeCurrent.front(), 0);
    EXPECT_EQ(world.currentWorld, 2);
}

TEST_F(Camera, TheGroundIsRaisedToItsSurroundingsAlwaysDividedByTwentyFive)
{
    CCamera& c = CameraOnWorld();
    // Ground heights are in 1/256 cell, so this is a spike of 10 cells on a single corner.
    world.SetGround(40, 40, 2560);
    world.SetGround(0, 0, 2560);
    struct Case
    {
        float x;
        float y;
        int32_t tunnel;
        float ground;
    };
    // At 40, 40 the corner's own 2560 beats the average of its surroundings. Halfway between
    // corners the four values are averaged: 2560 / 25 is cut to 102, and (2560 + 306) / 4 = 716.5,
    // or about 2.8 cells. In a tunnel the spike has no effect and the height is 8.
    const Case cases[] = {
        {40.0f, 40.0f, 0, 10.0f},
        // The three other corners see the spike in their surroundings: 2560 / 25.
        {40.5f, 40.5f, 0, (2560.0f + 3 * 102.0f) / 4 / 256},
        // At the map's edge the surroundings are cut off but still divided by 25.
        {1.0f, 1.0f, 0, 102.0f / 256},
        {40.5f, 40.5f, 1, 8.0f},
    };
    for (const Case& t : cases)
    {
        c.tunnel = t.tunnel;
        // Puts the camera on the ground in one call instead of letting it settle step by step.
        // SetView uses the request up, so it is set again for each case.
        c.snapHeight = 1;
        c.SetView(t.x, t.y, 7.0f, 0.0f, 0.5f, 1);
        EXPECT_EQ(c.snapHeight, 0);
        EXPECT_FLOAT_EQ(c.height, t.ground) << t.x << "," << t.y << " tunnel " << t.tunnel;
    }
}

TEST_F(Camera, TheLineOfSightIsLoweredOverHighGround)
{
    CCamera& c = CameraOnWorld();
    c.snapHeight = 1;
    c.SetView(40.0f, 40.0f, 10.0f, 0.0f, 1.0f, 1);
    EXPECT_FLOAT_EQ(c.pitch, 1.0f);

    // A wall 30 cells high from row 44 on lies in the line of sight.
    for (int32_t y = 44; y < 128; ++y)
    {
        for (int32_t x = 0; x < 128; ++x)
            world.SetGround(x, y, 7680);
    }
    // Only the pitch is asked for again. The same 1.0 that held over flat ground now comes down to
    // the lower limit 0.34.
    c.SetView(-1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 1);
    EXPECT_FLOAT_EQ(c.pitch, 0.34f);
    EXPECT_EQ(c.heldPitch, c.pitch);
    EXPECT_EQ(c.pitchByte, 13u);
}

TEST_F(Camera, FollowingAnObject)
{
    CCamera& c = CameraOnWorld();
    auto* object = new FollowedObject;
    // Positions are in 1/256 cell and the last value is a direction in 256ths of a turn: 64 is a
    // quarter turn, which the camera takes as its yaw because followDirection is set.
    object->place = {static_cast<int32_t>(10.5 * 256), static_cast<int32_t>(20.25 * 256), 300, 64};
    c.SetFollowed(object);
    // One reference belongs to the test and one to the camera.
    EXPECT_EQ(object->GetRefCount(), 2);
    c.followDirection = 1;
    c.snapHeight = 1;
    c.SetView(-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1);
    EXPECT_FLOAT_EQ(c.x, 10.5f);
    EXPECT_FLOAT_EQ(c.y, 20.25f);
    EXPECT_FLOAT_EQ(c.yaw, 64 * 0.024543673f);
    // The ground under the camera is the object's height.
    EXPECT_FLOAT_EQ(c.height, 300.0f / 256);
    EXPECT_TRUE(world.levelRequests.empty());

    // In the tunnels the interface is asked to show them.
    object->place.z = (1 << 13) | 300;
    c.SetView(-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1);
    ASSERT_EQ(world.levelRequests.size(), 1u);
    EXPECT_EQ(world.levelRequests[0], std::make_pair(0, false));

    // Unseen, the camera stays and keeps the object while it lives.
    object->visible = false;
    object->place.x = 50 * 256;
    c.SetView(-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1);
    EXPECT_FLOAT_EQ(c.x, 10.5f);
    EXPECT_EQ(c.GetFollowed(), object);
    object->alive = false;
    c.SetView(-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1);
    // A dead object is dropped during the update and its reference given back, which leaves only
    // the test's own.
    EXPECT_EQ(c.GetFollowed(), nullptr);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
}

TEST_F(Camera, PlacingDropsTheFollowedObjectUnlessAScriptHoldsItOnItsLevel)
{
    CCamera& c = CameraOnWorld();
    auto* object = new FollowedObject;
    // With z at 0 the object is on level 0, the level named in the first placement below. The
    // second names level 1 and so lets the object go even under the lock.
    object->place = {20 * 256, 20 * 256, 0, 0};
    c.SetFollowed(object);
    world.movementDisabled = true;
    CProjection::PlaceCamera(0, 0, 30, 30, -1.0f, 0, 0);
    EXPECT_EQ(c.GetFollowed(), object);
    CProjection::PlaceCamera(0, 0, 30, 30, -1.0f, 1, 0);
    EXPECT_EQ(c.GetFollowed(), nullptr);

    c.SetFollowed(object);
    world.movementDisabled = false;
    // Nothing to place keeps the object; any placement drops it.
    CProjection::PlaceCamera(0, -1, -1, -1, 2.0f, -1, 1);
    EXPECT_EQ(c.GetFollowed(), object);
    EXPECT_EQ(c.snapHeight, 0); // taken by the SetView of the placement
    EXPECT_FLOAT_EQ(c.perspective, 2.5f);
    // Only x is given. The y of -1 is kept, and so is the yaw of 2.0 from the placement before.
    CProjection::SetCamera(0, 0, 31, -1, -1, 0);
    EXPECT_EQ(c.GetFollowed(), nullptr);
    EXPECT_FLOAT_EQ(c.x, 31.0f);
    EXPECT_FLOAT_EQ(c.yaw, 2.0f);
    object->Release();
}

// A clock that moves only when a test raises now. At 1000 kHz one second is 1000000 cycles.
class FakeCycles : public CCycleCounter
{
public:
    uint64_t ReadCycles() override { return now; }
    bool QueryReferenceFrequency(int64_t& /*frequency*/) override { return false; }
    int64_t ReadReference() override { return 0; }
    uint32_t KnownRateKHz() override { return 1000; }

    uint64_t now = 5000000;
};

TEST_F(Camera, AFrameAfterALongPauseMovesByAtMostOneSecond)
{
    FakeCycles cycles;
    SetCycleCounter(&cycles);
    // The rate is a global that outlives the test, so it is saved here. The checks below are all
    // EXPECT, so a failed one still reaches the lines that restore it.
    const uint32_t clock = CpuClockKHz;
    CpuClockKHz = 1000;

    CCamera& c = CameraInView();
    c.SetView(5.0f, 5.0f, 10.0f, 0.0f, 0.5f, 1);
    c.pushX = 1.0f;
    c.pushY = 0.5f;
    // The first step moves nothing, although the camera is already being pushed.
    CProjection::Step();
    EXPECT_FLOAT_EQ(c.x, 5.0f);
    cycles.now += 100 * 1000000ull;
    CProjection::Step();
    // The pause of 100 seconds counts as one. A push of 1.0 moves 20 cells a second, so x goes
    // from 5 to 25, and the push of 0.5 takes y from 5 to 15.
    EXPECT_FLOAT_EQ(c.x, 25.0f);
    EXPECT_FLOAT_EQ(c.y, 15.0f);
    cycles.now += 50000; // one twentieth of a second
    CProjection::Step();
    EXPECT_FLOAT_EQ(c.x, 26.0f);

    // Inactive cameras do not step.
    CProjection::SetGameState(4);
    cycles.now += 50000;
    CProjection::Step();
    EXPECT_FLOAT_EQ(c.x, 26.0f);

    CpuClockKHz = clock;
    // The counter is a local object, so it must be withdrawn before the test returns.
    SetCycleCounter(nullptr);
}

TEST_F(Camera, TheInterfacePushesZoomsRotatesAndTilts)
{
    CCamera& c = CameraOnWorld();
    c.SetView(40.0f, 40.0f, 10.0f, 6.2f, 0.5f, 1);
    CProjection::Push(0, 1.0f, -1.0f);
    // The push is scaled by the force setting, 0.12.
    EXPECT_FLOAT_EQ(c.pushX, 0.12f);
    EXPECT_FLOAT_EQ(c.pushY, -0.12f);
    int32_t frames = 0;
    // Each call without a push keeps 0.6 of the speed, which is 1 less the friction of 0.4. The
    // bound of 100 ends the loop should the speed never reach 0.
    while (c.pushX != 0.0f && frames < 100)
    {
        CProjection::Push(-1, 0.0f, 0.0f);
        ++frames;
    }
    // 0.12 x 0.6^7 is the first speed below 0.004.
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(c.pushY, 0.0f);
    // There is no camera 3, so this push must not reach the one in view.
    CProjection::Push(3, 1.0f, 1.0f);
    EXPECT_EQ(c.pushX, 0.0f);

    CProjection::Zoom(0, 5.0f);
    EXPECT_FLOAT_EQ(c.distance, 15.0f);
    CProjection::Rotate(0, 2.0f);
    // Two units turn by 0.16. The sum 6.36 passes a full turn and wraps to about 0.077.
    EXPECT_NEAR(c.yaw, 6.2f + 0.16f - 6.28318f, 1e-5f);
    CProjection::Tilt(0, 10.0f);
    // Ten units of 0.02 each take the pitch from 0.5 to 0.7.
    EXPECT_FLOAT_EQ(c.pitch, 0.7f);
    CProjection::SetGameState(5);
    CProjection::Zoom(0, 5.0f);
    EXPECT_FLOAT_EQ(c.distance, 15.0f);
}

TEST_F(Camera, TransitionsStepTickByTick)
{
    CCamera& c = CameraOnWorld();
    c.SetView(40.0f, 40.0f, 10.0f, 1.0f, 0.5f, 1);
    // The arguments are ticks, x, y, distance, yaw, pitch and the turning direction, with -1 for
    // what stays as it is. The result is the target yaw.
    EXPECT_FLOAT_EQ(CProjection::StartTransition(10, 50.0f, -1.0f, -1.0f, 0.5f, -1.0f, 1, 0), 0.5f);
    EXPECT_EQ(c.transitionActive, 1);
    // Positive to a smaller yaw: the long way round.
    EXPECT_FLOAT_EQ(c.stepYaw, (0.5f - 1.0f + 6.28318f) / 10);
    CProjection::TickCameras();
    EXPECT_FLOAT_EQ(c.x, 41.0f);
    EXPECT_GT(c.yaw, 1.0f);

    // While it runs, unforced changes and pushes wait.
    c.SetView(60.0f, 60.0f, -1.0f, -1.0f, -1.0f, 0);
    EXPECT_FLOAT_EQ(c.x, 41.0f);
    c.pushX = 1.0f;
    CProjection::Step();
    EXPECT_FLOAT_EQ(c.x, 41.0f);
    c.pushX = 0.0f;

    // Nine ticks are left, so three of these come after the end and must not carry the camera past
    // 50.
    for (int32_t tick = 0; tick < 12; ++tick)
        CProjection::TickCameras();
    EXPECT_FLOAT_EQ(c.x, 50.0f);
    EXPECT_NEAR(c.yaw, 0.5f, 1e-4f);
    EXPECT_EQ(c.transitionTicks, 0);

    // The other way turns the short way back.
    CProjection::StartTransition(4, -1.0f, -1.0f, 14.0f, 0.1f, 0.7f, 0, 0);
    // From 0.5 to 0.1 the step is -0.1 per tick, as no full turn is added.
    EXPECT_LT(c.stepYaw, 0.0f);
    for (int32_t tick = 0; tick < 4; ++tick)
        CProjection::TickCameras();
    EXPECT_EQ(c.transitionActive, 0);
    EXPECT_FLOAT_EQ(c.yaw, 0.1f);
    EXPECT_FLOAT_EQ(c.distance, 14.0f);
    EXPECT_FLOAT_EQ(c.pitch, 0.7f);
}

TEST_F(Camera, FarAwayAndDamagedYawsWrapWithoutLooping)
{
    // One turn is added or taken off: -1 + 6.28318 = 5.28318. Values that are not finite give 0.
    EXPECT_FLOAT_EQ(WrapYaw(-1.0f), 5.28318f);
    EXPECT_FLOAT_EQ(WrapYaw(7.0f), 7.0f - 6.28318f);
    EXPECT_EQ(WrapYaw(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(WrapYaw(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    const float far = WrapYaw(1.0e30f);
    EXPECT_GE(far, 0.0f);
    EXPECT_LE(far, 6.28318f);
    EXPECT_EQ(RadiansToByte(1.0e30f), 0u);
    // -0.1 is -4.07 steps, cut to -4, which wraps to 256 - 4 = 252.
    EXPECT_EQ(RadiansToByte(-0.1f), 252u);
}

} // namespace

namespace
{

// Stands in for the interface flags; with this value the reader must report camera movement as
// disabled.
uint32_t LockedFlags()
{
    return 0x01000000;
}

// The recording function has no object to write to, so the calls are collected here. The list
// lives as long as the program, which is why the test clears it first.
std::vector<std::pair<int32_t, int32_t>> g_shownLevels;

void RecordShownLevel(int32_t view, int32_t surface)
{
    g_shownLevels.emplace_back(view, surface);
}

TEST(CameraWorldReader, TheInterfaceIsAskedThroughTheGraphicsHooks)
{
    g_shownLevels.clear();
    CCameraWorldReader reader;
    EXPECT_FALSE(reader.IsCameraMovementDisabled());
    const GraphicsHooks saved = GetGraphicsHooks();
    GraphicsHooks hooks = saved;
    hooks.interfaceFlags = &LockedFlags;
    hooks.showWorldLevel = &RecordShownLevel;
    SetGraphicsHooks(hooks);
    EXPECT_TRUE(reader.IsCameraMovementDisabled());
    reader.ShowWorldLevel(2, false);
    reader.ShowWorldLevel(-1, true);
    reader.ShowWorldLevel(3, true);
    // The hooks are restored before the ASSERT below, because a failed ASSERT leaves the test at
    // once.
    SetGraphicsHooks(saved);
    ASSERT_EQ(g_shownLevels.size(), 1u);
    // Of the three requests only the one for view 2 reached the hook, with false passed on as 0.
    EXPECT_EQ(g_shownLevels[0], std::make_pair(2, 0));
    // Without worlds there is nothing to look at.
    CameraWorldInfo info;
    EXPECT_FALSE(reader.GetWorld(0, info));
    EXPECT_EQ(reader.GetCurrentWorld(), -1);
}

} // namespace

namespace
{

TEST(GameCameraWorld, CamerasSeeTheWorldsOfTheGameModule)
{
    CGameCameraWorld reader;
    CameraWorldInfo info;
    EXPECT_FALSE(reader.GetWorld(1, info));
    auto* world = new CW;
    world->m_rect = CInt4(16, 32, 80, 96);
    world->m_nBorder = 5;
    // The result is the slot the world was put in. Adding it also makes it the current world, as
    // checked below.
    ASSERT_EQ(AddWorld(world, 1), 1);
    ASSERT_TRUE(reader.GetWorld(1, info));
    EXPECT_EQ(info.left, 16);
    EXPECT_EQ(info.top, 32);
    EXPECT_EQ(info.right, 80);
    EXPECT_EQ(info.bottom, 96);
    EXPECT_EQ(info.border, 5);
    EXPECT_EQ(info.limitX1, 0);
    EXPECT_EQ(reader.GetCurrentWorld(), 1);
    reader.SetCurrentWorld(-1);
    EXPECT_EQ(CGame::GetCurrentWorld(), nullptr);
    reader.SetCurrentWorld(1);
    EXPECT_EQ(CGame::GetCurrentWorld(), world);
    // Closing the game takes the world out of the list, so later tests do not find it.
    CGame::CloseGame();
    EXPECT_FALSE(reader.GetWorld(1, info));
}

// The ground a camera glides over is the running game's: the corner's terrain height or, above it, its water
// surface, each without the flag bits above the low 13.
TEST(GameCameraWorld, CamerasStandOnTheTerrainOrItsWater)
{
    const struct
    {
        uint16_t height;
        uint16_t water;
        int32_t ground;
    } cases[] = {
        {2048, 0, 2048},
        {2048, 2300, 2300},
        {0xE000 | 2048, 0, 2048},
        {1500, 0xE000 | 2000, 2000},
        {0x1FFF, 0x1FFE, 0x1FFF},
    };
    // The layers are shared by the whole program, so they are cleared before the test and again
    // after it.
    ResetCellLayersForTests();
    CGameCameraWorld reader;
    CCellLayers& layers = CellLayers();
    for (const auto& c : cases)
    {
        layers.height[CellIndex(37, 201)] = c.height;
        layers.water[CellIndex(37, 201)] = c.water;
        EXPECT_EQ(reader.GetCornerGround(37, 201), c.ground) << c.height << " " << c.water;
        // The same numbers the other way round must find empty ground; swapped coordinates would
        // show here.
        EXPECT_EQ(reader.GetCornerGround(201, 37), 0);
    }
    ResetCellLayersForTests();
}

} // namespace
