/*
 * Builds a shell command for each game run, plays the runs side by side from a script or singly in
 * a forked child, and turns the logs they leave into hashes and text that tests compare. MakeData
 * has to come first, since it sets the data path that Command puts in the environment. Command
 * also creates the run's folders and console script, so calling it changes the disk. For a
 * comparison, ReadHashes parses each trace, SharedHashes cuts two sets to a common end and
 * FirstDifference walks them together.
 */
#include "tests/support/GameRuns.h"

#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport
{

std::string ReadText(const fs::path& path)
{
    const std::vector<unsigned char> bytes = ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

Hashes ReadHashes(const std::string& trace)
{
    Hashes hashes;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t at = line.find("StateHash tick=");
        if (at == std::string::npos)
            continue;
        // The text before the marker decides where a hash goes: "Before save StateHash tick=120
        // hash=..." lands in beforeSave, a line with nothing before the marker in regular, and a
        // line with another prefix is dropped.
        const std::string prefix = line.substr(0, at);
        std::istringstream fields(line.substr(at + std::string("StateHash tick=").size()));
        uint32_t tick = 0;
        std::string hash;
        fields >> tick >> hash;
        if (hash.rfind("hash=", 0) != 0)
            continue;
        // Skips the five characters of "hash=" and keeps at most 16, so text attached behind the
        // hash is ignored.
        hash = hash.substr(5, 16);
        if (prefix.empty())
            hashes.regular[tick] = hash;
        else if (prefix == "Before save ")
            hashes.beforeSave.emplace_back(tick, hash);
        else if (prefix == "After load ")
            hashes.afterLoad.emplace_back(tick, hash);
    }
    return hashes;
}

std::string FirstDifference(const Hashes& a, const Hashes& b, uint32_t from)
{
    auto ia = a.regular.lower_bound(from);
    auto ib = b.regular.lower_bound(from);
    // Both iterators step together, so a tick that only one run has shows up as unequal keys or as
    // one map ending early; the loop returns before either steps past its end.
    for (; ia != a.regular.end() || ib != b.regular.end(); ++ia, ++ib)
    {
        if (ia == a.regular.end() || ib == b.regular.end() || ia->first != ib->first)
        {
            const uint32_t tick = ia == a.regular.end() ? ib->first : ia->first;
            return "the runs differ first at tick " + std::to_string(tick) + " (a hash is missing)";
        }
        if (ia->second != ib->second)
            return "the runs differ first at tick " + std::to_string(ia->first);
        // Two runs that both failed to hash would otherwise pass as equal.
        if (ia->second == std::string(16, '0'))
            return "the state could not be hashed at tick " + std::to_string(ia->first);
    }
    return "";
}

std::string FirstDifferentLine(const std::string& a, const std::string& b)
{
    std::istringstream la(a);
    std::istringstream lb(b);
    std::string lineA;
    std::string lineB;
    for (int32_t number = 1;; ++number)
    {
        const bool moreA = static_cast<bool>(std::getline(la, lineA));
        const bool moreB = static_cast<bool>(std::getline(lb, lineB));
        if (!moreA && !moreB)
            return "";
        if (moreA != moreB || lineA != lineB)
            return "line " + std::to_string(number) + ": \"" + (moreA ? lineA : "") + "\" / \"" + (moreB ? lineB : "") +
                   "\"";
    }
}

std::string ReceivedCommandLines(const std::string& log, const std::vector<int32_t>& numbers)
{
    std::string lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        if (line.find("Recv command") == std::string::npos)
            continue;
        // The comma closes the number, so 12 matches "num=12," but not "num=123,".
        const bool named = std::any_of(numbers.begin(), numbers.end(), [&line](int32_t number)
                                       { return line.find("num=" + std::to_string(number) + ",") != std::string::npos; });
        if (numbers.empty() || named)
            lines += line + "\n";
    }
    return lines;
}

std::pair<Hashes, Hashes> SharedHashes(Hashes a, Hashes b)
{
    // An empty map has no last element for rbegin to give, so this must be settled before the cut.
    if (a.regular.empty() || b.regular.empty())
        return {a, b};
    // With last ticks 100 and 90, both sets are cut after 90.
    const uint32_t last = std::min(a.regular.rbegin()->first, b.regular.rbegin()->first);
    a.regular.erase(a.regular.upper_bound(last), a.regular.end());
    b.regular.erase(b.regular.upper_bound(last), b.regular.end());
    return {a, b};
}

void GameRuns::MakeData()
{
    data = folder / "data";
    // A failed assertion leaves only this function, so the caller goes on unless it checks for the
    // failure itself.
    ASSERT_EQ(std::system(("'" + BinaryFolder() + "/make-devdata' '" + data.string() + "' > /dev/null").c_str()), 0);
}

std::string GameRuns::BinaryFolder()
{
    return platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or(".");
}

std::string GameRuns::Trace(const std::string& name, const std::string& computerName) const
{
    return ReadText(Output(name) / (computerName + "-Trace.txt"));
}

std::string GameRuns::NetLog(const std::string& name, const char* log) const
{
    return ReadText(Output(name) / (std::string("testhost-") + log + ".txt"));
}

std::string GameRuns::Command(const GameRun& run) const
{
    const fs::path home = Home(run.name);
    for (const char* sub : {"config", "lock", "output", "scripts", "run"})
        fs::create_directories(home / sub);
    // The temporary stream closes at the end of the statement, so the script is complete before
    // the command can run.
    std::ofstream(home / "scripts" / "autoexec.con") << run.script;
    const std::string h = home.string();
    // The shell becomes `timeout`, which leads a process group of its own with the game in it.
    return "exec env TARNHELVE_TEST_RUN=1 TARNHELVE_COMPUTER_NAME=" + run.computerName + " HOME='" + h +
           "' XDG_CONFIG_HOME='" + h + "/config' XDG_DATA_HOME='" + h + "' XDG_RUNTIME_DIR='" + h +
           "/run' TARNHELVE_LOCK_DIR='" + h + "/lock' TARNHELVE_OUTPUT_DIR='" + h +
           "/output' TARNHELVE_USER_SETTINGS='" + h + "/config/settings.ini' TARNHELVE_MACHINE_SETTINGS='" +
           (data / "machine-settings.ini").string() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
           run.environment + " timeout " + std::to_string(RunLimitSeconds) + " '" + BinaryFolder() +
           "/tarnhelve' -outputdir '" + h + "/output' -addfiles '" + h + "/scripts|*.con' " + run.arguments + " > '" + h +
           "/stdout.txt' 2> '" + h + "/stderr.txt'";
}

bool GameRuns::RunAll(const std::vector<GameRun>& runs) const
{
    std::string shell;
    // All runs are started in the background before the first wait, with their process ids kept in
    // p0, p1 and so on.
    for (size_t i = 0; i < runs.size(); ++i)
        shell += "( " + Command(runs[i]) + " ) & p" + std::to_string(i) + "=$!\n";
    shell += "code=0\n";
    // A failing run leaves its code in exit.txt and sets the common code to 1, but the remaining
    // runs are still waited for.
    for (size_t i = 0; i < runs.size(); ++i)
        shell += "wait $p" + std::to_string(i) + " || { echo $? > '" + (Home(runs[i].name) / "exit.txt").string() +
                 "'; code=1; }\n";
    shell += "exit $code\n";
    const fs::path file = folder.Path() / "runs.sh";
    std::ofstream(file) << shell;
    const int status = std::system(("sh '" + file.string() + "'").c_str());
    // A run that failed shows its exit code and the end of its error output (a sanitizer's report lands there).
    for (const GameRun& run : runs)
    {
        const std::string code = ReadText(Home(run.name) / "exit.txt");
        if (code.empty())
            continue;
        const std::string errors = ReadText(Home(run.name) / "stderr.txt");
        const size_t keep = 6000;
        std::cerr << "Run " << run.name << " ended with exit code " << code
                  << (errors.size() > keep ? errors.substr(errors.size() - keep) : errors) << "\n";
    }
    // The value of std::system is a wait status, so it is decoded first; a shell ended by a signal
    // counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

pid_t GameRuns::Start(const GameRun& run, int drop) const
{
    // Built before the fork, so the files are written by the parent and the child has only to
    // close and execute.
    const std::string command = Command(run);
    const pid_t child = fork();
    if (child == 0)
    {
        if (drop >= 0)
            close(drop);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and the buffered output
        // copied from the parent, which would otherwise run or appear twice.
        _exit(127);
    }
    return child;
}

} // namespace testsupport
