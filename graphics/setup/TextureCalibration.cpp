/*
 * Finds the small position and texture offsets with which the device draws a texture pixel for
 * pixel, by drawing a known pattern and reading it back. CalibrateTextureAdjust runs when
 * calibration is pending: it makes the pattern texture, draws two test frames, grabs the screen
 * and stores the best combination for each of two filter passes in the set-up's adjust values.
 * Drawing and judging agree through CellCorner and Digit, which turn a combination number into a
 * screen cell and four offset choices, so a change to either affects both sides.
 */
#include "graphics/setup/TextureCalibration.h"

#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/GraphSetup.h"
#include "platform/Clock.h"

#include <algorithm>
#include <limits>

namespace TextureCalibration
{

namespace
{

constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t Black = 0xFF000000;
constexpr int32_t CellsPerRow = 16;
constexpr int32_t CellPitch = 40;
constexpr int32_t CellMargin = 2;
constexpr uint32_t PauseMilliseconds = 1000;
// Drops the lowest three bits of a channel, so tiny differences in shown colour do not count as
// errors.
constexpr uint32_t ChannelMask = 0xF8;
// Lets a channel of the cell's surroundings reach 15 and still pass as black.
constexpr uint32_t BleedMask = 0xF0F0F0;
constexpr float Depth = 0.001f;
constexpr int32_t FullDetail = 0x1000;

// Held in a variable so that SetPause can replace the wait between test frames.
PauseFunction& Pause()
{
    static PauseFunction pause = &platform::SleepMilliseconds;
    return pause;
}

// Sums the squared channel differences between a cell and the pattern; one white pixel shown black
// adds 3 * 248 * 248 = 184512. The caller must make sure that the one-pixel frame around the cell
// lies on the screen.
uint64_t CellError(const std::vector<uint32_t>& screen, int32_t width, int32_t x, int32_t y)
{
    const auto at = [&](int32_t px, int32_t py)
    {
        return screen[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
    };
    // Any light in the frame around the cell means that the picture was drawn too large or
    // shifted. Such a cell gets the largest error, which FindWinner can never accept.
    for (int32_t i = 0; i < PatternSide; ++i)
    {
        if (((at(x - 1, y + i) | at(x + PatternSide, y + i) | at(x + i, y - 1) | at(x + i, y + PatternSide)) &
             BleedMask) != 0)
            return std::numeric_limits<uint64_t>::max();
    }
    uint64_t error = 0;
    for (int32_t row = 0; row < PatternSide; ++row)
    {
        for (int32_t column = 0; column < PatternSide; ++column)
        {
            const uint32_t shown = at(x + column, y + row);
            const uint32_t wanted = PatternPixel(row, column);
            for (int32_t c = 0; c < 3; ++c)
            {
                const int64_t d = static_cast<int64_t>((shown >> (8 * c)) & ChannelMask) -
                                  static_cast<int64_t>((wanted >> (8 * c)) & ChannelMask);
                error += static_cast<uint64_t>(d * d);
            }
        }
    }
    return error;
}

void FillPattern(CTexture* texture)
{
    CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    if (frame == nullptr || frame->GetPixels() == nullptr)
        return;
    uint32_t* pixels = frame->GetPixels();
    for (int32_t row = 0; row < PatternSide; ++row)
    {
        for (int32_t column = 0; column < PatternSide; ++column)
            pixels[row * PatternSide + column] = PatternPixel(row, column);
    }
    // A device copy made before the fill would still show the old pixels, so it is dropped.
    if (frame->HasDeviceCopy())
        TextureService().Unload(*frame);
}

// One frame of the test: both passes of all combinations over a black screen. False when the device is lost.
bool DrawTestFrame(CTexture* texture)
{
    if (CTextureManager* textures = CTextureManager::Current())
        textures->StartFrame();
    if (GraphDriver.GraphBeginFrame(0.0f, 0.0f, 0.0f, 1.0f, 1) == 0)
        return false;
    const GraphSetupState& setup = GraphSetupData();
    GraphDriver.GraphTextureEnable(0);
    GraphDriver.GraphDrawRect(0.0f, setup.screenWidthF, 0.0f, setup.screenHeightF, 0.0f, 1.0f, 0.0f, 1.0f, Black,
                              Depth);
    // The cell number runs on through both passes, so the second pass starts at cell Combinations,
    // where FindWinner looks for it.
    int32_t k = 0;
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        GraphDriver.GraphBilinear(pass);
        for (int32_t combination = 0; combination < Combinations; ++combination, ++k)
        {
            int32_t x = 0;
            int32_t y = 0;
            CellCorner(k, x, y);
            // Digit 0 moves the left and top edges and digit 1 the right and bottom ones; digits 2
            // and 3 do the same for the start and end of the texture coordinates.
            const float left = static_cast<float>(x) + PositionOffsets[Digit(combination, 0)];
            const float top = static_cast<float>(y) + PositionOffsets[Digit(combination, 0)];
            const float right = static_cast<float>(x + PatternSide) + PositionOffsets[Digit(combination, 1)];
            const float bottom = static_cast<float>(y + PatternSide) + PositionOffsets[Digit(combination, 1)];
            const float from = UvOffsets[Digit(combination, 2)];
            const float to = 1.0f + UvOffsets[Digit(combination, 3)];
            GraphTextureSelect(texture, 0, FullDetail);
            GraphDriver.GraphDrawRect(left, right, top, bottom, from, to, from, to, White, Depth);
        }
        GraphDriver.GraphFlushParticles(1, 0);
    }
    GraphDriver.GraphEndFrame(0);
    GraphDriver.GraphResetParticles();
    Pause()(PauseMilliseconds);
    return true;
}

// Fills four neighbouring adjust values from firstAdjust on, in the order of the digits used for
// drawing.
void SetAdjustments(int32_t combination, int32_t firstAdjust)
{
    float* adjust = GraphSetupData().adjust;
    adjust[firstAdjust] = PositionOffsets[Digit(combination, 0)];
    adjust[firstAdjust + 1] = PositionOffsets[Digit(combination, 1)];
    adjust[firstAdjust + 2] = UvOffsets[Digit(combination, 2)];
    adjust[firstAdjust + 3] = UvOffsets[Digit(combination, 3)];
}

} // namespace

// A solid white 8 x 8 corner and a white first column break the symmetry, and the rest repeats a
// small triangle in every 4 x 4 block. Row 9, column 10 gives 1 and 2, whose sum of 3 is white;
// row 10, column 10 gives 2 and 2 and is black.
uint32_t PatternPixel(int32_t row, int32_t column)
{
    if (row <= 7 && column <= 7)
        return White;
    if (column == 0)
        return White;
    const int32_t r = row % 4;
    const int32_t c = column % 4;
    return r != 0 && c != 0 && r + c <= 3 ? White : Black;
}

// Cells fill rows of 16 at a pitch of 40 pixels: cell 17 is the second in the second row, with its
// corner at 42, 42.
void CellCorner(int32_t k, int32_t& x, int32_t& y)
{
    x = (k % CellsPerRow) * CellPitch + CellMargin;
    y = (k / CellsPerRow) * CellPitch + CellMargin;
}

// Reads a combination as a number in base 3, lowest digit first: 50 has the digits 2, 1, 2 and 1.
int32_t Digit(int32_t combination, int32_t digit)
{
    for (int32_t i = 0; i < digit; ++i)
        combination /= 3;
    return combination % 3;
}

// Returns the combination with the least error in one pass. Of equal errors the lower number wins,
// and 0 is returned when no cell can be judged or each one bleeds.
int32_t FindWinner(const std::vector<uint32_t>& screen, int32_t width, int32_t height, int32_t pass)
{
    int32_t winner = 0;
    uint64_t best = std::numeric_limits<uint64_t>::max();
    for (int32_t combination = 0; combination < Combinations; ++combination)
    {
        int32_t x = 0;
        int32_t y = 0;
        CellCorner(pass * Combinations + combination, x, y);
        // A cell whose frame lies outside the screen read back cannot be judged.
        if (x < 1 || y < 1 || x + PatternSide >= width || y + PatternSide >= height ||
            screen.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
            continue;
        const uint64_t error = CellError(screen, width, x, y);
        if (error < best)
        {
            best = error;
            winner = combination;
        }
    }
    return winner;
}

// Null brings back the real sleep, so the stored function can always be called.
void SetPause(PauseFunction pause)
{
    Pause() = pause != nullptr ? pause : &platform::SleepMilliseconds;
}

} // namespace TextureCalibration

void CalibrateTextureAdjust()
{
    using namespace TextureCalibration;
    GraphSetupState& setup = GraphSetupData();
    if (setup.calibrationPending == 0)
        return;
    // The screen is compared with the pattern itself.
    CTexture* drawn = TextureCreate(PatternSide, PatternSide, 1, 0, nullptr, -1);
    // Both this and the release below cope with a texture that could not be created.
    FillPattern(drawn);
    const auto release = [drawn]
    {
        if (drawn != nullptr)
            TextureRelease(drawn);
    };
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        // A frame that cannot begin ends the attempt with calibrationPending still set, so a later
        // call tries again; the texture is released first.
        if (!DrawTestFrame(drawn))
        {
            release();
            return;
        }
    }
    const auto width = static_cast<int32_t>(setup.screenWidth);
    const auto height = static_cast<int32_t>(setup.screenHeight);
    // Negative sizes count as zero. The screen is then empty, nothing is grabbed, and FindWinner
    // skips its cells.
    std::vector<uint32_t> screen(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)));
    if (!screen.empty())
        GraphDriver.GraphGrabScreenRect(0, 0, width - 1, height - 1, screen.data());
    SetAdjustments(FindWinner(screen, width, height, 0), AdjustXYLeft);
    SetAdjustments(FindWinner(screen, width, height, 1), AdjustBluredXYLeft);
    GraphDriver.GraphBilinear(1);
    setup.calibrationPending = 0;
    release();
}
