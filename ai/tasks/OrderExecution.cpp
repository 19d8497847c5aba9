// The order task: every period of think speed 1 the computer player ages its orders (old ones expire, waiting ones
// climb in priority) and offers them, highest priority first, to the executor of their kind. Executors answer 1 when
// their order is done; one that sets stop (the side cannot pay) ends the run so that no cheaper order jumps the
// queue.
#include "ai/AIPlayerTimers.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/CTimerTable.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{

constexpr int32_t ExpiryAge = 12000;
constexpr int32_t BridgeExpiryAge = 24000;
// Ticks after an equipment order was carried out during which one that waits for money lets the others go on.
constexpr uint32_t EquipmentPause = 7200;
// A waiting order climbs one priority point per this many ticks of waiting.
constexpr uint32_t PriorityStepTicks = 400;

// The run's snapshot of order ids and the ageing's scratch list: kept for the process, emptied before and after use.
std::vector<int32_t>& OrderIdSnapshot()
{
    static std::vector<int32_t> ids;
    return ids;
}

std::vector<CAIOrder>& AgeingScratch()
{
    static std::vector<CAIOrder> orders;
    return orders;
}

// The index of the order with the id: at the expected index when it is there, else the first in the list; -1 when
// none has it.
int32_t FindOrderById(const CAIOrderTable& orders, int32_t id, int32_t expected)
{
    if (expected >= 0 && expected < orders.GetSize() && orders[expected].id == id)
        return expected;
    for (int32_t i = 0; i < orders.GetSize(); ++i)
    {
        if (orders[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

void CAIPlayer::AgeOrders()
{
    std::vector<CAIOrder>& raised = AgeingScratch();
    raised.clear();
    const uint32_t now = CGame::GetGameTick();
    const int32_t period = m_anThinkSpeed[1];
    for (int32_t i = 0; i < m_aOrders.GetSize();)
    {
        CAIOrder& order = m_aOrders[i];
        const auto age = static_cast<int32_t>(now - order.creationTick);
        const int32_t expiry = order.kind == CAIOrder::KindBridge ? BridgeExpiryAge : ExpiryAge;
        if (age <= expiry || (order.kind == CAIOrder::KindRoad && order.siteX != -1))
        {
            order.waitingTime =
                static_cast<int32_t>(static_cast<uint32_t>(order.waitingTime) + static_cast<uint32_t>(period));
            if (static_cast<uint32_t>(order.waitingTime) < PriorityStepTicks)
            {
                ++i;
                continue;
            }
            raised.push_back(std::move(order));
            m_aOrders.RemoveAt(i);
            continue;
        }
        if (order.kind == CAIOrder::KindUnit)
            TakeBackOrderedUnit(order.type);
        m_aOrders.RemoveAt(i);
    }
    for (CAIOrder& order : raised)
    {
        order.waitingTime = 0;
        // A script may have asked for the largest priority already.
        if (order.priority < INT32_MAX)
            ++order.priority;
        m_aOrders.InsertSorted(order);
    }
    raised.clear();
}

void CAIPlayer::ExecuteOrders()
{
    AgeOrders();
    std::vector<int32_t>& ids = OrderIdSnapshot();
    ids.clear();
    bool buildingGate = false;
    for (const CAIOrder& order : m_aOrders)
    {
        ids.push_back(order.id);
        buildingGate = buildingGate || order.kind == CAIOrder::KindRoad;
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        int32_t at = FindOrderById(m_aOrders, ids[i], static_cast<int32_t>(i));
        if (at < 0)
            continue;
        CAIOrder order = m_aOrders[at];
        int32_t stop = 0;
        int32_t skip = 0;
        int32_t done = 0;
        switch (order.kind)
        {
            case CAIOrder::KindBuilding:
                // One building order a run, and none while a road is to be laid.
                if (!buildingGate)
                {
                    done = ExecuteBuildingOrder(order, stop, skip);
                    buildingGate = true;
                    if (done == 0 && skip != 0)
                        stop = 0;
                }
                break;
            case CAIOrder::KindRoad:
                done = ExecuteRoadOrder(order, stop);
                break;
            case CAIOrder::KindUnit:
                done = ExecuteUnitOrder(order, stop, skip);
                if (done == 0 && skip != 0)
                    stop = 0;
                break;
            case CAIOrder::KindBridge:
            {
                CTimerScope timing(Timer_AIPlayer_Bridges);
                done = ExecuteBridgeOrder(order, stop);
                break;
            }
            case CAIOrder::KindEquipment:
            {
                int32_t carriedOut = 0;
                done = ExecuteEquipmentOrder(order, stop, carriedOut);
                if (done != 0 && carriedOut != 0)
                    m_nEquipmentTick = static_cast<int32_t>(CGame::GetGameTick());
                // Waiting for money holds the cheaper orders back only while nothing is researched and the last
                // equipment order lies a while back.
                else if (done == 0 && stop != 0 &&
                         (CountResearchInProgress() > 0 ||
                          CGame::GetGameTick() - static_cast<uint32_t>(m_nEquipmentTick) <= EquipmentPause))
                    stop = 0;
                break;
            }
            default:
                done = 1;
                break;
        }
        at = FindOrderById(m_aOrders, ids[i], at);
        if (at < 0)
            continue;
        m_aOrders[at] = std::move(order);
        if (done != 0)
            m_aOrders.RemoveAt(at);
        else if (stop != 0)
            break;
    }
    ids.clear();
}
