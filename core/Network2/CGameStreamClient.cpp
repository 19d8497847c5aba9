/*
 * Takes in the numbered packets of a game stream, puts their items in order and either executes
 * them or passes them on. In ModeCommand the items are players' commands, and Step copies them
 * into the outgoing turn stream; in ModeTurn they are the host's turns, and Step executes a turn
 * when its time has come. Items move from Receive into a ring, by way of a per-slot early store
 * when numbers before them are missing, and end in a log once Step has taken them. Turn counters,
 * pause flags and the ready mask are shared with the sending side through Turns().
 */
#include "app/state/CGame.h"
#include "core/CStream.h"
#include "core/Format.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CStateCrc.h"
#include "core/Network2/DPNetTraceLog.h"
#include "platform/net/PeerSession.h"

#include <algorithm>

using namespace platform::net;
using gamestream::Turns;

namespace gamestream
{
// The last argument is a player number, not a network id: EndTurn translates the item's sender
// before the call.
void DeliverCommand(const uint8_t* data, int32_t size, int32_t player);
}

namespace
{

// No completion is asked for because nothing tracks the request: if it is lost, the next early
// packet makes a new one.
constexpr uint32_t ClientRequestFlags = DPNSEND_NOCOMPLETE | DPNSEND_NONSEQUENTIAL | DPNSEND_PRIORITY_HIGH;

void ClientDropped(uint32_t sender, uint32_t size, const char* why)
{
    DPNetTraceLog("Game-stream packet of %u bytes from %u dropped: %s\n", size, sender, why);
}

bool IsOneByte(const CNetPacket& item, uint8_t value)
{
    return item.m_nSize == 1 && item.m_pData != nullptr && item.m_pData[0] == value;
}

// True for the one-byte items that close a turn. ItemReleasePause closes one as well, but EndTurn
// does not count it as paused.
bool EndsTurn(const CNetPacket& item)
{
    if (item.m_nSize != 1 || item.m_pData == nullptr)
        return false;
    switch (item.m_pData[0])
    {
        case gamestream::ItemEndTurn:
        case gamestream::ItemPausedEnd:
        case gamestream::ItemReleasePause:
        case gamestream::ItemHostPauseStart:
        case gamestream::ItemHostPauseEnd:
            return true;
        default:
            return false;
    }
}

// Items a client may not send to the host: they pause, resume or close turns for everybody.
bool IsHostOnlyItem(const gamestream::SItem& item)
{
    if (item.data.size() != 1)
        return false;
    const uint8_t value = item.data[0];
    return value == gamestream::ItemHostPauseStart || value == gamestream::ItemHostPauseEnd ||
           value == gamestream::ItemReleasePause || value == gamestream::ItemEndTurn;
}

// Builds a packet from a parsed item. The number comes from the caller, since a data packet
// numbers just its newest item. An empty item gets a null pointer and size 0, so readers must
// check the size before they touch m_pData.
CRefCountedPtr<CNetPacket> MakeItem(gamestream::SItem& item, int32_t number)
{
    auto* data = item.data.empty() ? nullptr : new uint8_t[item.data.size()];
    if (data != nullptr)
        std::copy(item.data.begin(), item.data.end(), data);
    CRefCountedPtr<CNetPacket> packet = CRefCountedPtr<CNetPacket>::Adopted(
        new CNetPacket(data, static_cast<int32_t>(item.data.size()), item.sender, 0));
    packet->m_nNumber = number;
    return packet;
}

} // namespace

CGameStreamClient::CGameStreamClient(EMode mode) : m_eMode(mode)
{
    // -1 means that nothing was accepted from the slot yet, which makes 0 the first number
    // expected.
    m_aLastNumber.fill(-1);
}

CGameStreamClient::~CGameStreamClient() = default;

// Checks a packet as a whole, then takes its new items, keeps them as early ones, or finds that it
// brings nothing new. Returns 0 when the packet is dropped and 1 otherwise, also for a mere
// repeat. The per-slot state changes after the checks, so a dropped packet leaves the numbering as
// it was and its items can still arrive later.
int32_t CGameStreamClient::Receive(uint32_t sender, int32_t slot, const uint8_t* packet, uint32_t size,
                                   PeerSession* peer)
{
    // The slot indexes the per-slot arrays below, so it must be in range before anything else is
    // done.
    if (slot < 0 || slot >= gamestream::SlotCount)
    {
        ClientDropped(sender, size, "the sender has no slot");
        return 0;
    }
    if (m_eMode == ModeTurn && sender != CDPNetBase::GetHostId())
    {
        ClientDropped(sender, size, "turns come only from the host");
        return 0;
    }
    gamestream::SDataPacket parsed;
    const char* why = "";
    if (!gamestream::ParseDataPacket(packet, size, parsed, why))
    {
        ClientDropped(sender, size, why);
        return 0;
    }
    const uint32_t expected = m_eMode == ModeTurn ? NETPACKET_TURN_FROM_HOST : NETPACKET_COMMANDS_TO_HOST;
    if (parsed.type != expected)
    {
        ClientDropped(sender, size, "the wrong type for this stream");
        return 0;
    }
    // In the command stream the host's own client sends under the local id, and that sender may
    // give the host-only items.
    const bool fromHostSlot = sender == CDPNetBase::GetLocalId();
    for (gamestream::SItem& item : parsed.items)
    {
        // In the turn stream the senders named in the items stay: the host passes on commands of
        // several players, and EndTurn delivers each under its own sender.
        if (m_eMode != ModeCommand)
            continue;
        // One forbidden item drops the whole packet. This happens before any item is stored, so no
        // part of it takes effect.
        if (!fromHostSlot && IsHostOnlyItem(item))
        {
            ClientDropped(sender, size, "a player's packet holds an item only the host may give");
            return 0;
        }
        // An item commands as the player who sent the packet, whatever it names.
        item.sender = sender;
    }

    const int32_t last = m_aLastNumber[static_cast<size_t>(slot)];
    const int32_t number = parsed.number;
    const auto count = static_cast<int32_t>(parsed.items.size());
    // Computed in 64 bits, because the number comes from the network and a large one minus -1
    // would overflow 32 bits.
    const int64_t ahead = static_cast<int64_t>(number) - last;
    // The packet joins on when it reaches back to the item after last. With last 4, number 6 and
    // three items, ahead is 2: items[1] becomes number 5, items[0] becomes number 6, and items[2],
    // number 4, is held already. If number were 9, the oldest item would be 7 and 5 would still be
    // missing.
    if (ahead > 0 && ahead <= gamestream::AcceptWindow && ahead <= count)
    {
        // The check comes before any item is taken, so a packet is accepted whole or not at all.
        // As last does not move, the same items can be accepted from a later packet.
        if (static_cast<int32_t>(m_aRing.size()) + ahead > gamestream::MaxWaitingItems)
        {
            ClientDropped(sender, size, "the waiting items would not fit");
            return 0;
        }
        // The items number from the newest down: the first (ahead) are new.
        for (auto i = static_cast<int32_t>(ahead) - 1; i >= 0; --i)
            TakeItem(slot, MakeItem(parsed.items[static_cast<size_t>(i)], number - i));
        m_aLastNumber[static_cast<size_t>(slot)] = number;
        m_aAcceptTurn[static_cast<size_t>(slot)] = Turns().serverTurn;
        if (m_eMode == ModeTurn)
            m_nLastAcceptClientTurn = Turns().clientTurn;
        else
        {
            // SetSlotActive also looks for the slot with the oldest input again when this slot held it.
            dpnet::State().lastInputTurn[static_cast<size_t>(slot)] = Turns().serverTurn;
            CDPNetBase::SetSlotActive(slot, 1);
        }
    }
    else if (last != -1 && ahead > 0)
    {
        // The packet does not join on to last, so its items are kept until the missing ones
        // arrive. Before the first accepted packet (last is -1) nothing is kept and no resend is
        // requested.
        std::vector<CRefCountedPtr<CNetPacket>>& early = m_aEarly[static_cast<size_t>(slot)];
        std::set<int32_t>& numbers = m_aEarlyNumbers[static_cast<size_t>(slot)];
        // Goes from the newest item to the oldest, so when the store fills up it is the older
        // items of this packet that are left out.
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t itemNumber = number - i;
            if (numbers.count(itemNumber) != 0)
                continue;
            if (static_cast<int32_t>(early.size()) >= gamestream::MaxEarlyItems)
            {
                ClientDropped(sender, size, "too many early items are kept for the sender");
                break;
            }
            // The list and the number set must change together: the set is what keeps an item
            // repeated in several packets from being stored twice.
            early.push_back(MakeItem(parsed.items[static_cast<size_t>(i)], itemNumber));
            numbers.insert(itemNumber);
        }
        if (m_eMode == ModeCommand)
            RecordReportedTurn(slot, parsed.turn);
        if (peer != nullptr)
        {
            // Asks for the items from the first missing one on. With last 4 the range starts at 5
            // and ends at 4 + AcceptWindow, the furthest number that could be accepted now.
            const std::vector<uint8_t> request =
                gamestream::BuildResendRequest(last + 1, last + gamestream::AcceptWindow);
            dpnet::CScopedNetLock lock;
            uint32_t handle = 0;
            peer->SendTo(sender, request.data(), request.size(), 0, 0, ClientRequestFlags, &handle);
        }
        // Drain is not needed here, because the item after last is still missing.
        return 1;
    }
    // Also reached by packets without new items, so a repeat or a keep-alive still brings the
    // sender's turn or the host's checksum up to date.
    if (m_eMode == ModeCommand)
        RecordReportedTurn(slot, parsed.turn);
    else
        OfferServerCrc(parsed.turn, parsed.checksum);
    // The items just accepted may have closed the gap before early ones.
    Drain(slot);
    return 1;
}

void CGameStreamClient::RecordReportedTurn(int32_t slot, int32_t turn)
{
    dpnet::SSessionState& state = dpnet::State();
    int32_t& reported = state.clientTurn[static_cast<size_t>(slot)];
    // Packets can arrive out of order, so an older report must not lower the turn.
    const bool higher = turn > reported;
    if (higher)
        reported = turn;
    // SetSlotActive looks for the lowest and the highest slot again when this slot held them.
    CDPNetBase::SetSlotActive(slot, 1);
    // Compared after SetSlotActive, so that the slot is measured against the choice as it stands
    // then.
    CDPNetBase::SSlotChoices& choices = state.choices;
    if (higher && turn > state.clientTurn[static_cast<size_t>(choices.highestClientTurn)])
        choices.highestClientTurn = slot;
}

// Sorts an item that is next in order. Keep-alives vanish here, though the caller still counts
// their number. In the command stream pause items act at once and never enter the ring; in the
// turn stream the same values stay in it, because there they close turns.
void CGameStreamClient::TakeItem(int32_t slot, const CRefCountedPtr<CNetPacket>& item)
{
    if (IsOneByte(*item, gamestream::ItemKeepAlive))
        return;
    if (m_eMode == ModeCommand && item->m_nSize == 1)
    {
        const uint8_t value = item->m_pData[0];
        if (value == gamestream::ItemHostPauseStart || value == gamestream::ItemHostPauseEnd ||
            value == gamestream::ItemReleasePause || value == gamestream::ItemPausedEnd)
        {
            ChangePause(slot, value);
            return;
        }
    }
    m_aRing.push_back(item);
}

// Turns a pause item into the flags that CloseTurn reads when it picks the end of the next turn.
// Host pause items set or clear hostPaused outright, while the others work as a switch: one
// ItemPausedEnd sets a pause and the next lifts it.
void CGameStreamClient::ChangePause(int32_t slot, uint8_t item)
{
    gamestream::STurnState& turns = Turns();
    if (item == gamestream::ItemHostPauseStart)
    {
        turns.hostPaused = true;
        return;
    }
    if (item == gamestream::ItemHostPauseEnd)
    {
        turns.hostPaused = false;
        return;
    }
    // Counts requests made while no pause stands. Lifting a pause costs nothing, so a slot that
    // pauses, releases and pauses again has used two.
    int32_t& count = turns.pauseCount[static_cast<size_t>(slot)];
    // The local player may lift any pause, also one set by another player. The count rises only
    // for ItemPausedEnd, since the condition stops before ++count for a release.
    if (slot == CDPNetBase::GetLocalSlot())
    {
        if (turns.pausedByHost)
            turns.pausedByHost = turns.pausedByPlayer = false;
        else if (turns.pausedByPlayer)
            turns.pausedByPlayer = false;
        else if (item == gamestream::ItemPausedEnd && ++count <= gamestream::MaxPauseRequests)
            turns.pausedByHost = true;
        return;
    }
    // While the host's pause stands, requests from other players neither change it nor use up
    // their count.
    if (turns.pausedByHost)
        return;
    if (turns.pausedByPlayer || item == gamestream::ItemReleasePause)
        turns.pausedByPlayer = false;
    else if (++count <= gamestream::MaxPauseRequests)
        turns.pausedByPlayer = true;
    else
        turns.pausedByPlayer = false;
}

// Moves early items into the stream for as long as the next number is at hand. With last 4 and
// early items 7, 5 and 6, it takes 5, 6 and 7 and leaves last at 7.
void CGameStreamClient::Drain(int32_t slot)
{
    std::vector<CRefCountedPtr<CNetPacket>>& early = m_aEarly[static_cast<size_t>(slot)];
    std::set<int32_t>& numbers = m_aEarlyNumbers[static_cast<size_t>(slot)];
    int32_t& last = m_aLastNumber[static_cast<size_t>(slot)];
    // Items kept from several early packets may stand out of order: the next one is looked for among all of them.
    for (;;)
    {
        // Numbers up to last have meanwhile come in another packet. They are removed so that they
        // do not fill the early store.
        for (auto it = early.begin(); it != early.end();)
        {
            if ((*it)->m_nNumber <= last)
            {
                numbers.erase((*it)->m_nNumber);
                it = early.erase(it);
            }
            else
                ++it;
        }
        const auto next =
            std::find_if(early.begin(), early.end(),
                         [last](const CRefCountedPtr<CNetPacket>& item) { return item->m_nNumber == last + 1; });
        // With a full ring the rest stays in the early store and last does not move, so a later
        // call can go on from there.
        if (next == early.end() || static_cast<int32_t>(m_aRing.size()) >= gamestream::MaxWaitingItems)
            return;
        // The reference is copied first, because erase invalidates the iterator and destroys the
        // entry it points to.
        const CRefCountedPtr<CNetPacket> item = *next;
        early.erase(next);
        numbers.erase(item->m_nNumber);
        TakeItem(slot, item);
        ++last;
    }
}

void CGameStreamClient::Step()
{
    if (m_eMode == ModeTurn)
        StepTurns();
    else
        StepCommands();
}

// Executes the commands gathered since the previous end and closes the turn. The caller must have
// checked the item with EndsTurn, as its first byte is read without a test.
void CGameStreamClient::EndTurn(CNetPacket& end)
{
    gamestream::STurnState& turns = Turns();
    // Runs before the commands and before the counter rises, so it gets the number of the turn
    // about to be executed.
    TurnCheck(turns.clientTurn);
    const uint32_t gameTime = CGame::GetGameTick();
    // The open turn is taken first: a command may end the game and with it this client.
    std::vector<CRefCountedPtr<CNetPacket>> open;
    open.swap(m_aOpenTurn);
    for (CRefCountedPtr<CNetPacket>& item : open)
    {
        // The log shares these packet objects, so the tick and turn set here also appear in
        // FormatInputLog.
        item->m_dwTick = gameTime;
        item->m_dwTurn = static_cast<uint32_t>(turns.clientTurn);
        gamestream::NoteLocalCommandExecuted(*item);
        gamestream::DeliverCommand(item->m_pData, item->m_nSize, CDPNetBase::GetPlayerNumber(item->m_dpnidSender));
    }
    end.m_dwTick = gameTime;
    end.m_dwTurn = static_cast<uint32_t>(turns.clientTurn);
    if (turns.clientTurn == 0)
        turns.firstTurnTick = turns.threadTick;
    ++turns.clientTurn;
    // StepTurns measures from this tick: with lastTurnTick 1000 and turnLength 200, the next turn
    // may start at 1200.
    turns.lastTurnTick = turns.threadTick;
    const uint8_t value = end.m_pData[0];
    const bool paused = value == gamestream::ItemPausedEnd || value == gamestream::ItemHostPauseStart ||
                        value == gamestream::ItemHostPauseEnd;
    // A message appears only when the state changes, not at every turn closed during a pause.
    if (paused && !turns.paused)
        gamestream::ShowMessage(u"Pause set");
    else if (!paused && turns.paused)
        gamestream::ShowMessage(u"Pause released");
    turns.paused = paused;
}

void CGameStreamClient::StepTurns()
{
    gamestream::STurnState& turns = Turns();
    // Keeps this object alive through the loop: a command run by EndTurn may drop the last outside
    // reference, and m_aRing and m_aLog are used afterwards.
    const CRefCountedPtr<CGameStreamClient> self(this);
    while (!m_aRing.empty() && turns.threadTick >= turns.lastTurnTick + turns.turnLength)
    {
        CRefCountedPtr<CNetPacket> item = std::move(m_aRing.front());
        m_aRing.pop_front();
        if (EndsTurn(*item))
            EndTurn(*item);
        else
        {
            // On the hosting machine, a ready item sets the sender's bit. CloseTurn closes paused
            // turns until the bit of every present slot is set.
            if (IsOneByte(*item, gamestream::ItemReady) &&
                (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0)
            {
                const int32_t slot = CDPNetBase::FindSlot(item->m_dpnidSender);
                if (slot >= 0 && slot < gamestream::SlotCount)
                    turns.readyMask |= 1u << slot;
            }
            // Commands are held until their turn's end arrives, so a turn is never executed in
            // part.
            m_aOpenTurn.push_back(item);
        }
        m_aLog.push_back(std::move(item));
    }
}

void CGameStreamClient::StepCommands()
{
    CGameStreamServer* turns = gamestream::Streams().turns.Get();
    while (!m_aRing.empty())
    {
        CRefCountedPtr<CNetPacket> item = std::move(m_aRing.front());
        m_aRing.pop_front();
        if (turns != nullptr)
        {
            // The turn stream needs a packet of its own, because QueuePacket writes a new number
            // into it. The logged item keeps the number its sender gave it.
            CRefCountedPtr<CNetPacket> copy = CRefCountedPtr<CNetPacket>::Adopted(
                new CNetPacket(item->m_pData, item->m_nSize, item->m_dpnidSender, 1));
            if (turns->QueuePacket(copy) == 0)
                DPNetTraceLog("Game-stream item of %d bytes from %u dropped: the turn stream's ring is full\n",
                              item->m_nSize, item->m_dpnidSender);
        }
        m_aLog.push_back(std::move(item));
    }
}

// Counts plain turn ends still waiting in the ring; ends that carry a pause are left out. The
// sending side uses the result to see whether execution falls behind.
int32_t CGameStreamClient::CountQueuedTurns() const
{
    return static_cast<int32_t>(std::count_if(m_aRing.begin(), m_aRing.end(),
                                              [](const CRefCountedPtr<CNetPacket>& item)
                                              { return IsOneByte(*item, gamestream::ItemEndTurn); }));
}

int32_t CGameStreamClient::AppendLog(std::vector<CRefCountedPtr<CNetPacket>>& out) const
{
    out.insert(out.end(), m_aLog.begin(), m_aLog.end());
    return static_cast<int32_t>(m_aLog.size());
}

// Writes the log entries after position index as sender, size and bytes, the layout LoadHistory
// reads. Index 4 starts at entry 5, and any negative index starts at entry 0. Returns the number
// of records written while the stream stayed good.
int32_t CGameStreamClient::WriteLogSince(CStream& stream, int32_t index) const
{
    int32_t written = 0;
    for (size_t i = static_cast<size_t>(std::max(index + 1, 0)); i < m_aLog.size() && stream.IsGood(); ++i)
    {
        const CNetPacket& item = *m_aLog[i];
        stream.WriteUInt(item.m_dpnidSender).WriteInt(item.m_nSize);
        if (item.m_nSize > 0)
            stream.write(item.m_pData, item.m_nSize);
        if (stream.IsGood())
            ++written;
    }
    return written;
}

void CGameStreamClient::ResetSender(int32_t slot)
{
    if (slot < 0 || slot >= gamestream::SlotCount)
        return;
    // Reception goes on after the newest logged item: if that is number 41, the next one expected
    // is 42. In the turn stream the items still in the ring have later numbers, so they are
    // cleared and can be accepted afresh.
    m_aLastNumber[static_cast<size_t>(slot)] = m_aLog.empty() ? -1 : m_aLog.back()->m_nNumber;
    m_aRing.clear();
}

// Gives one line per logged item, with the bytes as two hex digits each, so 0x0A and 0xFF appear
// as 0AFF.
std::string CGameStreamClient::FormatInputLog() const
{
    std::string text;
    for (const CRefCountedPtr<CNetPacket>& item : m_aLog)
    {
        text += StrFormat("Tick   %u\tTurn   %u\tSender %u\tNumber %u\tSize   %d\t[", item->m_dwTick, item->m_dwTurn,
                          item->m_dpnidSender, static_cast<uint32_t>(item->m_nNumber), item->m_nSize)
                    .c_str();
        for (int32_t i = 0; i < item->m_nSize; ++i)
            text += StrFormat("%02X", item->m_pData[i]).c_str();
        text += "]\n";
    }
    return text;
}
