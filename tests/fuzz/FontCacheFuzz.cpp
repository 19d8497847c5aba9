// Font width cache files lie in the output folder where anything may have changed them: any bytes must be taken
// whole or not at all.
#include "core/CMemoryStream.h"
#include "core/INTERFACE3/FontWidthCache.h"
#include "core/TraceLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (DiscardTraceLog(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    auto length = static_cast<int32_t>(size);
    auto* block = new uint8_t[size + 1];
    if (size != 0)
        std::memcpy(block, data, size);
    SFontWidthKey want;
    want.height = 13;
    want.faceName = "DejaVu Sans";
    std::vector<int32_t> widths;
    bool found = false;
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        found = FontWidthCache::ReadStream(stream, static_cast<int32_t>(size), want, widths);
    }
    delete[] block;
    if (found != (widths.size() == static_cast<size_t>(FontWidthCache::CodeUnits)))
        std::abort();
    return 0;
}
