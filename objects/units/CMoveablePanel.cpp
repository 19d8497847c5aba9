// The unit's contribution to the command panel: the commands of its script that carry an option text.
#include "objects/units/CMoveable.h"

#include "objects/CShortcutList.h"
#include "script/runtime/CCompiledScript.h"

#include <cstdint>

namespace moveablepanel
{

constexpr int32_t FirstPanelCommand = 5;
constexpr int32_t LastPanelCommand = 196;
constexpr int32_t WeaponMagicCommand = 73;
constexpr int32_t FirstCastMagicCommand = 50;
constexpr int32_t LastCastMagicCommand = 74;
constexpr int32_t FirstMagicCommand = 75;
constexpr int32_t LastMagicCommand = 99;
constexpr int32_t HealingMagicCommand = 71;
// Commands whose entries come from the unit's items rather than from the script.
constexpr int32_t DropEquipmentCommand = 24;
constexpr int32_t ArtefactsCommand = 36;
constexpr int32_t SkillsCommand = 47;

} // namespace moveablepanel

void CMoveable::BuildCommandPanel(CCommandButtonArray& list, int32_t costOffset)
{
    using namespace moveablepanel;
    const CCompiledScript* module = GetScript();
    if (module == nullptr)
        return;
    for (int32_t n = FirstPanelCommand; n <= LastPanelCommand; ++n)
    {
        const char16_t* text = GetInstanceOptionText(n);
        if (text == nullptr || text[0] == 0)
            continue;
        int32_t costValue = module->GetCommandParam(n);
        int32_t disabled = 0;
        if (n == WeaponMagicCommand)
            continue;
        if (n >= FirstCastMagicCommand && n <= LastMagicCommand)
        {
            // A magic command shows only with the unit's magic of that kind.
            const int32_t kind = n <= LastCastMagicCommand ? n - (FirstCastMagicCommand - 1) : n - (FirstMagicCommand - 1);
            if (FindMagic(kind) < 0)
                continue;
            if (n == HealingMagicCommand && GetHitPoints() >= GetMaxHitPoints())
                disabled = 1;
        }
        else
        {
            if (IsCommandAvailable(n, disabled) == 0)
                continue;
            if (n == DropEquipmentCommand || n == ArtefactsCommand || n == SkillsCommand)
                continue;
        }
        const int32_t flags = module->GetCommandFlags(n);
        const char16_t* hint = GetInstanceOptionHint(n);
        CCommandButton button;
        button.words[0] = n;
        button.words[1] = module->GetOptionTextByIndex(n, 1) != nullptr ? 1 : 0;
        button.words[3] = (flags & 4) != 0 ? 1 : 0;
        button.words[5] = (flags & 2) != 0 ? 1 : 0;
        button.words[6] = disabled != 0 ? 1 : 0;
        button.words[8] = (flags & 1) != 0 ? 1 : 0;
        button.text9 = CWStr(text);
        button.words[10] = 0;
        button.words[11] = costValue;
        button.text12 = CWStr(module->GetCommandName(n));
        button.words[13] = costOffset + costValue;
        button.text14 = CWStr(hint != nullptr ? hint : u"");
        button.text15 = CWStr(module->GetCommandHint(n));
        button.words[16] = GetInstanceOptionValue(n);
        button.words[17] = module->GetCommandValue(n);
        shortcuts::Merge(list, button);
    }
}
