/*
 * Makes and keeps the pictures used for the water: two animated wave textures, a sky cube and a
 * caustic texture, all held in one shared state. SkyAndWaterInit builds the wave spectra, notes
 * the clock and creates the wave textures and cube; WaterPrepare then evolves both fields to the
 * current tick and copies their images into the textures. Around a device reset,
 * ReleaseSkyCubeForReset must come before RestoreSkyCube, which rebuilds the cube only if there
 * was one.
 */
#include "graphics/terrain/SkyAndWater.h"

#include "core/CCycleCounter.h"
#include "core/TraceLog.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/CWaveField.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainTimers.h"
#include "graphics/terrain/WaterSurface.h"

#include <algorithm>
#include <cmath>

const char* const SkyFaceFiles[6] = {"Terrains\\sky_xpos.bmp", "Terrains\\sky_xneg.bmp", "Terrains\\sky_ypos.bmp",
                                     "Terrains\\sky_yneg.bmp", "Terrains\\sky_zneg.bmp", "Terrains\\sky_zpos.bmp"};

namespace
{

// Must match the sizes of the two wave fields below: CopyWaveImage skips the copy when the frame
// is too small.
constexpr int32_t WaveTextureSizes[2] = {64, 32};
constexpr int32_t CausticMaxFrames = 1024;

struct SkyAndWaterState
{
    CTexture* waveTextures[2] = {};
    uint32_t clockOrigin = 0;
    platform::GfxId skyCube = 0;
    // The device the cube was made on: another device does not know the name.
    const platform::GfxDevice* skyDevice = nullptr;
    CTexture* caustics = nullptr;
    uint32_t (*milliseconds)() = nullptr;
    // A cube released for a device reset, to be made again.
    bool cubeToRestore = false;
};

SkyAndWaterState& State()
{
    static SkyAndWaterState state;
    return state;
}

uint32_t InterfaceTick()
{
    return GetGraphicsHooks().getInterfaceTick();
}

void ReplaceTexture(CTexture*& holder, CTexture* texture)
{
    if (holder != nullptr)
        TextureRelease(holder);
    holder = texture;
}

// The name is given back only to the device that made it; after a change of device it is just
// forgotten, since the same number could mean another texture there.
void ReleaseSkyCube()
{
    SkyAndWaterState& s = State();
    platform::GfxDevice* device = GetGfxDevice();
    if (s.skyCube != 0 && device != nullptr && device == s.skyDevice)
        device->ReleaseTexture(s.skyCube);
    s.skyCube = 0;
    s.skyDevice = nullptr;
}

void MakeSkyCube()
{
    ReleaseSkyCube();
    platform::GfxDevice* device = GetGfxDevice();
    // Loaded before the device check, so unreadable pictures are logged even without a device.
    const std::array<std::vector<uint32_t>, 6> faces = LoadSkyFaces();
    if (device == nullptr)
        return;
    const platform::GfxId cube = device->CreateCubeTexture(SkyFaceSize, SkyFaceLevels);
    if (cube == 0)
    {
        TraceLog("Graphics: the sky cube could not be created; the water reflects nothing\n");
        return;
    }
    for (int32_t face = 0; face < 6; ++face)
    {
        std::vector<uint32_t> level = faces[static_cast<size_t>(face)];
        int32_t size = SkyFaceSize;
        // At each upload the level holds size x size texels. Once size is 1, further levels repeat
        // that single texel.
        for (int32_t mip = 0; mip < SkyFaceLevels; ++mip)
        {
            device->UploadTexture(cube, face, mip, 0, 0, size, size, level.data());
            if (size > 1)
            {
                level = HalveFace(level, size);
                size /= 2;
            }
        }
    }
    State().skyCube = cube;
    State().skyDevice = device;
}

// Copies a wave field's image into frame 0 of its texture; the device copy is dropped so that the next use uploads.
void CopyWaveImage(CTexture* texture, const CWaveField& field)
{
    CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    if (frame == nullptr)
        return;
    const auto words = static_cast<size_t>(field.GetSize()) * static_cast<size_t>(field.GetSize());
    // The count is raised for the span of the lock and lowered again even when Lock gives null or
    // the frame is too small.
    ++texture->m_usage;
    uint32_t* pixels = frame->Lock();
    if (pixels != nullptr && static_cast<size_t>(frame->GetPixelWords()) >= words)
        std::copy_n(field.GetImage(), words, pixels);
    frame->Unlock();
    --texture->m_usage;
}

} // namespace

// Averages the block of source pixels under each output pixel, channel by channel. The width,
// height and size must be positive, and the pixels must hold width x height words.
std::vector<uint32_t> BoxFilter(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t size)
{
    std::vector<uint32_t> out(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int32_t j = 0; j < size; ++j)
    {
        const int32_t y0 = j * height / size;
        // Shrinking 100 rows to 64, output row 1 covers source rows 1 and 2. When enlarging, the
        // two bounds can coincide; taking at least one row repeats a source row and keeps the
        // count from being zero.
        const int32_t y1 = std::max(y0 + 1, (j + 1) * height / size);
        for (int32_t i = 0; i < size; ++i)
        {
            const int32_t x0 = i * width / size;
            const int32_t x1 = std::max(x0 + 1, (i + 1) * width / size);
            uint64_t sum[4] = {};
            for (int32_t y = y0; y < y1; ++y)
            {
                for (int32_t x = x0; x < x1; ++x)
                {
                    const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
                    for (int32_t k = 0; k < 4; ++k)
                        sum[k] += p >> (8 * k) & 0xFF;
                }
            }
            const auto count = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
            uint32_t word = 0;
            // Half the count is added to round to nearest: 10 and 11 average to 11. A mean stays
            // within 255, so no channel spills into the next.
            for (int32_t k = 0; k < 4; ++k)
                word |= static_cast<uint32_t>((sum[k] + count / 2) / count) << (8 * k);
            out[static_cast<size_t>(j * size + i)] = word;
        }
    }
    return out;
}

// An odd size rounds down, with the blocks still covering the whole face: 5 becomes 2, from
// columns 0-1 and 2-4. Size 1 stays 1.
std::vector<uint32_t> HalveFace(const std::vector<uint32_t>& face, int32_t size)
{
    return BoxFilter(face, size, size, std::max(1, size / 2));
}

std::array<std::vector<uint32_t>, 6> LoadSkyFaces()
{
    std::array<std::vector<uint32_t>, 6> faces;
    for (int32_t face = 0; face < 6; ++face)
    {
        CBmpImage image;
        std::vector<uint32_t>& out = faces[static_cast<size_t>(face)];
        if (CBmpCodec::Load(SkyFaceFiles[face], image) && image.width > 0 && image.height > 0)
        {
            out = BoxFilter(image.pixels, image.width, image.height, SkyFaceSize);
            // Alpha is forced opaque whatever the picture's fourth byte averaged to.
            for (uint32_t& p : out)
                p |= 0xFF000000u;
        }
        else
        {
            TraceLog("Graphics: the sky picture %s cannot be read; its face of the sky is grey\n", SkyFaceFiles[face]);
            // A full-size face is filled in, so the cube can still be built from six equal faces.
            out.assign(static_cast<size_t>(SkyFaceSize) * SkyFaceSize, SkyMissingFace);
        }
    }
    return faces;
}

// Cells here are 80 / 64 = 1.25 units wide against 300 / 32 = 9.375 in the second field, so this
// one carries the finer ripples and the other the broad swell.
CWaveField& WaterWaveFieldA()
{
    static CWaveField field(64, 80.0f);
    return field;
}

CWaveField& WaterWaveFieldB()
{
    static CWaveField field(32, 300.0f);
    return field;
}

CTexture* WaterWaveTexture(int32_t index)
{
    return index == 0 || index == 1 ? State().waveTextures[index] : nullptr;
}

uint32_t WaterClockOrigin()
{
    return State().clockOrigin;
}

// A cube made on another device is reported as 0, the same as no cube.
platform::GfxId SkyCubeTexture()
{
    const SkyAndWaterState& s = State();
    return s.skyDevice != nullptr && s.skyDevice == GetGfxDevice() ? s.skyCube : 0;
}

// Loaded on first use; a failed load leaves null, so the next call tries again.
CTexture* WaterCausticTexture()
{
    SkyAndWaterState& s = State();
    if (s.caustics == nullptr)
        s.caustics = TextureLoad("Terrains\\caustic_A.tex", 1, nullptr, CausticMaxFrames);
    return s.caustics;
}

// Null goes back to the platform tick count; the source is read only while SkyAndWaterInit runs.
void SetWaterMillisecondsSource(uint32_t (*source)())
{
    State().milliseconds = source;
}

void ReleaseSkyCubeForReset()
{
    SkyAndWaterState& s = State();
    // Noted before the release, which sets skyCube to 0.
    s.cubeToRestore = s.skyCube != 0;
    ReleaseSkyCube();
}

void RestoreSkyCube()
{
    SkyAndWaterState& s = State();
    if (s.cubeToRestore)
        MakeSkyCube();
    // Cleared even if the cube could not be made, so a failure is not retried by the next restore.
    s.cubeToRestore = false;
}

// The wave fields, clock origin and millisecond source stay; only textures and the cube go.
void ReleaseSkyAndWater()
{
    SkyAndWaterState& s = State();
    ReleaseSkyCube();
    s.cubeToRestore = false;
    for (CTexture*& texture : s.waveTextures)
        ReplaceTexture(texture, nullptr);
    ReplaceTexture(s.caustics, nullptr);
}

void SkyAndWaterInit()
{
    SkyAndWaterState& s = State();
    const auto milliseconds = [&s] { return s.milliseconds != nullptr ? s.milliseconds() : ReadTickCount(); };
    // The wind blows along y; its vector is used as it is, not against the length of each wave.
    WaterWaveFieldA().BuildSpectrumAfter(milliseconds() % 1000, 0.0f, 1.0f, 8.5f, 1);
    // Both fields draw from the same Gaussian generator, so a spare value left by the first build
    // carries over into this one. Swapping the two calls can change both spectra.
    WaterWaveFieldB().BuildSpectrumAfter(milliseconds() % 1000, 0.0f, 1.0f, 8.0f, 1);
    // Counting from here keeps the time small when it becomes a float, where large tick values
    // would lose their low digits.
    s.clockOrigin = InterfaceTick();
    for (int32_t i = 0; i < 2; ++i)
    {
        CTexture* texture = TextureCreate(WaveTextureSizes[i], WaveTextureSizes[i], 1, 0, nullptr, -1);
        if (texture != nullptr)
        {
            texture->m_flags |= CTexture::FlagAlpha;
            // The wave image carries its brightness in the alpha byte too, so the frame is marked
            // as having full alpha rather than one-bit alpha.
            if (CTextureFrame* frame = texture->GetFrame(0))
                frame->m_flags = (frame->m_flags | CTextureFrame::FlagAlpha) &
                                 ~(CTextureFrame::FlagOneBitAlpha | CTextureFrame::FlagAlphaBlend);
        }
        ReplaceTexture(s.waveTextures[i], texture);
    }
    MakeSkyCube();
}

void WaterPrepare(float /*seconds*/)
{
    // Without water in view both transforms are skipped; nothing has to catch up later, as Evolve
    // works from absolute time.
    if (WaterSurface().vertices.empty())
        return;
    CTerrainTimer timer(GetTerrainTimers().prepareWater1);
    const SkyAndWaterState& s = State();
    const auto t = static_cast<float>(InterfaceTick() - s.clockOrigin);
    // 0.49 + 0.49 + 0.25 = 1.23, so the light vector has length 1 and its product with a unit
    // normal stays within 1 apart from rounding.
    const float norm = std::sqrt(1.23f);
    const float lx = 0.7f / norm;
    const float ly = 0.7f / norm;
    const float lz = 0.5f / norm;
    WaterWaveFieldA().Evolve(t * 0.06666667f, lx, ly, lz);
    // The fields run at different rates: 150 ticks after the origin the first is at time 10 and
    // this one at 35.
    WaterWaveFieldB().Evolve(t * 0.2f + 5.0f, lx, ly, lz);
    CopyWaveImage(s.waveTextures[0], WaterWaveFieldA());
    CopyWaveImage(s.waveTextures[1], WaterWaveFieldB());
}
