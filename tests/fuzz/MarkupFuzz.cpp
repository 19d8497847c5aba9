// Captions, tooltips and chat lines carry tags from language files, scripts and other players: any text must
// measure, wrap, lay out and lose its tags without harm, with tags on, off and in edit mode. Every line a text
// splits into must lie inside it, every reveal sound an item takes must be given back when the window goes, and
// the character under a point must be one of the text's.
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CaretItems.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/MarkupTags.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/services/CTextureService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::unique_ptr<IFontGlyphSource> BoxGlyphs(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(font.faceName == "Wide" ? 11 : 7, font.pixelHeight);
}

// Every picture name loads: a texture of two 16 x 16 frames.
class PictureTextures : public CTextureService
{
public:
    CTexture* Load(const char* name, int32_t, const char*, int32_t) override { return Create(16, 16, 2, 0, name, -1); }
};

int32_t g_liveSounds = 0;
int32_t g_soundToken = 0;

void* GetSound(const char*)
{
    ++g_liveSounds;
    return &g_soundToken;
}

void ReleaseSound(void*)
{
    --g_liveSounds;
}

class FuzzWindow : public CIfWindow
{
public:
    CWStr caption;
    uint32_t format = 0;
    int32_t caretWord = 0;
    const CWStr* GetCaption() override { return &caption; }
    uint32_t GetCaptionFormat() override { return format; }
    int32_t GetCaretInfo() override { return caretWord; }
};

// The fonts and the tag fonts' style set live for the whole run; these keep them reachable after the style data's
// lists are gone at exit.
CIfFont* volatile g_fonts[2] = {};
CIfStyleSet* volatile g_tagSet = nullptr;
int32_t g_fontCount = 0;

CIfFont* AddFont(const char* face, int32_t height, int32_t shadow)
{
    auto* font = new CIfFont;
    g_fonts[g_fontCount++ % 2] = font;
    font->faceName = face;
    font->height = static_cast<int16_t>(height);
    font->pixelHeight = height;
    font->shadowX = static_cast<int8_t>(-shadow);
    font->shadowY = static_cast<int8_t>(shadow);
    if (!font->MakeWidths())
        std::abort();
    InterfaceStyleData().fonts.push_back(font);
    return font;
}

CIfStyleSet* MakeSet(int32_t states)
{
    auto* set = new CIfStyleSet;
    for (int32_t key = 0; key < states; ++key)
    {
        auto* state = new CIfStyleState;
        state->records = {static_cast<uint32_t>(key % 2), 0xFFFFFFFFu, 1u, 0xFF102030u + static_cast<uint32_t>(key),
                          0xFFFFFFFFu};
        state->pieces[CIfStyleState::PieceLeft].destination = {0, 0, 3, 1};
        state->pieces[CIfStyleState::PieceTop].destination = {0, 0, 1, 2};
        set->states[key] = state;
    }
    return set;
}

CIfStyleSet* Setup()
{
    DiscardTraceLog();
    SetFontGlyphSourceFactory(&BoxGlyphs);
    static PictureTextures textures;
    TService<CTextureService>::Install(&textures);
    ToolkitHooks hooks = GetToolkitHooks();
    hooks.waveGet = &GetSound;
    hooks.waveRelease = &ReleaseSound;
    SetToolkitHooks(hooks);
    GraphDevice().screenWidth = 800;
    GraphDevice().screenHeight = 600;
    AddFont("Box", 14, 0);
    AddFont("Wide", 20, 2);
    g_tagSet = MakeSet(3);
    SetStyleSet(StyleSets::TextTagFonts, g_tagSet);
    return MakeSet(1);
}

void CheckSpans(const std::vector<TextLineSpan>& spans, int32_t length)
{
    for (const TextLineSpan& span : spans)
    {
        if (span.start < 0 || span.length < 1 || span.start + span.length > length + 1 || span.height < 0)
            std::abort();
    }
}

} // namespace

// The bytes are UTF-16 in little-endian order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CIfStyleSet* const look = Setup();
    if (size > 16384)
        return 0;
    std::vector<char16_t> text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    text.push_back(0);
    const auto length = static_cast<int32_t>(text.size() - 1);
    CIfFont* font = InterfaceStyleData().fonts[0];

    const uint32_t formats[] = {
        CaptionFormat::Tags | CaptionFormat::WordWrap,
        CaptionFormat::AlignLeft | CaptionFormat::AlignTop,
        CaptionFormat::EditMode | CaptionFormat::AlignLeft | CaptionFormat::AlignTop,
        CaptionFormat::Tags | CaptionFormat::AlignRight | CaptionFormat::AlignBottom | CaptionFormat::NoLineBreaks,
    };
    for (const uint32_t format : formats)
    {
        int32_t caret = length / 2;
        int32_t caretX = 0;
        int32_t caretRight = 0;
        int32_t caretLine = 0;
        (void)MeasureMarkupText(text.data(), format, font, 120, &caret, &caretX, &caretRight, &caretLine);
        std::vector<TextLineSpan> spans;
        (void)WrapMarkupText(text.data(), format, font, 90, spans);
        CheckSpans(spans, length);

        auto* window = new FuzzWindow;
        window->caption = CWStr(text.data(), length);
        window->format = format;
        window->caretWord = CaretWord::Make(caret, length / 4, length / 3);
        window->Create({20, 30, 220, 130}, look);
        window->Update();
        const CTextBlock* block = window->GetCachedBlock(0);
        if (block == nullptr)
            std::abort();
        for (int32_t y = 30; y < 130; y += 7)
        {
            const int32_t index = TextIndexFromPoint(*window, 20 + y, y);
            if (index < -1 || index > 1023)
                std::abort();
        }
        window->Release();
        if (g_liveSounds != 0)
            std::abort();
    }
    CWStr stripped(text.data(), length);
    StripMarkup(stripped);
    if (stripped.GetLength() > length)
        std::abort();
    return 0;
}
