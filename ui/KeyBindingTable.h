#pragma once

#include <cstdint>

// One entry of the key-binding table: the command it triggers, its flags, the translation key of its name, its
// default key and modifier, and the binding in force. Keys are keyboard scan codes; modifier 0 means none.
struct KeyBinding
{
    // Flag bit 0: the binding is active; bit 3: shortcut texts never show the modifier and the key works with any
    // modifier held; bit 6: a binding of the level editor.
    static constexpr uint32_t Active = 0x1;
    static constexpr uint32_t HideModifier = 0x8;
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

// The table, KeyBindingCount entries in their fixed order.
KeyBinding* GetKeyBindingTable();
// Every binding back to its default key and modifier.
void ResetKeyBindings();
// The translation key of a scan code's name ("translateKeyA"), or null for a code without a name.
const char* GetKeyNameKey(int32_t scanCode);
// Whether a key going down with the given modifier key held (0: none) triggers the binding: its key, the flags asked
// for, and its modifier held, or none held for a binding without one (with HideModifier any modifier will do).
bool KeyBindingMatches(const KeyBinding& binding, int32_t scanCode, int32_t modifier, uint32_t flags);
