// The interface's marked-up text window in its least form: a tooltip sized to its text that hovers over a control.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CTextWindow.h"

#include <gtest/gtest.h>

namespace text_window_test
{

TEST(TextWindow, AsAControlsTooltipItHoversOverTheControlIsSizedToItsTextAndGoesWithTheControl)
{
    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder look;
    look.State(0);
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(dialog->Create(0x10000001, {0, 0, 640, 480}, look.Get()), 1);
    ASSERT_EQ(dialog->Open(nullptr, 0, 0, 0), 1);
    auto control = CRefCountedPtr<CIfControl>::Adopted(new CIfControl);
    control->Create(0, {100, 100, 200, 140}, look.Get(), dialog.Get(), 5, CIfControl::PixelRect);

    auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    ASSERT_EQ(tip->Create(CWStr(u"<b>Hi</b>"), control.Get(), CTextWindow::MarkupFlag, nullptr, nullptr), 1);
    EXPECT_EQ(tip->GetHoverArea(), control->GetRect());
    EXPECT_EQ(tip->GetOwner(), control.Get());
    EXPECT_EQ(control->GetToolTip(), tip.Get());
    EXPECT_NE(tip->GetCaptionFormat() & CaptionFormat::Tags, 0u);
    EXPECT_EQ(tip->GetVisualState(), -1);
    EXPECT_EQ(tip->IsOpen(), 1);
    // Without a font the text has no size: the window is its margins.
    EXPECT_EQ(tip->GetRect().Width(), 2 * CTextWindow::DefaultMargin);
    tip->SetMargins({1, 2, 3, 4});
    EXPECT_EQ(tip->GetRect().Width(), 4);
    EXPECT_EQ(tip->GetRect().Height(), 6);

    SetMousePosition(150, 120);
    ui.SetTick(1);
    ui.RunTimers();
    ui.NextTick();
    EXPECT_EQ(tip->GetVisualState(), 0);
    EXPECT_EQ(tip->GetRect().top, 144);
    tip->SetText(CWStr(u"Other"));
    EXPECT_EQ(tip->GetVisualState(), 0) << "a new text keeps a shown tooltip shown";

    const int32_t windows = CIfDesktop::GetWindowCount();
    control->Destroy();
    EXPECT_EQ(tip->IsOpen(), 0);
    EXPECT_EQ(CIfDesktop::GetWindowCount(), windows - 1);
}

} // namespace text_window_test
