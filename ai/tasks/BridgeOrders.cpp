// The bridge orders of the computer player: filed by the bridge planner and the bridge rebuilding with the cells of
// one bridge in building order, carried out by the order task piece by piece with the side-level command 347 as far
// as the money goes; and the builders sent to the bank where a new bridge starts.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Bridges.h"
#include "ai/tasks/SiteSearch.h"
#include "ai/tasks/Workers.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "world/CW.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{

// The side-level command that places one piece of the race's bridge type.
constexpr uint16_t PlaceBridgePiece = 347;
// The priority of a bridge order.
constexpr int32_t BridgeOrderPriority = 2;
// An order whose pieces were lost more often than this is finished.
constexpr int32_t BridgeOrderMaxRepeats = 3;
// The ticks all blocked cells of one order may wait for units to move away.
constexpr int32_t BridgeOrderMaxWait = 400;
// The rings searched for free ground round the bank that builders go to.
constexpr int32_t BridgeBuilderRings = 5;
// A builder on another level counts as this many cells further away.
constexpr int32_t BridgeOtherLevelCells = 25;

// Whether the computer player's tasks may send the builder: not left alone by its platoon, not working on a
// command of its own and without a target.
bool IsIdleBuilder(CGeneric* unit)
{
    if (aiworkers::IsInLockedPlatoon(unit))
        return false;
    const auto* scripted = dynamic_cast<const CScriptedActive*>(unit);
    if (scripted != nullptr && scripted->GetScriptCommand() != nullptr)
        return false;
    auto* moveable = dynamic_cast<CMoveable*>(unit);
    return moveable == nullptr || moveable->GetCommandTarget() == nullptr;
}

} // namespace

void CAIPlayer::FileBridgeOrder(const CShort3Array& chain, int32_t kind, const CShort3& bank)
{
    CAIOrder order;
    order.kind = CAIOrder::KindBridge;
    order.priority = BridgeOrderPriority;
    order.pieceKind = static_cast<uint8_t>(kind);
    order.repeatCount = 0;
    order.pending = chain;
    FileOrder(order);
    if ((m_dwTaskSwitches & TaskBuildersToSites) != 0)
        SendBuilders(bank.x, bank.y, bank.z, chain.GetSize() > 2 ? 2 : 1);
    SendDefenderTo(bank.x, bank.y, bank.z, 1, 0);
}

int32_t CAIPlayer::ExecuteBridgeOrder(CAIOrder& order, int32_t& waiting)
{
    waiting = 0;
    if (order.repeatCount > BridgeOrderMaxRepeats)
        return 1;
    const CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    if (world == nullptr)
        return 1;
    const int32_t type = GetBridgeType();
    while (!order.pending.IsEmpty())
    {
        const CShort3 cell = order.pending[0];
        int32_t blocked = 0;
        int32_t landEdges = 0;
        if (TestBridgePiece(cell.x, cell.y, cell.z, world->m_rect, 0, blocked, landEdges) != 0)
        {
            if (type == -1 || m_pPlayer->CanAfford(type, nullptr, 0, 1) == 0)
            {
                waiting = 1;
                return 0;
            }
            auto* command = new CCommand(PlaceBridgePiece);
            command->m_pos1 =
                CByte3(static_cast<uint8_t>(cell.x), static_cast<uint8_t>(cell.y), static_cast<uint8_t>(cell.z));
            command->m_pos2.x = 0;
            command->m_pos2.z = order.pieceKind;
            m_pPlayer->SetPlayerCommand1(command);
            order.done.Add(cell);
            order.pending.RemoveAt(0);
            command->Release();
            continue;
        }
        // Units in the way may move off: the order waits for them while its budget lasts.
        if (blocked != 0 && order.waited <= BridgeOrderMaxWait)
        {
            order.waited =
                static_cast<int32_t>(std::min<int64_t>(int64_t{order.waited} + m_anThinkSpeed[1], INT32_MAX));
            const CInt4 rect = GetPieceRect(cell.x, cell.y);
            ClearBuildingSite(rect.left, rect.top, cell.z, rect.right - rect.left, rect.bottom - rect.top, 0);
            return 0;
        }
        order.pending.RemoveAt(0);
    }
    return 1;
}

void CAIPlayer::SendBuilders(int32_t x, int32_t y, int32_t level, int32_t count)
{
    if (m_pPlayer == nullptr)
        return;
    int32_t freeX = 0;
    int32_t freeY = 0;
    int32_t freeLevel = 0;
    if (RingSearch(
            x, y, level, 0, BridgeBuilderRings,
            [](int32_t cx, int32_t cy, int32_t cl, int32_t, int32_t&) { return IsFreeGroundCell(cx, cy, cl); }, freeX,
            freeY, freeLevel) != 0)
    {
        x = freeX;
        y = freeY;
    }
    for (int32_t sent = 0; sent < count; ++sent)
    {
        CActive* chosen = nullptr;
        int32_t best = INT32_MAX;
        int32_t eligible = 0;
        ForEachLinked(*m_pPlayer->GetBuilderUnits(),
                      [&](CGeneric* unit)
                      {
                          auto* builder = dynamic_cast<CActive*>(unit);
                          if (builder == nullptr || !IsIdleBuilder(unit))
                              return;
                          ++eligible;
                          const CShort3& at = unit->GetPosition();
                          int32_t distance = aisite::OctagonalDistance(at.GetCellX() - x, at.GetCellY() - y);
                          if (at.GetLevel() != level)
                              distance += BridgeOtherLevelCells;
                          if (chosen == nullptr || distance < best)
                          {
                              best = distance;
                              chosen = builder;
                          }
                      });
        if (chosen == nullptr)
            return;
        aiworkers::OrderAtCell(chosen, aiworkers::CommandMoveEx, x, y, level, aiworkers::BuilderMoveTag);
        const CParRecord* type = chosen->GetTypeRecord();
        TraceLog("Computer player %d: %s sent to the bridge's bank at %d,%d\n", m_pPlayer->GetNumber(),
                 type != nullptr && type->GetName() != nullptr ? type->GetName() : "?", x, y);
        if (eligible == 1)
            return;
    }
}
