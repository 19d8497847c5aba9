// Campaign buffers of saved units: a side's units written into numbered buffers, carried across levels with the
// game player and restored on a later map.
#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/FreePlaceSearch.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CScriptedActive.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

// These sentinels share the value -1, so only the parameter tells which is meant. A count of -1
// runs to the end of the buffer, while a count of 0 handles no record.
constexpr int32_t AnyType = -1;
constexpr int32_t NoArea = -1;
constexpr int32_t NoGroup = -1;
constexpr int32_t AllRecords = -1;
// The moving units' class bits: only they write a record of themselves.
constexpr uint32_t MovingUnitClass = 0x300111;

enum : int32_t
{
    SortHitPoints = 1,
    SortPercent = 2,
    SortExperience = 4,
    SortDescending = 8,
    SortKeys = SortHitPoints | SortPercent | SortExperience,
};

bool IsLive(const CGeneric* object)
{
    return object != nullptr && object->IsLinked() && object->IsActive();
}

bool OfType(int32_t recordType, int32_t typeId)
{
    return typeId == AnyType || recordType == typeId;
}

// Whether r comes before b in the ascending order the flags choose (ties: no).
bool ComesBefore(const SSavedUnitRecord& r, const SSavedUnitRecord& b, int32_t flags)
{
    const bool byExperience = (flags & SortExperience) != 0;
    const bool experienceFirst = byExperience && r.experience < b.experience;
    if ((flags & SortPercent) != 0)
    {
        if (r.maxHitPoints <= 0 || b.maxHitPoints <= 0)
            return true;
        // The product is 64-bit because hit points times 100 can exceed 32 bits. Division cuts to
        // whole percents: 50 of 200 gives 25 and comes before 30 of 100, while 1 of 3 and 33 of
        // 100 both give 33 and go on to the next key.
        const int64_t pr = static_cast<int64_t>(r.hitPoints) * 100 / r.maxHitPoints;
        const int64_t pb = static_cast<int64_t>(b.hitPoints) * 100 / b.maxHitPoints;
        if (pr != pb)
            return pr < pb;
        if ((flags & SortHitPoints) != 0 && r.hitPoints != b.hitPoints)
            return r.hitPoints < b.hitPoints;
        return experienceFirst;
    }
    if ((flags & SortHitPoints) != 0)
        return r.hitPoints != b.hitPoints ? r.hitPoints < b.hitPoints : experienceFirst;
    return r.experience < b.experience;
}

} // namespace

// The id is searched for, not used as an index, because removing a buffer shifts the ones after
// it. The pointer leads into m_aSavedUnits, so fetch it again after a buffer is added or removed.
SSavedUnitsBuffer* CGamePlayer::FindSavedUnitsBuffer(int32_t buffer)
{
    for (SSavedUnitsBuffer& entry : m_aSavedUnits)
    {
        if (entry.id == buffer)
            return &entry;
    }
    return nullptr;
}

const SSavedUnitsBuffer* CGamePlayer::FindSavedUnitsBuffer(int32_t buffer) const
{
    for (const SSavedUnitsBuffer& entry : m_aSavedUnits)
    {
        if (entry.id == buffer)
            return &entry;
    }
    return nullptr;
}

// Adds without looking for an existing entry of the same id. Callers search first, which keeps ids
// unique; a second entry would stay hidden behind the first.
SSavedUnitsBuffer* CGamePlayer::AddSavedUnitsBuffer(int32_t buffer)
{
    if (m_aSavedUnits.GetSize() >= MaxSavedUnits)
    {
        TraceLog("Saved units: side %d has %d buffers already, buffer %d refused\n", m_number, MaxSavedUnits, buffer);
        return nullptr;
    }
    SSavedUnitsBuffer entry;
    entry.id = buffer;
    return &m_aSavedUnits[m_aSavedUnits.Add(std::move(entry))];
}

// Returns the index of the new record, or -1 if the unit can't write a summary or there is no
// room. A refused unit stays on the map even when remove is set, since removal comes after the
// record is written.
int32_t CGamePlayer::SaveOneUnit(CGeneric* unit, int32_t buffer, int32_t remove)
{
    auto* summary = dynamic_cast<CScriptedActive*>(unit);
    if (summary == nullptr)
        return -1;
    SSavedUnitsBuffer* entry = FindSavedUnitsBuffer(buffer);
    if (entry == nullptr)
        entry = AddSavedUnitsBuffer(buffer);
    if (entry == nullptr)
        return -1;
    if (entry->records.GetSize() >= MaxSavedUnits)
    {
        TraceLog("Saved units: buffer %d of side %d is full (%d records), unit refused\n", buffer, m_number,
                 MaxSavedUnits);
        return -1;
    }
    const int32_t at = entry->records.Add(SSavedUnitRecord{});
    summary->WriteSummary(entry->records[at]);
    if (remove != 0)
    {
        // Off the map without remains; its network number goes with it.
        CRefPtr<CGeneric> hold(unit);
        // The local reference keeps the object in existence after OnKilled, when others may have
        // dropped theirs, so that UnregisterNet can still be called on it.
        unit->OnKilled(0);
        unit->UnregisterNet(0);
    }
    return at;
}

template <class Filter>
int32_t CGamePlayer::SaveUnitsWhere(CPlayer* player, int32_t buffer, int32_t append, int32_t typeId, int32_t remove,
                                    Filter&& filter)
{
    // Without append the buffer goes even when player is null or no unit passes, so records of an
    // earlier save don't remain.
    if (append == 0)
        ResetSavedUnits(buffer);
    int32_t saved = 0;
    if (player != nullptr)
    {
        CPlayerUnitList** units = player->GetUnits();
        PruneUnlinked(*units);
        // With remove the units are gathered first, so that their leaving does not disturb the walk.
        std::vector<CRefPtr<CGeneric>> taken;
        for (int32_t i = 0; *units != nullptr && i < (*units)->GetSize(); ++i)
        {
            CGeneric* unit = (**units)[i];
            if (!IsLive(unit) || !OfType(unit->GetTypeId(), typeId) || !filter(unit))
                continue;
            if (remove != 0)
                taken.emplace_back(unit);
            else if (SaveOneUnit(unit, buffer, 0) >= 0)
                ++saved;
        }
        for (CRefPtr<CGeneric>& unit : taken)
        {
            if (SaveOneUnit(unit.Get(), buffer, 1) >= 0)
                ++saved;
        }
    }
    // With append the result is what the buffer now holds, otherwise the number just saved. A
    // buffer of 3 that gains 2 returns 5 with append; without it, the 3 are dropped first and the
    // result is 2.
    return append != 0 ? GetSavedUnitsCount(buffer) : saved;
}

int32_t CGamePlayer::SaveUnits(CPlayer* player, int32_t buffer, int32_t append, int32_t typeId, int32_t remove)
{
    return SaveUnitsWhere(player, buffer, append, typeId, remove, [](CGeneric*) { return true; });
}

int32_t CGamePlayer::SaveUnitsFromArea(CPlayer* player, int32_t buffer, int32_t append, int32_t x, int32_t y,
                                       int32_t level, int32_t radius, int32_t typeId, int32_t remove)
{
    return SaveUnitsWhere(player, buffer, append, typeId, remove,
                          [=](CGeneric* unit)
                          {
                              // An x of -1 lets through units of the wanted type from the whole
                              // map, with y, level and radius ignored.
                              if (x == NoArea)
                                  return true;
                              const CShort3& at = unit->GetPosition();
                              const int32_t dx = std::abs(at.GetCellX() - x);
                              const int32_t dy = std::abs(at.GetCellY() - y);
                              // Distance without a square root: the longer side plus half the
                              // shorter. Offsets of 4 and 3 give 4 + 1 = 5, so radius 5 includes
                              // the cell; 4 and 4 give 6 and fall outside.
                              return at.GetLevel() == level && std::max(dx, dy) + std::min(dx, dy) / 2 <= radius;
                          });
}

int32_t CGamePlayer::SaveUnitsFromArea(CPlayer* player, int32_t buffer, int32_t append, int32_t x1, int32_t y1,
                                       int32_t x2, int32_t y2, int32_t level, int32_t typeId, int32_t remove)
{
    // The corners may come in either order: (9, 4) and (5, 8) become columns 5 to 9 and rows 4 to
    // 8, edges included.
    const int32_t left = std::min(x1, x2);
    const int32_t right = std::max(x1, x2);
    const int32_t top = std::min(y1, y2);
    const int32_t bottom = std::max(y1, y2);
    return SaveUnitsWhere(player, buffer, append, typeId, remove,
                          [=](CGeneric* unit)
                          {
                              if (left == NoArea)
                                  return true;
                              const CShort3& at = unit->GetPosition();
                              return at.GetLevel() == level && at.GetCellX() >= left && at.GetCellX() <= right &&
                                     at.GetCellY() >= top && at.GetCellY() <= bottom;
                          });
}

int32_t CGamePlayer::SaveUnit(CPlayer* player, int32_t buffer, int32_t append, CGeneric* unit, int32_t remove)
{
    if (append == 0)
        ResetSavedUnits(buffer);
    if (player == nullptr || !IsLive(unit) || !IsA(unit->GetClassId(), MovingUnitClass))
        return 0;
    return std::max(SaveOneUnit(unit, buffer, remove), 0);
}

int32_t CGamePlayer::GetSavedUnitsCount(int32_t buffer, int32_t typeId) const
{
    const SSavedUnitsBuffer* entry = FindSavedUnitsBuffer(buffer);
    if (entry == nullptr)
        return 0;
    if (typeId == AnyType)
        return entry->records.GetSize();
    return static_cast<int32_t>(std::count_if(entry->records.begin(), entry->records.end(),
                                              [typeId](const SSavedUnitRecord& r) { return r.type == typeId; }));
}

// Creates units from the matching records and returns how many were placed. The records stay in
// the buffer, so the same set can be restored again. A count below -1 restores nothing.
int32_t CGamePlayer::RestoreUnits(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level, int32_t typeId,
                                  int32_t skip, int32_t count, int32_t assignGroups, CGeneric** first)
{
    if (player == nullptr || player->GetWorld() == nullptr || count == 0)
        return 0;
    CW* world = player->GetWorld();
    CW* previous = CGame::GetCurrentWorld();
    // The player's world is current while the units are created and placed, and the former one is
    // put back at the end. A return from inside the loop would leave the wrong world current.
    CGame::SetCurrentWorld(world);
    CLocalPlayer* controller = nullptr;
    // The first controller found among the side's players takes the restored units into its
    // groups. If neither this search nor the fallback below finds one, the units arrive without a
    // group.
    for (CPlayer* own : m_players)
    {
        if (own != nullptr && own->GetLocalPlayer() != nullptr)
        {
            controller = own->GetLocalPlayer();
            break;
        }
    }
    if (controller == nullptr && m_input != 0)
        controller = CGame::GetLocalController();
    // With skip 2 and count 3, matching records 0 and 1 are passed over and 2, 3 and 4 have their
    // turn. If one of those three finds no place, the result is 2 and record 5 isn't tried.
    int32_t matched = 0;
    int32_t restored = 0;
    // Each matching record after the skipped ones has its turn, placed or not: count turns at most.
    const int64_t lastTurn = int64_t{std::max(skip, 0)} + count;
    // Indices, and a copy of each record: a restored unit's script may change the buffers.
    for (int32_t i = 0; count == AllRecords || (restored < count && matched < lastTurn); ++i)
    {
        const SSavedUnitsBuffer* entry = FindSavedUnitsBuffer(buffer);
        if (entry == nullptr || i >= entry->records.GetSize())
            break;
        if (!OfType(entry->records[i].type, typeId) || matched++ < skip)
            continue;
        const SSavedUnitRecord record = entry->records[i];
        CGeneric* made = CreateGameObject(record.type, player, 1, 0);
        if (made == nullptr)
            continue;
        // The wanted cell itself first, then outward, by the unit's own ground rules.
        int32_t cellX = 0, cellY = 0;
        // The unit is created before a place is sought, as the search takes the unit itself. One
        // that can't be placed is released, and the loop goes on.
        if (FindFreePlaceNear(world, made, x, y, level, cellX, cellY) == 0 ||
            made->CreatePos(cellX, cellY, level, 0, 0, 1) == 0)
        {
            made->Release();
            continue;
        }
        // The saved state is read only once the unit stands on the map, so a unit that found no
        // place never gets it.
        if (auto* summary = dynamic_cast<CScriptedActive*>(made))
            summary->ReadSummary(record);
        if (assignGroups != 0 && record.group != NoGroup && controller != nullptr)
            controller->AddToGroup(made, record.group);
        // This hands out a plain pointer with no reference added, and the release below drops the
        // one this method held. A caller that keeps the unit needs its own.
        if (first != nullptr && *first == nullptr)
            *first = made;
        ++restored;
        made->Release();
    }
    CGame::SetCurrentWorld(previous);
    return restored;
}

int32_t CGamePlayer::RestoreUnitsAt(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level,
                                    int32_t assignGroups)
{
    return RestoreUnits(player, buffer, x, y, level, AnyType, 0, AllRecords, assignGroups, nullptr);
}

int32_t CGamePlayer::RestoreUnitsAt(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level,
                                    int32_t typeId, int32_t skip, int32_t count, int32_t assignGroups)
{
    return RestoreUnits(player, buffer, x, y, level, typeId, skip, count, assignGroups, nullptr);
}

// Restores the whole buffer, not one unit, and returns the first that found a place, or null if
// none did.
CGeneric* CGamePlayer::RestoreUnitAt(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level,
                                     int32_t assignGroups)
{
    CGeneric* first = nullptr;
    RestoreUnits(player, buffer, x, y, level, AnyType, 0, AllRecords, assignGroups, &first);
    return first;
}

CGeneric* CGamePlayer::RestoreUnitAt(CPlayer* player, int32_t buffer, int32_t x, int32_t y, int32_t level,
                                     int32_t typeId, int32_t skip, int32_t count, int32_t assignGroups)
{
    CGeneric* first = nullptr;
    RestoreUnits(player, buffer, x, y, level, typeId, skip, count, assignGroups, &first);
    return first;
}

// Removes the entry itself and not only its records, which frees one of the side's buffer places.
// Ids are unique, so the search can stop at the first match; an unknown id does nothing.
void CGamePlayer::ResetSavedUnits(int32_t buffer)
{
    for (int32_t i = 0; i < m_aSavedUnits.GetSize(); ++i)
    {
        if (m_aSavedUnits[i].id == buffer)
        {
            m_aSavedUnits.RemoveAt(i);
            return;
        }
    }
}

int32_t CGamePlayer::AppendSavedUnitsBuffer(int32_t dst, int32_t src)
{
    const SSavedUnitsBuffer* source = FindSavedUnitsBuffer(src);
    if (source == nullptr)
        return GetSavedUnitsCount(dst);
    // Copied first: the source may be the destination, which then doubles once.
    const std::vector<SSavedUnitRecord> copies(source->records.begin(), source->records.end());
    SSavedUnitsBuffer* target = FindSavedUnitsBuffer(dst);
    if (target == nullptr)
        target = AddSavedUnitsBuffer(dst);
    if (target == nullptr)
        return 0;
    for (const SSavedUnitRecord& record : copies)
    {
        if (target->records.GetSize() >= MaxSavedUnits)
        {
            TraceLog("Saved units: buffer %d of side %d is full (%d records), append stopped\n", dst, m_number,
                     MaxSavedUnits);
            break;
        }
        target->records.Add(record);
    }
    return target->records.GetSize();
}

// Takes up to count records of the type out of src, after passing over skip of them, and puts them
// at the end of dst in their old order. Returns the size of dst.
int32_t CGamePlayer::MoveSavedUnitsBuffer(int32_t dst, int32_t src, int32_t append, int32_t typeId, int32_t skip,
                                          int32_t count)
{
    if (FindSavedUnitsBuffer(src) == nullptr)
        return GetSavedUnitsCount(dst);
    SSavedUnitsBuffer* target = FindSavedUnitsBuffer(dst);
    if (target == nullptr)
        target = AddSavedUnitsBuffer(dst);
    if (target == nullptr)
        return 0;
    if (append == 0)
        target->records.RemoveAll();
    // Looked up only now, because adding dst may have moved the entries.
    SSavedUnitsBuffer* source = FindSavedUnitsBuffer(src);
    // Moving within one buffer never grows it; into another, the records that do not fit stay where they are.
    const int32_t room = dst == src ? MaxSavedUnits : MaxSavedUnits - target->records.GetSize();
    std::vector<SSavedUnitRecord> moved;
    int32_t matched = 0;
    // The index moves on only past records that stay; a removal brings the next one to the same
    // index. From A, B, C, D of the wanted type, skip 1 and count 2 leave A and D and move B and
    // C.
    for (int32_t i = 0; count != 0 && i < source->records.GetSize();)
    {
        if (count != AllRecords && static_cast<int32_t>(moved.size()) >= count)
            break;
        if (!OfType(source->records[i].type, typeId) || matched++ < skip)
        {
            ++i;
            continue;
        }
        // Room is checked before the record is taken out, so nothing is lost when the target fills
        // up.
        if (static_cast<int32_t>(moved.size()) >= room)
        {
            TraceLog("Saved units: buffer %d of side %d is full (%d records), move stopped\n", dst, m_number,
                     MaxSavedUnits);
            break;
        }
        moved.push_back(std::move(source->records[i]));
        source->records.RemoveAt(i);
    }
    target = FindSavedUnitsBuffer(dst);
    for (SSavedUnitRecord& record : moved)
        target->records.Add(std::move(record));
    return target->records.GetSize();
}

void CGamePlayer::SortSavedUnitsBuffer(int32_t buffer, int32_t flags)
{
    SSavedUnitsBuffer* entry = FindSavedUnitsBuffer(buffer);
    if (entry == nullptr)
        return;
    if ((flags & SortKeys) == 0)
        flags |= SortHitPoints;
    const bool descending = (flags & SortDescending) != 0;
    const auto better = [flags, descending](const SSavedUnitRecord& r, const SSavedUnitRecord& b)
    {
        // Descending order swaps the arguments instead of negating the result, since negation
        // would make equal records count as better and disturb their order.
        return descending ? ComesBefore(b, r, flags) : ComesBefore(r, b, flags);
    };
    // Selection of the best of the rest for each place; the best moves up in front of the others, which keep their
    // order, so equal records stay as they were.
    CSavedUnitRecords& records = entry->records;
    for (int32_t i = 0; i + 1 < records.GetSize(); ++i)
    {
        int32_t best = i;
        for (int32_t j = i + 1; j < records.GetSize(); ++j)
        {
            if (better(records[j], records[best]))
                best = j;
        }
        // The rotation shifts the records in between one place back. Hit points 50, 30, 10 become
        // 10, 50, 30 and then 10, 30, 50. A plain swap could carry a record past an equal one.
        if (best != i)
            std::rotate(records.begin() + i, records.begin() + best, records.begin() + best + 1);
    }
}
