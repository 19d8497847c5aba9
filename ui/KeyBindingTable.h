#pragma once

#include <cstdint>

// One entry of the key-binding table: the command it triggers, its flags, the translation key of its name, its
// default key and modifier, and the binding in force. Keys are keyboard scan codes; modifier 0 means none.
struct KeyBinding
{
    // Flag bit 3: shortcut texts never show the modifier.
    static constexpr uint32_t HideModifier = 0x8;

    int32_t command = 0;
    uint32_t flags = 0;
    const char* nameKey = nullptr;
    int32_t defaultKey = 0;
    int32_t defaultModifier = 0;
    int32_t key = 0;
    int32_t modifier = 0;
};

inline constexpr int32_t KeyBindingCount = 197;

// The table, KeyBindingCount entries in their fixed order.
KeyBinding* GetKeyBindingTable();
// Every binding back to its default key and modifier.
void ResetKeyBindings();
// The translation key of a scan code's name ("translateKeyA"), or null for a code without a name.
const char* GetKeyNameKey(int32_t scanCode);
