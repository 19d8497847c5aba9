/*
 * Drives a tab control inside an open dialog and checks its layout, its selection and what it
 * tells the dialog. Each test calls Tabs first, which opens the dialog and stores it in m_dialog,
 * then inserts pages made by Page. Clicks, drags and keys go through the harness, and the notes
 * and sounds they cause are read from the fixture's logs. The fixture holds a reference to each
 * page, so a page can still be looked at after its tab is deleted.
 */
#include "ListControlsFixture.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfScrollBar.h"
#include "core/INTERFACE3/CIfSlider.h"
#include "core/INTERFACE3/CIfTabControl.h"
#include "core/INTERFACE3/CIfTabHeader.h"
#include "core/INTERFACE3/CIfTabPage.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace listcontrols;

constexpr int32_t TabsId = 20;

class TabControlTest : public ListControlsFixture
{
protected:
    // A tab control over (50, 50)..(350, 250): its tabs 20 high fill the top, the control's 4-pixel top frame
    // under them, the pages' client area from (50, 70).
    CIfTabControl* Tabs()
    {
        m_dialog = OpenDialog();
        auto* tabs = Held(new CIfTabControl);
        // The control keeps less than it is given: the tabs take 20 pixels from the top and its
        // frame reaches 4 pixels up under them, so its own rectangle starts at 50 + 20 - 4 = 66.
        EXPECT_EQ(tabs->Create(ShownStyle | PixelRectStyle, {50, 50, 350, 250}, m_dialog, TabsId, nullptr), 1);
        return tabs;
    }
    CIfTabPage* Page()
    {
        // Adopted takes over the reference that comes with new. The copy in m_pages keeps the page
        // alive once this local pointer is gone; without it the raw pointer returned would dangle.
        // The size 300 x 180 is that of the client area, 350 - 50 by 250 - 70.
        auto page = CRefCountedPtr<CIfTabPage>::Adopted(new CIfTabPage);
        EXPECT_EQ(page->Create(CIfDialog::VisibleStyle | 0x1, {0, 0, 300, 180}, nullptr), 1);
        m_pages.push_back(page);
        return page.Get();
    }
    static std::vector<int32_t> Lefts(CIfTabControl* tabs)
    {
        std::vector<int32_t> lefts;
        for (int32_t i = 0; i < tabs->GetItemCount(); ++i)
            lefts.push_back(tabs->GetHeader(i)->GetRect().left);
        return lefts;
    }
    // Presses and releases in the middle of the tab, where the header is now, so the click still
    // hits after tabs have moved.
    static void ClickTab(CIfTabControl* tabs, int32_t index, testsupport::UiHarness& ui)
    {
        const SIfRect& rect = tabs->GetHeader(index)->GetRect();
        ui.Press((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        ui.Release((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // Which pages show.
    static std::vector<int32_t> Shown(CIfTabControl* tabs)
    {
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < tabs->GetItemCount(); ++i)
        {
            // A negative visual state means the page is hidden.
            if (tabs->GetPage(i)->GetVisualState() >= 0)
                shown.push_back(i);
        }
        return shown;
    }

    CIfDialog* m_dialog = nullptr;
    std::vector<CRefCountedPtr<CIfTabPage>> m_pages;
};

TEST_F(TabControlTest, InsertingSelectsTheNewTabAndMovesTheFollowingOnesRight)
{
    CIfTabControl* tabs = Tabs();
    EXPECT_EQ(tabs->GetRect(), (SIfRect{50, 66, 350, 250}));
    EXPECT_EQ(tabs->GetCurSel(), -1);
    for (const char16_t* text : {u"One", u"Two", u"Three"})
        ASSERT_EQ(tabs->InsertItem(tabs->GetItemCount(), Page(), text, nullptr), 1);
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_EQ(Shown(tabs), (std::vector<int32_t>{2}));
    // Text width plus the tab look's sides, side by side from the client's left edge.
    const int32_t sides = 8;
    const int32_t one = TextSizeWidth(MeasureMarkupText(u"One", 0, InterfaceStyleData().fonts[0], 0)) + sides;
    const int32_t two = TextSizeWidth(MeasureMarkupText(u"Two", 0, InterfaceStyleData().fonts[0], 0)) + sides;
    // Each tab starts where the one before it ends, so the third is at 50 plus the widths of the
    // first two.
    EXPECT_EQ(Lefts(tabs), (std::vector<int32_t>{50, 50 + one, 50 + one + two}));
    EXPECT_EQ(tabs->GetHeader(0)->GetRect(), (SIfRect{50, 50, 50 + one, 70}));
    EXPECT_EQ(tabs->GetPage(1)->GetRect().left, 50);
    // A page lies at the client's corner even while it is hidden; here tab 2 is the selected one.
    EXPECT_EQ(tabs->GetPage(1)->GetRect().top, 70);
    EXPECT_EQ(tabs->GetHeader(2)->GetVisualState(), 1);
    EXPECT_EQ(tabs->GetHeader(0)->GetVisualState(), 0);

    // The new first tab pushes the others right by exactly its own width, and it takes the
    // selection from the last tab.
    ASSERT_EQ(tabs->InsertItem(0, Page(), u"Zero", nullptr), 1);
    const int32_t width = tabs->GetHeader(0)->GetRect().Width();
    EXPECT_EQ(width, TextSizeWidth(MeasureMarkupText(u"Zero", 0, InterfaceStyleData().fonts[0], 0)) + sides);
    EXPECT_EQ(Lefts(tabs), (std::vector<int32_t>{50, 50 + width, 50 + one + width, 50 + one + two + width}));
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_EQ(Shown(tabs), (std::vector<int32_t>{0}));

    // With four tabs the highest valid index is 4, which appends. An index beyond that or below 0
    // changes nothing.
    EXPECT_EQ(tabs->InsertItem(6, Page(), u"Far", nullptr), 0);
    EXPECT_EQ(tabs->InsertItem(-1, Page(), u"Far", nullptr), 0);
    EXPECT_EQ(tabs->GetItemCount(), 4);
}

TEST_F(TabControlTest, TheDialogMayRefuseATabAndAnAcceptedNewTabPlaysItsSound)
{
    CIfTabControl* tabs = Tabs();
    for (const char16_t* text : {u"One", u"Two", u"Three"})
        tabs->InsertItem(tabs->GetItemCount(), Page(), text, nullptr);
    // Cleared after the inserts, so that only the sounds of the clicks count.
    ui->sounds.clear();
    Log().tabAnswer = 0;
    ClickTab(tabs, 0, *ui);
    EXPECT_EQ(tabs->GetCurSel(), 2);
    // The dialog is asked once, for the click. The three inserts also moved the selection, but
    // left no such note.
    EXPECT_EQ(NotesOf(-552), (std::vector<SListNote>{{-552, TabsId, 0}}));
    EXPECT_TRUE(ui->sounds.empty());

    Log().tabAnswer = 1;
    ClickTab(tabs, 0, *ui);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_EQ(Shown(tabs), (std::vector<int32_t>{0}));
    EXPECT_EQ(ui->sounds, (std::vector<int32_t>{7}));
    ClickTab(tabs, 0, *ui); // the selected tab again: no sound
    EXPECT_EQ(ui->sounds, (std::vector<int32_t>{7}));
}

TEST_F(TabControlTest, DeletingTheSelectedTabSelectsANeighbourUntilNoneIsLeft)
{
    CIfTabControl* tabs = Tabs();
    std::vector<CIfTabPage*> pages;
    for (const char16_t* text : {u"One", u"Two", u"Three"})
    {
        pages.push_back(Page());
        tabs->InsertItem(tabs->GetItemCount(), pages.back(), text, nullptr);
    }
    tabs->SetCurSel(0);
    const int32_t secondLeft = tabs->GetHeader(1)->GetRect().left;
    const int32_t firstWidth = tabs->GetHeader(0)->GetRect().Width();
    ASSERT_EQ(tabs->DeleteItem(0), 1);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_EQ(tabs->GetPage(0), pages[1]);
    EXPECT_EQ(Shown(tabs), (std::vector<int32_t>{0}));
    // The second tab moves left by the width of the deleted one, into its place at the client's
    // left edge.
    EXPECT_EQ(tabs->GetHeader(0)->GetRect().left, secondLeft - firstWidth);
    // The page outlives its tab because m_pages still refers to it, and it no longer knows the
    // control.
    EXPECT_EQ(pages[0]->GetTabControl(), nullptr);

    // A tab before the selected one goes: the same page stays selected.
    tabs->SetCurSel(1);
    tabs->InsertItem(0, Page(), u"New", nullptr);
    // The insert has selected the new tab, so the selection is put back on the last page, now at
    // index 2. Deleting tab 0 must then lower the index to 1 without changing the page.
    tabs->SetCurSel(2);
    ASSERT_EQ(tabs->DeleteItem(0), 1);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(tabs->GetPage(1), pages[2]);

    // The selected tab is also the last, so the selection falls back to the one before it.
    // Deleting the only tab left gives -1, and deleting from an empty control returns 0.
    ASSERT_EQ(tabs->DeleteItem(1), 1);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    ASSERT_EQ(tabs->DeleteItem(0), 1);
    EXPECT_EQ(tabs->GetCurSel(), -1);
    EXPECT_EQ(tabs->DeleteItem(0), 0);
}

TEST_F(TabControlTest, AcceleratorsSelectTabsAndPageControlsTalkToTheHoldingDialog)
{
    CIfTabControl* tabs = Tabs();
    CIfTabPage* first = Page();
    CIfTabPage* second = Page();
    tabs->InsertItem(0, first, u"&Units", nullptr);
    tabs->InsertItem(1, second, u"&Map", nullptr);
    EXPECT_EQ(tabs->GetHeader(0)->GetAccelerator(), 'u');
    // Both parts of the argument are 0x55, the code of the letter U. The second tab was selected
    // by its insert, so index 0 shows that the key had an effect.
    ui->KeyDown(static_cast<uint32_t>('U') << 8 | 0x55);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_EQ(NotesOf(-552), (std::vector<SListNote>{{-552, TabsId, 0}}));

    // A bar on the first page (made before the page joins the control, so it moves with the page).
    CIfTabPage* third = Page();
    auto* bar = Held(new CIfScrollBar);
    ASSERT_EQ(bar->Create(ShownStyle | PixelRectStyle | CIfScrollBar::VerticalStyle, {0, 0, 10, 110}, third, 31, nullptr), 1);
    bar->SetRange(0, 10, 1);
    tabs->InsertItem(2, third, u"Bar", nullptr);
    // The bar was made at (0, 0) to (10, 110) and has moved by the page's position, (50, 70).
    EXPECT_EQ(bar->GetRect(), (SIfRect{50, 70, 60, 180}));
    EXPECT_EQ(m_dialog->GetControl(31), bar);
    Notes().clear();
    ui->Press(55, 85); // on the thumb
    // The drag ends far below the bar's lower end at 180, so the position stops at 10, the end of
    // the range.
    ui->Move(55, 300, 1);
    ui->Release(55, 300);
    EXPECT_EQ(Notes(), (std::vector<SListNote>{{IfNotifyPositionChanging, 31, 10}, {IfNotifyPositionSettled, 31, 10}}));
    // Focus is kept on two levels: the page remembers the bar, while the dialog sees only the tab
    // control.
    EXPECT_EQ(third->GetFocusControl(), bar);
    EXPECT_EQ(m_dialog->GetFocusControl(), tabs);

    // The other pages' controls neither show nor take the mouse.
    tabs->SetCurSel(0);
    Notes().clear();
    // The same point as before, but the bar's page is now hidden.
    ui->Press(55, 85);
    ui->Release(55, 85);
    EXPECT_TRUE(NotesOf(IfNotifyPositionSettled).empty());
}

} // namespace
