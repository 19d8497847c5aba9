#pragma once

// Start-up and release of the graphics resources and caches.
void TextureSystemInit();
void TexturePurge();
void EffectTexturesRelease();
void ReleaseCachedTextures();
void MeshReleasePreloaded();
