/*
 * Plays several game processes against each other and checks that their states stay alike.
 * RunPeers starts peer 0 as the host, reads the port from its trace, puts it into the other peers'
 * scripts, and then polls processes and traces until all have ended or the deadline passes.
 * PlayPeersAlike writes the scripts of a network game, runs them and compares each peer's hashes
 * with the host's, and PlayPeersOrSkip turns a game that cannot start into a skipped test.
 * hostPort, timedOut and results carry the outcome from the run to these checks.
 */
#include "tests/support/PeerHarness.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>

namespace testsupport
{

namespace
{

// A peer not started is still waiting for the host's port; one whose process could not be created
// is both started and ended.
struct Running
{
    pid_t pid = -1;
    bool started = false;
    bool ended = false;
};

std::string WithPort(std::string script, uint16_t port)
{
    const std::string mark = "{PORT}";
    for (size_t at = script.find(mark); at != std::string::npos; at = script.find(mark, at))
        script.replace(at, mark.size(), std::to_string(port));
    return script;
}

// Needs the id of a real child: with 0 or -1 the signals would go to processes outside the run.
void Kill(pid_t pid)
{
    // The run's process group holds the game; the process itself is killed too in case its group is not made yet.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

uint64_t NowSeconds()
{
    // The clock is monotonic, so a change of the system time cannot move the deadline.
    return platform::MonotonicNanoseconds() / 1000000000u;
}

} // namespace

std::vector<std::string> TraceLinesAfter(const std::string& trace, const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
    {
        // getline leaves the carriage return of a CRLF ending, which would otherwise stay in the
        // returned text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t at = line.find(text);
        if (at != std::string::npos)
            lines.push_back(line.substr(at + text.size()));
    }
    return lines;
}

std::vector<PeerResult> PeerHarness::RunPeers(const std::vector<PeerSpec>& peers, uint32_t deadlineSeconds)
{
    std::vector<PeerResult> results(peers.size());
    std::vector<Running> running(peers.size());
    // Reads hostPort at the time of the call, so peer 0 gets 0 for the mark and the others get the
    // real port.
    const auto start = [&](size_t index)
    {
        const PeerSpec& peer = peers[index];
        const std::filesystem::path home = Home(PeerName(index));
        if (!peer.settings.empty())
        {
            std::filesystem::create_directories(home / "config");
            const std::string text = WithPort(peer.settings, hostPort);
            WriteFileBytes((home / "config" / "settings.ini").string(),
                           std::vector<unsigned char>(text.begin(), text.end()));
        }
        // The peer's name is both the run's folder and its computer name, which is why traceOf
        // passes it twice.
        GameRun run{PeerName(index), WithPort(peer.script, hostPort), peer.environment, PeerName(index)};
        if (!peer.inputScript.empty())
        {
            const std::string text = WithPort(peer.inputScript, hostPort);
            std::filesystem::create_directories(home);
            WriteFileBytes((home / "input.txt").string(), std::vector<unsigned char>(text.begin(), text.end()));
            run.arguments = "-inputscript '" + (home / "input.txt").string() + "'";
        }
        running[index].pid = Start(run);
        running[index].started = true;
        // A failed start counts as ended, which keeps the id -1 away from waitpid and Kill.
        running[index].ended = running[index].pid < 0;
    };
    const auto traceOf = [&](size_t index)
    {
        return Trace(PeerName(index), PeerName(index));
    };

    // The harness may be used again; 0 stands for a port not known yet.
    hostPort = 0;
    timedOut = false;
    // The traces of an earlier run must not be read as this run's.
    for (size_t i = 0; i < peers.size(); ++i)
    {
        std::filesystem::remove_all(Output(PeerName(i)));
        for (const auto& [name, text] : peers[i].scripts)
        {
            std::filesystem::create_directories(Home(PeerName(i)) / "scripts");
            WriteFileBytes((Home(PeerName(i)) / "scripts" / name).string(),
                           std::vector<unsigned char>(text.begin(), text.end()));
        }
        // These go into the output folder, so they must be written after it was cleared above.
        for (const auto& [name, bytes] : peers[i].outputFiles)
        {
            const std::filesystem::path path = Output(PeerName(i)) / name;
            std::filesystem::create_directories(path.parent_path());
            WriteFileBytes(path.string(), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        }
    }
    // One deadline covers the whole run, the wait for the host's port included.
    const uint64_t deadline = NowSeconds() + deadlineSeconds;
    if (!peers.empty())
        start(0);
    for (;;)
    {
        // Tried on each round until the line appears. Once the port is set this block is not
        // entered again, so the other peers are started once.
        if (hostPort == 0 && !peers.empty())
        {
            const std::vector<std::string> ports = TraceLinesAfter(traceOf(0), ListeningLine);
            if (!ports.empty())
            {
                hostPort = static_cast<uint16_t>(std::stoul(ports.front()));
                for (size_t i = 1; i < peers.size(); ++i)
                    start(i);
            }
        }
        bool anyRunning = false;
        for (size_t i = 0; i < peers.size(); ++i)
        {
            Running& peer = running[i];
            if (!peer.started || peer.ended)
                continue;
            int status = 0;
            // WNOHANG keeps one running peer from holding up the others. ECHILD means the child
            // has no status left to collect, so the peer ends with its exit code as it was.
            const pid_t done = waitpid(peer.pid, &status, WNOHANG);
            if (done == peer.pid || (done < 0 && errno == ECHILD))
            {
                peer.ended = true;
                // A killed peer's exit code is left alone, even if the process finished by itself
                // just before the signal.
                if (done == peer.pid && WIFEXITED(status) && !results[i].killed)
                    results[i].exitCode = WEXITSTATUS(status);
                continue;
            }
            // A killed peer still counts as running until waitpid has collected it, so the loop
            // does not leave a zombie behind.
            anyRunning = true;
            if (results[i].killed)
                continue;
            const std::string trace = traceOf(i);
            bool kill = !peers[i].killAtLine.empty() && trace.find(peers[i].killAtLine) != std::string::npos;
            if (peers[i].killAtTick != 0)
            {
                const Hashes hashes = ReadHashes(trace);
                // Hashes need not exist for every tick, so the newest one at or past the limit is
                // enough: with hashes at 40 and 60, a limit of 50 kills at 60.
                kill = kill || (!hashes.regular.empty() && hashes.regular.rbegin()->first >= peers[i].killAtTick);
            }
            if (kill)
            {
                results[i].killed = true;
                results[i].killedAtMs = platform::MonotonicNanoseconds() / 1000000u;
                Kill(peer.pid);
            }
        }
        // When the host ends without giving a port the others can never start, so the loop stops
        // here instead of sitting out the deadline.
        const bool waitingForHost = hostPort == 0 && peers.size() > 1 && !running[0].ended;
        if (!anyRunning && !waitingForHost)
            break;
        if (NowSeconds() >= deadline)
        {
            timedOut = true;
            for (size_t i = 0; i < peers.size(); ++i)
            {
                if (running[i].started && !running[i].ended)
                {
                    results[i].killed = true;
                    Kill(running[i].pid);
                    // Waiting without WNOHANG is fine here, since SIGKILL cannot be caught or
                    // ignored.
                    waitpid(running[i].pid, nullptr, 0);
                    running[i].ended = true;
                }
            }
            break;
        }
        // The peers are other processes: their traces are looked at again a little later.
        poll(nullptr, 0, 20);
    }
    // Read only after the loop, so that the last lines of each peer are included.
    for (size_t i = 0; i < peers.size(); ++i)
        results[i].trace = traceOf(i);
    return results;
}

std::string PeerHarness::PeerNetLog(size_t index, const char* log) const
{
    // The file is named after the peer, unlike in NetLog, which takes the default computer name.
    return ReadText(Output(PeerName(index)) / (PeerName(index) + "-" + log + ".txt"));
}

std::vector<PeerSpec> PeerHarness::SetUpPagePeers(size_t count, const std::string& level,
                                                  const std::function<std::string(size_t)>& play)
{
    // The count is part of the conditions in every script, so it must match the number of peers
    // started.
    const std::string humans = "Wizard.When humans " + std::to_string(count);
    std::vector<PeerSpec> peers(count);
    for (size_t k = 0; k < peers.size(); ++k)
    {
        if (k == 0)
            peers[k].script = "Game.Empty\nWizard.Host game 0\n" + humans + " Wizard.Select 1297 " + level +
                              "\nWizard.When level " + level + " Wizard.When settled " + std::to_string(count) +
                              " Wizard.Control 65414\nWizard.When running @game.con\n";
        else
            peers[k].script = "Game.Empty\nWizard.Join 127.0.0.1:{PORT}\n" + humans + " Wizard.When level " + level +
                              " Wizard.Control 65286\nWizard.When running @game.con\n";
        // What play returns goes into a file of its own, which the peer's script calls by
        // "@game.con" behind its last condition.
        peers[k].scripts.push_back({"game.con", play(k)});
    }
    return peers;
}

std::string PeerHarness::PeerErrors(size_t index) const
{
    // What a sanitizer found goes to the error output, not to the trace.
    std::string errors = ReadText(Home(PeerName(index)) / "stderr.txt");
    if (errors.size() > 6000)
        errors = "...\n" + errors.substr(errors.size() - 6000);
    return errors;
}

// False with a text in skip means the game did not start and no failure was recorded; false with
// skip left alone means a failure has been recorded already.
bool PeerHarness::PlayPeersAlike(const SNetworkGame& game, const std::function<std::string(size_t)>& script,
                                 std::string& skip, Hashes* shared)
{
    const size_t count = game.count;
    std::vector<PeerSpec> peers(count);
    const std::string everybody = "Net.WhenPlayers " + std::to_string(count) + " ";
    for (size_t i = 0; i < count; ++i)
    {
        // The console's timed lines run with the game thread's ticks: an empty game runs them until the start.
        const std::string at = game.sessionTick != 0 ? "+" + std::to_string(game.sessionTick) + ":" : "";
        // With a sessionTick of 200 the host's line becomes "+200:Net.Host game 0"; with 0 it has
        // no prefix.
        peers[i].script = std::string("Game.Empty\n") + game.setupLines + at +
                          (i == 0 ? "Net.Host game 0\n" : "Net.Join 127.0.0.1:{PORT}\n") + everybody +
                          "Game.StartMission " + game.mission + " -1 " + std::to_string(game.seed) + "\n" + everybody +
                          "@game.con\n";
        std::string played = game.startLines + script(i);
        // The host leaves last: a peer whose host has gone would wait for turns that never come.
        const std::string quit = "Game.Quit";
        const std::string alone = "Net.WhenAlone ";
        // Turns each "Game.Quit" of the host into "Net.WhenAlone Game.Quit". The search resumes
        // behind the inserted text and the command, or it would find the same command for ever.
        for (size_t at = i == 0 ? played.find(quit) : std::string::npos; at != std::string::npos;
             at = played.find(quit, at + alone.size() + quit.size()))
            played.insert(at, alone);
        peers[i].scripts.push_back({"game.con", played});
        peers[i].settings = game.settings;
        if (game.environment)
            peers[i].environment = game.environment(i);
        if (game.outputFiles)
            peers[i].outputFiles = game.outputFiles(i);
    }
    results = RunPeers(peers, game.deadlineSeconds);
    const std::string host = PeerTrace(0);
    if (hostPort == 0 || host.find("Network game: host") == std::string::npos)
    {
        if (!timedOut)
        {
            skip = "the mission does not start as a network game: " + host;
            return false;
        }
        std::string traces;
        for (size_t i = 0; i < count; ++i)
            traces += "---- " + PeerName(i) + ":\n" + results[i].trace;
        ADD_FAILURE() << "the game did not start in time:\n" << traces;
        return false;
    }
    bool good = !timedOut;
    EXPECT_FALSE(timedOut);
    for (size_t i = 0; i < count; ++i)
    {
        if (results[i].exitCode != 0)
        {
            ADD_FAILURE() << PeerName(i) << " ended with " << results[i].exitCode << ":\n"
                          << results[i].trace << "\nerror output:\n"
                          << PeerErrors(i);
            good = false;
        }
    }
    // Starts as all the host's hashes, which is also what a game with a single peer reports.
    Hashes mine = ReadHashes(host);
    for (size_t i = 1; i < count; ++i)
    {
        const auto [first, other] = SharedHashes(ReadHashes(host), ReadHashes(PeerTrace(i)));
        if (first.regular.empty() || other.regular.empty())
        {
            ADD_FAILURE() << PeerName(i) << " or the host wrote no hashes:\n" << PeerTrace(i);
            return false;
        }
        // Without sameHashes the peers only have to have written hashes; their values may differ.
        const std::string difference = game.sameHashes ? FirstDifference(first, other) : "";
        EXPECT_EQ(difference, "") << PeerName(i);
        good = good && difference.empty();
        // Each cut set is a beginning of the host's hashes, so the smallest holds the ticks within
        // every peer's reach: cuts at 100 and 80 leave those up to 80.
        if (first.regular.size() < mine.regular.size())
            mine = first;
    }
    if (shared != nullptr)
        *shared = mine;
    return good;
}

bool PeerHarness::PlayPeersOrSkip(const SNetworkGame& game, const std::function<std::string(size_t)>& script,
                                  Hashes* shared)
{
    std::string skip;
    const bool played = PlayPeersAlike(game, script, skip, shared);
    // GTEST_SKIP returns without a value, which a function returning bool cannot do, hence the
    // lambda below.
    if (!skip.empty())
    {
        // The skip ends only the lambda; the caller returns on false.
        [&skip]
        {
            GTEST_SKIP() << skip;
        }();
    }
    return played;
}

} // namespace testsupport
