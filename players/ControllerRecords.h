#pragma once

#include "core/CShort3.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/TRefHolder.h"
#include "objects/CShortcutList.h"
#include "players/PlayerObjectList.h"
#include "players/TPlayerTable.h"

#include <array>
#include <cstdint>

class CGeneric;
class CStream;

// The record arrays of the human player's controller and their saved forms. Every array is saved as its count, its
// growth step and its elements; a count the bytes left cannot hold fails the stream before anything is allocated.

// A list of objects of the controller (a selection, a group): each entry holds one counted reference.
using CSelectionList = TPlayerObjectList<CGeneric>;

// Walking a selection list: an entry is live while its object is linked into a world; walks release and remove the
// dead entries they pass. A list that walks down to nothing is deleted and its slot cleared.
// FirstSelected drops the dead entries at the front.
void FirstSelected(CSelectionList*& slot);
// From index -1 the first live entry, else the live entry after index; 0 at the end (and for a null slot).
int32_t NextSelected(CSelectionList*& slot, int32_t& index);
// Appends with a reference taken (no duplicate test), creating the list in a null slot; answers the index.
int32_t AppendObjectToList(CSelectionList*& slot, CGeneric* object);
// One presence byte, then, when it is set, the list in its own form, read into a new list in the slot.
void LoadOptionalObjectList(CSelectionList*& slot, CStream& stream);
void SaveOptionalObjectList(CSelectionList* slot, CStream& stream);

// A numbered unit group: its world and its objects.
struct CGroupRecord
{
    int32_t world = 0;
    CSelectionList objects;

    void Load(CStream& stream);
    void Save(CStream& stream) const;
};
using CGroupArray = TPlayerTable<CGroupRecord, CStreamedRecordRule<CGroupRecord, 12>>;

// An object-type id and a value; the id travels as its record's name.
struct CTypeValue
{
    int32_t type = -1;
    int32_t value = 0;

    void Load(CStream& stream);
    void Save(CStream& stream) const;
};
using CTypeValueArray = TPlayerTable<CTypeValue, CStreamedRecordRule<CTypeValue, 8>>;

// Automatic group assignment of a world: pairs of object type and group number.
struct CGroupPoints
{
    int32_t world = 0;
    CTypeValueArray pairs;

    void Load(CStream& stream);
    void Save(CStream& stream) const;
};
using CGroupPointsArray = TPlayerTable<CGroupPoints, CStreamedRecordRule<CGroupPoints, 12>>;

// A saved camera position.
struct CCameraMarker
{
    int32_t tag = 0;
    CShort3 position;
    int32_t words[3] = {};

    void Load(CStream& stream);
    void Save(CStream& stream) const;
};
using CCameraMarkerArray = TPlayerTable<CCameraMarker, CStreamedRecordRule<CCameraMarker, 22>>;

// The buttons in order of order key, then command, then parameter.
class CCommandButtonList : public TPlayerTable<CCommandButton, CCommandButtonRule>
{
public:
    static bool Before(const CCommandButton& a, const CCommandButton& b) { return shortcuts::Before(a, b); }
    int32_t Find(int32_t command) const { return shortcuts::Find(*this, command); }
    void Merge(const CCommandButton& button) { shortcuts::Merge(*this, button); }
    void Clear() { SetSize(0, -1, 0); }
    void Sort() { shortcuts::SortRange(*this, 0, -1); }
    // Inserts after the buttons that do not sort after it; answers the index.
    int32_t Insert(const CCommandButton& button);
    int Load(CStream& stream) override;
};

// An entry of the talk queue. Words 8 to 14 are the play state (the speech window at 12, the voice sound at 14):
// they are not saved, and an entry read back has neither window nor voice until it plays again.
struct CTalkEntry
{
    int32_t kind = 0;
    TRefHolder<CGeneric> speaker;
    int32_t words[3] = {};
    CStr voice;
    CWStr text;
    int32_t word7 = 0;
    std::array<int32_t, 7> playState{};
    std::array<int32_t, 8> tail{};

    void Load(CStream& stream);
    void Save(CStream& stream) const;
    bool HasWindow() const { return playState[12 - 8] != 0; }
    bool HasVoice() const { return playState[14 - 8] != 0; }
};
using CTalkQueue = TPlayerTable<CTalkEntry, CStreamedRecordRule<CTalkEntry, 64>>;

// Reference helpers of the records: counted references go through the object archive; other streams write nulls.
void WriteCountedRef(CStream& stream, CGeneric* object);
// Releases what the holder held, then reads a counted reference into it.
void ReadCountedRef(CStream& stream, CGeneric*& holder);
void ReadCountedRef(CStream& stream, TRefHolder<CGeneric>& holder);
inline void WriteCountedRef(CStream& stream, const TRefHolder<CGeneric>& holder)
{
    WriteCountedRef(stream, holder.Get());
}
void ReleaseRef(CGeneric*& holder);
void AssignRef(CGeneric*& holder, CGeneric* object);
