// Bitmap pictures come from level folders and users: any bytes must decode or be refused without harm, and what
// decodes must survive the writer unchanged.
#include "core/TraceLog.h"
#include "graphics/services/CBmpCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    CBmpImage image;
    if (!CBmpCodec::Decode(data, size, image, "fuzz.bmp"))
    {
        if (!image.pixels.empty())
            std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > CBmpCodec::MaxSide ||
        image.height > CBmpCodec::MaxSide ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        std::abort();
    const std::vector<uint8_t> written = CBmpCodec::Encode(image.pixels.data(), image.width, image.height, 32);
    CBmpImage again;
    if (!CBmpCodec::Decode(written.data(), written.size(), again, "fuzz.bmp") || again.pixels != image.pixels)
        std::abort();
    return 0;
}
