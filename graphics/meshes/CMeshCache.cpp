/*
 * Shares loaded meshes by key and deletes each one when its last reference is released. Look-ups,
 * loads, preload holds and the bulk walks all work on one function-local cache. Get hands out a
 * reference that the caller gives back with Release, while Find and the walks take none. Each
 * entry of the preloaded list stands for one reference, which MeshReleasePreloaded gives back.
 */
#include "graphics/meshes/CMeshCache.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/NameMaps.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/MeshFactory.h"

#include <vector>

namespace
{

struct MeshCache
{
    CNameMap<CMesh*> meshes;
    std::vector<CMesh*> preloaded;
    int32_t preload = 1;
    // The names of plain records for which no mesh could be loaded, so that drawing asks only once.
    CNameMap<bool> missingDrawn;
};

MeshCache& Cache()
{
    // Constructed on the first call, so code that runs during static initialisation already finds
    // a usable table.
    static MeshCache cache;
    return cache;
}

void ReloadAllCommand()
{
    MeshReloadAll();
}

} // namespace

std::vector<CMesh*> CachedMeshes()
{
    std::vector<CMesh*> meshes;
    Cache().meshes.ForEach([&meshes](const CStr&, CMesh* mesh) { meshes.push_back(mesh); });
    return meshes;
}

CMesh* CMeshCache::Get(const char* name, int32_t number)
{
    if (name == nullptr)
        return nullptr;
    // A negative number leaves the name alone as the key; "crate" with 3 gives "crate3", and 0 is
    // still appended, giving "crate0".
    const CStr key = number < 0 ? CStr(name) : StrFormat("%s%d", name, number);
    MeshCache& cache = Cache();
    if (CMesh** found = cache.meshes.Find(key))
    {
        ++(*found)->m_nRefCount;
        return *found;
    }
    CMesh* mesh = MeshLoad(name, number, nullptr);
    if (mesh == nullptr)
        return nullptr;
    // A composite name over a mesh that is no static mesh answers that cached mesh itself, which keeps its own key.
    if (CMesh** cached = cache.meshes.Find(mesh->m_strName); cached != nullptr && *cached == mesh)
        return mesh;
    // Release finds the table entry through m_strName, so the mesh must carry the exact key it is
    // stored under.
    mesh->m_strName = key;
    mesh->UpdateInfo();
    cache.meshes.SetAt(key, mesh);
    return mesh;
}

int32_t CMeshCache::Release(CMesh* mesh)
{
    if (mesh == nullptr)
        return 0;
    // The count drops before the test: from 2 it answers 1 and keeps the mesh, from 1 it goes on
    // to remove and delete it.
    if (--mesh->m_nRefCount > 0)
        return mesh->m_nRefCount;
    MeshCache& cache = Cache();
    // A mesh that was never entered can share its name with a cached one, so the entry goes only
    // when it points to this very mesh.
    if (CMesh** cached = cache.meshes.Find(mesh->m_strName); cached != nullptr && *cached == mesh)
        cache.meshes.RemoveKey(mesh->m_strName);
    delete mesh;
    return 0;
}

CMesh* CMeshCache::GetDrawnFor(const CMeshInfo& record)
{
    const char* name = record.m_name.c_str();
    // A mesh that is already cached is answered without joining the preloaded list, so it lasts
    // only as long as its present holders keep it.
    if (CMesh* mesh = Find(name))
        return mesh;
    MeshCache& cache = Cache();
    if (cache.missingDrawn.Find(name) != nullptr)
        return nullptr;
    CMesh* mesh = Get(name, -1);
    if (mesh == nullptr)
    {
        cache.missingDrawn.SetAt(name, true);
        return nullptr;
    }
    // The reference taken here is the preloaded list's.
    cache.preloaded.push_back(mesh);
    return mesh;
}

void MeshReleasePreloaded()
{
    // Names that failed to load are forgotten here, so GetDrawnFor tries them again afterwards.
    Cache().missingDrawn.RemoveAll();
    std::vector<CMesh*> preloaded;
    // Swapping first leaves the shared list empty while the releases run. A mesh listed twice
    // gives back two references, one for each entry.
    preloaded.swap(Cache().preloaded);
    for (CMesh* mesh : preloaded)
        CMeshCache::Release(mesh);
}

void CMeshCache::Preload(CMesh* mesh)
{
    if (mesh == nullptr || Cache().preload == 0)
        return;
    ++mesh->m_nRefCount;
    Cache().preloaded.push_back(mesh);
}

bool CMeshCache::Add(CMesh* mesh)
{
    // The count is left as it is, so the mesh goes once the references it arrived with, and those
    // added later, are released.
    if (mesh == nullptr || Cache().meshes.Find(mesh->m_strName) != nullptr)
        return false;
    mesh->UpdateInfo();
    Cache().meshes.SetAt(mesh->m_strName, mesh);
    return true;
}

CMesh* CMeshCache::Find(const char* key)
{
    CMesh** found = Cache().meshes.Find(key);
    return found != nullptr ? *found : nullptr;
}

int32_t CMeshCache::GetCount()
{
    return Cache().meshes.GetCount();
}

int32_t CMeshCache::GetPreloadedCount()
{
    return static_cast<int32_t>(Cache().preloaded.size());
}

int32_t CMeshCache::GetPreload()
{
    return Cache().preload;
}

void CMeshCache::SetPreload(int32_t on)
{
    Cache().preload = on;
}

void MeshResolveAllTextures()
{
    for (CMesh* mesh : CachedMeshes())
        mesh->ResolveTextures();
}

void MeshReloadAll()
{
    for (CMesh* mesh : CachedMeshes())
    {
        if (mesh->GetKind() != CMesh::KindEmitter)
            mesh->Reload();
    }
}

void MeshReleaseDeviceAll()
{
    for (CMesh* mesh : CachedMeshes())
    {
        if (mesh->GetKind() == CMesh::KindStatic)
            mesh->ReleaseDeviceBuffers();
    }
}

void MeshRestoreAll()
{
    for (CMesh* mesh : CachedMeshes())
    {
        if (mesh->GetKind() == CMesh::KindStatic)
            mesh->Reload();
    }
}

void RegisterMeshConsoleEntries()
{
    CConsoleVar preload;
    // The variable is given the address of the cache's own field, which stays valid because the
    // cache is static.
    preload.InitInt(ConsoleNames::MeshPreload, &Cache().preload)
        .SetRange(0, 1)
        .SetDefault(1)
        .SetHelp("Every mesh loaded stays until the game state changes.");
    RegisterConsoleVar(preload);

    CConsoleVar reload;
    reload.InitCommand(ConsoleNames::MeshReloadAll, ReloadAllCommand).SetHelp("Reloads every mesh from its files.");
    RegisterConsoleVar(reload);
}
