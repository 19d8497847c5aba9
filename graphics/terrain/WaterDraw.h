#pragma once

#include "platform/GfxDevice.h"

#include <cstdint>
#include <vector>

// The water's device buffers and the texture factors of its passes.

// A batch of the water mesh: at most this many vertices and indices (16-bit indices counted from its first vertex).
inline constexpr int32_t WaterBatchVertices = 10000;
inline constexpr int32_t WaterBatchIndices = 15000;
inline constexpr uint32_t WaterVertexBufferBytes = WaterBatchVertices * platform::GfxWaterVertexSize;
inline constexpr uint32_t WaterIndexBufferBytes = WaterBatchIndices * 2;

// One vertex and one index buffer per batch, kept from frame to frame.
struct WaterDeviceBuffers
{
    std::vector<platform::GfxId> vertices;
    std::vector<platform::GfxId> indices;
};

const WaterDeviceBuffers& GetWaterDeviceBuffers();
// Releases every water buffer and empties both lists (device reset, lost device, terrain release).
void WaterReleaseBuffers();

// A texture factor 0xAARRGGBB: alpha, and each of red, green and blue the sky tint's channel times the base value
// times the scale, truncated and held within 0..255.
uint32_t WaterFactorWord(uint32_t alpha, const float* skyTint, float red, float green, float blue, float scale);
