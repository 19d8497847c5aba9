#pragma once

#include "platform/GfxDevice.h"

#include <cstdint>

// The quad batcher's device side: one dynamic vertex buffer of `capacity` screen vertices and one index buffer of
// capacity / 4 quads (6 indices each). The batching itself builds on these buffers.
class CGraphQuads
{
public:
    static constexpr int32_t DefaultCapacity = 10000;

    static CGraphQuads& Instance();

    // Creates both buffers (the vertex buffer first) for the capacity; -1 keeps the current capacity.
    void CreateBuffers(int32_t capacity);
    // Empties the batch.
    void Clear();
    // Clears and releases both buffers.
    void ReleaseAll();

    int32_t GetCapacity() const { return m_capacity; }
    platform::GfxId GetVertexBuffer() const { return m_vertexBuffer; }
    platform::GfxId GetIndexBuffer() const { return m_indexBuffer; }
    int32_t GetVertexCount() const { return m_vertexCount; }

private:
    int32_t m_capacity = DefaultCapacity;
    platform::GfxId m_vertexBuffer = 0;
    platform::GfxId m_indexBuffer = 0;
    int32_t m_vertexCount = 0;
};
