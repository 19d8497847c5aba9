/*
 * Finds objects that stand in a map cell, with a different filter for each look-up. A look-up
 * first rejects bad coordinates and, in most cases, cells whose word or presence mask shows
 * nothing suitable, then usually hands a test to FindInBucket, which walks the bucket and fills
 * the holder. Since a bucket covers 4 x 4 cells, the tests compare the exact cell themselves. That
 * walk also removes unlinked entries, so even a search that finds nothing can change the shared
 * grid.
 */
#include "objects/CellLookups.h"

#include "core/ArrayTypes.h"
#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/flyers/FlyingObjects.h"
#include "world/CellLayers.h"
#include "world/snapshot/CObjectRefList.h"

#include <optional>
#include <utility>

namespace
{

constexpr uint32_t HeldCellType = 5;
constexpr uint32_t BlockedOccupancy = 4;
constexpr uint32_t PassageKind = 8;
constexpr uint32_t TeleportKind = 11;
// A flyer stands on the ground in its second mode, landed or landing.
constexpr uint32_t FlyerOnGroundFlags = 0x200000 | 0x400 | 0x800;
// Inclusive limit, 0x1FFF, the same thirteen bits that GetObjectsInCellBelowTop keeps of a top
// height.
constexpr uint16_t SurfaceTop = 8191;

// The cell word at a level, or false for a cell or level outside the layers.
bool ReadCell(int32_t x, int32_t y, int32_t level, uint32_t& word)
{
    // The bounds come before the array read. On failure word keeps the caller's value and says
    // nothing about the cell.
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return false;
    word = CellLayers().cellWord[CellIndex(x, y)];
    return true;
}

// Whether anything may stand in the cell for the obstacle look-ups: an occupancy at the level, or a cell held by a
// cell object on level 0.
bool MayHoldObject(uint32_t word, int32_t level)
{
    return CellOccupancy(word, level) != 0 || (level == 0 && (word & CCellLayers::CellTypeMask) == HeldCellType);
}

bool IsOwnCell(CMapObject& object, int32_t x, int32_t y, int32_t level)
{
    const CShort3& position = object.GetPosition();
    return position.GetCellX() == x && position.GetCellY() == y && position.GetLevel() == level;
}

// A single-cell object is matched by its position, a larger one by its footprint, so the latter is
// found from each cell it covers.
bool StandsIn(CMapObject& object, int32_t x, int32_t y, int32_t level)
{
    return object.IsSingleCell() != 0 ? IsOwnCell(object, x, y, level) : object.OccupiesCell(x, y, level);
}

bool IsAirborneFlyer(CMapObject& object)
{
    return object.IsFlyingKind() != 0 && object.IsLandedFlyer() == 0;
}

// Only the low four bits of the field count, so 0x18 reads as 8. Without a record the answer is 0,
// which neither the passage test (8 or 11) nor the type 5 test (1 to 4) accepts.
uint32_t PassiveKind(const CMapObject& object)
{
    const CParRecord* record = object.GetTypeRecord();
    return record != nullptr ? static_cast<uint32_t>(record->GetInt(CPassive::FieldPassiveKind)) & 0xF : 0;
}

// Walks the bucket of the cell for the first candidate (an entry's main object, held while tested) that passes.
// Dead entries leave the bucket at once; their references go after the walk, since a release may delete an object
// whose proxies leave this very bucket.
template <class Test>
int32_t FindInBucket(int32_t x, int32_t y, CRefPtr<CMapObject>& out, Test&& test)
{
    CRefPtr<CMapObject> found;
    // Created with the first dead entry, so an ordinary walk makes no array. Its references go
    // when the function returns, after out has been assigned.
    std::optional<CRefArray> dropped;
    if (CGridBucket* bucket = GridBucket(x >> 2, y >> 2); bucket != nullptr)
    {
        for (int32_t i = 0; i < bucket->GetSize();)
        {
            CRefObject* entry = (*bucket)[i];
            if (entry == nullptr || !entry->IsLinked())
            {
                if (entry != nullptr)
                {
                    if (!dropped)
                        dropped.emplace();
                    // Added before the slot is cleared below, so the entry stays referenced until
                    // the walk is over.
                    dropped->Add(entry);
                }
                (*bucket)[i] = nullptr;
                // The next entry slides into slot i, so the loop continues without raising i;
                // raising it would skip that entry.
                bucket->RemoveAt(i);
                continue;
            }
            ++i;
            CGeneric* main = static_cast<CGeneric*>(entry)->GetMainObject();
            CRefPtr<CMapObject> candidate(main != nullptr ? main->AsMapObject() : nullptr);
            if (candidate.Get() != nullptr && test(*candidate.Get()))
            {
                found = std::move(candidate);
                break;
            }
        }
    }
    // The caller's previous result goes only now, after the walk.
    out = std::move(found);
    return out.Get() != nullptr ? 1 : 0;
}

int32_t Nothing(CRefPtr<CMapObject>& out)
{
    out.Clear();
    return 0;
}

} // namespace

// The exclusion compares addresses, and out keeps its old object until the walk ends, so a caller
// can exclude the very object that out still holds.
int32_t GetObjectInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out, CMapObject* excluded)
{
    uint32_t word = 0;
    if (!ReadCell(x, y, level, word) || !MayHoldObject(word, level))
        return Nothing(out);
    return FindInBucket(x, y, out,
                        [&](CMapObject& object)
                        {
                            return object.IsObstacle(0) && StandsIn(object, x, y, level) &&
                                   !object.IsExcludedFromLookups() && &object != excluded;
                        });
}

// Asks IsFindable where GetObjectInCell asks IsObstacle, and passes over airborne flyers; a landed
// flyer can still be found.
int32_t GetObjectInCellFiltered(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out, CMapObject* excluded)
{
    uint32_t word = 0;
    if (!ReadCell(x, y, level, word) || !MayHoldObject(word, level))
        return Nothing(out);
    return FindInBucket(x, y, out,
                        [&](CMapObject& object)
                        {
                            return object.IsFindable() && !IsAirborneFlyer(object) && StandsIn(object, x, y, level) &&
                                   !object.IsExcludedFromLookups() && &object != excluded;
                        });
}

// Appends to out without emptying it, so the results of several cells can be gathered in one list.
// Dead entries are skipped, not removed.
void GetObjectsInCellBelowTop(int32_t x, int32_t y, int32_t level, int32_t height, CMapObject* excluded,
                              std::vector<CRefPtr<CMapObject>>& out)
{
    uint32_t word = 0;
    if (!ReadCell(x, y, level, word) || !MayHoldObject(word, level))
        return;
    CGridBucket* bucket = GridBucket(x >> 2, y >> 2);
    if (bucket == nullptr)
        return;
    for (int32_t i = 0; i < bucket->GetSize(); ++i)
    {
        CRefObject* entry = (*bucket)[i];
        if (entry == nullptr || !entry->IsLinked())
            continue;
        CGeneric* main = static_cast<CGeneric*>(entry)->GetMainObject();
        CMapObject* object = main != nullptr ? main->AsMapObject() : nullptr;
        // The height comparison is strict and uses the low thirteen bits of the top: a top of
        // 0x2010 counts as 16, so height 15 accepts the object and height 16 does not.
        if (object != nullptr && object != excluded && object->IsFindable() && !IsAirborneFlyer(*object) &&
            StandsIn(*object, x, y, level) && !object->IsExcludedFromLookups() &&
            height < (object->GetTopHeight() & 0x1FFF))
            out.emplace_back(object);
    }
}

int32_t GetObjectOrFlyerInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out)
{
    uint32_t word = 0;
    if (!ReadCell(x, y, level, word))
        return Nothing(out);
    // Once the cell may hold an object, the filtered look-up has the final word: if it finds none,
    // airborne flyers are not searched.
    if (MayHoldObject(word, level))
        return GetObjectInCellFiltered(x, y, level, out, nullptr);
    if (CellLayers().presenceMask[CellIndex(x, y)] == 0)
        return Nothing(out);
    return FindInBucket(x, y, out,
                        [&](CMapObject& object) {
                            return IsAirborneFlyer(object) && IsOwnCell(object, x, y, level) &&
                                   !object.IsExcludedFromLookups();
                        });
}

// Reads no cell word, so an object is found even where the cell shows no occupancy, at the price
// of a walk for each cell inside the map. The caller's test runs last and sees only objects that
// stand in the cell.
int32_t FindObjectInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out,
                         const std::function<bool(CMapObject&)>& test)
{
    if (!IsCellInside(x, y))
        return Nothing(out);
    return FindInBucket(x, y, out,
                        [&](CMapObject& object) { return StandsIn(object, x, y, level) && test(object); });
}

// The local holder gives up its reference on return, so the plain pointer lasts only as long as
// something else holds the object. A caller that keeps it longer needs a reference of its own.
CMapObject* GetPassageObjectInCell(int32_t x, int32_t y, int32_t level)
{
    uint32_t word = 0;
    if (!ReadCell(x, y, level, word) || CellOccupancy(word, level) != BlockedOccupancy)
        return nullptr;
    CRefPtr<CMapObject> found;
    FindInBucket(x, y, found,
                 [&](CMapObject& object)
                 {
                     return IsA(object.GetClassId(), ClassIds::C1040211) &&
                            (PassiveKind(object) == PassageKind || PassiveKind(object) == TeleportKind) &&
                            StandsIn(object, x, y, level);
                 });
    // The grid still holds it.
    return found.Get();
}

// The word is read for its bounds check alone; occupancy plays no part. The class test in the walk
// is what makes the downcast at the end valid.
CArtefactHolder* FindArtefactHolderAt(int32_t x, int32_t y, int32_t level)
{
    uint32_t word = 0;
    if (!ReadCell(x, y, level, word))
        return nullptr;
    CRefPtr<CMapObject> found;
    FindInBucket(x, y, found,
                 [&](CMapObject& object)
                 { return IsA(object.GetClassId(), ClassIds::ArtefactHolder) && IsOwnCell(object, x, y, level); });
    // The grid still holds it.
    return static_cast<CArtefactHolder*>(found.Get());
}

// Works on level 0 only. A single-cell object must match column and row and lie no higher than
// 8191, a larger one must cover the cell; passive kinds outside 1 to 4 are refused.
int32_t GetObjectInCellOfType5(int32_t x, int32_t y, int32_t skip, CRefPtr<CMapObject>& out)
{
    uint32_t word = 0;
    if (skip != 0 || !ReadCell(x, y, 0, word) || (word & CCellLayers::CellTypeMask) != HeldCellType)
        return Nothing(out);
    return FindInBucket(x, y, out,
                        [&](CMapObject& object)
                        {
                            const uint32_t kind = PassiveKind(object);
                            if (!IsA(object.GetClassId(), ClassIds::Passive) || kind < 1 || kind > 4)
                                return false;
                            if (object.IsSingleCell() == 0)
                                return object.OccupiesCell(x, y, 0);
                            const CShort3& position = object.GetPosition();
                            return position.GetCellX() == x && position.GetCellY() == y &&
                                   position.GetUZ() <= SurfaceTop;
                        });
}

int32_t GetUnitInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out)
{
    uint32_t word = 0;
    if (!ReadCell(x, y, level, word) || CellOccupancy(word, level) == 0)
        return Nothing(out);
    return FindInBucket(x, y, out,
                        [&](CMapObject& object)
                        {
                            return IsA(object.GetClassId(), ClassIds::Moveable) && IsOwnCell(object, x, y, level) &&
                                   !object.IsExcludedFromLookups();
                        });
}

// A flying unit passes only with one of the on-ground flags set; units with another kind of
// movement need no flag.
int32_t GetMovingUnitInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out)
{
    uint32_t word = 0;
    if (!ReadCell(x, y, level, word) || CellOccupancy(word, level) == 0)
        return Nothing(out);
    return FindInBucket(x, y, out,
                        [&](CMapObject& object)
                        {
                            CMoveable* unit = object.AsMoveable();
                            return unit != nullptr && IsOwnCell(object, x, y, level) &&
                                   !object.IsExcludedFromLookups() &&
                                   (unit->GetMovementKind() != CMoveable::MovementFlying ||
                                    (unit->m_dwMoveFlags & FlyerOnGroundFlags) != 0);
                        });
}

int32_t FindUnitAroundCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out)
{
    uint32_t word = 0;
    if (out.Get() != nullptr || !ReadCell(x, y, level, word) || CellOccupancy(word, level) != 1)
        return Nothing(out);
    // Reused for all nine cells: GetMovingUnitInCell replaces or empties it each time, also for
    // neighbours off the map, so no earlier unit is asked twice. Only the first match of a cell is
    // asked.
    CRefPtr<CMapObject> unit;
    for (int32_t row = y - 1; row <= y + 1; ++row)
    {
        for (int32_t column = x - 1; column <= x + 1; ++column)
        {
            GetMovingUnitInCell(column, row, level, unit);
            CMoveable* moving = unit.Get() != nullptr ? unit->AsMoveable() : nullptr;
            if (moving != nullptr && moving->IsSteppingInto(x, y, level) != 0)
            {
                out = moving;
                return 1;
            }
        }
    }
    return Nothing(out);
}

int32_t GetFlyerInCell(int32_t x, int32_t y, int32_t band, CRefPtr<CMapObject>& out)
{
    // The range check also keeps the shift valid; band 3 tests mask 8. The mask speaks for the
    // whole cell, so the walk still has to ask each unit for its band.
    if (!IsCellInside(x, y) || band < 0 || band > 15 ||
        (CellLayers().presenceMask[CellIndex(x, y)] & (1u << band)) == 0)
        return Nothing(out);
    return FindInBucket(x, y, out,
                        [&](CMapObject& object)
                        {
                            CMoveable* unit = object.AsMoveable();
                            return unit != nullptr && object.GetPosition().GetCellX() == x &&
                                   object.GetPosition().GetCellY() == y && object.GetPosition().GetLevel() == 0 &&
                                   unit->FliesInBand(band) != 0 && !object.IsExcludedFromLookups();
                        });
}

// The class id must equal C80111 exactly, where IsA would also let derived classes through. The
// result is emptied first, so it is null for a cell outside the map as well.
int32_t FindMarkerAt(int32_t x, int32_t y, int32_t level, CRefPtr<C80111>& out)
{
    out = nullptr;
    if (!IsCellInside(x, y))
        return 0;
    CRefPtr<CMapObject> found;
    FindInBucket(x, y, found,
                 [&](CMapObject& object)
                 {
                     const CShort3& position = object.GetPosition();
                     return object.GetClassId() == ClassIds::C80111 && position.GetCellX() == x &&
                            position.GetCellY() == y && position.GetLevel() == level;
                 });
    out = static_cast<C80111*>(found.Get());
    return out.Get() != nullptr ? 1 : 0;
}
