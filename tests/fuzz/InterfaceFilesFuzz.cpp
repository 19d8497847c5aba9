// Reads interface set files and layout files from arbitrary bytes: the first byte chooses the reader (0 the set
// file, 1 a panel layout, 2 the dialog layout, 3 a slide-show text in UTF-16 little-endian pairs), the rest is the
// file.
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"
#include "ui/InterfaceSet.h"
#include "ui/LayoutFiles.h"
#include "ui/SlideShowText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    DiscardTraceLog();
    const uint8_t selector = data[0] % 4;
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
    else if (selector == 3)
    {
        std::u16string translation;
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            translation += static_cast<char16_t>(static_cast<uint8_t>(text[i]) | static_cast<uint8_t>(text[i + 1]) << 8);
        SSlideShowText slide;
        if (ParseSlideShowText(translation, slide) &&
            (slide.styleWord.empty() || slide.styleWord.size() > MaxSlideShowStyleWord ||
             slide.text.size() >= translation.size()))
            std::abort();
        (void)SlideShowTextStyleSet(slide.styleWord);
    }
    else
    {
        DialogLayout layout;
        ReadDialogLayoutText(text, layout, 1024, 768);
        ReadDialogLayoutText(text, layout, 800, 600);
    }
    return 0;
}
