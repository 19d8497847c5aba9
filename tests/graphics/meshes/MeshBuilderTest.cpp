// The mesh builder: tolerant look-ups (hashed and linear alike), weight reduction, normals and the tessellation of
// triangle and quad patches.
#include "graphics/meshes/CMeshBuilder.h"
#include "graphics/meshes/CMeshObject.h"
#include "graphics/meshes/CMeshPointList.h"
#include "graphics/meshes/CMeshVertexKeys.h"
#include "graphics/meshes/CQuadPatch.h"
#include "graphics/meshes/CTriPatch.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

class MeshBuilder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CMeshBuilder::Reset();
        CMeshBuilder::ReleasePatches();
    }
    void TearDown() override
    {
        SetMeshLinearSearch(false);
        CMeshBuilder::Reset();
        CMeshBuilder::ReleasePatches();
    }
};

Vec3 Lerp(const Vec3& a, const Vec3& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// A flat net over the given corners (3 or 4), edge points at the thirds of each edge; texture points equal to the
// positions' x and y.
PatchControlNet FlatNet(const std::vector<Vec3>& corners)
{
    PatchControlNet net;
    const auto count = static_cast<int32_t>(corners.size());
    for (int32_t k = 0; k < count; ++k)
    {
        const Vec3& a = corners[static_cast<size_t>(k)];
        const Vec3& b = corners[static_cast<size_t>((k + 1) % count)];
        net.corners[k] = a;
        net.cornerTex[k] = {a.x, a.y, 0.0f};
        net.edges[2 * k] = Lerp(a, b, 1.0f / 3.0f);
        net.edges[2 * k + 1] = Lerp(a, b, 2.0f / 3.0f);
        net.edgeTex[2 * k] = {net.edges[2 * k].x, net.edges[2 * k].y, 0.0f};
        net.edgeTex[2 * k + 1] = {net.edges[2 * k + 1].x, net.edges[2 * k + 1].y, 0.0f};
    }
    return net;
}

PatchControlNet UnitQuad(float x = 0.0f)
{
    return FlatNet({{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
}

PatchControlNet UnitTriangle()
{
    return FlatNet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
}

int32_t Triangles()
{
    return static_cast<int32_t>(CMeshBuilder::Get().triangles.size());
}

int32_t Positions()
{
    return CMeshBuilder::Get().positions.GetSize();
}

} // namespace

TEST_F(MeshBuilder, FindsTheLowestIndexWithinTheTolerance)
{
    CMeshPointList3 list;
    const float empty[3] = {0, 0, 0};
    EXPECT_EQ(list.Find(empty), -1);
    const float stored[][3] = {{1.0f, 2.0f, 3.0f}, {1.0009f, 2.0f, 3.0f}, {5.0f, 5.0f, 5.0f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& point : stored)
        list.Add(point);
    struct Case
    {
        float value[3];
        int32_t expected;
    };
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f}, 0},     {{1.0005f, 2.0005f, 2.9995f}, 0}, // within the tolerance of entries 0 and 1: the
                                                                       // lower
        {{1.0015f, 2.0f, 3.0f}, 1},  {{0.0f, 0.001f, 0.0f}, -1},       // 0.001 apart in one component is another point
        {{0.0f, 0.0f, -0.0009f}, 3}, {{5.0f, 5.0011f, 5.0f}, -1},      {{5.0f, 5.0f, 4.9991f}, 2},
    };
    for (const bool linear : {false, true})
    {
        SetMeshLinearSearch(linear);
        for (const Case& c : cases)
            EXPECT_EQ(list.Find(c.value), c.expected) << c.value[0] << " " << c.value[1] << " " << c.value[2];
    }
    SetMeshLinearSearch(false);
    EXPECT_EQ(CMeshBuilder::AddPosition({7, 7, 7}), 0);
    EXPECT_EQ(CMeshBuilder::AddPosition({7.0005f, 7, 7}), 0);
    EXPECT_EQ(CMeshBuilder::AddPosition({7.0011f, 7, 7}), 1);
    EXPECT_EQ(CMeshBuilder::AddTexCoord(0.5f, 0.5f), 0);
    EXPECT_EQ(CMeshBuilder::FindTexCoord(0.5f, 0.4991f, CMeshBuilder::Get().texCoords), 0);
    EXPECT_EQ(CMeshBuilder::FindTexCoord(0.5f, 0.4989f, CMeshBuilder::Get().texCoords), -1);
}

// Points on and around the cell borders of the hashed look-up, including signs and far values: both searches agree.
TEST_F(MeshBuilder, HashedLookUpsAnswerAsTheLinearSearches)
{
    std::mt19937 random(61);
    std::uniform_int_distribution<int32_t> cell(-6, 6);
    std::uniform_int_distribution<int32_t> jitter(-3, 3);
    std::uniform_int_distribution<int32_t> far(0, 9);
    const auto component = [&]()
    {
        if (far(random) == 0)
            return 1.0e7f * static_cast<float>(cell(random));
        return static_cast<float>(cell(random)) * 0.0005f + static_cast<float>(jitter(random)) * 1.0e-7f;
    };
    CMeshPointList3 list;
    for (int32_t i = 0; i < 3000; ++i)
    {
        const float value[3] = {component(), component(), component()};
        SetMeshLinearSearch(false);
        const int32_t hashed = list.Find(value);
        SetMeshLinearSearch(true);
        const int32_t linear = list.Find(value);
        ASSERT_EQ(hashed, linear) << i;
        if (hashed < 0 || i % 3 == 0)
            list.Add(value);
    }

    // Vertex keys: random triples, some without texture coordinates, through AddLodVertex in both modes.
    CMeshPointList3 positions;
    CMeshPointList2 uvs;
    CMeshPointList3 normals;
    for (int32_t i = 0; i < 20; ++i)
    {
        const float p[3] = {static_cast<float>(i), 0, 0};
        const float t[2] = {static_cast<float>(i), 1};
        positions.Add(p);
        uvs.Add(t);
        normals.Add(p);
    }
    std::uniform_int_distribution<int32_t> index(0, 19);
    std::uniform_int_distribution<int32_t> uvIndex(-1, 19);
    std::vector<int32_t> triples;
    for (int32_t i = 0; i < 4000; ++i)
        triples.insert(triples.end(), {index(random) % 6, uvIndex(random) % 4, index(random) % 5});
    CMeshObject objects[2];
    for (int32_t mode = 0; mode < 2; ++mode)
    {
        SetMeshLinearSearch(mode == 1);
        CMeshVertexKeys keys;
        for (size_t i = 0; i < triples.size(); i += 3)
            objects[mode].AddLodVertex(keys, positions, uvs, normals, triples[i], triples[i + 1], triples[i + 2]);
    }
    const CMeshVertexArray& hashed = objects[0].m_aVertices[0];
    const CMeshVertexArray& linear = objects[1].m_aVertices[0];
    ASSERT_EQ(hashed.GetSize(), linear.GetSize());
    for (int32_t i = 0; i < hashed.GetSize(); ++i)
    {
        EXPECT_EQ(hashed[i].position.x, linear[i].position.x) << i;
        EXPECT_EQ(hashed[i].u, linear[i].u) << i;
        EXPECT_EQ(hashed[i].sameNormal, linear[i].sameNormal) << i;
        EXPECT_EQ(hashed[i].positionHead, linear[i].positionHead) << i;
        EXPECT_EQ(hashed[i].nextHead, linear[i].nextHead) << i;
    }
}

TEST_F(MeshBuilder, ReduceWeightsKeepsTheTwoStrongest)
{
    CMeshObject bones[4];
    struct Case
    {
        std::vector<float> weights;
        std::vector<float> expected;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {{0.5f, 0.3f, 0.2f}, {0.625f, 0.375f}, {0, 1}},
        {{0.4f, 0.4f, 0.2f}, {0.5f, 0.5f}, {0, 1}},
        {{0.1f, 0.2f, 0.3f, 0.4f}, {3.0f / 7.0f, 4.0f / 7.0f}, {2, 3}},
        {{0.3f, 0.3f}, {0.3f, 0.3f}, {0, 1}},
        {{1.0f}, {1.0f}, {0}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        CMeshBuilder::Reset();
        BoneWeightList& list = CMeshBuilder::WeightsOf(0);
        for (size_t k = 0; k < c.weights.size(); ++k)
            list.push_back({c.weights[k], &bones[k]});
        CMeshBuilder::ReduceWeights(0);
        const BoneWeightList& reduced = CMeshBuilder::Get().weights[0];
        ASSERT_EQ(reduced.size(), c.expected.size());
        for (size_t k = 0; k < reduced.size(); ++k)
        {
            EXPECT_FLOAT_EQ(reduced[k].weight, c.expected[k]) << c.weights.size() << " " << k;
            EXPECT_EQ(reduced[k].bone, &bones[c.kept[k]]);
        }
    }
}

TEST_F(MeshBuilder, NormalsOfSingleTrianglesAndOfNothing)
{
    // A lone triangle gives its positions its own face normal; (p2 - p1) x (p1 - p0) of this one points down.
    CMeshBuilder::AddTriPatch(UnitTriangle(), 0, 0);
    CMeshBuilder::Tessellate(0);
    ASSERT_EQ(Triangles(), 1);
    const CMeshBuilder::Lists& lists = CMeshBuilder::Get();
    ASSERT_EQ(lists.normals.GetSize(), 1);
    EXPECT_EQ(lists.normals[0].v[2], -1.0f);
    EXPECT_EQ(lists.triangles[0].faceNormal.z, -1.0f);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(lists.triangles[0].normals[k], 0);

    // A triangle without area takes (0, 0, 1), and so do positions whose face normals cancel.
    CMeshBuilder::ReleasePatches();
    CMeshBuilder::AddTriPatch(FlatNet({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 0, 0);
    PatchControlNet up = UnitTriangle();
    PatchControlNet down = FlatNet({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    CMeshBuilder::AddTriPatch(up, 0, 0);
    CMeshBuilder::AddTriPatch(down, 0, 0);
    CMeshBuilder::Tessellate(-1);
    ASSERT_EQ(Triangles(), 3);
    EXPECT_EQ(lists.triangles[0].faceNormal.z, 1.0f);
    const auto& shared = lists.normals[lists.triangles[2].normals[1]].v;
    EXPECT_EQ(shared[0], 0.0f);
    EXPECT_EQ(shared[2], 1.0f);
}

TEST_F(MeshBuilder, LevelsSegmentsAndTheTriangleBudget)
{
    struct Case
    {
        int32_t level;
        int32_t quads;
        int32_t tris;
        uint32_t flags;
        int32_t triangles;
    };
    const Case cases[] = {
        {16, 1, 1, 0, 3},         // outside 0..15: flat
        {-1, 1, 1, 0, 3},         // flat
        {1, 1, 1, 0, 8 + 4},      // two segments: a quad gives 8 triangles, a triangle 4
        {15, 100, 0, 0, 28800},   // e = 200: m = 12, 200 x 144 triangles
        {2, 1, 0, 0x2000, 2},     // always flat
        {0, 1, 1, 0x4000, 0},     // left out when flat
        {1, 1, 0, 0x4000, 8},     // but curved it is there
        {15, 15001, 0, 0, 30002}, // e above the budget: every patch flat
        {15, 15001, 0, 0x4000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.quads << " " << c.tris << " " << c.flags);
        CMeshBuilder::ReleasePatches();
        for (int32_t i = 0; i < c.quads; ++i)
            CMeshBuilder::AddQuadPatch(UnitQuad(), 0, c.flags);
        for (int32_t i = 0; i < c.tris; ++i)
            CMeshBuilder::AddTriPatch(UnitTriangle(), 0, c.flags);
        CMeshBuilder::Tessellate(c.level);
        EXPECT_EQ(Triangles(), c.triangles);
    }
}

TEST_F(MeshBuilder, GridsAndSplits)
{
    const CMeshBuilder::Lists& lists = CMeshBuilder::Get();
    // Flat: C0-C2 is the split.
    CMeshBuilder::AddQuadPatch(UnitQuad(), 3, 0x10);
    CMeshBuilder::Tessellate(0);
    ASSERT_EQ(Triangles(), 2);
    const int32_t flat[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int32_t t = 0; t < 2; ++t)
    {
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(lists.triangles[static_cast<size_t>(t)].positions[k], flat[t][k]);
        EXPECT_EQ(lists.triangles[static_cast<size_t>(t)].material, 3);
        EXPECT_EQ(lists.triangles[static_cast<size_t>(t)].flags, 0x10u);
    }

    // Curved with one segment: the grid (0,0) C0, (0,1) C1, (1,0) C3, (1,1) C2 splits along C1-C3.
    CMeshBuilder::Reset();
    lists.quads.front()->Tessellate(1);
    ASSERT_EQ(Triangles(), 2);
    const auto at = [&](int32_t position)
    {
        const auto& p = lists.positions[position].v;
        return Vec3{p[0], p[1], p[2]};
    };
    const Vec3 curved[2][3] = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    for (int32_t t = 0; t < 2; ++t)
    {
        for (int32_t k = 0; k < 3; ++k)
        {
            const Vec3 p = at(lists.triangles[static_cast<size_t>(t)].positions[k]);
            EXPECT_NEAR(p.x, curved[t][k].x, 1e-6f) << t << " " << k;
            EXPECT_NEAR(p.y, curved[t][k].y, 1e-6f) << t << " " << k;
        }
    }

    // Two segments: a quad has 9 grid points and 8 triangles, a triangle 6 and 4.
    CMeshBuilder::Reset();
    lists.quads.front()->Tessellate(2);
    EXPECT_EQ(Positions(), 9);
    EXPECT_EQ(Triangles(), 8);
    CMeshBuilder::ReleasePatches();
    CMeshBuilder::AddTriPatch(UnitTriangle(), 0, 0);
    CMeshBuilder::Reset();
    lists.tris.front()->Tessellate(2);
    EXPECT_EQ(Positions(), 6);
    EXPECT_EQ(Triangles(), 4);
    // The first row runs from C1 to C2; the last point is C0.
    EXPECT_EQ(at(0).x, 1.0f);
    EXPECT_EQ(at(2).y, 1.0f);
    EXPECT_EQ(at(5).x, 0.0f);
    EXPECT_EQ(at(5).y, 0.0f);

    // Neighbours share their common edge: 2 x 16 grid points less the 4 of the edge.
    CMeshBuilder::ReleasePatches();
    CMeshBuilder::AddQuadPatch(UnitQuad(0.0f), 0, 0);
    CMeshBuilder::AddQuadPatch(UnitQuad(1.0f), 0, 0);
    CMeshBuilder::Tessellate(2);
    EXPECT_EQ(Positions(), 28);
    EXPECT_EQ(Triangles(), 36);
}

TEST_F(MeshBuilder, WeightsFollowTheBonesThroughThePatch)
{
    CMeshObject boneA;
    CMeshObject boneB;
    CQuadPatch& patch = CMeshBuilder::AddQuadPatch(UnitQuad(), 0, 0);
    // Bone A moves the C0 side fully, bone B the C2 corner; the bone list takes A first.
    patch.m_weights[CQuadPatch::C0] = {{1.0f, &boneA}};
    patch.m_weights[CQuadPatch::C0 + 2] = {{1.0f, &boneB}};
    patch.m_weights[CQuadPatch::E0] = {{0.5f, &boneA}, {0.5f, &boneB}};
    patch.CollectBones();
    ASSERT_EQ(patch.m_bones.size(), 2u);
    EXPECT_EQ(patch.m_bones[0].bone, &boneA);
    CMeshBuilder::Tessellate(2);
    const CMeshBuilder::Lists& lists = CMeshBuilder::Get();
    // Grid point 0 is C0: all of A; the last grid point (1, 1) is C2: all of B.
    const BoneWeightList& first = lists.weights[0];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FLOAT_EQ(first[0].weight, 1.0f);
    EXPECT_FLOAT_EQ(first[1].weight, 0.0f);
    const BoneWeightList& last = lists.weights[static_cast<size_t>(Positions() - 1)];
    ASSERT_EQ(last.size(), 2u);
    EXPECT_FLOAT_EQ(last[1].weight, 1.0f);
    EXPECT_EQ(last[1].bone, &boneB);
    // The interior points took a third of their neighbours' sums.
    ASSERT_EQ(patch.m_weights[CQuadPatch::I0].size(), 2u);
    EXPECT_FLOAT_EQ(patch.m_weights[CQuadPatch::I0][0].weight, 1.5f * 0.33333334f);
}
