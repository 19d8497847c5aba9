/*
 * Renders one frame of the interface and copies its pixels into a vector.
 */
#include "tests/support/ui/DrawDesktopToImage.h"

#include "core/INTERFACE3/CIfDesktop.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"

namespace testsupport
{

std::vector<uint32_t> DrawDesktopToImage(int32_t width, int32_t height, void (*beneath)())
{
    // The fill value marks pixels that were not read back: without a device, or when the frame
    // cannot begin, the whole picture keeps it.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xDEADBEEF);
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || GraphDriver.GraphBeginFrame(40.0f, 40.0f, 56.0f, 255.0f, 1) == 0)
        return pixels;
    if (beneath != nullptr)
        beneath();
    CIfDesktop::Draw(0);
    CIfDesktop::Draw(1);
    CGraphQuads::Instance().Draw();
    GraphDriver.GraphEndFrame(1);
    // The pixels are read only after the frame has ended.
    device->ReadPixels(0, 0, width, height, pixels.data());
    return pixels;
}

} // namespace testsupport
