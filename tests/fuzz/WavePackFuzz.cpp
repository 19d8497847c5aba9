// Wave pack files come from data folders and mods: any bytes must read as a pack or be refused without harm, and
// what reads must keep its bounds and survive the writer and the text form byte for byte.
#include "core/TraceLog.h"
#include "sound/WavePackFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    SWavePackFile pack;
    if (!ParseWavePack(data, size, pack))
        return 0;
    if (pack.records.size() != static_cast<size_t>(pack.group0) + pack.group1 ||
        pack.records.size() > SWavePackFile::MaxRecords)
        std::abort();
    for (const SWavePackRecord& record : pack.records)
    {
        if (record.wave.size() > SWavePackFile::MaxNameLength)
            std::abort();
    }
    const std::vector<uint8_t> written = WriteWavePack(pack);
    SWavePackFile again;
    if (!ParseWavePack(written.data(), written.size(), again) || again.records != pack.records ||
        WriteWavePack(again) != written)
        std::abort();
    // The text form holds every record whose name fits a line.
    bool textual = true;
    for (const SWavePackRecord& record : pack.records)
    {
        textual = textual && !record.wave.empty() && record.wave.find_first_of("\r\n") == std::string::npos &&
                  record.wave.find_first_not_of(" \t\f\v") == 0;
    }
    if (textual)
    {
        SWavePackFile fromText;
        if (!ParseWavePackText(WriteWavePackText(pack), fromText) || WriteWavePack(fromText) != written)
            std::abort();
    }
    return 0;
}
