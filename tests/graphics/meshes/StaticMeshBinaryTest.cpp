// Static meshes in .msh files: round trips through the writer, a file written byte by byte, levels of detail that
// are not in use, the object chain, texture names and damaged files.
#include "graphics/meshes/CMeshObject.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshTextureHooks.h"
#include "graphics/services/CTexture.h"
#include "tests/graphics/meshes/MeshFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using testsupport::TestMeshBuilder;

// Little-endian bytes written by hand.
class Bytes
{
public:
    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    Bytes& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
    Bytes& F32(float v)
    {
        uint32_t word = 0;
        std::memcpy(&word, &v, 4);
        return U32(word);
    }
    Bytes& Zeros(int32_t n)
    {
        data.insert(data.end(), static_cast<size_t>(n), 0);
        return *this;
    }
    Bytes& Name(const std::string& name)
    {
        U32(static_cast<uint32_t>(name.size()));
        data.insert(data.end(), name.begin(), name.end());
        return *this;
    }

    std::vector<uint8_t> data;
};

// A mesh of one square object with one material, as a .msh file written field by field; the knobs damage it.
struct HandMadeMesh
{
    int32_t lodCount = 1;
    int32_t vertexCount = 4;
    int32_t used = 4;
    std::string texture = "wood.tex";
    int32_t faceCount = 2;
    int32_t materialCount = 1;
    int32_t extraObjects = 0; // empty objects chained behind the square
    uint32_t nextFlag = 1;    // the next flag of every object but the last

    std::vector<uint8_t> Header() const
    {
        Bytes b;
        b.U32(0x4853454D).U32(1);               // magic, version
        b.U32(0).U32(0xFFFFFFFF).U32(0x8000);   // kind, number -1, footprint: cell 15
        b.U16(1).U16(0).U16(0).U16(0).Zeros(8); // frame counts, current frames
        b.Zeros(96 + 96 + 192 + 112);           // points A and B, spot and omni lights
        b.U16(256).Zeros(30);                   // cell heights: cell 15 at position 0
        b.Zeros(16);                            // cell flags
        b.U32(0x3A000008).U32(0x00008000).U32(0xCA001000).U32(0xFF000001);
        b.U64(0xFFFFFFFFFFFF0FFFull).U64(0x0FFFFFFFFFFFFFFFull).U64(0xFFF0FFFFFFFFFFFFull).U64(0xFFFFFFFFFFFFFFF0ull);
        for (int32_t slot = 0; slot < 77; ++slot)
        {
            if (slot == 71)
                b.U16(0).U16(0).U16(128).U8(0).U8(128).U32(0).U32(1);
            else
                b.U16(0x8000).U16(0x8000).U16(0x8000).U8(0).U8(0).U32(0).U32(0);
            b.Zeros(6 + 2 + 16).U8(0).U8(0).Zeros(2);
        }
        b.U16(128).U16(128).U16(128).U16(128); // extents
        return b.data;
    }

    static void Vertex(Bytes& b, float x, float y, float u, float v, int16_t sameNormal, int16_t head, int16_t next)
    {
        b.F32(x).F32(y).F32(0).F32(0).F32(0).F32(1);                       // position, normal
        b.F32(1).F32(0).F32(0).F32(0).F32(-1).F32(0).F32(0).F32(0).F32(1); // tangents S, T, S x T
        b.F32(u).F32(v).F32(0);
        b.U16(static_cast<uint16_t>(sameNormal))
            .U16(static_cast<uint16_t>(head))
            .U16(static_cast<uint16_t>(next))
            .U16(0);
    }

    static void EmptyObjectTail(Bytes& b, uint32_t next)
    {
        b.Zeros(5 * 4);                     // keys
        b.Zeros(6 * 4);                     // groups
        b.Zeros(9 * 4);                     // reserved lists A, B, C
        b.Zeros(3 * 64);                    // bone offsets
        b.Zeros(3 * 4 + 3 * 4);             // bone indices and weights
        b.Zeros(3 * 4);                     // reserved list D
        b.U32(0).Zeros(12).U8(0).U32(next); // track, pivot, barrel, next
    }

    std::vector<uint8_t> File() const
    {
        Bytes b;
        b.data = Header();
        b.U32(1); // trailing pops
        b.U32(0).U32(static_cast<uint32_t>(lodCount));
        b.U32(static_cast<uint32_t>(used)).U32(static_cast<uint32_t>(vertexCount));
        if (vertexCount == 4)
        {
            Vertex(b, 0, 0, 0, 1, -1, 0, 1);
            Vertex(b, 1, 0, 1, 1, 0, 1, 2);
            Vertex(b, 1, 1, 1, 0, 0, 2, 3);
            Vertex(b, 0, 1, 0, 0, 0, 3, -1);
        }
        b.Zeros(16); // LOD 1 and 2: no vertices
        b.Name(texture);
        b.U32(static_cast<uint32_t>(faceCount));
        if (faceCount == 2)
        {
            b.U16(0).U16(1).U16(2).U16(3);
            b.U16(0).U16(2).U16(3).U16(3);
        }
        b.Zeros(8);               // faces of LOD 1 and 2
        b.Zeros(5 * 4);           // keys
        b.U32(1).U32(2).Zeros(8); // group face counts
        b.U32(1).U32(0).Zeros(8); // group materials
        b.Zeros(9 * 4 + 3 * 64 + 3 * 4 + 3 * 4 + 3 * 4);
        b.U32(0).Zeros(12).U8(0).U32(extraObjects > 0 ? nextFlag : 0);
        for (int32_t i = 0; i < extraObjects; ++i)
        {
            b.U32(0x800).U32(1).Zeros(24).U32(0).Zeros(12);
            EmptyObjectTail(b, i + 1 < extraObjects ? nextFlag : 0);
        }
        b.U32(static_cast<uint32_t>(materialCount));
        if (materialCount == 1)
            b.Name("wood.tex");
        return b.data;
    }
};

// The builder's description of the same square.
TestMeshBuilder SquareBuilder()
{
    TestMeshBuilder builder;
    builder.Footprint(0x8000).Cell(15, 256, 0).Slot(71, {0, 0, 128}, 0, 128).Extents(128, 128, 128, 128);
    builder.TrailingPops(1).Material("wood.tex").Object(0).Texture("wood.tex").Quad(0, 1.0f).Group(0, 2, 0);
    return builder;
}

class StaticMeshBinary : public MeshFixture
{
protected:
    // Loads a file as a mesh of that name; null when refused.
    CStaticMesh* Load(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteData("Meshes\\" + name + ".msh", bytes);
        return static_cast<CStaticMesh*>(CMeshCache::Get(name.c_str(), -1));
    }
};

} // namespace

// The writer and the reader each agree with a file written byte by byte.
TEST_F(StaticMeshBinary, HandMadeBytes)
{
    WriteTexture("Textures\\wood.tex");
    const std::vector<uint8_t> handMade = HandMadeMesh().File();
    EXPECT_EQ(SquareBuilder().Bytes(), handMade);

    CStaticMesh* mesh = Load("square", handMade);
    ASSERT_NE(mesh, nullptr);
    testsupport::ExpectSameMesh(*SquareBuilder().Build(), *mesh);
    EXPECT_EQ(mesh->m_root.m_nLodCount, 1);
    EXPECT_EQ(mesh->m_root.m_dwFlags & CMeshObject::PopCountMask, 0u);
    EXPECT_EQ(mesh->m_nTrailingPops, 1);
    EXPECT_STREQ(MeshTextureFileName(mesh->m_aMaterials[0]), "Textures\\wood.tex");
    CMeshCache::Release(mesh);
}

// Everything a file keeps comes back; textures are found again through the folders by the part of their file name
// after the last backslash.
TEST_F(StaticMeshBinary, SaveThenLoadGivesAnEqualMesh)
{
    WriteTexture("Textures\\tank.tex");
    WriteTexture("Textures\\metal.tex");
    // Root R holding A, which holds B, then C inside R again.
    TestMeshBuilder builder;
    builder.Footprint(0xCC00).Cell(15, 300, 5).Cell(14, 400, 10).Cell(11, 500, 3).Cell(10, 600, 12);
    builder.FrameCounts(4, 2, 1, 8).Slot(8, {10, -20, 300}, 32, 140).Slot(72, {256, 512, 0}, 128);
    builder.SpotLight(1, 0.5f, -0.5f, 2.0f).OmniLight(3, 1.0f, 2.0f, 3.0f).Extents(10, 20, 30, 40).TrailingPops(2);
    builder.Material("Textures\\Units\\tank.tex").Material("").Material("metal.tex");
    builder.Object(0, 3).Texture("metal.tex").Quad(0, 2.0f).Quad(0, 1.0f).Quad(1, 2.0f).Quad(2, 2.0f);
    builder.Group(0, 2, 0).Group(0, 2, 2).Group(1, 2, 0).Group(2, 2, 2).Keys(3).Pivot(0.5f, -0.5f, 0.0f);
    builder.Weights(0, {0, 1, 2}, {1.0f, 0.5f, 0.25f}).Weights(2, {3}, {0.75f});
    builder.Object(CMeshObject::FlagChild | CMeshObject::FlagBarrel).Barrel(2).Track(1).Quad(0, 0.5f).Keys(2);
    builder.Object(CMeshObject::FlagChild | CMeshObject::FlagRotor | 0x1000).Quad(0, 0.25f);
    builder.Object(CMeshObject::FlagChild | CMeshObject::FlagViewerFaced | 2).Track(3).Quad(0, 0.125f);

    const std::vector<uint8_t> bytes = builder.Bytes();
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("tank.tex"), std::string::npos);
    EXPECT_EQ(text.find("Units"), std::string::npos);

    CStaticMesh* mesh = Load("tank", bytes);
    ASSERT_NE(mesh, nullptr);
    testsupport::ExpectSameMesh(*builder.Build(), *mesh);
    EXPECT_EQ(mesh->m_aMaterials[1], nullptr);
    EXPECT_EQ(mesh->m_wTextVersion, 0);
    EXPECT_EQ(mesh->GetObjectCount(), 4);

    // Written again, the loaded mesh gives the same bytes.
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        EXPECT_EQ(mesh->SaveBinary(stream), 1);
        stream.Close();
    }
    EXPECT_EQ(std::vector<uint8_t>(block, block + size), bytes);
    delete[] block;
    CMeshCache::Release(mesh);
}

// An object with one level of detail keeps all three whatever is in use; an object with three drops the ones not in
// use but keeps their vertex counts in use and their bone offsets, and the chain goes on after them.
TEST_F(StaticMeshBinary, LevelsOfDetailNotInUseAreSkipped)
{
    TestMeshBuilder builder;
    builder.Object(0, 1).Quad(0, 1.0f).Quad(1, 1.0f).Quad(2, 1.0f).Group(2, 2, 0);
    builder.Object(CMeshObject::FlagChild, 3).Quad(0, 1.0f).Quad(1, 1.0f).Quad(2, 1.0f).Quad(2, 2.0f);
    builder.Group(1, 2, 0).Group(2, 4, 0).Weights(1, {1}, {0.5f}).Weights(2, {2, 3}, {0.5f, 0.5f});
    builder.Object(CMeshObject::FlagChild).Quad(0, 3.0f);
    const std::vector<uint8_t> bytes = builder.Bytes();
    const testsupport::MeshPtr expected = builder.Build();

    SetDetailsLevelLods(1); // draw types use levels 0, 1, 1: level 2 is not in use
    ASSERT_FALSE(IsLodInUse(2));
    CStaticMesh* mesh = Load("lods", bytes);
    ASSERT_NE(mesh, nullptr);
    const CMeshObject& single = mesh->m_root;
    for (int32_t lod = 0; lod < 3; ++lod)
    {
        EXPECT_EQ(single.m_aVertices[lod].GetSize(), 4) << lod;
        EXPECT_EQ(single.m_aFaces[lod].GetSize(), 2) << lod;
    }
    EXPECT_EQ(single.m_aGroupFaceCounts[2].GetSize(), 1);

    const CMeshObject& triple = *single.m_pNext;
    EXPECT_EQ(triple.m_aVertices[1].GetSize(), 4);
    EXPECT_EQ(triple.m_aBoneWeights[1].GetSize(), 1);
    EXPECT_EQ(triple.m_aVertices[2].GetSize(), 0);
    EXPECT_EQ(triple.m_aVertices[2].m_nUsed, 8);
    EXPECT_EQ(triple.m_aFaces[2].GetSize(), 0);
    EXPECT_EQ(triple.m_aGroupFaceCounts[2].GetSize(), 0);
    EXPECT_EQ(triple.m_aGroupMaterials[2].GetSize(), 0);
    EXPECT_EQ(triple.m_aBoneIndices[2].GetSize(), 0);
    EXPECT_EQ(triple.m_aBoneWeights[2].GetSize(), 0);
    EXPECT_EQ(std::memcmp(&triple.m_amBoneOffset[2], &expected->m_root.m_pNext->m_amBoneOffset[2], sizeof(Mat4)), 0);
    ASSERT_NE(triple.m_pNext, nullptr);
    EXPECT_EQ(triple.m_pNext->m_aVertices[0][2].position.x, 3.0f);
    CMeshCache::Release(mesh);
}

// Any next flag other than 0 continues the chain.
TEST_F(StaticMeshBinary, AnyNonZeroNextFlagContinues)
{
    for (uint32_t flag : {1u, 2u, 0x80000000u, 0xFFFFFFFFu})
    {
        HandMadeMesh file;
        file.extraObjects = 2;
        file.nextFlag = flag;
        WriteTexture("Textures\\wood.tex");
        CStaticMesh* mesh = Load("chain", file.File());
        ASSERT_NE(mesh, nullptr) << flag;
        EXPECT_EQ(mesh->GetObjectCount(), 3) << flag;
        CMeshCache::Release(mesh);
        MeshReleasePreloaded();
    }
}

// Counts are checked against the bytes left, names against 259 characters, the level-of-detail count against 1
// and 3 and the chain against 4096 objects; a refused file is null with a trace line naming the mesh.
TEST_F(StaticMeshBinary, DamagedBodiesAreRefused)
{
    struct Case
    {
        const char* name;
        void (*damage)(HandMadeMesh&);
        const char* problem;
    };
    const Case cases[] = {
        {"lods2", [](HandMadeMesh& m) { m.lodCount = 2; }, "level-of-detail count not 1 or 3"},
        {"lods0", [](HandMadeMesh& m) { m.lodCount = 0; }, "level-of-detail count not 1 or 3"},
        {"negative", [](HandMadeMesh& m) { m.vertexCount = -1; }, "a negative count"},
        {"huge", [](HandMadeMesh& m) { m.vertexCount = 0x7FFFFFFF; }, "a count larger than the file"},
        {"used", [](HandMadeMesh& m) { m.used = 5; }, "vertices in use outside the vertex count"},
        {"unused", [](HandMadeMesh& m) { m.used = -1; }, "vertices in use outside the vertex count"},
        {"longname", [](HandMadeMesh& m) { m.texture = std::string(260, 'x'); }, "a name longer than 259"},
        {"faces", [](HandMadeMesh& m) { m.faceCount = 1000000; }, "a count larger than the file"},
        {"materials", [](HandMadeMesh& m) { m.materialCount = 0x40000000; }, "a material count larger than the file"},
        {"chain", [](HandMadeMesh& m) { m.extraObjects = CStaticMesh::MaxObjects; }, "more than 4096 objects"},
    };
    for (const Case& c : cases)
    {
        HandMadeMesh file;
        c.damage(file);
        EXPECT_EQ(Load(c.name, file.File()), nullptr) << c.name;
        EXPECT_NE(Trace().find(std::string("Mesh ") + c.name + ": damaged static mesh: " + c.problem),
                  std::string::npos)
            << c.name;
    }
    // Cut anywhere in the body, a file is refused too.
    const std::vector<uint8_t> good = HandMadeMesh().File();
    for (size_t cut : {4024ul, 4030ul, 4100ul, good.size() - 30, good.size() - 1})
    {
        const std::string name = "cut" + std::to_string(cut);
        EXPECT_EQ(Load(name, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))), nullptr)
            << cut;
        EXPECT_NE(Trace().find("Mesh " + name + ": damaged static mesh"), std::string::npos) << cut;
    }
    EXPECT_EQ(CMeshCache::GetCount(), 0);
}

// The longest chain allowed is read and freed in loops.
TEST_F(StaticMeshBinary, LongestChainLoads)
{
    HandMadeMesh file;
    file.extraObjects = CStaticMesh::MaxObjects - 1;
    CStaticMesh* mesh = Load("long", file.File());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetObjectCount(), CStaticMesh::MaxObjects);
    CMeshCache::Release(mesh);
}

// Texture names are found in the level folder, the main folder (both bump-aware, where the file exists), the plain
// level folder, then the plain main folder with the default texture as the last resort.
TEST_F(StaticMeshBinary, TextureFoldersInOrder)
{
    struct Case
    {
        std::vector<std::string> files;
        bool bump;
        const char* expected;
    };
    const Case cases[] = {
        {{"Level\\wood.tex", "Textures\\wood.tex"}, false, "Level\\wood.tex"},
        {{"Textures\\wood.tex"}, false, "Textures\\wood.tex"},
        {{"Level\\wood.tex", "BumpMain\\wood.tex"}, true, "BumpMain\\wood.tex"},
        {{"BumpLevel\\wood.tex", "BumpMain\\wood.tex"}, true, "BumpLevel\\wood.tex"},
        {{"Level\\wood.tex"}, true, "Level\\wood.tex"},
        {{}, false, testsupport::FakeTextures::DefaultName},
        {{}, true, testsupport::FakeTextures::DefaultName},
    };
    int32_t index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "folders" + std::to_string(index++);
        testsupport::FakeTextures textures;
        for (const std::string& file : c.files)
        {
            WriteData(name + "\\" + file, {'t', 'e', 'x', 0});
            textures.AddFile(name + "\\" + file);
        }
        SetMeshTextureFolder((name + "\\Level").c_str());
        SetBumpMeshTextureFolder((name + "\\BumpLevel").c_str());
        SetMainMeshTextureFolder((name + "\\Textures").c_str());
        SetBumpMainMeshTextureFolder((name + "\\BumpMain").c_str());
        SetMeshBumpMapping(c.bump);
        CStaticMesh* mesh = Load(name, HandMadeMesh().File());
        ASSERT_NE(mesh, nullptr);
        const std::string expected = c.files.empty() ? c.expected : name + "\\" + c.expected;
        EXPECT_EQ(std::string(MeshTextureFileName(mesh->m_root.m_pTexture)), expected) << name;
        EXPECT_EQ(mesh->m_aMaterials[0], mesh->m_root.m_pTexture) << name;
        CMeshCache::Release(mesh);
        MeshReleasePreloaded();
    }
}

// Destroying a mesh releases the textures it holds and nothing for what it never made.
TEST_F(StaticMeshBinary, DestroyingReleasesOnlyWhatIsHeld)
{
    {
        const testsupport::MeshPtr bare = TestMeshBuilder().Object(0).Quad(0, 1.0f).Build();
    }
    EXPECT_EQ(m_textures.Releases(), 0);
    {
        const testsupport::MeshPtr textured =
            TestMeshBuilder().Material("a.tex").Material("").Material("b.tex").Object(0).Texture("c.tex").Build();
    }
    EXPECT_EQ(m_textures.Releases(), 3);
}
