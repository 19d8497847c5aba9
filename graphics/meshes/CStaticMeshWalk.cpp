/*
 * Places the objects of a hierarchical mesh on the shared WorldTransform stack and finds
 * attachment slots in it. CMeshWalk follows the object list from m_root, popping and pushing
 * levels, and TransformObject turns the top matrix into the object's own using the current frame
 * of its track and the angles in MeshModel. GetSlotPose walks only as far as the object carrying a
 * slot, while VisitAttachmentGroups calls back for each group bit of each object. Both scale the
 * matrix and add the root's offset before walking, and put the caller's matrix back afterwards.
 */
#include "core/CTimerTable.h"
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/ByteAngles.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr int32_t FirstAttachSlot = 8;
constexpr int32_t LastAttachSlot = 15;
constexpr uint32_t FirstGroupBit = 0x1000;

// E(psi, theta) from sines and cosines.
Mat4 Euler(float sPsi, float cPsi, float sTheta, float cTheta)
{
    // With sPsi = 1, cPsi = 0 and theta 0 this is the identity. Psi 0 and theta 0 give a quarter
    // turn instead, with rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    Mat4 e = MatrixIdentity();
    e.m[0][0] = cTheta * sPsi;
    e.m[0][1] = -cTheta * cPsi;
    e.m[0][2] = -sTheta;
    e.m[1][0] = cPsi;
    e.m[1][1] = sPsi;
    e.m[1][2] = 0.0f;
    e.m[2][0] = sTheta * sPsi;
    e.m[2][1] = -sTheta * cPsi;
    e.m[2][2] = cTheta;
    return e;
}

Mat4 EulerFromBytes(int32_t psi, int32_t theta)
{
    // Masking wraps negative angles into the tables, so -10 reads entry 246.
    psi &= 255;
    theta &= 255;
    return Euler(SinTable[psi], CosTable[psi], SinTable[theta], CosTable[theta]);
}

// The translation row moves by the vector carried by the rotation rows.
void Translate(Mat4& m, const Vec3& k)
{
    for (int32_t j = 0; j < 3; ++j)
        m.m[3][j] = m.m[3][j] + k.x * m.m[0][j] + k.y * m.m[1][j] + k.z * m.m[2][j];
}

// A key list's entry for a frame: the frame's index entry, clamped into the lists; -1 without keys.
template <class Index>
int32_t KeyOf(const Index& index, int32_t keys, int32_t frame)
{
    // Callers take a negative result as "no key" and fall back to the pivot or leave the step out.
    // Frame 12 in a 10-entry index reads entry 9, and an entry of 7 with 5 keys gives key 4.
    if (index.IsEmpty() || keys <= 0)
        return -1;
    const int32_t at = std::clamp(frame, 0, index.GetSize() - 1);
    const int32_t key = index[at];
    return key < keys ? key : keys - 1;
}

void ScaleRotation(Mat4& m, float factor)
{
    for (int32_t r = 0; r < 3; ++r)
    {
        for (int32_t c = 0; c < 3; ++c)
            m.m[r][c] *= factor;
    }
}

} // namespace

MeshModelAngles& MeshModel()
{
    static MeshModelAngles angles;
    return angles;
}

MeshDrawTimers& GetMeshDrawTimers()
{
    static MeshDrawTimers timers;
    return timers;
}

void RegisterMeshDrawTimers()
{
    // The table is handed the addresses of these counters. They belong to a function static, so
    // they stay valid until the program ends.
    MeshDrawTimers& t = GetMeshDrawTimers();
    CTimerTable& table = CTimerTable::Instance();
    table.Register("GraphStaticsHierSW", &t.hierSW);
    table.Register("GraphStaticsHierHW", &t.hierHW);
    table.Register("GraphStaticsHierHW1", &t.hierHW1);
    table.Register("GraphStaticsHierHW2", &t.hierHW2);
    table.Register("GraphStaticsDoTransform", &t.doTransform);
    table.Register("GraphStaticsTranslateLists", &t.translateLists);
    table.Register("GraphStaticsDrawMesh", &t.drawMesh);
    table.Register("GraphStaticsMouseSelection", &t.mouseSelection);
    table.Register("GraphStaticsSkinned", &t.skinned);
    table.Register("GraphDoTransform", &t.transform);
    table.Register("Bones_Overall", &t.bonesOverall);
    table.Register("Bones_Perspective", &t.bonesPerspective);
    table.Register("Bones_Translate", &t.bonesTranslate);
    table.Register("Bones_Translate_2", &t.bonesTranslate2);
    table.Register("Bones_Translate_3", &t.bonesTranslate3);
    table.Register("Bones_Translate_4", &t.bonesTranslate4);
    table.Register("Bones_DrawMesh", &t.bonesDrawMesh);
}

// Replaces the top world matrix with the object's, so the caller must push a level first if the
// parent's matrix is still needed. The parts are combined in a fixed order: translation, then
// turns, then scale.
int32_t CStaticMesh::TransformObject(const CMeshObject& object)
{
    CTimerScope timer(GetMeshDrawTimers().transform);
    MeshModelAngles& model = MeshModel();
    const int32_t track = std::clamp(object.m_nTrack, 0, 3);
    const int32_t f = m_awCurrentFrames[track];
    Mat4 m = WorldTransform.GetWorld();
    if ((object.m_dwFlags & CMeshObject::FlagViewerFaced) != 0)
    {
        // A viewer-faced object takes its pivot and the camera's angles. Its translation and
        // rotation keys are not read, but scale keys below still apply.
        Translate(m, object.m_vPivot);
        const CCamera& camera = CProjection::GetCurrentCamera();
        constexpr double Step = 2.0 * std::numbers::pi / 256.0;
        // Angles are bytes, 256 to the full turn. Yaw 128 with direction 0 gives psi = pi - pi/2 =
        // pi/2, and pitch 64 gives theta = 0, for which Euler is the identity.
        const double psi = static_cast<double>(static_cast<int32_t>(camera.yawByte) - model.direction) * Step -
                           std::numbers::pi / 2.0;
        const double theta = static_cast<double>(camera.pitchByte) * Step - std::numbers::pi / 2.0;
        CMatrix4 turned(m);
        turned.Multiply(Euler(static_cast<float>(std::sin(psi)), static_cast<float>(std::cos(psi)),
                              static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta))));
        m = turned;
    }
    else
    {
        // A translation key replaces the pivot, it is not added to it.
        const int32_t t = KeyOf(object.m_aTranslationIndex, object.m_aTranslations.GetSize(), f);
        Translate(m, t >= 0 ? object.m_aTranslations[t] : object.m_vPivot);
        CMatrix4 turned(m);
        if ((object.m_dwFlags & CMeshObject::FlagBarrel) != 0)
            turned.Multiply(EulerFromBytes(64, -model.barrel));
        if ((object.m_dwFlags & CMeshObject::FlagRotor) != 0)
        {
            // Mixes rows 0 and 1 only, which turns the object about its own third axis. Both old
            // values are read before either row is written, because each result needs both.
            const int32_t a = model.rotor & 255;
            const float s = SinTable[a];
            const float c = CosTable[a];
            for (int32_t j = 0; j < 3; ++j)
            {
                const float r0 = turned.m[0][j];
                const float r1 = turned.m[1][j];
                turned.m[0][j] = s * r0 - c * r1;
                turned.m[1][j] = c * r0 + s * r1;
            }
            // The angle is negated in the shared model, so the next rotor object turns the other
            // way: 40 becomes 216, then 40 again. The order of rotors in the object list therefore
            // matters.
            model.rotor = -a & 255;
        }
        const int32_t r = KeyOf(object.m_aRotationIndex, object.m_aRotations.GetSize(), f);
        if (r >= 0)
            turned.Multiply(object.m_aRotations[r]);
        m = turned;
    }
    if (!object.m_aScaleKeys.IsEmpty())
    {
        // Scale keys are indexed by the frame itself, without an index list as the other keys
        // have. Frames past the end use the last key.
        const Vec3& scale = object.m_aScaleKeys[std::clamp(f, 0, object.m_aScaleKeys.GetSize() - 1)];
        const float factors[3] = {scale.x, scale.y, scale.z};
        for (int32_t row = 0; row < 3; ++row)
        {
            // Each rotation row takes one factor, so the scale acts along the object's own axes.
            // Row 3 is untouched and the object stays in place.
            for (int32_t j = 0; j < 3; ++j)
                m.m[row][j] *= factors[row];
        }
    }
    WorldTransform.SetWorld(m);
    MeshTransforms().currentFrame = static_cast<uint32_t>(f);
    return 1;
}

CMeshWalk::CMeshWalk(CStaticMesh& mesh, uint64_t& transformTimer)
    : m_mesh(mesh), m_timer(transformTimer), m_start(WorldTransform.GetDepth())
{
}

// Pops come before the push, because an object's pop count closes the levels of the objects before
// it. With three levels open and a count of 2, one remains, and a child then opens a second.
// Objects without FlagChild add no transform and share the matrix they find.
void CMeshWalk::Enter(const CMeshObject& object)
{
    for (uint32_t n = object.m_dwFlags & CMeshObject::PopCountMask; n > 0; --n)
    {
        // m_start is the depth when the walk was made. A count larger than the open levels stops
        // there and leaves the caller's levels alone.
        if (WorldTransform.GetDepth() > m_start)
            WorldTransform.Pop();
    }
    if ((object.m_dwFlags & CMeshObject::FlagChild) != 0)
    {
        CTimerScope timer(m_timer);
        WorldTransform.Push();
        m_mesh.TransformObject(object);
    }
}

// Leaves the stack at m_start whatever the trailing count is. The matrix at that depth is not
// restored, so the caller must do that.
void CMeshWalk::Close()
{
    const int32_t c = m_mesh.m_nTrailingPops;
    for (int32_t n = c != 1 ? c - 1 : 0; n > 0 && WorldTransform.GetDepth() > m_start; --n)
        WorldTransform.Pop();
    while (WorldTransform.GetDepth() > m_start)
        WorldTransform.Pop();
}

void CStaticMesh::ApplyScale(bool undo)
{
    if (m_fScale == 1.0f)
        return;
    Mat4 m = WorldTransform.GetWorld();
    // Only the rotation rows change, so the mesh grows around its placement. Undo multiplies by
    // the reciprocal, which needs a nonzero m_fScale.
    ScaleRotation(m, undo ? 1.0f / m_fScale : m_fScale);
    WorldTransform.SetWorld(m);
}

void CStaticMesh::AddWholeMeshOffset()
{
    const int32_t key =
        KeyOf(m_root.m_aTranslationIndex, m_root.m_aTranslations.GetSize(), m_awCurrentFrames[1]);
    if (key < 0)
        return;
    Mat4 m = WorldTransform.GetWorld();
    // Added straight to the translation row, so unlike in Translate the offset is neither turned
    // nor scaled by the matrix. It follows the frame of track 1.
    const Vec3& k = m_root.m_aTranslations[key];
    m.m[3][0] += k.x;
    m.m[3][1] += k.y;
    m.m[3][2] += k.z;
    WorldTransform.SetWorld(m);
}

// Gives the slot's position relative to a mesh at the origin with direction, pitch and roll 0.
// Barrel and rotor angles stay in force. On a result of 0 neither position nor direction is
// written.
int32_t CStaticMesh::GetSlotPose(const uint16_t frames[4], int32_t slot, CShort3& position, uint8_t* direction)
{
    if (m_pBaseMesh != nullptr)
    {
        // The base mesh holds the geometry, so it borrows this mesh's frames and scale for the
        // call. Its scale goes back to 1 afterwards.
        std::copy(frames, frames + 4, m_pBaseMesh->m_awCurrentFrames);
        m_pBaseMesh->m_fScale = m_fScale;
        const int32_t result = m_pBaseMesh->GetSlotPose(frames, slot, position, direction);
        m_pBaseMesh->m_fScale = 1.0f;
        return result;
    }
    if (slot < FirstAttachSlot || slot > LastAttachSlot)
        return 0;
    // An unused slot has no position to turn.
    if (!m_aSlots[slot].IsUsed())
        return 0;
    // The drawing's placement and angles are kept for it.
    const Mat4 saved = WorldTransform.GetWorld();
    const MeshModelAngles savedAngles = MeshModel();
    WorldTransform.SetWorld(EulerFromBytes(0, 0));
    MeshModelAngles& model = MeshModel();
    model.direction = model.pitch = model.roll = 0;
    for (int32_t t = 0; t < 4; ++t)
    {
        // A track without frames counts as one, which gives frame 0. Frame 12 of 10 becomes 9. The
        // clamped values stay in m_awCurrentFrames after the call.
        const int32_t count = std::max<int32_t>(m_awFrameCounts[t], 1);
        m_awCurrentFrames[t] = static_cast<uint16_t>(std::min<int32_t>(frames[t], count - 1));
    }
    ApplyScale(false);
    AddWholeMeshOffset();
    // Slot 8 tests 0x1000 and slot 11 tests 0x8000.
    const uint32_t bit = FirstGroupBit << (slot - FirstAttachSlot);
    const int32_t start = WorldTransform.GetDepth();
    CMeshWalk walk(*this, GetMeshDrawTimers().doTransform);
    const CMeshObject* carrier = nullptr;
    for (const CMeshObject* object = &m_root; object != nullptr; object = object->m_pNext)
    {
        walk.Enter(*object);
        if ((object->m_dwFlags & bit) != 0)
        {
            // Stopping here keeps the carrier's matrix on top, as later objects could pop it.
            carrier = object;
            break;
        }
    }
    // Read before unwinding. The matrix at the starting depth was overwritten too, so popping
    // alone would not bring the caller's placement back.
    const Mat4 m = WorldTransform.GetWorld();
    while (WorldTransform.GetDepth() > start)
        WorldTransform.Pop();
    WorldTransform.SetWorld(saved);
    model = savedAngles;
    if (carrier == nullptr)
        return 0;
    // Slot positions are fixed point with 256 steps to the unit: 384 is 1.5. The result goes back
    // to the same scale, cut towards zero.
    const CShort3& s = m_aSlots[slot].m_ptPos;
    const Vec3 local{s.x / 256.0f, s.y / 256.0f, s.z / 256.0f};
    const Vec4 p = TransformPoint(local, m);
    position = CShort3(static_cast<int16_t>(static_cast<int32_t>(256.0f * p.x)),
                       static_cast<int16_t>(static_cast<int32_t>(256.0f * p.y)),
                       static_cast<int16_t>(static_cast<int32_t>(256.0f * p.z)));
    if (direction != nullptr)
    {
        // Doubling x and y gives a second point further out at the same height, so the direction
        // runs from the mesh's axis through the slot. With p.x = 1 and q.x = 2, dx is -256 + 512 =
        // 256.
        const Vec4 q = TransformPoint({2.0f * local.x, 2.0f * local.y, local.z}, m);
        const int32_t dx = static_cast<int32_t>(-256.0f * p.x) - static_cast<int32_t>(-256.0f * q.x);
        const int32_t dy = static_cast<int32_t>(-256.0f * p.y) - static_cast<int32_t>(-256.0f * q.y);
        *direction = static_cast<uint8_t>(DirectionAngle(dx, dy));
    }
    return 1;
}

int32_t CStaticMesh::GetSlotPosition(int32_t f0, int32_t f1, int32_t f2, int32_t f3, int32_t slot, CShort3& out)
{
    // A negative frame wraps to a large unsigned value, which GetSlotPose clamps to the last
    // frame: -1 becomes 65535.
    const uint16_t frames[4] = {static_cast<uint16_t>(f0), static_cast<uint16_t>(f1), static_cast<uint16_t>(f2),
                                static_cast<uint16_t>(f3)};
    return GetSlotPose(frames, slot, out, nullptr);
}

int32_t CStaticMesh::GetSlotPositionAndDirection(int32_t f0, int32_t f1, int32_t f2, int32_t f3, int32_t slot,
                                                 CShort3& out, uint8_t& direction)
{
    const uint16_t frames[4] = {static_cast<uint16_t>(f0), static_cast<uint16_t>(f1), static_cast<uint16_t>(f2),
                                static_cast<uint16_t>(f3)};
    return GetSlotPose(frames, slot, out, &direction);
}

int32_t CStaticMesh::GetPoint(int32_t slot, int32_t frame, CShort3& out)
{
    // Only track 0 takes the given frame, with negatives raised to 0. The other tracks keep their
    // current frames.
    const uint16_t frames[4] = {static_cast<uint16_t>(std::max(frame, 0)), m_awCurrentFrames[1], m_awCurrentFrames[2],
                                m_awCurrentFrames[3]};
    if (GetSlotPose(frames, slot, out, nullptr) != 0)
        return 1;
    return CMesh::GetPoint(slot, frame, out);
}

void CStaticMesh::VisitAttachmentGroups(const std::function<void(int32_t group)>& visit)
{
    if (m_pBaseMesh != nullptr)
    {
        // The loan must be taken back after the visit, before this mesh is used again.
        CStaticMesh* base = LendToBase();
        base->VisitAttachmentGroups(visit);
        TakeBackFromBase();
        return;
    }
    constexpr int32_t Groups = 8;
    constexpr uint32_t FirstGroupFlag = 0x1000;
    const Mat4 placement = WorldTransform.GetWorld();
    ApplyScale(false);
    MeshTransformState& transform = MeshTransforms();
    transform.currentFrame = m_awCurrentFrames[0];
    AddWholeMeshOffset();
    // Objects reached before the first TransformObject call see the frame of the root's track.
    transform.currentFrame = m_awCurrentFrames[std::clamp(m_root.m_nTrack, 0, 3)];
    CMeshWalk walk(*this, GetMeshDrawTimers().doTransform);
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
    {
        walk.Enter(*o);
        for (int32_t g = 0; g < Groups; ++g)
        {
            // The shift binds before the mask. Group g is slot 8 + g of GetSlotPose, and an object
            // with several bits is visited once for each. The visitor finds the object's matrix on
            // top of the stack and must leave the depth as it was, or later pops close the wrong
            // levels.
            if ((o->m_dwFlags & FirstGroupFlag << g) != 0)
                visit(g);
        }
    }
    walk.Close();
    // Takes back the scale and the whole-mesh offset, which were applied below the walk's levels.
    WorldTransform.SetWorld(placement);
}
