// Effect meshes: the "Dynamic" definition text, the binary form, texture folders, the light factor and the footprint
// turned by the factory.
#include "core/CMemoryStream.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/meshes/MeshTextLine.h"
#include "graphics/meshes/MeshTextureHooks.h"
#include "graphics/services/CTexture.h"
#include "objects/CGeneric.h"
#include "tests/graphics/meshes/MeshFixture.h"
#include "tests/graphics/meshes/MeshToolRunner.h"
#include "tools/meshtext/DemoEffects.h"
#include "tools/support/FileBytes.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mesheffecttest
{

// Puts effect definitions through the text reader and the binary form and checks the fields that
// result, along with texture lookup, footprint rotation, the light factor and the command line
// tool. The helpers wrap strings and byte vectors in memory streams: Read takes a text definition,
// Save turns an effect into bytes and Load reads bytes back. Round trips and deliberately damaged
// input are built from these three. The base fixture supplies the fake texture store, the trace
// and the temporary folder that the tests rely on.
class MeshEffectTest : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        // Gives the main folder one texture that can be found; the lookup and round-trip tests
        // load it by its bare name.
        WriteTexture("Textures\\laser.tex");
    }

    // The definition after its first line, as the factory reads it: 1 or 0.
    static int Read(CMeshEffect& effect, const std::string& text)
    {
        auto length = static_cast<int32_t>(text.size());
        auto* block = new uint8_t[text.size() + 1];
        std::memcpy(block, text.data(), text.size());
        int result = 0;
        {
            // The stream is given the addresses of block and length, so it lives in an inner scope
            // and is gone before the block is deleted.
            CMemoryStream stream(&block, &length, CStream::ModeRead | CStream::ModeText);
            // Consumes the "Dynamic" line, which the factory has already read by the time it calls
            // ReadText.
            ReadMeshTextLine(stream);
            result = effect.ReadText(stream);
        }
        delete[] block;
        return result;
    }

    // Wraps keyword lines in an empty header and one object block. The closing brace follows
    // directly, so a non-empty argument has to end with a line break.
    static std::string Object(const std::string& lines) { return "Dynamic\n{\n}\nObject\n{\n" + lines + "}\n"; }

    static std::vector<uint8_t> Save(CMeshEffect& effect)
    {
        // Starts without a block: the stream allocates one while writing and leaves its address
        // and length here, and this helper deletes it after copying.
        uint8_t* block = nullptr;
        int32_t length = 0;
        {
            CMemoryStream stream(&block, &length, CStream::ModeWrite);
            EXPECT_EQ(effect.SaveBinary(stream), 1);
        }
        std::vector<uint8_t> bytes(block, block + length);
        delete[] block;
        return bytes;
    }

    // The counterpart of Save, on a private copy of the bytes, so one saved vector can be loaded
    // or damaged repeatedly. The result of LoadBinary is passed on, since some tests expect a
    // refusal.
    static int Load(CMeshEffect& effect, const std::vector<uint8_t>& bytes)
    {
        auto length = static_cast<int32_t>(bytes.size());
        auto* block = new uint8_t[bytes.size() + 1];
        std::memcpy(block, bytes.data(), bytes.size());
        int result = 0;
        {
            CMemoryStream stream(&block, &length, CStream::ModeRead);
            result = effect.LoadBinary(stream);
        }
        delete[] block;
        return result;
    }

    static void ExpectRect(const CMeshEffect::Rect& r, float x0, float y0, float x1, float y1, const char* what)
    {
        EXPECT_FLOAT_EQ(r.x0, x0) << what;
        EXPECT_FLOAT_EQ(r.y0, y0) << what;
        EXPECT_FLOAT_EQ(r.x1, x1) << what;
        EXPECT_FLOAT_EQ(r.y1, y1) << what;
    }
};

TEST_F(MeshEffectTest, ALaserWithOnlyItsKindTakesEveryDefault)
{
    CMeshEffect effect;
    ASSERT_EQ(Read(effect, Object("Type Laser\n")), 1);
    EXPECT_EQ(effect.m_nType, CMeshEffect::TypeLaser);
    EXPECT_EQ(effect.m_nLayer, 10);
    EXPECT_EQ(effect.m_clColor[0], 1.0f);
    EXPECT_EQ(effect.m_clColor[2], 1.0f);
    EXPECT_EQ(effect.m_fAlphaStart, 1.0f);
    EXPECT_EQ(effect.m_fAlphaEnd, 1.0f);
    // A rectangle runs from (x0, y0) to (x1, y1) with y0 above y1. The default is centred and half
    // a unit wide, which agrees with the half width of 0.25 below.
    ExpectRect(effect.m_rcSize, -0.25f, 0.25f, 0.25f, -0.25f, "start");
    ExpectRect(effect.m_rcSize2, -0.25f, 0.25f, 0.25f, -0.25f, "end");
    EXPECT_EQ(effect.m_fHalfWidth, 0.25f);
    EXPECT_EQ(effect.m_fDepth, 0.25f);
    EXPECT_EQ(effect.m_pTexture, nullptr);
}

TEST_F(MeshEffectTest, DefinitionsThatFail)
{
    // Each entry is placed inside an otherwise correct object block, so the refusal comes from
    // that line. The kind is compared up to the end of its line, hence the failure with a trailing
    // blank, and Size needs a fifth number, the depth.
    const char* cases[][2] = {
        {"kind with a trailing blank", "Type Laser \n"},
        {"unknown kind", "Type Sparkle\n"},
        {"blank line", "Type Laser\n\n"},
        {"alpha with one number", "Alpha 0.5\n"},
        {"layer without number", "Layer x\n"},
        {"frames with four numbers", "Frames 0,3,1,2\n"},
        {"size with four numbers", "Size 1,2,3,4\n"},
        {"unknown keyword", "Sparkle 1\n"},
        {"unknown keyword in a child", "Object\n{\nType Smoke\nSparkle 1\n}\n"},
    };
    for (const auto& c : cases)
    {
        CMeshEffect effect;
        EXPECT_EQ(Read(effect, Object(c[1])), 0) << c[0];
    }
    // The remaining cases break the structure around the object block, so they are written out in
    // full instead of going through Object.
    CMeshEffect unclosed;
    EXPECT_EQ(Read(unclosed, "Dynamic\n{\nComment\n"), 0) << "header without its closing line";
    CMeshEffect materials;
    EXPECT_EQ(Read(materials, "Dynamic\n{\n}\nMaterials 1\n"), 0);
    CMeshEffect endless;
    EXPECT_EQ(Read(endless, "Dynamic\n{\n}\nObject\n{\nType Laser\n"), 0) << "object block without its end";
}

TEST_F(MeshEffectTest, KeywordValuesAsTheLinesGiveThem)
{
    CMeshEffect effect;
    ASSERT_EQ(Read(effect, Object("type explosion\nalpha 0.5,0.25\nWidth 2\nWidth2 4\nTime 0.25, 0.75\n"
                                  "Frames 3,10,2,4,2\nLight 1,0.5,0.25,2\nColor 0.5,0.6,0.7,0.8\nAdditive 1\n"
                                  "Scale 1,3\nLightType Random\nMeshes\\Tank\n")),
              1);
    EXPECT_EQ(effect.m_nType, CMeshEffect::TypeExplosion) << "kinds and keywords match without regard to case";
    EXPECT_EQ(effect.m_fAlphaStart, 0.5f);
    EXPECT_EQ(effect.m_fAlphaEnd, 0.25f);
    EXPECT_EQ(effect.m_bAlphaByLife, 0) << "two numbers keep the life switch";
    // Width gives a centred square: 2 becomes -1 to 1, and half of it is also used as depth and
    // half width. Width2 changes the end rectangle alone.
    ExpectRect(effect.m_rcSize, -1.0f, 1.0f, 1.0f, -1.0f, "Width");
    ExpectRect(effect.m_rcSize2, -2.0f, 2.0f, 2.0f, -2.0f, "Width2 after Width");
    EXPECT_EQ(effect.m_fDepth, 1.0f);
    EXPECT_EQ(effect.m_fHalfWidth, 1.0f);
    // Times are stored in thousandths, the second one as the distance from the end: 0.25 gives
    // 250, and 0.75 gives (1 - 0.75) * 1000 = 250.
    EXPECT_EQ(effect.m_nStart, 250);
    EXPECT_EQ(effect.m_nEndMargin, 250);
    // The line gives first and last frame, so 3 to 10 is a count of 10 - 3 + 1 = 8. Then come the
    // period and a grid of 4 by 2, whose steps are 1/4 and 1/2 of the texture.
    EXPECT_EQ(effect.m_nFirstFrame, 3);
    EXPECT_EQ(effect.m_nFrameCount, 8);
    EXPECT_EQ(effect.m_nFramePeriod, 2);
    EXPECT_EQ(effect.m_nColumns, 4);
    EXPECT_EQ(effect.m_nRows, 2);
    EXPECT_EQ(effect.m_fColumnStep, 0.25f);
    EXPECT_EQ(effect.m_fRowStep, 0.5f);
    // The fourth number of Light multiplies the other three: 1 * 2 = 2 and 0.25 * 2 = 0.5. The
    // fourth number of Color is instead kept by itself as the scene light.
    EXPECT_EQ(effect.m_clLight[0], 2.0f);
    EXPECT_EQ(effect.m_clLight[2], 0.5f);
    EXPECT_EQ(effect.m_clColor[1], 0.6f);
    EXPECT_EQ(effect.m_fSceneLight, 0.8f);
    EXPECT_EQ(effect.m_bAdditive, 1);
    EXPECT_EQ(effect.m_fScaleStart, 1.0f);
    EXPECT_EQ(effect.m_fScaleEnd, 3.0f);
    EXPECT_EQ(effect.m_nLightType, CMeshEffect::LightRandom);
    // The keyword is matched by its first four letters and one more character is skipped as the
    // separator, here the e, so the name starts at the s.
    EXPECT_STREQ(effect.m_strMesh.c_str(), "s\\Tank") << "a line beginning with Meshes is a Mesh line";

    CMeshEffect sized;
    ASSERT_EQ(Read(sized, Object("Size -1,1,3,-1,0.5\nAlpha 1,0,1\nPosition 1,2,3\nPosition2 4,5,6\n")), 1);
    // From -1 to 3 the rectangle is 4 wide, so the half width is 2 although the rectangle is not
    // centred on 0.
    EXPECT_EQ(sized.m_fHalfWidth, 2.0f);
    EXPECT_EQ(sized.m_fDepth, 0.5f);
    ExpectRect(sized.m_rcSize2, -1.0f, 1.0f, 3.0f, -1.0f, "Size sets both");
    EXPECT_EQ(sized.m_bAlphaByLife, 1) << "three numbers set the life switch";
    // The y of both positions changes sign on reading: 2 becomes -2 here and 5 becomes -5 in the
    // next check.
    EXPECT_EQ(std::vector<float>(sized.m_ptPosition, sized.m_ptPosition + 3), (std::vector<float>{1, -2, 3}));
    EXPECT_EQ(std::vector<float>(sized.m_ptPosition2, sized.m_ptPosition2 + 3), (std::vector<float>{4, -5, 6}));

    // Numbers a position line leaves out are 0.
    CMeshEffect shortPosition;
    ASSERT_EQ(Read(shortPosition, Object("Position 7\n")), 1);
    EXPECT_EQ(std::vector<float>(shortPosition.m_ptPosition, shortPosition.m_ptPosition + 3),
              (std::vector<float>{7, 0, 0}));
}

TEST_F(MeshEffectTest, LayersDefaultByKind)
{
    // Pairs of lines and the layer they lead to. A layer of -1 counts as not given, so Track falls
    // back to its own 2, while 4 replaces it. Kinds without a special layer get 10, and so does an
    // object that names no kind.
    const struct
    {
        const char* lines;
        int32_t layer;
    } cases[] = {
        {"Type Track\n", 2},           {"Type MappedExplosion\n", 6}, {"Type Kilwater\n", 8},
        {"Type Blood\n", 10},          {"Type Smoke\n", 10},          {"", 10},
        {"Type Track\nLayer -1\n", 2}, {"Type Track\nLayer 4\n", 4},
    };
    for (const auto& c : cases)
    {
        CMeshEffect effect;
        ASSERT_EQ(Read(effect, Object(c.lines)), 1) << c.lines;
        EXPECT_EQ(effect.m_nLayer, c.layer) << c.lines;
    }
    CMeshEffect noObject;
    // A line other than Object after the header is accepted here and leaves the effect at kind 0,
    // unlike Materials, which is refused.
    ASSERT_EQ(Read(noObject, "Dynamic\n{\n}\nSomething\n"), 1);
    EXPECT_EQ(noObject.m_nType, 0) << "no object block: an effect that draws nothing";
}

TEST_F(MeshEffectTest, ChildrenAreAppendedInOrder)
{
    CMeshEffect effect;
    // Smoke and Track are children of the laser, and Blood is opened before Track is closed, so it
    // belongs to Track.
    ASSERT_EQ(Read(effect, Object("Type Laser\nObject\n{\nType Smoke\n}\nObject\n{\nType Track\n"
                                  "Object\n{\nType Blood\n}\n}\n")),
              1);
    ASSERT_EQ(effect.m_aChildren.size(), 2u);
    EXPECT_EQ(effect.m_aChildren[0]->m_nType, CMeshEffect::TypeSmoke);
    EXPECT_EQ(effect.m_aChildren[1]->m_nType, CMeshEffect::TypeTrack);
    // The default layer is chosen by the child's own kind and not inherited from the laser, whose
    // layer would be 10.
    EXPECT_EQ(effect.m_aChildren[1]->m_nLayer, 2);
    ASSERT_EQ(effect.m_aChildren[1]->m_aChildren.size(), 1u);
    EXPECT_EQ(effect.m_aChildren[1]->m_aChildren[0]->m_nType, CMeshEffect::TypeBlood);

    // Text nested deeper than the binary form allows is refused, not followed down the stack.
    std::string deep = "Dynamic\n{\n}\n";
    // Forty nested blocks go well past the limit of 16 levels.
    for (int32_t i = 0; i < 40; ++i)
        deep += "Object\n{\n";
    CMeshEffect tooDeep;
    EXPECT_EQ(Read(tooDeep, deep), 0);
}

TEST_F(MeshEffectTest, TexturesAreFoundInTheLevelFolderThenTheMainOne)
{
    WriteTexture("Level\\glow.tex");
    SetMeshTextureFolder("Level");
    CMeshEffect level;
    ASSERT_EQ(Read(level, Object("Texture glow.tex\nTexture laser.tex\n")), 1);
    ASSERT_NE(level.m_pTexture, nullptr);
    EXPECT_STREQ(MeshTextureFileName(level.m_pTexture), "Textures\\laser.tex") << "a later line replaces the first";
    // The order of the attempts: the first texture is found in the level folder at once, the
    // second is tried there and then in the main folder.
    const std::vector<std::string> asked = {"Level\\glow.tex", "Level\\laser.tex", "Textures\\laser.tex"};
    EXPECT_EQ(m_textures.Loads(), asked);

    SetMeshTextureFolder("");
    CMeshEffect missing;
    // A texture that cannot be found does not make the definition fail; the effect gets the
    // default texture instead of a null pointer.
    ASSERT_EQ(Read(missing, Object("Texture none.tex\n")), 1);
    ASSERT_NE(missing.m_pTexture, nullptr);
    EXPECT_STREQ(MeshTextureFileName(missing.m_pTexture), testsupport::FakeTextures::DefaultName);
    EXPECT_EQ(m_textures.Loads().back(), "Textures\\none.tex") << "an empty level folder is not tried";
    // Exactly one more attempt, so the empty folder name led to no lookup of its own.
    EXPECT_EQ(m_textures.Loads().size(), asked.size() + 1);
}

TEST_F(MeshEffectTest, TheBinaryFormKeepsFieldsChildrenAndLayer)
{
    CMeshEffect effect;
    effect.m_strName = "Effects\\Beam";
    ASSERT_EQ(Read(effect, Object("Type LaserWall\nTexture laser.tex\nFrames 1,4,0,2,2\nTime 0.1,0.9\n"
                                  "Size -1,2,3,-4,5\nSize2 6,7,8,9\nLight 1,1,1,0.5\nColor 0.1,0.2,0.3,0.4\n"
                                  "Alpha 0.1,0.2,1\nScale 2,3\nPosition 1,2,3\nPosition2 4,5,6\nMesh Tank\n"
                                  "LightType Pyramid\nLayer 7\nAdditive 1\n"
                                  "Object\n{\nType Smoke\n}\nObject\n{\nType Track\n}\n")),
              1);
    // The text has no keyword for this field, so it is set by hand to prove that its value
    // survives the round trip.
    effect.m_nReserved = 77;
    const std::vector<uint8_t> bytes = Save(effect);
    // Three effects of header, block, two name lengths, child count and layer, with the top one's names.
    ASSERT_EQ(bytes.size(),
              3u * (CMesh::HeaderSize + CMeshEffect::BlockSize + 16) + std::strlen("Tank") + std::strlen("laser.tex"));
    // The effect block follows the header: its kind at offset 0, its layer at the very end.
    int32_t kind = 0;
    std::memcpy(&kind, bytes.data() + CMesh::HeaderSize, 4);
    EXPECT_EQ(kind, CMeshEffect::TypeLaserWall);
    float depth = 0.0f;
    // The depth is at offset 76 of the effect block; 5 is the fifth number of the Size line.
    std::memcpy(&depth, bytes.data() + CMesh::HeaderSize + 76, 4);
    EXPECT_EQ(depth, 5.0f);

    CMeshEffect loaded;
    ASSERT_EQ(Load(loaded, bytes), 1);
    EXPECT_EQ(loaded.m_nType, effect.m_nType);
    EXPECT_EQ(loaded.m_nLightType, effect.m_nLightType);
    EXPECT_EQ(loaded.m_nFirstFrame, 1);
    EXPECT_EQ(loaded.m_nFrameCount, 4);
    EXPECT_EQ(loaded.m_nStart, effect.m_nStart);
    EXPECT_EQ(loaded.m_nEndMargin, effect.m_nEndMargin);
    EXPECT_EQ(loaded.m_fRowStep, 0.5f);
    ExpectRect(loaded.m_rcSize, -1.0f, 2.0f, 3.0f, -4.0f, "start");
    ExpectRect(loaded.m_rcSize2, 6.0f, 7.0f, 8.0f, 9.0f, "end");
    EXPECT_EQ(loaded.m_nReserved, 77);
    EXPECT_EQ(loaded.m_bAdditive, 1);
    EXPECT_EQ(loaded.m_clLight[1], 0.5f);
    EXPECT_EQ(loaded.m_fSceneLight, 0.4f);
    EXPECT_EQ(loaded.m_bAlphaByLife, 1);
    EXPECT_EQ(loaded.m_fScaleEnd, 3.0f);
    EXPECT_EQ(loaded.m_ptPosition2[1], -5.0f);
    EXPECT_STREQ(loaded.m_strMesh.c_str(), "Tank");
    ASSERT_NE(loaded.m_pTexture, nullptr);
    // Just the bare name was saved, so loading goes through the folders again and ends at the same
    // file.
    EXPECT_STREQ(MeshTextureFileName(loaded.m_pTexture), "Textures\\laser.tex");
    EXPECT_EQ(loaded.m_nLayer, 7);
    ASSERT_EQ(loaded.m_aChildren.size(), 2u);
    EXPECT_EQ(loaded.m_aChildren[0]->m_nType, CMeshEffect::TypeSmoke);
    EXPECT_EQ(loaded.m_aChildren[1]->m_nType, CMeshEffect::TypeTrack);
    EXPECT_EQ(loaded.m_aChildren[1]->m_nLayer, 2);
    // Comparing all bytes also covers the saved fields that have no check of their own above.
    EXPECT_EQ(Save(loaded), bytes) << "saved again, the same bytes";

    CMeshEffect bare;
    const std::vector<uint8_t> plain = Save(bare);
    int32_t textureLength = -1;
    // Behind the block come the length of the mesh name, empty here, and then that of the texture
    // name, hence the offset of 4. The variable starts at -1 so that a 0 must have been read.
    std::memcpy(&textureLength, plain.data() + CMesh::HeaderSize + CMeshEffect::BlockSize + 4, 4);
    EXPECT_EQ(textureLength, 0) << "no texture: length 0";
}

TEST_F(MeshEffectTest, DamagedBinaryFormsAreRefused)
{
    CMeshEffect effect;
    ASSERT_EQ(Read(effect, Object("Type Laser\nObject\n{\nType Smoke\n}\n")), 1);
    const std::vector<uint8_t> bytes = Save(effect);
    // Neither effect has a mesh or texture name, so two lengths of 4 bytes follow the block and
    // the top effect's child count comes right after them, at 8.
    const size_t countAt = CMesh::HeaderSize + CMeshEffect::BlockSize + 8;
    // Returns a copy with another child count and all other bytes unchanged, so the count alone
    // causes the refusal.
    auto withCount = [&](int32_t count)
    {
        std::vector<uint8_t> b = bytes;
        std::memcpy(b.data() + countAt, &count, 4);
        return b;
    };
    // The first cut ends 12 bytes before the end of the top effect's block and the second takes
    // 100 bytes off the child. The data holds one child, so a count of 5 asks for more than there
    // is.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut inside the block", std::vector<uint8_t>(bytes.begin(), bytes.begin() + countAt - 20)},
        {"cut inside the child", std::vector<uint8_t>(bytes.begin(), bytes.end() - 100)},
        {"more children than bytes", withCount(5)},
        {"negative child count", withCount(-1)},
        {"children beyond the limit", withCount(CMeshEffect::MaxChildren + 1)},
    };
    for (const auto& c : cases)
    {
        CMeshEffect loaded;
        EXPECT_EQ(Load(loaded, c.bytes), 0) << c.what;
    }
    // A name longer than the bytes left.
    std::vector<uint8_t> longName = bytes;
    const int32_t huge = 0x7FFFFFF0;
    // Overwrites the first of the two name lengths with a value close to the largest an int32_t
    // can hold, so adding an offset to it could overflow.
    std::memcpy(longName.data() + countAt - 8, &huge, 4);
    CMeshEffect named;
    EXPECT_EQ(Load(named, longName), 0);

    // A chain of single children deeper than 16 levels is refused.
    CMeshEffect top;
    CMeshEffect* at = &top;
    // Hangs 17 effects below the top one, each the single child of the one before. The list owns
    // its children, so nothing is deleted by hand here.
    for (int32_t i = 0; i < CMeshEffect::MaxDepth + 1; ++i)
    {
        auto* child = new CMeshEffect;
        at->m_aChildren.push_back(child);
        at = child;
    }
    CMeshEffect deep;
    // Writing has no such limit: Save itself expects success for this chain, and it is the load
    // that refuses it.
    EXPECT_EQ(Load(deep, Save(top)), 0);
    // Cuts the chain off at the second child and puts a childless effect in its place, since a
    // deleted pointer must not stay in the list. The top effect and two levels below it load
    // normally.
    delete top.m_aChildren[0]->m_aChildren[0];
    top.m_aChildren[0]->m_aChildren[0] = new CMeshEffect;
    CMeshEffect shallow;
    EXPECT_EQ(Load(shallow, Save(top)), 1);
    EXPECT_NE(Trace().find("nested more than 16"), std::string::npos) << Trace();
}

TEST_F(MeshEffectTest, TheFootprintIsTurnedForTheFourDirections)
{
    CMeshEffect effect;
    // The footprint is a 4 by 4 grid, one bit for each cell with cell 0 in the highest, so 0x8000
    // occupies cell 0 alone.
    effect.m_dwFootprint = 0x8000;
    effect.m_abyCellFlags[0] = 1;
    effect.RotateFootprint();
    EXPECT_EQ(effect.m_adwFootprints[1] & 0xFFFF, 0x8000u);
    // The rotated flags pack four bits for each cell in the same order: cell 0 is in bits 60 to 63
    // and cell 15 in bits 0 to 3. Shift binds before the mask.
    EXPECT_EQ(effect.m_aqwRotatedFlags[1] >> 60 & 15, 1u) << "cell 0 holds 1";
    EXPECT_EQ(effect.m_adwFootprints[3] & 0xFFFF, 0x0001u);
    // In direction 3 the occupied cell moves to the opposite corner, and its flag value turns with
    // it, from 1 to 4.
    EXPECT_EQ(effect.m_aqwRotatedFlags[3] & 15, 4u) << "cell 15 holds 4";
    EXPECT_EQ(effect.m_aqwRotatedFlags[1] >> 4 & 15, 15u) << "unoccupied cells hold 15";
}

TEST_F(MeshEffectTest, TheMeshToolPacksEffectsAndShowsTheirTree)
{
    const std::string dir = m_dir.Path().string();
    for (const DemoEffect& demo : DemoEffects())
    {
        const std::string aod = dir + "/effect.aod";
        const std::string msh = dir + "/effect.msh";
        ASSERT_TRUE(WriteWholeFile(aod, std::vector<uint8_t>(demo.text.begin(), demo.text.end())));
        int status = -1;
        // Both paths are quoted so that a blank in the temporary folder's name does not split an
        // argument. The exit code comes back through status.
        std::string output = meshtest::RunMeshTool("pack '" + aod + "' '" + msh + "'", status);
        EXPECT_EQ(status, 0) << demo.name << ": " << output;
        EXPECT_EQ(output, "type 1\n") << demo.name;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(msh, bytes));
        CMeshEffect effect;
        // The packed file is also read by the library itself, so the tool and the loader have to
        // agree on the format.
        EXPECT_EQ(Load(effect, bytes), 1) << demo.name;
        output = meshtest::RunMeshTool("info '" + msh + "'", status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(output.find(std::string("effect ") + CMeshEffect::NameOfType(effect.m_nType)), std::string::npos)
            << output;
    }
    const std::string nested = dir + "/nested.aod";
    const std::string text = "Dynamic\n{\n}\nObject\n{\nType Explosion\nObject\n{\nType Smoke\n}\n}\n";
    ASSERT_TRUE(WriteWholeFile(nested, std::vector<uint8_t>(text.begin(), text.end())));
    int status = -1;
    meshtest::RunMeshTool("pack '" + nested + "' '" + dir + "/nested.msh'", status);
    ASSERT_EQ(status, 0);
    const std::string info = meshtest::RunMeshTool("info '" + dir + "/nested.msh'", status);
    EXPECT_NE(info.find("effect Explosion"), std::string::npos) << info;
    // The two blanks in front are the indentation of one level and are part of what is searched
    // for.
    EXPECT_NE(info.find("  effect Smoke"), std::string::npos) << "the child under its parent: " << info;
    const std::string bad = dir + "/bad.aod";
    const std::string badText = "Dynamic\n{\n}\nObject\n{\nType Sparkle\n}\n";
    ASSERT_TRUE(WriteWholeFile(bad, std::vector<uint8_t>(badText.begin(), badText.end())));
    meshtest::RunMeshTool("pack '" + bad + "' '" + dir + "/bad.msh'", status);
    // A definition the reader refuses must end the tool with status 1.
    EXPECT_EQ(status, 1);
}

class LightOwner : public CGeneric
{
public:
    int32_t GetLifeTotal() override { return total; }
    int32_t GetLifeLeft() override { return left; }
    // With a total of 100 the life left reads directly as a percentage in the cases below.
    int32_t total = 100;
    int32_t left = 0;
};

TEST_F(MeshEffectTest, TheLightFactorFollowsTheLife)
{
    LightOwner owner;
    // The pyramid rises evenly to 1 at half the life and falls again: 25 left gives 0.5, and 90
    // left gives 2 * 10 / 100 = 0.2. The trapezium gives 0.3 at 10 and 1 in the middle. The
    // unknown type 9 behaves like the constant light.
    const struct
    {
        int32_t lightType;
        int32_t left;
        float factor;
    } cases[] = {
        {CMeshEffect::LightNone, 50, 0.0f},      {CMeshEffect::LightConst, 10, 1.0f},
        {CMeshEffect::LightPyramid, 25, 0.5f},   {CMeshEffect::LightPyramid, 50, 1.0f},
        {CMeshEffect::LightPyramid, 90, 0.2f},   {CMeshEffect::LightTrapezium, 10, 0.3f},
        {CMeshEffect::LightTrapezium, 50, 1.0f}, {9, 10, 1.0f},
    };
    for (const auto& c : cases)
    {
        CMeshEffect effect;
        effect.m_nLightType = c.lightType;
        owner.left = c.left;
        EXPECT_FLOAT_EQ(effect.GetLightFactor(&owner), c.factor) << c.lightType << " at " << c.left;
    }
    CMeshEffect random;
    random.m_nLightType = CMeshEffect::LightRandom;
    const float first = random.GetLightFactor(&owner);
    const float second = random.GetLightFactor(&owner);
    EXPECT_NE(first, second) << "a new factor at every call";
    // The random factor varies around 1, from 0.8 inclusive to 1.2 exclusive, and does not depend
    // on the life left.
    for (float f : {first, second})
    {
        EXPECT_GE(f, 0.8f);
        EXPECT_LT(f, 1.2f);
    }
}

} // namespace mesheffecttest
