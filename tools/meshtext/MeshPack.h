#pragma once

#include "graphics/services/CTextureService.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMesh;
class CStaticMesh;

// A mesh definition read by the game's own text loader, kept when it is of the kind asked for (CMesh::Kind...); null
// when it is of another kind or the loader refuses it (its trace line says why). Give it back with CMeshCache::Release.
CMesh* LoadMeshTextOfKind(const std::string& text, const char* name, int32_t number, uint32_t kind);
// The .msh file of a mesh through its own writer, the block growing by growStep bytes (0: the stream's default);
// empty when it cannot be written.
std::vector<uint8_t> SaveMeshBinary(CMesh& mesh, int32_t growStep = 0);

// Textures by name only, for tools that load meshes to write them again: every texture asked for is made with the
// name it was asked for, and no picture is read.
class NamedTextures : public CTextureService
{
public:
    CTexture* Load(const char* name, int32_t useDefault, const char* requestName, int32_t maxFrames) override;
};

// Gives a loaded mesh's reference back through the mesh cache.
struct PackedMeshReleaser
{
    void operator()(CStaticMesh* mesh) const;
};
using PackedMesh = std::unique_ptr<CStaticMesh, PackedMeshReleaser>;

// A static mesh definition read by the game's own loader and completed as the mesh factory completes it (centring
// or height, footprints); null when the loader refuses it (its trace line says why).
PackedMesh LoadAodText(const std::string& text, const char* name, int32_t number = -1);
// The .msh file of a static mesh, through the game's own writer; empty when it cannot be written.
std::vector<uint8_t> SaveMsh(CStaticMesh& mesh);

// The archive type word of static meshes in a .wd manifest.
inline constexpr uint32_t StaticMeshTypeWord = 0;

// Effect meshes ("Dynamic" definitions): read by the game's own loader, written by its own writer.
class CMeshEffect;
inline constexpr uint32_t EffectMeshTypeWord = 1;
// True when the definition's first line is "Dynamic" (blanks before it and a CR after it allowed).
bool IsEffectDefinition(const std::string& text);
// The effect of a definition, or null when the loader refuses it; give it back with CMeshCache::Release.
CMeshEffect* LoadEffectText(const std::string& text, const char* name);
// The .msh file of an effect; empty when it cannot be written.
std::vector<uint8_t> SaveEffectMsh(CMeshEffect& effect);
