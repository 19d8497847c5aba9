#pragma once

#include "core/CWStr.h"
#include "core/TService.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// What the game logic asks of the network session. Network play installs its session; without one the game is
// never a network game.
// The network game as the set-up screens show it: the chosen level among the offered ones, the random start
// positions, and per player slot who takes it (type 0 empty, 3 a human player) with that player's id.
struct SNetGameDescription
{
    static constexpr int32_t EmptySlot = 0;
    static constexpr int32_t HumanSlot = 3;
    struct SRow
    {
        int32_t type = EmptySlot;
        int32_t playerId = 0;
    };
    int32_t chosenLevel = -1;
    std::vector<std::array<uint8_t, 16>> levels;
    int32_t randomPositions = 0;
    std::array<SRow, 8> rows = {};
    int32_t localPlayerId = 0;
};

class CNetSession
{
public:
    // The session's state word; 0 while there is no session.
    enum : uint32_t
    {
        SESSION_CONNECTING = 0x1,
        // Joined a session as a client.
        SESSION_CONNECTED = 0x2,
        // This machine is the session's host.
        SESSION_HOSTING = 0x4,
        SESSION_JOINING_RUNNING_GAME = 0x8,
        // A host change waits for the next receive step.
        SESSION_HOST_CHANGED = 0x20,
        SESSION_JOIN_PAUSE_PENDING = 0x80,
        SESSION_SENDS_COMPLETED = 0x100,
        SESSION_DATA_WAITING = 0x200,
        SESSION_CONNECT_FAILED = 0x800,
        SESSION_CONNECT_FIRST_HOST = 0x1000,
        SESSION_WRONG_PASSWORD = 0x8000,
        SESSION_FULL = 0x10000,
        SESSION_GAME_FILE_MISSING = 0x20000,
        SESSION_ACCEPT_ANY_HOST = 0x80000,
        SESSION_JOIN_REFUSED = 0x100000,
        SESSION_JOIN_CANCELLED = 0x200000,
        SESSION_JOIN_HOST_LOST = 0x400000,
        SESSION_ALLOW_JOINING = 0x10000000,
        SESSION_STARTING = 0x20000000,
        SESSION_GAME_RUNNING = 0x40000000,
        SESSION_INITIALISED = 0x80000000,
        // Connected or hosting: the session is active.
        SESSION_ACTIVE = SESSION_CONNECTED | SESSION_HOSTING,
    };

    virtual ~CNetSession() = default;
    virtual uint32_t GetSessionFlags() { return 0; }
    // True while the session holds the game (a peer's pause or a missing turn).
    virtual bool IsPaused() { return false; }
    // True while the host holds the game paused (the other peers' pause requests do not change it then).
    virtual bool IsHostPaused() { return false; }

    // The game stream of a network game: a copy of the packet goes into the send ring toward the host; 1 queued, 0
    // when 20 packets already wait. Without network play (the local mode) nothing is queued and the answer is 1.
    virtual int32_t SendGameStreamData(const void* data, int32_t size)
    {
        (void)data, (void)size;
        return 1;
    }
    // This machine hosts the network game; the player number of the host's side (-1 when unknown).
    virtual bool IsHost() { return false; }
    virtual int32_t GetHostPlayerNumber() { return -1; }
    // This machine's voice-chat switch, and a player's voice (0 mutes it) among the transmit targets.
    virtual int32_t GetVoiceSwitch() { return 0; }
    virtual void SetVoiceMuted(int32_t player, int32_t voice) { (void)player, (void)voice; }
    // The players voice chat transmits to (a mask of player numbers; 0 nobody). The chat line's target sets it.
    virtual uint32_t GetVoiceTargets() { return 0; }
    virtual void SetVoiceTargets(uint32_t mask) { (void)mask; }
    // The network option bits as network play keeps them between runs (the interface's start-up sets
    // g_dwNetOptions from them).
    virtual uint32_t GetStoredOptions() { return 0; }
    // On the host: players of the mask that joined a running game are no longer joining.
    virtual void ClearDynamicJoinFlags(uint32_t mask) { (void)mask; }
    // On the host: the pending join request of a session player (its id) is accepted or refused; the join step of
    // network play acts on it.
    virtual void AnswerJoinRequest(uint32_t id, int32_t accept) { (void)id, (void)accept; }
    // The voice transmit targets are made again (mode 0: a player became an observer).
    virtual void RebuildVoiceTargets(int32_t mode) { (void)mode; }
    // The network game being set up; false when there is none.
    virtual bool GetGameDescription(SNetGameDescription& out)
    {
        (void)out;
        return false;
    }
    // A network session: this machine hosts or joined one, or a network game runs.
    bool InSession()
    {
        const uint32_t flags = GetSessionFlags();
        return (flags & (SESSION_ACTIVE | SESSION_GAME_RUNNING)) != 0;
    }
    // A chat line for every connected peer whose player number is in the mask. Until network play sends it, the
    // line is only kept here, newest last (the last 16).
    virtual void SendChatMessage(const CWStr& text, uint32_t mask);
    struct SSentChat
    {
        CWStr text;
        uint32_t mask = 0;
    };
    const std::vector<SSentChat>& SentChat() const { return m_sentChat; }

private:
    std::vector<SSentChat> m_sentChat;
};

inline CNetSession& NetSession()
{
    return TService<CNetSession>::Get();
}

// Network option bits, set by network play (one of them: a saved game's level file is taken by its id from this
// peer's own file system).
extern std::atomic<uint32_t> g_dwNetOptions;
inline constexpr uint32_t NetOptionLevelById = 0x1;
