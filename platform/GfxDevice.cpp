#include "platform/GfxDevice.h"

namespace platform
{

GfxDevice::~GfxDevice() = default;

void GfxDevice::GetPresentArea(GfxViewport& picture, int32_t& drawableWidth, int32_t& drawableHeight) const
{
    GetBackBufferSize(drawableWidth, drawableHeight);
    picture = GfxViewport();
    picture.width = drawableWidth;
    picture.height = drawableHeight;
}

} // namespace platform
