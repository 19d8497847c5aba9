/*
 * Builds the table of function addresses through which drawing calls are made, and reads single
 * entries back by number. FillGraphDriver has to run before anything is called through the table,
 * because until then its pointers are null. It writes the one global table directly, so code
 * holding a reference to the table sees the new entries at once. Reading back treats the table as
 * a plain array of equally sized pointers.
 */
#include "graphics/device/GraphDriver.h"

#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/StateEntries.h"

#include <cstring>

// Zero-initialised before any code runs, so an entry that nobody has stored compares equal to
// nullptr.
GraphDriverTable GraphDriver = {};

void FillGraphDriver()
{
    // The assignments go by name, so their order here is free; the order of the fields in the
    // struct decides an entry's number. Entries not named below keep the value they had, and
    // calling this again stores the same addresses.
    GraphDriverTable& t = GraphDriver;
    t.GraphDrawTerrainDecal = &GraphDrawTerrainDecal;
    t.GraphDrawMappedTexture = &GraphDrawMappedTexture;
    t.GraphDrawMappedTextureMasked = &GraphDrawMappedTextureMasked;
    t.GraphSetDepthRange = &GraphSetDepthRange;
    t.GraphDrawPolygon2D = &GraphDrawPolygon2D;
    t.GraphDrawLitRect = &GraphDrawLitRect;
    t.GraphDrawTerrainQuads = &GraphDrawTerrainQuads;
    t.GraphTranslateTerrain = &GraphTranslateTerrain;
    t.GraphDrawRect = &GraphDrawRect;
    t.GraphHasVertexFog = &GraphHasVertexFog;
    t.GraphSetBorderColor = &GraphSetBorderColor;
    t.GraphDrawCollectedTriangles = &GraphDrawCollectedTriangles;
    t.GraphReserveVertices = &GraphReserveVertices;
    t.GraphWriteScreenRect = &GraphWriteScreenRect;
    t.GraphGrabScreenRect = &GraphGrabScreenRect;
    t.GraphBlendAdd = &GraphBlendAdd;
    t.GraphBlendOff = &GraphBlendOff;
    t.GraphBlendAlpha = &GraphBlendAlpha;
    t.GraphBlendAddTexAlpha = &GraphBlendAddTexAlpha;
    t.GraphZWrite = &GraphZWrite;
    t.GraphZTest = &GraphZTest;
    t.GraphTextureWrap = &GraphTextureWrap;
    t.GraphFog = &GraphFog;
    t.GraphBeginFrame = &GraphBeginFrame;
    t.GraphEndFrame = &GraphEndFrame;
    t.GraphDrawMesh = &GraphDrawMesh;
    t.GraphProjectVertices = &GraphProjectVertices;
    t.GraphClearVertices = &GraphClearVertices;
    t.GraphPickTriangle = &GraphPickTriangle;
    t.GraphTextureEnable = &GraphTextureEnable;
    t.GraphSelectTexture = &GraphSelectTexture;
    t.GraphCreateTexture = &GraphCreateTexture;
    t.GraphReleaseTexture = &GraphReleaseTexture;
    t.GraphUpdateTexture = &GraphUpdateTexture;
    t.GraphBilinear = &GraphBilinear;
    t.GraphSetFilter = &GraphSetFilter;
    t.GraphSpecular = &GraphSpecular;
    t.GraphDither = &GraphDither;
    t.GraphSetFogColor = &GraphSetFogColor;
    t.GraphDrawTriangle = &GraphDrawTriangle;
    t.GraphDrawTriangleFog = &GraphDrawTriangleFog;
    t.GraphDrawTriangleFogPartial = &GraphDrawTriangleFogPartial;
    t.GraphDrawTriangleFogAlpha = &GraphDrawTriangleFogAlpha;
    t.GraphDrawTriangleFogCulled = &GraphDrawTriangleFogCulled;
    t.GraphDrawTriangleRGBA = &GraphDrawTriangleRGBA;
    t.GraphDrawTriangleRGBAFog = &GraphDrawTriangleRGBAFog;
    t.GraphDrawTrianglePerspective = &GraphDrawTrianglePerspective;
    t.GraphAddParticleTriangle = &GraphAddParticleTriangle;
    t.GraphAddParticleQuad = &GraphAddParticleQuad;
    t.GraphFlushParticleBatch = &GraphFlushParticleBatch;
    t.GraphFlushParticles = &GraphFlushParticles;
    t.GraphResetParticles = &GraphResetParticles;
    t.GraphDrawTriangleRGBAFogCulled = &GraphDrawTriangleRGBAFogCulled;
    t.GraphDrawTriangleSpecular = &GraphDrawTriangleSpecular;
    t.GraphTransformBones = &GraphTransformBones;
    t.GraphTransformMeshAnimUV = &GraphTransformMeshAnimUV;
    t.GraphTransformMeshView = &GraphTransformMeshView;
    t.GraphTransformMeshTimed = &GraphTransformMeshTimed;
    t.GraphSetMeshUV = &GraphSetMeshUV;
}

const void* GetGraphDriverEntry(int32_t index)
{
    // The check comes first because the multiplication below converts the index to an unsigned
    // size, where -1 would become a huge offset. Valid numbers are 0 to 64.
    if (index < 0 || index >= GraphDriverEntryCount)
        return nullptr;
    const void* entry = nullptr;
    // The bytes are copied because the entries have different function types and none is a data
    // pointer. With 8-byte pointers, index 4 reads bytes 32 to 39, which hold GraphSetDepthRange.
    // An empty entry comes back as null.
    std::memcpy(&entry, reinterpret_cast<const char*>(&GraphDriver) + index * sizeof(void (*)()), sizeof(entry));
    return entry;
}
