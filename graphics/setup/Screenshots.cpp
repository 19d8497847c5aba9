/*
 * Saves the device's screen as picture files, singly or as a numbered run of frames. A save checks
 * the name, grabs the screen into 32-bit pixels, scales them if asked, encodes them and hands the
 * bytes to WriteGameFile. A screenshot asked for off the device's thread is queued to that thread,
 * armed there, and written by ScreenshotStep. A frame dump is a small state machine in one shared
 * FrameDumpState: StartFrameDump arms it and FrameDumpStep moves it on once a call. The console
 * entries registered at the end point straight into that state.
 */
#include "graphics/setup/Screenshots.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/OptionalLibraries.h"
#include "core/TraceLog.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/resources/TexturePictures.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/setup/GraphSetup.h"
#include "platform/PngFile.h"
#include "players/CLocalPlayer.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{

constexpr int32_t LastScreenshot = 999;
constexpr int32_t SequenceLimit = 1000;
constexpr int32_t JpegQuality = 90;
constexpr int32_t CentreWeight = 5;
// The screenshot file's header: no image size, 100 pixels a metre each way.
constexpr size_t ImageSizeOffset = 34;
constexpr uint32_t Resolution = 100;

// Stores the value lowest byte first, as BMP headers need it: 100 becomes the bytes 100, 0, 0, 0.
// The caller makes sure that four bytes exist at the offset.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A file time of 0 is taken to mean that there is no such file.
bool FileExists(const char* name)
{
    return CSWDFileSystem::Instance().GetFileTime(name) != 0;
}

// The text goes through "%s" because it can contain a file name, and a percent sign in it would
// otherwise be read as a format. The trace log gets the message even when there is no console.
void Say(const CStr& text)
{
    if (CConsole* console = CConsole::GetInstance())
        console->Print("%s", text.c_str());
    TraceLog("%s", text.c_str());
}

// The whole screen, or nothing without a device.
bool GrabScreen(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height)
{
    const GraphSetupState& setup = GraphSetupData();
    width = static_cast<int32_t>(setup.screenWidth);
    height = static_cast<int32_t>(setup.screenHeight);
    // The sizes are already stored when this returns false, so callers must not use them after a
    // failure.
    if (width <= 0 || height <= 0 || setup.deviceKind == 0)
        return false;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // The rectangle is given by its last column and row, not by its size: 639 and 479 for a 640 x
    // 480 screen.
    GraphDriver.GraphGrabScreenRect(0, 0, width - 1, height - 1, pixels.data());
    return true;
}

// Guards both save functions and the queueing of a screenshot, and tells the user about a refusal,
// so callers just return 0.
bool NameAccepted(const char* name)
{
    if (name != nullptr && CSWDFileSystem::IsSafeRelativeName(name))
        return true;
    Say(StrFormat("Screenshot refused: %s is not a name inside the output folder\n", name != nullptr ? name : ""));
    return false;
}

// Only the text is folded to lower case, so the ending must be passed in lower case: "SHOT.PNG"
// ends with ".png".
bool EndsWith(const std::string& text, const char* ending)
{
    const std::string tail(ending);
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
    {
        const char c = text[text.size() - tail.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != tail[i])
            return false;
    }
    return true;
}

// The buffer fits the longest case exactly: two numbers of 11 characters, a sign and ten digits
// each, make 31 characters with the fixed parts, and the terminator makes 32.
void DumpName(char (&name)[32], int32_t sequence, int32_t frame)
{
    std::snprintf(name, sizeof name, "AVI_%04d_%04d.bmp", sequence, frame);
}

// Must run on the device's thread, since it reads the screen. An empty name takes the first free
// numbered one; the name is kept aside so that the message can report what was really written.
int32_t WriteScreenshot(const std::string& name)
{
    char chosen[16];
    int32_t written = 0;
    std::string writtenName;
    if (name.empty())
    {
        FreeScreenshotName(chosen);
        writtenName = chosen;
        written = SaveScreenBMP(chosen, -1, -1);
    }
    else
    {
        writtenName = name;
        written = SaveScreenPicture(name.c_str());
    }
    if (written != 0)
        Say(StrFormat("Screenshot written: %s\n", writtenName.c_str()));
    return written;
}

// Screenshots the game thread asked for, to be written once the frame being drawn is finished (device thread only).
std::vector<std::string>& ArmedScreenshots()
{
    static std::vector<std::string> names;
    return names;
}

// Runs on the device's thread as the next frame begins: the shot is taken of that frame once it is finished, or at
// once of the last finished frame when the device is going and no frame follows.
void ArmQueuedScreenshot(void* context)
{
    // Takes over the string that ScreenshotCommand allocated, so it is freed on both paths.
    const std::unique_ptr<std::string> name(static_cast<std::string*>(context));
    if (GraphDevice().releasing)
        WriteScreenshot(*name);
    else
        ArmedScreenshots().push_back(*name);
}

void FrameDumpCommand(int32_t frames)
{
    StartFrameDump(frames);
}

using GameViewTestFunction = bool (*)();

// The pointer is never null: it starts as GameViewShown, and SetGameViewTest puts that back when
// given null.
GameViewTestFunction& GameViewTest()
{
    static GameViewTestFunction test = &GameViewShown;
    return test;
}

} // namespace

// Only the device's thread can read the screen. A screenshot asked for on another thread (the game thread runs the
// console lines scheduled for a tick) is taken of the next frame that thread finishes, so that it shows the game as it
// stands after the tick; a name that cannot be written is refused at once.
int32_t ScreenshotCommand(const char* name)
{
    const std::string given = name != nullptr ? name : "";
    if (IsDeviceThread())
        return WriteScreenshot(given);
    // The name is checked before queueing because the result of the later write no longer reaches
    // the caller. An empty name skips the check, since a numbered one is made for it.
    if (!given.empty() && !NameAccepted(given.c_str()))
        return 0;
    // The work runs later on another thread, so it gets its own copy of the name;
    // ArmQueuedScreenshot deletes it.
    QueueDeviceWork(&ArmQueuedScreenshot, new std::string(given));
    return 1;
}

bool GameViewShown()
{
    const CLocalPlayer* local = CGame::GetLocalController();
    return CGame::GetState() != CGame::StateFrontEnd && local != nullptr && local->GetPlayer() != nullptr &&
           CProjection::GetCurrentViewIndex() >= 0 && GetGraphicsHooks().isLoadingScreenShown() == 0;
}

void SetGameViewTest(bool (*test)())
{
    GameViewTest() = test != nullptr ? test : &GameViewShown;
}

// One state lives for the whole run, which the console entries rely on because they keep pointers
// to its fields.
FrameDumpState& FrameDump()
{
    static FrameDumpState state;
    return state;
}

// When no number is free the loop ends with the last name tried, SShot999.bmp, still in the
// buffer, so the caller writes over that file. The name takes 13 of the 16 bytes with its
// terminator.
void FreeScreenshotName(char (&name)[16])
{
    for (int32_t n = 0; n <= LastScreenshot; ++n)
    {
        std::snprintf(name, sizeof name, "SShot%03u.bmp", static_cast<unsigned>(n) % 1000u);
        if (!FileExists(name))
            return;
    }
}

int32_t TakeScreenshot()
{
    char name[16];
    FreeScreenshotName(name);
    return SaveScreenBMP(name, -1, -1);
}

// The target sizes must be above zero, as they are divisors; SaveScreenBMP sees to that.
std::vector<uint32_t> ScaleScreenPixels(const std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                                        int32_t toWidth, int32_t toHeight)
{
    std::vector<uint32_t> out(static_cast<size_t>(toWidth) * static_cast<size_t>(toHeight), 0);
    for (int32_t i = 0; i < toHeight; ++i)
    {
        // Rounding down keeps the source inside the picture: from 480 rows to 240, row 239 reads
        // around row 478. The product is formed in 64 bits so that large sizes do not overflow.
        const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(height) * i / toHeight);
        for (int32_t j = 0; j < toWidth; ++j)
        {
            const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(width) * j / toWidth);
            uint32_t sum[3] = {};
            uint32_t weights = 0;
            for (int32_t y = std::max(sy - 1, 0); y <= std::min(sy + 1, height - 1); ++y)
            {
                for (int32_t x = std::max(sx - 1, 0); x <= std::min(sx + 1, width - 1); ++x)
                {
                    // The divisor is the sum of the weights really used: 13 inside the picture, 10
                    // along an edge and 8 in a corner, so the borders do not darken.
                    const uint32_t weight = x == sx && y == sy ? CentreWeight : 1;
                    const uint32_t word = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
                    for (int32_t c = 0; c < 3; ++c)
                        sum[c] += weight * ((word >> (8 * c)) & 0xFF);
                    weights += weight;
                }
            }
            out[static_cast<size_t>(i) * static_cast<size_t>(toWidth) + j] =
                sum[0] / weights | (sum[1] / weights) << 8 | (sum[2] / weights) << 16;
        }
    }
    return out;
}

std::vector<uint8_t> EncodeScreenBmp(const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes = CBmpCodec::Encode(pixels.data(), width, height, 24);
    // Bytes too short to hold both headers, such as an empty result, are returned unpatched so
    // that the writes below stay in range.
    if (bytes.size() >= CBmpCodec::FileHeaderSize + CBmpCodec::InfoHeaderSize)
    {
        // The three fields follow each other at offsets 34, 38 and 42. A BMP without compression
        // may give its image size as 0.
        Put32(bytes, ImageSizeOffset, 0);
        Put32(bytes, ImageSizeOffset + 4, Resolution);
        Put32(bytes, ImageSizeOffset + 8, Resolution);
    }
    return bytes;
}

int32_t SaveScreenBMP(const char* name, int32_t width, int32_t height)
{
    if (!NameAccepted(name))
        return 0;
    std::vector<uint32_t> pixels;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    if (!GrabScreen(pixels, screenWidth, screenHeight))
        return 0;
    // Each side falls back to the screen on its own, so 320 by -1 on a 640 x 480 screen gives 320
    // x 480 and does not keep the shape.
    if (width < 0)
        width = screenWidth;
    if (height < 0)
        height = screenHeight;
    // A zero side would make ScaleScreenPixels divide by zero, and larger sides are beyond the
    // codec's limit.
    if (width == 0 || height == 0 || width > CBmpCodec::MaxSide || height > CBmpCodec::MaxSide)
        return 0;
    if (width != screenWidth || height != screenHeight)
        pixels = ScaleScreenPixels(pixels, screenWidth, screenHeight, width, height);
    return WriteGameFile(name, EncodeScreenBmp(pixels, width, height)) ? 1 : 0;
}

int32_t SaveScreenPicture(const char* name)
{
    if (!NameAccepted(name))
        return 0;
    const bool png = EndsWith(name, ".png");
    const bool jpeg = EndsWith(name, ".jpg") || EndsWith(name, ".jpeg");
    if (!png && !jpeg)
        return SaveScreenBMP(name, -1, -1);
    // Tested before the grab, so a missing library costs no screen read and the user is told why
    // there is no file.
    if (jpeg && IsJpegLibraryLoaded() == 0)
    {
        Say(StrFormat("Screenshot %s not written: the JPEG library is missing\n", name));
        return 0;
    }
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    if (!GrabScreen(pixels, width, height))
        return 0;
    std::vector<uint8_t> bytes;
    std::string error;
    if (png ? !platform::PngWriteMemory(width, height, pixels.data(), true, bytes, error)
            : !EncodeJpegPicture(pixels.data(), width, height, JpegQuality, bytes))
        return 0;
    return WriteGameFile(name, bytes) ? 1 : 0;
}

// Picks the sequence in one of three ways: the number set for the next dump, the last sequence
// when dumps are to continue, or a new one that is free on disk. Nothing is written here;
// FrameDumpStep does that once a game view is shown.
void StartFrameDump(int32_t frames)
{
    FrameDumpState& s = FrameDump();
    s.active = 1;
    s.waiting = 1;
    s.framesLeft = frames;
    // The start-frame setting applies once.
    const auto takeStart = [&s](int32_t otherwise)
    {
        if (s.startFrame < 0)
            return otherwise;
        const int32_t start = s.startFrame;
        s.startFrame = -1;
        return start;
    };
    if (s.nextSequence >= 0)
    {
        s.sequence = s.nextSequence;
        s.nextSequence = -1;
        s.frame = takeStart(s.continueSequence != 0 ? s.frame : 0);
    }
    else if (s.sequence >= 0 && s.continueSequence != 0)
    {
        // The frame number is already one past the last frame dumped, so the new files carry on
        // from there.
        s.frame = takeStart(s.frame);
    }
    else
    {
        // The search begins after the last sequence of this run, at 0 for the first dump. A
        // sequence counts as free when its frame 0 does not exist: with files for 0 and 1 present,
        // a first dump takes 2.
        int32_t sequence = s.sequence + 1;
        for (; sequence < SequenceLimit; ++sequence)
        {
            char name[32];
            DumpName(name, sequence, 0);
            if (!FileExists(name))
                break;
        }
        s.sequence = std::min(sequence, SequenceLimit);
        s.frame = takeStart(0);
    }
}

void ScreenshotStep()
{
    std::vector<std::string> names;
    // Swapping empties the shared list before the first write, so each request is handled once.
    names.swap(ArmedScreenshots());
    for (const std::string& name : names)
        WriteScreenshot(name);
}

bool IsFrameDumpRunning()
{
    const FrameDumpState& s = FrameDump();
    return s.active != 0 && s.waiting == 0;
}

void FrameDumpStep()
{
    FrameDumpState& s = FrameDump();
    if (s.active == 0)
        return;
    const GraphicsHooks& hooks = GetGraphicsHooks();
    if (s.waiting != 0)
    {
        // The call that turns capture mode on writes nothing; the first file comes from the next
        // call, after capture mode has been set.
        if (GameViewTest()())
        {
            hooks.setCaptureMode(1);
            s.waiting = 0;
        }
        return;
    }
    // The dump closes one call after its last frame. A dump of 3 frames takes five calls once a
    // game view is shown: one to start, three to write and one to turn capture mode off.
    if (s.framesLeft <= 0)
    {
        s.active = 0;
        hooks.setCaptureMode(0);
        return;
    }
    --s.framesLeft;
    char name[32];
    DumpName(name, s.sequence, s.frame);
    SaveScreenBMP(name, s.width, s.height);
    // The number moves on whatever the save returned, so file numbers keep matching the frames
    // shown.
    ++s.frame;
}

void RegisterScreenshotConsoleEntries()
{
    CConsoleVar shot;
    shot.InitCommandRetIntStr(ConsoleNames::GraphScreenshot, &ScreenshotCommand)
        .SetDefault("")
        .SetHelp("Saves the screen in the output folder: SShot000.bmp onwards, or under the name given (.png and "
                 ".jpg names as PNG and JPEG pictures).");
    RegisterConsoleVar(shot);
    CConsoleVar dump;
    dump.InitCommandInt(ConsoleNames::GraphFrameDump, &FrameDumpCommand)
        .SetRange(0, 1000000)
        .SetHelp("Saves the given number of frames as AVI_sequence_frame.bmp from the next frame with a game view.");
    RegisterConsoleVar(dump);

    FrameDumpState& s = FrameDump();
    const struct
    {
        const char* name;
        int32_t* target;
        int32_t minimum;
        const char* help;
    } settings[] = {
        {ConsoleNames::GraphFrameDumpSequence, &s.nextSequence, -1, "The next frame dump's sequence (-1: a new one)."},
        {ConsoleNames::GraphFrameDumpStart, &s.startFrame, -1, "The next frame dump's first frame number (-1: 0)."},
        {ConsoleNames::GraphFrameDumpWidth, &s.width, -1, "The width of dumped frames (-1: the screen's)."},
        {ConsoleNames::GraphFrameDumpHeight, &s.height, -1, "The height of dumped frames (-1: the screen's)."},
        {ConsoleNames::GraphFrameDumpContinue, &s.continueSequence, 0,
         "A new frame dump goes on with the last sequence."},
    };
    for (const auto& setting : settings)
    {
        CConsoleVar entry;
        // The shared upper bound of 9999 is the largest number that fits the four digits in the
        // names of dumped frames.
        entry.InitInt(setting.name, setting.target).SetRange(setting.minimum, 9999).SetHelp(setting.help);
        RegisterConsoleVar(entry);
    }
}
