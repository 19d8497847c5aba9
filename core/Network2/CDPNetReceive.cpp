// The session's packets: what the event handler keeps of a received packet, the receive step that hands it to its
// handler, the ways to send, the urgent-send thread, the packet-handler registry and the network tasks.
#include "core/CTimerTable.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/DPNetTraceLog.h"
#include "ui/ScreenMessages.h"

#include <algorithm>
#include <string>
#include <utility>

using namespace platform::net;

namespace
{

constexpr const char* ReceiveSourcePath = "Core/Network2/DPNetBase";
constexpr uint32_t MigrationTurnSize = 8;
// Type 15: the length at offset 4, the count at 6, the data from 7 on; the check reads the length plus 8 bytes.
constexpr uint32_t MigrationDataHeader = 8;

// Builds the value byte by byte, low byte first, so the address needs no alignment and the
// machine's byte order does not matter: bytes 0x34, 0x12 give 0x1234. The caller must have checked
// that both bytes lie in the packet.
uint16_t ReadNetHalf(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The chat text of a type-0 packet: UTF-16 from offset 4 up to its terminating 0, which must lie within the
// packet, at most MaxChatCharacters characters. False for a packet that breaks these rules.
bool ReadChatText(const uint8_t* packet, uint32_t size, std::u16string& text)
{
    text.clear();
    // The test asks for a whole character: a 6-byte packet gives one pass at offset 4, and the odd
    // last byte of a 7-byte packet is not read.
    for (uint32_t offset = 4; offset + 2 <= size; offset += 2)
    {
        const char16_t c = static_cast<char16_t>(ReadNetHalf(packet + offset));
        if (c == 0)
            return true;
        // Checked after the terminator and before the push, so a text of exactly MaxChatCharacters
        // followed by its 0 still passes.
        if (text.size() == MaxChatCharacters)
            return false;
        text.push_back(c);
    }
    // The packet ended without a terminator. The text then holds what was read so far, so callers
    // must go by the result.
    return false;
}

// The least size of each packet type the receive step dispatches; 0 for types it drops. Type 0 and 15 have their
// own checks besides.
uint32_t LeastSize(uint32_t type)
{
    switch (type)
    {
        case NETPACKET_CHAT:
            // The 4-byte type word and the terminating 0 of an empty text.
            return 6;
        case NETPACKET_MIGRATION_TURN:
            return MigrationTurnSize;
        case NETPACKET_MIGRATION_DATA:
            return MigrationDataHeader;
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case NETPACKET_COMMANDS_TO_HOST:
        case NETPACKET_TURN_FROM_HOST:
        case NETPACKET_RESEND_REQUEST:
        case NETPACKET_REGISTERED:
        case NETPACKET_DYNAMIC_CONNECTION:
            return 4;
        default:
            return 0;
    }
}

// Traces the drop and nothing more; the caller has to leave the handling itself.
void DropPacket(const CReceivedMessage& message, const char* why)
{
    DPNetTraceLog("Packet of %u bytes from %u dropped: %s\n", message.GetSize(), message.GetSender(), why);
}

void ShowException(const char16_t* text)
{
    AddScreenMessage(text);
}

} // namespace

// ---- The event handler's part. ----

void CDPNetBase::OnReceive(const SessionEvent& event, uint32_t& result)
{
    dpnet::SSessionState& state = dpnet::State();
    CTimerScope timer(dpnet::Timers().receivePackets);
    if (!IsActive())
        return;
    if (event.channel == ChannelVoice)
    {
        // Voice goes apart from the game's packets: its own checks, its own thread.
        if (CDPNetVoice* voice = state.voice.Get())
            voice->Receive(event.player, IsPlayerConnected(event.player) != 0, event.data, event.size);
        return;
    }
    // Voice packets have already left, so they use up no receive number. The counter is raised
    // before use, and Adopted takes over the new object's first reference.
    CRefCountedPtr<CReceivedMessage> message =
        CRefCountedPtr<CReceivedMessage>::Adopted(new CReceivedMessage(event, state.peer, ++state.receiveCounter));
    // The whole word is compared here, while Dispatch compares the low 16 bits. A command packet
    // with something in its upper half, or one arriving while a host change is flagged, therefore
    // goes through the queue and reaches the game streams from Dispatch. HasFirstWord must come
    // before GetFirstWord, as a packet may be shorter than its type.
    if ((GetSessionFlags() & CNetSession::SESSION_HOST_CHANGED) == 0 && message->HasFirstWord() &&
        message->GetFirstWord() == NETPACKET_COMMANDS_TO_HOST)
    {
        // Commands to the host go into its game streams at once, on this thread.
        const int32_t slot = FindSlot(message->GetSender());
        if (slot < 0)
        {
            DropPacket(*message, "the sender has no slot");
            // Kept until the end of the handling, as a filed packet would be.
            result = DPNSUCCESS_PENDING;
            return;
        }
        dpnet::ReceiveGameStream(message->GetSender(), slot, message->GetFirstWord(), message->GetData(),
                                 message->GetSize());
        dpnet::StepHostCommandClient();
        result = DPNSUCCESS_PENDING;
        return;
    }
    // The record and the flag belong together: ReceivePackets looks at the queue when
    // SESSION_DATA_WAITING is set, so a record filed without it would wait for a later packet.
    state.pending.push_back(std::move(message));
    SetSessionFlags(CNetSession::SESSION_DATA_WAITING);
    result = DPNSUCCESS_PENDING;
}

// Routes a finished send by its context. Ordinary ones wait for the next ReceivePackets, urgent
// ones wake UrgentThreadProc, and a send without a context leaves nothing but the flag.
void CDPNetBase::OnSendComplete(const SessionEvent& event)
{
    dpnet::SSessionState& state = dpnet::State();
    if (event.userContext != 0)
    {
        // The sender gave the context with a reference of its own, which now passes to the session's lists.
        auto* context = reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(event.userContext));
        context->m_hrResult = event.result;
        if (context->IsUrgent() == 0)
            state.sendsCompleted.push_back(CRefCountedPtr<CNetSendContext>::Adopted(context));
        else
        {
            state.urgent.push_back(CRefCountedPtr<CNetSendContext>::Adopted(context));
            {
                // The flag changes under the mutex the waiting thread tests it with. Otherwise the
                // wake could fall between that thread's test and its sleep and be lost.
                std::lock_guard<std::mutex> events(state.eventMutex);
                state.sendCompletedEvent = true;
            }
            state.eventWake.notify_all();
        }
    }
    // Set for urgent sends too, so the receive step may find sendsCompleted empty; its loop then
    // does nothing.
    SetSessionFlags(CNetSession::SESSION_SENDS_COMPLETED);
}

// Waits for a completed urgent send, then runs the completions under the net lock without waiting
// for the next receive step. Ends when stopEvent is set.
void CDPNetBase::UrgentThreadProc()
{
    dpnet::SSessionState& state = dpnet::State();
    for (;;)
    {
        {
            // This block releases the event mutex before the net lock is taken. Further down the
            // mutex is taken inside the net lock, so holding it while waiting for that lock would
            // reverse the order and could deadlock.
            std::unique_lock<std::mutex> events(state.eventMutex);
            state.eventWake.wait(events, [&state] { return state.stopEvent || state.sendCompletedEvent; });
            if (state.stopEvent)
                return;
            // Cleared before the work, so a send that completes from here on raises it again and
            // brings another round. One wake may stand for several sends, which is why the whole
            // list is run below.
            state.sendCompletedEvent = false;
        }
        dpnet::CScopedNetLock lock;
        {
            // The stop may have been raised while this thread waited for the net lock, so it is
            // tested again before the session is touched.
            std::lock_guard<std::mutex> events(state.eventMutex);
            if (state.stopEvent)
                return;
        }
        CTimerScope timer(dpnet::Timers().urgentThread);
        if (IsActive() && !state.urgent.empty())
        {
            for (CRefCountedPtr<CNetSendContext>& context : state.urgent)
                context->OnSendCompleted(state.peer.get());
            state.urgent.clear();
        }
    }
}

// ---- The receive step. ----

void CDPNetBase::ReceivePackets()
{
    if (!dpnet::Lock().exists)
        return;
    dpnet::SSessionState& state = dpnet::State();
    Lock();
    // A session closed while this thread waited.
    if (GetSessionFlags() == 0)
    {
        Unlock();
        return;
    }
    StepHostList();
    AnnouncePlayers();
    dpnet::ReleaseStaleReservations();
    if ((GetSessionFlags() & CNetSession::SESSION_HOST_CHANGED) != 0)
    {
        // Cleared before the hook runs, so a further host change during the call stays flagged for
        // the next step.
        ClearSessionFlags(CNetSession::SESSION_HOST_CHANGED);
        if (OnHostChange.fn != nullptr)
        {
            // Copied while locked, so the function and its context stay a matching pair even if
            // the hook is replaced during the call.
            const auto hook = OnHostChange;
            Unlock();
            // The first argument is nonzero when this computer hosts. A result of 0 ends the step
            // with the lock already released, and waiting packets stay queued for a later step.
            if (hook.fn(GetSessionFlags() & CNetSession::SESSION_HOSTING, hook.context) == 0)
                return;
            Lock();
        }
    }
    ReportConnectResults();
    dpnet::StepJoining();
    if ((GetSessionFlags() & CNetSession::SESSION_SENDS_COMPLETED) != 0)
    {
        ClearSessionFlags(CNetSession::SESSION_SENDS_COMPLETED);
        std::vector<CRefCountedPtr<CNetSendContext>> completed;
        // Swapped into a local list, so a completion that leads to further entries in
        // sendsCompleted does not disturb the loop.
        completed.swap(state.sendsCompleted);
        for (CRefCountedPtr<CNetSendContext>& context : completed)
            context->OnSendCompleted(state.peer.get());
    }
    if ((GetSessionFlags() & CNetSession::SESSION_DATA_WAITING) != 0)
    {
        CTimerScope timer(dpnet::Timers().receivePackets);
        ClearSessionFlags(CNetSession::SESSION_DATA_WAITING);
        // A handler may close the session: the records are taken out of the queue first.
        std::vector<CRefCountedPtr<CReceivedMessage>> pending;
        pending.swap(state.pending);
        for (CRefCountedPtr<CReceivedMessage>& message : pending)
        {
            // No flags at all means a handler closed the session; the remaining records are
            // released with the local list.
            if (GetSessionFlags() == 0)
                break;
            Dispatch(*message);
        }
    }
    if ((GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING) != 0)
    {
        // The flag was cleared near the top of this step, so finding it here means the host
        // changed again since. The streams then rest until the next step.
        if ((GetSessionFlags() & CNetSession::SESSION_HOST_CHANGED) == 0)
        {
            CTimerScope timer(dpnet::Timers().stepGameStreams);
            // Receiving and sending have separate try blocks, so an exception in the first does
            // not keep the second from running. Letting it escape would also skip the Unlock at
            // the end.
            try
            {
                dpnet::StepReceivingGameStreams();
            }
            catch (...)
            {
                ShowException(u"<FF0000FF><l1>Exception handled1");
            }
            try
            {
                dpnet::StepSendingGameStreams();
            }
            catch (...)
            {
                ShowException(u"<FF0000FF><l1>Exception handled2");
            }
        }
        dpnet::ShowWaitingScreen();
    }
    // An exception here is swallowed without a message, and the step goes on to the tasks.
    try
    {
        dpnet::BalanceGameSpeed();
    }
    catch (...)
    {
    }
    // Steps by index because a task may add or remove tasks while it runs. With A, B, C in the
    // list, A finishing at index 0 is erased, B moves to 0, and i stays 0 so that B is not
    // skipped. Inactive tasks are passed over but stay in the list.
    for (size_t i = 0; i < state.tasks.size();)
    {
        CNetTask* task = state.tasks[i];
        if (task->IsActive() != 0 && task->Step() == 0)
        {
            // The task may have taken itself off already.
            if (i < state.tasks.size() && state.tasks[i] == task)
                state.tasks.erase(state.tasks.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // After Step the pointer is compared but not followed, as the task may be gone. If another
        // task now stands at i, the index stays.
        if (i < state.tasks.size() && state.tasks[i] == task)
            ++i;
    }
    if (CDPNetVoice* voice = state.voice.Get())
        voice->Step();
    Unlock();
    dpnet::LoadUploadedGame();
}

// Checks a filed packet and hands it to the handler of its type. The order matters: the size check
// must pass before any handler reads the packet, and the slot check before a slot is passed on.
// Runs under the lock ReceivePackets holds.
void CDPNetBase::Dispatch(CReceivedMessage& message)
{
    if (!message.HasFirstWord())
    {
        DropPacket(message, "shorter than its type");
        return;
    }
    const uint32_t word = message.GetFirstWord();
    // The low 16 bits choose the handler, while the stream handlers get the whole word: 0x00020001
    // has type 1.
    const uint32_t type = word & 0xFFFF;
    const uint8_t* packet = message.GetData();
    const uint32_t size = message.GetSize();
    const uint32_t sender = message.GetSender();
    const uint32_t least = LeastSize(type);
    // Unknown types go without a trace line, unlike known types that fail a check.
    if (least == 0)
        return;
    if (size < least)
    {
        DropPacket(message, "shorter than its type's least size");
        return;
    }
    const int32_t slot = FindSlot(sender);
    if (slot < 0)
    {
        DropPacket(message, "the sender has no slot");
        return;
    }
    switch (type)
    {
        case NETPACKET_CHAT:
        {
            std::u16string text;
            if (!ReadChatText(packet, size, text))
            {
                DropPacket(message, "a chat text without its end or too long");
                return;
            }
            // The text is a local string, so the hook must copy what it wants to keep after the
            // call.
            if (OnChatText.fn != nullptr)
                OnChatText.fn(slot, text.c_str(), OnChatText.context);
            break;
        }
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            dpnet::ReceiveStreamPacket(sender, word, packet, size);
            break;
        case 6:
        case 7:
            dpnet::ReceiveStreamControl(sender, word, packet, size);
            break;
        case NETPACKET_TURN_FROM_HOST:
            // A turn from the host that arrives while a host change is flagged completes the
            // migration first, so that the turn is taken in afterwards.
            if ((GetSessionFlags() & CNetSession::SESSION_HOST_CHANGED) != 0)
                dpnet::CompleteHostMigration();
            dpnet::ReceiveGameStream(sender, slot, word, packet, size);
            break;
        case NETPACKET_COMMANDS_TO_HOST:
            dpnet::ReceiveGameStream(sender, slot, word, packet, size);
            break;
        case NETPACKET_RESEND_REQUEST:
            dpnet::ReceiveResendRequest(sender, word, packet, size);
            break;
        case NETPACKET_MIGRATION_TURN:
            dpnet::ReceiveMigrationTurn((GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0 ? 1 : 0, slot, packet,
                                        size);
            break;
        case NETPACKET_MIGRATION_DATA:
            // The least size of 8 makes offsets 4 and 5 readable here. A stated length of 100
            // needs 108 bytes; the largest, 65535, gives 65543, which does not wrap in 32 bits.
            if (size < ReadNetHalf(packet + 4) + MigrationDataHeader)
            {
                DropPacket(message, "shorter than its data");
                return;
            }
            dpnet::ReceiveMigrationData(slot, packet, size);
            break;
        case NETPACKET_REGISTERED:
        {
            const auto& handlers = dpnet::State().handlers;
            // Looked up by the whole word, so handlers that share this type are told apart by the
            // upper 16 bits. A word without a handler is ignored.
            const auto found = handlers.find(word);
            if (found != handlers.end())
                found->second(slot, packet, size);
            break;
        }
        case NETPACKET_DYNAMIC_CONNECTION:
            dpnet::ReceiveDynamicConnection(sender, word, packet, size);
            break;
        default:
            break;
    }
}

void CDPNetBase::RegisterTimers()
{
    CTimerTable& table = CTimerTable::Instance();
    // The three timers are registered together, so the first name stands for all of them and a
    // repeated call adds nothing.
    if (table.Find("NetReceivePackets") >= 0)
        return;
    dpnet::SNetTimers& timers = dpnet::Timers();
    table.Register("NetReceivePackets", &timers.receivePackets);
    table.Register("NetStepGameStreams", &timers.stepGameStreams);
    table.Register("NetUrgentThread", &timers.urgentThread);
}

// Counts the packets filed but not yet taken. Those ReceivePackets has swapped out and is still
// dispatching are not among them.
size_t CDPNetBase::GetPendingCount()
{
    dpnet::CScopedNetLock lock;
    return dpnet::State().pending.size();
}

// ---- Sending. ----

int32_t CDPNetBase::SendTo(const void* data, size_t size, uint32_t dpnid)
{
    dpnet::CScopedNetLock lock;
    PeerSession* peer = GetPeer();
    if (peer == nullptr || data == nullptr)
        return 0;
    uint32_t handle = 0;
    const uint32_t result = peer->SendTo(dpnid, data, size, 0, 0, DPNSEND_GUARANTEED | DPNSEND_PRIORITY_HIGH, &handle);
    if (Failed(result))
        ReportDXError(ReceiveSourcePath, __LINE__, result);
    // A pending send counts as success: 1 means the send was accepted, not that the data has
    // arrived.
    return result == DPN_OK || result == DPNSUCCESS_PENDING ? 1 : 0;
}

// Slot -1 sends to all players, another value to the player in that slot. Keep the text within
// MaxChatCharacters, since ReadChatText on the receiving side refuses a longer one.
int32_t CDPNetBase::SendChat(int32_t slot, const CWStr& text)
{
    const int32_t length = text.GetLength();
    if (length <= 0)
        return 0;
    dpnet::CScopedNetLock lock;
    PeerSession* peer = GetPeer();
    if (peer == nullptr)
        return 0;
    uint32_t to = AllPlayers;
    if (slot != -1)
    {
        // The range is tested before the slot is used as an index; a dpnid of 0 marks a slot
        // without a player.
        if (slot < 0 || slot >= MaxSlots || m_aPlayers[static_cast<size_t>(slot)].dpnid == 0)
            return 0;
        to = m_aPlayers[static_cast<size_t>(slot)].dpnid;
    }
    // The type word, then the text and its terminating 0, 16 bits a character.
    std::vector<uint8_t> packet(4 + 2 * (static_cast<size_t>(length) + 1), 0);
    packet[0] = NETPACKET_CHAT;
    const char16_t* chars = text.c_str();
    for (int32_t i = 0; i < length; ++i)
    {
        // Low byte first, as ReadNetHalf reads it back.
        packet[4 + 2 * static_cast<size_t>(i)] = static_cast<uint8_t>(chars[i] & 0xFF);
        packet[5 + 2 * static_cast<size_t>(i)] = static_cast<uint8_t>(chars[i] >> 8);
    }
    uint32_t handle = 0;
    // DPNSEND_NOCOMPLETE asks for no completion event, so nothing comes back through
    // OnSendComplete for a chat.
    const uint32_t result = peer->SendTo(to, packet.data(), packet.size(), 0, 0, DPNSEND_NOCOMPLETE, &handle);
    return result == DPNSUCCESS_PENDING ? 1 : 0;
}

int32_t CDPNetBase::SendChatToPlayers(const CWStr& text, uint32_t mask)
{
    // SendChat takes the same lock again for each player, so the net lock has to be re-entrant.
    dpnet::CScopedNetLock lock;
    for (int32_t slot = 0; slot < MaxSlots; ++slot)
    {
        const SPlayerSlot& entry = m_aPlayers[static_cast<size_t>(slot)];
        if ((entry.dwFlags & SLOT_ACTIVE) == 0)
            continue;
        const int32_t player = GetPlayerNumber(entry.dpnid);
        // The mask goes by player number, not slot: 0x0005 means players 0 and 2. The bound of 16
        // keeps the shift inside the mask, and one failed send does not stop the others.
        if (player >= 0 && player < 16 && (mask & 0xFFFF & (1u << player)) != 0)
            SendChat(slot, text);
    }
    return 1;
}

int32_t CDPNetBase::QueueLocalCommand(const void* data, int32_t size)
{
    dpnet::CScopedNetLock lock;
    CGameStreamServer* input = gamestream::Streams().input.Get();
    // Without an input stream the command is discarded, yet the caller gets 1 as if it had been
    // taken.
    if (input == nullptr)
        return 1;
    const int32_t queued = input->Queue(data, size, GetLocalId(), 1);
    // Noted after the stream has accepted the command, so a refused one leaves no note.
    if (queued != 0)
        gamestream::NoteLocalCommandQueued(data, size);
    return queued;
}

int32_t CDPNetBase::QueueSpecialCommand(CGameStreamServer& stream, const void* data, int32_t size, uint32_t sender,
                                        int32_t copy)
{
    dpnet::CScopedNetLock lock;
    return stream.Queue(data, size, sender, copy);
}

// ---- Handlers and tasks. ----

int32_t CDPNetBase::RegisterPacketHandler(uint32_t word, PacketHandler handler)
{
    dpnet::CScopedNetLock lock;
    if (handler == nullptr)
        return 0;
    // emplace does not replace: a second handler for the same word is refused with 0 and the first
    // stays. Dispatch consults this table for words whose low half is NETPACKET_REGISTERED.
    return dpnet::State().handlers.emplace(word, handler).second ? 1 : 0;
}

int32_t CDPNetBase::UnregisterPacketHandler(uint32_t word)
{
    dpnet::CScopedNetLock lock;
    return dpnet::State().handlers.erase(word) != 0 ? 1 : 0;
}

// The list keeps a plain pointer and does not own the task, so a task must be removed before it is
// destroyed. One added from another task's Step is reached in the same pass, because the loop
// there reads the size anew.
int32_t CDPNetBase::AddTask(CNetTask* task)
{
    dpnet::CScopedNetLock lock;
    auto& tasks = dpnet::State().tasks;
    if (task == nullptr || std::find(tasks.begin(), tasks.end(), task) != tasks.end())
        return 0;
    tasks.push_back(task);
    return 1;
}

// A task may call this from its own Step; the loop in ReceivePackets checks for that before it
// erases or advances.
int32_t CDPNetBase::RemoveTask(CNetTask* task)
{
    dpnet::CScopedNetLock lock;
    auto& tasks = dpnet::State().tasks;
    const auto found = std::find(tasks.begin(), tasks.end(), task);
    if (found == tasks.end())
        return 0;
    tasks.erase(found);
    return 1;
}
