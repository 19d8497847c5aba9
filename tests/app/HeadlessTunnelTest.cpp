// Runs the game program on the development data's four-side skirmish without a window and sends one Swordsman of a
// northern and one of a southern side through the tunnel under the ridge: each walks into the entrance on its side,
// comes out on the tunnel level, walks under the ridge and comes out of the entrance on the other side.
#include "platform/ComputerName.h"
#include "platform/Environment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace headless_tunnel
{

namespace fs = std::filesystem;

// The tunnel's column, and the rows its entrances let units out on: north of the ridge (row 58, on the surface and on
// the tunnel level) and south of it (row 70).
constexpr int32_t TunnelX = 80;
constexpr int32_t NorthOut = 58;
constexpr int32_t SouthOut = 70;
// The orders: into the tunnel 100 ticks after the start, out on the far side 700 ticks after the start; the run
// ends 1,300 ticks after the start, which bounds both walks.
constexpr int32_t IntoTheTunnel = 100;
constexpr int32_t OutOfTheTunnel = 700;
constexpr int32_t RunTicks = 1300;

std::string BinaryFolder()
{
    return platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or(".");
}

std::string ReadText(const fs::path& path)
{
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

struct Exit
{
    int32_t player = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    uint32_t tick = 0;
};

// The passages' lines of units coming out, in their order.
std::vector<Exit> Exits(const std::string& trace)
{
    static const std::regex pattern(
        R"(C1040211::OnPassengerAtExit: Swordsman of player (\d+) out at (\d+), (\d+), (\d+) tick=(\d+))");
    std::vector<Exit> exits;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        exits.push_back({std::stoi(m.str(1)), std::stoi(m.str(2)), std::stoi(m.str(3)), std::stoi(m.str(4)),
                         static_cast<uint32_t>(std::stoul(m.str(5)))});
    }
    return exits;
}

class HeadlessTunnel : public ::testing::Test
{
protected:
    HeadlessTunnel()
    {
        folder.UseForProgramPaths();
        const std::string data = folder / "data";
        made = std::system(("'" + BinaryFolder() + "/make-devdata' '" + data + "' > /dev/null").c_str()) == 0;
        setenv("TARNHELVE_MACHINE_SETTINGS", (data + "/machine-settings.ini").c_str(), 1);
    }

    testsupport::TempDir folder;
    bool made = false;
};

TEST_F(HeadlessTunnel, OneSwordsmanOfEachSideWalksUnderTheRidge)
{
    ASSERT_TRUE(made);
    // Side 1 starts in the north-east and goes south, side 3 in the south-east and goes north; each is ordered to
    // a tunnel cell of its own under the ridge, then to a cell beyond the far entrance.
    struct Walk
    {
        int32_t side;
        int32_t tunnelX;
        int32_t inY;
        int32_t outY;
        int32_t beyondY;
    } const walks[] = {{1, TunnelX - 1, NorthOut, SouthOut, SouthOut + 2},
                       {3, TunnelX + 1, SouthOut, NorthOut, NorthOut - 2}};
    const fs::path scripts = folder.Path() / "scripts";
    const fs::path output = folder.Path() / "output";
    fs::create_directories(scripts);
    std::ofstream autoexec(scripts / "autoexec.con");
    autoexec << "Game.Unpaced 1\nTrace.NetLogsOffline 1\nGame.StartMission Skirmish4 0 1\n";
    for (const Walk& walk : walks)
        autoexec << "+" << IntoTheTunnel << ":Game.OrderSide " << walk.side << " 7 " << walk.tunnelX << " 64 1 one "
                 << "Swordsman\n+" << OutOfTheTunnel << ":Game.OrderSide " << walk.side << " 7 " << TunnelX << " "
                 << walk.beyondY << " 0 one Swordsman\n";
    autoexec << "+" << RunTicks << ":Game.Summary\n+" << RunTicks + 1 << ":Game.Quit\n";
    autoexec.close();
    const std::string command = "'" + BinaryFolder() + "/tarnhelve' -outputdir '" + output.string() + "' -addfiles '" +
                                scripts.string() + "|*.con' > '" + (folder / "run.out") + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string trace = ReadText(output / (platform::GetComputerName() + "-Trace.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << trace;
    EXPECT_EQ(trace.find("Game.OrderSide: "), std::string::npos) << trace;
    const std::vector<Exit> exits = Exits(trace);
    for (const Walk& walk : walks)
    {
        SCOPED_TRACE(walk.side);
        const Exit* under = nullptr;
        const Exit* beyond = nullptr;
        for (const Exit& exit : exits)
        {
            if (exit.player != walk.side || exit.x != TunnelX)
                continue;
            if (exit.level == 1 && exit.y == walk.inY && under == nullptr)
                under = &exit;
            else if (exit.level == 0 && exit.y == walk.outY && under != nullptr && beyond == nullptr)
                beyond = &exit;
        }
        ASSERT_NE(under, nullptr) << trace;
        ASSERT_NE(beyond, nullptr) << trace;
        EXPECT_LT(under->tick, beyond->tick);
        // Nothing else of the side passed: one Swordsman went in and the same one came out.
        int32_t passages = 0;
        for (const Exit& exit : exits)
            passages += exit.player == walk.side ? 1 : 0;
        EXPECT_EQ(passages, 2) << trace;
    }
}

} // namespace headless_tunnel
