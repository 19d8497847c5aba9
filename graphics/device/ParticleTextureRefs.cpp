#include "graphics/device/ParticleStorage.h"

// Textures are not shared objects yet: a batch keys on the texture's address and holds nothing.
void ParticleTextureHold(CTexture* /*texture*/) {}

void ParticleTextureDrop(CTexture* /*texture*/) {}
