/*
 * Turns an artefact's type record into player-facing text, for tooltips and for the entries of a
 * use list. BuildArtefactDescription clears the output, reads the flag word and passes one Lines
 * object through the helpers, so separators stay consistent whichever lines appear. An artefact
 * that carries an equipment item is described by that item, any other by its own effect flags.
 * BuildUseText calls BuildArtefactDescription with the viewer checks off and puts a title in front
 * and a shortcut behind. Nothing is kept between calls.
 */
#include "objects/passive/ArtefactDescription.h"

#include "app/state/GameFlowValues.h"
#include "core/ArrayTypes.h"
#include "core/Translation.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/EquipmentSetCache.h"
#include "objects/equipment/ItemDescription.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CommandPanelEntry.h"
#include "objects/units/RPGTypeFields.h"
#include "ui/services/CInterfaceService.h"

#include <string>

namespace artefactdescription
{

// These two bits belong to the same flag word as the C14040211 flags used below, so a new flag
// there must not take bit 16 or 22.
constexpr uint32_t FlagNoDescription = 1u << 16;
constexpr uint32_t FlagUnique = 1u << 22;
// The commands whose keys a healing and a magic artefact show in the use list.
constexpr int32_t HealingShortcutCommand = 43;
constexpr int32_t MagicShortcutCommand = 44;
constexpr int32_t CategoryShift = 16;

// Accepts a null record and answers the fallback for it, so the callers can chain GetParamRecord
// straight into it without a check of their own.
int32_t IntOf(const CParRecord* record, int32_t field, int32_t fallback)
{
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

uint32_t ClassOf(const CParRecord* record)
{
    return static_cast<uint32_t>(IntOf(record, 0, 0));
}

// The description's lines: each one after a separator unless it is the first and nothing asks for one.
class Lines
{
public:
    // Keeps references to the output and the separator, so both must outlive the object. The
    // output may already hold text, which then counts as an earlier line.
    Lines(CWStr& out, const CWStr& separator, int32_t alwaysSeparate)
        : m_out(out), m_separator(separator), m_always(alwaysSeparate != 0)
    {
    }
    void Add(const CWStr& line)
    {
        // With separator "\n" and two lines A and B the result is "A\nB", or "\nA\nB" when every
        // line is to be separated.
        if (!m_out.IsEmpty() || m_always)
            m_out += m_separator;
        m_out += line;
    }
    void AddKey(const char* key)
    {
        CWStr line;
        TranslateHook(line, key);
        Add(line);
    }
    template <class Arg>
    void AddFormatted(const char* key, const Arg& arg)
    {
        CWStr line;
        TranslateFormatF(line, key, arg);
        Add(line);
    }

private:
    CWStr& m_out;
    const CWStr& m_separator;
    bool m_always;
};

// Each flag adds its own line, in this fixed order, and several may apply at once. The flags share
// the single value field, so a type with two of them shows the same number twice.
void AddEffectLines(const CParRecord* type, int32_t rpgMoney, Lines& lines)
{
    const uint32_t flags = static_cast<uint32_t>(IntOf(type, C14040211::FieldArtefactFlags, 0));
    const int32_t value = IntOf(type, C14040211::FieldValue, 0);
    if ((flags & C14040211::FlagAddMaxHitPoints) != 0)
        lines.AddFormatted("translateRPGAddMaxHP", value);
    if ((flags & C14040211::FlagExtraDamage) != 0)
    {
        // Extra damage has one field per kind, and the kind's number completes the translation
        // key: kind 2 reads FieldExtraDamage + 2 and uses "translateRPGAddExtraDamage2". Kinds
        // with zero are left out.
        for (int32_t kind = 0; kind < C14040211::ExtraDamageKinds; ++kind)
        {
            const auto extra = static_cast<uint32_t>(IntOf(type, C14040211::FieldExtraDamage + kind, 0));
            if (extra == 0)
                continue;
            const std::string key = "translateRPGAddExtraDamage" + std::to_string(kind);
            lines.AddFormatted(key.c_str(), extra);
        }
    }
    if ((flags & C14040211::FlagMagicBase) != 0)
        lines.AddFormatted("translateRPGAddMaxMagicVal", value);
    if ((flags & C14040211::FlagHeal) != 0)
        lines.AddFormatted("translateRPGRegenerateHP", value);
    // A full heal has no line of its own here; it shows only together with the poison cure. A type
    // with FlagHeal and FlagCurePoison gets this line after the one with the amount.
    if ((flags & (C14040211::FlagHealFull | C14040211::FlagHeal)) != 0 && (flags & C14040211::FlagCurePoison) != 0)
        lines.AddKey("translateRPGRegenerateHPCurePoisson");
    if ((flags & C14040211::FlagAddMagic) != 0)
        lines.AddFormatted("translateRPGRegenerateMagic", value);
    if ((flags & C14040211::FlagMoney) != 0)
        lines.AddFormatted("translateRPGGiveMoney", value);
    // Zero counts as a given amount and is shown as 0; only a negative rpgMoney falls back to the
    // type's value.
    if ((flags & C14040211::FlagRPGMoney) != 0)
        lines.AddFormatted("translateRPGGiveRPGMoney", rpgMoney >= 0 ? rpgMoney : value);
}

// The level the viewer's next step of a magic it knows needs, when the carried item is a magic of that kind and the
// viewer's character has not reached it; -1 otherwise.
int32_t NextMagicLevelNeeded(int32_t equipmentType, CActive* viewer)
{
    auto* unit = dynamic_cast<CRPGUnit*>(viewer);
    if (unit == nullptr || !IsA(ClassOf(GetParamRecord(equipmentType)), ClassIds::Magic))
        return -1;
    for (int32_t i = 0; i < unit->GetEquipmentCount(); ++i)
    {
        const CGeneric* item = unit->GetEquipment(i);
        // The upper 16 bits of a type id are its category and the lower ones its place within it.
        // Ids 0x00050001 and 0x00050003 both give 5 and so count as the same kind of magic.
        if (item == nullptr || !IsA(item->GetClassId(), ClassIds::Magic) ||
            (item->GetTypeId() >> CategoryShift) != (equipmentType >> CategoryShift))
            continue;
        // The next step of a magic is the record right after the known one, so the records of a
        // category must stay in step order. Without a following record there is no requirement to
        // show.
        const CParRecord* next = GetParamRecord(item->GetTypeId() + 1);
        if (next == nullptr)
            return -1;
        const int32_t needed = next->GetIntOr(RPGMagicFields::RequiredLevel, 0);
        // The first magic of the category decides; later equipment is not looked at.
        return unit->GetCharacterData().m_nLevel < needed ? needed : -1;
    }
    return -1;
}

// A line appears only for a requirement the viewer misses: with a minimum of 5, level 4 gets the
// line and level 5 does not. The weight is independent of the viewer and is left out when zero.
void AddRequirementLines(const CParRecord* type, int32_t equipmentType, int32_t showWeight, int32_t viewerLevel,
                         int32_t viewerMagic, int32_t viewerStrength, CActive* viewer, Lines& lines)
{
    const int32_t weight = IntOf(type, TradedItemFields::Weight, 0);
    if (showWeight != 0 && weight != 0)
        lines.AddFormatted("translateRPGArtefactWeight", weight);
    if (viewerLevel >= 0)
    {
        const int32_t minimum = IntOf(type, CarriedItemFields::RequiredLevel, 0);
        if (viewerLevel < minimum)
            lines.AddFormatted("translateRPGMinExperienceLevel", minimum);
        else if (equipmentType != -1)
        {
            // Asked only when the type's own level requirement is met, so at most one level line
            // appears.
            if (const int32_t needed = NextMagicLevelNeeded(equipmentType, viewer); needed >= 0)
                lines.AddFormatted("translateRPGMinExperienceLevel", needed);
        }
    }
    const int32_t minMagic = IntOf(type, CarriedItemFields::RequiredMagic, 0);
    if (viewerMagic >= 0 && viewerMagic < minMagic)
        lines.AddFormatted("translateRPGMinMagic", minMagic);
    const int32_t minStrength = IntOf(type, CarriedItemFields::RequiredStrength, 0);
    if (viewerStrength >= 0 && viewerStrength < minStrength)
        lines.AddFormatted("translateRPGMinStrength", minStrength);
}

// The heading of the carried item's set, then a line for each other piece named after the artefact that carries it.
void AddSetLines(int32_t equipmentType, Lines& lines)
{
    const auto setId = static_cast<uint32_t>(IntOf(GetParamRecord(equipmentType), CarriedEquipmentFields::SetId, 0));
    if (setId == 0)
        return;
    lines.AddKey("translateRPGEquipmentSetTooltip");
    CIntArray members;
    GetEquipmentSetMembers(setId, members);
    for (int32_t i = 0; i < members.GetSize(); ++i)
    {
        // The set's list includes the item being described, which is skipped so that only the
        // other pieces are named.
        if (members[i] == equipmentType)
            continue;
        const int32_t carrier = IntOf(GetParamRecord(members[i]), CarriedEquipmentFields::ArtefactForm, -1);
        lines.AddFormatted("translateRPGEquipmentSetTooltipOther", commandpanel::TypeKeyText("translate", carrier));
    }
}

} // namespace artefactdescription

void BuildArtefactDescription(int32_t typeId, int32_t rpgMoney, const CWStr& separator, int32_t showWeight,
                              int32_t showUnique, int32_t showSet, int32_t alwaysSeparate, CWStr& out,
                              int32_t viewerLevel, int32_t viewerMagic, int32_t viewerStrength, CActive* viewer)
{
    using namespace artefactdescription;
    // Cleared before the early returns, so a type without description leaves no text from an
    // earlier call.
    out = CWStr();
    const CParRecord* type = typeId != -1 ? GetParamRecord(typeId) : nullptr;
    if (type == nullptr)
        return;
    const auto flags = static_cast<uint32_t>(IntOf(type, C14040211::FieldArtefactFlags, 0));
    if ((flags & FlagNoDescription) != 0)
        return;
    Lines lines(out, separator, alwaysSeparate);
    if (showUnique != 0 && (flags & FlagUnique) != 0)
        lines.AddKey("translateRPGUniqueArtefact");
    const bool usable = IsA(ClassOf(type), ClassIds::C34040211);
    // Stays -1 for an artefact that carries no item, which also turns off the next-magic check and
    // the set lines further down.
    const int32_t equipmentType = usable ? IntOf(type, C34040211::FieldCarriedEquipment, -1) : -1;
    if (usable)
    {
        if (equipmentType != -1)
        {
            // The item's text separates its own lines; its first line still goes after what is there already.
            CWStr item;
            BuildItemDescription(equipmentType, separator, item, alwaysSeparate, viewer);
            // With alwaysSeparate the item's text already gets its leading separator from
            // BuildItemDescription, so adding one here would double it.
            if (!out.IsEmpty() && alwaysSeparate == 0 && !item.IsEmpty())
                out += separator;
            out += item;
        }
    }
    else
        AddEffectLines(type, rpgMoney, lines);
    if (g_bRPGGame != 0)
        AddRequirementLines(type, equipmentType, showWeight, viewerLevel, viewerMagic, viewerStrength, viewer, lines);
    if (showSet != 0 && equipmentType != -1)
        AddSetLines(equipmentType, lines);
}

int32_t BuildUseText(int32_t typeId, CWStr& title, CWStr& text, int32_t& useIndex, int32_t& secondIndex,
                     int32_t upgrade)
{
    using namespace artefactdescription;
    const CParRecord* type = typeId != -1 ? GetParamRecord(typeId) : nullptr;
    // IntOf copes with a null record, so the index can be read before the check below.
    const int32_t index = IntOf(type, ArtefactTextFields::UseIndex, -1);
    if (type == nullptr || index < 0)
        return 0;
    const std::string key = (upgrade != 0 ? "translateUpgrade" : "translateUse") + std::to_string(index);
    TranslateHook(title, key.c_str());
    CWStr description;
    // Separating every line makes the description begin with a line break, which sets it apart
    // from the title. The -1 arguments show the type's own money value and leave out the viewer's
    // requirements. The temporary separator lives until the call returns, which is as long as
    // Lines needs it.
    BuildArtefactDescription(typeId, -1, CWStr(u"\n"), 1, 0, 0, 1, description, -1, -1, -1, nullptr);
    text = title + description;
    const auto flags = static_cast<uint32_t>(IntOf(type, C14040211::FieldArtefactFlags, 0));
    CWStr shortcut;
    // Healing is tested first, so an artefact that restores both hit points and magic shows the
    // healing key only.
    if ((flags & (C14040211::FlagHealFull | C14040211::FlagHeal)) != 0)
        AppendCommandShortcutText(HealingShortcutCommand, shortcut);
    else if ((flags & (C14040211::FlagRefillMagic | C14040211::FlagAddMagic)) != 0)
        AppendCommandShortcutText(MagicShortcutCommand, shortcut);
    if (!shortcut.IsEmpty())
        text += CWStr(u"\n") + shortcut;
    useIndex = index;
    secondIndex = IntOf(type, ArtefactTextFields::SecondIndex, 0);
    return 1;
}
