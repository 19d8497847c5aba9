// Wave files come from data folders and mods: any bytes must load as a RIFF or Ogg wave or be refused without
// harm, and what loads must be consistent and survive the writer.
#include "core/TraceLog.h"
#include "sound/CWave.h"
#include "sound/OggToWave.h"
#include "sound/WaveFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

// Aborts unless the image is 16-bit, mono or stereo, within the rate range and made of whole
// samples. 100 samples must come with 200 data bytes; a header-only parse skips that comparison.
void CheckImage(const SWaveImage& image, bool headerOnly)
{
    if (image.channels < 1 || image.channels > 2 || image.rate < 1000 || image.rate > 192000 || image.bits != 16 ||
        image.dataBytes % 2 != 0)
        std::abort();
    if (!headerOnly && image.samples.size() * 2 != image.dataBytes)
        std::abort();
}

} // namespace

// Parses the same bytes as RIFF and then as Ogg, independently, so an input refused by the first
// still reaches the second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    SWaveImage header;
    SWaveImage image;
    const bool headerLoads = ParseRiffWave(data, size, true, header);
    const bool loads = ParseRiffWave(data, size, false, image);
    // Reading only the header must give the same verdict as reading the samples too.
    if (headerLoads != loads)
        std::abort();
    if (loads)
    {
        CheckImage(header, true);
        CheckImage(image, false);
        if (header.dataBytes != image.dataBytes)
            std::abort();
        SWaveFileFormat format;
        format.rate = image.rate;
        format.channels = image.channels;
        const std::vector<uint8_t> written = WriteWaveBytes(format, image.samples.data(), image.samples.size());
        SWaveImage again;
        // The samples must come back unchanged from the writer's own output.
        if (!ParseRiffWave(written.data(), written.size(), false, again) || again.samples != image.samples)
            std::abort();
    }
    std::vector<uint8_t> decoded;
    if (OggBytesToWave(data, size, decoded) != 0)
    {
        // The decoded bytes form a whole RIFF file, so the limit allows 44 bytes beyond
        // OggMaxDecodedBytes.
        if (decoded.size() > OggMaxDecodedBytes + 44)
            std::abort();
        SWaveImage fromOgg;
        if (!ParseRiffWave(decoded.data(), decoded.size(), false, fromOgg))
            std::abort();
        CheckImage(fromOgg, false);
    }
    return 0;
}
