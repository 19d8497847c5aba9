/*
 * Turns a curved triangle face into flat triangles for CMeshBuilder. Tessellate derives the
 * quartic control points from the corners and cubic edge points, samples the patch row by row
 * through Evaluate, and joins neighbouring rows into triangles. Positions, texture points and bone
 * weights are blended with the same 15 factors, so they stay in step across the surface. The
 * corner and edge data, and m_bones through CollectBones, must be in place before Tessellate runs.
 */
#include "graphics/meshes/CTriPatch.h"

#include "graphics/meshes/MeshGeometry.h"

namespace
{

enum : int32_t
{
    C0 = CTriPatch::C0,
    C1 = CTriPatch::C0 + 1,
    C2 = CTriPatch::C0 + 2,
    E0 = CTriPatch::E0,
    I0 = CTriPatch::I0,
    X0 = CTriPatch::X0,
};

// Each row gives the two edge points next to a corner and that corner. The interior point is their
// sum minus the corner, which completes a parallelogram: corner (0, 0) with (1, 0) and (0, 1)
// gives (1, 1).
constexpr int32_t InteriorSources[3][3] = {
    {E0 + 0, E0 + 5, C0},
    {E0 + 1, E0 + 2, C1},
    {E0 + 3, E0 + 4, C2},
};

// Each cubic edge (first corner, two edge points, second corner) and the first of its three quartic points.
constexpr int32_t Edges[3][5] = {
    {C0, E0 + 0, E0 + 1, C1, X0 + 0},
    {C1, E0 + 2, E0 + 3, C2, X0 + 3},
    {C2, E0 + 4, E0 + 5, C0, X0 + 6},
};

// The 15 points of the quartic patch in the order their terms are summed.
constexpr int32_t QuarticPoints[15] = {C0,     C1,     C2,     I0,     I0 + 1, I0 + 2, X0,    X0 + 1,
                                       X0 + 2, X0 + 3, X0 + 4, X0 + 5, X0 + 6, X0 + 7, X0 + 8};

void QuarticWeights(float u, float v, float w, float (&b)[15])
{
    // These are the terms of (u + v + w)^4, so they sum to 1 when u + v + w = 1. At u = v = 0.5, w
    // = 0 the nonzero ones are 1/16, 1/16, 4/16, 6/16 and 4/16.
    b[0] = w * w * w * w;
    b[1] = u * u * u * u;
    b[2] = v * v * v * v;
    b[3] = 12.0f * u * v * w * w;
    b[4] = 12.0f * u * u * v * w;
    b[5] = 12.0f * u * v * v * w;
    b[6] = 4.0f * u * w * w * w;
    b[7] = 6.0f * u * u * w * w;
    b[8] = 4.0f * u * u * u * w;
    b[9] = 4.0f * u * u * u * v;
    b[10] = 6.0f * u * u * v * v;
    b[11] = 4.0f * u * v * v * v;
    b[12] = 4.0f * v * v * v * w;
    b[13] = 6.0f * v * v * w * w;
    b[14] = 4.0f * v * w * w * w;
}

// The three quartic points of a cubic edge A, F, G, B.
void Elevate(float a, float f, float g, float b, float (&out)[3])
{
    // Raises the degree from cubic to quartic without changing the curve; the end points stay as
    // they are. The values 0, 4, 8, 12 give 3, 6 and 9.
    out[0] = a + 0.75f * (f - a);
    out[1] = f + 0.5f * (g - f);
    out[2] = g + 0.25f * (b - g);
}

Vec3 ElevatePoint(const Vec3& a, const Vec3& f, const Vec3& g, const Vec3& b, int32_t k)
{
    float x[3];
    float y[3];
    float z[3];
    Elevate(a.x, f.x, g.x, b.x, x);
    Elevate(a.y, f.y, g.y, b.y, y);
    Elevate(a.z, f.z, g.z, b.z, z);
    return {x[k], y[k], z[k]};
}

} // namespace

// Returns 1 in each case, also when nothing is recorded. For segments of 1 or more it records
// segments squared triangles.
int32_t CTriPatch::Tessellate(int32_t segments)
{
    // Tested before the flat case, so such a patch leaves no triangle at 0 segments even if it is
    // also marked flat.
    if (segments == 0 && (m_dwFlags & PatchOnlyCurved) != 0)
        return 1;
    if ((m_dwFlags & PatchAlwaysFlat) != 0 || segments < 1)
    {
        int32_t p[3];
        int32_t t[3];
        for (int32_t i = 0; i < 3; ++i)
        {
            p[i] = CMeshBuilder::AddPosition(m_positions[C0 + i]);
            CMeshBuilder::WeightsOf(p[i]) = m_weights[C0 + i];
        }
        for (int32_t i = 0; i < 3; ++i)
            t[i] = CMeshBuilder::AddTexCoord(m_texPoints[C0 + i].x, m_texPoints[C0 + i].y);
        CMeshBuilder::RecordTriangle(p, t, m_nMaterial, m_dwFlags);
        return 1;
    }

    for (int32_t i = 0; i < 3; ++i)
    {
        const auto& sources = InteriorSources[i];
        // Only positions are derived here. The interior texture points are used as they stand in
        // m_texPoints.
        m_positions[I0 + i] =
            meshgeo::Sub(meshgeo::Add(m_positions[sources[0]], m_positions[sources[1]]), m_positions[sources[2]]);
    }
    // These three steps fill the remaining points that Evaluate reads, so they must come before
    // the sampling loop.
    InteriorWeights();
    ElevateEdges();
    ElevateEdgeWeights();

    const int32_t s = segments;
    const float d = 1.0f / static_cast<float>(s);
    std::vector<int32_t> positions;
    std::vector<int32_t> texCoords;
    const auto points = static_cast<size_t>((s + 1) * (s + 2) / 2);
    positions.reserve(points);
    texCoords.reserve(points);
    for (int32_t r = s; r >= 0; --r)
    {
        // Rows run from the edge C1 to C2 (w = 0) up to the single point C0, each one point
        // shorter. With s = 2 the rows have 3, 2 and 1 points, the 6 reserved above.
        for (int32_t m = 0; m <= r; ++m)
        {
            const float v = static_cast<float>(m) * d;
            const float u = static_cast<float>(r) * d - v;
            const float w = 1.0f - u - v;
            Evaluate(u, v, w, positions, texCoords);
        }
    }
    size_t rowStart = 0;
    for (int32_t h = s; h >= 1; --h)
    {
        const auto width = static_cast<size_t>(h);
        for (size_t c = 0; c < width; ++c)
        {
            const size_t k = rowStart + c;
            // The row at rowStart holds width + 1 points, so this is the point in the next row
            // beside k. With s = 2 the triangles are (0, 1, 3), (1, 4, 3), (1, 2, 4) and (3, 4,
            // 5).
            const size_t below = k + width + 1;
            CMeshBuilder::RecordTriangle({positions[k], positions[k + 1], positions[below]},
                                         {texCoords[k], texCoords[k + 1], texCoords[below]}, m_nMaterial, m_dwFlags);
            // The last column has no inverted triangle, since the next row is one point shorter.
            // Both kinds keep the same winding as the flat face.
            if (c + 1 < width)
                CMeshBuilder::RecordTriangle({positions[k + 1], positions[below + 1], positions[below]},
                                             {texCoords[k + 1], texCoords[below + 1], texCoords[below]}, m_nMaterial,
                                             m_dwFlags);
        }
        rowStart += width + 1;
    }
    return 1;
}

void CTriPatch::Evaluate(float u, float v, float w, std::vector<int32_t>& positions, std::vector<int32_t>& texCoords)
{
    float b[15];
    QuarticWeights(u, v, w, b);
    Vec3 point;
    Vec3 tex;
    for (int32_t i = 0; i < 15; ++i)
    {
        point = meshgeo::Add(point, meshgeo::Scale(m_positions[QuarticPoints[i]], b[i]));
        tex = meshgeo::Add(tex, meshgeo::Scale(m_texPoints[QuarticPoints[i]], b[i]));
    }
    const int32_t position = CMeshBuilder::AddPosition(point);
    // One index goes to each list per call, so an offset in the grid fits both.
    positions.push_back(position);
    texCoords.push_back(CMeshBuilder::AddTexCoord(tex.x, tex.y));

    BoneWeightList& weights = CMeshBuilder::WeightsOf(position);
    // The list is rebuilt with one entry for each bone in m_bones, even where the sum is 0.
    weights.clear();
    for (const BoneWeight& bone : m_bones)
    {
        float sum = 0.0f;
        for (int32_t i = 0; i < 15; ++i)
            sum += b[i] * WeightOfBone(m_weights[QuarticPoints[i]], bone.bone);
        weights.push_back({sum, bone.bone});
    }
}

void CTriPatch::InteriorWeights()
{
    for (int32_t i = 0; i < 3; ++i)
    {
        const auto& sources = InteriorSources[i];
        InteriorPointWeights(m_weights[sources[0]], m_weights[sources[1]], m_weights[sources[2]], m_bones,
                             m_weights[I0 + i]);
    }
}

void CTriPatch::ElevateEdges()
{
    for (const auto& edge : Edges)
    {
        for (int32_t k = 0; k < 3; ++k)
        {
            m_positions[edge[4] + k] =
                ElevatePoint(m_positions[edge[0]], m_positions[edge[1]], m_positions[edge[2]], m_positions[edge[3]], k);
            m_texPoints[edge[4] + k] =
                ElevatePoint(m_texPoints[edge[0]], m_texPoints[edge[1]], m_texPoints[edge[2]], m_texPoints[edge[3]], k);
        }
    }
}

void CTriPatch::ElevateEdgeWeights()
{
    for (const auto& edge : Edges)
    {
        for (const BoneWeight& bone : m_bones)
        {
            float out[3];
            Elevate(WeightOfBone(m_weights[edge[0]], bone.bone), WeightOfBone(m_weights[edge[1]], bone.bone),
                    WeightOfBone(m_weights[edge[2]], bone.bone), WeightOfBone(m_weights[edge[3]], bone.bone), out);
            // Appends to the edge point's list, so these lists must be empty when the patch is
            // tessellated.
            for (int32_t k = 0; k < 3; ++k)
                m_weights[edge[4] + k].push_back({out[k], bone.bone});
        }
    }
}

void CTriPatch::CollectBones()
{
    // I0 is 9, which covers the corners and cubic edge points. The weights of later points are
    // derived from these and bring no new bones.
    CollectPatchBones(m_weights, I0, m_bones);
}
