// The demo interface style on the OpenGL device: dialog frames of three sizes (the design size; wider and higher,
// so the frame repeats in rows and columns; narrower and higher, so it is cut across and repeats down) and rows of
// DejaVu glyphs in the style's three text fonts with their shadows, in one picture compared with its golden
// picture.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "graphics/services/CTexture.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tests/support/ui/UiHarness.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A window of the dialog style set whose block also gets items a test makes.
class FramedWindow : public CIfWindow
{
public:
    std::function<void(CTextBlock&)> extra;

    void BuildFrameItems(CTextBlock& block, CTextBlock* keySibling) override
    {
        CIfWindow::BuildFrameItems(block, keySibling);
        if (extra)
            extra(block);
    }
};

class UiFrames : public gltest::DemoStyleGraphics
{
protected:
    void TearDown() override
    {
        windows.clear();
        DemoStyleGraphics::TearDown();
    }

    FramedWindow& AddWindow(const SIfRect& rect, std::function<void(CTextBlock&)> extra = {})
    {
        auto window = CRefCountedPtr<FramedWindow>::Adopted(new FramedWindow);
        window->extra = std::move(extra);
        EXPECT_EQ(window->Create(rect, GetStyleSet(0)), 1);
        window->Update();
        CIfDesktop::AddWindowAtTop(window.Get());
        windows.push_back(window);
        return *window.Get();
    }

    std::vector<CRefCountedPtr<FramedWindow>> windows;
};

// Pixel words of the frame's pieces (red in the low byte).
constexpr uint32_t CentreColour = 0x6E3C28;
constexpr uint32_t LeftColour = 0xE65028;
constexpr uint32_t RightColour = 0x28C8E6;
constexpr uint32_t TopLeftColour = 0xC828C8;
constexpr uint32_t BottomRightColour = 0xF5F5F5;

TEST_F(UiFrames, DemoFramesOfThreeSizesAndGlyphRowsWithShadowsInOnePicture)
{
    // The style's textures, from their files, are held by the texture manager as well.
    ASSERT_EQ(InterfaceStyleData().textures.size(), 3u);
    for (const CTexture* texture : InterfaceStyleData().textures)
        EXPECT_EQ(texture->m_refs, 2) << texture->m_name.c_str();
    EXPECT_STREQ(InterfaceStyleData().textures[0]->m_name.c_str(), "Interface\\Frame.tex");

    AddWindow({16, 16, 48, 48});
    AddWindow({64, 16, 300, 170});
    AddWindow({320, 16, 346, 200});
    const std::u16string line = u"Tarnhelve: frames & glyphs 0123 \u00C5\u00C9\u00D6 gjpqy";
    const SIfRect textRect{16, 220, 624, 464};
    AddWindow(textRect,
              [&](CTextBlock& block)
              {
                  for (int32_t row = 0; row < 3; ++row)
                  {
                      CIfFont& font = *InterfaceStyleData().fonts[row];
                      const CIfFont::GlyphBatch batch(font); // the row's new glyphs go to the device at once
                      int32_t x = textRect.left + 16;
                      const int32_t y = textRect.top + 16 + row * 64;
                      for (const char16_t code : line)
                      {
                          CTextItem* item = font.MakeGlyphItem(code, x, y, textRect, 0xFFFFFFFFu, 0, false, false);
                          if (item != nullptr)
                              block.glyphItems.push_back(item);
                          x += font.widths[code];
                      }
                  }
              });

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    auto at = [&pixels](int32_t x, int32_t y)
    {
        return pixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFFu;
    };
    EXPECT_EQ(at(18, 18), TopLeftColour) << "the design size's corner";
    EXPECT_EQ(at(32, 32), CentreColour) << "the design size's centre";
    EXPECT_EQ(at(46, 46), BottomRightColour);
    EXPECT_EQ(at(66, 100), LeftColour) << "the repeated frame's left border";
    EXPECT_EQ(at(298, 100), RightColour) << "its right border";
    // No seam where the repeated centre's items meet.
    for (int32_t x = 72; x < 292; ++x)
        ASSERT_EQ(at(x, 100), CentreColour) << x;
    for (int32_t y = 24; y < 162; ++y)
        ASSERT_EQ(at(150, y), CentreColour) << y;
    EXPECT_EQ(at(298, 168), BottomRightColour) << "its last row and column end with the corner";
    EXPECT_EQ(at(322, 100), LeftColour) << "the cut frame keeps its left border";
    EXPECT_EQ(at(344, 100), RightColour) << "and its right border";
    EXPECT_EQ(at(344, 198), BottomRightColour);
    // Every text row has text and shadow pixels over the centre behind them.
    for (int32_t row = 0; row < 3; ++row)
    {
        int32_t inked = 0;
        for (int32_t y = 236 + row * 64; y < 236 + row * 64 + 24; ++y)
            for (int32_t x = 32; x < 400; ++x)
                inked += at(x, y) != CentreColour ? 1 : 0;
        EXPECT_GT(inked, 100) << "row " << row;
    }
    EXPECT_TRUE(testsupport::MatchesGolden("ui-frames", 640, 480, pixels));
}

} // namespace
