#pragma once

#include <cstdint>

class CTexture;

// A texture laid over the terrain cells of a rectangle (columns x0..x1 - 1, rows y0..y1 - 1): with a texture the
// covered cells are queued as quads on a chain of the terrain's quad store under that texture and selector, without
// one they are drawn at once with the current texture. The mapping turns a corner (px, py) into texture
// coordinates around the origin (cx, cy), turned by the direction (0..255), over the extents e0..e3 (the width
// e2 - e0 and the height e3 - e1; a mapping of no width or height covers nothing).
struct TerrainMapping
{
    CTexture* texture = nullptr;
    uint32_t selector = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    float cx = 0.0f;
    float cy = 0.0f;
    int32_t direction = 0;
    float extents[4] = {};
};

// A decal in the terrain's own light: its corner colours, optionally tinted by the ground, with one alpha (0..255).
struct TerrainDecal
{
    TerrainMapping mapping;
    float alpha = 255.0f;
    int32_t fog = 0;
    int32_t tint = 0;
};

// A texture of one colour (r, g, b, a in 0..255); the masked form is opaque white, always fogged, and maps the
// texture its own way.
struct MappedTexture
{
    TerrainMapping mapping;
    float color[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    int32_t fog = 0;
};

// Each answers the chain head of the queued quads, or -1 when every cell was drawn at once or none was covered.
int32_t GraphDrawTerrainDecal(const TerrainDecal* decal);
int32_t GraphDrawMappedTexture(const MappedTexture* mapping);
int32_t GraphDrawMappedTextureMasked(const MappedTexture* mapping);
