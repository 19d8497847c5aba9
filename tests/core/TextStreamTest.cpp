/*
 * Checks when text streams convert line ends and when they must not. Ordinary text gets 0D 0A for
 * each line feed on writing and loses the 0D on reading. Compressed data and the entry header pass
 * through unchanged, since one added byte would spoil them. Each test writes a file, closes it,
 * examines the raw bytes and then reads it back through a text stream.
 */
#include "core/CEntryHeader.h"
#include "core/CFileStream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t WriteText = CStream::ModeWrite | CStream::ModeText;
constexpr uint32_t TextReadFlags = CStream::ModeRead | CStream::ModeText;

std::string ReadAll(CStream& stream)
{
    std::string text;
    char c = 0;
    // The stream turns bad only when a read finds nothing left, so the loop ends before the
    // leftover character is added again.
    while (stream.read(&c, 1).IsGood())
        text += c;
    return text;
}

} // namespace

TEST(TextStream, CompressedTextKeepsItsCompressedBytesIntact)
{
    testsupport::TempDir dir;
    const std::string path = dir / "notes.txt";
    // Enough varied text that the compressed bytes hold every byte value, 0D and 0A among them.
    std::string text = "line one\nline two\r\n\rend\n";
    uint32_t seed = 1;
    // The generator's top byte takes values over the whole byte range, which keeps the text from
    // compressing into a few repeated bytes.
    for (int i = 0; i < 20000; ++i)
    {
        seed = seed * 214013u + 2531011u;
        text += static_cast<char>(seed >> 24);
    }
    {
        CFileStream out(path.c_str(), CStream::WriteCompressed | CStream::ModeText);
        out.write(text.data(), static_cast<int32_t>(text.size()));
        // Closing completes the file, so its result is checked before the bytes are examined.
        ASSERT_EQ(out.Close(), 1);
    }
    // The file is one plain zlib stream of the text.
    std::vector<unsigned char> packed = testsupport::ReadFileBytes(path);
    // The 16 spare bytes let a slightly longer result unpack and show up in the comparison instead
    // of failing for lack of room.
    std::vector<unsigned char> unpacked(text.size() + 16);
    // Passed in as the room available and set by uncompress to the size produced.
    uLongf unpackedSize = unpacked.size();
    ASSERT_EQ(uncompress(unpacked.data(), &unpackedSize, packed.data(), packed.size()), Z_OK);
    // The line ends match the input exactly, so the text was not converted before compression
    // either.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(unpacked.data()), unpackedSize), text);

    CFileStream in(path.c_str(), CStream::ReadCompressed | CStream::ModeText);
    EXPECT_EQ(ReadAll(in), text);
}

TEST(TextStream, EntryHeaderOfATextFileIsWrittenWithoutLineEndConversion)
{
    testsupport::TempDir dir;
    const std::string path = dir / "notes.txt";
    // Identity bytes that look like line ends must stay as they are.
    const uint8_t guid[16] = {0x0A, 0x0D, 0x0A, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0x0A, 15};
    {
        CFileStream out(path.c_str(), WriteText);
        WriteEntryHeader(out, guid, "notes", 0, 0);
        out.write("x\ny", 3);
        ASSERT_EQ(out.Close(), 1);
    }
    CEntryHeader header;
    ASSERT_EQ(CEntryHeader::ReadFile(path.c_str(), header), CEntryHeader::Result::Read);
    EXPECT_EQ(header.flags & CEntryHeader::FlagText, CEntryHeader::FlagText);
    ASSERT_TRUE(header.hasGuid);
    EXPECT_EQ(std::memcmp(header.guid, guid, sizeof(guid)), 0);
    EXPECT_STREQ(header.name.c_str(), "notes");

    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    // The three characters "x\ny" take four bytes on disk because the line feed becomes 0D 0A. The
    // body offset must match the real header length for this sum to hold.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(header.bodyOffset) + 4);
    EXPECT_EQ(std::string(bytes.begin() + header.bodyOffset, bytes.end()), "x\r\ny");

    // Opening at the body offset skips the header, and reading in text mode turns 0D 0A back into
    // a single line feed.
    CFileStream in(path.c_str(), TextReadFlags, header.bodyOffset);
    EXPECT_EQ(ReadAll(in), "x\ny");
}
