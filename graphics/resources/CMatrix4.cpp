/*
 * Turns, combines, transposes and inverts a matrix in place. A turn mixes two rows, which is a
 * product with the rotation on the left. With row vectors it therefore acts before what the matrix
 * already held.
 */
#include "graphics/resources/CMatrix4.h"

#include <cmath>
#include <utility>

namespace
{

// rows a and b become (ca a + cb b) and (da a + db b), over all four columns.
void MixRows(float (&m)[4][4], int a, int b, float ca, float cb, float da, float db)
{
    for (int j = 0; j < 4; ++j)
    {
        // Both values are read before either row is written, since each new value needs both old
        // ones.
        const float va = m[a][j];
        const float vb = m[b][j];
        m[a][j] = ca * va + cb * vb;
        m[b][j] = da * va + db * vb;
    }
}

} // namespace

void CMatrix4::RotateX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    MixRows(m, 1, 2, c, s, -s, c);
}

void CMatrix4::RotateY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    MixRows(m, 0, 2, c, -s, s, c);
}

void CMatrix4::RotateZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    MixRows(m, 0, 1, c, s, -s, c);
}

void CMatrix4::Multiply(const Mat4& other)
{
    // Built apart, because the sums still need the old rows and other may be this same matrix.
    Mat4 r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = other.m[i][0] * m[0][j] + other.m[i][1] * m[1][j] + other.m[i][2] * m[2][j];
    }
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = other.m[3][0] * m[0][j] + other.m[3][1] * m[1][j] + other.m[3][2] * m[2][j] + m[3][j];
    r.m[3][3] = 1.0f;
    static_cast<Mat4&>(*this) = r;
}

void CMatrix4::Transpose()
{
    // Starting past the diagonal swaps each pair once; a second swap would undo it.
    for (int i = 0; i < 4; ++i)
    {
        for (int j = i + 1; j < 4; ++j)
            std::swap(m[i][j], m[j][i]);
    }
}

int CMatrix4::Invert()
{
    return MatrixInverse(*this, *this) ? 1 : 0;
}
