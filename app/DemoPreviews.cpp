/*
 * Registers sample previews in the shared preview table and remembers their ids so that exactly
 * these can be deleted again. AddDemoPreviews takes one reference to each mesh, builds the
 * previews that its meshes allow, and gives the references back at the end. The fire is the
 * special case: its particles are owned here and the table only points at them, so they must live
 * as long as their preview. ClearDemoPreviews therefore deletes the table entries first and the
 * particles afterwards.
 */
#include "app/DemoPreviews.h"

#include "graphics/meshes/CMesh.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CRenderHooks.h"
#include "world/CellLayers.h"

#include <memory>
#include <vector>

namespace
{

constexpr int32_t KindValid = 1;
constexpr int32_t KindInvalid = 2;
constexpr int32_t KindPlain = 3;
constexpr int32_t KindCursor = 4;

struct DemoPreviews
{
    const CW* world = nullptr;
    std::vector<int32_t> ids;
    // The fire preview's particles: the table does not own them.
    std::unique_ptr<CPlacedParticles> fire;
};

// Never destroyed, as the fire holds a mesh of the cache.
DemoPreviews& Previews()
{
    static auto* previews = new DemoPreviews;
    return *previews;
}

// The middle of a cell at ground height: cell (58, 60) gives x 14976 and y 15488.
CShort3 GroundCell(int32_t x, int32_t y)
{
    CShort3 p;
    p.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
           static_cast<uint16_t>(CellLayers().height[CellIndex(x, y)] & 0x1FFF));
    return p;
}

CParticlesEmiter* EmitterOf(CMeshInfo* info)
{
    auto* record = dynamic_cast<CMesh::CInfo*>(info);
    CMesh* mesh = record != nullptr ? record->GetMesh() : nullptr;
    return mesh != nullptr && mesh->GetKind() == CMesh::KindEmitter ? static_cast<CParticlesEmiter*>(mesh) : nullptr;
}

void Release(CMeshInfo* mesh)
{
    if (mesh != nullptr)
        MeshRelease(mesh);
}

} // namespace

int32_t AddDemoPreviews(CW& world, DemoMeshSource meshFor)
{
    ClearDemoPreviews();
    DemoPreviews& previews = Previews();
    previews.world = &world;
    CPreviewTable& table = PreviewTable();
    CMeshInfo* tower = meshFor("Demo\\Tower");
    CMeshInfo* turret = meshFor("Demo\\Turret");
    CMeshInfo* fire = meshFor("Fire");
    if (tower != nullptr)
    {
        // The green tower carries its turrets on both platforms; the red one stands bare, turned a quarter.
        CPreview green;
        green.meshes[0] = tower;
        green.parts[0] = turret;
        green.parts[1] = turret;
        // Without a turret mesh the green tower is still made, only bare, because both part slots
        // are then null.
        green.hasParts = turret != nullptr;
        green.state = KindValid;
        green.position = GroundCell(58, 60);
        previews.ids.push_back(table.PreviewCreate(green));
        CPreview red;
        red.meshes[0] = tower;
        red.state = KindInvalid;
        red.position = GroundCell(72, 64);
        red.orientation[0] = 64;
        previews.ids.push_back(table.PreviewCreate(red));
    }
    if (turret != nullptr)
    {
        CPreview cursor;
        // No position is set here, unlike for the other previews, as this one goes with the
        // cursor.
        cursor.meshes[0] = turret;
        cursor.state = KindCursor;
        previews.ids.push_back(table.PreviewCreate(cursor));
    }
    // A missing fire mesh needs no test of its own: EmitterOf answers null for it and the block is
    // skipped.
    if (CParticlesEmiter* emitter = EmitterOf(fire))
    {
        auto effect = std::make_unique<CPlacedParticles>();
        effect->placePosition = GroundCell(64, 58);
        // If the setup fails, the effect is destroyed at the end of the block and no preview
        // points at it.
        if (effect->SetupFromMesh(nullptr, emitter) != 0)
        {
            CPreview burning;
            burning.meshes[0] = fire;
            burning.particles = static_cast<CParticleSet*>(effect.get());
            burning.state = KindPlain;
            burning.position = effect->placePosition;
            previews.ids.push_back(table.PreviewCreate(burning));
            // Ownership moves but the particles keep their address, so the pointer given to the
            // table stays valid.
            previews.fire = std::move(effect);
        }
    }
    // The table holds its own references.
    Release(tower);
    Release(turret);
    Release(fire);
    return static_cast<int32_t>(previews.ids.size());
}

void ClearDemoPreviews()
{
    DemoPreviews& previews = Previews();
    // Goes before the reset of the fire, so that no table entry is left pointing at destroyed
    // particles. With no ids stored the loop does nothing, which lets AddDemoPreviews call this on
    // a first run.
    for (int32_t id : previews.ids)
        PreviewTable().PreviewDelete(id);
    previews.ids.clear();
    previews.fire.reset();
    previews.world = nullptr;
}

void ForgetDemoPreviewsOf(const CW* world)
{
    // A cleared record also stores a null world, so null is turned away before the comparison.
    if (world != nullptr && Previews().world == world)
        ClearDemoPreviews();
}
