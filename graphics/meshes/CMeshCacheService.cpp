/*
 * Answers mesh records from two stores, the mesh cache and the mesh registry. Get chooses the
 * store by name and files, and Release and AddRef later tell from the record's dynamic type which
 * store counts its references.
 */
#include "graphics/meshes/CMeshCacheService.h"

#include "core/CSWDFileSystem.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/services/CMeshRegistry.h"

namespace
{

constexpr char PlaceholderPrefix[] = "dev\\";

bool IsPlaceholderName(const char* name)
{
    for (const char* prefix = PlaceholderPrefix; *prefix != '\0'; ++prefix, ++name)
    {
        // Only ASCII capitals are folded, so "DEV\crate" matches too. A name shorter than the
        // prefix fails at its terminating zero, before anything behind it is read.
        const char c = *name >= 'A' && *name <= 'Z' ? static_cast<char>(*name - 'A' + 'a') : *name;
        if (c != *prefix)
            return false;
    }
    return true;
}

// Whether any of the four mesh files of a name is in the data.
bool HasMeshFile(const char* name)
{
    CStr paths[MeshFileCount];
    MeshFilePaths(name, paths);
    for (const CStr& path : paths)
    {
        if (CSWDFileSystem::Instance().GetFileTime(path) != 0)
            return true;
    }
    return false;
}

} // namespace

CMeshInfo* CMeshCacheService::Get(const char* name, int32_t number)
{
    if (name == nullptr)
        return nullptr;
    if (IsPlaceholderName(name) && !HasMeshFile(name))
    {
        // When the registry has no record, the name goes on to the cache like any other.
        if (CMeshInfo* placeholder = CMeshRegistry::Instance().Get(name, number))
            return placeholder;
    }
    CMesh* mesh = CMeshCache::Get(name, number);
    return mesh != nullptr ? &mesh->GetInfo() : nullptr;
}

int32_t CMeshCacheService::Release(CMeshInfo* mesh)
{
    // A null record fails the cast as well and is passed on to the registry.
    if (auto* info = dynamic_cast<CMesh::CInfo*>(mesh))
        return CMeshCache::Release(info->GetMesh());
    return CMeshRegistry::Instance().Release(mesh);
}

int32_t CMeshCacheService::AddRef(CMeshInfo* mesh)
{
    if (auto* info = dynamic_cast<CMesh::CInfo*>(mesh))
        return ++info->GetMesh()->m_nRefCount;
    return CMeshRegistry::Instance().AddRef(mesh);
}
