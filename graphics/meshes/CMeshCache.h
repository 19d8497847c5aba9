#pragma once

#include <cstdint>
#include <vector>

class CMesh;
class CMeshInfo;

// The meshes in use, shared by name: a hash table of 17 buckets keyed by name without regard to case (the name
// followed by the number when one is given). The cache holds no reference of its own; a mesh leaves it when its last
// reference goes. While the preload switch is on, every mesh the factory loads is also held by the preloaded list
// until MeshReleasePreloaded. The game logic reaches it through the mesh service (MeshGet and MeshRelease answer
// its records); graphics code gets the meshes themselves here.
class CMeshCache
{
public:
    // The mesh of that name (and number, when not negative) with one more reference, loaded on first use; null when
    // it cannot be loaded.
    static CMesh* Get(const char* name, int32_t number);
    // Drops one reference; at 0 the mesh leaves the cache and is deleted. Answers the references left.
    static int32_t Release(CMesh* mesh);
    // Enters a mesh made elsewhere under its name (the cache then owns it like a loaded one); false when the name is
    // taken.
    static bool Add(CMesh* mesh);
    // The mesh cached under a key, without a reference; null when none is.
    static CMesh* Find(const char* key);
    // The mesh that draws a plain record of the game logic (one of the mesh registry's, which has no geometry): the
    // mesh of the record's name, loaded on first use and then held by the preloaded list (whatever the switch) until
    // MeshReleasePreloaded; null, asked once until then, when it cannot be loaded. No reference for the caller.
    static CMesh* GetDrawnFor(const CMeshInfo& record);
    static int32_t GetCount();

    // Appends a mesh to the preloaded list with one more reference while the preload switch is on.
    static void Preload(CMesh* mesh);
    static int32_t GetPreloadedCount();
    // The preload switch (on at start).
    static int32_t GetPreload();
    static void SetPreload(int32_t on);
};

// The cached meshes without references, so that a walk may reload or release them while it runs.
std::vector<CMesh*> CachedMeshes();
// Releases every mesh of the preloaded list and empties it (game-state changes and shut-down).
void MeshReleasePreloaded();
// Walks of every cached mesh: textures re-pointed after the level environment changed the folders; reload of every
// mesh but emitters; device buffers released at graphics shut-down; static meshes reloaded at graphics start-up.
void MeshResolveAllTextures();
void MeshReloadAll();
void MeshReleaseDeviceAll();
void MeshRestoreAll();

// The console entries of the meshes: the preload switch and the reload command.
void RegisterMeshConsoleEntries();
