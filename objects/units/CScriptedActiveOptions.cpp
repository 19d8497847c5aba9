// The command entries and option texts of an object's script as its own instance data selects them.
#include "objects/units/CScriptedActive.h"

#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"

#include <cstdint>

namespace scriptedoptions
{

// The module when the row is one of its command entries, else null.
const CCompiledScript* ModuleForRow(const CScriptInstance* instance, int32_t row)
{
    // With 10 commands, rows 0 to 9 pass while -1 and 10 give null. A non-null result also proves
    // the instance exists, which lets the callers below use m_pScript without testing it.
    const CCompiledScript* module = instance != nullptr ? instance->GetModule() : nullptr;
    if (module == nullptr || row < 0 || row >= module->GetCommandCount())
        return nullptr;
    return module;
}

} // namespace scriptedoptions

int32_t CScriptedActive::HasInstanceCommandEntry(int32_t row) const
{
    const CCompiledScript* module = scriptedoptions::ModuleForRow(m_pScript, row);
    // Being in range is not enough: a row may lie within the count and still have no entry, which
    // also answers 0.
    return module != nullptr && module->HasCommandEntry(row) ? 1 : 0;
}

int32_t CScriptedActive::GetInstanceOptionIndex(int32_t row) const
{
    const CCompiledScript* module = scriptedoptions::ModuleForRow(m_pScript, row);
    // The module is asked together with this instance's data area, so two objects sharing a module
    // can have different options selected.
    return module != nullptr ? module->GetCommandOptionIndex(row, m_pScript->GetDataArea()) : -1;
}

const char16_t* CScriptedActive::GetInstanceOptionText(int32_t row) const
{
    const CCompiledScript* module = scriptedoptions::ModuleForRow(m_pScript, row);
    return module != nullptr ? module->GetOptionText(row, m_pScript->GetDataArea()) : nullptr;
}

const char16_t* CScriptedActive::GetInstanceOptionHint(int32_t row) const
{
    const CCompiledScript* module = scriptedoptions::ModuleForRow(m_pScript, row);
    return module != nullptr ? module->GetOptionHint(row, m_pScript->GetDataArea()) : nullptr;
}

int32_t CScriptedActive::GetInstanceOptionValue(int32_t row) const
{
    const CCompiledScript* module = scriptedoptions::ModuleForRow(m_pScript, row);
    return module != nullptr ? module->GetOptionValue(row, m_pScript->GetDataArea()) : -1;
}

int32_t CScriptedActive::GetCommandTooltip(int32_t command, CWStr& name, CWStr& tooltip, int32_t& value) const
{
    const char16_t* text = GetInstanceOptionText(command);
    // An empty text counts as none. The three outputs are then left untouched, so callers must
    // check the result before using them.
    if (text == nullptr || text[0] == 0)
        return 0;
    name = CWStr(text);
    const char16_t* hint = GetInstanceOptionHint(command);
    // A missing hint becomes an empty string, which clears any text the caller's tooltip held
    // before.
    tooltip = CWStr(hint != nullptr ? hint : u"");
    // The text above was found, so the row is valid and the -1 for a bad row cannot come from the
    // range check here.
    value = GetInstanceOptionValue(command);
    return 1;
}
