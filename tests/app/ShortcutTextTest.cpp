// Shortcut texts of key bindings.
#include "ui/ShortcutText.h"

#include "core/Translation.h"
#include "ui/KeyBindingTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace shortcut_text_test
{

// Checks shortcut texts built from a binding index, a key, a modifier and a prefix choice. This
// hook replaces the translation lookup, so the expected texts need no language data; an unknown
// name gives an empty text and 0. The hook and the key binding table are global, so the test puts
// back what it changed.
int32_t Names(CWStr& out, const char* key)
{
    const std::string text = std::strcmp(key, "translateKeyLCONTROL") == 0         ? "Ctrl"
                             : std::strcmp(key, "translateKeyA") == 0              ? "A"
                             : std::strcmp(key, "translateShortcutKeyPrefix") == 0 ? "Key:"
                                                                                   : "";
    out = CWStr();
    for (char c : text)
        out += static_cast<char16_t>(c);
    return text.empty() ? 0 : 1;
}

std::string Narrow(const CWStr& text)
{
    std::string narrow;
    for (const char16_t* p = text.c_str(); *p != 0; ++p)
        narrow += static_cast<char>(*p);
    return narrow;
}

TEST(ShortcutText, FormsByPrefixModifierAndFlags)
{
    const TranslationHook before = GetTranslationHook();
    SetTranslationHook(Names);
    KeyBinding& hiding = GetKeyBindingTable()[10];
    // The whole word is kept because the row may already hide its modifier; clearing just that bit
    // afterwards could change it.
    const uint32_t flags = hiding.flags;
    hiding.flags |= KeyBinding::HideModifier;
    const CWStr prefix = u"Key:";
    struct Case
    {
        int32_t binding;
        int32_t key;
        int32_t modifier;
        bool withPrefix;
        const char* text;
    };
    // A key without a name empties the whole text, while a modifier without one (0x7F) is merely
    // dropped, leaving "A". Binding -1 has no row, so nothing hides its modifier.
    const Case cases[] = {
        {11, 0x1E, 0x1D, true, "Key: Ctrl + A"},
        {11, 0x1E, 0x1D, false, "Ctrl + A"},
        {11, 0x1E, 0, true, "Key: A"},
        {11, 0x1E, 0, false, "A"},
        {11, 0, 0x1D, true, ""},
        {10, 0x1E, 0x1D, false, "A"},
        {11, 0x1E, 0x7F, false, "A"},
        {11, 0x7F, 0, false, ""},
        {-1, 0x1E, 0x1D, false, "Ctrl + A"},
        // The camera rows never show a modifier.
        {0, 0x1E, 0x1D, false, "A"},
    };
    for (const Case& c : cases)
    {
        // Starting from "old" shows that the text is replaced, not appended to, even when the
        // result is empty.
        CWStr out = u"old";
        BuildShortcutText(prefix, c.binding, c.key, c.modifier, out, c.withPrefix);
        EXPECT_EQ(Narrow(out), c.text) << c.binding << " " << c.key << " " << c.modifier;
    }
    CWStr out;
    FormatShortcutKey(11, 0x1E, 0x1D, out, true);
    EXPECT_EQ(Narrow(out), "Key: Ctrl + A");
    hiding.flags = flags;
    SetTranslationHook(before);
}

} // namespace shortcut_text_test
