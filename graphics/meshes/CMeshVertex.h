#pragma once

#include "core/CDynArray.h"
#include "graphics/device/Math3D.h"

#include <cstdint>

class CStream;

// One vertex of a level of detail (80 bytes in a .msh file). The links let the transforms handle each distinct
// position and normal once.
struct CMeshVertex
{
    static constexpr int32_t FileSize = 80;

    Vec3 position;
    Vec3 normal;
    Vec3 tangentS; // the direction in which u grows
    Vec3 tangentT; // opposite to the direction in which v grows
    Vec3 tangentSxT;
    float u = 0.0f;
    float v = 0.0f;
    float spare = 0.0f;
    int16_t sameNormal = -1;  // the first earlier vertex with the same normal, or -1
    int16_t positionHead = 0; // the first vertex with the same position
    int16_t nextHead = 0;     // on a position head: the next head, -1 on the last
    int16_t spareWord = 0;

    // Field by field, little-endian.
    void Read(CStream& stream);
    void Write(CStream& stream) const;
};

// The vertices of one level of detail and the number of them in use.
struct CMeshVertexArray : CDynArray<CMeshVertex>
{
    int32_t m_nUsed = 0;
};

// One triangle of a level of detail (8 bytes in a .msh file): three vertex indices and the flag word (bit 0 the
// normal drawing pass, bit 1 faces that look up, bit 15 two-sided).
struct CMeshFace
{
    static constexpr int32_t FileSize = 8;

    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    uint16_t flags = 0;

    void Read(CStream& stream);
    void Write(CStream& stream) const;

    friend bool operator==(const CMeshFace&, const CMeshFace&) = default;
};

// A texture coordinate pair of a patch model's source lists.
struct CMeshUV
{
    float u = 0.0f;
    float v = 0.0f;
};

// A curved face of a patch model, kept until its levels of detail are built: corner count (3 or 4), four corner
// position and UV indices, eight edge control points and their UV indices, eight spare slots, material and flags.
struct CMeshPatchFace
{
    int32_t values[35] = {};
};

// A plain triangle while a level of detail is built: position, texture-coordinate (-1: none) and normal indices of
// its corners, its material index and its face flags.
struct CMeshTextFace
{
    int32_t positions[3] = {};
    int32_t uvs[3] = {-1, -1, -1};
    int32_t normals[3] = {};
    int32_t material = 0;
    int32_t flags = 0;
};
