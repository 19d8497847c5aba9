#include "graphics/device/PendingEntries.h"

void GraphDrawTerrainDecal(const TerrainDecal* /*decal*/) {}

void GraphDrawMappedTexture(const MappedTexture* /*mapping*/) {}

void GraphDrawMappedTextureMasked(const MappedTexture* /*mapping*/) {}

void GraphDrawTerrainQuads(int32_t /*tileOrPass*/) {}

int32_t GraphTranslateTerrain(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/)
{
    return 0;
}


void GraphSetMeshUV(const void* /*mesh*/, float /*a*/, float /*b*/, float /*c*/, float /*d*/) {}
