// Screenshots of dialog scenes and saved games: the screen rectangle, the picture's size and pixels, the blank
// test, the quality setting and the refusals.
#include "world/snapshot/TalkScreenShot.h"

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "core/OptionalLibraries.h"
#include "platform/SettingsStore.h"
#include "tests/support/FakeRenderHooks.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Runs MakeScreenShot, GetJpegQuality and LoadScreenShot against fake render hooks, which record
// the read-back call and the picture handed to the JPEG writer. A screenshot goes from a rectangle
// in percent of the screen, through the pixels read back, to a scaled picture with a name and a
// quality. Settings and files live in temporary folders, so the program paths must point there
// before a test reads or writes a setting.
const std::string kInterface = "[Software\\Quillstone\\Tarnhelve\\BaseGame\\Interface]\n";

class TalkScreenShotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.UseForProgramPaths();
        // Binds the library only if it is not loaded yet. A skip here in SetUp also keeps the test
        // body from running.
        if (IsJpegLibraryLoaded() == 0 && BindJpegLibrary() == 0)
            GTEST_SKIP() << "no JPEG library";
    }

    static std::string UserText()
    {
        auto bytes = testsupport::ReadFileBytes(platform::SettingsStore::UserFilePath());
        return std::string(bytes.begin(), bytes.end());
    }

    testsupport::TempDir dir;
    testsupport::FakeRenderHooks hooks;
};

TEST_F(TalkScreenShotTest, TheLongerSideBecomes256)
{
    struct Case
    {
        float width, height;
        // Edges in percent of the screen: with 640 x 480, left 10 and right 60 give x 64 and width
        // 320, top 10 and bottom 35 give y 48 and height 120.
        int32_t left, top, right, bottom;
        // The shorter side keeps the proportion and drops the fraction: 400 x 600 gives 400 * 256
        // / 600 = 170.67, so 170.
        int32_t pictureWidth, pictureHeight;
        const char* readBack;
    };
    const Case cases[] = {
        {800, 600, 0, 0, 100, 100, 256, 192, "ReadBack 0 0 800 600"},
        {600, 800, 0, 0, 100, 100, 192, 256, "ReadBack 0 0 600 800"},
        {800, 600, 50, 0, 100, 100, 170, 256, "ReadBack 400 0 400 600"},
        {640, 480, 10, 10, 60, 35, 256, 96, "ReadBack 64 48 320 120"},
    };
    for (const Case& c : cases)
    {
        hooks.SetScreenSize(c.width, c.height);
        // The calls of the previous case must go, since the check below takes the first one
        // recorded.
        hooks.ClearCalls();
        ASSERT_EQ(MakeScreenShot("shot.jpg", c.left, c.top, c.right, c.bottom), 1);
        EXPECT_EQ(hooks.Calls().front(), c.readBack);
        EXPECT_EQ(hooks.SavedPicture().name, "shot.jpg");
        EXPECT_EQ(hooks.SavedPicture().width, c.pictureWidth);
        EXPECT_EQ(hooks.SavedPicture().height, c.pictureHeight);
    }
}

TEST_F(TalkScreenShotTest, EachPixelIsTheWeightedMeanAroundItsSource)
{
    // Twice the size of the 256 x 128 result, so each output pixel maps to a whole source
    // position.
    hooks.SetScreenSize(512, 256);
    // Red carries the column and green the row. The top byte stays 0, so the 0xFF expected below
    // shows that the alpha is filled in on the way.
    hooks.SetReadBackPattern([](int32_t x, int32_t y) { return static_cast<uint32_t>((x & 0xFF) | y << 8); });
    ASSERT_EQ(MakeScreenShot("shot.jpg", 0, 0, 100, 100), 1);
    const auto& picture = hooks.SavedPicture();
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 128);
    // Output (10, 5) takes source (20, 10): red the mean of columns 19-21 (20), green of rows 9-11 (10).
    EXPECT_EQ(picture.pixels[5 * 256 + 10], 0xFF000A14u);
    // At the corner the 3 x 3 block is clipped: (0, 0) weighs 5, its three neighbours 1 each.
    EXPECT_EQ(picture.pixels[0], 0xFF000000u);
}

TEST_F(TalkScreenShotTest, NothingIsWrittenForABlankScreenOrARectangleOutOfBounds)
{
    // Opaque black everywhere counts as blank.
    hooks.SetReadBackPattern([](int32_t, int32_t) { return 0xFF000000u; });
    EXPECT_EQ(MakeScreenShot("shot.jpg", 0, 0, 100, 100), 0);
    // Without the black pattern the screen is no longer blank, so each 0 below comes from the
    // rectangle: no width, left below 0, right above 100, left beyond right, no height.
    hooks.SetReadBackPattern(nullptr);
    for (const auto& [l, t, r, b] : {std::tuple{0, 0, 0, 100}, std::tuple{-1, 0, 100, 100}, std::tuple{0, 0, 101, 100},
                                     std::tuple{60, 0, 40, 100}, std::tuple{0, 50, 100, 50}})
        EXPECT_EQ(MakeScreenShot("shot.jpg", l, t, r, b), 0) << l << " " << t << " " << r << " " << b;
    // Has to come before the failing writer below, which is tried with a valid rectangle.
    EXPECT_TRUE(std::none_of(hooks.Calls().begin(), hooks.Calls().end(),
                             [](const std::string& call) { return call.rfind("SavePictureJpeg", 0) == 0; }));
    // A writer that fails makes the screenshot fail.
    hooks.savePictureResult = 0;
    EXPECT_EQ(MakeScreenShot("shot.jpg", 0, 0, 100, 100), 0);
}

TEST_F(TalkScreenShotTest, TheQualityIsSeventyFiveUnlessSetAndNeverAboveOneHundred)
{
    ASSERT_EQ(MakeScreenShot("shot.jpg", 0, 0, 100, 100), 1);
    EXPECT_EQ(hooks.SavedPicture().quality, 75);
    // Asking for the quality also stores the default in the user's settings, directly under the
    // section header.
    EXPECT_NE(UserText().find(kInterface + "JPGQuality = dword:75\n"), std::string::npos) << UserText();

    struct Case
    {
        const char* machine;
        const char* user;
        int32_t quality;
    };
    // 250 is cut to 100, the user's 60 wins over the machine's 40, and 4294967295, which is -1 as
    // a signed 32-bit number, gives 0.
    for (const Case& c : {Case{"dword:250", nullptr, 100}, Case{"dword:40", "dword:60", 60},
                          Case{"dword:4294967295", nullptr, 0}})
    {
        // A new folder for each case, so neither the stored 75 nor the values of the case before
        // are found.
        testsupport::TempDir other;
        other.UseForProgramPaths();
        const std::string machine = kInterface + "JPGQuality = " + c.machine + "\n";
        testsupport::WriteFileBytes(platform::SettingsStore::MachineFilePath(),
                                    std::vector<unsigned char>(machine.begin(), machine.end()));
        if (c.user != nullptr)
        {
            const std::string user = kInterface + "JPGQuality = " + c.user + "\n";
            testsupport::WriteFileBytes(platform::SettingsStore::UserFilePath(),
                                        std::vector<unsigned char>(user.begin(), user.end()));
        }
        EXPECT_EQ(GetJpegQuality(), c.quality) << c.machine;
        // Points the paths back to the fixture's folder before the case's own folder goes out of
        // scope.
        dir.UseForProgramPaths();
    }
}

// Answers a picture of 200 x 150 for every name, and records the frame it was given.
class PictureReader : public testsupport::FakeRenderHooks
{
public:
    int32_t ReadPictureJpeg(const char* name, CTextureFrame& target, int32_t& width, int32_t& height) override
    {
        read = name;
        frame = &target;
        width = 200;
        height = 150;
        return 1;
    }
    std::string read;
    CTextureFrame* frame = nullptr;
};

TEST_F(TalkScreenShotTest, APictureReplacesTheCallersTextureOnlyWhenItsFileIsThere)
{
    CSWDFileSystem files;
    files.SetOutputFolder((dir.Path().string() + "/").c_str());
    CSWDFileSystem::SetInstance(&files);
    {
        // The file only has to exist: its four bytes are no JPEG, and the reader below never opens
        // it.
        CSWDFile file("shot.jpg", CStream::ModeWrite);
        file.write("jpeg", 4);
        file.Close();
    }
    PictureReader reader;
    CTexture* texture = TextureCreate(8, 8, 1, 0, nullptr, -1);
    CTexture* const before = texture;
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(LoadScreenShot("missing.jpg", texture, width, height), 0);
    EXPECT_EQ(texture, before);
    EXPECT_EQ(LoadScreenShot("shot.jpg", texture, width, height), 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture, before);
    ASSERT_EQ(texture->GetFrameCount(), 1);
    EXPECT_EQ(reader.frame, texture->GetFrame(0));
    // The frame is 256 x 256 although the picture is 200 x 150; width and height tell the caller
    // which part is used.
    EXPECT_EQ(texture->GetFrame(0)->m_width, 256);
    EXPECT_EQ(texture->GetFrame(0)->m_height, 256);
    EXPECT_EQ(reader.read, "shot.jpg");
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    TextureRelease(texture);
    // The file system is a local object, so the global pointer to it is cleared before it is
    // destroyed.
    CSWDFileSystem::SetInstance(nullptr);
}

} // namespace
