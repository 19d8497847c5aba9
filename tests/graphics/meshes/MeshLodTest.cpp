// Levels of detail of text meshes: vertices shared between faces, two-sided faces, tangent frames, material
// groups, patch models at their tessellation levels, skinning weights, and the completion the factory runs
// (centring, height).
#include "graphics/meshes/CMeshObject.h"
#include "graphics/meshes/MeshGeometry.h"
#include "graphics/services/CTexture.h"
#include "tests/graphics/meshes/MeshTextFixture.h"
#include "tools/meshtext/MeshGenerators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

using MeshLod = MeshTextFixture;

const CMeshVertex& VertexOf(const CMeshObject& object, int32_t lod, int32_t face, int32_t corner)
{
    const CMeshFace& f = object.m_aFaces[lod][face];
    const uint16_t index = corner == 0 ? f.a : corner == 1 ? f.b : f.c;
    return object.m_aVertices[lod][index];
}

// A flat triangle patch over the vertices 0, 1, 2 (edge points 3 to 8) with texture vertex 0 everywhere.
std::string TriFace(int32_t material, int32_t flags)
{
    return "TriFace 0,1,2,0,0,0,3,4,5,6,7,8,0,0,0,0,0,0," + std::to_string(material) + "," + std::to_string(flags) +
           "\n";
}

std::string PatchLists()
{
    return "VertexList 9\n{\nVertex 0,0,0\nVertex 3,0,0\nVertex 0,3,0\nVertex 1,0,0\nVertex 2,0,0\nVertex 2,1,0\n"
           "Vertex 1,2,0\nVertex 0,2,0\nVertex 0,1,0\n}\nUVVertexList 1\n{\nUVVertex 0,0\n}\n";
}

} // namespace

TEST_F(MeshLod, PlainFacesShareVerticesAndTwoSidedFacesTurnAround)
{
    // The second face has no texture coordinates: its corners take the earlier vertices of equal position and
    // normal, whatever their texture coordinates; its new corner gets u = v = 0.
    const std::string lists = "VertexList 4\n{\nVertex 0,0,0\nVertex 1,0,0\nVertex 0,1,0\nVertex 1,1,0\n}\n"
                              "UVVertexList 2\n{\nUVVertex 0.25,0.5\nUVVertex 1,1\n}\n"
                              "NormalList 1\n{\nNormal 0,0,1\n}\n";
    const PackedMesh shared =
        Load(Definition(0, lists + "FaceList 2\n{\nFace 0,1,2,0,1,0,0,0,0,0\nFace 0,2,3,0,0,0,0\n}\n"));
    ASSERT_NE(shared, nullptr) << Trace();
    const CMeshObject& root = shared->m_root;
    ASSERT_EQ(root.m_aVertices[0].m_nUsed, 4);
    EXPECT_EQ(root.m_aFaces[0][1].a, 0);
    EXPECT_EQ(root.m_aFaces[0][1].b, 2);
    EXPECT_EQ(root.m_aFaces[0][1].c, 3);
    EXPECT_EQ(root.m_aVertices[0][0].u, 0.25f);
    EXPECT_EQ(root.m_aVertices[0][0].v, 0.5f);
    EXPECT_EQ(root.m_aVertices[0][3].u, 0.0f);
    EXPECT_EQ(root.m_aVertices[0][3].v, 0.0f);
    // Vertex 2 shares the normal of vertex 0; vertex 3 is a position of its own and the next head after 2.
    EXPECT_EQ(root.m_aVertices[0][2].sameNormal, 0);
    EXPECT_EQ(root.m_aVertices[0][2].nextHead, 3);

    const PackedMesh twoSided = Load(Definition(0, lists + "FaceList 1\n{\nFace 0,1,2,0,1,0,0,0,0,0,32768\n}\n"));
    ASSERT_NE(twoSided, nullptr) << Trace();
    const CMeshObject& back = twoSided->m_root;
    ASSERT_EQ(back.m_aFaces[0].GetSize(), 2);
    ASSERT_EQ(back.m_aGroupFaceCounts[0].GetSize(), 1);
    EXPECT_EQ(back.m_aGroupFaceCounts[0][0], 2);
    // Front: looks up (y turned, the winding faces +z). Back: corners 0, 2, 1 with negated normals.
    EXPECT_EQ(back.m_aFaces[0][0].flags, 0x8000 | 3);
    EXPECT_EQ(back.m_aFaces[0][1].flags, 0x8000 | 1);
    for (const auto& [frontCorner, backCorner] : {std::pair{0, 0}, std::pair{1, 2}, std::pair{2, 1}})
    {
        const CMeshVertex& front = VertexOf(back, 0, 0, frontCorner);
        const CMeshVertex& behind = VertexOf(back, 0, 1, backCorner);
        EXPECT_EQ(front.position.x, behind.position.x);
        EXPECT_EQ(front.position.y, behind.position.y);
        EXPECT_EQ(behind.normal.z, -front.normal.z);
    }
}

TEST_F(MeshLod, TangentFrames)
{
    const std::string positions = "VertexList 3\n{\nVertex 0,0,0\nVertex 1,0,0\nVertex 0,1,0\n}\n"
                                  "NormalList 1\n{\nNormal 0,0,1\n}\n";
    // Every corner on the same texture point: no tangent, the axes instead.
    const PackedMesh flat = Load(Definition(0, positions + "UVVertexList 1\n{\nUVVertex 0.5,0.5\n}\n"
                                                           "FaceList 1\n{\nFace 0,1,2,0,0,0,0,0,0,0\n}\n"));
    ASSERT_NE(flat, nullptr) << Trace();
    for (int32_t i = 0; i < 3; ++i)
    {
        const CMeshVertex& v = flat->m_root.m_aVertices[0][i];
        EXPECT_EQ(v.tangentS.x, 1.0f);
        EXPECT_EQ(v.tangentT.y, 1.0f);
        EXPECT_EQ(v.tangentSxT.z, 1.0f);
    }
    // u along x and the file's v along the file's y: S runs along x, the frame's third axis along the normal.
    const PackedMesh mapped =
        Load(Definition(0, positions + "UVVertexList 3\n{\nUVVertex 0,0\nUVVertex 1,0\n"
                                       "UVVertex 0,1\n}\nFaceList 1\n{\nFace 0,1,2,0,1,2,0,0,0,0\n}\n"));
    ASSERT_NE(mapped, nullptr) << Trace();
    const CMeshVertex& v = mapped->m_root.m_aVertices[0][0];
    EXPECT_FLOAT_EQ(v.tangentS.x, 1.0f);
    EXPECT_FLOAT_EQ(v.tangentT.y, -1.0f); // v grows the other way once stored
    EXPECT_FLOAT_EQ(v.tangentSxT.z, 1.0f);
}

TEST_F(MeshLod, PatchFacesMakeSortedGroupsAtTheirLevels)
{
    const std::string materials = "Texture wood.tex\nTexture stone.tex\nTexture wood.tex\n";
    SetLodTessellationLevel(0, 0);
    const PackedMesh mesh = Load(Definition(133,
                                            PatchLists() + "PatchFaceList 4\n{\n" + TriFace(2, 0) + TriFace(0, 0) +
                                                TriFace(2, 0) + TriFace(1, 0) + "}\n",
                                            materials));
    ASSERT_NE(mesh, nullptr) << Trace();
    const CMeshObject& root = mesh->m_root;
    ASSERT_EQ(root.m_aGroupMaterials[0].GetSize(), 3);
    for (int32_t g = 0; g < 3; ++g)
    {
        EXPECT_EQ(root.m_aGroupMaterials[0][g], g);
        EXPECT_EQ(root.m_aGroupFaceCounts[0][g], g == 2 ? 2 : 1);
    }
    // The default levels for the other two: 2 gives three segments per edge (9 triangles a patch), 1 two (4).
    EXPECT_EQ(root.m_nLodCount, 3);
    EXPECT_EQ(root.m_aFaces[0].GetSize(), 4);
    EXPECT_EQ(root.m_aFaces[1].GetSize(), 16);
    EXPECT_EQ(root.m_aFaces[2].GetSize(), 4);
    EXPECT_EQ(root.m_aVertices[1].m_nUsed, 6); // the four patches lie on each other
    ASSERT_NE(root.m_pTexture, nullptr);
    EXPECT_NE(std::string(root.m_pTexture->m_name.c_str()).find("wood"), std::string::npos);

    // Left out when flat: level 0 has no faces and no groups but still the first material's texture.
    const PackedMesh gone = Load(Definition(
        133, PatchLists() + "PatchFaceList 2\n{\n" + TriFace(1, 0x4000) + TriFace(0, 0x4000) + "}\n", materials));
    ASSERT_NE(gone, nullptr) << Trace();
    EXPECT_EQ(gone->m_root.m_aFaces[0].GetSize(), 0);
    EXPECT_EQ(gone->m_root.m_aGroupMaterials[0].GetSize(), 0);
    EXPECT_EQ(gone->m_root.m_aVertices[0].m_nUsed, 0);
    ASSERT_NE(gone->m_root.m_pTexture, nullptr);
    EXPECT_NE(std::string(gone->m_root.m_pTexture->m_name.c_str()).find("wood"), std::string::npos);
    EXPECT_EQ(gone->m_root.m_aFaces[1].GetSize(), 8);
}

// The "looks up" bit needs a normal z above 0.5: exactly 0.5 does not get it.
TEST_F(MeshLod, LooksUpOnlyAboveHalf)
{
    // Stored positions (0, 0, 0), (1, 0, 0), (0, -1, -1.7320508): the normal (0, -1.7320508, 1) / 2.
    const Vec3 normal = meshgeo::FaceNormal({0, 0, 0}, {1, 0, 0}, {0, -1.0f, -1.7320508f});
    ASSERT_EQ(normal.z, 0.5f);
    const PackedMesh mesh = Load(
        Definition(0, "VertexList 4\n{\nVertex 0,0,0\nVertex 1,0,0\nVertex 0,1,-1.7320508\nVertex 0,1,-1.7\n}\n"
                      "NormalList 1\n{\nNormal 0,0,1\n}\nFaceList 2\n{\nFace 0,1,2,0,0,0,0\nFace 0,1,3,0,0,0,0\n}\n"));
    ASSERT_NE(mesh, nullptr) << Trace();
    EXPECT_EQ(mesh->m_root.m_aFaces[0][0].flags, 1);
    EXPECT_EQ(mesh->m_root.m_aFaces[0][1].flags, 3);
}

TEST_F(MeshLod, SkinnedPatchModelsWeighTheRootsVertices)
{
    const PackedMesh mesh = Load(MakeTube2Model("wood.tex"));
    ASSERT_NE(mesh, nullptr) << Trace();
    const CMeshObject& root = mesh->m_root;
    ASSERT_NE(root.m_dwFlags & CMeshObject::FlagSkinned, 0u);
    EXPECT_EQ(root.m_aBoneIndices[0].GetSize(), 0);
    int32_t bones = 0;
    for (const CMeshObject* bone = root.m_pNext; bone != nullptr; bone = bone->m_pNext)
    {
        for (int32_t lod = 0; lod < 3; ++lod)
        {
            const CIntArray& indices = bone->m_aBoneIndices[lod];
            ASSERT_EQ(indices.GetSize(), bone->m_aBoneWeights[lod].GetSize());
            ASSERT_GT(indices.GetSize(), 0) << lod;
            for (int32_t k = 0; k < indices.GetSize(); ++k)
            {
                // Expanded to vertices of the root's level of detail; weights of 0 are left out.
                EXPECT_LT(indices[k], root.m_aVertices[lod].m_nUsed);
                EXPECT_GT(bone->m_aBoneWeights[lod][k], 0.0f);
                EXPECT_LE(bone->m_aBoneWeights[lod][k], 1.0f);
            }
        }
        ++bones;
    }
    EXPECT_EQ(bones, 2);
}

TEST_F(MeshLod, CompletionCentresOrMeasuresTheHeight)
{
    AodModel model;
    model.materials = {"wood.tex"};
    AddBoxGeometry(model.root, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.75f, 0);
    model.root.slots = {"CE,0.5,-0.5,0.5"};
    const PackedMesh single = Load(model);
    ASSERT_NE(single, nullptr) << Trace();
    EXPECT_EQ(single->m_dwFootprint, 0x8000u);
    EXPECT_EQ(single->m_anCellHeights[0], 192);
    EXPECT_EQ(single->m_aSlots[71].m_ptPos.x, 128);

    model.root.boxes = {{0.0f, 0.0f, 0.75f, {1, 1, 1, 1}}};
    const PackedMesh boxed = Load(model);
    ASSERT_NE(boxed, nullptr) << Trace();
    float lowest = 1.0f;
    for (int32_t i = 0; i < boxed->m_root.m_aVertices[0].m_nUsed; ++i)
        lowest = std::min(lowest, boxed->m_root.m_aVertices[0][i].position.x);
    EXPECT_EQ(lowest, -0.5f);
    EXPECT_EQ(boxed->m_aSlots[71].m_ptPos.x, 0);
    EXPECT_EQ(boxed->m_aSlots[71].m_ptPos.y, 0);
}
