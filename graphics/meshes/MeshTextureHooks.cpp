/*
 * Answers questions about a texture's file through a table of functions that can be replaced at
 * run time. Empty entries are filled with the defaults below whenever a table is installed, so the
 * MeshTexture functions check their arguments but not the entries they call.
 */
#include "graphics/meshes/MeshTextureHooks.h"

#include "graphics/services/CTexture.h"

#include <cstring>

namespace
{

const char* NameOf(const CTexture* texture)
{
    return texture->m_name.c_str();
}

const char* PartAfterFolders(const CTexture* texture)
{
    const char* name = texture->m_name.c_str();
    // Only a backslash counts as a separator: "a\b.tga" gives "b.tga". The result points into the
    // texture's name and is not a copy.
    const char* slash = std::strrchr(name, '\\');
    return slash != nullptr ? slash + 1 : name;
}

int32_t CannotRepoint(CTexture*, const char*)
{
    // With this default, RepointMeshTexture finds no usable folder and answers 0.
    return 0;
}

MeshTextureHooks WithDefaults(const MeshTextureHooks& hooks)
{
    MeshTextureHooks result = hooks;
    if (result.fileName == nullptr)
        result.fileName = NameOf;
    if (result.shortName == nullptr)
        result.shortName = PartAfterFolders;
    if (result.setFile == nullptr)
        result.setFile = CannotRepoint;
    return result;
}

MeshTextureHooks& Installed()
{
    static MeshTextureHooks hooks = WithDefaults(MeshTextureHooks());
    return hooks;
}

} // namespace

const MeshTextureHooks& GetMeshTextureHooks()
{
    return Installed();
}

MeshTextureHooks SetMeshTextureHooks(const MeshTextureHooks& hooks)
{
    // Copied before the table is overwritten, so the caller can pass it back later to restore it.
    const MeshTextureHooks previous = Installed();
    Installed() = WithDefaults(hooks);
    return previous;
}

const char* MeshTextureFileName(const CTexture* texture)
{
    return texture != nullptr ? Installed().fileName(texture) : "";
}

const char* MeshTextureShortName(const CTexture* texture)
{
    return texture != nullptr ? Installed().shortName(texture) : "";
}

int32_t MeshTextureSetFile(CTexture* texture, const char* path)
{
    return texture != nullptr && path != nullptr ? Installed().setFile(texture, path) : 0;
}
