#pragma once

#include "core/MathTables.h"
#include "graphics/device/Math3D.h"

#include <cstdint>

// Byte angles: 256 steps per turn; 0 points along -y, 64 along +x, 128 along +y, 192 along -x (the direction byte of
// game objects). Sines and cosines come from the core's 256-step tables.

// The rotation R(a, b, c) from a direction a, a pitch b and a roll c, each taken modulo 256: row 0 is the local
// x axis, which points in direction a when b and c are 0. R(64, 0, 0) is the identity.
void RotationFromAngles(int32_t a, int32_t b, int32_t c, float (&rows)[3][3]);

// A vector (X, Y, Z) given in the frame rotated by R, in the outer frame: X x row 1 - Y x row 0 + Z x row 2.
Vec3 TurnVector(const float (&rows)[3][3], const Vec3& v);

// The horizontal length estimate of (x, y): the larger of |x| and |y| plus half the smaller.
int32_t HorizontalLength(int32_t x, int32_t y);
// The byte angle (0..255) by which a vertical component z rises above a horizontal length.
int32_t ElevationAngle(int32_t z, int32_t length);
