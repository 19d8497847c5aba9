/*
 * Makes and loads the small JPEG picture that lies beside a talk's ".tds" file. Saving turns a
 * screen area given in percent into pixels, reads them back, drops a blank result, scales the rest
 * to fit a 256-pixel square and writes it with the quality from the settings. Loading creates a
 * 256 x 256 texture and decodes the file into its first frame. Both need the JPEG library and
 * answer 0 without it.
 */
#include "world/snapshot/TalkScreenShot.h"

#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CStr.h"
#include "core/OptionalLibraries.h"
#include "graphics/services/CRenderHooks.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "world/snapshot/CWorldSnapshot.h"

#include <algorithm>
#include <vector>

namespace
{

// Length of the picture's longer side and the side of the texture it is loaded into, so a saved
// picture fits the texture.
constexpr int32_t PictureSide = 256;
constexpr int32_t DefaultQuality = 75;
// The two extra samples of the blank test come from a generator of their own, started alike on every call: saves
// run on every peer of a network game, and no game stream may move for a picture.
constexpr uint32_t SampleSeed = 0x5EED1234u;

// A linear congruential step whose unsigned overflow wraps by design. The low 8 bits are dropped
// because in such a generator they repeat after short periods.
uint32_t NextSample(uint32_t& state)
{
    state = state * 1103515245u + 12345u;
    return state >> 8;
}

// Compares six whole pixel words: the four corners and two scattered points. If all agree the
// picture counts as blank, even when other pixels differ. Width and height must be at least 1, and
// a 1 x 1 picture is blank by this test.
bool IsBlank(const std::vector<uint32_t>& pixels, int32_t w, int32_t h)
{
    const auto at = [&pixels, w](int32_t x, int32_t y)
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    uint32_t samples[6] = {at(0, 0), at(w - 1, 0), at(0, h - 1), at(w - 1, h - 1), 0, 0};
    uint32_t state = SampleSeed;
    for (int32_t i = 4; i < 6; ++i)
    {
        const auto row = static_cast<int32_t>(NextSample(state) % static_cast<uint32_t>(h));
        const auto column = static_cast<int32_t>(NextSample(state) % static_cast<uint32_t>(w));
        samples[i] = at(column, row);
    }
    return std::all_of(std::begin(samples), std::end(samples), [&](uint32_t s) { return s == samples[0]; });
}

// Each output pixel the mean of the 3 x 3 source pixels around its source point, the centre weighted 5.
std::vector<uint32_t> Scale(const std::vector<uint32_t>& pixels, int32_t w, int32_t h, int32_t outW, int32_t outH)
{
    std::vector<uint32_t> out(static_cast<size_t>(outW) * static_cast<size_t>(outH), 0);
    for (int32_t oy = 0; oy < outH; ++oy)
    {
        // The product is taken in 64 bits before dividing. From 768 rows to 192, output row 10
        // starts from source row 10 * 768 / 192 = 40.
        const auto sy = static_cast<int32_t>(static_cast<int64_t>(oy) * h / outH);
        for (int32_t ox = 0; ox < outW; ++ox)
        {
            const auto sx = static_cast<int32_t>(static_cast<int64_t>(ox) * w / outW);
            uint32_t sum[3] = {};
            // The window is clipped at the borders, so the divisor is summed up: 13 inside, 10 on
            // an edge, 8 in a corner when the source is at least 2 x 2.
            uint32_t weight = 0;
            for (int32_t y = std::max(sy - 1, 0); y <= std::min(sy + 1, h - 1); ++y)
            {
                for (int32_t x = std::max(sx - 1, 0); x <= std::min(sx + 1, w - 1); ++x)
                {
                    const uint32_t word = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + x];
                    const uint32_t k = x == sx && y == sy ? 5 : 1;
                    for (int32_t c = 0; c < 3; ++c)
                        sum[c] += ((word >> (8 * c)) & 0xFF) * k;
                    weight += k;
                }
            }
            // Each channel returns to the byte it came from, rounded down, and the top byte is set
            // to full.
            out[static_cast<size_t>(oy) * static_cast<size_t>(outW) + ox] =
                0xFF000000u | (sum[2] / weight) << 16 | (sum[1] / weight) << 8 | sum[0] / weight;
        }
    }
    return out;
}

} // namespace

// A null root means the program's own settings root. The value is clamped, so a stored 150 gives
// 100.
int32_t GetJpegQuality(CSettingsKey* root)
{
    CSettingsKey key(root != nullptr ? *root : CSettingsKey::Root(), "Interface");
    return std::clamp(key.GetInt("JPGQuality", DefaultQuality), 0, 100);
}

// Keeps the proportions: 1024 x 768 gives 256 x 192, and a square gives 256 x 256. Both inputs
// must be above 0, and a very flat area can round to 0: 1000 x 3 gives a height of 768 / 1000 = 0.
void ScreenShotSize(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight)
{
    if (height < width)
    {
        outWidth = PictureSide;
        outHeight = static_cast<int32_t>(static_cast<int64_t>(height) * PictureSide / width);
    }
    else
    {
        outWidth = static_cast<int32_t>(static_cast<int64_t>(width) * PictureSide / height);
        outHeight = PictureSide;
    }
}

int32_t MakeScreenShot(const char* name, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (name == nullptr || left < 0 || left >= right || right > 100 || top < 0 || top >= bottom || bottom > 100 ||
        IsJpegLibraryLoaded() == 0)
        return 0;
    CRenderHooks& hooks = RenderHooks();
    const auto screenW = static_cast<int32_t>(hooks.GetScreenWidth());
    const auto screenH = static_cast<int32_t>(hooks.GetScreenHeight());
    // Percent to pixels, rounded down: on a screen 1024 wide, 25 to 75 gives columns 256 up to
    // 768, a width of 512.
    const int32_t x0 = left * screenW / 100;
    const int32_t x1 = right * screenW / 100;
    const int32_t y0 = top * screenH / 100;
    const int32_t y1 = bottom * screenH / 100;
    const int32_t w = x1 - x0;
    const int32_t h = y1 - y0;
    // A narrow range can vanish in the rounding: 0 to 1 percent of 50 pixels is 0 wide.
    if (w <= 0 || h <= 0)
        return 0;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    if (!hooks.ReadBack(x0, y0, w, h, pixels.data()) || IsBlank(pixels, w, h))
        return 0;
    int32_t outW = 0;
    int32_t outH = 0;
    ScreenShotSize(w, h, outW, outH);
    if (outW <= 0 || outH <= 0)
        return 0;
    const std::vector<uint32_t> picture = Scale(pixels, w, h, outW, outH);
    return hooks.SavePictureJpeg(name, picture.data(), outW, outH, GetJpegQuality()) != 0 ? 1 : 0;
}

int32_t SaveTalkScreenShot(const CGuid& guid, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const CStr name = GetTalkDialogFolder(guid) + ".jpg";
    return MakeScreenShot(name.c_str(), left, top, right, bottom);
}

int32_t LoadScreenShot(const char* name, CTexture*& texture, int32_t& width, int32_t& height)
{
    CSWDFileInfo info;
    // The lookup comes before any texture is made, so a missing file leaves the caller's texture
    // as it was.
    if (name == nullptr || IsJpegLibraryLoaded() == 0 || CSWDFileSystem::Instance().Lookup(name, info) == nullptr)
        return 0;
    CTexture* made = TextureCreate(PictureSide, PictureSide, 1, 0, nullptr, -1);
    if (made == nullptr)
        return 0;
    // The old texture is released only once the new one exists. From here on the caller holds the
    // new one, also when decoding fails.
    if (texture != nullptr)
        TextureRelease(texture);
    texture = made;
    CTextureFrame* frame = made->GetFrame(0);
    if (frame == nullptr)
        return 0;
    return RenderHooks().ReadPictureJpeg(name, *frame, width, height);
}

int32_t LoadTalkScreenShot(const CGuid& guid, CTexture*& texture, int32_t& width, int32_t& height)
{
    const CStr name = GetTalkDialogFolder(guid) + ".jpg";
    return LoadScreenShot(name.c_str(), texture, width, height);
}
