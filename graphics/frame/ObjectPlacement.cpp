/*
 * Turns an object's packed position, angles and animation frames into the state that drawing
 * reads: the world transform, the model angles and the mesh's current frames. It also picks the
 * mesh for a distance by comparing the result of EyeDistanceSquared with shared thresholds, which
 * SetObjectLodThresholds replaces. The transform, angles and thresholds are shared state, so an
 * object has to be placed right before it is drawn.
 */
#include "graphics/frame/ObjectPlacement.h"

#include "core/MathTables.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CMeshSlot.h"
#include "graphics/meshes/MeshDrawState.h"
#include "objects/CGeneric.h"

#include <algorithm>

namespace
{

// Near and far limits by details level, as squares of cells: level 0 changes mesh beyond 15 and 20
// cells, level 2 beyond 25 and 30.
constexpr float DetailThresholds[3][2] = {{225.0f, 400.0f}, {361.0f, 576.0f}, {625.0f, 900.0f}};

} // namespace

// A null info fails the cast as well and ends in the null return below.
CMesh* MeshOf(CMeshInfo* info)
{
    if (auto* record = dynamic_cast<CMesh::CInfo*>(info))
        return record->GetMesh();
    // A plain record of the development data is drawn with the mesh file of its name.
    return info != nullptr ? CMeshCache::GetDrawnFor(*info) : nullptr;
}

void PlaceObject(CGeneric* object, int32_t directionOverride)
{
    const CShort3& p = object->GetPosition();
    const CByte3& d = object->GetDirection();
    // An override wraps to a byte, so 256 gives direction 0, while -1 keeps the object's own.
    const int32_t a = directionOverride != -1 ? directionOverride & 255 : d.x;
    // A unit lying down or getting up tilts by how far its animation has come.
    uint8_t pitch = d.y;
    uint8_t roll = d.z;
    object->GetDisplayTilt(pitch, roll);
    WorldTransform.SetRotation(a, pitch, roll);
    // x and y are read as unsigned, or the half of the map from cell 128 on would turn negative:
    // 0x8080 gives 128.5. The top three bits of z hold the level and are masked off, so 0x2100 is
    // height 1.0 on level 1.
    WorldTransform.SetTranslation(static_cast<float>(static_cast<uint16_t>(p.x)) / 256.0f,
                                  static_cast<float>(static_cast<uint16_t>(p.y)) / 256.0f,
                                  static_cast<float>(p.z & 0x1FFF) / 256.0f);
    MeshModelAngles& model = MeshModel();
    model.direction = a;
    model.pitch = pitch;
    model.roll = roll;
    model.barrel = 0;
}

void HandFramesOver(CGeneric* object, CMesh* mesh)
{
    for (int32_t i = 0; i < CGeneric::AnimationChannels; ++i)
    {
        // A count of 0 is treated as 1, which leaves frame 0; with 8 frames, frame 9 becomes 7.
        const int32_t n = std::max<int32_t>(mesh->m_awFrameCounts[i], 1);
        mesh->m_awCurrentFrames[i] = static_cast<uint16_t>(std::min<int32_t>(object->GetAnimFrame(i), n - 1));
    }
}

LodThresholds& ObjectLodThresholds()
{
    static LodThresholds thresholds;
    return thresholds;
}

void SetObjectLodThresholds(int32_t detailsLevel)
{
    if (detailsLevel < 0 || detailsLevel > 2)
        return;
    ObjectLodThresholds() = {DetailThresholds[detailsLevel][0], DetailThresholds[detailsLevel][1]};
}

float EyeDistanceSquared(CGeneric* object, const float eye[3])
{
    const CShort3& p = object->GetPosition();
    const float dx = eye[0] - static_cast<float>(static_cast<uint16_t>(p.x)) / 256.0f;
    const float dy = eye[1] - static_cast<float>(static_cast<uint16_t>(p.y)) / 256.0f;
    const float dz = eye[2] - static_cast<float>(p.z & 0x1FFF) / 256.0f;
    return dx * dx + dy * dy + dz * dz;
}

LodChoice ChooseObjectLod(CGeneric* object, float distanceSquared)
{
    const LodThresholds& t = ObjectLodThresholds();
    LodChoice choice;
    CMesh* first = MeshOf(object->GetMainMesh());
    // Both tests are strict: with limits 400 and 625, a distance of exactly 400 still takes the
    // first mesh, 500 the second and 700 the third.
    if (distanceSquared > t.farDistance)
    {
        choice.mesh = MeshOf(object->GetThirdMesh());
        choice.detail = 2;
    }
    else if (distanceSquared > t.nearDistance)
    {
        choice.mesh = MeshOf(object->GetSecondMesh());
        choice.detail = 1;
    }
    else
    {
        choice.mesh = first;
    }
    // The detail keeps its 1 or 2 even when the first mesh stands in.
    if (choice.mesh == nullptr)
        choice.mesh = first;
    return choice;
}

Mat4 AttachmentSlotMatrix(const CMeshSlot& slot)
{
    const int32_t a = slot.m_byDirection & 255;
    Mat4 local = MatrixIdentity();
    local.m[0][0] = CosTable[a];
    local.m[0][1] = SinTable[a];
    local.m[1][0] = -SinTable[a];
    local.m[1][1] = CosTable[a];
    // Slot positions are offsets, so they go without PlaceObject's unsigned cast and level mask;
    // 128 moves the attachment half a cell.
    local.m[3][0] = static_cast<float>(slot.m_ptPos.x) / 256.0f;
    local.m[3][1] = static_cast<float>(slot.m_ptPos.y) / 256.0f;
    local.m[3][2] = static_cast<float>(slot.m_ptPos.z) / 256.0f;
    return local;
}
