#pragma once

#include "app/DemoObjects.h"
#include "app/GraphicsServices.h"
#include "core/CSWDFileSystem.h"
#include "graphics/camera/CGameCameraWorld.h"
#include "tests/graphics/DemoSceneMeshes.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tools/meshtext/DemoEffects.h"

#include <cstdint>
#include <vector>

namespace gltest
{

// The demo scene drawn on the device: the game's files read from the test's folder, the camera world installed, the
// lake's waves on fixed clocks and the frame's random numbers seeded; everything the scene and its frames leave behind
// (the game, its terrain, water, sky, previews, particles, projection and frame state) is put back afterwards.
class DemoSceneGraphics : public GlGraphics
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Enters the demo scene (or its variant `scene`) with its meshes from `meshes`, its environment as the
    // development data holds it, its terrain pictures, time of day 100 and the draw distance locked at 50.
    void EnterScene(DemoMeshSource meshes, const char* scene = nullptr);
    // Writes pictures into the game's files, where the effects loaded afterwards find them.
    static void WritePictures(const std::vector<DemoEffectPicture>& pictures);

    CGraphicsServices m_services;
    testsupport::DemoSceneMeshes m_meshes;

private:
    CSWDFileSystem m_files;
    CGameCameraWorld m_cameraWorld;
    CCameraWorldReader* m_previousWorld = nullptr;
    int32_t m_percent = 0;
    int32_t m_phase = 0;
};

} // namespace gltest
