/*
 * Checks how a paragraph places glyphs on lines, and how a window clips, draws and scrolls lines
 * already laid. In the first half Type feeds CParagraphLayout one glyph at a time between Open and
 * Close, and the tests read back the words in m_lines and the rectangles in the block. The second
 * half uses a window whose text is 100 pixels high in a client of 45, so each expected offset can
 * be worked out by hand. Scroll offset, clip flag and block are shared state of that window; the
 * harness records the rectangles and calls of a Draw and sets its tick.
 */
#include "UiTestWindows.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CParagraphLayout.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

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
            // NewLine answers the pen for the new line. The baseline it also hands back is not
            // used here, as each item reads m_baseline afresh. A break adds no item, so it takes
            // no index in glyphItems.
            int32_t baseline = 0;
            paragraph.m_pen = paragraph.NewLine(baseline);
            continue;
        }
        const int32_t pen = paragraph.m_pen;
        // The box stands on the baseline: with a baseline of 50 and a height of 10 it runs from 40
        // to 50.
        block.glyphItems.push_back(
            new CTextItem({pen, paragraph.m_baseline - height, pen + width, paragraph.m_baseline}));
        // The paragraph knows an item by its index in the block, so the item has to be in
        // glyphItems first.
        paragraph.AddItem(static_cast<int32_t>(block.glyphItems.size() - 1), character);
        paragraph.m_pen += width;
        // Only a pen beyond the edge carries. A glyph that ends exactly on it stays: with the edge
        // at 100, a glyph at 90 leaves the pen at 100 and the next one, ending at 110, is carried.
        if (paragraph.m_pen > paragraph.m_rightEdge)
            paragraph.m_pen = paragraph.Advance(width, 1);
    }
}

// Left edges of the items of one word.
std::vector<int32_t> Lefts(const CTextBlock& block, const std::vector<int32_t>& items)
{
    std::vector<int32_t> lefts;
    // The numbers in m_lines are indices into glyphItems, not positions.
    for (const int32_t item : items)
        lefts.push_back(block.glyphItems[item]->rect.left);
    return lefts;
}

TEST(ParagraphLayout, JustifyingSkipsALineEndedByAForcedBreakAndTheLastLine)
{
    // Outlives the paragraph in the inner scope, which works on the block through a pointer.
    CTextBlock block;
    {
        CParagraphLayout paragraph(nullptr, &block);
        paragraph.Open(u'a', 0, 100, 0, 50, 0);
        Type(paragraph, block, u"aa bb cc\ndd ee ff gg hh ii", 10, 10);
        paragraph.Close();
        ASSERT_EQ(paragraph.m_lines.size(), 3u);
        // Spaces are items but not words, so word 2 is cc: after two words and two spaces it
        // starts at 60, as typed.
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
    // Glyphs a to c end at 30 and d at 40, past the edge at 35. There is no earlier word to break
    // after, so d alone goes to the next line, at 0.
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
    // The first glyph keeps the opening baseline of 20: the line it left empty takes no height.
    // The second lies one glyph height lower, on 30.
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
        // The text is 20 wide between 20 and 120, which leaves 80 spare. Centred, half of that
        // goes to the left: 20 + 40 = 60. Right-aligned, all of it does: 20 + 80 = 100.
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
    // Item 0 is the s and item 5 the L, as the break adds no item. The small line ends on its
    // baseline of 100, so the large one has to start at 103, whatever its own height.
    EXPECT_EQ(block.glyphItems[5]->rect.top - block.glyphItems[0]->rect.bottom, 3);
    EXPECT_EQ(block.glyphItems[9]->rect.top, block.glyphItems[5]->rect.top) << "a line moves as one";
    // The second baseline is the first plus the large height of 24 and the spacing of 3, so 127.
    // Stepping by the small height of 10 would let the lines overlap.
    EXPECT_EQ(paragraph.m_baseline, 100 + 27);
}

// A window whose caption is five lines of two 20-pixel-high glyphs in line-list mode.
class LinesWindow : public TestWindow
{
public:
    void LayoutTextObjects(CTextBlock& block, CTextBlock*) override
    {
        // Line-list mode makes the window work from block.lines, which is filled below, so the
        // geometry does not depend on the caption's text or font.
        m_lineListMode = 1;
        for (int32_t line = 0; line < 5; ++line)
        {
            block.lines.emplace_back();
            for (int32_t column = 0; column < 2; ++column)
            {
                auto* item = new CTextItem({column * 10, line * 20, column * 10 + 10, line * 20 + 20});
                item->Set({0.0f, 1.0f, 0.0f, 1.0f}, texture, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
                block.glyphItems.push_back(item);
                // A line holds indices into glyphItems, so the item is pushed first and its index
                // is the new size less one.
                block.lines.back().push_back(static_cast<int32_t>(block.glyphItems.size() - 1));
            }
        }
    }
    int32_t OnTextScrolled() override
    {
        ++scrolled;
        // Changes the offset while the window is being told of a scroll, so a test can see that
        // the caller goes by the offset left afterwards.
        m_scrollOffset += pushBack;
        return 0;
    }
    void ClampBackground() { m_state |= ClampBackgroundBit; }

    CTexture* texture = nullptr;
    int32_t scrolled = 0;
    // Moved back down by this much when told of a scroll.
    int32_t pushBack = 0;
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
        // The window's items refer to the texture, so the window goes first. Left to the member
        // destructors, it would go only after this body had released the texture.
        window.Clear();
        TextureRelease(texture);
    }

    // Two items a line, pushed line by line: Item(2, 1) is glyph item 5.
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
    // Writing the offset straight into the field does not mark the cuts as stale, so the test does
    // it; otherwise Draw could go by the old ones.
    window->m_clipDirty = 1;
    window->Draw(0);
    ASSERT_EQ(ui.rects.size(), 6u) << "lines 0 to 2";
    EXPECT_EQ(ui.rects[0].y0, 0.0f);
    EXPECT_EQ(ui.rects[5].y1, 45.0f);

    // Piece 5, the last one in view, now waits for tick 100, so only five pieces are drawn.
    Item(2, 1).revealTick = 100;
    window->m_clipDirty = 1;
    ui.ClearDrawn();
    window->Draw(0);
    EXPECT_EQ(ui.rects.size(), 5u);
    EXPECT_EQ(window->m_scrollOffset, 45 - 80) << "the bottom of the piece after the waiting one meets the client's";
    EXPECT_EQ(window->scrolled, 1);
    // The cuts were made for the old offset, so the scroll leaves them marked for the next frame.
    EXPECT_EQ(window->m_clipDirty, 1);
    // Backgrounds dithered, text not, dithering on again after the window.
    EXPECT_EQ(ui.calls.front(), "dither 1");
    EXPECT_NE(std::find(ui.calls.begin(), ui.calls.end(), "dither 0"), ui.calls.end());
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
        // An odd starting offset, to show that the placement replaces it and does not add to it.
        window->m_scrollOffset = 7;
        window->m_scrollMotion = [](uint32_t elapsed, int32_t& offset)
        {
            offset -= static_cast<int32_t>(elapsed);
        };
        window->ScrollText(5, c.placement);
        EXPECT_EQ(window->m_scrollMode, 2);
        EXPECT_EQ(window->m_scrollOffset, c.offset) << c.placement;
        window->m_clipDirty = 0;
        // The first call at tick 5 placed the text and set the start. At tick 8 the motion
        // function is given 3 elapsed ticks and takes them off the offset.
        window->ScrollText(8, c.placement);
        EXPECT_EQ(window->m_scrollOffset, c.offset - 3) << c.placement;
        EXPECT_EQ(window->m_clipDirty, 1);
    }
}

TEST_F(TextLinesTest, NextPieceWalksTheLinesInOrderPassingEmptyLinesAndIndicesTheBlockLacks)
{
    CTextBlock& block = *window->GetCachedBlock(0);
    block.lines[1].clear();
    block.lines[2].push_back(99);
    struct Case
    {
        int32_t line, piece;
        int32_t nextLine, nextPiece;
        int32_t item; // index in the glyph items, -1 none
    };
    const Case cases[] = {
        {0, -1, 0, 0, 0}, {-1, 5, 0, 0, 0}, {0, 0, 0, 1, 1},   {0, 1, 2, 0, 4},
        {2, 1, 3, 0, 6},  {4, 0, 4, 1, 9},  {4, 1, 5, -1, -1}, {7, 0, 5, -1, -1},
    };
    for (const Case& c : cases)
    {
        // Copies, because NextPiece moves the position it is given to the piece it finds.
        int32_t line = c.line;
        int32_t piece = c.piece;
        const CTextItem* next = window->NextPiece(line, piece);
        SCOPED_TRACE(std::to_string(c.line) + "," + std::to_string(c.piece));
        EXPECT_EQ(line, c.nextLine);
        EXPECT_EQ(piece, c.nextPiece);
        EXPECT_EQ(next, c.item < 0 ? nullptr : block.glyphItems[c.item]);
    }
}

TEST_F(TextLinesTest, ScrollToPieceLiftsAPieceBelowTheClientToItsBottomAndTellsTheWindow)
{
    struct Case
    {
        const char* what;
        int32_t line;
        int32_t offset, pushBack;
        int32_t newOffset, scrolled, stillBelow;
    };
    // The client ends at 45; line n ends at 20 (n + 1).
    const Case cases[] = {
        {"below: lifted", 2, 0, 0, -15, 1, 0},
        {"inside: left", 1, 0, 0, 0, 0, 0},
        {"above: left", 0, -30, 0, -30, 0, 0},
        {"the window moves it down again", 4, -10, 7, -48, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        window->m_scrollOffset = c.offset;
        window->m_clipDirty = 0;
        window->scrolled = 0;
        window->pushBack = c.pushBack;
        EXPECT_EQ(window->ScrollToPiece(&Item(c.line, 1)), c.stillBelow);
        EXPECT_EQ(window->m_scrollOffset, c.newOffset);
        EXPECT_EQ(window->scrolled, c.scrolled);
        // Comparing with the count works because it is 0 or 1 in these cases: the cuts go stale
        // exactly when the text was moved.
        EXPECT_EQ(window->m_clipDirty, c.scrolled);
    }
    EXPECT_EQ(window->ScrollToPiece(nullptr), 0);
}

TEST_F(TextLinesTest, ALongRevealedTextScrollsOnePieceFurtherEachFrameUntilItsLastPieceShows)
{
    // Piece k (line k / 2, bottom 20 (k / 2 + 1)) is due at tick k. The frame at tick t draws pieces 0 to t, stops
    // at piece t + 1 and lifts piece t + 2 into the client (which ends at 45).
    for (int32_t k = 0; k < 10; ++k)
        Item(k / 2, k % 2).revealTick = static_cast<uint32_t>(k);
    const int32_t offsets[] = {0, 0, -15, -15, -35, -35, -55, -55, -55, -55, -55};
    for (uint32_t tick = 0; tick < std::size(offsets); ++tick)
    {
        SCOPED_TRACE(tick);
        ui.SetTick(tick);
        ui.ClearDrawn();
        // Draw scrolls only after it has drawn, so the rectangles of this frame lie at the offset
        // it started with.
        const int32_t before = window->m_scrollOffset;
        window->Draw(0);
        EXPECT_EQ(window->m_scrollOffset, offsets[tick]);
        // The last piece drawn is the newest due one, wholly inside the client.
        const int32_t newest = std::min<int32_t>(static_cast<int32_t>(tick), 9);
        ASSERT_FALSE(ui.rects.empty());
        EXPECT_EQ(ui.rects.back().x0, static_cast<float>(newest % 2 * 10));
        EXPECT_EQ(ui.rects.back().y1, static_cast<float>((newest / 2 + 1) * 20 + before));
        EXPECT_LE(ui.rects.back().y1, 45.0f);
    }
    EXPECT_EQ(ui.rects.back().y1, 45.0f) << "the last piece ends at the client bottom";
    // One for each change of offset: to -15, -35 and -55.
    EXPECT_EQ(window->scrolled, 3);
}

TEST_F(TextLinesTest, OnlyTheFirstLayerIsDrawnWithClampedAddressingAndOnlyWhenTheWindowAsks)
{
    // The window is shared by both rounds and its clamp bit is set but never cleared, so the round
    // without it has to come first.
    for (const bool clamp : {false, true})
    {
        SCOPED_TRACE(clamp);
        if (clamp)
            window->ClampBackground();
        window->GetCachedBlock(0)->frameItems[0]->SetTexture(texture);
        window->m_clipDirty = 1;
        ui.ClearDrawn();
        window->Draw(0);
        std::vector<std::string> order;
        for (const std::string& call : ui.calls)
        {
            // Keeps only the calls whose order matters here and drops the rest the harness
            // records.
            if (call.rfind("dither", 0) == 0 || call.rfind("wrap", 0) == 0 || call == "rect")
                order.push_back(call);
        }
        // The frame, then three lines of two pieces without dithering.
        std::vector<std::string> expected = {"dither 1", "rect", "dither 0", "rect", "rect",
                                             "rect",     "rect", "rect",     "rect", "dither 1"};
        if (clamp)
        {
            // The first insertion puts "wrap 0" before the frame's rectangle, which moves that one
            // to place 2; place 3 is then right behind it, ahead of "dither 0". The text is thus
            // drawn with wrapping back on.
            expected.insert(expected.begin() + 1, "wrap 0");
            expected.insert(expected.begin() + 3, "wrap 1");
        }
        EXPECT_EQ(order, expected);
    }
}

} // namespace
