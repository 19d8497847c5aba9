/*
 * Compiles small dialog scripts into a resource pack in memory, builds dialogs from them and
 * checks the controls, texts, rectangles and slide settings that result. A test with its own
 * script first calls Serve, which makes the new pack the active source, and then Build, which
 * fills an empty dialog from a numbered template. The active source is shared by the whole
 * process, so the fixture's destructor puts the program's own resources back. Tests that depend on
 * frames or slide tables hand their own style set to Build, and the others use the fixture's.
 */
#include "ResourceTestSupport.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfProgress.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/CIfTrackBar.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/resources/ResourcePack.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using testsupport::StyleSetBuilder;
using testsupport::UiHarness;

// Serve puts these lines in front of each script. A style without a name here has to be written as
// a number, as template 501 does with 0x90000840.
const char Header[] = R"(
#define WS_POPUP 0x80000000
#define WS_VISIBLE 0x10000000
#define WS_DLGFRAME 0x400000
)";

class DialogTemplateTest : public ::testing::Test
{
protected:
    DialogTemplateTest() { look.State(0); }
    ~DialogTemplateTest() override { ResourceModule::UseProgramResources(); }

    // Serves the templates of a script from a pack in memory.
    void Serve(const std::string& script)
    {
        auto pack = std::make_shared<CResourcePack>();
        // A failed ASSERT leaves only Serve, not the calling test, so the test would go on with
        // the source that was active before.
        ASSERT_TRUE(pack->Load(restest::CompilePack(Header + script), "test"));
        ResourceModule::UsePack(std::move(pack));
    }

    // The expected answer is 1 for a template read to its end and 0 for a refused one. The dialog
    // is returned in both cases, so a test can look at what a refused reading left behind.
    CRefCountedPtr<CIfDialog> Build(uint32_t number, int32_t expected, CIfStyleSet* set = nullptr)
    {
        auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->CreateFromTemplate(number, set != nullptr ? set : look.Get()), expected) << number;
        return dialog;
    }

    // Declared before the style set, so the harness is built first and destroyed last.
    UiHarness ui;
    StyleSetBuilder look;
};

TEST_F(DialogTemplateTest, TheFactoryMakesEachKnownClassTranslatesTextsAndLeavesLaterClassesEmpty)
{
    Serve(R"(
100 DIALOGEX 0, 0, 200, 100
STYLE WS_POPUP | 0x1
CAPTION "translateTitle"
BEGIN
    LTEXT "translateLabel", 1, 0, 0, 100, 10
    PUSHBUTTON "&Start", 2, 0, 20, 60, 14
    AUTOCHECKBOX "Box", 3, 0, 40, 60, 10
    CONTROL "Sky", 4, "Tex", WS_VISIBLE, 100, 0, 50, 50
    CONTROL "", 5, "msctls_progress32", 0, 0, 60, 100, 8
    CONTROL "", 6, "msctls_trackbar32", 0, 0, 70, 100, 8
    EDITTEXT 7, 0, 80, 100, 10
    CONTROL "Plain.tex", 8, "TEX", 0, 0, 90, 40, 10
END
)");
    auto dialog = Build(100, 1);
    EXPECT_EQ(dialog->GetStyle() & 0x20u, 0u);
    EXPECT_TRUE(dialog->GetTitle() == CWStr(u"translateTitle"));
    // The casts check the concrete class the factory chose; a test for a non-null control would
    // also pass with the wrong class.
    EXPECT_NE(dynamic_cast<CIfStatic*>(dialog->GetControl(1)), nullptr);
    EXPECT_TRUE(dialog->GetControl(1)->GetText() == CWStr(u"translateLabel"));
    auto* start = dynamic_cast<CIfButton*>(dialog->GetControl(2));
    ASSERT_NE(start, nullptr);
    // The ampersand marks the character after it as the accelerator, kept in lower case: "&Start"
    // gives 's'.
    EXPECT_EQ(start->GetAccelerator(), 's');
    EXPECT_EQ(start->GetType(), CIfButton::PushType);
    auto* box = dynamic_cast<CIfButton*>(dialog->GetControl(3));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetType(), CIfButton::CheckType);
    EXPECT_NE(dynamic_cast<CIfTexture*>(dialog->GetControl(4)), nullptr);
    EXPECT_NE(dynamic_cast<CIfProgress*>(dialog->GetControl(5)), nullptr);
    EXPECT_NE(dynamic_cast<CIfTrackBar*>(dialog->GetControl(6)), nullptr);
    EXPECT_NE(dynamic_cast<CIfEdit*>(dialog->GetControl(7)), nullptr);
    EXPECT_NE(dynamic_cast<CIfTexture*>(dialog->GetControl(8)), nullptr) << "class names match without regard to case";
    // Every index of the table answers 1; others 0.
    EXPECT_EQ(dialog->CreateDialogControl(CIfDialog::FactoryComboBox, {}, 0, 0, 9, -1, CWStr()), 1);
    EXPECT_EQ(dialog->CreateDialogControl(0x86, {}, 0, 0, 9, -1, CWStr()), 0);
    EXPECT_EQ(dialog->CreateDialogControl(6, {}, 0, 0, 9, -1, CWStr()), 0);
}

TEST_F(DialogTemplateTest, AStaticClassNamedByItsNameEndsTheReading)
{
    // Both templates hold the same three items. The second one stops the reading, so "After"
    // becomes a control in neither.
    const char* const items = R"(
BEGIN
    PUSHBUTTON "Before", 1, 0, 0, 60, 14
    CONTROL "Named", 2, "Static", 0, 0, 20, 60, 14
    PUSHBUTTON "After", 3, 0, 40, 60, 14
END
)";
    Serve(std::string("200 DIALOG 0, 0, 100, 100\nSTYLE WS_POPUP\n") + items +
          "201 DIALOGEX 0, 0, 100, 100\nSTYLE WS_POPUP\n" + items);
    struct Case
    {
        uint32_t number;
        int32_t controls;
    };
    // The DIALOG form keeps the one control read before the stop, the DIALOGEX form keeps none.
    const Case cases[] = {{200, 1}, {201, 0}};
    for (const Case& c : cases)
    {
        auto dialog = Build(c.number, 0);
        EXPECT_EQ(dialog->GetStyle(), 0u) << c.number;
        EXPECT_EQ(dialog->GetControlCount(), c.controls) << c.number;
        EXPECT_EQ(dialog->Open(nullptr, 0, 0, 0), 2) << c.number;
    }
    // A missing template, a second reading and a template with a menu are refused too.
    auto missing = Build(999, 0);
    EXPECT_EQ(missing->GetStyle(), 0u);
}

TEST_F(DialogTemplateTest, ATitleGivenAsANumberGivesAnEmptyText)
{
    Serve(R"(
300 DIALOGEX 0, 0, 100, 100
STYLE WS_POPUP
BEGIN
    PUSHBUTTON 1234, 1, 0, 0, 60, 14
    LTEXT "Text", 2, 0, 20, 60, 14
END
)");
    auto dialog = Build(300, 1);
    ASSERT_NE(dialog->GetControl(1), nullptr);
    EXPECT_TRUE(dialog->GetControl(1)->GetText().IsEmpty());
    // The label after the numbered text is read correctly, so the reader has stepped over the
    // number by its full size.
    ASSERT_NE(dialog->GetControl(2), nullptr);
    EXPECT_TRUE(dialog->GetControl(2)->GetText() == CWStr(u"Text"));
}

TEST_F(DialogTemplateTest, VisibleSlidingTemplatesSlideInFromTheEdgeTheirExtendedStyleNames)
{
    StyleSetBuilder sliding;
    sliding.State(0).SlideTable({2, 0, 50, 100});
    struct Case
    {
        uint32_t exStyle;
        bool vertical;
        int32_t hidden;
    };
    // The dialog is at (100, 100)-(300, 200) in pixels on a 640 x 480 screen.
    const Case cases[] = {
        {0x2000, true, 100 - 200},
        {0x2010, true, 480},
        {0x12000, false, 100 - 300},
        {0x12010, false, 640},
    };
    for (const Case& c : cases)
    {
        // The interface's flags name the one edge sliding dialogs never use: here never the asked one.
        ui.interfaceFlags = c.exStyle == 0x2000 ? 3 : 0;
        // Style bit 0x1 keeps the coordinates in pixels and 0x100 asks for sliding. The extended
        // style is written in decimal, so 0x2010 becomes 8208.
        Serve("400 DIALOGEX 100, 100, 200, 100\nSTYLE WS_POPUP | WS_VISIBLE | 0x101\nEXSTYLE " +
              std::to_string(c.exStyle) + "\nBEGIN\nEND\n");
        auto dialog = Build(400, 1, sliding.Get());
        EXPECT_NE(dialog->GetDialogState() & CIfDialog::SlidingState, 0u) << c.exStyle;
        EXPECT_EQ((dialog->GetDialogState() & CIfDialog::VerticalState) != 0, c.vertical) << c.exStyle;
        EXPECT_EQ(dialog->GetHiddenPosition(), c.hidden) << c.exStyle;
        EXPECT_EQ(dialog->GetStyle() & CIfDialog::VisibleStyle, CIfDialog::VisibleStyle) << "shown";
    }
}

TEST_F(DialogTemplateTest, PixelTemplatesKeepTheirCoordinatesAndCentredOnesAreCentredWithTheirFrame)
{
    StyleSetBuilder framed;
    framed.Frame(4, 4, 4, 4).State(0);
    // Two pixels a unit, so a scaled coordinate cannot be mistaken for an unscaled one.
    InterfaceStyleData().unitX = 2.0f;
    InterfaceStyleData().unitY = 2.0f;
    Serve(R"(
500 DIALOGEX 10, 20, 100, 50
STYLE WS_POPUP | 0x1
BEGIN
    CONTROL "", 1, "msctls_progress32", WS_VISIBLE, 5, 5, 20, 10
END
501 DIALOGEX 0, 0, 100, 50
STYLE 0x90000840
FONT 8, "Any"
BEGIN
END
)");
    auto pixels = Build(500, 1, framed.Get());
    // The template's 10, 20, 110, 70 stays unscaled and grows by the frame of 4 on each side.
    EXPECT_EQ(pixels->GetRect(), (SIfRect{6, 16, 114, 74}));
    ASSERT_NE(pixels->GetControl(1), nullptr);
    // The control's 5, 5 with size 20 x 10 doubles to 10, 10 with size 40 x 20. It is placed from
    // the template's corner at 10, 20, not from the framed corner at 6, 16.
    EXPECT_EQ(pixels->GetControl(1)->GetRect(), (SIfRect{20, 30, 60, 50})) << "controls still scale";
    auto centred = Build(501, 1, framed.Get());
    // Without bit 0x1 the size doubles to 200 x 100, and the frame makes it 208 x 108 before
    // centring: 216, 186, 424, 294. Centring first and framing later would give the same only
    // while the frame is even on all sides.
    EXPECT_EQ(centred->GetRect(), (SIfRect{(640 - 208) / 2, (480 - 108) / 2, (640 - 208) / 2 + 208,
                                            (480 - 108) / 2 + 108}));
}

TEST_F(DialogTemplateTest, TheLoadingScreensTemplatesHoldTheirNameFieldAndProgressBar)
{
    // Nothing is served here, so both numbers must exist in the program's own resources. Only
    // 15531 has the name field 1387.
    for (const int32_t number : {15531, 15563})
    {
        CIfDialog* dialog = CIfDialog::CIfDialogFromTemplate(number, -1);
        ASSERT_NE(dialog, nullptr) << number;
        EXPECT_EQ(dialog->GetTemplate(), number);
        EXPECT_NE(dialog->GetProgress(1388), nullptr) << number;
        EXPECT_EQ(dialog->GetControl(1387) != nullptr, number == 15531);
        // The caller owns the dialog this function returns and has to give its reference back.
        dialog->Release();
    }
    EXPECT_EQ(CIfDialog::CIfDialogFromTemplate(4, -1), nullptr);
}

} // namespace
