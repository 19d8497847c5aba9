#pragma once

#include "graphics/camera/CProjection.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The static state of the camera system, shared by the files of graphics/camera.
struct ProjectionState
{
    std::vector<CView> views;
    std::vector<CCamera> cameras;
    // One saved copy per camera, indexed like the cameras.
    std::vector<CCamera> savedCameras;
    std::vector<CCameraSettings> settingsSets;

    int32_t currentViewIndex = -1;
    CView currentView;
    CCamera currentCamera;

    std::atomic<bool> camerasActive{false};
    CActiveCameraSettings active;
    CProjectionSwitches switches;
    CRefObject* pickedObject = nullptr;
    uint64_t lastStepCycles = 0;
    bool stepped = false;
    // Views added since the program started (ResetProjection keeps it): tells a view's maker whether any was added
    // after its own.
    uint32_t viewsAdded = 0;

    float earOffset = -15.0f;
    float earDistance = 12.0f;
    Mat4 viewMatrix = MatrixIdentity();
    Mat4 projectionMatrix = MatrixIdentity();
    Mat4 viewProjectionMatrix = MatrixIdentity();
    ViewportTransform viewport;
    float aspect = 1.333f; // width / height of the viewport
    float cursorX = -10000.0f;
    float cursorY = -10000.0f;
};

ProjectionState& Projection();
