#include "graphics/GraphicsResources.h"

#include "graphics/meshes/MeshEffectTextures.h"

void TextureSystemInit()
{
    LoadEffectTextures();
}

void TexturePurge() {}

void EffectTexturesRelease()
{
    ReleaseEffectTextures();
}

void ReleaseCachedTextures() {}
