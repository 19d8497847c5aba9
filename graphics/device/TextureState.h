#pragma once

#include <cstdint>

class CTexture;

// The current texture and selector (what batched drawing records with its vertices) and the texturing switch.
struct CurrentTextureState
{
    CTexture* texture = nullptr;
    uint32_t selector = 0;
    int32_t texturing = 1;
};

CurrentTextureState& GraphTextureState();
// Selects a texture for drawing through the texture manager and records it as the current one.
void GraphTextureSelect(CTexture* texture, uint32_t selector, int32_t detail);
// A texture reference held by the drawing layer (batch runs, particle batches, collected triangles).
void GraphTextureHold(CTexture* texture);
void GraphTextureDrop(CTexture* texture);
