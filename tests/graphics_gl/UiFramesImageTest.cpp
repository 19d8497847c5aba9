// The demo interface style on the OpenGL device: dialog frames of three sizes (the design size; wider and higher,
// so the frame repeats in rows and columns; narrower and higher, so it is cut across and repeats down) and rows of
// DejaVu glyphs in the style's three text fonts with their shadows, in one picture compared with its golden
// picture.
#include "core/CMemoryStream.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/StyleFileWriter.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/services/CTexture.h"
#include "platform/Environment.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tests/support/ui/UiHarness.h"
#include "tools/styletext/DemoStylePictures.h"
#include "tools/styletext/StyleText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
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

class UiFrames : public gltest::GlGraphics
{
protected:
    void SetUp() override
    {
        GlGraphics::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        manager = std::make_unique<CTextureManager>();
        // The demo style's textures as make-devdata writes them, in the output folder of a file system of the test.
        files.SetOutputFolder(folder.Path().string().c_str());
        CSWDFileSystem::SetInstance(&files);
        for (const DemoStylePicture& picture : DemoStylePictures())
        {
            TexWriterFile file;
            file.frames = static_cast<uint32_t>(picture.frames.size());
            for (const std::vector<uint32_t>& pixels : picture.frames)
            {
                TexWriterImage image;
                image.width = picture.side;
                image.height = picture.side;
                image.pixels = pixels;
                file.images.push_back(image);
            }
            std::string error;
            ASSERT_TRUE(SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), file, error)) << error;
        }
        ui = std::make_unique<testsupport::UiHarness>(false);
        // As the program sets them for this device: pixel centres on whole coordinates.
        SItemDrawSettings& items = ItemDrawSettings();
        items.filteredOffsetX = items.filteredOffsetY = items.pointOffsetX = items.pointOffsetY = -0.5f;
        const std::string path = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".") +
                                 "/tools/data/interface/DemoMenu.style";
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        StyleFileSource source;
        std::string error;
        ASSERT_TRUE(ParseStyleText(text.str(), source, error)) << path << ": " << error;
        const std::vector<uint8_t> bytes = WriteStyleFile(source, StyleFileVersion2, error);
        ASSERT_FALSE(bytes.empty()) << error;
        auto length = static_cast<int32_t>(bytes.size());
        auto* block = new uint8_t[bytes.size()];
        std::memcpy(block, bytes.data(), bytes.size());
        int32_t read = 0;
        {
            CMemoryStream stream(&block, &length, CStream::ModeRead);
            read = ReadInterfaceStyleStream(stream, StyleFileVersion2, 640, 480);
        }
        delete[] block;
        ASSERT_EQ(read, 1);
    }
    void TearDown() override
    {
        windows.clear();
        if (ui)
        {
            CIfDesktop::ResetToolkit();
            ReleaseInterfaceStyle();
        }
        ui.reset();
        manager.reset();
        CSWDFileSystem::SetInstance(nullptr);
        GlGraphics::TearDown();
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

    CSWDFileSystem files;
    std::unique_ptr<CTextureManager> manager;
    std::unique_ptr<testsupport::UiHarness> ui;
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
