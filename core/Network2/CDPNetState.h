#pragma once

#include "core/CRefCountedPtr.h"
#include "core/Network/CDPNetVoice.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CNetPacket.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The session's members that only its own files touch. Everything but the lock's own fields is guarded by the
// network's recursive lock.
namespace dpnet
{

struct SLockState
{
    CNetSemaphore main;
    CNetSemaphore guard;
    // Whether the semaphores exist (between Init and CloseSession); without them Lock and Unlock return at once.
    std::atomic<bool> exists{false};
    std::thread::id owner;
    int32_t depth = 0;
};

struct SSessionState
{
    // A process that ends with its session open still ends its urgent-send thread.
    ~SSessionState()
    {
        {
            std::lock_guard<std::mutex> events(eventMutex);
            stopEvent = true;
        }
        eventWake.notify_all();
        if (urgentThread.joinable())
            urgentThread.join();
    }

    std::shared_ptr<platform::net::PeerSession> peer;
    CDPNetBase::PeerFactory factory;
    std::map<uint32_t, int32_t> dpid2Slot;
    std::map<uint32_t, int32_t> dpid2Iff;
    std::atomic<uint32_t> dpnidLocal{0};
    std::atomic<int32_t> localSlot{0};
    std::atomic<uint32_t> dpnidHost{0xFFFFFFFFu};
    bool playersChanged = false;

    // Received messages waiting for the receive step, in arrival order, and the counter that numbers them.
    std::vector<CRefCountedPtr<CReceivedMessage>> pending;
    uint32_t receiveCounter = 0;
    std::vector<CRefCountedPtr<CNetSendContext>> sendsCompleted;
    std::vector<CRefCountedPtr<CNetSendContext>> urgent;
    std::vector<CNetTask*> tasks;
    std::map<uint32_t, CDPNetBase::PacketHandler> handlers;
    std::vector<CDPNetBase::SConnectReply> replies;
    uint32_t nextReplyId = 0;

    // The urgent-send thread and its two events.
    std::thread urgentThread;
    std::mutex eventMutex;
    std::condition_variable eventWake;
    bool sendCompletedEvent = false;
    bool stopEvent = false;

    // The game streams' activity per slot and the values the three slot choices are made from.
    std::array<int32_t, CDPNetBase::MaxSlots> slotActive = {};
    std::array<int32_t, CDPNetBase::MaxSlots> lastInputTurn = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, CDPNetBase::MaxSlots> clientTurn = {};
    CDPNetBase::SSlotChoices choices;

    // Host migration: the last turn each slot reported (0: none yet, -1: holds none), whether a migration runs, and
    // the slot the new host asked for the turns it lacks (-1: none asked).
    std::array<int32_t, CDPNetBase::MaxSlots> migrationTurns = {};
    bool migrating = false;
    int32_t migrationAsked = -1;
    // The slots whose report arrived (a report may come before this peer learns that it is the new host), whether
    // the new host still waits for reports, and whether its turn stream waits for the migration's end to send.
    uint32_t reportedMask = 0;
    bool awaitingReports = false;
    bool hostAwaitsFinalize = false;
    // The executed turns when the last migration began (-1: none runs), to note the first turn after it.
    int32_t turnAtMigration = -1;
    // Departed players whose removal the host has decided; the command goes out from the next receive step, on the
    // game thread (a turn may close on the thread that completes sends).
    std::vector<int32_t> pendingRemovals;
    // The speed balance (per mille) and the steps since it changed; since when the game waits (milliseconds of the
    // game clock) and the player number the waiting text named last (-1: none).
    int32_t balance = 0;
    int32_t balanceCount = 0;
    uint32_t waitStart = 0;
    int32_t waitingPlayer = -1;

    // Voice chat: the session's voice object (between Init and CloseSession), the players excluded from voice (bit n:
    // player number n) and the chat target mask last given to the transmit targets.
    CRefCountedPtr<CDPNetVoice> voice;
    uint16_t voiceMuteMask = 0;
    uint16_t chatTargets = 0;
};

SLockState& Lock();
SSessionState& State();

// The lock held for a scope.
class CScopedNetLock
{
public:
    CScopedNetLock() { CDPNetBase::Lock(); }
    ~CScopedNetLock() { CDPNetBase::Unlock(); }
    CScopedNetLock(const CScopedNetLock&) = delete;
    CScopedNetLock& operator=(const CScopedNetLock&) = delete;
};

// Profiler cycles of the receive handling, the game-stream steps and the urgent sends.
struct SNetTimers
{
    uint64_t receivePackets = 0;
    uint64_t stepGameStreams = 0;
    uint64_t urgentThread = 0;
};
SNetTimers& Timers();

// ---- Work of the numbered streams, the game streams, joining and host migration, called by the session. Until
// those exist the calls do nothing. ----
// Numbered streams.
void ReceiveStreamPacket(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size);
void ReceiveStreamControl(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size);
void ClosePeerStreams(uint32_t dpnid);
void CloseAllStreams();
// Game streams.
void ReceiveGameStream(uint32_t sender, int32_t slot, uint32_t word, const uint8_t* packet, uint32_t size);
void StepHostCommandClient();
void ReceiveResendRequest(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size);
void StartSync();
void StepReceivingGameStreams();
void StepSendingGameStreams();
void ReleaseGameStreams();
// The game-stream objects of a new host (Host) and of a client (its connect completed).
void CreateHostGameStreams();
void CreateClientGameStreams();
// Host migration and player loss.
void ReleaseStaleReservations();
void CompleteHostMigration();
void ReceiveMigrationTurn(int32_t hosting, int32_t slot, const uint8_t* packet, uint32_t size);
void ReceiveMigrationData(int32_t slot, const uint8_t* packet, uint32_t size);
void OnHostMigration(int32_t isNewHost);
void CheckLastPlayer(int32_t slot);
// Back to no migration and no balance (a new or closed session).
void ResetMigration();
// Joining a running game.
int32_t HasFreeJoinerNumber();
uint32_t DecideJoin(platform::net::SessionEvent& event);
void StepJoining();
void ReceiveDynamicConnection(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size);
void LoadUploadedGame();
// The join state of a new or closed session forgotten.
void ResetJoinState();
// A joiner's first message to the host once its connect completed.
void SendJoinerConnected();
// Game speed and the waiting screen.
void ShowWaitingScreen();
void BalanceGameSpeed();

} // namespace dpnet
