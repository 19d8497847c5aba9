#include "graphics/GraphicsResources.h"

void TextureSystemInit() {}

void TexturePurge() {}

void EffectTexturesRelease() {}

void ReleaseCachedTextures() {}

void MeshReleasePreloaded() {}
