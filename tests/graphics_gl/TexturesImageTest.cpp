// Textures on the OpenGL device: detail levels of a mip chain, one-bit alpha, alpha, a mask texture and a JPEG block
// over a coloured background, in one picture compared with its golden picture; and pixels written to the screen.
#include "core/CSWDFileSystem.h"
#include "core/OptionalLibraries.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/services/CTexture.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"

#include <cstring>

namespace
{

constexpr uint32_t Background = 0x806020; // red 0x20, green 0x60, blue 0x80

class Textures : public gltest::GlTextures
{
protected:
    void SetUp() override
    {
        GlTextures::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        platform::GfxDevice* device = GetGfxDevice();
        quad = device->CreateBuffer(platform::GfxBufferKind::Vertex, 4 * sizeof(ScreenVertex),
                                    platform::GfxBufferUsage::Dynamic);
    }
    void TearDown() override
    {
        if (platform::GfxDevice* device = GetGfxDevice(); device != nullptr && quad != 0)
            device->ReleaseBuffer(quad);
        for (CTexture* texture : loaded)
            TextureRelease(texture);
        GlTextures::TearDown();
    }

    CTexture* Load(const char* name, const TexWriterFile& file)
    {
        std::string error;
        EXPECT_TRUE(SaveTexFile(name, file, error)) << error;
        CTexture* texture = TextureLoad(name, 0, nullptr, 1024);
        EXPECT_NE(texture, nullptr) << name;
        loaded.push_back(texture);
        return texture;
    }

    // A textured square selected at the detail, drawn through the device with the states the selection set.
    void Draw(CTexture* texture, int32_t detail, float x, float y, float size)
    {
        TextureSelect(texture, 0, detail);
        const ScreenVertex corners[4] = {{x, y, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 0},
                                         {x + size, y, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 1, 0},
                                         {x, y + size, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 0, 1},
                                         {x + size, y + size, 0.5f, 1, 0xFFFFFFFF, 0xFF000000, 1, 1}};
        platform::GfxDevice* device = GetGfxDevice();
        void* bytes = device->MapBuffer(quad, 0, sizeof corners, platform::GfxMapMode::Discard);
        ASSERT_NE(bytes, nullptr);
        std::memcpy(bytes, corners, sizeof corners);
        device->UnmapBuffer(quad);
        RenderStateRecord& states = RenderStates();
        states.stage0 = StageState{StageOp::Modulate, StageArg::Texture, StageArg::Diffuse,
                                   StageOp::Modulate, StageArg::Texture, StageArg::Diffuse};
        states.render.fogEnable = false;
        states.render.depthFunc = platform::GfxCompare::Always;
        states.dirty = true;
        GraphApplyStates(platform::GfxVertexFormat::Screen);
        device->Draw(platform::GfxPrimitive::TriangleStrip, platform::GfxVertexFormat::Screen, quad, 0, 4);
    }

    std::vector<CTexture*> loaded;
    platform::GfxId quad = 0;
};

TexWriterImage Square(int32_t side, uint32_t flags)
{
    TexWriterImage image;
    image.width = side;
    image.height = side;
    image.flags = flags;
    image.pixels.resize(static_cast<size_t>(side) * static_cast<size_t>(side));
    return image;
}

TEST_F(Textures, DetailLevelsAlphaKindsAndJpegBlocksInOnePicture)
{
    // A chain whose levels have their own colours: red, green, blue, then grey.
    TexWriterFile mipped;
    TexWriterImage chain = Square(128, 0);
    chain.levels = 8;
    const uint32_t levelColours[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    chain.pixels.clear();
    for (int32_t level = 0, side = 128; level < 8; ++level, side /= 2)
        chain.pixels.insert(chain.pixels.end(), static_cast<size_t>(side) * static_cast<size_t>(side),
                            level < 3 ? levelColours[level] : 0xFF808080);
    mipped.images = {chain};
    // A frame resident at full detail serves every lower detail too: each detail gets a texture of its own.
    CTexture* mips = Load("Textures\\Mips.tex", mipped);
    CTexture* mips1 = Load("Textures\\Mips1.tex", mipped);
    CTexture* mips2 = Load("Textures\\Mips2.tex", mipped);

    // One-bit alpha: an orange checker with transparent squares.
    TexWriterImage checker = Square(64, 0x10);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            checker.pixels[static_cast<size_t>(y * 64 + x)] = ((x / 16 + y / 16) % 2 == 0) ? 0xFF0080FF : 0x00FFFFFF;
    // Alpha: white fading in from the left.
    TexWriterImage fade = Square(64, 0x20);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            fade.pixels[static_cast<size_t>(y * 64 + x)] = static_cast<uint32_t>(x * 4) << 24 | 0xFFFFFF;
    // Mask: a yellow disc whose faint alpha the mask makes whole; outside it nothing.
    TexWriterImage disc = Square(64, 0x110);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            const int32_t dx = x - 32;
            const int32_t dy = y - 32;
            disc.pixels[static_cast<size_t>(y * 64 + x)] = dx * dx + dy * dy < 24 * 24 ? 0x1000FFFF : 0x00FF0000;
        }
    TexWriterFile one;
    one.images = {checker};
    CTexture* oneBit = Load("Textures\\OneBit.tex", one);
    one.images = {fade};
    CTexture* alpha = Load("Textures\\Alpha.tex", one);
    one.images = {disc};
    CTexture* mask = Load("Textures\\Mask.tex", one);
    CTexture* jpeg = nullptr;
    if (IsJpegLibraryLoaded() != 0 || BindJpegLibrary() != 0)
    {
        TexWriterImage picture = Square(64, 0);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                picture.pixels[static_cast<size_t>(y * 64 + x)] =
                    0xFF000000u | static_cast<uint32_t>(x * 4) | static_cast<uint32_t>(y * 4) << 8 | 0x400000u;
        picture.format = 0x20000888;
        one.images = {picture};
        jpeg = Load("Textures\\Jpeg.tex", one);
    }
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(GraphDriver.GraphBeginFrame(0x20, 0x60, 0x80, 255.0f, 1), 1);
    Draw(mips, 4096, 20, 20, 128);
    Draw(mips1, 4095, 168, 20, 128);
    Draw(mips2, 4094, 316, 20, 128);
    Draw(oneBit, 4096, 20, 200, 128);
    Draw(alpha, 4096, 168, 200, 128);
    Draw(mask, 4096, 316, 200, 128);
    if (jpeg != nullptr)
        Draw(jpeg, 4096, 464, 200, 128);
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    const std::vector<uint32_t> pixels = ReadBack();

    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * 640 + x)] & 0xFFFFFF; };
    EXPECT_EQ(at(84, 84), 0x0000FFu);  // detail 4096: the top level
    EXPECT_EQ(at(232, 84), 0x00FF00u); // 4095: one level smaller
    EXPECT_EQ(at(380, 84), 0xFF0000u); // 4094: two levels smaller
    EXPECT_EQ(at(24, 204), 0x0080FFu); // one-bit alpha: an opaque square
    EXPECT_EQ(at(60, 204), Background); // and a transparent one
    EXPECT_EQ(at(380, 264), 0x00FFFFu); // the mask makes the faint disc whole
    EXPECT_EQ(at(320, 204), Background); // and hides what lies outside it
    EXPECT_TRUE(testsupport::MatchesGolden("textures", 640, 480, pixels));
}

TEST_F(Textures, PixelsWrittenToTheScreenAreGrabbedBackUnchanged)
{
    ASSERT_EQ(GraphDriver.GraphBeginFrame(0, 0, 0, 255.0f, 1), 1);
    std::vector<uint32_t> written(37 * 11);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    GraphDriver.GraphWriteScreenRect(100, 50, 136, 60, written.data());
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    std::vector<uint32_t> grabbed(written.size(), 0xDEADBEEF);
    GraphDriver.GraphGrabScreenRect(100, 50, 136, 60, grabbed.data());
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(grabbed[i], written[i]) << i % 37 << "," << i / 37;
    uint32_t outside = 0xDEADBEEF;
    GraphDriver.GraphGrabScreenRect(99, 50, 99, 50, &outside);
    EXPECT_EQ(outside, 0u);
}

} // namespace
