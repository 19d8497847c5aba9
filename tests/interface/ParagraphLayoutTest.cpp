#include "UiTestWindows.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CParagraphLayout.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using testsupport::StyleSetBuilder;
using testsupport::UiHarness;

// Lays text out the way the caption layout does: one item per character at the pen on the baseline, words grouped
// by the paragraph, a carried line when the pen passes the right edge, "\n" a forced break.
void Type(CParagraphLayout& paragraph, CTextBlock& block, const std::u16string& text, int32_t width, int32_t height)
{
    for (const char16_t character : text)
    {
        if (character == u'\n')
        {
            int32_t baseline = 0;
            paragraph.m_pen = paragraph.NewLine(baseline);
            continue;
        }
        const int32_t pen = paragraph.m_pen;
        block.glyphItems.push_back(
            new CTextItem({pen, paragraph.m_baseline - height, pen + width, paragraph.m_baseline}));
        paragraph.AddItem(static_cast<int32_t>(block.glyphItems.size() - 1), character);
        paragraph.m_pen += width;
        if (paragraph.m_pen > paragraph.m_rightEdge)
            paragraph.m_pen = paragraph.Advance(width, 1);
    }
}

// Left edges of the items of one word.
std::vector<int32_t> Lefts(const CTextBlock& block, const std::vector<int32_t>& items)
{
    std::vector<int32_t> lefts;
    for (const int32_t item : items)
        lefts.push_back(block.glyphItems[item]->rect.left);
    return lefts;
}

TEST(ParagraphLayout, JustifyingSkipsALineEndedByAForcedBreakAndTheLastLine)
{
    CTextBlock block;
    {
        CParagraphLayout paragraph(nullptr, &block);
        paragraph.Open(u'a', 0, 100, 0, 50, 0);
        Type(paragraph, block, u"aa bb cc\ndd ee ff gg hh ii", 10, 10);
        paragraph.Close();
        ASSERT_EQ(paragraph.m_lines.size(), 3u);
        EXPECT_EQ(Lefts(block, paragraph.m_lines[0][2]), (std::vector<int32_t>{60, 70})) << "forced break: left";
        EXPECT_EQ(Lefts(block, paragraph.m_lines[1][1]), (std::vector<int32_t>{40, 50}));
        EXPECT_EQ(Lefts(block, paragraph.m_lines[1][2]), (std::vector<int32_t>{80, 90})) << "spread to the edge";
        EXPECT_EQ(Lefts(block, paragraph.m_lines[2][0]), (std::vector<int32_t>{0, 10})) << "the carried word";
        EXPECT_EQ(Lefts(block, paragraph.m_lines[2][2]), (std::vector<int32_t>{60, 70})) << "last line: as laid";
    }
}

TEST(ParagraphLayout, AWordWiderThanTheParagraphIsSplitAtItsLastGlyph)
{
    CTextBlock block;
    CParagraphLayout paragraph(nullptr, &block);
    paragraph.Open(u'l', 0, 35, 0, 20, 0);
    Type(paragraph, block, u"abcd", 10, 10);
    EXPECT_EQ(paragraph.m_pen, 10) << "the pen stands after the carried glyph";
    ASSERT_EQ(paragraph.m_lines.size(), 2u);
    EXPECT_EQ(paragraph.m_lines[0], (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
    EXPECT_EQ(paragraph.m_lines[1], (std::vector<std::vector<int32_t>>{{3}}));
    EXPECT_EQ(block.glyphItems[3]->rect.left, 0);
}

// Every glyph is wider than the paragraph: each carried glyph leaves a line with no word, which goes.
TEST(ParagraphLayout, AParagraphNarrowerThanAGlyphPutsEachGlyphOnALineOfItsOwn)
{
    CTextBlock block;
    CParagraphLayout paragraph(nullptr, &block);
    paragraph.Open(u'l', 0, 5, 0, 20, 0);
    Type(paragraph, block, u"ab", 10, 10);
    paragraph.Close();
    ASSERT_EQ(paragraph.m_lines.size(), 2u);
    EXPECT_EQ(paragraph.m_lines[0], (std::vector<std::vector<int32_t>>{{0}}));
    EXPECT_EQ(paragraph.m_lines[1], (std::vector<std::vector<int32_t>>{{1}}));
    EXPECT_EQ(block.glyphItems[0]->rect, (SIfRect{0, 10, 10, 20}));
    EXPECT_EQ(block.glyphItems[1]->rect, (SIfRect{0, 20, 10, 30}));
}

TEST(ParagraphLayout, CenteredAndRightLinesLieBetweenTheMarginAndTheEdge)
{
    for (const char16_t kind : {u'c', u'r'})
    {
        CTextBlock block;
        CParagraphLayout paragraph(nullptr, &block);
        paragraph.Open(kind, 20, 120, 40, 20, 0);
        Type(paragraph, block, u"ab", 10, 10);
        paragraph.Close();
        const int32_t left = block.glyphItems[0]->rect.left;
        EXPECT_EQ(left, kind == u'c' ? 60 : 100) << static_cast<char>(kind);
    }
}

TEST(ParagraphLayout, StackedLinesOfDifferentFontsLieExactlyTheLineSpacingApart)
{
    CTextBlock block;
    CParagraphLayout paragraph(nullptr, &block);
    paragraph.Open(u'l', 0, 200, 0, 100, 3);
    Type(paragraph, block, u"small\n", 8, 10);
    Type(paragraph, block, u"LARGE", 16, 24);
    paragraph.Close();
    EXPECT_EQ(block.glyphItems[5]->rect.top - block.glyphItems[0]->rect.bottom, 3);
    EXPECT_EQ(block.glyphItems[9]->rect.top, block.glyphItems[5]->rect.top) << "a line moves as one";
    EXPECT_EQ(paragraph.m_baseline, 100 + 27);
}

// A window whose caption is five lines of two 20-pixel-high glyphs in line-list mode.
class LinesWindow : public TestWindow
{
public:
    void LayoutTextObjects(CTextBlock& block, CTextBlock*) override
    {
        m_lineListMode = 1;
        for (int32_t line = 0; line < 5; ++line)
        {
            block.lines.emplace_back();
            for (int32_t column = 0; column < 2; ++column)
            {
                auto* item = new CTextItem({column * 10, line * 20, column * 10 + 10, line * 20 + 20});
                item->Set({0.0f, 1.0f, 0.0f, 1.0f}, texture, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
                block.glyphItems.push_back(item);
                block.lines.back().push_back(static_cast<int32_t>(block.glyphItems.size() - 1));
            }
        }
    }
    int32_t OnTextScrolled() override
    {
        ++scrolled;
        return 0;
    }

    CTexture* texture = nullptr;
    int32_t scrolled = 0;
};

class TextLinesTest : public ::testing::Test
{
protected:
    TextLinesTest()
        : texture(TextureCreate(8, 8, 1, 0, nullptr, -1)), window(CRefCountedPtr<LinesWindow>::Adopted(new LinesWindow))
    {
        window->texture = texture;
        window->caption = u"lines";
        EXPECT_EQ(window->Create({0, 0, 100, 45}, look.Get()), 1);
        window->Update();
    }
    ~TextLinesTest() override
    {
        window.Clear();
        TextureRelease(texture);
    }

    CTextItem& Item(int32_t line, int32_t column) { return *window->GetCachedBlock(0)->glyphItems[line * 2 + column]; }

    UiHarness ui;
    StyleSetBuilder look;
    CTexture* texture;
    CRefCountedPtr<LinesWindow> window;
};

TEST_F(TextLinesTest, ClippingCutsTheLinesAtTheClientEdgesByTheirPartOfTheTexture)
{
    window->m_scrollOffset = -10; // half of the first line above the client
    window->ClipTextLines();
    EXPECT_EQ(window->m_firstVisibleLine, 0);
    EXPECT_EQ(window->m_lastVisibleLine, 3);
    EXPECT_EQ(Item(0, 1).visibleTop, 10);
    EXPECT_FLOAT_EQ(Item(0, 1).topCut, 0.5f);
    EXPECT_EQ(Item(2, 0).visibleBottom, 55);
    EXPECT_FLOAT_EQ(Item(2, 0).bottomCut, 0.25f);
    EXPECT_EQ(window->m_clipDirty, 0);

    window->m_scrollOffset = -25; // the first line wholly above
    window->ClipTextLines();
    EXPECT_EQ(window->m_firstVisibleLine, 1);
    EXPECT_EQ(Item(1, 0).visibleTop, 25);
    EXPECT_FLOAT_EQ(Item(1, 0).topCut, 0.25f);
}

TEST_F(TextLinesTest, DrawingStopsAtTheFirstItemNotYetRevealedAndScrollsItIntoTheClient)
{
    window->m_scrollOffset = -10;
    window->m_clipDirty = 1;
    window->Draw(0);
    ASSERT_EQ(ui.rects.size(), 6u) << "lines 0 to 2";
    EXPECT_EQ(ui.rects[0].y0, 0.0f);
    EXPECT_EQ(ui.rects[5].y1, 45.0f);

    Item(2, 1).revealTick = 100;
    window->m_clipDirty = 1;
    ui.ClearDrawn();
    window->Draw(0);
    EXPECT_EQ(ui.rects.size(), 5u);
    EXPECT_EQ(window->m_scrollOffset, 45 - 60) << "the waiting item's bottom is brought to the client bottom";
    EXPECT_EQ(window->scrolled, 1);
    EXPECT_EQ(window->m_clipDirty, 1);
    EXPECT_EQ(ui.calls.front(), "dither 0");
    EXPECT_EQ(ui.calls.back(), "dither 1");
}

TEST_F(TextLinesTest, ARequestedScrollPlacesTheTextThenFollowsTheMotionFunction)
{
    struct Case
    {
        int32_t placement;
        int32_t offset;
    };
    // Text 0..100 in a client 0..45.
    const Case cases[] = {{0, 0}, {1, 45}, {2, -55}, {3, -100}};
    for (const Case& c : cases)
    {
        window->m_scrollMode = 1;
        window->m_scrollOffset = 7;
        window->m_scrollMotion = [](uint32_t elapsed, int32_t& offset)
        {
            offset -= static_cast<int32_t>(elapsed);
        };
        window->ScrollText(5, c.placement);
        EXPECT_EQ(window->m_scrollMode, 2);
        EXPECT_EQ(window->m_scrollOffset, c.offset) << c.placement;
        window->m_clipDirty = 0;
        window->ScrollText(8, c.placement);
        EXPECT_EQ(window->m_scrollOffset, c.offset - 3) << c.placement;
        EXPECT_EQ(window->m_clipDirty, 1);
    }
}

} // namespace
