// The equipment list of active objects: adding, removing and replacing items, taking, dropping, default items and
// research upgrades, command buttons and magic.
#include "app/state/GameFlowValues.h"
#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/C411.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/active/TypeDefaultValues.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/equipment/CEquipment.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "objects/passive/ItemDropCell.h"
#include "players/CPlayer.h"

namespace
{

// Button ids share one number line: 0 to 7 are slots, 8 is no button, 9 to 33 are magic kinds 1 to
// 25 shifted by 8, and 34 upwards are item values counted from 0. FindEquipmentByButton and
// GetEquipmentButtonId both rely on these borders, so a change here has to suit both directions.
constexpr int32_t NoButton = 8;
constexpr int32_t LastMagicButton = 33;
constexpr int32_t MagicButtonBase = 8;
constexpr int32_t FirstItemValueButton = 34;
// Mesh points: an item with slot s hangs at point s + 8; slotless items at the centre point.
constexpr int32_t MountPointBase = 8;
constexpr int32_t CentrePoint = 71;
constexpr int32_t VoiceTakeItem = 9;
constexpr int32_t VoiceDropItem = 10;

// The equipment list also holds effects and other objects, so an entry goes through this check
// before a CEquipment member is used. Null gives null.
CEquipment* AsEquipment(CGeneric* item)
{
    return item != nullptr && IsA(item->GetClassId(), ClassIds::Equipment) ? static_cast<CEquipment*>(item) : nullptr;
}

// The result -1 stands both for equipment without a slot and for an object that is not equipment.
// Code that must tell them apart also tests AsEquipment.
int32_t SlotOf(CGeneric* item)
{
    const CEquipment* equipment = AsEquipment(item);
    return equipment != nullptr ? equipment->GetSlot() : -1;
}

int32_t GroupMaskOf(CGeneric* item)
{
    const CEquipment* equipment = AsEquipment(item);
    return equipment != nullptr ? equipment->GetGroupMask() : 0;
}

// A null record yields the fallback as well, so the result of GetParamRecord can be passed in
// without a check of its own.
int32_t RecordValue(const CParRecord* record, int32_t field, int32_t fallback)
{
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

uint32_t RecordClass(const CParRecord* record)
{
    return static_cast<uint32_t>(RecordValue(record, CGeneric::FieldClassId, 0));
}

bool IsMagic(CGeneric* item)
{
    return IsA(item->GetClassId(), ClassIds::Magic);
}

} // namespace

// Takes a reference of its own for the list, which RemoveEquipmentAt gives back; the caller still
// has to release the one it holds. The item is in the list before its attach code and
// OnArmourChanged run, so they can already find it there.
int32_t CActive::AddEquipment(CGeneric* item, int32_t argument)
{
    item->AddRef();
    const int32_t index = m_equipment.Add(item);
    // An item that already has a holder keeps it, even though it now stands in this list too.
    if (item->GetHolder() == nullptr)
        item->SetHolder(this);
    item->Setup(0);
    CEquipment* equipment = AsEquipment(item);
    if (equipment != nullptr)
        equipment->OnAttach(this, argument);
    if (IsA(item->GetClassId(), ClassIds::C421))
        OnArmourChanged();
    const int32_t slot = SlotOf(item);
    if (slot >= 0)
    {
        // Spreads the starting animation frames so that different items do not move in step, yet
        // the same type in the same slot starts alike. Without a mesh or with a length of 0,
        // frames becomes 1, which avoids a division by zero and gives frame 0. With 10 frames, a
        // table value of 37 gives frame 7.
        const CMeshInfo* mesh = item->GetMainMesh();
        const int32_t frames = mesh != nullptr && mesh->m_animLengths[0] != 0 ? mesh->m_animLengths[0] : 1;
        const int32_t noise = NoiseByteTable[(slot + (item->GetTypeId() & 0xFFFF)) & 0xFF];
        item->SetAnimFrame(0, static_cast<uint16_t>(noise % frames));
    }
    if (IsMagic(item))
        m_dwMagicMask |= MagicBit(static_cast<CMagic*>(item)->GetMagicKind());
    return index;
}

// Detaches the item while it is still listed and held, then unlinks it, brings the magic mask up
// to date and releases it. Returns 0 for a bad index or an item that is not armour, otherwise what
// OnArmourChanged returns. Later entries move down, so loops that remove items run from the end.
int32_t CActive::RemoveEquipmentAt(int32_t index)
{
    if (index < 0 || index >= m_equipment.GetSize())
        return 0;
    CGeneric* item = m_equipment[index];
    CEquipment* equipment = AsEquipment(item);
    if (equipment != nullptr)
        equipment->OnDetach(this);
    item->SetHolder(nullptr);
    m_equipment.RemoveAt(index);
    if (IsMagic(item))
    {
        // The kind stays while another item of it remains.
        const int32_t kind = static_cast<CMagic*>(item)->GetMagicKind();
        // The item has already left the list here, so the scan below cannot find it and set its
        // own bit again.
        m_dwMagicMask &= ~MagicBit(kind);
        for (CGeneric* other : m_equipment)
        {
            if (IsMagic(other) && MagicBit(static_cast<CMagic*>(other)->GetMagicKind()) == MagicBit(kind))
                m_dwMagicMask |= MagicBit(kind);
        }
    }
    // The class has to be read before Release, which may destroy the item; OnArmourChanged then
    // runs with the armour already gone.
    const bool armour = IsA(item->GetClassId(), ClassIds::C421);
    item->Release();
    return armour ? OnArmourChanged() : 0;
}

// Removes only the first entry that is this very object. When there is none, nothing changes and
// the list size is returned.
int32_t CActive::RemoveEquipment(CGeneric* item)
{
    for (int32_t i = 0; i < m_equipment.GetSize(); ++i)
    {
        if (m_equipment[i] == item)
            return RemoveEquipmentAt(i);
    }
    return m_equipment.GetSize();
}

int32_t CActive::FindEquipmentByType(int32_t typeId) const
{
    for (int32_t i = 0; i < m_equipment.GetSize(); ++i)
    {
        if (m_equipment[i]->GetTypeId() == typeId)
            return i;
    }
    return -1;
}

// Must be given a slot of 0 or more: -1 would match the first entry without a slot, including
// objects that are not equipment. The callers here check this beforehand.
int32_t CActive::FindEquipmentBySlot(int32_t slot) const
{
    for (int32_t i = 0; i < m_equipment.GetSize(); ++i)
    {
        if (SlotOf(m_equipment[i]) == slot)
            return i;
    }
    return -1;
}

// Turns a button id back into a list index, or -1. For example, button 3 looks for slot 3, button
// 12 for magic kind 4 and button 36 for a look-round item with value 2.
int32_t CActive::FindEquipmentByButton(int32_t button) const
{
    if (button < 0 || button == NoButton)
        return -1;
    if (button < NoButton)
        return FindEquipmentBySlot(button);
    if (button <= LastMagicButton)
        return FindMagic(button - MagicButtonBase);
    for (int32_t i = 0; i < m_equipment.GetSize(); ++i)
    {
        CGeneric* item = m_equipment[i];
        if (IsA(item->GetClassId(), ClassIds::LookRoundEquipment) &&
            static_cast<CLookRoundEquipment*>(item)->GetItemValue() == button - FirstItemValueButton)
            return i;
    }
    return -1;
}

// The reverse of FindEquipmentByButton. A slot wins over the other two forms, so magic with a slot
// is reported by its slot. Magic kind 4 without a slot gives 12. Slotless items that are neither
// magic nor look-round equipment have no button and give -1.
int32_t CActive::GetEquipmentButtonId(int32_t index) const
{
    if (index < 0 || index >= m_equipment.GetSize())
        return -1;
    CGeneric* item = m_equipment[index];
    const int32_t slot = SlotOf(item);
    if (slot >= 0)
        return slot;
    if (IsMagic(item))
        return static_cast<CMagic*>(item)->GetMagicKind() + MagicButtonBase;
    if (IsA(item->GetClassId(), ClassIds::LookRoundEquipment))
        return static_cast<CLookRoundEquipment*>(item)->GetItemValue() + FirstItemValueButton;
    return -1;
}

void CActive::GetMountPoint(CGeneric* item, CShort3& out) const
{
    const int32_t slot = SlotOf(item);
    const int32_t point = slot >= 0 ? slot + MountPointBase : CentrePoint;
    // With no mesh, or when the mesh cannot supply the point, out is reset so that the caller does
    // not go on with old coordinates.
    if (m_pMesh == nullptr || m_pMesh->GetPoint(point, 0, out) == 0)
        out = CShort3();
}

// Finds the held item that a new one of this record would push out. An item with a slot competes
// only for that slot; a slotless one competes with slotless equipment that shares a group bit. A
// new mask of 6 meets a held mask of 4, since 6 & 4 is not 0. Only the first match is returned.
int32_t CActive::FindReplacedItem(const CParRecord* record) const
{
    const int32_t slot = RecordValue(record, CEquipment::FieldSlot, -1);
    if (slot >= 0)
        return FindEquipmentBySlot(slot);
    const int32_t mask = RecordValue(record, CEquipment::FieldGroupMask, 0);
    if (IsA(RecordClass(record), ClassIds::C10421) && mask == 0)
        return -1;
    for (int32_t i = 0; i < m_equipment.GetSize(); ++i)
    {
        CGeneric* item = m_equipment[i];
        if (AsEquipment(item) != nullptr && SlotOf(item) < 0 && (GroupMaskOf(item) & mask) != 0)
            return i;
    }
    return -1;
}

// Creates an item and adds it, first removing its rival when keepOld is 0. The argument is handed
// to the item's attach code, and place also calls Place on equipment. Returns the new index, or -1
// when creation fails. out receives the type of a replaced item only if that item could be
// dropped, otherwise -1.
int32_t CActive::AddEquipmentFromType(int32_t typeId, int32_t keepOld, int32_t argument, int32_t dropOld,
                                      int32_t place, int32_t* out)
{
    CGeneric* item = CreateObjectOfType(typeId);
    if (out != nullptr)
        *out = -1;
    if (item == nullptr)
        return -1;
    if (keepOld == 0)
    {
        const int32_t replaced = FindReplacedItem(item->GetTypeRecord());
        if (replaced >= 0)
        {
            if (CanDropEquipment(replaced) != 0)
            {
                // The type has to be read now, because RemoveEquipmentAt below releases the item.
                if (out != nullptr)
                    *out = m_equipment[replaced]->GetTypeId();
                if (dropOld != 0)
                    DropEquipmentItem(replaced, 0);
            }
            // The old item goes even when it may not be dropped; a default item, for instance,
            // simply disappears. The index still holds because DropEquipmentItem only creates the
            // ground object and leaves the list alone.
            RemoveEquipmentAt(replaced);
        }
    }
    const int32_t index = AddEquipment(item, argument);
    if (place != 0 && AsEquipment(item) != nullptr)
        static_cast<CEquipment*>(item)->Place();
    // Callers that pass keepOld or an argument do not get this notice. UpgradeEquipment makes the
    // call itself, once after its loop.
    if (keepOld == 0 && argument == 0)
        OnEquipmentChanged();
    // Gives up the reference from creation; the list has held its own since AddEquipment.
    item->Release();
    return index;
}

// Checks the object's type against the item's record. An item with a slot needs a group bit in
// common with that slot's mask, and what the slot holds now does not matter. A slotless item needs
// a bit of the slotless mask and, unless ignoreHeld is set, no held slotless equipment of the same
// type or group.
int32_t CActive::CanTakeEquipment(int32_t typeId, int32_t ignoreHeld)
{
    const CParRecord* record = GetParamRecord(typeId);
    if (record == nullptr || !IsA(RecordClass(record), ClassIds::Equipment))
        return 0;
    const int32_t mask = RecordValue(record, CEquipment::FieldGroupMask, 0);
    const int32_t slot = RecordValue(record, CEquipment::FieldSlot, -1);
    if (slot >= 0)
        return slot < Slots && (TypeValue(FieldSlotGroupMask + slot, 0) & mask) != 0 ? 1 : 0;
    if (IsA(RecordClass(record), ClassIds::C10421) && mask == 0)
        return 1;
    if ((TypeValue(FieldSlotlessGroupMask, 0) & mask) == 0)
        return 0;
    if (ignoreHeld == 0)
    {
        for (CGeneric* item : m_equipment)
        {
            if (AsEquipment(item) == nullptr || SlotOf(item) >= 0)
                continue;
            if (item->GetTypeId() == typeId || (GroupMaskOf(item) & mask) != 0)
                return 0;
        }
    }
    return 1;
}

// Adds a tier comparison to CanTakeEquipment. Overlapping slotless items are already refused
// there, so the tier decides only for items with a slot. An equal tier is refused: with tier 2
// held, a new 2 is turned down and a 3 is accepted. ignoreHeld skips just this comparison.
int32_t CActive::CanTakeBetterEquipment(int32_t typeId, int32_t ignoreHeld)
{
    if (typeId == -1 || CanTakeEquipment(typeId, 0) == 0)
        return 0;
    const CParRecord* record = GetParamRecord(typeId);
    const int32_t replaced = FindReplacedItem(record);
    if (ignoreHeld == 0 && replaced >= 0 &&
        static_cast<CEquipment*>(m_equipment[replaced])->GetTier() >= RecordValue(record, CEquipment::FieldTier, 0))
        return 0;
    return 1;
}

int32_t CActive::TakeEquipment(int32_t typeId, int32_t withVoice)
{
    if (CanTakeBetterEquipment(typeId, 0) == 0)
        return 0;
    // Replaces the rival item, lays it on the ground if it may be dropped, and places the new one.
    AddEquipmentFromType(typeId, 0, 0, 1, 1, nullptr);
    if (withVoice != 0)
        PlayVoiceAt(VoiceTakeItem, m_ptLoc);
    m_flags |= FlagRefresh;
    return 1;
}

// An item can be dropped only if it is equipment, has a ground type and is not among the defaults.
// Outside role-playing games, an item whose line the player has researched to the same or a higher
// index stays as well: held index 3 with upgrade index 5 cannot be dropped, with upgrade index 2
// it can.
int32_t CActive::CanDropEquipment(int32_t index)
{
    const CEquipment* item = AsEquipment(GetEquipment(index));
    if (item == nullptr || item->GetGroundType() == -1 || IsDefaultEquipment(item->GetTypeId()))
        return 0;
    if (g_bRPGGame != 0 || m_pPlayer == nullptr)
        return 1;
    const int32_t upgrade = m_pPlayer->FindResearchedUpgrade(item->GetTypeId());
    // The sign test is needed because the low 16 bits of -1 are 0xFFFF, which would pass as the
    // highest index.
    return upgrade >= 0 && (upgrade & 0xFFFF) >= (item->GetTypeId() & 0xFFFF) ? 0 : 1;
}

// Puts the ground form of the item on a cell near the object but leaves the held item in the list;
// the caller removes it. On 0 nothing was placed, be it for lack of permission, of a cell or of
// the new object.
int32_t CActive::DropEquipmentItem(int32_t index, int32_t allowOwnCell)
{
    if (CanDropEquipment(index) == 0)
        return 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    if (FindItemDropCell(*this, allowOwnCell, x, y, level) == 0)
        return 0;
    CGeneric* ground = CreateGameObject(static_cast<CEquipment*>(m_equipment[index])->GetGroundType(), nullptr, 1, 0);
    if (ground == nullptr)
        return 0;
    // The mask is set before CreatePos, so the object already carries it when it enters the map.
    if (IsA(ground->GetClassId(), ClassIds::MapObject))
        static_cast<CMapObject*>(ground)->SetPlayerMask(m_wPlayerMask);
    ground->CreatePos(x, y, level, 0, 0, 1);
    ground->Release();
    return 1;
}

// Drops one item and, if asked, puts a default item in its place. When the drop fails, the item
// stays held and nothing else happens.
int32_t CActive::DropEquipment(int32_t index, int32_t restoreDefault, int32_t allowOwnCell)
{
    if (DropEquipmentItem(index, allowOwnCell) == 0)
        return 0;
    CGeneric* item = m_equipment[index];
    // Slot and mask are needed for the search below but must be read first, since the removal
    // releases the item.
    const int32_t slot = SlotOf(item);
    const int32_t mask = GroupMaskOf(item);
    RemoveEquipmentAt(index);
    bool restored = false;
    if (restoreDefault != 0)
    {
        for (int32_t i = 0; i < DefaultEquipmentCount && !restored; ++i)
        {
            const int32_t typeId = GetParam(i);
            const CParRecord* record = GetParamRecord(typeId);
            if (record == nullptr)
                continue;
            const int32_t defaultSlot = RecordValue(record, CEquipment::FieldSlot, -1);
            // Slotless defaults must have exactly the same group mask, not just a shared bit: a
            // dropped mask of 4 is not restored by a default with mask 6.
            const bool same = slot >= 0 ? defaultSlot == slot
                                        : defaultSlot < 0 && RecordValue(record, CEquipment::FieldGroupMask, 0) == mask;
            if (same)
                restored = AddEquipmentUpgraded(typeId) != 0;
        }
    }
    if (!restored)
        OnEquipmentChanged();
    m_flags |= FlagRefresh;
    return 1;
}

int32_t CActive::DropEquipmentByButton(int32_t button)
{
    const int32_t index = FindEquipmentByButton(button);
    if (index < 0)
        return 0;
    PlayVoice(VoiceDropItem);
    return DropEquipment(index, 1, 0);
}

void CActive::DropAllEquipment(int32_t restoreDefault, int32_t allowOwnCell)
{
    if (m_pPlayer == nullptr || m_pPlayer->GetDropSubObjectsOnKill() == 0)
        return;
    // Runs from the end because a drop removes its entry and may add a default one; lower indices
    // stay valid meanwhile. The size is checked again in case a removal took further entries with
    // it.
    for (int32_t i = m_equipment.GetSize() - 1; i >= 0; --i)
    {
        if (i < m_equipment.GetSize())
            DropEquipment(i, restoreDefault, allowOwnCell);
    }
    // Items of this class that could not be dropped above are removed without leaving anything on
    // the ground.
    for (int32_t i = m_equipment.GetSize() - 1; i >= 0; --i)
    {
        if (i < m_equipment.GetSize() && IsA(m_equipment[i]->GetClassId(), ClassIds::C10421))
            RemoveEquipmentAt(i);
    }
}

// Default items sit in every second field of the record, so index 3 is read from the sixth field
// after the first. A missing record, a bad index and an absent field all give -1.
int32_t CActive::GetRecordParam(const CParRecord* record, int32_t index)
{
    if (record == nullptr || index < 0 || index >= DefaultEquipmentCount)
        return -1;
    return record->GetIntOr(FirstDefaultEquipmentField + 2 * index, -1);
}

namespace
{

// The side's researched upgrade of the type's category when its record index is not lower.
int32_t Upgraded(CPlayer* player, int32_t typeId)
{
    if (player == nullptr)
        return typeId;
    // A research update of the line comes first, then what the side's research opened.
    const int32_t updated = player->GetUpdatedType(typeId);
    if (updated != typeId && (updated & 0xFFFF) >= (typeId & 0xFFFF))
        return updated;
    const int32_t upgrade = player->FindResearchedUpgrade(typeId);
    // The sign test keeps -1 out, whose low 16 bits would look like the highest index. If type
    // 0x00050002 has the upgrade 0x00050004, index 4 beats 2 and the upgrade is used.
    return upgrade >= 0 && (upgrade & 0xFFFF) >= (typeId & 0xFFFF) ? upgrade : typeId;
}

} // namespace

// Adds the defaults in their upgraded form without replacing anything, so a second call would add
// them again. The argument 1 also keeps OnEquipmentChanged from running for each item.
void CActive::EquipDefaults(int32_t)
{
    for (int32_t i = 0; i < DefaultEquipmentCount; ++i)
    {
        const int32_t typeId = GetParam(i);
        if (typeId != -1)
            AddEquipmentFromType(Upgraded(m_pPlayer, typeId), 1, 1, 0, 0, nullptr);
    }
}

// Unlike EquipDefaults this also places the item, as it serves an object that already has its
// equipment. Returns 1 when the item was added.
int32_t CActive::AddEquipmentUpgraded(int32_t typeId)
{
    return AddEquipmentFromType(Upgraded(m_pPlayer, typeId), 1, 1, 0, 1, nullptr) >= 0 ? 1 : 0;
}

// Replaces held items of the same category, the high 16 bits, that have a lower index. For
// 0x00030005 a held 0x00030002 is exchanged, while 0x00030005 and 0x00040001 stay. The new item
// has the index asked for, so it does not qualify for another exchange.
void CActive::UpgradeEquipment(int32_t typeId)
{
    const int32_t category = typeId & static_cast<int32_t>(0xFFFF0000u);
    for (int32_t i = m_equipment.GetSize() - 1; i >= 0; --i)
    {
        if (i >= m_equipment.GetSize())
            continue;
        const int32_t held = m_equipment[i]->GetTypeId();
        if ((held & static_cast<int32_t>(0xFFFF0000u)) == category && (held & 0xFFFF) < (typeId & 0xFFFF))
        {
            RemoveEquipmentAt(i);
            AddEquipmentFromType(typeId, 1, 0, 0, 1, nullptr);
        }
    }
    OnEquipmentChanged();
}

// Finds the first item of the kind whether or not it can be used now; HasMagicKind spares the scan
// when the kind is not held.
int32_t CActive::FindMagic(int32_t kind) const
{
    if (HasMagicKind(kind) == 0)
        return -1;
    for (int32_t i = 0; i < m_equipment.GetSize(); ++i)
    {
        if (IsMagic(m_equipment[i]) && static_cast<CMagic*>(m_equipment[i])->GetMagicKind() == kind)
            return i;
    }
    return -1;
}

// Unlike FindMagic this passes over items that are not available, so a second item of the same
// kind can step in for the first.
int32_t CActive::FindUsableMagic(int32_t kind) const
{
    if (HasMagicKind(kind) == 0)
        return -1;
    for (int32_t i = 0; i < m_equipment.GetSize(); ++i)
    {
        if (!IsMagic(m_equipment[i]))
            continue;
        const auto* magic = static_cast<CMagic*>(m_equipment[i]);
        if (magic->GetMagicKind() == kind && magic->GetAvailableFlag() != 0)
            return i;
    }
    return -1;
}

// The four cast methods work alike: they take the first usable item of the kind and return its
// result, or 0 when there is none.
int32_t CActive::CastMagic(int32_t kind)
{
    const int32_t index = FindUsableMagic(kind);
    return index >= 0 ? static_cast<CMagic*>(m_equipment[index])->Cast() : 0;
}

int32_t CActive::CastMagicAt(int32_t kind, CGeneric* target)
{
    const int32_t index = FindUsableMagic(kind);
    return index >= 0 ? static_cast<CMagic*>(m_equipment[index])->CastAt(target) : 0;
}

int32_t CActive::CastMagicAtPoint(int32_t kind, int32_t x, int32_t y, int32_t z)
{
    const int32_t index = FindUsableMagic(kind);
    return index >= 0 ? static_cast<CMagic*>(m_equipment[index])->CastAtPoint(x, y, z) : 0;
}

int32_t CActive::CastMagicWith(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t index = FindUsableMagic(kind);
    return index >= 0 ? static_cast<CMagic*>(m_equipment[index])->CastWith(a, b, c, d) : 0;
}

// Carries an effect in the equipment list, so that it shares the list's handling;
// CActive::OnKilled removes such entries. Other classes are refused before anything is created.
// The position is set before the effect is added, so its setup sees the right place.
int32_t CActive::AttachEffectObject(int32_t typeId)
{
    const CParRecord* record = GetParamRecord(typeId);
    if (record == nullptr || !IsA(RecordClass(record), ClassIds::Expl))
        return -1;
    CGeneric* effect = CreateObjectOfType(typeId);
    if (effect == nullptr)
        return -1;
    static_cast<CMapObject*>(effect)->SetPositionRaw(m_ptLoc);
    const int32_t index = AddEquipment(effect, 0);
    effect->Release();
    return index;
}

int32_t CActive::OnArmourChanged()
{
    return 0;
}

int32_t CActive::OnEquipmentChanged()
{
    return 0;
}

// Works out a type's combat values from records alone, without creating an object or applying
// research. Armour items and the missiles of weapons add to the type's own values: damage 5 with a
// missile of 12 gives 17. Range and target flags come from the last weapon found. Returns 1 if
// there is a weapon.
int32_t GetTypeDefaultValues(int32_t typeId, int32_t armour[CMapObject::DamageKinds],
                             int32_t damage[CMapObject::DamageKinds], int32_t& first, int32_t& range,
                             int32_t& weaponFlags, uint32_t& magicMask)
{
    const CParRecord* record = GetParamRecord(typeId);
    for (int32_t kind = 0; kind < CMapObject::DamageKinds; ++kind)
    {
        armour[kind] = RecordValue(record, CMapObject::FieldArmour + kind, 0);
        damage[kind] = RecordValue(record, CActive::FieldDamage + kind, 0);
    }
    first = 0;
    range = 0;
    weaponFlags = 0;
    magicMask = 0;
    int32_t weapon = 0;
    for (int32_t i = 0; i < CActive::DefaultEquipmentCount; ++i)
    {
        const CParRecord* item = GetParamRecord(CActive::GetRecordParam(record, i));
        if (item == nullptr)
            continue;
        const uint32_t classId = RecordClass(item);
        if (IsA(classId, ClassIds::C121))
        {
            // A weapon without a missile record adds no damage but still sets range and flags.
            const CParRecord* missile = GetParamRecord(RecordValue(item, CWeapon::FieldMissile, -1));
            for (int32_t kind = 0; kind < CMapObject::DamageKinds; ++kind)
                damage[kind] += RecordValue(missile, CMissile::FieldDamage + kind, 0);
            range = RecordValue(item, CWeapon::FieldRange, 0);
            weaponFlags = RecordValue(item, CWeapon::FieldTargetFlags, 0);
            weapon = 1;
        }
        else if (IsA(classId, ClassIds::Magic))
            magicMask |= CActive::MagicBit(RecordValue(item, CMagic::FieldMagicKind, 0));
        else if (IsA(classId, ClassIds::C421))
        {
            for (int32_t kind = 0; kind < CMapObject::DamageKinds; ++kind)
                armour[kind] += RecordValue(item, CArmourItem::FieldArmour + kind, 0);
        }
    }
    return weapon;
}
