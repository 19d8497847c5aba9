#include "ListControlsFixture.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/services/InputState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace listcontrols;

namespace
{

constexpr int32_t ComboLook = 46;
constexpr int32_t DropLook = 47;
constexpr int32_t ComboId = 9;

// Takes the length from the string itself, so the comparison covers all its characters.
std::u16string ComboText(const CWStr& text)
{
    return {text.c_str(), static_cast<size_t>(text.GetLength())};
}

// Combo boxes 200 x 100 at (10, 10): a field line 10 high, the drop button 10 x 10 at its right, and the list below
// (2-pixel frame, lines 10 high) with "red", "green" and "blue".
class ComboBoxTest : public ListControlsFixture
{
protected:
    ComboBoxTest()
    {
        Look(DropLook).State(0).Install(DropLook);
        // Record 2 names two further sets, DropLook and the list box's, so DropLook is installed
        // before the look that refers to it.
        Look(ComboLook)
            .State(0, 0)
            .Record(0, 2, {DropLook, static_cast<uint32_t>(StyleSets::ListBox)})
            .Install(ComboLook);
        dialog = OpenDialog();
    }

    CIfComboBox* Combo(uint32_t kind)
    {
        auto* combo = Held(new CIfComboBox);
        EXPECT_EQ(combo->Create(ShownStyle | PixelRectStyle | kind, {10, 10, 210, 110}, dialog, ComboId,
                                GetStyleSet(ComboLook)),
                  1);
        // The list can be missing, as when the rectangle leaves no room for one, so it is filled
        // only if it was made.
        if (CIfListBox* list = combo->GetList())
        {
            list->AddString(u"red");
            list->AddString(u"green");
            list->AddString(u"blue");
        }
        // Cleared last, so that notes from creating and filling the box do not count in a test.
        Notes().clear();
        return combo;
    }

    // A click as the desktop gives it: press, release, click.
    static void Click(CIfComboBox* combo, int32_t x, int32_t y)
    {
        // The handlers are called directly, without the desktop's hit test, so a disabled box has
        // to ignore the click by itself.
        combo->OnLButtonDown(x, y, InputFlag::LeftButton);
        combo->OnLButtonUp(x, y, 0);
        combo->OnLButtonClick(x, y, 0);
    }

    CIfDialog* dialog = nullptr;
};

TEST_F(ComboBoxTest, ADropDownListOpensOnAClickAndChoosesByKeysAndMouse)
{
    CIfComboBox* combo = Combo(CIfComboBox::DropDownListStyle);
    ASSERT_NE(combo->GetList(), nullptr);
    EXPECT_EQ(combo->GetFlags() & CIfComboBox::KindMask, CIfComboBox::DropListKind);
    EXPECT_FALSE(combo->IsListShown());
    EXPECT_EQ(dialog->GetControl(ComboId), combo) << "only the combo box is the dialog's";

    // The point lies in the field line, 10 to 20, and left of the button, so the field of a
    // drop-down list opens it too.
    Click(combo, 50, 15);
    EXPECT_TRUE(combo->IsListShown());
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(ComboText(combo->GetText()), u"red");

    // Keys move through the open list; the field follows and the line comes complemented.
    Notes().clear();
    EXPECT_EQ(combo->OnKeyDown(0x28, 0), 1);
    // ~1 is -2: a negative line tells the dialog that the choice moved while the list is still
    // open. The click below reports a plain 2.
    EXPECT_EQ(NotesOf(IfComboChanged), (std::vector<SListNote>{{5, ComboId, ~1}}));
    EXPECT_EQ(ComboText(combo->GetText()), u"green");
    EXPECT_TRUE(combo->IsListShown());

    // A click on the third line (the list's client starts at 22) chooses it and closes the list.
    Notes().clear();
    Click(combo, 50, 22 + 2 * 10 + 5);
    EXPECT_EQ(NotesOf(IfComboChanged), (std::vector<SListNote>{{5, ComboId, 2}}));
    EXPECT_EQ(ComboText(combo->GetText()), u"blue") << "the read-only field still reports the choice";
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_FALSE(combo->IsListShown());
    EXPECT_EQ(ComboText(combo->GetEdit()->GetText()), u"blue");
}

TEST_F(ComboBoxTest, DisablingWhileOpenHidesTheList)
{
    CIfComboBox* combo = Combo(CIfComboBox::DropDownStyle);
    Click(combo, 50, 15);
    ASSERT_TRUE(combo->IsListShown());
    // Enable returns the new state here, 0 after disabling and 1 after enabling, not the previous
    // one.
    EXPECT_EQ(combo->Enable(0), 0);
    EXPECT_FALSE(combo->IsListShown());
    EXPECT_EQ(combo->HitTest(50, 15), 0);
    Click(combo, 50, 15);
    EXPECT_FALSE(combo->IsListShown());
    EXPECT_EQ(combo->Enable(1), 1);
}

TEST_F(ComboBoxTest, TypingIntoADropDownFieldReportsEachEditEventThenAChange)
{
    CIfComboBox* combo = Combo(CIfComboBox::DropDownStyle);
    // Keys sent to the combo box go on to its focus child, so the field must have the focus before
    // typing.
    combo->SetFocusChild(combo->GetEdit(), 0);
    Notes().clear();
    // The low byte is the key and the next one its character: 'Q' is 0x51 and 'q' is 0x71, which
    // gives 0x7151.
    EXPECT_EQ(combo->OnKeyDown('Q' | 'q' << 8, 0), 1);
    // One key press makes the field send three events, and the combo box passes on each of them
    // followed by its own change note, 5. The order is part of the check.
    EXPECT_EQ(Notes(), (std::vector<SListNote>{{258, ComboId, 0},
                                               {5, ComboId, 0},
                                               {1024, ComboId, 0},
                                               {5, ComboId, 0},
                                               {768, ComboId, 0},
                                               {5, ComboId, 0}}));
    Notes().clear();
    // 0x24 is the Home key, which moves the caret and leaves the text "q" as it was.
    EXPECT_EQ(combo->OnKeyDown(0x24, 0), 1);
    EXPECT_EQ(Notes().front(), (SListNote{262, ComboId, 0}));
    EXPECT_EQ(ComboText(combo->GetText()), u"q");
}

TEST_F(ComboBoxTest, KindsAndRoom)
{
    // The last row is 15 pixels high, which leaves 5 below the field line. The box still gets its
    // button, but its kind bits are 0.
    struct SCase
    {
        uint32_t style;
        SIfRect rect;
        uint32_t kind;
        bool button;
        bool listShown;
    } const cases[] = {
        {CIfComboBox::SimpleStyle, {10, 10, 210, 110}, CIfComboBox::SimpleKind, false, true},
        {CIfComboBox::DropDownStyle, {10, 10, 210, 110}, CIfComboBox::DropDownKind, true, false},
        {CIfComboBox::DropDownListStyle, {10, 10, 210, 110}, CIfComboBox::DropListKind, true, false},
        {CIfComboBox::DropDownStyle, {10, 10, 210, 25}, 0, true, false},
    };
    for (const SCase& c : cases)
    {
        auto* combo = Held(new CIfComboBox);
        combo->Create(ShownStyle | PixelRectStyle | c.style, c.rect, dialog, ComboId, GetStyleSet(ComboLook));
        EXPECT_EQ(combo->GetFlags() & CIfComboBox::KindMask, c.kind);
        EXPECT_EQ(combo->GetDropButton() != nullptr, c.button);
        EXPECT_EQ(combo->IsListShown(), c.listShown);
        EXPECT_EQ(combo->SelectItem(0), -1) << "an empty list has no line 0";
        // Every row uses the same id in the same dialog, so the box is destroyed before the next
        // one is made.
        combo->Destroy();
    }
}

// The field, the button and a simple box's list are the dialog's controls beside the combo box: hiding the combo box
// hides them (an open list closes), showing it shows them again with a drop-down list still closed, and a combo box
// made hidden starts with them hidden.
TEST_F(ComboBoxTest, HidingAComboBoxHidesItsPartsWithIt)
{
    const auto hidden = [](const CIfControl* part)
    {
        return (part->GetFlags() & CIfControl::HiddenFlag) != 0;
    };
    CIfComboBox* drop = Combo(CIfComboBox::DropDownStyle);
    Click(drop, 50, 15);
    ASSERT_TRUE(drop->IsListShown());
    drop->Show(0);
    EXPECT_FALSE(drop->IsListShown());
    EXPECT_TRUE(hidden(drop->GetEdit()));
    EXPECT_TRUE(hidden(drop->GetDropButton()));
    drop->Show(5);
    EXPECT_FALSE(hidden(drop->GetEdit()));
    EXPECT_FALSE(hidden(drop->GetDropButton()));
    EXPECT_FALSE(drop->IsListShown()) << "showing the box does not open its list";
    drop->Destroy();

    CIfComboBox* simple = Combo(CIfComboBox::SimpleStyle);
    simple->Show(0);
    EXPECT_TRUE(hidden(simple->GetList()));
    simple->Show(5);
    EXPECT_FALSE(hidden(simple->GetList()));
    simple->Destroy();

    // Made without the Combo helper, which would add ShownStyle; leaving that style out is what
    // makes the box start hidden.
    auto* made = Held(new CIfComboBox);
    ASSERT_EQ(made->Create(PixelRectStyle | CIfComboBox::DropDownListStyle, {10, 10, 210, 110}, dialog, ComboId,
                           GetStyleSet(ComboLook)),
              1);
    EXPECT_TRUE(hidden(made));
    EXPECT_TRUE(hidden(made->GetEdit()));
    EXPECT_TRUE(hidden(made->GetDropButton()));
}

} // namespace
