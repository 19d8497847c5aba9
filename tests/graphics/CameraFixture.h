/*
 * Brings the process-wide camera, projection and screen state to fixed values before a test and
 * puts saved outside values back after it. Settings, switches, world reader and screen values are
 * saved before they are overwritten. A derived fixture has to call the base SetUp first, since
 * that also installs the fake world and activates the cameras.
 */
#pragma once

#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/GraphDevice.h"
#include "tests/graphics/CameraTestObjects.h"

#include <gtest/gtest.h>

// The camera system in its start-up state over a fake game, with cameras active.
class CameraFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMathTables();
        ResetProjection();
        ProjectionState& s = Projection();
        m_active = s.active;
        m_switches = s.switches;
        s.active = CActiveCameraSettings();
        s.switches = CProjectionSwitches();
        s.settingsSets.clear();
        s.currentCamera = CCamera();
        s.currentView = CView();
        s.earOffset = -15.0f;
        s.earDistance = 12.0f;
        s.aspect = 1.333f;
        s.projectionMatrix = MatrixIdentity();
        // Install hands back the reader it replaces. TearDown has to reinstall that one, because
        // world is a member and does not outlive the fixture.
        m_previous = TService<CCameraWorldReader>::Install(&world);
        GraphDeviceState& device = GraphDevice();
        m_screen = {device.screenWidth, device.screenHeight, device.screenScaleX, device.screenScaleY};
        device.screenWidth = 640;
        device.screenHeight = 480;
        device.screenScaleX = 320.0f;
        device.screenScaleY = -320.0f;
        // In state 1 the cameras move; tests switch to 4 or 5 to stop them.
        CProjection::SetGameState(1);
    }
    void TearDown() override
    {
        CProjection::ReleaseObjectReference();
        ResetProjection();
        // The camera settings and switches a test changed would otherwise reach the views of later tests.
        Projection().active = m_active;
        Projection().switches = m_switches;
        TService<CCameraWorldReader>::Install(m_previous);
        GraphDeviceState& device = GraphDevice();
        device.screenWidth = m_screen.width;
        device.screenHeight = m_screen.height;
        device.screenScaleX = m_screen.scaleX;
        device.screenScaleY = m_screen.scaleY;
    }

    // A camera on world 0 shown by view 0, which becomes the current view.
    CCamera& CameraInView()
    {
        const int32_t camera = CProjection::AddCamera();
        const int32_t view = CProjection::AddView();
        // This call also ties the view to the camera, so both must have been added before it.
        CProjection::SetViewRect(view, {0, 0, 640, 480}, camera);
        CProjection::SetViewActive(view, 1);
        CProjection::SelectView(view);
        return *CProjection::GetCamera(camera);
    }

    FakeCameraWorld world;

private:
    // SetUp fills the fields by position, so their order must match the list there.
    struct SavedScreen
    {
        int32_t width;
        int32_t height;
        float scaleX;
        float scaleY;
    };
    CCameraWorldReader* m_previous = nullptr;
    SavedScreen m_screen{};
    CActiveCameraSettings m_active;
    CProjectionSwitches m_switches;
};
