// The shortcut table, key names and the matching of keys against bindings.
#include "app/state/CGame.h"
#include "core/CTranslationTable.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/services/InputState.h"
#include "core/Translation.h"
#include "ui/KeyBindingTable.h"
#include "ui/ShortcutText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace key_binding_test
{

// These are scan codes, and a right-hand modifier is the left-hand code plus 0x80: 0x38 + 0x80 =
// 0xB8 for Alt, 0x1D + 0x80 = 0x9D for Ctrl. The cases below depend on the two sides being
// different keys.
constexpr int32_t F2 = 0x3C;
constexpr int32_t LeftAlt = 0x38;
constexpr int32_t RightAlt = 0xB8;
constexpr int32_t LeftCtrl = 0x1D;
constexpr int32_t RightCtrl = 0x9D;

// Builds a keyboard snapshot with one byte per scan code, where 0x80 marks a held key. Codes must
// lie in 0 to 255, because the index is not checked. The order of the list is lost, so a function
// given the snapshot can't tell which key went down first.
std::array<uint8_t, 256> Held(std::initializer_list<int32_t> keys)
{
    // The empty braces zero the array; without them the keys not listed would hold indeterminate
    // values.
    std::array<uint8_t, 256> state{};
    for (int32_t key : keys)
        state[static_cast<size_t>(key)] = 0x80;
    return state;
}

// Cuts each UTF-16 unit down to one char so that texts compare with plain literals. The result is
// right for ASCII texts alone.
std::string Narrow(const CWStr& text)
{
    std::string narrow;
    for (const char16_t* p = text.c_str(); *p != 0; ++p)
        narrow += static_cast<char>(*p);
    return narrow;
}

class KeyBindings : public ::testing::Test
{
protected:
    // The bindings, key names, input state and translation hook are global, so they go back to
    // their defaults after each test, even a failed one. The game state is not among them: tests
    // that change it must write the saved value back themselves.
    ~KeyBindings() override
    {
        ResetKeyBindings();
        LoadLocalKeyNames(0x0409);
        GetInputState() = InputState();
        SetTranslationHook(nullptr);
    }
};

TEST_F(KeyBindings, TheTableAndItsIndex)
{
    BuildShortcutIndex();
    // The index leads from a command number to its table row, here from command 298 to row 22.
    EXPECT_EQ(ShortcutIndex(298), 22);
    // Row 161 carries command 0 as well, yet the answer is 169, so a lookup of command 0 does not
    // give the first row that has it.
    EXPECT_EQ(ShortcutIndex(0), 169);
    // A number without a row gives -1, which callers must rule out before they use the result as a
    // table index.
    EXPECT_EQ(ShortcutIndex(1), -1);
    EXPECT_EQ(ShortcutIndex(436), -1);
    EXPECT_EQ(ShortcutIndex(-1), -1);
    const KeyBinding* table = GetKeyBindingTable();
    EXPECT_STREQ(table[0].nameKey, "translateShortcutCameraLeft");
    EXPECT_EQ(table[0].defaultKey, 0xCB);
    EXPECT_STREQ(table[43].nameKey, "translateShortcutCreateGroup10");
    EXPECT_EQ(table[43].defaultKey, 0x0B);
    EXPECT_EQ(table[43].defaultModifier, LeftCtrl);
    EXPECT_EQ(table[161].command, 0);
    EXPECT_EQ(table[161].nameKey, nullptr);
    EXPECT_STREQ(table[196].nameKey, "translateShortcutEditorUndo");
    EXPECT_EQ(table[ShowEdgeGridBinding].command, 297);
    // Defaults are the bindings in force after a reset.
    EXPECT_EQ(table[11].key, F2);
    EXPECT_EQ(table[11].modifier, LeftAlt);
}

TEST_F(KeyBindings, MatchingFollowsTheModifierTheContextAndTheDirection)
{
    const KeyBinding* table = GetKeyBindingTable();
    struct Case
    {
        const char* name;
        // A row of the binding table, not a command number.
        int32_t row;
        int32_t key;
        std::array<uint8_t, 256> held;
        bool release;
        uint32_t context;
        bool matches;
    };
    // Rows 11 and 16 share the key F2 and are told apart by Alt: row 11 needs the left one, row 16
    // refuses it. The side counts, so 0xB8 does not satisfy row 11, nor 0x1D row 86. Row 0 still
    // matches with Ctrl held. Row 31 matches on press and release, while row 30 does not match on
    // release.
    const Case cases[] = {
        {"Alt+F2 with the right Alt", 11, F2, Held({RightAlt}), false, KeyBinding::Game, false},
        {"Alt+F2 with the left Alt", 11, F2, Held({LeftAlt}), false, KeyBinding::Game, true},
        {"Alt+F2 without Alt", 11, F2, Held({}), false, KeyBinding::Game, false},
        {"F2 alone: briefing", 16, F2, Held({}), false, KeyBinding::Game, true},
        {"F2 with Alt: no briefing", 16, F2, Held({LeftAlt}), false, KeyBinding::Game, false},
        {"camera row with Ctrl", 0, 0xCB, Held({LeftCtrl}), false, KeyBinding::Game, true},
        {"camera row in the editor", 0, 0xCB, Held({}), false, KeyBinding::Editor, true},
        {"game row in the editor", 16, F2, Held({}), false, KeyBinding::Editor, false},
        {"alliances in a campaign of source 11", 14, 0x3F, Held({}), false, KeyBinding::CampaignGame, false},
        {"alliances in another game", 14, 0x3F, Held({}), false, KeyBinding::Game, true},
        {"quick record on release", 31, 0x3A, Held({}), true, KeyBinding::Game, true},
        {"quick record on press", 31, 0x3A, Held({}), false, KeyBinding::Game, true},
        {"record on release", 30, 0x13, Held({}), true, KeyBinding::Game, false},
        {"right Ctrl marker", 86, 0x02, Held({RightCtrl}), false, KeyBinding::Game, true},
        {"left Ctrl is not the right one", 86, 0x02, Held({LeftCtrl}), false, KeyBinding::Game, false},
        {"empty row", 161, 0, Held({}), false, KeyBinding::Game, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyBindingMatches(table[c.row], c.key, c.release, c.context, c.held), c.matches) << c.name;

    // Only the quick record row reacts to a release, whatever is held.
    for (int32_t row = 0; row < KeyBindingCount; ++row)
    {
        const KeyBinding& binding = table[row];
        std::array<uint8_t, 256> held{};
        // A row without a modifier has 0 here; the check keeps entry 0 of the snapshot from being
        // marked as held.
        if (binding.modifier != 0)
            held[static_cast<size_t>(binding.modifier)] = 0x80;
        // Each row gets its own key and modifier, so a refusal can't come from a wrong key or an
        // absent modifier.
        const bool reacts = KeyBindingMatches(binding, binding.key, true, 0x70, held);
        EXPECT_EQ(reacts, row == 31) << row;
    }
}

TEST_F(KeyBindings, ModifiersReservedKeysAndHeldCommandKeys)
{
    EXPECT_EQ(GetPressedModifierKey(Held({})), 0);
    // With several modifiers held, one is chosen by a fixed precedence: the right Ctrl comes
    // before 0x36, and the left Alt before both 0x2A and the right Alt. With none held the answer
    // is 0.
    EXPECT_EQ(GetPressedModifierKey(Held({0x36, RightCtrl})), RightCtrl);
    EXPECT_EQ(GetPressedModifierKey(Held({0x2A, RightAlt, LeftAlt})), LeftAlt);
    for (const int32_t key : {0x0E, 0xB7, 0x1C, 0x38, 0xB8, 0x1D, 0x9D, 0x2A, 0x36, 0xDB, 0xDC})
        EXPECT_EQ(IsReservedKey(key), 1) << key;
    EXPECT_EQ(IsReservedKey(0x1E), 0);

    // IsBindingKey takes no snapshot and reads the global input state, so the test holds Alt by
    // writing there. The same F2 then belongs to row 11 with Alt down and to row 16 with Alt up.
    GetInputState().keyState[LeftAlt] = 0x80;
    EXPECT_EQ(IsBindingKey(11, F2), 1);
    EXPECT_EQ(IsBindingKey(16, F2), 0);
    GetInputState().keyState[LeftAlt] = 0;
    EXPECT_EQ(IsBindingKey(16, F2), 1);
    EXPECT_EQ(IsBindingKey(197, F2), 0);

    // Saved because the fixture does not restore the game state, and later tests would otherwise
    // run in the front end.
    const int32_t saved = CGame::GetState();
    CGame::WriteState(CGame::StateSingle);
    EXPECT_EQ(IsCommandKeyDown(213), 0);
    GetInputState().keyState[F2] = 0x80;
    EXPECT_EQ(IsCommandKeyDown(213), 1);
    CGame::WriteState(CGame::StateFrontEnd);
    // F2 is still down here; the change to the front end alone turns the answer to 0.
    EXPECT_EQ(IsCommandKeyDown(213), 0);
    CGame::WriteState(saved);
}

TEST_F(KeyBindings, TheBriefingEdgeGridAndHeldBindingQueries)
{
    // The lookup of command 225 below needs the index, and its result is used as a row without a
    // check for -1.
    BuildShortcutIndex();
    const int32_t saved = CGame::GetState();
    CGame::WriteState(CGame::StateSingle);
    // The briefing's key is F2 without a modifier, on press and release alike.
    EXPECT_EQ(IsBriefingKey(F2), 1);
    EXPECT_EQ(IsBriefingKey(0x3D), 0);
    GetInputState().keyState[LeftAlt] = 0x80;
    EXPECT_EQ(IsBriefingKey(F2), 0);
    GetInputState().keyState[LeftAlt] = 0;
    const KeyBinding* table = GetKeyBindingTable();
    const KeyBinding& pause = table[ShortcutIndex(225)];
    EXPECT_TRUE(BindingMatches(pause, pause.key));
    // Bindings of the editor do not act in a game.
    const KeyBinding& edgeGrid = table[ShowEdgeGridBinding];
    // The modifier is held first, so the refusal that follows comes from the game state and not
    // from an absent modifier.
    GetInputState().keyState[static_cast<size_t>(edgeGrid.modifier)] = 0x80;
    EXPECT_FALSE(BindingMatches(edgeGrid, edgeGrid.key));

    // The edge grid shows in the editor while its key and modifier are held.
    GetInputState().keyState[static_cast<size_t>(edgeGrid.key)] = 0x80;
    EXPECT_EQ(IsEdgeGridKeyHeld(), 0);
    CGame::WriteState(CGame::StateEditor);
    EXPECT_EQ(IsEdgeGridKeyHeld(), 1);
    GetInputState().keyState[static_cast<size_t>(edgeGrid.modifier)] = 0;
    EXPECT_EQ(IsEdgeGridKeyHeld(), 0);

    // A held key counts in the game states 0 to 3 without a focused window.
    GetInputState().keyState[F2] = 0x80;
    // The state is still the editor, set above, and F2 is the key of command 213. In the front end
    // the same held key no longer counts.
    EXPECT_EQ(IsBindingHeld(213), 1);
    CGame::WriteState(CGame::StateFrontEnd);
    EXPECT_EQ(IsBindingHeld(213), 0);
    CGame::WriteState(saved);
}

TEST_F(KeyBindings, KeyNamesAndLocalNames)
{
    // Codes without a name give null, so callers have to check before using the text.
    EXPECT_EQ(GetKeyName(0x54), nullptr);
    EXPECT_EQ(GetKeyName(0), nullptr);
    EXPECT_STREQ(GetKeyName(1), "translateKeyESCAPE");
    EXPECT_STREQ(GetKeyName(0xED), "translateKeyMEDIASELECT");
    EXPECT_STREQ(GetKeyName(0x9C), "translateKeyNUMPADENTER");
    int32_t code = 0;
    // Entries are counted from 0. The last one also delivers its code, 0xED, and the index one
    // past it gives null, which can end a loop over the names.
    EXPECT_STREQ(GetKeyNameEntry(KeyNameCount - 1, &code), "translateKeyMEDIASELECT");
    EXPECT_EQ(code, 0xED);
    EXPECT_EQ(GetKeyNameEntry(KeyNameCount, &code), nullptr);

    // The text's key joins the language and the scan code, each as four hex digits: 0407 and 0015.
    // It has to be there before the names are loaded. Code 0x2C gets no such text here and keeps
    // its built-in name.
    CTranslationTable::Get().Set("translateKeyboardLocale0407Key0015", CWStr(u"Z"));
    LoadLocalKeyNames(0x0407);
    EXPECT_STREQ(GetKeyName(0x15), "translateKeyboardLocale0407Key0015");
    EXPECT_STREQ(GetKeyName(0x2C), "translateKeyZ");
    LoadLocalKeyNames(0x0409);
    EXPECT_STREQ(GetKeyName(0x15), "translateKeyY");
}

TEST_F(KeyBindings, KeyboardLanguageFromTheLocale)
{
    struct Case
    {
        const char* lcAll;
        const char* lang;
        uint32_t id;
    };
    // A filled LC_ALL wins over LANG, and an empty one is passed over. The region matters, since
    // de_CH gives 0x0807 and de_DE 0x0407. The language must match as a whole word: "den" is not
    // "de" and falls back to 0x0409, as "C" and an empty value do.
    const Case cases[] = {
        {"", "de_DE.UTF-8", 0x0407},
        {"", "de_CH.UTF-8", 0x0807},
        {"fr_FR", "de_DE", 0x040C},
        {"", "C", 0x0409},
        {"", "", 0x0409},
        {"", "den_XX", 0x0409},
    };
    const char* savedAll = std::getenv("LC_ALL");
    const char* savedMessages = std::getenv("LC_MESSAGES");
    const char* savedLang = std::getenv("LANG");
    // The texts are copied because the setenv calls below may invalidate what getenv returned.
    // Afterwards the old pointers serve just to tell whether a variable was set.
    const std::string all = savedAll != nullptr ? savedAll : "";
    const std::string messages = savedMessages != nullptr ? savedMessages : "";
    const std::string lang = savedLang != nullptr ? savedLang : "";
    // LC_MESSAGES ranks between LC_ALL and LANG, so a value from the surrounding environment could
    // decide a case in place of LANG.
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases)
    {
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(KeyboardLanguageId(), c.id) << c.lcAll << " " << c.lang;
    }
    // A variable that was unset is removed again, not set to an empty text.
    auto restore = [](const char* name, const char* saved, const std::string& value)
    {
        if (saved != nullptr)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    };
    restore("LC_ALL", savedAll, all);
    restore("LC_MESSAGES", savedMessages, messages);
    restore("LANG", savedLang, lang);
}

// Stands in for the translation lookup: it knows four keys and returns 1 for them. For another key
// it empties the output and returns 0.
int32_t Names(CWStr& out, const char* key)
{
    const char* text = std::strcmp(key, "translateKeyESCAPE") == 0           ? "Esc"
                       : std::strcmp(key, "translateKeyLMENU") == 0          ? "Alt"
                       : std::strcmp(key, "translateKeyF2") == 0             ? "F2"
                       : std::strcmp(key, "translateShortcutKeyPrefix") == 0 ? "Key:"
                                                                             : "";
    out = CWStr();
    for (const char* p = text; *p != 0; ++p)
        out += static_cast<char16_t>(*p);
    return text[0] != 0 ? 1 : 0;
}

TEST_F(KeyBindings, CommandShortcutTexts)
{
    SetTranslationHook(Names);
    // The prefix is fetched once in a run: make sure this hook gives it.
    CWStr text = u"old";
    // The old text must be replaced, not appended to. Command 207 has no modifier, so the prefix
    // and the key name suffice; 208 puts its modifier before the key, joined by " + ".
    EXPECT_EQ(GetCommandShortcutText(207, text), 1);
    EXPECT_EQ(Narrow(text), "Key: Esc");
    EXPECT_EQ(GetCommandShortcutText(208, text), 1);
    EXPECT_EQ(Narrow(text), "Key: Alt + F2");
    // Row 10 is the row of command 207. Without a key there is nothing to show: the call returns 0
    // and clears the text left by the command before. The fixture's reset gives the row its key
    // back.
    GetKeyBindingTable()[10].key = 0;
    EXPECT_EQ(GetCommandShortcutText(207, text), 0);
    EXPECT_EQ(Narrow(text), "");
    EXPECT_EQ(GetCommandShortcutText(1, text), 0);
    EXPECT_EQ(GetCommandShortcutText(0, text), 0);
}

} // namespace key_binding_test
