// Captions laid out into items: placement by the format and the text parameters, paragraphs, edit captions with
// their line words, caret, selection and the character under a point, and copies for another visual state.
#include "core/INTERFACE3/CaptionLayout.h"

#include "MarkupFixture.h"
#include "core/INTERFACE3/CParagraphLayout.h"
#include "core/INTERFACE3/CaretItems.h"
#include "core/INTERFACE3/TextLineLayout.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using markuptest::MarkupFixture;

class CaptionLayout : public MarkupFixture
{
};

constexpr uint32_t Edit = CaptionFormat::EditMode | CaptionFormat::AlignLeft | CaptionFormat::AlignTop;

TEST_F(CaptionLayout, LinesArePlacedByTheFormatAndTheTextParameters)
{
    // "abcd" measures 40: centred in 100 it starts at 30, its first glyph half a blank further; centred in 50 high.
    auto& centred = Window({0, 0, 100, 50}, u"abcd", nullptr, CaptionFormat::Tags);
    EXPECT_EQ(Items(centred)[0]->rect, (SIfRect{34, 17, 42, 33}));
    auto& right = Window({0, 0, 100, 50}, u"abcd", nullptr, CaptionFormat::AlignRight | CaptionFormat::AlignBottom);
    EXPECT_EQ(Items(right)[0]->rect, (SIfRect{64, 34, 72, 50}));
    // Parameter A starts the line 10 pixels left of the client whatever the alignment (the first glyph is cut).
    auto& moved = Window({100, 0, 300, 50}, u"abcd", Look(0, 0).Get(), CaptionFormat::Tags);
    moved.paramA = 10;
    moved.paramB = -5;
    moved.Update();
    EXPECT_EQ(Lefts(moved), (std::vector<int32_t>{100, 102, 110, 118, 126}));
    EXPECT_EQ(Items(moved)[1]->rect.top, 5) << "parameter B moves the first line's top up by B";
}

TEST_F(CaptionLayout, AParagraphFlowsItsWordsAlignsAndStacksItsLines)
{
    auto& window = Window({0, 0, 60, 100}, u"<pl,f=10,r=5,i=0>aa bb cc dd<p/>");
    const std::vector<int32_t> lefts{15, 23, 39, 47, 5, 13, 29, 37, 4};
    const std::vector<int32_t> tops{4, 4, 4, 4, 20, 20, 20, 20, 36};
    std::vector<int32_t> gotTops;
    for (const CTextItem* item : Items(window))
        gotTops.push_back(item->rect.top);
    EXPECT_EQ(Lefts(window), lefts);
    EXPECT_EQ(gotTops, tops);
    EXPECT_EQ(window.m_lineListMode, 1) << "a paragraph keeps the text by lines";
    EXPECT_EQ(window.GetCachedBlock(0)->lines, (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}, {4, 5, 6, 7}, {8}}));
    // Lines laid out before the window's first paragraph get their lists as well, or they would not be drawn.
    auto& later = Window({0, 0, 60, 100}, u"ab\n<pl,f=0,r=0,i=0>cd<p/>");
    EXPECT_EQ(later.GetCachedBlock(0)->lines, (std::vector<std::vector<int32_t>>{{0, 1, 2}, {3, 4}, {5}}));
}

TEST_F(CaptionLayout, ForcedBreaksAndEmptyLinesInsideAJustifiedParagraph)
{
    // Kind e: first-line start F, right edge the clip less F. <br> ends a line (not justified) and starts the next
    // with a mark of no width; <el> adds an empty line of the font's height.
    auto& window = Window({0, 0, 200, 200}, u"<pe,f=0,r=0,i=0>a b<br>c d<el>e<p/>");
    std::vector<int32_t> tops;
    for (const CTextItem* item : Items(window))
        tops.push_back(item->rect.top);
    EXPECT_EQ(Lefts(window), (std::vector<int32_t>{0, 16, 0, 8, 24, 0, 0, 4}));
    EXPECT_EQ(tops, (std::vector<int32_t>{4, 4, 20, 20, 20, 36, 52, 68}));
}

TEST_F(CaptionLayout, EditLinesReportTheirItemsAndCharacters)
{
    auto& window = Window({0, 0, 200, 50}, u"ab", nullptr, Edit);
    const CTextBlock& block = *window.GetCachedBlock(0);
    ASSERT_EQ(block.lineInfo.size(), 1u);
    EXPECT_EQ(block.lineInfo[0], 3u | 0u << 10 | 2u << 20 | 1u << 30) << "a, b and the blank that ends the text";
    EXPECT_EQ(block.textTop, 0);

    auto& two = Window({0, 0, 200, 50}, u"ab\ncd", nullptr, Edit);
    EXPECT_EQ(two.GetCachedBlock(0)->lineInfo,
              (std::vector<uint32_t>{3u | 0u << 10 | 2u << 20 | 1u << 30, 6u | 3u << 10 | 5u << 20 | 1u << 30}));

    // A line that makes no item keeps its start index and bit 31.
    CTextBlock empty;
    STextState state;
    state.font = font;
    uint32_t info = 5;
    TextLineParams line;
    line.block = &empty;
    line.text = u"";
    line.format = Edit;
    line.clip = {0, 0, 100, 100};
    line.defaultFont = font;
    line.lineInfo = &info;
    line.state = &state;
    LayoutTextLine(line);
    EXPECT_EQ(info, 5u << 10 | 0x80000000u);
    EXPECT_EQ(line.y, 16);
}

TEST_F(CaptionLayout, TheCaretStandsAtItsCharactersItemAndThePointFindsCharacters)
{
    auto& window = Window({0, 0, 200, 50}, u"ab", nullptr, Edit);
    window.caretWord = CaretWord::Make(2);
    window.Update();
    const CTextBlock& block = *window.GetCachedBlock(0);
    ASSERT_NE(block.caretItem, nullptr);
    EXPECT_EQ(block.caretItem->rect.left, block.glyphItems[2]->rect.left) << "left of the appended blank";
    EXPECT_EQ(block.caretItem->blinkCycle, 20);
    EXPECT_EQ(block.caretItem->rect.top, 0);

    const struct
    {
        int32_t x;
        int32_t y;
        int32_t index;
    } points[] = {{6, 5, 0}, {14, 5, 1}, {21, 5, 2}, {150, 5, 2}, {1, 5, 0}, {6, 40, -1}, {250, 5, -1}};
    for (const auto& p : points)
        EXPECT_EQ(TextIndexFromPoint(window, p.x, p.y), p.index) << p.x << "," << p.y;
}

TEST_F(CaptionLayout, ASelectionIsHighlightedFromItsStartToItsEndOnEachLine)
{
    // The highlight piece: state 0's centre of style set 3, which record 1 of the window's look names.
    auto* highlight = new CTexture;
    auto* frame = new CTextureFrame;
    frame->m_width = frame->m_height = 8;
    highlight->AddFrame(frame);
    InterfaceStyleData().textures.push_back(highlight);
    testsupport::StyleSetBuilder marks;
    marks.State(0, -1, -1, 8, 8);
    CIfStyleSet* markSet = marks.Install(3);
    markSet->GetState(0)->pieces[0].texture = 0;
    markSet->GetState(0)->pieces[0].source = {0, 0, 8, 8};
    testsupport::StyleSetBuilder& look = Look();
    look.Record(0, 1, {3});
    auto& window = Window({0, 0, 200, 60}, u"abc\ndef", look.Get(), Edit);
    window.caretWord = CaretWord::Make(CaretWord::None, 1, 5);
    window.Update();
    const CTextBlock& block = *window.GetCachedBlock(0);
    ASSERT_EQ(block.markItems.size(), 2u);
    EXPECT_EQ(block.markItems[0]->rect, (SIfRect{12, 0, 28, 16})) << "from b to the line's end";
    EXPECT_EQ(block.markItems[1]->rect, (SIfRect{4, 16, 12, 32})) << "from the line's start to e";
    EXPECT_EQ(block.caretItem, nullptr);
    window.caretWord = CaretWord::Make(CaretWord::None, 5, 1);
    window.Update();
    EXPECT_TRUE(window.GetCachedBlock(0)->markItems.empty()) << "an end before the start draws nothing";
}

TEST_F(CaptionLayout, ACachedBlockOfAnotherStateIsCopiedInTheNewColourAndMovedByTheBorders)
{
    testsupport::StyleSetBuilder& look = Look(0, 2, 3, 0, 0);
    look.State(1, 0).Record(1, 0, {0xFF112233u});
    CIfStyleSet* set = look.Get();
    set->GetState(1)->pieces[CIfStyleState::PieceLeft].destination = {0, 0, 6, 1};
    set->GetState(1)->pieces[CIfStyleState::PieceTop].destination = {0, 0, 1, 4};
    auto& window = Window({0, 0, 200, 50}, u"ab<0xFF00FF00>c", set);
    const std::vector<int32_t> before = Lefts(window);
    const int32_t top = Items(window)[0]->rect.top;
    const int64_t layouts = CaptionLayoutCount();
    window.visualState = 1;
    window.Update();
    EXPECT_EQ(CaptionLayoutCount(), layouts) << "copied, not laid out";
    std::vector<int32_t> moved = before;
    for (int32_t& left : moved)
        left += 4;
    EXPECT_EQ(Lefts(window), moved);
    EXPECT_EQ(Items(window)[0]->rect.top, top + 1);
    EXPECT_EQ(Colours(window), (std::vector<uint32_t>(4, 0xFF112233u))) << "tag colours are replaced too";
}

} // namespace
