#pragma once

#include "graphics/resources/TexFileWriter.h"
#include "tools/meshtext/DemoMeshes.h"

#include <string>
#include <vector>

// The demo effects of the development data as "Dynamic" definitions, packed by the game's own loader and writer
// into .msh files of type word 1: a laser beam, a looping explosion from a 4 x 2 atlas, an electrical bolt, a
// track on the ground and a blood stain of four frames. Each is asked for as "Demo\<name>".
struct DemoEffect
{
    std::string name; // as the game asks for it, "Demo\Explosion"
    std::string text;
};
std::vector<DemoEffect> DemoEffects();

// The pictures the demo effects name, as texture files under "Textures\", and as what the texture writer takes.
std::vector<DemoTexture> DemoEffectTextures();
struct DemoEffectPicture
{
    std::string path; // "Textures\DemoLaser.tex"
    TexWriterFile file;
};
std::vector<DemoEffectPicture> DemoEffectPictures();
