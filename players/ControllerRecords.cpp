/*
 * Walks selection lists, manages counted object references and streams small saved records. A list
 * slot may be null, and the walking functions drop dead entries as they meet them. The records use
 * the reference helpers for the objects they name, and each Load must read its fields in the order
 * its Save writes them. A list that fails to load inside a record marks the stream as
 * StateNotAllowed.
 */
#include "players/ControllerRecords.h"

#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/TypeIdStreams.h"

#include <algorithm>

namespace
{

void DeleteIfEmpty(CSelectionList*& slot)
{
    if (slot != nullptr && slot->GetSize() == 0)
    {
        delete slot;
        slot = nullptr;
    }
}

// Only active objects are ever selected; an entry a saved game names that is none is dropped like a dead one.
bool IsLive(const CGeneric* object)
{
    return object != nullptr && object->IsLinked() && dynamic_cast<const CActive*>(object) != nullptr;
}

// Drops the dead entries from index on until a live one or the end.
void PruneFrom(CSelectionList& list, int32_t index)
{
    // With dead entries at 2 and 3 and a live one at 4, a call with index 2 ends at 4 and removes
    // two entries, so the live one moves to 2. An index equal to the size removes nothing.
    int32_t end = index;
    while (end < list.GetSize() && !IsLive(list[end]))
        ++end;
    if (end > index)
        list.RemoveAt(index, end - index);
}

} // namespace

// Afterwards the slot is either null or has a live object at index 0.
void FirstSelected(CSelectionList*& slot)
{
    if (slot == nullptr)
        return;
    PruneFrom(*slot, 0);
    DeleteIfEmpty(slot);
}

// An index below 0 starts the walk at entry 0. Pruning begins at the next entry, so entries
// already visited keep their places. At the end the index is left unchanged and, unlike in
// FirstSelected, an emptied list is not deleted.
int32_t NextSelected(CSelectionList*& slot, int32_t& index)
{
    if (slot == nullptr)
        return 0;
    const int32_t next = index < 0 ? 0 : index + 1;
    PruneFrom(*slot, next);
    if (next >= slot->GetSize())
        return 0;
    index = next;
    return 1;
}

int32_t AppendObjectToList(CSelectionList*& slot, CGeneric* object)
{
    if (slot == nullptr)
        slot = new CSelectionList;
    // A null object is stored too, without a reference; the walking functions drop it later as not
    // live.
    if (object != nullptr)
        object->AddRef();
    return slot->Add(object);
}

void LoadOptionalObjectList(CSelectionList*& slot, CStream& stream)
{
    // The old list goes before anything is read, so an absent list or a failed read of the
    // presence byte leaves the slot null. If the list itself fails to load, the slot still holds
    // the new list.
    delete slot;
    slot = nullptr;
    uint8_t present = 0;
    stream.ReadByte(present);
    if (present == 0 || !stream.IsGood())
        return;
    slot = new CSelectionList;
    if (!slot->Load(stream))
        stream.SetState(CStream::StateNotAllowed);
}

void SaveOptionalObjectList(CSelectionList* slot, CStream& stream)
{
    stream.WriteByte(slot != nullptr ? 1 : 0);
    if (slot != nullptr && !slot->Save(stream))
        stream.SetState(CStream::StateNotAllowed);
}

// Only an object archive can name objects. Other streams get a zero word in its place, which
// ReadCountedRef reads back.
void WriteCountedRef(CStream& stream, CGeneric* object)
{
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(object);
    else
        stream.WriteUInt(0);
}

void ReadCountedRef(CStream& stream, CGeneric*& holder)
{
    ReleaseRef(holder);
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedCountedRef(holder);
    else
    {
        // The word is read only to keep the following fields in step; the holder stays null.
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
}

void ReadCountedRef(CStream& stream, TRefHolder<CGeneric>& holder)
{
    holder.Clear();
    CGeneric* object = nullptr;
    ReadCountedRef(stream, object);
    // The reference obtained by the read passes to the holder, so it is not released here.
    holder.Adopt(object);
}

void ReleaseRef(CGeneric*& holder)
{
    if (holder != nullptr)
    {
        CGeneric* object = holder;
        // Cleared before Release, which may destroy the object; code run by that no longer finds
        // it through the holder.
        holder = nullptr;
        object->Release();
    }
}

void AssignRef(CGeneric*& holder, CGeneric* object)
{
    // The new reference is taken before the old one is dropped, so assigning the object already
    // held cannot destroy it when this is its last reference.
    if (object != nullptr)
        object->AddRef();
    ReleaseRef(holder);
    holder = object;
}

void CGroupRecord::Load(CStream& stream)
{
    stream.ReadInt(world);
    if (stream.IsGood() && !objects.Load(stream))
        stream.SetState(CStream::StateNotAllowed);
}

void CGroupRecord::Save(CStream& stream) const
{
    stream.WriteInt(world);
    objects.SaveTo(stream);
}

void CTypeValue::Load(CStream& stream)
{
    ReadTypeIdByName(stream, type);
    stream.ReadInt(value);
}

void CTypeValue::Save(CStream& stream) const
{
    WriteTypeIdAsName(stream, type);
    stream.WriteInt(value);
}

void CGroupPoints::Load(CStream& stream)
{
    stream.ReadInt(world);
    if (stream.IsGood() && !pairs.Load(stream))
        stream.SetState(CStream::StateNotAllowed);
}

void CGroupPoints::Save(CStream& stream) const
{
    stream.WriteInt(world);
    pairs.SaveTo(stream);
}

void CCameraMarker::Load(CStream& stream)
{
    stream.ReadInt(tag);
    position.Load(stream);
    for (int32_t& word : words)
        stream.ReadInt(word);
}

void CCameraMarker::Save(CStream& stream) const
{
    stream.WriteInt(tag);
    position.Save(stream);
    for (int32_t word : words)
        stream.WriteInt(word);
}

// Searches from the back and stops at the first button the new one does not precede, so it lands
// after its equals. The list must already be sorted by Before.
int32_t CCommandButtonList::Insert(const CCommandButton& button)
{
    int32_t at = GetSize();
    while (at > 0 && Before(button, (*this)[at - 1]))
        --at;
    InsertAt(at, button);
    return at;
}

int CCommandButtonList::Load(CStream& stream)
{
    if (!TPlayerTable::Load(stream))
        return 0;
    // A saved list may come out of order: sort it again, keeping equal buttons in their order.
    if (GetSize() > 1)
        std::stable_sort(ElementAt(0), ElementAt(0) + GetSize(), Before);
    return 1;
}

void CTalkEntry::Load(CStream& stream)
{
    stream.ReadInt(kind);
    ReadCountedRef(stream, speaker);
    for (int32_t& word : words)
        stream.ReadInt(word);
    ReadStr(stream, voice);
    ReadWStr(stream, text);
    stream.ReadInt(word7);
    // Not part of the saved form, so it is reset to keep nothing from the entry's earlier use.
    playState = {};
    for (int32_t& word : tail)
        stream.ReadInt(word);
}

void CTalkEntry::Save(CStream& stream) const
{
    stream.WriteInt(kind);
    WriteCountedRef(stream, speaker);
    for (int32_t word : words)
        stream.WriteInt(word);
    WriteStr(stream, voice);
    WriteWStr(stream, text);
    stream.WriteInt(word7);
    for (int32_t word : tail)
        stream.WriteInt(word);
}
