// The equipment orders of a computer player: from its equipment catalogue it orders the next item of a line once
// enough of its units carry the line, a building of the item's producer is free and the money limit allows it; the
// order executor hands each order to such a building as command 338, which researches or makes the item.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Equipment.h"
#include "ai/tasks/TypeCatalogues.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CMagic.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace
{

constexpr uint16_t CommandStartUpdate = 338;
constexpr int32_t NoType = -1;
// The task files nothing more once this many lines are under research or ordered.
constexpr int32_t MaxBusy = 3;
constexpr int32_t MaxOrdersPerRun = 2;
// An equipment order starts at this priority, one less per level the line has passed.
constexpr int32_t BasePriority = 2;
// Carriers an item needs beyond the first of its line: this many and two more per level passed.
constexpr int64_t CarriersOfNextLevel = 3;
constexpr int64_t CarriersPerLevel = 2;

// Priority offsets of magic items by magic kind 0..8; "none" (never ordered) for the others, negative ones included.
constexpr int32_t NoOffset = -1;
constexpr int32_t MagicOffsets[] = {1, NoOffset, 1, 2, NoOffset, 1, 2, 5, 5};

int32_t MagicOffsetOf(int32_t magicKind)
{
    constexpr auto count = static_cast<int32_t>(sizeof(MagicOffsets) / sizeof(MagicOffsets[0]));
    return magicKind >= 0 && magicKind < count ? MagicOffsets[magicKind] : NoOffset;
}

struct SEquipmentCandidate
{
    int64_t value = 0;
    int32_t entry = 0;
};

// The candidates of a run, in the order they are filed: kept for the process, emptied before and after use.
std::vector<SEquipmentCandidate>& EquipmentCandidates()
{
    static std::vector<SEquipmentCandidate> candidates;
    return candidates;
}

// The side's live units that carry an item of the line.
int32_t CountCarriers(CPlayer& player, uint32_t key)
{
    int32_t carriers = 0;
    ForEachLinked(*player.GetUnits(),
                  [&](CGeneric* unit)
                  {
                      for (int32_t i = 0; i < unit->GetEquipmentCount(); ++i)
                      {
                          const CGeneric* item = unit->GetEquipment(i);
                          if (item != nullptr && aicatalogue::CategoryOf(item->GetTypeId()) == key)
                          {
                              ++carriers;
                              return;
                          }
                      }
                  });
    return carriers;
}

bool IsOrdered(const CAIOrderTable& orders, int32_t type)
{
    return std::any_of(orders.begin(), orders.end(), [type](const CAIOrder& order) { return order.type == type; });
}

int32_t CountEquipmentOrders(const CAIOrderTable& orders)
{
    return static_cast<int32_t>(std::count_if(
        orders.begin(), orders.end(), [](const CAIOrder& order) { return order.kind == CAIOrder::KindEquipment; }));
}

// Whether the limit table holds the item back: scripts allow a line only below its limit version.
bool IsBeyondLimit(const CGamePlayer& side, int32_t item)
{
    const int32_t at = side.m_aDisabledUpdates.FindExact(aicatalogue::CategoryOf(item));
    const int32_t limit = at >= 0 ? side.m_aDisabledUpdates[at].researched : NoType;
    return limit != NoType && aiequipment::VersionOf(limit) <= aiequipment::VersionOf(item);
}

int32_t ClampToInt(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t CAIPlayer::CountResearchInProgress() const
{
    const CGamePlayer* side = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    if (side == nullptr)
        return 0;
    return static_cast<int32_t>(std::count_if(side->m_aUpdates.begin(), side->m_aUpdates.end(),
                                              [](const SUpdateEntry& entry) { return entry.inProgress != NoType; }));
}

int32_t CAIPlayer::CountFreeProducers(int32_t producer)
{
    if (m_pPlayer == nullptr)
        return 0;
    const uint32_t key = aicatalogue::CategoryOf(producer);
    int32_t free = 0;
    ForEachLinked(*m_pPlayer->GetBuildings(),
                  [&](CGeneric* object)
                  {
                      const auto* building = dynamic_cast<const CBuilding*>(object);
                      if (building != nullptr && aicatalogue::CategoryOf(building->GetTypeId()) == key &&
                          building->GetUpdateId() == NoType)
                          ++free;
                  });
    for (const CAIOrder& order : m_aOrders)
    {
        const CParRecord* item = CParamDatabase::Instance().GetRecord(order.type);
        if (order.kind == CAIOrder::KindEquipment && aicatalogue::CategoryOf(aiequipment::ProducerOf(item)) == key)
            --free;
    }
    return free;
}

void CAIPlayer::ThinkEquipment()
{
    if ((m_dwTaskSwitches & (TaskEquipmentCatalogue | TaskEquipmentOrders)) == 0 || m_pPlayer == nullptr)
        return;
    const CGamePlayer* side = m_pPlayer->GetGamePlayer();
    if (side == nullptr)
        return;
    int32_t busy = CountResearchInProgress() + CountEquipmentOrders(m_aOrders);
    if (busy > MaxBusy)
        return;
    std::vector<SEquipmentCandidate>& candidates = EquipmentCandidates();
    candidates.clear();
    for (int32_t i = 0; i < m_aEquipmentTypes.GetSize(); ++i)
    {
        CAIEquipmentType& entry = m_aEquipmentTypes[i];
        if (entry.items.IsEmpty())
            continue;
        const int32_t item = entry.items[0];
        const uint32_t key = aicatalogue::CategoryOf(item);
        if (IsBeyondLimit(*side, item) || IsOrdered(m_aOrders, item))
            continue;
        if (const int32_t at = side->m_aUpdates.FindExact(key); at >= 0)
        {
            const SUpdateEntry& line = side->m_aUpdates[at];
            if (line.inProgress != NoType)
                continue;
            // The side has reached the item meanwhile: the line passed a level.
            if (line.researched != NoType && aiequipment::VersionOf(line.researched) >= aiequipment::VersionOf(item))
            {
                if (entry.passedLevels < INT32_MAX)
                    ++entry.passedLevels;
                entry.items.RemoveAt(0);
                continue;
            }
        }
        // An item the database does not know is never ordered.
        const CParRecord* record = CParamDatabase::Instance().GetRecord(item);
        if (record == nullptr || m_pPlayer->GetWholeMoneyMaximum() < record->GetInt(ObjectTypeFields::Cost) ||
            CountFreeProducers(entry.producer) <= 0)
            continue;
        const int64_t need = aiequipment::VersionOf(item) == 0
                                 ? 1
                                 : CarriersPerLevel * int64_t{entry.passedLevels} + CarriersOfNextLevel;
        if (CountCarriers(*m_pPlayer, key) < need)
            continue;
        int64_t value = entry.passedLevels;
        if (entry.kind == aiequipment::KindMagic)
        {
            const int32_t offset = MagicOffsetOf(record->GetInt(CMagic::FieldMagicKind));
            if (offset == NoOffset)
                continue;
            value += offset;
        }
        const auto place =
            std::find_if(candidates.begin(), candidates.end(),
                         [&](const SEquipmentCandidate& other) {
                             return other.value > value ||
                                    (other.value == value && m_aEquipmentTypes[other.entry].kind > entry.kind);
                         });
        candidates.insert(place, SEquipmentCandidate{value, i});
    }
    int32_t filed = 0;
    for (const SEquipmentCandidate& candidate : candidates)
    {
        const CAIEquipmentType& entry = m_aEquipmentTypes[candidate.entry];
        if (CountFreeProducers(entry.producer) <= 0)
            continue;
        CAIOrder order;
        order.kind = CAIOrder::KindEquipment;
        order.priority = ClampToInt(int64_t{BasePriority} - entry.passedLevels);
        order.type = entry.items[0];
        order.pieceKind = 0;
        order.repeatCount = 0;
        FileOrder(order);
        ++busy;
        ++filed;
        if (busy > MaxBusy || filed == MaxOrdersPerRun)
            break;
    }
    candidates.clear();
}

int32_t CAIPlayer::ExecuteEquipmentOrder(CAIOrder& order, int32_t& waiting, int32_t& done)
{
    waiting = 0;
    done = 0;
    const CParRecord* record = CParamDatabase::Instance().GetRecord(order.type);
    // An order of an item the database does not know cannot be carried out.
    if (m_pPlayer == nullptr || record == nullptr)
        return 1;
    const int32_t cost = record->GetInt(ObjectTypeFields::Cost);
    const int32_t producer = aiequipment::ProducerOf(record);
    // The order still stands in the list and counts against its own producers.
    if (m_pPlayer->GetWholeMoneyMaximum() < cost || CountFreeProducers(producer) < 0)
        return 1;
    CBuilding* building = nullptr;
    ForEachLinked(*m_pPlayer->GetBuildings(),
                  [&](CGeneric* object)
                  {
                      auto* candidate = dynamic_cast<CBuilding*>(object);
                      if (building == nullptr && candidate != nullptr &&
                          aicatalogue::CategoryOf(candidate->GetTypeId()) == aicatalogue::CategoryOf(producer) &&
                          candidate->GetUpdateId() == NoType)
                          building = candidate;
                  });
    if (building == nullptr)
        return 0;
    if (m_pPlayer->GetWholeMoney() < cost)
    {
        waiting = 1;
        return 0;
    }
    auto* command = new CCommand(CommandStartUpdate);
    command->m_dwObjID = order.type;
    building->SetCommand(command);
    command->Release();
    done = 1;
    return 1;
}
