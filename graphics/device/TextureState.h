#pragma once

#include <cstdint>

class CTexture;

// The current texture and selector (what batched drawing records with its vertices) and the texturing switch. The
// current texture holds one reference of its own, so a texture that its owner releases while it is current stays
// valid until another one is selected; set it through the functions below, never by assignment.
struct CurrentTextureState
{
    CTexture* texture = nullptr;
    uint32_t selector = 0;
    int32_t texturing = 1;
};

const CurrentTextureState& GraphTextureState();
// Selects a texture for drawing through the texture manager and records it as the current one.
void GraphTextureSelect(CTexture* texture, uint32_t selector, int32_t detail);
// Records the texture and selector as the current ones without selecting on the device: the texture gains a
// reference and the previous current texture is released.
void GraphTextureSetCurrent(CTexture* texture, uint32_t selector);
// Releases the current texture and returns to the start state: no texture, selector 0, texturing on.
void GraphTextureResetState();
// Records the texturing switch without touching the device (restoring it after a batch draw).
void GraphTextureSetTexturing(int32_t on);
// A texture reference held by the drawing layer (batch runs, particle batches, collected triangles).
void GraphTextureHold(CTexture* texture);
void GraphTextureDrop(CTexture* texture);
