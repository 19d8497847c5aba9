// Marked-up text on the OpenGL device in the demo interface style (DejaVu): a framed dialog window whose caption
// has coloured words, a blinking word drawn at a fixed tick, tab columns, a justified paragraph, an animated
// inline picture and a line revealed half way, in one picture compared with its golden picture.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "graphics/device/ScreenVertex.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tests/support/ui/UiHarness.h"

#include <cstdint>
#include <vector>

namespace
{

class CaptionedDialog : public CIfWindow
{
public:
    CWStr caption;
    const CWStr* GetCaption() override { return &caption; }
    uint32_t GetCaptionFormat() override
    {
        return CaptionFormat::Tags | CaptionFormat::WordWrap | CaptionFormat::AlignLeft | CaptionFormat::AlignTop;
    }
};

class UiText : public gltest::DemoStyleGraphics
{
protected:
    void SetUp() override
    {
        DemoStyleGraphics::SetUp();
        // Tinted items are lit by the interface lights: full light everywhere, so tag colours show as they are.
        savedLights = GetScreenLights();
        GetScreenLights() = ScreenLights();
        GetScreenLights().matrix[6] = GetScreenLights().matrix[7] = GetScreenLights().matrix[8] = 1.0f;
    }
    void TearDown() override
    {
        dialog = CRefCountedPtr<CaptionedDialog>();
        GetScreenLights() = savedLights;
        DemoStyleGraphics::TearDown();
    }

    ScreenLights savedLights;
    CRefCountedPtr<CaptionedDialog> dialog;
};

// The dialog style's centre colour (red in the low byte).
constexpr uint32_t DialogCentre = 0x6E3C28;

TEST_F(UiText, TagsColumnsParagraphPictureBlinkAndRevealInOnePicture)
{
    // Laid out at tick 5, drawn at tick 35: the blinking word shows (ticks 6 to 15 of every 20), the picture is on
    // its first frame and the revealed line (one character every 2 ticks from tick 7) shows its first 15.
    ui->SetTick(5);
    dialog = CRefCountedPtr<CaptionedDialog>::Adopted(new CaptionedDialog);
    // Tab stops stay for the rest of the text: the last table line moves stop 2 to the right edge, so that the
    // following lines are one column wide.
    dialog->caption = CWStr(u"<0xFFFF4040>Red<*>, <0xFF40FF40>green<*> and <l10,6>blinking<l> words.\n"
                            u"<t1=0l><t2=30%l><t3=60%r>Name<t2>Kind<t3>Cost\n"
                            u"Ballista<t2>Siege<t3>300<t2=368l>\n"
                            u"<pa,f=20,r=10,i=0>A justified paragraph whose words spread to both edges of the "
                            u"window, line after line, until its last line, which keeps its own spacing.<p/>\n"
                            u"A picture <ico24b2l,'Interface\\Button.tex'> inline\n"
                            u"<ac2>Half of this line is revealed now.");
    ASSERT_EQ(dialog->Create({16, 16, 400, 300}, GetStyleSet(0)), 1);
    dialog->Update();
    CIfDesktop::AddWindowAtTop(dialog.Get());
    ui->SetTick(35);
    const CTextBlock* block = dialog->GetCachedBlock(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(dialog->m_lineListMode, 1);
    EXPECT_EQ(block->pictureTextures.size(), 1u);
    ASSERT_GE(block->lines.size(), 3u);
    EXPECT_EQ(block->lines[0].front(), 0) << "the lines before the first paragraph are drawn too";

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    auto at = [&pixels](int32_t x, int32_t y)
    {
        return pixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFFu;
    };
    // Some text pixel of the first line is red (pixel words hold red in the low byte).
    int32_t red = 0;
    for (int32_t y = 24; y < 44; ++y)
        for (int32_t x = 24; x < 60; ++x)
            red += (at(x, y) & 0xFF) > 0xC0 && ((at(x, y) >> 8) & 0xFF) < 0x80 ? 1 : 0;
    EXPECT_GT(red, 5);
    // The right part of the last line is not revealed yet.
    int32_t inked = 0;
    const CTextItem* last = block->glyphItems.back();
    for (int32_t y = last->rect.top; y < last->rect.bottom; ++y)
        for (int32_t x = 250; x < 380; ++x)
            inked += at(x, y) != DialogCentre ? 1 : 0;
    EXPECT_EQ(inked, 0) << "the unrevealed end of the last line";
    EXPECT_TRUE(testsupport::MatchesGolden("ui-text", 640, 480, pixels));
}

} // namespace
