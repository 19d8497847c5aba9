/*
 * Runs CFileStream against real files: regions of a file, reads larger than the buffer, text mode,
 * path handling and write failures. Apart from the /dev/full test, the tests work in a temporary
 * directory of their own and use helpers to put raw bytes on disk or read them back, so the stream
 * is checked against the file and not only against itself. Write streams sit in inner blocks
 * there, because buffered bytes must have reached the file before it is examined.
 */
#include "core/CFileStream.h"

#include "tests/core/StreamTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

TEST(CFileStream, ReadsExactlyItsRegion)
{
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "data", BytesOf("0123456789abcdef"));
    for (uint32_t flags : {uint32_t{CStream::ModeRead}, uint32_t{CStream::ModeRead | CStream::ModeSeekable}})
    {
        // Offset 4 and length 6 select "456789"; GetFileSize still reports the whole file's 16
        // bytes.
        CFileStream in((dir / "data").c_str(), flags, 4, 6);
        ASSERT_TRUE(in.IsGood());
        EXPECT_EQ(in.GetFileSize(), 16);
        char text[8] = {};
        int32_t count = 0;
        // Asks for one byte more than the region holds: the count stops at 6 and the stream enters
        // the end state, although the file itself goes on with "abcdef".
        in.ReadSome(text, 7, count);
        EXPECT_EQ(count, 6);
        EXPECT_STREQ(text, "456789");
        EXPECT_EQ(in.GetState(), CStream::StateEnd);
        // Going back to the start means the start of the region.
        in.Close();
        // The end state is sticky and a Seek would not clear it, so the stream is closed and
        // opened again on the same region.
        in.Open((dir / "data").c_str(), flags, 4, 6);
        in.read(text, 3);
        in.Seek(0, 0);
        // The earlier read left "456" in the array. Cutting it after one character lets the string
        // comparison below look only at the byte read after the rewind.
        text[1] = 0;
        in.read(text, 1);
        EXPECT_STREQ(text, "4");
    }
    // Offset 17 lies one past the end of the 16-byte file, so opening fails instead of giving an
    // empty region.
    CFileStream beyond((dir / "data").c_str(), CStream::ModeRead, 17);
    EXPECT_EQ(beyond.GetState(), CStream::StateFailure);
    CFileStream missing((dir / "none").c_str(), CStream::ModeRead);
    EXPECT_FALSE(missing.IsGood());
    EXPECT_EQ(missing.GetState(), CStream::StateFailure);
}

TEST(CFileStream, LargeReadsPastTheBufferKeepRegionPositionsAndEnd)
{
    // Reads larger than the stream's buffer go straight to the file: the bytes, Tell, a rewind and the end of a
    // region must be those of reading piece by piece.
    testsupport::TempDir dir;
    std::vector<uint8_t> bytes(5000);
    // i * 7 alone repeats every 256 bytes; adding i / 251 makes neighbouring 256-byte and 512-byte
    // blocks differ, so data taken from the wrong block shows.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    testsupport::WriteFileBytes(dir / "big", bytes);
    for (uint32_t flags : {uint32_t{CStream::ModeRead}, uint32_t{CStream::ModeRead | CStream::ModeSeekable}})
    {
        CFileStream in((dir / "big").c_str(), flags, 100, 4000);
        std::vector<uint8_t> head(3);
        std::vector<uint8_t> middle(2500);
        // The 3-byte read fills the buffer first, so the large read has to join buffered bytes
        // with bytes straight from the file. Its data start at file offset 100 + 3 = 103, while
        // Tell counts from the region's start: 3 + 2500 = 2503.
        in.read(head.data(), 3).read(middle.data(), 2500);
        EXPECT_TRUE(in.IsGood());
        EXPECT_EQ(in.Tell(), 2503);
        EXPECT_TRUE(std::equal(middle.begin(), middle.end(), bytes.begin() + 103));
        in.Seek(0, 0);
        uint8_t one = 0;
        in.read(&one, 1);
        EXPECT_EQ(one, bytes[100]);
        // 3999 bytes are left in the region: the rest of a 4000-byte read is zeros and the stream ends.
        std::vector<uint8_t> tail(4000, 0xEE);
        int32_t count = 0;
        in.ReadSome(tail.data(), 4000, count);
        EXPECT_EQ(count, 3999);
        EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 3999, bytes.begin() + 101));
        EXPECT_EQ(tail[3999], 0);
        EXPECT_EQ(in.GetState(), CStream::StateEnd);
    }
}

TEST(CFileStream, TextModeTurnsCrLfIntoLfAcrossBufferEdges)
{
    testsupport::TempDir dir;
    // A CR as the last byte of the first 512-byte block and its LF as the first of the next; a lone CR stays.
    std::vector<uint8_t> bytes(511, 'x');
    bytes.push_back('\r');
    bytes.push_back('\n');
    // The tail covers a CR before another character, an ordinary CR LF pair, and a CR as the
    // file's last byte, which has no next byte to decide its fate. Of the 520 bytes, two CRs are
    // dropped and 518 are read.
    for (const char* tail = "a\rb\r\nc\r"; *tail != '\0'; ++tail)
        bytes.push_back(static_cast<uint8_t>(*tail));
    testsupport::WriteFileBytes(dir / "text.txt", bytes);

    CFileStream in((dir / "text.txt").c_str(), CStream::ModeRead | CStream::ModeText);
    ASSERT_TRUE(in.IsGood());
    EXPECT_EQ(in.GetTextEncoding(), 1);
    std::vector<uint8_t> back;
    uint8_t c = 0;
    // ReadByte returns the stream, so its state is tested after the read and the byte of the
    // failed read at the end is not added.
    while (in.ReadByte(c).IsGood())
        back.push_back(c);
    std::vector<uint8_t> expected(511, 'x');
    for (const char* tail = "\na\rb\nc\r"; *tail != '\0'; ++tail)
        expected.push_back(static_cast<uint8_t>(*tail));
    EXPECT_EQ(back, expected);
}

TEST(CFileStream, TextModeDetectsTheByteOrderMark)
{
    testsupport::TempDir dir;
    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t encoding;
        int32_t first; // first byte read, -1 for none
    };
    // The mark FF FE gives encoding 2 and is skipped, so the first byte read is 'h'. Files with
    // fewer than two bytes cannot hold the mark and must still open as encoding 1.
    const Case cases[] = {{{0xFF, 0xFE, 'h', 0}, 2, 'h'}, {{'h', 'i'}, 1, 'h'}, {{'h'}, 1, 'h'}, {{}, 1, -1}};
    for (const Case& c : cases)
    {
        testsupport::WriteFileBytes(dir / "t", c.bytes);
        CFileStream in((dir / "t").c_str(), CStream::ModeRead | CStream::ModeText);
        // Even the empty file opens in a good state; only the read below finds the end.
        EXPECT_TRUE(in.IsGood()) << c.bytes.size();
        EXPECT_EQ(in.GetTextEncoding(), c.encoding);
        uint8_t b = 0;
        in.ReadByte(b);
        EXPECT_EQ(in.IsGood() ? b : -1, c.first) << c.bytes.size();
    }
}

TEST(CFileStream, TextModeWritesCrLf)
{
    testsupport::TempDir dir;
    std::string text(700, 'y');
    text += "\nend\n";
    {
        CFileStream out((dir / "w.txt").c_str(), CStream::ModeWrite | CStream::ModeText);
        // The 705 bytes exceed the 512-byte buffer and become 707, one CR added for each of the
        // two LFs.
        out.write(text.data(), static_cast<int32_t>(text.size()));
        EXPECT_EQ(out.Close(), 1);
    }
    std::string expected(700, 'y');
    expected += "\r\nend\r\n";
    auto bytes = testsupport::ReadFileBytes(dir / "w.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(CFileStream, WindowsPathsCreateTheirFolders)
{
    testsupport::TempDir dir;
    // The temporary directory's own path is followed by backslash folders that do not exist yet;
    // opening for writing must create both of them.
    const std::string path = dir.Path().string() + "\\Saves\\Slot 1\\game.sav";
    {
        CFileStream out(path.c_str(), CStream::ModeWrite);
        ASSERT_TRUE(out.IsGood());
        out.WriteInt(7);
        EXPECT_EQ(out.Close(), 1);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / "Saves" / "Slot 1" / "game.sav"));
    CFileStream in(path.c_str(), CStream::ModeRead);
    int32_t value = 0;
    in.ReadInt(value);
    EXPECT_EQ(value, 7);

    // Mixed separators and a trailing one are accepted, and the last name becomes a folder too.
    EXPECT_EQ(CreateDirectories((dir.Path().string() + "/a/b\\c\\").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "a" / "b" / "c"));
    // A network path that names just a server, or a server and a share, has no folder to create
    // and gives 0.
    EXPECT_EQ(CreateDirectories("\\\\server"), 0);
    EXPECT_EQ(CreateDirectories("\\\\server\\share"), 0);
}

TEST(CFileStream, KeepLeavesTheRestOfTheFile)
{
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "k", BytesOf("abcdefgh"));
    {
        // ModeKeep overwrites from the start without truncating: two new bytes, then the old
        // "cdefgh".
        CFileStream out((dir / "k").c_str(), CStream::ModeWrite | CStream::ModeKeep);
        out.write("XY", 2);
        EXPECT_EQ(out.Close(), 1);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "k"), BytesOf("XYcdefgh"));
    {
        // Without ModeKeep the old content goes. Close is not called here, so the destructor has
        // to write out the two buffered bytes.
        CFileStream out((dir / "k").c_str(), CStream::ModeWrite);
        out.write("XY", 2);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "k"), BytesOf("XY"));
}

TEST(CFileStream, AFailedWriteSetsTheFailureState)
{
    // On Linux this device opens normally but refuses every write as if the disk were full.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CFileStream out("/dev/full", CStream::ModeWrite);
    ASSERT_TRUE(out.IsGood());
    // 2000 bytes do not fit in the buffer, so the failure must show during write, before Close
    // reports it with 0.
    std::vector<uint8_t> bytes(2000, 1);
    out.write(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(out.GetState(), CStream::StateFailure);
    EXPECT_EQ(out.Close(), 0);
}

TEST(CFileStream, PathsIgnoreLetterCase)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Data" / "Maps");
    testsupport::WriteFileBytes(dir / "Data/Maps/Level.txt", BytesOf("map"));
    CFileStream in((dir.Path().string() + "\\DATA\\maps\\level.TXT").c_str(), CStream::ModeRead);
    ASSERT_TRUE(in.IsGood());
    char text[4] = {};
    in.read(text, 3);
    EXPECT_STREQ(text, "map");

    // Writing goes into the folders that exist in another case instead of making new ones.
    {
        CFileStream out((dir.Path().string() + "\\data\\MAPS\\New\\x.bin").c_str(), CStream::ModeWrite);
        out.WriteByte(1);
        EXPECT_EQ(out.Close(), 1);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / "Data" / "Maps" / "New" / "x.bin"));
    // On a case-sensitive file system a wrongly created "data" would stand beside "Data".
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "data"));
}
