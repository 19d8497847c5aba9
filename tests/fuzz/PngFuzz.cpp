// PNG pictures are what texconv reads from modders: any bytes must decode or be refused without harm.
#include "platform/PngFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    if (platform::PngReadMemory(data, size, width, height, pixels, error))
    {
        if (width <= 0 || height <= 0 || width > platform::MaxPngSide || height > platform::MaxPngSide ||
            pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
            std::abort();
    }
    return 0;
}
