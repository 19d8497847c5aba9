// The periodic re-validation of the human player's selections and unit groups, and the re-check asked for when an
// owner of selected objects changed: objects the player no longer owns leave, and a selection follows an object
// that turned into another (a unit that entered a tower, a unit that boarded a moving one, a construction site that
// became its building, a sold building that became the site taking it down).
#include "players/CLocalPlayer.h"

#include "core/CRefPtr.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CMapObject.h"
#include "objects/CellLookups.h"
#include "players/CPlayer.h"

namespace
{

// A selected object must have both flags to stay. Groups ask only for the active one, so a unit
// that is not placed can remain in its group.
constexpr uint32_t StayFlags = CGeneric::FlagActive | CGeneric::FlagPlaced;
constexpr uint32_t FlagBoarded = 0x4000;

// Every requested bit must be present; sharing some of them is not enough. The object must not be
// null.
bool HasClass(const CGeneric* object, uint32_t bits)
{
    return (object->GetClassId() & bits) == bits;
}

// Objects that are no CActive can be selected too, but they have no selection state to tell and
// are passed over.
void TellSelected(CGeneric* object, int32_t selected, int32_t voice)
{
    if (auto* active = dynamic_cast<CActive*>(object))
        active->SetSelected(selected, voice);
}

// The building in the unit's cell that holds the unit as its tower unit, or null.
CBuilding* TowerOf(CGeneric* unit)
{
    const CShort3& position = unit->GetPosition();
    CRefPtr<CMapObject> found;
    GetObjectInCell(position.GetCellX(), position.GetCellY(), position.GetLevel(), found, nullptr);
    auto* building = dynamic_cast<CBuilding*>(found.Get());
    return building != nullptr && building->GetTowerUnit() == unit ? building : nullptr;
}

// The building that took a building's place in its cell: the finished building of a construction site, or the
// construction site that takes a sold building down.
CBuilding* BuildingInPlaceOf(CBuilding* building)
{
    const CShort3& position = building->GetPosition();
    CRefPtr<CMapObject> found;
    GetObjectInCell(position.GetCellX(), position.GetCellY(), position.GetLevel(), found, building);
    auto* other = dynamic_cast<CBuilding*>(found.Get());
    // For a construction site any building found is accepted as its successor. For other buildings
    // only a site linked back to this very building counts, so an unrelated building on the cell
    // is refused.
    if (other == nullptr || building->GetKind() == CBuilding::KindSite)
        return other;
    return other->GetKind() == CBuilding::KindSite && other->GetLinkedBuilding() == building ? other : nullptr;
}

} // namespace

void CLocalPlayer::SelectOnlyFollow(CGeneric* object)
{
    if (object == nullptr || m_pPlayer == nullptr || (object->GetFlags() & CGeneric::FlagActive) == 0 ||
        object->GetPlayer() != m_pPlayer)
        return;
    // The tower is tried before the placed test below, so a unit that is not placed can still lead
    // to the tower holding it.
    if (HasClass(object, 0x300111))
    {
        CBuilding* tower = TowerOf(object);
        if (tower != nullptr && tower->GetPlayer() == m_pPlayer)
        {
            EndMode(0);
            SelectOnly(tower, 0);
            OnSelectionChanged(1, 0, 0);
            return;
        }
    }
    if ((object->GetFlags() & CGeneric::FlagPlaced) == 0)
        return;
    // The running mode is ended before the selection changes, and the change is announced last,
    // when the new selection is complete. The tower branch keeps the same order.
    EndMode(0);
    SelectOnly(object, 0);
    OnSelectionChanged(1, 0, 0);
}

// Ownership is decided by the player number against the slot, not by comparing player pointers.
// Null and ownerless objects are not own.
bool CLocalPlayer::IsOwn(CGeneric* object) const
{
    const CPlayer* owner = object != nullptr ? object->GetPlayer() : nullptr;
    return owner != nullptr && owner->GetNumber() == m_nSlot;
}

bool CLocalPlayer::IsVisibleToPlayer(CGeneric* object) const
{
    auto* mapObject = dynamic_cast<CMapObject*>(object);
    // Each slot has one bit in a 16-bit mask: slot 3 asks with 0x0008. Only the low four bits of
    // the slot count.
    return mapObject != nullptr && mapObject->IsSeenBy(static_cast<uint16_t>(1u << (m_nSlot & 15))) != 0;
}

void CLocalPlayer::ValidateSelections()
{
    bool changed = false;
    if (m_pTargetObject != nullptr && ((m_pTargetObject->GetFlags() & StayFlags) != StayFlags ||
                                       m_pTargetObject->GetPlayer() != m_pPlayer))
    {
        ReleaseRef(m_pTargetObject);
        changed = true;
    }
    for (int32_t w = 0; w < Worlds; ++w)
    {
        // A reference to the member itself, so deleting the list and setting null below also
        // clears the stored selection.
        CSelectionList*& slot = m_apSelection[static_cast<size_t>(w)];
        CGeneric* replacement = nullptr;
        bool joins = false;
        int32_t index = -1;
        while (NextSelected(slot, index) != 0)
        {
            CGeneric* object = (*slot)[index];
            const CPlayer* owner = object->GetPlayer();
            // The owner is dereferenced only after IsOwn has succeeded, which proves it is not
            // null; the order of the tests matters.
            if ((object->GetFlags() & StayFlags) == StayFlags && IsVisibleToPlayer(object) && IsOwn(object) &&
                owner->GetWorldIndex() == w)
                continue;
            // The extra reference keeps the object alive after the list drops it, as it is still
            // questioned below. The Release at the end of the loop body pairs with it.
            object->AddRef();
            slot->RemoveAt(index);
            // Removal moves the next entry to this index. After taking out entry 2 the old entry 3
            // sits at 2, and stepping back to 1 makes the loop visit it.
            --index;
            TellSelected(object, 0, 1);
            if (w == m_nWorld)
                changed = true;
            auto* building = dynamic_cast<CBuilding*>(object);
            if (building != nullptr && IsVisibleToPlayer(object))
            {
                CBuilding* next = BuildingInPlaceOf(building);
                if (next != nullptr && IsOwn(next))
                {
                    replacement = next;
                    joins = false;
                }
            }
            else if (IsVisibleToPlayer(object) && HasClass(object, 0x300111))
            {
                const uint32_t flags = object->GetFlags();
                const CShort3& position = object->GetPosition();
                // An inactive unit marked as boarded is followed to the own moving unit in its
                // cell. That carrier joins the remaining selection instead of replacing it.
                if ((flags & CGeneric::FlagActive) == 0 && (flags & FlagBoarded) != 0)
                {
                    CRefPtr<CMapObject> carrier;
                    GetMovingUnitInCell(position.GetCellX(), position.GetCellY(), position.GetLevel(), carrier);
                    if (carrier.Get() != nullptr && IsOwn(carrier.Get()))
                    {
                        replacement = carrier.Get();
                        joins = true;
                    }
                }
                else if ((flags & CGeneric::FlagActive) != 0 && owner != nullptr && owner->GetWorldIndex() == w &&
                         (slot == nullptr || slot->GetSize() == 0))
                {
                    CBuilding* tower = TowerOf(object);
                    if (tower != nullptr && IsOwn(tower))
                    {
                        replacement = tower;
                        joins = false;
                    }
                }
            }
            object->Release();
        }
        // An emptied list is stored as null, so later code need not handle a list without entries.
        if (slot != nullptr && slot->GetSize() == 0)
        {
            delete slot;
            slot = nullptr;
        }
        // One replacement per world is kept, the last one found. It is applied after the loop,
        // because changing the list earlier would disturb the running index.
        if (replacement != nullptr)
        {
            if (!joins)
                ClearSelection(w);
            AppendObjectToList(slot, replacement);
            TellSelected(replacement, 1, 0);
            if (w == m_nWorld)
                changed = true;
        }
    }
    // One announcement covers all worlds, and only if the target object or the shown world's
    // selection changed.
    if (changed)
        OnSelectionChanged(0, 0, 1);
}

void CLocalPlayer::ValidateGroups()
{
    for (int32_t g = 0; g < m_aGroups.GetSize(); ++g)
    {
        CGroupRecord& group = m_aGroups[g];
        for (int32_t i = 0; i < group.objects.GetSize(); ++i)
        {
            CGeneric* object = group.objects[i];
            const CPlayer* owner = object != nullptr ? object->GetPlayer() : nullptr;
            if (object != nullptr && (object->GetFlags() & CGeneric::FlagActive) != 0 && owner != nullptr &&
                owner->GetWorldIndex() == group.world && IsOwn(object))
                continue;
            auto* unit = dynamic_cast<CMapObject*>(object);
            // Takes the group mark off before the entry goes. A null entry has no mark and is
            // simply removed.
            if (object != nullptr)
                SetGroupMark(object, -1);
            CRefPtr<CMapObject> carrier;
            if (unit != nullptr && HasClass(unit, 0x300111) && (unit->GetFlags() & CGeneric::FlagActive) == 0 &&
                (unit->GetFlags() & FlagBoarded) != 0)
            {
                const CShort3& position = unit->GetPosition();
                GetMovingUnitInCell(position.GetCellX(), position.GetCellY(), position.GetLevel(), carrier);
            }
            if (carrier.Get() != nullptr && HasClass(carrier.Get(), 0x300111) && IsOwn(carrier.Get()))
            {
                carrier->AddRef();
                group.objects.RemoveAt(i);
                group.objects.InsertAt(i, carrier.Get());
                SetGroupMark(carrier.Get(), g + 1);
                // The carrier takes over the unit's index, so the group keeps its size and the
                // loop moves on without stepping back. Marks count from 1: group index 0 is marked
                // 1.
                continue;
            }
            group.objects.RemoveAt(i);
            --i;
            // Only the low 16 bits of the last group are compared, as a signed number. When that
            // group has lost its last object it is forgotten, and -1 stands for none.
            if (group.objects.GetSize() == 0 && g == static_cast<int16_t>(m_nLastGroup & 0xFFFF))
                m_nLastGroup = -1;
        }
    }
}

void CLocalPlayer::RecheckSelections()
{
    for (int32_t w = 0; w < Worlds; ++w)
    {
        // One bit per world: bit 2 asks for world 2. The mask is only read here, not cleared.
        if ((m_dwRecheckWorlds & (1u << w)) == 0)
            continue;
        CSelectionList*& slot = m_apSelection[static_cast<size_t>(w)];
        if (slot != nullptr && slot->GetSize() > 1)
        {
            bool ended = false;
            int32_t index = -1;
            while (NextSelected(slot, index) != 0)
            {
                CGeneric* object = (*slot)[index];
                if (IsOwn(object))
                    continue;
                // The mode is ended once, before the first foreign object leaves the shown world's
                // selection. If none had to leave, it is ended after the loop, so the shown world
                // always gets exactly one call.
                if (w == m_nWorld && !ended)
                {
                    EndMode(0);
                    ended = true;
                }
                object->AddRef();
                slot->RemoveAt(index);
                --index;
                TellSelected(object, 0, 1);
                object->Release();
            }
            if (slot != nullptr && slot->GetSize() == 0)
            {
                delete slot;
                slot = nullptr;
            }
            if (w == m_nWorld)
            {
                if (!ended)
                    EndMode(0);
                OnSelectionChanged(1, 0, 0);
            }
            continue;
        }
        // Lists with at most one entry come here. The slot is tested for null only after this
        // call, and entry 0 is read only once it is known to exist.
        FirstSelected(slot);
        if (slot == nullptr)
            continue;
        CGeneric* object = (*slot)[0];
        const CPlayer* owner = object->GetPlayer();
        if (owner == nullptr || owner->GetWorldIndex() != m_nWorld || IsOwn(object))
            continue;
        // The sole selected object belongs to someone else, so nothing would remain and the whole
        // selection is cleared.
        ClearSelection(w);
        OnSelectionChanged(1, 0, 0);
    }
}

// Only the first entry is examined; the others are taken to follow it. An empty selection gives 0.
int32_t CLocalPlayer::IsOwnUnitSelected()
{
    CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
    FirstSelected(slot);
    return slot != nullptr && IsOwn((*slot)[0]) && HasClass((*slot)[0], 0x300111) ? 1 : 0;
}
