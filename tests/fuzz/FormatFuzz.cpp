// Formats from data files: any format text, with a fixed set of arguments of every kind, must give a complete
// text without reading past an argument or its own end.
#include "core/Format.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string narrow(reinterpret_cast<const char*>(data), size);
    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        wide.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    int counter = 0;
    CStr text = StrFormat(narrow.c_str(), 42, "text", u"wide", 1.5, &counter, -7, int64_t{1} << 40, 'c',
                          static_cast<const char*>(nullptr), 3u);
    CWStr wideText = WStrFormat(wide.c_str(), u"wide", "text", 42, 2.5, -1, &counter, u'w', uint64_t{9}, 'n');
    EstimateFormatLength(narrow.c_str(), 42, "text", 1.5);
    if (text.c_str()[text.GetLength()] != 0 || wideText.c_str()[wideText.GetLength()] != 0 || counter != 0)
    {
        __builtin_trap();
    }
    return 0;
}
