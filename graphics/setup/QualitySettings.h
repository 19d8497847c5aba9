#pragma once

#include <cstdint>

// The ten quality settings under "Graphics\Direct3D", in their fixed order.
struct QualitySettings
{
    int32_t antialiasing = 0;
    int32_t textureQuality = 1;
    int32_t objectsQuality = 2;
    int32_t shadowsType = 2;
    int32_t particlesQuality = 2;
    int32_t rainSnowEffects = 1;
    int32_t waterFoam = 1;
    int32_t reflections = 1;
    int32_t treeAnimation = 1;
    int32_t cloudsShadows = 1;
    bool operator==(const QualitySettings&) const = default;
};

// What the set-up applies of them.
struct QualityEffects
{
    // Textures are created and loaded this many levels smaller.
    int32_t textureReduction = 0;
    int32_t shadowType = 0;
    int32_t rain = 0;
    int32_t snow = 0;
    int32_t waterFoam = 0;
};

// Reads the ten values (writing each missing default to the user's key) and applies them.
void ReadQualitySettings();
// Keeps the values and writes all ten to the user's key. ShadowsType: a value of 0 or less is taken as it is; a
// positive value turns shadows on (2) only when they were off.
void StoreQualitySettings(const QualitySettings& settings);
QualitySettings GetQualitySettings();
QualitySettings GetDefaultQualitySettings();
const QualityEffects& GetQualityEffects();
// The texture size reduction for a TextureQuality value: 0 for 1, else 1.
int32_t TextureReductionFor(int32_t textureQuality);
