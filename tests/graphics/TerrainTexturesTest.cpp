// The terrain's textures per level and the world's colour map.
#include "graphics/terrain/TerrainTextures.h"

#include "app/state/CGame.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainFeatures.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainState.h"
#include "tests/graphics/TextureFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cmath>

namespace
{

class TerrainTextureFiles : public graphicstest::TextureGraphics
{
protected:
    TerrainTextureFiles()
    {
        Start(640, 480);
        m_savedReady = TerrainState().ready;
        ResetCellLayersForTests();
    }
    ~TerrainTextureFiles() override
    {
        ReleaseTerrainTextures();
        TerrainState().ready = m_savedReady;
        FogModeSetting() = FogWhite;
        CGame::SetCurrentWorld(nullptr);
        ResetCellLayersForTests();
    }

private:
    int32_t m_savedReady = 0;
};

TEST_F(TerrainTextureFiles, ALevelLoadsItsTilesAndTheSpecialTextures)
{
    TexWriterFile file;
    file.frames = 600;
    for (int32_t i = 0; i < 600; ++i)
        file.images.push_back(graphicstest::Image(1, 1, static_cast<uint32_t>(i)));
    WriteTex("Terrains\\Big.tex", file);
    WriteSimple("Textures\\Symbolic.tex");
    TerrainState().ready = 0;
    // What the last frame of an earlier level left: its rectangle, records and the device layer's copy.
    ViewRect() = TerrainViewRect{1, 5, 1, 5};
    TerrainState().viewWidth = 5;
    TerrainState().viewCount = 25;
    TerrainState().lights.resize(25);
    TerrainState().colors.resize(25);
    DeviceTerrain().width = 5;
    DeviceTerrain().lights.resize(25);
    const GraphDriverTable saved = GraphDriver;
    GraphDriver.GraphHasVertexFog = [] { return 0; };

    EXPECT_EQ(LoadTerrainTextures("Terrains\\Big.tex"), 1);
    GraphDriver = saved;
    const TerrainTextureSlots& t = TerrainTextures();
    ASSERT_NE(t.tiles.Get(), nullptr);
    EXPECT_EQ(t.tiles.Get()->GetFrameCount(), MaxTerrainTiles);
    EXPECT_EQ(TerrainState().ready, 1);
    EXPECT_NE(t.symbols.Get(), nullptr);
    EXPECT_EQ(t.water.Get(), nullptr);
    // The new level's first frame finds and lights its view afresh.
    EXPECT_EQ(ViewRect(), TerrainViewRect());
    EXPECT_EQ(TerrainState().viewCount, 0);
    EXPECT_EQ(TerrainState().viewWidth, 0);
    EXPECT_TRUE(TerrainState().lights.empty());
    EXPECT_TRUE(TerrainState().colors.empty());
    EXPECT_EQ(DeviceTerrain().width, 0);
    EXPECT_TRUE(DeviceTerrain().lights.empty());
    // Without vertex fog the white fog becomes black at the level load.
    EXPECT_EQ(FogModeSetting(), FogBlack);
}

// A 16 x 16 world at (16, 16) of flat ground.
class ColorMap : public TerrainTextureFiles
{
protected:
    ColorMap()
    {
        testsupport::CreateBlankWorld(world, 16, 16, 16, 16);
        CGame::SetCurrentWorld(&world);
        TerrainResetRect(16, 16, 32, 32, 0);
        // One grey tile: its single texel is (200, 100, 50).
        CTexture* tiles = TextureCreate(1, 1, 1, 0, nullptr, -1);
        tiles->GetFrame(0)->GetPixels()[0] = 0xFF3264C8u;
        TerrainTextures().tiles.Adopt(tiles);
    }

    std::vector<uint32_t> Fill()
    {
        std::vector<uint32_t> texels(16 * 16, 0);
        FillTerrainColorMap(world, 16, 16, 32, 32, texels.data(), 0x00102030);
        return texels;
    }

    CW world;
};

TEST_F(ColorMap, WaterEverywhereGivesTheWaterColour)
{
    for (int32_t y = 16; y <= 32; ++y)
    {
        for (int32_t x = 16; x <= 32; ++x)
            CellLayers().water[CellIndex(x, y)] = 100;
    }
    for (uint32_t texel : Fill())
        ASSERT_EQ(texel, 0xFF302010u);
}

TEST_F(ColorMap, TilesAreLitByAFixedLight)
{
    const auto lit = [](float light)
    {
        const auto channel = [&](int32_t c, int32_t shift)
        {
            return static_cast<uint32_t>(static_cast<float>(c) * light) << shift;
        };
        return 0xFF000000u | channel(50, 16) | channel(100, 8) | channel(200, 0);
    };
    // Flat ground: lz + 0.2; the map's outer normals are 0, which leaves 0.2.
    const float flatLight = 1.0f / std::sqrt(3.0f) + 0.2f;
    const std::vector<uint32_t> flat = Fill();
    EXPECT_EQ(flat[5 * 16 + 5], lit(flatLight));
    EXPECT_EQ(flat[0], lit(0.2f));
    // A cell on the right edge takes its own height in place of the missing neighbour: ground past the edge does
    // not tilt it.
    CCellLayers& cells = CellLayers();
    cells.inverseNormal[CellIndex(31, 21)] = 1.0f / 256.0f;
    cells.height[CellIndex(32, 21)] = 8000;
    EXPECT_EQ(Fill()[5 * 16 + 15], lit(flatLight));
    // Inside, a neighbour's height does tilt it.
    cells.height[CellIndex(22, 21)] = 8000;
    EXPECT_NE(Fill()[5 * 16 + 5], lit(flatLight));
}

TEST_F(ColorMap, BuildMakesAWholeTexture)
{
    CTexture* map = nullptr;
    BuildTerrainColorMap(world, &map, 0x00102030);
    ASSERT_NE(map, nullptr);
    const CTextureFrame* frame = map->GetFrame(0);
    EXPECT_EQ(frame->m_width, 16);
    EXPECT_EQ(frame->m_height, 16);
    EXPECT_EQ(frame->GetPixels()[5 * 16 + 5], Fill()[5 * 16 + 5]);
    // Building again replaces it.
    BuildTerrainColorMap(world, &map, 0x00102030);
    ASSERT_NE(map, nullptr);
    TextureRelease(map);
}

} // namespace
