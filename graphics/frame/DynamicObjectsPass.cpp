// The dynamic objects of a view: effects by layer, far to near, and the objects carrying particle emitters; the
// strongest explosion drawn shakes the camera, and the item under the mouse is picked from the emitters' list.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraWorld.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/effects/EffectPasses.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshSelection.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainView.h"
#include "objects/C411.h"
#include "objects/effects/CSmoke.h"
#include "objects/CGeneric.h"
#include "players/CLocalPlayer.h"
#include "players/PickableItems.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr int32_t EmitterList = 11;
constexpr uint32_t SmokeClass = 0x80411;
constexpr uint32_t ExplosionClass = 0x411;
constexpr uint32_t KeepPlacement = 0x80;
constexpr uint32_t DrawFlags = 2;
constexpr int32_t TunnelGround = 2048;

// Holds a counted reference: PickItem adds it and ReleasePickedDynamicObject gives it back. Null
// means that nothing is picked.
CGeneric* g_pickedItem = nullptr;

// All bits of classId must be set in the object's class. 0x80411 contains the bits of 0x411, so a
// smoke object passes the explosion test as well; DrawDynamic therefore tests for smoke first and
// returns from that branch.
bool Has(CGeneric* object, uint32_t classId)
{
    return (object->GetClassId() & classId) == classId;
}

// The approximate distance of an object from the eye (1/256 cell): the largest axis difference, half the middle one
// and a quarter of the smallest.
int32_t ApproximateDistance(CGeneric* object, const int32_t eye[3])
{
    const CShort3& p = object->GetPosition();
    int32_t d[3] = {std::abs(static_cast<uint16_t>(p.x) - eye[0]), std::abs(static_cast<uint16_t>(p.y) - eye[1]),
                    std::abs(static_cast<uint16_t>(p.z) - eye[2])};
    // After sorting, d[2] is the largest difference. Differences of 300, 100 and 40 give 300 + 50
    // + 10 = 360, where the true distance is about 319; for ordering the list this is near enough
    // and needs no square root.
    std::sort(d, d + 3);
    return d[2] + d[1] / 2 + d[0] / 4;
}

// Reorders the list's own storage. The sort is stable, so objects at equal distance keep their
// order in the list instead of changing places among themselves.
void SortFarToNear(CPointerArray& list, const int32_t eye[3])
{
    std::stable_sort(list.GetData(), list.GetData() + list.GetSize(), [&eye](void* a, void* b) {
        return ApproximateDistance(static_cast<CGeneric*>(a), eye) > ApproximateDistance(static_cast<CGeneric*>(b), eye);
    });
}

// Advances the object's frame before anything is chosen or drawn, then takes the mesh by squared
// eye distance. An object without a mesh at that distance draws nothing and does not ask for a
// shake either.
void DrawDynamic(CGeneric* object, int32_t list, const float eyeCells[3], int32_t gameRate)
{
    object->UpdateFrame(gameRate);
    const LodChoice lod = ChooseObjectLod(object, EyeDistanceSquared(object, eyeCells));
    if (lod.mesh == nullptr)
        return;
    // Smoke whose mesh is itself an emitter leaves this branch out and is drawn like the other
    // objects below.
    if (Has(object, SmokeClass) && lod.mesh->GetKind() != CMesh::KindEmitter)
    {
        PlaceObject(object);
        auto* smoke = dynamic_cast<CSmoke*>(object);
        // In states 3 and 4 the smoke's own mesh is left out while its puffs are still drawn. The
        // class bits do not prove the C++ type, so the cast may give null; the state then counts
        // as 0 and the mesh is drawn.
        const int32_t state = smoke != nullptr ? smoke->GetSmokeState() : 0;
        if (state != 3 && state != 4)
            lod.mesh->Draw(object, lod.detail, DrawFlags);
        GraphDrawSmokePuffs(smoke);
        return;
    }
    HandFramesOver(object, lod.mesh);
    PlaceObject(object);
    MeshTransforms().appearance = object->GetColourByte();
    uint32_t flags = list == EmitterList && IsPickableItem(object) != 0 ? KeepPlacement : 0u;
    // Particle objects of game objects draw with flag 2, handed on to their mesh particles.
    if (lod.mesh->GetKind() == CMesh::KindEmitter)
        flags |= ParticleDrawMeshArg;
    lod.mesh->Draw(object, lod.detail, flags);
    // The largest strength wins, whatever the order of drawing: requests of 2, 5 and 3 leave 5 in
    // the frame state.
    if (Has(object, ExplosionClass))
        Frame().shakeRequest = std::max(Frame().shakeRequest, object->GetShakeStrength());
}

// Follows the holders up to the outermost one, so that a part carried by an item leads to the item
// itself. The depth limit ends the walk even if the holders form a ring.
CGeneric* TopMostOwner(CGeneric* object)
{
    for (int32_t depth = 0; object->GetHolder() != nullptr && depth < CGeneric::MaxHolderDepth; ++depth)
        object = object->GetHolder();
    return object;
}

// Tries the records nearest first and takes the first one that belongs to a pickable owner and is
// hit; the ground can then still cancel the pick. The caller must have released the previous item,
// since g_pickedItem is overwritten here.
void PickItem()
{
    SortSelectionNearestFirst();
    CSelectionRecords& list = SelectionList();
    float best = 1.0f;
    CGeneric* taken = nullptr;
    for (int32_t i = 0; i < list.GetSize() && taken == nullptr; ++i)
    {
        const SelectionRecord record = list[i];
        if (record.object == nullptr)
            continue;
        CGeneric* owner = TopMostOwner(record.object);
        if (IsPickableItem(owner) == 0)
            continue;
        // Such a record counts as hit without a look at its triangles, and its recorded depth is
        // the one compared with the ground.
        if (record.preciseTest == 0)
        {
            best = record.depth;
            taken = owner;
            break;
        }
        if (record.mesh == nullptr)
            continue;
        // Each 32-bit word packs two frame numbers, the lower half first: frames01 = 0x00030001
        // gives frames 1 and 3.
        const uint16_t frames[4] = {static_cast<uint16_t>(record.frames01), static_cast<uint16_t>(record.frames01 >> 16),
                                    static_cast<uint16_t>(record.frames23), static_cast<uint16_t>(record.frames23 >> 16)};
        for (int32_t t = 0; t < 4; ++t)
        {
            // The triangles are tested in the pose stored in the mesh, so the recorded frames go
            // back into it first. A count of 0 is taken as 1, giving frame 0; with 4 frames, a
            // recorded 9 becomes 3.
            const int32_t n = std::max<int32_t>(record.mesh->m_awFrameCounts[t], 1);
            record.mesh->m_awCurrentFrames[t] = static_cast<uint16_t>(std::min<int32_t>(frames[t], n - 1));
        }
        WorldTransform.SetWorld(record.matrix);
        if (record.mesh->PickTriangles(best) != 0)
        {
            taken = owner;
            break;
        }
    }
    if (taken == nullptr)
        return;
    // The reference keeps the item alive after the selection records are emptied at the end of
    // GraphDrawDynamics.
    taken->AddRef();
    g_pickedItem = taken;
    const TerrainPickState& pick = TerrainPick();
    if (pick.x > 0 && pick.y > 0)
    {
        const bool underground = CProjection::GetCurrentCamera().tunnel != 0;
        const int32_t h = underground ? TunnelGround : CornerGroundAt(pick.x, pick.y);
        const float depth = CProjection::ProjectScreenVertex(static_cast<float>(pick.x), static_cast<float>(pick.y),
                                                             static_cast<float>(h) / 255.0f)
                                .depth;
        // A smaller depth is nearer to the eye: ground in front of the item hides it, and the pick
        // is dropped again.
        if (depth < best)
            ReleasePickedDynamicObject();
    }
}

} // namespace

// The pointer is lent without a new reference; it may go stale at the next GraphDrawDynamics or
// ReleasePickedDynamicObject.
CRefObject* GetPickedDynamicObject()
{
    return g_pickedItem;
}

void ReleasePickedDynamicObject()
{
    if (g_pickedItem != nullptr)
        g_pickedItem->Release();
    g_pickedItem = nullptr;
}

// Draws the layers from first up to, but not including, end, both limited to the existing lists. A
// view may be drawn in several calls: the ownerless particles and the picking wait for the call
// whose end is LayerDrawListCount.
void GraphDrawDynamics(int32_t first, int32_t end)
{
    // The passes place every object; what follows them finds the placement and model angles as they were.
    const Mat4 placement = WorldTransform.GetWorld();
    const MeshModelAngles angles = MeshModel();
    float eyeCells[3] = {};
    CProjection::GetEyePos(eyeCells[0], eyeCells[1], eyeCells[2]);
    int32_t eye[3];
    // Brings the eye from cells to the 1/256 units of object positions, plus half a cell: 2.0
    // cells become 512 + 128 = 640.
    for (int32_t i = 0; i < 3; ++i)
        eye[i] = static_cast<int32_t>(eyeCells[i] * 256.0f + 128.0f);
    const int32_t gameRate = static_cast<int32_t>(g_nGameRate.load());
    for (int32_t n = std::max(first, 0); n < std::min(end, LayerDrawListCount); ++n)
    {
        CPointerArray& list = LayerDrawList(n);
        SortFarToNear(list, eye);
        for (int32_t i = 0; i < list.GetSize(); ++i)
            DrawDynamic(static_cast<CGeneric*>(list[i]), n, eyeCells, gameRate);
    }
    // Particle objects without an owner follow the last layer, drawn at once (flags 3).
    if (end == LayerDrawListCount)
    {
        for (CPlacedParticles* particles : SceneParticles())
            DrawPlacedParticles(*particles);
    }
    // Runs on each call, also when no picking follows, so an item from an earlier call does not
    // outlast it.
    ReleasePickedDynamicObject();
    if (!SelectionList().IsEmpty() && end == LayerDrawListCount && CGame::GetLocalController() != nullptr)
        PickItem();
    // The records are used up here whether or not an item was picked; left in place, they would be
    // tested again by a later call with object pointers that may be gone.
    SelectionList().SetSize(0, -1, 0);
    WorldTransform.SetWorld(placement);
    MeshModel() = angles;
}
