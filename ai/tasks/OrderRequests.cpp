// The requests that put building and unit orders on the computer player's order list. A request for a type already
// listed only raises that order; a missing prerequisite is requested first, one step more urgent; a request that can
// never be met is refused.
#include "ai/tasks/OrderRequests.h"

#include "ai/CAIPlayer.h"
#include "ai/tasks/TypeCatalogues.h"
#include "app/state/GameFlowValues.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeRecordFields.h"
#include "players/CPlayer.h"

#include <cstdint>
#include <utility>

namespace
{

// Requirement chains of a damaged or modded database may loop (a building that needs itself, or two that need each
// other): a request goes no deeper than this many prerequisites and is refused beyond.
constexpr int32_t MaxPrerequisiteDepth = 16;
// Number of prerequisite requests now nested, shared by all computer players; it is back at 0 once
// the outermost request returns.
int32_t g_prerequisiteDepth = 0;

// Scope guard for the depth: the destructor lowers it on every way out. Copying is deleted because
// a copy would lower the count without having raised it.
struct CPrerequisiteLevel
{
    CPrerequisiteLevel() { ++g_prerequisiteDepth; }
    ~CPrerequisiteLevel() { --g_prerequisiteDepth; }
    CPrerequisiteLevel(const CPrerequisiteLevel&) = delete;
    CPrerequisiteLevel& operator=(const CPrerequisiteLevel&) = delete;
};

// Gives -1 for a negative type, an unknown record or no requirement. AddBuildingOrder refuses -1,
// which in turn refuses the request that asked.
int32_t RequiredBuildingOf(int32_t type)
{
    const CParRecord* record = type < 0 ? nullptr : CParamDatabase::Instance().GetRecord(type);
    return record != nullptr ? record->GetIntOr(ObjectTypeFields::RequiredBuilding, -1) : -1;
}

// A new building order's build state: refused once its limit is reached; a missing required building is ordered
// first, one step more urgent, and the order is refused when that cannot be.
bool PrerequisitesOrdered(CAIPlayer& ai, CPlayer& player, int32_t type, int32_t priority)
{
    int32_t flags = 0;
    player.GetBuildState(type, flags, nullptr);
    if ((flags & aiorders::FlagLimitReached) != 0)
        return false;
    if ((flags & aiorders::FlagRequirementMissing) == 0)
        return true;
    // A building that needs itself is not listed yet while its prerequisite is requested, so
    // RaiseOrder cannot end the loop. The depth climbs to 16, this test fails, and each level
    // returns without filing anything.
    if (g_prerequisiteDepth >= MaxPrerequisiteDepth)
        return false;
    const CPrerequisiteLevel level;
    // True means the requirement is listed or already has a site, not that it stands. For a
    // request at 4 it is asked for at 5, and its own missing requirement at 6, so the deepest one
    // comes first in the list.
    return ai.AddBuildingOrder(RequiredBuildingOf(type), priority + aiorders::PrerequisiteBoost, -1, -1, -1, 0, -1) !=
           0;
}

} // namespace

// Matches by type alone, whatever the order's kind, and takes the first hit. It answers 1 even
// when that order already had the priority, since the request is then covered.
int32_t CAIPlayer::RaiseOrder(int32_t type, int32_t priority)
{
    for (int32_t i = 0; i < m_aOrders.GetSize(); ++i)
    {
        if (m_aOrders[i].type != type)
            continue;
        RaiseOrderAt(i, priority);
        return 1;
    }
    return 0;
}

// Priorities only go up here. The order is taken out and inserted again to keep the list sorted;
// its id and creation tick stay, so raising it does not put off its expiry.
void CAIPlayer::RaiseOrderAt(int32_t index, int32_t priority)
{
    if (m_aOrders[index].priority >= priority)
        return;
    CAIOrder order = std::move(m_aOrders[index]);
    m_aOrders.RemoveAt(index);
    order.priority = priority;
    m_aOrders.InsertSorted(order);
}

// The id lets ExecuteOrders find the order again after the list has shifted, and the creation tick
// is what AgeOrders measures its age from. Both are also written into the caller's order.
int32_t CAIPlayer::FileOrder(CAIOrder& order)
{
    order.id = m_nNextOrderId++;
    order.creationTick = g_nGameTick.load();
    return m_aOrders.InsertSorted(order);
}

int32_t CAIPlayer::DropBuildingOrdersOfCategory(uint32_t category)
{
    int32_t dropped = 0;
    for (int32_t i = 0; i < m_aOrders.GetSize();)
    {
        const CAIOrder& order = m_aOrders[i];
        if (order.kind == CAIOrder::KindBuilding && aicatalogue::CategoryOf(order.type) == category)
        {
            // The next order moves into this index, so i must not advance; the reference to the
            // order is dead from here on.
            m_aOrders.RemoveAt(i);
            ++dropped;
            continue;
        }
        ++i;
    }
    return dropped;
}

// Returns 1 when the need is covered, which may mean a raised order or an existing site rather
// than a new order. Prerequisites are filed before the order itself.
int32_t CAIPlayer::AddBuildingOrder(int32_t type, int32_t priority, int32_t hintX, int32_t hintY, int32_t hintLevel,
                                    int32_t hintRadius, int32_t requiredDirection)
{
    // Type -1 (a unit without producer, a name no record has) is never ordered; orders of other kinds may carry it.
    if (type == -1)
        return 0;
    if (RaiseOrder(type, priority) != 0)
        return 1;
    if (m_pPlayer == nullptr)
        return 0;
    if (m_pPlayer->CountSitesOfCategory(type) > 0)
        return 1;
    if (!PrerequisitesOrdered(*this, *m_pPlayer, type, priority))
        return 0;
    // The mask is 0x300 and the wanted value 0x100, so features with both bits set do not pass.
    // When it applies, each new order uses up one matching entry, and without one the request is
    // refused.
    if ((m_dwFeatures & aiorders::LostCategoryMask) == aiorders::LostCategoryOn)
    {
        const int32_t at = m_aLostCategories.Find(type);
        if (at < 0)
            return 0;
        m_aLostCategories.RemoveAt(at);
    }
    CAIOrder order;
    order.kind = CAIOrder::KindBuilding;
    order.priority = priority;
    order.type = type;
    order.siteDirection = -1;
    order.clearSite = 1;
    order.hintX = hintX;
    order.hintY = hintY;
    order.hintLevel = hintLevel;
    order.hintRadius = hintRadius;
    order.requiredDirection = requiredDirection;
    FileOrder(order);
    return 1;
}

// Unlike AddBuildingOrder this neither raises a listed order nor counts sites, so one type can be
// ordered for several places at once.
int32_t CAIPlayer::AddBuildingOrderAt(int32_t type, int32_t x, int32_t y, int32_t level, int32_t direction,
                                      int32_t priority)
{
    if ((m_dwFeatures & aiorders::FixedSiteFeature) == 0 || m_pPlayer == nullptr || type == -1)
        return 0;
    if (!PrerequisitesOrdered(*this, *m_pPlayer, type, priority))
        return 0;
    CAIOrder order;
    order.kind = CAIOrder::KindBuilding;
    order.priority = priority;
    order.type = type;
    order.siteX = x;
    order.siteY = y;
    order.siteLevel = level;
    order.siteDirection = direction;
    order.clearSite = 1;
    order.dropWhenBlocked = 1;
    order.hintRadius = -1;
    FileOrder(order);
    return 1;
}

// Answers 1 for a raised or a filed order. Only a filed one is added to the production counts.
int32_t CAIPlayer::AddUnitOrder(int32_t unitType, int32_t priority)
{
    if (unitType == -1)
        return 0;
    if (RaiseOrder(unitType, priority) != 0)
        return 1;
    if (m_pPlayer == nullptr)
        return 0;
    int32_t flags = 0;
    m_pPlayer->CanProduce(unitType, flags, nullptr);
    if ((flags & aiorders::FlagLimitReached) != 0)
        return 0;
    const int32_t producer = m_pPlayer->FindTypeOverride(unitType, nullptr);
    if ((flags & aiorders::FlagNoProducerRoom) != 0)
    {
        // The unit order is filed as well, one step below its producer; a producer of -1 refuses
        // both.
        if (AddBuildingOrder(producer, priority + aiorders::PrerequisiteBoost, -1, -1, -1, 0, -1) == 0)
            return 0;
    }
    else if (priority == 0)
    {
        const int32_t at = FindUnitTypeRecord(unitType);
        if (at >= 0)
        {
            int32_t sameProducer = 0;
            for (const CAIOrder& order : m_aOrders)
            {
                if (order.kind == CAIOrder::KindUnit && order.producer == producer)
                    ++sameProducer;
            }
            // The new order is not in the count yet. With limitB 3 and two unit orders for this
            // producer the priority becomes 4; with three it stays 0.
            if (sameProducer < m_aUnitTypes[at].limitB)
                priority = aiorders::DefaultUnitPriority;
        }
    }
    CAIOrder order;
    order.kind = CAIOrder::KindUnit;
    order.priority = priority;
    order.type = unitType;
    order.siteDirection = 0;
    order.hintRadius = 0;
    order.producer = producer;
    FileOrder(order);
    CAIProdCount key;
    key.type = static_cast<uint32_t>(unitType);
    const int32_t counted = m_aProdCounts.Find(key);
    // AgeOrders takes back an expired unit order through TakeBackOrderedUnit, so a filed order has
    // to be counted here. Types without an entry are left uncounted.
    if (counted >= 0)
        ++m_aProdCounts[counted].ordered;
    return 1;
}

int32_t CAIPlayer::OrderBuilding(int32_t type, int32_t priority)
{
    return AddBuildingOrder(type, priority, -1, -1, -1, 0, -1);
}

// Types without a record or with a limitB of 0 are passed over silently, and the caller does not
// learn whether an order was made.
void CAIPlayer::OrderUnit(int32_t unitType, int32_t priority)
{
    const int32_t at = FindUnitTypeRecord(unitType);
    if (at >= 0 && m_aUnitTypes[at].limitB > 0)
        AddUnitOrder(unitType, priority);
}

// A listed order is enough for 1, even before production starts; the side's queue is asked only
// when the list has none.
int32_t CAIPlayer::IsUnitProduced(int32_t type)
{
    for (const CAIOrder& order : m_aOrders)
    {
        if (order.type == type)
            return 1;
    }
    if (m_pPlayer == nullptr || type == -1)
        return 0;
    int32_t orderable = 0;
    int32_t remaining = 0;
    int32_t freePlaces = 0;
    int32_t queued = 0;
    int32_t longestWait = 0;
    int32_t flags = 0;
    m_pPlayer->GetProductionState(type, nullptr, orderable, remaining, freePlaces, queued, longestWait, flags);
    return queued > 0 ? 1 : 0;
}
