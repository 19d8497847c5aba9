// The description, point and speech-bubble windows, the talk choice window and the message line.
#include "app/state/GameModule.h"
#include "app/state/ShellHooks.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "players/CLocalPlayer.h"
#include "players/ObjectDescriptions.h"
#include "tests/input/HudTextFixture.h"
#include "tests/support/TranslationTexts.h"
#include "ui/hud/CDescriptionWindow.h"
#include "ui/hud/CMessageLineWindow.h"
#include "ui/hud/CPointTextWindow.h"
#include "ui/hud/CSpeechBubbleWindow.h"
#include "ui/hud/CTalkChoiceWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hud_text_windows_test
{

using hudtext::Frame;
using hudtext::LineHeight;

std::string Narrow(const CWStr& text)
{
    return text.ToStr().c_str();
}

class HudTextWindowsTest : public hudtext::HudTextTest
{
protected:
    void TearDown() override
    {
        Module().localController = nullptr;
        ResetTranslations();
        hudtext::HudTextTest::TearDown();
    }
    CLocalPlayer controller;
};

// The short text shows after the delay (40 steps more with data), the extended one 40 steps after it shows; in help
// mode both at once. An empty extended text never replaces the short one.
TEST_F(HudTextWindowsTest, ADescriptionShowsItsShortTextAfterTheDelayAndItsExtendedTextLater)
{
    Module().localController = &controller;
    const struct
    {
        int32_t data;
        int32_t help;
        const char16_t* extended;
        int32_t shownAfter;
        int32_t extendedAfter; // -1: never
    } cases[] = {
        {1, 0, u"Long text", 51, 92}, {0, 0, u"Long text", 11, 52}, {1, 1, u"Long text", 1, 1},
        {0, 0, nullptr, 11, -1},      {1, 1, u"", 1, -1},
    };
    CIfControl* control = MakeOwner({100, 100, 200, 140});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shownAfter);
        controller.SetHelpModeValue(c.help);
        auto window = CRefCountedPtr<CDescriptionWindow>::Adopted(new CDescriptionWindow);
        ASSERT_EQ(window->Create(u"Short", c.extended, c.data, control, CTextWindow::MarkupFlag,
                                 GetStyleSet(CTextWindow::RightBelowStyleSet), nullptr),
                  1);
        EXPECT_EQ(window->GetPlacement(), CTextWindow::LeftAbove);
        ui->SetTick(1000);
        Rest(150, 120, 0);
        int32_t shown = -1;
        int32_t extended = -1;
        for (int32_t step = 1; step <= 150; ++step)
        {
            ui->NextTick();
            if (shown < 0 && window->IsStill() != 0)
                shown = step;
            if (extended < 0 && window->IsShowingExtended() != 0)
                extended = step;
        }
        EXPECT_EQ(shown, c.shownAfter);
        EXPECT_EQ(extended, c.extendedAfter);
        EXPECT_EQ(Narrow(window->GetText()), extended > 0 ? "Long text" : "Short");
        SetMousePosition(400, 400);
        ui->NextTick();
        EXPECT_EQ(window->IsStill(), 0) << "the mouse left";
        window->Close();
    }
}

TEST(MoveParagraphEndToEnd, TheFirstParagraphEndGoesToTheEndUnlessItIsThere)
{
    const struct
    {
        const char16_t* text;
        const char16_t* result;
    } cases[] = {
        {u"Text<p/>", u"Text<p/>"},     {u"A<p/>B", u"AB<p/>"}, {u"A<p/> ", u"A <p/>"},
        {u"A<p/>B<p/>", u"AB<p/><p/>"}, {u"No end", u"No end"}, {u"<p/>", u"<p/>"},
    };
    for (const auto& c : cases)
    {
        CWStr text(c.text);
        MoveParagraphEndToEnd(text);
        EXPECT_EQ(std::u16string(text.c_str()), std::u16string(c.result)) << Narrow(CWStr(c.text));
    }
}

// A point window sits below its point by the cursor's height, or above it to the right or to the left.
TEST_F(HudTextWindowsTest, APointWindowSitsByItsPointAsItsModeSays)
{
    const struct
    {
        int32_t mode;
        int32_t left; // -1: the right edge is at the point
        int32_t top;  // -1: the bottom edge is at the point
    } cases[] = {
        {CPointTextWindow::BelowPoint, 200, 200 + 24},
        {CPointTextWindow::AboveRight, 200, -1},
        {CPointTextWindow::AboveLeft, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        auto window = CRefCountedPtr<CPointTextWindow>::Adopted(new CPointTextWindow);
        ASSERT_EQ(
            window->CreateAt(CWStr(u"Point"), GetStyleSet(CTextWindow::RightBelowStyleSet), 200, 200, c.mode, 1, -1, 0),
            1);
        const SIfRect& rect = window->GetRect();
        EXPECT_EQ(c.left >= 0 ? rect.left : rect.right, c.left >= 0 ? c.left : 200);
        EXPECT_EQ(c.top >= 0 ? rect.top : rect.bottom, c.top >= 0 ? c.top : 200);
        EXPECT_EQ(window->IsStill(), 1);
        window->MoveTo(300, 300, -1, 0);
        EXPECT_EQ(c.mode == CPointTextWindow::AboveLeft ? rect.right : rect.left,
                  c.mode == CPointTextWindow::BelowPoint ? 300 - (rect.Width() - 2 * Frame) / 2 : 300);
        window->Close();
    }
}

// A bubble over a speaker near the top of the screen gets at least one line and at most half the screen width; one
// asked for the right side at the right edge comes out on the left in the left look.
TEST_F(HudTextWindowsTest, ABubbleFitsTheRoomAboveItsSpeakerAndTurnsAtTheScreenEdge)
{
    std::u16string speech;
    for (int32_t k = 0; k < 40; ++k)
        speech += u"talk ";
    auto high = CRefCountedPtr<CSpeechBubbleWindow>::Adopted(new CSpeechBubbleWindow);
    ASSERT_EQ(high->ShowText(CWStr(speech.c_str()), 100, 30, 1), 1);
    EXPECT_GE(high->GetTextHeight(), LineHeight);
    EXPECT_LE(high->GetTextWidth(), 320);
    EXPECT_GT(high->GetTextWidth(), 640 / 3) << "widened for the few lines above the speaker";
    EXPECT_EQ(high->GetStyleSetPtr(), GetStyleSet(CSpeechBubbleWindow::RightBubbleStyleSet));

    auto low = CRefCountedPtr<CSpeechBubbleWindow>::Adopted(new CSpeechBubbleWindow);
    ASSERT_EQ(low->ShowText(CWStr(u"Hello\nthere"), 100, 400, 1), 1);
    EXPECT_NE(std::u16string(low->GetText().c_str()).find(u"Hello there<p/>"), std::u16string::npos);
    EXPECT_EQ(low->GetRect().left, 100);
    EXPECT_EQ(low->GetRect().bottom, 400);

    auto edge = CRefCountedPtr<CSpeechBubbleWindow>::Adopted(new CSpeechBubbleWindow);
    ASSERT_EQ(edge->ShowText(CWStr(u"At the edge"), 630, 300, 1), 1);
    EXPECT_EQ(edge->GetStyleSetPtr(), GetStyleSet(CSpeechBubbleWindow::LeftBubbleStyleSet));
    EXPECT_EQ(edge->GetMode(), CPointTextWindow::AboveLeft);
    EXPECT_EQ(edge->GetRect().right, 630);
}

// The markup of a talk: a paragraph per answer with the bullet's width as its hanging margin, no plain paragraph
// before a first answer, plain text again after "<choiceend>".
TEST(TalkChoiceMarkup, EachAnswerIsAParagraphOfItsOwn)
{
    const struct
    {
        const char16_t* text;
        const char16_t* markup;
    } cases[] = {
        {u"<choice>Yes", u"<d=90><pe,f=0,r=16,i=0><choice>Yes<p/>"},
        {u"Which?<choice>Yes <choice>No",
         u"<d=90><pe,f=0,r=0,i=0>Which?<p/>\n<pe,f=0,r=16,i=0><choice>Yes <p/>\n<pe,f=0,r=16,i=0><choice>No<p/>"},
        {u"<choice>A<choiceend>after", u"<d=90><pe,f=0,r=16,i=0><choice>A<p/>\n<pe,f=0,r=0,i=0><choiceend>after<p/>"},
        {u"Plain", u"<d=90><pe,f=0,r=0,i=0>Plain<p/>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(CTalkChoiceWindow::BuildMarkup(CWStr(c.text), 90, 16).c_str()),
                  std::u16string(c.markup))
            << Narrow(CWStr(c.text));
}

// Two answers give two records; the answer under the mouse is highlighted and gets its colour back when the mouse
// moves on or leaves; after a move the records still find the answer under the same text.
TEST_F(HudTextWindowsTest, TheAnswerUnderTheMouseIsHighlightedAndFoundAfterAMove)
{
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateTalkChoicePoint", u"- "}}), 1);
    auto window = CRefCountedPtr<CTalkChoiceWindow>::Adopted(new CTalkChoiceWindow);
    ASSERT_EQ(window->ShowText(CWStr(u"Which way?\n<choice>North\n<choice>South"), 200, 400, 1), 1);
    ASSERT_EQ(window->GetChoices().size(), 2u);
    EXPECT_EQ(window->GetLayer(), 0);
    const CTextBlock* block = window->GetCachedBlock(0);
    ASSERT_NE(block, nullptr);
    const auto colourOf = [&](int32_t choice)
    {
        const CTalkChoiceWindow::ChoiceRecord& r = window->GetChoices()[static_cast<size_t>(choice)];
        std::vector<uint32_t> colours;
        for (int32_t i = r.firstPiece; i <= r.lastPiece; ++i)
            colours.push_back(block->glyphItems[static_cast<size_t>(i)]->colour);
        return colours;
    };
    const uint32_t normal = window->GetNormalColour();
    const auto middle = [&](int32_t choice)
    {
        const CTalkChoiceWindow::ChoiceRecord& r = window->GetChoices()[static_cast<size_t>(choice)];
        return std::pair<int32_t, int32_t>{r.left + 4, (r.top + r.bottom) / 2};
    };
    const struct
    {
        int32_t at; // -1: outside the window
        uint32_t first;
        uint32_t second;
    } steps[] = {
        {0, CTalkChoiceWindow::HighlightColour, normal},
        {1, normal, CTalkChoiceWindow::HighlightColour},
        {-1, normal, normal},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.at);
        if (s.at >= 0)
            SetMousePosition(middle(s.at).first, middle(s.at).second);
        else
            SetMousePosition(5, 5);
        ui->NextTick();
        EXPECT_EQ(window->GetHovered(), s.at);
        for (const uint32_t colour : colourOf(0))
            EXPECT_EQ(colour, s.first);
        for (const uint32_t colour : colourOf(1))
            EXPECT_EQ(colour, s.second);
    }

    const auto [x, y] = middle(1);
    EXPECT_EQ(window->ChoiceFromPoint(x, y), 1);
    window->MoveBy(30, -20);
    EXPECT_EQ(window->ChoiceFromPoint(x + 30, y - 20), 1);
    EXPECT_EQ(window->ChoiceFromPoint(5, 5), -1);
}

class MessageLineTest : public hudtext::HudTextTest
{
protected:
    CMessageLineWindow* MakeLine()
    {
        plain.State(0);
        dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->Create(0x10000001, {0, 0, 640, 480}, plain.Get()), 1);
        auto line = CRefCountedPtr<CMessageLineWindow>::Adopted(new CMessageLineWindow);
        EXPECT_EQ(line->Create(CWStr(), CMessageLineWindow::Style, {200, 400, 440, 420}, dialog.Get(),
                               CMessageLineWindow::Id, GetStyleSet(84)),
                  1);
        return line.Get();
    }
};

// "<d=N>" sets the width around the home centre (0: the frame alone); without it the home width comes back; the
// number is held to 10000 design pixels.
TEST_F(MessageLineTest, TheWidthDirectiveResizesAroundTheHomeCentre)
{
    CMessageLineWindow* line = MakeLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetHomeRect(), (SIfRect{202, 402, 438, 418}));
    const struct
    {
        const char16_t* text;
        int32_t left;
        int32_t right;
    } cases[] = {
        {u"<d=0>Shrunk", 318, 322},
        {u"Home again", 200, 440},
        {u"<d=100>Hundred", 268, 372},
        {u"<d=99999999999>Wide", 320 - 2 - 5000, 320 - 2 - 5000 + 4 + 10000},
    };
    for (const auto& c : cases)
    {
        line->SetText(CWStr(c.text));
        EXPECT_EQ(line->GetRect().left, c.left) << Narrow(CWStr(c.text));
        EXPECT_EQ(line->GetRect().right, c.right) << Narrow(CWStr(c.text));
        EXPECT_EQ(line->GetRect().top, 400);
    }
}

// A paragraph text is set as it is, left aligned; any other text is centred and wrapped to the width.
TEST_F(MessageLineTest, AParagraphTextIsNeverReWrapped)
{
    CMessageLineWindow* line = MakeLine();
    ASSERT_NE(line, nullptr);
    const std::u16string words = u"one two three four five six seven eight nine ten eleven twelve thirteen";
    line->SetText(CWStr((u"<pa,f=0,r=0,i=0>" + words + u"<p/>").c_str()));
    EXPECT_EQ(std::u16string(line->GetText().c_str()).find(u'\n'), std::u16string::npos);
    EXPECT_NE(line->GetFlags() & CIfTextControl::WrapFlag, 0u);
    EXPECT_EQ(line->GetFlags() & CIfTextControl::CentreFlag, 0u);
    EXPECT_GT(line->GetTextHeight(), LineHeight);
    line->SetText(CWStr(words.c_str()));
    EXPECT_NE(std::u16string(line->GetText().c_str()).find(u'\n'), std::u16string::npos);
    EXPECT_NE(line->GetFlags() & CIfTextControl::CentreFlag, 0u);
}

TEST(MessageLinePulse, TheColourRunsThroughAPulseOfThirtySteps)
{
    const struct
    {
        int32_t count;
        uint32_t colour;
    } cases[] = {{0, 0xFFFFDFDFu}, {7, 0xFFFFBFBFu}, {22, 0xFFFFFEFEu}, {30, 0xFFFFDFDFu}, {37, 0xFFFFBFBFu}};
    for (const auto& c : cases)
        EXPECT_EQ(CMessageLineWindow::PulseColour(c.count), c.colour) << c.count;
}

class PausedShell : public CShellHooks
{
public:
    bool IsRunSignalled() override { return false; }
};

// Drawn, a pulsing line counts the interface steps and colours its text; a paused game holds the colour; without
// pulse the text keeps the colours of its tags.
TEST_F(MessageLineTest, ThePulseColoursTheTextWhileTheGameRuns)
{
    CMessageLineWindow* line = MakeLine();
    ASSERT_NE(line, nullptr);
    line->SetText(CWStr(u"<0xFF00FF00>Green"));
    const auto colours = [&]()
    {
        std::vector<uint32_t> found;
        if (const CTextBlock* block = line->GetCachedBlock(0))
            for (const CTextItem* item : block->glyphItems)
                found.push_back(item->colour);
        return found;
    };
    ASSERT_FALSE(colours().empty());
    const std::vector<uint32_t> tagged = colours();
    ui->SetTick(10);
    line->Draw(0);
    EXPECT_EQ(colours(), tagged) << "no pulse";

    line->SetPulse(1);
    line->SetPulseCount(6);
    ui->SetTick(11);
    line->Draw(0);
    EXPECT_EQ(line->GetPulseCount(), 7);
    for (const uint32_t colour : colours())
        EXPECT_EQ(colour, 0xFFFFBFBFu);
    line->Draw(0);
    EXPECT_EQ(line->GetPulseCount(), 7) << "one count a step";

    PausedShell paused;
    TServiceInstall<CShellHooks> install(&paused);
    ui->SetTick(12);
    line->Draw(0);
    EXPECT_EQ(line->GetPulseCount(), 7);
    for (const uint32_t colour : colours())
        EXPECT_EQ(colour, 0xFFFFBFBFu);
}

} // namespace hud_text_windows_test
