// Reading the level environment file: both readers, the keys, tables and flares, and damaged files.
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/terrain/TerrainTextures.h"

#include "graphics/meshes/MeshTextureFolders.h"
#include "tests/graphics/FrameFixture.h"
#include "tests/support/FakeTextures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The loader builds the environment file's name from the terrain's by changing the last three
// characters, so these two names must differ in nothing else. Otherwise the opener would be asked
// for a name that was never stored.
constexpr char Terrain[] = "Terrains\\Level1.tex";
constexpr char File[] = "Terrains\\Level1.col";

// GoogleTest builds a new fixture for each test, so the memory files, trace and fake textures
// start fresh. The environment and the two mesh texture folders are shared by the whole process,
// so they are reset both before and after a test.
class LevelEnvironmentFile : public ::testing::Test
{
protected:
    LevelEnvironmentFile()
    {
        Env().Clear();
        ResetMeshTextureFolders();
        // This is the one picture the fake service knows; the failing case that asks for
        // Textures\Missing.tex depends on that.
        textures.AddFile("Textures\\Flare.tex");
    }
    ~LevelEnvironmentFile() override
    {
        // The terrain's textures are the fake service's.
        ReleaseTerrainTextures();
        // The destructor's body runs before the members are destroyed, so the flares are cleared
        // while the fake texture service still exists.
        Env().Clear();
        ResetMeshTextureFolders();
    }

    static CLevelEnvironment& Env() { return CLevelEnvironment::Instance(); }

    // Loads the section's lines as the level's environment file.
    int32_t Load(const std::string& lines)
    {
        // The section is opened here but not closed: callers end their lines with the section's
        // own "}", in addition to the "}" of any block. Leaving it out is how a truncated file is
        // made.
        files.Set(File, "terrain\n{\n" + lines);
        return Env().LoadEnvironmentWith(Terrain, [this](const char* name) { return files.Open(name); });
    }

    // A flare block of the given elements, distance and picture.
    static std::string Flare(float distance, const std::string& texture, const std::string& elements, int32_t count)
    {
        // The order is count, distance, first time 10, last time 200, quoted picture, then the
        // elements. The count is passed apart from the element text so that the two can disagree,
        // and the elements must end with a line break because the "}" follows them directly.
        return "Flares 0," + std::to_string(count) + "\n{\n" + std::to_string(distance) + "\n10\n200\n\"" + texture +
               "\"\n" + elements + "}\n";
    }

    frametest::TraceFile trace;
    frametest::MemoryFiles files;
    testsupport::FakeTextures textures;
};

TEST_F(LevelEnvironmentFile, FileNameReplacesTheLastThreeCharacters)
{
    EXPECT_STREQ(CLevelEnvironment::FileNameFor("Terrains\\Level1.tex").c_str(), "Terrains\\Level1.col");
    // A name shorter than three characters is replaced whole: "ab" becomes "col", with no reading
    // before its start.
    EXPECT_STREQ(CLevelEnvironment::FileNameFor("ab").c_str(), "col");
}

TEST_F(LevelEnvironmentFile, TablesKeysAndSettings)
{
    ASSERT_EQ(Load("// a comment line\n"
                   "FogType black\n"
                   "MeshTextures Textures\\Level1\n"
                   "MainMeshTextures Textures\\Main\n"
                   "SunLightAngle 42\n"
                   "ambients\n{\n2\n0,0.1,0.2,0.3\n255,0.4,0.5,0.6\n}\n"
                   "TunellDiXYZ\n{\n1\n5,1,2,3,4,5\n}\n"
                   "SnowflakeEndColors\n{\n1\n7,0.1,0.2,0.3,0.5\n}\n"
                   "}\n"),
              1);
    const CLevelEnvironment& e = Env();
    EXPECT_EQ(e.blackFog, 1);
    EXPECT_EQ(e.sunLightAngle, 42);
    EXPECT_STREQ(MeshTextureFolder().c_str(), "Textures\\Level1");
    EXPECT_STREQ(MainMeshTextureFolder().c_str(), "Textures\\Main");
    ASSERT_EQ(e.ambients.rows.GetSize(), 2);
    EXPECT_FLOAT_EQ(e.ambients.rows[1][3], 0.6f);
    // Any line whose first eight characters are those of "TunellDiffuses" starts that table.
    ASSERT_EQ(e.tunellDiffuses.rows.GetSize(), 1);
    // "TunellDiXYZ" shares "TunellDi" with the real key. Rows of this table have six numbers, so
    // index 5 is the last one of 5,1,2,3,4,5.
    EXPECT_FLOAT_EQ(e.tunellDiffuses.rows[0][5], 5.0f);
    ASSERT_EQ(e.snowflakeEndColors.rows.GetSize(), 1);
    EXPECT_FLOAT_EQ(e.snowflakeEndColors.rows[0][4], 0.5f);
}

TEST_F(LevelEnvironmentFile, ValueLines)
{
    struct Case
    {
        const char* lines;
        int32_t blackFog;
        const char* meshFolder;
    };
    // "any" turns an earlier black fog off, while an unknown word such as "grey" leaves it as it
    // was. A MeshTextures line without a value empties the folder, but a bare SkyMesh line does
    // not touch it.
    const Case cases[] = {
        {"FogType black\nFogType any\n}\n", 0, ""},
        {"FogType black\nFogType grey\n}\n", 1, ""},
        // Too short to count: falls through and is ignored.
        {"FogType\n}\n", 0, ""},
        {"MeshTextures Textures\\A\nMeshTextures\n}\n", 0, ""},
        {"MeshTextures Textures\\A\nSkyMesh\n}\n", 0, "Textures\\A"},
    };
    for (const Case& c : cases)
    {
        // Nothing is cleared between the cases. The second leaves the fog at 1 and the third
        // expects 0, so loading itself must reset it.
        Load(c.lines);
        EXPECT_EQ(Env().blackFog, c.blackFog) << c.lines;
        EXPECT_STREQ(MeshTextureFolder().c_str(), c.meshFolder) << c.lines;
    }
}

TEST_F(LevelEnvironmentFile, ShortRowEndsTheBlockAndItsClosingLineTheSection)
{
    // The row "50,2" has two numbers instead of four and stops the table. The next row is then
    // left to the section, which ignores it and takes the block's "}" for its own end, so the fog
    // line and the sky colours are not reached.
    Load("ambients\n{\n3\n0,1,1,1\n50,2\n100,3,3,3\n}\n"
         "FogType black\n"
         "skycolors\n{\n1\n0,1,1,1\n}\n"
         "}\n");
    const CLevelEnvironment& e = Env();
    // The table is sized from the count line before its rows are read, so it keeps three rows
    // although one was complete.
    ASSERT_EQ(e.ambients.rows.GetSize(), 3);
    EXPECT_FLOAT_EQ(e.ambients.rows[0][1], 1.0f);
    // Nothing of the short row is stored, not even its leading 50.
    EXPECT_FLOAT_EQ(e.ambients.rows[1][0], 0.0f);
    EXPECT_FLOAT_EQ(e.ambients.rows[2][1], 0.0f);
    // Both readers ended at the block's "}".
    EXPECT_EQ(e.blackFog, 0);
    EXPECT_EQ(e.skyColors.rows.GetSize(), 0);
}

TEST_F(LevelEnvironmentFile, UnknownBlockEndsOnlyTheFirstReader)
{
    // The two readers go through the same section for different keys. The "}" of the unknown block
    // ends the first, which would have taken FogType and infantrycolors; the second passes over
    // the block and still finds FogColors and the flare.
    Load("secret\n{\n1\n}\n"
         "FogType black\n"
         "infantrycolors\n{\n1\n0,1,1,1\n}\n"
         "FogColors\n{\n1\n0,0.5,0.5,0.5\n}\n" +
         Flare(3.0f, "Textures\\Flare.tex", "0,1,0.5,2\n", 1) + "}\n");
    const CLevelEnvironment& e = Env();
    EXPECT_EQ(e.blackFog, 0);
    EXPECT_EQ(e.infantryColors.rows.GetSize(), 0);
    EXPECT_EQ(e.fogColors.rows.GetSize(), 1);
    EXPECT_EQ(e.flares.size(), 1u);
}

TEST_F(LevelEnvironmentFile, Flares)
{
    // An element line is index, frame, position, size and an optional blend letter. The blank line
    // between the two elements is skipped and does not count as one of them.
    Load(Flare(1.0f, "Textures\\Flare.tex", "0,3,0.5,2\n\n1,4,-0.5,1,a\n", 2) +
         Flare(5.0f, "Textures\\Flare.tex", "0,0,1,1,p\n", 1) + "}\n");
    const auto& flares = Env().flares;
    ASSERT_EQ(flares.size(), 2u);
    const CLensFlare& first = *flares[0];
    EXPECT_FLOAT_EQ(first.distance, 1.0f);
    EXPECT_EQ(first.firstTime, 10);
    EXPECT_EQ(first.lastTime, 200);
    ASSERT_EQ(first.GetElementCount(), 2);
    EXPECT_EQ(first.frames[0], 3);
    EXPECT_FLOAT_EQ(first.positions[1], -0.5f);
    EXPECT_FLOAT_EQ(first.sizes[0], 2.0f);
    // The first element names no blend and gets 'p'; the second asks for 'a'.
    EXPECT_EQ(first.blends[0], 'p');
    EXPECT_EQ(first.blends[1], 'a');
    EXPECT_FLOAT_EQ(flares[1]->distance, 5.0f);
}

TEST_F(LevelEnvironmentFile, FailedFlaresAreNotAdded)
{
    // A flare that fails leaves its remaining lines to the section, whose "}" they meet first: the flare before
    // it stays, the one after it is not reached.
    const struct
    {
        const char* texture;
        const char* elements;
    } cases[] = {
        {"Textures\\Missing.tex", "0,0,1,1\n"}, // no picture
        {"Textures\\Flare.tex", "0,0,1,1,x\n"}, // a blend other than 'p' or 'a'
        {"Textures\\Flare.tex", "1,0,1,1\n"},   // an index equal to the count
        {"Textures\\Flare.tex", "0,0,1\n"},     // three numbers
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.elements);
        // The distances 1, 2 and 3 tell the flares apart, and the middle one alone is damaged.
        Load(Flare(1.0f, "Textures\\Flare.tex", "0,0,1,1\n", 1) + Flare(2.0f, c.texture, c.elements, 1) +
             Flare(3.0f, "Textures\\Flare.tex", "0,0,1,1\n", 1) + "}\n");
        // One flare in each round also shows that a new load drops the flares of the one before.
        ASSERT_EQ(Env().flares.size(), 1u);
        EXPECT_FLOAT_EQ(Env().flares[0]->distance, 1.0f);
    }
}

TEST_F(LevelEnvironmentFile, FileEndingInsideTheSectionKeepsWhatWasRead)
{
    // The table announces two rows but the text stops after one, with neither the block nor the
    // section closed. The fog, the first row and the announced size must survive.
    Load("FogType black\nFogColors\n{\n2\n0,1,1,1\n");
    EXPECT_EQ(Env().blackFog, 1);
    ASSERT_EQ(Env().fogColors.rows.GetSize(), 2);
    EXPECT_FLOAT_EQ(Env().fogColors.rows[0][1], 1.0f);
    EXPECT_NE(trace.Text().find("Level environment Terrains\\Level1.col ends before its closing \"}\""),
              std::string::npos);
}

TEST_F(LevelEnvironmentFile, CountsAreGuarded)
{
    std::string rows;
    // Six rows more than the 1024 kept. Each starts with its own number, so the last kept row can
    // be recognised by 1023.
    for (int32_t i = 0; i < 1030; ++i)
        rows += std::to_string(i) + ",1,1,1\n";
    std::string elements;
    // The indices run downwards, so 69 to 64 come first. They are below the count of 70 but beyond
    // the 64 elements kept, and must be skipped without failing the flare.
    for (int32_t i = 69; i >= 0; --i)
        elements += std::to_string(i) + ",0,1,1\n";
    // The flare behind the oversized table is found only if the six surplus rows are read past
    // with the block; left to the section, the block's "}" would end it.
    Load("ambients\n{\n1030\n" + rows + "}\n" + Flare(1.0f, "Textures\\Flare.tex", elements, 70) + "}\n");
    const CLevelEnvironment& e = Env();
    ASSERT_EQ(e.ambients.rows.GetSize(), CLevelEnvironment::MaxRows);
    EXPECT_FLOAT_EQ(e.ambients.rows[1023][0], 1023.0f);
    ASSERT_EQ(e.flares.size(), 1u);
    EXPECT_EQ(e.flares[0]->GetElementCount(), CLensFlare::MaxElements);
    // Refused counts leave their lines to the section, whose "}" they meet first.
    Load("FogColors\n{\n-3\n}\n}\n");
    EXPECT_EQ(e.fogColors.rows.GetSize(), 0);
    Load(Flare(2.0f, "Textures\\Flare.tex", "", -1) + "}\n");
    EXPECT_TRUE(e.flares.empty());
    // The trace gathers the messages of all three loads, so they are looked for together at the
    // end.
    const std::string text = trace.Text();
    EXPECT_NE(text.find("a table of -3 rows is refused"), std::string::npos) << text;
    EXPECT_NE(text.find("a table of 1030 rows keeps its first 1024"), std::string::npos) << text;
    EXPECT_NE(text.find("a flare of 70 elements keeps its first 64"), std::string::npos) << text;
    EXPECT_NE(text.find("a flare of -1 elements is refused"), std::string::npos) << text;
}

TEST_F(LevelEnvironmentFile, MissingFileLeavesTheResets)
{
    Load("FogType black\nFogColors\n{\n1\n0,1,1,1\n}\nskycolors\n{\n1\n0,1,1,1\n}\n}\n");
    // An empty file set makes the name unknown. The next line calls the loader directly because
    // the Load helper would store the file again.
    files = frametest::MemoryFiles();
    // A missing file still gives 1, so the result does not tell whether anything was read.
    EXPECT_EQ(Env().LoadEnvironmentWith(Terrain, [this](const char* name) { return files.Open(name); }), 1);
    EXPECT_EQ(Env().blackFog, 0);
    EXPECT_EQ(Env().fogColors.rows.GetSize(), 0);
    // Tables neither reader empties keep the previous level's rows.
    EXPECT_EQ(Env().skyColors.rows.GetSize(), 1);
    EXPECT_TRUE(Env().flares.empty());
}

} // namespace
