// The keyboard page: the rows of the present context, editing a row, the exclusive commands' rules, modifiers, the
// jump to a row by its key, Reset, and Enter without a selection.
#include "core/CRefCountedPtr.h"
#include "tests/app/OptionsPagesFixture.h"
#include "tests/support/TraceLogCapture.h"
#include "ui/dialogs/options/CKeyboardOptionsPage.h"
#include "ui/dialogs/options/CSettingsMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace keyboardoptionstest
{

using optionspages::OptionsPagesFixture;

// Key codes and the virtual keys of their key words.
constexpr int32_t KeyF = 0x21;
constexpr int32_t KeyJ = 0x24;
constexpr int32_t KeyF5 = 0x3F;
constexpr int32_t KeyF12 = 0x58;
constexpr int32_t KeyLeft = 0xCB;
constexpr int32_t VirtualF = 0x46;
constexpr int32_t VirtualJ = 0x4A;
constexpr int32_t VirtualShift = 0x10;
constexpr int32_t VirtualF5 = 0x74;
constexpr int32_t VirtualF12 = 0x7B;
constexpr int32_t VirtualLeft = 0x25;
constexpr int32_t VirtualBackspace = 0x08;

// Works on two sets of bindings: the live table, which the tests prepare with Free and Bind, and
// the open page's own settings, which take the edits and reach the table only on OK.
class KeyboardOptions : public OptionsPagesFixture
{
public:
    KeyboardOptions() { table = GetKeyBindingTable(); }

    // Closes the present screen first, so that the page is built anew from the table as it stands;
    // change the table before calling this. The counted pointer keeps the page readable after it
    // has closed.
    CRefCountedPtr<CKeyboardOptionsPage> Open()
    {
        CloseCurrentScreenWindow();
        ShowMenuScreen(OptionsScreen::Keyboard);
        return CRefCountedPtr<CKeyboardOptionsPage>(Top<CKeyboardOptionsPage>());
    }
    static CIfListBox* List(CIfDialog* page, int32_t id) { return dynamic_cast<CIfListBox*>(page->GetControl(id)); }
    // A row outside the list, such as the -1 of RowOf, gives "?", which differs from the empty
    // text of a command without a key.
    static std::string Line(CIfDialog* page, int32_t id, int32_t row)
    {
        const std::vector<std::string> lines = Lines(List(page, id));
        return row >= 0 && row < static_cast<int32_t>(lines.size()) ? lines[static_cast<size_t>(row)] : "?";
    }
    // A command's place in rowCommands is also its row in both lists; -1 means the page does not
    // list it.
    static int32_t RowOf(const CKeyboardOptionsPage& page, int32_t command)
    {
        const auto found = std::find(page.rowCommands.begin(), page.rowCommands.end(), command);
        return found == page.rowCommands.end() ? -1 : static_cast<int32_t>(found - page.rowCommands.begin());
    }
    // Finds a command's index in the table by its name key. Entries may have no name, and strcmp
    // must not be given null. Check for -1 before using the result as an index.
    int32_t Command(const char* nameKey) const
    {
        for (int32_t k = 0; k < KeyBindingCount; ++k)
        {
            if (table[k].nameKey != nullptr && std::strcmp(table[k].nameKey, nameKey) == 0)
                return k;
        }
        return -1;
    }
    // The n-th command of the game context that is neither exclusive nor blind to modifiers.
    int32_t OrdinaryCommand(int32_t n) const
    {
        for (int32_t k = 0; k < KeyBindingCount; ++k)
        {
            const uint32_t flags = table[k].flags;
            // The count goes down only at a match, because the flag tests come first. With n = 1
            // the first match compares 1 with 0 and leaves n at 0, so the second match is
            // returned.
            if ((flags & KeyBinding::Game) != 0 && (flags & (KeyBinding::Exclusive | KeyBinding::HideModifier)) == 0 &&
                n-- == 0)
                return k;
        }
        return -1;
    }
    // Live bindings: nobody has the key, then the given commands do.
    void Free(int32_t key)
    {
        for (int32_t k = 0; k < KeyBindingCount; ++k)
        {
            // The key is cleared whatever modifier goes with it; an unbound command has zero in
            // both fields.
            if (table[k].key == key)
                table[k].key = table[k].modifier = 0;
        }
    }
    // Writes to the live table without applying the page's rules, so a test can give one key to
    // several commands.
    void Bind(int32_t command, int32_t key, int32_t modifier)
    {
        table[command].key = key;
        table[command].modifier = modifier;
    }
    // Selects a row by clicking its name and starts editing it with Enter.
    static void EditRow(CKeyboardOptionsPage& page, int32_t row)
    {
        // The row must be selected and the page told of it before Enter is pressed: without a
        // selection Enter accepts and closes the page instead of starting an edit.
        List(&page, KeyboardOptionsControl::Names)->SetCurSel(row);
        page.SendMessage(IfNotifySelectionChanged, KeyboardOptionsControl::Names, row);
        KeyPress(KeyCode::Return, OptionsKey::Enter);
    }
    // Reads the page's own copy, which shows an edit before OK has made it live.
    static CSettingsBlock::KeyBinding Binding(const CKeyboardOptionsPage& page, int32_t command)
    {
        return page.settings.keys[static_cast<size_t>(command)];
    }

    KeyBinding* table = nullptr;
};

TEST_F(KeyboardOptions, TheRowsAreTheCommandsOfThePresentContextWithTheirKeys)
{
    // The key list is traced while the page opens, so the capture must exist and the switch must
    // be on before Open.
    testsupport::TraceLogCapture trace;
    KeyListTraceSwitch() = 1;
    const CRefCountedPtr<CKeyboardOptionsPage> page = Open();
    KeyListTraceSwitch() = 0;
    ASSERT_NE(page.Get(), nullptr);
    const int32_t left = Command("translateShortcutCameraLeft");
    ASSERT_GE(left, 0);
    ASSERT_GE(RowOf(*page, left), 0);
    for (const int32_t command : page->rowCommands)
        EXPECT_NE(table[command].flags & KeyBinding::Game, 0u) << command;
    const size_t count = page->rowCommands.size();
    // Both lists have a line for each command, with or without a key, so one row number fits both.
    EXPECT_EQ(Lines(List(page.Get(), KeyboardOptionsControl::Names)).size(), count);
    EXPECT_EQ(Lines(List(page.Get(), KeyboardOptionsControl::Keys)).size(), count);
    EXPECT_EQ(Line(page.Get(), KeyboardOptionsControl::Names, RowOf(*page, left)), "translateShortcutCameraLeft");
    EXPECT_EQ(Line(page.Get(), KeyboardOptionsControl::Keys, RowOf(*page, left)), "translateKeyLEFT");
    const std::vector<std::string> lines = trace.Lines();
    // Two tabs part the name from the key in a traced row, so counting the lines that have them
    // leaves other trace output out.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("\t\t") != std::string::npos; }),
              static_cast<std::ptrdiff_t>(count));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "translateShortcutCameraLeft\t\ttranslateKeyLEFT"), lines.end());
}

TEST_F(KeyboardOptions, AnExclusiveCommandTakesItsKeyFromTheOthers)
{
    const int32_t left = Command("translateShortcutCameraLeft");
    const int32_t other = OrdinaryCommand(0);
    const int32_t editorOnly = Command("translateShortcutEditorTimeMidday");
    ASSERT_GE(left, 0);
    ASSERT_GE(other, 0);
    ASSERT_GE(editorOnly, 0);
    // J is taken from whoever holds it first, so that only the two commands bound below can lose
    // it.
    Free(KeyJ);
    Bind(other, KeyJ, 0);
    Bind(editorOnly, KeyJ, 0);
    const CRefCountedPtr<CKeyboardOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    const int32_t otherRow = RowOf(*page, other);
    ASSERT_GE(otherRow, 0);
    EXPECT_EQ(Line(page.Get(), KeyboardOptionsControl::Keys, otherRow), "translateKeyJ");
    EditRow(*page, RowOf(*page, left));
    ASSERT_EQ(page->editing, 1);
    // A row being edited shows translateKeyNone, unlike an unbound row at rest, whose key text is
    // empty.
    EXPECT_EQ(Line(page.Get(), KeyboardOptionsControl::Keys, RowOf(*page, left)), "translateKeyNone");
    KeyPress(KeyJ, VirtualJ);
    EXPECT_EQ(page->editing, 0);
    EXPECT_EQ(Binding(*page, left), (CSettingsBlock::KeyBinding{KeyJ, 0}));
    // The other row shows no key at once; the editor's command, which shares a context, lost the key too.
    EXPECT_EQ(Binding(*page, other), (CSettingsBlock::KeyBinding{0, 0}));
    EXPECT_EQ(Line(page.Get(), KeyboardOptionsControl::Keys, otherRow), "");
    EXPECT_EQ(Binding(*page, editorOnly), (CSettingsBlock::KeyBinding{0, 0}));
    EXPECT_EQ(Line(page.Get(), KeyboardOptionsControl::Keys, RowOf(*page, left)), "translateKeyJ");
    // Nothing is live before OK; OK makes it so.
    EXPECT_EQ(table[left].key, 0xCB);
    Press(page.Get(), OptionsControl::Ok);
    EXPECT_EQ(table[left].key, KeyJ);
    EXPECT_EQ(table[other].key, 0);
}

TEST_F(KeyboardOptions, AnOrdinaryCommandTakesNoKeyOfAnExclusiveOneOfItsContext)
{
    const int32_t left = Command("translateShortcutCameraLeft");
    const int32_t editorOnly = Command("translateShortcutEditorTimeMidday");
    const int32_t ordinary = OrdinaryCommand(1);
    ASSERT_GE(ordinary, 0);
    // The refusal below depends on the exclusive camera command holding the left arrow key.
    ASSERT_EQ(table[left].key, KeyLeft);
    Free(KeyF5);
    Bind(editorOnly, KeyF5, 0);
    const CSettingsBlock::KeyBinding before{table[ordinary].key, table[ordinary].modifier};
    const CRefCountedPtr<CKeyboardOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    EditRow(*page, RowOf(*page, ordinary));
    KeyPress(KeyLeft, VirtualLeft);
    // A refused key ends the editing too, which is why the row is edited afresh for the next
    // attempt.
    EXPECT_EQ(page->editing, 0);
    EXPECT_EQ(Binding(*page, ordinary), before);
    EXPECT_EQ(Binding(*page, left), (CSettingsBlock::KeyBinding{KeyLeft, 0}));
    // A refused key leaves the page unchanged; the accepted F5 further down sets this to 1.
    EXPECT_EQ(page->changed, 0);
    // The key of an exclusive command the game does not offer is free to take, and the exclusive one keeps it.
    EditRow(*page, RowOf(*page, ordinary));
    KeyPress(KeyF5, VirtualF5);
    EXPECT_EQ(Binding(*page, ordinary), (CSettingsBlock::KeyBinding{KeyF5, 0}));
    EXPECT_EQ(Binding(*page, editorOnly), (CSettingsBlock::KeyBinding{KeyF5, 0}));
    EXPECT_EQ(page->changed, 1);
    // Backspace clears a binding.
    EditRow(*page, RowOf(*page, ordinary));
    KeyPress(KeyCode::Backspace, VirtualBackspace);
    EXPECT_EQ(Binding(*page, ordinary), (CSettingsBlock::KeyBinding{0, 0}));
}

TEST_F(KeyboardOptions, AModifierAloneWaitsAndBindsWithTheKeyAfterIt)
{
    struct SCase
    {
        int32_t shift;
    } const cases[] = {{KeyCode::LeftShift}, {KeyCode::RightShift}};
    const int32_t ordinary = OrdinaryCommand(0);
    ASSERT_GE(ordinary, 0);
    Free(KeyF);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.shift);
        const CRefCountedPtr<CKeyboardOptionsPage> page = Open();
        ASSERT_NE(page.Get(), nullptr);
        EditRow(*page, RowOf(*page, ordinary));
        // The Shift key is marked as held before its own press and stays so until F has been
        // pressed, as with a real chord.
        GetInputState().keyState[static_cast<size_t>(c.shift)] = 0x80;
        KeyPress(c.shift, VirtualShift);
        EXPECT_EQ(page->editing, 1);
        KeyPress(KeyF, VirtualF);
        GetInputState().keyState[static_cast<size_t>(c.shift)] = 0;
        EXPECT_EQ(page->editing, 0);
        // The modifier is stored as the code of the Shift key that was held, so left and right
        // Shift give different bindings.
        EXPECT_EQ(Binding(*page, ordinary), (CSettingsBlock::KeyBinding{KeyF, c.shift}));
    }
}

TEST_F(KeyboardOptions, AKeyWhileNotEditingJumpsToTheNextRowBoundToItInTurn)
{
    const int32_t first = OrdinaryCommand(2);
    const int32_t second = OrdinaryCommand(5);
    // This covers the first command as well: if a sixth ordinary command exists, so does the
    // third.
    ASSERT_GE(second, 0);
    Free(KeyF12);
    Bind(first, KeyF12, 0);
    Bind(second, KeyF12, 0);
    const CRefCountedPtr<CKeyboardOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    CIfListBox* names = List(page.Get(), KeyboardOptionsControl::Names);
    CIfListBox* keys = List(page.Get(), KeyboardOptionsControl::Keys);
    ASSERT_EQ(names->GetCurSel(), -1);
    // From no selection (-1) the first press finds the first command, the second press moves on to
    // the next one, and the third wraps round to the first.
    for (const int32_t command : {first, second, first})
    {
        KeyPress(KeyF12, VirtualF12);
        EXPECT_EQ(names->GetCurSel(), RowOf(*page, command));
        EXPECT_EQ(keys->GetCurSel(), RowOf(*page, command));
        EXPECT_EQ(page->editing, 0);
    }
    // With a modifier held the same rows do not match; the page stays where it is.
    GetInputState().keyState[KeyCode::LeftCtrl] = 0x80;
    KeyPress(KeyF12, VirtualF12);
    GetInputState().keyState[KeyCode::LeftCtrl] = 0;
    EXPECT_EQ(names->GetCurSel(), RowOf(*page, first));
}

TEST_F(KeyboardOptions, ResetThenBackKeepsTheBindingsResetThenOkRestoresEveryDefault)
{
    const int32_t listed = OrdinaryCommand(0);
    // This command belongs to the editor, so the test also covers a binding that the player does
    // not see listed in the game.
    const int32_t editorOnly = Command("translateShortcutEditorTimeMidday");
    Bind(listed, KeyF12, KeyCode::LeftAlt);
    Bind(editorOnly, KeyF12, 0);
    // The entries are copied by value, since table points at the live bindings that the page could
    // change.
    std::vector<KeyBinding> before(table, table + KeyBindingCount);
    {
        const CRefCountedPtr<CKeyboardOptionsPage> page = Open();
        ASSERT_NE(page.Get(), nullptr);
        Press(page.Get(), OptionsControl::Reset);
        // Reset counts as a change at once, but it touches only the page's settings: Back drops it
        // and OK writes it to the table.
        EXPECT_EQ(page->changed, 1);
        Press(page.Get(), OptionsControl::Back);
    }
    for (int32_t k = 0; k < KeyBindingCount; ++k)
    {
        EXPECT_EQ(table[k].key, before[static_cast<size_t>(k)].key) << k;
        EXPECT_EQ(table[k].modifier, before[static_cast<size_t>(k)].modifier) << k;
    }
    {
        const CRefCountedPtr<CKeyboardOptionsPage> page = Open();
        ASSERT_NE(page.Get(), nullptr);
        Press(page.Get(), OptionsControl::Reset);
        Press(page.Get(), OptionsControl::Ok);
    }
    // The whole table is checked, not just the listed rows, because Reset also covers commands
    // that the page does not show.
    for (int32_t k = 0; k < KeyBindingCount; ++k)
    {
        EXPECT_EQ(table[k].key, table[k].defaultKey) << k;
        EXPECT_EQ(table[k].modifier, table[k].defaultModifier) << k;
    }
}

TEST_F(KeyboardOptions, EnterWithoutASelectedRowAcceptsThePage)
{
    const CRefCountedPtr<CKeyboardOptionsPage> page = Open();
    ASSERT_NE(page.Get(), nullptr);
    KeyPress(KeyCode::Return, OptionsKey::Enter);
    EXPECT_EQ(page->IsOpen(), 0);
    // Accepting saves the profile once, even though no binding was edited.
    EXPECT_EQ(profile.saves, 1);
    EXPECT_EQ(GetShownMenuScreen(), OptionsScreen::Menu);
    EXPECT_NE(dynamic_cast<CSettingsMenu*>(GetCurrentScreenWindow()), nullptr);
}

} // namespace keyboardoptionstest
