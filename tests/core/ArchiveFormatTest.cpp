/*
 * Checks the bytes of entry headers and archives from both sides: headers written through a memory
 * stream or spelled out by hand go to CEntryHeader::Parse, whose bodyOffset must land on the first
 * byte after the header. The same is done with the start of a built archive, and an archive put
 * together by hand is read back through the virtual file system. The memory streams fill a block
 * that the test itself frees, after the stream is finished with it.
 */
#include "core/CArchiveWriter.h"
#include "core/CEntryHeader.h"
#include "core/CStream.h"
#include "tests/core/FileSystemFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Returns a header followed by the four bytes "body", both written through one stream; the flags
// choose the plain or the compressed form.
std::vector<uint8_t> HeaderBytes(uint32_t flags, const char* name, uint32_t typeWord, const uint8_t* guid)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The stream keeps the addresses of block and size and fills them as it writes, so it is
        // closed and gone before the block is copied and freed.
        CMemoryStream stream(&block, &size, flags);
        WriteEntryHeader(stream, guid, name, typeWord, 1);
        stream.write("body", 4);
        EXPECT_TRUE(stream.IsGood());
        stream.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

} // namespace

TEST(EntryHeader, HandMadeHeaderOfFlags38)
{
    // FF A1 D0 38, name "a", type word, 16 identity bytes: 26 bytes before the body.
    std::vector<uint8_t> bytes = {0xFF, 0xA1, 0xD0, 0x38, 1, 'a', 0x47, 0x53, 0x3C, 0x00};
    // The identity bytes count from 0 to 15, so guid[15] is 15 only if all 16 were taken from the
    // right place.
    for (uint8_t i = 0; i < 16; ++i)
        bytes.push_back(i);
    // One byte of body, so that the offset 26 (4 + 2 + 4 + 16) still lies inside the data.
    bytes.push_back('x');
    CEntryHeader header;
    ASSERT_EQ(CEntryHeader::Parse(bytes.data(), static_cast<int32_t>(bytes.size()), header),
              CEntryHeader::Result::Read);
    EXPECT_EQ(header.bodyOffset, 26);
    EXPECT_EQ(header.flags, 0x38u);
    EXPECT_STREQ(header.name, "a");
    // The type word is stored low byte first: 47 53 3C 00 reads as 0x003C5347.
    EXPECT_EQ(header.typeWord, 0x003C5347u);
    EXPECT_TRUE(header.hasGuid);
    EXPECT_EQ(header.guid[15], 15);
}

TEST(EntryHeader, FormsAndRefusals)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        CEntryHeader::Result expected;
    };
    // None means that the data simply has no header, while Refused covers a header that
    // contradicts itself and data too short to hold the four bytes of signature and flags. The
    // name case promises 9 characters and has one.
    const Case cases[] = {
        {"plain header that claims compression", {0xFF, 0xA1, 0xD0, 0x21, 1, 2, 3, 4}, CEntryHeader::Result::Refused},
        {"three bytes", {1, 2, 3}, CEntryHeader::Result::Refused},
        {"name longer than the file", {0xFF, 0xA1, 0xD0, 0x08, 9, 'a'}, CEntryHeader::Result::Refused},
        {"no header", {'h', 'e', 'l', 'l', 'o'}, CEntryHeader::Result::None},
    };
    for (const Case& c : cases)
    {
        CEntryHeader header;
        EXPECT_EQ(CEntryHeader::Parse(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), header), c.expected)
            << c.what;
    }
}

TEST(EntryHeader, CompressedHeaderEndsWhereItsStreamEnds)
{
    const uint8_t guid[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> bytes = HeaderBytes(CStream::WriteCompressed, "save", 0x003C5347, guid);
    CEntryHeader header;
    ASSERT_EQ(CEntryHeader::Parse(bytes.data(), static_cast<int32_t>(bytes.size()), header),
              CEntryHeader::Result::Read);
    // The 0x38 of name, type word and identity, with 0x01 added for compression.
    EXPECT_EQ(header.flags, 0x39u);
    EXPECT_STREQ(header.name, "save");
    EXPECT_EQ(0, std::memcmp(header.guid, guid, 16));
    // The body is a second zlib stream starting at the offset.
    ASSERT_LT(header.bodyOffset, static_cast<int32_t>(bytes.size()));
    // 0x78 is the usual first byte of a zlib stream, so the offset points at the body's own stream
    // and not into the rest of the header's.
    EXPECT_EQ(bytes[header.bodyOffset], 0x78);

    // The plain form of the same header.
    const std::vector<uint8_t> plain = HeaderBytes(CStream::ModeWrite, "save", 0x003C5347, guid);
    ASSERT_EQ(CEntryHeader::Parse(plain.data(), static_cast<int32_t>(plain.size()), header),
              CEntryHeader::Result::Read);
    // Signature and flags, the length byte with "save", the type word, and the identity: 29 bytes.
    EXPECT_EQ(header.bodyOffset, 4 + 5 + 4 + 16);
    EXPECT_EQ(std::string(plain.begin() + header.bodyOffset, plain.end()), "body");
}

TEST(EntryHeader, LongNamesAreCutAndLateHeadersFail)
{
    const std::string longName(300, 'n');
    const std::vector<uint8_t> bytes = HeaderBytes(CStream::ModeWrite, longName.c_str(), 0, nullptr);
    CEntryHeader header;
    ASSERT_EQ(CEntryHeader::Parse(bytes.data(), static_cast<int32_t>(bytes.size()), header),
              CEntryHeader::Result::Read);
    EXPECT_EQ(header.name.GetLength(), 255);
    // The length is held in one byte, so 300 characters are cut to 255. A type word of 0 and a
    // null identity take no room: 4 + 1 + 255 = 260.
    EXPECT_EQ(header.bodyOffset, 4 + 1 + 255);

    // A header after data is refused and adds nothing, also where a compressed stream has no position to tell.
    struct Case
    {
        uint32_t flags;
        int32_t written;
    };
    for (const Case c : {Case{CStream::ModeWrite, 1}, Case{CStream::WriteCompressed, 5000}})
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        CMemoryStream stream(&block, &size, c.flags);
        const std::vector<uint8_t> data(static_cast<size_t>(c.written), 'x');
        stream.write(data.data(), c.written);
        // Taken while the stream is still open. If it has put nothing out yet, block is null and
        // size 0, which makes an empty vector that can still be compared.
        const std::vector<uint8_t> before(block, block + size);
        WriteEntryHeader(stream, nullptr, "late", 0, 1);
        EXPECT_EQ(stream.GetState(), CStream::StateFailure) << c.flags;
        EXPECT_EQ(std::vector<uint8_t>(block, block + size), before) << c.flags;
        // Closed before the block is freed, because the stream still refers to it.
        stream.Close();
        delete[] block;
    }
}

TEST(ArchiveWriter, CompressedHeaderIsOneFinishedStream)
{
    // No file is added: even an empty archive begins with the complete header.
    CArchiveWriter archive;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(archive.Build(bytes));
    // FF A1 D0 11 57 44 00 02 deflated at level 6 with nothing but the final flush.
    const std::vector<uint8_t> expected = {0x78, 0x9C, 0xFB, 0xBF, 0xF0, 0x82, 0x60, 0xB8,
                                           0x0B, 0x03, 0x13, 0x00, 0x13, 0xC6, 0x03, 0x1F};
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16), expected);
    CEntryHeader header;
    ASSERT_EQ(CEntryHeader::Parse(bytes.data(), static_cast<int32_t>(bytes.size()), header),
              CEntryHeader::Result::Read);
    EXPECT_EQ(header.bodyOffset, 16);
}

TEST_F(FileSystemFixture, ArchivesWithAFlushedHeaderStillRead)
{
    // Archives made before headers were written in one piece: the header's stream holds a full-flush marker
    // before its end, so the body starts 6 bytes later.
    auto compressed = [](auto fill)
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            // There is no Close call here; leaving this scope ends the stream, and only then are
            // block and size read.
            CMemoryStream stream(&block, &size, CStream::WriteCompressed);
            fill(stream);
        }
        std::vector<uint8_t> bytes(block, block + size);
        delete[] block;
        return bytes;
    };
    std::vector<uint8_t> bytes = compressed(
        [](CStream& stream)
        {
            WriteEntryHeader(stream, nullptr, nullptr, CEntryHeader::kArchiveTypeWord, 0);
            stream.Flush();
        });
    // The 16 bytes of a header written in one piece and 6 for the flush marker. The directory
    // below relies on this number as the place where the file's data starts.
    ASSERT_EQ(bytes.size(), 22u);
    const std::string data = "old!";
    bytes.insert(bytes.end(), data.begin(), data.end());
    const std::vector<uint8_t> directory = compressed(
        [&](CStream& stream)
        {
            // The 64-bit file time goes in as two halves, the low one first.
            stream.WriteUInt(static_cast<uint32_t>(FileTimeOfYear(2019)))
                .WriteUInt(static_cast<uint32_t>(FileTimeOfYear(2019) >> 32));
            stream.WriteUShort(1).WriteByte(5).write("a.txt", 5);
            // 22 is the offset of "old!", right behind the header, and both 4s equal its length,
            // since the data is added uncompressed.
            stream.WriteByte(0).WriteUInt(22).WriteUInt(4).WriteUInt(4);
        });
    bytes.insert(bytes.end(), directory.begin(), directory.end());
    // The archive ends with this length, low byte first. It counts its own four bytes too, so
    // going back that far from the end of the file reaches the start of the directory.
    const uint32_t length = static_cast<uint32_t>(directory.size() + 4);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
    testsupport::WriteFileBytes(DataPath("old.wd"), bytes);
    m_fs.AddFile(Root().c_str(), "old.wd");
    EXPECT_EQ(ReadVirtual("a.txt"), "old!");
}
