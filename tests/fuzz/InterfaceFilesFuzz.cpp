// Reads interface set files and layout files from arbitrary bytes: the first byte chooses the reader (0 the set
// file, 1 a panel layout, 2 the dialog layout), the rest is the file.
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"
#include "ui/InterfaceSet.h"
#include "ui/LayoutFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    DiscardTraceLog();
    const uint8_t selector = data[0] % 3;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (selector == 0)
    {
        int32_t length = static_cast<int32_t>(text.size());
        auto* buffer = new uint8_t[text.size() + 1];
        if (!text.empty())
            std::memcpy(buffer, text.data(), text.size());
        {
            CMemoryStream stream(&buffer, &length, CStream::ModeRead);
            ReadInterfaceSetNames(stream);
        }
        delete[] buffer;
    }
    else if (selector == 1)
    {
        PanelLayout layout;
        ReadPanelLayoutText(text, layout, 1024);
    }
    else
    {
        DialogLayout layout;
        ReadDialogLayoutText(text, layout, 1024, 768);
        ReadDialogLayoutText(text, layout, 800, 600);
    }
    return 0;
}
