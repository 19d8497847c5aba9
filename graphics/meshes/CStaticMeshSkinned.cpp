/*
 * Draws skinned meshes, in which the root object holds the skin and the objects chained after it
 * act as bones. DrawSkinned is the entry: it applies the mesh offset, records the selection, draws
 * the skin and then the attached objects, and puts the world transform back. The skin normally
 * goes through device buffers, built at first use, with bone matrices and lighting loaded into
 * registers for each draw; too many bones or a missing program sends it to the processor instead.
 * Vertices name bones by register, so buffer building, matrix collection and bone counting must
 * all walk the chain in the same order and pass over the same bones, those without entries at the
 * level.
 */
#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshDeviceBuffers.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/RenderStates.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshAttachments.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshLighting.h"
#include "graphics/meshes/MeshSelection.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/GraphSetup.h"
#include "objects/CGeneric.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{

// Covers bits 12 to 20; an object with at least one of them set is offered to DrawAttached.
constexpr uint32_t SkinAttachGroups = 0x1FF000;
constexpr int32_t FirstBoneRegister = 4;
// A bone takes three registers of four floats, so bone n starts at register 4 + 3 * n. Registers 4
// to 87 hold 28 bones before the light block begins at 88.
constexpr int32_t RegistersPerBone = 3;
constexpr int32_t SkinLightRegister = 88;
constexpr uint32_t SkinNoFogFlag = 0x1;
constexpr char CharactersPrefix[] = "CHARACTERS";

CMeshDeviceBuffer* SkinBuffer(CRefCounted* object)
{
    return static_cast<CMeshDeviceBuffer*>(object);
}

// The bone constants, reused by every skinned draw.
std::vector<float>& BoneConstants()
{
    // Shared by all meshes: the contents are valid just until the next skinned draw refills them,
    // while the memory stays allocated.
    static std::vector<float> constants;
    return constants;
}

int32_t SkinFaceCount(const CMeshObject& object, int32_t lod)
{
    // The stored count stands in when the face array is empty, as it can be once the geometry
    // lives in device buffers.
    const int32_t n = object.m_aFaces[lod].GetSize();
    return n != 0 ? n : object.m_anFaceCount[lod];
}

void SetSkinCull(platform::GfxCull cull)
{
    RenderStateRecord& r = RenderStates();
    // The record is marked dirty on a real change alone, so repeated draws with the same culling
    // cause no state update.
    if (r.render.cull != cull)
    {
        r.render.cull = cull;
        r.dirty = true;
    }
}

} // namespace

// Counts the bones that take registers at this level. The root is left out because it is the skin,
// and a bone without entries because it gets no matrix.
int32_t CStaticMesh::CountWeightedBones(int32_t lod) const
{
    int32_t bones = 0;
    for (const CMeshObject* o = m_root.m_pNext; o != nullptr; o = o->m_pNext)
        bones += o->m_aBoneIndices[lod].IsEmpty() ? 0 : 1;
    return bones;
}

// Makes a vertex and an index buffer for each level that has vertices, not just for the one being
// drawn. If any buffer cannot be made or locked, all are released and 0 is returned, so a mesh
// never stays half built.
int32_t CStaticMesh::BuildSkinnedBuffers()
{
    ReleaseDeviceBuffers();
    int32_t vertexTotals[MeshLodCount] = {};
    int32_t indexTotals[MeshLodCount] = {};
    for (int32_t L = 0; L < MeshLodCount; ++L)
    {
        // Every level has buffers of its own, so its vertices and indices begin at 0.
        m_root.m_anFirstVertex[L] = 0;
        m_root.m_anFirstIndex[L] = 0;
        vertexTotals[L] = m_root.m_aVertices[L].GetSize();
        indexTotals[L] = 3 * m_root.m_aFaces[L].GetSize();
    }
    for (int32_t L = 0; L < MeshLodCount; ++L)
    {
        if (vertexTotals[L] <= 0)
            continue;
        // The copy below writes 11 words, 44 bytes, for each vertex; the vertex size used here has
        // to agree with that.
        CMeshDeviceBuffer* vertices = CMeshDeviceBuffer::Create(
            platform::GfxBufferKind::Vertex, static_cast<uint32_t>(vertexTotals[L]) * platform::GfxSkinVertexSize);
        CMeshDeviceBuffer* indices =
            indexTotals[L] > 0
                ? CMeshDeviceBuffer::Create(platform::GfxBufferKind::Index, static_cast<uint32_t>(indexTotals[L]) * 2)
                : nullptr;
        // Stored before the check, so that ReleaseDeviceBuffers can reach a buffer whose partner
        // failed.
        m_apVertexBuffers[L] = vertices;
        m_apIndexBuffers[L] = indices;
        if (vertices == nullptr || (indexTotals[L] > 0 && indices == nullptr))
        {
            ReleaseDeviceBuffers();
            return 0;
        }
        // The skin in words: position, u, v, two weights, the two registers, normal.
        std::vector<uint32_t> words(static_cast<size_t>(vertexTotals[L]) * 11, 0);
        // Floats and packed registers share one array of words; memcpy carries the bits of the
        // float over unchanged.
        const auto put = [&](int32_t vertex, int32_t word, float value)
        { std::memcpy(&words[static_cast<size_t>(vertex) * 11 + static_cast<size_t>(word)], &value, 4); };
        const auto weight = [&](int32_t vertex, int32_t influence)
        {
            float value = 0.0f;
            std::memcpy(&value, &words[static_cast<size_t>(vertex) * 11 + 5 + static_cast<size_t>(influence)], 4);
            return value;
        };
        for (int32_t k = 0; k < vertexTotals[L]; ++k)
        {
            const CMeshVertex& v = m_root.m_aVertices[L][k];
            put(k, 0, v.position.x);
            put(k, 1, v.position.y);
            put(k, 2, v.position.z);
            put(k, 3, v.u);
            put(k, 4, v.v);
            put(k, 8, v.normal.x);
            put(k, 9, v.normal.y);
            put(k, 10, v.normal.z);
        }
        // Registers are handed out in chain order: the first bone with entries gets 4, the second
        // 7.
        uint32_t reg = FirstBoneRegister;
        for (const CMeshObject* o = m_root.m_pNext; o != nullptr; o = o->m_pNext)
        {
            const CIntArray& entries = o->m_aBoneIndices[L];
            const CPlainArray<float>& weights = o->m_aBoneWeights[L];
            for (int32_t k = 0; k < entries.GetSize(); ++k)
            {
                const int32_t vertex = entries[k] & 0xFFFF;
                if (vertex >= vertexTotals[L])
                    continue;
                // A weight of 0 marks a free influence. The first two bones in chain order that
                // name a vertex are taken, and further ones are ignored.
                const int32_t influence = weight(vertex, 0) == 0.0f ? 0 : weight(vertex, 1) == 0.0f ? 1 : -1;
                if (influence < 0)
                    continue;
                put(vertex, 5 + influence, k < weights.GetSize() ? weights[k] : 0.0f);
                uint32_t& packed = words[static_cast<size_t>(vertex) * 11 + 7];
                // Influence 0 uses the low half of the word and influence 1 the high half. A
                // vertex moved by the bones at registers 4 and 7 ends with 0x00070004.
                packed = influence == 0 ? (packed & 0xFFFF0000u) | reg : (packed & 0xFFFFu) | reg << 16;
            }
            // Advances once for each bone with entries, even if none of them was used, because
            // CollectBoneMatrices adds a matrix under the same condition.
            if (!entries.IsEmpty())
                reg += RegistersPerBone;
        }
        void* v = vertices->Lock();
        auto* i = indices != nullptr ? static_cast<uint16_t*>(indices->Lock()) : nullptr;
        if (v == nullptr || (indices != nullptr && i == nullptr))
        {
            vertices->Unlock();
            if (indices != nullptr)
                indices->Unlock();
            ReleaseDeviceBuffers();
            return 0;
        }
        std::memcpy(v, words.data(), words.size() * 4);
        // A level without faces has no index buffer and i is null, but then this loop has nothing
        // to write.
        for (const CMeshFace& face : m_root.m_aFaces[L])
        {
            *i++ = face.a;
            *i++ = face.b;
            *i++ = face.c;
        }
        vertices->Unlock();
        if (indices != nullptr)
            indices->Unlock();
        m_anBufferVertices[L] = vertexTotals[L];
        m_anBufferIndices[L] = indexTotals[L];
    }
    // Set after all levels are filled, so an early return leaves the mesh marked as it was by the
    // release at the top.
    m_bDeviceBuffersBuilt = true;
    // Characters keep nothing on the processor: their selection spheres are made by the draw before this.
    const bool character = strncasecmp(m_strName.c_str(), CharactersPrefix, sizeof CharactersPrefix - 1) == 0;
    // With the buffers filled, processor copies are cut down. Outside the characters, an object
    // with fewer than two levels keeps level 0, and others keep the one that GetDrawTypeLod(2)
    // names.
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
    {
        if (character)
        {
            for (int32_t L = 0; L < MeshLodCount; ++L)
                FreeProcessorLod(*o, L);
        }
        else
            KeepOneProcessorLod(*o, o->m_nLodCount < 2 ? 0 : GetDrawTypeLod(2));
    }
    return 1;
}

// Walks the whole chain with each object's transform in place and returns 1 if at least one object
// was recorded.
int32_t CStaticMesh::SelectSkinned(CGeneric* object, uint32_t flags)
{
    int32_t result = 0;
    CMeshWalk walk(*this, GetMeshDrawTimers().doTransform);
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
    {
        walk.Enter(*o);
        // The result is dropped: the call is made for its effect, also without an object. It must
        // come before BuildSkinnedBuffers gives up the vertices, which is why DrawSkinned selects
        // before it draws.
        SelectionNodeOf(*o);
        if (object != nullptr && RecordSelection(*o, object, flags))
        {
            // Changes the entry at the end of the list, the one just recorded, so nothing may be
            // added between the two steps.
            SelectionList()[SelectionList().GetSize() - 1].preciseTest = 0;
            result = 1;
        }
    }
    walk.Close();
    return result;
}

// Fills the root's matrix list for the current level, with entry n belonging to register 4 + 3 *
// n. The world transform is changed only between Push and Pop.
void CStaticMesh::CollectBoneMatrices()
{
    const int32_t L = std::clamp(m_root.m_nLod, 0, MeshLodCount - 1);
    WorldTransform.Push();
    Mat4 world = WorldTransform.GetWorld();
    // Without the translation the matrices are relative to the mesh's origin. DrawSkinnedDevice
    // adds the position back in the matrix it loads at register 0; doing it here too would move
    // the mesh twice.
    world.m[3][0] = world.m[3][1] = world.m[3][2] = 0.0f;
    WorldTransform.SetWorld(world);
    m_root.m_aBoneMatrices.SetSize(0, -1, 0);
    CMeshWalk walk(*this, GetMeshDrawTimers().bonesTranslate);
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
    {
        walk.Enter(*o);
        // The offset is applied first, bringing a skin vertex into the bone's space, and the
        // bone's present transform second. Swapping the factors would give a different pose.
        if (o != &m_root && !o->m_aBoneIndices[L].IsEmpty())
            m_root.m_aBoneMatrices.Add(MatrixMultiply(o->m_amBoneOffset[L], WorldTransform.GetWorld()));
    }
    walk.Close();
    WorldTransform.Pop();
}

void CStaticMesh::DrawSkinnedGroup(CTexture* texture, int32_t firstVertex, int32_t firstIndex, int32_t primitives,
                                   int32_t vertexCount)
{
    // Both values go unused, since the indices already count from the start of the level's vertex
    // buffer. firstIndex is counted in indices, primitives in triangles.
    static_cast<void>(firstVertex);
    static_cast<void>(vertexCount);
    const int32_t L = std::clamp(m_root.m_nLod, 0, MeshLodCount - 1);
    const auto* vertices = SkinBuffer(m_apVertexBuffers[L]);
    const auto* indices = SkinBuffer(m_apIndexBuffers[L]);
    if (vertices == nullptr || indices == nullptr || primitives <= 0)
        return;
    TextureSelect(texture, MeshTransforms().appearance, 4096);
    const bool tested = IsAlphaTested(texture);
    RenderStateRecord& r = RenderStates();
    if (tested)
    {
        // With Greater and a reference of 1, pixels of alpha 0 and 1 are dropped.
        r.render.alphaTest = true;
        r.render.alphaFunc = platform::GfxCompare::Greater;
        r.render.alphaRef = 1;
        r.dirty = true;
    }
    GraphDrawMeshBuffers(platform::GfxVertexFormat::Skin, *vertices, *indices, firstIndex, primitives);
    // Alpha testing is undone so it cannot leak into the next group, and the texture stages go
    // back to texture times diffuse.
    if (tested)
    {
        r.render.alphaTest = false;
        r.stage0.colorOp = StageOp::Modulate;
        r.stage0.colorArg1 = StageArg::Texture;
        r.stage0.colorArg2 = StageArg::Diffuse;
        r.stage1 = Stage1::Disable;
        r.dirty = true;
    }
}

void CStaticMesh::DrawSkinnedDevice(CGeneric* object, uint32_t flags, CTexture* editor)
{
    const int32_t L = std::clamp(m_root.m_nLod, 0, MeshLodCount - 1);
    if (m_root.m_aVertices[L].m_nUsed == 0)
        return;
    MeshDrawTimers& timers = GetMeshDrawTimers();
    // A level without a vertex buffer counts as built. A buffer that is no longer current makes
    // the whole set be built again.
    const bool built = m_bDeviceBuffersBuilt &&
                       (m_apVertexBuffers[L] == nullptr || SkinBuffer(m_apVertexBuffers[L])->IsCurrent());
    // Bones past the program's registers, or no program: the skin is moved on the processor.
    const int32_t bones = CountWeightedBones(L);
    // Checked while the buffers are still to be made; a mesh already built goes straight on to the
    // device path.
    if (!built && (bones > MaxDeviceBones || GraphDevice().skinningProgram == 0))
    {
        if (!m_bSkinFallbackReported)
        {
            m_bSkinFallbackReported = true;
            if (bones > MaxDeviceBones)
                TraceLog("CStaticMesh: %s has %d weighted bones, more than the %d the skinning program takes; it is "
                         "skinned on the processor\n",
                         m_strName.c_str(), bones, MaxDeviceBones);
            else
                TraceLog("CStaticMesh: no skinning program; %s is skinned on the processor\n", m_strName.c_str());
        }
        DrawSkinnedSoftware(object, editor);
        return;
    }
    if (!built)
    {
        if (BuildSkinnedBuffers() == 0)
        {
            // Reported once for a run of failures: a later success clears the flag, so a new
            // failure is logged again. Nothing is drawn meanwhile.
            if (!m_bBufferFailureReported)
            {
                m_bBufferFailureReported = true;
                TraceLog("CStaticMesh: the device buffers of %s cannot be made; the mesh is not drawn\n",
                         m_strName.c_str());
            }
            return;
        }
        m_bBufferFailureReported = false;
    }
    // Read before the bones are collected; culling, position, light cell and fog below all start
    // from it.
    const Mat4 placement = WorldTransform.GetWorld();
    SetSkinCull(MeshBackFacesFor(placement.m));
    GraphDriver.GraphFog(1);

    {
        CTimerScope timer(timers.bonesTranslate2);
        CollectBoneMatrices();
    }
    {
        CTimerScope timer(timers.bonesPerspective);
        // Just the position, because rotation and scale are already in the bone matrices. With a
        // placement at (10, 20, 0), a skinned point (1, 0, 0) lands at (11, 20, 0) before the view
        // is applied. The product fills registers 0 to 3, right below the first bone.
        Mat4 world = MatrixIdentity();
        world.m[3][0] = placement.m[3][0];
        world.m[3][1] = placement.m[3][1];
        world.m[3][2] = placement.m[3][2];
        GraphSetMeshTransformRegisters(0, MatrixMultiply(world, WorldTransform.GetViewProjection()).m);
    }
    {
        CTimerScope timer(timers.bonesTranslate3);
        const int32_t n = std::min(m_root.m_aBoneMatrices.GetSize(), MaxDeviceBones);
        std::vector<float>& constants = BoneConstants();
        constants.resize(static_cast<size_t>(12 * n));
        for (int32_t b = 0; b < n; ++b)
        {
            const Mat4& m = m_root.m_aBoneMatrices[b];
            for (int32_t r = 0; r < 3; ++r)
            {
                // Each register receives one column of the matrix, so a dot product with (x, y, z,
                // 1) yields one coordinate. The x translation m[3][0] goes to float 3 of the
                // bone's twelve. The fourth column is left out.
                for (int32_t c = 0; c < 4; ++c)
                    constants[static_cast<size_t>(12 * b + 4 * r + c)] = m.m[c][r];
            }
        }
        if (n > 0)
            GraphSetMeshRegisters(FirstBoneRegister, reinterpret_cast<const float(*)[4]>(constants.data()),
                                  RegistersPerBone * n);
    }
    {
        CTimerScope timer(timers.bonesTranslate4);
        const GraphSetupState& scene = GraphSetupData();
        const float* s = scene.lightDirection;
        const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // A light direction of length zero stays a zero vector instead of being divided by zero.
        const float k = length > 0.0f ? 1.0f / length : 0.0f;
        float eye[3];
        CProjection::GetEyePos(eye[0], eye[1], eye[2]);
        float ambient[3];
        float sun[3];
        // Local copies, so that the tint of the object's cell does not alter the scene's own
        // colours.
        std::copy(scene.meshAmbient, scene.meshAmbient + 3, ambient);
        std::copy(scene.sun, scene.sun + 3, sun);
        float terrain[3];
        // floor picks the right cell for negative positions too: -0.5 belongs to cell -1, while a
        // plain cast would give 0.
        TerrainLightAt(static_cast<int32_t>(std::floor(placement.m[3][0])),
                       static_cast<int32_t>(std::floor(placement.m[3][1])), terrain);
        ApplyCellTint(object, ambient, sun);
        float fog = 1.0f;
        if ((flags & SkinNoFogFlag) == 0)
        {
            CGeneric* top = TopCarrier(object);
            // The outermost carrier decides the fog, so a carried object fades together with it.
            // The high byte of the 16-bit position is the cell: 0x1280 gives 0x12, cell 18.
            const int32_t x = top != nullptr ? static_cast<uint16_t>(top->GetPosition().x) >> 8
                                             : static_cast<int32_t>(std::floor(placement.m[3][0]));
            const int32_t y = top != nullptr ? static_cast<uint16_t>(top->GetPosition().y) >> 8
                                             : static_cast<int32_t>(std::floor(placement.m[3][1]));
            fog = std::clamp(TerrainFogAt(x, y) / 255.0f, 0.0f, 1.0f);
        }
        // Fills registers 88 to 95 in the order the skinning program expects: fog in 88, eye in
        // 90, light direction in 92, sun colour in 93, ambient plus terrain light in 94. The last
        // sum is not limited to 1 here.
        const float light[8][4] = {{fog, 1.0f, 1.0f, 1.0f},
                                   {64.0f, 0.0f, 0.0f, 0.0f},
                                   {eye[0], eye[1], eye[2], 0.0f},
                                   {0.0f, 1.0f, 0.0f, 0.0f},
                                   {s[0] * k, s[1] * k, s[2] * k, 0.0f},
                                   {sun[0], sun[1], sun[2], 1.0f},
                                   {ambient[0] + terrain[0], ambient[1] + terrain[1], ambient[2] + terrain[2], 1.0f},
                                   {0.0f, 0.0f, 0.0f, 0.0f}};
        GraphSetMeshRegisters(SkinLightRegister, light, 8);
    }
    {
        CTimerScope timer(timers.bonesDrawMesh);
        const int32_t firstVertex = m_root.m_anFirstVertex[L];
        const int32_t firstIndex = m_root.m_anFirstIndex[L];
        const int32_t vertexCount = m_root.m_aVertices[L].m_nUsed;
        const CIntArray& counts = m_root.m_aGroupFaceCounts[L];
        const CIntArray& materials = m_root.m_aGroupMaterials[L];
        // An editor texture covers the entire skin, so the groups are passed over and all faces go
        // out in one draw.
        if (editor != nullptr || counts.IsEmpty())
        {
            CTexture* texture = editor != nullptr ? editor : GetInstanceTexture(m_root.m_pTexture);
            DrawSkinnedGroup(texture, firstVertex, firstIndex, SkinFaceCount(m_root, L), vertexCount);
        }
        else
        {
            int32_t offset = 0;
            for (int32_t g = 0; g < counts.GetSize(); ++g)
            {
                // A group without a valid material number is still drawn, starting from a null
                // texture, so the offsets of later groups stay right.
                const int32_t material = g < materials.GetSize() ? materials[g] : -1;
                CTexture* texture =
                    material >= 0 && material < m_aMaterials.GetSize() ? m_aMaterials[material] : nullptr;
                DrawSkinnedGroup(GetInstanceTexture(texture), firstVertex, firstIndex + offset, counts[g],
                                 vertexCount);
                // Counted in indices, three to a face: groups of 2 and 5 faces start at 0 and 6.
                offset += 3 * counts[g];
            }
        }
    }
    // Culling goes back to none for whatever is drawn next.
    SetSkinCull(platform::GfxCull::None);
}

// Skins on the processor: each bone passes its share of the vertices to the driver, which then
// projects and draws them. A vertex is not held to two bones here, as it is in the device buffers.
void CStaticMesh::DrawSkinnedSoftware(CGeneric* object, CTexture* editor)
{
    static_cast<void>(object);
    const int32_t L = std::clamp(m_root.m_nLod, 0, MeshLodCount - 1);
    const CMeshVertexArray& skin = m_root.m_aVertices[L];
    const int32_t n = std::min(skin.m_nUsed, skin.GetSize());
    if (n <= 0)
        return;
    std::vector<int32_t> vertices;
    CMeshWalk walk(*this, GetMeshDrawTimers().bonesTranslate);
    for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
    {
        walk.Enter(*o);
        const CIntArray& entries = o->m_aBoneIndices[L];
        // The test follows Enter, so the walk still sees the root and the bones without entries,
        // on whose transforms later objects may depend.
        if (o == &m_root || entries.IsEmpty())
            continue;
        vertices.resize(static_cast<size_t>(entries.GetSize()));
        for (int32_t k = 0; k < entries.GetSize(); ++k)
            vertices[static_cast<size_t>(k)] = entries[k] & 0xFFFF;
        // A vertex named by two bones passes through two calls, each with its own weight.
        // DrawSkinned clears the driver's vertices before any of them.
        MeshBonesDesc bones;
        bones.vertices = skin.GetData();
        bones.vertexCount = n;
        bones.bone = o->m_amBoneOffset[L];
        bones.indices = vertices.data();
        bones.weights = o->m_aBoneWeights[L].GetData();
        // The shorter of the two lists limits the work, so no weight is read past the end.
        bones.count = std::min(entries.GetSize(), o->m_aBoneWeights[L].GetSize());
        GraphDriver.GraphTransformBones(&bones);
    }
    walk.Close();
    // Waits for the last bone, because a vertex has its final place only after all its weights are
    // in.
    GraphDriver.GraphProjectVertices(0, 0, 0, 0, n);
    CTimerScope timer(GetMeshDrawTimers().bonesDrawMesh);
    const CIntArray& counts = m_root.m_aGroupFaceCounts[L];
    MeshDrawDesc draw;
    draw.faces = {m_root.m_aFaces[L].GetData(), m_root.m_aFaces[L].GetSize()};
    draw.passMask = 1;
    if (editor != nullptr || counts.IsEmpty())
    {
        draw.texture = editor != nullptr ? editor : GetInstanceTexture(m_root.m_pTexture);
        GraphDriver.GraphDrawMesh(&draw);
        return;
    }
    const CIntArray& materials = m_root.m_aGroupMaterials[L];
    int32_t first = 0;
    for (int32_t g = 0; g < counts.GetSize(); ++g)
    {
        const int32_t material = g < materials.GetSize() ? materials[g] : -1;
        CTexture* texture = material >= 0 && material < m_aMaterials.GetSize() ? m_aMaterials[material] : nullptr;
        draw.texture = GetInstanceTexture(texture);
        // first and end count faces, not indices as in the device path, and end is exclusive:
        // groups of 2 and 5 faces cover 0 to 2 and 2 to 7.
        draw.first = first;
        draw.end = first + counts[g];
        GraphDriver.GraphDrawMesh(&draw);
        first = draw.end;
    }
}

// Returns 1 if the mesh or something attached to it was recorded for selection. The order is
// fixed: offset, selection, skin, attachments, then the restored transform.
int32_t CStaticMesh::DrawSkinned(CGeneric* object, int32_t drawType, uint32_t flags)
{
    MeshDrawTimers& timers = GetMeshDrawTimers();
    CTimerScope overall(timers.bonesOverall);
    CTexture* editor = MeshEditorTexture(object);
    const int32_t L = std::clamp(m_root.m_nLod, 0, MeshLodCount - 1);
    GraphDriver.GraphClearVertices(0, m_root.m_aVertices[L].GetSize());
    const Mat4 saved = WorldTransform.GetWorld();
    MeshTransformState& transform = MeshTransforms();
    // The whole-mesh offset is taken with the frame of track 0; after it the frame of the root's
    // own track applies, its number held within 0 to 3.
    transform.currentFrame = m_awCurrentFrames[0];
    AddWholeMeshOffset();
    transform.currentFrame = m_awCurrentFrames[std::clamp(m_root.m_nTrack, 0, 3)];

    int32_t result = SelectSkinned(object, flags);
    {
        CTimerScope timer(timers.skinned);
        DrawSkinnedDevice(object, flags, editor);
    }
    // Attached objects are looked through first, so that the second walk is spared when none
    // belongs to a group; -1 means no group.
    if (object != nullptr)
    {
        const MeshAttachmentQueries& q = GetMeshAttachmentQueries();
        bool grouped = false;
        for (int32_t i = 0, n = q.count(object); i < n && !grouped; ++i)
        {
            CGeneric* attached = q.attached(object, i);
            grouped = attached != nullptr && q.group(attached) != -1;
        }
        if (grouped)
        {
            // A separate walk, because each attached object is drawn while the transform of the
            // object that carries it is in place.
            CMeshWalk walk(*this, timers.doTransform);
            for (CMeshObject* o = &m_root; o != nullptr; o = o->m_pNext)
            {
                walk.Enter(*o);
                if ((o->m_dwFlags & SkinAttachGroups) != 0 && DrawAttached(*o, object, drawType, flags) != 0)
                    result = 1;
            }
            walk.Close();
        }
    }
    // Takes the mesh offset out again, so the caller finds the world transform it passed in.
    WorldTransform.SetWorld(saved);
    // The editor texture obtained at the top is held until all drawing is done and released once.
    if (editor != nullptr)
        CTextureReleaser::Release(editor);
    return result;
}
