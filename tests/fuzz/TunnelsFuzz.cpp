// Reads tunnel profiles files from arbitrary bytes.
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"
#include "graphics/terrain/TunnelProfiles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Runs the tunnel profiles reader over a copy of at most 64 KiB and checks nothing afterwards, so
// only a crash or sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    DiscardTraceLog();
    int32_t length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size != 0)
        std::memcpy(buffer, data, size);
    {
        // The stream points at buffer and length, so it ends before the delete.
        CMemoryStream stream(&buffer, &length, CStream::ModeRead);
        ReadTunnelProfiles(stream);
    }
    delete[] buffer;
    return 0;
}
