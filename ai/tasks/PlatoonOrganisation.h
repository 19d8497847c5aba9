#pragma once

#include "ai/AIRecords.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace aisite
{
class CCellBitMap;
}

// The free units of a side by cell, while the start-up organisation groups them: one bit per cell that holds a
// filed unit, and the units by cell key (y * 256 + x) in 17 buckets chosen by (key >> 4) mod 17. Each bucket keeps
// its keys in the order they were filed, so the seed of every group is the same on every peer.
class CAIFreeUnitMap
{
public:
    static constexpr int32_t Buckets = 17;
    static int32_t BucketOf(int32_t key) { return (key >> 4) % Buckets; }

    // The cell bits: the site search's scanned map, borrowed while the organisation runs.
    aisite::CCellBitMap& Cells();
    // Clears the cell bits and drops every filed unit.
    void Clear();
    // Files the unit (a new counted reference) under the key; a unit filed there before is dropped and the new
    // one keeps its place in the bucket.
    void Put(int32_t key, CActive* unit);
    // Takes the unit filed under the key out of the map; the caller gets its reference. Null when none.
    CActive* Take(int32_t key);
    bool IsEmpty() const;
    // The key of the first entry of the lowest non-empty bucket, -1 when the map is empty.
    int32_t FirstKey() const;

private:
    struct SEntry
    {
        int32_t key = 0;
        CAIRef<CActive> unit;
    };
    std::array<std::vector<SEntry>, Buckets> m_buckets;
};

// One group of units that stand together: counted references in the order they were found.
struct CAIUnitGroup
{
    std::vector<CAIRef<CActive>> units;
};

// The groups of one organisation, in the order they were formed.
class CAIUnitGroupTable
{
public:
    int32_t GetSize() const { return static_cast<int32_t>(m_groups.size()); }
    CAIUnitGroup& operator[](int32_t index) { return *m_groups[static_cast<size_t>(index)]; }
    // Appends an empty group and answers it.
    CAIUnitGroup& Add();
    void RemoveAt(int32_t index);
    void Clear() { m_groups.clear(); }

private:
    std::vector<std::unique_ptr<CAIUnitGroup>> m_groups;
};

namespace aiplatoons
{

// The user commands of the standing modes.
inline constexpr uint16_t CommandUserOneParam0 = 127;
inline constexpr uint16_t CommandUserOneParam1 = 128;
inline constexpr uint16_t CommandUserOneParam2 = 129;

// Bits of a unit type's records that the organisation and the intake read: category B in the flag byte, and the
// unit flag that keeps the unit's own modes.
inline constexpr uint32_t CategoryBBit = 0x80;
inline constexpr uint32_t KeepsOwnModesBit = 0x100;

// Whether a unit's type makes it a unit of category B.
bool IsCategoryB(const CGeneric& unit);
// Whether a unit's type keeps the unit's own take-equipment and smart attack modes.
bool KeepsOwnModes(const CGeneric& unit);

// Calls visit (CGeneric&) for each live unit of the side's list, in order; dead entries are released and removed
// on the way. The visit must not change the list.
template <class Visit>
void ForEachLiveUnit(CPlayer* player, Visit&& visit)
{
    if (player == nullptr)
        return;
    CPlayerUnitList*& units = *player->GetUnits();
    for (int32_t i = 0; units != nullptr && i < units->GetSize();)
    {
        CGeneric* unit = (*units)[i];
        if (unit == nullptr || !unit->IsLinked())
        {
            RemoveListElement(units, i);
            continue;
        }
        visit(*unit);
        ++i;
    }
}

// The group table and the key stack of the grouping, shared by every computer player of the process (scratch that
// holds nothing between organisations).
CAIUnitGroupTable& UnitGroups();
std::vector<int32_t>& GroupingStack();

} // namespace aiplatoons
