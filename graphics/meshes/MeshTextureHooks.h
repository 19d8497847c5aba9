#pragma once

#include <cstdint>

class CTexture;

// What the meshes need of a texture beyond the texture service: the file it was loaded from (saved meshes keep the
// part after the last backslash), the name it was asked for, and re-pointing it at another file when the level's
// texture folders change. The texture manager installs its answers; until then the texture's name serves as both
// names and textures cannot be re-pointed.
struct MeshTextureHooks
{
    const char* (*fileName)(const CTexture* texture) = nullptr;
    const char* (*shortName)(const CTexture* texture) = nullptr;
    // 1 when the texture now shows the file's image, 0 when the file cannot be used (the texture is unchanged).
    int32_t (*setFile)(CTexture* texture, const char* path) = nullptr;
};

// The installed record with every empty hook replaced by its default.
const MeshTextureHooks& GetMeshTextureHooks();
// Installs hooks and answers the ones they replace.
MeshTextureHooks SetMeshTextureHooks(const MeshTextureHooks& hooks);

// Empty for null.
const char* MeshTextureFileName(const CTexture* texture);
const char* MeshTextureShortName(const CTexture* texture);
int32_t MeshTextureSetFile(CTexture* texture, const char* path);
