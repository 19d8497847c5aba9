// The role-playing unit's command panel entries (its artefacts and skills) and the offer of a hire when it meets a
// unit it may hire.
#include "objects/units/CRPGUnit.h"

#include "core/CStr.h"
#include "core/Format.h"
#include "core/Translation.h"
#include "objects/CPassive.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CShortcutList.h"
#include "objects/ClassIds.h"
#include "objects/units/CommandPanelEntry.h"
#include "objects/units/CommandPanelFields.h"
#include "objects/units/RPGTypeFields.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rpgpanel
{

// This number and the one below go into the entries' command field, and each is also the number in
// the name of the method that adds those entries.
constexpr int32_t ArtefactsCommand = 36;
constexpr int32_t SkillsCommand = 47;
// Artefacts that restore hit points (fully or in part), and magic.
constexpr uint32_t HealingFlags = CarriedItemFields::FlagHealFull | CarriedItemFields::FlagHealPartial;
constexpr uint32_t MagicFlags = CarriedItemFields::FlagMagicFull | CarriedItemFields::FlagMagicPartial;

// A type id of -1 stands for no type and gives null without a lookup. The helpers below build on
// this, so they can be handed an optional type id unchecked.
const CParRecord* RecordOf(int32_t typeId)
{
    return typeId != -1 ? GetParamRecord(typeId) : nullptr;
}

// Word 0 of a type's record holds its class id, which is what IsA is asked about. A type without a
// record belongs to no class.
bool IsOfClass(int32_t typeId, uint32_t classId)
{
    const CParRecord* record = RecordOf(typeId);
    return record != nullptr && IsA(static_cast<uint32_t>(record->GetInt(0)), classId);
}

// The fallback serves two cases alike: a type without a record, and a record for which GetIntOr
// falls back.
int32_t WordOf(int32_t typeId, int32_t field, int32_t fallback)
{
    const CParRecord* record = RecordOf(typeId);
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

// The type's name, and its description on a line of its own when a language file has one.
void TypeTexts(int32_t typeId, CWStr& name, CWStr& tooltip)
{
    name = commandpanel::TypeKeyText("translate", typeId);
    tooltip = name;
    const CParRecord* record = RecordOf(typeId);
    const CStr key = StrFormat("translateDescription%s", record != nullptr ? record->GetNameText().c_str() : "");
    if (record != nullptr && HasTranslation(key.c_str()) != 0)
        tooltip += commandpanel::LineOf(key.c_str());
}

} // namespace rpgpanel

// Gathers the carried artefacts of one class, sorts them by type and turns each run of equal types
// into a single entry with its count. Types the unit can't use get no entry. The list passed in is
// added to, not cleared.
void CRPGUnit::AddSpecialCommand36(CCommandButtonArray& list, int32_t costOffset)
{
    std::vector<int32_t> carried;
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
    {
        if (rpgpanel::IsOfClass(m_data.m_artefacts[i], ClassIds::C14040211))
            carried.push_back(m_data.m_artefacts[i]);
    }
    // Equal types must lie side by side, since the loop below counts a type only as far as its
    // unbroken run goes.
    std::sort(carried.begin(), carried.end());
    const bool hitPointsFull = GetHitPoints() >= GetMaxHitPoints();
    const bool magicFull = GetMagicPoints() >= GetMaxMagicPoints();
    for (size_t first = 0; first < carried.size();)
    {
        const int32_t typeId = carried[first];
        size_t end = first;
        while (end < carried.size() && carried[end] == typeId)
            ++end;
        // With sorted types 5, 5, 9 the first round finds end at 2 and a count of 2, and the next
        // one starts at index 2 with a count of 1.
        const auto count = static_cast<int32_t>(end - first);
        // Moved on before the usability test, because the continue there would otherwise come back
        // to the same run for ever.
        first = end;
        if (CanUseArtefact(typeId, 1) == 0)
            continue;
        const auto flags = static_cast<uint32_t>(rpgpanel::WordOf(typeId, C14040211::FieldArtefactFlags, 0));
        // A teaching artefact whose magic the unit knows raises that magic: it shows the level it leads to.
        int32_t shown = typeId;
        const int32_t taught = IsA(static_cast<uint32_t>(rpgpanel::WordOf(typeId, 0, 0)), ClassIds::C34040211)
                                   ? rpgpanel::WordOf(typeId, C34040211::FieldCarriedEquipment, -1)
                                   : -1;
        if (taught != -1 && rpgpanel::IsOfClass(taught, ClassIds::Magic))
        {
            for (int32_t i = 0; i < GetEquipmentCount(); ++i)
            {
                const int32_t known = GetEquipment(i)->GetTypeId();
                // Bits 16 to 30 tell which magic it is and the low word carries the level, so two
                // levels of one magic compare equal. With 0x00120003 known and 0x00120001 taught,
                // both give 0x12 and the entry shows the texts of 0x00120004. Only the texts
                // change: the item id and the icon stay those of the artefact.
                if (IsA(GetEquipment(i)->GetClassId(), ClassIds::Magic) &&
                    ((known >> 16) & 0x7FFF) == ((taught >> 16) & 0x7FFF))
                {
                    shown = known + 1;
                    break;
                }
            }
        }
        commandpanel::EntryFields entry;
        entry.command = rpgpanel::ArtefactsCommand;
        entry.itemId = typeId;
        entry.shownCost = count;
        entry.costValue = costOffset;
        rpgpanel::TypeTexts(shown, entry.text, entry.tooltip);
        entry.name = entry.text;
        entry.optionValue = entry.commandValue = rpgpanel::WordOf(typeId, ArtefactPanelFields::Icon, -1);
        // Only artefacts with a healing or magic flag can be disabled here; those with neither
        // stay enabled whatever the unit's points are.
        entry.disabled = ((flags & rpgpanel::HealingFlags) != 0 && hitPointsFull) ||
                                 ((flags & rpgpanel::MagicFlags) != 0 && magicFull)
                             ? 1
                             : 0;
        shortcuts::Merge(list, commandpanel::MakeEntry(entry));
    }
}

// Adds one entry for each switchable or range skill, with text and icon chosen by whether the
// skill's mode is on. The skill's index serves as the item id.
void CRPGUnit::AddSpecialCommand47(CCommandButtonArray& list, int32_t costOffset)
{
    for (int32_t skill = 0; skill < CRPGCharacterData::Skills; ++skill)
    {
        const CParRecord* level = GetSkillLevelRecord(skill);
        // A skill without a level record gets kind -1 and must be turned away by the test below,
        // since level is dereferenced further down without another check.
        const int32_t kind = level != nullptr ? level->GetIntOr(RPGLevelRecordFields::SkillKind, 0) : -1;
        if (kind != RPGLevelRecordFields::SkillKindSwitchable && kind != RPGLevelRecordFields::SkillKindRange)
            continue;
        // The skill's category is named by its first level record.
        const int32_t firstLevel = UnitTypeValue(RPGTypeFields::FirstSkillLevels + 2 * skill, -1);
        const CParRecord* category = rpgpanel::RecordOf(firstLevel);
        const bool on = m_data.m_anSkillMode[skill] != 0;
        // A category named Aura gives the key translateAura_ON or translateAura_OFF.
        const CStr key = StrFormat(on ? "translate%s_ON" : "translate%s_OFF",
                                   category != nullptr ? category->GetNameText().c_str() : "");
        CWStr text;
        TranslateHook(text, key.c_str());
        const int32_t icon = level->GetIntOr(on ? SkillPanelFields::IconOn : SkillPanelFields::IconOff, -1);
        shortcuts::Merge(list, commandpanel::MakeTextEntry(rpgpanel::SkillsCommand, skill,
                                                           costOffset + level->GetIntOr(SkillPanelFields::CostValue, 0),
                                                           text, icon, icon, 0));
    }
}

// Shows the hire dialog only if this unit is the first one its local player has selected and the
// other is an unhired role-playing unit with a positive hire length, owned by a different,
// computer-controlled player.
void CRPGUnit::OfferHire(CGeneric* other)
{
    // The cast gives null for a null object and for any other class. The test below checks that
    // first, before it reads the unit's fields.
    auto* unit = dynamic_cast<CRPGUnit*>(other);
    CPlayer* mine = GetPlayer();
    CLocalPlayer* local = mine != nullptr ? mine->GetLocalPlayer() : nullptr;
    if (unit == nullptr || unit == this || local == nullptr || local->GetFirstSelected() != this ||
        HasLimitedLife() != 0 || unit->m_bHired != 0 || unit->UnitTypeValue(RPGTypeFields::HireLength, 0) <= 0)
        return;
    CPlayer* theirs = unit->GetPlayer();
    const CGamePlayer* seller = theirs != nullptr ? theirs->GetGamePlayer() : nullptr;
    if (theirs == mine || seller == nullptr || seller->m_control != CGamePlayer::ControlComputer)
        return;
    local->ShowHireDialog(this, unit);
}
