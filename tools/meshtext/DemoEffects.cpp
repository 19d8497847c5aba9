/*
 * Paints the demo effects' pictures pixel by pixel and pairs them with effect definitions written
 * as text. A shader lambda for each look runs through one painting loop, its pixels gain a mip
 * chain and become an image of a texture file description, and a last step encodes these
 * descriptions into file bytes. The texts refer to the pictures by bare file name, so a name
 * changed on one side has to change on the other. Nothing is kept between calls, and the grain is
 * a pure hash of pixel and seed, so each run paints the same pixels.
 */
#include "tools/meshtext/DemoEffects.h"

#include "graphics/resources/TexFileWriter.h"
#include "graphics/services/CTextureFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// Side in pixels of one frame. The painters and the sizes passed on with their pixels both derive
// from it, so the two stay in step.
constexpr int32_t Cell = 32;

// A colour word with alpha (red lowest), each channel clamped.
uint32_t Rgba(float r, float g, float b, float a)
{
    auto byte = [](float v)
    {
        // Adding a half before the cast rounds to nearest; as the clamp comes first, the largest
        // sum is 255.5, which still truncates to 255 and cannot spill into the next channel.
        return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
    };
    return byte(a) << 24 | byte(b) << 16 | byte(g) << 8 | byte(r);
}

// A picture of width x height from a shader of the pixel's centre (0..1 across and down).
template <class Shade>
std::vector<uint32_t> Paint(int32_t width, int32_t height, Shade shade)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            // Sampling at centres keeps the picture symmetric: 32 columns give u from 0.0156 to
            // 0.9844, never exactly 0 or 1.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            pixels[static_cast<size_t>(y * width + x)] = shade(x, y, u, v);
        }
    }
    return pixels;
}

// Each entry of frames becomes an image of its own, and all share one size. An entry must hold
// width * height pixels in row order, as only its bare pointer goes to the mip builder.
DemoEffectPicture Texture(const char* name, int32_t width, int32_t height,
                          const std::vector<std::vector<uint32_t>>& frames)
{
    TexWriterFile file;
    file.frames = static_cast<uint32_t>(frames.size());
    for (const std::vector<uint32_t>& top : frames)
    {
        TexWriterImage image;
        image.flags = CTextureFrame::FlagAlpha;
        image.width = width;
        image.height = height;
        image.levels = MaxMipLevels(width, height);
        image.pixels = BuildMipChain(top.data(), width, height, image.levels);
        file.images.push_back(std::move(image));
    }
    return {std::string("Textures\\") + name, std::move(file)};
}

// A band bright along its middle: u across the beam, v along it.
std::vector<uint32_t> Band(float r, float g, float b, uint32_t seed)
{
    return Paint(Cell, Cell,
                 [&](int32_t x, int32_t y, float u, float)
                 {
                     // 1 at the middle and 0 at both sides: column 15 has u = 0.484 and gives
                     // 0.969, column 0 gives 0.031.
                     const float across = 1.0f - std::abs(u * 2.0f - 1.0f);
                     const float grain = static_cast<float>(Grain(x, y, seed) & 31) / 31.0f;
                     const float k = across * across * (0.8f + 0.2f * grain);
                     // The k * k term adds up to half white, so the core looks hotter than the
                     // rim, while alpha falls with k and fades the sides out.
                     return Rgba(r * k + 255.0f * k * k * 0.5f, g * k + 255.0f * k * k * 0.5f,
                                 b * k + 255.0f * k * k * 0.5f, 255.0f * k);
                 });
}

// Eight frames of a fire ball growing and fading, in a 4 x 2 atlas (frames along the rows).
std::vector<uint32_t> ExplosionAtlas()
{
    return Paint(4 * Cell, 2 * Cell,
                 [](int32_t x, int32_t y, float, float)
                 {
                     // Integer division finds the atlas cell: pixel (70, 40) gives 1 * 4 + 2 =
                     // frame 6. The remainders below then restart the coordinates at -1..1 in each
                     // cell.
                     const int32_t frame = y / Cell * 4 + x / Cell;
                     const float t = static_cast<float>(frame) / 7.0f;
                     const float px = (static_cast<float>(x % Cell) + 0.5f) / (Cell / 2.0f) - 1.0f;
                     const float py = (static_cast<float>(y % Cell) + 0.5f) / (Cell / 2.0f) - 1.0f;
                     const float radius = 0.35f + 0.6f * t;
                     const float d = std::sqrt(px * px + py * py) / radius;
                     const float grain = static_cast<float>(Grain(x, y, 21) & 63) / 63.0f;
                     // The grain roughens the rim by up to 0.15, and the last factor dims the ball
                     // from 1 in the first frame to 0.3 in the eighth.
                     const float k = std::clamp(1.0f - d + 0.15f * grain, 0.0f, 1.0f) * (1.0f - 0.7f * t);
                     // Red saturates from k = 0.5 while green falls linearly and blue with the
                     // square, so the colour shifts from pale yellow at the centre to red at the
                     // rim.
                     return Rgba(255.0f * std::min(1.0f, k * 2.0f), 200.0f * k * (1.0f - 0.5f * t), 80.0f * k * k,
                                 255.0f * std::min(1.0f, k * 1.5f));
                 });
}

// Two tread marks across the track, dark and soft-edged.
std::vector<uint32_t> Treads()
{
    return Paint(Cell, Cell,
                 [](int32_t x, int32_t y, float u, float v)
                 {
                     const bool tread = (u > 0.1f && u < 0.35f) || (u > 0.65f && u < 0.9f);
                     // v stays below 1, so this yields stripes 0 to 7, each four pixels high; even
                     // ones are the denser cleats.
                     const bool cleat = static_cast<int32_t>(v * 8.0f) % 2 == 0;
                     const float grain = static_cast<float>(Grain(x, y, 33) & 15) / 15.0f;
                     const float a = tread ? (cleat ? 200.0f : 140.0f) * (0.8f + 0.2f * grain) : 0.0f;
                     return Rgba(50.0f, 40.0f, 30.0f, a);
                 });
}

// A stain in one of four shapes.
std::vector<uint32_t> Stain(int32_t shape)
{
    return Paint(Cell, Cell,
                 [shape](int32_t x, int32_t y, float u, float v)
                 {
                     const float px = u * 2.0f - 1.0f;
                     const float py = v * 2.0f - 1.0f;
                     const float angle = std::atan2(py, px);
                     // A whole number of waves (3 to 6 by shape) makes the outline meet itself
                     // where atan2 jumps from pi to -pi. The radius lies between 0.45 and 0.9, so
                     // the stain never touches the picture's border.
                     const float edge = 0.6f + 0.15f * std::sin(angle * static_cast<float>(3 + shape)) +
                                        0.05f * static_cast<float>(Grain(x, y, 40u + static_cast<uint32_t>(shape)) & 3);
                     const float d = std::sqrt(px * px + py * py);
                     // The colour is the same outside the stain and only alpha cuts the shape, so
                     // blending neighbouring pixels brings no foreign tint into the edge.
                     return Rgba(120.0f, 10.0f, 10.0f, d < edge ? 210.0f : 0.0f);
                 });
}

} // namespace

std::vector<DemoEffect> DemoEffects()
{
    return {
        {"Demo\\Laser", "Dynamic\n{\n}\nObject\n{\nType Laser\nTexture DemoLaser.tex\nFrames 0,0,0,1,1\n"
                        "Width 0.3\nColor 1,0.4,0.3,1\nAdditive 1\nLight 0.8,0.2,0.1,1\nLightType Const\n}\n"},
        {"Demo\\Explosion", "Dynamic\n{\n}\nObject\n{\nType Explosion\nTexture DemoExplosion.tex\n"
                            "Frames 0,7,5,4,2\nWidth 3\nAdditive 1\nLight 1,0.7,0.3,1\nLightType Pyramid\n}\n"},
        {"Demo\\Bolt", "Dynamic\n{\n}\nObject\n{\nType ElectricalCannon\nTexture DemoBolt.tex\nFrames 0,0,0,1,1\n"
                       "Width 0.5\nColor 0.6,0.8,1,1\nAdditive 1\n}\n"},
        {"Demo\\Track", "Dynamic\n{\n}\nObject\n{\nType Track\nTexture DemoTrack.tex\nFrames 0,0,0,1,1\n"
                        "Size -0.5,2,0.5,-2,0\nAlpha 1,0.4\n}\n"},
        {"Demo\\Blood", "Dynamic\n{\n}\nObject\n{\nType Blood\nTexture DemoBlood.tex\nFrames 0,0,0,1,1\n"
                        "Width 1.2\n}\n"},
    };
}

// Encodes what DemoEffectPictures describes, keeping order and paths; the pictures are painted
// anew on each call.
std::vector<DemoTexture> DemoEffectTextures()
{
    std::vector<DemoTexture> textures;
    for (const DemoEffectPicture& picture : DemoEffectPictures())
    {
        std::string error;
        textures.push_back({picture.path, WriteTexFile(picture.file, error)});
    }
    return textures;
}

// Frames are stored in two ways: the explosion's eight share one image as an atlas, while the
// blood's four are separate images, giving that file a frame count of 4. The two beams differ in
// colour and grain seed only.
std::vector<DemoEffectPicture> DemoEffectPictures()
{
    return {
        Texture("DemoLaser.tex", Cell, Cell, {Band(255.0f, 60.0f, 40.0f, 11)}),
        Texture("DemoExplosion.tex", 4 * Cell, 2 * Cell, {ExplosionAtlas()}),
        Texture("DemoBolt.tex", Cell, Cell, {Band(120.0f, 170.0f, 255.0f, 12)}),
        Texture("DemoTrack.tex", Cell, Cell, {Treads()}),
        Texture("DemoBlood.tex", Cell, Cell, {Stain(0), Stain(1), Stain(2), Stain(3)}),
    };
}
