// The mesh cache and the factory: keys, references, the preloaded list, the file search and the kind of a file.
#include "graphics/meshes/CMeshCacheService.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/services/CMeshRegistry.h"
#include "tests/graphics/meshes/MeshFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<uint8_t> MeshBytes(uint32_t footprint)
{
    return testsupport::TestMeshBuilder().Footprint(footprint).Object(0).Quad(0, 1.0f).Bytes();
}

// The same mesh with another kind in its header.
std::vector<uint8_t> WithHeaderKind(std::vector<uint8_t> bytes, uint32_t kind)
{
    std::memcpy(bytes.data() + 8, &kind, 4);
    return bytes;
}

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

class MeshCache : public MeshFixture
{
};

} // namespace

TEST_F(MeshCache, KeysIgnoreCaseAndCarryTheNumber)
{
    WriteData("Meshes\\Tank.msh", MeshBytes(0x8000));
    CMesh* third = CMeshCache::Get("Tank", 3);
    CMesh* again = CMeshCache::Get("TANK", 3);
    CMesh* bare = CMeshCache::Get("tank", -1);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third, again);
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(third, bare);
    EXPECT_STREQ(third->m_strName, "Tank3");
    EXPECT_STREQ(bare->m_strName, "tank");
    EXPECT_EQ(third->m_nNumber, 3);
    EXPECT_EQ(CMeshCache::Find("tank3"), third);
    EXPECT_EQ(CMeshCache::GetCount(), 2);

    // Loaded once: the preloaded list holds one more reference.
    EXPECT_EQ(third->m_nRefCount, 3);
    EXPECT_EQ(CMeshCache::Release(again), 2);
    EXPECT_EQ(CMeshCache::Release(third), 1);
    CMeshCache::Release(bare);
}

TEST_F(MeshCache, PreloadedMeshesStayUntilReleased)
{
    WriteData("Meshes\\rock.msh", MeshBytes(0x8000));
    for (int32_t preload : {1, 0})
    {
        CMeshCache::SetPreload(preload);
        CMesh* mesh = CMeshCache::Get("rock", -1);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(CMeshCache::Release(mesh), preload);
        EXPECT_EQ(CMeshCache::GetCount(), preload) << preload;
        EXPECT_EQ(CMeshCache::GetPreloadedCount(), preload);
        MeshReleasePreloaded();
        EXPECT_EQ(CMeshCache::GetCount(), 0) << preload;
    }
}

// "MeshesGF2" comes before "Meshes"; a missing name falls back to "XXDEFAULT", kept under the requested key.
TEST_F(MeshCache, SearchOrderAndDefault)
{
    WriteData("Meshes\\house.msh", MeshBytes(0x8000));
    WriteData("MeshesGF2\\house.msh", MeshBytes(0xCC00));
    WriteData("Meshes\\XXDEFAULT.msh", MeshBytes(0x0660));
    CMesh* house = CMeshCache::Get("house", -1);
    CMesh* ghost = CMeshCache::Get("ghost", -1);
    ASSERT_NE(house, nullptr);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(house->m_dwFootprint, 0xCC00u);
    EXPECT_EQ(ghost->m_dwFootprint, 0x0660u);
    EXPECT_STREQ(ghost->m_strName, "ghost");
    CMeshCache::Release(house);
    CMeshCache::Release(ghost);
}

// Without a default, a missing mesh is null and nothing is cached.
TEST_F(MeshCache, MissingMeshIsNull)
{
    EXPECT_EQ(CMeshCache::Get("nothing", -1), nullptr);
    EXPECT_EQ(CMeshCache::GetCount(), 0);
    EXPECT_NE(Trace().find("nothing"), std::string::npos);
}

// A damaged or foreign file answers null with a trace line naming the mesh; short files and other versions fail.
TEST_F(MeshCache, BadHeadersAreRefused)
{
    std::vector<uint8_t> good = MeshBytes(0x8000);
    std::vector<uint8_t> version2 = good;
    version2[4] = 2;
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 4023)},
        {"tiny", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"version", version2},
        {"magic", magic},
        {"kind", WithHeaderKind(good, 7)},
    };
    for (const auto& c : cases)
    {
        WriteData(std::string("Meshes\\") + c.name + ".msh", c.bytes);
        EXPECT_EQ(CMeshCache::Get(c.name, -1), nullptr) << c.name;
        EXPECT_NE(Trace().find(std::string("Mesh ") + c.name), std::string::npos) << c.name;
    }
    EXPECT_EQ(CMeshCache::GetCount(), 0);
}

// A loose file has no type word: its header's kind chooses the reader. An archive entry's type word chooses it, and
// a header that says otherwise is refused.
TEST_F(MeshCache, KindFromTypeWordOrHeader)
{
    const std::vector<uint8_t> staticMesh = MeshBytes(0x8000);
    WriteData("Meshes\\loose.msh", staticMesh);
    WriteData("Meshes\\looseeffect.msh", WithHeaderKind(staticMesh, 1));
    WriteData("Meshes\\looseemitter.msh", WithHeaderKind(staticMesh, 2));
    WriteArchive("Meshes.wd", {Entry("Meshes\\packed.msh", staticMesh, 0), Entry("Meshes\\liar.msh", staticMesh, 2),
                               Entry("Meshes\\packedeffect.msh", WithHeaderKind(staticMesh, 1), 1)});

    CMesh* loose = CMeshCache::Get("loose", -1);
    CMesh* packed = CMeshCache::Get("packed", -1);
    ASSERT_NE(loose, nullptr);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(loose->GetKind(), CMesh::KindStatic);
    EXPECT_EQ(packed->GetKind(), CMesh::KindStatic);
    CMeshCache::Release(loose);
    CMeshCache::Release(packed);

    // A static body read as an effect fails as what its header says it is. The header's kind 2 makes the reader of
    // emitters read the body.
    EXPECT_EQ(CMeshCache::Get("looseeffect", -1), nullptr);
    EXPECT_NE(Trace().find("Effect looseeffect: "), std::string::npos);
    if (CMesh* emitter = CMeshCache::Get("looseemitter", -1))
    {
        EXPECT_EQ(emitter->GetKind(), CMesh::KindEmitter);
        CMeshCache::Release(emitter);
    }
    EXPECT_EQ(CMeshCache::Get("packedeffect", -1), nullptr);
    EXPECT_NE(Trace().find("Effect packedeffect: "), std::string::npos);
    EXPECT_EQ(CMeshCache::Get("liar", -1), nullptr);
    EXPECT_NE(Trace().find("Mesh liar: the file holds a mesh of kind 0 but its entry says kind 2"), std::string::npos);
}

// The first line of a definition text chooses the kind, compared whole and without regard to case.
TEST_F(MeshCache, DefinitionTextsChooseTheirKind)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* trace;
    } cases[] = {
        {"boom", "  dynamic\r\n{\n", "Effect boom: the header block does not close"},
        {"fire", "ParticlesEmiter\n", "Mesh fire: the particle emitter definition fails at"},
        {"odd", "ParticlesEmiter 2\n", "Mesh odd, line 1: \"Materials\" expected"},
        {"hut", "Globals\n", "Mesh hut, line 2: \"{\" expected"},
    };
    for (const auto& c : cases)
    {
        WriteData(std::string("Meshes\\") + c.name + ".aod", Text(c.text));
        EXPECT_EQ(CMeshCache::Get(c.name, -1), nullptr) << c.name;
        EXPECT_NE(Trace().find(c.trace), std::string::npos) << c.name;
    }
}

// A composite name over a static base makes an instance sharing the base; over an emitter it is the emitter.
TEST_F(MeshCache, CompositeNames)
{
    WriteData("Meshes\\tank.msh", MeshBytes(0xCC00));
    auto* emitter = new CParticlesEmiter;
    emitter->m_strName = "smoke";
    ASSERT_TRUE(CMeshCache::Add(emitter));

    auto* instance = static_cast<CStaticMesh*>(CMeshCache::Get("tank#desert.tex", -1));
    ASSERT_NE(instance, nullptr);
    CMesh* base = CMeshCache::Find("tank");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(instance->GetBaseMesh(), base);
    EXPECT_STREQ(instance->m_strName, "tank#desert.tex");
    EXPECT_EQ(instance->m_dwFootprint, 0xCC00u);
    EXPECT_EQ(instance->GetInfo().m_footprints[0], base->m_adwFootprints[0]);

    CMesh* smoke = CMeshCache::Get("smoke#red.tex@2", -1);
    EXPECT_EQ(smoke, emitter);
    EXPECT_STREQ(emitter->m_strName, "smoke");
    EXPECT_EQ(emitter->m_nRefCount, 2);
    EXPECT_EQ(CMeshCache::Find("smoke#red.tex@2"), nullptr);
    // Reloading a composite name leaves the mesh as it is.
    instance->Reload();
    EXPECT_EQ(instance->GetBaseMesh(), base);

    CMeshCache::Release(smoke);
    CMeshCache::Release(emitter);
    CMeshCache::Release(instance);
    MeshReleasePreloaded();
    EXPECT_EQ(CMeshCache::Find("tank"), nullptr);
}

// The logic's mesh service answers the cached mesh's record; a "Dev\" name without a file is the built-in
// placeholder, one with a file the file's mesh.
TEST_F(MeshCache, ServiceAnswersRecordsAndPlaceholders)
{
    CMeshCacheService service;
    TServiceInstall<CMeshService> install(&service);
    WriteData("Meshes\\tower.msh",
              testsupport::TestMeshBuilder().FrameCounts(5, 6, 7, 8).Slot(8, {256, 0, 100}).Bytes());
    WriteData("Meshes\\Dev\\Tree.msh", MeshBytes(0x0660));

    CMeshInfo* tower = MeshGet("tower", 2);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->m_frameCounts[1], 6);
    CShort3 top;
    EXPECT_EQ(tower->GetPoint(8, 0, top), 1);
    EXPECT_EQ(top, CShort3(256, 0, 100));
    EXPECT_EQ(MeshGet("TOWER", 2), tower);
    EXPECT_EQ(MeshRelease(tower), 2);
    EXPECT_EQ(MeshRelease(tower), 1);

    CMeshInfo* unit = MeshGet("Dev\\Unit", -1);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(dynamic_cast<CMesh::CInfo*>(unit), nullptr);
    EXPECT_EQ(unit, CMeshRegistry::Instance().Get("Dev\\Unit", -1));
    CMeshRegistry::Instance().Release(unit);
    MeshRelease(unit);

    CMeshInfo* tree = MeshGet("dev\\tree", -1);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(dynamic_cast<CMesh::CInfo*>(tree), nullptr);
    EXPECT_EQ(tree->m_footprints[1] & 0xFFFF, 0x0660u);
    MeshRelease(tree);
    EXPECT_EQ(MeshGet("missing", -1), nullptr);
}

// Without the cache installed, the interface's own bodies count a record's references in the registry: an added
// reference is given back like one that Get took, and a null mesh gains none.
TEST_F(MeshCache, TheRegistryServiceCountsAddedReferencesLikeGet)
{
    CMeshService plain;
    TServiceInstall<CMeshService> install(&plain);
    CMeshInfo* unit = MeshGet("Dev\\Unit", -1);
    ASSERT_NE(unit, nullptr);
    const int32_t held = MeshService().AddRef(unit);
    EXPECT_GE(held, 2);
    EXPECT_EQ(MeshRelease(unit), held - 1);
    EXPECT_EQ(MeshRelease(unit), held - 2);
    EXPECT_EQ(MeshService().AddRef(nullptr), 0);
}

// A plain record of the game logic (the registry's Dev\Unit, which has no geometry) is drawn with the mesh file of its
// name: loaded once and held by the preloaded list whatever the switch, until the list is released. A name without
// a mesh (and no default) is asked for once until then.
TEST_F(MeshCache, PlainRecordsAreDrawnWithTheMeshOfTheirName)
{
    CMeshService registry;
    TServiceInstall<CMeshService> install(&registry);
    CMeshInfo* unit = MeshGet("Dev\\Unit", -1);
    CMeshInfo* tree = MeshGet("Dev\\Tree", -1);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(tree, nullptr);
    WriteData("Meshes\\Dev\\Unit.msh", MeshBytes(0x8000));
    CMeshCache::SetPreload(0);

    CMesh* drawn = CMeshCache::GetDrawnFor(*unit);
    ASSERT_NE(drawn, nullptr);
    EXPECT_STREQ(drawn->m_strName, "Dev\\Unit");
    EXPECT_EQ(CMeshCache::GetDrawnFor(*unit), drawn);
    EXPECT_EQ(drawn->m_nRefCount, 1);
    EXPECT_EQ(CMeshCache::GetPreloadedCount(), 1);

    EXPECT_EQ(CMeshCache::GetDrawnFor(*tree), nullptr);
    const size_t asked = Trace().find("Dev\\Tree");
    ASSERT_NE(asked, std::string::npos);
    WriteData("Meshes\\Dev\\Tree.msh", MeshBytes(0x8000));
    EXPECT_EQ(CMeshCache::GetDrawnFor(*tree), nullptr);
    EXPECT_EQ(Trace().find("Dev\\Tree", asked + 1), std::string::npos);

    MeshReleasePreloaded();
    EXPECT_EQ(CMeshCache::GetCount(), 0);
    ASSERT_NE(CMeshCache::GetDrawnFor(*tree), nullptr);
    MeshRelease(unit);
    MeshRelease(tree);
}
