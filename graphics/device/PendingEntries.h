/*
 * Gathers the drawing entries as free functions, so that a caller can reach them through one
 * header. The particle entries work as a group over shared storage: the two add functions collect
 * primitives, the flush functions draw and free them, and GraphResetParticles discards them.
 * Texture, blend and pass select the batch, so primitives that agree in these and in shape are
 * drawn together.
 */
#pragma once

#include "graphics/device/GraphDriver.h"
#include "graphics/device/TerrainDecals.h"

// The drawing entries (their bodies lie with their subjects; those not built yet draw nothing and answer 0).
void GraphDrawPolygon2D(const float* points, const float* uvs, int32_t pointCount, int32_t triangleCount,
                        const uint16_t* indices, float z);
void GraphDrawLitRect(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t color,
                      float z);
void GraphDrawTerrainQuads(int32_t tileOrPass);
void GraphTranslateTerrain(int32_t a, int32_t b, int32_t c, int32_t d);
void GraphDrawRect(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t color,
                   float z);
int32_t GraphDrawCollectedTriangles();
void GraphReserveVertices(int32_t screenVertices, int32_t collectedVertices);
void GraphWriteScreenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* pixels);
void GraphGrabScreenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* pixels);
int32_t GraphDrawMesh(const MeshDrawDesc* mesh);
void GraphProjectVertices(int32_t ignored1, int32_t ignored2, int32_t ignored3, int32_t first, int32_t end);
int32_t GraphClearVertices(int32_t first, int32_t end);
int32_t GraphPickTriangle(const MeshFaceList* faceList);
void GraphTextureEnable(int32_t on);
void GraphSelectTexture(CTextureFrame* frame);
int32_t GraphCreateTexture(CTextureFrame* frame);
void GraphReleaseTexture(CTextureFrame* frame);
int32_t GraphUpdateTexture(CTextureFrame* frame, int32_t* rect);
void GraphDrawTriangle(const GraphTriangleVertex* corners);
void GraphDrawTriangleFog(const GraphTriangleVertex* corners, int32_t batch);
void GraphDrawTriangleFogPartial(const GraphTriangleVertex* corners, int32_t batch);
void GraphDrawTriangleFogAlpha(const GraphTriangleVertex* corners, float alpha);
void GraphDrawTriangleFogCulled(const GraphTriangleVertex* corners);
void GraphDrawTriangleRGBA(const GraphTriangleVertex* corners);
void GraphDrawTriangleRGBAFog(const GraphTriangleVertex* corners, int32_t batch);
void GraphDrawTrianglePerspective(const GraphTriangleVertex* corners, int32_t batch);
// Takes three corners of four floats each (x, y, z, w), three texture coordinate pairs, and one
// colour as red, green, blue and alpha from 0 to 255.
void GraphAddParticleTriangle(const float* positions, const float* color, const float* uvs, int32_t unused,
                              CTexture* texture, int32_t blend, int32_t pass);
// Takes four corners of four floats each. uvRect holds one u, v pair and then the opposite pair,
// from which the coordinates of all four corners are made.
void GraphAddParticleQuad(const float* positions, const float* colorA, const float* colorB, const float* uvRect,
                          int32_t unused, CTexture* texture, int32_t blend, int32_t pass);
// Does nothing for a key that has no batch; otherwise the record is free afterwards, whether or
// not drawing succeeded.
void GraphFlushParticleBatch(CTexture* texture, int32_t kind, int32_t blend, int32_t pass);
// Pass a nonzero restoreFog when later drawing relies on the fog setting, since drawing a batch
// turns fog off.
void GraphFlushParticles(int32_t drawQuadsFirst, int32_t restoreFog);
// Call GraphFlushParticles first if the waiting particles should still appear.
void GraphResetParticles();
void GraphDrawTriangleRGBAFogCulled(const GraphTriangleVertex* corners);
void GraphDrawTriangleSpecular(const GraphTriangleVertex* corners);
int32_t GraphTransformBones(const MeshBonesDesc* skin);
int32_t GraphTransformMeshAnimUV(const MeshTransformDesc* mesh);
int32_t GraphTransformMeshView(const MeshTransformDesc* mesh);
int32_t GraphTransformMeshTimed(const MeshTransformDesc* mesh);
// Ignores its arguments and changes no state.
void GraphSetMeshUV(const void* mesh, float a, float b, float c, float d);
