/*
 * Holds the matrices that place drawn things in the world and carry them to the screen. The
 * setters change the world or view-projection matrix and set a dirty flag; the product is computed
 * only when Transform, Project or a caller asks for it. Push and Pop save and restore both
 * matrices around nested placements and must be paired.
 */
#include "graphics/device/CWorldTransform.h"

#include "core/TraceLog.h"
#include "graphics/device/ByteAngles.h"

CWorldTransform WorldTransform;

CWorldTransform::CWorldTransform()
    : m_world(MatrixIdentity()), m_viewProjection(MatrixIdentity()), m_worldViewProjection(MatrixIdentity())
{
}

const Mat4& CWorldTransform::GetWorldViewProjection()
{
    if (dirty)
    {
        // World comes first because points are row vectors here, with the translation in row 3.
        m_worldViewProjection = MatrixMultiply(m_world, m_viewProjection);
        dirty = false;
    }
    return m_worldViewProjection;
}

void CWorldTransform::SetRotation(int32_t a, int32_t b, int32_t c)
{
    float rows[3][3];
    RotationFromAngles(a, b, c, rows);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            m_world.m[i][j] = rows[i][j];
        m_world.m[i][3] = 0.0f;
    }
    m_world.m[3][3] = 1.0f;
    // The cast keeps the low byte: 256 is stored as 0 and -1 as 255.
    angles[0] = static_cast<uint8_t>(a);
    angles[1] = static_cast<uint8_t>(b);
    angles[2] = static_cast<uint8_t>(c);
    dirty = true;
}

void CWorldTransform::SetTranslation(float x, float y, float z)
{
    m_world.m[3][0] = x;
    m_world.m[3][1] = y;
    m_world.m[3][2] = z;
    dirty = true;
}

void CWorldTransform::SetWorld(const Mat4& world)
{
    static_cast<Mat4&>(m_world) = world;
    dirty = true;
}

void CWorldTransform::SetViewProjection(const Mat4& viewProjection)
{
    m_viewProjection = viewProjection;
    dirty = true;
}

void CWorldTransform::ComposeWithParent(const Mat4& local)
{
    // The parent is the matrix saved by the last Push, not the current world, so several children
    // can be placed in turn under one Push.
    CMatrix4 parent(m_depth > 0 ? m_stack[m_depth - 1].world : static_cast<const Mat4&>(m_world));
    parent.Multiply(local);
    m_world = parent;
    dirty = true;
}

void CWorldTransform::Push()
{
    if (m_depth >= StackSize)
    {
        if (m_refusedPushes++ == 0)
            TraceLog("World transform: placements nested deeper than %d are not kept\n", StackSize);
        return;
    }
    m_stack[m_depth].world = m_world;
    m_stack[m_depth].viewProjection = m_viewProjection;
    ++m_depth;
}

void CWorldTransform::Pop()
{
    // Refused pushes are the innermost ones, so their pops come first: after 27 pushes two pops
    // only count down, and the third restores entry 24.
    if (m_refusedPushes > 0)
    {
        --m_refusedPushes;
        return;
    }
    if (m_depth == 0)
        return;
    --m_depth;
    static_cast<Mat4&>(m_world) = m_stack[m_depth].world;
    m_viewProjection = m_stack[m_depth].viewProjection;
    dirty = true;
}

Vec4 CWorldTransform::Transform(const Vec3& p)
{
    return TransformPoint(p, GetWorldViewProjection());
}

ScreenPoint CWorldTransform::Project(const Vec3& p, const ViewportTransform& viewport)
{
    const Vec4 t = Transform(p);
    ScreenPoint s;
    // Dividing by w, which must not be zero, gives -1 to 1 inside the view. Screen y grows
    // downwards, hence the minus: with centre and half height 300, a y of 1 lands on row 0.
    s.x = viewport.centreX + viewport.halfWidth * t.x / t.w;
    s.y = viewport.centreY - viewport.halfHeight * t.y / t.w;
    s.depth = t.z / t.w;
    return s;
}
