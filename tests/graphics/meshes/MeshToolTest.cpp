// meshtool info on a saved mesh.
#include "graphics/meshes/CMeshObject.h"
#include "tests/graphics/meshes/MeshToolRunner.h"
#include "tests/support/TempDir.h"
#include "tests/support/meshes/TestMeshBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using meshtest::RunMeshTool;

} // namespace

// Saves one mesh whose values mostly differ from each other, runs the built tool on it as a
// separate process and looks for each value in the printed text, then checks that a cut-off file
// gives a failing exit status.
TEST(MeshTool, InfoPrintsHeaderObjectsAndMaterials)
{
    testsupport::TempDir dir;
    const std::string path = dir / "tower.msh";
    // Each quad adds four vertices and two faces to its level, so object 0 must print 4/4/0 and
    // 2/2/0: its level 2 exists but stays empty. The second object's low 1 is its pop count,
    // printed apart from the child and barrel flags.
    testsupport::WriteFileBytes(path, testsupport::TestMeshBuilder()
                                          .Footprint(0xCC00)
                                          .FrameCounts(4, 1, 1, 2)
                                          .Slot(8, {10, -20, 300}, 32, 140)
                                          .SpotLight(0, 0.5f, 1.0f, 2.0f)
                                          .Material("Textures\\stone.tex")
                                          .Material("")
                                          .Object(0, 3)
                                          .Texture("roof.tex")
                                          .Quad(0, 1.0f)
                                          .Quad(1, 1.0f)
                                          .Group(0, 2, 0)
                                          .Keys(2)
                                          .Object(CMeshObject::FlagChild | CMeshObject::FlagBarrel | 1)
                                          .Quad(0, 0.5f)
                                          .Bytes());
    int status = 0;
    const std::string output = RunMeshTool("info '" + path + "'", status);
    EXPECT_EQ(status, 0) << output;
    // Each text is searched for on its own, so order and extra output don't matter. Light index 0
    // prints as 1, the material loses its folder, and the empty name prints as (none).
    for (const char* expected :
         {"kind 0 (static mesh)", "footprint 0xCC00, cells 15", "frame counts 4 1 1 2", "slots 1 used",
          "slot 8: position 10 -20 300, direction 32, elevation 140", "spot light 1: position 0.5 1 2", "objects 2",
          "object 0: flags 0x00000000 (pops 0), LODs 3", "vertices 4/4/0, faces 2/2/0, groups 1/0/0",
          "keys: scale 2, translation 2, rotation 2", "texture roof.tex", "LOD 0 group 0: 2 faces, material 0",
          "object 1: flags 0x00000A01 (pops 1, child, barrel), LODs 1", "materials 2", "0: stone.tex", "1: (none)"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;

    // The four bytes are the right magic with nothing after it, so the failure comes from the
    // missing rest of the header.
    testsupport::WriteFileBytes(dir / "bad.msh", {'M', 'E', 'S', 'H'});
    RunMeshTool("info '" + (dir / "bad.msh") + "'", status);
    EXPECT_NE(status, 0);
}
