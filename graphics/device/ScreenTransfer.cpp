#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"

// The back buffer holds 32-bit colour; its read-back already has red in the low byte and bits 24-31 zero.
void GraphGrabScreenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* pixels)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || pixels == nullptr || x1 < x0 || y1 < y0)
        return;
    device->ReadPixels(x0, y0, x1 - x0 + 1, y1 - y0 + 1, pixels);
}
