// Screenshots and frame dumps: names, file bytes, the scaled dump pixels and the dump's frame sequence.
#include "graphics/setup/Screenshots.h"

#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "platform/PngFile.h"
#include "tests/graphics/TextureFixture.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

namespace fs = std::filesystem;

// Each test runs against a 640 x 480 device whose read-back is a known picture, so a written file
// can be decoded and compared with `screen` pixel by pixel. The dump state, the game view test and
// the graphics hooks are global; the constructor and destructor reset the dump state, and the
// destructor also takes out what a test installed, so that one test cannot steer the next.
class Screenshots : public graphicstest::TextureGraphics
{
protected:
    Screenshots()
    {
        Start(640, 480);
        screen = graphicstest::Picture(640, 480, 3);
        for (uint32_t& pixel : screen)
            pixel &= 0xFFFFFF; // the read-back has no alpha
        Device().SetScreenPixels(screen);
        FrameDump() = FrameDumpState{};
    }
    ~Screenshots() override
    {
        FrameDump() = FrameDumpState{};
        SetGameViewTest(nullptr);
        SetGraphicsHooks({});
    }

    bool Exists(const char* name) const { return fs::exists(folder.Path() / name); }
    // A file that cannot be opened gives an empty vector, so check the size before reading words
    // from the result.
    std::vector<uint8_t> Bytes(const char* name) const
    {
        std::ifstream in(folder.Path() / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Reads a little-endian 32-bit value; the caller must make sure that at + 3 is inside the
    // vector. The top byte is cast before its shift because a promoted int would be shifted into
    // its sign bit.
    static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
    {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }

    std::vector<uint32_t> screen;
};

TEST_F(Screenshots, TheFirstFreeNumberIsTakenAndTheFileHoldsTheScreen)
{
    WriteFile("SShot000.bmp", {1, 2, 3, 4, 5, 6, 7, 8});
    WriteFile("SShot001.bmp", {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(TakeScreenshot(), 1);
    ASSERT_TRUE(Exists("SShot002.bmp"));
    const std::vector<uint8_t> bytes = Bytes("SShot002.bmp");
    // 54 bytes of headers, then 640 x 3 = 1920 bytes a row, already a multiple of 4 and so without
    // padding: 921654 bytes in all.
    ASSERT_EQ(bytes.size(), 54u + 640u * 3u * 480u);
    // BMP header fields by byte offset: 2 is the file size, 10 the start of the pixels, 34 the
    // image size (0 is allowed for uncompressed data), 38 and 42 the pixels per metre.
    EXPECT_EQ(Word(bytes, 2), bytes.size());
    EXPECT_EQ(Word(bytes, 10), 54u);
    EXPECT_EQ(Word(bytes, 34), 0u);
    EXPECT_EQ(Word(bytes, 38), 100u);
    EXPECT_EQ(Word(bytes, 42), 100u);
    CBmpImage image;
    ASSERT_TRUE(CBmpCodec::Decode(bytes.data(), bytes.size(), image, "SShot002.bmp"));
    for (uint32_t& pixel : image.pixels)
        pixel &= 0xFFFFFF;
    EXPECT_EQ(image.pixels, screen);
}

TEST_F(Screenshots, PicturesByTheNamesEndingAndOnlyInsideTheOutputFolder)
{
    // The ending is matched without regard to case; reading the file back as PNG proves which
    // format was chosen.
    ASSERT_EQ(SaveScreenPicture("shot.PNG"), 1);
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    ASSERT_TRUE(platform::PngRead((folder.Path() / "shot.PNG").string(), width, height, pixels, error)) << error;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    for (uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF;
    EXPECT_EQ(pixels, screen);

    // An absolute path is refused even though it points into the output folder itself.
    const std::string absolute = (folder.Path() / "abs.png").string();
    for (const char* name : {"../x.png", "..\\x.bmp", absolute.c_str(), "sub/../../x.jpg", ""})
    {
        // Both entry points must refuse the same names, whatever their ending.
        EXPECT_EQ(SaveScreenPicture(name), 0) << name;
        EXPECT_EQ(SaveScreenBMP(name, -1, -1), 0) << name;
    }
    EXPECT_FALSE(fs::exists(folder.Path().parent_path() / "x.png"));
    EXPECT_FALSE(fs::exists(absolute));
}

// The game thread runs the console lines scheduled for a tick, but only the device's thread can read the screen.
TEST_F(Screenshots, AShotAskedForOnAnotherThreadIsTakenOfTheDevicesNextFrame)
{
    int32_t accepted = -1;
    int32_t refused = -1;
    std::thread game(
        [&]
        {
            accepted = ScreenshotCommand("later.png");
            refused = ScreenshotCommand("../x.png");
        });
    // Joining first orders the thread's writes to both results before the reads below.
    game.join();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(Exists("later.png"));
    EXPECT_EQ(Device().CountLines("ReadPixels"), 0);
    // Two requests but one queued item: the refused name is turned down at the call and never
    // reaches the device's thread.
    EXPECT_EQ(GetQueuedDeviceWorkCount(), 1);

    // Taken of the frame the device's thread begins next, once that frame is finished.
    ASSERT_EQ(GraphDriver.GraphBeginFrame(0.0f, 0.0f, 0.0f, 255.0f, 1), 1);
    // Beginning the frame empties the queue but writes no file yet; that is left to
    // ScreenshotStep.
    EXPECT_EQ(GetQueuedDeviceWorkCount(), 0);
    EXPECT_FALSE(Exists("later.png"));
    ScreenshotStep();
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    ASSERT_TRUE(platform::PngRead((folder.Path() / "later.png").string(), width, height, pixels, error)) << error;
    for (uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF;
    EXPECT_EQ(pixels, screen);
    EXPECT_NE(Trace().find("Screenshot written: later.png"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder.Path().parent_path() / "x.png"));

    // On the device's thread it is written at once.
    EXPECT_EQ(ScreenshotCommand(""), 1);
    EXPECT_TRUE(Exists("SShot000.bmp"));
}

TEST_F(Screenshots, ScaledPixelsAreTheWeightedMeanAroundTheirSource)
{
    // Red = 10 x + 50 y, blue 7 everywhere.
    std::vector<uint32_t> picture(16);
    for (int32_t y = 0; y < 4; ++y)
    {
        for (int32_t x = 0; x < 4; ++x)
            picture[static_cast<size_t>(y * 4 + x)] = static_cast<uint32_t>(10 * x + 50 * y) | 0x070000;
    }
    // Output pixel (x, y) is centred on source pixel (2x, 2y), which weighs 5 against 1 for each
    // neighbour. Neighbours outside the picture drop out of the sum and the divisor alike, so a
    // corner divides by 8, an edge by 10 and the inside by 13: 120 / 8 = 15 = 0x0F. Blue staying 7
    // shows that the divisor fits the weights.
    const std::vector<uint32_t> half = ScaleScreenPixels(picture, 4, 4, 2, 2);
    // (0, 0): (5 x 0 + 10 + 50 + 60) / 8; (1, 0): (5 x 20 + 10 + 30 + 60 + 70 + 80) / 10;
    // (0, 1): (5 x 100 + 50 + 60 + 110 + 150 + 160) / 10; (1, 1): (5 x 120 + 60 + 70 + 80 + 110 + 130 + 160 + 170
    // + 180) / 13.
    EXPECT_EQ(half, (std::vector<uint32_t>{0x07000F, 0x070023, 0x070067, 0x070078}));

    // Rows of 641 pixels take 1923 bytes and are padded to 1924.
    ASSERT_EQ(SaveScreenBMP("Wide.bmp", 641, 2), 1);
    const std::vector<uint8_t> bytes = Bytes("Wide.bmp");
    EXPECT_EQ(bytes.size(), 54u + 2u * 1924u);
    // The last byte of the first stored row is its single padding byte, and it must be zero.
    EXPECT_EQ(bytes[54 + 1923], 0);
}

// Globals, so that the hooks below can reach them without captures. -1 stands for a capture mode
// that was never set.
int32_t g_capture = -1;
bool g_gameView = false;

TEST_F(Screenshots, ADumpWaitsForAGameViewThenWritesItsFramesAndEndsCapture)
{
    GraphicsHooks hooks;
    hooks.setCaptureMode = [](int32_t on)
    {
        g_capture = on;
    };
    SetGraphicsHooks(hooks);
    SetGameViewTest([] { return g_gameView; });
    g_capture = -1;
    g_gameView = false;

    // Three frames take six steps here: one waits for the view, one switches capture on, three
    // write frames 0 to 2 and one ends the dump.
    StartFrameDump(3);
    EXPECT_EQ(FrameDump().sequence, 0);
    FrameDumpStep(); // no game view yet
    EXPECT_EQ(g_capture, -1);
    g_gameView = true;
    FrameDumpStep(); // capture starts, nothing written
    EXPECT_EQ(g_capture, 1);
    EXPECT_FALSE(Exists("AVI_0000_0000.bmp"));
    for (int32_t frame = 0; frame < 3; ++frame)
        FrameDumpStep();
    EXPECT_TRUE(Exists("AVI_0000_0000.bmp"));
    EXPECT_TRUE(Exists("AVI_0000_0002.bmp"));
    EXPECT_EQ(FrameDump().active, 1);
    // The dump is still active after its last frame; only the step after it clears the flag and
    // switches capture off.
    FrameDumpStep();
    EXPECT_EQ(FrameDump().active, 0);
    EXPECT_EQ(g_capture, 0);
    EXPECT_FALSE(Exists("AVI_0000_0003.bmp"));

    // The next dump takes a new sequence; with the continue switch it goes on with the same one.
    StartFrameDump(1);
    EXPECT_EQ(FrameDump().sequence, 1);
    EXPECT_EQ(FrameDump().frame, 0);
    FrameDump().continueSequence = 1;
    FrameDump().frame = 7;
    StartFrameDump(1);
    EXPECT_EQ(FrameDump().sequence, 1);
    EXPECT_EQ(FrameDump().frame, 7);
    // An explicit sequence and start frame win over the continue switch, which is still on. Both
    // are used once and fall back to -1, so a later dump does not start from them again.
    FrameDump().nextSequence = 40;
    FrameDump().startFrame = 5;
    StartFrameDump(1);
    EXPECT_EQ(FrameDump().sequence, 40);
    EXPECT_EQ(FrameDump().frame, 5);
    EXPECT_EQ(FrameDump().nextSequence, -1);
    EXPECT_EQ(FrameDump().startFrame, -1);
}

} // namespace
