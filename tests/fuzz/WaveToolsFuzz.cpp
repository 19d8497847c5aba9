// soundtool reads wave files that anyone hands it: any bytes must read as 16-bit PCM or be refused with a reason,
// and what reads must hold whole frames, survive the writer byte for byte and resample without harm.
#include "sound/WaveFileWriter.h"
#include "tools/soundtext/WaveTools.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    soundtext::SPcmWave wave;
    std::string problem;
    if (!soundtext::ReadPcmWave(data, size, wave, problem))
    {
        if (problem.empty())
            std::abort();
        return 0;
    }
    if ((wave.channels != 1 && wave.channels != 2) || wave.rate == 0 || wave.samples.size() % wave.channels != 0 ||
        wave.samples.size() * 2 > size)
        std::abort();
    SWaveFileFormat format;
    format.rate = wave.rate;
    format.channels = wave.channels;
    const std::vector<uint8_t> written = WriteWaveBytes(format, wave.samples.data(), wave.samples.size());
    soundtext::SPcmWave again;
    if (!soundtext::ReadPcmWave(written.data(), written.size(), again, problem) || again.samples != wave.samples ||
        again.rate != wave.rate || again.channels != wave.channels)
        std::abort();
    // A few rates from the file's (kept between 8 and 96 kHz, and the input short, so that a run stays quick).
    if (wave.samples.size() <= 4096)
    {
        for (const uint32_t to : {8000u, 22050u, 44100u})
        {
            const std::vector<int16_t> out =
                soundtext::Resample(wave.samples, wave.channels, std::clamp(wave.rate, 8000u, 96000u), to);
            if (out.size() % wave.channels != 0)
                std::abort();
        }
    }
    return 0;
}
