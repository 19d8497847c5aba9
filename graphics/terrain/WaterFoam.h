#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CTexture;
class CW;

// The water's tunable values (developer console): the strength of the caustics, of the shore foam, how often the
// foam is blurred and whether the foam texture is shown in a corner of the screen.
struct WaterSettingsState
{
    float causticsStrength = 0.1f;
    int32_t foamStrength = 400;
    int32_t foamBlur = 2;
    int32_t foamDebug = 0;
};

WaterSettingsState& WaterSettings();
void RegisterWaterConsoleEntries();
// Whether the foam texture and the foam pass are made ("WaterFoam" of the graphics settings).
bool WaterFoamOn();

// A foam grid of floats, `rowLength` texels a row; setting a texel makes it 1.
struct FoamGrid
{
    int32_t rowLength = 0;
    std::vector<float> texels;
    void Set(int32_t x, int32_t y) { texels[static_cast<size_t>(y * rowLength + x)] = 1.0f; }
    float At(int32_t x, int32_t y) const { return texels[static_cast<size_t>(y * rowLength + x)]; }
};

// Sets the texels of a line by halving it: its midpoint (halves to even), then each half while it is longer than
// one diagonal step, else its end.
void DrawFoamLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FoamGrid& grid);
// The shore lines of cell (x, y) from the height differences of its corners (ground minus water; negative is under
// water): a = (x, y), b = (x + 1, y), c = (x, y + 1), d = (x + 1, y + 1). The cell covers texels 4x .. 4x + 3.
void MarkShoreCell(int32_t x, int32_t y, float a, float b, float c, float d, FoamGrid& grid);

// The foam texture of the drawn world (null while the foam is off or nothing was built).
CTexture* WaterFoamTexture();
void ReleaseWaterFoamTexture();

// Rebuilds the foam texture and the wave records of the drawn world; without one the foam texture goes and the
// records stay. Off the device's thread the texture's new pixels reach it at the next frame start.
void WaterRebuildTexture();
// The same for a given world.
void WaterRebuildTextureFor(const CW* world);
