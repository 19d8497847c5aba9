/*
 * Finds what lies under the mouse, at two levels of precision. The coarse test projects an
 * object's bounding sphere and adds a record to a shared list on a hit; the fine one walks a
 * static mesh and tests its projected triangles. Both rely on the selection node that
 * SelectionNodeOf builds on first use: the triangle pick does not build nodes and skips objects
 * that have none. Both also use the current camera matrices and viewport, so these must be set for
 * the view being tested.
 */
#include "graphics/meshes/MeshSelection.h"

#include "core/CTimerTable.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/meshes/CMeshObject.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The projected vertices of the triangle pick, kept between calls.
std::vector<Vec3>& ProjectedVertices()
{
    static std::vector<Vec3> vertices;
    return vertices;
}

// Whether the mouse point lies in a triangle that faces the viewer, on its edges included.
bool InFrontTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float px, float py)
{
    // g is twice the signed area and the other three test one edge each; all must share its sign.
    // For a (0,0), b (0,4), c (4,0) and the point (1,1), g is -16 and the edges give -4, -8 and
    // -4, so it is inside. The opposite winding makes g positive, and a triangle without area
    // gives 0; both fail.
    const float g = (c.y - b.y) * (b.x - a.x) - (b.y - a.y) * (c.x - b.x);
    const float e1 = (b.y - a.y) * (a.x - px) - (a.y - py) * (b.x - a.x);
    const float e2 = (c.y - b.y) * (b.x - px) - (b.y - py) * (c.x - b.x);
    const float e3 = (a.y - c.y) * (c.x - px) - (c.y - py) * (a.x - c.x);
    return g < 0.0f && e1 <= 0.0f && e2 <= 0.0f && e3 <= 0.0f;
}

} // namespace

CSelectionRecords& SelectionList()
{
    static CSelectionRecords list;
    return list;
}

void SortSelectionNearestFirst()
{
    CSelectionRecords& list = SelectionList();
    std::stable_sort(list.GetData(), list.GetData() + list.GetSize(),
                     [](const SelectionRecord& a, const SelectionRecord& b) {
                         return static_cast<int32_t>((a.depth - b.depth) * 1000.0f) < 0;
                     });
}

bool MousePixel(int32_t& x, int32_t& y)
{
    int32_t ex = 0;
    int32_t ey = 0;
    if (!GetGraphicsHooks().getMousePosition(ex, ey))
        return false;
    // The hook's position is divided by eight, dropping the remainder: 807 becomes 100. Without a
    // position the outputs stay untouched.
    x = ex / 8;
    y = ey / 8;
    return true;
}

CMeshSelectionNode* BuildSelectionTree(CMeshObject& object, int32_t /*depth*/)
{
    int32_t lod = 0;
    // Runs downwards, so the highest-numbered level that has vertices wins. If none has, level 0
    // remains and the count below is zero.
    for (int32_t l = MeshLodCount - 1; l >= 0; --l)
    {
        const CMeshVertexArray& v = object.m_aVertices[l];
        if (std::min(v.m_nUsed, v.GetSize()) > 0)
        {
            lod = l;
            break;
        }
    }
    const CMeshVertexArray& vertices = object.m_aVertices[lod];
    // The used count and the array's size can differ; the smaller one bounds every read.
    const int32_t n = std::min(vertices.m_nUsed, vertices.GetSize());
    if (n <= 0)
        return nullptr;
    auto* node = new CMeshSelectionNode;
    node->lod = lod;
    Vec3 sum;
    for (int32_t i = 0; i < n; ++i)
    {
        sum.x += vertices[i].position.x;
        sum.y += vertices[i].position.y;
        sum.z += vertices[i].position.z;
    }
    // The centre is the mean of the vertices, not the middle of their extent, and the radius
    // reaches the farthest one: vertices at 0, 0 and 3 on one axis give centre 1 and radius 2.
    node->centre = {sum.x / static_cast<float>(n), sum.y / static_cast<float>(n), sum.z / static_cast<float>(n)};
    float largest = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        const Vec3 d = Subtract(vertices[i].position, node->centre);
        // Squared distances are compared, so a single square root at the end is enough.
        largest = std::max(largest, Dot(d, d));
    }
    node->radius = std::sqrt(largest);
    return node;
}

CMeshSelectionNode* SelectionNodeOf(CMeshObject& object)
{
    // The node is built once and not refreshed if the vertices change later. An object without
    // vertices keeps null and is examined again at each call.
    if (object.m_pSelectionTree == nullptr)
        object.m_pSelectionTree = BuildSelectionTree(object, 0);
    return static_cast<CMeshSelectionNode*>(object.m_pSelectionTree);
}

int32_t CMeshSelectionNode::Test(const Mat4& model)
{
    CTimerScope timer(GetMeshDrawTimers().mouseSelection);
    const Vec4 world = TransformPoint(centre, model);
    float ex = 0.0f;
    float ey = 0.0f;
    float ez = 0.0f;
    CProjection::GetEyePos(ex, ey, ez);
    const float d = Length(Subtract({world.x, world.y, world.z}, {ex, ey, ez}));
    const ViewportTransform& viewport = Projection().viewport;
    const float width = viewport.halfWidth * 2.0f;
    // The size shrinks with the distance from the eye: radius 1 at distance 20 in a view 800 wide
    // gives 80 pixels. The zero test avoids a division by zero when the eye is at the centre.
    screenRadius = d == 0.0f ? 0.0f : 2.0f / d * radius * width;
    const Vec4 clip = TransformPoint(centre, MatrixMultiply(model, WorldTransform.GetViewProjection()));
    // Maps -1..1 to pixels: 0.5 in a view 800 wide is 600. The vertical axis is turned round,
    // since pixels count downwards.
    screenX = (clip.x / clip.w + 1.0f) * width * 0.5f;
    screenY = (1.0f - clip.y / clip.w) * viewport.halfHeight * 2.0f * 0.5f;
    depth = clip.z / clip.w;
    int32_t mx = 0;
    int32_t my = 0;
    // Written as a negation so that a depth that is not a number is refused too. The screen fields
    // are already set by now, even when the answer is 0.
    if (!(depth > 0.0f && depth < 1.0f) || !MousePixel(mx, my))
        return 0;
    const float dx = static_cast<float>(mx) - screenX;
    const float dy = static_cast<float>(my) - screenY;
    if (std::sqrt(dx * dx + dy * dy) > screenRadius)
        return 0;
    SelectionRecord record;
    record.screenX = screenX;
    record.screenY = screenY;
    record.depth = depth;
    SelectionList().Add(record);
    return 1;
}

int32_t CStaticMesh::PickTriangles(float& outDepth)
{
    if (m_pBaseMesh != nullptr)
    {
        // The geometry is the base's, so the pick runs there with this instance's frames. The base
        // keeps those frames afterwards.
        std::copy(std::begin(m_awCurrentFrames), std::end(m_awCurrentFrames), m_pBaseMesh->m_awCurrentFrames);
        return m_pBaseMesh->PickTriangles(outDepth);
    }
    CTimerScope timer(GetMeshDrawTimers().mouseSelection);
    int32_t mx = 0;
    int32_t my = 0;
    if (!MousePixel(mx, my))
        return 0;
    const float px = static_cast<float>(mx);
    const float py = static_cast<float>(my);
    const ViewportTransform& viewport = Projection().viewport;
    // The mouse test above returns before this push, and nothing below returns before the matching
    // Pop.
    WorldTransform.Push();
    MeshTransformState& transform = MeshTransforms();
    transform.currentFrame = m_awCurrentFrames[0];
    AddWholeMeshOffset();
    // The whole-mesh offset is added with the frame of track 0 set; the objects are then walked
    // with the frame of the root's own track, held to the four there are.
    transform.currentFrame = m_awCurrentFrames[std::clamp(m_root.m_nTrack, 0, 3)];
    std::vector<Vec3>& projected = ProjectedVertices();
    int32_t result = 0;
    uint64_t unused = 0;
    {
        CMeshWalk walk(*this, unused);
        for (CMeshObject* o = &m_root; o != nullptr && result == 0; o = o->m_pNext)
        {
            // Entered even when the object has no node and is skipped, because the transforms of
            // later objects build on the stack it leaves.
            walk.Enter(*o);
            auto* node = static_cast<CMeshSelectionNode*>(o->m_pSelectionTree);
            if (node == nullptr)
                continue;
            const int32_t L = std::clamp(node->lod, 0, MeshLodCount - 1);
            const CMeshVertexArray& vertices = o->m_aVertices[L];
            const int32_t n = std::min(vertices.m_nUsed, vertices.GetSize());
            const Mat4 w = MatrixMultiply(WorldTransform.GetWorld(), WorldTransform.GetViewProjection());
            projected.clear();
            for (int32_t i = 0; i < n; ++i)
            {
                const Vec4 c = TransformPoint(vertices[i].position, w);
                projected.push_back({c.x / c.w * viewport.scaleX + viewport.halfWidth,
                                     c.y / c.w * viewport.scaleY + viewport.halfHeight, c.z / c.w});
            }
            const CPlainArray<CMeshFace>& faces = o->m_aFaces[L];
            for (int32_t f = 0; f < faces.GetSize(); ++f)
            {
                const CMeshFace& face = faces[f];
                // Only the first n vertices were projected, so a face that refers past them cannot
                // be tested.
                if (face.a >= n || face.b >= n || face.c >= n)
                    continue;
                const Vec3& a = projected[face.a];
                const Vec3& b = projected[face.b];
                const Vec3& c = projected[face.c];
                // One corner at or before depth 0 drops the whole triangle; it is not clipped.
                if (a.z <= 0.0f || b.z <= 0.0f || c.z <= 0.0f)
                    continue;
                // Trying both windings makes back faces count as well.
                if (InFrontTriangle(a, b, c, px, py) || InFrontTriangle(a, c, b, px, py))
                {
                    // The depth is the mean of the corners, not the depth at the mouse point: 0.2,
                    // 0.3 and 0.4 give 0.3. The first triangle hit ends the search, even if a
                    // later one is nearer.
                    outDepth = (a.z + b.z + c.z) / 3.0f;
                    result = 1;
                    break;
                }
            }
        }
        // Also needed after an early stop: it brings the stack back to the walk's starting depth,
        // so the Pop below removes the matrix pushed at the top.
        walk.Close();
    }
    WorldTransform.Pop();
    projected.clear();
    return result;
}
