#pragma once

#include "core/CWStr.h"

#include <cstdint>

// The text of a key shortcut: "prefix modifier + key", "modifier + key", "prefix key" or the key alone, names
// translated. A key of 0 gives the empty text; the modifier shows only when one is given, the binding's flags do not
// hide it and the modifier has a name. The binding index selects the entry of the key-binding table (an index
// outside it hides nothing).
void BuildShortcutText(const CWStr& prefix, int32_t bindingIndex, int32_t key, int32_t modifier, CWStr& out,
                       bool withPrefix);
// The same with the translation of "translateShortcutKeyPrefix" as the prefix.
void FormatShortcutKey(int32_t bindingIndex, int32_t key, int32_t modifier, CWStr& out, bool withPrefix);
