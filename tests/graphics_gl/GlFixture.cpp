/*
 * Brings the global graphics state up on a real OpenGL device before each test and takes it down
 * again afterwards, so that tests can share one process. Setup runs from backend to adapter list,
 * window and device; teardown releases the device while its window still exists. The texture
 * fixture wraps this, adding its file system and manager only once the device is there.
 */
#include "tests/graphics_gl/GlFixture.h"

#include "graphics/GraphicsDevice.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/AdapterList.h"
#include "graphics/device/GfxBackend.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/TextureState.h"
#include "graphics/setup/GraphSetup.h"
#include "platform/Environment.h"
#include "platform/media/GfxBackends.h"
#include "world/CellLayers.h"

namespace gltest
{

void GlGraphics::SetUp()
{
    folder.UseForProgramPaths();
    SetGfxBackend({&platform::CreateGfxDevice, &platform::ListDisplays});
    AdapterList().clear();
    D3DEnumerateAdapters();
    ASSERT_TRUE(window.Create("gl test", 0, 0, 640, 480, true)) << platform::Window::GetLastError();
    const int32_t adapter = ChooseGraphicsDevice("-renderer ^OpenGL^,640,480,32,0,0");
    ASSERT_EQ(adapter, 0);
    // Zero means no device. Only CI set to exactly "true" makes that a failure.
    if (GraphSetup(adapter, &window, nullptr, 0) == 0)
    {
        if (platform::GetEnvironmentValue("CI").value_or("") == "true")
            FAIL() << GetLastDeviceError();
        GTEST_SKIP() << "No OpenGL 3.3 context here: " << GetLastDeviceError();
    }
    ASSERT_NE(GetGfxDevice(), nullptr);
}

void GlGraphics::TearDown()
{
    // GoogleTest calls this even when SetUp skipped or failed, so each step must also cope with a
    // half-built state.
    GraphRelease(1);
    GraphTextureResetState();
    AdapterList().clear();
    GraphSetupData().currentAdapter.Clear();
    SetGfxBackend(NullGfxBackend());
    window.Destroy();
    // A test that wrote or loaded a level leaves its map in the cell layers, where the mesh and terrain lighting of
    // the next test would read it.
    ResetCellLayersForTests();
}

std::vector<uint32_t> GlGraphics::ReadBack()
{
    // The fill value has a non-zero top byte, so pixels the device left unwritten stand out from
    // the colours tests expect.
    std::vector<uint32_t> pixels(640 * 480, 0xDEADBEEF);
    EXPECT_TRUE(GetGfxDevice()->ReadPixels(0, 0, 640, 480, pixels.data()));
    return pixels;
}

void GlTextures::SetUp()
{
    GlGraphics::SetUp();
    // A skip or failed assertion returns only from the base SetUp, so it has to be asked for here.
    if (IsSkipped() || HasFatalFailure())
        return;
    fs.SetOutputFolder(folder.Path().string().c_str());
    CSWDFileSystem::SetInstance(&fs);
    manager = std::make_unique<CTextureManager>();
}

void GlTextures::TearDown()
{
    manager.reset();
    // The file system is a member and dies with the test, so the global pointer must not outlive
    // it.
    CSWDFileSystem::SetInstance(nullptr);
    GlGraphics::TearDown();
}

void LookDownAtCell16()
{
    const Mat4 view = MatrixLookAtLH({16.0f, 36.0f, 24.0f}, {16.0f, 16.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    Mat4 ortho = MatrixIdentity();
    // Half extents of 8 and 6 cells give 640 / 16 = 480 / 12 = 40 pixels a cell. Depth maps 1 to 0
    // and 100 to 1.
    ortho.m[0][0] = 1.0f / 8.0f;
    ortho.m[1][1] = 1.0f / 6.0f;
    ortho.m[2][2] = 1.0f / 99.0f;
    ortho.m[3][2] = -1.0f / 99.0f;
    WorldTransform.SetViewProjection(MatrixMultiply(view, ortho));
    Projection().viewport = {320.0f, 240.0f, 320.0f, 240.0f, 320.0f, -240.0f};
    Projection().cursorX = -10000.0f;
    Projection().cursorY = -10000.0f;
}

} // namespace gltest
