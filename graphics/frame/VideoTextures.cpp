/*
 * Plays a video by decoding one picture per call, holding it to the processor's cycle counter and
 * drawing it as three textured rectangles. Opening ties each texture image to a fill record,
 * through which the converter callback reads the decoder's current picture when the image is
 * filled. The functions share one static state, which owns the decoder and keeps the texture after
 * a video closes. VideoOpen has to succeed before VideoShowFrame can draw, and a 0 from
 * VideoShowFrame means that no picture was shown.
 */
#include "graphics/frame/VideoTextures.h"

#include "core/CCycleCounter.h"
#include "core/CSWDFile.h"
#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "graphics/CVideoPictures.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/FrameState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/setup/Screenshots.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>

namespace
{

// The picture fills screen rows 80 to 400 of a 640 x 480 frame, scaled to the real screen.
constexpr float VideoTop = 80.0f;
constexpr float VideoBottom = 400.0f;
constexpr float VideoWidthScale = 0.0015625f;
constexpr float VideoHeightScale = 0.0020833334f;
constexpr float VideoDepth = 0.001f;
// The images are filled by their converter again at every selection, in the device's 32-bit format.
constexpr uint32_t VideoFrameFlags =
    CTextureFrame::FlagConverter | CTextureFrame::FlagRefresh | CTextureFrame::FlagFourthFormat;
// Texture rows 2 to 255 take picture rows 0 to 253.
constexpr int32_t VideoBodyRows = VideoTextureSize - 2;
// A wait for the clock sleeps at most this long at a time.
constexpr uint64_t VideoSleepStep = 1000000;
constexpr uint64_t VideoSleepLeast = 1000;

// The texture frames hold the address of their record, so it must stay valid as long as they may
// convert; the static state sees to that. The strip counts from 1, the image index from 0.
struct VideoFillRecord
{
    const CVideoPictures* decoder = nullptr;
    int32_t strip = 0;
};

struct VideoState
{
    CVideoPictures* decoder = nullptr;
    CTexture* texture = nullptr;
    VideoFillRecord fills[3];
    int64_t frames = 0;
    int64_t decoded = 0;
    int64_t dropped = 0;
    CStr name;
    uint64_t start = 0;
    void (*sleep)(uint64_t nanoseconds) = nullptr;
};

VideoState& Video()
{
    static VideoState state;
    return state;
}

int32_t VideoConvertImage(void* record, uint32_t* pixels, int32_t width, int32_t height, int32_t code)
{
    const auto* fill = static_cast<const VideoFillRecord*>(record);
    if (fill == nullptr || pixels == nullptr || width != VideoTextureSize || height != VideoTextureSize)
        return 0;
    return VideoTextureFill(fill->decoder, fill->strip, code, pixels);
}

void VideoSleep(uint64_t nanoseconds)
{
    if (Video().sleep != nullptr)
        Video().sleep(nanoseconds);
    else
        platform::SleepNanoseconds(nanoseconds);
}

uint64_t VideoClockKHz()
{
    if (CpuClockKHz == 0)
        MeasureCpuClock();
    return CpuClockKHz != 0 ? CpuClockKHz : 1;
}

// The picture number due after `elapsed` cycles at a rate of pictures per second in 16.16, in 64 bits without
// overflow: elapsed * rate / kHz / 1000 >> 16.
int64_t VideoExpectedFrame(uint64_t elapsed, uint64_t rate, uint64_t kHz)
{
    // Whole milliseconds and the rest are multiplied separately to keep the products small. At 25
    // pictures per second (rate 1638400) and 3000000 kHz, 3000000000 cycles are 1000 ms, scaled is
    // 1638400000, and the result is picture 25.
    const uint64_t scaled = elapsed / kHz * rate + elapsed % kHz * rate / kHz;
    return static_cast<int64_t>((scaled / 1000) >> 16);
}

// Keeps the video at its clock: far behind it drops up to three pictures, ahead of it waits in short sleeps.
void VideoKeepPace(VideoState& v, int32_t rate)
{
    const uint64_t kHz = VideoClockKHz();
    const auto r = static_cast<uint64_t>(rate);
    int64_t expected = VideoExpectedFrame(ReadTimeStampCounter() - v.start, r, kHz);
    const int64_t n = v.frames;
    int32_t drops = 0;
    // With n = 10, an expected picture of 12 drops one, 14 drops two and 17 drops three. At 11 the
    // video is one behind, which neither drops nor waits.
    if (expected > n + 6)
        drops = 3;
    else if (expected > n + 3)
        drops = 2;
    else if (expected > n + 1)
        drops = 1;
    // Only the pictures the stream still had count as dropped: near its end fewer than asked are left.
    int32_t passed = 0;
    while (passed < drops && v.decoder->NextStartCode() != 0)
        ++passed;
    // Dropped pictures advance the frame count as well; otherwise the next call would find the
    // video just as late and drop again.
    v.frames += passed;
    v.dropped += passed;
    while (drops == 0 && expected < n)
    {
        // The cycle at which picture n is due, and the nanoseconds until then.
        const double due =
            static_cast<double>(n) * 65536.0 * 1000.0 * static_cast<double>(kHz) / static_cast<double>(r);
        // Picture 10 at 25 per second and 3000000 kHz is due at cycle 1200000000. At cycle
        // 1170000000 there are 30000000 left, which is 10 ms, so the sleep is cut to 1 ms and the
        // loop comes round again.
        const double left = due - static_cast<double>(ReadTimeStampCounter() - v.start);
        const double nanoseconds = left * 1000000.0 / static_cast<double>(kHz);
        // The lower bound also covers a due time that has just passed while the rounded-down
        // picture number still lags: a negative double must not be converted to an unsigned value.
        VideoSleep(static_cast<uint64_t>(
            std::clamp(nanoseconds, static_cast<double>(VideoSleepLeast), static_cast<double>(VideoSleepStep))));
        // The clock is read again after each sleep, so an inexact sleep does no harm, but a
        // replacement sleep has to let the counter advance or the loop never ends.
        expected = VideoExpectedFrame(ReadTimeStampCounter() - v.start, r, kHz);
    }
}

void VideoDrawStrips(const VideoState& v)
{
    const GraphDeviceState& device = GraphDevice();
    const float sx = static_cast<float>(device.screenWidth) * VideoWidthScale;
    const float sy = static_cast<float>(device.screenHeight) * VideoHeightScale;
    const float* adjust = GraphSetupData().adjust;
    const float uvStart = adjust[AdjustUVLeft] / 8.0f;
    const float uvEnd = adjust[AdjustUVRight] / 8.0f;
    GraphDriver.GraphTextureWrap(0);
    for (int32_t i = 0; i < 3; ++i)
    {
        const VideoStrip& strip = VideoStrips[i];
        GraphTextureSelect(v.texture, static_cast<uint32_t>(i), 4096);
        const float x0 = (static_cast<float>(strip.screenFrom) + adjust[AdjustXYLeft]) * sx;
        const float x1 = (static_cast<float>(strip.screenTo) + adjust[AdjustXYRight]) * sx;
        // On a 1280 x 960 screen without adjustment, the third strip covers x 1008 to 1280 and y
        // 160 to 800. Only 128 of its 256 texture columns hold picture, hence its end at u = 0.5.
        GraphDriver.GraphDrawRect(x0, x1, VideoTop * sy, VideoBottom * sy, uvStart, uvEnd + strip.uShare, uvStart,
                                  uvEnd + 1.0f, 0xFFFFFFFF, VideoDepth);
    }
    // Flushed before wrapping is switched back on, so that the strips are drawn with it off.
    GraphDriver.GraphFlushParticles(1, 1);
    GraphDriver.GraphTextureWrap(1);
}

// The fill records are cleared along with the decoder: the texture may outlive it, and a later
// conversion then gives a black image instead of reading freed memory.
void VideoForgetDecoder(VideoState& v)
{
    delete v.decoder;
    v.decoder = nullptr;
    for (VideoFillRecord& fill : v.fills)
        fill.decoder = nullptr;
}

} // namespace

int32_t VideoTextureFill(const CVideoPictures* decoder, int32_t strip, int32_t format, uint32_t* pixels)
{
    // Neither error answer can be 0, and both leave the pixels untouched: format 6 answers 5,
    // strip 4 answers 1.
    if (format < 1 || format > 5)
        return format - 1;
    if (strip < 1 || strip > 3)
        return strip - 3;
    const int32_t bytesPerPixel = format == 1 || format == 5 ? 4 : 2;
    const size_t rowBytes = static_cast<size_t>(VideoTextureSize) * static_cast<size_t>(bytesPerPixel);
    auto* bytes = reinterpret_cast<uint8_t*>(pixels);
    std::memset(bytes, 0, rowBytes * VideoTextureSize);
    if (decoder == nullptr)
        return 0;
    // A picture narrower or lower than the strips leaves the rest of the image black.
    const VideoStrip& s = VideoStrips[strip - 1];
    // For a picture 400 wide, the second strip gets 148 columns, and the third comes to -104 and
    // stays black.
    const int32_t width = std::min(s.sourceWidth, decoder->Width() - s.sourceX);
    // At most 254 rows, because the body starts at texture row 2 and would otherwise run past the
    // end of the image.
    const int32_t rows = std::min(VideoBodyRows, decoder->Height());
    if (width <= 0 || rows <= 0)
        return 0;
    decoder->Convert(format, bytes, s.sourceX, 0, width, 1, VideoTextureSize);
    decoder->Convert(format, bytes + rowBytes, s.sourceX, 0, width, 1, VideoTextureSize);
    decoder->Convert(format, bytes + 2 * rowBytes, s.sourceX, 0, width, rows, VideoTextureSize);
    return 0;
}

int32_t VideoOpen(const char* videoFile, const char* soundFile)
{
    VideoState& v = Video();
    const GraphicsHooks& hooks = GetGraphicsHooks();
    VideoForgetDecoder(v);
    if (soundFile != nullptr)
        hooks.musicPlay(soundFile, 1, 1, 0);
    // Once the file has opened, this function no longer frees it, so the hook has to take it over;
    // in the other cases it is deleted here.
    auto* file = new CSWDFile();
    if (videoFile != nullptr && file->open(videoFile, CStream::ModeRead) != 0 && file->IsGood())
        v.decoder = hooks.openVideoDecoder(file);
    else
        delete file;

    CTexture* texture = TextureCreate(VideoTextureSize, VideoTextureSize, 3, 0, nullptr, -1);
    if (v.texture != nullptr)
        TextureRelease(v.texture);
    v.texture = texture;
    for (int32_t i = 0; i < 3; ++i)
    {
        v.fills[i] = {v.decoder, i + 1};
        if (CTextureFrame* frame = texture != nullptr ? texture->GetFrame(i) : nullptr)
        {
            frame->m_flags |= VideoFrameFlags;
            frame->m_converter = &VideoConvertImage;
            frame->m_converterRecord = &v.fills[i];
        }
    }
    // The clock starts after the files and the texture are set up, so that loading time does not
    // count as lag and cause drops.
    v.start = ReadTimeStampCounter();
    v.frames = 0;
    v.decoded = 0;
    v.dropped = 0;
    v.name = videoFile != nullptr ? videoFile : "";
    if (v.decoder == nullptr)
    {
        // The caller closes only a video that opened: its sound track must not play on.
        if (soundFile != nullptr)
        {
            hooks.musicReleaseOnStop();
            hooks.musicStop();
        }
        return 0;
    }
    return 1;
}

int32_t VideoShowFrame()
{
    VideoState& v = Video();
    if (v.decoder == nullptr)
        return 0;
    const int32_t decoded = v.decoder->DecodePicture();
    ++v.frames;
    if (decoded == 0)
        return 0;
    ++v.decoded;
    const int32_t rate = v.decoder->FrameRate();
    // The pace calculation divides by the rate, so a stream without a usable one ends here.
    if (rate <= 0)
        return 0;
    VideoKeepPace(v, rate);

    CTimerTable::CountMeasurement();
    ++Frame().renderPass;
    // A lost device shows nothing, but the pictures keep their pace.
    if (GraphDriver.GraphBeginFrame(0.0f, 0.0f, 0.0f, 1.0f, 1) == 0)
        return 1;
    if (v.texture != nullptr)
        VideoDrawStrips(v);
    GraphTextureSetCurrent(nullptr, 0);
    GraphDriver.GraphEndFrame(1);
    GraphDriver.GraphResetParticles();
    FrameDumpStep();
    ScreenshotStep();
    return 1;
}

void VideoClose()
{
    VideoState& v = Video();
    // Tested before the decoder is forgotten, since a null decoder means there is no video to
    // report. The music is stopped either way.
    if (v.decoder != nullptr)
        TraceLog("Video: %s closed; %lld pictures decoded, %lld dropped\n", v.name, v.decoded, v.dropped);
    VideoForgetDecoder(v);
    const GraphicsHooks& hooks = GetGraphicsHooks();
    hooks.musicReleaseOnStop();
    hooks.musicStop();
}

CTexture* GetVideoTexture()
{
    return Video().texture;
}

const CVideoPictures* GetVideoDecoder()
{
    return Video().decoder;
}

// Also counts a picture that failed to decode: 100 decoded, 5 dropped and a failed last attempt
// give 106.
int64_t GetVideoFrameCount()
{
    return Video().frames;
}

// Null brings back the platform's sleep. The setting outlasts opening and closing a video.
void SetVideoSleep(void (*sleep)(uint64_t nanoseconds))
{
    Video().sleep = sleep;
}

// Unlike VideoClose, this leaves the music alone. The pointer is cleared so that a second call or
// a later VideoOpen does not release the same texture again.
void ReleaseVideoTexture()
{
    VideoState& v = Video();
    VideoForgetDecoder(v);
    if (v.texture != nullptr)
        TextureRelease(v.texture);
    v.texture = nullptr;
}
