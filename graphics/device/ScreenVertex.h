#pragma once

#include "core/CDynArray.h"

#include <cstdint>
#include <vector>

class CTexture;

// A transformed vertex (32 bytes): x, y in pixels (y downward), z 0..1, reciprocal w, the diffuse colour
// 0xAARRGGBB, the specular colour whose alpha byte is the fog factor (255 no fog), and texture coordinates.
struct ScreenVertex
{
    float x;
    float y;
    float z;
    float rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u;
    float v;
};
static_assert(sizeof(ScreenVertex) == 32);

// Four floats 0..255.
struct ColorRGBA
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // r, g, b from a vector and a = the colour unit (255).
    static ColorRGBA FromRGB(const float* rgb);
};

// What the mesh transforms keep per screen vertex (40 bytes): the off-screen flag, then the light-map colour,
// brightness, fog, diffuse factor and the projected position.
struct ClipRecord
{
    int32_t offScreen;
    float values[9];
};
static_assert(sizeof(ClipRecord) == 40);

// A deferred transparent triangle: its texture (one reference) and selector; its vertices are 3k .. 3k + 2 of the
// collected vertex array.
struct CollectedEntry
{
    CTexture* texture = nullptr;
    uint32_t selector = 0;
};

// The projection that GraphProjectVertices applies: rows X, Y, Z of coefficients for (x, y, z, 1), the perspective
// factor and the centre of the view.
struct ProjectionCoefficients
{
    float x[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float y[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    float z[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float perspective = 1.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
};

// The arrays of screen-space drawing: the current mesh's screen vertices and clip records, the frame's collected
// triangles, and the index staging array.
struct ScreenArrays
{
    CDynArray<ScreenVertex> vertices;
    CDynArray<ClipRecord> clip;
    std::vector<CollectedEntry> collected;
    int32_t collectedCount = 0;
    CDynArray<ScreenVertex> collectedVertices;
    CDynArray<uint16_t> staging;
    ProjectionCoefficients projection;
};

ScreenArrays& Screen();

// The screen lights of lit rectangles: positions in screen-relative units, radii, and the 3 x 4 colour matrix in the
// order light 1 (r, g, b), light 2 (r, g, b), offset (r, g, b), light 3 (r, g, b).
struct ScreenLights
{
    float x[3] = {};
    float y[3] = {};
    float radius[3] = {};
    float matrix[12] = {};
};

ScreenLights& GetScreenLights();
