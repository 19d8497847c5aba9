// Packing definitions into .msh files: generated models through meshtool and back through the binary loader, an
// OBJ cube, and the demo meshes of the development data.
#include "core/CMemoryStream.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/resources/TextureFile.h"
#include "graphics/services/CMeshRegistry.h"
#include "tests/graphics/meshes/MeshTextFixture.h"
#include "tests/graphics/meshes/MeshToolRunner.h"
#include "tests/support/TextStream.h"
#include "tools/meshtext/DemoMeshes.h"
#include "tools/meshtext/MeshGenerators.h"
#include "tools/meshtext/ObjImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using meshtest::RunMeshTool;

using MeshPack = MeshTextFixture;

// Takes the bytes of a .msh file through MeshLoadBinary and returns the static mesh it gives. The
// result is null when the loader gives no mesh or one of another kind, so callers assert on it
// before reading any field.
PackedMesh LoadMsh(const std::vector<uint8_t>& bytes, const char* name)
{
    auto length = static_cast<int32_t>(bytes.size());
    // The stream takes the addresses of this pointer and of the length, so both are named locals
    // that outlive it. The length leaves out the extra byte at the end.
    auto* block = new uint8_t[bytes.size() + 1];
    std::memcpy(block, bytes.data(), bytes.size());
    CMesh* mesh = nullptr;
    {
        // The inner scope ends the stream before the block under it is deleted.
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        mesh = MeshLoadBinary(stream, name, -1, nullptr, NoTypeWord);
    }
    // The mesh is used after this point, so nothing in it may refer to the block.
    delete[] block;
    if (mesh != nullptr && mesh->GetKind() != CMesh::KindStatic)
    {
        // The kind has to be known before the cast to CStaticMesh below. A mesh of another kind
        // goes back to the cache here, since no PackedMesh will own it.
        CMeshCache::Release(mesh);
        return nullptr;
    }
    return PackedMesh(static_cast<CStaticMesh*>(mesh));
}

} // namespace

// Each generated model packed by meshtool loads from its .msh file into the mesh the text gave.
TEST_F(MeshPack, GeneratedModelsSurviveThePacking)
{
    const testsupport::TempDir dir;
    for (const char* kind : {"box", "cylinder", "patch-sphere", "tube2"})
    {
        SCOPED_TRACE(kind);
        const std::string aod = dir / (std::string(kind) + ".aod");
        const std::string msh = dir / (std::string(kind) + ".msh");
        // RunMeshTool puts the exit status here and returns what the tool printed, which becomes
        // the failure message of the asserts.
        int status = 0;
        std::string output = RunMeshTool(std::string("gen ") + kind + " '" + aod + "'", status);
        ASSERT_EQ(status, 0) << output;
        output = RunMeshTool("pack '" + aod + "' '" + msh + "'", status);
        ASSERT_EQ(status, 0) << output;
        // The whole output is compared, so a warning printed by a pack that succeeds would also
        // fail here.
        EXPECT_EQ(output, "type 0\n");

        const std::vector<uint8_t> text = testsupport::ReadFileBytes(aod);
        // The reference mesh comes from the same .aod file that was packed, read by the fixture's
        // text path and given the same name, so the two routes differ in the packing alone.
        const PackedMesh fromText = Load(std::string(text.begin(), text.end()), kind);
        ASSERT_NE(fromText, nullptr) << Trace();
        const PackedMesh fromFile = LoadMsh(testsupport::ReadFileBytes(msh), kind);
        ASSERT_NE(fromFile, nullptr) << Trace();
        // Both meshes are written out again and their bytes compared, which covers what the format
        // stores without naming each field.
        EXPECT_EQ(SaveMsh(*fromFile), SaveMsh(*fromText));
        // Two meshes without faces would also compare equal, so the first level must have some.
        EXPECT_GT(fromFile->m_root.m_aFaces[0].GetSize(), 0);
    }
    // A missing input has to show in the exit status, because scripts that call the tool see
    // nothing else for certain.
    int status = 0;
    const std::string output = RunMeshTool("pack '" + (dir / "missing.aod") + "' '" + (dir / "x.msh") + "'", status);
    EXPECT_NE(status, 0);
    // The text announces one material and ends before the block that should hold it. The message
    // must name the mesh "bad", which is the file's name without folder and extension.
    testsupport::WriteFileBytes(dir / "bad.aod", {'M', 'a', 't', 'e', 'r', 'i', 'a', 'l', 's', ' ', '1', '\n'});
    const std::string refused = RunMeshTool("pack '" + (dir / "bad.aod") + "' '" + (dir / "x.msh") + "'", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(refused.find("Mesh bad, line "), std::string::npos) << refused;
}

// Imports a cube from OBJ and MTL text held in strings, then loads the resulting model through the
// fixture's text path.
TEST_F(MeshPack, ObjCube)
{
    // Face corners are written as position/texture/normal and count from 1. The cube has 8
    // positions, but each of its 6 sides has its own normal.
    const std::string obj = "mtllib cube.mtl\no Cube\n"
                            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                            "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 1 0 0\nvn 0 1 0\nvn -1 0 0\n"
                            "usemtl Crate\n"
                            "f 1/1/1 4/4/1 3/3/1 2/2/1\nf 5/1/2 6/2/2 7/3/2 8/4/2\nf 1/1/3 2/2/3 6/3/3 5/4/3\n"
                            "f 2/1/4 3/2/4 7/3/4 6/4/4\nf 3/1/5 4/2/5 8/3/5 7/4/5\nf 4/1/6 1/2/6 5/3/6 8/4/6\n";
    EXPECT_EQ(ObjMaterialLibrary(obj), "cube.mtl");
    AodModel model;
    std::string error;
    ASSERT_TRUE(ImportObj(obj, "newmtl Crate\nmap_Kd crate.tex\n", {}, model, error)) << error;
    ASSERT_EQ(model.materials.size(), 1u);
    // The material takes the picture named by "map_Kd", not the name "Crate" that joins the two
    // texts.
    EXPECT_EQ(model.materials[0], "crate.tex");
    // The fixture's set-up writes just wood.tex and stone.tex, so the cube's picture has to be put
    // in place before the load.
    WriteTexture("Textures\\crate.tex");
    const PackedMesh mesh = Load(model);
    ASSERT_NE(mesh, nullptr) << Trace();
    // 6 sides of 4 corners split into 2 triangles each, which gives 12.
    EXPECT_EQ(mesh->m_root.m_aFaces[0].GetSize(), 12);
    // A corner position is shared by three sides with different normals, so it needs three
    // vertices: 8 x 3 = 24, the same as 6 sides x 4 corners.
    EXPECT_EQ(mesh->m_root.m_aVertices[0].m_nUsed, 24);

    AodModel refused;
    // The face names vertices 2 and 3 where the text has one vertex. The import must return false
    // and also say why.
    EXPECT_FALSE(ImportObj("v 0 0 0\nf 1 2 3\n", "", {}, refused, error));
    EXPECT_FALSE(error.empty());
}

// The demo meshes load through the game's loader; the drawable "Dev\" meshes keep what the game logic read of the
// placeholders they replace.
TEST_F(MeshPack, DemoMeshesKeepThePlaceholdersFootprintsAndSlots)
{
    CMeshRegistry registry(true);
    for (const DemoMesh& demo : DemoMeshes())
    {
        SCOPED_TRACE(demo.name);
        const PackedMesh mesh = Load(WriteAod(demo.model), demo.name.c_str());
        ASSERT_NE(mesh, nullptr) << Trace();
        EXPECT_FALSE(SaveMsh(*mesh).empty());
        // A null result means that the demo mesh replaces no placeholder; loading and saving it is
        // then the whole test. A result that is not null is handed back by the Release at the end
        // of the loop.
        CMeshInfo* placeholder = registry.Get(demo.name.c_str(), -1);
        if (placeholder == nullptr)
            continue;
        // The info compared below is read after this call has brought it up to date with the
        // loaded mesh.
        mesh->UpdateInfo();
        const CMeshInfo& info = mesh->GetInfo();
        // The cells and their heights (the placeholders keep theirs unturned).
        EXPECT_EQ(mesh->m_dwFootprint, placeholder->m_footprints[0] & 0xFFFF);
        // Turning a footprint moves its heights to other cells but changes neither how many cells
        // are filled nor the greatest height. These two values are therefore compared for each
        // quarter, not cell against cell.
        for (int32_t quarter = 0; quarter < 4; ++quarter)
        {
            int32_t cells[2] = {};
            int32_t highest[2] = {};
            for (int32_t cell = 0; cell < 16; ++cell)
            {
                // Index 0 is the demo mesh and index 1 the placeholder, here and in the two arrays
                // above.
                const int32_t heights[2] = {info.m_cornerHeights[quarter][cell],
                                            placeholder->m_cornerHeights[quarter][cell]};
                for (int32_t k = 0; k < 2; ++k)
                {
                    cells[k] += heights[k] != 0 ? 1 : 0;
                    highest[k] = std::max(highest[k], heights[k]);
                }
            }
            EXPECT_EQ(cells[0], cells[1]) << quarter;
            EXPECT_EQ(highest[0], highest[1]) << quarter;
        }
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(info.m_frameCounts[i], placeholder->m_frameCounts[i]);
        // The mount and centre, the dock and the passage points.
        for (const int32_t slot : {8, 71, 32, 44, 45, 46, 47})
        {
            // An unused slot is marked by UnusedSlot in x, so comparing x also finds a slot that
            // one of the two meshes lacks.
            EXPECT_EQ(info.m_slots[slot].position.x, placeholder->m_slots[slot].position.x) << slot;
            EXPECT_EQ(info.m_slots[slot].position.y, placeholder->m_slots[slot].position.y) << slot;
            EXPECT_EQ(info.m_slots[slot].position.z, placeholder->m_slots[slot].position.z) << slot;
        }
        EXPECT_EQ(info.m_entranceAngle, placeholder->m_entranceAngle);
        EXPECT_EQ(info.m_exitAngle, placeholder->m_exitAngle);
        // A bridge gate's deck lies turned by its dock's facing, and a harvester at a refinery's dock stands so.
        if (placeholder->m_slots[32].position.x != CMeshInfo::UnusedSlot)
        {
            EXPECT_EQ(info.m_dockAngle, placeholder->m_dockAngle);
        }
        registry.Release(placeholder);
    }
}

// The demo tower carries the turrets of a building set: its two platforms declare attachment groups 0 and 1, whose
// slots 8 and 9 lie on them.
TEST_F(MeshPack, TheDemoTowersPlatformsCarryGroupsZeroAndOne)
{
    for (const DemoMesh& demo : DemoMeshes())
    {
        if (demo.name != "Demo\\Tower")
            continue;
        const PackedMesh mesh = Load(WriteAod(demo.model), demo.name.c_str());
        ASSERT_NE(mesh, nullptr) << Trace();
        std::vector<uint32_t> groups;
        // The objects form one chain through m_pNext that starts at the root, so the groups come
        // out in that order.
        for (const CMeshObject* o = &mesh->m_root; o != nullptr; o = o->m_pNext)
            groups.push_back(o->m_dwFlags & CMeshObject::GroupFlagsMask);
        // Each group has its own bit from 0x1000 up: group 0 is 0x1000 and group 1 is 0x2000.
        // Comparing the whole list also requires exactly three objects, the root having no group.
        EXPECT_EQ(groups, (std::vector<uint32_t>{0, 0x1000, 0x2000}));
        for (const int32_t slot : {8, 9})
        {
            EXPECT_NE(mesh->m_aSlots[slot].m_ptPos.x, CMeshInfo::UnusedSlot) << slot;
            // Stored positions count 256 to a unit, so the slot must lie more than two units up.
            EXPECT_GT(mesh->m_aSlots[slot].m_ptPos.z, 2 * 256) << slot << ": on top of the tower";
        }
        return;
    }
    // Reached when no demo mesh has the name; without it, renaming the tower would let the test
    // pass without checking anything.
    FAIL() << "no demo tower";
}

// Every picture a demo model names is in the demo data and reads as the game reads a texture file.
TEST_F(MeshPack, DemoTexturesAreTextureFilesOfEveryNamedMaterial)
{
    std::vector<std::string> paths;
    for (const DemoTexture& texture : DemoTextures())
    {
        SCOPED_TRACE(texture.path);
        // The paths are collected here for the second loop, which looks up the materials among
        // them.
        paths.push_back(texture.path);
        testsupport::TextStream stream(std::string(texture.bytes.begin(), texture.bytes.end()));
        CTexture read;
        TextureFileInfo info;
        ASSERT_EQ(TextureReadStream(read, stream, texture.path.c_str(), info, 1024, 0), 1) << Trace();
        // Stops the test before the size checks below use the frame.
        ASSERT_NE(read.GetFrame(0), nullptr);
        EXPECT_EQ(read.GetFrame(0)->m_width, 64);
        EXPECT_EQ(read.GetFrame(0)->m_height, 64);
    }
    for (const DemoMesh& demo : DemoMeshes())
    {
        // Models name pictures relative to the texture folder, while the demo data lists them with
        // "Textures\" in front. The comparison is exact, so a difference in letter case counts as
        // missing.
        for (const std::string& material : demo.model.materials)
            EXPECT_NE(std::find(paths.begin(), paths.end(), "Textures\\" + material), paths.end())
                << demo.name << " names " << material;
    }
}
