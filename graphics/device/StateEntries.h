#pragma once

#include <cstdint>

// The state entries of the drawing table. Blending keeps its two flags (the quad batcher keys on them) and depth
// writes their flag; the device state itself is set by the render-state layer.
void GraphSetCursorPos(float x, float y);
void GraphSetBorderColor(uint32_t color);
void GraphBlendAdd();
void GraphBlendOff();
void GraphBlendAlpha();
void GraphBlendAddTexAlpha();
void GraphZWrite(int32_t on);
void GraphZTest(int32_t on);
void GraphTextureWrap(int32_t on);
void GraphFog(int32_t on);
void GraphBilinear(int32_t on);
void GraphSetFilter(int32_t minFilter, int32_t magFilter);
void GraphSpecular(int32_t on);
void GraphDither(int32_t on);
void GraphSetFogColor(const float* rgb);
