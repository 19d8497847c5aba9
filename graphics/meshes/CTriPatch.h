#pragma once

#include "graphics/meshes/CMeshBuilder.h"

#include <cstdint>
#include <vector>

// A quartic triangle patch made from a three-corner face with cubic edges: corners C0..C2, edge points E0..E5,
// interior points I0..I2 and the quartic edge points X0..X8 (three per edge, from the edge's first corner on).
class CTriPatch
{
public:
    enum : int32_t
    {
        C0 = 0,
        E0 = 3,
        I0 = 9,
        X0 = 12,
        PointCount = 21,
    };

    int32_t Tessellate(int32_t segments);
    // Evaluates the point of barycentric coordinates (u, v, w): (0, 0, 1) is C0, (1, 0, 0) C1 and (0, 1, 0) C2.
    void Evaluate(float u, float v, float w, std::vector<int32_t>& positions, std::vector<int32_t>& texCoords);
    void InteriorWeights();
    // Positions and texture points, and weights, of the quartic edge points.
    void ElevateEdges();
    void ElevateEdgeWeights();
    void CollectBones();

    Vec3 m_positions[PointCount];
    Vec3 m_texPoints[PointCount];
    BoneWeightList m_weights[PointCount];
    BoneWeightList m_bones;
    int32_t m_nMaterial = 0;
    uint32_t m_dwFlags = 0;
};
