#include "ListControlsFixture.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfListLine.h"
#include "core/INTERFACE3/CIfScrollBar.h"
#include "core/INTERFACE3/CIfSlider.h"
#include "core/INTERFACE3/MouseKbd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace listcontrols;

constexpr int32_t ListId = 12;

class ListBoxTest : public ListControlsFixture
{
protected:
    // A list 200 x 54 at (100, 100) whose client area (inside the 2-pixel frame) shows exactly five lines.
    CIfListBox* List(uint32_t style = 0, int32_t lines = 0)
    {
        if (m_dialog == nullptr)
            m_dialog = OpenDialog();
        auto* list = Held(new CIfListBox);
        EXPECT_EQ(list->Create(ShownStyle | PixelRectStyle | style, {100, 100, 300, 154}, m_dialog, ListId, nullptr), 1);
        for (int32_t i = 0; i < lines; ++i)
            list->AddString(CStr(("Line " + std::to_string(i)).c_str()).ToWStr().c_str());
        return list;
    }
    // The middle of a visible line (the top line is row 0).
    static int32_t RowY(int32_t row) { return 107 + 10 * row; }
    void Click(int32_t row, uint32_t flags = 1)
    {
        ui->Press(150, RowY(row), flags);
        ui->Release(150, RowY(row), flags & ~1u);
    }
    static std::vector<int32_t> Selected(CIfListBox* list)
    {
        std::vector<int32_t> lines;
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            if (list->GetSel(i) == 1)
                lines.push_back(i);
        }
        return lines;
    }
    static std::vector<int32_t> ParamsOf(int32_t message)
    {
        std::vector<int32_t> params;
        for (const SListNote& note : NotesOf(message))
            params.push_back(note.lParam);
        return params;
    }

    CIfDialog* m_dialog = nullptr;
};

TEST_F(ListBoxTest, SortedInsertionPlacesEqualTextsAfterEachOtherAndBadIndexesAreRefused)
{
    CIfListBox* sorted = List(CIfListBox::SortStyle);
    EXPECT_EQ(sorted->InsertString(0, u"b", 1), 0);
    EXPECT_EQ(sorted->InsertString(1, u"a", 2), 0);
    EXPECT_EQ(sorted->InsertString(0, u"b", 0x303), 2);
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < sorted->GetCount(); ++i)
    {
        CWStr text;
        EXPECT_EQ(sorted->GetText(i, &text), 1);
        texts.emplace_back(text.c_str());
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"a", u"b", u"b"}));
    EXPECT_EQ(sorted->GetData(0), 2);
    EXPECT_EQ(sorted->GetData(1), 1);
    EXPECT_EQ(sorted->GetData(2), 3); // the later b last; only the data's low byte is kept

    CIfListBox* plain = List(0, 3);
    EXPECT_EQ(plain->InsertString(4, u"x"), -1);
    EXPECT_EQ(plain->InsertString(-1, u"x"), -1);
    EXPECT_EQ(plain->GetCount(), 3);
    EXPECT_EQ(plain->InsertString(3, u"x"), 3);
    EXPECT_EQ(plain->GetText(4, nullptr), -1);
}

TEST_F(ListBoxTest, DeletingTheCaretLineLeavesNoCaretAndDeletingAboveMovesItUp)
{
    CIfListBox* list = List(0, 6);
    ASSERT_EQ(list->SetCurSel(3), 3);
    EXPECT_EQ(list->DeleteString(3), 1);
    EXPECT_EQ(list->GetCurSel(), -1);
    ASSERT_EQ(list->SetCurSel(3), 3); // "Line 4"
    EXPECT_EQ(list->DeleteString(1), 1);
    EXPECT_EQ(list->GetCurSel(), 2);
    CWStr text;
    list->GetText(2, &text);
    EXPECT_EQ(text, CWStr(u"Line 4"));
    ASSERT_NE(list->GetLineWindow(2), nullptr);
    EXPECT_EQ(list->GetLineWindow(2)->IsSelected(), 1);
    EXPECT_EQ(list->GetLineWindow(1)->IsSelected(), 0);
    EXPECT_EQ(list->DeleteString(4), 0);
    EXPECT_EQ(list->DeleteString(-1), 0);
    EXPECT_EQ(list->GetCount(), 4);
}

TEST_F(ListBoxTest, ClicksSelectByModeAndNotifyEachChange)
{
    // Single: clicking the selected line reports it again.
    CIfListBox* single = List(0, 4);
    Click(2);
    Click(2);
    EXPECT_EQ(single->GetCurSel(), 2);
    EXPECT_EQ(NotesOf(IfNotifySelectionChanged),
              (std::vector<SListNote>{{IfNotifySelectionChanged, ListId, 2}, {IfNotifySelectionChanged, ListId, 2}}));
    EXPECT_EQ(single->GetLineWindow(2)->IsSelected(), 1);
    single->Show(0);

    // None: clicks select nothing and send nothing.
    Notes().clear();
    CIfListBox* none = List(CIfListBox::NoSelStyle, 4);
    Click(1);
    EXPECT_EQ(none->GetCurSel(), -1);
    EXPECT_TRUE(Selected(none).empty());
    EXPECT_TRUE(NotesOf(IfNotifySelectionChanged).empty());
    none->Show(0);

    // Multiple: each click toggles its line.
    Notes().clear();
    CIfListBox* multiple = List(CIfListBox::MultipleSelStyle, 4);
    Click(1);
    Click(3);
    Click(1);
    EXPECT_EQ(Selected(multiple), (std::vector<int32_t>{3}));
    EXPECT_EQ(ParamsOf(IfNotifySelectionChanged), (std::vector<int32_t>{1, 3, 1}));
    multiple->Show(0);

    // Extended: a shift-click while the caret is on line 0 is a plain click; with the caret further down it
    // selects the stretch to the caret; ctrl toggles and moves the caret.
    Notes().clear();
    CIfListBox* extended = List(CIfListBox::ExtendedSelStyle, 5);
    Click(0);
    EXPECT_EQ(Selected(extended), (std::vector<int32_t>{0}));
    Click(3, 1 | CIfListBox::ShiftState);
    EXPECT_EQ(extended->GetCaret(), 3);
    EXPECT_EQ(Selected(extended), (std::vector<int32_t>{3}));
    Click(1, 1 | CIfListBox::ShiftState);
    EXPECT_EQ(extended->GetCaret(), 3);
    EXPECT_EQ(Selected(extended), (std::vector<int32_t>{1, 2, 3}));
    Click(4, 1 | CIfListBox::ControlState);
    EXPECT_EQ(extended->GetCaret(), 4);
    EXPECT_EQ(Selected(extended), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(ParamsOf(IfNotifySelectionChanged), (std::vector<int32_t>{0, 0, 3, 1, 2, 4}));
    for (int32_t line = 0; line < 5; ++line)
        EXPECT_EQ(extended->GetLineWindow(line)->IsSelected(), extended->GetSel(line)) << line;
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndPageKeysJumpToTheEnds)
{
    CIfListBox* list = List(0, 12);
    Click(1);
    Notes().clear();
    struct Case
    {
        uint32_t key;
        int32_t caret;
        int32_t top;
    };
    const Case cases[] = {{0x22, 11, 7}, {0x26, 10, 7}, {0x21, 0, 0}, {0x28, 1, 0}, {0x22, 11, 7}};
    int32_t top = 0;
    for (const Case& c : cases)
    {
        Notes().clear();
        EXPECT_EQ(ui->KeyDown(c.key), 1);
        EXPECT_EQ(list->GetCurSel(), c.caret) << c.key;
        EXPECT_EQ(list->GetTopIndex(), c.top) << c.key;
        std::vector<SListNote> expected{{IfNotifySelectionChanged, ListId, c.caret}};
        if (c.top != top)
            expected.push_back({IfNotifyPositionSettled, ListId, c.top});
        EXPECT_EQ(Notes(), expected) << c.key;
        top = c.top;
    }

    // Enter reports the centre of the caret line's window (the vertical bar takes the client area's right 10).
    Notes().clear();
    ui->KeyDown(13u << 8 | 0x0D);
    EXPECT_EQ(Notes(), (std::vector<SListNote>{{IfNotifyLineActivated, ListId, RowY(4) << 16 | 195}}));
}

TEST_F(ListBoxTest, ScrollBarsFollowTheLinesAndAnAlwaysShownBarIsDisabledWhileEverythingFits)
{
    CIfListBox* list = List(CIfListBox::DisableNoScrollStyle, 2);
    CIfScrollBar* bar = list->GetVerticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->GetFlags() & CIfControl::DisabledFlag, 0u);
    for (int32_t i = 2; i < 20; ++i)
        list->AddString(u"More");
    bar = list->GetVerticalBar();
    EXPECT_EQ(bar->GetFlags() & CIfControl::DisabledFlag, 0u);
    EXPECT_EQ(bar->GetMax(), 20 - 6 + 1);
    EXPECT_EQ(bar->GetPage(), 4);
    EXPECT_EQ(list->GetLineWindowCount(), 5); // windows only for the visible lines

    // A click below the bar's thumb pages the list down.
    Notes().clear();
    ui->Press(293, 140);
    ui->Release(293, 140);
    EXPECT_EQ(list->GetTopIndex(), 4);
    EXPECT_EQ(NotesOf(IfNotifyPositionSettled), (std::vector<SListNote>{{IfNotifyPositionSettled, ListId, 4}}));
    CWStr text;
    list->GetText(4, &text);
    EXPECT_EQ(list->GetLineWindow(4)->GetText(), text);

    // Its thumb dragged past the end scrolls to the last full page; the list holds the mouse for the bar meanwhile
    // and keeps the focus after.
    Notes().clear();
    ASSERT_EQ(bar->GetThumbStart(), 117);
    ui->Press(293, 120);
    ui->Move(293, 300, 1);
    int32_t capture = 0;
    EXPECT_EQ(list->GetFocusChild(capture), bar);
    EXPECT_EQ(m_dialog->GetFocusControl(), list);
    ui->Release(293, 300);
    EXPECT_EQ(list->GetTopIndex(), 15);
    EXPECT_EQ(NotesOf(IfNotifyPositionSettled), (std::vector<SListNote>{{IfNotifyPositionSettled, ListId, 15}}));
    EXPECT_EQ(list->GetFocusChild(capture), nullptr);
    EXPECT_EQ(m_dialog->GetFocusControl(), list);
    list->SetTopIndex(4);

    // Lines wider than the client area bring the horizontal bar.
    EXPECT_EQ(list->GetHorizontalBar(), nullptr);
    list->AddString(u"A line much wider than the list is, to scroll");
    ASSERT_NE(list->GetHorizontalBar(), nullptr);
    EXPECT_NE(list->GetCorner(), nullptr);
    list->ResetContent();
    EXPECT_EQ(list->GetHorizontalBar(), nullptr);
    EXPECT_NE(list->GetVerticalBar()->GetFlags() & CIfControl::DisabledFlag, 0u);
    EXPECT_EQ(list->GetLineWindowCount(), 0);
}

TEST_F(ListBoxTest, SetSelMarksEveryLineAndFindStringSearchesRoundFromTheStart)
{
    CIfListBox* multiple = List(CIfListBox::MultipleSelStyle, 8);
    EXPECT_EQ(multiple->SetSel(-1, 1), 1);
    EXPECT_EQ(Selected(multiple).size(), 8u);
    for (int32_t line = 0; line < 5; ++line)
        EXPECT_EQ(multiple->GetLineWindow(line)->IsSelected(), 1) << line;
    EXPECT_EQ(multiple->SetSel(8, 1), -1);
    EXPECT_EQ(multiple->SelectString(-1, u"Line"), -1);
    multiple->Show(0);

    CIfListBox* single = List();
    for (const char16_t* text : {u"Alpha", u"beta", u"Gamma", u"alpha"})
        single->AddString(text);
    EXPECT_EQ(single->SetSel(0, 1), -1);
    struct Case
    {
        int32_t start;
        const char16_t* text;
        int32_t expected;
    };
    const Case cases[] = {{-1, u"ALPHA", 0}, {0, u"alpha", 3}, {2, u"alpha", 3}, {1, u"Alpha", 3},
                          {3, u"alpha", -1}, {-2, u"beta", -1}, {-1, u"alp", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(single->FindString(c.start, c.text), c.expected) << c.start;
    EXPECT_EQ(single->SelectString(0, u"GAM"), 2);
    EXPECT_EQ(single->GetCurSel(), 2);
}

TEST_F(ListBoxTest, TheWheelScrollsALineANotchAndARightDragScrollsOncePastFiveDialogUnits)
{
    CIfListBox* list = List(0, 20);
    ui->Press(150, RowY(0));
    ui->Release(150, RowY(0));
    Notes().clear();
    CIfDesktop::OnMouseWheel(150, RowY(2), -120, 0);
    CIfDesktop::OnMouseWheel(150, RowY(2), -120, 0);
    EXPECT_EQ(list->GetTopIndex(), 2);
    CIfDesktop::OnMouseWheel(150, RowY(2), 120, 0);
    EXPECT_EQ(list->GetTopIndex(), 1);
    for (int32_t i = 0; i < 30; ++i)
        CIfDesktop::OnMouseWheel(150, RowY(2), -120, 0);
    EXPECT_EQ(list->GetTopIndex(), 15); // the last page stays full
    // Down from 1 one line a notch until the last line comes into view at 14, which completes it: 13 to 15.
    EXPECT_EQ(ParamsOf(IfNotifyPositionSettled),
              (std::vector<int32_t>{1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}));
    EXPECT_EQ(list->GetVerticalBar()->GetPos(), 15);
    list->ScrollToTop(5, 1);

    // A right drag: nothing before 5 dialog units (here 10 pixels at 2 pixels a unit), then one line a report
    // while the pointer is held at the start; the release sends no click.
    Notes().clear();
    InterfaceStyleData().unitX = 2.0f;
    constexpr uint32_t Right = CIfListBox::RightButtonState;
    CIfDesktop::OnMouseButton(IfRButtonDown, 150, 120, Right);
    ui->Move(150, 120, Right);
    ui->Move(150, 114, Right);
    EXPECT_EQ(list->GetTopIndex(), 5);
    EXPECT_EQ(ui->Move(150, 109, Right), 2);
    EXPECT_EQ(list->GetTopIndex(), 6);
    EXPECT_EQ(GetMouseX(), 150);
    EXPECT_EQ(GetMouseY(), 120);
    ui->Move(150, 125, Right); // scrolling now: less than 10 pixels moves nothing
    EXPECT_EQ(list->GetTopIndex(), 6);
    ui->Move(150, 130, Right);
    EXPECT_EQ(list->GetTopIndex(), 5);
    CIfDesktop::OnMouseButton(IfRButtonUp, 150, 130, 0);
    EXPECT_EQ(ParamsOf(IfNotifyPositionSettled), (std::vector<int32_t>{6, 5}));
    EXPECT_TRUE(NotesOf(IfNotifyRightClicked).empty());

    // A right click without a drag is reported with its point.
    CIfDesktop::OnMouseButton(IfRButtonDown, 150, 120, Right);
    CIfDesktop::OnMouseButton(IfRButtonUp, 150, 120, 0);
    EXPECT_EQ(NotesOf(IfNotifyRightClicked), (std::vector<SListNote>{{IfNotifyRightClicked, ListId, 120 << 16 | 150}}));
}

// Sorted insertion halves the list: a comparison count that stays within log2 of the size per insertion.
TEST(ListBoxSorting, InsertionStaysLogarithmicInComparisons)
{
    std::vector<CWStr> lines;
    int64_t total = 0;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < 10000; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        char name[16];
        std::snprintf(name, sizeof name, "Name%05u", (seed >> 8) % 20000u);
        const CWStr text = CStr(name).ToWStr();
        int64_t comparisons = 0;
        const int32_t at = CIfListBox::FindSortedIndex(lines, text, &comparisons);
        const auto bound = static_cast<int64_t>(std::floor(std::log2(static_cast<double>(lines.size()) + 1.0))) + 1;
        ASSERT_LE(comparisons, bound) << i;
        ASSERT_TRUE(at == 0 || !(std::u16string_view(text.c_str()) < std::u16string_view(lines[at - 1].c_str())));
        lines.insert(lines.begin() + at, text);
        total += comparisons;
    }
    EXPECT_LT(total, 10000 * 15);
    for (size_t i = 1; i < lines.size(); ++i)
        ASSERT_FALSE(std::u16string_view(lines[i].c_str()) < std::u16string_view(lines[i - 1].c_str())) << i;
}

} // namespace
