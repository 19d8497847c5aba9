#pragma once

#include "tools/meshtext/AodModel.h"

#include <cstdint>
#include <string>
#include <vector>

// The demo models of the development data, as definitions: the default mesh "XXDEFAULT", a building of 2 x 2 cells
// with boxes, slots and a lamp, a tank whose turret spins and whose barrel rises, a foot soldier with a walking
// animation, a tree of patch faces, and drawable stand-ins for the "Dev\" meshes the development objects name (with
// the footprints, heights and slots the game logic has always read for them, and no animation), and the small marks
// the frame shows over objects.
struct DemoMesh
{
    std::string name; // as the game asks for it, "Demo\Tank"
    AodModel model;
};
std::vector<DemoMesh> DemoMeshes();

// The pictures the demo models name, as texture files (.tex, with their mip chains) under "Textures\".
struct DemoTexture
{
    std::string path; // "Textures\DemoWood.tex"
    std::vector<uint8_t> bytes;
};
std::vector<DemoTexture> DemoTextures();

// The sixteen side colours of the development data (0..255 each): the cloth of the units of each side, and the
// plain side-colour pictures. Colour 0 is the cloth's blue of old.
struct SideColour
{
    int32_t r;
    int32_t g;
    int32_t b;
};
inline constexpr SideColour SideColours[16] = {
    {60, 70, 150},  {160, 40, 40},   {50, 130, 50}, {180, 160, 40},  {120, 50, 150}, {190, 110, 30},
    {40, 150, 160}, {200, 200, 200}, {40, 40, 40},  {200, 120, 150}, {110, 75, 40},  {30, 100, 90},
    {140, 180, 50}, {30, 40, 100},   {110, 30, 50}, {120, 120, 120},
};

// A small integer hash for the demo pictures' grain, the same on every run.
uint32_t Grain(int32_t x, int32_t y, uint32_t seed);
// An opaque colour word of the texture writer (red lowest), each channel clamped to 0..255.
uint32_t Rgb(int32_t r, int32_t g, int32_t b);
