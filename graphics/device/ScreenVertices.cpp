/*
 * Works on the arrays held by Screen(): sizes and clears them, projects mesh vertices to pixels in
 * place, and draws the collected triangles. Arrays must be sized before they are filled and
 * projected. Collected triangles are grouped into runs of equal texture and selector, and each run
 * goes through the ring buffers as indexed draws. Two-dimensional polygons use none of these
 * arrays and are handed to the CGraphQuads batch.
 */
#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/TextureState.h"
#include "graphics/setup/GraphSetup.h"

#include <cstring>
#include <vector>

namespace
{

constexpr int32_t StagingSize = 50000;
// Bounds the stack array that GraphDrawPolygon2D fills.
constexpr int32_t MaxPolygonPoints = 32;
constexpr float VertexScreenMargin = 200.0f;
// Compared with the depth after depthScale and depthOffset, not with the distance from the eye.
constexpr float NearestZ = 0.001f;
// The longest run the ring vertex buffer takes in one draw.
constexpr int32_t RingTriangles = RingVertexCount / 3;
constexpr int32_t VertexTextureDetailFull = 0x1000;

// Resizes by the arrays' growth rule; 0 frees the storage.
template <class Array>
void Resize(Array& array, int32_t n)
{
    // A negative size leaves the array as it is, so a caller can resize one array and keep the
    // other.
    if (n < 0)
        return;
    array.SetSize(n, -1, n == 0 ? 1 : 0);
}

// Draws k collected entries from `first` (all of one texture and selector) with one indexed draw.
void DrawCollectedRun(int32_t first, int32_t k)
{
    GraphDeviceState& state = GraphDevice();
    ScreenArrays& screen = Screen();
    const int32_t vertices = 3 * k;
    // Foretells where RingAppendVertices will put the run, because the indices hold absolute ring
    // positions and are built first. The test must stay the same as the wrap test in AppendToRing.
    // In a ring of 100 at position 90, four triangles need 12 vertices, so both start at 0.
    // Positions must also fit 16 bits.
    const int32_t base = state.ringVertexPosition + vertices <= RingVertexCount ? state.ringVertexPosition : 0;
    std::vector<uint16_t> indices(static_cast<size_t>(vertices));
    for (int32_t j = 0; j < k; ++j)
    {
        // The second and third corners are exchanged.
        indices[3 * j] = static_cast<uint16_t>(base + 3 * j);
        // Reverses the winding: a triangle stored at 30, 31, 32 is drawn as 30, 32, 31.
        indices[3 * j + 1] = static_cast<uint16_t>(base + 3 * j + 2);
        indices[3 * j + 2] = static_cast<uint16_t>(base + 3 * j + 1);
    }
    state.trianglesSubmitted += static_cast<uint32_t>(k);
    const int32_t vertexAt = RingAppendVertices(&screen.collectedVertices[3 * first], vertices);
    const int32_t indexAt = RingAppendIndices(indices.data(), vertices);
    if (vertexAt < 0 || indexAt < 0 || state.device == nullptr)
        return;
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    CountDraw(vertices / 3);
    // The timer runs until the function ends, so it covers the draw call but not the appends or
    // the state changes.
    CTimerScope timer(GetDeviceTimers().drawIndexedPrimitive);
    state.device->DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen,
                              state.ringVertexBuffer, state.ringIndexBuffer, 0, static_cast<uint32_t>(indexAt),
                              static_cast<uint32_t>(vertices));
}

} // namespace

void GraphReserveVertices(int32_t screenVertices, int32_t collectedVertices)
{
    ScreenArrays& screen = Screen();
    Resize(screen.vertices, screenVertices);
    Resize(screen.collectedVertices, collectedVertices);
    // The staging array gets its fixed size whatever the two arguments are.
    screen.staging.SetSize(StagingSize, -1, 0);
}

// Clears the half-open range first .. end - 1, cut to the array: with 100 vertices, -5 and 200
// clear 0 to 99. An empty range does nothing, and the answer is 0 in each case.
int32_t GraphClearVertices(int32_t first, int32_t end)
{
    CDynArray<ScreenVertex>& vertices = Screen().vertices;
    first = first < 0 ? 0 : first;
    end = end > vertices.GetSize() ? vertices.GetSize() : end;
    if (first < end)
        std::memset(&vertices[first], 0, static_cast<size_t>(end - first) * sizeof(ScreenVertex));
    return 0;
}

// Overwrites each position with its projected one, so it may run only once after the vertices are
// filled; a second run would project pixels again.
void GraphProjectVertices(int32_t /*ignored1*/, int32_t /*ignored2*/, int32_t /*ignored3*/, int32_t first, int32_t end)
{
    ScreenArrays& screen = Screen();
    const GraphDeviceState& state = GraphDevice();
    const GraphSetupState& setup = GraphSetupData();
    const ProjectionCoefficients& p = screen.projection;
    // Each vertex also writes its clip record, so the shorter of the two arrays sets the limit.
    end = std::min(end, std::min(screen.vertices.GetSize(), screen.clip.GetSize()));
    for (int32_t i = std::max(first, 0); i < end; ++i)
    {
        ScreenVertex& v = screen.vertices[i];
        const float x = p.x[0] * v.x + p.x[1] * v.y + p.x[3];
        const float y = p.y[0] * v.x + p.y[1] * v.y + p.y[2] * v.z + p.y[3];
        const float z = p.z[0] * v.x + p.z[1] * v.y + p.z[2] * v.z + p.z[3];
        // The scale shrinks with distance: with perspective 400 and z 200 it is 2, so a
        // transformed x of 50 and a centre of 320 land on pixel 420.
        const float s = p.perspective / z;
        v.x = x * s + p.centreX;
        v.y = y * s + p.centreY;
        v.z = z * state.depthScale + state.depthOffset;
        v.rhw = 1.0f;
        // Tests the finished pixel position and mapped depth. Only the flag is written; the
        // record's other values stay as they were.
        screen.clip[i].offScreen = v.x < -VertexScreenMargin || v.y < -VertexScreenMargin ||
                                           v.x > setup.screenWidthF + VertexScreenMargin ||
                                           v.y > setup.screenHeightF + VertexScreenMargin || v.z > 1.0f || v.z < NearestZ
                                       ? 1
                                       : 0;
    }
}

// Answers the number of collected entries, even if fewer were drawn: 10 entries with 24 vertices
// draw 8 and answer 10. The collected count is not reset here.
int32_t GraphDrawCollectedTriangles()
{
    ScreenArrays& screen = Screen();
    const int32_t count = std::min(screen.collectedCount, static_cast<int32_t>(screen.collected.size()));
    const int32_t available = screen.collectedVertices.GetSize() / 3;
    const int32_t drawable = std::min(count, available);
    int32_t first = 0;
    while (first < drawable)
    {
        const CollectedEntry& head = screen.collected[first];
        int32_t end = first + 1;
        // Only neighbours are joined, which keeps the order of the transparent triangles. Textures
        // A, A, B, A make three runs, not two.
        while (end < drawable && screen.collected[end].texture == head.texture &&
               screen.collected[end].selector == head.selector)
            ++end;
        GraphTextureSelect(head.texture, head.selector, VertexTextureDetailFull);
        // A run longer than the ring takes several draws.
        for (int32_t at = first; at < end; at += RingTriangles)
            DrawCollectedRun(at, std::min(RingTriangles, end - at));
        first = end;
    }
    return count;
}

void GraphDrawPolygon2D(const float* points, const float* uvs, int32_t pointCount, int32_t triangleCount,
                        const uint16_t* indices, float z)
{
    // Zero points or triangles pass. A negative triangle count is refused too, although the
    // message reports only the points.
    if (pointCount < 0 || pointCount > MaxPolygonPoints || triangleCount < 0)
    {
        TraceLog("Graphics: a polygon of %d points is refused (at most %d)\n", pointCount, MaxPolygonPoints);
        return;
    }
    ScreenVertex scratch[MaxPolygonPoints];
    for (int32_t i = 0; i < pointCount; ++i)
        scratch[i] = {points[2 * i], points[2 * i + 1], z, 1.0f, 0xFFFFFFFF, 0xFF000000, uvs[2 * i], uvs[2 * i + 1]};
    const CurrentTextureState& texture = GraphTextureState();
    // Three indices are read per triangle, and they count from the polygon's own first point. The
    // points are not tested against the screen box.
    CGraphQuads::Instance().Add(scratch, indices, pointCount, 3 * triangleCount, texture.texture, texture.selector);
}
