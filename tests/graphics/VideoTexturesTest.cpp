// The intro videos on the recording device with a fake decoder, fake music and a fake clock.
#include "graphics/frame/VideoTextures.h"

#include "core/CCycleCounter.h"
#include "core/CStream.h"
#include "graphics/CVideoPictures.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/setup/GraphSetup.h"
#include "tests/graphics/TextureFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// The fake clock counts microseconds (1000 cycles a millisecond); the fake sleep moves it on.
uint64_t g_videoNow = 0;
// The longest single sleep is kept in nanoseconds, while the clock above counts microseconds.
uint64_t g_longestSleep = 0;
int32_t g_sleeps = 0;

class VideoCycles : public CCycleCounter
{
public:
    // Cycles and reference ticks come from the same counter, and 1000 kHz equals the 1000000 ticks
    // a second reported below, so a measured rate and the known rate agree.
    uint64_t ReadCycles() override { return g_videoNow; }
    bool QueryReferenceFrequency(int64_t& frequency) override
    {
        frequency = 1000000;
        return true;
    }
    int64_t ReadReference() override { return static_cast<int64_t>(g_videoNow); }
    uint32_t KnownRateKHz() override { return 1000; }
};

void FakeSleep(uint64_t nanoseconds)
{
    g_longestSleep = std::max(g_longestSleep, nanoseconds);
    ++g_sleeps;
    // A sleep moves the clock by at least 1 microsecond. Without that minimum, sleeps under 1000
    // ns would leave time standing and a loop waiting for it would not end.
    g_videoNow += std::max<uint64_t>(nanoseconds / 1000, 1);
}

// What the fake decoder plays: its size, rate and number of pictures; what was asked of it.
struct FakeVideo
{
    int32_t width = 640;
    int32_t height = 256;
    // The rate is fixed point with 16 fraction bits: 10 << 16 is ten pictures a second, one every
    // 100 ms.
    int32_t rate = 10 << 16;
    int32_t pictures = 100;
    bool refuse = false;
    int32_t decoded = 0;
    int32_t skipped = 0;
};
// The decoder is created inside a hook where a test cannot reach it, so its settings and counters
// live here instead of in the object.
FakeVideo g_video;
std::vector<std::string> g_music;

// A marked picture: each pixel's word tells its column and row (red the low byte of x, green y, blue x's high bits).
uint32_t PictureMark(int32_t x, int32_t y)
{
    // For example, x 300 and y 5 give 0x1052C: 0x2C from the low byte of x, 5 in the next byte and
    // 1 from the high bits. Rows repeat after 256, which is as tall as the pictures here get.
    return static_cast<uint32_t>((x & 0xFF) | (y & 0xFF) << 8 | (x >> 8) << 16);
}

class FakePictures : public CVideoPictures
{
public:
    int32_t DecodePicture() override
    {
        // Decoded and skipped pictures draw on one supply, so dropping a picture brings the end of
        // the stream nearer just as showing one does.
        if (g_video.decoded + g_video.skipped >= g_video.pictures)
            return 0;
        ++g_video.decoded;
        return 1;
    }
    int32_t NextStartCode() override
    {
        if (g_video.decoded + g_video.skipped >= g_video.pictures)
            return 0;
        // Moving to the next start code without decoding is how a picture is dropped, so this
        // counter tells the tests how many drops there were.
        ++g_video.skipped;
        return 1;
    }
    int32_t FrameRate() const override { return g_video.rate; }
    int32_t Width() const override { return g_video.width; }
    int32_t Height() const override { return g_video.height; }
    void Convert(int32_t format, void* dst, int32_t x, int32_t y, int32_t width, int32_t rows,
                 int32_t pitch) const override
    {
        // The real converters keep to the coded planes, whole macroblocks: a strip asked past the picture would
        // read them.
        ASSERT_LE(x + width, g_video.width);
        ASSERT_LE(y + rows, g_video.height);
        for (int32_t r = 0; r < rows; ++r)
        {
            for (int32_t c = 0; c < width; ++c)
            {
                // The pitch counts pixels, not bytes, because the index is applied after the cast
                // to the pixel type.
                const size_t at = static_cast<size_t>(r * pitch + c);
                if (format == 1 || format == 5)
                    static_cast<uint32_t*>(dst)[at] = PictureMark(x + c, y + r);
                else
                    static_cast<uint16_t*>(dst)[at] = static_cast<uint16_t>(PictureMark(x + c, y + r));
            }
        }
    }
};

CVideoPictures* OpenFake(CStream* stream)
{
    // The opener owns the stream, so it is deleted even when the decoder is refused; returning
    // early without this would leak it.
    delete stream;
    return g_video.refuse ? nullptr : new FakePictures();
}

struct VideoRect
{
    float x0, x1, y0, y1, u0, u1, v0, v1;
};
std::vector<VideoRect> g_videoRects;
bool g_beginFails = false;
// The hooks below capture nothing, so they can be plain function pointers; they reach the original
// functions through this global copy.
GraphDriverTable g_videoDriver;

class VideoTextures : public graphicstest::TextureGraphics
{
protected:
    // The device once per test, in the screen size given.
    void StartDevice(int32_t width = 640, int32_t height = 480)
    {
        ASSERT_EQ(Start(width, height), 1);
        // The device's drawing table, with the frame's begin (which can play a lost device) and rectangles noted.
        g_videoDriver = GraphDriver;
        GraphDriver.GraphBeginFrame = [](float r, float g, float b, float a, int32_t clear)
        {
            return g_beginFails ? 0 : g_videoDriver.GraphBeginFrame(r, g, b, a, clear);
        };
        GraphDriver.GraphDrawRect =
            [](float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t color, float z)
        {
            g_videoRects.push_back({x0, x1, y0, y1, u0, u1, v0, v1});
            g_videoDriver.GraphDrawRect(x0, x1, y0, y1, u0, u1, v0, v1, color, z);
        };
        // Tells TearDown that the copy is valid. Without it, a test that never started the device
        // would have the driver table overwritten with a copy it did not make.
        wrapped = true;
        GraphSetupData().calibrationPending = 0;
        // The adjustments are zeroed because a test compares uploaded pixels with exact words.
        std::fill(std::begin(GraphSetupData().adjust), std::end(GraphSetupData().adjust), 0.0f);
        // The file only has to exist: the fake opener deletes the stream without reading it.
        WriteFile("video\\intro0.twv", {1, 2, 3, 4});
    }
    // Opens the video with its sound track (the clock's start is now).
    static void Play()
    {
        ASSERT_EQ(VideoOpen("video\\intro0.twv", "video\\intro0.tws"), 1);
        // The play call made on opening is forgotten, so later checks see only what closing does.
        g_music.clear();
    }
    void SetUp() override
    {
        g_video = FakeVideo{};
        g_music.clear();
        g_videoRects.clear();
        g_beginFails = false;
        g_videoNow = 1000000;
        g_longestSleep = 0;
        g_sleeps = 0;
        // Clearing the rate here and in TearDown keeps a value based on one counter from being
        // used with another.
        CpuClockKHz = 0;
        SetCycleCounter(&cycles);
        SetVideoSleep(&FakeSleep);
        GraphicsHooks hooks;
        hooks.openVideoDecoder = &OpenFake;
        hooks.musicPlay = [](const char* name, int32_t preload, int32_t kind, int32_t)
        {
            g_music.push_back(std::string("play ") + name + " " + std::to_string(preload) + " " + std::to_string(kind));
            return 1;
        };
        hooks.musicReleaseOnStop = []
        {
            g_music.emplace_back("release");
        };
        hooks.musicStop = []
        {
            g_music.emplace_back("stop");
        };
        SetGraphicsHooks(hooks);
    }
    void TearDown() override
    {
        // The texture goes first, while the driver table and hooks of the test are still in place;
        // only then are the globals put back.
        ReleaseVideoTexture();
        if (wrapped)
            GraphDriver = g_videoDriver;
        SetGraphicsHooks({});
        SetVideoSleep(nullptr);
        SetCycleCounter(nullptr);
        CpuClockKHz = 0;
        std::fill(std::begin(GraphSetupData().adjust), std::end(GraphSetupData().adjust), 0.0f);
    }

    // SetCycleCounter gets this member's address, so TearDown must unset it before the fixture is
    // destroyed.
    VideoCycles cycles;
    bool wrapped = false;
};

TEST_F(VideoTextures, BehindTheClockDropsPictures)
{
    // At 10 pictures a second one is due every 100 ms; the first shown picture is number 1.
    const struct
    {
        int32_t behind;
        int32_t drops;
    } cases[] = {{7, 3}, {6, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}};
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    for (const auto& c : cases)
    {
        g_video = FakeVideo{};
        ASSERT_NO_FATAL_FAILURE(Play());
        // Picture 1 is due 100 ms after opening, hence the added 1: being 7 behind means 800 ms
        // have passed.
        g_videoNow += static_cast<uint64_t>(1 + c.behind) * 100000;
        const int32_t sleeps = g_sleeps;
        EXPECT_EQ(VideoShowFrame(), 1);
        EXPECT_EQ(g_video.skipped, c.drops) << c.behind;
        // The count includes dropped pictures, so it is the position in the stream, not the number
        // shown.
        EXPECT_EQ(GetVideoFrameCount(), 1 + c.drops) << c.behind;
        EXPECT_EQ(g_sleeps, sleeps) << c.behind;
        VideoClose();
    }
}

TEST_F(VideoTextures, NearTheEndOnlyThePicturesLeftAreDropped)
{
    // Three pictures, far behind after the first: three drops are due but two pictures are left, so the video counts
    // every picture once (decoded or dropped), however late it runs.
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    g_video = FakeVideo{};
    g_video.pictures = 3;
    ASSERT_NO_FATAL_FAILURE(Play());
    // 800 ms is 7 pictures behind, which would drop three; one picture is decoded and the two
    // others are dropped, making 3 in all.
    g_videoNow += 8 * 100000;
    EXPECT_EQ(VideoShowFrame(), 1);
    EXPECT_EQ(g_video.skipped, 2);
    EXPECT_EQ(GetVideoFrameCount(), 3);
    EXPECT_EQ(VideoShowFrame(), 0);
    VideoClose();
}

TEST_F(VideoTextures, AheadOfTheClockWaitsInShortSleeps)
{
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    ASSERT_NO_FATAL_FAILURE(Play());
    const uint64_t start = g_videoNow;
    for (int32_t picture = 1; picture <= 3; ++picture)
    {
        // Nothing but the fake sleep moves the clock, so each call has to sleep until its picture
        // is due.
        ASSERT_EQ(VideoShowFrame(), 1);
        // Shown once due, and not a millisecond later.
        EXPECT_GE(g_videoNow - start, static_cast<uint64_t>(picture) * 100000);
        EXPECT_LT(g_videoNow - start, static_cast<uint64_t>(picture) * 100000 + 1000);
    }
    EXPECT_EQ(g_video.skipped, 0);
    // No sleep is longer than 1 ms, which also bounds how late a picture can be. Covering 300 ms
    // in such steps takes at least 300 sleeps.
    EXPECT_LE(g_longestSleep, 1000000u);
    EXPECT_GE(g_sleeps, 3 * 100);
}

TEST_F(VideoTextures, EndOfStreamAndZeroRateEndTheVideo)
{
    const struct
    {
        int32_t rate;
        int32_t pictures;
        int32_t shown;
    } cases[] = {{0, 10, 0}, {10 << 16, 0, 0}, {10 << 16, 2, 2}};
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    for (const auto& c : cases)
    {
        g_video = FakeVideo{};
        g_video.rate = c.rate;
        g_video.pictures = c.pictures;
        ASSERT_NO_FATAL_FAILURE(Play());
        int32_t shown = 0;
        // The limit of 5 ends the loop even if the video never reports its end.
        while (shown < 5 && VideoShowFrame() != 0)
            ++shown;
        EXPECT_EQ(shown, c.shown) << c.rate << " " << c.pictures;
        VideoClose();
        // Music is released and stopped once, by the close, also after the pictures ran out by
        // themselves.
        EXPECT_EQ(g_music, (std::vector<std::string>{"release", "stop"}));
        EXPECT_EQ(GetVideoDecoder(), nullptr);
    }
}

TEST_F(VideoTextures, LostDeviceSkipsTheFrameButKeepsThePace)
{
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    ASSERT_NO_FATAL_FAILURE(Play());
    g_beginFails = true;
    // 500 ms is 4 pictures behind, so two are dropped and the count reaches 3, the same as with a
    // working device.
    g_videoNow += 5 * 100000;
    EXPECT_EQ(VideoShowFrame(), 1);
    EXPECT_TRUE(g_videoRects.empty());
    EXPECT_EQ(g_video.skipped, 2);
    EXPECT_EQ(GetVideoFrameCount(), 3);
    g_beginFails = false;
    EXPECT_EQ(VideoShowFrame(), 1);
    // Once a frame can begin again the next call draws all three strips, without reopening the
    // video.
    EXPECT_EQ(g_videoRects.size(), 3u);
}

TEST_F(VideoTextures, StripsCoverThePictureBand)
{
    // The strips of a 640 x 480 frame, scaled to the screen: at 1024 x 768 the picture band is y 128 to 640.
    ASSERT_NO_FATAL_FAILURE(StartDevice(1024, 768));
    ASSERT_NO_FATAL_FAILURE(Play());
    {
        g_videoRects.clear();
        g_videoNow += 100000;
        ASSERT_EQ(VideoShowFrame(), 1);
        ASSERT_EQ(g_videoRects.size(), 3u);
        const float sx = 1024.0f / 640.0f;
        const float sy = 768.0f / 480.0f;
        // The strips start 252 apart but are 256 wide, so neighbours share 4 columns. The last one
        // ends at 640 and uses half of its texture's width.
        const float from[3] = {0, 252, 504};
        const float to[3] = {256, 508, 640};
        const float uEnd[3] = {1.0f, 1.0f, 0.5f};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(g_videoRects[i].x0, from[i] * sx);
            EXPECT_FLOAT_EQ(g_videoRects[i].x1, to[i] * sx);
            // The band runs from 80 to 400 of 480 rows; times 1.6 that is 128 to 640, checked
            // again as plain numbers at the end.
            EXPECT_FLOAT_EQ(g_videoRects[i].y0, 80.0f * sy);
            EXPECT_FLOAT_EQ(g_videoRects[i].y1, 400.0f * sy);
            EXPECT_FLOAT_EQ(g_videoRects[i].u0, 0.0f);
            EXPECT_FLOAT_EQ(g_videoRects[i].u1, uEnd[i]);
            EXPECT_FLOAT_EQ(g_videoRects[i].v0, 0.0f);
            EXPECT_FLOAT_EQ(g_videoRects[i].v1, 1.0f);
        }
    }
    VideoClose();
    EXPECT_FLOAT_EQ(g_videoRects[0].y0, 128.0f);
    EXPECT_FLOAT_EQ(g_videoRects[0].y1, 640.0f);
}

TEST_F(VideoTextures, ImagesReachTheDeviceThroughTheConverter)
{
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    ASSERT_NO_FATAL_FAILURE(Play());
    g_videoNow += 100000;
    ASSERT_EQ(VideoShowFrame(), 1);
    CTexture* texture = GetVideoTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetFrameCount(), 3);
    for (int32_t strip = 0; strip < 3; ++strip)
    {
        CTextureFrame* frame = texture->GetFrame(strip);
        ASSERT_NE(frame->m_deviceTexture, 0u);
        const std::vector<uint32_t> texels = Device().GetUploadedPixels(frame->m_deviceTexture, 0);
        ASSERT_EQ(texels.size(), 256u * 256u);
        // This table counts strips from 0, whereas VideoTextureFill numbers them from 1.
        const int32_t x = VideoStrips[strip].sourceX;
        // Texture rows 0 and 1 both hold picture row 0; row 2 on, rows 0 onwards; the device's words are opaque.
        EXPECT_EQ(texels[0], 0xFF000000u | PictureMark(x, 0)) << strip;
        EXPECT_EQ(texels[256 + 5], 0xFF000000u | PictureMark(x + 5, 0)) << strip;
        EXPECT_EQ(texels[2 * 256 + 7], 0xFF000000u | PictureMark(x + 7, 0)) << strip;
        // The picture sits two rows down, so texture row 255 holds picture row 253 and the last
        // two of its 256 rows are not in the texture.
        EXPECT_EQ(texels[255 * 256 + 3], 0xFF000000u | PictureMark(x + 3, 253)) << strip;
    }
}

TEST_F(VideoTextures, FillClipsToASmallPicture)
{
    // 320 x 200: the second strip holds 68 columns of the picture, the third none; rows past the picture are black.
    g_video.width = 320;
    g_video.height = 200;
    FakePictures pictures;
    // The filler is neither black nor a mark, so a pixel that was not written cannot pass as
    // either.
    std::vector<uint32_t> image(256 * 256, 0xDEADBEEF);
    const struct
    {
        int32_t strip;
        // The second strip starts at column 252, and 320 - 252 leaves 68 columns. Columns 67 and
        // 68 below are the last inside and the first outside.
        int32_t columns;
    } strips[] = {{1, 256}, {2, 68}, {3, 0}};
    for (const auto& s : strips)
    {
        ASSERT_EQ(VideoTextureFill(&pictures, s.strip, 5, image.data()), 0);
        const int32_t x = VideoStrips[s.strip - 1].sourceX;
        for (int32_t row : {0, 1, 2, 201, 202, 255})
        {
            for (int32_t column : {0, 67, 68, 255})
            {
                // The limit is 202 because the 200 picture rows are moved down by two; rows 0 to 2
                // all show picture row 0.
                const bool inside = column < s.columns && row < 202;
                const uint32_t expected = inside ? PictureMark(x + column, std::max(row - 2, 0)) : 0u;
                EXPECT_EQ(image[static_cast<size_t>(row * 256 + column)], expected)
                    << s.strip << " " << row << " " << column;
            }
        }
    }
    // 16-bit formats fill 16-bit rows; unknown formats and strips are refused.
    std::fill(image.begin(), image.end(), 0xDEADBEEF);
    ASSERT_EQ(VideoTextureFill(&pictures, 1, 3, image.data()), 0);
    const auto* halves = reinterpret_cast<const uint16_t*>(image.data());
    EXPECT_EQ(halves[256 + 9], static_cast<uint16_t>(PictureMark(9, 0)));
    // 256 x 256 halves take up 128 x 256 words, so this is the first word past the 16-bit image
    // and must keep the filler.
    EXPECT_EQ(image[128 * 256], 0xDEADBEEF);
    // A refusal can be positive or negative, so success must be tested as exactly 0. Formats 6 and
    // 0 give 5 and -1, the format minus 1; strips 4 and 0 give 1 and -3, the strip minus 3.
    EXPECT_EQ(VideoTextureFill(&pictures, 1, 6, image.data()), 5);
    EXPECT_EQ(VideoTextureFill(&pictures, 1, 0, image.data()), -1);
    EXPECT_EQ(VideoTextureFill(&pictures, 4, 1, image.data()), 1);
    EXPECT_EQ(VideoTextureFill(&pictures, 0, 1, image.data()), -3);
}

TEST_F(VideoTextures, OpenFailuresLeaveNoMusicPlaying)
{
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    WriteFile("video\\intro1.twv", {1, 2, 3, 4});
    struct Case
    {
        const char* picture;
        const char* sound;
        bool refuse;
        int32_t opened;
        std::vector<std::string> music;
    };
    // The music starts before the picture file is opened, so a missing file or refused decoder has
    // to release and stop it again. Without a sound name no music call is made at all, not even on
    // failure.
    const Case cases[] = {
        {"video\\intro1.twv", "video\\intro1.tws", false, 1, {"play video\\intro1.tws 1 1"}},
        {"video\\intro1.twv", nullptr, false, 1, {}},
        {"video\\missing.twv", "video\\missing.tws", false, 0, {"play video\\missing.tws 1 1", "release", "stop"}},
        {"video\\intro1.twv", "video\\intro1.tws", true, 0, {"play video\\intro1.tws 1 1", "release", "stop"}},
        {"video\\missing.twv", nullptr, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        g_music.clear();
        g_video.refuse = c.refuse;
        // The cases run without a close between them, so each open also has to replace what the
        // one before left.
        EXPECT_EQ(VideoOpen(c.picture, c.sound), c.opened) << c.picture;
        EXPECT_EQ(g_music, c.music) << c.picture;
        // A failed open must leave no decoder, even though an earlier case had opened one.
        EXPECT_EQ(GetVideoDecoder() != nullptr, c.opened == 1);
        // The texture is made either way and replaces the one before.
        EXPECT_NE(GetVideoTexture(), nullptr);
        if (c.opened == 0)
        {
            EXPECT_EQ(VideoShowFrame(), 0);
        }
    }
    VideoClose();
}

} // namespace
