/*
 * Computes the demo style's textures texel by texel. NinePieces paints one frame of the nine-piece
 * layout at a given brightness; the button's four frames differ in that brightness alone.
 */
#include "tools/styletext/DemoStylePictures.h"

#include <algorithm>

namespace
{

uint32_t Opaque(int32_t r, int32_t g, int32_t b)
{
    const auto byte = [](int32_t v)
    {
        return static_cast<uint32_t>(std::clamp(v, 0, 255));
    };
    return 0xFF000000u | byte(b) << 16 | byte(g) << 8 | byte(r);
}

// The nine pieces, their colours scaled by `shade` percent.
std::vector<uint32_t> NinePieces(int32_t shade)
{
    // Centre, top, bottom, left, right, top-left, top-right, bottom-left, bottom-right.
    static const int32_t colours[9][3] = {{40, 60, 110},  {220, 40, 40},  {40, 200, 40},
                                          {40, 80, 230},  {230, 200, 40}, {200, 40, 200},
                                          {40, 210, 210}, {250, 140, 30}, {245, 245, 245}};
    // Maps row and column of the 3 x 3 layout to an index into colours: the top right texel, row 0
    // and column 2, takes entry 6.
    static const int32_t piece[3][3] = {{5, 1, 6}, {3, 0, 4}, {7, 2, 8}};
    std::vector<uint32_t> pixels(32 * 32);
    for (int32_t y = 0; y < 32; ++y)
    {
        for (int32_t x = 0; x < 32; ++x)
        {
            const int32_t column = x < 8 ? 0 : x < 24 ? 1 : 2;
            const int32_t row = y < 8 ? 0 : y < 24 ? 1 : 2;
            const int32_t* c = colours[piece[row][column]];
            // Integer division rounds down: 110 at 50 percent is 55, at 30 percent 33.
            pixels[y * 32 + x] = Opaque(c[0] * shade / 100, c[1] * shade / 100, c[2] * shade / 100);
        }
    }
    return pixels;
}

} // namespace

std::vector<DemoStylePicture> DemoStylePictures()
{
    std::vector<uint32_t> plain(16 * 16);
    // Squares are 4 texels wide, so four fit a side; an even number lets the checker continue
    // across the wrap.
    for (int32_t i = 0; i < 16 * 16; ++i)
        plain[i] = ((i % 16) / 4 + (i / 64)) % 2 != 0 ? Opaque(90, 90, 100) : Opaque(60, 60, 70);
    return {{"Frame", 32, {NinePieces(100)}},
            {"Button", 32, {NinePieces(80), NinePieces(50), NinePieces(100), NinePieces(30)}},
            {"Plain", 16, {plain}}};
}
