#pragma once

#include "core/CDynArray.h"
#include "core/CRefCounted.h"
#include "graphics/device/ScreenVertex.h"
#include "platform/GfxDevice.h"

#include <cstdint>

class CTexture;

// A run of the batch: vertices and indices that share a texture and selector, drawn with the blend and depth-write
// state of the moment the run began.
class CGraphQuadRun : public CRefCounted
{
public:
    static constexpr uint32_t StateAdditive = 1;
    static constexpr uint32_t StateAlpha = 2;
    static constexpr uint32_t StateDepthWrite = 4;

    CGraphQuadRun(CTexture* texture, uint32_t selector, uint32_t state);
    ~CGraphQuadRun() override;

    CTexture* m_texture;
    uint32_t m_selector;
    uint32_t m_state;
    int32_t m_vertexCount = 0;
    int32_t m_indexCount = 0;
    CGraphQuadRun* m_next = nullptr;
};

// The batcher of 2-D drawing: screen vertices collected in runs in memory and drawn in one pass, with one upload
// of each buffer and one indexed draw per run.
class CGraphQuads
{
public:
    static constexpr int32_t DefaultCapacity = 10000;

    static CGraphQuads& Instance();

    // n vertices with m indices relative to the first of them. An add larger than the buffers is refused.
    void Add(const ScreenVertex* vertices, const uint16_t* indices, int32_t n, int32_t m, CTexture* texture,
             uint32_t selector);
    // Four vertices Q0..Q3 drawn as the triangles (Q2, Q1, Q0) and (Q3, Q1, Q2).
    void AddRect(const ScreenVertex* vertices, CTexture* texture, uint32_t selector);
    // Draws and empties the batch.
    void Draw();

    // The device side: both buffers (the vertex buffer first) for the capacity; -1 keeps the current one.
    void CreateBuffers(int32_t capacity);
    // Empties the batch.
    void Clear();
    // Clears and releases both buffers.
    void ReleaseAll();

    int32_t GetCapacity() const { return m_capacity; }
    platform::GfxId GetVertexBuffer() const { return m_vertexBuffer; }
    platform::GfxId GetIndexBuffer() const { return m_indexBuffer; }
    int32_t GetVertexCount() const { return m_vertices.GetSize(); }
    int32_t GetIndexCount() const { return m_indices.GetSize(); }
    int32_t GetRunCount() const;
    const CGraphQuadRun* GetHead() const { return m_head; }
    const ScreenVertex* GetVertices() const { return m_vertices.GetData(); }
    const uint16_t* GetIndices() const { return m_indices.GetData(); }
    uint32_t GetVerticesDrawn() const { return m_verticesDrawn; }
    uint32_t GetIndicesDrawn() const { return m_indicesDrawn; }
    // Zeroes the two counts of what reached the device (the report's frame statistics read them once per frame).
    void ResetDrawnCounters() { m_verticesDrawn = m_indicesDrawn = 0; }

private:
    void DropRuns();

    CGraphQuadRun* m_head = nullptr;
    CGraphQuadRun* m_current = nullptr;
    int32_t m_capacity = DefaultCapacity;
    CDynArray<ScreenVertex> m_vertices;
    CDynArray<uint16_t> m_indices;
    platform::GfxId m_vertexBuffer = 0;
    platform::GfxId m_indexBuffer = 0;
    uint32_t m_verticesDrawn = 0;
    uint32_t m_indicesDrawn = 0;
};
