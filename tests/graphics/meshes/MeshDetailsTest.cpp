// "DetailsLevel" and the draw-type level-of-detail table: a change of the table reloads the cached meshes that have
// several levels of detail, and nothing else.
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "tests/graphics/meshes/MeshFixture.h"

namespace
{

using MeshDetails = MeshFixture;

TEST_F(MeshDetails, AChangedTableReloadsTheMeshesWithSeveralLevelsOfDetail)
{
    // The footprint tells which file a mesh was last read from.
    const auto write = [this](const char* name, int32_t lods, uint32_t footprint)
    {
        testsupport::TestMeshBuilder builder;
        builder.Footprint(footprint).Object(0, lods);
        for (int32_t lod = 0; lod < lods; ++lod)
            builder.Quad(lod, 1.0f);
        WriteData(std::string("Meshes\\") + name + ".msh", builder.Bytes());
    };
    write("multi", 3, 0x8000);
    write("single", 1, 0x8000);
    CMesh* multi = CMeshCache::Get("multi", 1);
    CMesh* single = CMeshCache::Get("single", 1);
    ASSERT_NE(multi, nullptr);
    ASSERT_NE(single, nullptr);
    write("multi", 3, 0xCC00);
    write("single", 1, 0xCC00);

    // The start table (0, 1, 2) becomes (0, 1, 1): changed.
    ApplyDetailsLevelLods(1);
    EXPECT_EQ(GetDrawTypeLod(2), 1);
    EXPECT_EQ(multi->m_dwFootprint, 0xCC00u);
    EXPECT_EQ(single->m_dwFootprint, 0x8000u);

    // The same table again: nothing is read.
    write("multi", 3, 0x3300);
    ApplyDetailsLevelLods(1);
    EXPECT_EQ(multi->m_dwFootprint, 0xCC00u);

    // The low table (1, 1, 2): changed again.
    ApplyDetailsLevelLods(0);
    EXPECT_EQ(GetDrawTypeLod(0), 1);
    EXPECT_EQ(multi->m_dwFootprint, 0x3300u);
    EXPECT_EQ(single->m_dwFootprint, 0x8000u);

    CMeshCache::Release(multi);
    CMeshCache::Release(single);
}

} // namespace
