/*
 * Makes the set-up screen's pictures from code: an atlas of start signs, and for each development
 * level a picture of its ground. The two are independent. DemoMapPictures gives the sizes and
 * start positions, and DemoMapPicturePixels turns one such entry into pixels.
 */
#include "tools/styletext/DemoSetupPictures.h"

#include "graphics/services/CTextureFrame.h"

#include <cstddef>

TexWriterFile DemoStartSigns()
{
    constexpr int32_t Cell = 16;
    constexpr int32_t Side = 4 * Cell;
    const uint32_t colours[10] = {0xFF2030E0u, 0xFFE03020u, 0xFF20C040u, 0xFF20D0E0u, 0xFFC020C0u,
                                  0xFFE0A020u, 0xFF8080FFu, 0xFF404040u, 0xFFA0A0A0u, 0xFFFFFFFFu};
    std::vector<uint32_t> signs(Side * Side, 0);
    for (int32_t sign = 0; sign < 10; ++sign)
    {
        const int32_t left = (sign % 4) * Cell;
        const int32_t top = (sign / 4) * Cell;
        for (int32_t y = 0; y < Cell; ++y)
        {
            for (int32_t x = 0; x < Cell; ++x)
            {
                // Offsets are doubled so that the centre between pixels 7 and 8 needs no fraction;
                // they run over the odd numbers from -15 to 15. The limit 14 * 14 is thus a radius
                // of 7 pixels, and 36, for the core of sign 9, a radius of 3.
                const int32_t dx = 2 * x + 1 - Cell;
                const int32_t dy = 2 * y + 1 - Cell;
                const int32_t d2 = dx * dx + dy * dy;
                uint32_t pixel = 0;
                if (d2 <= (Cell - 2) * (Cell - 2))
                    pixel = sign == 9 && d2 <= 36 ? 0xFF202020u : colours[sign];
                signs[static_cast<size_t>((top + y) * Side + left + x)] = pixel;
            }
        }
    }
    // Outside the discs the atlas is clear.
    TexWriterImage image;
    image.flags = CTextureFrame::FlagAlpha;
    image.width = Side;
    image.height = Side;
    image.levels = 1;
    image.pixels = signs;
    TexWriterFile file;
    file.images.push_back(std::move(image));
    return file;
}

std::vector<DemoMapPicture> DemoMapPictures()
{
    // Starts are pixel positions from the top left, which is where DemoMapPicturePixels centres
    // the patches.
    return {
        {"Levels\\Demo.bmp", 96, 96, {{24, 24}, {72, 72}}},
        {"Levels\\Skirmish4.bmp", 128, 128, {{32, 32}, {96, 32}, {32, 96}, {96, 96}}},
        {"Levels\\AIBattle.bmp", 128, 128, {{32, 32}, {96, 32}, {32, 96}, {96, 96}}},
        {"Levels\\Quest1.bmp", 64, 64, {{20, 20}, {44, 44}}},
    };
}

std::vector<uint32_t> DemoMapPicturePixels(const DemoMapPicture& picture)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(picture.width * picture.height));
    for (int32_t y = 0; y < picture.height; ++y)
    {
        for (int32_t x = 0; x < picture.width; ++x)
        {
            const bool border = x < 16 || y < 16 || x >= picture.width - 16 || y >= picture.height - 16;
            bool start = false;
            for (const auto& [sx, sy] : picture.starts)
                start = start || ((x - sx) * (x - sx) + (y - sy) * (y - sy) <= 36);
            // The border wins over a start patch. In the 64 x 64 picture the patch at (20, 20)
            // reaches from 14 to 26 and loses columns and rows 14 and 15 to it.
            pixels[static_cast<size_t>(y * picture.width + x)] =
                border ? 0xFF1E4A1Eu : (start ? 0xFF8CC88Cu : (((x / 8 + y / 8) % 2) != 0 ? 0xFF3C8C3Cu : 0xFF469646u));
        }
    }
    return pixels;
}
