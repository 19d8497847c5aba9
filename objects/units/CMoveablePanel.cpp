// The unit's contribution to the command panel: the commands of its script that carry an option text, its magic,
// the equipment it may drop and the commands a tower building shows for its unit.
#include "objects/units/CMoveable.h"

#include "app/state/GameFlowValues.h"
#include "core/Translation.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CShortcutList.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/equipment/CEquipment.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "objects/equipment/ItemDescription.h"
#include "objects/units/CommandPanelEntry.h"
#include "objects/units/CommandPanelFields.h"
#include "script/runtime/CCompiledScript.h"

#include <cstdint>

namespace moveablepanel
{

// Both bounds are inclusive, because the loop in BuildCommandPanel tests with <=. A command number
// outside 5 to 196 gets no entry from that loop.
constexpr int32_t FirstPanelCommand = 5;
constexpr int32_t LastPanelCommand = 196;
// This number lies inside the cast range 50 to 74, so BuildCommandPanel has to test for it before
// the general magic range.
constexpr int32_t WeaponMagicCommand = 73;
constexpr int32_t FirstCastMagicCommand = 50;
constexpr int32_t LastCastMagicCommand = 74;
// The two magic ranges run in parallel, 25 numbers each: kind k is cast command 49 + k and command
// 74 + k. Kind 1 gives 50 and 75, kind 25 gives 74 and 99. Moving one bound shifts the kinds
// computed in ApplyMagic and AddUnitMagicCommands.
constexpr int32_t FirstMagicCommand = 75;
constexpr int32_t LastMagicCommand = 99;
// Cast commands with a test of their own: the shield, the two creature summons, the mirror image, self-healing.
constexpr int32_t ShieldMagicCommand = 50;
constexpr int32_t FirstSummonCommand = 66;
constexpr int32_t LastSummonCommand = 67;
constexpr int32_t MirrorImageCommand = 68;
constexpr int32_t HealingMagicCommand = 71;
// Commands whose entries come from the unit's items rather than from the script.
constexpr int32_t DropEquipmentCommand = 24;
constexpr int32_t ArtefactsCommand = 36;
constexpr int32_t SkillsCommand = 47;
// The commands a tower building offers for its unit.
constexpr int32_t BasicUnitCommands[] = {5, 12, 13};

// The script's side of a command's entry: false when the command has no option text (no button).
bool ReadScriptCommand(const CMoveable& unit, const CCompiledScript& module, int32_t n, int32_t costOffset,
                       commandpanel::EntryFields& out)
{
    // Null and empty text both mean no button. On this early return the caller's entry is left as
    // it was.
    const char16_t* text = unit.GetInstanceOptionText(n);
    if (text == nullptr || text[0] == 0)
        return false;
    // The reset matters when a caller reuses an entry, as AddUnitMagicCommands does: without it
    // the disabled flag, tooltip or shown cost of the first command would leak into the second.
    out = commandpanel::EntryFields();
    out.command = n;
    out.text = CWStr(text);
    out.name = CWStr(module.GetCommandName(n));
    const char16_t* hint = unit.GetInstanceOptionHint(n);
    out.tooltip = CWStr(hint != nullptr ? hint : u"");
    out.second = CWStr(module.GetCommandHint(n));
    // This is only the base cost. ApplyMagic may add to it, so callers work out shownCost
    // afterwards.
    out.costValue = costOffset + module.GetCommandParam(n);
    out.optionValue = unit.GetInstanceOptionValue(n);
    out.commandValue = module.GetCommandValue(n);
    out.flags = module.GetCommandFlags(n);
    out.hasOptions = module.GetOptionTextByIndex(n, 1) != nullptr ? 1 : 0;
    return true;
}

// A null item or an item without a type record gives the fallback, so callers need no check of
// their own.
int32_t IntOfType(const CGeneric* item, int32_t field, int32_t fallback)
{
    const CParRecord* record = item != nullptr ? item->GetTypeRecord() : nullptr;
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

// A magic command's entry (cast 50 to 74, or 75 to 99): false when the unit has no magic of that kind. The magic
// decides the disabled flag; a cast adds the magic's cost and may show the magic's own icon.
bool ApplyMagic(CMoveable& unit, commandpanel::EntryFields& entry)
{
    const int32_t n = entry.command;
    const bool cast = n <= LastCastMagicCommand;
    // Turns the command number back into a kind starting at 1: cast 52 gives 52 - 49 = 3, and
    // command 77 gives 77 - 74 = 3.
    const int32_t kind = cast ? n - (FirstCastMagicCommand - 1) : n - (FirstMagicCommand - 1);
    const int32_t index = unit.FindMagic(kind);
    if (index < 0)
        return false;
    const auto* magic = static_cast<const CMagic*>(unit.GetEquipment(index));
    if (cast)
    {
        // Has to happen before the caller derives shownCost, or the button would show the script's
        // cost alone.
        entry.costValue += magic->GetCost();
        const int32_t icon = IntOfType(magic, MagicPanelFields::Icon, 0);
        // An icon of 0 or less keeps both values read from the script.
        if (icon > 0)
            entry.optionValue = entry.commandValue = icon;
    }
    int32_t notResearched = 0;
    const int32_t available = magic->IsAvailableEx(notResearched);
    // Magic commands get their disabled flag here, since BuildCommandPanel does not ask
    // IsCommandAvailable for them. An unavailable magic still keeps its button.
    entry.disabled = available == 0 ? 1 : 0;
    if (notResearched != 0)
        entry.tooltip += commandpanel::MagicNotResearchedLine();
    // Commands 75 to 99 stop here: they take no magic cost, no icon, no cast tests and no required
    // magic line.
    if (!cast)
        return true;
    // The tests below can only turn the flag on, so they are skipped when the magic is already
    // unavailable.
    if (available != 0)
    {
        const CCommand* current = unit.GetScriptCommand();
        // The shield is disabled while the unit has the item its shield magic refers to, or while
        // its current script command is already the shield.
        if (n == ShieldMagicCommand &&
            (unit.CanCastKind1Linked() != 0 || (current != nullptr && current->m_nCom == ShieldMagicCommand)))
            entry.disabled = 1;
        // Commands 66 and 67 reach MaySummonCreature as kinds 17 and 18.
        if (n >= FirstSummonCommand && n <= LastSummonCommand && unit.MaySummonCreature(kind) == 0)
            entry.disabled = 1;
        if (n == MirrorImageCommand && unit.MayMakeMirrorImage() == 0)
            entry.disabled = 1;
        if (n == HealingMagicCommand && unit.GetHitPoints() >= unit.GetMaxHitPoints())
            entry.disabled = 1;
    }
    if (g_bRPGGame != 0)
        entry.tooltip += commandpanel::RequiredMaxMagicLine(IntOfType(magic, MagicPanelFields::RequiredMaxMagic, 0));
    return true;
}

} // namespace moveablepanel

// Walks the script's command numbers and sends each one with an option text down one of three
// ways: magic through ApplyMagic, item commands through their own Add method, the rest straight to
// an entry. A unit without a script adds nothing.
void CMoveable::BuildCommandPanel(CCommandButtonArray& list, int32_t costOffset)
{
    using namespace moveablepanel;
    const CCompiledScript* module = GetScript();
    if (module == nullptr)
        return;
    for (int32_t n = FirstPanelCommand; n <= LastPanelCommand; ++n)
    {
        commandpanel::EntryFields entry;
        if (!ReadScriptCommand(*this, *module, n, costOffset, entry))
            continue;
        if (n == WeaponMagicCommand)
        {
            // The option value goes along as the icon for magics without one, and the cost already
            // holds costOffset plus the script's parameter.
            AddMagicCommand73(list, entry.optionValue, entry.costValue);
            continue;
        }
        if (n >= FirstCastMagicCommand && n <= LastMagicCommand)
        {
            // A magic command shows only with the unit's magic of that kind.
            if (!ApplyMagic(*this, entry))
                continue;
        }
        else if (IsCommandAvailable(n, entry.disabled) == 0)
            continue;
        // The item commands are tested only after IsCommandAvailable has accepted them, so an
        // unavailable command 24 lists no items at all.
        if (n == DropEquipmentCommand)
        {
            AddSpecialCommand24(list, entry.costValue);
            continue;
        }
        if (n == ArtefactsCommand)
        {
            AddSpecialCommand36(list, entry.costValue);
            continue;
        }
        if (n == SkillsCommand)
        {
            AddSpecialCommand47(list, entry.costValue);
            continue;
        }
        entry.shownCost = GetCommandCost(entry.costValue, n);
        shortcuts::Merge(list, commandpanel::MakeEntry(entry));
    }
}

void CMoveable::AddSpecialCommand24(CCommandButtonArray& list, int32_t costOffset)
{
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        if (CanDropEquipment(i) == 0)
            continue;
        const auto* item = static_cast<const CEquipment*>(GetEquipment(i));
        commandpanel::EntryFields entry;
        int32_t icon = 0;
        int32_t value = 0;
        item->GetDropText(entry.text, entry.name, icon, value);
        entry.command = moveablepanel::DropEquipmentCommand;
        // All entries made here share command 24, so the item id is what tells their buttons
        // apart.
        entry.itemId = GetEquipmentButtonId(i);
        entry.costValue = costOffset + value;
        entry.optionValue = entry.commandValue = icon;
        // The name must be in place before the description, damage or armour lines are added to
        // it.
        entry.tooltip = entry.name;
        const uint32_t id = item->GetClassId();
        if (g_bRPGGame != 0)
            BuildItemDescription(item->GetTypeId(), CWStr(u"\n"), entry.tooltip, 0, this);
        else if (IsA(id, ClassIds::C121))
        {
            const int32_t damage = static_cast<const CWeapon*>(item)->GetDamageSum();
            if (damage > 0)
            {
                CWStr line;
                TranslateFormatF(line, "translateDropDamageFormat", damage);
                entry.tooltip += CWStr(u"\n") + line;
            }
        }
        else if (IsA(id, ClassIds::C421))
        {
            // The two armour values sit in neighbouring fields. Values 3 and 2 use the format for
            // both, 3 and 0 or 0 and 2 a format for one, and 0 and 0 leave the line empty so that
            // no blank line is added.
            const int32_t first = moveablepanel::IntOfType(item, CArmourItem::FieldArmour, 0);
            const int32_t second = moveablepanel::IntOfType(item, CArmourItem::FieldArmour + 1, 0);
            CWStr line;
            if (first != 0 && second != 0)
                TranslateFormatF(line, "translateDropArmour13Format", first, second);
            else if (first != 0)
                TranslateFormatF(line, "translateDropArmour1Format", first);
            else if (second != 0)
                TranslateFormatF(line, "translateDropArmour3Format", second);
            if (!line.IsEmpty())
                entry.tooltip += CWStr(u"\n") + line;
        }
        shortcuts::Merge(list, commandpanel::MakeEntry(entry));
    }
}

// Adds one entry for each magic of the special weapon kind, told apart by type id, with a text
// built from that type instead of the script's option text.
void CMoveable::AddMagicCommand73(CCommandButtonArray& list, int32_t optionValue, int32_t costOffset)
{
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        CGeneric* item = GetEquipment(i);
        if (!IsA(item->GetClassId(), ClassIds::Magic))
            continue;
        const auto* magic = static_cast<const CMagic*>(item);
        if (magic->GetMagicKind() != CMagic::KindSpecialWeapon)
            continue;
        const int32_t icon = moveablepanel::IntOfType(magic, MagicPanelFields::Icon, 0);
        const int32_t value = icon > 0 ? icon : optionValue;
        CWStr text = commandpanel::TypeKeyText("translateCommand", magic->GetTypeId());
        int32_t notResearched = 0;
        const int32_t available = magic->IsAvailableEx(notResearched);
        if (notResearched != 0)
            text += commandpanel::MagicNotResearchedLine();
        if (g_bRPGGame != 0)
            text += commandpanel::RequiredMaxMagicLine(
                moveablepanel::IntOfType(magic, MagicPanelFields::RequiredMaxMagic, 0));
        // With an offset of 105 from the caller and a magic cost of 20 the entry costs 125. An
        // unavailable magic is still listed, but disabled.
        shortcuts::Merge(list, commandpanel::MakeTextEntry(moveablepanel::WeaponMagicCommand, magic->GetTypeId(),
                                                           costOffset + magic->GetCost(), text, value, value,
                                                           available == 0 ? 1 : 0));
    }
}

// Starts from the unit's equipment instead of the command numbers. Each magic can give two
// entries: kind 3 tries command 77 and then cast command 52.
void CMoveable::AddUnitMagicCommands(CCommandButtonArray& list, int32_t costOffset)
{
    using namespace moveablepanel;
    const CCompiledScript* module = GetScript();
    if (module == nullptr)
        return;
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        CGeneric* item = GetEquipment(i);
        if (!IsA(item->GetClassId(), ClassIds::Magic))
            continue;
        const int32_t kind = static_cast<const CMagic*>(item)->GetMagicKind();
        commandpanel::EntryFields entry;
        if (ReadScriptCommand(*this, *module, (FirstMagicCommand - 1) + kind, costOffset, entry))
        {
            entry.shownCost = GetCommandCost(entry.costValue, entry.command);
            shortcuts::Merge(list, commandpanel::MakeEntry(entry));
        }
        // The order counts: ApplyMagic works from the command number that ReadScriptCommand has
        // just filled in. It looks the magic up again by kind instead of taking this item.
        if (ReadScriptCommand(*this, *module, (FirstCastMagicCommand - 1) + kind, costOffset, entry) &&
            ApplyMagic(*this, entry))
        {
            entry.shownCost = GetCommandCost(entry.costValue, entry.command);
            shortcuts::Merge(list, commandpanel::MakeEntry(entry));
        }
    }
}

void CMoveable::AddBasicUnitCommands(CCommandButtonArray& list, int32_t costOffset)
{
    using namespace moveablepanel;
    const CCompiledScript* module = GetScript();
    if (module == nullptr)
        return;
    for (const int32_t n : BasicUnitCommands)
    {
        commandpanel::EntryFields entry;
        // IsCommandAvailable must come second, because ReadScriptCommand resets the whole entry
        // and would wipe a disabled flag set earlier.
        if (!ReadScriptCommand(*this, *module, n, costOffset, entry) || IsCommandAvailable(n, entry.disabled) == 0)
            continue;
        entry.shownCost = GetCommandCost(entry.costValue, n);
        shortcuts::Merge(list, commandpanel::MakeEntry(entry));
    }
}

// Returns 1 when the unit has the immortal shield magic and also an item of the type that magic
// names, otherwise 0. ApplyMagic takes a 1 as a reason to disable command 50.
int32_t CMoveable::CanCastKind1Linked()
{
    const int32_t index = FindMagic(CMagic::KindImmortalShield);
    if (index < 0)
        return 0;
    const int32_t shield = static_cast<const CMagic*>(GetEquipment(index))->GetShieldType();
    // A shield type of -1 stands for no item, so it is ruled out before the equipment is searched.
    return shield != -1 && FindEquipmentByType(shield) >= 0 ? 1 : 0;
}
