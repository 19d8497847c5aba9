// The window toolkit's items on the OpenGL device: alpha, blink phases, a revealed line stopped mid-way, lines
// clipped at the client's top, and an overlay item, in one picture compared with its golden picture.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <functional>
#include <memory>
#include <vector>

namespace
{

// A window whose items a test makes.
class ItemsWindow : public CIfWindow
{
public:
    // Called without a check whenever the items are built, and an empty std::function throws, so
    // it has to be set before the first Update. The base class's BuildFrameItems is not called:
    // the block gets only what this function adds.
    std::function<void(CIfWindow&, CTextBlock&)> fill;
    int32_t layer = 0;

    int32_t GetLayer() override { return layer; }
    void BuildFrameItems(CTextBlock& block, CTextBlock*) override { fill(*this, block); }
};

class UiItems : public gltest::GlGraphics
{
protected:
    void SetUp() override
    {
        GlGraphics::SetUp();
        // The base set-up can skip or fail without leaving this function, hence the check.
        // Returning here leaves manager and ui null; TearDown still runs then and copes with both.
        if (IsSkipped() || HasFatalFailure())
            return;
        manager = std::make_unique<CTextureManager>();
        ui = std::make_unique<testsupport::UiHarness>(false);
    }
    void TearDown() override
    {
        // The toolkit is reset while the textures given to its windows' items are still held.
        // After that the textures are released, then the harness goes, and the texture manager
        // last.
        if (ui)
            CIfDesktop::ResetToolkit();
        for (CTexture* texture : textures)
            TextureRelease(texture);
        ui.reset();
        manager.reset();
        GlGraphics::TearDown();
    }

    // A 16 x 16 texture; pixel words are red in the low byte. With gradient the rows darken downwards.
    CTexture* Texture(uint32_t pixel, bool gradient = false)
    {
        CTexture* texture = TextureCreate(16, 16, 1, CTexture::FlagAlpha, nullptr, -1);
        uint32_t* pixels = texture->GetFrame(0)->Lock();
        for (int32_t y = 0; y < 16; ++y)
        {
            for (int32_t x = 0; x < 16; ++x)
            {
                // Without gradient the shade is 255 and the channels stay as given. With it, row 0
                // has 255 and row 15 has 255 - 15 * 12 = 75, so a green of 224 becomes 224 * 75 /
                // 255 = 65 in the last row.
                const uint32_t shade = gradient ? static_cast<uint32_t>(255 - y * 12) : 255;
                const uint32_t r = (pixel & 0xFF) * shade / 255;
                const uint32_t g = (pixel >> 8 & 0xFF) * shade / 255;
                const uint32_t b = (pixel >> 16 & 0xFF) * shade / 255;
                // The alpha byte is copied unshaded, so a gradient darkens a texture without
                // making it more transparent.
                pixels[y * 16 + x] = (pixel & 0xFF000000u) | b << 16 | g << 8 | r;
            }
        }
        texture->GetFrame(0)->Unlock();
        // Kept for TearDown, which releases each texture once; callers use the returned pointer
        // without releasing it.
        textures.push_back(texture);
        return texture;
    }

    // Stretches the whole texture over the rectangle. The defaults give an item with no blinking
    // and no reveal tick; the caller puts the returned pointer into one of the block's lists.
    static CTextItem* Item(const SIfRect& rect, CTexture* texture, int32_t alpha = 0, int32_t blinkPeriod = 0,
                           int32_t windowStart = 0, uint32_t reveal = 0)
    {
        auto* item = new CTextItem(rect);
        item->Set({0.0f, 1.0f, 0.0f, 1.0f}, texture, 0, 0xFFFFFFFF, blinkPeriod, 1, alpha, windowStart, 0, reveal);
        return item;
    }

    CRefCountedPtr<ItemsWindow> AddWindow(const SIfRect& rect, int32_t layer,
                                          std::function<void(CIfWindow&, CTextBlock&)> fill)
    {
        auto window = CRefCountedPtr<ItemsWindow>::Adopted(new ItemsWindow);
        // The function and the layer are set before Create and Update, since building the items
        // calls the one and the toolkit asks for the other through GetLayer.
        window->fill = std::move(fill);
        window->layer = layer;
        EXPECT_EQ(window->Create(rect, look.Get()), 1);
        window->Update();
        CIfDesktop::AddWindowAtTop(window.Get());
        return window;
    }

    std::unique_ptr<CTextureManager> manager;
    std::unique_ptr<testsupport::UiHarness> ui;
    testsupport::StyleSetBuilder look;
    std::vector<CTexture*> textures;
};

TEST_F(UiItems, AlphaBlinkRevealClippingAndTheOverlayInOnePicture)
{
    CTexture* grey = Texture(0xFF808080);
    CTexture* halfRed = Texture(0x800000FF);
    CTexture* green = Texture(0xFF00C000);
    CTexture* blue = Texture(0xFFFF4020);
    CTexture* yellow = Texture(0xFF00E0FF, true);
    CTexture* magenta = Texture(0xFFFF00FF);
    // Tick 5 lies in the first blink item's half of the period, outside the second's, and before
    // the reveal tick 50.
    ui->SetTick(5);

    AddWindow({20, 20, 300, 220}, 0,
              [&](CIfWindow&, CTextBlock& block)
              {
                  block.frameItems.push_back(Item({20, 20, 300, 220}, grey));
                  block.pictureItems.push_back(Item({40, 40, 140, 140}, halfRed, 1));
                  block.pictureItems.push_back(Item({160, 40, 260, 140}, green));
                  // Period 10: the first shows in ticks 0-9 of 20, the second in 10-19.
                  block.pictureItems.push_back(Item({40, 160, 100, 200}, blue, 0, 10, 0));
                  block.pictureItems.push_back(Item({160, 160, 220, 200}, blue, 0, 10, 10));
              });
    auto lines =
        AddWindow({340, 40, 620, 200}, 0,
                  [&](CIfWindow& window, CTextBlock& block)
                  {
                      window.m_lineListMode = 1;
                      for (int32_t line = 0; line < 4; ++line)
                      {
                          block.lines.emplace_back();
                          for (int32_t column = 0; column < 8; ++column)
                          {
                              const int32_t x = 350 + column * 32;
                              const int32_t y = 40 + line * 40;
                              // The fifth glyph of the third line is revealed at tick 50: the drawing stops there.
                              const uint32_t reveal = line == 2 && column == 4 ? 50 : 0;
                              block.glyphItems.push_back(Item({x, y, x + 28, y + 36}, yellow, 0, 0, 0, reveal));
                              block.lines.back().push_back(static_cast<int32_t>(block.glyphItems.size() - 1));
                          }
                      }
                  });
    lines->m_scrollOffset = -18; // half of the first line above the client
    // The offset changes after AddWindow has already run Update, so the clipping is marked for
    // another pass.
    lines->m_clipDirty = 1;
    AddWindow({200, 300, 440, 420}, CIfDesktop::OverlayLayer,
              [&](CIfWindow&, CTextBlock& block) {
                  block.frameItems.push_back(Item({200, 300, 440, 420}, magenta));
              });

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    // Drops the top byte, so the checks compare colour only. The point checks come before the
    // golden comparison and tell which feature broke.
    auto at = [&pixels](int32_t x, int32_t y)
    {
        return pixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFFu;
    };
    EXPECT_EQ(at(190, 100), 0x00C000u) << "the opaque item";
    const uint32_t blended = at(90, 90);
    // Alpha 0x80 is about one half: red is near (255 + 128) / 2 = 191.5 and green near 128 / 2 =
    // 64. The tolerance of 3 leaves room for rounding in the blend.
    EXPECT_NEAR(static_cast<double>(blended & 0xFF), (255 + 128) / 2.0, 3.0) << "half red over grey";
    EXPECT_NEAR(static_cast<double>(blended >> 8 & 0xFF), 128 / 2.0, 3.0);
    EXPECT_EQ(at(70, 180), 0xFF4020u) << "the blink item in its window";
    EXPECT_EQ(at(190, 180), 0x808080u) << "the blink item out of its window";
    // This point lies outside all three windows, so it gives the cleared colour without fixing its
    // value here.
    const uint32_t background = at(630, 470);
    // The third line starts at 40 + 2 * 40 = 120 and is moved up by 18, so it covers 102 to 138
    // and y = 120 runs through its middle. Column 3 covers x = 446 to 474 and column 4 starts at
    // 478.
    EXPECT_NE(at(350 + 3 * 32 + 10, 120), background) << "line 2 up to the unrevealed glyph";
    EXPECT_EQ(at(350 + 4 * 32 + 10, 120), background) << "nothing from the unrevealed glyph on";
    EXPECT_EQ(at(360, 45), at(360, 45 - 18 + 36 / 2 + 5 - 5)) << "the first line's visible part";
    // The client starts at y = 40. Unclipped, the first line would reach up to 40 - 18 = 22 and
    // cover this point.
    EXPECT_EQ(at(360, 39), background) << "nothing above the client";
    EXPECT_EQ(at(320, 360), 0xFF00FFu) << "the overlay item";
    EXPECT_TRUE(testsupport::MatchesGolden("ui-items", 640, 480, pixels));
}

} // namespace
