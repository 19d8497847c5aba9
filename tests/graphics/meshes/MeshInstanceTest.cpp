// Mesh instances: other textures and another size over a shared base, and textures re-pointed at new folders.
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshTextureHooks.h"
#include "graphics/services/CTexture.h"
#include "tests/graphics/meshes/MeshFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

class MeshInstance : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        for (const char* name : {"a.tex", "b.tex", "c.tex", "x.tex", "y.tex", "z.tex", "w.tex"})
            WriteTexture(std::string("Textures\\") + name);
        // A base with three materials.
        WriteData("Meshes\\tank.msh", testsupport::TestMeshBuilder()
                                          .Footprint(0xCC00)
                                          .Slot(8, {10, 20, 30})
                                          .FrameCounts(3, 1, 1, 1)
                                          .Material("a.tex")
                                          .Material("b.tex")
                                          .Material("c.tex")
                                          .Object(0)
                                          .Quad(0, 1.0f)
                                          .Group(0, 1, 0)
                                          .Group(0, 1, 2)
                                          .Bytes());
    }

    CStaticMesh* Get(const char* name) { return static_cast<CStaticMesh*>(CMeshCache::Get(name, -1)); }
};

const char* FileOf(const CTexture* texture)
{
    return MeshTextureFileName(texture);
}

} // namespace

// Overrides replace materials by index and leave the others; a scale alone keeps the textures; the parts come in
// either order; names beyond the base's materials are loaded but never answered.
TEST_F(MeshInstance, TexturesAndScaleOverTheBase)
{
    struct Case
    {
        const char* name;
        float scale;
        const char* drawn[3];
        int32_t overrides;
    };
    const Case cases[] = {
        {"tank#x.tex,y.tex", 1.0f, {"Textures\\x.tex", "Textures\\y.tex", "Textures\\c.tex"}, 2},
        {"tank@1.5", 1.5f, {"Textures\\a.tex", "Textures\\b.tex", "Textures\\c.tex"}, 0},
        {"tank@2#z.tex", 2.0f, {"Textures\\z.tex", "Textures\\b.tex", "Textures\\c.tex"}, 1},
        {"tank#x.tex@0.5", 0.5f, {"Textures\\x.tex", "Textures\\b.tex", "Textures\\c.tex"}, 1},
        {"tank#x.tex,y.tex,z.tex,w.tex", 1.0f, {"Textures\\x.tex", "Textures\\y.tex", "Textures\\z.tex"}, 4},
        {"tank#nowhere.tex", 1.0f, {testsupport::FakeTextures::DefaultName, "Textures\\b.tex", "Textures\\c.tex"}, 1},
    };
    for (const Case& c : cases)
    {
        CStaticMesh* instance = Get(c.name);
        ASSERT_NE(instance, nullptr) << c.name;
        CStaticMesh* base = instance->GetBaseMesh();
        ASSERT_NE(base, nullptr) << c.name;
        EXPECT_EQ(base, CMeshCache::Find("tank")) << c.name;
        EXPECT_EQ(instance->GetScale(), c.scale) << c.name;
        EXPECT_EQ(instance->m_aInstanceTextures.GetSize(), c.overrides) << c.name;
        // Drawn, the base answers the instance's textures for its materials, and gives them back afterwards.
        instance->m_awCurrentFrames[0] = 2;
        ASSERT_EQ(instance->LendToBase(), base);
        EXPECT_EQ(base->GetScale(), c.scale) << c.name;
        EXPECT_EQ(base->m_awCurrentFrames[0], 2);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_STREQ(FileOf(base->GetInstanceTexture(base->m_aMaterials[i])), c.drawn[i]) << c.name << " " << i;
        instance->TakeBackFromBase();
        EXPECT_EQ(base->GetScale(), 1.0f);
        EXPECT_EQ(base->GetInstanceTexture(base->m_aMaterials[0]), base->m_aMaterials[0]);
        // An instance has no geometry of its own but the base's header fields.
        EXPECT_EQ(instance->m_root.m_aVertices[0].GetSize(), 0) << c.name;
        EXPECT_EQ(instance->m_dwFootprint, 0xCC00u);
        EXPECT_EQ(instance->m_awFrameCounts[0], 3);
        EXPECT_EQ(instance->m_aSlots[8], base->m_aSlots[8]);
        EXPECT_EQ(instance->GetInfo().m_slots[8].position, CShort3(10, 20, 30));
        CMeshCache::Release(instance);
    }
    // The instances are gone, the base only held by the preloaded list.
    EXPECT_EQ(CMeshCache::GetCount(), 1);
    EXPECT_EQ(CMeshCache::Find("tank")->m_nRefCount, 1);
}

// A texture the base does not have is drawn as it is.
TEST_F(MeshInstance, UnknownTexturesAreDrawnAsTheyAre)
{
    CStaticMesh* instance = Get("tank#x.tex");
    ASSERT_NE(instance, nullptr);
    CStaticMesh* base = instance->LendToBase();
    CTexture other;
    EXPECT_EQ(base->GetInstanceTexture(&other), &other);
    EXPECT_EQ(base->GetInstanceTexture(nullptr), nullptr);
    instance->TakeBackFromBase();
    CMeshCache::Release(instance);
}

// New folders re-point material and override textures in place: level, main (bump-aware), plain level, plain main.
TEST_F(MeshInstance, ResolvingTexturesRepointsThemInPlace)
{
    static std::vector<std::string> s_tried;
    s_tried.clear();
    MeshTextureHooks hooks;
    hooks.setFile = [](CTexture*, const char* path) -> int32_t
    {
        s_tried.emplace_back(path);
        return std::string(path).rfind("Main\\", 0) == 0 ? 1 : 0;
    };
    const MeshTextureHooks previous = SetMeshTextureHooks(hooks);

    CStaticMesh* instance = Get("tank#x.tex");
    ASSERT_NE(instance, nullptr);
    CStaticMesh* base = instance->GetBaseMesh();
    CTexture* material = base->m_aMaterials[0];
    SetMeshTextureFolder("Level");
    SetMainMeshTextureFolder("Main");
    MeshResolveAllTextures();
    EXPECT_EQ(base->m_aMaterials[0], material);
    const std::vector<std::string> expected = {"Level\\a.tex", "Main\\a.tex", "Level\\b.tex", "Main\\b.tex",
                                               "Level\\c.tex", "Main\\c.tex", "Level\\x.tex", "Main\\x.tex"};
    // The base and the instance are both cached; each re-points what it holds.
    std::vector<std::string> sorted = s_tried;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sorted, sortedExpected);

    // A texture no folder takes stays as it was after all four tries.
    s_tried.clear();
    SetMainMeshTextureFolder("Elsewhere");
    instance->ResolveTextures();
    EXPECT_EQ(s_tried,
              (std::vector<std::string>{"Level\\x.tex", "Elsewhere\\x.tex", "Level\\x.tex", "Elsewhere\\x.tex"}));
    SetMeshTextureHooks(previous);
    CMeshCache::Release(instance);
}
