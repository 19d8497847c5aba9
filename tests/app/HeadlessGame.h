#pragma once

// The game program run without a window on freshly made development data, in a test folder of its own: the
// program-test runs that play a mission by console lines and read what its trace log says.
#include "platform/ComputerName.h"
#include "platform/Environment.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace headless_game
{

// The whole of a text file (empty when it cannot be read).
inline std::string ReadText(const std::filesystem::path& path)
{
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// The numbers of a summary line ("Game.Summary") of one side.
struct SummaryLine
{
    std::string text;
    int32_t side = 0;
    int32_t units = 0;
    int32_t unitsAtStart = 0;
    int32_t hitPoints = 0;
    uint32_t allies = 0;
    int32_t seen = 0;
};

// The summary lines of a trace log, in their order.
inline std::vector<SummaryLine> SummaryLines(const std::string& trace)
{
    static const std::regex pattern(R"(Side (\d+): units=(\d+)/(\d+) hp=(\d+) [^\n]* allies=0x([0-9a-f]+) seen=(\d+))");
    std::vector<SummaryLine> lines;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        lines.push_back({m.str(0), std::stoi(m.str(1)), std::stoi(m.str(2)), std::stoi(m.str(3)), std::stoi(m.str(4)),
                         static_cast<uint32_t>(std::stoul(m.str(5), nullptr, 16)), std::stoi(m.str(6))});
    }
    return lines;
}

class HeadlessGame
{
public:
    // Makes the development data and points the program's settings and folders into the test's folder.
    HeadlessGame()
    {
        folder.UseForProgramPaths();
        const std::string data = folder / "data";
        made = std::system(("'" + BinaryFolder() + "/make-devdata' '" + data + "' > /dev/null").c_str()) == 0;
        setenv("TARNHELVE_MACHINE_SETTINGS", (data + "/machine-settings.ini").c_str(), 1);
    }

    static std::string BinaryFolder() { return platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or("."); }

    // Runs the game program with the console lines as its start-up script; answers the output folder of the run
    // (its logs), and its exit code in exitCode (-1 when it did not exit normally).
    std::filesystem::path RunProgram(const std::string& name, const std::string& lines, int& exitCode) const
    {
        namespace fs = std::filesystem;
        const fs::path scripts = folder.Path() / (name + "-scripts");
        const fs::path output = folder.Path() / (name + "-output");
        fs::create_directories(scripts);
        std::ofstream(scripts / "autoexec.con") << lines;
        const std::string command = "'" + BinaryFolder() + "/tarnhelve' -outputdir '" + output.string() +
                                    "' -addfiles '" + scripts.string() + "|*.con' > '" + (folder / (name + ".out")) +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (exitCode != 0)
            PrintErrorOutput(name, exitCode);
        return output;
    }

    // The end of a failed run's output, where a sanitizer or the program says what went wrong, into the test's log.
    void PrintErrorOutput(const std::string& name, int exitCode) const
    {
        constexpr size_t Tail = 16384;
        const std::string text = ReadText(folder / (name + ".out"));
        std::fprintf(stderr, "The game program's run \"%s\" ended with exit code %d; the end of its output:\n%s\n",
                     name.c_str(), exitCode, text.substr(text.size() > Tail ? text.size() - Tail : 0).c_str());
    }

    // The trace log of a run's output folder.
    static std::string Trace(const std::filesystem::path& output)
    {
        return ReadText(output / (platform::GetComputerName() + "-Trace.txt"));
    }

    // RunProgram, answering the run's trace log.
    std::string Run(const std::string& name, const std::string& lines, int& exitCode) const
    {
        return Trace(RunProgram(name, lines, exitCode));
    }

    testsupport::TempDir folder;
    bool made = false;
};

} // namespace headless_game
