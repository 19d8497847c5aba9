/*
 * Builds a complete RIFF/WAVE image in memory from 16-bit samples and can store it as a file.
 * WriteWaveBytes appends little-endian fields and samples to one byte vector through the small
 * helpers; WriteWaveFile calls it first, then hands the finished bytes over in a single write.
 */
#include "sound/WaveFileWriter.h"

#include "core/CSWDFile.h"

#include <cstring>

namespace
{

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutId(std::vector<uint8_t>& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

} // namespace

std::vector<uint8_t> WriteWaveBytes(const SWaveFileFormat& format, const int16_t* samples, size_t count)
{
    const uint32_t bytesPerSample = format.bits == 8 ? 1 : 2;
    // count covers the samples of all channels together, so it is not multiplied by the channel
    // count.
    const uint32_t dataBytes = static_cast<uint32_t>(count) * bytesPerSample;
    const uint32_t blockAlign = format.channels * bytesPerSample;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes + 1);
    PutId(out, "RIFF");
    // The RIFF size includes the padding byte, the data chunk's size does not: three 8-bit samples
    // give 36 + 3 + 1 = 40 here and 3 there.
    Put32(out, 36 + dataBytes + (dataBytes & 1));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, format.channels);
    Put32(out, format.rate);
    Put32(out, format.rate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, format.bits == 8 ? 8 : 16);
    PutId(out, "data");
    Put32(out, dataBytes);
    for (size_t i = 0; i < count; ++i)
    {
        // -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
        if (format.bits == 8)
            out.push_back(static_cast<uint8_t>((samples[i] >> 8) + 128));
        else
            Put16(out, static_cast<uint16_t>(samples[i]));
    }
    // Chunks are padded to an even size.
    if ((dataBytes & 1) != 0)
        out.push_back(0);
    return out;
}

bool WriteWaveFile(const char* name, const SWaveFileFormat& format, const int16_t* samples, size_t count)
{
    const std::vector<uint8_t> bytes = WriteWaveBytes(format, samples, count);
    CSWDFile file;
    if (file.open(name, CStream::ModeWrite) == 0)
        return false;
    file.write(bytes.data(), static_cast<int32_t>(bytes.size()));
    return file.Close() != 0;
}
