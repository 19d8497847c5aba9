/*
 * Checks the matrix functions against results worked out by hand, for the free functions that
 * return a matrix and for CMatrix4, which changes itself in place. Vectors are rows, so
 * translation sits in the fourth row and a product applies its left factor first. Computed values
 * are compared within 1e-6; a tolerance of 0 is used where values must be copied, left untouched
 * or come out exactly.
 */
#include "graphics/device/Math3D.h"

#include "graphics/resources/CMatrix4.h"

#include <gtest/gtest.h>

namespace
{

// Takes the expected values as a reference to a 4 x 4 array, so an array of another size does not
// compile. A failure names its element.
void ExpectMatrixNear(const Mat4& actual, const float (&expected)[4][4], float tolerance)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected[i][j], tolerance) << "element " << i << "," << j;
    }
}

Mat4 FromRows(const float (&rows)[4][4])
{
    Mat4 m;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = rows[i][j];
    }
    return m;
}

TEST(Math3D, LookAtAndPerspectiveMatchHandComputedMatrices)
{
    // Eye 5 cells from the origin, looking down at it from the -y side.
    const Mat4 view = MatrixLookAtLH({0.0f, -3.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // The view direction is (0, 3, -4) / 5 = (0, 0.6, -0.8), which fills the third column. The
    // eye's distance of 5 becomes the z translation in the last row.
    const float expectedView[4][4] = {
        {-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.8f, 0.6f, 0.0f}, {0.0f, 0.6f, -0.8f, 0.0f}, {0.0f, 0.0f, 5.0f, 1.0f}};
    ExpectMatrixNear(view, expectedView, 1e-6f);

    const Mat4 projection = MatrixPerspectiveFovLH(0.48307693f, 1.333f, 0.5f, 580.0f);
    // The y scale is 1 / tan(0.48307693 / 2) = 4.0593, and x is that divided by the aspect 1.333.
    // The depth terms are 580 / 579.5 = 1.00086 and -0.5 times that.
    const float expectedProjection[4][4] = {{3.0452360f, 0.0f, 0.0f, 0.0f},
                                            {0.0f, 4.0592996f, 0.0f, 0.0f},
                                            {0.0f, 0.0f, 1.0008628f, 1.0f},
                                            {0.0f, 0.0f, -0.50043141f, 0.0f}};
    ExpectMatrixNear(projection, expectedProjection, 1e-6f);

    // The near plane lands at depth 0, the far plane at depth 1.
    const Vec4 nearPoint = TransformPoint({0.0f, 0.0f, 0.5f}, projection);
    const Vec4 farPoint = TransformPoint({0.0f, 0.0f, 580.0f}, projection);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
}

TEST(Math3D, InverseUndoesTheMatrixAndRefusesSingularOnes)
{
    const Mat4 m = FromRows(
        {{2.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}, {4.0f, -2.0f, 7.0f, 1.0f}});
    Mat4 inverse;
    ASSERT_TRUE(MatrixInverse(m, inverse));
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(MatrixMultiply(m, inverse), identity, 1e-6f);
    ExpectMatrixNear(MatrixMultiply(inverse, m), identity, 1e-6f);

    // The second row is twice the first, so the determinant is 0. Invert must answer 0 and leave
    // the matrix exactly as it was.
    const float singularRows[4][4] = {{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {5, 5, 5, 1}};
    CMatrix4 singular(FromRows(singularRows));
    EXPECT_EQ(singular.Invert(), 0);
    ExpectMatrixNear(singular, singularRows, 0.0f);

    CMatrix4 invertible(m);
    EXPECT_EQ(invertible.Invert(), 1);
    // With no tolerance, the in-place form has to give the same floats as MatrixInverse.
    ExpectMatrixNear(invertible, inverse.m, 0.0f);
}

TEST(Math3D, MatrixOperationsInPlace)
{
    const float pi = 3.14159265f;
    // A quarter turn about z takes the x axis to y.
    CMatrix4 z(MatrixIdentity());
    z.RotateZ(pi / 2);
    const float expectedZ[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(z, expectedZ, 1e-6f);

    CMatrix4 x(MatrixIdentity());
    x.RotateX(pi / 2);
    const float expectedX[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(x, expectedX, 1e-6f);

    CMatrix4 y(MatrixIdentity());
    y.RotateY(pi / 2);
    const float expectedY[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(y, expectedY, 1e-6f);

    // Affine product: this becomes other x this, with a clean fourth column.
    CMatrix4 parent(FromRows({{0, 1, 0, 9}, {-1, 0, 0, 9}, {0, 0, 1, 9}, {10, 20, 30, 9}}));
    // Scales by 2 and moves by 1 along x. The parent's quarter turn takes that x step to y, so its
    // translation (10, 20, 30) becomes (10, 21, 30). The 9s in the parent's fourth column must not
    // reach the result.
    const Mat4 local = FromRows({{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 0, 0, 1}});
    parent.Multiply(local);
    const float expectedProduct[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {10, 21, 30, 1}};
    ExpectMatrixNear(parent, expectedProduct, 0.0f);

    CMatrix4 t(FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}));
    t.Transpose();
    const float expectedTranspose[4][4] = {{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}};
    ExpectMatrixNear(t, expectedTranspose, 0.0f);
}

} // namespace
