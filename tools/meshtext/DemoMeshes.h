#pragma once

#include "tools/meshtext/AodModel.h"

#include <cstdint>
#include <string>
#include <vector>

// The demo models of the development data, as definitions: the default mesh "XXDEFAULT", a building of 2 x 2 cells
// with boxes, slots and a lamp, a tank whose turret spins and whose barrel rises, a foot soldier with a walking
// animation, a tree of patch faces, and drawable stand-ins for the "Dev\" meshes the development objects name (with
// the footprints, heights and slots the game logic has always read for them, and no animation).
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
