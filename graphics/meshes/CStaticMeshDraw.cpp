/*
 * Draws a static mesh with the objects attached to it and records selection hits on its parts.
 * Draw picks the LOD, brings the animation frames into range and hands over to the skinned,
 * software or hardware path. The software path walks the object list, transforms and draws each
 * part, tests it for selection, and calls DrawAttached for parts with attachment groups, which
 * calls Draw again on the attached meshes. World transform, model angles and appearance are shared
 * global state, so a nested draw has to be bracketed by saving and restoring them. Attachments are
 * found through a replaceable table of query functions.
 */
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CTimerTable.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/meshes/MeshAttachments.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshEffectTextures.h"
#include "graphics/meshes/MeshSelection.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "graphics/services/CTexture.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr uint32_t AttachGroupsMask = 0x1FF000;
constexpr uint32_t FirstGroupBit = 0x1000;
constexpr int32_t AttachGroups = 8;
constexpr int32_t FirstAttachSlot = 8;
constexpr int32_t MountSlot = 70;
constexpr int32_t LeftAlt = 0x38;
constexpr int32_t RightAlt = 0xB8;
constexpr uint32_t ActiveClass = 0x111;
// Draws nest through DrawAttached, and each level pushes a placement. Stopping five short of the
// stack size leaves room for what the deepest mesh pushes itself.
constexpr int32_t MaxAttachDepth = CWorldTransform::StackSize - 5;
// Draw flag: the selection records keep the placement and frames for the triangle pick.
constexpr uint32_t KeepPlacementFlag = 0x80;

// The placement of the mesh being drawn, before its whole-mesh offset.
Mat4 g_placement;

bool AltHeld()
{
    const GraphicsHooks& hooks = GetGraphicsHooks();
    return ((hooks.getKeyState(LeftAlt) | hooks.getKeyState(RightAlt)) & 0x80) != 0;
}

bool IsActive(CGeneric* object)
{
    // The three bits of 0x111 have to be set together; a class with only some of them does not
    // count.
    return object != nullptr && (object->GetClassId() & ActiveClass) == ActiveClass;
}

} // namespace

// In the level editor, while Alt is held, active objects and what they carry show their player's colour.
CTexture* MeshEditorTexture(CGeneric* object)
{
    if (object == nullptr || g_nGameState.load() != GameStateEditor || !AltHeld())
        return nullptr;
    // An object that is not active itself borrows the colour of its holder, if that one is active.
    CGeneric* owner = IsActive(object) ? object : IsActive(object->GetHolder()) ? object->GetHolder() : nullptr;
    if (owner == nullptr)
        return nullptr;
    CTexture* texture = GetSideColorTexture(owner->GetColourValue() & 15);
    // The caller gets a reference of its own, which Draw gives back through
    // CTextureReleaser::Release.
    if (texture != nullptr)
        ++texture->m_refs;
    return texture;
}

namespace
{

CMesh* MeshOf(CMeshInfo* info)
{
    CMesh::CInfo* record = dynamic_cast<CMesh::CInfo*>(info);
    return record != nullptr ? record->GetMesh() : nullptr;
}

// The appearance word of an attached object: its player colour and damage level 0..15 above the colour byte.
uint32_t AttachedAppearance(CGeneric* attached)
{
    const uint32_t m = attached->GetMaxHitPoints();
    const uint32_t h = attached->GetHitPoints();
    // Dividing by m + 1 keeps the level below 16 even at 0 hit points: with m = 100, h = 25 gives
    // 1200 / 101 = 11 and h = 0 gives 1600 / 101 = 15. A maximum of 0 gives level 0 without
    // dividing.
    const uint32_t level = m != 0 ? ((m - h) * 16u) / (m + 1u) : 0u;
    const uint32_t player = static_cast<uint32_t>(attached->GetColourValue());
    // The player starts at bit 12 and the level takes bits 24 to 27; the low byte stays 0 for
    // DrawAttached to fill in. Player 2 at level 11 gives 0xB002000.
    return (player | (level & 15u) << 12) << 12;
}

// Types whose flag word has this bit draw through the processor path.
constexpr uint32_t SoftwarePathFlag = 0x400000;

bool AsksForSoftwarePath(CGeneric* object)
{
    const CParRecord* type = object != nullptr ? object->GetTypeRecord() : nullptr;
    return type != nullptr && (static_cast<uint32_t>(type->GetInt(CGeneric::FieldTypeWord)) & SoftwarePathFlag) != 0;
}

int32_t NoCount(CGeneric*)
{
    return 0;
}

CGeneric* NoObject(CGeneric*, int32_t)
{
    return nullptr;
}

int32_t NoGroup(CGeneric*)
{
    // -1 equals none of the groups 0 to 7, so DrawAttached skips the object.
    return -1;
}

MeshAttachmentQueries& Queries()
{
    static MeshAttachmentQueries queries;
    return queries;
}

} // namespace

const MeshAttachmentQueries& GetMeshAttachmentQueries()
{
    // Null entries are filled in the shared table itself on the way out, so callers can call
    // through the result untested, and a table set with only some entries works too. NoCount also
    // serves as the plain 0 for spin, mounts and colour byte.
    MeshAttachmentQueries& q = Queries();
    if (q.count == nullptr)
        q.count = &NoCount;
    if (q.attached == nullptr)
        q.attached = &NoObject;
    if (q.group == nullptr)
        q.group = &NoGroup;
    if (q.spin == nullptr)
        q.spin = &NoCount;
    if (q.mountsBySlot == nullptr)
        q.mountsBySlot = &NoCount;
    if (q.colourByte == nullptr)
        q.colourByte = &NoCount;
    return q;
}

void SetMeshAttachmentQueries(const MeshAttachmentQueries& queries)
{
    Queries() = queries;
}

void CStaticMesh::ReportFrames(CGeneric* object)
{
    bool outside = false;
    for (int32_t t = 0; t < 4; ++t)
        outside = outside || m_awCurrentFrames[t] >= std::max<int32_t>(m_awFrameCounts[t], 1);
    if (!outside)
        return;
    // The report is made once per mesh, the clamping below each time a frame is out of range. With
    // 10 frames, frame 12 becomes 9; with none, it becomes 0. The report reads object, which must
    // not be null.
    if (!m_bFramesReported)
    {
        m_bFramesReported = true;
        char text[512];
        std::snprintf(text, sizeof text,
                      "CStaticMesh::Draw: currFrame >= maxFrame\n%s: %d, %d, %d, %d\n0x%X: %d, %d, %d, %d",
                      m_strName.c_str(), m_awCurrentFrames[0], m_awCurrentFrames[1], m_awCurrentFrames[2],
                      m_awCurrentFrames[3], static_cast<uint32_t>(object->GetTypeId()), object->GetAnimFrame(0),
                      object->GetAnimFrame(1), object->GetAnimFrame(2), object->GetAnimFrame(3));
        TraceLog("%s\n", text);
        if (CConsole* console = CConsole::GetInstance())
            console->Print("%s\n", text);
    }
    for (int32_t t = 0; t < 4; ++t)
        m_awCurrentFrames[t] = static_cast<uint16_t>(
            std::min<int32_t>(m_awCurrentFrames[t], std::max<int32_t>(m_awFrameCounts[t], 1) - 1));
}

int32_t CStaticMesh::Draw(CGeneric* object, int32_t drawType, uint32_t flags)
{
    if (m_pBaseMesh != nullptr)
    {
        // A mesh with a base lends its state, lets the base draw and takes the state back; nothing
        // further down runs for the borrowing mesh itself.
        CStaticMesh* base = LendToBase();
        const int32_t result = base->Draw(object, drawType, flags);
        TakeBackFromBase();
        return result;
    }
    // The model angles are the caller's again when the draw returns.
    struct KeepAngles
    {
        MeshModelAngles saved = MeshModel();
        ~KeepAngles() { MeshModel() = saved; }
    } keepAngles;
    // Each return below is preceded by ApplyScale(true), the counterpart of this call; a new exit
    // needs it too.
    ApplyScale(false);
    const int32_t lod = GetDrawTypeLod(std::clamp(drawType, 0, MeshLodCount - 1));
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
        o->m_nLod = o->m_nLodCount < 2 ? 0 : lod;
    if (object != nullptr)
        ReportFrames(object);
    g_placement = WorldTransform.GetWorld();
    if ((m_root.m_dwFlags & CMeshObject::FlagSkinned) != 0)
    {
        int32_t result = 0;
        {
            CTimerScope timer(GetMeshDrawTimers().skinned);
            result = DrawSkinned(object, drawType, flags);
        }
        ApplyScale(true);
        return result;
    }
    // Taken only after the skinned branch, which returns without releasing it; from here the
    // release at the end is reached.
    CTexture* editor = MeshEditorTexture(object);
    MeshTransformState& transform = MeshTransforms();
    // The whole-mesh offset is applied with the frame of track 0, while the parts start from the
    // root's own track, so the frame is set twice and in this order.
    transform.currentFrame = m_awCurrentFrames[0];
    AddWholeMeshOffset();
    transform.currentFrame = m_awCurrentFrames[std::clamp(m_root.m_nTrack, 0, 3)];
    int32_t result = 0;
    if (MeshForceSoftwarePath() != 0 || AsksForSoftwarePath(object))
    {
        CTimerScope timer(GetMeshDrawTimers().hierSW);
        result = DrawSoftware(object, drawType, flags, editor);
    }
    else
    {
        CTimerScope timer(GetMeshDrawTimers().hierHW);
        result = DrawHardware(object, drawType, flags, editor);
    }
    ApplyScale(true);
    if (editor != nullptr)
        CTextureReleaser::Release(editor);
    return result;
}

bool CStaticMesh::RecordSelection(CMeshObject& meshObject, CGeneric* object, uint32_t flags)
{
    if (object->IsMouseSelectable() == 0)
        return false;
    CMeshSelectionNode* node = SelectionNodeOf(meshObject);
    if (node == nullptr || node->Test(WorldTransform.GetWorld()) == 0)
        return false;
    // Relies on a successful Test having put its record last in the list; nothing may be added
    // between the two.
    SelectionRecord& record = SelectionList()[SelectionList().GetSize() - 1];
    record.object = object;
    record.preciseTest = 1;
    record.mesh = this;
    if ((flags & KeepPlacementFlag) != 0)
    {
        record.matrix = g_placement;
        // Two 16-bit frames share a word: frames 3 and 5 pack to 0x00050003.
        record.frames01 = m_awCurrentFrames[0] | static_cast<uint32_t>(m_awCurrentFrames[1]) << 16;
        record.frames23 = m_awCurrentFrames[2] | static_cast<uint32_t>(m_awCurrentFrames[3]) << 16;
    }
    return true;
}

int32_t CStaticMesh::DrawSoftware(CGeneric* object, int32_t drawType, uint32_t flags, CTexture* editor)
{
    MeshDrawTimers& timers = GetMeshDrawTimers();
    int32_t result = 0;
    CMeshWalk walk(*this, timers.doTransform);
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
    {
        // Enter comes first because the transform, the selection test and DrawAttached work in the
        // placement of this part.
        walk.Enter(*o);
        const int32_t L = std::clamp(o->m_nLod, 0, MeshLodCount - 1);
        const CMeshVertexArray& vertices = o->m_aVertices[L];
        MeshTransformDesc desc;
        desc.vertices = vertices.GetData();
        desc.vertexCount = std::min(vertices.m_nUsed, vertices.GetSize());
        desc.textureFlags = o->m_pTexture != nullptr ? o->m_pTexture->m_flags & 0xFF : 0;
        if (desc.vertexCount > 0)
        {
            {
                CTimerScope timer(timers.translateLists);
                // The draw descriptor names faces but no vertices, so GraphDrawMesh depends on
                // this transform having run just before.
                GraphDriver.GraphTransformMesh(&desc);
            }
            CTimerScope timer(timers.drawMesh);
            const CIntArray& counts = o->m_aGroupFaceCounts[L];
            MeshDrawDesc draw;
            draw.faces = {o->m_aFaces[L].GetData(), o->m_aFaces[L].GetSize()};
            draw.passMask = 1;
            if (counts.IsEmpty())
            {
                draw.texture = editor != nullptr ? editor : GetInstanceTexture(o->m_pTexture);
                GraphDriver.GraphDrawMesh(&draw);
            }
            else
            {
                const CIntArray& materials = o->m_aGroupMaterials[L];
                int32_t first = 0;
                for (int32_t g = 0; g < counts.GetSize(); ++g)
                {
                    const int32_t material = g < materials.GetSize() ? materials[g] : -1;
                    CTexture* texture =
                        material >= 0 && material < m_aMaterials.GetSize() ? m_aMaterials[material] : nullptr;
                    draw.texture = editor != nullptr ? editor : GetInstanceTexture(texture);
                    // Groups are consecutive face ranges: counts 12 and 8 give 0 to 12, then 12 to
                    // 20, with end exclusive.
                    draw.first = first;
                    draw.end = first + counts[g];
                    GraphDriver.GraphDrawMesh(&draw);
                    first = draw.end;
                }
            }
        }
        // Selection and attachments are outside the vertex test, so a part without vertices can
        // still carry objects.
        if (object != nullptr && RecordSelection(*o, object, flags))
            result = 1;
        if ((o->m_dwFlags & AttachGroupsMask) != 0 && DrawAttached(*o, object, drawType, flags) != 0)
            result = 1;
    }
    walk.Close();
    return result;
}

int32_t CStaticMesh::DrawAttached(const CMeshObject& carrierObject, CGeneric* object, int32_t drawType,
                                  uint32_t flags)
{
    // A chain of attached objects that leads back to its carrier stops where the placements nest too deep.
    if (object == nullptr || WorldTransform.GetDepth() >= MaxAttachDepth)
        return 0;
    int32_t result = 0;
    MeshTransformState& transform = MeshTransforms();
    MeshModelAngles& model = MeshModel();
    const MeshAttachmentQueries& q = GetMeshAttachmentQueries();
    for (int32_t g = 0; g < AttachGroups; ++g)
    {
        if ((carrierObject.m_dwFlags & (FirstGroupBit << g)) == 0)
            continue;
        const CMeshSlot& slot = m_aSlots[FirstAttachSlot + g];
        const int32_t count = q.count(object);
        for (int32_t i = 0; i < count; ++i)
        {
            CGeneric* attached = q.attached(object, i);
            if (attached == nullptr || q.group(attached) != g)
                continue;
            CMeshInfo* infos[3] = {attached->GetMainMesh(), attached->GetSecondMesh(), attached->GetThirdMesh()};
            CMesh* mesh = MeshOf(infos[std::clamp(drawType, 0, 2)]);
            if (mesh == nullptr)
                continue;
            // Draw on the attached mesh works with these same globals, so they are saved per
            // object; otherwise the next attachment and the carrier's later parts would use this
            // one's values.
            const uint32_t savedAppearance = transform.appearance;
            const MeshModelAngles savedAngles = model;
            transform.appearance = AttachedAppearance(attached);
            WorldTransform.Push();

            const CByte3& angles = attached->GetDirection();
            float px = slot.m_ptPos.x;
            float py = slot.m_ptPos.y;
            float pz = slot.m_ptPos.z;
            if (q.mountsBySlot(object) != 0)
            {
                CShort3 mount;
                // Moves the attached mesh so that its own mount point, taken at its heading, lands
                // on the carrier's slot. 64 is a quarter of the 256-step circle.
                if (mesh->GetSlotPos(MountSlot, (angles.x + 64) & 255, mount) != 0)
                {
                    px -= mount.x;
                    py -= mount.y;
                    pz -= mount.z;
                }
            }
            // Slot direction and the object's own angle add up and wrap at 256: 32 + 240 = 272
            // becomes 16, or 22.5 degrees.
            const int32_t a = (slot.m_byDirection + angles.x) & 255;
            Mat4 local = MatrixIdentity();
            local.m[0][0] = CosTable[a];
            local.m[0][1] = SinTable[a];
            local.m[1][0] = -SinTable[a];
            local.m[1][1] = CosTable[a];
            local.m[3][0] = px / 256.0f;
            local.m[3][1] = py / 256.0f;
            local.m[3][2] = pz / 256.0f;
            model.direction = (slot.m_byDirection + angles.x + 64) & 255;
            model.pitch = 0;
            model.roll = 0;
            model.barrel = angles.y;
            model.rotor = q.spin(attached) & 255;
            WorldTransform.ComposeWithParent(local);

            for (int32_t t = 0; t < 4; ++t)
            {
                const int32_t frames = std::max<int32_t>(mesh->m_awFrameCounts[t], 1);
                // The current frames live in the mesh, not in the object, so they are set before
                // each draw; a mesh used by several objects would otherwise keep the last one's. A
                // track with no frames gets frame 0.
                mesh->m_awCurrentFrames[t] = static_cast<uint16_t>(std::min<int32_t>(attached->GetAnimFrame(t), frames - 1));
            }
            transform.appearance = (transform.appearance & ~0xFFu) | (static_cast<uint32_t>(q.colourByte(attached)) & 0xFF);
            if (mesh->Draw(attached, drawType, flags) != 0)
                result = 1;
            // An attached object with a particle effect of its own draws it in the attachment's frame.
            if (mesh->GetKind() != CMesh::KindEmitter)
            {
                CParticles* particles = ParticlesOf(attached);
                if (particles != nullptr && particles->GetMesh() != nullptr)
                    particles->GetMesh()->DrawParticles(attached, particles, drawType, ParticleDrawMeshArg);
            }

            // Done after the particles, which still need the attachment's placement.
            WorldTransform.Pop();
            model = savedAngles;
            transform.appearance = savedAppearance;
        }
    }
    return result;
}
