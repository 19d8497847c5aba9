/*
 * Packs a static mesh's geometry into device buffers and draws the mesh from them. A draw builds
 * the buffers on demand: one vertex and one index buffer per detail level, holding the geometry of
 * the whole object list end to end, after which the processor copies of all but one level are
 * dropped. Each object keeps its offsets and counts, and the draws rely on these. Drawing walks
 * the list twice, unblended groups first and blended ones second, with transforms and light passed
 * in registers. Attached objects drawn in between use the same light registers, so the mesh loads
 * its own again.
 */
#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshDeviceBuffers.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/RenderStates.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshAttachments.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshLighting.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/GraphSetup.h"
#include "objects/CGeneric.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Bits 12 to 20 of an object's flags. One of them set is enough for DrawHardware to call
// DrawAttached for that object.
constexpr uint32_t HardwareAttachGroups = 0x1FF000;
// A greater depth is logged, not refused: DrawHardware still draws the mesh.
constexpr int32_t DeepStack = 20;
constexpr float HighlightPower = 64.0f;
constexpr uint32_t NoFogFlag = 0x1;

// The cast is unchecked. It holds because BuildDeviceBuffers stores CMeshDeviceBuffer objects in
// both buffer arrays. A null entry stays null, and callers test for it.
CMeshDeviceBuffer* AsBuffer(CRefCounted* object)
{
    return static_cast<CMeshDeviceBuffer*>(object);
}

// Gives an empty name when the main mesh is not a CMesh::CInfo or has no mesh. The object itself
// must not be null. The text belongs to the mesh, so it is for immediate use.
const char* MainMeshName(CGeneric* object)
{
    const CMesh::CInfo* info = dynamic_cast<const CMesh::CInfo*>(object->GetMainMesh());
    return info != nullptr && info->GetMesh() != nullptr ? info->GetMesh()->m_strName.c_str() : "";
}

// The transposed product of the placement and the view and projection, and the placement itself: the rows the
// programs read.
void SetTransformRegisters(const Mat4& world)
{
    GraphSetMeshTransformRegisters(0, MatrixMultiply(world, WorldTransform.GetViewProjection()).m);
    float rows[4][4];
    for (int32_t r = 0; r < 4; ++r)
    {
        // Placements keep their translation in row 3, so world.m[3][0] ends up in rows[0][3] and
        // each coordinate is one dot product with a row.
        for (int32_t c = 0; c < 4; ++c)
            rows[r][c] = world.m[c][r];
    }
    GraphSetMeshRegisters(4, rows, 4);
}

// Marks the record dirty only when the mode changes, so a run of objects with equal culling causes
// no needless state update.
void SetCull(platform::GfxCull cull)
{
    RenderStateRecord& r = RenderStates();
    if (r.render.cull != cull)
    {
        r.render.cull = cull;
        r.dirty = true;
    }
}

// FreeProcessorLod empties the face array but remembers its size in m_anFaceCount, so a size of
// zero falls back to that count.
int32_t FaceCountOf(const CMeshObject& object, int32_t lod)
{
    const int32_t n = object.m_aFaces[lod].GetSize();
    return n != 0 ? n : object.m_anFaceCount[lod];
}

} // namespace

int32_t CStaticMesh::BuildDeviceBuffers()
{
    ReleaseDeviceBuffers();
    int32_t vertexTotals[MeshLodCount] = {};
    int32_t indexTotals[MeshLodCount] = {};
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
    {
        for (int32_t L = 0; L < MeshLodCount; ++L)
        {
            // Offsets are taken before the object's own sizes are added. If the root has 100
            // vertices and 40 faces, the next object starts at vertex 100 and index 120.
            o->m_anFirstVertex[L] = vertexTotals[L];
            o->m_anFirstIndex[L] = indexTotals[L];
            vertexTotals[L] += o->m_aVertices[L].GetSize();
            indexTotals[L] += 3 * o->m_aFaces[L].GetSize();
        }
    }
    for (int32_t L = 0; L < MeshLodCount; ++L)
    {
        // A level without vertices gets no buffers, and that is no failure: DrawDeviceGroup draws
        // nothing for a null buffer.
        if (vertexTotals[L] <= 0)
            continue;
        // Indices are 16 bits wide: a level with more vertices than they reach cannot be drawn from one buffer.
        if (vertexTotals[L] > 65536)
            return 0;
        CMeshDeviceBuffer* vertices = CMeshDeviceBuffer::Create(
            platform::GfxBufferKind::Vertex, static_cast<uint32_t>(vertexTotals[L]) * platform::GfxMeshVertexSize);
        CMeshDeviceBuffer* indices =
            indexTotals[L] > 0
                ? CMeshDeviceBuffer::Create(platform::GfxBufferKind::Index, static_cast<uint32_t>(indexTotals[L]) * 2)
                : nullptr;
        // Stored before the check, so that ReleaseDeviceBuffers can also find a buffer whose
        // partner could not be made.
        m_apVertexBuffers[L] = vertices;
        m_apIndexBuffers[L] = indices;
        if (vertices == nullptr || (indexTotals[L] > 0 && indices == nullptr))
        {
            ReleaseDeviceBuffers();
            return 0;
        }
        auto* v = static_cast<float*>(vertices->Lock());
        auto* i = indices != nullptr ? static_cast<uint16_t*>(indices->Lock()) : nullptr;
        if (v == nullptr || (indices != nullptr && i == nullptr))
        {
            vertices->Unlock();
            if (indices != nullptr)
                indices->Unlock();
            ReleaseDeviceBuffers();
            return 0;
        }
        for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
        {
            for (const CMeshVertex& vertex : o->m_aVertices[L])
            {
                // Eight floats, 32 bytes. GfxMeshVertexSize must agree with this, since it sizes
                // the buffer that v steps through.
                const float words[8] = {vertex.position.x, vertex.position.y, vertex.position.z, vertex.normal.x,
                                        vertex.normal.y,   vertex.normal.z,   vertex.u,          vertex.v};
                std::memcpy(v, words, sizeof words);
                v += 8;
            }
            // Faces number vertices from 0 within their object, while the buffer is shared. With
            // 100 vertices before it, face (0, 1, 2) is stored as (100, 101, 102). The pointer i
            // is null only when the level has no faces, and then this loop does not run.
            const int32_t first = o->m_anFirstVertex[L];
            for (const CMeshFace& face : o->m_aFaces[L])
            {
                *i++ = static_cast<uint16_t>(face.a + first);
                *i++ = static_cast<uint16_t>(face.b + first);
                *i++ = static_cast<uint16_t>(face.c + first);
            }
        }
        vertices->Unlock();
        if (indices != nullptr)
            indices->Unlock();
        m_anBufferVertices[L] = vertexTotals[L];
        m_anBufferIndices[L] = indexTotals[L];
    }
    m_bDeviceBuffersBuilt = true;
    // The processor copies go only now, because the buffers of all levels were filled from them.
    // An object with fewer than two levels keeps level 0, the others keep the level GetDrawTypeLod
    // gives for draw type 2.
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
        KeepOneProcessorLod(*o, o->m_nLodCount < 2 ? 0 : GetDrawTypeLod(2));
    return 1;
}

void CStaticMesh::KeepOneProcessorLod(CMeshObject& object, int32_t keep)
{
    for (int32_t L = 0; L < MeshLodCount; ++L)
    {
        if (L != keep)
            FreeProcessorLod(object, L);
    }
}

void CStaticMesh::FreeProcessorLod(CMeshObject& object, int32_t lod)
{
    const int32_t used = object.m_aVertices[lod].m_nUsed;
    object.m_aVertices[lod].RemoveAll();
    // The used count is put back after the removal because DrawHardware still reads it as the
    // object's vertex count.
    object.m_aVertices[lod].m_nUsed = used;
    // The test keeps a second call on an emptied level from overwriting the remembered face count
    // with 0.
    if (object.m_aFaces[lod].GetSize() != 0)
        object.m_anFaceCount[lod] = object.m_aFaces[lod].GetSize();
    object.m_aFaces[lod].RemoveAll();
}

// A null vertex buffer belongs to a level without vertices and counts as ready. A buffer that is
// no longer current does not, which makes PrepareDeviceBuffers build again.
bool CStaticMesh::DeviceBuffersReady(int32_t lod) const
{
    if (!m_bDeviceBuffersBuilt)
        return false;
    const auto* vertices = AsBuffer(m_apVertexBuffers[lod]);
    return vertices == nullptr || vertices->IsCurrent();
}

// Only writes to the log: the mesh, then the object that TopCarrier finds, then what is attached
// to that object.
void CStaticMesh::ReportDeepStack(CGeneric* object)
{
    TraceLog("Model stack > 20: 0x%X %s\n", object != nullptr ? static_cast<uint32_t>(object->GetTypeId()) : 0u,
             m_strName.c_str());
    CGeneric* top = TopCarrier(object);
    if (top == nullptr)
        return;
    TraceLog("Object: 0x%X %s\n", static_cast<uint32_t>(top->GetTypeId()), MainMeshName(top));
    const MeshAttachmentQueries& q = GetMeshAttachmentQueries();
    const int32_t count = q.count(top);
    for (int32_t i = 0; i < count; ++i)
    {
        CGeneric* attached = q.attached(top, i);
        if (attached != nullptr)
            TraceLog("   SubObject: 0x%X %d %s\n", static_cast<uint32_t>(attached->GetTypeId()), q.group(attached),
                     MainMeshName(attached));
    }
}

// While the build fails, it is tried again at each draw but logged once. A successful build clears
// the flag, so a later failure is logged anew.
bool CStaticMesh::PrepareDeviceBuffers(int32_t lod)
{
    if (DeviceBuffersReady(lod))
        return true;
    if (BuildDeviceBuffers() != 0)
    {
        m_bBufferFailureReported = false;
        return true;
    }
    if (!m_bBufferFailureReported)
    {
        m_bBufferFailureReported = true;
        TraceLog("CStaticMesh: the device buffers of %s cannot be made; the mesh is not drawn\n", m_strName.c_str());
    }
    return false;
}

// Returns 1 when RecordSelection or DrawAttached reported something for one of the objects,
// otherwise 0, also when the buffers cannot be made.
int32_t CStaticMesh::DrawHardware(CGeneric* object, int32_t drawType, uint32_t flags, CTexture* editor)
{
    const int32_t rootLod = std::clamp(m_root.m_nLod, 0, MeshLodCount - 1);
    if (!PrepareDeviceBuffers(rootLod))
        return 0;
    if (WorldTransform.GetDepth() > DeepStack)
        ReportDeepStack(object);

    const MeshObjectLight light = RigidMeshLight(object);
    const GraphSetupState& scene = GraphSetupData();
    float eye[3];
    CProjection::GetEyePos(eye[0], eye[1], eye[2]);
    const float* s = scene.lightDirection;
    const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // A zero direction stays zero instead of causing a division by zero. Otherwise the registers
    // get a unit vector: (0, 3, 4) becomes (0, 0.6, 0.8).
    const float k = length > 0.0f ? 1.0f / length : 0.0f;
    // The light of this object; set again after attached objects, which light themselves.
    const float lightRegisters[4][4] = {{eye[0], eye[1], eye[2], 0.0f},
                                        {s[0] * k, s[1] * k, s[2] * k, 0.0f},
                                        {light.sun[0], light.sun[1], light.sun[2], 0.0f},
                                        {light.ambient[0], light.ambient[1], light.ambient[2], 1.0f}};
    GraphSetMeshRegisters(8, lightRegisters, 4);

    MeshDrawTimers& timers = GetMeshDrawTimers();
    int32_t result = 0;
    // Blended faces mix with what is already in the picture, so the unblended groups of the whole
    // mesh have to be drawn before the first blended one.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        CMeshWalk walk(*this, timers.doTransform);
        for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
        {
            // Each object is entered in both passes, drawn or not, and before WorldTransform is
            // read for it.
            walk.Enter(*o);
            const int32_t L = std::clamp(o->m_nLod, 0, MeshLodCount - 1);
            const CIntArray& counts = o->m_aGroupFaceCounts[L];
            const CIntArray& materials = o->m_aGroupMaterials[L];
            const auto groupTexture = [&](int32_t g)
            {
                // A group without a material entry, or with an index outside m_aMaterials, hands a
                // null texture to GetInstanceTexture.
                const int32_t material = g < materials.GetSize() ? materials[g] : -1;
                CTexture* texture =
                    material >= 0 && material < m_aMaterials.GetSize() ? m_aMaterials[material] : nullptr;
                return GetInstanceTexture(texture);
            };
            bool drawn = editor != nullptr;
            if (!drawn && counts.IsEmpty())
                drawn = IsBlended(GetInstanceTexture(o->m_pTexture)) == (pass == 1);
            // One group that belongs to this pass is enough. An object with both an unblended and
            // a blended group is set up in both passes.
            for (int32_t g = 0; !drawn && g < counts.GetSize(); ++g)
                drawn = IsBlended(groupTexture(g)) == (pass == 1);
            if (drawn)
            {
                GraphDriver.GraphFog(0);
                GraphDriver.GraphZWrite(1);
                SetTransformRegisters(WorldTransform.GetWorld());
                SetCull(MeshBackFacesFor(WorldTransform.GetWorld().m));
                CTimerScope hierTimer(timers.hierHW1);
                CTimerScope drawTimer(timers.drawMesh);
                const int32_t firstVertex = o->m_anFirstVertex[L];
                const int32_t firstIndex = o->m_anFirstIndex[L];
                const int32_t vertexCount = o->m_aVertices[L].m_nUsed;
                if (editor != nullptr || counts.IsEmpty())
                {
                    CTexture* texture = editor != nullptr ? editor : GetInstanceTexture(o->m_pTexture);
                    DrawDeviceGroup(object, texture, L, firstVertex, firstIndex,
                                    FaceCountOf(*o, L), vertexCount, flags);
                }
                else
                {
                    int32_t offset = 0;
                    for (int32_t g = 0; g < counts.GetSize(); ++g)
                    {
                        CTexture* texture = groupTexture(g);
                        if (IsBlended(texture) == (pass == 1))
                            DrawDeviceGroup(object, texture, L, firstVertex, firstIndex + offset, counts[g],
                                            vertexCount, flags);
                        // Advances past groups this pass skips too, since their indices still lie
                        // in the buffer. With counts 10 and 4 the second group starts 30 indices
                        // in, whichever pass draws it.
                        offset += 3 * counts[g];
                    }
                }
            }
            if (drawn && object != nullptr && RecordSelection(*o, object, flags))
                result = 1;
            // Limited to the first pass so that attached objects are not drawn twice. It does not
            // depend on whether this object had anything to draw itself.
            if (pass == 0 && (o->m_dwFlags & HardwareAttachGroups) != 0)
            {
                CTimerScope timer(timers.hierHW2);
                SetCull(platform::GfxCull::None);
                if (DrawAttached(*o, object, drawType, flags) != 0)
                    result = 1;
                GraphSetMeshRegisters(8, lightRegisters, 4);
            }
        }
        walk.Close();
    }
    SetCull(platform::GfxCull::None);
    return result;
}

// Draws one range of the level's index buffer, choosing fog by place and highlight, blending and
// alpha test by texture. DrawHardware must have loaded the transform, culling and light first.
void CStaticMesh::DrawDeviceGroup(CGeneric* object, CTexture* texture, int32_t lod, int32_t firstVertex,
                                  int32_t firstIndex, int32_t primitives, int32_t vertexCount, uint32_t flags)
{
    // Not needed for the draw, because the stored indices already include the object's first
    // vertex.
    static_cast<void>(firstVertex);
    static_cast<void>(vertexCount);
    const auto* vertices = AsBuffer(m_apVertexBuffers[lod]);
    const auto* indices = AsBuffer(m_apIndexBuffers[lod]);
    if (vertices == nullptr || indices == nullptr || primitives <= 0)
        return;
    TextureSelect(texture, MeshTransforms().appearance, 4096);
    const bool blended = IsBlended(texture);
    const bool tested = IsAlphaTested(texture);
    // If a blended group wrote depth, it would hide faces behind it that are drawn later.
    if (blended)
        GraphDriver.GraphZWrite(0);
    float fogEnd = 0.0f;
    bool fog = false;
    if ((flags & NoFogFlag) == 0)
    {
        const Mat4& world = WorldTransform.GetWorld();
        CGeneric* top = TopCarrier(object);
        // Positions count 1/256 cell, so the shift gives the cell: 0x1280 becomes 0x12, cell 18.
        // Without a carrier the cell comes from the world translation, rounded down.
        const int32_t x = top != nullptr ? static_cast<uint16_t>(top->GetPosition().x) >> 8
                                         : static_cast<int32_t>(std::floor(world.m[3][0]));
        const int32_t y = top != nullptr ? static_cast<uint16_t>(top->GetPosition().y) >> 8
                                         : static_cast<int32_t>(std::floor(world.m[3][1]));
        const float f = TerrainFogAt(x, y) / 255.0f;
        if (f < 1.0f)
        {
            float eye[3];
            CProjection::GetEyePos(eye[0], eye[1], eye[2]);
            const float dx = world.m[3][0] - eye[0];
            const float dy = world.m[3][1] - eye[1];
            const float dz = world.m[3][2] - eye[2];
            // With a fog value of 51, f is 0.2. At distance 8 the fog then ends at 8 / 0.8 = 10,
            // and a linear fade from the eye leaves 1 - 8/10 = 0.2 there. As f is below 1 the
            // divisor stays above 0, and the bound 1e-4 covers an object right at the eye.
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            fog = true;
            // At the object's own distance the fog leaves the share f of its colour.
            fogEnd = std::max(d / (1.0f - std::max(f, 0.0f)), 1e-4f);
        }
    }
    GraphDriver.GraphFog(fog ? 1 : 0);
    RenderStateRecord& r = RenderStates();
    const bool highlight = HasHighlight(texture);
    // Kept because a highlight switches specular on for this group whatever was set before, and
    // the old setting has to return after the draw.
    const bool savedSpecular = r.specular;
    GraphDriver.GraphSpecular(highlight ? 1 : savedSpecular ? 1 : 0);
    // Register 12 follows the light registers 8 to 11 and holds fog switch, fog end, highlight
    // switch and highlight power.
    GraphSetMeshRegister(12, fog ? 1.0f : 0.0f, fogEnd, highlight ? 1.0f : 0.0f, HighlightPower);
    if (tested)
    {
        // These fields are written straight into the record, so dirty must be set by hand. Pixels
        // pass when their alpha is greater than the reference 1.
        r.render.alphaTest = true;
        r.render.alphaFunc = platform::GfxCompare::Greater;
        r.render.alphaRef = 1;
        r.dirty = true;
    }
    GraphDrawMeshBuffers(platform::GfxVertexFormat::Mesh, *vertices, *indices, firstIndex, primitives);
    if (tested)
    {
        // Besides ending the test, this leaves the first texture stage at texture times diffuse
        // and the second one off.
        r.render.alphaTest = false;
        r.stage0.colorOp = StageOp::Modulate;
        r.stage0.colorArg1 = StageArg::Texture;
        r.stage0.colorArg2 = StageArg::Diffuse;
        r.stage1 = Stage1::Disable;
        r.dirty = true;
    }
    GraphDriver.GraphSpecular(savedSpecular ? 1 : 0);
    if (blended)
        GraphDriver.GraphZWrite(1);
    GraphDriver.GraphFog(0);
    GraphDriver.GraphFog(1);
}
