/*
 * Loads a level's look: its terrain textures first, then the text file beside them, which is read
 * twice into one shared environment object. The first reading runs over fresh defaults, then the
 * colour tables and flares are emptied and filled again by the second. Mesh textures are resolved
 * at the end.
 */
#include "graphics/frame/LevelEnvironment.h"

#include "core/CSWDFile.h"
#include "core/TraceLog.h"
#include "graphics/frame/CEnvironmentReader.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshTextureFolders.h"
#include "graphics/terrain/TerrainPasses.h"

#include <cstring>

namespace
{

std::unique_ptr<CStream> OpenFile(const char* name)
{
    auto file = std::make_unique<CSWDFile>();
    if (file->open(name, CStream::ModeRead) == 0)
        return nullptr;
    return file;
}

template <int32_t N>
void Empty(EnvTable<N>& table)
{
    table.rows.SetSize(0, -1, 0);
}

} // namespace

CLevelEnvironment& CLevelEnvironment::Instance()
{
    static CLevelEnvironment environment;
    return environment;
}

// "Land1.tex" keeps "Land1." and becomes "Land1.col". A null name, or one of three characters or
// fewer, gives just "col".
CStr CLevelEnvironment::FileNameFor(const char* terrainTexture)
{
    const int32_t length = terrainTexture != nullptr ? static_cast<int32_t>(std::strlen(terrainTexture)) : 0;
    CStr name(terrainTexture, length > 3 ? length - 3 : 0);
    name += "col";
    return name;
}

// Assigns a fresh object, so a member added later is reset too, as long as it has an initialiser.
void CLevelEnvironment::Clear()
{
    *this = CLevelEnvironment();
}

int32_t CLevelEnvironment::LoadEnvironment(const char* terrainTexture)
{
    return LoadEnvironmentWith(terrainTexture, &OpenFile);
}

int32_t CLevelEnvironment::LoadEnvironmentWith(const char* terrainTexture, const EnvironmentOpener& open)
{
    // On failure the function returns before changing any member, so the previous environment's
    // values stay.
    if (LoadTerrainTextures(terrainTexture) == 0)
        return 0;
    terrainTexture = terrainTexture != nullptr ? terrainTexture : "";
    this->terrainTexture = terrainTexture;
    const CStr fileName = FileNameFor(terrainTexture);

    // Set before the file is read, because a setting the file leaves out must not survive from the
    // level before.
    blackFog = 0;
    sunLightAngle = 35;
    GetLightState().SetFogColor(0.0f, 0.0f, 0.0f);
    flares.clear();
    flares.shrink_to_fit();
    SetMeshTextureFolder("");

    bool ended = false;
    if (std::unique_ptr<CStream> file = open(fileName.c_str()))
        ended = !CEnvironmentReader(*file, *this).ReadFirst();

    // The second reading counts for the colour tables and the flares.
    Empty(ambients);
    Empty(diffuses);
    Empty(rainDropColors);
    Empty(rainDropEndColors);
    Empty(snowflakeColors);
    Empty(snowflakeEndColors);
    Empty(fogColors);
    Empty(fogParameters);
    Empty(waterFogColors);
    Empty(waterFogParameters);
    Empty(specularBrightness);
    Empty(waterLandLine);
    flares.clear();
    flares.shrink_to_fit();
    // Opened anew, so this reading starts at the top again. The call stands left of the ||, since
    // with ended first a cut-off first reading would skip the second one.
    if (std::unique_ptr<CStream> file = open(fileName.c_str()))
        ended = !CEnvironmentReader(*file, *this).ReadColors() || ended;
    if (ended)
        TraceLog("Level environment %s ends before its closing \"}\"\n", fileName.c_str());

    // Runs after the mesh texture folder was reset and both readings are over, so the lookup does
    // not use the previous level's folder.
    MeshResolveAllTextures();
    return 1;
}
