// The OpenGL device through the graphics layer: clear, draw, present and read back.
#include "graphics/GraphicsDevice.h"
#include "graphics/device/AdapterList.h"
#include "graphics/device/GfxBackend.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/setup/GraphSetup.h"
#include "platform/Environment.h"
#include "platform/media/GfxBackends.h"
#include "platform/media/Window.h"
#include "tests/graphics_gl/GlFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// The test copies these vertices byte for byte into the buffer and draws them as
// GfxVertexFormat::Screen, so field order and sizes must stay as that format reads them: 32 bytes
// a vertex, 192 for the six below.
struct GlTestVertex
{
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

using GlDevice = gltest::GlGraphics;

TEST_F(GlDevice, ClearedFrameReadsBackBeforeAndAfterPresent)
{
    // TearDown puts the null backend back after each test; this shows that SetUp's choice of
    // OpenGL took hold again.
    EXPECT_NE(GetGfxDevice()->GetRendererName(), "null");
    // The colour goes in as red, green, blue and reads back with red in the lowest byte: 255, 128,
    // 0 becomes 0x000080FF. The top byte reads 0 although 255 was passed for it.
    ASSERT_EQ(GraphDriver.GraphBeginFrame(255.0f, 128.0f, 0.0f, 255.0f, 1), 1);
    for (const uint32_t pixel : ReadBack())
        ASSERT_EQ(pixel, 0x000080FFu);
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    for (const uint32_t pixel : ReadBack())
        ASSERT_EQ(pixel, 0x000080FFu);
    // The rectangle's corners are inclusive: (0, 0) to (1, 1) is 2 x 2 pixels, so entries 0 to 3
    // are written. The fifth keeps its 1 and would show a write past the end.
    uint32_t grabbed[5] = {1, 1, 1, 1, 1};
    GraphDriver.GraphGrabScreenRect(0, 0, 1, 1, grabbed);
    EXPECT_EQ(grabbed[3], 0x000080FFu);
    EXPECT_EQ(grabbed[4], 1u);
}

TEST_F(GlDevice, ScreenTriangleLandsWhereTheScreenSaysAndClipsToItsPixels)
{
    platform::GfxDevice& device = *GetGfxDevice();
    // A rectangle of two triangles over pixels 10..19 in x and 20..29 in y, green.
    const GlTestVertex corners[6] = {
        {9.5f, 19.5f, 0.5f, 1.0f, 0xFF00FF00, 0xFF000000, 0, 0}, {19.5f, 19.5f, 0.5f, 1.0f, 0xFF00FF00, 0xFF000000, 0, 0},
        {9.5f, 29.5f, 0.5f, 1.0f, 0xFF00FF00, 0xFF000000, 0, 0}, {19.5f, 19.5f, 0.5f, 1.0f, 0xFF00FF00, 0xFF000000, 0, 0},
        {19.5f, 29.5f, 0.5f, 1.0f, 0xFF00FF00, 0xFF000000, 0, 0}, {9.5f, 29.5f, 0.5f, 1.0f, 0xFF00FF00, 0xFF000000, 0, 0}};
    // The edges lie half a pixel before the first pixel wanted. With pixel centres on whole
    // numbers, 9.5 to 19.5 takes in centres 10 to 19 and leaves out 20, so no edge runs through a
    // centre.
    const platform::GfxId buffer = device.CreateBuffer(platform::GfxBufferKind::Vertex, sizeof(corners),
                                                       platform::GfxBufferUsage::Dynamic);
    ASSERT_NE(buffer, 0u);
    void* data = device.MapBuffer(buffer, 0, sizeof(corners), platform::GfxMapMode::Discard);
    ASSERT_NE(data, nullptr);
    std::memcpy(data, corners, sizeof(corners));
    // The mapping ends before the draw that reads the buffer.
    device.UnmapBuffer(buffer);

    ASSERT_EQ(GraphDriver.GraphBeginFrame(0.0f, 0.0f, 255.0f, 255.0f, 1), 1);
    device.Draw(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen, buffer, 0, 6);
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    const std::vector<uint32_t> pixels = ReadBack();
    // The block reaches two pixels beyond the rectangle on each side, so a shift by one pixel
    // either way fails. Pixel (10, 20), the first green one, is entry 20 * 640 + 10 = 12810.
    for (int32_t y = 18; y < 32; ++y)
    {
        for (int32_t x = 8; x < 22; ++x)
        {
            const bool inside = x >= 10 && x < 20 && y >= 20 && y < 30;
            EXPECT_EQ(pixels[y * 640 + x], inside ? 0x0000FF00u : 0x00FF0000u) << x << "," << y;
        }
    }
    device.ReleaseBuffer(buffer);
}

TEST_F(GlDevice, TexturesUploadAndFencesComplete)
{
    platform::GfxDevice& device = *GetGfxDevice();
    // Three levels of a 4 x 4 texture measure 4, 2 and 1 pixels a side, which sets the limits the
    // uploads below try.
    const platform::GfxId texture = device.CreateTexture(4, 4, 3);
    ASSERT_NE(texture, 0u);
    const std::vector<uint32_t> texels(16, 0xFF0000FF);
    EXPECT_TRUE(device.UploadTexture(texture, 0, 0, 0, 0, 4, 4, texels.data()));
    EXPECT_TRUE(device.UploadTexture(texture, 0, 2, 0, 0, 1, 1, texels.data()));
    // Level 1 is 2 x 2, so a 2 x 2 piece placed at (1, 1) would end at 3 and is refused. The next
    // upload names level 3, where the last is 2.
    EXPECT_FALSE(device.UploadTexture(texture, 0, 1, 1, 1, 2, 2, texels.data()));
    EXPECT_FALSE(device.UploadTexture(texture, 0, 3, 0, 0, 1, 1, texels.data()));
    const platform::GfxId cube = device.CreateCubeTexture(8, 1);
    // A cube's faces count from 0 to 5. One row of 8 texels fits the 16 in the source.
    EXPECT_TRUE(device.UploadTexture(cube, 5, 0, 0, 0, 8, 1, texels.data()));
    EXPECT_FALSE(device.UploadTexture(cube, 6, 0, 0, 0, 1, 1, texels.data()));
    const platform::GfxId fence = device.InsertFence();
    ASSERT_NE(fence, 0u);
    device.WaitFence(fence);
    device.ReleaseFence(fence);
    device.ReleaseTexture(texture);
    device.ReleaseTexture(cube);
    // A whole frame must still succeed after the refused uploads and the releases.
    EXPECT_EQ(GraphDriver.GraphBeginFrame(0, 0, 0, 0, 1), 1);
    EXPECT_EQ(GraphDriver.GraphEndFrame(1), 1);
}

// A window of another shape than the picture: the frame is shown letterboxed in it, and mouse positions in the
// window come back in the picture's pixels.
TEST_F(GlDevice, WindowOfAnotherShapeShowsTheFrameLetterboxed)
{
    platform::GfxDevice& device = *GetGfxDevice();
    ASSERT_EQ(GraphDriver.GraphBeginFrame(0.0f, 0.0f, 0.0f, 255.0f, 1), 1);
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    platform::GfxViewport area;
    int32_t width = 0;
    int32_t height = 0;
    device.GetPresentArea(area, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(area.width, 640);
    EXPECT_EQ(area.height, 480);

    // The picture grows by the smaller of 1280 / 640 = 2 and 540 / 480 = 1.125, giving 720 x 540.
    // The 560 columns left over are split into bars of 280 each side.
    window.SetClientSize(1280, 540);
    ASSERT_EQ(GraphDriver.GraphBeginFrame(0.0f, 0.0f, 0.0f, 255.0f, 1), 1);
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    device.GetPresentArea(area, width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 540);
    EXPECT_EQ(area.x, 280);
    EXPECT_EQ(area.y, 0);
    EXPECT_EQ(area.width, 720);
    EXPECT_EQ(area.height, 540);
    // The back buffer keeps its size.
    EXPECT_EQ(ReadBack().size(), 640u * 480u);

    // Each row holds a window point and the picture point expected for it. The bar is taken off,
    // the rest divided by 1.125 and the fraction dropped: (999 - 280) / 1.125 = 639.1 gives 639.
    // Points in the bars clamp to the nearest edge, so x 100 gives 0 and x 1200 gives 639.
    const int32_t points[][4] = {{640, 270, 320, 240}, {280, 0, 0, 0}, {999, 539, 639, 479}, {100, 300, 0, 266},
                                 {1200, 10, 639, 8}};
    for (const auto& point : points)
    {
        int32_t x = point[0];
        int32_t y = point[1];
        platform::MapToPicture(window.GetId(), x, y);
        EXPECT_EQ(x, point[2]) << point[0] << "," << point[1];
        EXPECT_EQ(y, point[3]) << point[0] << "," << point[1];
    }

    // A warp to a picture point lands on the window pixel that shows it; motion scales by the picture's factor.
    int32_t x = 320;
    int32_t y = 240;
    // The way back multiplies and adds the bar: 320 * 1.125 + 280 = 640 and 240 * 1.125 = 270.
    platform::MapFromPicture(window.GetId(), x, y);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 270);
    platform::MapToPicture(window.GetId(), x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    int32_t dx = 9;
    int32_t dy = -27;
    // Motion is a difference, so the bar plays no part and the sign stays: 9 / 1.125 = 8 and -27 /
    // 1.125 = -24.
    platform::ScaleToPicture(window.GetId(), dx, dy);
    EXPECT_EQ(dx, 8);
    EXPECT_EQ(dy, -24);
}

} // namespace
