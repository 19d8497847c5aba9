/*
 * Owns the particle batch records, the hash that finds them by key and the device buffers they are
 * drawn through. A hash node stores the index of a record, not the record itself, so the hash and
 * the record list must be emptied together when records are deleted. A freed record stays in the
 * list with kind 0 and is taken again by a later GraphFindParticleBatch, while its node goes to a
 * free list. All of this lives in one static Storage, whose capacity is 0 until
 * GraphCreateParticleBuffers runs.
 */
#include "graphics/device/ParticleStorage.h"

#include "graphics/device/GraphDevice.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace
{

constexpr int32_t InitialBucketCount = 17;
constexpr int32_t RebuiltBucketCount = 113;
constexpr int32_t CapacityGranule = 12;

struct HashNode
{
    HashNode* next = nullptr;
    int32_t bucket = 0;
    CTexture* texture = nullptr;
    int32_t kind = 0;
    int32_t blend = 0;
    int32_t pass = 0;
    int32_t record = 0;
};

struct Storage
{
    int32_t capacity = 0;
    // Survives GraphReleaseParticleStorage, which sets only capacity to 0.
    int32_t rememberedCapacity = 0;
    platform::GfxId sequentialIndexBuffer = 0;
    platform::GfxId quadIndexBuffer = 0;
    platform::GfxId vertexBuffer = 0;
    // The next free vertex in the vertex buffer, or -1 to start over with a discard.
    int32_t writePosition = -1;
    // Each record is a separate allocation owned by this list, so pointers handed out stay valid
    // when the vector grows.
    std::vector<ParticleBatch*> records;
    std::vector<HashNode*> buckets = std::vector<HashNode*>(InitialBucketCount, nullptr);
    // Nodes live in a pool and return to a free list.
    std::deque<HashNode> pool;
    HashNode* freeNodes = nullptr;
};

Storage& S()
{
    static Storage storage;
    return storage;
}

// The id is cleared even when there is no device, so a stale id cannot be released later.
void ReleaseParticleBuffer(platform::GfxId& buffer)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (buffer != 0 && device != nullptr)
        device->ReleaseBuffer(buffer);
    buffer = 0;
}

// Moves the nodes of each chain to the free list and leaves the bucket heads null; the number of
// buckets does not change.
void FreeNodes()
{
    Storage& s = S();
    for (HashNode*& head : s.buckets)
    {
        while (head != nullptr)
        {
            HashNode* next = head->next;
            head->next = s.freeNodes;
            s.freeNodes = head;
            head = next;
        }
    }
}

HashNode* NewNode()
{
    Storage& s = S();
    // Adding at the end of a deque does not move its elements, so pointers held by the chains stay
    // valid.
    if (s.freeNodes == nullptr)
        return &s.pool.emplace_back();
    HashNode* node = s.freeNodes;
    s.freeNodes = node->next;
    *node = HashNode();
    return node;
}

// Drops the low four address bits, which vary little between aligned objects. With 113 buckets,
// address 0x1230 becomes 291 and lands in bucket 65. The result depends on the bucket count, so
// nodes cannot stay in place when that changes.
int32_t BucketOf(CTexture* texture)
{
    const auto address = reinterpret_cast<uintptr_t>(texture);
    return static_cast<int32_t>((address >> 4) % S().buckets.size());
}

// Creates a buffer and fills it through a map; nothing is written when the creation or the map fails.
template <class Fill>
platform::GfxId CreateFilledIndexBuffer(uint32_t indexCount, Fill fill)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || indexCount == 0)
        return 0;
    // Indices are 16 bits wide, which is enough because the capacity is at most 32768.
    const uint32_t bytes = indexCount * 2;
    const platform::GfxId buffer =
        device->CreateBuffer(platform::GfxBufferKind::Index, bytes, platform::GfxBufferUsage::Dynamic);
    if (buffer == 0)
        return 0;
    if (auto* indices = static_cast<uint16_t*>(device->MapBuffer(buffer, 0, bytes, platform::GfxMapMode::Discard)))
    {
        fill(indices);
        device->UnmapBuffer(buffer);
    }
    return buffer;
}

void FillRecord(ParticleBatch& record, CTexture* texture, int32_t kind, int32_t blend, int32_t pass)
{
    record.kind = kind;
    record.blend = blend;
    record.pass = pass;
    // The new reference is taken before the old one is dropped, so a texture that is both old and
    // new does not lose its last reference in between.
    ParticleTextureHold(texture);
    ParticleTextureDrop(std::exchange(record.texture, texture));
}

void EnterNode(CTexture* texture, int32_t kind, int32_t blend, int32_t pass, int32_t record)
{
    Storage& s = S();
    const int32_t bucket = BucketOf(texture);
    // A key that is already present gets the new record index, so it never has two nodes in the
    // chain.
    for (HashNode* node = s.buckets[bucket]; node != nullptr; node = node->next)
    {
        if (node->texture == texture && node->kind == kind && node->blend == blend && node->pass == pass)
        {
            node->record = record;
            return;
        }
    }
    HashNode* node = NewNode();
    *node = {s.buckets[bucket], bucket, texture, kind, blend, pass, record};
    s.buckets[bucket] = node;
}

} // namespace

ParticleBatch::~ParticleBatch()
{
    ParticleTextureDrop(texture);
}

// 1000 gives 996, and anything from 32768 up gives 32760. Being divisible by both 3 and 4, the
// result can be filled exactly by triangles or by quads.
int32_t ParticleCapacityFor(int32_t maxPrimitiveCount)
{
    const int32_t count = std::clamp(maxPrimitiveCount, 0, MaxParticleCapacity);
    return count - count % CapacityGranule;
}

void GraphCreateParticleBuffers(int32_t count)
{
    Storage& s = S();
    const int32_t n = ParticleCapacityFor(count);
    s.capacity = n;
    s.rememberedCapacity = n;
    const auto capacity = static_cast<uint32_t>(n);

    ReleaseParticleBuffer(s.sequentialIndexBuffer);
    s.sequentialIndexBuffer = CreateFilledIndexBuffer(capacity,
                                                      [capacity](uint16_t* indices)
                                                      {
                                                          for (uint32_t i = 0; i < capacity; ++i)
                                                              indices[i] = static_cast<uint16_t>(i);
                                                      });
    ReleaseParticleBuffer(s.quadIndexBuffer);
    // A capacity of 12 needs 18 indices: the first quad uses 0, 1, 2, 2, 1, 3 and the second 4, 5,
    // 6, 6, 5, 7.
    s.quadIndexBuffer = CreateFilledIndexBuffer(capacity * 6 / 4,
                                                [capacity](uint16_t* indices)
                                                {
                                                    for (uint32_t b = 0; b < capacity; b += 4)
                                                    {
                                                        const uint16_t quad[6] = {
                                                            static_cast<uint16_t>(b),     static_cast<uint16_t>(b + 1),
                                                            static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 2),
                                                            static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 3)};
                                                        std::memcpy(indices, quad, sizeof(quad));
                                                        indices += 6;
                                                    }
                                                });
    ReleaseParticleBuffer(s.vertexBuffer);
    if (platform::GfxDevice* device = GetGfxDevice(); device != nullptr && capacity != 0)
        s.vertexBuffer = device->CreateBuffer(platform::GfxBufferKind::Vertex,
                                              capacity * platform::GfxParticleVertexSize,
                                              platform::GfxBufferUsage::Dynamic);
    s.writePosition = -1;
    // The nodes must reach the free list before assign overwrites the bucket heads, or they would
    // be out of reach for reuse.
    FreeNodes();
    s.buckets.assign(RebuiltBucketCount, nullptr);
}

void GraphReleaseParticleStorage()
{
    Storage& s = S();
    // The destructor of each record drops its texture reference.
    for (ParticleBatch* record : s.records)
        delete record;
    s.records.clear();
    // The nodes hold indices into the list just cleared, so they must go as well.
    FreeNodes();
    ReleaseParticleBuffer(s.sequentialIndexBuffer);
    ReleaseParticleBuffer(s.quadIndexBuffer);
    ReleaseParticleBuffer(s.vertexBuffer);
    s.capacity = 0;
    s.writePosition = -1;
}

// Looks in the hash first, then takes the first free record, and allocates only when none is free.
// The caller gets a record that holds a reference to the texture; a reused one also brings its old
// vertex array, which saves growing it again.
ParticleBatch* GraphFindParticleBatch(CTexture* texture, int32_t kind, int32_t blend, int32_t pass)
{
    Storage& s = S();
    for (HashNode* node = s.buckets[BucketOf(texture)]; node != nullptr; node = node->next)
    {
        if (node->texture == texture && node->kind == kind && node->blend == blend && node->pass == pass)
            return s.records[node->record];
    }
    for (size_t i = 0; i < s.records.size(); ++i)
    {
        if (s.records[i]->kind == 0)
        {
            FillRecord(*s.records[i], texture, kind, blend, pass);
            EnterNode(texture, kind, blend, pass, static_cast<int32_t>(i));
            return s.records[i];
        }
    }
    auto* record = new ParticleBatch;
    s.records.push_back(record);
    FillRecord(*record, texture, kind, blend, pass);
    record->count = 0;
    EnterNode(texture, kind, blend, pass, static_cast<int32_t>(s.records.size() - 1));
    return record;
}

// Tells a flush whether the key still has a batch, without taking up a record for one that does
// not.
ParticleBatch* GraphLookUpParticleBatch(CTexture* texture, int32_t kind, int32_t blend, int32_t pass)
{
    Storage& s = S();
    for (HashNode* node = s.buckets[BucketOf(texture)]; node != nullptr; node = node->next)
    {
        if (node->texture == texture && node->kind == kind && node->blend == blend && node->pass == pass)
            return s.records[node->record];
    }
    return nullptr;
}

void GraphForgetParticleBatch(CTexture* texture, int32_t kind, int32_t blend, int32_t pass)
{
    Storage& s = S();
    // Following the address of the link, not the node, lets the first node of a chain be removed
    // in the same way as a later one.
    HashNode** link = &s.buckets[BucketOf(texture)];
    while (*link != nullptr)
    {
        HashNode* node = *link;
        if (node->texture == texture && node->kind == kind && node->blend == blend && node->pass == pass)
        {
            *link = node->next;
            node->next = s.freeNodes;
            s.freeNodes = node;
            return;
        }
        link = &node->next;
    }
}

// A running total that this code only adds to; the reference lets a reader reset it.
uint32_t& GraphParticleVerticesCopied()
{
    static uint32_t copied = 0;
    return copied;
}

ParticleStorageInfo GetParticleStorageInfo()
{
    const Storage& s = S();
    ParticleStorageInfo info;
    info.capacity = s.capacity;
    info.rememberedCapacity = s.rememberedCapacity;
    info.bucketCount = static_cast<int32_t>(s.buckets.size());
    info.recordCount = static_cast<int32_t>(s.records.size());
    info.writePosition = s.writePosition;
    info.sequentialIndexBuffer = s.sequentialIndexBuffer;
    info.quadIndexBuffer = s.quadIndexBuffer;
    info.vertexBuffer = s.vertexBuffer;
    return info;
}

// An index past the end gives null, which is what ends the callers' loops. Free records are
// returned too, so callers check kind.
ParticleBatch* GetParticleBatch(int32_t index)
{
    Storage& s = S();
    return index >= 0 && index < static_cast<int32_t>(s.records.size()) ? s.records[index] : nullptr;
}

int32_t& ParticleWritePosition()
{
    return S().writePosition;
}
