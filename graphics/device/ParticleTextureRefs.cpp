/*
 * Forwards the particle records' texture references to GraphTextureHold and GraphTextureDrop.
 */
#include "graphics/device/ParticleStorage.h"
#include "graphics/device/TextureState.h"

void ParticleTextureHold(CTexture* texture)
{
    GraphTextureHold(texture);
}

void ParticleTextureDrop(CTexture* texture)
{
    GraphTextureDrop(texture);
}
