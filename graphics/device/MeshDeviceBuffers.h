#pragma once

#include "core/CRefCounted.h"
#include "platform/GfxDevice.h"

#include <cstdint>

// A static device buffer a mesh fills once: its vertices in the mesh or skin layout, or its 16-bit indices. It
// belongs to the device it was made on; a buffer whose device is gone is not drawn from.
class CMeshDeviceBuffer : public CRefCounted
{
public:
    // A new buffer of the size, or null (no device, or the device refused it).
    static CMeshDeviceBuffer* Create(platform::GfxBufferKind kind, uint32_t bytes);
    ~CMeshDeviceBuffer() override;

    platform::GfxId GetId() const { return m_id; }
    uint32_t GetBytes() const { return m_bytes; }
    // Whether the buffer lives on the current device.
    bool IsCurrent() const;
    // The whole buffer for writing, or null (a failed map).
    void* Lock();
    void Unlock();

private:
    CMeshDeviceBuffer(platform::GfxDevice* device, platform::GfxId id, uint32_t bytes);

    platform::GfxDevice* m_device;
    platform::GfxId m_id;
    uint32_t m_bytes;
    bool m_locked = false;
};

// The faces the device culls when it draws meshes: the ones the processor path rejects as facing away.
inline constexpr platform::GfxCull MeshBackFaces = platform::GfxCull::CounterClockwise;
// The same for a placement: one that mirrors (its rotation part turns space inside out) turns the winding round.
platform::GfxCull MeshBackFacesFor(const float (&rows)[4][4]);

// Registers first .. first + 3 from a world x view x projection matrix, transposed, with the device's depth range
// folded into its depth row (as the processor path maps depths).
void GraphSetMeshTransformRegisters(int32_t first, const float (&m)[4][4]);

// Writes constant registers first .. first + count - 1 of the drawing programs (four floats each); they reach the
// device with the next draw's states.
void GraphSetMeshRegisters(int32_t first, const float (*values)[4], int32_t count);
// A register from a row of four floats.
void GraphSetMeshRegister(int32_t index, float x, float y, float z, float w);
// One indexed triangle list from mesh buffers with the current states: primitives triangles from first index on (the
// indices are positions in the whole vertex buffer). The triangles are counted as drawn.
void GraphDrawMeshBuffers(platform::GfxVertexFormat format, const CMeshDeviceBuffer& vertices,
                          const CMeshDeviceBuffer& indices, int32_t firstIndex,
                          int32_t primitives);
