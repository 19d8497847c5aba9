#include "graphics/GraphicsResources.h"

#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "graphics/meshes/MeshEffectTextures.h"
#include "graphics/resources/CTextureManager.h"

void TextureSystemInit()
{
    // Every texture that cannot be read stands in as the default one: say early when it is missing too.
    if (CSWDFileSystem::Instance().GetFileTime(CTextureManager::DefaultName) == 0)
        TraceLog("Texture %s not found: missing textures will not be drawn\n", CTextureManager::DefaultName);
    LoadEffectTextures();
}

void TexturePurge()
{
    if (CTextureManager* manager = CTextureManager::Current())
        manager->Purge();
}

void EffectTexturesRelease()
{
    ReleaseEffectTextures();
}

// The interface's held pictures that nothing else uses go with the caches.
void ReleaseCachedTextures()
{
    TexturePurge();
}
