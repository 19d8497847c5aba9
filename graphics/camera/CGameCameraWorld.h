#pragma once

#include "graphics/camera/CameraWorld.h"

// What cameras read of the running game: the worlds of the game module's table with their rectangles and borders,
// the ground of the shared cell layers and the current world. The limiting rectangles, followed objects and the local
// player's selection keep the bodies of a game without them until the mission host's rectangles, the game objects
// and the controller's selections answer them.
class CGameCameraWorld : public CCameraWorldReader
{
public:
    bool GetWorld(int32_t world, CameraWorldInfo& info) override;
    int32_t GetCornerGround(int32_t x, int32_t y) override;
    int32_t GetCurrentWorld() override;
    void SetCurrentWorld(int32_t world) override;
    bool IsAlive(CRefObject* object) override;
};
