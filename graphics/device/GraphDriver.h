/*
 * Defines the table of function pointers that separates drawing code from the functions that carry
 * it out, together with the corner record which the triangle entries share. A caller goes through
 * the global table, so each call is one indirect jump to whatever address was stored last. The
 * position of a field is part of the contract, since GetGraphDriverEntry finds entries by number
 * and not by name. A change to the fields therefore has to keep the order, the numbers beside them
 * and the entry count in step.
 */
#pragma once

#include <cstdint>

// Declarations are enough here because the table only passes pointers to these types. A source
// file that looks inside one needs its full definition.
class CTexture;
class CTextureFrame;
struct TerrainDecal;
struct MappedTexture;
struct MeshBonesDesc;
struct MeshDrawDesc;
struct MeshFaceList;
struct MeshTransformDesc;

// One corner of a screen triangle as the triangle entries take it: position (x, y in pixels, z 0..1, w), colours
// r, g, b, a in 0..255, the specular colour, texture coordinates and the fog value (255 = no fog).
struct GraphTriangleVertex
{
    // The defaults describe an opaque white corner without specular colour or fog, so a caller can
    // set just the position and the values that differ.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Starts at 1 and not 0, so that a division by w leaves an untouched corner where it is.
    float w = 1.0f;
    float r = 255.0f;
    float g = 255.0f;
    float b = 255.0f;
    float a = 255.0f;
    float specularR = 0.0f;
    float specularG = 0.0f;
    float specularB = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    // Here the full value means no effect, the reverse of the specular colour: a corner cleared to
    // zero bytes would not be unfogged, while a default-constructed one is.
    float fog = 255.0f;
};

// The table of drawing operations through which the engine draws. Device creation fills it; callers call an entry
// without testing it (except the cursor entry 3, which the frame renderer tests). The entries are in the table's
// fixed order; entries 36 to 38 stay empty.
struct GraphDriverTable
{
    // The number at the end of each declaration is its zero-based place, and its byte offset is
    // that number times the pointer size. A field inserted here would move every later one.
    // Swapping two fields keeps the size the same, so the assertion below would not notice it.
    int32_t (*GraphDrawTerrainDecal)(const TerrainDecal* decal);                                  // 0
    int32_t (*GraphDrawMappedTexture)(const MappedTexture* mapping);                              // 1
    int32_t (*GraphDrawMappedTextureMasked)(const MappedTexture* mapping);                        // 2
    void (*GraphSetCursorPos)(float x, float y);                                                  // 3
    void (*GraphSetDepthRange)(float nearZ, float farZ);                                          // 4
    void (*GraphDrawPolygon2D)(const float* points, const float* uvs, int32_t pointCount, int32_t triangleCount,
                               const uint16_t* indices, float z);                                 // 5
    // Both x values come first, then both y values, and the texture coordinates follow the same
    // pattern. The screen rectangle entries 15 and 16 take x0, y0, x1, y1 instead. The compiler
    // accepts either order, so check it when moving a call from one to the other.
    void (*GraphDrawLitRect)(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1,
                             uint32_t color, float z);                                            // 6
    void (*GraphDrawTerrainQuads)(int32_t tileOrPass);                                            // 7
    void (*GraphTranslateTerrain)(int32_t a, int32_t b, int32_t c, int32_t d);                    // 8
    void (*GraphDrawRect)(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1,
                          uint32_t color, float z);                                               // 9
    int32_t (*GraphHasVertexFog)();                                                               // 10
    void (*GraphSetBorderColor)(uint32_t color);                                                  // 11
    int32_t (*GraphDrawCollectedTriangles)();                                                     // 12
    // FillGraphDriver does not store this one, so a caller has to be sure that an address is
    // present before calling it.
    int32_t (*GraphSetGamma)(float red, float green, float blue);                                 // 13
    void (*GraphReserveVertices)(int32_t screenVertices, int32_t collectedVertices);              // 14
    // The const shows the direction: this entry reads from the caller's pixels, while entry 16
    // receives a pointer it may write through.
    void (*GraphWriteScreenRect)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* pixels); // 15
    void (*GraphGrabScreenRect)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* pixels); // 16
    void (*GraphBlendAdd)();                                                                      // 17
    void (*GraphBlendOff)();                                                                      // 18
    void (*GraphBlendAlpha)();                                                                    // 19
    void (*GraphBlendAddTexAlpha)();                                                              // 20
    void (*GraphZWrite)(int32_t on);                                                              // 21
    void (*GraphZTest)(int32_t on);                                                               // 22
    void (*GraphTextureWrap)(int32_t on);                                                         // 23
    void (*GraphFog)(int32_t on);                                                                 // 24
    int32_t (*GraphBeginFrame)(float r, float g, float b, float a, int32_t clear);                // 25
    int32_t (*GraphEndFrame)(int32_t present);                                                    // 26
    // Takes faces but no vertices. GraphDrawMesh reads those from the shared screen arrays, so the
    // mesh has to be transformed first, and no other mesh may be transformed in between. Its
    // result is 0 whether or not anything was drawn.
    int32_t (*GraphDrawMesh)(const MeshDrawDesc* mesh);                                           // 27
    void (*GraphProjectVertices)(int32_t ignored1, int32_t ignored2, int32_t ignored3, int32_t first,
                                 int32_t end);                                                    // 28
    int32_t (*GraphClearVertices)(int32_t first, int32_t end);                                    // 29
    // Works on the same shared vertices as GraphDrawMesh and needs the same preparation. It
    // returns 1 when a face lies under the cursor and 0 otherwise.
    int32_t (*GraphPickTriangle)(const MeshFaceList* faceList);                                    // 30
    void (*GraphTextureEnable)(int32_t on);                                                       // 31
    void (*GraphSelectTexture)(CTextureFrame* frame);                                             // 32
    int32_t (*GraphCreateTexture)(CTextureFrame* frame);                                          // 33
    void (*GraphReleaseTexture)(CTextureFrame* frame);                                            // 34
    int32_t (*GraphUpdateTexture)(CTextureFrame* frame, int32_t* rect);                          // 35
    // These three hold places 36 to 38 so that GraphBilinear stays at 39. Removing them would
    // shift the 26 entries that follow.
    void (*Unused36)();                                                                           // 36
    void (*Unused37)();                                                                           // 37
    void (*Unused38)();                                                                           // 38
    void (*GraphBilinear)(int32_t on);                                                            // 39
    void (*GraphSetFilter)(int32_t minFilter, int32_t magFilter);                                 // 40
    void (*GraphSpecular)(int32_t on);                                                            // 41
    void (*GraphDither)(int32_t on);                                                              // 42
    void (*GraphSetFogColor)(const float* rgb);                                                   // 43
    void (*GraphDrawTriangle)(const GraphTriangleVertex* corners);                                // 44
    void (*GraphDrawTriangleFog)(const GraphTriangleVertex* corners, int32_t batch);              // 45
    void (*GraphDrawTriangleFogPartial)(const GraphTriangleVertex* corners, int32_t batch);       // 46
    void (*GraphDrawTriangleFogAlpha)(const GraphTriangleVertex* corners, float alpha);           // 47
    void (*GraphDrawTriangleFogCulled)(const GraphTriangleVertex* corners);                       // 48
    void (*GraphDrawTriangleRGBA)(const GraphTriangleVertex* corners);                            // 49
    void (*GraphDrawTriangleRGBAFog)(const GraphTriangleVertex* corners, int32_t batch);          // 50
    void (*GraphDrawTrianglePerspective)(const GraphTriangleVertex* corners, int32_t batch);      // 51
    // Positions are x, y, z, w (three or four of them), colours r, g, b, a in 0..255.
    void (*GraphAddParticleTriangle)(const float* positions, const float* color, const float* uvs, int32_t unused,
                                     CTexture* texture, int32_t blend, int32_t pass);             // 52
    void (*GraphAddParticleQuad)(const float* positions, const float* colorA, const float* colorB,
                                 const float* uvRect, int32_t unused, CTexture* texture, int32_t blend,
                                 int32_t pass);                                                   // 53
    void (*GraphFlushParticleBatch)(CTexture* texture, int32_t kind, int32_t blend, int32_t pass); // 54
    void (*GraphFlushParticles)(int32_t drawQuadsFirst, int32_t restoreFog);                      // 55
    void (*GraphResetParticles)();                                                                // 56
    void (*GraphDrawTriangleRGBAFogCulled)(const GraphTriangleVertex* corners);                   // 57
    void (*GraphDrawTriangleSpecular)(const GraphTriangleVertex* corners);                        // 58
    int32_t (*GraphTransformMesh)(const MeshTransformDesc* mesh);                                 // 59
    int32_t (*GraphTransformBones)(const MeshBonesDesc* skin);                                     // 60
    int32_t (*GraphTransformMeshAnimUV)(const MeshTransformDesc* mesh);                           // 61
    int32_t (*GraphTransformMeshView)(const MeshTransformDesc* mesh);                             // 62
    int32_t (*GraphTransformMeshTimed)(const MeshTransformDesc* mesh);                            // 63
    void (*GraphSetMeshUV)(const void* mesh, float a, float b, float c, float d);                 // 64
};

// One more than the last entry number, and the upper bound in GetGraphDriverEntry.
inline constexpr int32_t GraphDriverEntryCount = 65;
// Stops the build when a field is added or removed without changing the count. It also confirms
// that there is no padding and that the pointers share one size, which the offset arithmetic of
// GetGraphDriverEntry relies on. With 8-byte pointers the table takes 520 bytes.
static_assert(sizeof(GraphDriverTable) == GraphDriverEntryCount * sizeof(void (*)()));

// The engine's one table.
extern GraphDriverTable GraphDriver;

// Stores every entry that device creation fills (all but 3, 13, 36 to 38 and 59).
void FillGraphDriver();
// The entry's address as a plain word, in table order (tests and the console's table listing).
const void* GetGraphDriverEntry(int32_t index);
