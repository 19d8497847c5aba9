// Language files from data folders and archives: any bytes must load or be refused without harm.
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "core/Translation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    // Up to 8 MiB: language files of a million entries are where slow loading shows.
    constexpr size_t kMaxInput = 8u << 20;
    int32_t length = static_cast<int32_t>(size > kMaxInput ? kMaxInput : size);
    uint8_t* block = new uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(block, data, static_cast<size_t>(length));
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        if (LoadLanFile(stream, "fuzz.lan") == 1)
        {
            CWStr out;
            TranslateFormat(out, "translateX", u"a", u"b");
            TranslateFormatF(out, "translateX", 1, u"c");
        }
    }
    delete[] block;
    ResetTranslations();
    return 0;
}
