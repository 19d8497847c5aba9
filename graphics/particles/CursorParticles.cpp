/*
 * Turns an emitter mesh into a running cursor effect: it is scaled to the screen, then a particle
 * object is set up from it.
 */
#include "graphics/particles/CursorParticles.h"

#include "core/TraceLog.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"

std::unique_ptr<CParticles> SetupCursorParticles(CParticlesEmiter& mesh, int32_t screenWidth)
{
    // Divided as floats, so a width of 1000 gives 62.5.
    mesh.Scale(static_cast<float>(screenWidth) / static_cast<float>(CursorEmitterDivisor));
    auto particles = std::make_unique<CParticles>();
    // The mesh stays scaled even when this setup fails.
    if (particles->SetupFromMesh(nullptr, &mesh) == 0)
        return nullptr;
    return particles;
}

std::unique_ptr<CParticles> LoadCursorParticles(const char* name, int32_t screenWidth)
{
    CMesh* mesh = CMeshCache::Get(name, -1);
    if (mesh == nullptr || mesh->GetKind() != CMesh::KindEmitter)
    {
        TraceLog("Cursor effect %s: no particle emitter of that name\n", name);
        CMeshCache::Release(mesh);
        return nullptr;
    }
    std::unique_ptr<CParticles> particles = SetupCursorParticles(*static_cast<CParticlesEmiter*>(mesh), screenWidth);
    // Given back only after setup, which still needs the mesh.
    CMeshCache::Release(mesh);
    return particles;
}
