// Which units a computer player trains: the minimum harvesters and builders, then one unit at a time chosen by the
// script's production counts or, without them, drawn at random with fixed weights per unit class; and the unit
// order's execution as player command 348.
#include "ai/CAIPlayer.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "players/CPlayer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{

// Random-stream tags of the random pick, drawn in this order.
constexpr int32_t TagPickClass = 4121;
constexpr int32_t TagPickUniform = 4174;
constexpr int32_t TagPickCheapest = 4177;

constexpr int32_t ProductionClassCount = 6;
// The weight of each unit class in the random pick.
constexpr std::array<int32_t, ProductionClassCount> ProductionClassWeights = {15, 7, 5, 6, 75, 10};

// Priorities of the minimum harvesters and builders: none at all, or some but too few.
constexpr int32_t PriorityFirstOfClass = 100;
constexpr int32_t PriorityHarvester = 12;
constexpr int32_t PriorityBuilder = 10;
constexpr int32_t PriorityPlanned = 0;
// No further unit is planned while this many unit orders wait.
constexpr int32_t MaxWaitingUnitOrders = 10;

constexpr uint16_t CommandAddUnitToProduction = 348;

// What production is still owed to a production count; 64 bits because a script may set any count.
int64_t MissingOf(const CAIProdCount& entry)
{
    return int64_t{entry.wanted} - entry.produced - entry.ordered;
}

// The producing building is asked one higher than the order; a script may give an order the largest priority.
int32_t PriorityAbove(int32_t priority)
{
    return priority < INT32_MAX ? priority + 1 : priority;
}

// Largest missing count first; entries with an equal count keep their table order.
void SortByMissing(std::vector<const CAIProdCount*>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CAIProdCount* a, const CAIProdCount* b) { return MissingOf(*a) > MissingOf(*b); });
}

} // namespace

int32_t CAIPlayer::CountUnitOrders() const
{
    int32_t count = 0;
    for (const CAIOrder& order : m_aOrders)
        count += order.kind == CAIOrder::KindUnit ? 1 : 0;
    return count;
}

void CAIPlayer::PlanUnitProduction()
{
    if ((m_dwFeatures & FeatureProductionPlanning) == 0)
        return;
    // The minimums look at the first catalogued type of their class: what the side has plus what is on its way.
    auto keepMinimum = [this](int32_t unitClass, int32_t minimum, int32_t priorityFew)
    {
        for (const CAIUnitType& entry : m_aUnitTypes)
        {
            if (entry.unitClass != unitClass)
                continue;
            const int64_t n = int64_t{entry.count} + entry.inProduction;
            if (n >= minimum || entry.limitB <= 0)
                return false;
            AddUnitOrder(static_cast<int32_t>(entry.type), n <= 0 ? PriorityFirstOfClass : priorityFew);
            return true;
        }
        return false;
    };
    const bool harvesterRequested = keepMinimum(CAIUnitType::ClassHarvester, m_nMinHarvesters, PriorityHarvester);
    if (keepMinimum(CAIUnitType::ClassBuilder, m_nMinBuilders, PriorityBuilder) || harvesterRequested)
        return;
    if (CountUnitOrders() >= MaxWaitingUnitOrders)
        return;
    int32_t type = m_aProdCounts.GetSize() > 0 ? PickUnitByProdCounts() : -1;
    if (type == -1)
        type = PickRandomUnitType();
    if (type != -1)
        AddUnitOrder(type, PriorityPlanned);
}

int32_t CAIPlayer::PickUnitByProdCounts()
{
    auto makeable = [this](const CAIProdCount& entry)
    {
        const int32_t at = FindUnitTypeRecord(static_cast<int32_t>(entry.type));
        return at >= 0 && m_aUnitTypes[at].limitB > 0 ? &m_aUnitTypes[at] : nullptr;
    };
    // When no count is short any more the counts start over.
    const bool anyShort =
        std::any_of(m_aProdCounts.begin(), m_aProdCounts.end(),
                    [&](const CAIProdCount& entry) { return MissingOf(entry) > 0 && makeable(entry) != nullptr; });
    if (!anyShort)
    {
        for (CAIProdCount& entry : m_aProdCounts)
            entry.produced = 0;
    }
    std::vector<const CAIProdCount*> picks;
    for (const CAIProdCount& entry : m_aProdCounts)
    {
        const CAIUnitType* record = makeable(entry);
        if (record != nullptr && record->limitA > 0 && MissingOf(entry) > 0)
            picks.push_back(&entry);
    }
    if (picks.empty())
    {
        for (const CAIProdCount& entry : m_aProdCounts)
        {
            if (makeable(entry) != nullptr)
                picks.push_back(&entry);
        }
    }
    SortByMissing(picks);
    return picks.empty() ? -1 : static_cast<int32_t>(picks.front()->type);
}

int32_t CAIPlayer::PickRandomUnitType()
{
    std::vector<const CAIUnitType*> candidates;
    for (const CAIUnitType& entry : m_aUnitTypes)
    {
        if (entry.limitB > 0 && entry.limitA > 0)
            candidates.push_back(&entry);
    }
    if (candidates.empty())
    {
        for (const CAIUnitType& entry : m_aUnitTypes)
        {
            if (entry.limitB > 0)
                candidates.push_back(&entry);
        }
    }
    // Each class present counts its weight once; a class outside the table (a damaged save) weighs nothing.
    std::array<bool, ProductionClassCount> present{};
    for (const CAIUnitType* entry : candidates)
    {
        if (entry->unitClass >= 0 && entry->unitClass < ProductionClassCount)
            present[static_cast<size_t>(entry->unitClass)] = true;
    }
    int32_t total = 0;
    for (int32_t c = 0; c < ProductionClassCount; ++c)
        total += present[static_cast<size_t>(c)] ? ProductionClassWeights[static_cast<size_t>(c)] : 0;
    if (total == 0)
        return -1;
    const int32_t r = GameRand7(TagPickClass) % total;
    int32_t chosen = -1;
    for (int32_t c = 0, reach = 0; c < ProductionClassCount && chosen < 0; ++c)
    {
        if (!present[static_cast<size_t>(c)])
            continue;
        reach += ProductionClassWeights[static_cast<size_t>(c)];
        if (r < reach)
            chosen = c;
    }
    std::vector<const CAIUnitType*> ofClass;
    for (const CAIUnitType* entry : candidates)
    {
        if (entry->unitClass == chosen)
            ofClass.push_back(entry);
    }
    std::stable_sort(ofClass.begin(), ofClass.end(),
                     [](const CAIUnitType* a, const CAIUnitType* b) { return a->price < b->price; });
    if (ofClass.empty())
        return -1;
    const auto size = static_cast<int32_t>(ofClass.size());
    const CAIUnitType* pick = ofClass[static_cast<size_t>(GameRand7(TagPickUniform) % size)];
    // Leaning to the cheap end: the first of at most one draw per entry that is divisible by 3 takes the entry at
    // that position; when none is, the uniform pick stands.
    for (int32_t i = 0; i < size; ++i)
    {
        if (GameRand7(TagPickCheapest) % 3 == 0)
        {
            pick = ofClass[static_cast<size_t>(i)];
            break;
        }
    }
    return static_cast<int32_t>(pick->type);
}

void CAIPlayer::TakeBackOrderedUnit(int32_t type)
{
    CAIProdCount key;
    key.type = static_cast<uint32_t>(type);
    const int32_t at = m_aProdCounts.Find(key);
    if (at >= 0)
        m_aProdCounts[at].ordered = std::max(m_aProdCounts[at].ordered - 1, 0);
}

int32_t CAIPlayer::ExecuteUnitOrder(CAIOrder& order, int32_t& stop, int32_t& skip)
{
    stop = 0;
    skip = 0;
    if (m_pPlayer == nullptr)
        return 1;
    int32_t flags = 0;
    const int32_t canProduce = m_pPlayer->CanProduce(order.type, flags, nullptr);
    // A type at its limit, or one whose producing building cannot even be ordered, is given up.
    if ((flags & CPlayer::StateLimit) != 0 ||
        ((flags & CPlayer::StateGroupFull) != 0 &&
         AddBuildingOrder(order.producer, PriorityAbove(order.priority), -1, -1, -1, 0, -1) == 0))
    {
        TakeBackOrderedUnit(order.type);
        return 1;
    }
    if (canProduce == 0)
    {
        // Without the money the order waits and holds the lower orders back, unless the price can never be met.
        stop = (flags & CPlayer::StateMoney) != 0 ? 1 : 0;
        skip = (flags & CPlayer::StateNeverAffordable) != 0 ? 1 : 0;
        return 0;
    }
    auto* command = new CCommand(CommandAddUnitToProduction);
    command->m_dwObjID = static_cast<uint32_t>(order.type);
    if (m_pPlayer->SetPlayerCommand1(command) != 0)
    {
        const int32_t at = FindUnitTypeRecord(order.type);
        if (at >= 0)
            ++m_aUnitTypes[at].inProduction;
    }
    command->Release();
    return 1;
}

void CAIPlayer::SetUnitProdCount(int32_t type, int32_t count)
{
    CAIProdCount key;
    key.type = static_cast<uint32_t>(type);
    const int32_t at = m_aProdCounts.Find(key);
    if (count < 0)
    {
        if (at >= 0)
            m_aProdCounts.RemoveAt(at);
        return;
    }
    if (at >= 0)
    {
        m_aProdCounts[at].wanted = count;
        return;
    }
    // A new count starts from what is already on its way: the orders of the type and the side's production.
    int32_t ordered = 0;
    for (const CAIOrder& order : m_aOrders)
        ordered += order.type == type ? 1 : 0;
    if (m_pPlayer != nullptr)
        ordered += m_pPlayer->GetInProductionCount(type);
    key.ordered = ordered;
    key.produced = 0;
    key.wanted = count;
    m_aProdCounts.InsertSorted(key);
}

int32_t CAIPlayer::GetUnitProdCount(int32_t type) const
{
    CAIProdCount key;
    key.type = static_cast<uint32_t>(type);
    const int32_t at = m_aProdCounts.Find(key);
    return at >= 0 ? m_aProdCounts[at].wanted : -1;
}
