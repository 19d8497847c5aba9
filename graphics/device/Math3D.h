#pragma once

// Vectors and 4 x 4 matrices of the drawing code, in single precision. Matrices use the row-vector convention of a
// left-handed space: a point p maps to p x M, rows 0 to 2 are the transformed axes and row 3 the translation.

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vec4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct Mat4
{
    float m[4][4] = {};
};

Mat4 MatrixIdentity();
// a x b: a is applied first.
Mat4 MatrixMultiply(const Mat4& a, const Mat4& b);
// (p.x, p.y, p.z, 1) x m, with its w kept.
Vec4 TransformPoint(const Vec3& p, const Mat4& m);
// The inverse of m; false, with out untouched, when m has none.
bool MatrixInverse(const Mat4& m, Mat4& out);
// The view matrix of an eye looking at a point, with up pointing upwards on the screen.
Mat4 MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// The projection with a vertical field of view (radians), aspect = width / height, depth 0 at near and 1 at far.
Mat4 MatrixPerspectiveFovLH(float fieldOfView, float aspect, float nearDistance, float farDistance);

Vec3 Subtract(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Dot(const Vec3& a, const Vec3& b);
float Length(const Vec3& v);
// v scaled to length 1; the zero vector stays zero.
Vec3 Normalize(const Vec3& v);
