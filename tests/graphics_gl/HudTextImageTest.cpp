// The text windows of the game view in the demo game style: a description window over its button, a speech bubble,
// a talk choice with its hovered answer and the message line at pulse counts 0 and 7; compared with its golden
// picture.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/Translation.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/hud/CDescriptionWindow.h"
#include "ui/hud/CMessageLineWindow.h"
#include "ui/hud/CSpeechBubbleWindow.h"
#include "ui/hud/CTalkChoiceWindow.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace
{

class HudText : public gltest::DemoStyleGraphics
{
protected:
    // Names the style file for the base fixture.
    const char* StyleFileName() const override { return "DemoGame.style"; }
    void TearDown() override
    {
        // A failed assertion can end the test before some windows exist, hence the null check.
        // Open windows are closed before their references go, and the base fixture is torn down
        // last.
        for (CTextWindow* window : {static_cast<CTextWindow*>(description.Get()),
                                    static_cast<CTextWindow*>(bubble.Get()), static_cast<CTextWindow*>(choice.Get())})
            if (window != nullptr)
                window->Close();
        description.Clear();
        bubble.Clear();
        choice.Clear();
        dialog.Clear();
        // The mouse position, translations and interface state outlive the fixture, so they are
        // put back for the next test.
        SetMousePosition(0, 0);
        ResetTranslations();
        ResetInterfaceState();
        DemoStyleGraphics::TearDown();
    }

    // These are members rather than locals of the test so that TearDown can still reach the
    // windows after an early return.
    CRefCountedPtr<CIfDialog> dialog;
    CRefCountedPtr<CDescriptionWindow> description;
    CRefCountedPtr<CSpeechBubbleWindow> bubble;
    CRefCountedPtr<CTalkChoiceWindow> choice;
};

TEST_F(HudText, ADescriptionABubbleATalkChoiceAndTwoMessageLines)
{
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateTalkChoicePoint", u"- "}}, "hud.lan"), 1);
    // The screen, the dialog and the picture share one size, so window coordinates are picture
    // pixels.
    SetInterfaceScreenSizeOnly(640, 480);
    // A fixed starting tick keeps the timing the same on every run.
    ui->SetTick(100);

    dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(dialog->Create(0x10000001, {0, 0, 640, 480}, GetStyleSet(83)), 1);
    ASSERT_EQ(dialog->Open(nullptr, 0, 0, 0), 1);
    auto button = CRefCountedPtr<CIfControl>::Adopted(new CIfControl);
    button->Create(0, {40, 120, 120, 150}, GetStyleSet(20), dialog.Get(), 5, CIfControl::PixelRect);

    description = CRefCountedPtr<CDescriptionWindow>::Adopted(new CDescriptionWindow);
    ASSERT_EQ(description->Create(u"Build a <0xFFFFE080>farm<*>", u"", 0, button.Get(), CTextWindow::MarkupFlag,
                                  GetStyleSet(CTextWindow::RightBelowStyleSet), nullptr),
              1);
    // This is the middle of the button: (40 + 120) / 2 = 80 and (120 + 150) / 2 = 135. The mouse
    // has to rest there before the timer runs, since the description opens for a hovered button.
    SetMousePosition(80, 135);
    CIfDesktop::BroadcastTimer();
    // The bound is inclusive, so the ticks run one past the delay: a delay of 10 would give 11
    // steps.
    for (int32_t step = 0; step <= description->GetDelay(); ++step)
        ui->NextTick();
    ASSERT_EQ(description->IsStill(), 1);

    bubble = CRefCountedPtr<CSpeechBubbleWindow>::Adopted(new CSpeechBubbleWindow);
    ASSERT_EQ(
        bubble->ShowText(CWStr(u"Welcome to the valley. The river floods in spring; build on the hills."), 360, 160, 1),
        1);
    choice = CRefCountedPtr<CTalkChoiceWindow>::Adopted(new CTalkChoiceWindow);
    ASSERT_EQ(choice->ShowText(CWStr(u"Which way?\n<choice>North\n<choice>South"), 300, 330, 1), 1);
    // The question line is no choice; only the two marked lines count, so South is entry 1.
    ASSERT_EQ(choice->GetChoices().size(), 2u);
    const CTalkChoiceWindow::ChoiceRecord& south = choice->GetChoices()[1];
    // The choice's own timer pass: the description stays open over its button.
    SetMousePosition(south.left + 4, (south.top + south.bottom) / 2);
    choice->OnTimer(ui->Tick());
    ASSERT_EQ(choice->GetHovered(), 1);

    // The message lines, each drawn once so that its count stays where it is put for the picture.
    for (const auto& [top, count] : {std::pair<int32_t, int32_t>{400, 0}, {440, 7}})
    {
        // The local pointer ends with each pass but the picture is drawn after the loop, so the
        // line has to live on through the dialog it is created in.
        auto line = CRefCountedPtr<CMessageLineWindow>::Adopted(new CMessageLineWindow);
        ASSERT_EQ(line->Create(CWStr(), CMessageLineWindow::Style, {120, top, 520, top + 24}, dialog.Get(),
                               CMessageLineWindow::Id + count, GetStyleSet(CSpeechBubbleWindow::RightBubbleStyleSet)),
                  1);
        line->SetPulse(1);
        line->SetText(CWStr(u"The enemy gathers at the ford"));
        line->Draw(0);
        line->SetPulseCount(count);
    }

    // The picture is taken last, with every window in its final state; another timer pass before
    // it could change what is open or hovered.
    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("hud-text", 640, 480, pixels));
}

} // namespace
