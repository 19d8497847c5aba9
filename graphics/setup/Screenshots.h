#pragma once

#include <cstdint>
#include <vector>

// Screenshots and frame dumps: the device's last finished frame written into the output folder through the game's
// file system, as 24-bit BMP files ("SShot000.bmp", "AVI_0000_0000.bmp") or, by the name's ending, PNG and JPEG
// pictures. Names come from console lines and scripts: only names that stay inside the output folder are written.

// The frame-dump state and its settings (the console's).
struct FrameDumpState
{
    int32_t active = 0;
    // Waiting for a frame with a game view before the first file.
    int32_t waiting = 0;
    int32_t framesLeft = 0;
    int32_t sequence = -1;
    int32_t frame = 0;
    // Settings: the next sequence number and the first frame number (-1: chosen), the picture size (-1: the
    // screen's) and whether a new dump goes on with the last sequence.
    int32_t nextSequence = -1;
    int32_t startFrame = -1;
    int32_t width = -1;
    int32_t height = -1;
    int32_t continueSequence = 0;
};
FrameDumpState& FrameDump();

// The screenshot console command: the name given (empty: the first free "SShot000.bmp" name) saved as
// SaveScreenPicture does, and "Screenshot written: <name>" said. Off the device's thread it is taken of the next frame
// that thread finishes (ScreenshotStep), and 1 means it was accepted.
int32_t ScreenshotCommand(const char* name);
// Once per finished frame: writes the screenshots other threads asked for since the frame began.
void ScreenshotStep();
// Saves the screen under the first free "SShot000.bmp" name (number 999 again when all are taken); 1 on success.
int32_t TakeScreenshot();
// The name TakeScreenshot would write.
void FreeScreenshotName(char (&name)[16]);
// Saves the screen as a BMP file, scaled to width x height (-1 each: the screen's size); 1, or 0 when the name is
// refused or the file cannot be written.
int32_t SaveScreenBMP(const char* name, int32_t width, int32_t height);
// Saves the screen by the name's ending: ".png" a PNG picture, ".jpg" or ".jpeg" a JPEG picture of quality 90 (0
// without the JPEG library), anything else a BMP file; 1 or 0.
int32_t SaveScreenPicture(const char* name);
// Arms a dump of that many frames and chooses its sequence and first frame number.
void StartFrameDump(int32_t frames);
// Once per shown frame: starts capture mode at the first frame with a game view, then writes one frame a call.
void FrameDumpStep();
// Whether a frame dump writes frames now (capture mode on).
bool IsFrameDumpRunning();
// Whether a game view is shown: a game runs (not the front end), the local player's controller has its player, a
// view is current and the loading screen is down. Tests put a test of their own in its place (null: this one).
bool GameViewShown();
void SetGameViewTest(bool (*test)());

// The screen pixels (red-lowest words, rows top down) at another size: each pixel the weighted mean of the 3 x 3
// pixels around its source (5 for the centre, 1 for the others), clipped at the edges.
std::vector<uint32_t> ScaleScreenPixels(const std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                                        int32_t toWidth, int32_t toHeight);
// The bytes of the screenshot BMP file of the pixels.
std::vector<uint8_t> EncodeScreenBmp(const std::vector<uint32_t>& pixels, int32_t width, int32_t height);

void RegisterScreenshotConsoleEntries();
