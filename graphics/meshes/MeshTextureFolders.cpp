/*
 * Finds the files of mesh textures by trying a name in several folders, which are kept in one
 * state shared by the whole program. The setters only store their value and touch no texture.
 * MeshTextureFolder and MainMeshTextureFolder choose the plain or bump variant at each call, and
 * both ResolveMeshTexture and RepointMeshTexture try these two before the plain folders.
 */
#include "graphics/meshes/MeshTextureFolders.h"

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/StringTable.h"
#include "graphics/meshes/MeshTextureHooks.h"
#include "graphics/services/CTextureService.h"

namespace
{

constexpr int32_t StrTextures = 4096;
constexpr int32_t MaxTextureFrames = 1024;

struct Folders
{
    CStr level;
    CStr bumpLevel;
    CStr main;
    CStr bumpMain;
    bool bump = false;

    Folders() { Reset(); }
    void Reset()
    {
        level.Empty();
        bumpLevel.Empty();
        main = GetResourceString(StrTextures);
        bumpMain.Empty();
        bump = false;
    }
};

Folders& State()
{
    // Built on first use, so the resource string for the main folder is not fetched before
    // something asks for the state.
    static Folders folders;
    return folders;
}

// The folder joined to the name, or empty when there is no folder.
CStr InFolder(const CStr& folder, const char* name)
{
    CStr path;
    if (!folder.IsEmpty())
        FormatPathText(path, folder, name);
    return path;
}

bool Exists(const CStr& path)
{
    // A file time of 0 is taken to mean that there is no such file.
    return !path.IsEmpty() && CSWDFileSystem::Instance().GetFileTime(path) != 0;
}

// A texture of a file that exists, without the default texture; null otherwise.
CTexture* LoadExisting(const CStr& path, const char* name)
{
    return Exists(path) ? TextureLoad(path, 0, name, MaxTextureFrames) : nullptr;
}

} // namespace

const CStr& MeshTextureFolder()
{
    return State().bump ? State().bumpLevel : State().level;
}

const CStr& MainMeshTextureFolder()
{
    return State().bump ? State().bumpMain : State().main;
}

void SetMeshTextureFolder(const char* folder)
{
    State().level = folder;
}

void SetBumpMeshTextureFolder(const char* folder)
{
    State().bumpLevel = folder;
}

void SetMainMeshTextureFolder(const char* folder)
{
    State().main = folder;
}

void SetBumpMainMeshTextureFolder(const char* folder)
{
    State().bumpMain = folder;
}

void SetMeshBumpMapping(bool on)
{
    State().bump = on;
}

bool IsMeshBumpMapping()
{
    return State().bump;
}

void ResetMeshTextureFolders()
{
    State().Reset();
}

CTexture* ResolveMeshTexture(const char* name)
{
    const Folders& folders = State();
    CTexture* texture = LoadExisting(InFolder(MeshTextureFolder(), name), name);
    if (texture == nullptr)
        texture = LoadExisting(InFolder(MainMeshTextureFolder(), name), name);
    // With bump mapping on, this is the first look into the plain level folder; with it off, it
    // repeats the first lookup.
    if (texture == nullptr)
        texture = LoadExisting(InFolder(folders.level, name), name);
    if (texture == nullptr)
    {
        CStr path;
        FormatPathText(path, folders.main, name);
        // No existence test comes before this last attempt, because the 1 lets TextureLoad fall
        // back to the default texture.
        texture = TextureLoad(path, 1, name, MaxTextureFrames);
    }
    return texture;
}

int32_t RepointMeshTexture(CTexture* texture)
{
    if (texture == nullptr)
        return 0;
    const Folders& folders = State();
    // A copy is kept because the short name can point into the texture's own name, which setting a
    // new file may change during the loop.
    const CStr name = MeshTextureShortName(texture);
    for (const CStr* folder : {&MeshTextureFolder(), &MainMeshTextureFolder(), &folders.level, &folders.main})
    {
        // An unset folder gives an empty path and is passed over.
        const CStr path = InFolder(*folder, name);
        if (!path.IsEmpty() && MeshTextureSetFile(texture, path) != 0)
            return 1;
    }
    return 0;
}
