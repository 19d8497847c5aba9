#pragma once

#include "core/CWStr.h"
#include "core/Network2/CHostEntry.h"
#include "core/Network2/CNetPacket.h"
#include "core/Network2/CNetTask.h"
#include "core/Network2/services/NetSession.h"
#include "platform/net/PeerSession.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CStream;
class CGameStreamServer;
class CDPNetVoice;

// A semaphore of at most one count. A release beyond the maximum is refused, as the session's lock expects.
class CNetSemaphore
{
public:
    void Acquire();
    void Release();
    // Back to the count of a newly made semaphore (nobody may wait on it).
    void Reset();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int32_t m_count = 1;
};

// The one network session of the process: the peer session, its state word, the eight player slots, the network's
// recursive lock, the handler of the peer session's events, the packets waiting for the receive step, the tasks
// stepped with it and the hooks through which the set-up screens learn what happened. Everything is static.
class CDPNetBase
{
public:
    // ---- The player slots. ----
    static constexpr int32_t MaxSlots = 8;
    enum : uint32_t
    {
        SLOT_NEW = 0x1,
        SLOT_LEFT = 0x2,
        SLOT_HOST = 0x4,
        SLOT_LOCAL = 0x8,
        SLOT_CHANGED = 0x40,
        SLOT_ACTIVE = 0x80,
        SLOT_JOINER = 0x100,
        SLOT_JOINER_CONNECTED = 0x200,
        SLOT_JOIN_ACCEPTED = 0x400,
        SLOT_JOIN_REFUSED = 0x800,
        SLOT_GAME_SENT = 0x1000,
        SLOT_GAME_LOADED = 0x2000,
        SLOT_IN_SENT_MAP = 0x4000,
        SLOT_ANNOUNCE_JOIN = 0x8000,
        SLOT_JOIN_CANCELLED = 0x10000,
        SLOT_JOIN_UNCONFIRMED = 0x20000,
        // What a departed slot loses besides its presence: the join progress from the acceptance on.
        SLOT_JOIN_PROGRESS_FROM_ACCEPTED = SLOT_JOIN_ACCEPTED | SLOT_JOIN_REFUSED | SLOT_GAME_SENT | SLOT_GAME_LOADED |
                                           SLOT_IN_SENT_MAP | SLOT_ANNOUNCE_JOIN | SLOT_JOIN_CANCELLED |
                                           SLOT_JOIN_UNCONFIRMED,
    };
    struct SPlayerSlot
    {
        // The peer session's id of the player; 0 while the slot is free.
        std::atomic<uint32_t> dpnid{0};
        std::atomic<uint32_t> dwFlags{0};
        CWStr strName;
        // The player number given to a joiner of a running game; -1 none.
        int32_t iffJoin = -1;
        // The player number of a departed player whose game player still exists; -1 none.
        int32_t iffReserved = -1;
    };
    static std::array<SPlayerSlot, MaxSlots> m_aPlayers;

    // ---- The hooks of the set-up screens and dialogs: each with the context its setter chose; null is skipped. ----
    template <class F>
    struct SHook
    {
        F fn = nullptr;
        uint32_t context = 0;
    };
    static SHook<void (*)(CHostEntry* entry, uint32_t context)> OnHostListEntry;
    // Once with -1 and a null name, then once per active slot.
    static SHook<void (*)(int32_t slot, const char16_t* name, uint32_t context)> OnPlayerListEntry;
    static SHook<void (*)(int32_t slot, const char16_t* name, uint32_t context)> OnPlayerJoined;
    static SHook<void (*)(int32_t slot, const char16_t* name, uint32_t context)> OnPlayerLeft;
    static SHook<void (*)(int32_t slot, const char16_t* text, uint32_t context)> OnChatText;
    static SHook<void (*)(int32_t result, uint32_t context, const uint8_t* data, uint32_t size)> OnConnectResult;
    // Called with the hosting bit (0 or SESSION_HOSTING); 0 ends the receive step at once.
    static SHook<int32_t (*)(uint32_t hosting, uint32_t context)> OnHostChange;
    static SHook<void (*)(int32_t isNewHost, uint32_t context)> OnHostMigrated;
    // File transfer: bytes of a file handed to the stream toward a peer and received from one, and a file received
    // and registered (the sender's slot and the file's 16-byte id).
    static SHook<void (*)(uint32_t dpnid, uint32_t sent, uint32_t total, uint32_t context)> OnUploadProgress;
    static SHook<void (*)(uint32_t dpnid, uint32_t received, uint32_t total, uint32_t context)> OnDownloadProgress;
    static SHook<void (*)(int32_t slot, const uint8_t* fileId, uint32_t context)> OnFileReceived;
    // Forgets every hook (tests; the screens that set them are gone).
    static void ClearHooks();

    // ---- The session. ----
    // Makes the session's peer session (the factory's; UDP unless a test gave another) and its lock, starts the
    // urgent-send thread and resets the slots. 0 when no peer session could be made.
    static int32_t Init();
    // Ends the session and resets every member; the temporary files of joined games are deleted. Always 1.
    static int32_t CloseSession();
    // Who makes the peer session at Init (tests: a fake); an empty function restores the UDP session.
    using PeerFactory = std::function<std::shared_ptr<platform::net::PeerSession>()>;
    static void SetPeerFactory(PeerFactory factory);
    // The peer session while one exists (under the lock).
    static platform::net::PeerSession* GetPeer();

    // The network's recursive lock: one thread may take it several times and holds it until as many Unlocks.
    // Without a session (before Init, after CloseSession) both return at once.
    static void Lock();
    static void Unlock();

    // The state word (CNetSession's SESSION_* bits); written under the lock, read without it.
    static uint32_t GetSessionFlags();
    static void SetSessionFlags(uint32_t bits);
    static void ClearSessionFlags(uint32_t bits);
    static void SetSessionWord(uint32_t word);
    // Connected or hosting.
    static bool IsActive();

    // The handler of the peer session's events; the answer the peer session expects.
    static uint32_t MessageHandler(platform::net::SessionEvent& event);

    // The slot of a session id; -1 when the id has none (a lookup never enters the id).
    static int32_t FindSlot(uint32_t dpnid);
    static uint32_t GetLocalId();
    static int32_t GetLocalSlot();
    // The host's id; -1 while there is none.
    static uint32_t GetHostId();
    // 1 while the id is a player of the session that has not left.
    static int32_t IsPlayerConnected(uint32_t dpnid);
    // Round trip to an active slot other than the local one in milliseconds; 0 otherwise.
    static uint32_t GetLatency(int32_t slot);
    // Session id to player number in the game (the set-up screens fill it when they prepare a game).
    static void SetPlayerNumber(uint32_t dpnid, int32_t player);
    static int32_t GetPlayerNumber(uint32_t dpnid);
    // The activity of a slot in the game streams and the three slot choices made from it.
    static void SetSlotActive(int32_t slot, int32_t active);
    static int32_t IsSlotActive(int32_t slot);
    struct SSlotChoices
    {
        int32_t oldestInput = 0;
        int32_t lowestClientTurn = 0;
        int32_t highestClientTurn = 0;
    };
    static SSlotChoices GetSlotChoices();
    // The game streams' per-slot values the choices are made from: the server turn of the last input and the
    // client turn each slot reported.
    static void SetSlotTurns(int32_t slot, int32_t lastInputTurn, int32_t clientTurn);

    // ---- Packets (the receive step and the ways to send). ----
    // The receive step: the main loop runs it outside network games, the game thread inside them.
    static void ReceivePackets();
    static void Step() { ReceivePackets(); }
    // One guaranteed high-priority packet to a player (0: everyone). 1 when the peer session took it.
    static int32_t SendTo(const void* data, size_t size, uint32_t dpnid);
    // A chat line (type 0) to a slot's player, or to everyone for -1. 0 for an empty text or no peer session.
    static int32_t SendChat(int32_t slot, const CWStr& text);
    // A chat line to every active slot whose player number is in the 16-bit mask. Always 1.
    static int32_t SendChatToPlayers(const CWStr& text, uint32_t mask);
    // A command of the local player into the local command stream's ring: 0 when 20 packets wait. Without a local
    // command stream (no network game) nothing is queued and the answer is 1.
    static int32_t QueueLocalCommand(const void* data, int32_t size);
    // The same on a given game stream (one-byte special commands of the session, and the streams' own).
    static int32_t QueueSpecialCommand(CGameStreamServer& stream, const void* data, int32_t size, uint32_t sender,
                                       int32_t copy);
    // Handlers of type-16 packets by the whole first word. Register: 0 when the word has one already.
    using PacketHandler = void (*)(int32_t slot, const uint8_t* packet, uint32_t size);
    static int32_t RegisterPacketHandler(uint32_t word, PacketHandler handler);
    static int32_t UnregisterPacketHandler(uint32_t word);
    // The network tasks stepped at the end of every receive step (not owned). Add: 0 when listed already.
    static int32_t AddTask(CNetTask* task);
    static int32_t RemoveTask(CNetTask* task);
    static size_t GetPendingCount();
    // Enters the receive handling's, the game-stream steps' and the urgent sends' timers in the profiler's table
    // (start-up); a second call adds nothing.
    static void RegisterTimers();

    // ---- Host migration and player loss. ----
    // DirectPlay named a new host (the session's host id is set already); 1 when it is this peer.
    static void OnHostMigrate(int32_t isNewHost);
    // The new host: a survivor's report of the last turn it holds (type 14).
    static void OnMigrationTurnReport(int32_t slot, const uint8_t* packet, uint32_t size);
    // A survivor: the new host asks for the turns after the one in its type-14 packet; they go back as type 15.
    static void SendMigrationData(const uint8_t* packet, uint32_t size);
    // The new host: the turns it lacked (type 15) from the slot it asked.
    static void OnMigrationData(int32_t slot, const uint8_t* packet, uint32_t size);
    // Ends the migration: the turn statistics start again and, on the host, every survivor gets the turns it lacks.
    static void FinalizeMigration();
    // On the host: the departed network players whose sides the computer plays leave the game (command 232, given
    // by the next receive step).
    // 1 when it ran, 0 when it may not (a client, or a player joins).
    static int32_t SpecialCommandKillNetworkPlayer();
    // A migration runs (the speed balance rests meanwhile).
    static bool IsMigrating();
    // The last turn each slot reported in the running migration (0: none yet; -1: holds none).
    static int32_t GetMigrationTurn(int32_t slot);

    // ---- Game speed and the waiting text. ----
    // Keeps this peer's tick length in step with the turns that arrive (the receive step's last stage).
    static void BalanceGameSpeed();
    // The status line's text of what the game waits for.
    static void UpdateWaitScreen();
    // The balance (per mille) and the steps since it last changed.
    static int32_t GetBalance();
    static int32_t GetBalanceCount();
    // The game begins to wait from now (the game's start).
    static void StartWaiting();
    // The waiting text last given to the status line (empty: none).
    static const CWStr& GetWaitingText();

    // ---- Voice chat. ----
    // A player's voice (player number 0..15) is heard again or excluded, then the transmit targets are made again
    // with the chat target mask last given.
    static void SetVoiceEnabled(int32_t player, int32_t enabled);
    // The players excluded from voice and the chat target mask (bit n: player number n).
    static uint32_t GetVoiceMuteMask();
    static uint32_t GetVoiceChatTargets();
    // The session's voice object (between Init and CloseSession; use it under the lock).
    static CDPNetVoice* GetVoice();

    // ---- Connect replies to joiners of a running game. ----
    struct SConnectReply
    {
        uint32_t replyId = 0;
        uint32_t refused = 0;
        std::array<uint8_t, 16> fileId = {};
    };
    // Keeps a reply until the peer session hands it back; its reply id.
    static uint32_t AddConnectReply(uint32_t refused, const std::array<uint8_t, 16>& fileId);
    static size_t GetConnectReplyCount();

    // ---- The game streams' turns, peer checksum, downloads. ----
    // The last executed turn ended in a pause: the game thread holds the game.
    static bool IsPaused();
    // The turn-length setting and, derived from it and the game rate, the turn length in ticks.
    static uint32_t GetTurnLengthSetting();
    static uint32_t GetTurnLengthTicks();
    static void SetTurnLengthTicks(uint32_t ticks);
    // The game-thread tick at which the last turn was executed.
    static uint32_t GetLastTurnTick();
    // The game thread gives its tick before every receive step; the turns are timed against it.
    static void SetGameThreadTick(uint32_t tick);
    static uint32_t GetGameThreadTick();
    // The network game begins: SESSION_GAME_RUNNING, and the game streams start their turns at this tick. Always 1.
    static int32_t StartGame();

    // The checksum of a data file's identity that peers compare: the CRC-32 (reflected, initial value 0, no final
    // inversion) of the file's 16-byte id in the file system (all zero for a file it lacks), 0xFFFFFFFF in place
    // of 0. Computed by the first call of the process and kept.
    static uint32_t GetPeerChecksum(const char* fileName);
    // Forgets the kept checksum (tests; a new process).
    static void ForgetPeerChecksum();
    // Sends a file of the file system to a slot's player over the file stream, or queues it behind the file being
    // sent there (netfile::SendFile). 1 when the transfer started.
    static int32_t SendFileToSlot(int32_t slot, const char* fileName);
    // Whether a received file may replace a file of the same name (the wizard sets it for role-playing sessions).
    static void SetDownloadOverwrite(int32_t overwrite);
    static int32_t GetDownloadOverwrite();

    // ---- Joining a running game. ----
    // Joiners are allowed from now on (SESSION_ALLOW_JOINING).
    static void AllowJoining();
    // The player number a joiner may get now, or -1: a human side nobody plays, found only while more such sides
    // are free than joiners are in progress.
    static int32_t FindFreeJoinPlayerNumber();
    // The host user's answer for a joiner that has none yet (1 accepts).
    static void AnswerJoinRequest(uint32_t dpnid, int32_t accept);
    // The host cancels a join in progress; an id without a slot changes nothing.
    static void CancelJoin(uint32_t dpnid);
    // On the host: the joined players of the mask (player-number bits) are confirmed by the game.
    static void ConfirmJoinedPlayers(uint32_t mask);
    static int32_t IsNotJoiningRunningGame();
    // On a joiner: the file-received hook's report of a file from a slot (its 16-byte id as four words). Only a saved
    // game received from the host is kept, and loaded once the host has given this machine its player number. 1 kept.
    static int32_t OnDynamicConnectionUploadComplete(int32_t slot, uint32_t id0, uint32_t id1, uint32_t id2,
                                                     uint32_t id3);
    // On a joiner, after the receive step and without the lock: loads the kept saved game and tells the host.
    static void InitDynamicConnectionGame();
    // Headless answer to every join question: -1 asks the host's user (default), 0 refuses, 1 accepts.
    static void SetJoinAnswer(int32_t answer);
    static int32_t GetJoinAnswer();
    // The number of the host's last saved game for joiners (0 none yet this session).
    static int32_t GetDynamicSaveNumber();

    // ---- Members the set-up operations share with the session (hosting, searching, connecting). ----
    // The pending connect (or the search that leads to one) and the running search; 0 when none.
    static std::atomic<uint32_t> m_hConnectOp;
    static std::atomic<uint32_t> m_hEnumOp;
    static CWStr m_strPassword;
    // The stream mode of the session's compressed payloads (zlib level in bits 12 to 15); the set-up wizard sets it.
    static inline std::atomic<uint32_t> m_dwStreamMode{0};
    // The host's session data of the last connect by name, handed to OnConnectResult.
    static std::vector<uint8_t> m_connectData;

    // ---- What the session asks of the set-up operations (their bodies live with hosting and searching). ----
    // ENUM_HOSTS_RESPONSE, under the lock.
    static void OnEnumHostsResponse(const platform::net::SessionEvent& event);
    // CONNECT_COMPLETE with success while connecting, under the lock.
    static void OnConnectSucceeded(const platform::net::SessionEvent& event);
    // Receive step, first stage: the host list reported and aged.
    static void StepHostList();
    // Receive step, fifth stage: the connect results reported.
    static void ReportConnectResults();
    // CloseSession: the search cancelled and every host entry released.
    static void ReleaseHostList();

    // Session set-up
    // The one service provider: UDP over the peer session, with a GUID of ours.
    struct SServiceProvider
    {
        uint32_t flags = 0;
        platform::net::SessionGuid guid = {};
        const char16_t* name = u"";
    };
    // The chosen provider's capabilities (the enumeration defaults are what the host search uses).
    struct SSPCaps
    {
        uint32_t size = 36;
        uint32_t flags = 0;
        uint32_t threads = 0;
        uint32_t defaultEnumCount = 0;
        uint32_t defaultEnumRetryInterval = 0;
        uint32_t defaultEnumTimeout = 0;
        uint32_t maxEnumPayloadSize = 0;
        uint32_t buffersPerThread = 0;
        uint32_t systemBufferSize = 0;
    };
    static constexpr uint32_t DefaultPort = 6073;
    static constexpr uint32_t NoPort = 0xFFFF;
    // Bits of the first byte of the session data that searching and joining peers read.
    static constexpr uint8_t SessionDataStarted = 0x1;
    static constexpr uint8_t SessionDataRolePlaying = 0x2;
    static constexpr uint8_t SessionDataAcceptsJoiners = 0x4;

    static const std::vector<SServiceProvider>& GetServiceProviders();
    static void SelectServiceProvider(int32_t index);
    static int32_t GetServiceProviderIndex();
    static const SSPCaps& GetSPCaps();
    // The application GUID: the two file ids combined byte by byte; peers whose program or parameter database
    // differ do not meet.
    static void SetApplicationGuid(const platform::net::SessionGuid& programId,
                                   const platform::net::SessionGuid& dataId);
    // The same from the file ids of the program file and the parameter database in the file system.
    static void SetApplicationGuidFromFiles();
    static const platform::net::SessionGuid& GetApplicationGuid();
    // A port of -1 leaves the choice to the session layer.
    static int32_t Host(const CWStr& sessionName, const CWStr& playerName, const CWStr& password, int32_t port);
    static int32_t StartEnumHosts();
    static int32_t StopEnumHosts();
    static int32_t Connect(CHostEntry* entry, const CWStr& playerName, const CWStr& password);
    // Prepares the connect to the first host that answers the next search at the host name (port NoPort: the
    // default port).
    static int32_t SetHostAddress(const CWStr& hostName, uint32_t port, const CWStr& playerName, const CWStr& password,
                                  bool acceptAnyHost);
    static int32_t ReleaseHostAddress();
    static int32_t SetSessionData(const void* data, int32_t size);
    // The setting "AddKNClientDeviceAddress" as last read (1 before the first read).
    static uint32_t GetAddKNClientDeviceAddress();
    // The local port of "NetConfig.cfg" (a line "LocalPort = N", N from 1024 to 65534); none without one.
    static std::optional<uint32_t> ReadLocalPort(CStream& file);
    static std::optional<uint32_t> ReadLocalPort();
    static const SNetAddress& GetDeviceAddress();
    static const std::optional<SNetAddress>& GetHostAddress();
    static CHostList& GetHostList();

private:
    static void OnCreatePlayer(const platform::net::SessionEvent& event, uint32_t& result);
    static void OnDestroyPlayer(const platform::net::SessionEvent& event);
    static void OnReceive(const platform::net::SessionEvent& event, uint32_t& result);
    static void OnSendComplete(const platform::net::SessionEvent& event);
    // What an event that arrives after the session closed still does (0).
    static uint32_t DropClosedSessionEvent(const platform::net::SessionEvent& event);
    static void OnReturnBuffer(const platform::net::SessionEvent& event);
    static void AnnouncePlayers();
    static void Dispatch(CReceivedMessage& message);
    static void UrgentThreadProc();
    static void ResetSlots();
};

// The CRC-32 the peer checksum is made with.
uint32_t PeerChecksumCrc(const uint8_t* data, size_t size);
