/*
 * Maintains the human player's selection as one object list per world and tells objects when they
 * enter or leave it. Additions go through AddToSelection, which decides whether an object may join
 * and whether the old list must go first; while m_bDeferSelection is set they are queued instead.
 * A list that runs empty is deleted and its slot set to null, so a slot has to be tested before
 * use. SelectObject and AddSelected end the current mode and report the change, while SelectOnly,
 * AddSelectedQuiet, Deselect and ClearSelection leave that to their caller.
 */
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/TypeRecordFields.h"
#include "players/CPlayer.h"

namespace
{

constexpr uint32_t SelectableFlags = CGeneric::FlagActive | CGeneric::FlagPlaced;

bool HasClass(const CGeneric* object, uint32_t bits)
{
    return (object->GetClassId() & bits) == bits;
}

bool IsBuilding(const CGeneric* object)
{
    return HasClass(object, 0x10111);
}

void TellSelected(CGeneric* object, int32_t selected, int32_t voice)
{
    // Objects that are not CActive have no selected state and are passed over silently.
    if (auto* active = dynamic_cast<CActive*>(object))
        active->SetSelected(selected, voice);
}

int32_t OwnerNumber(CGeneric* object)
{
    const CPlayer* owner = object->GetPlayer();
    return owner != nullptr ? owner->GetNumber() : -1;
}

// Removes every live entry of the list, telling each that it is no longer selected; deletes the list.
void EmptyList(CSelectionList*& slot)
{
    int32_t index = -1;
    while (NextSelected(slot, index) != 0)
    {
        CGeneric* object = (*slot)[index];
        // The extra reference keeps the object alive between its removal from the list and the
        // notification.
        object->AddRef();
        slot->RemoveAt(index);
        TellSelected(object, 0, 1);
        object->Release();
        // Removal moves the later entries down by one, so the index steps back or the next entry
        // would be skipped.
        --index;
    }
    delete slot;
    slot = nullptr;
}

} // namespace

bool CLocalPlayer::IsSelectableType(const CGeneric* object)
{
    const CParRecord* record = object->GetTypeRecord();
    // A type without a record counts as selectable; only the flag in an existing record rules it
    // out.
    return record == nullptr ||
           (static_cast<uint32_t>(record->GetInt(TargetTypeFields::TargetFlags)) & TargetTypeFields::FlagNotClickable) ==
               0;
}

// Returns 1 in each case, refusals included, so the result does not tell whether the object was
// added.
int32_t CLocalPlayer::AddToSelection(CGeneric* object, int32_t voice, int32_t w)
{
    if (object == nullptr || w < 0 || w >= Worlds || (object->GetFlags() & SelectableFlags) != SelectableFlags)
        return 1;
    // Only objects that can be selected at all: a saved list may name anything.
    if (dynamic_cast<CActive*>(object) == nullptr)
        return 1;
    const CPlayer* owner = object->GetPlayer();
    if (owner == nullptr || owner->GetWorldIndex() != m_nWorld || owner->GetNumber() != m_nSlot)
        return 1;
    if (!IsSelectableType(object))
        return 1;
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(w)];
    int32_t index = -1;
    // An object already in the list is refused, so it is neither stored nor notified twice.
    while (NextSelected(slot, index) != 0)
    {
        if ((*slot)[index] == object)
            return 1;
    }
    FirstSelected(slot);
    const bool building = IsBuilding(object);
    // A building is accepted only into an empty selection; it never replaces what is there.
    if (slot != nullptr && building)
        return 1;
    if (HasClass(object, 0x40111))
        return 1;
    if (slot != nullptr)
    {
        CGeneric* first = (*slot)[0];
        // A unit added to a selected building replaces it, as does an object whose owner differs
        // from that of the first entry. The refusals come earlier, so a rejected object does not
        // cost the player the old selection.
        if ((!building && IsBuilding(first)) || OwnerNumber(first) != owner->GetNumber())
            EmptyList(slot);
    }
    AppendObjectToList(slot, object);
    TellSelected(object, 1, voice);
    m_bSelectionAdded = 1;
    return 1;
}

void CLocalPlayer::AddSelectedQuiet(CGeneric* object, int32_t voice)
{
    if (m_bDeferSelection != 0)
    {
        if (object != nullptr)
        {
            // The queue holds its own reference, so a waiting object stays valid until the queue
            // is worked off.
            object->AddRef();
            m_aPendingSelection.Add(object);
        }
        return;
    }
    AddToSelection(object, voice, m_nWorld);
}

void CLocalPlayer::SelectObject(CGeneric* object)
{
    EndMode(0);
    EmptyList(m_apSelection[static_cast<size_t>(m_nWorld)]);
    if (object != nullptr)
        AddSelectedQuiet(object, 0);
    OnSelectionChanged(1, 0, 0);
}

void CLocalPlayer::Deselect(CGeneric* object)
{
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    int32_t index = -1;
    while (NextSelected(slot, index) != 0)
    {
        CGeneric* entry = (*slot)[index];
        // A null object matches each entry, so Deselect(nullptr) clears the current world's list.
        if (object != nullptr && entry != object)
            continue;
        entry->AddRef();
        slot->RemoveAt(index);
        TellSelected(entry, 0, 1);
        entry->Release();
        --index;
    }
    if (slot != nullptr && slot->GetSize() == 0)
    {
        delete slot;
        slot = nullptr;
    }
}

void CLocalPlayer::ClearSelection(int32_t worldIndex)
{
    if (worldIndex >= 0 && worldIndex < Worlds)
        EmptyList(m_apSelection[static_cast<size_t>(worldIndex)]);
}

// The vector holds plain pointers without references, so it should be used at once and not stored.
// A world index out of range gives an empty result.
std::vector<CGeneric*> CLocalPlayer::GetSelection(int32_t worldIndex)
{
    std::vector<CGeneric*> live;
    if (worldIndex < 0 || worldIndex >= Worlds)
        return live;
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(worldIndex)];
    int32_t index = -1;
    while (NextSelected(slot, index) != 0)
        live.push_back((*slot)[index]);
    FirstSelected(slot);
    return live;
}

CGeneric* CLocalPlayer::GetFirstSelected()
{
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    FirstSelected(slot);
    if (slot == nullptr)
        return nullptr;
    CGeneric* first = (*slot)[0];
    // The search goes on after entry 0. Finding another entry gives null, so callers get an object
    // only when exactly one is selected.
    int32_t index = 0;
    if (NextSelected(slot, index) != 0)
        return nullptr;
    return first;
}

void CLocalPlayer::SelectOnly(CGeneric* object, int32_t voice)
{
    EmptyList(m_apSelection[static_cast<size_t>(m_nWorld)]);
    if (object != nullptr)
        AddSelectedQuiet(object, voice);
}

void CLocalPlayer::AddSelected(CGeneric* object)
{
    EndMode(0);
    AddSelectedQuiet(object, 0);
    OnSelectionChanged(1, 0, 0);
}

void CLocalPlayer::DropInactiveWorldSelections(uint32_t mask)
{
    if (CGame::GetState() != GameStateCampaign)
        return;
    for (int32_t world = 0; world < Worlds; ++world)
    {
        CSelectionList*& slot = m_apSelection[static_cast<size_t>(world)];
        // Bit n of the mask spares world n: mask 1 keeps the list of world 0 and empties the
        // others. Worlds without a list are not marked as changed.
        if ((mask & (1u << world)) != 0 || slot == nullptr)
            continue;
        EmptyList(slot);
        MarkSelectionChanged(world);
    }
}
