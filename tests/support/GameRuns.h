#pragma once

// Plays the game program itself, headless, in folders of a test's own: several runs side by side, each with the
// console script it plays; and reads the state hashes their trace logs hold.
#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testsupport
{

// The hashes of a trace log by tick; lines written around a save or a load are kept apart.
struct Hashes
{
    std::map<uint32_t, std::string> regular;
    std::vector<std::pair<uint32_t, std::string>> beforeSave;
    std::vector<std::pair<uint32_t, std::string>> afterLoad;
};

Hashes ReadHashes(const std::string& trace);
// The first tick from `from` on at which the two runs' hashes differ (or one run has none): "" when they agree.
std::string FirstDifference(const Hashes& a, const Hashes& b, uint32_t from = 0);
// The first line in which two texts differ: "" when they are equal.
std::string FirstDifferentLine(const std::string& a, const std::string& b);
// Both peers' regular hashes up to the last tick both wrote (either peer may stop a little after the other has
// gone); as they are when either wrote none.
std::pair<Hashes, Hashes> SharedHashes(Hashes a, Hashes b);
std::string ReadText(const std::filesystem::path& path);
// The lines of a network trace log that record a received command; given numbers, only those of these commands.
std::string ReceivedCommandLines(const std::string& log, const std::vector<int32_t>& numbers = {});

// One run of the game: its own settings, lock and output folders, and the console script it plays.
struct GameRun
{
    std::string name;
    std::string script;
    std::string environment;
    // The computer name the run's log files are named after.
    std::string computerName = DefaultComputerName;
    // Further arguments of the program's command line.
    std::string arguments = "";
    static constexpr const char* DefaultComputerName = "testhost";
};

// The runs of one test: a folder holding the development data (MakeData) and one folder per run by name.
class GameRuns
{
public:
    // Writes the development data with make-devdata (a failed assertion when it fails).
    void MakeData();

    static std::string BinaryFolder();
    std::filesystem::path Home(const std::string& name) const { return folder.Path() / name; }
    std::filesystem::path Output(const std::string& name) const { return Home(name) / "output"; }
    std::string Trace(const std::string& name, const std::string& computerName = GameRun::DefaultComputerName) const;
    std::string NetLog(const std::string& name, const char* log) const;
    // The single games' save folder of a run without a profile (no "-player").
    std::filesystem::path SaveFolder(const std::string& name) const { return Output(name) / "Skirmish"; }

    // The shell command that plays a run (at most RunLimitSeconds) in a process group of its own.
    std::string Command(const GameRun& run) const;
    // Starts the run in a process of its own; its id (-1 when it could not be started), which also names the process
    // group of the run (killing the group ends the game). The process closes the descriptor `drop` (-1: none).
    pid_t Start(const GameRun& run, int drop = -1) const;
    // Runs the games side by side and waits for all; true when every one ended with code 0.
    bool RunAll(const std::vector<GameRun>& runs) const;
    // A run that hangs is ended after this many seconds.
    static constexpr int RunLimitSeconds = 150;

    TempDir folder;
    std::filesystem::path data;
};

} // namespace testsupport
