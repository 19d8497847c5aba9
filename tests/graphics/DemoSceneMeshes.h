#pragma once

#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CTextureService.h"
#include "tools/meshtext/DemoMeshes.h"
#include "tools/meshtext/MeshPack.h"

#include <map>
#include <string>

namespace testsupport
{

// A demo model loaded as the game loads its definition, drawn without its pictures: no archive needed.
inline PackedMesh LoadDemoMesh(const char* name)
{
    NamedTextures named;
    CTextureService* previous = TService<CTextureService>::Install(&named);
    PackedMesh mesh;
    for (const DemoMesh& demo : DemoMeshes())
    {
        if (demo.name == name)
            mesh = LoadAodText(WriteAod(demo.model), name);
    }
    if (mesh != nullptr)
    {
        for (CMeshObject* o = &mesh->m_root; o != nullptr; o = o->m_pNext)
            HoldMeshTexture(o->m_pTexture, nullptr);
        mesh->m_aMaterials.SetSize(0);
    }
    TService<CTextureService>::Install(previous);
    return mesh;
}

// The demo scene's meshes while one of these lives: its objects ask for them by name (each answer takes one
// reference); the models are loaded on first ask. The objects must go before this does.
class DemoSceneMeshes
{
public:
    DemoSceneMeshes() { Current() = this; }
    ~DemoSceneMeshes()
    {
        Current() = nullptr;
        m_meshes.clear();
        // The loader keeps every mesh it loads in the preloaded list too.
        MeshReleasePreloaded();
    }
    DemoSceneMeshes(const DemoSceneMeshes&) = delete;
    DemoSceneMeshes& operator=(const DemoSceneMeshes&) = delete;

    static CMeshInfo* Get(const char* name)
    {
        DemoSceneMeshes* self = Current();
        if (self == nullptr)
            return nullptr;
        PackedMesh& mesh = self->m_meshes[name];
        if (mesh == nullptr)
            mesh = LoadDemoMesh(name);
        if (mesh == nullptr)
            return nullptr;
        ++mesh->m_nRefCount;
        return &mesh->GetInfo();
    }

private:
    static DemoSceneMeshes*& Current()
    {
        static DemoSceneMeshes* current = nullptr;
        return current;
    }
    std::map<std::string, PackedMesh> m_meshes;
};

} // namespace testsupport
