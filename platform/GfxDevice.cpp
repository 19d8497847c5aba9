/*
 * Gives the default present area, where the picture fills a drawable of the back buffer's size,
 * and the integer arithmetic that fits a picture into a drawable of another shape.
 */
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

GfxViewport LetterboxViewport(int32_t pictureWidth, int32_t pictureHeight, int32_t drawableWidth,
                              int32_t drawableHeight)
{
    GfxViewport area;
    area.width = drawableWidth;
    area.height = drawableHeight;
    if (pictureWidth <= 0 || pictureHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0)
        return area;
    // The product is taken in 64 bits so it cannot overflow. Full height is tried first: 640 x 480
    // in 1920 x 1080 gets width 1440 and x 240. 1920 x 1080 in 1280 x 1024 would need width 1820,
    // so it takes the full width and height 720.
    const int64_t byHeight = static_cast<int64_t>(drawableHeight) * pictureWidth / pictureHeight;
    if (byHeight <= drawableWidth)
        area.width = static_cast<int32_t>(byHeight);
    else
        area.height = static_cast<int32_t>(static_cast<int64_t>(drawableWidth) * pictureHeight / pictureWidth);
    // Within a pixel of the whole drawable is the whole drawable.
    if (drawableWidth - area.width <= 1)
        area.width = drawableWidth;
    if (drawableHeight - area.height <= 1)
        area.height = drawableHeight;
    area.x = (drawableWidth - area.width) / 2;
    area.y = (drawableHeight - area.height) / 2;
    return area;
}

} // namespace platform
