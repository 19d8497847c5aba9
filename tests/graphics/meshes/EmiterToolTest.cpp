// Emitter meshes through the mesh tool and in the development data.
#include "tests/graphics/meshes/EmiterTextFixture.h"
#include "tests/graphics/meshes/MeshToolRunner.h"

#include <cstdlib>
#include <string>

// gen writes an emitter text, pack reads it as the game does and names type word 2, info lists what it holds with
// the curves' sample counts; a text the reader refuses is not packed.
TEST(EmiterTool, GenPackAndInfo)
{
    testsupport::TempDir dir;
    int status = 0;
    for (const char* kind : {"fire", "sparks", "ribbon", "scorch"})
    {
        const std::string text = dir / (std::string(kind) + ".aod");
        const std::string msh = dir / (std::string(kind) + ".msh");
        // Each step reads the file the step before it wrote, so a failed status ends the test here
        // instead of causing misleading failures further on.
        std::string output = meshtest::RunMeshTool(std::string("gen ") + kind + " '" + text + "'", status);
        ASSERT_EQ(status, 0) << output;
        output = meshtest::RunMeshTool("pack '" + text + "' '" + msh + "'", status);
        ASSERT_EQ(status, 0) << output;
        // The whole output is compared, so one extra line from pack fails the test.
        EXPECT_EQ(output, "type 2\n");
        output = meshtest::RunMeshTool("info '" + msh + "'", status);
        ASSERT_EQ(status, 0) << output;
        for (const char* expected : {"kind 2 (particle emitter)", "emitters 1", "particles 1", "pairs 1",
                                     "samples (slot:count) 0:21 1:21", "  pair 0: emitter 0, particle 0"})
            EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    }
    // Reuses the text that the first pass of the loop left in the directory.
    const auto bytes = testsupport::ReadFileBytes(dir / "fire.aod");
    std::string broken(bytes.begin(), bytes.end());
    // Both strings have 11 characters and only the first match changes, so the text differs from
    // the accepted one in a single digit. If the word were missing, find would give npos and
    // replace would throw std::out_of_range.
    broken.replace(broken.find("teselate 21"), std::strlen("teselate 21"), "teselate 22");
    testsupport::WriteFileBytes(dir / "broken.aod", std::vector<unsigned char>(broken.begin(), broken.end()));
    const std::string output =
        meshtest::RunMeshTool("pack '" + (dir / "broken.aod") + "' '" + (dir / "b.msh") + "'", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("not a particle emitter definition the game reads"), std::string::npos) << output;
}

// The development data hold the demo emitters as binary meshes of type word 2 and their particle pictures.
TEST_F(EmiterFixture, DevelopmentDataHoldsTheDemoEmitters)
{
    // Without the variable, the tool is looked for in the current directory.
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    const std::string data = m_dir / "dev";
    // Only standard output is discarded, so error messages of the tool still show up in the test
    // log.
    ASSERT_EQ(
        std::system(
            ("'" + std::string(bin != nullptr ? bin : ".") + "/make-devdata' '" + data + "' > /dev/null").c_str()),
        0);
    const std::string archives = m_dir / "dev/WDFiles";
    m_fs.AddFile(archives.c_str(), "Meshes.wd");
    m_fs.AddFile(archives.c_str(), "Textures.wd");
    for (const char* picture : {"Textures\\FlameAtlas.tex", "Textures\\ParticleSoft.tex"})
        EXPECT_NE(m_fs.GetFileTime(picture), 0u) << picture;
    const struct
    {
        const char* name;
        bool endless;
        int32_t ticks;
    } cases[] = {{"Fire", true, 40}, {"Sparks", false, 40}, {"Ribbon", true, 40}, {"Scorch", true, 60}};
    for (const auto& c : cases)
    {
        CSWDFileInfo info;
        const std::string file = std::string("Meshes\\") + c.name + ".msh";
        // Looked up before the cache is asked, because Get can fall back to a default mesh and so
        // hide a missing file. The look-up also fills info, which the type word check needs.
        ASSERT_NE(m_fs.Lookup(file.c_str(), info), nullptr) << file;
        EXPECT_EQ(info.typeWord, 2) << file;
        CMesh* mesh = CMeshCache::Get(c.name, -1);
        ASSERT_NE(mesh, nullptr) << c.name << Trace();
        // The static_cast below is not checked at run time, so a mesh of another kind must stop
        // the test first.
        ASSERT_EQ(mesh->GetKind(), CMesh::KindEmitter);
        const auto* emitter = static_cast<CParticlesEmiter*>(mesh);
        EXPECT_EQ(emitter->pairs.size(), 1u);
        EXPECT_EQ(mesh->GetInfo().m_bEndlessEmitter, c.endless) << c.name;
        EXPECT_EQ(mesh->GetInfo().m_emitTicks, c.ticks) << c.name;
        // Gives back the reference that Get took.
        CMeshCache::Release(mesh);
    }
}
