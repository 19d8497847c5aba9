// Controls of a dialog template in the demo interface style: static texts of the three alignments, a picture, push
// buttons in their normal, pressed and disabled looks, check boxes, a radio group in a group box and a tooltip
// shown over a button, in one picture compared with its golden picture.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/resources/ResourcePack.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tests/support/ui/UiHarness.h"
#include "tools/rescomp/ResourceScript.h"
#include "tools/rescomp/ResourceWriter.h"
#include "ui/CTextWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Compiles a resource script held in memory, packs it and hands the pack to ResourceModule, so the
// dialog is built from template 100 by the toolkit's own loading path. The ids in the script are
// the ones the test passes to GetControl to put single controls into the state to be drawn. The
// dialog and the tooltip are fixture members, so TearDown releases them even when an assertion
// ends the test early.
const char ControlsScript[] = R"(
100 DIALOGEX 10, 10, 300, 220
STYLE 0x80000000 | 0x10000000
BEGIN
    LTEXT "A left text wraps its words over the lines of its field", 1, 8, 4, 96, 24
    CTEXT "Centred", 2, 110, 4, 80, 10
    RTEXT "Right", 3, 196, 4, 90, 10
    CONTROL "Plain", 4, "Tex", 0, 220, 24, 60, 60, 0x0000FFFF
    PUSHBUTTON "&Normal", 10, 8, 34, 80, 16
    DEFPUSHBUTTON "Pressed", 11, 8, 56, 80, 16
    PUSHBUTTON "Disabled", 12, 8, 78, 80, 16
    AUTOCHECKBOX "Checked", 20, 100, 30, 110, 14
    AUTOCHECKBOX "Not checked", 21, 100, 48, 110, 14
    GROUPBOX "Choice", 30, 100, 100, 180, 100
    AUTORADIOBUTTON "First", 31, 110, 120, 150, 14, 0x20000
    AUTORADIOBUTTON "Second", 32, 110, 140, 150, 14
    AUTORADIOBUTTON "Third", 33, 110, 160, 150, 14
END
)";

class UiControls : public gltest::DemoStyleGraphics
{
protected:
    // The tooltip goes first because it was created for a button of the dialog. Both references
    // are dropped, and the program's own resources selected again, before the base fixture takes
    // down the interface they were made in.
    void TearDown() override
    {
        tip = CRefCountedPtr<CTextWindow>();
        dialog = CRefCountedPtr<CIfDialog>();
        ResourceModule::UseProgramResources();
        DemoStyleGraphics::TearDown();
    }

    CRefCountedPtr<CIfDialog> dialog;
    CRefCountedPtr<CTextWindow> tip;
};

TEST_F(UiControls, ATemplateDialogWithEveryControlKindAndATooltipInOnePicture)
{
    SResourceScript script;
    std::string error;
    ASSERT_TRUE(CompileResourceScript(ControlsScript, "controls.rc", FileIncludeReader({}), script, error)) << error;
    auto pack = std::make_shared<CResourcePack>();
    ASSERT_TRUE(pack->Load(WriteResourcePack(script), "controls.rpk"));
    ResourceModule::UsePack(pack);

    dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(dialog->CreateFromTemplate(100u, nullptr), 1);
    ASSERT_EQ(dialog->Open(nullptr, 0, 0, 0), 1);
    auto* pressed = dynamic_cast<CIfButton*>(dialog->GetControl(11));
    ASSERT_NE(pressed, nullptr);
    // Sets the flag directly, so the button is drawn pressed without any mouse input.
    pressed->ModifyFlags(CIfButton::PressedFlag, 1);
    dialog->GetControl(12)->Enable(0);
    // These casts are unchecked and rely on the script, which declares 20 as a check box and 32 as
    // the second radio button.
    static_cast<CIfButton*>(dialog->GetControl(20))->SetCheck(1);
    static_cast<CIfButton*>(dialog->GetControl(32))->SetCheck(1);
    ASSERT_NE(dynamic_cast<CIfTexture*>(dialog->GetControl(4)), nullptr);
    ASSERT_NE(static_cast<CIfButton*>(dialog->GetControl(20))->GetCaptionControl(), nullptr);
    ASSERT_NE(static_cast<CIfButton*>(dialog->GetControl(30))->GetEdge(2), nullptr);

    // The tooltip of the first button, shown once the pointer has rested on it for the hover delay.
    CIfControl* normal = dialog->GetControl(10);
    tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    ASSERT_EQ(tip->Create(CWStr(u"Starts <0xFFFFE080>now<*>"), normal, CTextWindow::MarkupFlag, nullptr, nullptr), 1);
    const SIfRect& rect = normal->GetRect();
    // The midpoint of the button: edges at 20 and 100 would put the pointer at 60.
    SetMousePosition((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ui->SetTick(3);
    CIfDesktop::BroadcastTimer();
    // The bound is inclusive, so one tick more than the delay passes: a delay of 5 gives 6 ticks.
    for (int32_t step = 0; step <= tip->GetDelay(); ++step)
        ui->NextTick();
    // Fatal, so no picture is compared unless the tooltip has reached this state.
    ASSERT_EQ(tip->GetVisualState(), 0);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-controls", 640, 480, pixels));
}

} // namespace
