#include "graphics/resources/DemoTerrainTextures.h"

#include "graphics/services/CTextureFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr int32_t Side = 64;

// A fixed hash of a texel: 0..255.
uint32_t Noise(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (h ^ (h >> 16)) & 0xFF;
}

uint32_t Rgb(int32_t r, int32_t g, int32_t b, uint32_t a = 0xFF)
{
    const auto clamp = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    // Red-lowest words.
    return a << 24 | clamp(b) << 16 | clamp(g) << 8 | clamp(r);
}

struct Surface
{
    int32_t r;
    int32_t g;
    int32_t b;
    int32_t grain;
};

constexpr Surface Grass = {70, 120, 40, 40};
constexpr Surface Sand = {190, 170, 120, 24};
constexpr Surface Rock = {110, 105, 100, 50};
constexpr Surface Snow = {230, 235, 240, 16};

TexWriterImage Image(const std::vector<uint32_t>& top, uint32_t flags = 0)
{
    TexWriterImage image;
    image.width = Side;
    image.height = Side;
    image.levels = MaxMipLevels(Side, Side);
    image.flags = flags;
    image.pixels = BuildMipChain(top.data(), Side, Side, image.levels);
    return image;
}

// A tile of surface a blending into b along the diagonal by `mix` (0 pure a .. 3 mostly b).
std::vector<uint32_t> Tile(const Surface& a, const Surface& b, int32_t mix, uint32_t seed)
{
    std::vector<uint32_t> texels(Side * Side);
    for (int32_t y = 0; y < Side; ++y)
    {
        for (int32_t x = 0; x < Side; ++x)
        {
            const auto n = static_cast<int32_t>(Noise(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed));
            const int32_t share = std::clamp(mix * 64 + (x + y - Side) + (n - 128) / 4, 0, 255);
            const auto channel = [&](int32_t ca, int32_t cb, int32_t grain)
            { return (ca * (255 - share) + cb * share) / 255 + (n - 128) * grain / 256; };
            const int32_t grain = (a.grain + b.grain) / 2;
            texels[static_cast<size_t>(y * Side + x)] =
                Rgb(channel(a.r, b.r, grain), channel(a.g, b.g, grain), channel(a.b, b.b, grain));
        }
    }
    return texels;
}

TexWriterFile Frames(std::vector<TexWriterImage> images)
{
    TexWriterFile file;
    file.frames = static_cast<uint32_t>(images.size());
    file.images = std::move(images);
    return file;
}

// A picture of `count` frames drawn by a function of (frame, x, y) giving a red-lowest word.
template <class Draw>
TexWriterFile Drawn(int32_t count, const Draw& draw, uint32_t flags)
{
    std::vector<TexWriterImage> images;
    for (int32_t f = 0; f < count; ++f)
    {
        std::vector<uint32_t> texels(Side * Side);
        for (int32_t y = 0; y < Side; ++y)
        {
            for (int32_t x = 0; x < Side; ++x)
                texels[static_cast<size_t>(y * Side + x)] = draw(f, x, y);
        }
        images.push_back(Image(texels, flags));
    }
    return Frames(std::move(images));
}

// One turn in radians.
constexpr double Turn = 6.283185307179586;

} // namespace

TexWriterFile DemoTerrainTiles()
{
    // Frames 0-3 sand, 4-7 grass, 8-11 rock, 12-15 snow, as the demo world's heights pick them; each band's last
    // frames blend into the next band up.
    const Surface bands[5] = {Sand, Grass, Rock, Snow, Snow};
    std::vector<TexWriterImage> images;
    for (int32_t f = 0; f < 16; ++f)
    {
        const int32_t band = f / 4;
        const int32_t mix = std::max(0, f % 4 - 1);
        images.push_back(Image(Tile(bands[band], bands[band + 1], mix, static_cast<uint32_t>(f + 1))));
    }
    return Frames(std::move(images));
}

TexWriterFile DemoLavaTile()
{
    const Surface lava = {230, 80, 10, 90};
    const Surface crust = {60, 20, 10, 30};
    return Frames({Image(Tile(lava, crust, 1, 99))});
}

uint32_t DemoSymbolTexel(int32_t frame, int32_t x, int32_t y)
{
    const int32_t dx = x - Side / 2;
    const int32_t dy = y - Side / 2;
    // The edge of a cell-filling square, two texels in from the cell's border, four wide.
    const int32_t inset = std::min(std::min(x, y), std::min(Side - 1 - x, Side - 1 - y));
    const bool border = inset >= 2 && inset < 6;
    const bool inside = inset >= 6;
    switch (frame)
    {
        case DemoFootprintSymbol:
            // A building's footprint: a green square, solid at its edge, faint inside.
            return border ? Rgb(60, 230, 60) : inside ? Rgb(60, 230, 60, 0x50) : 0u;
        case DemoAreaSymbols:
        case DemoAreaSymbols + 1:
        {
            // The two kinds of dragged area: blue and amber squares, their edge dashed.
            const bool blue = frame == DemoAreaSymbols;
            const bool dash = ((x + y) / 8) % 2 == 0;
            const uint32_t alpha = border ? (dash ? 0xFFu : 0x80u) : inside ? 0x40u : 0u;
            return alpha == 0 ? 0u : blue ? Rgb(70, 140, 255, alpha) : Rgb(255, 180, 40, alpha);
        }
        case DemoLineSymbol:
            // A tunnel line's cell: orange stripes across the cell.
            return inset >= 2 && ((x - y + Side) / 6) % 2 == 0 ? Rgb(255, 120, 20, 0xC0) : 0u;
        default:
            break;
    }
    if (frame >= DemoEntranceSymbols && frame < DemoEntranceSymbols + 4)
    {
        // A building's entrance: a white arrow from the middle out through one side, a quarter turn further for
        // each quarter turn of the building (the first points to the top of the cell).
        int32_t u = dx;
        int32_t v = dy;
        for (int32_t turn = 0; turn < frame - DemoEntranceSymbols; ++turn)
        {
            const int32_t t = u;
            u = v;
            v = -t;
        }
        const bool shaft = std::abs(u) <= 3 && v >= -16 && v <= 20;
        const bool head = v >= -28 && v < -16 && std::abs(u) <= v + 28;
        return shaft || head ? Rgb(255, 255, 255) : 0u;
    }
    // Any other symbol: a ring whose colour and radius follow the frame number.
    const int32_t r2 = dx * dx + dy * dy;
    const int32_t radius = 10 + frame % 16;
    const bool ring = r2 >= radius * radius && r2 <= (radius + 3) * (radius + 3);
    return ring ? Rgb(255 - frame * 3, 80 + frame * 2, 40 + (frame * 37) % 200) : 0u;
}

TexWriterFile DemoSymbols()
{
    // Drawn over the terrain, blended by their alpha.
    return Drawn(DemoSymbolFrames, &DemoSymbolTexel, CTextureFrame::FlagAlpha);
}

TexWriterFile DemoArrows()
{
    // Frame m: a stripe from the centre towards each linked neighbour (bit 0 up, 1 left, 2 upper left, 3 upper
    // right).
    return Drawn(
        16,
        [](int32_t m, int32_t x, int32_t y)
        {
            const int32_t dx = x - Side / 2;
            const int32_t dy = y - Side / 2;
            const bool up = (m & 1) != 0 && dy < 0 && std::abs(dx) <= 2;
            const bool left = (m & 2) != 0 && dx < 0 && std::abs(dy) <= 2;
            const bool upperLeft = (m & 4) != 0 && dx < 0 && dy < 0 && std::abs(dx - dy) <= 3;
            const bool upperRight = (m & 8) != 0 && dx > 0 && dy < 0 && std::abs(dx + dy) <= 3;
            return up || left || upperLeft || upperRight ? Rgb(255, 255, 255) : 0u;
        },
        CTextureFrame::FlagAlpha);
}

TexWriterFile DemoResourceTiles()
{
    // Frame n: crystals whose number grows with the amount.
    return Drawn(
        128,
        [](int32_t n, int32_t x, int32_t y)
        {
            const uint32_t h = Noise(static_cast<uint32_t>(x / 4), static_cast<uint32_t>(y / 4), 7);
            return static_cast<int32_t>(h) < 2 * n + 8 ? Rgb(120, 200, 255, 0xE0) : 0u;
        },
        CTextureFrame::FlagAlpha);
}

TexWriterFile DemoCaustics()
{
    // Two ripple trains crossing; light gathers where both are near their crests.
    return Drawn(
        32,
        [](int32_t f, int32_t x, int32_t y)
        {
            const double a = std::sin(Turn * (x / 64.0 + f / 32.0) + 2.0 * std::sin(Turn * y / 64.0));
            const double b = std::sin(Turn * (y / 64.0 - f / 32.0) + 2.0 * std::sin(Turn * x / 64.0));
            const double v = std::pow(std::max(0.0, (a + b) / 2.0), 3.0);
            const auto g = static_cast<int32_t>(std::lround(255.0 * v));
            return Rgb(g, g, g);
        },
        0);
}

uint32_t DemoSkyMarker(int32_t face)
{
    const uint32_t markers[6] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255),
                                 Rgb(255, 255, 0), Rgb(255, 0, 255), Rgb(0, 255, 255)};
    return markers[std::clamp(face, 0, 5)];
}

std::vector<uint32_t> DemoSkyFace(int32_t face)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(DemoSkySide) * DemoSkySide);
    const int32_t low = DemoSkySide / 2 - 16;
    const int32_t high = DemoSkySide / 2 + 16;
    for (int32_t y = 0; y < DemoSkySide; ++y)
    {
        for (int32_t x = 0; x < DemoSkySide; ++x)
        {
            const bool marker = x >= low && x < high && y >= low && y < high;
            pixels[static_cast<size_t>(y * DemoSkySide + x)] =
                marker ? DemoSkyMarker(face) : Rgb(40 + y * 160 / DemoSkySide, 80 + y * 140 / DemoSkySide, 200 + y / 3);
        }
    }
    return pixels;
}

const char* DemoEnvironmentText()
{
    return "// The demo terrain's day: night, morning, noon and evening; rain and snow brightest at noon.\n"
           "terrain\n{\n"
           "ambients\n{\n4\n0,0.12,0.12,0.22\n64,0.32,0.30,0.28\n128,0.40,0.40,0.38\n192,0.26,0.20,0.24\n}\n"
           "diffuses\n{\n4\n0,20,10,0.15,0.15,0.30\n64,64,40,0.85,0.75,0.55\n128,128,60,0.95,0.92,0.85\n"
           "192,190,25,0.85,0.50,0.30\n}\n"
           "FogColors\n{\n4\n0,0.08,0.08,0.16\n64,0.62,0.62,0.70\n128,0.70,0.76,0.86\n192,0.62,0.42,0.32\n}\n"
           "skycolors\n{\n4\n0,0.10,0.10,0.25\n64,0.55,0.60,0.75\n128,0.60,0.70,0.90\n192,0.70,0.45,0.35\n}\n"
           "RainDropColors\n{\n3\n0,0.35,0.40,0.55,0.45\n128,0.75,0.80,0.95,0.70\n255,0.35,0.40,0.55,0.45\n}\n"
           "RainDropEndColors\n{\n3\n0,0.25,0.30,0.45,0.05\n128,0.55,0.60,0.80,0.10\n255,0.25,0.30,0.45,0.05\n}\n"
           "SnowflakeColors\n{\n3\n0,0.70,0.72,0.85,0.80\n128,1.00,1.00,1.00,0.95\n255,0.70,0.72,0.85,0.80\n}\n"
           "SnowflakeEndColors\n{\n3\n0,0.60,0.62,0.75,0.50\n128,0.90,0.92,0.98,0.70\n255,0.60,0.62,0.75,0.50\n}\n"
           "Flares 0,1\n{\n1000\n40\n220\n\"Textures\\Flare.tex\"\n0,0,0.5,1.0,a\n}\n"
           "}\n";
}
