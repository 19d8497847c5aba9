#pragma once

#include "graphics/device/Math3D.h"

// A 4 x 4 matrix in rows of four (row vectors, the translation in row 3) with the operations that textures,
// effects and particles apply in place.
class CMatrix4 : public Mat4
{
public:
    CMatrix4() = default;
    explicit CMatrix4(const Mat4& matrix) : Mat4(matrix) {}

    // Turns about the x, y or z axis by an angle in radians.
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    // this = other x this as affine matrices (this applied after other); the fourth column becomes 0, 0, 0, 1.
    void Multiply(const Mat4& other);
    void Transpose();
    // 0, with the matrix unchanged, when it has no inverse.
    int Invert();
};
