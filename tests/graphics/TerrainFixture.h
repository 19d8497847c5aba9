#pragma once

#include "app/state/CGame.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainFeatures.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainView.h"
#include "tests/graphics/CameraFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cmath>
#include <memory>

// A world of the test's size at (0, 0) over fresh cell layers, current and drawn, with a ready terrain renderer,
// a plain light (ambient 0.25, sun 0.5 straight above) and a camera high above the map's centre that sees all of it.
class TerrainFixture : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        ResetCellLayersForTests();
        m_savedState = std::make_unique<TerrainRendererState>();
        std::swap(*m_savedState, TerrainState());
        TerrainState().ready = 1;
        ViewRect() = TerrainViewRect();
        GetDrawDistance() = DrawDistanceSettings();
        FogModeSetting() = FogWhite;
        CLevelEnvironment::Instance().Clear();
        RendererLightState& light = GetLightState();
        light = RendererLightState();
        for (int32_t c = 0; c < 3; ++c)
        {
            light.ambient[c] = 0.25f;
            light.sunColor[c] = 0.5f;
        }
        light.sunDirection[2] = 1.0f;
        CameraInView();
    }
    void TearDown() override
    {
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        std::swap(*m_savedState, TerrainState());
        ViewRect() = TerrainViewRect();
        GetDrawDistance() = DrawDistanceSettings();
        FogModeSetting() = FogWhite;
        GetLightState() = RendererLightState();
        ResetCellLayersForTests();
        CameraFixture::TearDown();
    }

    // A flat map of size x size cells at ground height `ground` (1/256 units), its normals computed.
    void MakeWorld(int32_t size, int32_t ground = 0)
    {
        world = std::make_unique<CW>();
        ASSERT_EQ(testsupport::CreateBlankWorld(*world, size, size, 0, 0), 1);
        CGame::SetCurrentWorld(world.get());
        CCellLayers& cells = CellLayers();
        for (int32_t y = 0; y <= std::min(size, 255); ++y)
        {
            for (int32_t x = 0; x <= std::min(size, 255); ++x)
                cells.height[CellIndex(x, y)] = static_cast<uint16_t>(ground);
        }
        TerrainResetRect(0, 0, size, size, 0);
    }

    // Puts the current camera's target at (x, y, height) and its eye `distance` above, nearly straight down.
    static void LookDown(float x, float y, float height, float distance)
    {
        CCamera& c = CProjection::GetCurrentCamera();
        c.x = x;
        c.y = y;
        c.height = height;
        c.distance = distance;
        c.sinYaw = 0.0f;
        c.cosYaw2 = 1.0f;
        c.sinPitch = 0.1f;
        c.cosPitch = std::sqrt(1.0f - 0.01f);
    }
    // Looks level from high above the map, over the whole terrain.
    static void LookAtTheSky(float x, float y)
    {
        LookDown(x, y, 1000.0f, 10.0f);
        CCamera& c = CProjection::GetCurrentCamera();
        c.sinPitch = 1.0f;
        c.cosPitch = 0.0f;
    }

    static const TerrainVertexLight& Light(int32_t x, int32_t y)
    {
        return TerrainState().lights[static_cast<size_t>(TerrainVertexIndex(x, y))];
    }
    static const TerrainVertexColor& Color(int32_t x, int32_t y)
    {
        return TerrainState().colors[static_cast<size_t>(TerrainVertexIndex(x, y))];
    }
    static float Shadow(int32_t x, int32_t y)
    {
        return TerrainState().screen[static_cast<size_t>(TerrainVertexIndex(x, y))].shadow;
    }

    std::unique_ptr<CW> world;

private:
    std::unique_ptr<TerrainRendererState> m_savedState;
};
