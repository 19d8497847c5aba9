#pragma once

#include "tools/meshtext/DemoEffects.h"

#include <cstdint>
#include <string>
#include <vector>

class CParticlesEmiter;
class CStream;

// Emitter definition texts made in code, whose curve blocks hold exactly the samples they declare: "fire" (a
// sphere of rising flame faces from a 4 x 4 atlas, endless), "sparks" (a point throwing gravity sparks, three
// counted runs), "ribbon" (a trail behind a point circling and bobbing, endless) and "scorch" (ground marks that
// spread and fade, endless). Empty for an unknown kind.
std::string MakeEmiterText(const std::string& kind);
// The kinds MakeEmiterText knows.
std::vector<std::string> EmiterKinds();
// The particle pictures the demo emitters name, as texture files under "Textures\": "ParticleSoft.tex" (a soft
// round sprite) and "FlameAtlas.tex" (a 4 x 4 atlas of flame frames).
std::vector<DemoEffectPicture> EmiterPictures();

// The archive type word of emitter meshes in a .wd manifest.
inline constexpr uint32_t EmiterMeshTypeWord = 2;

// An emitter definition text read by the game's own reader (textures and particle meshes resolved through the
// services installed); null when the reader refuses it (its trace line says why). Released through the mesh cache.
CParticlesEmiter* LoadEmiterText(const std::string& text, const char* name);
// The .msh file of an emitter mesh through the game's own writer (which compacts it first); empty on failure.
std::vector<uint8_t> SaveEmiterMsh(CParticlesEmiter& mesh);
// Whether a definition text's first line makes it an emitter text.
bool IsEmiterText(const std::string& text);
