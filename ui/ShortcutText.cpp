/*
 * Puts together the displayed text of a key shortcut from translated key names. FormatShortcutKey
 * fetches the translated prefix and passes it to BuildShortcutText, which clears the output,
 * decides whether the modifier shows and joins the parts.
 */
#include "ui/ShortcutText.h"

#include "core/Translation.h"
#include "ui/KeyBindingTable.h"

namespace
{

CWStr KeyText(int32_t scanCode)
{
    CWStr text;
    // A scan code without a name leaves the text empty.
    if (const char* nameKey = GetKeyName(scanCode))
        TranslateHook(text, nameKey);
    return text;
}

} // namespace

void BuildShortcutText(const CWStr& prefix, int32_t bindingIndex, int32_t key, int32_t modifier, CWStr& out,
                       bool withPrefix)
{
    out = CWStr();
    if (key == 0)
        return;
    bool hidden = false;
    // The range test has to come before the table is read.
    if (bindingIndex >= 0 && bindingIndex < KeyBindingCount)
        hidden = (GetKeyBindingTable()[bindingIndex].flags & KeyBinding::HideModifier) != 0;
    CWStr modifierText;
    if (modifier != 0 && !hidden && GetKeyName(modifier) != nullptr)
        modifierText = KeyText(modifier);
    const CWStr keyText = KeyText(key);
    // With "Key", "Ctrl" and "S" this gives "Key Ctrl + S", or "Ctrl + S" without the prefix.
    if (!modifierText.IsEmpty())
    {
        if (withPrefix)
            out = prefix + u" " + modifierText + u" + " + keyText;
        else
            out = modifierText + u" + " + keyText;
    }
    else if (withPrefix)
    {
        out = prefix + u" " + keyText;
    }
    else
    {
        out = keyText;
    }
}

void FormatShortcutKey(int32_t bindingIndex, int32_t key, int32_t modifier, CWStr& out, bool withPrefix)
{
    // Looked up at every call: the texts change with the loaded translations.
    CWStr prefix;
    TranslateHook(prefix, "translateShortcutKeyPrefix");
    BuildShortcutText(prefix, bindingIndex, key, modifier, out, withPrefix);
}
