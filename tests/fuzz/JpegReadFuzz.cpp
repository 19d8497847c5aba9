// JPEG pictures come inside texture and level files: any bytes must decode or be refused without harm.
#include "platform/JpegLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = platform::JpegLibrary::Load();
    if (!loaded)
        return 0;
    platform::JpegImage image;
    if (platform::JpegRead(data, size, platform::JpegPixelOrder::Bgr, image))
    {
        size_t expected = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3;
        if (image.width <= 0 || image.height <= 0 || image.pixels.size() != expected)
            std::abort();
    }
    else if (!image.pixels.empty())
    {
        std::abort();
    }
    return 0;
}
