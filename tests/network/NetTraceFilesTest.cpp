/*
 * Checks the peer checksum, the download overwrite flag and the text that reaches the two trace
 * logs. The checksum and the flag are process-wide, so the fixture forgets the one and the flag's
 * test ends by setting the other back to 0. The log tests write into a captured folder and compare
 * exactly, down to where a line is cut and when a file starts anew.
 */
#include "core/CGuid.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/services/DPNetTraceLog2.h"
#include "platform/net/PeerSessionTypes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Forgets the kept checksum before and after, so every test starts as a new process would.
class PeerChecksumTest : public testing::Test
{
protected:
    void SetUp() override { CDPNetBase::ForgetPeerChecksum(); }
    void TearDown() override { CDPNetBase::ForgetPeerChecksum(); }
};

TEST_F(PeerChecksumTest, AFileTheFileSystemLacksGivesAllOnesComputedOnce)
{
    // The common CRC-32 gives 0xCBF43926 for these nine digits. This variant starts from zero and
    // inverts nothing at the end, which is why sixteen zero bytes stay 0 below.
    EXPECT_EQ(PeerChecksumCrc(reinterpret_cast<const uint8_t*>("123456789"), 9), 0x2DFD2D88u);
    const uint8_t zeros[16] = {};
    EXPECT_EQ(PeerChecksumCrc(zeros, sizeof(zeros)), 0u);
    EXPECT_EQ(CDPNetBase::GetPeerChecksum("PARAMETERS\\NoSuchFile.par"), 0xFFFFFFFFu);
    // Kept for the process: another name changes nothing.
    EXPECT_EQ(CDPNetBase::GetPeerChecksum("Tarnhelve.exe"), 0xFFFFFFFFu);
}

TEST_F(PeerChecksumTest, AKnownFileGivesTheCrcOfItsId)
{
    const std::array<uint8_t, 16> id = CGuid::FromText("6f1c2a9e-4b7d-4e0a-9c3f-2d8e5b1a7c40").ToBytes();
    // Relies on SetUp having dropped the kept value; otherwise the 0xFFFFFFFF of an earlier test
    // would come back here.
    EXPECT_EQ(CDPNetBase::GetPeerChecksum("Tarnhelve.exe"), PeerChecksumCrc(id.data(), id.size()));
}

TEST(NetTraceFiles, TheDownloadOverwriteFlag)
{
    EXPECT_EQ(CDPNetBase::GetDownloadOverwrite(), 0);
    CDPNetBase::SetDownloadOverwrite(2);
    EXPECT_EQ(CDPNetBase::GetDownloadOverwrite(), 1);
    CDPNetBase::SetDownloadOverwrite(0);
    EXPECT_EQ(CDPNetBase::GetDownloadOverwrite(), 0);
}

TEST(NetTraceFiles, TheSecondLogAppendsFormatsAndCutsLongLines)
{
    testsupport::TraceLogCapture capture;
    // An open log would go on appending to earlier text; once closed, its next line starts an
    // empty file.
    CloseDPNetTraceLog2();
    const std::string path = DPNetTraceLog2Path();
    EXPECT_NE(path.find("testhost-Trace2b.txt"), std::string::npos);
    DPNetTraceLog2("AI players not found!. Exiting!");
    DPNetTraceLog2("slot:%d, typ:%s(%d)\n", 3, "AI", 16);
    const std::string kept = "100% sure\n";
    // Logged unchanged although "% s" would be a conversion in a format string: text without
    // arguments is not formatted.
    DPNetTraceLog2(kept.c_str());
    DPNetTraceLog2(std::string(5000, 'x').c_str());
    CloseDPNetTraceLog2();
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    const std::string head = "AI players not found!. Exiting!slot:3, typ:AI(16)\n100% sure\n";
    // Of the 5000 characters only NetTraceLineLimit arrive, and no line break is added after them
    // or after "Exiting!".
    ASSERT_EQ(text.size(), head.size() + NetTraceLineLimit);
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The next process's first line empties the file.
    DPNetTraceLog2("again");
    {
        // Another log folder: the lines follow it.
        testsupport::TraceLogCapture other;
        DPNetTraceLog2("moved");
        CloseDPNetTraceLog2();
        ASSERT_NE(DPNetTraceLog2Path(), path);
        const std::vector<unsigned char> moved = testsupport::ReadFileBytes(DPNetTraceLog2Path());
        EXPECT_EQ(std::string(moved.begin(), moved.end()), "moved");
    }
    const std::vector<unsigned char> again = testsupport::ReadFileBytes(path);
    EXPECT_EQ(std::string(again.begin(), again.end()), "again");
}

TEST(NetTraceFiles, TheDxErrorLineAndItsReport)
{
    EXPECT_EQ(DXErrorLine("Core/Network2/DPNetBase", 412, platform::net::DPNERR_INVALIDPASSWORD),
              "Core/Network2/DPNetBase(412) : DX Error : DPNERR_INVALIDPASSWORD\n");
    testsupport::TraceLogCapture capture;
    testing::internal::CaptureStderr();
    ReportDXError("Core/Network/DPNetVoice", 7, platform::net::DPNERR_TIMEDOUT);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "Core/Network/DPNetVoice(7) : DX Error : DPNERR_TIMEDOUT\n");
    // The cut text has no line break, so "end" joins it and the capture holds two lines, not
    // three.
    DPNetTraceLog(std::string(5000, 'y').c_str());
    DPNetTraceLog("end\n");
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Core/Network/DPNetVoice(7) : DX Error : DPNERR_TIMEDOUT");
    EXPECT_EQ(lines[1], std::string(NetTraceLineLimit, 'y') + "end");
}

} // namespace
