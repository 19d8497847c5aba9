#pragma once

#include "core/TService.h"

#include <cstdint>

class CMeshInfo;

// What the game logic asks of the mesh cache. The graphics subsystem installs its cache; this interface's own bodies
// answer from the mesh registry (CMeshRegistry), which holds the placeholder meshes of the development data and
// what tests register.
class CMeshService
{
public:
    virtual ~CMeshService() = default;
    // The mesh of that name (and number, when not negative) with one more reference; null when there is none.
    virtual CMeshInfo* Get(const char* name, int32_t number);
    // Drops one reference; answers the references left.
    virtual int32_t Release(CMeshInfo* mesh);
    // One more reference to a mesh this service handed out that is still held, as Get of its name would give;
    // answers the references it has now, or 0 when this service does not count that way (ask Get again instead).
    virtual int32_t AddRef(CMeshInfo* mesh);
    // Releases the meshes kept loaded since the last game-state change.
    virtual void ReleasePreloaded();
    // Loads the mesh of an RPG character type with its textures in every colour in use, and keeps it cached.
    virtual void PreloadCharacterMesh(int32_t typeId) { (void)typeId; }
    // Reloads a mesh from its files; 1 when it was reloaded (the registry's meshes have no files: 0).
    virtual int32_t Reload(CMeshInfo* mesh);
};

inline CMeshService& MeshService()
{
    return TService<CMeshService>::Get();
}

inline CMeshInfo* MeshGet(const char* name, int32_t number)
{
    return MeshService().Get(name, number);
}
inline int32_t MeshRelease(CMeshInfo* mesh)
{
    return MeshService().Release(mesh);
}
