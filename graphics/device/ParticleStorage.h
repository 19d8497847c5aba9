#pragma once

#include "core/CDynArray.h"
#include "platform/GfxDevice.h"

#include <cstdint>

class CTexture;

// A particle vertex as the particle vertex buffer holds it (28 bytes): position with reciprocal w, the diffuse
// colour word 0xAARRGGBB and one pair of texture coordinates.
struct ParticleVertex
{
    float x;
    float y;
    float z;
    float rhw;
    uint32_t diffuse;
    float u;
    float v;
};
static_assert(sizeof(ParticleVertex) == platform::GfxParticleVertexSize);

// One particle batch: vertices of one texture, kind, blend and pass waiting to be drawn. Kind 0 marks a free record.
struct ParticleBatch
{
    ParticleBatch() = default;
    ~ParticleBatch();
    ParticleBatch(const ParticleBatch&) = delete;
    ParticleBatch& operator=(const ParticleBatch&) = delete;

    int32_t kind = 0;
    int32_t blend = 0;
    int32_t pass = 0;
    // Holds one reference.
    CTexture* texture = nullptr;
    int32_t count = 0;
    CDynArray<ParticleVertex> vertices;
};

// Largest particle batch capacity, and its granularity (whole triangles and whole quads).
inline constexpr int32_t MaxParticleCapacity = 32768;

// The batch capacity for a device's primitive limit: min(count, 32768) rounded down to a multiple of 12.
int32_t ParticleCapacityFor(int32_t maxPrimitiveCount);

// (Re)creates the three particle buffers for the capacity the count gives and empties the hash (113 buckets).
void GraphCreateParticleBuffers(int32_t count);
// Deletes every record, the hash nodes and the buffers; the capacity is remembered for the rebuild.
void GraphReleaseParticleStorage();
// The record of the key, found or made.
ParticleBatch* GraphFindParticleBatch(CTexture* texture, int32_t kind, int32_t blend, int32_t pass);
// The record of the key, or null (nothing is made).
ParticleBatch* GraphLookUpParticleBatch(CTexture* texture, int32_t kind, int32_t blend, int32_t pass);
// Removes the key from the look-up (its record is being freed).
void GraphForgetParticleBatch(CTexture* texture, int32_t kind, int32_t blend, int32_t pass);
// The colour word of a particle: additive (blend 0) premultiplied by alpha with alpha 0, else as given.
uint32_t PackParticleColor(const float* color, int32_t blend);
// Particle vertices copied to the device (the performance report reads it).
uint32_t& GraphParticleVerticesCopied();

struct ParticleStorageInfo
{
    int32_t capacity = 0;
    int32_t rememberedCapacity = 0;
    int32_t bucketCount = 0;
    int32_t recordCount = 0;
    int32_t writePosition = -1;
    platform::GfxId sequentialIndexBuffer = 0;
    platform::GfxId quadIndexBuffer = 0;
    platform::GfxId vertexBuffer = 0;
};
ParticleStorageInfo GetParticleStorageInfo();
ParticleBatch* GetParticleBatch(int32_t index);
int32_t& ParticleWritePosition();

// A texture reference of a batch record.
void ParticleTextureHold(CTexture* texture);
void ParticleTextureDrop(CTexture* texture);
