#pragma once

#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "graphics/device/GraphDevice.h"
#include "tests/support/FakeTextures.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace markuptest
{

// Box fonts: the face name "BoxN" gives boxes N pixels wide, so every character advances N + 1 pixels; the
// baseline lies a quarter of the height above the bottom.
inline std::unique_ptr<IFontGlyphSource> BoxGlyphs(const CIfFont& font, std::string&)
{
    const int32_t width = font.faceName.size() > 3 ? std::stoi(font.faceName.substr(3)) : 7;
    return std::make_unique<BoxFont>(width, font.pixelHeight);
}

// A window whose caption, format, look and text parameters a test sets.
class CaptionWindow : public CIfWindow
{
public:
    CWStr caption;
    uint32_t format = CaptionFormat::Tags | CaptionFormat::AlignLeft | CaptionFormat::AlignTop;
    int32_t visualState = 0;
    int32_t paramA = 0;
    int32_t paramB = 0;
    int32_t caretWord = 0;

    const CWStr* GetCaption() override { return &caption; }
    uint32_t GetCaptionFormat() override { return format; }
    int32_t GetVisualState() override { return visualState; }
    int32_t GetTextParamA() override { return paramA; }
    int32_t GetTextParamB() override { return paramB; }
    int32_t GetCaretInfo() override { return caretWord; }
};

// The toolkit on a 640 x 480 screen with box fonts, pictures from fake texture files and windows laid out with
// them. Font 0 is 8 pixels a character and 16 high (ascent 12) with state colour 0xFFABCDEF.
class MarkupFixture : public ::testing::Test
{
public:
    static constexpr uint32_t TextColour = 0xFFABCDEFu;

protected:
    void SetUp() override
    {
        SetFontGlyphSourceFactory(&BoxGlyphs);
        ui = std::make_unique<testsupport::UiHarness>();
        textures = std::make_unique<testsupport::FakeTextures>();
        font = AddFont(8, 16);
    }
    void TearDown() override
    {
        windows.clear();
        styles.clear();
        ui.reset();
        textures.reset();
        SetFontGlyphSourceFactory(nullptr);
    }

    // A box font of this advance and height (and shadow offsets) at the end of the font table.
    CIfFont* AddFont(int32_t advance, int32_t height, int32_t shadowX = 0, int32_t shadowY = 0)
    {
        auto* added = new CIfFont;
        added->faceName = "Box" + std::to_string(advance - 1);
        added->height = static_cast<int16_t>(height);
        added->pixelHeight = height;
        added->shadowX = static_cast<int8_t>(shadowX);
        added->shadowY = static_cast<int8_t>(shadowY);
        EXPECT_TRUE(added->MakeWidths());
        InterfaceStyleData().fonts.push_back(added);
        return added;
    }

    // A style set whose normal state draws in font `fontIndex` and TextColour, inside a frame.
    testsupport::StyleSetBuilder& Look(int32_t fontIndex = 0, int32_t left = 0, int32_t top = 0, int32_t right = 0,
                                       int32_t bottom = 0)
    {
        styles.push_back(std::make_unique<testsupport::StyleSetBuilder>());
        testsupport::StyleSetBuilder& look = *styles.back();
        look.Frame(left, top, right, bottom).State(0, fontIndex).Record(0, 0, {TextColour});
        return look;
    }

    // A window over `rect` with a look, laid out with its caption.
    CaptionWindow& Window(const SIfRect& rect, const std::u16string& caption, CIfStyleSet* look = nullptr,
                          uint32_t format = CaptionFormat::Tags | CaptionFormat::AlignLeft | CaptionFormat::AlignTop)
    {
        auto window = CRefCountedPtr<CaptionWindow>::Adopted(new CaptionWindow);
        window->caption = CWStr(caption.c_str());
        window->format = format;
        EXPECT_EQ(window->Create(rect, look != nullptr ? look : Look().Get()), 1);
        window->Update();
        windows.push_back(window);
        return *window.Get();
    }

    static const std::vector<CTextItem*>& Items(CIfWindow& window) { return window.GetCachedBlock(0)->glyphItems; }
    static std::vector<int32_t> Lefts(CIfWindow& window)
    {
        std::vector<int32_t> lefts;
        for (const CTextItem* item : Items(window))
            lefts.push_back(item->rect.left);
        return lefts;
    }
    static std::vector<uint32_t> Colours(CIfWindow& window)
    {
        std::vector<uint32_t> colours;
        for (const CTextItem* item : Items(window))
            colours.push_back(item->colour);
        return colours;
    }

    std::unique_ptr<testsupport::UiHarness> ui;
    std::unique_ptr<testsupport::FakeTextures> textures;
    CIfFont* font = nullptr;
    std::vector<std::unique_ptr<testsupport::StyleSetBuilder>> styles;
    std::vector<CRefCountedPtr<CaptionWindow>> windows;
};

} // namespace markuptest
