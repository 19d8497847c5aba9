/*
 * Computes the vector and matrix operations behind camera and projection set-up. The functions
 * keep no state and depend only on their arguments. The view matrix is built from the vector
 * helpers at the end, and a full transform is made by multiplying world, view and projection in
 * that order. A transformed point keeps its w, so the caller does the division.
 */
#include "graphics/device/Math3D.h"

#include <cmath>

Mat4 MatrixIdentity()
{
    // A new Mat4 is all zeros, so only the diagonal has to be written.
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

Mat4 MatrixMultiply(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int i = 0; i < 4; ++i)
    {
        // Element i, j is row i of a times column j of b. The sum goes into a separate matrix, so
        // a caller may assign the result back to a or b.
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
    return r;
}

Vec4 TransformPoint(const Vec3& p, const Mat4& m)
{
    Vec4 r;
    // The point's implied fourth component is 1, which is why row 3 is added without a factor.
    r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    r.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    return r;
}

bool MatrixInverse(const Mat4& matrix, Mat4& out)
{
    // Cofactors from the 2 x 2 minors of the upper and the lower two rows.
    const float(&m)[4][4] = matrix.m;
    const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];

    // Each minor of the upper rows is paired with the one of the lower rows that uses the other
    // two columns: s0 covers columns 0 and 1, c5 columns 2 and 3.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The finite test is needed as well, because NaN does not compare equal to zero. A tiny
    // determinant still passes and gives very large elements.
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const float inv = 1.0f / det;

    // Filled completely before out is written, so out may be the same object as the input matrix.
    Mat4 r;
    r.m[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * inv;
    r.m[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * inv;
    r.m[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * inv;
    r.m[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * inv;
    r.m[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * inv;
    r.m[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * inv;
    r.m[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * inv;
    r.m[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * inv;
    r.m[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * inv;
    r.m[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * inv;
    r.m[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * inv;
    r.m[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * inv;
    r.m[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * inv;
    r.m[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * inv;
    r.m[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * inv;
    r.m[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * inv;
    out = r;
    return true;
}

Mat4 MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up)
{
    // The eye must differ from the target, and up must not be parallel to the view direction.
    // Otherwise a cross product or difference is zero, Normalize leaves it zero, and the matrix
    // flattens space.
    const Vec3 zAxis = Normalize(Subtract(at, eye));
    const Vec3 xAxis = Normalize(Cross(up, zAxis));
    // Needs no scaling, because the product of two perpendicular unit vectors already has length
    // 1.
    const Vec3 yAxis = Cross(zAxis, xAxis);
    Mat4 r;
    r.m[0][0] = xAxis.x;
    r.m[1][0] = xAxis.y;
    r.m[2][0] = xAxis.z;
    r.m[0][1] = yAxis.x;
    r.m[1][1] = yAxis.y;
    r.m[2][1] = yAxis.z;
    r.m[0][2] = zAxis.x;
    r.m[1][2] = zAxis.y;
    r.m[2][2] = zAxis.z;
    // Moves the eye to the origin. With the eye at (0, 0, -5) looking at the origin, the z term is
    // 5, so the origin lands 5 units in front.
    r.m[3][0] = -Dot(xAxis, eye);
    r.m[3][1] = -Dot(yAxis, eye);
    r.m[3][2] = -Dot(zAxis, eye);
    r.m[3][3] = 1.0f;
    return r;
}

Mat4 MatrixPerspectiveFovLH(float fieldOfView, float aspect, float nearDistance, float farDistance)
{
    const float yScale = 1.0f / std::tan(fieldOfView / 2.0f);
    const float xScale = yScale / aspect;
    // The two distances must differ. Near 1 and far 101 give 1.01 here and -1.01 in row 3: z = 1
    // yields 0, and z = 101 yields 101, which is 1 after division by w.
    const float depth = farDistance / (farDistance - nearDistance);
    Mat4 r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    r.m[2][2] = depth;
    // Copies the view-space z into w, so the later division makes distant things smaller.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -nearDistance * depth;
    return r;
}

Vec3 Subtract(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}

Vec3 Normalize(const Vec3& v)
{
    const float length = Length(v);
    if (length == 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}
