// A profile's settings block is outside input: any bytes are read, applied and captured again without harm, and
// the captured block keeps its size and a terminated interface set name.
#include "app/CSettingsBlock.h"
#include "app/PlayerSettings.h"
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    if (size > 4 * CSettingsBlock::Size)
        return 0;
    auto* buffer = new uint8_t[size + 1];
    if (size > 0)
        std::memcpy(buffer, data, size);
    int32_t length = static_cast<int32_t>(size);
    {
        CMemoryStream stream(&buffer, &length, CStream::ModeRead, length);
        ReadSettings(stream);
    }
    delete[] buffer;
    CSettingsBlock block;
    CaptureSettings(block);
    const CSettingsBlock::Bytes bytes = block.ToBytes();
    if (bytes[0x02C + CSettingsBlock::InterfaceSetSize - 1] != 0)
        std::abort();
    CSettingsBlock back;
    back.FromBytes(bytes);
    // Bytes, not fields: a NaN read from a profile never compares equal to itself.
    if (back.ToBytes() != bytes)
        std::abort();
    return 0;
}
