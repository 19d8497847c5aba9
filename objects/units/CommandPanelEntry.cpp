/*
 * Builds the button records of the command panel and looks up the texts that go into them. Callers
 * fill an EntryFields and pass it to MakeEntry, directly or through MakeTextEntry when one text
 * serves for everything. The other functions return translated texts, either as extra lines that
 * start with a line break or by a key made from a type's record name.
 */
#include "objects/units/CommandPanelEntry.h"

#include "core/Translation.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"

#include <string>

namespace commandpanel
{

// The word positions are the record's layout, so a field must keep its index. The flags are split
// into words of 0 or 1: flags 5 sets words 3 and 8 and leaves word 5 at 0.
CCommandButton MakeEntry(const EntryFields& fields)
{
    CCommandButton entry;
    entry.words[0] = fields.command;
    entry.words[1] = fields.hasOptions != 0 ? 1 : 0;
    entry.words[2] = 0;
    entry.words[3] = (fields.flags & 4) != 0 ? 1 : 0;
    entry.words[4] = 0;
    entry.words[5] = (fields.flags & 2) != 0 ? 1 : 0;
    entry.words[6] = fields.disabled != 0 ? 1 : 0;
    entry.words[7] = 0;
    entry.words[8] = (fields.flags & 1) != 0 ? 1 : 0;
    entry.text9 = fields.text;
    entry.words[10] = fields.itemId;
    entry.words[11] = fields.shownCost;
    entry.text12 = fields.name;
    entry.words[13] = fields.costValue;
    entry.text14 = fields.tooltip;
    entry.text15 = fields.second;
    entry.words[16] = fields.optionValue;
    entry.words[17] = fields.commandValue;
    return entry;
}

CCommandButton MakeTextEntry(int32_t command, int32_t itemId, int32_t costValue, const CWStr& text, int32_t optionValue,
                             int32_t commandValue, int32_t disabled)
{
    // Fields not set here keep their defaults, so the entry has no options, no flags and a shown
    // cost of 0.
    EntryFields fields;
    fields.command = command;
    fields.itemId = itemId;
    fields.costValue = costValue;
    fields.text = text;
    fields.name = text;
    fields.tooltip = text;
    fields.second = text;
    fields.optionValue = optionValue;
    fields.commandValue = commandValue;
    fields.disabled = disabled;
    return MakeEntry(fields);
}

CWStr LineOf(const char* key)
{
    CWStr text;
    TranslateHook(text, key);
    return CWStr(u"\n") + text;
}

CWStr MagicNotResearchedLine()
{
    return LineOf("translateMagicNotResearched");
}

CWStr RequiredMaxMagicLine(int32_t points)
{
    CWStr text;
    TranslateFormatF(text, "translateRPGMaxMagicRequired", points);
    return CWStr(u"\n") + text;
}

CWStr TypeKeyText(const char* prefix, int32_t typeId)
{
    const CParRecord* record = typeId >= 0 ? GetParamRecord(typeId) : nullptr;
    if (record == nullptr)
        return CWStr();
    std::string key = std::string(prefix) + record->GetNameText().c_str();
    if (HasTranslation(key.c_str()) == 0)
    {
        // Clearing the low 16 bits gives the category's first record: 0x30012 falls back to
        // 0x30000. If that record is missing, the first key is kept.
        const CParRecord* first = GetParamRecord(typeId & ~0xFFFF);
        if (first != nullptr)
            key = std::string(prefix) + first->GetNameText().c_str();
    }
    CWStr text;
    TranslateHook(text, key.c_str());
    return text;
}

} // namespace commandpanel
