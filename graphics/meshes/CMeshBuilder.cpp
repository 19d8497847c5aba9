/*
 * Turns curved patches into indexed triangles with smoothed normals and at most two bones per
 * position in the longer weight lists. Callers add patches first and then call Tessellate, which
 * empties the old output, lets each patch write its triangles, and finishes with normals and
 * weights. All of it lives in one work area per thread, reached through Get, so the results stay
 * readable there until the next Reset. Positions are merged on entry, and the shared index is what
 * lets neighbouring triangles smooth together. Patches outlive a tessellation and go only with
 * ReleasePatches.
 */
#include "graphics/meshes/CMeshBuilder.h"

#include "graphics/meshes/CQuadPatch.h"
#include "graphics/meshes/CTriPatch.h"
#include "graphics/meshes/MeshGeometry.h"

#include <cmath>

namespace
{

constexpr int32_t MaxLevel = 15;

// Interior texture point of a corner: the two edge points next to it minus the corner.
Vec3 Interior(const Vec3& edgeA, const Vec3& edgeB, const Vec3& corner)
{
    // Completes a parallelogram: corner (0, 0) with edge points (0.3, 0) and (0, 0.3) gives (0.3,
    // 0.3).
    return meshgeo::Sub(meshgeo::Add(edgeA, edgeB), corner);
}

} // namespace

float WeightOfBone(const BoneWeightList& list, const CMeshObject* bone)
{
    for (const BoneWeight& entry : list)
    {
        if (entry.bone == bone)
            return entry.weight;
    }
    return 0.0f;
}

// Bones are compared by pointer and kept in the order first met. The output is cleared before the
// lists are read, so it must not be one of them.
void CollectPatchBones(const BoneWeightList* lists, int32_t count, BoneWeightList& bones)
{
    bones.clear();
    for (int32_t point = 0; point < count; ++point)
    {
        for (const BoneWeight& entry : lists[point])
        {
            bool known = false;
            for (const BoneWeight& bone : bones)
                known = known || bone.bone == entry.bone;
            if (!known)
                bones.push_back(entry);
        }
    }
}

// The result follows the order of bones and keeps entries of weight 0. As it is cleared first, out
// must not be one of the inputs.
void InteriorPointWeights(const BoneWeightList& edgeA, const BoneWeightList& edgeB, const BoneWeightList& corner,
                          const BoneWeightList& bones, BoneWeightList& out)
{
    constexpr float OneThird = 0.33333334f;
    out.clear();
    for (const BoneWeight& bone : bones)
    {
        // A bone missing from a list counts as 0 there: weights 0.6 and 0.3 at the edge points and
        // none at the corner give 0.9 / 3 = 0.3.
        const float sum =
            WeightOfBone(edgeA, bone.bone) + WeightOfBone(edgeB, bone.bone) + WeightOfBone(corner, bone.bone);
        out.push_back({sum * OneThird, bone.bone});
    }
}

CMeshBuilder::Lists& CMeshBuilder::Get()
{
    // Each thread gets its own lists, which persist between calls; a reference from here must not
    // be used to share results with another thread.
    thread_local Lists lists;
    return lists;
}

// Leaves quads and tris alone, because Tessellate calls this just before it reads them.
void CMeshBuilder::Reset()
{
    Lists& lists = Get();
    lists.positions.Clear();
    lists.texCoords.Clear();
    lists.normals.Clear();
    lists.triangles.clear();
    lists.corners.clear();
    lists.weights.clear();
}

void CMeshBuilder::ReleasePatches()
{
    Lists& lists = Get();
    lists.quads.clear();
    lists.tris.clear();
}

CQuadPatch& CMeshBuilder::AddQuadPatch(const PatchControlNet& net, int32_t material, uint32_t flags)
{
    auto patch = std::make_unique<CQuadPatch>();
    for (int32_t i = 0; i < 4; ++i)
    {
        patch->m_positions[CQuadPatch::C0 + i] = net.corners[i];
        patch->m_texPoints[CQuadPatch::C0 + i] = net.cornerTex[i];
    }
    for (int32_t i = 0; i < 8; ++i)
    {
        patch->m_positions[CQuadPatch::E0 + i] = net.edges[i];
        patch->m_texPoints[CQuadPatch::E0 + i] = net.edgeTex[i];
    }
    const Vec3* c = net.cornerTex;
    const Vec3* e = net.edgeTex;
    // Corner k lies between edge points 2k and 2k - 1, wrapping at the start, so corner 0 takes
    // points 0 and 7. Only texture points are derived here; the interior positions are not set.
    patch->m_texPoints[CQuadPatch::I0 + 0] = Interior(e[0], e[7], c[0]);
    patch->m_texPoints[CQuadPatch::I0 + 1] = Interior(e[1], e[2], c[1]);
    patch->m_texPoints[CQuadPatch::I0 + 2] = Interior(e[3], e[4], c[2]);
    patch->m_texPoints[CQuadPatch::I0 + 3] = Interior(e[5], e[6], c[3]);
    patch->m_nMaterial = material;
    patch->m_dwFlags = flags;
    Get().quads.push_back(std::move(patch));
    // The patch is held by pointer, so this reference survives later additions and ends with
    // ReleasePatches.
    return *Get().quads.back();
}

// Reads only the first three corners and six edge points of the net; the other entries may stay
// unset. With six edge points the wrap for corner 0 ends at point 5.
CTriPatch& CMeshBuilder::AddTriPatch(const PatchControlNet& net, int32_t material, uint32_t flags)
{
    auto patch = std::make_unique<CTriPatch>();
    for (int32_t i = 0; i < 3; ++i)
    {
        patch->m_positions[CTriPatch::C0 + i] = net.corners[i];
        patch->m_texPoints[CTriPatch::C0 + i] = net.cornerTex[i];
    }
    for (int32_t i = 0; i < 6; ++i)
    {
        patch->m_positions[CTriPatch::E0 + i] = net.edges[i];
        patch->m_texPoints[CTriPatch::E0 + i] = net.edgeTex[i];
    }
    const Vec3* c = net.cornerTex;
    const Vec3* e = net.edgeTex;
    patch->m_texPoints[CTriPatch::I0 + 0] = Interior(e[0], e[5], c[0]);
    patch->m_texPoints[CTriPatch::I0 + 1] = Interior(e[1], e[2], c[1]);
    patch->m_texPoints[CTriPatch::I0 + 2] = Interior(e[3], e[4], c[2]);
    patch->m_nMaterial = material;
    patch->m_dwFlags = flags;
    Get().tris.push_back(std::move(patch));
    return *Get().tris.back();
}

int32_t CMeshBuilder::FindPosition(float x, float y, float z, const CMeshPointList3& list)
{
    const float value[3] = {x, y, z};
    return list.Find(value);
}

int32_t CMeshBuilder::FindTexCoord(float u, float v, const CMeshPointList2& list)
{
    const float value[2] = {u, v};
    return list.Find(value);
}

// A point within the tolerance of a stored one gets the existing index, so patches that meet share
// positions, and with them normals and weights.
int32_t CMeshBuilder::AddPosition(const Vec3& p)
{
    const float value[3] = {p.x, p.y, p.z};
    return Get().positions.FindOrAdd(value);
}

int32_t CMeshBuilder::AddTexCoord(float u, float v)
{
    const float value[2] = {u, v};
    return Get().texCoords.FindOrAdd(value);
}

// Growing can move the lists, so the returned reference holds only until a later call grows them
// again. The position must be a real index, not the -1 of a failed search.
BoneWeightList& CMeshBuilder::WeightsOf(int32_t position)
{
    Lists& lists = Get();
    if (static_cast<size_t>(position) >= lists.weights.size())
        lists.weights.resize(static_cast<size_t>(position) + 1);
    return lists.weights[static_cast<size_t>(position)];
}

void CMeshBuilder::RecordTriangle(const int32_t (&positions)[3], const int32_t (&texCoords)[3], int32_t material,
                                  uint32_t flags)
{
    Lists& lists = Get();
    BuilderTriangle triangle;
    for (int32_t k = 0; k < 3; ++k)
    {
        triangle.positions[k] = positions[k];
        triangle.texCoords[k] = texCoords[k];
    }
    triangle.material = material;
    triangle.flags = flags;
    // Taken before the append, so it is the new triangle's own index, which the corner entries
    // below refer to.
    const auto index = static_cast<int32_t>(lists.triangles.size());
    lists.triangles.push_back(triangle);
    for (int32_t k = 0; k < 3; ++k)
    {
        const auto position = static_cast<size_t>(positions[k]);
        if (position >= lists.corners.size())
            lists.corners.resize(position + 1);
        lists.corners[position].push_back({index, k});
    }
}

void CMeshBuilder::ComputeNormals()
{
    Lists& lists = Get();
    // All face normals have to exist before the second loop, since smoothing a position sums those
    // of every triangle around it.
    for (BuilderTriangle& triangle : lists.triangles)
    {
        const auto& a = lists.positions[triangle.positions[0]].v;
        const auto& b = lists.positions[triangle.positions[1]].v;
        const auto& c = lists.positions[triangle.positions[2]].v;
        triangle.faceNormal = meshgeo::FaceNormal({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]});
    }
    for (int32_t position = 0; position < lists.positions.GetSize(); ++position)
        SmoothNormal(position);
}

// Each face normal is added with the same weight, whatever the triangle's area. Equal results
// share one entry of the normal list, so different positions can end up with the same normal
// index.
void CMeshBuilder::SmoothNormal(int32_t position)
{
    Lists& lists = Get();
    if (static_cast<size_t>(position) >= lists.corners.size())
        return;
    const std::vector<CornerRef>& corners = lists.corners[static_cast<size_t>(position)];
    Vec3 sum;
    for (const CornerRef& corner : corners)
        sum = meshgeo::Add(sum, lists.triangles[static_cast<size_t>(corner.triangle)].faceNormal);
    const Vec3 normal = meshgeo::UnitOrUp(sum);
    const float value[3] = {normal.x, normal.y, normal.z};
    const int32_t index = lists.normals.FindOrAdd(value);
    for (const CornerRef& corner : corners)
        lists.triangles[static_cast<size_t>(corner.triangle)].normals[corner.corner] = index;
}

void CMeshBuilder::ReduceWeights(int32_t position)
{
    Lists& lists = Get();
    if (static_cast<size_t>(position) >= lists.weights.size())
        return;
    BoneWeightList& list = lists.weights[static_cast<size_t>(position)];
    // One or two entries stay exactly as they are, without rescaling.
    if (list.size() < 3)
        return;
    // a tracks the strongest entry and b the second; on equal weights the earlier entry keeps its
    // place. With 0.2, 0.5, 0.3 the start is a = 1, b = 0, and the loop then moves b to 2.
    size_t a = list[1].weight > list[0].weight ? 1 : 0;
    size_t b = 1 - a;
    for (size_t k = 2; k < list.size(); ++k)
    {
        if (list[k].weight > list[a].weight)
        {
            b = a;
            a = k;
        }
        else if (list[k].weight > list[b].weight)
            b = k;
    }
    const float sum = list[a].weight + list[b].weight;
    // Two strongest weights of 0 stay 0: such a position is in no bone's list.
    const float weightB = sum != 0.0f ? list[b].weight / sum : 0.0f;
    // Taken as the remainder so that the pair sums to 1: 0.5 and 0.3 give 0.375 for b and 0.625
    // for a.
    const float weightA = sum != 0.0f ? 1.0f - weightB : 0.0f;
    // Copies, because assign below replaces the list they come from. The lower index goes first,
    // so the two bones keep their original order.
    BoneWeight first = list[a < b ? a : b];
    BoneWeight second = list[a < b ? b : a];
    (a < b ? first : second).weight = weightA;
    (a < b ? second : first).weight = weightB;
    list.assign({first, second});
}

void CMeshBuilder::Tessellate(int32_t level)
{
    if (level < 0 || level > MaxLevel)
        level = 0;
    // Runs before the test for no patches, so a mesh without any ends with empty lists and not
    // with the previous result.
    Reset();
    Lists& lists = Get();
    int32_t segments = level > 0 ? level + 1 : 0;
    // A quad counts as two triangles; each such unit yields segments * segments triangles when
    // curved.
    const auto equivalents = static_cast<int32_t>(lists.tris.size() + 2 * lists.quads.size());
    if (equivalents == 0)
        return;
    // With 100 quads there are 200 units, 30000 / 200 = 150 and the root cut to 12, so level 15
    // drops from 16 segments to 12 and gives 28800 triangles. Above 30000 units the budget is 0
    // and the result is flat.
    const auto budget = static_cast<int32_t>(std::sqrt(static_cast<double>(TriangleBudget / equivalents)));
    if (segments > budget)
        segments = budget;
    // Three corners per triangle is an upper bound for distinct positions, so the lists are sized
    // once here: 200 units at 12 segments need 200 * 432 = 86400 entries.
    const int32_t slots = segments > 0 ? 3 * segments * segments : 3;
    const size_t entries = static_cast<size_t>(equivalents) * static_cast<size_t>(slots);
    lists.corners.resize(entries);
    lists.weights.resize(entries);
    for (const auto& patch : lists.tris)
        patch->Tessellate(segments);
    for (const auto& patch : lists.quads)
        patch->Tessellate(segments);
    ComputeNormals();
    for (int32_t position = 0; position < lists.positions.GetSize(); ++position)
        ReduceWeights(position);
}
