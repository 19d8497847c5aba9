#pragma once

#include "platform/GfxDevice.h"

#include <array>
#include <cstdint>
#include <vector>

class CTexture;
class CWaveField;

// The water's resources besides the mesh: the two wave fields and their textures, the water clock, the sky cube the
// water reflects and the caustic texture.

// Side of a sky cube face and its mip levels (64 down to 1).
inline constexpr int32_t SkyFaceSize = 64;
inline constexpr int32_t SkyFaceLevels = 7;
// A face that has no picture.
inline constexpr uint32_t SkyMissingFace = 0xFF808080u;

// The cube's faces in the device's order +X, -X, +Y, -Y, +Z, -Z: the files that fill them ("sky_zneg" fills +Z).
extern const char* const SkyFaceFiles[6];

// The six faces of SkyFaceSize x SkyFaceSize words (red lowest, opaque), read from the sky pictures and
// box-filtered; a picture that cannot be read leaves its face mid-grey with a trace line naming the file.
std::array<std::vector<uint32_t>, 6> LoadSkyFaces();
// The next mip level of a square face: each texel the mean of a 2 x 2 block.
std::vector<uint32_t> HalveFace(const std::vector<uint32_t>& face, int32_t size);
// A picture scaled to size x size by averaging the texels each target texel covers.
std::vector<uint32_t> BoxFilter(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t size);

// Wave field A (64 x 64 over 80 units) and B (32 x 32 over 300 units), process-wide.
CWaveField& WaterWaveFieldA();
CWaveField& WaterWaveFieldB();
// The 64 x 64 (index 0) and 32 x 32 (index 1) wave textures; null before the first SkyAndWaterInit.
CTexture* WaterWaveTexture(int32_t index);
// The interface tick at which the spectra were built.
uint32_t WaterClockOrigin();
// The sky cube on the current device; 0 without one.
platform::GfxId SkyCubeTexture();
// The caustic texture, loaded on first use.
CTexture* WaterCausticTexture();

// Milliseconds as the spectra read them (their start state); tests fix it. Null: the program's tick count.
void SetWaterMillisecondsSource(uint32_t (*source)());
// A device reset takes the device's textures with it: the cube goes before it and is made again after it.
void ReleaseSkyCubeForReset();
void RestoreSkyCube();
// Releases the sky cube, the wave textures and the caustic texture.
void ReleaseSkyAndWater();
