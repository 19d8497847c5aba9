#pragma once

#include "graphics/services/CRenderHooks.h"

// What the game logic reads of the views and cameras: the current view, a view's camera, pushes from the minimap
// and the screen size. The terrain's parts of the render hooks keep their least bodies until the terrain renderer
// answers them.
class CViewStateHooks : public CRenderHooks
{
public:
    int32_t GetCurrentView() override;
    bool GetCameraView(int32_t view, CCameraView& camera) override;
    void Push(int32_t view, float ax, float ay) override;
    float GetScreenWidth() override;
    float GetScreenHeight() override;
    void ReleaseConsoleSelection() override;
};
