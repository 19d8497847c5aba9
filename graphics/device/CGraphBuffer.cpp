/*
 * Manages the device memory behind vertex and index buffer objects and tracks those objects in one
 * list per kind. The create functions list a new object and give it a device buffer; the recreate,
 * release and empty functions walk both lists when the device is set up, reset or released. An
 * object keeps its element count throughout, so its buffer can be made again at the same size, but
 * the new buffer starts without the old contents and its owner must fill it again through Lock and
 * Unlock.
 */
#include "graphics/device/CGraphBuffer.h"

#include "graphics/device/GraphDevice.h"

#include <algorithm>
#include <vector>

namespace
{

std::vector<CGraphBuffer*>& List(platform::GfxBufferKind kind)
{
    static std::vector<CGraphBuffer*> vertexBuffers;
    static std::vector<CGraphBuffer*> indexBuffers;
    return kind == platform::GfxBufferKind::Vertex ? vertexBuffers : indexBuffers;
}

uint32_t ElementSize(platform::GfxBufferKind kind)
{
    return kind == platform::GfxBufferKind::Vertex ? platform::GfxScreenVertexSize : 2;
}

template <class Buffer>
Buffer* CreateListed(int32_t count)
{
    if (count <= 0)
        return nullptr;
    // Without a device the object is still listed and returned, with buffer id 0, so that a later
    // GraphRecreateListedBuffers can supply the buffer.
    Buffer* buffer = new Buffer(count);
    List(buffer->GetKind()).push_back(buffer);
    buffer->CreateDeviceBuffer(platform::GfxBufferUsage::Dynamic);
    return buffer;
}

} // namespace

CGraphBuffer::CGraphBuffer(platform::GfxBufferKind kind, int32_t count) : m_kind(kind), m_count(count) {}

CGraphBuffer::~CGraphBuffer()
{
    // Unlisting keeps the list walks from reaching a deleted object; after GraphEmptyBufferLists
    // the search finds nothing and erases nothing.
    std::vector<CGraphBuffer*>& list = List(m_kind);
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    ReleaseDeviceBuffer();
}

uint32_t CGraphBuffer::GetBytes() const
{
    return static_cast<uint32_t>(m_count) * ElementSize(m_kind);
}

void* CGraphBuffer::Lock(int32_t first, int32_t count, platform::GfxMapMode mode)
{
    platform::GfxDevice* device = GetGfxDevice();
    const char* name = m_kind == platform::GfxBufferKind::Vertex ? "terrain vertex buffer" : "terrain index buffer";
    // The range test subtracts so that first + count cannot overflow: of 100 elements, 10 from 90
    // pass (90 > 90 is false) and 10 from 91 are refused.
    if (device == nullptr || !GraphCheckResource(m_buffer, name) || first < 0 || count <= 0 || first > m_count - count)
        return nullptr;
    const uint32_t size = ElementSize(m_kind);
    void* data = device->MapBuffer(m_buffer, static_cast<uint32_t>(first) * size, static_cast<uint32_t>(count) * size,
                                   mode);
    m_locked = data != nullptr;
    return data;
}

void CGraphBuffer::Unlock()
{
    platform::GfxDevice* device = GetGfxDevice();
    if (m_locked && device != nullptr)
        device->UnmapBuffer(m_buffer);
    m_locked = false;
}

void CGraphBuffer::CreateDeviceBuffer(platform::GfxBufferUsage usage)
{
    // The old buffer goes first, or its id would be overwritten and never released; without a
    // device the id is left at 0.
    ReleaseDeviceBuffer();
    if (platform::GfxDevice* device = GetGfxDevice())
        m_buffer = device->CreateBuffer(m_kind, GetBytes(), usage);
}

void CGraphBuffer::ReleaseDeviceBuffer()
{
    platform::GfxDevice* device = GetGfxDevice();
    if (m_buffer != 0 && device != nullptr)
        device->ReleaseBuffer(m_buffer);
    m_buffer = 0;
    m_locked = false;
}

CGraphVertexBuffer* GraphCreateVertexBuffer(int32_t count)
{
    return CreateListed<CGraphVertexBuffer>(count);
}

CGraphIndexBuffer* GraphCreateIndexBuffer(int32_t count)
{
    return CreateListed<CGraphIndexBuffer>(count);
}

int32_t GetVertexBufferListCount()
{
    return static_cast<int32_t>(List(platform::GfxBufferKind::Vertex).size());
}

int32_t GetIndexBufferListCount()
{
    return static_cast<int32_t>(List(platform::GfxBufferKind::Index).size());
}

void GraphRecreateListedBuffers()
{
    for (const platform::GfxBufferKind kind : {platform::GfxBufferKind::Vertex, platform::GfxBufferKind::Index})
    {
        for (CGraphBuffer* buffer : List(kind))
            buffer->CreateDeviceBuffer(platform::GfxBufferUsage::Static);
    }
}

void GraphReleaseListedBuffers()
{
    for (const platform::GfxBufferKind kind : {platform::GfxBufferKind::Vertex, platform::GfxBufferKind::Index})
    {
        for (CGraphBuffer* buffer : List(kind))
            buffer->ReleaseDeviceBuffer();
    }
}

void GraphEmptyBufferLists()
{
    for (const platform::GfxBufferKind kind : {platform::GfxBufferKind::Vertex, platform::GfxBufferKind::Index})
    {
        // Releasing comes before clearing, since afterwards the walk could no longer reach these
        // objects.
        for (CGraphBuffer* buffer : List(kind))
            buffer->ReleaseDeviceBuffer();
        List(kind).clear();
    }
}
