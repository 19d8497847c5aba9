#pragma once

#include "graphics/meshes/CMeshBuilder.h"

#include <cstdint>
#include <vector>

// A bicubic patch of 16 control points made from a four-corner face: corners C0..C3, edge points E0..E7 and
// interior points I0..I3 (one next to each corner).
class CQuadPatch
{
public:
    enum : int32_t
    {
        C0 = 0,
        E0 = 4,
        I0 = 12,
        PointCount = 16,
    };

    // Adds the patch's triangles to the builder at s segments per edge (0: flat). Answers 1.
    int32_t Tessellate(int32_t segments);
    // Evaluates the grid point (u, v): its position, texture coordinate and weights, whose indices are appended.
    void Evaluate(float u, float v, std::vector<int32_t>& positions, std::vector<int32_t>& texCoords);
    // Weight lists of the interior points from their corner's and edge points' weights.
    void InteriorWeights();
    // The distinct bones of the corner and edge points' weights, each with the first weight met.
    void CollectBones();

    Vec3 m_positions[PointCount];
    BoneWeightList m_weights[PointCount];
    BoneWeightList m_bones;
    Vec3 m_texPoints[PointCount];
    int32_t m_nMaterial = 0;
    uint32_t m_dwFlags = 0;
};
