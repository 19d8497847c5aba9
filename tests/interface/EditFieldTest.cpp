/*
 * Sends keys, clicks and clipboard text to edit fields and checks the text, caret, selection and
 * the notes logged by the parent dialog. Key words go straight to OnKeyDown, with Shift or Ctrl
 * passed beside them as flags. The fixture installs a look with known character sizes and a
 * clipboard in memory, so pixel positions and pasted text can be foretold. That clipboard is
 * shared by the fields of a test, which lets one field cut what another pastes.
 */
#include "ListControlsFixture.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/services/InputState.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace listcontrols;

namespace
{

constexpr int32_t EditLook = 45;
constexpr uint32_t Shift = InputFlag::Shift;
constexpr uint32_t Ctrl = InputFlag::Ctrl;

// A key word: virtual key and the character it types.
uint32_t Key(uint32_t virtualKey, uint32_t character = 0)
{
    // Key('A', 1) gives 0x0141: the key's code in the low byte and above it the control character
    // that Ctrl+A types.
    return virtualKey | character << 8;
}
uint32_t Char(char character)
{
    // The cast keeps a character above 0x7F from being sign-extended into the higher bits of the
    // word.
    return Key(0, static_cast<uint8_t>(character));
}
// Windows virtual key codes. Used alone they are complete key words whose character is 0.
constexpr uint32_t Left = 0x25;
constexpr uint32_t Right = 0x27;
constexpr uint32_t Up = 0x26;
constexpr uint32_t Down = 0x28;
constexpr uint32_t Home = 0x24;
constexpr uint32_t End = 0x23;
constexpr uint32_t Delete = 0x2E;
constexpr uint32_t Insert = 0x2D;
constexpr uint32_t Backspace = 0x08;

std::u16string Text(const CWStr& text)
{
    return {text.c_str(), static_cast<size_t>(text.GetLength())};
}

// Edit fields 8 pixels a character and 10 a line, in a 2-pixel frame, on a dialog that logs, with a clipboard of
// the test's own.
class EditFieldTest : public ListControlsFixture
{
protected:
    EditFieldTest()
    {
        Look(EditLook).Frame(2, 2, 2, 2).State(0, 0).Install(EditLook);
        platform::SetClipboard(&clipboard);
        dialog = OpenDialog();
    }
    // The body of a destructor runs before the members are destroyed, so the platform lets go of
    // the clipboard while it still exists.
    ~EditFieldTest() override { platform::SetClipboard(nullptr); }

    CIfEdit* Field(uint32_t style = 0, SIfRect rect = {10, 10, 210, 34})
    {
        auto* edit = Held(new CIfEdit);
        // The id 7 given here comes back as the second number of the notes.
        EXPECT_EQ(edit->Create(ShownStyle | PixelRectStyle | style, rect, dialog, 7, GetStyleSet(EditLook)), 1);
        return edit;
    }

    void Focus(CIfEdit* edit) { dialog->SetFocusChild(edit, 0); }

    platform::MemoryClipboard clipboard;
    CIfDialog* dialog = nullptr;
};

struct SKey
{
    uint32_t key;
    uint32_t flags = 0;
};

// The last four fields are the state after the last key. Positions count characters, with a line
// break as one. Without a selection the start is 0 and the end -1.
struct SKeyCase
{
    const char* what;
    uint32_t style;
    int32_t limit;
    const char16_t* start;
    std::vector<SKey> keys;
    const char16_t* text;
    int32_t caret;
    int32_t selStart;
    int32_t selEnd;
};

// In the tab case the limit of 5 leaves room for two spaces after "abc". Up from the end of
// "longer" wants column 6, but the line above has two characters, so the caret stops at 2. In
// "ab\ncd\nef" Up leads to 5, Home to 3, and Shift+End then selects 3 to 5.
TEST_F(EditFieldTest, KeysEditTheTextCaretAndSelection)
{
    const uint32_t multi = CIfEdit::MultiLineStyle;
    // SetText leaves the caret behind the last character, and the keys start there. With "abcd",
    // Backspace takes the d, then Home and Delete take the a, which leaves "bc" with the caret at
    // 0. The clipboard is not emptied between cases, so a case that pastes copies or cuts first.
    const std::vector<SKeyCase> cases = {
        {"Shift+Right selects", 0, 100, u"", {{Char('a')}, {Left}, {Right, Shift}}, u"a", 1, 0, 1},
        {"Shift+Left takes it back", 0, 100, u"", {{Char('a')}, {Left}, {Right, Shift}, {Left, Shift}}, u"a", 0, 0, -1},
        {"a plain move drops the selection", 0, 100, u"abc", {{Home}, {Right, Shift}, {Right, Shift}, {Right}}, u"abc",
         3, 0, -1},
        {"Enter breaks a multi-line field", multi, 100, u"", {{Char('a')}, {Key(0x0D, 13)}, {Char('b')}}, u"a\nb", 3,
         0, -1},
        {"digits only", CIfEdit::NumberStyle, 100, u"", {{Char('a')}, {Char('1')}, {Char('x')}, {Char('2')}, {Left}},
         u"12", 1, 0, -1},
        {"a tab fills the room left", 0, 5, u"abc", {{Key(0x09, 9)}}, u"abc  ", 5, 0, -1},
        {"Backspace and Delete", 0, 100, u"abcd", {{Backspace}, {Home}, {Delete}}, u"bc", 0, 0, -1},
        {"typing replaces the selection", 0, 100, u"abcd", {{Left, Shift}, {Left, Shift}, {Char('x')}}, u"abx", 3, 0,
         -1},
        {"Up keeps the column or ends the line", multi, 100, u"ab\nlonger", {{Up}}, u"ab\nlonger", 2, 0, -1},
        {"Down keeps the column", multi, 100, u"abc\nxyz", {{Key(0x21)}, {Right}, {Down}}, u"abc\nxyz", 5, 0, -1},
        {"Home and End stay in their line", multi, 100, u"ab\ncd\nef", {{Up}, {Home}, {End, Shift}}, u"ab\ncd\nef", 5,
         3, 5},
        {"Ctrl+A selects all, Ctrl+X cuts", 0, 100, u"abc", {{Key('A', 1), Ctrl}, {Key('X', 24), Ctrl}}, u"", 0, 0, -1},
        {"Ctrl+C, Ctrl+V pastes it twice", 0, 100, u"ab",
         {{Key('A', 1), Ctrl}, {Key('C', 3), Ctrl}, {Key('V', 22), Ctrl}, {Key('V', 22), Ctrl}}, u"abab", 4, 0, -1},
        {"Shift+Insert replaces the selection", 0, 100, u"xy",
         {{Left, Shift}, {Insert, Ctrl}, {Home}, {Right, Shift}, {Insert, Shift}}, u"yy", 1, 0, -1},
        {"Shift+Delete cuts, Shift+Insert puts it back", 0, 100, u"abc",
         {{Left, Shift}, {Delete, Shift}, {Home}, {Insert, Shift}}, u"cab", 1, 0, -1},
    };
    for (const SKeyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CIfEdit* edit = Field(c.style, {10, 10, 210, 60});
        edit->SetLengthLimit(c.limit);
        edit->SetText(c.start);
        Focus(edit);
        // A refused character also counts as handled: the letters typed into the digits-only field
        // answer 1 without changing its text.
        for (const SKey& key : c.keys)
            EXPECT_EQ(edit->OnKeyDown(key.key, key.flags), 1);
        EXPECT_EQ(Text(edit->GetText()), std::u16string(c.text));
        EXPECT_EQ(edit->GetCaret(), c.caret);
        EXPECT_EQ(edit->GetSelStart(), c.selStart);
        EXPECT_EQ(edit->GetSelEnd(), c.selEnd);
        edit->Destroy();
    }
}

TEST_F(EditFieldTest, ChangesAreReportedAndEnterOfASingleLineFieldOnlyNotifies)
{
    CIfEdit* edit = Field();
    Focus(edit);
    // Cleared after the focus is given, so notes caused by the focus change stay out of the
    // comparison.
    Notes().clear();
    EXPECT_EQ(edit->OnKeyDown(Char('q'), 0), 1);
    // The key's own note comes first and carries the character. The two after it belong to the
    // changed text, and Enter, which leaves the text alone, does not cause them.
    EXPECT_EQ(Notes(), (std::vector<SListNote>{{258, 7, 'q'}, {1024, 7, 0}, {768, 7, 0}}));
    Notes().clear();
    EXPECT_EQ(edit->OnKeyDown(Key(0x0D, 13), 0), 1);
    EXPECT_EQ(Notes(), (std::vector<SListNote>{{258, 7, 13}, {1281, 7, 1}}));
    EXPECT_EQ(Text(edit->GetText()), u"q");
    // A move that changes nothing reports nothing; a read-only field takes no characters.
    Notes().clear();
    EXPECT_EQ(edit->OnKeyDown(Key(Right), 0), 1);
    EXPECT_EQ(Notes(), (std::vector<SListNote>{{262, 7, Right}}));
    CIfEdit* pane = Field(CIfEdit::ReadOnlyStyle);
    pane->SetText(u"fixed");
    EXPECT_EQ(pane->OnKeyDown(Char('z'), 0), 0);
    EXPECT_EQ(Text(pane->GetText()), u"fixed");
    EXPECT_EQ(pane->GetCaret(), -1);
}

TEST_F(EditFieldTest, InsertAloneLeavesTheGroupBit)
{
    // Starting once without and once with the group bit catches a key that sets it as well as one
    // that clears it.
    for (uint32_t group : {0u, 0x20000u})
    {
        CIfEdit* edit = Field(group);
        edit->SetText(u"ab");
        const uint32_t before = edit->GetFlags();
        EXPECT_EQ(edit->OnKeyDown(Key(Insert), 0), 1);
        EXPECT_EQ(edit->GetFlags(), before);
        EXPECT_EQ(Text(edit->GetText()), u"ab");
    }
}

TEST_F(EditFieldTest, PasswordCaptionsHideAllButLineBreaks)
{
    struct SCase
    {
        const char16_t* text;
        const char16_t* caption;
    } const cases[] = {{u"abc", u"***"}, {u"a\nb", u"*\n*"}, {u"", u""}};
    CIfEdit* edit = Field(CIfEdit::PasswordStyle | CIfEdit::MultiLineStyle);
    for (const SCase& c : cases)
    {
        edit->SetText(c.text);
        // The stars exist only in the caption, one for each character; the field itself still
        // returns the real text.
        EXPECT_EQ(Text(*edit->GetCaption()), std::u16string(c.caption));
        EXPECT_EQ(Text(edit->GetText()), std::u16string(c.text));
    }
}

TEST_F(EditFieldTest, ClipboardTextGoesOutWithCrLfAndComesBackCleaned)
{
    CIfEdit* multi = Field(CIfEdit::MultiLineStyle);
    multi->SetText(u"a\nb\u00e9");
    multi->SelectAll();
    Focus(multi);
    // Shift+Delete cuts, so this one key fills the clipboard and empties the field. The break
    // leaves as two bytes, and the last character as the two bytes of its UTF-8 form.
    EXPECT_EQ(multi->OnKeyDown(Key(Delete), Shift), 1);
    std::string held;
    ASSERT_TRUE(clipboard.GetText(held));
    EXPECT_EQ(held, "a\r\nb\xc3\xa9");
    EXPECT_EQ(Text(multi->GetText()), u"");

    struct SCase
    {
        const char* what;
        uint32_t style;
        std::string pasted;
        const char16_t* text;
    } const cases[] = {
        {"CR LF in a single line becomes one space", 0, "a\r\nb\r\nc", u"a b c"},
        {"CR LF in a multi-line field becomes a break", CIfEdit::MultiLineStyle, "a\r\nb", u"a\nb"},
        {"bad UTF-8 is replaced", 0, "x\xff\xc3(y", u"x\uFFFD\uFFFD(y"},
        {"four-byte characters take two units", 0, "\xf0\x9f\x99\x82", u"\U0001F642"},
        {"an empty clipboard pastes nothing", 0, "", u""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CIfEdit* edit = Field(c.style);
        Focus(edit);
        clipboard.SetText(c.pasted);
        edit->OnKeyDown(Key(Insert), Shift);
        EXPECT_EQ(Text(edit->GetText()), std::u16string(c.text));
        EXPECT_EQ(edit->GetCaret(), edit->GetText().GetLength());
    }
}

TEST_F(EditFieldTest, EditableFieldsStopWhereTheCaretCanStillBeDrawn)
{
    CIfEdit* edit = Field();
    Focus(edit);
    clipboard.SetText(std::string(2000, 'k'));
    edit->OnKeyDown(Key('V', 22), Ctrl);
    // The caret word has ten bits for a position, and 1023 there means no caret. That leaves 1022
    // as the last position that can be drawn, and the paste of 2000 characters is cut to it.
    EXPECT_EQ(edit->GetText().GetLength(), 1022);
    EXPECT_EQ(edit->GetCaretInfo() & 0x3FF, 1022);
    // A read-only pane keeps all of a long text (it draws no caret).
    CIfEdit* pane = Field(CIfEdit::ReadOnlyStyle);
    pane->SetText(CWStr(std::u16string(2000, u'k').c_str()));
    EXPECT_EQ(pane->GetText().GetLength(), 2000);
    EXPECT_EQ(pane->GetCaretInfo() & 0x3FF, 1023);
}

TEST_F(EditFieldTest, TheFirstClickSelectsAllTheSecondPlacesTheCaret)
{
    CIfEdit* edit = Field();
    edit->SetText(u"hello");
    Notes().clear();
    // Characters are 8 pixels wide from the client's left edge at 12.
    EXPECT_EQ(edit->OnLButtonDown(12 + 8 * 2 + 1, 15, InputFlag::LeftButton), 1);
    EXPECT_EQ(edit->GetSelStart(), 0);
    EXPECT_EQ(edit->GetSelEnd(), 5);
    // Here x is 45, which is 33 pixels into the client; at 8 pixels a character that gives caret
    // 4.
    EXPECT_EQ(edit->OnLButtonDown(12 + 8 * 4 + 1, 15, InputFlag::LeftButton), 1);
    EXPECT_EQ(edit->GetCaret(), 4);
    EXPECT_EQ(edit->GetSelEnd(), -1);
    EXPECT_EQ(edit->OnLButtonClick(40, 15, 0), 1);
    EXPECT_EQ(NotesOf(IfEditClicked), (std::vector<SListNote>{{528, 7, 15 << 16 | 40}}));
    // The caret word: caret 4, no selection.
    EXPECT_EQ(edit->GetCaretInfo(), 4 | 0 << 10 | 1023 << 20);
}

} // namespace
