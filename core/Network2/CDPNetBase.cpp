/*
 * Runs the one peer-to-peer game session of the process: it opens and closes the session, turns
 * the peer session's events into changes of the slot table, and answers queries about players and
 * turns. Init installs MessageHandler as the event handler, which takes the network lock and
 * updates slots, id maps and session flags. Arrivals and departures are only marked there with
 * SLOT_CHANGED; AnnouncePlayers later walks the slots, settles their flags and calls the hooks.
 * The session flag word is also the open/closed switch: at zero the session counts as closed.
 * CloseSession undoes Init in a fixed order, since the urgent-send thread and late events still
 * need the lock.
 */
#include "core/Network2/CDPNetBase.h"

#include "app/state/CGame.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CStr.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CStateCrc.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/PeerSessionSettings.h"
#include "players/CLocalPlayer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>

using namespace platform::net;

namespace
{
// Means that no host is known: set when the session closes and when the host's player is
// destroyed.
constexpr uint32_t NoHost = 0xFFFFFFFFu;
// The terminate data a host gives a joiner of a running game it refuses or whose join it cancels.
constexpr uint32_t TerminateJoinRefused = 0x100000;
constexpr uint32_t TerminateJoinCancelled = 0x200000;
constexpr const char* SourcePath = "Core/Network2/DPNetBase";

// Zero means "not computed yet", so a computed checksum of zero must not be stored here.
std::atomic<uint32_t> g_dwPeerChecksum{0};
std::atomic<int32_t> g_bDownloadOverwrite{0};
// Atomic because MessageHandler tests it before it holds the network lock.
std::atomic<uint32_t> g_dwSessionFlags{0};

std::shared_ptr<PeerSession> MakeUdpPeer()
{
    return std::shared_ptr<PeerSession>(CreateEnetPeerSession(ReadPeerSessionOptions(CSettingsKey::Root())));
}

// Both conditions are needed. When a player leaves, AnnouncePlayers keeps his number in
// iffReserved, and the slot stays closed to newcomers until that field is -1 again.
bool IsSlotFree(const CDPNetBase::SPlayerSlot& slot)
{
    return (slot.dwFlags & (CDPNetBase::SLOT_NEW | CDPNetBase::SLOT_ACTIVE)) == 0 && slot.iffReserved == -1;
}

// Deletes every file of the file system a pattern matches (names gathered first: deleting changes the search).
void DeleteMatchingFiles(const char* pattern)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    std::vector<std::string> names;
    CStr name;
    const int handle = files.FindFirst(pattern, name);
    // With a negative handle there is no search open, so FindClose must not be reached.
    if (handle < 0)
        return;
    // FindFirst has already filled in the first name, so it is stored before FindNext is asked for
    // another.
    do
        names.emplace_back(name.c_str());
    while (files.FindNext(handle, name) == 0);
    files.FindClose(handle);
    for (const std::string& each : names)
        files.DeleteFile(each.c_str());
}

} // namespace

std::array<CDPNetBase::SPlayerSlot, CDPNetBase::MaxSlots> CDPNetBase::m_aPlayers;
// The hooks called in AnnouncePlayers are skipped while fn is null, and get their context value
// back as the last argument.
CDPNetBase::SHook<void (*)(CHostEntry*, uint32_t)> CDPNetBase::OnHostListEntry;
CDPNetBase::SHook<void (*)(int32_t, const char16_t*, uint32_t)> CDPNetBase::OnPlayerListEntry;
CDPNetBase::SHook<void (*)(int32_t, const char16_t*, uint32_t)> CDPNetBase::OnPlayerJoined;
CDPNetBase::SHook<void (*)(int32_t, const char16_t*, uint32_t)> CDPNetBase::OnPlayerLeft;
CDPNetBase::SHook<void (*)(int32_t, const char16_t*, uint32_t)> CDPNetBase::OnChatText;
CDPNetBase::SHook<void (*)(int32_t, uint32_t, const uint8_t*, uint32_t)> CDPNetBase::OnConnectResult;
CDPNetBase::SHook<int32_t (*)(uint32_t, uint32_t)> CDPNetBase::OnHostChange;
CDPNetBase::SHook<void (*)(int32_t, uint32_t)> CDPNetBase::OnHostMigrated;
CDPNetBase::SHook<void (*)(uint32_t, uint32_t, uint32_t, uint32_t)> CDPNetBase::OnUploadProgress;
CDPNetBase::SHook<void (*)(uint32_t, uint32_t, uint32_t, uint32_t)> CDPNetBase::OnDownloadProgress;
CDPNetBase::SHook<void (*)(int32_t, const uint8_t*, uint32_t)> CDPNetBase::OnFileReceived;
// Zero means that no connect is under way, which is why MessageHandler refuses to match a zero
// handle against it.
std::atomic<uint32_t> CDPNetBase::m_hConnectOp{0};
std::atomic<uint32_t> CDPNetBase::m_hEnumOp{0};
CWStr CDPNetBase::m_strPassword;
std::vector<uint8_t> CDPNetBase::m_connectData;

namespace dpnet
{

// The lock, session and timer objects are function statics: each is built at its first use, so it
// doesn't depend on the order in which other static objects are constructed.
SLockState& Lock()
{
    static SLockState lock;
    return lock;
}

SSessionState& State()
{
    static SSessionState state;
    return state;
}

SNetTimers& Timers()
{
    static SNetTimers timers;
    return timers;
}

} // namespace dpnet

// ---- The semaphore and the recursive lock. ----

void CNetSemaphore::Acquire()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested again after each wake, so a spurious wake, or another thread taking
    // the count first, just leads to more waiting.
    m_wake.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

// The count never goes above 1. A Release while it is already 1 is ignored, or two threads could
// later pass Acquire together.
void CNetSemaphore::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count >= 1)
            return;
        ++m_count;
    }
    m_wake.notify_one();
}

// Makes the semaphore free whatever its count was. Init does this before it sets `exists`, while
// Lock and Unlock still return at once.
void CNetSemaphore::Reset()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count = 1;
    }
    m_wake.notify_all();
}

// A recursive lock built from two semaphores: `main` is held for as long as a thread owns the
// lock, while `guard` is held only for moments to protect `owner` and `depth`. Two nested Locks by
// one thread take the depth from 0 to 1 to 2; the first Unlock makes it 1 and the second makes it
// 0 and releases `main`. While `exists` is false, both calls do nothing.
void CDPNetBase::Lock()
{
    dpnet::SLockState& lock = dpnet::Lock();
    if (!lock.exists)
        return;
    lock.guard.Acquire();
    // Unlock leaves the old owner in place, so `owner` means something only while the depth is not
    // 0.
    if (lock.depth != 0 && lock.owner == std::this_thread::get_id())
    {
        ++lock.depth;
        lock.guard.Release();
        return;
    }
    // The guard has to be given up before waiting on `main`: the thread that holds `main` needs
    // the guard in Unlock to release it, and both would otherwise wait forever.
    lock.guard.Release();
    lock.main.Acquire();
    lock.guard.Acquire();
    lock.owner = std::this_thread::get_id();
    lock.depth = 1;
    lock.guard.Release();
}

void CDPNetBase::Unlock()
{
    dpnet::SLockState& lock = dpnet::Lock();
    if (!lock.exists)
        return;
    lock.guard.Acquire();
    // An Unlock without its Lock changes nothing.
    if (lock.depth > 0 && --lock.depth == 0)
        lock.main.Release();
    lock.guard.Release();
}

// ---- State word and hooks. ----

uint32_t CDPNetBase::GetSessionFlags()
{
    return g_dwSessionFlags;
}

void CDPNetBase::SetSessionFlags(uint32_t bits)
{
    // A single atomic step, as is the clearing below, so bits set and cleared by different threads
    // at the same time don't overwrite each other.
    g_dwSessionFlags |= bits;
}

void CDPNetBase::ClearSessionFlags(uint32_t bits)
{
    g_dwSessionFlags &= ~bits;
}

// Replaces the whole word instead of adding bits. Writing 0 marks the session as closed for
// MessageHandler.
void CDPNetBase::SetSessionWord(uint32_t word)
{
    g_dwSessionFlags = word;
}

bool CDPNetBase::IsActive()
{
    return (g_dwSessionFlags & CNetSession::SESSION_ACTIVE) != 0;
}

void CDPNetBase::ClearHooks()
{
    OnHostListEntry = {};
    OnPlayerListEntry = {};
    OnPlayerJoined = {};
    OnPlayerLeft = {};
    OnChatText = {};
    OnConnectResult = {};
    OnHostChange = {};
    OnHostMigrated = {};
    OnUploadProgress = {};
    OnDownloadProgress = {};
    OnFileReceived = {};
}

// Takes effect at the next Init; a session already open keeps its peer. With an empty factory,
// Init makes the UDP peer.
void CDPNetBase::SetPeerFactory(PeerFactory factory)
{
    dpnet::CScopedNetLock lock;
    dpnet::State().factory = std::move(factory);
}

// The pointer is borrowed and null when no session is open. CloseSession moves the owning pointer
// out of the state and releases it, so the result must not be kept across a close.
PeerSession* CDPNetBase::GetPeer()
{
    return dpnet::State().peer.get();
}

// ---- Session. ----

void CDPNetBase::ResetSlots()
{
    // The name is left as it is; OnCreatePlayer overwrites it when the slot is taken again.
    for (SPlayerSlot& slot : m_aPlayers)
    {
        slot.dpnid = 0;
        slot.dwFlags = 0;
        slot.iffJoin = -1;
        slot.iffReserved = -1;
    }
}

// Returns 1 on success and 0 when no peer session could be made. In that case the flag word goes
// back to 0 and neither the lock nor the urgent-send thread comes into being.
int32_t CDPNetBase::Init()
{
    dpnet::SSessionState& state = dpnet::State();
    dpnet::SLockState& lock = dpnet::Lock();
    // A session still open is closed first: there is one per process.
    if (lock.exists || state.peer != nullptr)
        CloseSession();

    SetSessionWord(CNetSession::SESSION_INITIALISED);
    std::shared_ptr<PeerSession> peer = state.factory ? state.factory() : MakeUdpPeer();
    if (peer == nullptr)
    {
        ReportDXError(SourcePath, __LINE__, DPNERR_GENERIC);
        SetSessionWord(0);
        return 0;
    }
    peer->SetHandler([](SessionEvent& event) { return CDPNetBase::MessageHandler(event); });
    state.peer = std::move(peer);

    m_connectData.clear();
    // Both semaphores must be free and the depth 0 before `exists` is set, since from then on Lock
    // and Unlock really use them.
    lock.main.Reset();
    lock.guard.Reset();
    lock.depth = 0;
    lock.exists = true;

    state.slotActive.fill(0);
    state.lastInputTurn.fill(-1);
    state.clientTurn.fill(0);
    state.choices = {};
    gamestream::ApplyTurnParameters();
    gamestream::ResetTurns(gamestream::Turns().threadTick);

    {
        // CloseSession leaves stopEvent set, so it has to be cleared before the new urgent-send
        // thread starts.
        std::lock_guard<std::mutex> events(state.eventMutex);
        state.sendCompletedEvent = false;
        state.stopEvent = false;
    }
    state.urgentThread = std::thread(&CDPNetBase::UrgentThreadProc);

    ResetSlots();
    state.tasks.clear();
    dpnet::ResetMigration();
    m_strPassword = CWStr();
    state.voice.Adopt(new CDPNetVoice());
    state.voiceMuteMask = 0;
    state.chatTargets = 0;
    SetDownloadOverwrite(0);
    netfile::InstallFileReceiver();
    dpnet::ResetJoinState();
    return 1;
}

// Works in three stages. First the state is emptied and the flag word zeroed under the lock; then
// the lock is given up and the urgent-send thread joined; last the peer session is closed and
// released without the lock held. Events that come in during the last stage find the word at 0 and
// end in DropClosedSessionEvent. It always returns 1; exceptions from releasing the host list and
// from closing the peer are caught and traced, so that the cleanup goes on.
int32_t CDPNetBase::CloseSession()
{
    dpnet::SSessionState& state = dpnet::State();
    dpnet::SLockState& lockState = dpnet::Lock();
    bool wasActive = false;
    std::shared_ptr<PeerSession> peer;
    std::vector<CRefCountedPtr<CReceivedMessage>> pending;

    Lock();
    DPNetTraceLog("Dumping net stats ...\n");
    gamestream::TraceTurnStatistics();
    DPNetTraceLog("OK\n");
    try
    {
        ReleaseHostList();
    }
    catch (...)
    {
        DPNetTraceLog("!@#!@#!@# Exception handled while cleaning host info !@#!@#!@#\n");
    }
    // The buffers go back to the peer session before it is closed.
    state.pending.swap(pending);
    pending.clear();
    state.tasks.clear();
    state.sendsCompleted.clear();
    state.urgent.clear();
    {
        std::lock_guard<std::mutex> events(state.eventMutex);
        state.stopEvent = true;
    }
    state.eventWake.notify_all();
    dpnet::CloseAllStreams();
    netfile::ForgetAllExpectedFiles();
    // Must be read before the next line clears the word, as it decides below whether the peer
    // session is closed or just released.
    wasActive = IsActive();
    // From here on events count as late. A thread already waiting in MessageHandler for the lock
    // sees the zero in its second test.
    SetSessionWord(0);
    dpnet::ReleaseGameStreams();
    if (CDPNetVoice* voice = state.voice.Get())
        voice->Disconnect();
    state.voice.Clear();
    state.replies.clear();
    state.nextReplyId = 0;
    dpnet::ResetMigration();
    // Moved into a local, so GetPeer gives null at once while the object itself lives until it has
    // been closed below.
    peer = std::move(state.peer);
    Unlock();

    // A close from inside the receive step (a packet handler's) still holds the lock of the step: it is given up
    // here, as the semaphores go away below, so that the urgent-send thread can end.
    if (lockState.exists)
    {
        lockState.guard.Acquire();
        if (lockState.depth > 0 && lockState.owner == std::this_thread::get_id())
        {
            // With the depth at 0, an Unlock still to come from the interrupted receive step
            // changes nothing.
            lockState.depth = 0;
            lockState.main.Release();
        }
        lockState.guard.Release();
    }
    // The urgent-send thread takes the lock for its work: it is joined only now.
    if (state.urgentThread.joinable())
        state.urgentThread.join();

    if (wasActive && peer != nullptr)
    {
        try
        {
            DPNetTraceLog("Closing session....");
            peer->Close();
            DPNetTraceLog("OK\n");
        }
        catch (...)
        {
            DPNetTraceLog("!@#!@#!@# Exception handled while closing session !@#!@#!@#\n");
        }
    }
    if (peer != nullptr)
    {
        DPNetTraceLog("Releasing interface....");
        peer.reset();
        DPNetTraceLog("OK\n");
    }
    // Cleared only after the peer session is released, because the sends it hands back while
    // closing still take the lock to release their senders.
    lockState.exists = false;

    state.slotActive.fill(0);
    state.lastInputTurn.fill(-1);
    state.clientTurn.fill(0);
    state.choices = {};
    gamestream::ResetTurns(gamestream::Turns().threadTick);
    m_strPassword = CWStr();
    m_connectData.clear();
    state.dpid2Iff.clear();
    state.dpid2Slot.clear();
    state.playersChanged = false;
    state.dpnidLocal = 0;
    state.localSlot = 0;
    state.dpnidHost = NoHost;
    m_hConnectOp = 0;
    m_hEnumOp = 0;
    ResetSlots();
    dpnet::ResetJoinState();

    // The first pattern takes everything it matches in InternetTemp; in the download folder only
    // the DynamicConnect saves go and other files stay.
    DeleteMatchingFiles("InternetTemp\\*.*");
    DeleteMatchingFiles("Download\\InternetTemp\\DynamicConnect*.sav");
    return 1;
}

// ---- Slots. ----

int32_t CDPNetBase::FindSlot(uint32_t dpnid)
{
    // Gives -1 for an unknown id. A player who has left is still found until AnnouncePlayers has
    // dealt with the departure, so a slot number alone doesn't prove that he is connected.
    dpnet::CScopedNetLock lock;
    const auto& map = dpnet::State().dpid2Slot;
    const auto found = map.find(dpnid);
    return found != map.end() ? found->second : -1;
}

uint32_t CDPNetBase::GetLocalId()
{
    return dpnet::State().dpnidLocal;
}

int32_t CDPNetBase::GetLocalSlot()
{
    return dpnet::State().localSlot;
}

uint32_t CDPNetBase::GetHostId()
{
    return dpnet::State().dpnidHost;
}

// Checks the flags as well as the map: between OnDestroyPlayer and AnnouncePlayers the id still
// has its slot, and only SLOT_LEFT shows that the player is gone. The comparison of dpnid guards
// against a map entry that no longer fits the slot.
int32_t CDPNetBase::IsPlayerConnected(uint32_t dpnid)
{
    dpnet::CScopedNetLock lock;
    const int32_t slot = FindSlot(dpnid);
    if (slot < 0 || slot >= MaxSlots || m_aPlayers[slot].dpnid != dpnid)
        return 0;
    const uint32_t flags = m_aPlayers[slot].dwFlags;
    return (flags & (SLOT_NEW | SLOT_ACTIVE)) != 0 && (flags & SLOT_LEFT) == 0 ? 1 : 0;
}

// Round-trip time in milliseconds. The result is also 0 for the local slot, a slot without
// SLOT_ACTIVE, a bad index and a failed query, so 0 can't be read as a fast connection.
uint32_t CDPNetBase::GetLatency(int32_t slot)
{
    dpnet::CScopedNetLock lock;
    PeerSession* peer = GetPeer();
    if (peer == nullptr || slot < 0 || slot >= MaxSlots || slot == GetLocalSlot() ||
        (m_aPlayers[slot].dwFlags & SLOT_ACTIVE) == 0)
        return 0;
    ConnectionInfo info;
    const uint32_t result = peer->GetConnectionInfo(m_aPlayers[slot].dpnid, info);
    if (Failed(result))
    {
        ReportDXError(SourcePath, __LINE__, result);
        return 0;
    }
    return info.roundTripMs;
}

// The entry lasts until AnnouncePlayers handles the player's departure, which first copies the
// number into the slot's iffReserved.
void CDPNetBase::SetPlayerNumber(uint32_t dpnid, int32_t player)
{
    dpnet::CScopedNetLock lock;
    dpnet::State().dpid2Iff[dpnid] = player;
}

int32_t CDPNetBase::GetPlayerNumber(uint32_t dpnid)
{
    dpnet::CScopedNetLock lock;
    const auto& map = dpnet::State().dpid2Iff;
    const auto found = map.find(dpnid);
    return found != map.end() ? found->second : -1;
}

// Only stores the two values. The slot choices are not worked out here but in SetSlotActive.
void CDPNetBase::SetSlotTurns(int32_t slot, int32_t lastInputTurn, int32_t clientTurn)
{
    if (slot < 0 || slot >= MaxSlots)
        return;
    dpnet::CScopedNetLock lock;
    dpnet::State().lastInputTurn[static_cast<size_t>(slot)] = lastInputTurn;
    dpnet::State().clientTurn[static_cast<size_t>(slot)] = clientTurn;
}

// Reads the slotActive array, not the SLOT_ACTIVE flag, and the two can differ: for a player who
// arrives before the game runs, OnCreatePlayer sets the array at once, while the flag follows in
// AnnouncePlayers.
int32_t CDPNetBase::IsSlotActive(int32_t slot)
{
    if (slot < 0 || slot >= MaxSlots)
        return 0;
    dpnet::CScopedNetLock lock;
    return dpnet::State().slotActive[static_cast<size_t>(slot)];
}

// Returns a copy taken under the lock, so the three choices belong together but may be out of date
// as soon as the caller has them.
CDPNetBase::SSlotChoices CDPNetBase::GetSlotChoices()
{
    dpnet::CScopedNetLock lock;
    return dpnet::State().choices;
}

namespace
{

// Scans slots 0 to 7 from `start` on: any active slot replaces an inactive candidate, an active one replaces an
// active candidate when `better` prefers its value.
template <class Better>
int32_t ChooseSlot(int32_t start, const std::array<int32_t, CDPNetBase::MaxSlots>& active,
                   const std::array<int32_t, CDPNetBase::MaxSlots>& values, Better better)
{
    // Example with `lower`, start 0, and only slots 1 and 3 active with values 7 and 5: slot 1
    // replaces the inactive 0, then slot 3 replaces slot 1 because 5 < 7, and the result is 3. On
    // equal values the earlier candidate stays.
    int32_t choice = start;
    for (size_t slot = 0; slot < CDPNetBase::MaxSlots; ++slot)
    {
        if (active[slot] == 0)
            continue;
        if (active[static_cast<size_t>(choice)] == 0 || better(values[slot], values[static_cast<size_t>(choice)]))
            choice = static_cast<int32_t>(slot);
    }
    // If no slot is active this is still `start`, so the result does not prove that an active slot
    // exists.
    return choice;
}

} // namespace

// Besides storing the state, this renews the slot choices, but only those that name this slot or
// an inactive one; a choice that names another active slot is left alone.
void CDPNetBase::SetSlotActive(int32_t slot, int32_t active)
{
    if (slot < 0 || slot >= MaxSlots)
        return;
    dpnet::CScopedNetLock lock;
    dpnet::SSessionState& state = dpnet::State();
    // Written first, since both `stale` and the scans below must see the new state.
    state.slotActive[static_cast<size_t>(slot)] = active;
    SSlotChoices& choices = state.choices;
    const auto stale = [&](int32_t choice)
    {
        return choice == slot || state.slotActive[static_cast<size_t>(choice)] == 0;
    };
    const auto lower = [](int32_t a, int32_t b)
    {
        return a < b;
    };
    const auto higher = [](int32_t a, int32_t b)
    {
        return a > b;
    };
    // This scan starts at slot 0, so the lowest active slot wins a tie. The two scans below start
    // at the current choice, which therefore keeps its place in a tie as long as it is active.
    if (stale(choices.oldestInput))
        choices.oldestInput = ChooseSlot(0, state.slotActive, state.lastInputTurn, lower);
    if (stale(choices.lowestClientTurn))
        choices.lowestClientTurn = ChooseSlot(choices.lowestClientTurn, state.slotActive, state.clientTurn, lower);
    if (stale(choices.highestClientTurn))
        choices.highestClientTurn = ChooseSlot(choices.highestClientTurn, state.slotActive, state.clientTurn, higher);
}

// ---- Message handler. ----

uint32_t CDPNetBase::DropClosedSessionEvent(const SessionEvent& event)
{
    // The peer session hands back the sends still under way as it closes, after this side has closed already: the
    // reference each sender gave with its send comes back all the same (under the network lock, as every other
    // holder lets go of a stream), or the sender would never be freed.
    if (event.id == MessageId::SendComplete && event.userContext != 0)
    {
        dpnet::CScopedNetLock lock;
        reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(event.userContext))->Release();
    }
    return 0;
}

// The result goes back to the peer session. It stays 0 unless player creation, a join decision or
// a received packet changes it.
uint32_t CDPNetBase::MessageHandler(SessionEvent& event)
{
    // Can come before the test for a closed session because it only looks up a reply by id;
    // CloseSession empties that list, so a late buffer finds nothing.
    if (event.id == MessageId::ReturnBuffer)
    {
        OnReturnBuffer(event);
        return 0;
    }
    // A quick test that spares a closed session the wait for the lock. The session can still close
    // during that wait, so the test is repeated once the lock is held.
    if (GetSessionFlags() == 0)
        return DropClosedSessionEvent(event);
    uint32_t result = 0;
    dpnet::CScopedNetLock lock;
    // The session may have closed while this thread waited for the lock.
    if (GetSessionFlags() == 0)
        return DropClosedSessionEvent(event);
    switch (event.id)
    {
        case MessageId::AsyncOpComplete:
            // Only the end of the pending connect matters here; other operations have other
            // handles. If it ends before SESSION_CONNECTED is set, the connect counts as failed
            // even when the result is no error; the result only decides whether an error is
            // reported.
            if (event.handle != 0 && event.handle == m_hConnectOp &&
                (GetSessionFlags() & CNetSession::SESSION_CONNECTED) == 0)
            {
                SetSessionFlags(CNetSession::SESSION_CONNECT_FAILED);
                ClearSessionFlags(CNetSession::SESSION_CONNECTING | CNetSession::SESSION_JOINING_RUNNING_GAME);
                m_hConnectOp = 0;
                m_hEnumOp = 0;
                if (Failed(event.result))
                    ReportDXError(SourcePath, __LINE__, event.result);
            }
            break;
        case MessageId::ConnectComplete:
            if (!Failed(event.result))
            {
                // A success that comes in after the attempt has ended, with SESSION_CONNECTING
                // already cleared, is ignored.
                if ((GetSessionFlags() & CNetSession::SESSION_CONNECTING) != 0)
                    OnConnectSucceeded(event);
                break;
            }
            ReportDXError(SourcePath, __LINE__, event.result);
            // "Full" is recognised in two ways: by the error code or, when joining a running game,
            // by a host reply of exactly MaxConnectReplyData bytes whose word at offset 4 is 1.
            // The size and null tests stand before the read, so that it never touches a missing or
            // differently sized reply.
            if (event.result == DPNERR_INVALIDPASSWORD)
                SetSessionFlags(CNetSession::SESSION_WRONG_PASSWORD);
            else if (event.result == DPNERR_SESSIONFULL ||
                     ((GetSessionFlags() & CNetSession::SESSION_JOINING_RUNNING_GAME) != 0 &&
                      event.size == MaxConnectReplyData && event.data != nullptr && ReadNetWord(event.data + 4) == 1))
                SetSessionFlags(CNetSession::SESSION_FULL);
            else
                SetSessionFlags(CNetSession::SESSION_CONNECT_FAILED);
            ClearSessionFlags(CNetSession::SESSION_CONNECTING | CNetSession::SESSION_JOINING_RUNNING_GAME);
            break;
        case MessageId::CreatePlayer:
            OnCreatePlayer(event, result);
            break;
        case MessageId::DestroyPlayer:
            OnDestroyPlayer(event);
            break;
        case MessageId::EnumHostsResponse:
            OnEnumHostsResponse(event);
            break;
        case MessageId::HostMigrate:
            // Stored first, so GetHostId already names the new host while OnHostMigration runs.
            // The argument there is 1 when this machine has become the host.
            dpnet::State().dpnidHost = event.player;
            dpnet::OnHostMigration(event.player == GetLocalId() ? 1 : 0);
            break;
        case MessageId::IndicateConnect:
            // Only a host whose session has SESSION_STARTING set decides about the join; otherwise
            // the result stays 0.
            if ((GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0 &&
                (GetSessionFlags() & CNetSession::SESSION_STARTING) != 0)
                result = dpnet::DecideJoin(event);
            break;
        case MessageId::Receive:
            OnReceive(event, result);
            break;
        case MessageId::SendComplete:
            OnSendComplete(event);
            break;
        case MessageId::TerminateSession:
            if ((GetSessionFlags() & CNetSession::SESSION_JOINING_RUNNING_GAME) != 0 && event.size == 4 &&
                event.data != nullptr)
            {
                // Only the two known words set a flag; any other value leaves the session flags as
                // they were.
                const uint32_t datum = ReadNetWord(event.data);
                if (datum == TerminateJoinRefused)
                    SetSessionFlags(CNetSession::SESSION_JOIN_REFUSED);
                else if (datum == TerminateJoinCancelled)
                    SetSessionFlags(CNetSession::SESSION_JOIN_CANCELLED);
            }
            break;
        default:
            break;
    }
    return result;
}

void CDPNetBase::OnReturnBuffer(const SessionEvent& event)
{
    // The event's userContext is the id that AddConnectReply handed out. An unknown id is ignored.
    dpnet::CScopedNetLock lock;
    auto& replies = dpnet::State().replies;
    const auto found =
        std::find_if(replies.begin(), replies.end(),
                     [&event](const SConnectReply& reply) { return reply.replyId == event.userContext; });
    if (found != replies.end())
        replies.erase(found);
}

// Records a reply under a new id and keeps it until OnReturnBuffer gets that id back or the
// session closes. The counter is raised before use and CloseSession sets it to 0, so the first
// reply of the next session has id 1.
uint32_t CDPNetBase::AddConnectReply(uint32_t refused, const std::array<uint8_t, 16>& fileId)
{
    dpnet::CScopedNetLock lock;
    dpnet::SSessionState& state = dpnet::State();
    SConnectReply reply;
    reply.replyId = ++state.nextReplyId;
    reply.refused = refused;
    reply.fileId = fileId;
    state.replies.push_back(reply);
    return reply.replyId;
}

size_t CDPNetBase::GetConnectReplyCount()
{
    dpnet::CScopedNetLock lock;
    return dpnet::State().replies.size();
}

// Gives a new player the first free slot. Runs under the lock MessageHandler holds. Only a failed
// GetPeerInfo is passed back in `result`; a player turned away for other reasons leaves it
// unchanged, and no slot is touched in either case.
void CDPNetBase::OnCreatePlayer(const SessionEvent& event, uint32_t& result)
{
    dpnet::SSessionState& state = dpnet::State();
    const uint32_t flags = GetSessionFlags();
    const bool hosting = (flags & CNetSession::SESSION_HOSTING) != 0;
    const bool running = (flags & CNetSession::SESSION_GAME_RUNNING) != 0;
    // A running game takes a newcomer only if joining is allowed and a joiner number is free. The
    // host removes the player from the session; a client just takes no notice of him.
    if (running && ((flags & CNetSession::SESSION_ALLOW_JOINING) == 0 || dpnet::HasFreeJoinerNumber() == 0))
    {
        if (hosting && state.peer != nullptr)
            state.peer->DestroyPeer(event.player, nullptr, 0);
        return;
    }
    PeerInfo info;
    const uint32_t infoResult = state.peer != nullptr ? state.peer->GetPeerInfo(event.player, info) : DPNERR_GENERIC;
    if (Failed(infoResult))
    {
        ReportDXError(SourcePath, __LINE__, infoResult);
        result = infoResult;
        return;
    }
    const auto free = std::find_if(m_aPlayers.begin(), m_aPlayers.end(), IsSlotFree);
    if (free == m_aPlayers.end())
    {
        // Every slot is taken or kept for a departed player: the host sends the newcomer away, a client ignores it.
        DPNetTraceLog("Player %u arrived with no free slot: %s\n", event.player, hosting ? "destroyed" : "ignored");
        if (hosting && state.peer != nullptr)
            state.peer->DestroyPeer(event.player, nullptr, 0);
        return;
    }
    const int32_t slot = static_cast<int32_t>(free - m_aPlayers.begin());
    SPlayerSlot& entry = *free;
    entry.strName = CWStr(info.name.c_str(), static_cast<int32_t>(info.name.size()));
    entry.dpnid = event.player;
    entry.iffReserved = -1;
    // SLOT_NEW lasts until AnnouncePlayers turns it into SLOT_ACTIVE or the player leaves.
    uint32_t slotFlags = SLOT_NEW | SLOT_CHANGED;
    // Before the game runs, a player counts as active at once. In a running game he becomes a
    // joiner, whom AnnouncePlayers does not activate. The second test covers the joining side:
    // while this machine is itself joining a running game, the players it learns of are marked as
    // joiners too.
    if (!running && (flags & CNetSession::SESSION_JOINING_RUNNING_GAME) == 0)
        SetSlotActive(slot, 1);
    else
        slotFlags |= SLOT_JOINER | SLOT_ANNOUNCE_JOIN;
    if ((info.playerFlags & DPNPLAYER_LOCAL) != 0)
    {
        state.localSlot = slot;
        state.dpnidLocal = event.player;
        slotFlags |= SLOT_LOCAL;
    }
    if ((info.playerFlags & DPNPLAYER_HOST) != 0)
    {
        state.dpnidHost = event.player;
        slotFlags |= SLOT_HOST;
    }
    // Must be written before the count of joiners below, which has to include this player.
    entry.dwFlags = slotFlags;
    state.dpid2Slot[event.player] = slot;
    state.playersChanged = true;
    if (hosting && running)
    {
        const auto joiners = std::count_if(m_aPlayers.begin(), m_aPlayers.end(),
                                           [](const SPlayerSlot& each) {
                                               return (each.dwFlags & SLOT_JOINER) != 0 &&
                                                      (each.dwFlags & (SLOT_NEW | SLOT_ACTIVE)) != 0;
                                           });
        // Only the first joiner asks for the pause: with one joiner present the count is 1 and the
        // flag is set, while a second arriving beside him makes it 2 and sets nothing.
        if (joiners == 1)
            SetSessionFlags(CNetSession::SESSION_JOIN_PAUSE_PENDING);
    }
}

// Marks the departure and closes the player's streams at once, but leaves the id, the name and the
// map entries in place, because AnnouncePlayers still needs them. An id without a slot, such as
// that of a player turned away on arrival, is ignored.
void CDPNetBase::OnDestroyPlayer(const SessionEvent& event)
{
    dpnet::SSessionState& state = dpnet::State();
    const auto found = state.dpid2Slot.find(event.player);
    if (found == state.dpid2Slot.end() || found->second < 0 || found->second >= MaxSlots)
        return;
    const int32_t slot = found->second;
    SetSlotActive(slot, 0);
    SPlayerSlot& entry = m_aPlayers[static_cast<size_t>(slot)];
    // SLOT_NEW is removed so that a player who leaves before he was announced is not reported as
    // joined.
    entry.dwFlags = (entry.dwFlags & ~SLOT_NEW) | SLOT_LEFT | SLOT_CHANGED;
    if (event.player == state.dpnidHost)
        state.dpnidHost = NoHost;
    state.playersChanged = true;
    dpnet::ClosePeerStreams(event.player);
    netfile::ForgetExpectedFiles(event.player);
    if ((GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0 &&
        (GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING) != 0)
        dpnet::StartSync();
}

// Does nothing unless the session is active and something changed. Otherwise it settles each
// changed slot, reports joins and departures, and sends the complete player list again, unchanged
// players included.
void CDPNetBase::AnnouncePlayers()
{
    dpnet::SSessionState& state = dpnet::State();
    if (!IsActive() || !state.playersChanged)
        return;
    // The call with slot -1 and no name comes before the entries, so the listener can tell where a
    // new list begins.
    if (OnPlayerListEntry.fn != nullptr)
        OnPlayerListEntry.fn(-1, nullptr, OnPlayerListEntry.context);
    for (int32_t slot = 0; slot < MaxSlots; ++slot)
    {
        SPlayerSlot& entry = m_aPlayers[static_cast<size_t>(slot)];
        uint32_t flags = entry.dwFlags;
        // Joiners of a running game are left out: they keep SLOT_NEW here and are not made active
        // by this step.
        if ((flags & SLOT_CHANGED) != 0 && (flags & SLOT_NEW) != 0 && (flags & SLOT_JOINER) == 0)
        {
            entry.dwFlags = flags = (flags & ~SLOT_NEW) | SLOT_ACTIVE;
            SetSlotActive(slot, 1);
            if (OnPlayerJoined.fn != nullptr)
                OnPlayerJoined.fn(slot, entry.strName.c_str(), OnPlayerJoined.context);
        }
        if ((flags & SLOT_CHANGED) != 0 && (flags & SLOT_LEFT) != 0)
        {
            const uint32_t dpnid = entry.dpnid;
            if ((flags & SLOT_JOINER) != 0)
            {
                if (CLocalPlayer* controller = CGame::GetLocalController())
                    controller->EndDynamicConnectionRequest(dpnid, 0);
            }
            entry.dwFlags = flags =
                flags & ~(SLOT_LEFT | SLOT_HOST | SLOT_ACTIVE | SLOT_JOINER | SLOT_JOIN_PROGRESS_FROM_ACCEPTED);
            entry.iffJoin = -1;
            SetSlotActive(slot, 0);
            // The number must be read before the map entry is erased below. A player with number 3
            // leaves iffReserved at 3, which keeps IsSlotFree from giving the slot away; one
            // without a number leaves -1, and the slot is free again at once.
            const auto number = state.dpid2Iff.find(dpnid);
            entry.iffReserved = number != state.dpid2Iff.end() ? number->second : -1;
            dpnet::CheckLastPlayer(slot);
            state.dpid2Iff.erase(dpnid);
            state.dpid2Slot.erase(dpnid);
            entry.dpnid = 0;
            // The hook runs after the id is gone from the maps, so FindSlot no longer knows the
            // player; the slot still holds his name for the report.
            if (OnPlayerLeft.fn != nullptr)
                OnPlayerLeft.fn(slot, entry.strName.c_str(), OnPlayerLeft.context);
        }
        entry.dwFlags = flags = flags & ~SLOT_CHANGED;
        if ((flags & SLOT_ACTIVE) != 0 && OnPlayerListEntry.fn != nullptr)
            OnPlayerListEntry.fn(slot, entry.strName.c_str(), OnPlayerListEntry.context);
    }
    state.playersChanged = false;
}

// ---- The game streams' turns. ----

bool CDPNetBase::IsPaused()
{
    return gamestream::Turns().paused;
}

uint32_t CDPNetBase::GetTurnLengthSetting()
{
    return gamestream::Turns().turnLengthSetting;
}

uint32_t CDPNetBase::GetTurnLengthTicks()
{
    return gamestream::Turns().turnLength;
}

void CDPNetBase::SetTurnLengthTicks(uint32_t ticks)
{
    // The turn length is kept at 1 or more: a request for 0 becomes 1.
    gamestream::Turns().turnLength = std::max<uint32_t>(ticks, 1);
}

uint32_t CDPNetBase::GetLastTurnTick()
{
    return gamestream::Turns().lastTurnTick;
}

// This tick is what Init, CloseSession and StartGame hand to ResetTurns when they reset the turns.
void CDPNetBase::SetGameThreadTick(uint32_t tick)
{
    gamestream::Turns().threadTick = tick;
}

uint32_t CDPNetBase::GetGameThreadTick()
{
    return gamestream::Turns().threadTick;
}

int32_t CDPNetBase::StartGame()
{
    // The lock covers all the steps, so no event is handled between them. Once the flag is set,
    // OnCreatePlayer treats arrivals as joiners of a running game.
    dpnet::CScopedNetLock lock;
    SetSessionFlags(CNetSession::SESSION_GAME_RUNNING);
    gamestream::ResetTurns(gamestream::Turns().threadTick);
    ResetStateCrc();
    StartWaiting();
    return 1;
}

uint32_t PeerChecksumCrc(const uint8_t* data, size_t size)
{
    // A bitwise CRC with the reflected CRC-32 polynomial, but it starts at 0 and has no final
    // inversion, so its values differ from the usual CRC-32. The single byte 01 gives 0x77073096.
    // Leading zero bytes change nothing, and input of zero bytes only gives 0.
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

// Computed once and then kept: later calls return the kept value whatever file name they pass,
// until ForgetPeerChecksum is called.
uint32_t CDPNetBase::GetPeerChecksum(const char* fileName)
{
    if (const uint32_t kept = g_dwPeerChecksum; kept != 0)
        return kept;
    // Stays all zero when the name is null, the file isn't found or it has no guid; the checksum
    // is then 0 and becomes 0xFFFFFFFF below.
    std::array<uint8_t, 16> id = {};
    CSWDFileInfo info;
    if (fileName != nullptr && CSWDFileSystem::Instance().Lookup(fileName, info) != nullptr && info.guid)
        std::copy(info.guid->GetBytes(), info.guid->GetBytes() + id.size(), id.begin());
    uint32_t checksum = PeerChecksumCrc(id.data(), id.size());
    if (checksum == 0)
        checksum = 0xFFFFFFFF;
    uint32_t expected = 0;
    // If two threads compute at the same time, only the first value is stored, and the second
    // thread returns that one instead of its own.
    g_dwPeerChecksum.compare_exchange_strong(expected, checksum);
    return g_dwPeerChecksum;
}

void CDPNetBase::ForgetPeerChecksum()
{
    g_dwPeerChecksum = 0;
}

// Any value other than 0 is stored as 1. Init sets it back to 0 for each new session.
void CDPNetBase::SetDownloadOverwrite(int32_t overwrite)
{
    g_bDownloadOverwrite = overwrite != 0 ? 1 : 0;
}

int32_t CDPNetBase::GetDownloadOverwrite()
{
    return g_bDownloadOverwrite;
}
