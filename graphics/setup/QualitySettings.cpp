/*
 * Moves the quality settings between the user's settings key and memory, and derives from them the
 * effect values that drawing code reads. ReadQualitySettings fills both the settings and the
 * effects and passes the particle quality on. StoreQualitySettings changes the settings and the
 * key but not the effects, which follow at the next read. ForEachValue ties names to fields for
 * both directions.
 */
#include "graphics/setup/QualitySettings.h"

#include "core/CSettingsKey.h"
#include "graphics/particles/ParticleQuality.h"

namespace
{

constexpr const char* QualityKey = "Graphics\\Direct3D";

struct Quality
{
    QualitySettings settings{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QualityEffects effects;
};

Quality& Q()
{
    static Quality quality;
    return quality;
}

// Each value with its name, in the settings' order.
template <class Visit>
void ForEachValue(QualitySettings& s, Visit visit)
{
    // Reading and storing share this list, so a value added here is both loaded and saved.
    visit("Antialiasing", s.antialiasing);
    visit("TextureQuality", s.textureQuality);
    visit("ObjectsQuality", s.objectsQuality);
    visit("ShadowsType", s.shadowsType);
    visit("ParticlesQuality", s.particlesQuality);
    visit("RainSnowEffects", s.rainSnowEffects);
    visit("WaterFoam", s.waterFoam);
    visit("Reflections", s.reflections);
    visit("TreeAnimation", s.treeAnimation);
    visit("CloudsShadows", s.cloudsShadows);
}

} // namespace

int32_t TextureReductionFor(int32_t textureQuality)
{
    // Quality 1 gives no reduction; any other value, 0 included, gives 1.
    return textureQuality == 1 ? 0 : 1;
}

void ReadQualitySettings()
{
    // Each value starts as its default, which the look-up writes to the user's key when both keys lack it.
    QualitySettings read = GetDefaultQualitySettings();
    {
        CSettingsKey key(CSettingsKey::Root(), QualityKey);
        ForEachValue(read, [&](const char* name, int32_t& value)
                     { value = static_cast<int32_t>(key.GetDword(name, static_cast<uint32_t>(value))); });
    }
    // The shared settings are replaced once all values are read, and the effects are then derived
    // from that same set.
    Quality& q = Q();
    q.settings = read;
    q.effects.textureReduction = TextureReductionFor(read.textureQuality);
    q.effects.shadowType = read.shadowsType;
    ParticlesSetQuality(read.particlesQuality);
    q.effects.rain = read.rainSnowEffects;
    q.effects.snow = read.rainSnowEffects;
    q.effects.waterFoam = read.waterFoam;
}

void StoreQualitySettings(const QualitySettings& settings)
{
    Quality& q = Q();
    const int32_t shadows = q.settings.shadowsType;
    q.settings = settings;
    // A positive value just means shadows on: the type in use is kept, or 2 is taken if they were
    // off. With type 1 in use, a request for 3 stays 1; a request for 0 turns shadows off.
    if (settings.shadowsType > 0)
        q.settings.shadowsType = shadows == 0 ? 2 : shadows;
    CSettingsKey key(CSettingsKey::Root(), QualityKey);
    // Saves the adjusted copy and not the argument, so the key gets the shadow type that was
    // actually kept.
    ForEachValue(q.settings, [&](const char* name, int32_t& value)
                 { key.SetDword(name, static_cast<uint32_t>(value)); });
}

QualitySettings GetQualitySettings()
{
    return Q().settings;
}

QualitySettings GetDefaultQualitySettings()
{
    return QualitySettings();
}

const QualityEffects& GetQualityEffects()
{
    return Q().effects;
}
