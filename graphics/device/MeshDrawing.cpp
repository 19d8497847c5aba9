/*
 * Draws the faces of a mesh from vertices already on the screen, and finds the face under the
 * cursor. Both entry points read the shared screen arrays and the vertex count of the transform
 * state, so these must hold the right mesh beforehand. A draw filters the faces by pass, winding
 * and clipping. Faces with a blended texture are copied to the collected list and the call ends;
 * others become indices in a staging array and reach the device through the shared ring buffers,
 * or through temporary ones when they are too large.
 */
#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/TextureState.h"
#include "graphics/meshes/CMeshVertex.h"
#include "graphics/services/CTexture.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int32_t SelectDetailFull = 0x1000;
// The collected list grows by this many entries when a blended mesh would fill it.
constexpr int32_t CollectedGrowth = 10000;

// A face is kept when it is in the pass, faces the viewer (or has no area) and touches no clipped vertex.
bool Kept(const CMeshFace& face, uint32_t passMask, int32_t n, const ScreenVertex* v, const ClipRecord* clip)
{
    // The index tests must come before the arrays are read below. One common bit with the mask is
    // enough, so a mask of 0 keeps nothing.
    if ((face.flags & passMask) == 0 || face.a >= n || face.b >= n || face.c >= n)
        return false;
    // Nothing is cut at the screen edge here: a single flagged corner drops the whole face.
    if (clip[face.a].offScreen != 0 || clip[face.b].offScreen != 0 || clip[face.c].offScreen != 0)
        return false;
    const ScreenVertex& p0 = v[face.a];
    const ScreenVertex& p1 = v[face.b];
    const ScreenVertex& p2 = v[face.c];
    // The sign of the cross product of two edges gives the winding. Corners (0,0), (0,10), (10,0)
    // compare 0 <= 100 and are kept; with the last two swapped it is 100 <= 0 and the face goes.
    // Equality lets faces without area through.
    return (p1.x - p0.x) * (p2.y - p1.y) <= (p2.x - p1.x) * (p1.y - p0.y);
}

void CollectTriangle(CTexture* texture, uint32_t selector, const ScreenVertex& a, const ScreenVertex& b,
                     const ScreenVertex& c)
{
    ScreenArrays& screen = Screen();
    const int32_t at = screen.collectedCount;
    if (at >= static_cast<int32_t>(screen.collected.size()))
        screen.collected.resize(static_cast<size_t>(at + CollectedGrowth));
    // Each entry owns three vertices, at 3 * at and the two after it. The array is sized for the
    // whole entry list at once, so 10000 entries make room for 30000 vertices and the next
    // triangles need no resize.
    if (3 * at + 3 > screen.collectedVertices.GetSize())
        screen.collectedVertices.SetSize(3 * static_cast<int32_t>(screen.collected.size()), -1, 0);
    CollectedEntry& entry = screen.collected[static_cast<size_t>(at)];
    // The new texture is held before the slot's previous one is dropped. If both are the same, the
    // other order could give up its last hold.
    GraphTextureHold(texture);
    GraphTextureDrop(entry.texture);
    entry.texture = texture;
    entry.selector = selector;
    // The vertices are copied because the shared screen array may be refilled for another mesh
    // before the list is used. They keep the face order a, b, c, unlike the indices of a direct
    // draw.
    screen.collectedVertices[3 * at] = a;
    screen.collectedVertices[3 * at + 1] = b;
    screen.collectedVertices[3 * at + 2] = c;
    screen.collectedCount = at + 1;
}

// A mesh too large for the ring buffers is drawn from buffers of its own size, released after the draw.
void DrawFromOwnBuffers(const ScreenVertex* vertices, int32_t n, const uint16_t* indices, int32_t count)
{
    GraphDeviceState& state = GraphDevice();
    platform::GfxDevice* device = state.device.get();
    if (device == nullptr)
        return;
    const uint32_t vertexBytes = static_cast<uint32_t>(n) * sizeof(ScreenVertex);
    const uint32_t indexBytes = static_cast<uint32_t>(count) * sizeof(uint16_t);
    const platform::GfxId vb =
        device->CreateBuffer(platform::GfxBufferKind::Vertex, vertexBytes, platform::GfxBufferUsage::Dynamic);
    const platform::GfxId ib =
        device->CreateBuffer(platform::GfxBufferKind::Index, indexBytes, platform::GfxBufferUsage::Dynamic);
    // An id of 0 means the buffer was not created, so it is neither mapped nor released further
    // down.
    void* vertexTarget = vb != 0 ? device->MapBuffer(vb, 0, vertexBytes, platform::GfxMapMode::Discard) : nullptr;
    if (vertexTarget != nullptr)
    {
        std::memcpy(vertexTarget, vertices, vertexBytes);
        device->UnmapBuffer(vb);
    }
    void* indexTarget = ib != 0 ? device->MapBuffer(ib, 0, indexBytes, platform::GfxMapMode::Discard) : nullptr;
    if (indexTarget != nullptr)
    {
        std::memcpy(indexTarget, indices, indexBytes);
        device->UnmapBuffer(ib);
    }
    // Both halves must have been filled. When one fails, the draw is skipped, but the release
    // below still frees the other.
    if (vertexTarget != nullptr && indexTarget != nullptr)
    {
        GraphApplyStates(platform::GfxVertexFormat::Screen);
        CountDraw(count / 3);
        CTimerScope timer(GetDeviceTimers().drawIndexedPrimitive);
        device->DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen, vb, ib, 0, 0,
                            static_cast<uint32_t>(count));
    }
    else
    {
        TraceLog("Graphics: a mesh of %d vertices could not be drawn (no buffer)\n", n);
    }
    if (vb != 0)
        device->ReleaseBuffer(vb);
    if (ib != 0)
        device->ReleaseBuffer(ib);
}

} // namespace

int32_t GraphDrawMesh(const MeshDrawDesc* mesh)
{
    GraphDeviceState& state = GraphDevice();
    ScreenArrays& screen = Screen();
    const MeshTransformState& transform = MeshTransforms();
    // The smallest of the three sizes, so that an index below n is valid in both the vertex and
    // the clip array.
    const int32_t n = std::min({transform.vertexCount, screen.vertices.GetSize(), screen.clip.GetSize()});
    const int32_t count = mesh->faces.faces != nullptr ? mesh->faces.count : 0;
    const int32_t first = std::max(mesh->first, 0);
    // An end of -1 stands for the whole list, and a larger end is cut to the face count. With 10
    // faces, first = 4 and end = 20 cover faces 4 to 9.
    const int32_t end = mesh->end == -1 ? count : std::min(mesh->end, count);
    // Counts the faces asked for, before any is rejected, and so includes those of blended meshes.
    if (end > first)
        state.trianglesSubmitted += static_cast<uint32_t>(end - first);
    if (end <= first || n <= 0)
        return 0;
    const CMeshFace* faces = mesh->faces.faces;
    const ScreenVertex* v = screen.vertices.GetData();
    const ClipRecord* clip = screen.clip.GetData();
    const uint32_t mask = mesh->passMask;

    if (mesh->texture != nullptr && (mesh->texture->m_flags & MeshTextureBlended) != 0)
    {
        for (int32_t f = first; f < end; ++f)
        {
            const CMeshFace& face = faces[f];
            if (Kept(face, mask, n, v, clip))
                CollectTriangle(mesh->texture, transform.appearance, v[face.a], v[face.b], v[face.c]);
        }
        return 0;
    }

    GraphTextureSelect(mesh->texture, transform.appearance, SelectDetailFull);
    // Room for the case that every face is kept. The data pointer is fetched after this, since
    // growing the array may move it.
    if (screen.staging.GetSize() < 3 * (end - first))
        screen.staging.SetSize(3 * (end - first), -1, 0);
    uint16_t* staging = screen.staging.GetData();
    int32_t k = 0;
    for (int32_t f = first; f < end; ++f)
    {
        const CMeshFace& face = faces[f];
        if (!Kept(face, mask, n, v, clip))
            continue;
        // Corners b and c change places, which reverses the winding relative to the face list.
        staging[3 * k] = face.a;
        staging[3 * k + 1] = face.c;
        staging[3 * k + 2] = face.b;
        ++k;
    }
    state.trianglesDrawn += static_cast<uint32_t>(k);
    if (k == 0)
        return 0;
    // Neither ring can hold a mesh above its total size, even when empty.
    if (n > RingVertexCount || 3 * k > RingIndexCount)
    {
        DrawFromOwnBuffers(v, n, staging, 3 * k);
        return 0;
    }
    // The draw below passes 0 as its base vertex, so the indices must count from the start of the
    // ring. This line has to pick the same place as RingAppendVertices, and must run before it
    // while the position is still the old one. At position 500 with 100 vertices that fit, index 7
    // becomes 507; when they do not fit, the block starts at 0 and the indices stay as they are.
    const int32_t base = state.ringVertexPosition + n <= RingVertexCount ? state.ringVertexPosition : 0;
    if (base != 0)
    {
        for (int32_t i = 0; i < 3 * k; ++i)
            staging[i] = static_cast<uint16_t>(staging[i] + base);
    }
    // All n vertices are copied, including unused ones, so that the face indices keep their
    // meaning.
    const int32_t vertexAt = RingAppendVertices(v, n);
    const int32_t indexAt = RingAppendIndices(staging, 3 * k);
    if (vertexAt < 0 || indexAt < 0 || state.device == nullptr)
        return 0;
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    CountDraw(k);
    CTimerScope timer(GetDeviceTimers().drawIndexedPrimitive);
    state.device->DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen,
                              state.ringVertexBuffer, state.ringIndexBuffer, 0, static_cast<uint32_t>(indexAt),
                              static_cast<uint32_t>(3 * k));
    return 0;
}

int32_t GraphPickTriangle(const MeshFaceList* list)
{
    ScreenArrays& screen = Screen();
    MeshTransformState& transform = MeshTransforms();
    const int32_t n = std::min({transform.vertexCount, screen.vertices.GetSize(), screen.clip.GetSize()});
    if (list == nullptr || list->faces == nullptr)
        return 0;
    const ScreenVertex* v = screen.vertices.GetData();
    const ClipRecord* clip = screen.clip.GetData();
    const float cx = Projection().cursorX;
    const float cy = Projection().cursorY;
    for (int32_t f = 0; f < list->count; ++f)
    {
        // The list is searched in order and the first hit ends it, so with overlapping faces the
        // earlier one wins, not the nearer one.
        const CMeshFace& face = list->faces[f];
        if (face.a >= n || face.b >= n || face.c >= n)
            continue;
        if (clip[face.a].offScreen != 0 || clip[face.b].offScreen != 0 || clip[face.c].offScreen != 0)
            continue;
        const float x0 = v[face.a].x;
        const float y0 = v[face.a].y;
        const float x1 = v[face.b].x;
        const float y1 = v[face.b].y;
        const float x2 = v[face.c].x;
        const float y2 = v[face.c].y;
        // The first term requires the winding that Kept accepts, but without faces of zero area;
        // the other three put the cursor on the inner side of each edge. For corners (0,0),
        // (0,10), (10,0) and cursor (2,2) they are -100, -20, -60 and -20, a hit. A cursor exactly
        // on an edge gives 0 and misses.
        if ((y2 - y1) * (x1 - x0) - (y1 - y0) * (x2 - x1) < 0.0f &&
            (y1 - y0) * (x0 - cx) - (y0 - cy) * (x1 - x0) < 0.0f &&
            (y2 - y1) * (x1 - cx) - (y1 - cy) * (x2 - x1) < 0.0f &&
            (y0 - y2) * (x2 - cx) - (y2 - cy) * (x0 - x2) < 0.0f)
        {
            // The mean depth of the three corners, not the depth at the cursor. Without a hit the
            // previous value stays, so read it only after a result of 1.
            transform.pickedDepth = (v[face.a].z + v[face.b].z + v[face.c].z) * 0.33333334f;
            return 1;
        }
    }
    return 0;
}
