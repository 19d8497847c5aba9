#pragma once

#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/meshes/CMeshVertex.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainState.h"
#include "tests/graphics/GraphicsFixture.h"
#include "world/CellLayers.h"

#include <bit>
#include <vector>

namespace graphicstest
{

// The mesh transforms on the recording device with a plain projection: world, view and projection are identities
// and the viewport maps projected x and y to pixels unchanged, so a vertex at (x, y, z) lands at pixel (x, y) with
// depth z. Everything the transforms read is put back afterwards.
class MeshTransformTest : public RecordingGraphics
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Start(), 1);
        m_setup = GraphSetupData();
        m_viewport = Projection().viewport;
        m_camera = CProjection::GetCurrentCamera();
        WorldTransform.SetWorld(MatrixIdentity());
        WorldTransform.SetViewProjection(MatrixIdentity());
        ViewportTransform& v = Projection().viewport;
        v = {};
        v.scaleX = 1.0f;
        v.scaleY = 1.0f;
        Projection().cursorX = -10000.0f;
        Projection().cursorY = -10000.0f;
        CProjection::GetCurrentCamera().tunnel = 0;
        MeshTransforms() = {};
        DeviceTerrain() = {};
    }

    void TearDown() override
    {
        WorldTransform.SetWorld(MatrixIdentity());
        WorldTransform.SetViewProjection(MatrixIdentity());
        Projection().viewport = m_viewport;
        Projection().cursorX = -10000.0f;
        Projection().cursorY = -10000.0f;
        CProjection::GetCurrentCamera() = m_camera;
        GraphSetupData() = m_setup;
        MeshTransforms() = {};
        DeviceTerrain() = {};
        for (int32_t index : m_heights)
            CellLayers().height[index] = 0;
    }

    void SetHeight(int32_t x, int32_t y, uint16_t height)
    {
        CellLayers().height[CellIndex(x, y)] = height;
        m_heights.push_back(CellIndex(x, y));
    }

    // Vertices at the positions, each its own position owner, chained in order; normals up, no twin normals.
    static std::vector<CMeshVertex> Vertices(const std::vector<Vec3>& positions)
    {
        std::vector<CMeshVertex> out(positions.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            out[i].position = positions[i];
            out[i].normal = {0.0f, 0.0f, 1.0f};
            out[i].positionHead = static_cast<int16_t>(i);
            out[i].nextHead = static_cast<int16_t>(i + 1 < out.size() ? i + 1 : -1);
            out[i].sameNormal = -1;
        }
        return out;
    }

    static MeshTransformDesc Desc(const std::vector<CMeshVertex>& vertices, uint32_t flags = 0)
    {
        MeshTransformDesc d;
        d.vertices = vertices.data();
        d.vertexCount = static_cast<int32_t>(vertices.size());
        d.textureFlags = flags;
        return d;
    }

    // A light map of w x h cells at the origin (x0, y0); cell c gets brightness 10 c, fog 5 c and colour c, 2c, 3c.
    static void LightMap(int32_t x0, int32_t y0, int32_t w, int32_t h)
    {
        DeviceTerrainState& map = DeviceTerrain();
        map.x0 = x0;
        map.y0 = y0;
        map.x1 = x0 + w - 1;
        map.y1 = y0 + h - 1;
        map.width = w;
        map.rows = h;
        map.lights.assign(static_cast<size_t>(w * h), {});
        for (int32_t c = 0; c < w * h; ++c)
        {
            TerrainVertexLight& l = map.lights[static_cast<size_t>(c)];
            l.brightness = 10.0f * static_cast<float>(c);
            l.fog = 5.0f * static_cast<float>(c);
            l.added[0] = static_cast<float>(c);
            l.added[1] = 2.0f * static_cast<float>(c);
            l.added[2] = 3.0f * static_cast<float>(c);
        }
    }

    static void SetMode(int32_t cell, int32_t mode)
    {
        DeviceTerrain().lights[static_cast<size_t>(cell)].edge = std::bit_cast<float>(mode);
    }

    static const ScreenVertex& Out(int32_t i) { return Screen().vertices[i]; }
    static const ClipRecord& Clip(int32_t i) { return Screen().clip[i]; }

private:
    GraphSetupState m_setup;
    ViewportTransform m_viewport;
    CCamera m_camera;
    std::vector<int32_t> m_heights;
};

} // namespace graphicstest
