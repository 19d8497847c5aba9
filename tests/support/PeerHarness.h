#pragma once

// Plays two to four headless game processes against each other on 127.0.0.1: each with folders of its own, the
// computer name peer0 to peer3 and a console script; peer0 hosts and starts first, and the port it listens on is
// handed to the others' scripts. A peer can be killed at a line of its trace or at a tick, and every peer still
// running at the deadline is killed.
#include "tests/support/GameRuns.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

struct PeerSpec
{
    // The console script; every "{PORT}" in it becomes the host's port (in peer0's own script it stays).
    std::string script;
    // The peer is killed when its trace holds this text (empty: never).
    std::string killAtLine;
    // The peer is killed when its trace holds the state hash of this tick or a later one (0: never).
    uint32_t killAtTick = 0;
    std::string environment;
    // Files written into the peer's output folder before it starts: a path relative to the folder (with "/") and
    // the bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> outputFiles;
    // The peer's user settings file (empty: none), e.g. "[Software\...\Network\Session]" lines; "{PORT}" as in the
    // script.
    std::string settings;
    // An input script the peer plays from its first frame (empty: none); "{PORT}" as in the script.
    std::string inputScript;
    // Further console scripts beside the peer's own (a name such as "game.con" and the text); "@NAME" runs one.
    std::vector<std::pair<std::string, std::string>> scripts;
};

struct PeerResult
{
    std::string trace;
    // It ended by itself with this code; -1 when it was killed or ended by a signal.
    int exitCode = -1;
    bool killed = false;
    // When the harness killed it, in milliseconds of the monotonic clock (0: not killed by the harness).
    uint64_t killedAtMs = 0;
};

class PeerHarness : public GameRuns
{
public:
    // The line of the host's trace that names its port.
    static constexpr const char* ListeningLine = "Net.Host listening on 127.0.0.1:";
    static std::string PeerName(size_t index) { return "peer" + std::to_string(index); }

    // Runs the peers until every one has ended or the deadline (seconds from the start) has passed; their results in
    // order. Peer 0 starts first; the others start once its trace names its port (or never, when it does not before
    // the deadline).
    std::vector<PeerResult> RunPeers(const std::vector<PeerSpec>& peers, uint32_t deadlineSeconds);

    // The peers of a network game set up through the set-up pages: peer0 hosts, chooses game type 1297 and the level
    // once all `count` are in and presses Start Session once all are ready; the others join and declare themselves
    // ready. Once the game runs each plays its own script (play(index), as "game.con").
    static std::vector<PeerSpec> SetUpPagePeers(size_t count, const std::string& level,
                                                const std::function<std::string(size_t)>& play);

    // A network game of the peers on the mission: peer0 hosts, the others join, and once all are in the session
    // every peer starts the mission with the seed (Game.StartMission NAME -1 SEED) and plays its script
    // (script(index)) after `startLines` (e.g. "Game.Rate 150"); "Game.AtTick +N" lines count from the start.
    // Peer0's "Game.Quit" waits until the others have left. The peers must end by themselves with code 0 and every
    // peer's state hashes must agree with peer0's up to the last tick both wrote; `shared` gets peer0's hashes up to
    // there. False when the test ends here: on a failure, or when peer0 did not start a network
    // game (`skip` then says so and the test skips).
    struct SNetworkGame
    {
        size_t count = 2;
        std::string mission;
        uint32_t seed = 0;
        std::string startLines;
        // Console lines every peer runs before it hosts or joins (e.g. "Profile.Setting UseNetVoice 1"), and the
        // ticks of the empty game the hosting and joining wait (0: none; 1: until start-up has started the sound).
        std::string setupLines;
        uint32_t sessionTick = 0;
        // The peers' user settings (see PeerSpec).
        std::string settings;
        uint32_t deadlineSeconds = 120;
        // Whether the peers' state hashes must agree (a test that plants a difference on one peer says no).
        bool sameHashes = true;
        // Variables added to a peer's environment (environment(index); none when not given).
        std::function<std::string(size_t)> environment;
        // Files of a peer's output folder (see PeerSpec; none when not given).
        std::function<std::vector<std::pair<std::string, std::vector<uint8_t>>>(size_t)> outputFiles;
    };
    bool PlayPeersAlike(const SNetworkGame& game, const std::function<std::string(size_t)>& script, std::string& skip,
                        Hashes* shared = nullptr);
    // PlayPeersAlike for a test that goes on only when the peers played: the test is marked skipped when the mission
    // does not start as a network game. False when the test ends here (skipped or failed): the caller returns.
    bool PlayPeersOrSkip(const SNetworkGame& game, const std::function<std::string(size_t)>& script,
                         Hashes* shared = nullptr);
    // A peer's trace, and one of its network logs ("Net3", "Net4", ...).
    std::string PeerTrace(size_t index) const { return Trace(PeerName(index), PeerName(index)); }
    std::string PeerNetLog(size_t index, const char* log) const;
    // The end of a peer's error output, where a sanitizer reports what it found.
    std::string PeerErrors(size_t index) const;
    // The results of the last PlayPeersAlike.
    std::vector<PeerResult> results;

    // The host's port, 0 when its trace did not name one.
    uint16_t hostPort = 0;
    // The deadline passed with peers still running.
    bool timedOut = false;
};

// The lines of a trace that hold the text, in order, each cut to what follows the text.
std::vector<std::string> TraceLinesAfter(const std::string& trace, const std::string& text);

} // namespace testsupport
