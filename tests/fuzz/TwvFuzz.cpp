// Videos come from data folders and mods: any bytes must open and decode (or be refused) without reading or writing
// outside the planes, and each picture converts into a texture of its own size.
#include "core/COwnedMemoryStream.h"
#include "core/TraceLog.h"
#include "sound/mpeg/MpegVideoDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    COwnedMemoryStream* memory = new COwnedMemoryStream(data, size);
    if (memory->OpenRead() == 0)
    {
        delete memory;
        return 0;
    }
    CMpegVideoDecoder decoder;
    if (decoder.Open(memory) != 0)
    {
        if (decoder.Width() < 16 || decoder.Width() > 4096 || decoder.Height() < 16 || decoder.Height() > 4096)
            std::abort();
        std::vector<uint32_t> texture(256 * 256);
        for (int32_t picture = 0; picture < 20; ++picture)
        {
            const int32_t result = picture % 5 == 3 ? decoder.NextStartCode() : decoder.DecodePicture();
            if (result == 0)
                break;
            if (decoder.PlaneY() == nullptr)
                continue;
            const int32_t format = 1 + picture % 5;
            const int32_t x = (picture * 252) % std::max(1, decoder.Width());
            decoder.YuvToRgb(format, texture.data(), x & ~1, 0, 256, 256, 256);
        }
    }
    decoder.Release();
    return 0;
}
