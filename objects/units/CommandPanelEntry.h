#pragma once

#include "core/CWStr.h"
#include "objects/CShortcutList.h"

#include <cstdint>

// What the units' command panel entries share: the entry record in its field order and the texts looked up for it.
namespace commandpanel
{

// The texts and values of one entry.
struct EntryFields
{
    int32_t command = 0;
    int32_t hasOptions = 0;
    // The script command's flags: bit 0 the shortcut, bit 1 hidden, bit 2 advanced only.
    int32_t flags = 0;
    int32_t disabled = 0;
    CWStr text;
    int32_t itemId = 0;
    int32_t shownCost = 0;
    CWStr name;
    int32_t costValue = 0;
    CWStr tooltip;
    CWStr second;
    int32_t optionValue = -1;
    int32_t commandValue = -1;
};

CCommandButton MakeEntry(const EntryFields& fields);
// An entry whose every text is the one text.
CCommandButton MakeTextEntry(int32_t command, int32_t itemId, int32_t costValue, const CWStr& text, int32_t optionValue,
                             int32_t commandValue, int32_t disabled);

// The key's text on a line of its own (a line break first).
CWStr LineOf(const char* key);
// "The magic has not been researched" on a line of its own.
CWStr MagicNotResearchedLine();
// The maximum magic a role-playing character needs, on a line of its own.
CWStr RequiredMaxMagicLine(int32_t points);
// The text of the prefix followed by the type's record name; when no language file has that key, the prefix
// followed by the name of the first record of the type's category. Empty for a type the database lacks.
CWStr TypeKeyText(const char* prefix, int32_t typeId);

} // namespace commandpanel
