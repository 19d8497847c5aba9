#pragma once

#include "graphics/device/Math3D.h"
#include "graphics/meshes/CMeshPointList.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMeshObject;
class CQuadPatch;
class CTriPatch;

// A skinning weight of a control point or a tessellated position: the weight and the mesh object that acts as the
// bone (not owned).
struct BoneWeight
{
    float weight = 0.0f;
    CMeshObject* bone = nullptr;
};
using BoneWeightList = std::vector<BoneWeight>;

// The weight a list gives a bone: its first entry naming the bone, else 0.
float WeightOfBone(const BoneWeightList& list, const CMeshObject* bone);

// The distinct bones of a patch's corner and edge weight lists (the first count lists), each with the first weight
// met.
void CollectPatchBones(const BoneWeightList* lists, int32_t count, BoneWeightList& bones);
// An interior point's weights: per bone, a third of the sum of the weights its two edge points and its corner have.
void InteriorPointWeights(const BoneWeightList& edgeA, const BoneWeightList& edgeB, const BoneWeightList& corner,
                          const BoneWeightList& bones, BoneWeightList& out);

// One corner of an output triangle that uses a position.
struct CornerRef
{
    int32_t triangle = 0;
    int32_t corner = 0;
};

// An output triangle of the tessellation: indices into the builder's positions, texture coordinates and normals,
// the face's material and flags, and its unit normal.
struct BuilderTriangle
{
    int32_t positions[3] = {};
    int32_t texCoords[3] = {};
    int32_t normals[3] = {};
    int32_t material = 0;
    Vec3 faceNormal;
    uint32_t flags = 0;
};

// The control net of one patch face: corner and edge positions and texture points (u, v, 0), corners C0.. first,
// edge points E0.. in the order around the face (E2k next to corner k, E2k+1 next to the following corner).
struct PatchControlNet
{
    Vec3 corners[4];
    Vec3 cornerTex[4];
    Vec3 edges[8];
    Vec3 edgeTex[8];
};

// Face flags the builder acts on.
enum : uint32_t
{
    PatchAlwaysFlat = 0x2000,
    PatchOnlyCurved = 0x4000, // left out when tessellated flat at level 0
    PatchTwoSided = 0x8000,
};

// The work area in which the curved faces of one mesh object become plain triangles: the patches, the tessellated
// positions, texture coordinates and normals (no two within the mesh tolerance), the triangles, and per position
// the triangle corners that use it and its skinning weights. One construction at a time per thread; the lists keep
// their contents until the next Reset.
class CMeshBuilder
{
public:
    // The largest number of triangles a curved tessellation gives.
    static constexpr int32_t TriangleBudget = 30000;

    struct Lists
    {
        std::vector<std::unique_ptr<CQuadPatch>> quads;
        std::vector<std::unique_ptr<CTriPatch>> tris;
        std::vector<std::vector<CornerRef>> corners;
        std::vector<BoneWeightList> weights;
        CMeshPointList3 positions;
        CMeshPointList2 texCoords;
        CMeshPointList3 normals;
        std::vector<BuilderTriangle> triangles;
    };
    static Lists& Get();

    // Empties positions, texture coordinates, normals, triangles, corner lists and weight lists.
    static void Reset();
    // Drops every patch.
    static void ReleasePatches();
    // Makes a patch of a face's control net (its interior texture points derived) and appends it.
    static CQuadPatch& AddQuadPatch(const PatchControlNet& net, int32_t material, uint32_t flags);
    static CTriPatch& AddTriPatch(const PatchControlNet& net, int32_t material, uint32_t flags);

    // The first entry within the tolerance, or -1 (positions and normals; texture coordinates).
    static int32_t FindPosition(float x, float y, float z, const CMeshPointList3& list);
    static int32_t FindTexCoord(float u, float v, const CMeshPointList2& list);
    // Find, else append; used by every producer of positions and texture coordinates.
    static int32_t AddPosition(const Vec3& p);
    static int32_t AddTexCoord(float u, float v);
    // Appends a triangle of the patch's material and flags and records its corners.
    static void RecordTriangle(const int32_t (&positions)[3], const int32_t (&texCoords)[3], int32_t material,
                               uint32_t flags);
    // The weight list of a position (grown when a position lies beyond the lists sized by the tessellation).
    static BoneWeightList& WeightsOf(int32_t position);

    // The unit normal of every triangle, then the smoothed normal of every position.
    static void ComputeNormals();
    // The normal of a position: the unit sum of the face normals of the triangles using it, stored into them.
    static void SmoothNormal(int32_t position);
    // Keeps the two strongest bones of a position's weights, their weights made to sum to 1.
    static void ReduceWeights(int32_t position);

    // Turns every patch into triangles at a level 0 (flat) to 15 (level + 1 segments per edge); other levels count
    // as 0. The triangle budget lowers the segments so that a curved result stays within it.
    static void Tessellate(int32_t level);
};
