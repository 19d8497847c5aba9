#pragma once

#include <cstdint>

class CTexture;

// The textures the frame renderer draws lights, snow and side colours with, loaded once at start-up.
enum class EffectTexture : int32_t
{
    HeadLight,
    HeadLightAlpha,
    Light,
    Light2,
    Snow,
};
inline constexpr int32_t SideColorTextureCount = 16;

// Sets the main mesh texture folder to "Textures", loads the five effect textures and the sixteen side-colour
// textures (releasing any held before) and marks every frame of the head-light alpha texture as blended. Answers 1
// when the five effect textures loaded; the side colours do not count.
int32_t LoadEffectTextures();
// Releases all twenty-one.
void ReleaseEffectTextures();
// Null while not loaded.
CTexture* GetEffectTexture(EffectTexture which);
CTexture* GetSideColorTexture(int32_t index);
