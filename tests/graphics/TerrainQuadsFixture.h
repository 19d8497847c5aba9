#pragma once

#include "app/state/CGame.h"
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CGraphBuffer.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/frame/FrameState.h"
#include "graphics/services/CTexture.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/WaterSurface.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace graphicstest
{

// A recording device of 640 x 480, a 16 x 16 world in slot 0 seen by a local player, distinct textures in the
// terrain's slots, and a hand-made view: vertices 0..3 by 0..3, every cell marked as land, colours 0.5, full
// brightness and fog factor 200. The view-projection is the identity and the viewport puts vertex (x, y) at pixel
// (100 x + 50, 100 y + 50), at depth = height / 256. The drawing table, the current camera and the current view index
// are put back as SetUp left them, so a test may replace the table's entries by recorders and move the camera.
class TerrainQuadsFixture : public RecordingGraphics
{
protected:
    static constexpr int32_t Side = 4;

    void SetUp() override
    {
        ASSERT_EQ(Start(), 1);
        InitMathTables();
        ResetCellLayersForTests();
        m_saved = std::make_unique<TerrainRendererState>();
        std::swap(*m_saved, TerrainState());
        TerrainState().ready = 1;
        ResetProjection();
        world = new CW();
        ASSERT_EQ(testsupport::CreateBlankWorld(*world, 16, 16, 0, 0), 1);
        ASSERT_EQ(::AddWorld(world, 0), 1);
        CGame::SetCurrentWorld(world);
        auto* gamePlayer = new CGamePlayer();
        ASSERT_EQ(gamePlayer->Init(1u, 0, 0, CGamePlayer::ControlHuman, 0, 0, nullptr), 1);
        AddGamePlayer(gamePlayer);
        CreateLocalController(gamePlayer, 0);
        // A new side starts with the map covered; these tests draw what it has seen.
        for (auto& level : CellLayers().hiddenMask)
            std::fill(std::begin(level), std::end(level), uint16_t{0});
        TerrainTextureSlots& t = TerrainTextures();
        t.tiles.Adopt(tiles = new CTexture);
        t.arrows.Adopt(arrows = new CTexture);
        t.symbols.Adopt(symbols = new CTexture);
        t.resources.Adopt(resources = new CTexture);
        MakeView();
        ::Projection().viewProjectionMatrix = MatrixIdentity();
        ViewportTransform& vp = ::Projection().viewport;
        vp.scaleX = 100.0f;
        vp.scaleY = 100.0f;
        vp.centreX = 50.0f;
        vp.centreY = 50.0f;
        EndTerrainPick();
        Frame().mouseX = Frame().mouseY = -10000.0f;
        m_driver = GraphDriver;
        m_camera = ::Projection().currentCamera;
        m_view = ::Projection().currentViewIndex;
    }
    void TearDown() override
    {
        GraphDriver = m_driver;
        ::Projection().currentCamera = m_camera;
        ::Projection().currentViewIndex = m_view;
        TerrainQuadStore::Instance().Release();
        ReleaseTerrainTextures();
        CGame::CloseGame();
        CGame::SetCurrentWorld(nullptr);
        std::swap(*m_saved, TerrainState());
        ViewRect() = TerrainViewRect();
        ResetProjection();
        ResetCellLayersForTests();
        ClearWaterWaveCells();
        ResetWaterSurface();
        GraphDevice().depthScale = 1.0f;
        GraphDevice().depthOffset = 0.0f;
    }

    // A view of side x side vertices from (x0, y0), every corner marked as land.
    static void MakeView(int32_t side = Side, int32_t x0 = 0, int32_t y0 = 0)
    {
        TerrainRendererState& s = TerrainState();
        ViewRect() = {x0, x0 + side - 1, y0, y0 + side - 1};
        s.viewWidth = side;
        s.viewCount = side * side;
        const auto count = static_cast<size_t>(side * side);
        s.colors.assign(count, TerrainVertexColor{0.5f, 0.5f, 0.5f});
        TerrainVertexLight light;
        light.brightness = 255.0f;
        light.fog = 200.0f;
        s.lights.assign(count, light);
        s.screen.assign(count, TerrainVertexScreen());
        std::memset(s.cellMarks, 0, sizeof(s.cellMarks));
        for (int32_t x = x0; x < x0 + side; ++x)
        {
            for (int32_t y = y0; y < y0 + side; ++y)
                s.cellMarks[x * 256 + y] = 3;
        }
    }

    static TerrainQuadStore& Store() { return TerrainQuadStore::Instance(); }

    // Quads queued on batches of a texture and frame.
    static int32_t QuadsOf(const CTexture* texture, int32_t frame)
    {
        int32_t quads = 0;
        for (int32_t b = 0; b < Store().GetCount(); ++b)
        {
            if (Store().GetTexture(b) == texture && Store().GetFrame(b) == frame)
                quads += Store().GetQuads(b);
        }
        return quads;
    }
    static int32_t QuadsOf(const CTexture* texture)
    {
        int32_t quads = 0;
        for (int32_t b = 0; b < Store().GetCount(); ++b)
        {
            if (Store().GetTexture(b) == texture)
                quads += Store().GetQuads(b);
        }
        return quads;
    }

    // The vertices and indices written to block 0 so far.
    const ScreenVertex* Vertices() const
    {
        const auto* bytes = s_device->GetBufferBytes(Store().GetBlock(0).vertices->GetBuffer());
        return reinterpret_cast<const ScreenVertex*>(bytes->data());
    }
    const uint16_t* Indices() const
    {
        const auto* bytes = s_device->GetBufferBytes(Store().GetBlock(0).indices->GetBuffer());
        return reinterpret_cast<const uint16_t*>(bytes->data());
    }

    CW* world = nullptr;
    CTexture* tiles = nullptr;
    CTexture* arrows = nullptr;
    CTexture* symbols = nullptr;
    CTexture* resources = nullptr;

private:
    std::unique_ptr<TerrainRendererState> m_saved;
    GraphDriverTable m_driver{};
    CCamera m_camera;
    int32_t m_view = -1;
};

} // namespace graphicstest
