/*
 * Turns a curved four-corner face into triangles for the mesh builder. Tessellate either emits two
 * flat triangles or derives the interior control points and has Evaluate sample the surface on a
 * regular grid, whose points it then joins cell by cell. Positions, weights and texture points of
 * corners and edges must be set beforehand. CollectBones has to run before a curved build as well,
 * since InteriorWeights and Evaluate work from m_bones and Tessellate does not fill it.
 */
#include "graphics/meshes/CQuadPatch.h"

#include "graphics/meshes/MeshGeometry.h"

namespace
{

enum : int32_t
{
    C1 = CQuadPatch::C0 + 1,
    C2 = CQuadPatch::C0 + 2,
    C3 = CQuadPatch::C0 + 3,
    E0 = CQuadPatch::E0,
    I0 = CQuadPatch::I0,
};

// The control points as a 4 x 4 grid: a along u (C0 to C3), b along v (C0 to C1).
constexpr int32_t Grid[4][4] = {
    {CQuadPatch::C0, E0 + 0, E0 + 1, C1},
    {E0 + 7, I0 + 0, I0 + 1, E0 + 2},
    {E0 + 6, I0 + 3, I0 + 2, E0 + 3},
    {C3, E0 + 5, E0 + 4, C2},
};

// For each interior point: its two edge points and its corner.
constexpr int32_t InteriorSources[4][3] = {
    {E0 + 0, E0 + 7, CQuadPatch::C0},
    {E0 + 1, E0 + 2, C1},
    {E0 + 3, E0 + 4, C2},
    {E0 + 5, E0 + 6, C3},
};

// The four cubic Bernstein weights at t, which add up to 1. At t = 0 they are 1, 0, 0, 0, so the
// curve starts exactly on its first control point; at t = 0.5 they are 0.125, 0.375, 0.375, 0.125.
void Bernstein(float t, float (&b)[4])
{
    const float s = 1.0f - t;
    b[0] = s * s * s;
    b[1] = 3.0f * t * s * s;
    b[2] = 3.0f * t * t * s;
    b[3] = t * t * t;
}

} // namespace

int32_t CQuadPatch::Tessellate(int32_t segments)
{
    // A patch marked this way adds no triangles at zero segments, yet still counts as done.
    if (segments == 0 && (m_dwFlags & PatchOnlyCurved) != 0)
        return 1;
    // The flag wins over any segment count; negative counts also end up here.
    if ((m_dwFlags & PatchAlwaysFlat) != 0 || segments < 1)
    {
        int32_t p[4];
        for (int32_t i = 0; i < 4; ++i)
        {
            p[i] = CMeshBuilder::AddPosition(m_positions[C0 + i]);
            CMeshBuilder::WeightsOf(p[i]) = m_weights[C0 + i];
        }
        int32_t t[4];
        for (const int32_t corner : {0, 2, 1, 3})
            t[corner] = CMeshBuilder::AddTexCoord(m_texPoints[C0 + corner].x, m_texPoints[C0 + corner].y);
        // The flat form is split along the diagonal from C0 to C2, with the same winding as the
        // curved grid below.
        CMeshBuilder::RecordTriangle({p[0], p[1], p[2]}, {t[0], t[1], t[2]}, m_nMaterial, m_dwFlags);
        CMeshBuilder::RecordTriangle({p[0], p[2], p[3]}, {t[0], t[2], t[3]}, m_nMaterial, m_dwFlags);
        return 1;
    }

    // Each interior point completes a parallelogram: with the corner at (0, 0, 0) and its edge
    // points at (1, 0, 0) and (0, 1, 0) it becomes (1, 1, 0). Only positions and weights are
    // derived; the interior m_texPoints are used as they stand.
    for (int32_t i = 0; i < 4; ++i)
    {
        const auto& sources = InteriorSources[i];
        m_positions[I0 + i] =
            meshgeo::Sub(meshgeo::Add(m_positions[sources[0]], m_positions[sources[1]]), m_positions[sources[2]]);
    }
    // Must precede the sampling, which reads the weights of all sixteen points.
    InteriorWeights();

    const float d = 1.0f / static_cast<float>(segments);
    const auto side = static_cast<size_t>(segments) + 1;
    std::vector<int32_t> positions;
    std::vector<int32_t> texCoords;
    positions.reserve(side * side);
    texCoords.reserve(side * side);
    for (int32_t i = 0; i <= segments; ++i)
    {
        // Each call appends exactly one entry to both lists, which gives the row-by-row order the
        // index arithmetic below relies on.
        for (int32_t j = 0; j <= segments; ++j)
            Evaluate(static_cast<float>(i) * d, static_cast<float>(j) * d, positions, texCoords);
    }
    const int32_t s = segments;
    for (int32_t i = 0; i < s; ++i)
    {
        for (int32_t j = 0; j < s; ++j)
        {
            // With s = 2, cell i = 1, j = 0 has k = 3 and below = 6, giving triangles (3, 4, 6)
            // and (4, 7, 6).
            const auto k = static_cast<size_t>(i * (s + 1) + j);
            const size_t below = k + static_cast<size_t>(s) + 1;
            CMeshBuilder::RecordTriangle({positions[k], positions[k + 1], positions[below]},
                                         {texCoords[k], texCoords[k + 1], texCoords[below]}, m_nMaterial, m_dwFlags);
            CMeshBuilder::RecordTriangle({positions[k + 1], positions[below + 1], positions[below]},
                                         {texCoords[k + 1], texCoords[below + 1], texCoords[below]}, m_nMaterial,
                                         m_dwFlags);
        }
    }
    return 1;
}

void CQuadPatch::Evaluate(float u, float v, std::vector<int32_t>& positions, std::vector<int32_t>& texCoords)
{
    float bu[4];
    float bv[4];
    Bernstein(u, bu);
    Bernstein(v, bv);
    Vec3 point;
    Vec3 tex;
    for (int32_t a = 0; a < 4; ++a)
    {
        for (int32_t b = 0; b < 4; ++b)
        {
            const float weight = bu[a] * bv[b];
            point = meshgeo::Add(point, meshgeo::Scale(m_positions[Grid[a][b]], weight));
            tex = meshgeo::Add(tex, meshgeo::Scale(m_texPoints[Grid[a][b]], weight));
        }
    }
    const int32_t position = CMeshBuilder::AddPosition(point);
    positions.push_back(position);
    texCoords.push_back(CMeshBuilder::AddTexCoord(tex.x, tex.y));

    BoneWeightList& weights = CMeshBuilder::WeightsOf(position);
    // Emptied first, so a position that already has weights gets them replaced, not extended.
    weights.clear();
    for (const BoneWeight& bone : m_bones)
    {
        float sum = 0.0f;
        for (int32_t a = 0; a < 4; ++a)
        {
            for (int32_t b = 0; b < 4; ++b)
                sum += bu[a] * bv[b] * WeightOfBone(m_weights[Grid[a][b]], bone.bone);
        }
        // Every bone of the patch gets an entry, even when its sum is zero.
        weights.push_back({sum, bone.bone});
    }
}

void CQuadPatch::InteriorWeights()
{
    for (int32_t i = 0; i < 4; ++i)
    {
        const auto& sources = InteriorSources[i];
        InteriorPointWeights(m_weights[sources[0]], m_weights[sources[1]], m_weights[sources[2]], m_bones,
                             m_weights[I0 + i]);
    }
}

void CQuadPatch::CollectBones()
{
    // I0 is 12 and serves as the count, which stops the search before the interior points, whose
    // weights are themselves derived from m_bones.
    CollectPatchBones(m_weights, I0, m_bones);
}
