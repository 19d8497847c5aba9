#pragma once

#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "graphics/frame/CLensFlare.h"
#include "graphics/frame/EnvTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CStream;

// Opens a file of the level for reading; null when it cannot be opened.
using EnvironmentOpener = std::function<std::unique_ptr<CStream>(const char* name)>;

// The level environment: how the level looks over one day. Read from the text file next to the level's terrain
// texture (its name with "col" in place of the last three characters) when the terrain is loaded; the time of day
// evaluates the tables of every view.
class CLevelEnvironment
{
public:
    // The most rows a table keeps.
    static constexpr int32_t MaxRows = 1024;

    static CLevelEnvironment& Instance();

    // Loads the level's terrain textures and its environment file; 0 only when the terrain textures fail. A missing
    // or damaged file leaves the defaults and whatever the readers took before the damage.
    int32_t LoadEnvironment(const char* terrainTexture);
    // The same with files opened by the opener (tests and the fuzz target read from memory).
    int32_t LoadEnvironmentWith(const char* terrainTexture, const EnvironmentOpener& open);
    // The environment file's name for a terrain texture name.
    static CStr FileNameFor(const char* terrainTexture);
    // Back to the start-up state: every table empty, no flares, the defaults of the settings.
    void Clear();

    // Time of day 0..255 in column 0 of every row.
    EnvTable<4> ambients;          // red, green, blue of the ambient light (0..1)
    EnvTable<6> diffuses;          // sun azimuth, sun elevation (1/255 of 6.28 radians), red, green, blue of the sun
    EnvTable<6> tunellDiffuses;    // the same layout; kept, not drawn
    EnvTable<4> infantryColors;    // kept, not drawn
    EnvTable<4> fogColors;         // red, green, blue of the fog (0..1)
    EnvTable<4> waterFogColors;    // kept, not drawn
    EnvTable<4> skyColors;         // the sky tint that colours the water
    EnvTable<2> skyTexture;        // kept, not drawn
    EnvTable<4> shadowColors;      // kept, not drawn
    EnvTable<4> unitsShadowColors; // kept, not drawn
    EnvTable<4> treeColors;        // kept, not drawn
    EnvTable<5> rainDropColors;    // red, green, blue, alpha (0..1) of a rain drop as it starts
    EnvTable<5> rainDropEndColors; // ... and as it ends
    EnvTable<4> specularBrightness;
    EnvTable<5> snowflakeColors;
    EnvTable<5> snowflakeEndColors;
    EnvTable<4> fogParameters; // scale, exponent and offset of the fog curve
    EnvTable<4> waterFogParameters;
    EnvTable<4> waterLandLine;

    std::vector<CRefCountedPtr<CLensFlare>> flares;
    // 1 when the level's fog type is "black".
    int32_t blackFog = 0;
    // A console value; no pass reads it.
    int32_t sunLightAngle = 35;
    // The terrain texture name the environment was loaded for.
    CStr terrainTexture;
};

inline CLevelEnvironment& GetLevelEnvironment()
{
    return CLevelEnvironment::Instance();
}
