#pragma once

#include <cstdint>

class CTexture;

// A corner of a turned picture: its screen point and texture coordinates.
struct RotatedCorner
{
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// The four corners (top left, top right, bottom right, bottom left of the picture) of the rectangle x0..x1, y0..y1
// turned about its centre by an angle of 256 steps a turn (64 a quarter turn clockwise on the screen).
void RotatedPictureCorners(float x0, float y0, float x1, float y1, int32_t angle, RotatedCorner (&corners)[4]);

// Draws frame 0 of a texture turned by an angle (0..255; other values wrap) in the screen rectangle x0..x1, y0..y1,
// as two screen triangles in front of the views (the compass), over the 2-D drawing queued before. Nothing without a
// texture. On a screen whose vertical scale is positive (y upwards) the turn is mirrored.
void DrawRotatedPicture(float x0, float y0, float x1, float y1, int32_t angle, CTexture* texture);
