#include "core/CEntryHeader.h"
#include "core/CStream.h"
#include "tests/core/FileSystemFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

std::vector<uint8_t> HeaderBytes(uint32_t flags, const char* name, uint32_t typeWord, const uint8_t* guid)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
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
    for (uint8_t i = 0; i < 16; ++i)
        bytes.push_back(i);
    bytes.push_back('x');
    CEntryHeader header;
    ASSERT_EQ(CEntryHeader::Parse(bytes.data(), static_cast<int32_t>(bytes.size()), header),
              CEntryHeader::Result::Read);
    EXPECT_EQ(header.bodyOffset, 26);
    EXPECT_EQ(header.flags, 0x38u);
    EXPECT_STREQ(header.name, "a");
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
    EXPECT_EQ(header.flags, 0x39u);
    EXPECT_STREQ(header.name, "save");
    EXPECT_EQ(0, std::memcmp(header.guid, guid, 16));
    // The body is a second zlib stream starting at the offset.
    ASSERT_LT(header.bodyOffset, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(bytes[header.bodyOffset], 0x78);

    // The plain form of the same header.
    const std::vector<uint8_t> plain = HeaderBytes(CStream::ModeWrite, "save", 0x003C5347, guid);
    ASSERT_EQ(CEntryHeader::Parse(plain.data(), static_cast<int32_t>(plain.size()), header),
              CEntryHeader::Result::Read);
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
    EXPECT_EQ(header.bodyOffset, 4 + 1 + 255);

    uint8_t* block = nullptr;
    int32_t size = 0;
    CMemoryStream stream(&block, &size, CStream::ModeWrite);
    stream.write("x", 1);
    WriteEntryHeader(stream, nullptr, "late", 0, 0);
    EXPECT_EQ(stream.GetState(), CStream::StateFailure);
    stream.Close();
    delete[] block;
}
