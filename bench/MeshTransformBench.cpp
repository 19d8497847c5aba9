// The game view's mesh transform on a level of detail of 5,000 vertices (light map, scene light, fog, cursor
// bounds), next to a plain loop doing the 4 x 4 transform, the projection and N.L per vertex over the same arrays.
#include "bench/BenchSupport.h"
#include "core/MathTables.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/meshes/CMeshVertex.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainState.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

// Times one mesh transform in two forms, GraphTransformMeshView and a hand-written vertex loop,
// both fed by a MeshScene. The constructor writes mostly into state shared by the whole process
// (graph setup, projection, world transform, terrain lights, screen vertex arrays), so a scene
// must exist before either loop runs. The vertices themselves belong to the scene, and the
// descriptor handed to the game's transform points at them.
constexpr int32_t VertexCount = 5000;

// desc holds a raw pointer into the vertices vector, so a copy of this struct would still point at
// the vertices of the first one.
struct MeshScene
{
    MeshScene()
    {
        InitMathTables();
        GraphSetupState& s = GraphSetupData();
        for (int32_t ch = 0; ch < 3; ++ch)
        {
            s.meshAmbient[ch] = 0.25f;
            s.sun[ch] = 0.5f;
        }
        // Not of unit length, so N.L may pass 1. With these normals it peaks near 1.45, which
        // gives 0.5 * 1.45 + 0.25, about 0.97, just below the clamp in the plain loop.
        s.lightDirection[0] = 0.707f;
        s.lightDirection[1] = 0.707f;
        s.lightDirection[2] = 1.7f;
        s.screenWidthF = 1024.0f;
        s.screenHeightF = 768.0f;
        Projection().viewport = {512.0f, 384.0f, 512.0f, 384.0f, 512.0f, -384.0f};
        WorldTransform.SetViewProjection(
            MatrixMultiply(MatrixLookAtLH({40.0f, 20.0f, 30.0f}, {40.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 1.0f}),
                           MatrixPerspectiveFovLH(0.48307693f, 1.333f, 0.5f, 580.0f)));
        Mat4 world = MatrixIdentity();
        // Row 3 holds the translation because vectors are rows (p x M). It moves the mesh to the
        // point the camera looks at.
        world.m[3][0] = 40.0f;
        world.m[3][1] = 40.0f;
        WorldTransform.SetWorld(world);

        DeviceTerrainState& map = DeviceTerrain();
        map.x0 = 8;
        map.y0 = 8;
        map.width = 64;
        map.rows = 64;
        // The upper bounds are inclusive: 8 + 64 - 1 = 71.
        map.x1 = 71;
        map.y1 = 71;
        map.lights.assign(64 * 64, {});
        for (size_t i = 0; i < map.lights.size(); ++i)
        {
            map.lights[i].brightness = 200.0f + static_cast<float>(i % 50);
            map.lights[i].fog = 255.0f;
            map.lights[i].added[0] = static_cast<float>(i % 7) * 0.1f;
        }

        // A closed surface: each position shared by two vertices of different texture coordinates.
        vertices.resize(VertexCount);
        for (int32_t i = 0; i < VertexCount; ++i)
        {
            CMeshVertex& v = vertices[static_cast<size_t>(i)];
            // Vertices 6 and 7 both get p = 3, hence the same position and normal, while u and v
            // follow i and differ.
            const int32_t p = i / 2;
            const float a = static_cast<float>(p) * 0.01f;
            v.position = {std::cos(a) * 3.0f, std::sin(a) * 3.0f, static_cast<float>(p % 40) * 0.05f};
            v.normal = Normalize({std::cos(a), std::sin(a), 0.3f});
            v.u = static_cast<float>(i % 17) / 17.0f;
            v.v = static_cast<float>(i % 23) / 23.0f;
            v.sameNormal = -1;
            // The even vertex of a pair is its head: vertices 6 and 7 both store 6. The index must
            // fit 16 bits, which 4998, the largest here, does.
            v.positionHead = static_cast<int16_t>(p * 2);
            v.nextHead = 0;
        }
        // Links the heads into one chain, 0 to 2 to 4 and so on up to 4998, which ends it with -1.
        // An odd VertexCount would leave the last vertex, a head of its own, out of the chain.
        for (int32_t p = 0; p < VertexCount / 2; ++p)
            vertices[static_cast<size_t>(2 * p)].nextHead =
                static_cast<int16_t>(p + 1 < VertexCount / 2 ? 2 * p + 2 : -1);
        Screen().vertices.SetSize(VertexCount, -1, 0);
        Screen().clip.SetSize(VertexCount, -1, 0);
        desc.vertices = vertices.data();
        desc.vertexCount = VertexCount;
    }

    std::vector<CMeshVertex> vertices;
    MeshTransformDesc desc;
};

void TransformMeshView(benchmark::State& state)
{
    MeshScene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphTransformMeshView(&scene.desc));
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(VertexCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(TransformMeshView);

// Every vertex on its own: p x M, the divide by w, the viewport, N.L with a clamp and a grey colour.
void PlainTransformLoop(benchmark::State& state)
{
    MeshScene scene;
    ScreenVertex* out = Screen().vertices.GetData();
    const GraphSetupState& setup = GraphSetupData();
    const ViewportTransform& vp = Projection().viewport;
    for (auto _ : state)
    {
        const Mat4 m = WorldTransform.GetWorldViewProjection();
        const float* l = setup.lightDirection;
        for (int32_t i = 0; i < VertexCount; ++i)
        {
            const CMeshVertex& v = scene.vertices[static_cast<size_t>(i)];
            const Vec3& p = v.position;
            const float X = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
            const float Y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
            const float Z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
            const float W = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
            const float q = 1.0f / W;
            out[i].x = vp.scaleX * X * q + vp.halfWidth;
            out[i].y = vp.scaleY * Y * q + vp.halfHeight;
            out[i].z = Z * q;
            out[i].rhw = 1.0f;
            // The normal can be used untransformed because the world matrix only translates.
            float f = v.normal.x * l[0] + v.normal.y * l[1] + v.normal.z * l[2];
            f = f > 0.0f ? f : 0.0f;
            // One channel is enough, as the scene sets all three alike.
            float c = setup.sun[0] * f + setup.meshAmbient[0];
            c = c > 1.0f ? 1.0f : c;
            const uint32_t g = static_cast<uint32_t>(std::lrint(c * 255.0f));
            // The multiplication copies g into three bytes: 64 (0x40) gives 0xFF404040. The clamp
            // keeps g at 255 or below, so no byte carries into the next.
            out[i].diffuse = 0xFF000000u | g * 0x010101u;
            out[i].u = v.u;
            out[i].v = v.v;
        }
        benchmark::DoNotOptimize(out);
    }
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(VertexCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(PlainTransformLoop);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (a level of detail of 5,000 vertices)");
