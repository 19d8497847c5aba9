#pragma once

#include "graphics/device/Math3D.h"

#include <cmath>

// The small vector steps of building mesh geometry, written out so that every build evaluates them in the same
// order.
namespace meshgeo
{

inline Vec3 Add(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3 Scale(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float Length(const Vec3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// The vector divided by its length. A vector without a usable length (zero, or not finite) gives (0, 0, 1): the
// normal of a triangle without area, or of a sum of normals that cancel.
inline Vec3 UnitOrUp(const Vec3& a)
{
    const float length = meshgeo::Length(a);
    if (length > 0.0f && std::isfinite(length))
    {
        const Vec3 unit{a.x / length, a.y / length, a.z / length};
        if (std::isfinite(unit.x) && std::isfinite(unit.y) && std::isfinite(unit.z))
            return unit;
    }
    return {0.0f, 0.0f, 1.0f};
}

// The unit normal (p2 - p1) x (p1 - p0) of a triangle, the orientation every face test of the meshes uses.
inline Vec3 FaceNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    return meshgeo::UnitOrUp(meshgeo::Cross(meshgeo::Sub(p2, p1), meshgeo::Sub(p1, p0)));
}

} // namespace meshgeo
