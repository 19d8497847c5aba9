#include "ui/KeyBindingTable.h"

#include <array>
#include <cstddef>

namespace
{

// Scan codes of the keyboard and the translation keys of their names.
struct KeyName
{
    int32_t code;
    const char* key;
};

constexpr KeyName KeyNames[] = {
    {0x01, "translateKeyEscape"},  {0x02, "translateKey1"},       {0x03, "translateKey2"},
    {0x04, "translateKey3"},       {0x05, "translateKey4"},       {0x06, "translateKey5"},
    {0x07, "translateKey6"},       {0x08, "translateKey7"},       {0x09, "translateKey8"},
    {0x0A, "translateKey9"},       {0x0B, "translateKey0"},       {0x0E, "translateKeyBackspace"},
    {0x0F, "translateKeyTab"},     {0x10, "translateKeyQ"},       {0x11, "translateKeyW"},
    {0x12, "translateKeyE"},       {0x13, "translateKeyR"},       {0x14, "translateKeyT"},
    {0x15, "translateKeyY"},       {0x16, "translateKeyU"},       {0x17, "translateKeyI"},
    {0x18, "translateKeyO"},       {0x19, "translateKeyP"},       {0x1C, "translateKeyEnter"},
    {0x1D, "translateKeyCtrl"},    {0x1E, "translateKeyA"},       {0x1F, "translateKeyS"},
    {0x20, "translateKeyD"},       {0x21, "translateKeyF"},       {0x22, "translateKeyG"},
    {0x23, "translateKeyH"},       {0x24, "translateKeyJ"},       {0x25, "translateKeyK"},
    {0x26, "translateKeyL"},       {0x2A, "translateKeyShift"},   {0x2C, "translateKeyZ"},
    {0x2D, "translateKeyX"},       {0x2E, "translateKeyC"},       {0x2F, "translateKeyV"},
    {0x30, "translateKeyB"},       {0x31, "translateKeyN"},       {0x32, "translateKeyM"},
    {0x36, "translateKeyShift"},   {0x38, "translateKeyAlt"},     {0x39, "translateKeySpace"},
    {0x3B, "translateKeyF1"},      {0x3C, "translateKeyF2"},      {0x3D, "translateKeyF3"},
    {0x3E, "translateKeyF4"},      {0x3F, "translateKeyF5"},      {0x40, "translateKeyF6"},
    {0x41, "translateKeyF7"},      {0x42, "translateKeyF8"},      {0x43, "translateKeyF9"},
    {0x44, "translateKeyF10"},     {0x57, "translateKeyF11"},     {0x58, "translateKeyF12"},
    {0x9D, "translateKeyCtrl"},    {0xB8, "translateKeyAlt"},     {0xC7, "translateKeyHome"},
    {0xC8, "translateKeyUp"},      {0xC9, "translateKeyPageUp"},  {0xCB, "translateKeyLeft"},
    {0xCD, "translateKeyRight"},   {0xCF, "translateKeyEnd"},     {0xD0, "translateKeyDown"},
    {0xD1, "translateKeyPageDown"}, {0xD2, "translateKeyInsert"}, {0xD3, "translateKeyDelete"},
};

std::array<KeyBinding, KeyBindingCount>& Table()
{
    static std::array<KeyBinding, KeyBindingCount> table = []
    {
        std::array<KeyBinding, KeyBindingCount> made{};
        for (int32_t i = 0; i < KeyBindingCount; ++i)
            made[static_cast<std::size_t>(i)].command = i;
        // Alt+G in the level editor.
        made[ShowEdgeGridBinding] = {297, 0x45, "translateShortcutShowEdgeGrid", 0x22, 0x38, 0x22, 0x38};
        return made;
    }();
    return table;
}

} // namespace

KeyBinding* GetKeyBindingTable()
{
    return Table().data();
}

void ResetKeyBindings()
{
    for (KeyBinding& binding : Table())
    {
        binding.key = binding.defaultKey;
        binding.modifier = binding.defaultModifier;
    }
}

const char* GetKeyNameKey(int32_t scanCode)
{
    for (const KeyName& name : KeyNames)
    {
        if (name.code == scanCode)
            return name.key;
    }
    return nullptr;
}

bool KeyBindingMatches(const KeyBinding& binding, int32_t scanCode, int32_t modifier, uint32_t flags)
{
    if (scanCode == 0 || binding.key != scanCode || (binding.flags & flags) != flags)
        return false;
    if ((binding.flags & KeyBinding::HideModifier) != 0)
        return true;
    return binding.modifier == modifier;
}
