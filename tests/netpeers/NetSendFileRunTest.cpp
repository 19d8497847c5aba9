// A file sent between two game processes: the host mounts a level of its output folder and sends it with
// Net.SendFile; the client stores it below "Download\" and reports it under the host's file id.
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using testsupport::PeerHarness;
using testsupport::PeerResult;
using testsupport::PeerSpec;
using testsupport::TraceLinesAfter;

constexpr uint32_t SendFileDeadlineSeconds = 90;

class NetSendFileRun : public testing::Test, protected PeerHarness
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(NetSendFileRun, TheClientListsTheHostsLevelBelowDownloadUnderItsId)
{
    // A level of the host's own: an entry header (magic, flags: an id follows) with its id, then 40000 bytes
    // (several windows of packets).
    const std::vector<uint8_t> idBytes = {0xE5, 0x11, 0x0F, 0x6D, 0x26, 0x20, 0x01, 0x00,
                                          0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A};
    const std::string idText = "6d0f11e5-2026-0001-0800-00000000002a";
    std::vector<uint8_t> level;
    for (const uint8_t byte : {0xFF, 0xA1, 0xD0, 0x20})
        level.push_back(byte);
    for (const uint8_t byte : idBytes)
        level.push_back(byte);
    uint32_t state = 7;
    for (int32_t i = 0; i < 40000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        level.push_back(static_cast<uint8_t>(state >> 24));
    }
    PeerSpec host;
    host.outputFiles = {{"Editor/Maps/Sent.lnd", level}};
    host.script = "Game.Empty\nFile.Add Editor\\Maps\\Sent.lnd\nNet.Host game 0\n"
                  "Net.WhenPlayers 2 Net.SendFile 1 Editor\\Maps\\Sent.lnd\nNet.WhenPlayers 2 +240:Game.Quit\n";
    PeerSpec client;
    client.script = "Game.Empty\nNet.Join 127.0.0.1:{PORT}\nNet.WhenPlayers 2 +240:Game.Quit\n";
    const std::vector<PeerResult> results = RunPeers({host, client}, SendFileDeadlineSeconds);
    ASSERT_NE(hostPort, 0) << results[0].trace;
    EXPECT_FALSE(timedOut);
    for (const PeerResult& result : results)
        EXPECT_EQ(result.exitCode, 0) << result.trace;

    const std::vector<std::string> sent = TraceLinesAfter(results[0].trace, "Net.SendFile ");
    ASSERT_EQ(sent.size(), 1u) << results[0].trace;
    EXPECT_EQ(sent[0], "Editor\\Maps\\Sent.lnd to 1: id " + idText) << results[0].trace;
    const std::vector<std::string> received = TraceLinesAfter(results[1].trace, "Net: file received ");
    ASSERT_EQ(received.size(), 1u) << results[1].trace;
    // The client sits in slot 0 of its own list, the host in slot 1.
    EXPECT_EQ(received[0], "1 " + idText + " Download\\Maps\\Sent.lnd");
    EXPECT_EQ(testsupport::ReadFileBytes((Output(PeerName(1)) / "Download" / "Maps" / "Sent.lnd").string()), level);
}

} // namespace
