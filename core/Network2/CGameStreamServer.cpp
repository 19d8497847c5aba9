/*
 * Sends one numbered stream of game items: the turns from the host to all players, or a player's
 * commands to the host. Queue and QueuePacket put items into a pending ring; Step decides when a
 * turn is closed and when to send, and Send moves one item into the history and sends it together
 * with the items before it. The history serves resends, so the position of an item there must
 * equal its number. One tracked send is under way at a time, and OnSendCompleted starts the next.
 * Turn counters and pause flags are shared with the receiving side through Turns().
 */
#include "core/CStream.h"
#include "core/CStr.h"
#include "core/Format.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CStateCrc.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetStreamWire.h"
#include "platform/net/PeerSession.h"

#include <algorithm>
#include <string>

using namespace platform::net;
using gamestream::Turns;

namespace
{

// Stands for a host not known yet; Send and ResendLast replace it with the host's id when they
// need a target.
constexpr uint32_t ServerNoHost = 0xFFFFFFFFu;
// Sends of the game streams are neither guaranteed nor ordered: every packet repeats the items before it.
constexpr uint32_t ServerSendFlags = DPNSEND_NONSEQUENTIAL | DPNSEND_PRIORITY_HIGH;
// Resends ask for no completion, so they leave FlagInFlight and m_hSend to the one send that is
// tracked.
constexpr uint32_t ServerResendFlags = DPNSEND_NOCOMPLETE | DPNSEND_NONSEQUENTIAL | DPNSEND_PRIORITY_HIGH;
// A history longer than this is refused by LoadHistory (a whole game's commands stay far below it).
constexpr int32_t ServerMaxHistoryLoad = 1 << 22;
// Limits the size read from a stream before memory is allocated for it.
constexpr int32_t ServerMaxItemSize = 1 << 20;

// Any result other than pending is handled as a failed send.
bool ServerSendTaken(uint32_t result)
{
    return result == DPNSUCCESS_PENDING;
}

// A slot counts while it is new or active and has not been marked as left.
bool IsSlotPresent(int32_t slot)
{
    const uint32_t flags = CDPNetBase::m_aPlayers[static_cast<size_t>(slot)].dwFlags;
    return (flags & (CDPNetBase::SLOT_NEW | CDPNetBase::SLOT_ACTIVE)) != 0 && (flags & CDPNetBase::SLOT_LEFT) == 0;
}

} // namespace

// The target matters in command mode alone; a turn stream goes to all players.
CGameStreamServer::CGameStreamServer(bool turnMode, uint32_t target)
    : m_dwFlags(FlagLive | (turnMode ? FlagTurnMode : FlagCommandMode)), m_dpnidTarget(turnMode ? AllPlayers : target),
      m_dwType(turnMode ? NETPACKET_TURN_FROM_HOST : NETPACKET_COMMANDS_TO_HOST)
{
}

CGameStreamServer::~CGameStreamServer() = default;

// Wraps the bytes in a packet and queues it. Null data is accepted only with size 0. Returns 0
// when the arguments are refused or the ring is full.
int32_t CGameStreamServer::Queue(const void* data, int32_t size, uint32_t sender, int32_t copy)
{
    if (size < 0 || (data == nullptr && size != 0))
        return 0;
    if (m_nPending >= gamestream::MaxPending)
    {
        m_dwFlags |= FlagFull;
        return 0;
    }
    auto* bytes = static_cast<uint8_t*>(const_cast<void*>(data));
    return QueuePacket(CRefCountedPtr<CNetPacket>::Adopted(new CNetPacket(bytes, size, sender, copy)));
}

// Numbers the item and appends it to the pending ring. The number is written into the caller's
// object, so a packet that belongs to another stream must be copied first.
int32_t CGameStreamServer::QueuePacket(const CRefCountedPtr<CNetPacket>& item)
{
    if (!item)
        return 0;
    if (m_nPending >= gamestream::MaxPending)
    {
        m_dwFlags |= FlagFull;
        return 0;
    }
    item->m_nNumber = GetNextNumber();
    // The free place follows the last pending item and wraps around. If the ring had 8 slots, head
    // 6 with 3 items pending would give (6 + 3) % 8 = 1.
    m_aPending[static_cast<size_t>((m_nPendingHead + m_nPending) % gamestream::PendingSlots)] = item;
    ++m_nPending;
    // The flag is raised as soon as the last place is taken, so callers can see it before an item
    // is refused.
    if (m_nPending >= gamestream::MaxPending)
        m_dwFlags |= FlagFull;
    else
        m_dwFlags &= ~FlagFull;
    return 1;
}

// Ends the current turn by queueing its closing item, behind the commands queued before it. A
// pause does not stop the turns: they go on being closed, but with ItemPausedEnd.
void CGameStreamServer::CloseTurn()
{
    CDPNetBase::SpecialCommandKillNetworkPlayer();
    gamestream::STurnState& turns = Turns();
    turns.serverWaiting = false;
    bool pause = turns.hostPaused || turns.pausedByHost || turns.pausedByPlayer;
    // One present slot without its ready bit is enough for a pause. Slot 2, for example, is tested
    // with 1u << 2, which is 4.
    for (int32_t slot = 0; slot < gamestream::SlotCount && !pause; ++slot)
        pause = IsSlotPresent(slot) && (turns.readyMask & (1u << slot)) == 0;
    const uint8_t end = pause ? gamestream::ItemPausedEnd : gamestream::ItemEndTurn;
    if (Queue(&end, 1, CDPNetBase::GetLocalId(), 1) == 0)
        m_dwFlags |= FlagFull;
    ++turns.serverTurn;
    // Written again at each close until the first turn has been executed, so it ends up holding
    // the last close before that.
    if (turns.clientTurn == 0)
        turns.firstClosedTick = turns.threadTick;
    turns.lastClosedTick = turns.threadTick;
}

// Drives the stream. In turn mode it closes a turn when one is due and the clients keep up; in
// command mode it keeps an idle stream alive. Then it sends one pending item if no send is under
// way.
void CGameStreamServer::Step(PeerSession* peer)
{
    gamestream::STurnState& turns = Turns();
    const uint32_t tick = turns.threadTick;
    if (IsTurnMode() && tick >= turns.lastClosedTick + turns.turnLength)
    {
        dpnet::SSessionState& state = dpnet::State();
        const CDPNetBase::SSlotChoices choices = CDPNetBase::GetSlotChoices();
        // The distance between the furthest and the slowest client: reported turns 120 and 115
        // give 5.
        const uint32_t diff = static_cast<uint32_t>(state.clientTurn[static_cast<size_t>(choices.highestClientTurn)] -
                                                    state.clientTurn[static_cast<size_t>(choices.lowestClientTurn)]);
        gamestream::SStreams& streams = gamestream::Streams();
        const int32_t queued = streams.executing ? streams.executing->CountQueuedTurns() : 0;
        // Synchronizing starts at a wide gap and ends at a narrow one, so it does not flicker
        // around a single limit. With maxClientDiff 10 it starts at a gap of 11 or with 5 turns
        // queued here, and ends when the gap is below 2 and at most one turn is queued.
        if ((m_dwFlags & FlagSynchronizing) == 0 &&
            (diff > turns.maxClientDiff || queued >= static_cast<int32_t>(turns.maxClientDiff / 2)))
        {
            m_dwFlags |= FlagSynchronizing;
            gamestream::ShowMessage(
                CStr(StrFormat("Clients diff = %d ... synchronizing ...", static_cast<int32_t>(diff)))
                    .ToWStr()
                    .c_str());
        }
        else if ((m_dwFlags & FlagSynchronizing) != 0 && diff < 2 && queued <= 1)
        {
            m_dwFlags &= ~FlagSynchronizing;
            gamestream::ShowMessage(u"Clients synchronized");
        }
        const int32_t oldest = state.lastInputTurn[static_cast<size_t>(choices.oldestInput)];
        // The age of the oldest input in turns: serverTurn 50 and oldest 42 give 8. The unsigned
        // cast turns a negative age into a huge one, which counts as stale.
        const bool inputFresh = static_cast<uint32_t>(turns.serverTurn - oldest) < turns.maxLag;
        // The first turn is not closed while serverTurn is 0 and the oldest input is still -1.
        if (inputFresh && (turns.serverTurn != 0 || oldest != -1) && (m_dwFlags & FlagSynchronizing) == 0)
            CloseTurn();
        else
        {
            // No turn is closed, but the slots that hold the game up get the last items again.
            // Items already pending are still sent below.
            turns.serverWaiting = true;
            ResendToLagging(peer);
            if (m_nPending == 0)
                return;
        }
    }
    if (m_nPending == 0 && (m_dwFlags & FlagInFlight) == 0)
    {
        if (!IsTurnMode())
        {
            // An idle command stream sends a keep-alive after two executed turns. Its packet
            // carries clientTurn, so the host goes on hearing how far this client is.
            if (turns.clientTurn - m_nLastSendTurn >= 2)
            {
                m_nLastSendTurn = turns.clientTurn;
                const uint8_t keepAlive = gamestream::ItemKeepAlive;
                Queue(&keepAlive, 1, CDPNetBase::GetLocalId(), 1);
            }
            // A whole turn length without an executed turn may mean that the last commands were
            // lost, so they are repeated.
            if (turns.clientTurn - m_nLastSendTurn < 3 && tick >= turns.lastTurnTick + turns.turnLength)
                ResendLast(peer);
        }
        if (m_nPending == 0)
            return;
    }
    // While a send is under way its buffer and handle are in use. Pending items wait for
    // OnSendCompleted or a later step.
    if ((m_dwFlags & FlagInFlight) == 0)
        Send(peer);
}

// Packs history items from last down to first, newest first, which is the order Receive numbers
// them in. Both bounds must lie inside the history. If there are too many items, the oldest are
// left out.
std::vector<uint8_t> CGameStreamServer::BuildPacket(int32_t number, int32_t first, int32_t last) const
{
    std::vector<const CNetPacket*> items;
    for (int32_t i = last; i >= first && items.size() < static_cast<size_t>(gamestream::MaxItemsPerPacket); --i)
        items.push_back(m_aHistory[static_cast<size_t>(i)].Get());
    return gamestream::BuildDataPacket(m_dwType, number, Turns().clientTurn, GetCurrentStateCrc(), items);
}

// Sends the oldest pending item with as many earlier ones as fit. The caller must make sure that
// an item is pending and no send is under way. Returns 0 when the send is not taken; the item is
// in the history by then and goes out again with the next packet.
int32_t CGameStreamServer::Send(PeerSession* peer)
{
    // A failed send is counted now, so numbers do not fall behind the history. If item 5 failed
    // with m_nLastSent at 4, this makes it 5, and the new packet has number 6 and repeats item 5.
    if ((m_dwFlags & FlagSendFailed) != 0)
    {
        ++m_nLastSent;
        m_dwFlags &= ~FlagSendFailed;
    }
    CRefCountedPtr<CNetPacket> item = std::move(m_aPending[static_cast<size_t>(m_nPendingHead)]);
    m_nPendingHead = (m_nPendingHead + 1) % gamestream::PendingSlots;
    --m_nPending;
    m_dwFlags &= ~FlagFull;
    m_aHistory.push_back(item);
    const auto historyLength = static_cast<int32_t>(m_aHistory.size());
    // With m_nLastSent 4 the history holds items 0 to 5, so six items go out unless
    // MaxItemsPerPacket is lower. The very first send has -1 + 2 = 1 item.
    const int32_t count = std::min({m_nLastSent + 2, gamestream::MaxItemsPerPacket, historyLength});
    const int32_t number = m_nLastSent + 1;
    // The newest item is the one just taken; the history index of an item is its number.
    const int32_t newest = historyLength - 1;
    // Kept in a member rather than a local, because the bytes must stay in place while the send is
    // under way.
    m_aSending = BuildPacket(number, newest - count + 1, newest);
    m_dwFlags |= FlagInFlight;
    m_nLastSendTurn = IsTurnMode() ? Turns().serverTurn : Turns().clientTurn;
    if (!IsTurnMode() && m_dpnidTarget == ServerNoHost)
        m_dpnidTarget = CDPNetBase::GetHostId();
    if (peer == nullptr)
    {
        m_dwFlags &= ~FlagInFlight;
        m_dwFlags |= FlagSendFailed;
        return 0;
    }
    // The session hands the completion back with the reference given here.
    AddRef();
    const uint32_t result =
        peer->SendTo(m_dpnidTarget, m_aSending.data(), m_aSending.size(), gamestream::SendTimeoutMs,
                     static_cast<uint64_t>(reinterpret_cast<uintptr_t>(static_cast<CNetSendContext*>(this))),
                     ServerSendFlags, &m_hSend);
    if (!ServerSendTaken(result))
    {
        // The send was not taken, so the reference meant for its completion is given back here.
        Release();
        m_dwFlags &= ~FlagInFlight;
        // Counted as sent at the next send, as a failed completion is.
        m_dwFlags |= FlagSendFailed;
        return 0;
    }
    return 1;
}

void CGameStreamServer::OnSendCompleted(PeerSession* peer)
{
    // Cleared before the other checks, so a failed send or a stream no longer live does not stay
    // marked as busy.
    m_dwFlags &= ~FlagInFlight;
    if ((m_dwFlags & FlagLive) == 0)
        return;
    if (m_hrResult != DPN_OK)
    {
        // m_nLastSent stays as it is; the next Send counts the failed item.
        m_dwFlags |= FlagSendFailed;
        return;
    }
    ++m_nLastSent;
    // Items queued during the send go out at once instead of waiting for the next regular step.
    if (m_nPending > 0)
    {
        dpnet::CScopedNetLock lock;
        Step(peer);
    }
}

// Sends history items first to last again under the number last, so a receiver that has them sees
// a plain repeat. The range is cut to the history: -1 to 1 becomes 0 to 1. Returns 0 when nothing
// is left or the send is not taken.
int32_t CGameStreamServer::ResendRange(uint32_t target, int32_t first, int32_t last, PeerSession* peer)
{
    first = std::max(first, 0);
    last = std::min(last, static_cast<int32_t>(m_aHistory.size()) - 1);
    if (last < first || peer == nullptr)
        return 0;
    // If the range is too long for one packet, its newest items are kept.
    first = std::max(first, last - gamestream::MaxItemsPerPacket + 1);
    const std::vector<uint8_t> packet = BuildPacket(last, first, last);
    uint32_t handle = 0;
    const uint32_t result =
        peer->SendTo(target, packet.data(), packet.size(), gamestream::SendTimeoutMs, 0, ServerResendFlags, &handle);
    return ServerSendTaken(result) ? 1 : 0;
}

// Repeats the last three items to the usual target. It returns 1 also when there is nothing to do
// yet, and 0 only when the resend itself fails.
int32_t CGameStreamServer::ResendLast(PeerSession* peer)
{
    gamestream::STurnState& turns = Turns();
    // With nothing sent so far there is nothing to repeat. Once a turn has been executed, an
    // opening item is queued instead, so that the stream gets its first number.
    if (m_nLastSent == -1 && m_aHistory.empty())
    {
        if (turns.clientTurn == 0)
            return 1;
        if (IsTurnMode())
        {
            const uint8_t end = gamestream::ItemEndTurn;
            if (Queue(&end, 1, CDPNetBase::GetLocalId(), 1) == 0)
                m_dwFlags |= FlagFull;
        }
        else
        {
            m_nLastSendTurn = turns.clientTurn;
            const uint8_t keepAlive = gamestream::ItemKeepAlive;
            Queue(&keepAlive, 1, CDPNetBase::GetLocalId(), 1);
        }
        return 1;
    }
    // Allows at most one repeat per turn length.
    if (turns.threadTick - m_dwLastResendTick <= turns.turnLength)
        return 1;
    uint32_t target = m_dpnidTarget;
    if (!IsTurnMode() && target == ServerNoHost)
        target = m_dpnidTarget = CDPNetBase::GetHostId();
    // AllPlayers is not a single player, so it skips the connection test.
    if (target != AllPlayers && CDPNetBase::IsPlayerConnected(target) == 0)
        return 1;
    if (ResendRange(target, m_nLastSent - 2, m_nLastSent, peer) == 0)
        return 0;
    // Set only after success, so a failed resend can be tried again without waiting.
    m_dwLastResendTick = turns.threadTick;
    return 1;
}

// Sends the last items again to the slots that hold the turns up: those whose input is as old as
// maxLag, and during synchronizing also the one with the lowest client turn.
int32_t CGameStreamServer::ResendToLagging(PeerSession* peer)
{
    gamestream::STurnState& turns = Turns();
    dpnet::SSessionState& state = dpnet::State();
    const CDPNetBase::SSlotChoices choices = CDPNetBase::GetSlotChoices();
    for (int32_t slot = 0; slot < gamestream::SlotCount; ++slot)
    {
        if (!IsSlotPresent(slot))
            continue;
        const bool lowest = (m_dwFlags & FlagSynchronizing) != 0 && slot == choices.lowestClientTurn;
        const bool stale =
            static_cast<uint32_t>(turns.serverTurn - state.lastInputTurn[static_cast<size_t>(slot)]) >= turns.maxLag;
        if (!lowest && !stale)
            continue;
        // The waiting time runs per slot, so a resend to one player does not delay another's.
        uint32_t& last = m_aLastResendTick[static_cast<size_t>(slot)];
        if (turns.threadTick - last <= turns.turnLength)
            continue;
        const uint32_t dpnid = CDPNetBase::m_aPlayers[static_cast<size_t>(slot)].dpnid;
        if (m_nLastSent <= 0 || CDPNetBase::IsPlayerConnected(dpnid) == 0 ||
            ResendRange(dpnid, m_nLastSent - 2, m_nLastSent, peer) == 0)
            return 0;
        last = turns.threadTick;
    }
    return 1;
}

// Starts synchronizing at any difference between the clients, without the thresholds of Step. Step
// ends it again once the clients are close together.
int32_t CGameStreamServer::StartSync()
{
    if (!IsTurnMode())
        return 0;
    dpnet::SSessionState& state = dpnet::State();
    const CDPNetBase::SSlotChoices choices = CDPNetBase::GetSlotChoices();
    const int32_t diff = state.clientTurn[static_cast<size_t>(choices.highestClientTurn)] -
                         state.clientTurn[static_cast<size_t>(choices.lowestClientTurn)];
    if (diff == 0)
        return 0;
    m_dwFlags |= FlagSynchronizing;
    gamestream::ShowMessage(CStr(StrFormat("Clients diff = %d ... synchronizing ...", diff)).ToWStr().c_str());
    return 1;
}

// Appends count records of sender, size and bytes, as WriteLogSince writes them. A refused load
// cuts the history back to its old length.
bool CGameStreamServer::LoadHistory(CStream& stream, int32_t count)
{
    const size_t kept = m_aHistory.size();
    if (count < 0 || count > ServerMaxHistoryLoad || kept + static_cast<size_t>(count) > static_cast<size_t>(ServerMaxHistoryLoad))
        return false;
    // The items follow the history held already; a damaged record leaves the history as it was.
    const auto refuse = [this, kept]
    {
        m_aHistory.resize(kept);
        return false;
    };
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        uint32_t sender = 0;
        int32_t size = 0;
        stream.ReadUInt(sender).ReadInt(size);
        // The size is checked before the allocation, since it comes straight from the stream.
        if (!stream.IsGood() || size < 0 || size > ServerMaxItemSize)
            return refuse();
        auto* data = new uint8_t[static_cast<size_t>(size)];
        stream.read(data, size);
        CRefCountedPtr<CNetPacket> item = CRefCountedPtr<CNetPacket>::Adopted(new CNetPacket(data, size, sender, 0));
        // The number is the item's position, which keeps history index and item number equal for
        // resends.
        item->m_nNumber = static_cast<int32_t>(m_aHistory.size());
        m_aHistory.push_back(std::move(item));
    }
    // Catches a read that failed in the last record, after which the loop makes no further check.
    if (!stream.IsGood())
        return refuse();
    // Loaded items count as sent: with 10 items in the history this becomes 9, and the next packet
    // gets number 10.
    m_nLastSent = static_cast<int32_t>(m_aHistory.size()) - 1;
    return true;
}

// Replaces the history and counts its items as sent. BuildPacket goes by position, so the items
// must come in number order starting from 0.
void CGameStreamServer::SetHistory(const std::vector<CRefCountedPtr<CNetPacket>>& items)
{
    m_aHistory = items;
    m_nLastSent = static_cast<int32_t>(m_aHistory.size()) - 1;
}

// Returns the stream to its start, where the next packet has number 0. Pending items are released
// as well as the history.
void CGameStreamServer::Reset(PeerSession* peer)
{
    m_nLastSent = -1;
    for (CRefCountedPtr<CNetPacket>& item : m_aPending)
        item.Clear();
    m_nPending = 0;
    m_nPendingHead = 0;
    m_dwFlags &= ~FlagFull;
    m_aHistory.clear();
    // FlagInFlight is left for OnSendCompleted to clear, so no new send reuses the buffer before
    // the old one has ended.
    if (peer != nullptr && (m_dwFlags & FlagInFlight) != 0 && m_hSend != 0)
        peer->CancelAsyncOperation(m_hSend);
}

// Unlike Reset, this leaves m_nLastSent and the pending items alone.
void CGameStreamServer::ClearHistory()
{
    m_aHistory.clear();
}
