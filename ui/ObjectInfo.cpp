/*
 * Collects an object's numbers for the local player and turns them into tooltip text. Build and
 * Refresh both call Gather for a snapshot and BuildTooltipText for the text; the member values
 * keeps the last snapshot, which Refresh compares to decide whether new text is needed. So Build
 * comes first for a new object, and Refresh follows while that object stays shown.
 */
#include "ui/ObjectInfo.h"

#include "app/state/CGame.h"
#include "core/Format.h"
#include "core/Translation.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/ObjectDisplayName.h"

namespace
{

constexpr uint32_t RpgUnitClassBits = 0x4300111;

bool HasAllBits(uint32_t classId, uint32_t bits)
{
    return (classId & bits) == bits;
}

// The language table's format filled with the arguments (the formatter checks them against the format).
template <class... Args>
CWStr FormatOf(const char* key, const Args&... args)
{
    CWStr format;
    TranslateToStr(format, key);
    return WStrFormat(format.c_str(), args...);
}

// A line of a translated format; a missing format gives no line.
void AppendLine(CWStr& text, const char* key, int32_t first, int32_t second)
{
    if (HasTranslation(key) == 0)
        return;
    text += u"\n";
    text += FormatOf(key, first, second);
}

} // namespace

CObjectInfo::~CObjectInfo() = default;

CObjectInfo::SValues CObjectInfo::Gather(CGeneric* object, int32_t& details) const
{
    details = 0;
    SValues out;
    const CLocalPlayer* controller = CGame::GetLocalController();
    const CPlayer* player = controller != nullptr ? controller->GetPlayer() : nullptr;
    // Without an object, a local player or permission to show values, the snapshot keeps its
    // defaults with valid 0.
    if (object == nullptr || player == nullptr || (controller->GetHelpMode() == 0 && alwaysShowValues == 0) ||
        descriptionOnly != 0)
        return out;
    out.valid = 1;
    out.hp = object->GetHitPoints();
    out.maxHp = object->GetMaxHitPoints();
    // Objects that are not CActive keep magic 0 of 0, and so get no magic line.
    if (const auto* active = dynamic_cast<const CActive*>(object))
    {
        out.magic = active->GetMagicPoints();
        out.maxMagic = active->GetMaxMagicPoints();
    }
    CPlayer* owner = object->GetPlayer();
    // Allied when the owner's bit is in the player's mask: owner 4 with mask 6 matches, with mask
    // 3 it does not.
    const bool allied = owner != nullptr && (owner->GetIff() & player->GetAllianceMask()) != 0;
    details = allied || HasAllBits(object->GetClassId(), RpgUnitClassBits) ? 1 : 0;
    return out;
}

CWStr CObjectInfo::BuildTooltipText(CGeneric* object, const SValues& shown, int32_t details) const
{
    (void)details;
    CWStr name;
    GetObjectDisplayName(object, name);
    CWStr text;
    if (HasTranslation("translateCursorObjectTooltipNameFormat") != 0)
        text = FormatOf("translateCursorObjectTooltipNameFormat", name.c_str());
    else
        text = name;
    // alwaysShowValues lets the lines through even from an invalid snapshot; descriptionOnly wins
    // over it.
    if ((shown.valid == 0 && alwaysShowValues == 0) || descriptionOnly != 0)
        return text;
    AppendLine(text, "translateUnitsHPFormat", shown.hp, shown.maxHp);
    if (shown.maxMagic > 0)
        AppendLine(text, "translateUnitsMagicFormat", shown.magic, shown.maxMagic);
    if (shown.maxMilk > 0)
        AppendLine(text, "translateUnitMilkFormat", shown.milk, shown.maxMilk);
    return text;
}

void CObjectInfo::Build(CGeneric* object, CWStr& text)
{
    int32_t details = 0;
    values = Gather(object, details);
    text = BuildTooltipText(object, values, details);
}

int32_t CObjectInfo::Refresh(CGeneric* object, CWStr& text)
{
    int32_t details = 0;
    const SValues now = Gather(object, details);
    // Only the numbers are compared, so another object with equal values would also answer 0.
    if (now == values)
        return 0;
    values = now;
    text = BuildTooltipText(object, values, details);
    return 1;
}
