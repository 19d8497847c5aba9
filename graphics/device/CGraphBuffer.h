#pragma once

#include "core/CRefCounted.h"
#include "platform/GfxDevice.h"

#include <cstdint>

// A device buffer that an owner (the terrain) fills itself, with its element count. Every object is listed by the
// device layer, which re-creates its buffer after a device reset and drops it when the device goes; the owner
// releases the object through Release.
class CGraphBuffer : public CRefCounted
{
public:
    ~CGraphBuffer() override;

    int32_t GetCount() const { return m_count; }
    platform::GfxId GetBuffer() const { return m_buffer; }
    platform::GfxBufferKind GetKind() const { return m_kind; }
    uint32_t GetBytes() const;

    // Elements [first, first + count) for writing, or null (no buffer, a failed map, a range outside the buffer).
    void* Lock(int32_t first, int32_t count, platform::GfxMapMode mode);
    void Unlock();

    // The device layer's side: (re)creation with the given usage, and dropping the buffer.
    void CreateDeviceBuffer(platform::GfxBufferUsage usage);
    void ReleaseDeviceBuffer();

protected:
    CGraphBuffer(platform::GfxBufferKind kind, int32_t count);

private:
    platform::GfxBufferKind m_kind;
    int32_t m_count;
    platform::GfxId m_buffer = 0;
    bool m_locked = false;
};

// n screen vertices of 32 bytes.
class CGraphVertexBuffer : public CGraphBuffer
{
public:
    explicit CGraphVertexBuffer(int32_t count) : CGraphBuffer(platform::GfxBufferKind::Vertex, count) {}
};

// n 16-bit indices.
class CGraphIndexBuffer : public CGraphBuffer
{
public:
    explicit CGraphIndexBuffer(int32_t count) : CGraphBuffer(platform::GfxBufferKind::Index, count) {}
};

// A new listed buffer object of n elements with a dynamic device buffer (null when n is not positive).
CGraphVertexBuffer* GraphCreateVertexBuffer(int32_t count);
CGraphIndexBuffer* GraphCreateIndexBuffer(int32_t count);

int32_t GetVertexBufferListCount();
int32_t GetIndexBufferListCount();
// Default-state set-up: every listed object gets a new static buffer with its element count.
void GraphRecreateListedBuffers();
// Device reset: the buffers go, the objects stay listed.
void GraphReleaseListedBuffers();
// Device release: the lists are emptied; the objects stay with their owners, without buffers.
void GraphEmptyBufferLists();
