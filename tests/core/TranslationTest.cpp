/*
 * Checks loading of .lan translation files, lookup of their texts, filling in of arguments and the
 * lantool program. Most tests build a file in memory with LanBytes, load it with LoadBytes and ask
 * for texts by key, while LoadFiles goes through the loader for several files. The loaded texts
 * belong to the whole process, so they are reset around each test. Refused files are recognised by
 * a result of 0, by unchanged texts and by lines in the trace.
 */
#include "core/Translation.h"

#include "core/CLanFile.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "tests/core/ConsoleFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Keeps the low byte of each UTF-16 unit, so it suits ASCII texts only; the text must not be null.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; *text != u'\0'; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Builds the bytes of a .lan file with the program's own writer. The stream is closed before block
// and size are read, and the block is then deleted here, after its bytes have been copied into the
// string.
std::string LanBytes(const std::vector<std::pair<const char*, const char16_t*>>& entries)
{
    CRecordArray<CLanEntry> list;
    for (const auto& [key, text] : entries)
        list.Add(CLanEntry{CStr(key), CWStr(text)});
    uint8_t* block = nullptr;
    int32_t size = 0;
    CMemoryStream stream(&block, &size, CStream::ModeWrite);
    EXPECT_TRUE(CLanFile::Write(stream, list));
    stream.Close();
    std::string bytes(reinterpret_cast<const char*>(block), static_cast<size_t>(size));
    delete[] block;
    return bytes;
}

// Gives 1 when the file was taken and 0 when it was refused or skipped. The name matters only for
// the trace, where the tests look for it.
int32_t LoadBytes(const std::string& bytes)
{
    OwnedMemoryStream stream(bytes, CStream::ModeRead);
    return LoadLanFile(stream, "test.lan");
}

// Resetting before as well as after keeps texts from tests outside this fixture out, and leaves
// none behind.
class Translations : public ::testing::Test
{
protected:
    void SetUp() override { ResetTranslations(); }
    void TearDown() override { ResetTranslations(); }

    int32_t LoadFiles(const std::map<std::string, std::string>& files)
    {
        CStrArray names;
        // A std::map goes by byte value, so "B.lan" (0x42) is handed over before "a.lan" (0x61),
        // and the loader has to do its own sorting.
        for (const auto& file : files)
            names.Add(CStr(file.first.c_str()));
        return LoadTranslationFiles(names,
                                    [&files](const char* name) -> std::unique_ptr<CStream>
                                    {
                                        auto found = files.find(name);
                                        if (found == files.end())
                                            return nullptr;
                                        return std::make_unique<OwnedMemoryStream>(found->second, CStream::ModeRead);
                                    });
    }
};

} // namespace

// The hand-made file is 32 bytes: magic 4, version 4, count 4, key length 4, key 10, text length 4
// and text 2. Text lengths count UTF-16 units, and neither string has a terminator. The explicit
// length is needed because the literal contains zero bytes.
TEST_F(Translations, LaterFileByCaseInsensitiveNameWins)
{
    // Hand-made: "LAN\0", version 2, one entry: key "translateX", text "A".
    std::string first("LAN\0\2\0\0\0\1\0\0\0\x0a\0\0\0translateX\1\0\0\0A\0", 32);
    std::string second = LanBytes({{"TranslateX", u"B"}, {"translateOnlyB", u"b"}});
    // "B.lan" sorts after "a.lan" only when case is ignored.
    EXPECT_EQ(LoadFiles({{"Language\\B.lan", second}, {"Language\\a.lan", first}}), 1);
    // The keys differ only in case, so they are one entry, and B.lan, loaded after a.lan, replaces
    // "A" with "B".
    EXPECT_EQ(Narrow(Translate("TRANSLATEX")), "B");
    EXPECT_EQ(Narrow(Translate("translateonlyb")), "b");
}

TEST_F(Translations, MissingKeysShowThemselves)
{
    CWStr text;
    // Before any load the hook returns 1 and gives the key back without recording it.
    EXPECT_EQ(TranslateHook(text, "translateEarly"), 1);
    EXPECT_EQ(Narrow(text), "translateEarly");
    EXPECT_EQ(HasTranslation("translateEarly"), 0);

    // Even an empty list of files counts as a load. From then on a missing key asked for through
    // TranslateHook becomes known to HasTranslation, while TranslateOrEmpty gives an empty text
    // and leaves the key unknown.
    EXPECT_EQ(LoadFiles({}), 0);
    EXPECT_EQ(TranslateHook(text, "translateFoo"), 0);
    EXPECT_EQ(Narrow(text), "translateFoo");
    EXPECT_EQ(HasTranslation("TRANSLATEFOO"), 1);
    EXPECT_EQ(TranslateOrEmpty(text, "translateBar"), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(HasTranslation("translateBar"), 0);
}

TEST_F(Translations, Placeholders)
{
    SetTranslationHook(TranslateToStr);
    // A placeholder is "<%", a decimal index and ">", with indexes from 0. For "<%1> of <%0>" the
    // arguments A and B give "B of A"; a missing or null argument becomes "<null>". Without a
    // digit, as in "5<%x", the text stays as it is. A text that ends inside a placeholder loses
    // that piece, so "end <%2" gives "end " even though argument 2 exists.
    ASSERT_EQ(LoadBytes(LanBytes({{"translateOf", u"<%1> of <%0>"},
                                  {"translateLess", u"a<b"},
                                  {"translateNoNumber", u"5<%x"},
                                  {"translateCut", u"end <%2"},
                                  {"translateOdd", u"<%12x and <<%0>"},
                                  {"translateTen", u"<%10>"}})),
              1);
    struct Case
    {
        const char* key;
        std::vector<const char16_t*> args;
        const char* expected;
    };
    const Case cases[] = {
        {"translateOf", {u"A", u"B"}, "B of A"},
        {"translateOf", {u"A"}, "<null> of A"},
        {"translateOf", {u"A", nullptr, u"C"}, "<null> of A"},
        {"translateLess", {}, "a<b"},
        {"translateNoNumber", {}, "5<%x"},
        {"translateCut", {u"x", u"y", u"z"}, "end "},
        {"translateOdd", {u"A"}, "<%12x and <<%0>"},
        {"translateTen", {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"}, "10"},
    };
    for (const Case& c : cases)
    {
        CWStr out;
        // The count goes with the pointer because the list has no end mark: a null inside it is an
        // argument, and an empty list may have a null pointer.
        TranslateFormatList(out, c.key, c.args.data(), static_cast<int32_t>(c.args.size()));
        EXPECT_EQ(Narrow(out), c.expected) << c.key;
    }
    CWStr out;
    TranslateFormat(out, "translateOf", CWStr(u"A"), u"B");
    EXPECT_EQ(Narrow(out), "B of A");
}

TEST_F(Translations, FormatTextsCannotReadWrongArguments)
{
    SetTranslationHook(TranslateToStr);
    ASSERT_EQ(LoadBytes(LanBytes({{"translateCount", u"%s has %d"}})), 1);
    CWStr out;
    // The number does not fit %s, so %s stays as text and 5 goes to the next field that takes a
    // number.
    TranslateFormatF(out, "translateCount", 5);
    EXPECT_EQ(Narrow(out), "%s has 5");
    TranslateFormatF(out, "translateCount", u"Hero", 3);
    EXPECT_EQ(Narrow(out), "Hero has 3");
}

TEST_F(Translations, DamagedFilesAreRefusedWhole)
{
    testsupport::TempDir folder;
    folder.UseForProgramPaths();
    OpenTraceLog(folder.Path().string().c_str());
    ASSERT_EQ(LoadBytes(LanBytes({{"translateKept", u"old"}})), 1);

    // In these bytes the entry count is at 8 to 11 and the first key's length at 12 to 15, low
    // byte first. The changes below give a count of 0x7fffffff, a count with the sign bit set
    // (0x80000002) and a key length of 0x7f0000ff, far more than the file holds.
    std::string good = LanBytes({{"translateKept", u"new"}, {"translateOther", u"other"}});
    std::string hugeCount = good;
    hugeCount[8] = '\xff';
    hugeCount[9] = '\xff';
    hugeCount[10] = '\xff';
    hugeCount[11] = '\x7f';
    std::string negativeCount = good;
    negativeCount[11] = '\x80';
    std::string hugeKey = good;
    hugeKey[12] = '\xff';
    hugeKey[15] = '\x7f';
    // The first cut loses only the last byte, so the damage shows after a complete first entry;
    // the second ends inside the four-byte magic.
    for (const std::string& bytes :
         {good.substr(0, good.size() - 1), good.substr(0, 3), hugeCount, negativeCount, hugeKey})
    {
        EXPECT_EQ(LoadBytes(bytes), 0);
        // Entries read before the damage must not be taken over: the old text stays and the other
        // key is still unknown.
        EXPECT_EQ(Narrow(Translate("translateKept")), "old");
        EXPECT_EQ(HasTranslation("translateOther"), 0);
    }
    // Another magic or version is skipped without a word.
    std::string otherVersion = good;
    otherVersion[4] = '\3';
    EXPECT_EQ(LoadBytes(otherVersion), 0);
    EXPECT_EQ(LoadBytes(std::string("NAL\0", 4) + good.substr(4)), 0);

    CloseTraceLog();
    std::vector<unsigned char> log = testsupport::ReadFileBytes(folder / "testhost-Trace.txt");
    std::string text(log.begin(), log.end());
    size_t count = 0;
    for (size_t at = text.find("Damaged language file refused: test.lan"); at != std::string::npos;
         at = text.find("Damaged language file refused: test.lan", at + 1))
        ++count;
    // Five damaged files give five lines; the two skipped ones add none.
    EXPECT_EQ(count, 5u);
}

TEST_F(Translations, FilesPastTheLimitsAreRefusedWithATraceLine)
{
    testsupport::TempDir folder;
    OpenTraceLog(folder.Path().string().c_str());
    auto header = [](uint32_t count)
    {
        std::string bytes("LAN\0\2\0\0\0", 8);
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(count >> (8 * i));
        return bytes;
    };
    // One entry too many, every one present (two empty strings each).
    std::string tooMany = header(CLanFile::MaxEntries + 1);
    // Each entry is eight zero bytes, two lengths of 0, so the file is complete and nothing but
    // its count of 1,048,577 is wrong.
    tooMany.append(static_cast<size_t>(CLanFile::MaxEntries + 1) * 8, '\0');
    // Two entries whose texts inflate to more than the content limit from a small compressed file.
    std::string tooLong = header(2);
    for (int i = 0; i < 2; ++i)
    {
        // A third of the limit in units is two thirds of it in bytes: 67,108,864 / 3 = 22,369,621
        // units, or 44,739,242 bytes. One text fits within 64 MiB, two do not, so the limit has to
        // apply to the sum.
        const uint32_t units = static_cast<uint32_t>(CLanFile::MaxContentBytes / 3);
        tooLong += std::string("\1\0\0\0k", 5);
        for (int b = 0; b < 4; ++b)
            tooLong += static_cast<char>(units >> (8 * b));
        tooLong.append(static_cast<size_t>(units) * 2, 'a');
    }
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The inner scope ends the stream before block and size are used, so that the compressed
        // data is complete.
        CMemoryStream packed(&block, &size, CStream::WriteCompressed);
        packed.write(tooLong.data(), static_cast<int32_t>(tooLong.size()));
    }
    const std::string compressed(reinterpret_cast<const char*>(block), static_cast<size_t>(size));
    delete[] block;
    // Guards the test itself: the input must be small, so that its size alone gives no reason to
    // refuse it.
    EXPECT_LT(compressed.size(), 1u << 20);

    EXPECT_EQ(LoadBytes(tooMany), 0);
    {
        OwnedMemoryStream stream(compressed, CStream::ReadCompressed);
        EXPECT_EQ(LoadLanFile(stream, "test.lan"), 0);
    }
    // The first text fits on its own, yet it must not remain after the second goes over the limit.
    EXPECT_EQ(HasTranslation("k"), 0);
    CloseTraceLog();
    const std::vector<unsigned char> log = testsupport::ReadFileBytes(folder / "testhost-Trace.txt");
    const std::string text(log.begin(), log.end());
    const std::string line = "Language file refused: test.lan holds more than 1048576 entries or 64 MiB of text\r\n";
    EXPECT_TRUE(text.ends_with(line + line)) << text;
}

TEST(LanTool, PackThenGetRoundTripsText)
{
    testsupport::TempDir folder;
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::string tool = std::string(bin) + "/lantool";
    // The literal is split before "e" because a hex escape would take that letter as another
    // digit. The input covers a comment, a blank line, a tab between key and text, the two
    // characters \n standing for a line feed, and a line ending in "\r\n".
    std::string input = "# comment\n\ntranslateGreeting\tGr\xc3\xbc\xc3\x9f"
                        "e, \xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x98\x80\\nzwei\n"
                        "translatePlain\tplain\r\n";
    testsupport::WriteFileBytes(folder / "in.txt", std::vector<unsigned char>(input.begin(), input.end()));
    ASSERT_EQ(std::system((tool + " pack '" + (folder / "out.lan") + "' '" + (folder / "in.txt") + "'").c_str()), 0);
    ASSERT_EQ(
        std::system(
            (tool + " get '" + (folder / "out.lan") + "' TRANSLATEGREETING > '" + (folder / "got.txt") + "'").c_str()),
        0);
    std::vector<unsigned char> got = testsupport::ReadFileBytes(folder / "got.txt");
    // The escape has become a real line feed, and the tool ends its output with one more.
    EXPECT_EQ(std::string(got.begin(), got.end()), "Gr\xc3\xbc\xc3\x9f"
                                                   "e, \xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x98\x80\nzwei\n");
    EXPECT_NE(std::system((tool + " get '" + (folder / "out.lan") + "' translateMissing 2>/dev/null").c_str()), 0);

    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(folder / "out.lan");
    // This test is outside the fixture, so it clears the texts itself, here and at the end.
    ResetTranslations();
    ASSERT_EQ(LoadBytes(std::string(bytes.begin(), bytes.end())), 1);
    const char16_t* text = Translate("translateGreeting");
    // Indexes count UTF-16 units: the first Chinese character is unit 7, and the emoji U+1F600
    // takes units 10 and 11 as a surrogate pair.
    EXPECT_EQ(text[2], u'\u00fc');
    EXPECT_EQ(text[7], u'\u4e16');
    EXPECT_EQ(text[10], 0xD83D);
    EXPECT_EQ(text[11], 0xDE00);
    EXPECT_EQ(Narrow(Translate("translatePlain")), "plain");
    ResetTranslations();
}
