#include "graphics/device/StateEntries.h"

#include "graphics/device/GraphDevice.h"

void GraphSetCursorPos(float /*x*/, float /*y*/) {}

void GraphSetBorderColor(uint32_t /*color*/) {}

void GraphBlendAdd()
{
    GraphDevice().blendAdditive = 1;
    GraphDevice().blendAlpha = 0;
}

void GraphBlendOff()
{
    GraphDevice().blendAdditive = 0;
    GraphDevice().blendAlpha = 0;
}

void GraphBlendAlpha()
{
    GraphDevice().blendAdditive = 0;
    GraphDevice().blendAlpha = 1;
}

void GraphBlendAddTexAlpha()
{
    GraphDevice().blendAdditive = 1;
    GraphDevice().blendAlpha = 0;
}

void GraphZWrite(int32_t on)
{
    GraphDevice().depthWrite = on;
}

void GraphZTest(int32_t /*on*/) {}

void GraphTextureWrap(int32_t /*on*/) {}

void GraphFog(int32_t /*on*/) {}

void GraphBilinear(int32_t /*on*/) {}

void GraphSetFilter(int32_t /*minFilter*/, int32_t /*magFilter*/) {}

void GraphSpecular(int32_t /*on*/) {}

void GraphDither(int32_t /*on*/) {}

void GraphSetFogColor(const float* /*rgb*/) {}
