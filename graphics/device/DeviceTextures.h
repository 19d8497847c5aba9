#pragma once

#include "graphics/device/TexelPacking.h"

#include <cstdint>

class CTextureFrame;

// The four device texture formats the format choice keeps: for opaque frames, one-bit alpha, alpha, and the fourth
// format (opaque frames with flag 0x8000). The device keeps every texture as 8-bit RGBA, so it accepts only the
// two 32-bit formats; X8R8G8B8 textures read alpha as opaque.
struct DeviceTextureFormats
{
    TexelFormat opaque = TexelFormat::X8R8G8B8;
    TexelFormat oneBitAlpha = TexelFormat::A8R8G8B8;
    TexelFormat alpha = TexelFormat::A8R8G8B8;
    TexelFormat fourth = TexelFormat::X8R8G8B8;
};

DeviceTextureFormats& GraphTextureFormats();
// Chooses the four formats from their preference lists: the first candidate the device accepts.
void GraphChooseTextureFormats();
// The device format a frame's flags select.
TexelFormat FrameTexelFormat(uint32_t frameFlags);
// Bytes of the device copy of a frame at a detail level: the reduced top level's texels times the format's size.
int64_t EstimateDeviceBytes(const CTextureFrame& frame, int32_t detail);
// Whether the frame has the pixels a device copy at its requested detail needs.
bool FrameCanUpload(const CTextureFrame& frame);
// The frame's texture size reduction: 0 for frames never reduced, else the quality setting's.
int32_t FrameSizeReduction(const CTextureFrame& frame);

// The rectangle of GraphUpdateTexture, clamped in place into the frame: x0 into 0 .. width - 1, then x1 into
// x0 + 1 .. width; the same for y.
void ClampUpdateRect(int32_t width, int32_t height, int32_t* rect);
