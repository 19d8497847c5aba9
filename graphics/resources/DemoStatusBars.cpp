/*
 * Paints the status bar atlas into a square of pixel words and wraps it as a texture file of one
 * image. Positions come from the records that GetStatusBarRecord returns, so a picture follows its
 * record when that moves. DemoStatusBarAtlas takes its pixels from DemoStatusBarAtlasPixels, which
 * starts with a fully transparent buffer and passes it to the helpers for digits, stars and
 * rectangles in turn. The helpers overwrite texels and do not blend, so where shapes overlap the
 * later one wins.
 */
#include "graphics/resources/DemoStatusBars.h"

#include "graphics/frame/StatusBars.h"
#include "graphics/services/CTextureFrame.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t AtlasSide = StatusBarTextureSize;

uint32_t Argb(uint32_t rgb, float alpha)
{
    // Adding 0.5 rounds to the nearest step: alpha 0.6 gives 153, or 0x99. The top byte of rgb
    // must be zero, because it is merged with the alpha by OR.
    return static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f) << 24 | rgb;
}

void PaintRect(std::vector<uint32_t>& pixels, const StatusBarRecord& r, uint32_t argb)
{
    // Both ends of a record are inclusive. Only the far ends are cut to the atlas, so x0 and y0
    // must not be negative.
    for (int32_t y = r.y0; y <= std::min(r.y1, AtlasSide - 1); ++y)
    {
        for (int32_t x = r.x0; x <= std::min(r.x1, AtlasSide - 1); ++x)
            pixels[static_cast<size_t>(y * AtlasSide + x)] = argb;
    }
}

// A five-pointed star of the given outer radius in a square of 32 texels at (x0, y0).
void PaintStar(std::vector<uint32_t>& pixels, int32_t x0, int32_t y0, float radius, uint32_t rgb)
{
    constexpr double Pi = 3.14159265358979;
    for (int32_t y = 0; y < 32; ++y)
    {
        for (int32_t x = 0; x < 32; ++x)
        {
            const double dx = x + 0.5 - 16.0;
            const double dy = y + 0.5 - 16.0;
            // Zero points straight up and the angle grows clockwise, which puts one point of the
            // star at the top.
            const double angle = std::atan2(dx, -dy);
            // The edge between a point (radius) and a notch (0.45 radius), five times round.
            const double phase = std::fabs(std::fmod(angle * 5.0 / (2.0 * Pi) + 10.0, 1.0) - 0.5) * 2.0;
            const double edge = radius * (0.45 + 0.55 * phase);
            if (std::sqrt(dx * dx + dy * dy) <= edge)
                pixels[static_cast<size_t>((y0 + y) * AtlasSide + x0 + x)] = Argb(rgb, 1.0f);
        }
    }
}

// Seven segments of a digit inside its record: top, upper left, upper right, middle, lower left, lower right,
// bottom.
void PaintDigit(std::vector<uint32_t>& pixels, int32_t digit, const StatusBarRecord& r)
{
    // One mask per digit, bit 0 for the top segment up to bit 6 for the bottom one. The index is
    // not checked, so digit must be 0 to 9.
    static constexpr uint8_t Segments[10] = {0x77, 0x24, 0x5D, 0x6D, 0x2E, 0x6B, 0x7B, 0x25, 0x7F, 0x6F};
    const uint8_t on = Segments[digit];
    const int32_t left = r.x0 + 2;
    const int32_t right = r.x1 - 2;
    const int32_t top = r.y0 + 3;
    const int32_t bottom = r.y1 - 3;
    // The upper and lower side segments both include this row, so they join without a gap.
    const int32_t middle = (top + bottom) / 2;
    constexpr int32_t T = 3;
    const uint32_t white = Argb(0xFFFFFF, 1.0f);
    const auto bar = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        PaintRect(pixels, {x0, x1, y0, y1}, white);
    };
    if ((on & 0x01) != 0)
        bar(left, right, top, top + T - 1);
    if ((on & 0x02) != 0)
        bar(left, left + T - 1, top, middle);
    if ((on & 0x04) != 0)
        bar(right - T + 1, right, top, middle);
    if ((on & 0x08) != 0)
        bar(left, right, middle - 1, middle + 1);
    if ((on & 0x10) != 0)
        bar(left, left + T - 1, middle, bottom);
    if ((on & 0x20) != 0)
        bar(right - T + 1, right, middle, bottom);
    if ((on & 0x40) != 0)
        bar(left, right, bottom - T + 1, bottom);
}

} // namespace

std::vector<uint32_t> DemoStatusBarAtlasPixels()
{
    std::vector<uint32_t> pixels(static_cast<size_t>(AtlasSide * AtlasSide), 0u);
    for (int32_t d = 0; d < 10; ++d)
        PaintDigit(pixels, d, GetStatusBarRecord(AtlasDigits + d));
    for (int32_t k = 0; k < 5; ++k)
    {
        // Five squares of 32 texels side by side take 160 texels from the record's left edge;
        // PaintStar does not check that they fit.
        PaintStar(pixels, GetStatusBarRecord(AtlasSmallStars).x0 + 32 * k, GetStatusBarRecord(AtlasSmallStars).y0, 9.0f,
                  0x40E0FF);
        PaintStar(pixels, GetStatusBarRecord(AtlasBigStars).x0 + 32 * k, GetStatusBarRecord(AtlasBigStars).y0, 15.0f,
                  0x20B0F0);
    }
    const StatusBarRecord& progress = GetStatusBarRecord(AtlasProgress);
    PaintRect(pixels, {progress.x0 + 2, progress.x1 - 2, progress.y0 + 12, progress.y1 - 12}, Argb(0xF0C060, 1.0f));
    // Per row the high, middle and low fills (red lowest) and the empty part.
    const struct
    {
        int32_t first;
        uint32_t fills[3];
    } rows[] = {
        {AtlasHitPoints, {0x30D040, 0x20D0E0, 0x2020E0}},
        {AtlasMagic, {0xF08040, 0xC06030, 0x904020}},
        {AtlasLoad, {0x40C0F0, 0x3090C0, 0x206090}},
        {AtlasBuildingHitPoints, {0x60B030, 0x30A0C0, 0x3030B0}},
    };
    for (const auto& row : rows)
    {
        for (int32_t k = 0; k < 3; ++k)
            PaintRect(pixels, GetStatusBarRecord(row.first + k), Argb(row.fills[k], 1.0f));
        // The empty part is the fourth record in a row, directly after the three fills.
        PaintRect(pixels, GetStatusBarRecord(row.first + 3), Argb(0x202020, 0.6f));
    }
    // Set last, so that no shape painted above can cover it.
    pixels[0] = Argb(0xFFFFFF, 1.0f);
    return pixels;
}

TexWriterFile DemoStatusBarAtlas()
{
    TexWriterFile file;
    file.sideColours = 1;
    TexWriterImage image;
    image.flags = CTextureFrame::FlagAlpha;
    image.width = AtlasSide;
    image.height = AtlasSide;
    image.levels = 1;
    image.pixels = DemoStatusBarAtlasPixels();
    file.images.push_back(std::move(image));
    return file;
}
