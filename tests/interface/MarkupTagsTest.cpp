// The tag language as the caption layout draws it, in box fonts: colours, characters by code, the reveal,
// blinking, tab columns, reserved letters, tags switched off, and pictures.
#include "core/INTERFACE3/MarkupTags.h"

#include "MarkupFixture.h"
#include "graphics/services/CTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using markuptest::MarkupFixture;

// Checks the tag language by laying out a caption in a real window and reading back the items of
// its cached text block. Window() creates and updates the window, and Lefts(), Colours() and
// Items() then expose positions, colours, ticks and textures for comparison with worked values.
// Item references point into the window's block, so they hold until the fixture's window list is
// cleared. The strip and escape tests work on strings, except one that lays out escaped text to
// compare it with the same text drawn with tags off.
class MarkupTags : public MarkupFixture
{
};

constexpr uint32_t Tags = CaptionFormat::Tags | CaptionFormat::AlignLeft | CaptionFormat::AlignTop;
constexpr uint32_t Green = 0xFF00FF00u;
constexpr uint32_t Colour = MarkupFixture::TextColour;

// Every item of a caption is one character: its left edge and colour (the line starts half a blank in, at 4; the
// text's end is laid out as a blank).
struct STagCase
{
    const char16_t* text;
    uint32_t format;
    std::vector<int32_t> lefts;
    // Left empty, the colours of the case are not compared.
    std::vector<uint32_t> colours;
};

// The colour bytes run alpha, blue, green, red from the top: <r0><g0x10><B010> turns 0xFFABCDEF
// into 0xFF081000, with 010 read as octal 8. A skipped tag takes no room and leaves the colour
// alone, so the a after it still stands at 4 and the end blank at 12.
TEST_F(MarkupTags, TagsChangeColourAndDrawCharactersAsTheTableSays)
{
    const STagCase cases[] = {
        {u"<0xFF00FF00>*<*> ", Tags, {4, 12, 20}, {Green, Colour, Colour}},
        {u"<0xFF00FF>a", Tags, {4, 12}, {Colour, Colour}}, // six digits: skipped
        {u"<FF0000FF>a", Tags, {4, 12}, {Colour, Colour}}, // no 0x: skipped
        {u"<r256>a", Tags, {4, 12}, {Colour, Colour}},     // out of range: skipped
        {u"<r0><g0x10><B010>a", Tags, {4, 12}, {0xFF081000u, 0xFF081000u}},
        {u"<a65>", Tags, {4, 12}, {Colour, Colour}},
        {u"<a0>", Tags, {4}, {Colour}},
        {u"<<>", Tags, {4, 12}, {Colour, Colour}},
        {u"ab<cd", Tags, {4, 12}, {Colour, Colour}}, // no '>': the text ends at the '<'
        {u"<c1,2>a<u>b<cu>", Tags, {4, 12, 20}, {Colour, Colour, Colour}},
        {u"<zz>a<>", Tags, {4, 12}, {Colour, Colour}},
        {u"<br>", CaptionFormat::AlignLeft | CaptionFormat::AlignTop, {4, 12, 20, 28, 36}, {}},
        {u"<br>", Tags, {4}, {Colour}}, // no paragraph: nothing
    };
    for (const STagCase& c : cases)
    {
        const std::u16string text(c.text);
        auto& window = Window({0, 0, 300, 100}, text, nullptr, c.format);
        EXPECT_EQ(Lefts(window), c.lefts) << std::string(text.begin(), text.end());
        if (!c.colours.empty())
        {
            EXPECT_EQ(Colours(window), c.colours) << std::string(text.begin(), text.end());
        }
    }
    // All boxes are equally wide, so positions cannot tell which character was drawn. No case text
    // contains a capital A, so <a65> has to be what brought it into the font.
    EXPECT_TRUE(font->IsRasterised(u'A'));
    EXPECT_TRUE(font->IsRasterised(u'<'));
}

// From tick 100 with a step of 3, the first word starts at 103 and the second at 106; <ac2> then
// adds 2 for e, giving 108. Blanks get no tick and no sound. The sound named in <aw3> carries over
// to e, although <ac2> names none.
TEST_F(MarkupTags, WordRevealGivesEachWordItsStartTickAndTheSoundToEveryRevealedItem)
{
    ui->SetTick(100);
    std::vector<std::string> asked;
    // The hooks are plain function pointers, so their lambdas cannot capture locals and reach the
    // log and the counter through statics. Both are set anew below because statics outlive one run
    // of the test.
    static std::vector<std::string>* s_asked = nullptr;
    static int32_t s_live = 0;
    s_asked = &asked;
    s_live = 0;
    ToolkitHooks hooks = GetToolkitHooks();
    hooks.waveGet = [](const char* name) -> void*
    {
        s_asked->push_back(name);
        ++s_live;
        // A made-up handle that the test does not dereference; it must be non-null because a null
        // sound means none in the checks below.
        return reinterpret_cast<void*>(uintptr_t{0x1000});
    };
    hooks.waveRelease = [](void*)
    {
        --s_live;
    };
    SetToolkitHooks(hooks);
    {
        auto& window = Window({0, 0, 300, 100}, u"<aw3,'Tick.wav'>ab cd<ac2>e");
        const std::vector<CTextItem*>& items = Items(window);
        // Stops the test here on a wrong count, since the loop below indexes both arrays by it.
        ASSERT_EQ(items.size(), 7u);
        const uint32_t expected[] = {103, 103, 0, 106, 106, 108, 0};
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(items[i]->revealTick, expected[i]) << i;
            EXPECT_EQ(items[i]->sound != nullptr, expected[i] != 0) << i;
        }
        EXPECT_EQ(asked.front(), "Tick.wav");
        EXPECT_EQ(s_live, 5) << "one reference per revealed item; the text's own is given back";
        // Destroys the window and its items, so their sound references must come back before the
        // count is checked. The items reference is dead from here on.
        windows.clear();
    }
    EXPECT_EQ(s_live, 0);
    // A name without its closing quote changes nothing.
    auto& window = Window({0, 0, 300, 100}, u"<aw3,'Tick.wav>ab");
    EXPECT_EQ(Items(window)[0]->revealTick, 0u);
}

// One number n gives a cycle of 2n and a window of n ticks starting at n / 2: 10 gives 20, 5 and
// 15. A second number sets the start, so <l3,1> runs from 1 to 1 + 3 = 4, the end being exclusive.
// A third replaces the length with twice its value: <l4,1,1> ends at 1 + 2 = 3.
TEST_F(MarkupTags, BlinkTagsSetPeriodAndWindowUntilTheSteadyTag)
{
    auto& window = Window({0, 0, 300, 100}, u"<l10>a<l>b<l3,1>c<l4,1,1>d<l0>e<l2,3>f");
    const std::vector<CTextItem*>& items = Items(window);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0]->blinkCycle, 20);
    EXPECT_EQ(items[0]->blinkStart, 5);
    EXPECT_EQ(items[0]->blinkEnd, 15);
    EXPECT_EQ(items[1]->blinkCycle, 0) << "<l> makes the rest steady";
    EXPECT_EQ(items[2]->blinkCycle, 6);
    EXPECT_EQ(items[2]->blinkStart, 1);
    EXPECT_EQ(items[2]->blinkEnd, 4) << "ticks 1 to 3 of every 6";
    EXPECT_EQ(items[3]->blinkStart, 1);
    EXPECT_EQ(items[3]->blinkEnd, 3) << "length word 2 x 1";
    EXPECT_EQ(items[4]->blinkCycle, 8) << "<l0> is out of range: the last blink stays";
    EXPECT_EQ(items[5]->blinkCycle, 8) << "a start beyond the period is out of range";
}

// With tab stops the line starts at the stop itself, without the half blank. In the first text 50%
// of 200 puts cd at 100, and the line break takes an item of its own at 116.
TEST_F(MarkupTags, TabStopsMakeColumnsAndLaterLinesStartAtTheFirstStop)
{
    auto& window = Window({0, 0, 200, 100}, u"<t1=0l><t2=50%l>ab<t2>cd\nef");
    EXPECT_EQ(Lefts(window), (std::vector<int32_t>{0, 8, 100, 108, 116, 0, 8, 16}));
    auto& back = Window({0, 0, 200, 100}, u"<t1=0l><t2=50%l>ab<t->cd");
    EXPECT_EQ(Lefts(back), (std::vector<int32_t>{0, 8, 16, 24, 32})) << "<t-> at the first stop does nothing";
    // A column's characters that pass the next stop are dropped until a tab tag; right and centred columns end
    // at the next stop (the client's width for the last).
    auto& full = Window({0, 0, 200, 100}, u"<t1=0l><t2=20l><t3=60r>abcdef<t+>x<t3>yz");
    // c would span 16 to 24 and pass the stop at 20, so c to f are dropped. The right column holds
    // y, z and the end blank, 24 pixels in all, and so starts at 200 - 24 = 176.
    EXPECT_EQ(Lefts(full), (std::vector<int32_t>{0, 8, 20, 176, 184, 192}));
    auto& centred = Window({0, 0, 200, 100}, u"<t1=0c><t2=40l>ab");
    EXPECT_EQ(Lefts(centred), (std::vector<int32_t>{8, 16, 24})) << "(40 - 24) / 2 to the right";
}

// An underline is an item of its own with the left edge of its character, which is why 4 and 20
// appear twice. With LiteralAmpersand the & is drawn and takes 8 pixels like other characters.
TEST_F(MarkupTags, AmpersandsUnderlineTheNextCharacterUnlessLiteral)
{
    auto& window = Window({0, 0, 200, 100}, u"&ab&");
    // The underline and a at 4, b at 12; the last & underlines the blank that ends the line.
    EXPECT_EQ(Lefts(window), (std::vector<int32_t>{4, 4, 12, 20, 20}));
    auto& literal = Window({0, 0, 200, 100}, u"&ab", nullptr, Tags | CaptionFormat::LiteralAmpersand);
    EXPECT_EQ(Lefts(literal), (std::vector<int32_t>{4, 12, 20, 28}));
}

class MarkupPictures : public MarkupFixture
{
protected:
    // The base must run first because it creates the textures object. The width has to be set
    // before a test lays out a window, as picture sizes are doubled by it.
    void SetUp() override
    {
        MarkupFixture::SetUp();
        textures->AddPicture("Pic.tex", 32, 32, std::vector<uint32_t>(32 * 32, 0xFFFFFFFFu));
        GraphDevice().screenWidth = 1280; // twice the design width
    }

    // Returns the first item drawn from Pic.tex, found by texture name because other items may
    // carry textures too. The window stays in the fixture's list, which keeps the returned
    // reference valid until the list is cleared.
    const CTextItem& Picture(const std::u16string& text, const SIfRect& rect = {0, 0, 600, 200})
    {
        auto& window = Window(rect, text);
        for (const CTextItem* item : Items(window))
            if (item->texture != nullptr && std::string(item->texture->m_name.c_str()) == "Pic.tex")
                return *item;
        // Records the failure without stopping, then returns some item so that the caller still
        // has a valid reference.
        ADD_FAILURE() << "no picture";
        return *Items(window).front();
    }
};

TEST_F(MarkupPictures, ThreeFormsScaleFromTheDesignWidthAndSitOnTheBaseline)
{
    // The number after ico is a height in design pixels: 20 becomes 40 on this screen, and without
    // it the 32 texels become 64. The width follows the proportion of the source part, so 16 x 32
    // texels at height 40 are 20 wide. The animation number counts only with a mode letter l or b
    // and when it is not 0: both 0l and 1x give 0.
    struct SCase
    {
        const char16_t* text;
        SIfRect rect;
        uint32_t animation;
    };
    // The line's baseline: the picture raises the line's ascent (b: height plus the font's descent of 4).
    const SCase cases[] = {
        {u"<ico20b0x,'Pic.tex'>", {4, 4, 44, 44}, 0},
        {u"<icob4l,'Pic.tex'>", {4, 4, 68, 68}, 4u | CTextItem::AnimatedBit | CTextItem::LoopBit},
        {u"<ico20b2b,0,0,16,32,'Pic.tex'>", {4, 4, 24, 44}, 2u | CTextItem::AnimatedBit | CTextItem::BackAndForthBit},
        {u"<ico30j0l,'Pic.tex'>", {4, 0, 64, 60}, 0},
        {u"<ico6t1x,'Pic.tex'>", {4, 0, 16, 12}, 0},
        {u"<ico6q1x,'Pic.tex'>", {4, 4, 16, 16}, 0}, // another letter: as b
    };
    for (const SCase& c : cases)
    {
        const CTextItem& picture = Picture(c.text);
        const std::u16string text(c.text);
        EXPECT_EQ(picture.rect, c.rect) << std::string(text.begin(), text.end());
        EXPECT_EQ(picture.animation, c.animation) << std::string(text.begin(), text.end());
        // Pictures are drawn white, not in the text colour of the look.
        EXPECT_EQ(picture.colour, 0xFFFFFFFFu);
    }
}

// The cut changes the texture coordinates instead of squeezing the picture: 26 / 40 x 32 is 20.8,
// cut to 20 texels. The height fits, so v1 stays 1.
TEST_F(MarkupPictures, APictureCutAtTheClipKeepsItsProportion)
{
    // 40 pixels drawn from 32 texels; the client ends 26 pixels into it.
    const CTextItem& picture = Picture(u"<ico20b0x,'Pic.tex'>", {0, 0, 30, 100});
    EXPECT_EQ(picture.rect.right, 30);
    EXPECT_FLOAT_EQ(picture.uv.u0, 0.0f);
    EXPECT_FLOAT_EQ(picture.uv.u1, 20.0f / 32.0f) << "26 / 40 of the 32 texels, truncated";
    EXPECT_FLOAT_EQ(picture.uv.v1, 1.0f);
}

TEST_F(MarkupPictures, AMissingPictureShowsTheDefaultTextureAndTheBlockHoldsEachPicture)
{
    auto& window = Window({0, 0, 600, 200}, u"<ico20b0x,'Pic.tex'>a<ico20b0x,'None.tex'>b");
    const CTextBlock& block = *window.GetCachedBlock(0);
    ASSERT_EQ(block.pictureTextures.size(), 2u);
    EXPECT_STREQ(block.pictureTextures[1]->m_name.c_str(), testsupport::FakeTextures::DefaultName);
    // Taken before the windows go, as block is destroyed with them; a drop in the count is enough
    // for the check.
    const int32_t live = textures->Live();
    windows.clear();
    EXPECT_LT(textures->Live(), live) << "the block lets its pictures go";
}

// A run goes from a < to the next >, so the inner < of a<b<c>d is swallowed with it. The run <<>
// leaves one <, and a < that is never closed cuts off the rest of the text.
TEST(MarkupStrip, StripRemovesEveryBracketedRun)
{
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"a<0xFF00FF00>b<<>c", u"ab<c"}, {u"ab<cd", u"ab"}, {u"plain", u"plain"}, {u"<x>", u""}, {u"a<b<c>d", u"ad"},
    };
    for (const auto& c : cases)
    {
        CWStr text(c.in);
        StripMarkup(text);
        EXPECT_EQ(text, CWStr(c.out));
    }
}

// Escaping turns each < into <<>, which draws as a single character. The tagged window must
// therefore have the same left edges as the original text with tags off. Colour, blink and picture
// checks show that no tag inside the text took effect.
TEST_F(MarkupTags, EscapedTextFromAPeerShowsItsCharactersAndLoadsNothing)
{
    const char16_t* peerTexts[] = {
        u"<0xFFFF0000>x<icob0w,'tex'>",
        u"<ico20b0x,'Pic.tex'><l5>blink<acw1,'Snd.wav'>",
        u"a<<>b<",
        u"<",
    };
    for (const char16_t* peer : peerTexts)
    {
        const std::u16string original(peer);
        const CWStr escaped = EscapeMarkup(CWStr(peer));
        const std::u16string shown(escaped.c_str(), static_cast<size_t>(escaped.GetLength()));
        auto& tagged = Window({0, 0, 600, 100}, shown);
        auto& literal = Window({0, 0, 600, 100}, original, nullptr, CaptionFormat::AlignLeft | CaptionFormat::AlignTop);
        const std::string label(original.begin(), original.end());
        EXPECT_EQ(Lefts(tagged), Lefts(literal)) << label;
        for (const CTextItem* item : Items(tagged))
        {
            EXPECT_EQ(item->colour, TextColour) << label;
            EXPECT_EQ(item->blinkCycle, 0) << label;
        }
        EXPECT_TRUE(tagged.GetCachedBlock(0)->pictureTextures.empty()) << label;
    }
    // Covers the whole loop: neither way of showing the texts may have asked for a texture file.
    EXPECT_TRUE(textures->Loads().empty());
}

// Holds for texts that already contain <<> or unpaired brackets, because each < is escaped by
// itself and a > outside a tag is plain text.
TEST(MarkupStrip, StripOfAnEscapedTextGivesTheOriginal)
{
    const char16_t* cases[] = {u"", u"plain", u"<", u"<<>", u"a<b>c", u"<0xFFFF0000>x<icob0w,'tex'>", u"<<<>>>", u">x<"};
    for (const char16_t* original : cases)
    {
        CWStr text = EscapeMarkup(CWStr(original));
        EXPECT_EQ(text.Find(u'<') < 0, CWStr(original).Find(u'<') < 0);
        StripMarkup(text);
        EXPECT_EQ(text, CWStr(original));
    }
    EXPECT_EQ(EscapeMarkup(CWStr(u"a<b")), CWStr(u"a<<>b"));
}

} // namespace
