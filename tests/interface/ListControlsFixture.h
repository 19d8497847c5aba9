#pragma once

#include "MarkupFixture.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace listcontrols
{

struct SListNote
{
    int32_t message;
    int32_t wParam;
    int32_t lParam;
    bool operator==(const SListNote&) const = default;
};

// What the dialog callback of the fixture saw (timers and mouse moves left out), and how it answers the tab
// control's question.
struct SDialogLog
{
    std::vector<SListNote> notes;
    int32_t tabAnswer = 1;
};

inline SDialogLog& Log()
{
    static SDialogLog log;
    return log;
}

inline int32_t LoggingProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    if (message == IfEventInit)
        return 1;
    if (message == IfEventTimer || message == IfMouseMove)
        return CIfDialog::DefaultProc(dialog, message, wParam, lParam);
    Log().notes.push_back({message, wParam, lParam});
    if (message == -552)
        return Log().tabAnswer;
    if ((message >= IfMouseMove && message <= IfMButtonClick) || message == IfEventKeyDown ||
        message == IfEventKeyUp)
        return 0;
    return 1;
}

// Style set numbers of the fixture's own looks.
inline constexpr int32_t ThumbLook = 40;
inline constexpr int32_t BarLook = 41;
inline constexpr int32_t LineLook = 42;
inline constexpr int32_t TabLook = 43;
inline constexpr int32_t DialogLook = 44;

// The toolkit on a 640 x 480 screen with the looks of the value, list and tab controls, all in pixels:
// - font 0: boxes 8 pixels a character, 10 high;
// - thumbs 10 long; vertical scroll bars 10 wide with 10-pixel arrows at both ends; horizontal bars 10 high;
// - list boxes with a 2-pixel frame whose lines are 10 high; the corner 10 x 10;
// - tab controls with a 4-pixel top frame and tabs 20 high with 4-pixel sides, whose selected look has sound 7.
class ListControlsFixture : public ::testing::Test
{
protected:
    ListControlsFixture()
    {
        SetFontGlyphSourceFactory(&markuptest::BoxGlyphs);
        ui = std::make_unique<testsupport::UiHarness>();
        auto* font = new CIfFont;
        font->faceName = "Box7";
        font->height = 10;
        font->pixelHeight = 10;
        EXPECT_TRUE(font->MakeWidths());
        InterfaceStyleData().fonts.push_back(font);
        SetStyleSetCount(64);
        Look(ThumbLook).State(0, -1, -1, 10, 10).Install(ThumbLook);
        Look(BarLook).State(0).Install(BarLook);
        Look(LineLook).State(0, 0).State(1, 0).Install(LineLook);
        Look(DialogLook).State(0).Install(DialogLook);
        Look(StyleSets::VerticalScrollBar)
            .Frame(0, 10, 0, 10)
            .FixedWidth(10)
            .State(0)
            .Record(0, 2, {ThumbLook})
            .Install(StyleSets::VerticalScrollBar);
        Look(StyleSets::HorizontalScrollBar)
            .Frame(10, 0, 10, 0)
            .FixedHeight(10)
            .State(0)
            .Record(0, 2, {ThumbLook})
            .Install(StyleSets::HorizontalScrollBar);
        Look(StyleSets::ScrollCorner).FixedWidth(10).FixedHeight(10).State(0).Install(StyleSets::ScrollCorner);
        Look(StyleSets::TrackBar).State(0).Record(0, 2, {ThumbLook}).Install(StyleSets::TrackBar);
        Look(StyleSets::ProgressBar).Frame(3, 5, 3, 5).State(0).Record(0, 2, {BarLook}).Install(StyleSets::ProgressBar);
        Look(StyleSets::ListBox)
            .Frame(2, 2, 2, 2)
            .State(0)
            .Record(0, 2,
                    {static_cast<uint32_t>(StyleSets::HorizontalScrollBar),
                     static_cast<uint32_t>(StyleSets::VerticalScrollBar), static_cast<uint32_t>(StyleSets::ScrollCorner),
                     LineLook})
            .Install(StyleSets::ListBox);
        Look(TabLook).Frame(4, 0, 4, 0).FixedHeight(20).State(0, 0).State(1, 0, 7).Install(TabLook);
        Look(StyleSets::TabControl).Frame(0, 4, 0, 0).State(0).Record(0, 2, {TabLook}).Install(StyleSets::TabControl);
        Look(StyleSets::TabPage).State(0).Install(StyleSets::TabPage);
        Log() = SDialogLog();
        SetMousePosition(0, 0);
    }

    ~ListControlsFixture() override
    {
        m_kept.clear();
        m_dialogs.clear();
        ui.reset();
        m_looks.clear();
        SetFontGlyphSourceFactory(nullptr);
    }

    testsupport::StyleSetBuilder& Look(int32_t)
    {
        m_looks.push_back(std::make_unique<testsupport::StyleSetBuilder>());
        return *m_looks.back();
    }

    // An open dialog over the whole screen, in pixels, whose callback logs.
    CIfDialog* OpenDialog()
    {
        auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->Create(CIfDialog::VisibleStyle | 0x1, {0, 0, 640, 480}, GetStyleSet(DialogLook)), 1);
        EXPECT_EQ(dialog->Open(&LoggingProc, 0, 0, 0), 1);
        Log().notes.clear();
        m_dialogs.push_back(dialog);
        return dialog.Get();
    }

    // The test keeps one reference to a new control (the dialog takes its own when the control joins it).
    template <class Control>
    Control* Held(Control* control)
    {
        m_kept.push_back(CRefCountedPtr<CIfControl>::Adopted(control));
        return control;
    }

    static std::vector<SListNote>& Notes() { return Log().notes; }
    // The notes of one message.
    static std::vector<SListNote> NotesOf(int32_t message)
    {
        std::vector<SListNote> found;
        for (const SListNote& note : Notes())
        {
            if (note.message == message)
                found.push_back(note);
        }
        return found;
    }

    std::unique_ptr<testsupport::UiHarness> ui;

private:
    std::vector<std::unique_ptr<testsupport::StyleSetBuilder>> m_looks;
    std::vector<CRefCountedPtr<CIfDialog>> m_dialogs;
    std::vector<CRefCountedPtr<CIfControl>> m_kept;
};

// Template style bits.
inline constexpr uint32_t ShownStyle = 0x10000000;
inline constexpr uint32_t PixelRectStyle = 0x80000000;

} // namespace listcontrols
