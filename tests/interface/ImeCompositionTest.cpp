/*
 * Checks how text composed in an input method reaches an edit field: when text input is on, where
 * the composition window stands and what becomes of keys around a result. The fixture installs the
 * looks, routes the window system's text input calls into a shared log and opens a dialog. Tests
 * then move the focus and feed OnComposition and OnResult directly, reading the outcome from the
 * field, the dialog's input context, the log and the recorded notes.
 */
#include "ListControlsFixture.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfImeContext.h"
#include "core/INTERFACE3/CIfTextControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace listcontrols;

namespace
{

constexpr int32_t ImeEditLook = 48;

struct STextInputLog
{
    int32_t starts = 0;
    int32_t stops = 0;
    SIfRect rect;
};

// The hooks capture nothing and reach the log through this static. It outlives each fixture, so
// the constructor resets it.
STextInputLog& TextInput()
{
    static STextInputLog log;
    return log;
}

std::u16string ImeText(const CWStr& text)
{
    return {text.c_str(), static_cast<size_t>(text.GetLength())};
}

// Fields 8 pixels a character in a 2-pixel frame; the window system's text input is recorded.
class ImeCompositionTest : public ListControlsFixture
{
protected:
    ImeCompositionTest()
    {
        Look(ImeEditLook).Frame(2, 2, 2, 2).State(0, 0).Install(ImeEditLook);
        SetStyleSetCount(100);
        Look(StyleSets::ImeComposition).State(0, 0).Install(StyleSets::ImeComposition);
        TextInput() = STextInputLog();
        SImeTextInputHooks hooks;
        hooks.start = [] { ++TextInput().starts; };
        hooks.stop = [] { ++TextInput().stops; };
        hooks.setRect = [](int32_t x, int32_t y, int32_t w, int32_t h) { TextInput().rect = {x, y, x + w, y + h}; };
        SetImeTextInputHooks(hooks);
        dialog = OpenDialog();
    }
    // This runs before the base fixture's destructor. The focus is dropped while the recording
    // hooks are still set, and only then are they cleared.
    ~ImeCompositionTest() override
    {
        if (dialog != nullptr)
            dialog->SetFocusChild(nullptr, 0);
        SetImeTextInputHooks({});
    }

    // EXPECT is used because ASSERT cannot stand in a function that returns a value. Inside the
    // 2-pixel frame the default field's client area runs from 12 to 208.
    CIfEdit* Field(uint32_t style = 0, SIfRect rect = {10, 10, 210, 34})
    {
        auto* edit = Held(new CIfEdit);
        EXPECT_EQ(edit->Create(ShownStyle | PixelRectStyle | style, rect, dialog, 7, GetStyleSet(ImeEditLook)), 1);
        return edit;
    }
    // Looked up on each call, so it follows `dialog` when a test opens another one.
    CIfImeContext& Ime() { return *CIfImeContext::Of(dialog); }

    CIfDialog* dialog = nullptr;
};

TEST_F(ImeCompositionTest, TextInputIsOnExactlyWhileAnEditableFieldHasTheFocus)
{
    CIfEdit* edit = Field();
    CIfEdit* pane = Field(CIfEdit::ReadOnlyStyle, {10, 40, 210, 64});
    dialog->SetFocusChild(edit, 0);
    EXPECT_EQ(TextInput().starts, 1);
    EXPECT_EQ(CIfImeContext::GetActive(), &Ime());
    // Moving to the read-only pane ends text input, but the context still remembers the field the
    // focus came from.
    dialog->SetFocusChild(pane, 0);
    EXPECT_EQ(TextInput().stops, 1);
    EXPECT_EQ(CIfImeContext::GetActive(), nullptr);
    EXPECT_EQ(Ime().GetPreviousEdit(), edit);
    EXPECT_EQ(TextInput().starts, 1) << "a read-only pane takes no text input";
}

TEST_F(ImeCompositionTest, LosingTextInputWhileComposingHidesTheWindow)
{
    CIfEdit* edit = Field();
    dialog->SetFocusChild(edit, 0);
    Ime().OnComposition("\xe3\x81\xab", 0, 0);
    ASSERT_NE(Ime().GetCompositionWindow(), nullptr);
    EXPECT_EQ(Ime().GetCompositionWindow()->GetFlags() & CIfControl::HiddenFlag, 0u);
    EXPECT_EQ(dialog->GetControl(CIfImeContext::CompositionWindowId), Ime().GetCompositionWindow());
    // Kept before the focus goes, because GetCompositionWindow answers null afterwards while the
    // hidden control stays with the dialog.
    CIfControl* window = Ime().GetCompositionWindow();
    dialog->SetFocusChild(nullptr, 0);
    EXPECT_FALSE(Ime().IsComposing());
    EXPECT_EQ(Ime().GetCompositionWindow(), nullptr);
    EXPECT_NE(window->GetFlags() & CIfControl::HiddenFlag, 0u);
    // The dialog keeps its one window for the next field.
    dialog->SetFocusChild(edit, 0);
    EXPECT_EQ(Ime().GetCompositionWindow(), window);
    EXPECT_EQ(TextInput().stops, 1);
}

TEST_F(ImeCompositionTest, TheConfirmingEnterNeitherBreaksTheLineNorNotifies)
{
    for (uint32_t style : {0u, static_cast<uint32_t>(CIfEdit::MultiLineStyle)})
    {
        CIfEdit* edit = Field(style);
        dialog->SetFocusChild(edit, 0);
        // The text arrives as UTF-8: these six bytes are two characters, hence the caret at 2
        // below.
        Ime().OnComposition("\xe6\x97\xa5\xe6\x9c\xac", 0, 6);
        EXPECT_EQ(edit->OnKeyDown('A' | 'a' << 8, 0), 1) << "keys wait while composing";
        Ime().OnResult("\xe6\x97\xa5\xe6\x9c\xac");
        // Drops whatever the result itself sent, so the empty list below speaks for the Enter
        // alone.
        Notes().clear();
        // The first Enter after a result is consumed without effect. The second one acts, and only
        // the single-line field reports it with IfEditEnter.
        EXPECT_EQ(edit->OnKeyDown(0x0D | 13 << 8, 0), 1);
        EXPECT_EQ(ImeText(edit->GetText()), u"\u65e5\u672c");
        EXPECT_EQ(edit->GetCaret(), 2);
        EXPECT_TRUE(Notes().empty());
        // The next Enter is the player's own.
        EXPECT_EQ(edit->OnKeyDown(0x0D | 13 << 8, 0), 1);
        EXPECT_EQ(NotesOf(IfEditEnter).size(), style == 0 ? 1u : 0u);
        dialog->SetFocusChild(nullptr, 0);
    }
}

TEST_F(ImeCompositionTest, TheTargetClauseIsYellowTheRestWhite)
{
    // The target is limited to the text: start 2 with length 9 marks just "c", while start 5 lies
    // past the end and marks nothing, like length 0. A marked target has a white run on both
    // sides, even where that run is empty.
    struct SCase
    {
        int32_t start;
        int32_t length;
        const char16_t* markup;
    } const cases[] = {
        {0, 0, u"<0xFFFFFFFF>abc<*>"},
        {1, 1, u"<0xFFFFFFFF>a<0xFFFFFF00>b<0xFFFFFFFF>c"},
        {0, 3, u"<0xFFFFFFFF><0xFFFFFF00>abc<0xFFFFFFFF>"},
        {2, 9, u"<0xFFFFFFFF>ab<0xFFFFFF00>c<0xFFFFFFFF>"},
        {5, 1, u"<0xFFFFFFFF>abc<*>"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CIfImeContext::CompositionMarkup(u"abc", c.start, c.length), std::u16string(c.markup));
}

TEST_F(ImeCompositionTest, AResultBeyondTheRoomIsCutAndTheCaretFollows)
{
    CIfEdit* edit = Field();
    edit->SetLengthLimit(3);
    edit->SetText(u"ab");
    dialog->SetFocusChild(edit, 0);
    // "ab" under a limit of 3 leaves room for one character, so only "x" goes in, and the caret
    // advances by that one, not by the three offered.
    Ime().OnResult("xyz");
    EXPECT_EQ(ImeText(edit->GetText()), u"abx");
    EXPECT_EQ(edit->GetCaret(), 3);
    EXPECT_EQ(NotesOf(IfEditChanged).size(), 1u);
}

TEST_F(ImeCompositionTest, TheWindowFollowsTheCaretWithinTheClient)
{
    // The client runs from 12 to 208; a caret past its right edge leaves the window at that edge (-1 below).
    struct SCase
    {
        const char16_t* text;
        int32_t left;
    } const cases[] = {{u"", 12}, {u"abc", 12 + 24}, {u"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", -1}};
    for (const SCase& c : cases)
    {
        CIfEdit* edit = Field();
        edit->SetText(c.text);
        dialog->SetFocusChild(edit, 0);
        Ime().OnComposition("ab", 0, 0);
        ASSERT_NE(Ime().GetCompositionWindow(), nullptr);
        const SIfRect& rect = Ime().GetCompositionWindow()->GetRect();
        EXPECT_GT(rect.Width(), 0);
        // At 8 pixels a character "abc" puts the caret at 12 + 24 = 36. At the right edge the
        // position depends on the window's own width, so it is worked out from the rectangle.
        EXPECT_EQ(rect.left, c.left >= 0 ? c.left : 208 - rect.Width()) << ImeText(edit->GetText()).size();
        EXPECT_EQ(rect.top, 12);
        dialog->SetFocusChild(nullptr, 0);
    }
}

TEST_F(ImeCompositionTest, AFramedLookHoldsTheCompositionInsideItsFrame)
{
    CIfEdit* plain = Field();
    dialog->SetFocusChild(plain, 0);
    Ime().OnComposition("ab", 0, 0);
    ASSERT_NE(Ime().GetCompositionWindow(), nullptr);
    // Copied by value, because it is compared after another dialog and window have been made.
    const SIfRect unframed = Ime().GetCompositionWindow()->GetRect();
    dialog->SetFocusChild(nullptr, 0);

    // A frame thicker than a line of text: the next dialog's window is made with it and holds the text inside it.
    Look(StyleSets::ImeComposition).Frame(6, 6, 6, 6).State(0, 0).Install(StyleSets::ImeComposition);
    // Field, Ime and the destructor work on `dialog`, so from here on they mean the new one; the
    // old dialog's focus was dropped above.
    dialog = OpenDialog();
    CIfEdit* edit = Field();
    dialog->SetFocusChild(edit, 0);
    Ime().OnComposition("ab", 0, 0);
    ASSERT_NE(Ime().GetCompositionWindow(), nullptr);
    EXPECT_EQ(Ime().GetCompositionWindow()->GetStyleSetPtr(), GetStyleSet(StyleSets::ImeComposition));
    const SIfRect& rect = Ime().GetCompositionWindow()->GetRect();
    // A border of 6 on either side adds 12 in each direction.
    EXPECT_EQ(rect.Width(), unframed.Width() + 12);
    EXPECT_EQ(rect.Height(), unframed.Height() + 12);
}

} // namespace
