// Compiled modules come from data folders, archives and saved games: any bytes must read or be refused without
// harm, and a module that reads must write back to the same body.
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/ScriptNativeCount.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

int ReadFrom(uint8_t* block, int32_t length, CCompiledScriptBody& body)
{
    CMemoryStream stream(&block, &length, CStream::ModeRead);
    return body.ReadBody(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    int32_t length = static_cast<int32_t>(size > 1 << 20 ? 1 << 20 : size);
    uint8_t* block = new uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(block, data, static_cast<size_t>(length));
    CCompiledScriptBody body;
    const int read = ReadFrom(block, length, body);
    delete[] block;
    if (read == 0)
        return 0;
    body.Validate(kScriptNativeCount);
    uint8_t* written = nullptr;
    int32_t writtenSize = 0;
    {
        CMemoryStream stream(&written, &writtenSize, CStream::ModeWrite);
        body.WriteBody(stream);
        stream.Close();
    }
    CCompiledScriptBody again;
    if (ReadFrom(written, writtenSize, again) != 1 || !(again == body))
        __builtin_trap();
    delete[] written;
    return 0;
}
