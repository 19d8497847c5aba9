#pragma once

#include "core/CRefCountedPtr.h"
#include "core/Network2/CNetPacket.h"
#include "core/Network2/CNetStream.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

class CStream;

namespace platform::net
{
class PeerSession;
}

// The game streams keep every peer's commands in lock-step. Each peer's local command stream sends its commands to
// the host (type 11); the host's command client takes every peer's items in order and hands them to the host's turn
// stream, which cuts them into turns with one-byte end items and sends them to everybody (type 12); each peer's turn
// client executes one turn every turn length of game-thread ticks. Everything here runs under the network lock.
namespace gamestream
{

// One-byte items with a meaning of their own; any other item is a command packet of the local player's controller.
enum : uint8_t
{
    ItemHostPauseStart = 249,
    ItemHostPauseEnd = 250,
    ItemReleasePause = 251,
    ItemReady = 252,
    ItemPausedEnd = 253,
    ItemKeepAlive = 254,
    ItemEndTurn = 255,
};

inline constexpr int32_t SlotCount = 8;
// A packet carries its newest item and up to two earlier ones.
inline constexpr int32_t MaxItemsPerPacket = 3;
// A receiver takes packets at most this many items ahead of the last one it took.
inline constexpr int32_t AcceptWindow = 3;
// The pending ring of a sending stream: 21 slots, at most 20 items waiting.
inline constexpr int32_t PendingSlots = 21;
inline constexpr int32_t MaxPending = PendingSlots - 1;
// The items a client holds waiting for execution (or for the turn stream).
inline constexpr int32_t MaxWaitingItems = 1024;
// Early items kept per sender while a gap is being filled.
inline constexpr int32_t MaxEarlyItems = 1024;
// The most bytes a packet's payload may inflate to.
inline constexpr int32_t MaxInflatedPayload = 64 * 1024;
inline constexpr int32_t MaxPauseRequests = 5;
inline constexpr uint32_t SendTimeoutMs = 1000;
// Types 11 and 12: type, newest number, client turn, checksum, payload size (16 bits), item count (8 bits), payload,
// one padding byte.
inline constexpr uint32_t DataHeaderSize = 19;
inline constexpr uint32_t DataOverhead = DataHeaderSize + 1;
// Type 13: type, first and last item number wanted.
inline constexpr uint32_t ResendRequestSize = 12;

inline constexpr uint32_t DefaultTurnLengthSetting = 5;
inline constexpr uint32_t DefaultMaxLag = 3;
inline constexpr uint32_t DefaultMaxClientDiff = 4;

// The turn state of the process, kept with the session. The game thread writes its tick and the turn length; what
// other threads read without the network lock is atomic.
struct STurnState
{
    // Game-thread ticks of a turn, and the turn-length setting it is computed from.
    std::atomic<uint32_t> turnLength{DefaultTurnLengthSetting};
    uint32_t turnLengthSetting = DefaultTurnLengthSetting;
    uint32_t maxLag = DefaultMaxLag;
    uint32_t maxClientDiff = DefaultMaxClientDiff;
    // The game thread's tick as the game thread last gave it.
    std::atomic<uint32_t> threadTick{0};
    // Executed turns (the client turn) and when.
    int32_t clientTurn = 0;
    uint32_t lastTurnTick = 0;
    uint32_t firstTurnTick = 0;
    // Closed turns (the server turn) and when.
    int32_t serverTurn = 0;
    uint32_t lastClosedTick = 0;
    uint32_t firstClosedTick = 0;
    bool serverWaiting = false;
    // The last executed turn ended in a pause.
    std::atomic<bool> paused{false};
    // From 249 and 250.
    std::atomic<bool> hostPaused{false};
    bool pausedByHost = false;
    bool pausedByPlayer = false;
    std::array<int32_t, SlotCount> pauseCount = {};
    uint32_t readyMask = 0xFFFFFFFFu;
};
STurnState& Turns();
// The console's turn parameters: while the switch is on, a new session takes these four in place of the built-in
// values (each kept within sensible bounds).
struct SConsoleTurnParameters
{
    int32_t enabled = 0;
    int32_t turnLength = DefaultTurnLengthSetting;
    int32_t turnSetting = DefaultTurnLengthSetting;
    int32_t maxLag = DefaultMaxLag;
    int32_t maxClientDiff = DefaultMaxClientDiff;
};
SConsoleTurnParameters& ConsoleTurnParameters();
// The four turn parameters from their built-in values or the console (a new session).
void ApplyTurnParameters();
// Game-thread ticks of a turn at a game rate: max(1, trunc(rate x 1/30 x setting)), the factor and the product in
// single precision as every peer computes them.
uint32_t ComputeTurnLength(uint32_t rate, uint32_t setting);
// Back to no turn yet: the counters, the pause state and the ready mask; the turn parameters stay.
void ResetTurns(uint32_t tick);

// The session's close: the mean ticks of the closed and of the executed turns, and how long this peer's commands took
// from the queue to their execution (the median and the 99th percentile) next to the round trip, to the trace.
void TraceTurnStatistics();
// A command of the local player was queued, and one came back in a turn (one-byte items with a meaning of their own
// are not counted).
void NoteLocalCommandQueued(const void* data, int32_t size);
void NoteLocalCommandExecuted(const CNetPacket& item);
// The commands' times from the queue to the execution so far, in milliseconds.
const std::vector<uint32_t>& GetCommandLatencies();
// What a turn's command packets are handed to (the human player's controller by default): data, size and the
// sender's player number (-1 when unknown).
using TurnReceiver = std::function<void(const uint8_t* data, int32_t size, int32_t player)>;
void SetTurnReceiver(TurnReceiver receiver);
// Where the streams' screen messages go (the screen's message lines by default).
using MessageSink = std::function<void(const char16_t* text)>;
void SetMessageSink(MessageSink sink);
void ShowMessage(const char16_t* text);

// One item of a game-stream payload: 32-bit sender, 32-bit size, the bytes.
struct SItem
{
    uint32_t sender = 0;
    std::vector<uint8_t> data;
};
// A parsed packet of type 11 or 12: its header and its n items, newest first.
struct SDataPacket
{
    uint32_t type = 0;
    int32_t number = 0;
    int32_t turn = 0;
    uint32_t checksum = 0;
    std::vector<SItem> items;
};
// Reads a type-11 or type-12 packet: 20 + P bytes, 1 to 3 items that fill the inflated payload exactly. On failure
// `why` says what was wrong.
bool ParseDataPacket(const uint8_t* packet, uint32_t size, SDataPacket& out, const char*& why);
// Builds one from items given newest first.
std::vector<uint8_t> BuildDataPacket(uint32_t type, int32_t number, int32_t turn, uint32_t checksum,
                                     const std::vector<const CNetPacket*>& newestFirst);
std::vector<uint8_t> BuildResendRequest(int32_t first, int32_t last);

} // namespace gamestream

// A sending game stream: the local command stream of every peer (command mode, type 11 to the host) or the host's
// turn stream (turn mode, type 12 to everybody). Items wait in a ring of 21 slots; every item sent is kept in the
// history, whose index of an item is its number.
class CGameStreamServer : public CNetStream
{
public:
    enum : uint32_t
    {
        FlagCommandMode = 0x1,
        FlagTurnMode = 0x2,
        FlagInFlight = 0x4,
        // The last completed send failed: the next send counts it as sent.
        FlagSendFailed = 0x8,
        FlagFull = 0x10,
        FlagSynchronizing = 0x20,
        FlagLive = 0x40,
    };

    // Command mode sends to the host's id as it is now; turn mode to everybody.
    CGameStreamServer(bool turnMode, uint32_t target);
    ~CGameStreamServer() override;

    // Adds an item numbered after every item waiting or sent. 0 (and the full bit) when MaxPending items wait.
    int32_t Queue(const void* data, int32_t size, uint32_t sender, int32_t copy);
    // Adds an item made elsewhere (the command client's), numbering it the same way.
    int32_t QueuePacket(const CRefCountedPtr<CNetPacket>& item);
    int32_t GetPendingCount() const { return m_nPending; }
    int32_t GetNextNumber() const { return m_nPending + m_nLastSent + 1; }

    void Step(platform::net::PeerSession* peer);
    int32_t ResendRange(uint32_t target, int32_t first, int32_t last, platform::net::PeerSession* peer);
    int32_t ResendLast(platform::net::PeerSession* peer);
    int32_t ResendToLagging(platform::net::PeerSession* peer);
    int32_t StartSync();

    // Host migration and joining: the history read or given, and the stream emptied.
    bool LoadHistory(CStream& stream, int32_t count);
    void SetHistory(const std::vector<CRefCountedPtr<CNetPacket>>& items);
    void Reset(platform::net::PeerSession* peer);
    void ClearHistory();
    // The stream has been replaced: its completions change nothing.
    void Retire() { m_dwFlags &= ~FlagLive; }

    int32_t IsFull() override { return (m_dwFlags & FlagFull) != 0 ? 1 : 0; }
    void OnSendCompleted(platform::net::PeerSession* peer) override;
    int32_t IsUrgent() override { return 1; }

    uint32_t GetFlags() const { return m_dwFlags; }
    bool IsTurnMode() const { return (m_dwFlags & FlagTurnMode) != 0; }
    uint32_t GetTarget() const { return m_dpnidTarget; }
    int32_t GetLastSent() const { return m_nLastSent; }
    int32_t GetLastSendTurn() const { return m_nLastSendTurn; }
    const std::vector<CRefCountedPtr<CNetPacket>>& GetHistory() const { return m_aHistory; }

private:
    int32_t Send(platform::net::PeerSession* peer);
    void CloseTurn();
    std::vector<uint8_t> BuildPacket(int32_t number, int32_t first, int32_t last) const;

    uint32_t m_dwFlags = FlagLive;
    uint32_t m_dpnidTarget = 0;
    uint32_t m_dwType = 0;
    int32_t m_nLastSendTurn = 0;
    int32_t m_nLastSent = -1;
    uint32_t m_dwLastResendTick = 0;
    std::array<uint32_t, gamestream::SlotCount> m_aLastResendTick = {};
    std::array<CRefCountedPtr<CNetPacket>, gamestream::PendingSlots> m_aPending;
    int32_t m_nPendingHead = 0;
    int32_t m_nPending = 0;
    std::vector<CRefCountedPtr<CNetPacket>> m_aHistory;
    // The bytes of the packet in flight, kept until the peer session has taken them.
    std::vector<uint8_t> m_aSending;
};

// A receiving game stream: the turn client of every peer (turn mode, type 12 from the host) or the host's command
// client (command mode, type 11 from every peer). Items wait in a ring in execution order.
class CGameStreamClient : public CNetStream
{
public:
    enum EMode : int32_t
    {
        ModeTurn = 1,
        ModeCommand = 2,
    };

    explicit CGameStreamClient(EMode mode);
    ~CGameStreamClient() override;

    // One packet of type 11 or 12 from a sender and its slot. 1 when it was taken (accepted, old or kept aside), 0
    // when it was refused.
    int32_t Receive(uint32_t sender, int32_t slot, const uint8_t* packet, uint32_t size,
                    platform::net::PeerSession* peer);
    void Drain(int32_t slot);
    // Turn mode: executes the turns that are due. Command mode: hands the waiting items to the turn stream.
    void Step();
    int32_t CountQueuedTurns() const;
    int32_t AppendLog(std::vector<CRefCountedPtr<CNetPacket>>& out) const;
    int32_t WriteLogSince(CStream& stream, int32_t index) const;
    void ResetSender(int32_t slot);
    // The log as the server input log's lines.
    std::string FormatInputLog() const;

    int32_t IsFull() override { return 0; }
    void OnSendCompleted(platform::net::PeerSession* /*peer*/) override {}
    int32_t IsUrgent() override { return 0; }

    EMode GetMode() const { return m_eMode; }
    int32_t GetLastNumber(int32_t slot) const { return m_aLastNumber[static_cast<size_t>(slot)]; }
    int32_t GetWaitingCount() const { return static_cast<int32_t>(m_aRing.size()); }
    int32_t GetEarlyCount(int32_t slot) const
    {
        return static_cast<int32_t>(m_aEarly[static_cast<size_t>(slot)].size());
    }
    const std::vector<CRefCountedPtr<CNetPacket>>& GetLog() const { return m_aLog; }

private:
    // An item taken in number order: dropped, a pause change, or queued.
    void TakeItem(int32_t slot, const CRefCountedPtr<CNetPacket>& item);
    void RecordReportedTurn(int32_t slot, int32_t turn);
    void ChangePause(int32_t slot, uint8_t item);
    void StepTurns();
    void StepCommands();
    void EndTurn(CNetPacket& end);

    EMode m_eMode;
    std::array<int32_t, gamestream::SlotCount> m_aLastNumber;
    std::array<int32_t, gamestream::SlotCount> m_aAcceptTurn = {};
    int32_t m_nLastAcceptClientTurn = 0;
    // Waiting items, oldest first.
    std::deque<CRefCountedPtr<CNetPacket>> m_aRing;
    std::vector<CRefCountedPtr<CNetPacket>> m_aOpenTurn;
    std::vector<CRefCountedPtr<CNetPacket>> m_aLog;
    std::array<std::vector<CRefCountedPtr<CNetPacket>>, gamestream::SlotCount> m_aEarly;
    std::array<std::set<int32_t>, gamestream::SlotCount> m_aEarlyNumbers;
};

namespace gamestream
{

// The session's stream objects: each peer's local command stream and turn client; the host's turn stream and command
// client.
struct SStreams
{
    CRefCountedPtr<CGameStreamServer> input;
    CRefCountedPtr<CGameStreamServer> turns;
    CRefCountedPtr<CGameStreamClient> executing;
    CRefCountedPtr<CGameStreamClient> hostReceiver;
    std::vector<CRefCountedPtr<CGameStreamServer>> retired;
};
SStreams& Streams();

void CreateTurnServer();
void CreateInputServer();
void EmptyRetiredServers();
void DestroyTurnServer();
void DestroyInputServer();
void CreateHostReceiver();
void CreateExecutingClient();
// Writes the client's log to "<output folder>/<computer name> - server input log.txt" and releases the client.
void WriteServerInputLog(CRefCountedPtr<CGameStreamClient>& client);

} // namespace gamestream
