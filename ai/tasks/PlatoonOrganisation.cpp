// The start-up organisation of a computer player's units into platoons, and the filing and standing modes of its
// platoons.
#include "ai/tasks/PlatoonOrganisation.h"

#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "core/CGuid.h"
#include "core/GameRandom.h"
#include "core/TraceLog.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/CMoveable.h"

#include <algorithm>

namespace
{

// Tags of the mode draws of stream 7.
constexpr int32_t TagInvertMode128 = 4597;
constexpr int32_t TagInvertMode129 = 4605;
constexpr int32_t TagRandomCommand = 4611;
constexpr int32_t TagRandomCommandValue = 4615;
// The values of the random command 127, by draw modulo 3.
constexpr uint8_t RandomCommandValues[3] = {1, 3, 4};
// Every fourth unit of category B and every fifth of category A stays free for the fighting platoons.
constexpr int32_t CategoryBStride = 4;
constexpr int32_t CategoryAStride = 5;
// The command of a unit on its way into a building.
constexpr uint16_t CommandEnter = 14;
constexpr int32_t GridSize = aisite::GridSize;

// A user command with its value in the x byte of its first position, handed to the platoon's class entry.
void GiveMode(CAIPlatoon& platoon, uint16_t number, uint8_t value)
{
    // The platoon gets the command before the creating reference is released, so from then on the
    // command lives only by whatever references the platoon's side has taken.
    auto* command = new CCommand(number);
    command->m_pos1.x = value;
    platoon.SetCommand(command);
    command->Release();
}

// Octagonal distance of two map positions in 1/256 cell.
int32_t PositionDistance(const CShort3& a, int32_t refX, int32_t refY)
{
    // Both coordinates are widened to signed 32 bits before the subtraction, so a position west or
    // north of the reference gives a negative difference instead of wrapping.
    return aisite::OctagonalDistance(static_cast<int32_t>(a.GetUX()) - refX, static_cast<int32_t>(a.GetUY()) - refY);
}

// Free means belonging to no platoon. The organisation asks this again at each stage, because a
// unit that was free when filed may have joined a platoon since.
bool IsFree(const CActive& unit)
{
    return unit.GetPlatoon() == nullptr;
}

} // namespace

aisite::CCellBitMap& CAIFreeUnitMap::Cells()
{
    return aisite::ScannedMap();
}

void CAIFreeUnitMap::Clear()
{
    // These bits belong to the site search's shared map, so this wipes the whole of it, not just
    // the cells this object has set.
    Cells().Clear();
    for (auto& bucket : m_buckets)
        bucket.clear();
}

void CAIFreeUnitMap::Put(int32_t key, CActive* unit)
{
    // The shift by four puts 16 neighbouring cells of a row into one bucket: the cell x 3, y 2 has
    // key 515, 515 >> 4 is 32, and 32 % 17 gives bucket 15.
    std::vector<SEntry>& bucket = m_buckets[static_cast<size_t>(BucketOf(key))];
    for (SEntry& entry : bucket)
    {
        if (entry.key == key)
        {
            entry.unit.Reset(unit);
            return;
        }
    }
    SEntry entry;
    entry.key = key;
    entry.unit.Reset(unit);
    bucket.push_back(std::move(entry));
}

CActive* CAIFreeUnitMap::Take(int32_t key)
{
    std::vector<SEntry>& bucket = m_buckets[static_cast<size_t>(BucketOf(key))];
    for (auto at = bucket.begin(); at != bucket.end(); ++at)
    {
        if (at->key == key)
        {
            // The extra reference is taken before the erase, because the entry's own reference
            // goes with it and could be the last one. The caller must adopt or release what it
            // gets.
            CActive* unit = at->unit.Get();
            if (unit != nullptr)
                unit->AddRef();
            bucket.erase(at);
            return unit;
        }
    }
    return nullptr;
}

bool CAIFreeUnitMap::IsEmpty() const
{
    return std::all_of(m_buckets.begin(), m_buckets.end(), [](const auto& bucket) { return bucket.empty(); });
}

int32_t CAIFreeUnitMap::FirstKey() const
{
    // The answer depends on bucket number first and filing order second, not on the smallest key.
    // Taking entries out while grouping therefore moves the seed on in a repeatable order.
    for (const auto& bucket : m_buckets)
    {
        if (!bucket.empty())
            return bucket.front().key;
    }
    return -1;
}

CAIUnitGroup& CAIUnitGroupTable::Add()
{
    // Each group is allocated on its own, so a reference to it stays good while the table grows.
    // It ends when that group is removed.
    m_groups.push_back(std::make_unique<CAIUnitGroup>());
    return *m_groups.back();
}

void CAIUnitGroupTable::RemoveAt(int32_t index)
{
    // An index outside the table is ignored, unlike in the subscript operator, which does not
    // check.
    if (index >= 0 && index < GetSize())
        m_groups.erase(m_groups.begin() + index);
}

namespace aiplatoons
{

bool IsCategoryB(const CGeneric& unit)
{
    const CParRecord* record = unit.GetTypeRecord();
    // A type without a record, or a record without the field, reads as 0 and so counts as category
    // A in the callers.
    return record != nullptr &&
           (static_cast<uint32_t>(record->GetIntOr(TargetTypeFields::Capabilities, 0)) & CategoryBBit) != 0;
}

bool KeepsOwnModes(const CGeneric& unit)
{
    const CParRecord* record = unit.GetTypeRecord();
    return record != nullptr &&
           (static_cast<uint32_t>(record->GetIntOr(UnitTypeFields::UnitFlags, 0)) & KeepsOwnModesBit) != 0;
}

CAIUnitGroupTable& UnitGroups()
{
    static CAIUnitGroupTable groups;
    return groups;
}

std::vector<int32_t>& GroupingStack()
{
    static std::vector<int32_t> stack;
    return stack;
}

} // namespace aiplatoons

// Makes a platoon for this player and enters it among the player's platoons. It answers null when
// Init fails, which callers must expect.
CAIPlatoon* CAIPlayer::MakePlatoon()
{
    auto* platoon = new CAIPlatoon();
    if (platoon->Init(m_pPlayer, 1, CGuid()) == 0)
    {
        platoon->Release();
        TraceLog("Computer player: the side's race makes no platoons\n");
        return nullptr;
    }
    AddPlatoon(platoon);
    // The creating reference is given up here, so the returned pointer is borrowed; a caller that
    // wants to keep it takes its own reference, as the four standing platoons do.
    platoon->Release();
    return platoon;
}

// Puts the platoon on the side that lags behind the wanted proportion, judged by the lengths of
// the two lists it also appends to. A defensive proportion below 1 or forceOffensive decides
// first, so either overrides forceDefensive.
CAIPlatoon* CAIPlayer::ClassifyPlatoon(CAIPlatoon* platoon, int32_t forceOffensive, int32_t forceDefensive)
{
    if (platoon == nullptr)
        return nullptr;
    const int32_t offensiveCount = m_aOffensivePlatoons.GetSize();
    const int32_t defensiveCount = m_aDefensivePlatoons.GetSize();
    const int32_t o = m_nOffensiveProportion;
    const int32_t d = m_nDefensiveProportion;
    bool offensive = true;
    // Whole rounds are compared first, then the remainders within a round. With proportions 2
    // offensive to 1 defensive and empty lists, the results run offensive, defensive, offensive
    // and then repeat: at counts 1 and 0 the rounds are equal and 0 < 1 gives defensive, while at
    // 1 and 1 the defensive side is a round ahead, which gives offensive.
    if (d < 1 || forceOffensive != 0)
        offensive = true;
    else if (o < 1 || forceDefensive != 0)
        offensive = false;
    else if (defensiveCount / d != offensiveCount / o)
        offensive = defensiveCount / d > offensiveCount / o;
    else
        offensive = !(defensiveCount % d < offensiveCount % o);

    // Both bits are written each time, so a platoon classified again does not keep the opposite
    // role's bit.
    platoon->SetStateBits(CAIPlatoon::StateOffensive, offensive ? 1 : 0);
    platoon->SetStateBits(CAIPlatoon::StateDefensive, offensive ? 0 : 1);
    (offensive ? m_aOffensivePlatoons : m_aDefensivePlatoons).AddObject(platoon);
    return platoon;
}

void CAIPlayer::SendPlatoonModes(CAIPlatoon* platoon, int32_t allowRandom)
{
    if (platoon == nullptr)
        return;
    const bool vary = (m_dwTaskSwitches & TaskRandomModes) != 0;
    uint8_t value = (m_dwTaskSwitches & TaskMode128Value) != 0 ? 1 : 0;
    // The draw is made only when variation is switched on, so the switches decide how many numbers
    // are taken from the stream. A draw divisible by 6 flips the mode, 1 to 0 or 0 to 1.
    if (vary && GameRand7(TagInvertMode128) % 6 == 0)
        value ^= 1;
    GiveMode(*platoon, aiplatoons::CommandUserOneParam1, value);

    value = (m_dwTaskSwitches & TaskMode129Value) != 0 ? 1 : 0;
    if (vary && GameRand7(TagInvertMode129) % 5 == 0)
        value ^= 1;
    GiveMode(*platoon, aiplatoons::CommandUserOneParam2, value);

    // The tests run from left to right and the draw comes last, so a locked platoon or a call with
    // allowRandom 0 uses up no random number. The value is drawn only after the first draw
    // succeeds; a second draw of 7 gives index 1 and so value 3.
    if (allowRandom != 0 && vary && (platoon->GetState() & CAIPlatoon::StateLocked) == 0 &&
        GameRand7(TagRandomCommand) % 5 == 0)
        GiveMode(*platoon, aiplatoons::CommandUserOneParam0, RandomCommandValues[GameRand7(TagRandomCommandValue) % 3]);
}

void CAIPlayer::MapFreeUnits(CAIFreeUnitMap& map)
{
    map.Clear();
    aiplatoons::ForEachLiveUnit(m_pPlayer,
                                [&](CGeneric& object)
                                {
                                    CMoveable* unit = object.AsMoveable();
                                    // Units inside a building or in a tower stay where they are.
                                    if (unit == nullptr || unit->GetPosition().GetLevel() > 0 || !IsFree(*unit) ||
                                        unit->IsInsideBuilding() != 0 || unit->IsTowerUnit() != 0)
                                        return;
                                    const CCommand* current = unit->GetCurrentCommand();
                                    if (current != nullptr && current->m_nCom == CommandEnter)
                                        return;
                                    const int32_t x = unit->GetPosition().GetCellX();
                                    const int32_t y = unit->GetPosition().GetCellY();
                                    // The bit and the entry must be set together: the grouping
                                    // spreads along the bits and fetches the units by key, which
                                    // it splits again into x and y by GridSize.
                                    map.Cells().Set(x, y);
                                    map.Put(y * GridSize + x, unit);
                                });
}

// Splits the filed units into groups connected through cell edges, by a flood fill with an
// explicit stack. It uses up the map: when it returns, the entries are gone and each of their
// units sits in a group.
void CAIPlayer::GroupAdjacentUnits(CAIFreeUnitMap& map, CAIUnitGroupTable& groups)
{
    std::vector<int32_t>& stack = aiplatoons::GroupingStack();
    groups.Clear();
    stack.clear();
    while (!map.IsEmpty())
    {
        const int32_t seed = map.FirstKey();
        // A cell's bit is cleared when its key is pushed, not when it is popped. Otherwise a cell
        // with several neighbours in the group would be pushed several times.
        map.Cells().Reset(seed % GridSize, seed / GridSize);
        stack.push_back(seed);
        CAIUnitGroup& group = groups.Add();
        while (!stack.empty())
        {
            const int32_t key = stack.back();
            stack.pop_back();
            if (CActive* unit = map.Take(key))
            {
                group.units.emplace_back();
                // Take has already counted a reference for the caller, so the group adopts it
                // instead of adding another.
                group.units.back().Adopt(unit);
            }
            const int32_t x = key % GridSize;
            const int32_t y = key / GridSize;
            // North, east, south, west.
            for (int32_t direction = 0; direction < 4; ++direction)
            {
                const int32_t nx = x + aisite::DirectionDx[direction];
                const int32_t ny = y + aisite::DirectionDy[direction];
                // The range test must come before the bit test. It also stops a group from running
                // over the edge of a row, where key + 1 would be the first cell of the next row.
                if (nx < 0 || ny < 0 || nx >= GridSize || ny >= GridSize || !map.Cells().Test(nx, ny))
                    continue;
                map.Cells().Reset(nx, ny);
                stack.push_back(ny * GridSize + nx);
            }
        }
    }
}

// Answers the size of the group, not the number of units that joined: units already in a platoon
// are passed over, and with a null platoon nobody joins, yet the size is the same.
int32_t CAIPlayer::AddGroupToPlatoon(CAIPlatoon* platoon, CAIUnitGroup& group)
{
    for (const CAIRef<CActive>& unit : group.units)
    {
        if (platoon != nullptr && unit.Get() != nullptr && IsFree(*unit.Get()))
            unit->SetPlatoon(platoon, 1);
    }
    return static_cast<int32_t>(group.units.size());
}

// The stages depend on their order. The special platoons take their units first, then the units
// still free are grouped, large groups become platoons, the builders' platoon is filled, and the
// remaining groups are merged.
void CAIPlayer::OrganisePlatoons()
{
    if ((m_dwTaskSwitches & TaskPlatoons) == 0)
        return;

    // The platoons the scripts made so far.
    for (int32_t i = 0; m_pPlatoons != nullptr && i < m_pPlatoons->GetSize();)
    {
        CAIPlatoon* platoon = (*m_pPlatoons)[i].Get();
        // Removing an entry moves the next one into its place, so the index stays where it is.
        if (platoon == nullptr || !platoon->IsLinked())
        {
            m_pPlatoons->RemoveAt(i);
            continue;
        }
        ClassifyPlatoon(platoon, 0, 0);
        ++i;
    }

    // Any of these may be null when no platoon can be made; the join below and the builders' stage
    // both check for that.
    m_pHarvesterPlatoon.Reset(MakePlatoon());
    m_pCategoryAPlatoon.Reset(MakePlatoon());
    m_pCategoryBPlatoon.Reset(MakePlatoon());
    m_pBuildersPlatoon.Reset(MakePlatoon());
    SendPlatoonModes(m_pBuildersPlatoon.Get(), 0);

    const auto join = [](CActive& unit, CAIPlatoon* platoon)
    {
        if (platoon != nullptr)
            unit.SetPlatoon(platoon, 1);
    };
    aiplatoons::ForEachLiveUnit(m_pPlayer,
                                [&](CGeneric& object)
                                {
                                    const uint32_t classId = object.GetClassId();
                                    CMoveable* unit = object.AsMoveable();
                                    // Units of this class are left out here because the builders'
                                    // platoon picks them by the same class further down.
                                    if (unit == nullptr || !IsFree(*unit) || IsA(classId, ClassIds::C11300111))
                                        return;
                                    if (IsA(classId, ClassIds::Builder))
                                    {
                                        if (aiplatoons::IsCategoryB(object))
                                        {
                                            // The counter goes up before the test, so from 0 the
                                            // units counted 1, 2 and 3 join and the 4th stays free
                                            // for the grouping. The capture raid advances the same
                                            // counter, so its value also steers that raid.
                                            if (++m_nCategoryBCounter % CategoryBStride != 0)
                                                join(*unit, m_pCategoryBPlatoon.Get());
                                        }
                                        else if (++m_nCategoryACounter % CategoryAStride != 0)
                                            join(*unit, m_pCategoryAPlatoon.Get());
                                    }
                                    else if (IsA(classId, ClassIds::Harvester))
                                        join(*unit, m_pHarvesterPlatoon.Get());
                                });

    CAIUnitGroupTable& groups = aiplatoons::UnitGroups();
    groups.Clear();
    CAIFreeUnitMap map;
    MapFreeUnits(map);
    GroupAdjacentUnits(map, groups);

    // Groups big enough make platoons of their own.
    for (int32_t i = 0; i < groups.GetSize();)
    {
        // MakePlatoon runs only for a group that is large enough. If it fails, the group stays in
        // the table and is tried again in the merging stage.
        CAIPlatoon* platoon =
            static_cast<int32_t>(groups[i].units.size()) >= m_nUnitsInPlatoon ? MakePlatoon() : nullptr;
        if (platoon == nullptr)
        {
            ++i;
            continue;
        }
        SendPlatoonModes(platoon, 1);
        AddGroupToPlatoon(platoon, groups[i]);
        ClassifyPlatoon(platoon, 0, 0);
        groups.RemoveAt(i);
    }

    // The builders' platoon: free builders first, then builders taken from other platoons.
    if (CAIPlatoon* builders = m_pBuildersPlatoon.Get())
    {
        // The member count is tested per unit as well as per pass, since the visit over the list
        // cannot be broken off. The second pass may take members from platoons formed a moment
        // ago.
        for (int32_t pass = 0; pass < 2 && builders->GetMemberCount() < m_nUnitsInBuildersPlatoon; ++pass)
        {
            aiplatoons::ForEachLiveUnit(m_pPlayer,
                                        [&](CGeneric& object)
                                        {
                                            CMoveable* unit = object.AsMoveable();
                                            if (unit == nullptr || !IsA(object.GetClassId(), ClassIds::C11300111) ||
                                                builders->GetMemberCount() >= m_nUnitsInBuildersPlatoon)
                                                return;
                                            const CAIPlatoon* old = unit->GetPlatoon();
                                            if (pass == 0 ? old == nullptr : old != nullptr && old != builders)
                                                unit->SetPlatoon(builders, 1);
                                        });
        }
    }

    // The smaller groups merge, nearest first, until a platoon has its size.
    int32_t refX = 0;
    int32_t refY = 0;
    bool done = false;
    while (!done && groups.GetSize() > 0)
    {
        CAIUnitGroup& first = groups[0];
        // The builders' stage may have taken units that are still listed in a group, so those are
        // dropped before a platoon is made for the group. A platoon without members is avoided
        // that way.
        std::erase_if(first.units,
                      [](const CAIRef<CActive>& unit) { return unit.Get() == nullptr || !IsFree(*unit.Get()); });
        if (first.units.empty())
        {
            groups.RemoveAt(0);
            continue;
        }
        CAIPlatoon* platoon = MakePlatoon();
        if (platoon == nullptr)
            break;
        SendPlatoonModes(platoon, 1);
        AddGroupToPlatoon(platoon, first);
        ClassifyPlatoon(platoon, 0, 0);
        // This destroys the group that first refers to, so first must not be used beyond this
        // point.
        groups.RemoveAt(0);
        // Distances are measured from the first member's position, read once. The reference point
        // does not move as further groups join.
        if (const CActive* leader = platoon->GetMember(0))
        {
            refX = leader->GetPosition().GetUX();
            refY = leader->GetPosition().GetUY();
        }
        while (platoon->GetMemberCount() < m_nUnitsInPlatoon)
        {
            // When the groups run out, the last platoon keeps the members it has, even if they are
            // fewer than m_nUnitsInPlatoon.
            if (groups.GetSize() == 0)
            {
                done = true;
                break;
            }
            int32_t nearest = 0;
            int32_t nearestDistance = 0;
            for (int32_t j = 0; j < groups.GetSize(); ++j)
            {
                const std::vector<CAIRef<CActive>>& units = groups[j].units;
                // Only the first unit stands for a group's place. An empty group counts as
                // distance 0, so it is picked early, adds nobody and leaves the table.
                const int32_t distance = units.empty() || units[0].Get() == nullptr
                                             ? 0
                                             : PositionDistance(units[0]->GetPosition(), refX, refY);
                // The strict comparison lets the group formed earlier win a tie, which keeps the
                // choice repeatable.
                if (j == 0 || distance < nearestDistance)
                {
                    nearest = j;
                    nearestDistance = distance;
                }
            }
            // A group joins whole, so a platoon can exceed its size: with a size of 8 and 5
            // members, a nearest group of 6 free units makes 11.
            AddGroupToPlatoon(platoon, groups[nearest]);
            groups.RemoveAt(nearest);
        }
    }

    // The group table and the stack outlive this call, and the table's groups hold counted
    // references, so units would be kept alive if it were not emptied. Clearing the map also
    // leaves the borrowed cell bits blank.
    groups.Clear();
    aiplatoons::GroupingStack().clear();
    map.Clear();
}
