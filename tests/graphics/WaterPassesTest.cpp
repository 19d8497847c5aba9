// The water's passes on the recording device, its buffers, the sky cube and the wave textures.
#include "app/state/CGame.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/RenderSettings.h"
#include "graphics/resources/DemoTerrainTextures.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/terrain/SkyAndWater.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/WaterDraw.h"
#include "graphics/terrain/WaterFoam.h"
#include "graphics/terrain/WaterSurface.h"
#include "tests/graphics/TextureFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace graphicstest
{
namespace
{

// Runs the water's drawing code on a recording device and judges it by the logged calls, the trace
// and the textures it leaves. Most tests call SkyAndWaterInit, fill the global water mesh with
// MakeMesh and then call WaterDraw or WaterPrepare; the colour and sky face checks call their
// functions directly. Time comes from two replaced sources, this tick and a fixed millisecond
// count, so a test decides when it moves. WaterDraw empties the mesh, so each draw needs a new
// one.
uint32_t s_passesTick = 0;

uint32_t PassesTick()
{
    return s_passesTick;
}

// This clock stands still at 500, so nothing derived from it differs between two draws.
uint32_t PassesMilliseconds()
{
    return 500;
}

class WaterPassesTest : public TextureGraphics
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Start(), 1);
        ResetCellLayersForTests();
        m_settings = WaterSettings();
        m_waterFoam = RenderSettings().waterFoam;
        m_hooks = GetGraphicsHooks();
        // Changes one entry in a copy of the installed hooks, so the others keep working and
        // TearDown can put the originals back.
        GraphicsHooks hooks = m_hooks;
        hooks.getInterfaceTick = &PassesTick;
        SetGraphicsHooks(hooks);
        SetWaterMillisecondsSource(&PassesMilliseconds);
        s_passesTick = 0;
        m_world = std::make_unique<CW>();
        ASSERT_EQ(testsupport::CreateBlankWorld(*m_world, 16, 16, 0, 0), 1);
        CGame::SetCurrentWorld(m_world.get());
        WriteTex("Terrains\\caustic_A.tex", DemoCaustics());
    }
    void TearDown() override
    {
        // Resources go first, while the world, hooks and clock they were used with are still
        // installed.
        TerrainReleaseResources(0);
        CGame::SetCurrentWorld(nullptr);
        ResetCellLayersForTests();
        WaterSettings() = m_settings;
        RenderSettings().waterFoam = m_waterFoam;
        SetGraphicsHooks(m_hooks);
        SetWaterMillisecondsSource(nullptr);
    }
    // A water mesh of `quads` cells, indices counted from the first vertex of each batch.
    static void MakeMesh(int32_t quads)
    {
        WaterSurfaceState& water = WaterSurface();
        water.vertices.assign(static_cast<size_t>(quads) * 4, WaterVertex{});
        water.indices.clear();
        for (int32_t q = 0; q < quads; ++q)
        {
            // The base starts again at 0 with each batch. A batch holds 10,000 vertices, or 2,500
            // quads, so quad 2,499 starts at 9,996 and quad 2,500 at 0.
            const auto base = static_cast<uint16_t>((q * 4) % WaterBatchVertices);
            for (const uint16_t k : {0, 1, 2, 0, 2, 3})
                water.indices.push_back(static_cast<uint16_t>(base + k));
        }
    }
    int32_t WaterDraws() { return Device().CountLines("DrawIndexed 0 water"); }

private:
    WaterSettingsState m_settings;
    int32_t m_waterFoam = 1;
    GraphicsHooks m_hooks;
    std::unique_ptr<CW> m_world;
};

TEST_F(WaterPassesTest, EachPassDrawsEveryBatchUnlessItsStrengthIsZero)
{
    SkyAndWaterInit();
    const struct
    {
        float caustics;
        int32_t foamStrength;
        int32_t waterFoam;
        // Three quads fit in one batch, so the number of draws equals the number of passes.
        int32_t draws;
    } cases[] = {
        {0.1f, 400, 1, 4}, // base, caustics, reflection, foam
        {0.0f, 400, 1, 3}, // no caustics
        {0.1f, 0, 1, 3},   // no foam pass, though the texture is built
        {0.1f, 400, 0, 3}, // foam off in the settings
    };
    for (const auto& c : cases)
    {
        WaterSettings().causticsStrength = c.caustics;
        WaterSettings().foamStrength = c.foamStrength;
        RenderSettings().waterFoam = c.waterFoam;
        // Without this, a texture left by the previous case could hide whether this draw builds
        // one.
        ReleaseWaterFoamTexture();
        MakeMesh(3);
        Device().ClearLog();
        WaterDraw();
        EXPECT_EQ(WaterDraws(), c.draws) << c.caustics << " " << c.foamStrength << " " << c.waterFoam;
        // The texture follows the render setting alone; a foam strength of 0 drops the pass but
        // not the texture.
        EXPECT_EQ(WaterFoamTexture() != nullptr, c.waterFoam != 0);
        EXPECT_TRUE(WaterSurface().vertices.empty());
    }
}

TEST_F(WaterPassesTest, ABufferThatCannotBeMadeStopsTheBasePassAndTheOthersDrawWhatWasFilled)
{
    SkyAndWaterInit();
    RenderSettings().waterFoam = 0;
    // 100 quads need one batch, so this draw creates just the first buffer, which the larger mesh
    // then reuses.
    MakeMesh(100);
    WaterDraw();
    ASSERT_EQ(GetWaterDeviceBuffers().vertices.size(), 1u);
    // The second and third batches need buffers of their own, which the device refuses.
    Device().FailBuffersOfSize(WaterVertexBufferBytes);
    // 6,000 quads are 24,000 vertices: batches of 10,000, 10,000 and 4,000. Only the first has a
    // buffer already.
    MakeMesh(6000);
    Device().ClearLog();
    WaterDraw();
    EXPECT_EQ(GetWaterDeviceBuffers().vertices.size(), 1u);
    const std::vector<std::string> draws = Device().LinesStartingWith("DrawIndexed 0 water");
    // The 15,000 looked for in each line is the index count of a full batch, 2,500 quads x 6.
    ASSERT_EQ(draws.size(), 3u); // base, caustics and reflection of the first batch only
    for (const std::string& line : draws)
        EXPECT_NE(line.find(" 15000"), std::string::npos) << line;
    EXPECT_NE(Trace().find("water buffer"), std::string::npos);

    // The buffers are kept across frames and go with a device reset.
    Device().FailBuffersOfSize(0);
    // The queued status makes the next frame start reset the device; that frame must still begin,
    // with both buffer lists emptied.
    Device().QueueStatus(platform::GfxStatus::NotReset);
    ASSERT_EQ(GraphBeginFrame(0.0f, 0.0f, 0.0f, 0.0f, 0), 1);
    EXPECT_TRUE(GetWaterDeviceBuffers().vertices.empty());
    EXPECT_TRUE(GetWaterDeviceBuffers().indices.empty());
}

TEST_F(WaterPassesTest, TextureFactorsHoldAtTheirTopWhenTheTintIsBright)
{
    const struct
    {
        float tint[3];
        float scale;
        // Alpha is the top byte and takes neither tint nor scale. Red 66 x 2 is 132 (0x84), blue
        // 210 x 0.5 is 105 (0x69). A tint of 4 gives 264 or more and stops at 0xFF instead of
        // spilling into the next channel. Fractions are cut off: 66 x 0.1 is 6.6 and becomes 6.
        uint32_t word;
    } cases[] = {
        {{1.0f, 1.0f, 1.0f}, 1.0f, 0x8042C4D2u},
        {{2.0f, 1.0f, 0.5f}, 1.0f, 0x8084C469u},
        {{4.0f, 4.0f, 4.0f}, 1.0f, 0x80FFFFFFu},
        {{1.0f, 1.0f, 1.0f}, 0.1f, 0x80061315u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaterFactorWord(128, c.tint, 66.0f, 196.0f, 210.0f, c.scale), c.word) << c.tint[0];
}

TEST_F(WaterPassesTest, TheSkyCubeTakesTheSixPicturesAndAMissingOneIsGrey)
{
    // Six different colours, so a picture loaded into the wrong face fails the comparison.
    const uint32_t colours[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFF00u};
    for (int32_t face = 0; face < 6; ++face)
    {
        if (face == 3)
            continue; // "sky_yneg" is missing
        const std::vector<uint32_t> pixels(128 * 128, colours[face]);
        // Saved at 128 x 128 while the faces are expected at 64 x 64, so loading has to shrink
        // them. With 24 bits no alpha is stored, yet the loaded texels must be opaque.
        ASSERT_TRUE(CBmpCodec::Save(SkyFaceFiles[face], pixels.data(), 128, 128, 24));
    }
    EXPECT_STREQ(SkyFaceFiles[4], "Terrains\\sky_zneg.bmp");
    const std::array<std::vector<uint32_t>, 6> faces = LoadSkyFaces();
    for (int32_t face = 0; face < 6; ++face)
    {
        ASSERT_EQ(faces[static_cast<size_t>(face)].size(), 64u * 64u);
        const uint32_t expected = face == 3 ? SkyMissingFace : colours[face];
        // Each picture is a single colour, so one texel stands for the whole face.
        EXPECT_EQ(faces[static_cast<size_t>(face)][100], expected) << face;
    }
    EXPECT_NE(Trace().find("sky_yneg.bmp"), std::string::npos);

    Device().ClearLog();
    SkyAndWaterInit();
    // Seven levels run from 64 down to 1, and each of the six faces uploads all of them, 42 in
    // total. The missing picture does not keep the cube from being made.
    EXPECT_EQ(Device().CountLines("CreateCubeTexture 64 7"), 1);
    EXPECT_EQ(Device().CountLines("UploadTexture"), 6 * 7);
    EXPECT_NE(SkyCubeTexture(), 0u);
}

TEST_F(WaterPassesTest, WaterPrepareRefreshesTheWaveTexturesOnlyWhileThereIsWater)
{
    SkyAndWaterInit();
    CTexture* texture = WaterWaveTexture(0);
    ASSERT_NE(texture, nullptr);
    CTextureFrame* frame = texture->GetFrame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_width, 64);
    EXPECT_EQ(WaterWaveTexture(1)->GetFrame(0)->m_width, 32);
    // The marker's four bytes all differ, so it cannot be mistaken for a refreshed texel, whose
    // bytes are equal.
    std::fill_n(frame->GetPixels(), 64 * 64, 0x12345678u);
    // Moves the tick on from 0, so the untouched marker is due to the lack of water and not to
    // time standing still.
    s_passesTick = 40;
    WaterPrepare(0.0f);
    EXPECT_EQ(frame->GetPixels()[0], 0x12345678u);
    // One quad is enough to count as water; the tick stays at 40, so the mesh is all that changed.
    MakeMesh(1);
    WaterPrepare(0.0f);
    const uint32_t texel = frame->GetPixels()[0];
    EXPECT_NE(texel, 0x12345678u);
    // Multiplying the low byte by 0x01010101 copies it into all four channels: 0x5A would give
    // 0x5A5A5A5A.
    EXPECT_EQ(texel, (texel & 0xFF) * 0x01010101u);
}

} // namespace
} // namespace graphicstest
