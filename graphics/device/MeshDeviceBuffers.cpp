/*
 * Owns the static buffers of meshes and sends draws from them, with the transform supplied as
 * program constants. A mesh fills its buffers between Lock and Unlock, the register functions
 * write into the shared render states, and GraphDrawMeshBuffers applies those states before it
 * draws. Registers must therefore be set before the draw that uses them.
 */
#include "graphics/device/MeshDeviceBuffers.h"

#include "graphics/device/GraphDevice.h"
#include "graphics/device/RenderStates.h"

#include <algorithm>

CMeshDeviceBuffer* CMeshDeviceBuffer::Create(platform::GfxBufferKind kind, uint32_t bytes)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || bytes == 0)
        return nullptr;
    const platform::GfxId id = device->CreateBuffer(kind, bytes, platform::GfxBufferUsage::Static);
    if (id == 0)
        return nullptr;
    return new CMeshDeviceBuffer(device, id, bytes);
}

CMeshDeviceBuffer::CMeshDeviceBuffer(platform::GfxDevice* device, platform::GfxId id, uint32_t bytes)
    : m_device(device), m_id(id), m_bytes(bytes)
{
}

CMeshDeviceBuffer::~CMeshDeviceBuffer()
{
    // When the device has been replaced, the stored pointer may be dangling, so it is compared but
    // never followed.
    if (IsCurrent())
    {
        if (m_locked)
            m_device->UnmapBuffer(m_id);
        m_device->ReleaseBuffer(m_id);
    }
}

bool CMeshDeviceBuffer::IsCurrent() const
{
    return m_device != nullptr && m_device == GetGfxDevice();
}

void* CMeshDeviceBuffer::Lock()
{
    // Locks do not nest: a second call before Unlock gets null.
    if (!IsCurrent() || m_locked)
        return nullptr;
    void* data = m_device->MapBuffer(m_id, 0, m_bytes, platform::GfxMapMode::Write);
    m_locked = data != nullptr;
    return data;
}

void CMeshDeviceBuffer::Unlock()
{
    if (m_locked && IsCurrent())
        m_device->UnmapBuffer(m_id);
    // Cleared even when the device has changed and nothing could be unmapped.
    m_locked = false;
}

void GraphSetMeshRegisters(int32_t first, const float (*values)[4], int32_t count)
{
    platform::GfxProgramConstants& c = RenderStates().constants;
    // Registers out of range are skipped without shifting the others. With first = -1 and count =
    // 3, registers 0 and 1 receive values[1] and values[2].
    const int32_t start = std::max(first, 0);
    const int32_t end = std::min(first + count, platform::GfxProgramConstants::RegisterCount);
    for (int32_t r = start; r < end; ++r)
        std::copy(values[r - first], values[r - first] + 4, c.registers[r]);
    // A high-water mark, so a later write to low registers does not shorten the range in use.
    c.registersUsed = std::max(c.registersUsed, end);
    RenderStates().dirty = true;
}

void GraphSetMeshRegister(int32_t index, float x, float y, float z, float w)
{
    const float row[1][4] = {{x, y, z, w}};
    GraphSetMeshRegisters(index, row, 1);
}

void GraphDrawMeshBuffers(platform::GfxVertexFormat format, const CMeshDeviceBuffer& vertices,
                          const CMeshDeviceBuffer& indices, int32_t firstIndex,
                          int32_t primitives)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || primitives <= 0 || !vertices.IsCurrent() || !indices.IsCurrent())
        return;
    GraphApplyStates(format);
    device->DrawIndexed(platform::GfxPrimitive::Triangles, format, vertices.GetId(), indices.GetId(), 0,
                        static_cast<uint32_t>(firstIndex), static_cast<uint32_t>(3 * primitives));
    GraphDeviceState& state = GraphDevice();
    state.trianglesSubmitted += static_cast<uint32_t>(primitives);
    state.trianglesDrawn += static_cast<uint32_t>(primitives);
}

platform::GfxCull MeshBackFacesFor(const float (&m)[4][4])
{
    // The determinant of the upper 3 x 3 part, whose sign tells whether the placement mirrors.
    // Translation has no influence on it.
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A scale of (-1, 1, 1) gives -1 and selects the opposite winding; zero counts as not
    // mirrored.
    return det >= 0.0f ? MeshBackFaces : platform::GfxCull::Clockwise;
}

void GraphSetMeshTransformRegisters(int32_t first, const float (&m)[4][4])
{
    const GraphDeviceState& state = GraphDevice();
    float rows[4][4];
    for (int32_t r = 0; r < 4; ++r)
    {
        // Each register gets a column of m, so one dot product with the point yields one output
        // component.
        for (int32_t c = 0; c < 4; ++c)
            rows[r][c] = m[c][r];
    }
    // The offset is multiplied by the w row so that it survives the division by w. With scale 0.5
    // and offset 0.25, depths 0 to 1 become 0.25 to 0.75.
    for (int32_t c = 0; c < 4; ++c)
        rows[2][c] = rows[2][c] * state.depthScale + rows[3][c] * state.depthOffset;
    GraphSetMeshRegisters(first, rows, 4);
}
