/*
 * Draws the demo sets' pictures in memory by arithmetic on texel positions. DemoSetPictures builds
 * the list in a fixed order, through Picture for those of one image and through Background for
 * those cut into six. Colours are written and blended as 0xRRGGBB, and Pixel turns the result into
 * the stored word. Blend has to come before Pixel, because it drops the alpha byte. The helpers
 * share no state, so a picture can be added or changed on its own.
 */
#include "tools/styletext/DemoSetPictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace
{

// An opaque (or `alpha`) pixel word of a colour given as 0xRRGGBB.
uint32_t Pixel(uint32_t rgb, uint32_t alpha = 0xFF)
{
    // Red and blue change places and green stays: 0xE0C060 becomes 0xFF60C0E0 at full alpha.
    return alpha << 24 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// Mixes channel by channel, so 0xRRGGBB goes in and comes out, with the top byte zero. The step
// has to lie within 0 to steps; beyond that a channel could leave 0 to 255 and spill into its
// neighbours. Red from 0x5A to 0x2A at step 32 of 63 gives 90 - 24 = 66.
uint32_t Blend(uint32_t from, uint32_t to, int32_t step, int32_t steps)
{
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 24; shift += 8)
    {
        const int32_t a = static_cast<int32_t>(from >> shift & 0xFF);
        const int32_t b = static_cast<int32_t>(to >> shift & 0xFF);
        // The product comes before the division, since step / steps alone would be 0 until the
        // last step. The lower bound of 1 keeps a zero count from dividing by zero.
        out |= static_cast<uint32_t>(a + (b - a) * step / std::max(steps, 1)) << shift;
    }
    return out;
}

// Calls colour(x, y) once a texel, row by row from the top, and stores what it returns unchanged,
// so the callable must return a finished pixel word.
template <class Colour>
DemoSetPicture Picture(const char* name, int32_t width, int32_t height, Colour colour)
{
    TexWriterImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width * height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels[static_cast<size_t>(y * width + x)] = colour(x, y);
    DemoSetPicture picture{name, {}};
    picture.file.images.push_back(std::move(image));
    return picture;
}

// Six 256 x 256 images (3 x 2, 252 texels of each shown): a vertical gradient with a band of the accent colour.
DemoSetPicture Background(const char* name, uint32_t top, uint32_t bottom, uint32_t accent)
{
    DemoSetPicture picture{name, {}};
    picture.file.frames = 6;
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t col = 0; col < 3; ++col)
        {
            TexWriterImage image;
            image.width = 256;
            image.height = 256;
            image.pixels.resize(256 * 256);
            for (int32_t y = 0; y < 256; ++y)
                for (int32_t x = 0; x < 256; ++x)
                {
                    // Neighbouring images overlap by four texels: column 0 covers gx -2 to 253 and
                    // column 1 covers 250 to 505. Texels 2 to 253 are the shown ones.
                    const int32_t gx = col * 252 + x - 2;
                    // The clamp to 480 rows makes the margins above and below repeat the end
                    // colours and keeps the step given to Blend in range.
                    const int32_t gy = std::clamp(row * 252 + y - 2, 0, 479);
                    const bool band = gy >= 60 && gy < 72 && gx >= 0 && gx < 640;
                    image.pixels[static_cast<size_t>(y * 256 + x)] = Pixel(band ? accent : Blend(top, bottom, gy, 479));
                }
            picture.file.images.push_back(std::move(image));
        }
    return picture;
}

// The frame texture: 64-texel cells, the pieces' sources 16 texels inside them: cell 0 the centre, cells 1-4 the
// corners (top-left, top-right, bottom-left, bottom-right), cells 5-8 the edges (top, bottom, left, right), each of
// its own colour; the rest transparent.
uint32_t FrameColour(int32_t x, int32_t y)
{
    static constexpr uint32_t Pieces[9] = {0x30281C, 0xE0C060, 0xC0E060, 0x60C0E0, 0xE060C0,
                                           0x806040, 0x408060, 0x604080, 0x808080};
    // Four cells make a row: (70, 70) is in cell 1 * 4 + 1 = 5, the top edge, and (70, 130) in
    // cell 9, which is clear. The test against 8 must precede the lookup, as the picture has 16
    // cells and the table nine colours.
    const int32_t cell = (y / 64) * 4 + x / 64;
    if (cell > 8)
        return Pixel(0, 0);
    return Pixel(Pieces[cell], cell == 0 ? 0xE0 : 0xFF);
}

} // namespace

std::vector<DemoSetPicture> DemoSetPictures()
{
    std::vector<DemoSetPicture> pictures;
    pictures.push_back(Picture("SetCompass", 64, 64,
                               [](int32_t x, int32_t y)
                               {
                                   const int32_t dx = x - 32;
                                   const int32_t dy = y - 32;
                                   const int32_t d2 = dx * dx + dy * dy;
                                   if (d2 > 30 * 30)
                                       return Pixel(0, 0);
                                   // Five texels wide, from above the centre to the disc's edge.
                                   // It is tested before the dark rim, so the needle crosses the
                                   // rim.
                                   const bool needle = std::abs(dx) < 3 && dy < 0;
                                   return Pixel(needle ? 0xD02020 : d2 > 27 * 27 ? 0x202020 : 0xD8D0B8);
                               }));
    // The last step is the height less one, so the bottom row reaches the second colour exactly.
    pictures.push_back(
        Picture("SetBar", 256, 64, [](int32_t, int32_t y) { return Pixel(Blend(0x5A4A32, 0x2A2218, y, 63)); }));
    pictures.push_back(
        Picture("SetPanel", 256, 128, [](int32_t x, int32_t) { return Pixel(Blend(0x3C3C50, 0x1C1C28, x, 255)); }));
    pictures.push_back(Picture("SetDialog", 256, 256,
                               [](int32_t x, int32_t y)
                               { return Pixel(x < 4 || y < 4 || x > 251 || y > 251 ? 0x907040 : 0x40382C, 0xF0); }));
    pictures.push_back(
        Picture("SetMenu", 256, 256, [](int32_t, int32_t y) { return Pixel(Blend(0x605030, 0x302818, y, 255), 0xE0); }));
    pictures.push_back(Picture("SetFrame", 256, 256, &FrameColour));
    pictures.push_back(Picture("SetScreen", 1024, 512,
                               [](int32_t x, int32_t y)
                               { return Pixel(((x / 32 + y / 32) % 2) != 0 ? 0x283848 : 0x30404C); }));
    // The picture of a saved game that has none (its top 256 x 192 shown): hills under a sky; and the load screen's
    // background.
    pictures.push_back(Picture("DefaultSave", 256, 256,
                               [](int32_t x, int32_t y)
                               {
                                   // The ridge is a triangle wave with a period of 96 texels,
                                   // between row 120 (x % 96 = 0) and row 144 (x % 96 = 48). Both
                                   // blends below divide by a span of at least 48 rows.
                                   const int32_t hill = 120 + (x % 96 < 48 ? x % 96 : 96 - x % 96) / 2;
                                   return Pixel(y >= 192   ? 0x000000
                                                : y > hill ? Blend(0x407830, 0x204018, y - hill, 192 - hill)
                                                           : Blend(0x6090C8, 0xB8D0E8, y, hill));
                               }));
    pictures.push_back(Background("Bkg0002", 0x283040, 0x141820, 0x80B0D0));
    pictures.push_back(Background("Bkg0000", 0x203040, 0x101820, 0xC0A060));
    pictures.push_back(Background("Bkg0100", 0x402820, 0x201410, 0x60A0C0));
    // The main menu's own, and the two pages of the slide show.
    pictures.push_back(Background("Bkg0001", 0x283828, 0x101810, 0xA0C080));
    pictures.push_back(Background("Bkg0014", 0x302040, 0x181020, 0xC080C0));
    pictures.push_back(Background("Bkg0114", 0x203838, 0x101C1C, 0x80C0C0));
    // The campaign selection of campaign group 1.
    pictures.push_back(Background("Bkg0112", 0x382820, 0x1C1410, 0xD0B080));
    return pictures;
}
