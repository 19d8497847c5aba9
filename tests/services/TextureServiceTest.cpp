/*
 * Follows textures through creation, drawing by the CPU, saving, loading and release, with files
 * going to the fixture's fresh output folder. Lock hands out a frame's pixel memory, and the
 * Unlock that ends the last lock tells the texture service, which RecordingTextures replaces in
 * one test to see the calls. References decide how long a texture lives, so the tests pair each
 * successful creation or load with a release.
 */
#include "core/CSWDFile.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "tests/services/OutputFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using TextureFiles = OutputFolder;

// Counts what reaches the device copies.
class RecordingTextures : public CTextureService
{
public:
    void UpdateRect(CTextureFrame&, int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        rects.push_back({left, top, right, bottom});
    }
    void Unload(CTextureFrame&) override { ++unloads; }

    std::vector<std::vector<int32_t>> rects;
    int32_t unloads = 0;
};

// A failed ASSERT here ends only this helper, not the calling test. The file is closed before
// returning because the tests load it right afterwards.
void WriteGameFile(const char* name, const std::vector<uint8_t>& bytes)
{
    CSWDFile file(name, CStream::ModeWrite);
    file.write(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(file.Close(), 1);
}

} // namespace

TEST_F(TextureFiles, ACpuFrameSavedAsBitmapReadsBackEqual)
{
    CTexture* texture = TextureCreate(5, 3, 2, 0, nullptr, -1);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetFrameCount(), 2);
    EXPECT_EQ(texture->m_name.c_str()[0], '#');
    CTextureFrame* frame = texture->GetFrame(0);
    EXPECT_EQ(frame->m_width, 5);
    EXPECT_EQ(frame->m_height, 3);
    uint32_t* pixels = frame->Lock();
    ASSERT_NE(pixels, nullptr);
    // 15 is 5 x 3 pixels. The largest product, 14 * 0x0F0E0D = 0xD2C4B6, stays within 24 bits and
    // leaves the alpha at 0xFF.
    for (int32_t i = 0; i < 15; ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0F0E0D);
    frame->Unlock();
    ASSERT_EQ(TextureSaveBitmap(texture, "Shots\\frame.bmp"), 1);

    CTexture* loaded = TextureLoadFromFile("Shots\\frame.bmp");
    ASSERT_NE(loaded, nullptr);
    const CTextureFrame* copy = loaded->GetFrame(0);
    ASSERT_EQ(copy->m_width, 5);
    ASSERT_EQ(copy->m_height, 3);
    // The pointer from Lock still leads into the first texture, so that one may be released only
    // after the comparison.
    EXPECT_TRUE(std::equal(pixels, pixels + 15, copy->GetPixels()));
    EXPECT_EQ(TextureRelease(loaded), 0);
    EXPECT_EQ(TextureRelease(texture), 0);
}

TEST_F(TextureFiles, LoadsATopDownPicture)
{
    const uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF123456};
    const std::vector<uint8_t> bytes = CBmpCodec::Encode(pixels, 2, 2, 32, true);
    WriteGameFile("preview.bmp", bytes);
    CTexture* texture = TextureLoadFromFile("preview.bmp");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(std::equal(pixels, pixels + 4, texture->GetFrame(0)->GetPixels()));
    TextureRelease(texture);

    EXPECT_EQ(TextureLoadFromFile("missing.bmp"), nullptr);
    // The whole file has 54 + 16 = 70 bytes; 60 keep the headers whole but only 6 bytes of pixels.
    WriteGameFile("short.bmp", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60));
    EXPECT_EQ(TextureLoadFromFile("short.bmp"), nullptr);
    EXPECT_EQ(TextureLoad("Textures\\Default.tex", 1, nullptr, 1024), nullptr);
}

// Unlocking to 0 drops the device copy; rectangles go to the device; a texture lives while referenced.
TEST_F(TextureFiles, FramesReachTheDeviceThroughTheService)
{
    RecordingTextures device;
    // Declared after device, so it is destroyed before the service it points to.
    TServiceInstall<CTextureService> install(&device);
    CTexture* texture = TextureCreate(4, 4, 1, CTexture::FlagAlpha, "Minimap", -1);
    CTextureFrame* frame = texture->GetFrame(0);
    EXPECT_EQ(frame->m_flags, CTextureFrame::FlagFullDetail | CTextureFrame::FlagAlpha);
    // Locks are counted: two are taken, the first Unlock leaves one and unloads nothing, the
    // second reaches 0 and unloads once. A further Unlock at 0 must not unload again.
    frame->Lock();
    frame->Lock();
    frame->Unlock();
    EXPECT_EQ(device.unloads, 0);
    frame->UpdateRect(0, 1, 2, 3);
    frame->Unlock();
    EXPECT_EQ(device.unloads, 1);
    frame->Unlock();
    EXPECT_EQ(device.unloads, 1);
    EXPECT_EQ(device.rects, (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}}));

    ++texture->m_refs;
    EXPECT_EQ(TextureRelease(texture), 1);
    EXPECT_EQ(TextureRelease(texture), 0);
    // A last argument of 0 yields a frame without CPU pixels, while the -1 used above gives it
    // memory to lock.
    CTexture* empty = TextureCreate(4, 4, 1, 0, nullptr, 0);
    EXPECT_EQ(empty->GetFrame(0)->GetPixels(), nullptr);
    TextureRelease(empty);
}
