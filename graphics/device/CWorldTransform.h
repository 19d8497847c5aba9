#pragma once

#include "graphics/device/Math3D.h"
#include "graphics/resources/CMatrix4.h"

#include <cstdint>

// How the current view maps projected coordinates (-1 .. 1) to screen pixels.
struct ViewportTransform
{
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float scaleX = 0.0f; // the half width again
    float scaleY = 0.0f; // minus the half height
};

// A point projected to the screen: pixels and depth.
struct ScreenPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
};

// The placement through which meshes, effects and particles are drawn: the world matrix of what is drawn (object
// coordinates in cells to the world), the view-projection matrix of the current view, their product, and a stack
// for nested placements. Main thread only, inside the frame.
class CWorldTransform
{
public:
    static constexpr int32_t StackSize = 25;

    CWorldTransform();

    const CMatrix4& GetWorld() const { return m_world; }
    const Mat4& GetViewProjection() const { return m_viewProjection; }
    // The product world x view-projection, recomputed first when the dirty flag is set.
    const Mat4& GetWorldViewProjection();

    // Rows 0 to 2 become R(a, b, c); the angle bytes are kept, element (3, 3) becomes 1, the translation stays.
    void SetRotation(int32_t a, int32_t b, int32_t c);
    // Row 3 becomes (x, y, z) in cells.
    void SetTranslation(float x, float y, float z);
    void SetWorld(const Mat4& world);
    void SetViewProjection(const Mat4& viewProjection);
    // world = local x the matrix on top of the stack (affine); without a pushed matrix, local x world.
    void ComposeWithParent(const Mat4& local);

    // Saves both matrices. A push beyond the stack's entries is refused with a trace line, and the pop that matches
    // it is ignored, so that wrong nesting never writes outside the stack.
    void Push();
    // Restores both matrices from the last push and sets the dirty flag.
    void Pop();
    int32_t GetDepth() const { return m_depth; }

    // (X, Y, Z, W) of a point through the world-view-projection matrix.
    Vec4 Transform(const Vec3& p);
    // The point on the screen through the viewport transform.
    ScreenPoint Project(const Vec3& p, const ViewportTransform& viewport);

    // The angle bytes of the last SetRotation.
    uint8_t angles[3] = {};
    // Set by every change of a matrix; whoever keeps a product of its own recomputes it when set and clears it.
    bool dirty = true;

private:
    struct StackEntry
    {
        Mat4 world;
        Mat4 viewProjection;
    };

    CMatrix4 m_world;
    Mat4 m_viewProjection;
    Mat4 m_worldViewProjection;
    StackEntry m_stack[StackSize];
    int32_t m_depth = 0;
    int32_t m_refusedPushes = 0;
};

// The one placement of the frame.
extern CWorldTransform WorldTransform;
