/*
 * Keeps a few ownerless particle effects alive beside the demo objects. The effects are owned by
 * the scene record, while the list from SceneParticles holds only raw pointers to them, so each
 * effect must leave that list before it is destroyed. AddDemoParticles fills both,
 * StepDemoParticles advances or restarts the effects, and ClearDemoParticles empties both in the
 * needed order. The stored world pointer tells whether the effects still belong to the world being
 * shown.
 */
#include "app/DemoParticles.h"

#include "app/state/CGame.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

struct ParticlePlacement
{
    const char* mesh;
    int32_t x;
    int32_t y;
    uint8_t direction;
};

// Two fires beside the halls and a fountain of sparks in the middle of the demo camera's picture.
constexpr ParticlePlacement ParticlePlacements[DemoParticlePlaces] = {
    {"Fire", 61, 68, 0},
    {"Fire", 69, 62, 64},
    {"Sparks", 64, 64, 0},
};

struct DemoParticles
{
    CW* world = nullptr;
    std::vector<std::unique_ptr<CPlacedParticles>> effects;
};

// Never destroyed: the effects hold meshes of the cache, which may be gone when statics are torn down. The shell
// drops them with the world they stand in.
DemoParticles& Scene()
{
    static auto* scene = new DemoParticles;
    return *scene;
}

// Null passes through: a null record, a record of another type, a record without a mesh and a mesh
// of another kind all answer null. The kind is tested before the static cast because the cast
// itself checks nothing.
CParticlesEmiter* EmiterOf(CMeshInfo* info)
{
    auto* record = dynamic_cast<CMesh::CInfo*>(info);
    CMesh* mesh = record != nullptr ? record->GetMesh() : nullptr;
    return mesh != nullptr && mesh->GetKind() == CMesh::KindEmitter ? static_cast<CParticlesEmiter*>(mesh) : nullptr;
}

void Unlist(CPlacedParticles* effect)
{
    std::vector<CPlacedParticles*>& drawn = SceneParticles();
    drawn.erase(std::remove(drawn.begin(), drawn.end(), effect), drawn.end());
}

} // namespace

int32_t AddDemoParticles(CW& world, DemoMeshSource meshFor)
{
    ClearDemoParticles();
    DemoParticles& scene = Scene();
    scene.world = &world;
    for (const ParticlePlacement& p : ParticlePlacements)
    {
        CMeshInfo* info = meshFor(p.mesh);
        if (info == nullptr)
            continue;
        CParticlesEmiter* mesh = EmiterOf(info);
        auto effect = std::make_unique<CPlacedParticles>();
        const uint16_t ground = CellLayers().height[CellIndex(p.x, p.y)];
        effect->placePosition.SetU(static_cast<uint16_t>(p.x * 256 + 128), static_cast<uint16_t>(p.y * 256 + 128),
                                   static_cast<uint16_t>(ground & 0x1FFF));
        effect->placeAngles[0] = p.direction;
        const bool made = mesh != nullptr && effect->SetupFromMesh(nullptr, mesh) != 0;
        // The effect holds the mesh now; the source's reference goes back as the demo objects give theirs.
        MeshRelease(info);
        // An effect that could not be set up is destroyed at the end of this turn, before it was
        // ever listed for drawing.
        if (!made)
            continue;
        // The raw pointer stays good after the move below, since moving a unique_ptr leaves the
        // effect at its address.
        SceneParticles().push_back(effect.get());
        scene.effects.push_back(std::move(effect));
    }
    return static_cast<int32_t>(scene.effects.size());
}

void StepDemoParticles()
{
    DemoParticles& scene = Scene();
    if (scene.effects.empty())
        return;
    // Compares addresses only, so the stored world is not read even if it has already gone.
    if (CGame::GetCurrentWorld() != scene.world)
    {
        ClearDemoParticles();
        return;
    }
    for (const std::unique_ptr<CPlacedParticles>& effect : scene.effects)
    {
        // A step that answers 0 has ended, so the effect is set up again from the mesh it still
        // holds.
        if (effect->Step() == 0 && effect->GetMesh() != nullptr)
            effect->SetupFromMesh(nullptr, effect->GetMesh());
    }
}

void ClearDemoParticles()
{
    DemoParticles& scene = Scene();
    // Must come before the clear, which destroys the effects and would leave dangling pointers in
    // the drawn list.
    for (const std::unique_ptr<CPlacedParticles>& effect : scene.effects)
        Unlist(effect.get());
    scene.effects.clear();
    scene.world = nullptr;
}

void ForgetDemoParticlesOf(const CW* world)
{
    if (world != nullptr && Scene().world == world)
        ClearDemoParticles();
}

int32_t DemoParticleCount()
{
    return static_cast<int32_t>(Scene().effects.size());
}
