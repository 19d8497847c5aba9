// Levels of detail of text-defined static meshes: faces, material groups and tangent frames from plain faces, and
// the construction of patch models through the mesh builder.
#include "graphics/meshes/CMeshBuilder.h"
#include "graphics/meshes/CMeshPointList.h"
#include "graphics/meshes/CQuadPatch.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/CTriPatch.h"
#include "graphics/meshes/MeshGeometry.h"
#include "graphics/meshes/MeshTextLists.h"
#include "graphics/meshes/MeshTextLoad.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace
{

// Serves two kinds of test below: the texture area of a face and the length of summed tangents. A
// value at or under it is treated as zero, which keeps it out of the divisions.
constexpr float TangentEpsilon = 0.0000001f;
constexpr uint32_t FaceDrawn = 1;
constexpr uint32_t FaceLooksUp = 2;

// The index of the negation of a normal, appended when no normal lies within the tolerance of it.
int32_t AddNegatedNormal(CMeshPointList3& normals, int32_t index)
{
    // The components are negated into a local array first, because n refers into the list that
    // FindOrAdd may enlarge.
    const auto& n = normals[index].v;
    const float negated[3] = {-n[0], -n[1], -n[2]};
    return normals.FindOrAdd(negated);
}

// Corner indices are stored in 16 bits, so they must stay below 65536 to survive the cast. The
// flags of the text face are merged in by their low 16 bits: with faceFlags 0 and a normal whose z
// is 0.8 the result is 1 | 2 = 3.
CMeshFace MakeFace(const CMeshVertexArray& vertices, int32_t a, int32_t b, int32_t c, int32_t faceFlags)
{
    CMeshFace face;
    face.a = static_cast<uint16_t>(a);
    face.b = static_cast<uint16_t>(b);
    face.c = static_cast<uint16_t>(c);
    const Vec3 normal = meshgeo::FaceNormal(vertices[a].position, vertices[b].position, vertices[c].position);
    face.flags = static_cast<uint16_t>(FaceDrawn | (normal.z > 0.5f ? FaceLooksUp : 0) |
                                       (static_cast<uint32_t>(faceFlags) & 0xFFFF));
    return face;
}

void AddTangents(CMeshVertex& vertex, const Vec3& s, const Vec3& t)
{
    vertex.tangentS = meshgeo::Add(vertex.tangentS, s);
    vertex.tangentT = meshgeo::Add(vertex.tangentT, t);
}

Vec3 Divided(const Vec3& v, float d)
{
    return {v.x / d, v.y / d, v.z / d};
}

// The tangent frames of the vertices in use: per face the directions in which u and v grow, summed per vertex and
// made unit; a vertex without a usable frame gets the axes.
void ComputeTangentFrames(CMeshVertexArray& vertices, const CPlainArray<CMeshFace>& faces)
{
    // The sums start at zero because the face loop accumulates into the same fields that finally
    // hold the frame.
    for (int32_t i = 0; i < vertices.m_nUsed; ++i)
    {
        vertices[i].tangentS = {};
        vertices[i].tangentT = {};
    }
    for (const CMeshFace& face : faces)
    {
        CMeshVertex& a = vertices[face.a];
        CMeshVertex& b = vertices[face.b];
        CMeshVertex& c = vertices[face.c];
        const float du1 = b.u - a.u;
        const float dv1 = b.v - a.v;
        const float du2 = c.u - a.u;
        const float dv2 = c.v - a.v;
        // Twice the signed area of the face in texture space. For corners at uv (0,0), (1,0) and
        // (0,1) it is 1 * 1 - 0 * 0 = 1, and s and t come out as edge1 and edge2 themselves.
        const float d = du1 * dv2 - du2 * dv1;
        // A face whose texture corners coincide or lie on one line has no direction for u or v and
        // adds nothing. Written as a negated comparison, the test also skips a NaN.
        if (!(std::fabs(d) > TangentEpsilon))
            continue;
        const Vec3 edge1 = meshgeo::Sub(b.position, a.position);
        const Vec3 edge2 = meshgeo::Sub(c.position, a.position);
        // Solves edge1 = du1 * s + dv1 * t and edge2 = du2 * s + dv2 * t for s and t, the movement
        // in space for one unit of u and of v.
        const Vec3 s = Divided(meshgeo::Sub(meshgeo::Scale(edge1, dv2), meshgeo::Scale(edge2, dv1)), d);
        const Vec3 t = Divided(meshgeo::Sub(meshgeo::Scale(edge2, du1), meshgeo::Scale(edge1, du2)), d);
        AddTangents(a, s, t);
        AddTangents(b, s, t);
        AddTangents(c, s, t);
    }
    for (int32_t i = 0; i < vertices.m_nUsed; ++i)
    {
        CMeshVertex& vertex = vertices[i];
        const float lengthS = meshgeo::Length(vertex.tangentS);
        const float lengthT = meshgeo::Length(vertex.tangentT);
        // A sum can be zero because no usable face touches the vertex or because the directions of
        // its faces cancel out; both cases fall through to the axes.
        if (lengthS > TangentEpsilon && lengthT > TangentEpsilon)
        {
            const Vec3 s = Divided(vertex.tangentS, lengthS);
            const Vec3 t = Divided(vertex.tangentT, lengthT);
            const Vec3 n = meshgeo::Cross(s, t);
            const float lengthN = meshgeo::Length(n);
            // Parallel s and t span no plane, so their cross product cannot serve as the third
            // axis.
            if (lengthN > TangentEpsilon)
            {
                Vec3 unitN = Divided(n, lengthN);
                // The side the cross product points to depends on whether the texture is mirrored
                // on the surface. Flipping it towards the vertex normal keeps the third axis on
                // the lit side in both cases.
                if (meshgeo::Dot(unitN, vertex.normal) < 0.0f)
                    unitN = meshgeo::Scale(unitN, -1.0f);
                vertex.tangentS = s;
                // The third axis was computed before this sign change, so it must not be derived
                // again from the stored S and T without allowing for the negation.
                vertex.tangentT = meshgeo::Scale(t, -1.0f);
                vertex.tangentSxT = unitN;
                continue;
            }
        }
        vertex.tangentS = {1.0f, 0.0f, 0.0f};
        vertex.tangentT = {0.0f, 1.0f, 0.0f};
        vertex.tangentSxT = {0.0f, 0.0f, 1.0f};
    }
}

Vec3 TexPoint(const CMeshUV& uv)
{
    return {uv.u, uv.v, 0.0f};
}

} // namespace

// Rebuilds the level named by object.m_nLod, which has to be set before the call. A group is
// closed whenever the material changes, so faces must arrive sorted by material to give one group
// for each. Returns 0 as soon as a vertex is refused, leaving the level partly filled and without
// tangent frames.
int32_t CStaticMesh::FillLodFaces(CMeshObject& object, const std::vector<CMeshTextFace>& faces,
                                  const CMeshPointList3& positions, const CMeshPointList2& uvs,
                                  CMeshPointList3& normals, CMeshVertexKeys& keys)
{
    const int32_t lod = object.m_nLod;
    CPlainArray<CMeshFace>& out = object.m_aFaces[lod];
    CMeshVertexArray& vertices = object.m_aVertices[lod];
    CIntArray& counts = object.m_aGroupFaceCounts[lod];
    CIntArray& materials = object.m_aGroupMaterials[lod];
    out.SetSize(0);
    vertices.SetSize(0);
    vertices.m_nUsed = 0;
    counts.SetSize(0);
    materials.SetSize(0);
    keys.Clear();

    // Starting with the first face's material keeps the loop from closing an empty group at once.
    // Materials 0, 0, 2 give the counts 2, 1 and the group materials 0, 2.
    int32_t current = faces.empty() ? 0 : faces.front().material;
    int32_t run = 0;
    for (const CMeshTextFace& face : faces)
    {
        if (face.material != current)
        {
            counts.Add(run);
            materials.Add(current);
            run = 1;
            current = face.material;
        }
        else
            ++run;
        int32_t v[3];
        for (int32_t k = 0; k < 3; ++k)
        {
            // Corners go through the key table, so a vertex index can be shared between faces; a
            // negative index means that the vertex could not be added.
            v[k] = object.AddLodVertex(keys, positions, uvs, normals, face.positions[k], face.uvs[k], face.normals[k]);
            if (v[k] < 0)
                return 0;
        }
        out.Add(MakeFace(vertices, v[0], v[1], v[2], face.flags));
        if ((static_cast<uint32_t>(face.flags) & PatchTwoSided) == 0)
            continue;
        // The back of a two-sided face: reversed winding, negated normals, in the same group.
        ++run;
        int32_t negated[3];
        for (int32_t k = 0; k < 3; ++k)
            negated[k] = AddNegatedNormal(normals, face.normals[k]);
        int32_t g[3];
        // Corner 1 goes to slot 2 and corner 2 to slot 1, which turns the winding round, while the
        // vertices are still added in the order 0, 1, 2.
        g[0] = object.AddLodVertex(keys, positions, uvs, normals, face.positions[0], face.uvs[0], negated[0]);
        g[2] = object.AddLodVertex(keys, positions, uvs, normals, face.positions[1], face.uvs[1], negated[1]);
        g[1] = object.AddLodVertex(keys, positions, uvs, normals, face.positions[2], face.uvs[2], negated[2]);
        if (g[0] < 0 || g[1] < 0 || g[2] < 0)
            return 0;
        out.Add(MakeFace(vertices, g[0], g[1], g[2], face.flags));
    }
    // Reached on success alone: the early returns above leave the current frames as they were.
    for (uint16_t& frame : m_awCurrentFrames)
        frame = 0;
    // No material change follows the last group, so it is closed here. An empty face list leaves
    // run at 0 and writes no group.
    if (run != 0)
    {
        counts.Add(run);
        materials.Add(current);
    }
    // Runs last because each vertex sums over its faces, backs of two-sided faces included.
    ComputeTangentFrames(vertices, out);
    return 1;
}

// Gives the higher levels in use the geometry of level 0. Objects with neither patches nor a
// skinned root are marked as having a single level instead.
void CStaticMesh::CopyLodZero()
{
    // The root's flag decides for the whole chain, since the bones carry the weights of the root's
    // vertices and must have them at the same levels.
    const bool skinned = (m_root.m_dwFlags & CMeshObject::FlagSkinned) != 0;
    for (CMeshObject* object = &m_root; object != nullptr; object = object->m_pNext)
    {
        const bool patches = !object->m_aPatches.IsEmpty();
        for (int32_t lod = 1; lod < MeshLodCount; ++lod)
        {
            if (!patches && !skinned)
                object->m_nLodCount = 1;
            else if (IsLodInUse(lod))
            {
                // The count becomes the full number of levels even when some are not in use; those
                // keep the contents they had.
                object->m_nLodCount = MeshLodCount;
                object->m_aFaces[lod] = object->m_aFaces[0];
                object->m_aVertices[lod] = object->m_aVertices[0];
                object->m_aGroupFaceCounts[lod] = object->m_aGroupFaceCounts[0];
                object->m_aGroupMaterials[lod] = object->m_aGroupMaterials[0];
                object->m_aBoneIndices[lod] = object->m_aBoneIndices[0];
                object->m_aBoneWeights[lod] = object->m_aBoneWeights[0];
                // A copied root keeps the vertex keys of its level 0 for the skinning preparation.
                if (object == &m_root && !patches)
                    RootVertexKeys()[lod] = RootVertexKeys()[0];
            }
        }
    }
}

int32_t CStaticMesh::BuildRigidLod(CMeshObject& object, int32_t lod, const CMeshTextureArray& materials)
{
    return BuildPatchLod(object, lod, materials, false);
}

int32_t CStaticMesh::BuildSkinnedLod(CMeshObject& object, int32_t lod, const CMeshTextureArray& materials)
{
    return BuildPatchLod(object, lod, materials, true);
}

// Turns the patches of one object into the faces of one level: control nets go into the builder,
// are tessellated, and come back as triangles for FillLodFaces. The builder is shared static
// state, so two builds must not overlap. Returns 0 when the level cannot be filled.
int32_t CStaticMesh::BuildPatchLod(CMeshObject& object, int32_t lod, const CMeshTextureArray& materials, bool skinned)
{
    CMeshBuilder::Reset();
    CMeshBuilder::ReleasePatches();
    const bool root = &object == &m_root;
    // Weights refer to positions of the root, so any other object is built as rigid even when
    // skinned is set.
    const bool weighted = skinned && root;

    // The bones that name each root vertex, in chain order.
    std::unordered_map<int32_t, BoneWeightList> bonesOfVertex;
    if (weighted)
    {
        // Bones list the vertices they move, while a patch needs the bones of each control point,
        // so the lists are turned round here. They are input now and are overwritten with
        // tessellated positions at the end; they must be filled anew before the same level is
        // built again.
        for (CMeshObject* bone = m_root.m_pNext; bone != nullptr; bone = bone->m_pNext)
        {
            const CIntArray& indices = bone->m_aBoneIndices[lod];
            const CPlainArray<float>& weights = bone->m_aBoneWeights[lod];
            for (int32_t k = 0; k < indices.GetSize() && k < weights.GetSize(); ++k)
                bonesOfVertex[indices[k]].push_back({weights[k], bone});
        }
    }
    const auto weightsOf = [&bonesOfVertex](int32_t vertex)
    {
        const auto found = bonesOfVertex.find(vertex);
        return found != bonesOfVertex.end() ? found->second : BoneWeightList();
    };

    for (const CMeshPatchFace& face : object.m_aPatches)
    {
        const int32_t* v = face.values;
        // Any corner count other than 3 is read as 4. Each side has two edge points, hence 6 for a
        // triangle and 8 for a quad.
        const int32_t corners = v[PatchCornerCount] == 3 ? 3 : 4;
        PatchControlNet net;
        BoneWeightList cornerWeights[4];
        BoneWeightList edgeWeights[8];
        bool anyWeight = false;
        for (int32_t k = 0; k < corners; ++k)
        {
            net.corners[k] = object.m_aPositions[v[PatchCornerPositions + k]];
            net.cornerTex[k] = TexPoint(object.m_aUVs[v[PatchCornerUVs + k]]);
        }
        for (int32_t k = 0; k < 2 * corners; ++k)
        {
            net.edges[k] = object.m_aPositions[v[PatchEdgePositions + k]];
            net.edgeTex[k] = TexPoint(object.m_aUVs[v[PatchEdgeUVs + k]]);
        }
        if (weighted)
        {
            for (int32_t k = 0; k < corners; ++k)
            {
                cornerWeights[k] = weightsOf(v[PatchCornerPositions + k]);
                anyWeight = anyWeight || !cornerWeights[k].empty();
            }
            for (int32_t k = 0; k < 2 * corners; ++k)
            {
                edgeWeights[k] = weightsOf(v[PatchEdgePositions + k]);
                anyWeight = anyWeight || !edgeWeights[k].empty();
            }
        }
        if (corners == 3)
        {
            CTriPatch& patch = CMeshBuilder::AddTriPatch(net, v[PatchMaterial], static_cast<uint32_t>(v[PatchFlags]));
            if (anyWeight)
            {
                // Slot k after C0 must describe the same point as net.corners[k], and slot k after
                // E0 the same as net.edges[k].
                for (int32_t k = 0; k < 3; ++k)
                    patch.m_weights[CTriPatch::C0 + k] = cornerWeights[k];
                for (int32_t k = 0; k < 6; ++k)
                    patch.m_weights[CTriPatch::E0 + k] = edgeWeights[k];
                patch.CollectBones();
            }
        }
        else
        {
            CQuadPatch& patch = CMeshBuilder::AddQuadPatch(net, v[PatchMaterial], static_cast<uint32_t>(v[PatchFlags]));
            if (anyWeight)
            {
                for (int32_t k = 0; k < 4; ++k)
                    patch.m_weights[CQuadPatch::C0 + k] = cornerWeights[k];
                for (int32_t k = 0; k < 8; ++k)
                    patch.m_weights[CQuadPatch::E0 + k] = edgeWeights[k];
                patch.CollectBones();
            }
        }
    }
    CMeshBuilder::Tessellate(GetLodTessellationLevel(lod));

    // The level is filled straight from the builder's lists; only the normals grow (negated ones of two-sided
    // faces), so they are taken over. Nothing else touches the builder until the Reset below.
    CMeshBuilder::Lists& lists = CMeshBuilder::Get();
    const CMeshPointList3& positions = lists.positions;
    const CMeshPointList2& texCoords = lists.texCoords;
    CMeshPointList3 normals = std::move(lists.normals);
    std::vector<CMeshTextFace> faces(lists.triangles.size());
    for (size_t i = 0; i < faces.size(); ++i)
    {
        const BuilderTriangle& triangle = lists.triangles[i];
        for (int32_t k = 0; k < 3; ++k)
        {
            faces[i].positions[k] = triangle.positions[k];
            faces[i].uvs[k] = triangle.texCoords[k];
            faces[i].normals[k] = triangle.normals[k];
        }
        faces[i].material = triangle.material;
        faces[i].flags = static_cast<int32_t>(triangle.flags);
    }
    // FillLodFaces opens a group at each change of material: 1, 0, 1 would make three groups,
    // sorted it makes two. The stable sort keeps the tessellation order within a material.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const CMeshTextFace& a, const CMeshTextFace& b) { return a.material < b.material; });
    HoldMeshTexture(object.m_pTexture, materials.IsEmpty() ? nullptr : materials[0]);

    CMeshVertexKeys keys;
    if (FillLodFaces(object, faces, positions, texCoords, normals, keys) == 0)
    {
        CMeshBuilder::Reset();
        return 0;
    }
    // Kept for the root alone, because the bone lists written below name its positions and the
    // keys relate those to vertices.
    if (root)
        RootVertexKeys()[lod] = std::move(keys);
    if (weighted)
    {
        // This walk starts at the root, unlike the one that read the lists, so that the root's own
        // lists are emptied too.
        for (CMeshObject* bone = &m_root; bone != nullptr; bone = bone->m_pNext)
        {
            bone->m_aBoneIndices[lod].SetSize(0);
            bone->m_aBoneWeights[lod].SetSize(0);
        }
        // The entries are position indices, not vertex indices: one position can become several
        // vertices with different uvs or normals.
        for (int32_t position = 0; position < positions.GetSize(); ++position)
        {
            // The weight list may be shorter than the position list; the positions past its end
            // get no bone.
            if (static_cast<size_t>(position) >= lists.weights.size())
                break;
            for (const BoneWeight& entry : lists.weights[static_cast<size_t>(position)])
            {
                if (entry.weight > 0.0f)
                {
                    entry.bone->m_aBoneIndices[lod].Add(position);
                    entry.bone->m_aBoneWeights[lod].Add(entry.weight);
                }
            }
        }
    }
    // The references to positions, uvs and weights point into the builder, so it cannot be emptied
    // earlier.
    CMeshBuilder::Reset();
    return 1;
}
