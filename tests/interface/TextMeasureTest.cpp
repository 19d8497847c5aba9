// Measuring and wrapping text in box fonts (every character 8 pixels, lines 16 high unless a test says otherwise).
#include "MarkupFixture.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using markuptest::MarkupFixture;

class TextMeasure : public MarkupFixture
{
protected:
    std::vector<TextLineSpan> Wrap(const char16_t* text, uint32_t format, int32_t limit = 0)
    {
        std::vector<TextLineSpan> spans;
        WrapMarkupText(text, format, font, limit, spans);
        return spans;
    }
};

std::vector<int32_t> Lengths(const std::vector<TextLineSpan>& spans)
{
    std::vector<int32_t> lengths;
    for (const TextLineSpan& span : spans)
        lengths.push_back(span.length);
    return lengths;
}

TEST_F(TextMeasure, SizesOfTextsAsTheirLinesGive)
{
    const struct
    {
        const char16_t* text;
        uint32_t format;
        int32_t limit;
        int32_t width;
        int32_t height;
    } cases[] = {
        {u"", 0, 0, 8, 16},                                  // twice half a blank, one line
        {u"ab\nabc", 0, 0, 32, 32},                          // the wider line, both heights
        {u"aaaa bbbb", CaptionFormat::WordWrap, 0, 80, 16},  // no limit: nothing is cut
        {u"aaaa bbbb", CaptionFormat::WordWrap, 50, 40, 32}, // cut at the blank
        {u"<ab>", CaptionFormat::EditMode, 0, 44, 16},       // edit mode: '<' is ordinary, a whole blank at the end
        {u"<ab>", CaptionFormat::Tags, 0, 8, 16},            // an unknown tag measures nothing
        {u"a\tb", 0, 0, 88, 16},                             // a tab is eight blanks
        {u"a\fb", 0, 0, 76, 16},                             // a form feed goes to the next eighth blank
        {u"&ab", 0, 0, 24, 16},                              // the & takes no room
        {u"<a300>", CaptionFormat::Tags, 0, 16, 16},         // any code the layout draws
    };
    for (const auto& c : cases)
    {
        const uint64_t size = MeasureMarkupText(c.text, c.format, font, c.limit);
        EXPECT_EQ(TextSizeWidth(size), c.width) << c.format << " " << c.limit;
        EXPECT_EQ(TextSizeHeight(size), c.height) << c.format << " " << c.limit;
    }
}

TEST_F(TextMeasure, LinesEndAtLineFeedsAndBlanksAndCountTheirBreakingCharacter)
{
    EXPECT_EQ(Lengths(Wrap(u"", 0)), (std::vector<int32_t>{1}));
    EXPECT_EQ(Lengths(Wrap(u"a\nb", 0)), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(Lengths(Wrap(u"a\nb", CaptionFormat::NoLineBreaks)), (std::vector<int32_t>{4}));
    // A word wider than the limit stays whole on a line of its own; the rest is cut again.
    const std::vector<TextLineSpan> spans = Wrap(u"abcdefgh ij kl mn", CaptionFormat::WordWrap, 40);
    EXPECT_EQ(Lengths(spans), (std::vector<int32_t>{9, 3, 3, 3}));
    EXPECT_EQ(spans[0].width, 72);
    EXPECT_EQ(spans[1].start, 9);
    EXPECT_EQ(spans[1].width, 24);
    // A paragraph is one line of its unwrapped width, whatever the limit.
    const std::vector<TextLineSpan> paragraph =
        Wrap(u"x<pl,f=0,r=0,i=0>a b c<p/>y", CaptionFormat::Tags | CaptionFormat::WordWrap, 20);
    EXPECT_EQ(Lengths(paragraph), (std::vector<int32_t>{26, 2}));
    EXPECT_EQ(paragraph[0].width, 4 + 6 * 8 + 4);
}

TEST_F(TextMeasure, APInNoParagraphFormIsOrdinaryTextAndTheRestIsKept)
{
    const std::vector<TextLineSpan> spans = Wrap(u"ab<px>cd\nef<pq,f=1>\ngh<p/>", CaptionFormat::Tags);
    EXPECT_EQ(Lengths(spans), (std::vector<int32_t>{9, 11, 7}));
    // A paragraph without its closing tag is ordinary text too.
    EXPECT_EQ(Lengths(Wrap(u"<pl,f=0,r=0,i=0>ab\ncd", CaptionFormat::Tags)), (std::vector<int32_t>{19, 3}));
}

TEST_F(TextMeasure, EffectOffsetsWidenAndHeightenTheWholeText)
{
    CIfFont* shadowed = AddFont(8, 16, -2, 3);
    const uint64_t size = MeasureMarkupText(u"ab\nabc", 0, shadowed, 0);
    EXPECT_EQ(TextSizeWidth(size), 32 + 2);
    EXPECT_EQ(TextSizeHeight(size), 16 + 16 + 3);
}

TEST_F(TextMeasure, FontTagsOfAnyNumberChangeTheMeasureAsTheLayoutDoes)
{
    AddFont(10, 20); // font 1: ascent 15
    testsupport::StyleSetBuilder tagFonts;
    for (int32_t key = 0; key <= 10; ++key)
        tagFonts.State(key, key == 10 ? 1 : 0);
    tagFonts.Install(StyleSets::TextTagFonts);
    int32_t ascent = 255;
    CIfFont* end = font;
    const uint64_t size =
        MeasureTextLine(u"<f10>ab", CaptionFormat::Tags, font, nullptr, nullptr, nullptr, &ascent, &end);
    EXPECT_EQ(TextSizeWidth(size), 4 + 20 + 4);
    EXPECT_EQ(TextSizeHeight(size), 20);
    EXPECT_EQ(ascent, 15);
    EXPECT_EQ(end, InterfaceStyleData().fonts[1]) << "the font carries over to the next line";
    EXPECT_EQ(TextSizeWidth(MeasureTextLine(u"<f10>a<f->b", CaptionFormat::Tags, font, nullptr, nullptr, nullptr,
                                            nullptr, nullptr)),
              4 + 10 + 8 + 4)
        << "<f-> goes back to the text's own font";
}

TEST_F(TextMeasure, TheCaretOfAnEditTextIsFoundInItsLine)
{
    int32_t index = 4;
    int32_t x = -1;
    int32_t right = -1;
    int32_t line = -1;
    MeasureMarkupText(u"ab\ncd", CaptionFormat::EditMode, font, 0, &index, &x, &right, &line);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(right, 8 + 20);
    index = 0;
    MeasureMarkupText(u"ab\ncd", CaptionFormat::EditMode, font, 0, &index, &x, &right, &line);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(x, 0);
    index = 50; // in no line: left as it was
    line = -7;
    MeasureMarkupText(u"ab\ncd", CaptionFormat::EditMode, font, 0, &index, &x, &right, &line);
    EXPECT_EQ(line, -7);
    EXPECT_EQ(TextSizeWidth(MeasureMarkupTextA("\x80", 0, font, 0)), 16) << "one Windows-1252 character";
}

// A language text whose conversions do not match the arguments is shown as it stands.
TEST_F(TextMeasure, AFormatFromALanguageTableThatDoesNotMatchItsArgumentsShowsLiterally)
{
    const TranslationHook saved = GetTranslationHook();
    SetTranslationHook(
        [](CWStr& out, const char*) -> int32_t
        {
            out = CWStr(u"%s has %d gold");
            return 1;
        });
    CWStr text;
    TranslateFormatF(text, "translateGold", 42);
    SetTranslationHook(saved);
    EXPECT_EQ(text, CWStr(u"%s has 42 gold"));
    auto& window = Window({0, 0, 300, 50}, std::u16string(text.c_str()));
    EXPECT_EQ(Items(window).size(), static_cast<size_t>(text.GetLength() + 1));
    EXPECT_EQ(TextSizeWidth(MeasureMarkupText(text.c_str(), CaptionFormat::Tags, font, 0)), 8 * text.GetLength() + 8);
}

} // namespace
