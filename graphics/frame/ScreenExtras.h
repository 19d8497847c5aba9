#pragma once

#include <cstdint>
#include <string>

// The screen aids after the cursor: the logos, the white mouse that runs along an edge after hours of play, and the
// console's picture.

// Logos: shown while the counter is positive; the console command sets it to 255 and each drawn frame lowers it by
// 4, so they fade in over 16 frames, stay for 32 and fade out over 16. The alpha of the counter's frame (0..255).
void ShowLogos();
int32_t GetLogoCounter();
int32_t LogoAlpha(int32_t counter);

// The white mouse. A run starts after four hours of interface ticks when both mouse buttons are held for more than
// 3 s; releasing them earlier cancels it. A run goes along a random edge at 500 pixels a second until it has
// crossed the screen.
struct WhiteMouseState
{
    int32_t edge = -1;
    uint64_t holdStartMs = 0;
    uint64_t runStartMs = 0;
};
inline constexpr uint32_t WhiteMouseFirstTick = 288000;
// One frame of the white mouse: answers the distance run in pixels (-1: no run this frame). `edgeDraw` is the edge
// chosen when a run starts (0..3).
float StepWhiteMouse(WhiteMouseState& state, uint32_t interfaceTick, uint64_t nowMs, bool buttonsHeld,
                     int32_t screenWidth, int32_t edgeDraw);
WhiteMouseState& GetWhiteMouseState();

// The console's picture: "NAME X0, Y0, X1, Y1". The name is one word of at most MaxPictureName characters; a line
// that does not hold the five fields is refused. Answers whether the line was read.
inline constexpr size_t MaxPictureName = 255;
bool ReadPictureLine(const char* text, std::string& name, int32_t rect[4]);
// The command: a line read whose name is a file of the file system shows that picture (1); anything else removes
// the picture (0).
int32_t PictureCommand(const char* text);
bool IsPictureShown();
// Draws the picture over its rectangle (nothing without one).
void GraphDrawPicture();
// The texture view: the named texture (empty: none) drawn at 0, 0 .. 256, 256 without filtering, loaded for the
// frame and released after it.
void GraphSetTextureView(const char* name);
const std::string& GetTextureViewName();
void GraphDrawTextureView();
// The frame grid (on while the switch is non-zero): the banner's 16 images as 32 x 32 squares, 4 x 4 at a pitch of
// 64 pixels from 100, 100.
int32_t& FrameGridSwitch();
void GraphDrawFrameGrid();
// The texel-alignment test (on while the switch is non-zero): checkerboards of 32, 64 and 128 texels drawn one
// texel a pixel near the top-left corner, placed with the plain texture adjustments (switch 1) or the blurred ones
// (any other value). The squares drawn for a switch value, for checks: left, right, top, bottom, u0, u1.
int32_t& TexelTestSwitch();
struct TexelTestSquare
{
    float left, right, top, bottom, u0, u1;
};
int32_t TexelTestSquares(int32_t switchValue, TexelTestSquare squares[3]);
void GraphDrawTexelSquares();
void RegisterScreenExtrasConsoleEntries();
void ReleaseScreenExtras();
