#pragma once

#include <array>
#include <cstdint>

class CWStr;

// One row of the shortcut table: the command it issues, its flags, the translation key of its name, its default key
// and modifier, and the player's binding in force. Keys are the game's key codes; 0 means none. The row number is
// the binding's identity in settings lines, profiles and the options dialog.
struct KeyBinding
{
    // The command is issued when the key goes down.
    static constexpr uint32_t KeyDown = 0x1;
    static constexpr uint32_t Active = KeyDown;
    // ... when it goes up.
    static constexpr uint32_t KeyUp = 0x2;
    // A key given to the row is taken from the other rows that could react to it.
    static constexpr uint32_t Exclusive = 0x4;
    // The modifier is not looked at (and shortcut texts do not show it).
    static constexpr uint32_t HideModifier = 0x8;
    // Active in a game of the campaign sources 11 and 12, in every other game, in the level editor.
    static constexpr uint32_t CampaignGame = 0x10;
    static constexpr uint32_t Game = 0x20;
    static constexpr uint32_t Editor = 0x40;

    int32_t command = 0;
    uint32_t flags = 0;
    const char* nameKey = nullptr;
    int32_t defaultKey = 0;
    int32_t defaultModifier = 0;
    int32_t key = 0;
    int32_t modifier = 0;
};

inline constexpr int32_t KeyBindingCount = 197;
// The level editor's binding that shows the movement arrows of the terrain while its key is held.
inline constexpr int32_t ShowEdgeGridBinding = 85;
// Command numbers the shortcut index covers.
inline constexpr int32_t ShortcutIndexSize = 436;
// Entries of the key-name table.
inline constexpr int32_t KeyNameCount = 144;

// The table, KeyBindingCount rows in their fixed order.
KeyBinding* GetKeyBindingTable();
// Every binding back to its default key and modifier (HideModifier rows store no modifier).
void ResetKeyBindings();

// The row of each command number (a later row wins), made at start-up.
void BuildShortcutIndex();
// The row of a command, or -1.
int32_t ShortcutIndex(int32_t command);

// The translation key of a key code's name: the local name key when the keyboard language has one, else
// "translateKey" and the key's constant name; null for a code without a name.
const char* GetKeyName(int32_t code);
// The same (older name).
const char* GetKeyNameKey(int32_t code);
// The name key of the i-th entry of the key-name table (for the development data), and its key code.
const char* GetKeyNameEntry(int32_t index, int32_t* code);
// Fills the local name keys for a keyboard language ("translateKeyboardLocale%04XKey%04X" where the language table
// has it).
void LoadLocalKeyNames(uint32_t languageId);
// The keyboard language of the user's locale (LC_ALL, LC_MESSAGES, LANG), 0x0409 when unknown.
uint32_t KeyboardLanguageId();

// The first modifier key held, in the order left Alt, right Alt, left Ctrl, right Ctrl, left Shift, right Shift; 0
// when none.
int32_t GetPressedModifierKey(const std::array<uint8_t, 256>& keyState);
int32_t GetPressedModifierKey();
// Keys the options dialog never binds (Backspace, SysRq, Enter, the Alt, Ctrl, Shift and Windows keys).
int32_t IsReservedKey(int32_t code);

// The activity flag of the present situation: Editor in the level editor, CampaignGame in a game of campaign
// sources 11 or 12, Game otherwise.
uint32_t CurrentShortcutContext();
// Whether a binding reacts to a key going down (or up with release) in a context, with the keys held: its key, the
// row active in the context, its very modifier held or, without one, none held (HideModifier rows ignore them), and
// the row's down or up flag.
bool KeyBindingMatches(const KeyBinding& binding, int32_t code, bool release, uint32_t context,
                       const std::array<uint8_t, 256>& keyState);
// The same over the input state.
bool KeyBindingMatches(const KeyBinding& binding, int32_t code, bool release, uint32_t context);
// 1 when the key and the modifier held match the binding of the row.
int32_t IsBindingKey(int32_t row, int32_t code);
// Whether a binding takes the key in the present situation, on press or release alike: its key, the row active in
// the current context, and its very modifier held or, without one, none held (HideModifier rows ignore them).
bool BindingMatches(const KeyBinding& binding, int32_t code);
// 1 while the key bound to the command is held, in game states 0 to 3 and while no window holds the focus (the
// camera keys).
int32_t IsBindingHeld(int32_t command);
// 1 in the level editor while the key bound to the edge grid and its modifier are held.
int32_t IsEdgeGridKeyHeld();
// 1 when the key matches the briefing's binding (the mission dialogs close with the key that opened them).
int32_t IsBriefingKey(int32_t code);
// 1 while the key bound to the command is down (0 above the editor's game states).
int32_t IsCommandKeyDown(int32_t command);
// The shortcut text of a command ("prefix modifier + key"): 1, or 0 and the empty text when unbound.
int32_t GetCommandShortcutText(int32_t command, CWStr& text);
