/*
 * Reads a small hand-written module into a CCompiledScriptBody and checks the two stages that can
 * refuse it. ReadBodyBytes returns 1 or 0 and rejects a file whose magic, version, counts or
 * lengths do not hold; Validate then looks at the offsets and indices inside a body that was read
 * and returns an empty string when it finds no problem. The tests change copies of kModuleBytes at
 * places named by Layout, so they depend on the exact layout of that module. WriteBodyBytes closes
 * the loop by turning a body back into bytes.
 */
#include "script/runtime/CCompiledScriptBody.h"
#include "tests/script/runtime/BodyStreams.h"
#include "tests/support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using testsupport::kModuleBytes;
using Layout = testsupport::ModuleLayout;

namespace
{

// The number of native functions handed to Validate. Indices start at 0, so 2483 is the last one
// accepted and 2484 is refused.
constexpr int32_t kNativeCount = 2484;

// Overwrites four bytes in little-endian order without growing the vector, so at + 3 must lie
// inside it. The value 0x00030000 is stored as 00 00 03 00.
void PutWord(std::vector<uint8_t>& bytes, int32_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(at + i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// Checks each section by size or content before writing back, so that a reading error shows where
// it happened and not just as a difference in the final bytes.
TEST(CompiledScriptBody, TheHandWrittenModuleReadsValidatesAndWritesBackByteForByte)
{
    CCompiledScriptBody body;
    CStr problem;
    ASSERT_EQ(ReadBodyBytes(kModuleBytes, body, &problem), 1) << problem.c_str();
    EXPECT_EQ(body.GetDataSize(), 16);
    EXPECT_EQ(body.GetDataBlock().GetSize(), 76);
    ASSERT_EQ(body.GetStates().GetSize(), 1);
    EXPECT_EQ(body.GetStates()[0], 0u);
    ASSERT_EQ(body.GetCommands().GetSize(), 1);
    EXPECT_EQ(body.GetCommands()[0].code, 8u);
    ASSERT_EQ(body.GetEvents().GetSize(), 2);
    EXPECT_EQ(body.GetEvents()[1], 21u);
    ASSERT_EQ(body.GetNativeCalls().GetSize(), 1);
    EXPECT_EQ(body.GetNativeCalls()[0], (CNativeCallRelocation{14, 25}));
    ASSERT_EQ(body.GetDataRelocations().GetSize(), 1);
    EXPECT_EQ(body.GetDataRelocations()[0], 9u);
    EXPECT_EQ(body.GetCode().GetSize(), 24);
    EXPECT_TRUE(body.Validate(kNativeCount).IsEmpty()) << body.Validate(kNativeCount).c_str();
    EXPECT_EQ(WriteBodyBytes(body), kModuleBytes);
}

TEST(CompiledScriptBody, KeepsTheUnreadCommandBytesAndIgnoresBytesAfterTheCode)
{
    std::vector<uint8_t> bytes = kModuleBytes;
    // The command count takes the first 4 bytes of the section, and the record's start and
    // descriptor offset the next 8. The 12 bytes filled here follow them and must survive reading
    // and writing.
    for (int i = 0; i < 12; ++i)
        bytes[static_cast<size_t>(Layout::kCommands + 12 + i)] = static_cast<uint8_t>(0xA0 + i);
    // Taken before the extra bytes are added, since those must not come back when the body is
    // written.
    const std::vector<uint8_t> expected = bytes;
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    CCompiledScriptBody body;
    ASSERT_EQ(ReadBodyBytes(bytes, body), 1);
    EXPECT_EQ(WriteBodyBytes(body), expected);
}

TEST(CompiledScriptBody, EveryTruncatedFileIsRefusedWithItsSection)
{
    // Tries every length from the empty file to one byte short of the whole. Each must fail with a
    // reason and leave no code, data or states behind in the body.
    for (size_t length = 0; length < kModuleBytes.size(); ++length)
    {
        CCompiledScriptBody body;
        CStr problem;
        const std::vector<uint8_t> cut(kModuleBytes.begin(), kModuleBytes.begin() + static_cast<long>(length));
        EXPECT_EQ(ReadBodyBytes(cut, body, &problem), 0) << length;
        EXPECT_FALSE(problem.IsEmpty()) << length;
        EXPECT_EQ(body.GetCode().GetSize() + body.GetDataBlock().GetSize() + body.GetStates().GetSize(), 0);
    }
    struct Cut
    {
        int32_t length;
        const char* reason;
    };
    // Each length ends inside a different section, to pin down which check reports it. The events,
    // for example, need 4 bytes for the count and 4 for each of two entries; at kEvents + 8 only
    // one entry is there.
    const Cut cuts[] = {
        {2, "the file ends inside the header"},
        {14, "the file ends before the data block length"},
        {Layout::kDataBlock + 10, "the data block length 76 is beyond the end of the file"},
        {Layout::kDataRelocations + 6, "the data relocation count 1 is beyond the end of the file"},
        {Layout::kNativeCalls + 9, "the native-call relocation count 1 is beyond the end of the file"},
        {Layout::kStates + 2, "the file ends before the state count"},
        {Layout::kCommands + 19, "the command count 1 is beyond the end of the file"},
        {Layout::kEvents + 8, "the event count 2 is beyond the end of the file"},
        {Layout::kCode + 23, "the code length 24 is beyond the end of the file"},
    };
    for (const Cut& cut : cuts)
    {
        CCompiledScriptBody body;
        CStr problem;
        // The return value is not needed here, as the loop above has already checked it for every
        // length.
        ReadBodyBytes(std::vector<uint8_t>(kModuleBytes.begin(), kModuleBytes.begin() + cut.length), body, &problem);
        EXPECT_STREQ(problem.c_str(), cut.reason) << cut.length;
    }
}

// Damages one place per case and checks both the reason and the stage that gives it.
TEST(CompiledScriptBody, DamagedModulesAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* name;
        // Works on a fresh copy of the module, so the damage of one case does not reach the next.
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason; // a part of the reason
        bool readable;      // read, then refused by the validation
    };
    const uint32_t data = Layout::kDataBlock;
    // Many values are the first ones past a limit. The code has 24 bytes, so a four-byte
    // relocation at 21 would end at 25, and a state or command starting at 24 lies just behind the
    // code. A key offset of 76 equals the size of the data block, and replacing its last byte, 75,
    // takes away the NUL that ends the last string.
    const Case cases[] = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }, "wrong magic", false},
        {"version 3", [](auto& b) { PutWord(b, 4, 0x00030000); }, "version 0x00030000 is not 0x00040000", false},
        {"count beyond the file", [](auto& b) { PutWord(b, Layout::kStates, 1000); },
         "the state count 1000 is beyond the end of the file", false},
        {"negative count", [](auto& b) { PutWord(b, Layout::kEvents, 0xFFFFFFFF); }, "the event count -1 is negative",
         false},
        {"huge code", [](auto& b) { PutWord(b, Layout::kCode, 0x7FFFFFF0); }, "larger than 16 MiB", false},
        {"data size 4", [](auto& b) { PutWord(b, 8, 4); }, "the instance data size 4 is outside 8 to 1048576", true},
        {"data size above 1 MiB", [](auto& b) { PutWord(b, 8, 0x100001); }, "instance data size 1048577", true},
        {"data relocation at L - 3", [](auto& b) { PutWord(b, Layout::kDataRelocations + 4, 21); },
         "data relocation 0 at code offset 0x15 is outside the code of 24 bytes", true},
        {"native call at L - 3", [](auto& b) { PutWord(b, Layout::kNativeCalls + 4, 21); },
         "native call 0 at code offset 0x15 is outside", true},
        {"native 2484", [](auto& b) { PutWord(b, Layout::kNativeCalls + 8, 2484); },
         "native call 0 names native 2484; there are 2484", true},
        {"state outside the code", [](auto& b) { PutWord(b, Layout::kStates + 4, 24); }, "state 0 starts at 0x18",
         true},
        {"command outside the code", [](auto& b) { PutWord(b, Layout::kCommands + 4, 24); }, "command 0 starts at 0x18",
         true},
        {"event outside the code", [](auto& b) { PutWord(b, Layout::kEvents + 8, 1000); }, "event 1 starts at 0x3E8",
         true},
        {"1025 options", [data](auto& b) { PutWord(b, static_cast<int32_t>(data), 1025); },
         "command 0 has 1025 options; at most 1024", true},
        {"records past the data block", [data](auto& b) { PutWord(b, static_cast<int32_t>(data), 5); },
         "runs past the data block", true},
        {"option variable beyond the data size", [data](auto& b) { PutWord(b, static_cast<int32_t>(data) + 4, 13); },
         "the option variable of command 0 at 0xD is outside the instance data of 16 bytes", true},
        {"key without NUL", [data](auto& b) { b[data + 75] = 'z'; },
         "option 2 of command 0 has a key or hint that does not end inside the data block", true},
        {"key outside", [data](auto& b) { PutWord(b, static_cast<int32_t>(data) + 16 + 4, 76); },
         "option 0 of command 0 has a key or hint", true},
        {"value outside", [data](auto& b) { PutWord(b, static_cast<int32_t>(data) + 16 + 12, 73); },
         "option 1 of command 0 has its value outside the data block", true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = kModuleBytes;
        c.damage(bytes);
        CCompiledScriptBody body;
        CStr problem;
        const int read = ReadBodyBytes(bytes, body, &problem);
        EXPECT_EQ(read, c.readable ? 1 : 0) << c.name << ": " << problem.c_str();
        // Only a body that was read can be validated. For the others the problem still holds the
        // reason from reading, so one search below serves both stages.
        if (read == 1)
            problem = body.Validate(kNativeCount);
        EXPECT_NE(std::string(problem.c_str()).find(c.reason), std::string::npos) << c.name << ": " << problem.c_str();
    }
}

TEST(CompiledScriptBody, ACommandWithoutOptionListNeedsNoDescriptor)
{
    // Option count and variable 0: the command has no list, and its descriptor is not checked further.
    std::vector<uint8_t> bytes = kModuleBytes;
    PutWord(bytes, Layout::kDataBlock, 0);
    PutWord(bytes, Layout::kDataBlock + 4, 0);
    // This key offset would be refused if option 0 were looked at, so passing proves that the list
    // is skipped.
    PutWord(bytes, Layout::kDataBlock + 16 + 4, 0xFFFF);
    CCompiledScriptBody body;
    ASSERT_EQ(ReadBodyBytes(bytes, body), 1);
    EXPECT_TRUE(body.Validate(kNativeCount).IsEmpty()) << body.Validate(kNativeCount).c_str();
    // A descriptor offset outside the data block declares no list either.
    PutWord(bytes, Layout::kCommands + 8, 0x1000);
    ASSERT_EQ(ReadBodyBytes(bytes, body), 1);
    EXPECT_TRUE(body.Validate(kNativeCount).IsEmpty());
}
