// Emitter meshes after loading: plane masks, particle meshes and textures, names that lead back to a loading mesh,
// and the sampled-curve lookups.
#include "graphics/meshes/MeshTextureFolders.h"
#include "tests/graphics/meshes/EmiterTextFixture.h"
#include "tools/meshtext/AodModel.h"
#include "tools/meshtext/MeshGenerators.h"

namespace
{

constexpr char FaceLines[] = "type 1\nface 0, 0, 0, 0, 16\ntexture Soft.tex\ntexAnim 0, 0, 0, 0, 0, 0, 0, 0\n";

// The base text with a mesh particle of that mesh name.
std::string MeshParticleText(const std::string& mesh)
{
    EmiterTextParts parts;
    parts.particleHead.replace(parts.particleHead.find(FaceLines), std::strlen(FaceLines),
                               "type 0\nmesh " + mesh + "\n");
    return parts.Text();
}

// The base text with a plane emitter of that mask and mode.
std::string PlaneText(const char* mask, int32_t mode)
{
    EmiterTextParts parts;
    parts.emiterHead.replace(parts.emiterHead.find("surface 3,"), std::strlen("surface 3,"), "surface 2,");
    parts.emiterHead += "plane 64, 32, " + std::to_string(mode) + " " + mask + "\n";
    parts.emiterCurves += EmiterTextParts::Curves({"surfaceScaleX", "surfaceScaleY"});
    return parts.Text();
}

std::vector<uint8_t> TextBytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

// The mask's pixels give the emission points: opaque black with mode 1, everything else with mode 0, row by row.
// When the level environment changes the folders the masks are found again.
TEST_F(EmiterFixture, PlaneMaskPoints)
{
    std::vector<uint32_t> pixels(8, 0xFFFFFFFFu);
    pixels[1 * 4 + 3] = 0xFF000000u;
    WriteData("Textures\\Mask.tex", {'t'});
    m_textures.AddPicture("Textures\\Mask.tex", 4, 2, pixels);
    for (const int32_t mode : {1, 0})
    {
        WriteData("Meshes\\plane" + std::to_string(mode) + ".aod", TextBytes(PlaneText("Mask.tex", mode)));
        CMesh* mesh = CMeshCache::Get(("plane" + std::to_string(mode)).c_str(), -1);
        ASSERT_NE(mesh, nullptr) << Trace();
        const CEmiterDef& def = *static_cast<CParticlesEmiter*>(mesh)->emitters[0];
        EXPECT_EQ(def.maskWidth, 4);
        EXPECT_EQ(def.maskHeight, 2);
        if (mode == 1)
            EXPECT_EQ(def.planeMaskPoints, std::vector<int32_t>{(1 << 16) + 3});
        else
            EXPECT_EQ(def.planeMaskPoints, (std::vector<int32_t>{0, 1, 2, 3, 0x10000, 0x10001, 0x10002}));
        CMeshCache::Release(mesh);
    }

    // The main folder is now another one, whose mask of that name has its black pixel at the origin.
    std::vector<uint32_t> level(8, 0xFFFFFFFFu);
    level[0] = 0xFF000000u;
    WriteData("Other\\Mask.tex", {'t'});
    m_textures.AddPicture("Other\\Mask.tex", 4, 2, level);
    CMesh* mesh = CMeshCache::Get("plane1", -1);
    ASSERT_NE(mesh, nullptr);
    SetMainMeshTextureFolder("Other");
    MeshResolveAllTextures();
    EXPECT_EQ(static_cast<CParticlesEmiter*>(mesh)->emitters[0]->planeMaskPoints, std::vector<int32_t>{0});
    CMeshCache::Release(mesh);

    // A missing mask: the default texture stands in.
    WriteData("Meshes\\nomask.aod", TextBytes(PlaneText("Nothing.tex", 1)));
    CMesh* missing = CMeshCache::Get("nomask", -1);
    ASSERT_NE(missing, nullptr);
    EXPECT_NE(static_cast<CParticlesEmiter*>(missing)->emitters[0]->planeMask, nullptr);
    CMeshCache::Release(missing);
}

// Mesh particles: a wildcard name takes every matching definition text in search order; one that matches nothing
// takes the mesh of the name itself; a name no mesh answers leaves no empty reference and the particle shows its
// texture; a face particle holds no meshes whatever its mesh text says.
TEST_F(EmiterFixture, ParticleMeshesAndTheirFallbacks)
{
    const std::string box = WriteAod(MakeBoxModel("Box.bmp"));
    WriteData("Meshes\\RockA.aod", TextBytes(box));
    WriteData("Meshes\\RockB.aod", TextBytes(box));
    WriteData("Meshes\\Tree.aod", TextBytes(box));

    CParticlesEmiter* rocks = LoadEmiterText(MeshParticleText("Rock*"), "rocks");
    ASSERT_NE(rocks, nullptr) << Trace();
    const CParticleDef& rock = *rocks->particles[0];
    ASSERT_EQ(rock.meshes.size(), 2u);
    std::vector<std::string> names = {rock.meshes[0]->m_strName.c_str(), rock.meshes[1]->m_strName.c_str()};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"RockA", "RockB"}));
    CMeshCache::Release(rocks);

    CParticlesEmiter* missing = LoadEmiterText(MeshParticleText("Boulder"), "missing");
    ASSERT_NE(missing, nullptr) << Trace();
    EXPECT_TRUE(missing->particles[0]->meshes.empty());
    EXPECT_NE(missing->particles[0]->particleTexture, nullptr);
    CMeshCache::Release(missing);

    // With a stand-in mesh the wildcard that matches nothing asks for its own name.
    WriteData("Meshes\\XXDEFAULT.aod", TextBytes(box));
    CParticlesEmiter* stone = LoadEmiterText(MeshParticleText("Stone*"), "stone");
    ASSERT_NE(stone, nullptr) << Trace();
    ASSERT_EQ(stone->particles[0]->meshes.size(), 1u);
    EXPECT_STREQ(stone->particles[0]->meshes[0]->m_strName, "Stone*");
    CMeshCache::Release(stone);

    CParticlesEmiter face;
    TRefHolder<CParticleDef> def;
    def.Adopt(new CParticleDef);
    def->type = 3;
    def->mesh = "Tree";
    def->texture = "Soft.tex";
    face.particles.push_back(def);
    face.ResolveResources();
    EXPECT_TRUE(def->meshes.empty());
    EXPECT_NE(def->particleTexture, nullptr);
}

// A particle mesh name that leads back to a mesh still loading answers nothing there: the emitter itself, or a ring
// of two emitters. Each such particle shows its texture and every mesh goes again when released.
TEST_F(EmiterFixture, NamesLeadingBackToALoadingMesh)
{
    CMeshCache::SetPreload(0);
    WriteData("Meshes\\Loop.aod", TextBytes(MeshParticleText("Loop")));
    WriteData("Meshes\\Ping.aod", TextBytes(MeshParticleText("Pong")));
    WriteData("Meshes\\Pong.aod", TextBytes(MeshParticleText("Ping")));

    CMesh* loop = CMeshCache::Get("Loop", -1);
    ASSERT_NE(loop, nullptr) << Trace();
    EXPECT_TRUE(static_cast<CParticlesEmiter*>(loop)->particles[0]->meshes.empty());
    EXPECT_NE(Trace().find("Mesh Loop: asked for again while it loads"), std::string::npos);
    // Reloaded in place, it is cached already: it must not come to hold itself.
    loop->Reload();
    EXPECT_TRUE(static_cast<CParticlesEmiter*>(loop)->particles[0]->meshes.empty());
    EXPECT_EQ(loop->m_nRefCount, 1);
    CMeshCache::Release(loop);

    CMesh* ping = CMeshCache::Get("Ping", -1);
    ASSERT_NE(ping, nullptr) << Trace();
    const auto& pingMeshes = static_cast<CParticlesEmiter*>(ping)->particles[0]->meshes;
    ASSERT_EQ(pingMeshes.size(), 1u);
    EXPECT_STREQ(pingMeshes[0]->m_strName, "Pong");
    EXPECT_TRUE(static_cast<CParticlesEmiter*>(pingMeshes[0])->particles[0]->meshes.empty());
    CMeshCache::Release(ping);
    EXPECT_EQ(CMeshCache::GetCount(), 0);
}

// The curve lookups: by step with the flag rule, by age spread over the life.
TEST(EmiterCurves, SampleLookups)
{
    const struct
    {
        std::vector<float> samples;
        int32_t flag;
        int32_t age;
        int32_t life;
        float value;
    } byAge[] = {
        {{2, 7}, 1, 0, 9, 2},       {{2, 7}, 1, 1, 9, 7},       {{2, 7}, 1, 50, 3, 7},      {{0, 10, 20}, 0, 3, 4, 15},
        {{0, 10, 20}, 0, 2, 4, 10}, {{0, 10, 20}, 0, 1, 2, 10}, {{0, 10, 20}, 0, 4, 4, 20}, {{0, 10, 20}, 0, 9, 4, 20},
        {{}, 0, 1, 4, 0},           {{5}, 0, 0, 0, 5},          {{5}, 0, 3, 0, 5},
    };
    for (const auto& c : byAge)
    {
        CCurveSamples curve;
        curve.samples = c.samples;
        EXPECT_FLOAT_EQ(SampleAtAge(curve, c.flag, c.age, c.life), c.value)
            << "flag " << c.flag << " age " << c.age << " life " << c.life;
    }
    CCurveSamples steps;
    steps.samples = {1, 2, 3};
    EXPECT_FLOAT_EQ(SampleAtStep(steps, 0, 2), 3.0f);
    EXPECT_FLOAT_EQ(SampleAtStep(steps, 0, 7), 3.0f);
    EXPECT_FLOAT_EQ(SampleAtStep(steps, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(SampleAtStep(steps, 1, 5), 2.0f);
}
