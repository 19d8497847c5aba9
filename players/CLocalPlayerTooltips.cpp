// The delayed tooltips of the map: a unit's or building's description and an item's tooltip open after the mouse
// has rested on them for a number of cursor queries; the magic cursor and the range overlays of magic commands; the
// description texts of object types. All of it reads the game and changes none of it.
#include "app/state/GameFlowValues.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/Translation.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/CGhostObject.h"
#include "objects/CPassive.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/ItemDescription.h"
#include "objects/passive/ArtefactDescription.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/ControllerRecords.h"
#include "players/ObjectDescriptions.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace tooltiprules
{

// Bit 15 of the type word read in IsTooltipItem. An item whose type has it set gets no tooltip,
// except for the one class that is accepted before the word is tested.
constexpr uint32_t NoTooltipFlag = 0x8000;
// The magic kind whose cursor value gives the pending magic's cursor, and the record field of that value.
constexpr int32_t CursorMagicKind = 24;
constexpr int32_t MagicCursorField = 99;
// Returned when no selected unit carries the pending magic, or when its record is of another kind
// or holds a zero cursor value.
constexpr uint32_t DefaultMagicCursor = 14;
// The inner range of a magic's record (its outer range is the magic's range).
constexpr int32_t MagicInnerRangeField = CMagic::FieldRadius;
// Both shape numbers are packed into one byte of the overlay word by AddRangeOverlay, so they must
// stay between 1 and 255; zero there means that no overlay is needed.
constexpr uint32_t OutOfRangeShape = 37;
constexpr uint32_t TooCloseShape = 36;

// Accepts null and answers false for it, so callers can test an object they have not checked yet.
bool Is(const CGeneric* object, uint32_t classId)
{
    return object != nullptr && IsA(object->GetClassId(), classId);
}

// The category is the upper half of the type number without its sign bit: 0x00030005 gives
// category 3, whose record 0 is returned. A negative type or a category past the end of the
// database gives null.
const CParRecord* FirstOfCategory(int32_t type)
{
    const CParamDatabase& database = CParamDatabase::Instance();
    const int32_t category = (type >> 16) & 0x7FFF;
    return type >= 0 && category < database.GetCategories().GetSize() ? database.GetCategories()[category].GetRecord(0)
                                                                         : nullptr;
}

// Looks only for the opening characters, so a paragraph tag with attributes and the paragraph end
// itself both count as markup.
bool HasParagraph(const CWStr& text)
{
    return std::u16string(text.c_str()).find(u"<p") != std::u16string::npos;
}

// Lines added to a marked-up text need a markup break, while plain text needs a newline. Choose
// the separator after the text has been translated, because an empty text always yields the
// newline.
CWStr SeparatorFor(const CWStr& text)
{
    return CWStr(HasParagraph(text) ? u"<br>" : u"\n");
}

// The first key of the prefixes with the type's name or its category's first name that has a text.
bool TranslateFirst(int32_t type, std::initializer_list<const char*> prefixes, CWStr& text)
{
    // A type without a record has no name to build keys from. On this and every other false
    // return, text keeps what it held, so callers clear it first.
    const CParRecord* record = GetParamRecord(type);
    if (record == nullptr)
        return false;
    const char* name = record->GetName() != nullptr ? record->GetName() : "";
    const CParRecord* first = FirstOfCategory(type);
    // Without a named first record the type's own name stands in, which only repeats the same
    // lookup.
    const char* firstName = first != nullptr && first->GetName() != nullptr ? first->GetName() : name;
    // Prefixes are the outer loop, so a description of the category's first type wins over a plain
    // name of the type itself. For prefixes P and Q the order is P+name, P+firstName, Q+name,
    // Q+firstName.
    for (const char* prefix : prefixes)
    {
        for (const char* part : {name, firstName})
        {
            const CStr key = StrFormat("%s%s", prefix, part);
            if (HasTranslation(key.c_str()) != 0)
            {
                TranslateHook(text, key.c_str());
                return true;
            }
        }
    }
    return false;
}

// Only the low four bits of the field are the kind, so a stored 0x23 gives 3. Zero is also the
// answer for null, for an object that is not passive and for one without a record.
int32_t PassiveKindOf(const CGeneric* object)
{
    const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
    return Is(object, ClassIds::Passive) && record != nullptr ? record->GetInt(CPassive::FieldPassiveKind) & 0xF : 0;
}

void MousePosition(int32_t& x, int32_t& y)
{
    InterfaceService().GetMousePosition(x, y);
    // Hover positions are kept in steps of eight, so small jitters mostly vanish: 805 and 806 both
    // become 100. The tolerance given to StepHover is measured in these coarse steps too.
    x /= 8;
    y /= 8;
}

// Wait means nothing is shown yet, Keep leaves the open tooltip alone, End asks the caller to hide
// it and Open asks the caller to store the candidate and show it. StepHover itself opens and
// closes nothing.
enum class Hover
{
    Wait,
    Keep,
    End,
    Open,
};

// One cursor query of a delayed tooltip for the candidate: the hover start and counter move on.
Hover StepHover(const CGeneric* candidate, const CGeneric* described, int32_t& hoverX, int32_t& hoverY,
                int32_t& timer, int32_t delay, int32_t tolerance)
{
    int32_t x = 0;
    int32_t y = 0;
    MousePosition(x, y);
    // The distance is taken from the stored hover start and not from the previous query, so a slow
    // drift adds up and finally leaves the tolerance.
    const bool within = std::abs(x - hoverX) <= tolerance && std::abs(y - hoverY) <= tolerance;
    if (described != nullptr)
    {
        if (candidate == described)
            return within ? Hover::Keep : Hover::End;
        // A different object came under the mouse while a tooltip is held. Ending it lets the
        // caller's hide method clear the object and the timer, so the new candidate starts
        // counting from zero on the next query.
        return timer > 0 ? Hover::End : Hover::Wait;
    }
    // With a delay of 3 and a resting mouse, the first query stores the start and sets 1, the
    // second makes it 2 and the third makes it 3 and opens. Moving too far sets 0, and the query
    // after that takes a new start. The candidate is not compared here, so the count carries over
    // when one candidate replaces another.
    if (timer < delay)
    {
        if (timer == 0)
        {
            hoverX = x;
            hoverY = y;
            timer = 1;
        }
        else if (within)
            ++timer;
        else
            timer = 0;
    }
    if (timer < delay)
        return Hover::Wait;
    // The start moves to where the mouse is at opening, so the later Keep test measures from this
    // point and not from where the rest began.
    hoverX = x;
    hoverY = y;
    return Hover::Open;
}

} // namespace tooltiprules

using namespace tooltiprules;

// Moves the first paragraph end behind everything appended after it: "A<p/>B" becomes "AB<p/>".
// Text without the tag, or with its first tag already at the end, stays unchanged.
void MoveParagraphEndToEnd(CWStr& text)
{
    // The markup's paragraph end; one that starts within the last four characters is the end already.
    const std::u16string tag = u"<p/>";
    std::u16string chars(text.c_str());
    const size_t at = chars.find(tag);
    if (at == std::u16string::npos || at + tag.size() >= chars.size())
        return;
    chars.erase(at, tag.size());
    chars += tag;
    text = CWStr(chars.c_str());
}

// Clears text before searching, so a false result leaves it empty. With descriptionsOnly the plain
// name keys are not tried; otherwise they are the fallback after both description keys.
bool FindTypeDescriptionKey(int32_t type, bool descriptionsOnly, CWStr& text)
{
    text = CWStr();
    if (descriptionsOnly)
        return TranslateFirst(type, {"translateDescription"}, text);
    return TranslateFirst(type, {"translateDescription", "translate"}, text);
}

namespace tooltiprules
{

// The parameter lines of an item type: an artefact (a thing lying on the map or carried) lists its effects, its
// requirements and its set; an equipment type its weapon or armour values. With all flags on, every line is preceded
// by the separator and the artefact shows its weight, its unique line and its set. The three viewer values are the
// selected role-playing unit's level, magic and strength (-1: that requirement is left out).
void BuildItemParameterLines(int32_t type, const CWStr& separator, CWStr& lines, int32_t value, int32_t flags,
                             int32_t viewerLevel, int32_t viewerMagic, int32_t viewerStrength, CGeneric* unit)
{
    lines = CWStr();
    const CParRecord* record = GetParamRecord(type);
    if (record == nullptr)
        return;
    // The cast turns null, or a unit that is no CActive, into a null viewer, which is passed on as
    // it is.
    auto* viewer = dynamic_cast<CActive*>(unit);
    // The class comes from field 0 of the type's record, since there may be no object at hand. A
    // record without that field counts as class 0. The single flags value feeds all four switches
    // of the artefact form; the equipment form ignores value and the three viewer numbers.
    if (IsA(static_cast<uint32_t>(record->GetIntOr(0, 0)), ClassIds::C14040211))
        BuildArtefactDescription(type, value, separator, flags, flags, flags, flags, lines, viewerLevel, viewerMagic,
                                 viewerStrength, viewer);
    else
        BuildItemDescription(type, separator, lines, flags, viewer);
}

} // namespace tooltiprules

// The parameters b, c and d are passed on as the viewer's level, magic and strength. An unknown
// type leaves text empty.
void BuildObjectDescription(int32_t type, int32_t value, CWStr& text, int32_t b, int32_t c, int32_t d,
                            CGeneric* unit)
{
    text = CWStr();
    if (GetParamRecord(type) == nullptr)
        return;
    if (!TranslateFirst(type, {"translateDescription"}, text))
        TranslateFirst(type, {"translate"}, text);
    CWStr lines;
    // The separator depends on the translated text, so this call has to follow the translation.
    // With flags at 1 every line begins with the separator, which is why the lines can be appended
    // directly below.
    BuildItemParameterLines(type, SeparatorFor(text), lines, value, 1, b, c, d, unit);
    text += lines;
}

// Keeps the name and the parameters apart and uses only the name keys, never the descriptions.
// Flags of 0 give the short form, joined by the translated comma, and the -1 values leave out the
// viewer's requirements.
void BuildObjectNameAndBuyParams(int32_t type, CWStr& name, CWStr& parameters, CGeneric* unit)
{
    name = CWStr();
    parameters = CWStr();
    TranslateFirst(type, {"translate"}, name);
    CWStr comma;
    TranslateHook(comma, "translateRPGBuyParamsComma");
    BuildItemParameterLines(type, comma, parameters, -1, 0, -1, -1, -1, unit);
}

// Describes a type with no object behind it: there is no viewer, and -1 stands for both the item
// value and the requirements.
void BuildTypeDescription(int32_t type, CWStr& text)
{
    FindTypeDescriptionKey(type, false, text);
    CWStr lines;
    BuildItemParameterLines(type, SeparatorFor(text), lines, -1, 1, -1, -1, -1, nullptr);
    text += lines;
}

bool CLocalPlayer::IsTooltipItem(CGeneric* object)
{
    if (object == nullptr)
        return false;
    const CParRecord* type = object->GetTypeRecord();
    // A ghost counts as the item it stands for.
    const uint32_t id = Is(object, ClassIds::GhostObject) && type != nullptr ? static_cast<uint32_t>(type->GetInt(0))
                                                                             : object->GetClassId();
    if (!IsA(id, ClassIds::C14040211))
        return false;
    // This class is accepted before the type word is looked at, so the flag that suppresses
    // tooltips has no effect on it.
    if (IsA(id, ClassIds::C34040211))
        return true;
    const auto flags = type != nullptr ? static_cast<uint32_t>(type->GetInt(CGeneric::FieldTypeWord)) : 0u;
    return (flags & NoTooltipFlag) == 0;
}

// Object, window and timer are reset together. StepHover relies on this: a null object means
// nothing is described, and a zero timer makes the next query record a new start. Calling it with
// nothing open is harmless, as window 0 means none.
void CLocalPlayer::HideDescriptionTooltip()
{
    ReleaseRef(m_pDescriptionObject);
    if (m_nDescriptionWindow != 0)
        InterfaceService().CloseTooltipWindow(m_nDescriptionWindow);
    m_nDescriptionWindow = 0;
    m_nDescriptionTimer = 0;
}

void CLocalPlayer::HideCursorObjectTooltip()
{
    ReleaseRef(m_pCursorObject);
    if (m_nCursorWindow != 0)
        InterfaceService().CloseTooltipWindow(m_nCursorWindow);
    m_nCursorWindow = 0;
    m_nCursorTimer = 0;
}

void CLocalPlayer::UpdateDescriptionTooltip(CGeneric* object)
{
    const int32_t passiveKind = PassiveKindOf(object);
    // Passive objects of kinds 1 to 4 leave the item tooltip standing. Any other object, and null,
    // closes it at once and restarts its count.
    if (passiveKind < 1 || passiveKind > 4)
        HideCursorObjectTooltip();
    bool qualifies = false;
    const CGamePlayer* side = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    if (object != nullptr && side != nullptr && object->IsPlaced() &&
        (Is(object, ClassIds::Moveable) || Is(object, ClassIds::Building)))
    {
        CPlayer* owner = object->GetPlayer();
        // The alliance is a bit mask tested against the owner's bits, so one shared bit is enough.
        // An object without an owner is never an ally.
        const bool ally = owner != nullptr && (side->m_alliance & owner->GetIff()) != 0;
        auto* building = dynamic_cast<CBuilding*>(object);
        const bool tower = building != nullptr && building->HasTowerUnit() != 0 && building->GetTowerUnit() != nullptr;
        qualifies = ally || Is(object, ClassIds::RPGUnit);
        // In a role-playing game other owned objects qualify as well: moveable ones, and buildings
        // that hold no tower unit.
        if (!qualifies && g_bRPGGame.load() != 0 && owner != nullptr)
            qualifies = Is(object, ClassIds::Moveable) || (building != nullptr && !tower);
        if (qualifies && !ally)
        {
            // Another side's object shows only a description that exists.
            const int32_t type = tower ? building->GetTowerUnit()->GetTypeId() : object->GetTypeId();
            CWStr text;
            if (!FindTypeDescriptionKey(type, false, text))
            {
                HideDescriptionTooltip();
                return;
            }
        }
    }
    if (!qualifies)
    {
        HideDescriptionTooltip();
        return;
    }
    // A negative tolerance means it has not been worked out yet. It is computed once from the
    // screen scale and then shared with the item tooltip, so a later change of scale has no effect
    // unless the field is made negative again.
    if (m_nTooltipTolerance < 0)
        m_nTooltipTolerance = static_cast<int32_t>(TooltipToleranceUnits * InterfaceService().GetScreenScale());
    switch (StepHover(object, m_pDescriptionObject, m_nDescriptionHoverX, m_nDescriptionHoverY, m_nDescriptionTimer,
                      GetTooltipDelay(), m_nTooltipTolerance))
    {
        case Hover::End:
            HideDescriptionTooltip();
            break;
        case Hover::Open:
            // The object must be stored before the show method runs, because that method reads it
            // from the field.
            AssignRef(m_pDescriptionObject, object);
            ShowDescriptionTooltip();
            break;
        default:
            break;
    }
}

void CLocalPlayer::ShowDescriptionTooltip()
{
    // The two tooltips exclude each other: each show method first hides the other, which also
    // restarts the other's count.
    HideCursorObjectTooltip();
    if (m_nDescriptionWindow != 0)
        InterfaceService().CloseTooltipWindow(m_nDescriptionWindow);
    m_nDescriptionWindow = 0;
    // With the option off no window opens, yet the object stays stored. StepHover then answers
    // Keep while the mouse rests, so opening is not tried again on every query.
    if (m_pDescriptionObject != nullptr &&
        InterfaceService().GetUserOption(CInterfaceService::OptionInterfaceTooltips) != 0)
        m_nDescriptionWindow = InterfaceService().OpenDescriptionWindow(m_pDescriptionObject);
}

void CLocalPlayer::UpdateCursorObjectTooltip(int32_t x, int32_t y, int32_t level)
{
    // The object under the cursor is preferred; the map cell is searched only when that object is
    // missing or is no tooltip item.
    CGeneric* item = InterfaceService().GetCursorObject();
    if (!IsTooltipItem(item))
    {
        const CGamePlayer* side = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
        item = side != nullptr ? FindArtefactAt(x, y, level, side->m_number) : nullptr;
    }
    if (item == nullptr)
    {
        HideCursorObjectTooltip();
        return;
    }
    if (m_nTooltipTolerance < 0)
        m_nTooltipTolerance = static_cast<int32_t>(TooltipToleranceUnits * InterfaceService().GetScreenScale());
    switch (StepHover(item, m_pCursorObject, m_nCursorHoverX, m_nCursorHoverY, m_nCursorTimer, GetTooltipDelay(),
                      m_nTooltipTolerance))
    {
        case Hover::End:
            HideCursorObjectTooltip();
            break;
        case Hover::Open:
            AssignRef(m_pCursorObject, item);
            ShowCursorObjectTooltip();
            break;
        default:
            break;
    }
}

void CLocalPlayer::ShowCursorObjectTooltip()
{
    HideDescriptionTooltip();
    if (m_nCursorWindow != 0)
        InterfaceService().CloseTooltipWindow(m_nCursorWindow);
    m_nCursorWindow = 0;
    if (m_pCursorObject == nullptr || InterfaceService().GetUserOption(CInterfaceService::OptionInterfaceTooltips) == 0)
        return;
    // The value belongs to the single item, not to its type, so it is taken from the artefact or
    // from the ghost standing for one. It stays -1 when the object is neither.
    int32_t value = -1;
    if (auto* artefact = dynamic_cast<C14040211*>(m_pCursorObject))
        value = artefact->GetValue();
    else if (auto* ghost = dynamic_cast<CGhostObject*>(m_pCursorObject))
        value = ghost->GetArtefactValue();
    // The viewer's comparison values: a single selected role-playing unit compares the item with its own.
    const bool rpg = g_bRPGGame.load() != 0;
    int32_t compare = rpg ? 0 : -1;
    CGeneric* viewer = nullptr;
    if (rpg)
    {
        const std::vector<CGeneric*> selected = GetSelection(m_nWorld);
        // Comparison needs exactly one selected role-playing unit. With none or several the viewer
        // stays null.
        if (selected.size() == 1 && Is(selected[0], ClassIds::RPGUnit))
            viewer = selected[0];
    }
    CWStr text;
    BuildObjectDescription(m_pCursorObject->GetTypeId(), value, text, compare, compare, compare, viewer);
    // The parameter lines were added behind the description's paragraph end, so it is moved to the
    // back to enclose them too.
    MoveParagraphEndToEnd(text);
    m_nCursorWindow = InterfaceService().OpenTooltipWindow(text);
}

// The mode is stored first, then a description being shown is closed and opened afresh. Its object
// and hover count are kept.
void CLocalPlayer::SetHelpMode(int32_t mode)
{
    m_nHelpMode = mode;
    if (m_pDescriptionObject != nullptr)
        ShowDescriptionTooltip();
}

// Searches the equipment of every selected object for a magic whose type is the pending parameter.
// The first one of the cursor kind with a nonzero cursor value decides; the rest are passed over.
uint32_t CLocalPlayer::GetMagicCursor()
{
    for (CGeneric* object : GetSelection(m_nWorld))
    {
        const int32_t count = object->GetEquipmentCount();
        for (int32_t i = 0; i < count; ++i)
        {
            CGeneric* item = object->GetEquipment(i);
            const CParRecord* record = item != nullptr ? item->GetTypeRecord() : nullptr;
            if (!Is(item, ClassIds::Magic) || record == nullptr || item->GetTypeId() != m_nPendingParam)
                continue;
            const int32_t cursor = record->GetInt(MagicCursorField);
            if (record->GetInt(CMagic::FieldMagicKind) == CursorMagicKind && cursor != 0)
                return static_cast<uint32_t>(cursor);
        }
    }
    return DefaultMagicCursor;
}

bool CLocalPlayer::FindMagicCaster(int32_t kind, CActive*& unit, CGeneric*& magic)
{
    unit = nullptr;
    magic = nullptr;
    // A set target object decides alone: if it lacks the magic the search fails, with no fallback
    // to the selection.
    if (m_pTargetObject != nullptr)
    {
        auto* target = dynamic_cast<CActive*>(m_pTargetObject);
        const int32_t index = target != nullptr ? target->FindMagic(kind) : -1;
        if (index < 0)
            return false;
        unit = target;
        magic = target->GetEquipment(index);
        return magic != nullptr;
    }
    for (CGeneric* object : GetSelection(m_nWorld))
    {
        CGeneric* candidate = object;
        // A selected building is represented by its tower unit; an empty one gives null and is
        // skipped below.
        if (auto* building = dynamic_cast<CBuilding*>(object))
            candidate = building->HasTowerUnit() != 0 ? building->GetTowerUnit() : nullptr;
        auto* active = dynamic_cast<CActive*>(candidate);
        if (active == nullptr || !Is(candidate, ClassIds::Moveable) || active->HasMagicKind(kind) == 0)
            continue;
        const int32_t index = active->FindUsableMagic(kind);
        if (index < 0)
            continue;
        unit = active;
        magic = active->GetEquipment(index);
        // The first unit with a usable magic ends the search, even if its equipment entry is null.
        // Callers must go by the return value, since unit can be set while the result is false.
        return magic != nullptr;
    }
    return false;
}

void CLocalPlayer::AddRangeOverlay(int32_t code, int32_t x, int32_t y, int32_t level, uint32_t& word, int32_t& shift)
{
    // Kind 8 serves every command code that is not listed in the switch.
    int32_t kind = 8;
    switch (code)
    {
        case 26:
            kind = 4;
            break;
        case 29:
            kind = 7;
            break;
        case 31:
            kind = 9;
            break;
        case 41:
            kind = 25;
            break;
        default:
            break;
    }
    CActive* caster = nullptr;
    CGeneric* magic = nullptr;
    if (!FindMagicCaster(kind, caster, magic))
        return;
    const CParRecord* record = magic->GetTypeRecord();
    const int32_t outer = record != nullptr ? record->GetInt(CMagic::FieldRange) : 0;
    const int32_t inner = record != nullptr ? record->GetInt(MagicInnerRangeField) : 0;
    const CShort3& at = caster->GetPosition();
    const int32_t dx = std::abs(at.GetCellX() - x);
    const int32_t dy = std::abs(at.GetCellY() - y);
    // Approximates the straight distance without a root: the longer side plus half the shorter,
    // rounded down. Offsets of 6 and 3 give 7, so an outer range of 6 is exceeded and an inner
    // range of 8 is not yet reached.
    const int32_t distance = std::max(dx, dy) + std::min(dx, dy) / 2;
    uint32_t shape = 0;
    // Another level counts as out of range whatever the distance. Both limits themselves are still
    // allowed, as the comparisons are strict.
    if (at.GetLevel() != level || distance > outer)
        shape = OutOfRangeShape;
    else if (distance < inner)
        shape = TooCloseShape;
    // Bits 24 to 31 hold the click effect.
    if (shape == 0 || shift > 16)
        return;
    // Each overlay takes the next free byte: shape 37 at shift 8 adds 0x2500 and moves shift to
    // 16. Shifts 0, 8 and 16 are usable; 24 is turned away above. The target byte must still be
    // zero, because the shape is merged with OR.
    word |= shape << shift;
    shift += 8;
}
