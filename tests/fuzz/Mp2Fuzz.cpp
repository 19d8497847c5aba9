// Music tracks come from data folders and mods: any bytes must decode as Layer II frames or be refused without
// harm, and every frame that decodes holds whole sample pairs within the decoder's buffer.
#include "core/COwnedMemoryStream.h"
#include "core/TraceLog.h"
#include "sound/mpeg/WaveStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    CWaveStream* stream = new CWaveStream(memory);
    if (stream->Load(1, 0) != 0)
    {
        uint32_t position = 0;
        int32_t frames = 1;
        do
        {
            if (stream->m_nDataBytes != 0 && stream->m_nDataBytes != 2304)
                std::abort();
            if (stream->m_nSamples * 4 != stream->m_nDataBytes || position != 0)
                std::abort();
            volatile int16_t last = stream->m_nSamples != 0 ? stream->GetSamples(stream->m_nSamples - 1)[1] : 0;
            (void)last;
        } while (++frames <= 200 && stream->GetLength(position) != 0);
    }
    if (stream->Release() != 0)
        std::abort();
    return 0;
}
