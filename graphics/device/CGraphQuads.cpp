#include "graphics/device/CGraphQuads.h"

#include "graphics/device/GraphDevice.h"

CGraphQuads& CGraphQuads::Instance()
{
    static CGraphQuads quads;
    return quads;
}

void CGraphQuads::CreateBuffers(int32_t capacity)
{
    ReleaseAll();
    if (capacity >= 0)
        m_capacity = capacity;
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || m_capacity <= 0)
        return;
    const auto vertices = static_cast<uint32_t>(m_capacity);
    m_vertexBuffer = device->CreateBuffer(platform::GfxBufferKind::Vertex, vertices * platform::GfxScreenVertexSize,
                                          platform::GfxBufferUsage::Dynamic);
    // capacity / 4 quads x 6 indices x 2 bytes.
    m_indexBuffer = device->CreateBuffer(platform::GfxBufferKind::Index, vertices / 4 * 6 * 2,
                                         platform::GfxBufferUsage::Dynamic);
}

void CGraphQuads::Clear()
{
    m_vertexCount = 0;
}

void CGraphQuads::ReleaseAll()
{
    Clear();
    platform::GfxDevice* device = GetGfxDevice();
    for (platform::GfxId* buffer : {&m_vertexBuffer, &m_indexBuffer})
    {
        if (*buffer != 0 && device != nullptr)
            device->ReleaseBuffer(*buffer);
        *buffer = 0;
    }
}
