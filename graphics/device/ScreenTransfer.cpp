/*
 * Copies a rectangle of 32-bit pixels from the back buffer to a caller's array, or from an array
 * to the back buffer. Both directions take inclusive corner coordinates and do nothing for a
 * missing device, a null array or reversed corners. Reading is one device call; writing builds a
 * temporary texture and vertex buffer, draws them with altered render states, then restores the
 * shared state record and releases both resources.
 */
#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenVertex.h"

#include <cstring>

// The back buffer holds 32-bit colour; its read-back already has red in the low byte and bits 24-31 zero.
void GraphGrabScreenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* pixels)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || pixels == nullptr || x1 < x0 || y1 < y0)
        return;
    // Both corners belong to the rectangle, hence the + 1: (10, 10) to (19, 14) is 10 x 5, so the
    // array needs room for 50 pixels.
    device->ReadPixels(x0, y0, x1 - x0 + 1, y1 - y0 + 1, pixels);
}

// The pixels go to the back buffer as a point-sampled picture drawn over the rectangle, unblended and without depth.
void GraphWriteScreenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* pixels)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || pixels == nullptr || x1 < x0 || y1 < y0)
        return;
    const int32_t width = x1 - x0 + 1;
    const int32_t height = y1 - y0 + 1;
    // No step returns early on failure. An id of 0 or a null mapping just skips the drawing, and
    // the end of the function releases whatever was obtained.
    const platform::GfxId texture = device->CreateTexture(width, height, 1);
    const platform::GfxId buffer = device->CreateBuffer(platform::GfxBufferKind::Vertex, 4 * sizeof(ScreenVertex),
                                                        platform::GfxBufferUsage::Dynamic);
    void* mapped = buffer != 0 ? device->MapBuffer(buffer, 0, 4 * sizeof(ScreenVertex), platform::GfxMapMode::Discard)
                               : nullptr;
    if (texture != 0 && mapped != nullptr && device->UploadTexture(texture, 0, 0, 0, 0, width, height, pixels))
    {
        // Pixel centres lie on whole screen coordinates: the edges half a pixel out put each texel's centre on one.
        const float left = static_cast<float>(x0) - 0.5f;
        // For rows 10 to 13 the edges are 9.5 and 13.5: four pixels for four texels, with texel
        // row 0 centred on 10.
        const float top = static_cast<float>(y0) - 0.5f;
        const float right = static_cast<float>(x1) + 0.5f;
        const float bottom = static_cast<float>(y1) + 0.5f;
        // The order suits a triangle strip, whose two triangles share the edge between the second
        // and third corners.
        const ScreenVertex corners[4] = {{left, top, 0.0f, 1.0f, 0xFFFFFFFF, 0xFF000000, 0.0f, 0.0f},
                                         {right, top, 0.0f, 1.0f, 0xFFFFFFFF, 0xFF000000, 1.0f, 0.0f},
                                         {left, bottom, 0.0f, 1.0f, 0xFFFFFFFF, 0xFF000000, 0.0f, 1.0f},
                                         {right, bottom, 0.0f, 1.0f, 0xFFFFFFFF, 0xFF000000, 1.0f, 1.0f}};
        std::memcpy(mapped, corners, sizeof corners);
        device->UnmapBuffer(buffer);
        // Null records that the buffer is already unmapped, so the cleanup below does not unmap it
        // again.
        mapped = nullptr;

        RenderStateRecord& record = RenderStates();
        // This is a full copy, while `record` refers to the shared state that the next lines
        // change.
        const RenderStateRecord saved = record;
        record.render.blendEnable = false;
        record.render.depthFunc = platform::GfxCompare::Always;
        record.render.depthWrite = false;
        record.render.alphaTest = false;
        record.render.fogEnable = false;
        record.specular = false;
        record.sampler0.minFilter = platform::GfxFilter::Point;
        record.sampler0.magFilter = platform::GfxFilter::Point;
        record.sampler0.mipFilter = platform::GfxFilter::None;
        record.sampler0.addressU = platform::GfxAddress::Clamp;
        record.sampler0.addressV = platform::GfxAddress::Clamp;
        // Colour and alpha both come from the texture alone, so the pixels arrive unmodified by
        // the vertex colour.
        record.stage0 = StageState{StageOp::SelectArg1, StageArg::Texture, StageArg::Diffuse,
                                   StageOp::SelectArg1, StageArg::Texture, StageArg::Diffuse};
        record.stage1 = Stage1::Disable;
        record.dirty = true;
        device->BindTexture(0, texture);
        GraphApplyStates(platform::GfxVertexFormat::Screen);
        device->Draw(platform::GfxPrimitive::TriangleStrip, platform::GfxVertexFormat::Screen, buffer, 0, 4);
        // The texture is unbound before it is released below.
        device->BindTexture(0, 0);
        record = saved;
        // The device still has the temporary states, whatever the saved copy says, so the record
        // is marked dirty to have them applied again. The key is set to a value that
        // ShaderKey::Packed, with its 29 bits, does not produce.
        record.dirty = true;
        record.appliedKey = 0xFFFFFFFF;
    }
    // Still set only when the drawing was skipped after a successful map, for example because the
    // upload failed.
    if (mapped != nullptr)
        device->UnmapBuffer(buffer);
    if (buffer != 0)
        device->ReleaseBuffer(buffer);
    if (texture != 0)
        device->ReleaseTexture(texture);
}
