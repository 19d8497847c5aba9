/*
 * Tests wildcard matching and the virtual file system that puts loose files and archive entries
 * under one set of names. Most tests build an archive in memory or on disk, register it through
 * AddFile or AddFiles, and then look at names, times and contents. Some patch single bytes of a
 * built archive before it is registered, which works only because its directory is left
 * uncompressed. A file time of 0 is how the tests recognise a name that can't be found.
 */
#include "core/CSWDFile.h"
#include "core/GuidText.h"
#include "core/MatchWildcard.h"
#include "core/TraceLog.h"
#include "tests/core/FileSystemFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace
{

// Collects the names a pattern finds, sorted so that tests don't depend on the order of the
// search. A negative handle means no match and is not closed; FindNext returns 0 as long as it
// delivers a name.
std::vector<std::string> FindAll(CSWDFileSystem& fs, const char* pattern)
{
    std::vector<std::string> names;
    CStr name;
    int handle = fs.FindFirst(pattern, name);
    if (handle < 0)
        return names;
    do
        names.push_back(name.c_str());
    while (fs.FindNext(handle, name) == 0);
    // -1 is the result of a successful close; closing the same handle again gives -2.
    EXPECT_EQ(fs.FindClose(handle), -1);
    std::sort(names.begin(), names.end());
    return names;
}

// Makes a repeatable identity from consecutive bytes: seed 20 gives 20 to 35. Different seeds
// differ in every byte.
CGuid GuidOf(uint8_t seed)
{
    uint8_t bytes[16];
    for (uint8_t i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
    return CGuid::FromBytes(bytes);
}

} // namespace

TEST(MatchWildcard, Table)
{
    // The rules behind the rows: case is ignored and both slashes are equal, * and ? stop at a
    // folder separator, and > runs across it. The whole name must match, so "ab" does not match
    // "abc". The last row has ten > before a letter that never comes, which would keep a matcher
    // that tries every split busy for a very long time.
    struct Case
    {
        const char* name;
        const char* pattern;
        int expected;
    };
    const Case cases[] = {
        {"Levels\\m1.lnd", "levels\\*.LND", 1},
        {"Levels\\sub\\x.lnd", "Levels\\*.lnd", 0},
        {"Levels\\sub\\x.lnd", "Levels\\>.lnd", 1},
        {"Levels/sub\\x.lnd", "Levels\\>\\x.lnd", 1},
        {"abc", "a?c", 1},
        {"a\\c", "a?c", 0},
        {"abc", "a>", 1},
        {"a\\b\\c", "a*>", 1},
        {"abc", "ab", 0},
        {"ab", "abc", 0},
        {"", "*", 1},
        {"x", "", 0},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", ">a>a>a>a>a>a>a>a>a>c", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.name, c.pattern), c.expected) << c.name << " / " << c.pattern;
}

TEST_F(FileSystemFixture, LooseFileAgainstArchiveByTime)
{
    CArchiveWriter archive;
    archive.time = FileTimeOfYear(2020);
    archive.entries.push_back(MakeEntry("Levels\\old.mis", "archive-old", true));
    archive.entries.push_back(MakeEntry("Levels\\new.mis", "archive-new"));
    archive.entries.push_back(MakeEntry("Levels\\same.mis", "archive-same"));
    ASSERT_TRUE(archive.Write(DataPath("Levels.wd").c_str()));
    // The archive is stamped 2020, so this file from 2019 loses to its entry and the one from 2021
    // wins. same.mis has no loose rival.
    WriteLoose("Levels\\old.mis", {'l', 'o', 'o', 's', 'e'}, 2019);
    WriteLoose("Levels\\new.mis", {'l', 'o', 'o', 's', 'e'}, 2021);

    // Each part is a root, a bar and a pattern, and parts are separated by semicolons. The archive
    // is named first, so the loose files meet entries that are already registered.
    m_fs.AddFiles((Root() + "|*.wd;" + Root() + "|Levels/*.mis").c_str());
    EXPECT_EQ(ReadVirtual("levels\\OLD.mis"), "archive-old");
    EXPECT_EQ(ReadVirtual("Levels\\new.mis"), "loose");
    EXPECT_EQ(ReadVirtual("Levels\\same.mis"), "archive-same");
    EXPECT_EQ(m_fs.GetFileTime("Levels\\old.mis"), FileTimeOfYear(2020));

    CStr text;
    EXPECT_STREQ(m_fs.GetArchiveName(text, "Levels\\old.mis"), "Levels.wd");
    // An entry inside an archive has no path of its own on disk, so the result is empty.
    EXPECT_STREQ(m_fs.GetPhysicalPath(text, "Levels\\old.mis"), "");
    EXPECT_STREQ(m_fs.GetPhysicalPath(text, "Levels\\new.mis"), DataPath("Levels/new.mis").c_str());

    // Removing the archive takes its entries, not the loose file that won.
    m_fs.Remove("Levels.wd");
    // The loose old.mis that lost was not kept in reserve: with the archive gone, the name is
    // unknown although the file is still on disk.
    EXPECT_EQ(m_fs.GetFileTime("Levels\\old.mis"), 0u);
    EXPECT_NE(m_fs.GetFileTime("Levels\\new.mis"), 0u);
}

TEST_F(FileSystemFixture, TwoArchivesWithDifferentGuids)
{
    for (int year : {2020, 2021})
    {
        CArchiveWriter archive;
        archive.time = FileTimeOfYear(year);
        auto entry = MakeEntry("Scripts\\a.kco", std::to_string(year));
        entry.hasGuid = true;
        // 2020 gives seed 20 and 2021 gives seed 21, so the two entries share a name but not an
        // identity.
        const CGuid guid = GuidOf(static_cast<uint8_t>(year - 2000));
        const auto bytes = guid.ToBytes();
        std::copy(bytes.begin(), bytes.end(), entry.guid);
        archive.entries.push_back(entry);
        ASSERT_TRUE(archive.Write(DataPath("s" + std::to_string(year) + ".wd").c_str()));
    }
    // The older archive is added last: its file goes under its identity name.
    m_fs.AddFile(Root().c_str(), "s2021.wd");
    m_fs.AddFile(Root().c_str(), "s2020.wd");
    EXPECT_EQ(ReadVirtual("Scripts\\a.kco"), "2021");
    // The identity name is > followed by the formatted GUID. The older file stays readable under
    // it instead of being lost to the newer one.
    const CStr guidName = CStr(">") + FormatGuid(GuidOf(20));
    EXPECT_EQ(ReadVirtual(guidName), "2020");
    CStr name;
    EXPECT_STREQ(m_fs.GetNameByGuid(name, GuidOf(20)), guidName.c_str());
    EXPECT_STREQ(m_fs.GetNameByGuid(name, GuidOf(21)), "Scripts\\a.kco");
    EXPECT_EQ(m_fs.GetFileTimeByGuid(GuidOf(20)), FileTimeOfYear(2020));

    // Adding the same archive again replaces what it registered.
    m_fs.AddFile(Root().c_str(), "s2021.wd");
    EXPECT_EQ(ReadVirtual("Scripts\\a.kco"), "2021");

    // A new identity only for files that have one.
    m_fs.SetGuid("Scripts\\a.kco", GuidOf(99));
    // The identity is replaced, not added to: the old GUID no longer leads to the file.
    EXPECT_EQ(m_fs.GetFileTimeByGuid(GuidOf(21)), 0u);
    EXPECT_NE(m_fs.GetFileTimeByGuid(GuidOf(99)), 0u);
}

TEST_F(FileSystemFixture, DamagedArchivesAreTakenOut)
{
    CArchiveWriter archive;
    archive.compressDirectory = false;
    archive.entries.push_back(MakeEntry("Meshes\\a.msh", "mesh"));
    std::vector<uint8_t> good;
    ASSERT_TRUE(archive.Build(good));
    WriteLoose("ok.txt", {'f', 'i', 'n', 'e'});

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto beyond = good;
    // The last four bytes hold the directory length, low byte first. 0x7F in the highest makes it
    // at least 0x7F000000, far more than the file has.
    beyond.at(beyond.size() - 1) = 0x7F; // directory length beyond the file
    cases.push_back({"directory length beyond the file", beyond});
    auto shortDirectory = good;
    // The length counts back from the end of the file. Only its low byte is read here, which holds
    // as long as the directory stays under 256 bytes.
    const size_t directoryStart = good.size() - good[good.size() - 4];
    shortDirectory[directoryStart + 8] = 2; // two entries announced, one present
    cases.push_back({"short directory", shortDirectory});

    for (const Case& c : cases)
    {
        testsupport::WriteFileBytes(DataPath("bad.wd"), c.bytes);
        // The pattern takes in ok.txt and the damaged archive together, so the checks show that a
        // bad archive removes itself and its entries without harming its neighbours.
        m_fs.AddFiles((Root() + "|*").c_str());
        EXPECT_EQ(m_fs.GetFileTime("bad.wd"), 0u) << c.what;
        EXPECT_EQ(m_fs.GetFileTime("Meshes\\a.msh"), 0u) << c.what;
        EXPECT_EQ(ReadVirtual("ok.txt"), "fine") << c.what;
    }
    testsupport::WriteFileBytes(DataPath("bad.wd"), good);
    // A sound archive under the same name is accepted afterwards, so the failures leave nothing
    // behind that blocks it.
    m_fs.AddFile(Root().c_str(), "bad.wd");
    EXPECT_EQ(ReadVirtual("Meshes\\a.msh"), "mesh");
}

TEST_F(FileSystemFixture, EntriesOutsideTheBodyAreDroppedAlone)
{
    CArchiveWriter archive;
    archive.compressDirectory = false;
    archive.time = FileTimeOfYear(2020);
    archive.entries.push_back(MakeEntry("empty.txt", ""));
    archive.entries.push_back(MakeEntry("Meshes\\a.msh", "mesh"));
    archive.entries.push_back(MakeEntry("Meshes\\far.msh", "gone"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(archive.Build(bytes));
    // Patches a 32-bit field of the named entry in the plain directory: 0 offset, 4 size.
    auto patch = [&](const std::string& name, size_t field, uint32_t value)
    {
        // Two bytes of the length are enough for a directory below 64 KB. The search is confined
        // to the directory because the same text could also occur in the body.
        const size_t directoryLength = bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8;
        const auto at = std::search(bytes.end() - static_cast<std::ptrdiff_t>(directoryLength), bytes.end(),
                                    name.begin(), name.end());
        ASSERT_NE(at, bytes.end()) << name;
        // The fields start one byte after the end of the name. For empty.txt, nine characters
        // long, the offset is at + 10 and the size at + 14.
        const size_t position = static_cast<size_t>(at - bytes.begin()) + name.size() + 1 + field;
        for (size_t i = 0; i < 4; ++i)
            bytes[position + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    patch("empty.txt", 0, 0);                // an empty file stored at offset 0
    patch("Meshes\\far.msh", 4, 0x7F000000); // data far beyond the body
    testsupport::WriteFileBytes(DataPath("set.wd"), bytes);

    testsupport::TempDir trace;
    // The log is open only around AddFile, as the message about the dropped entry is written
    // during registration. It is closed before the file is read.
    OpenTraceLog(trace.Path().c_str());
    m_fs.AddFile(Root().c_str(), "set.wd");
    CloseTraceLog();

    EXPECT_NE(m_fs.GetFileTime("set.wd"), 0u);
    EXPECT_NE(m_fs.GetFileTime("empty.txt"), 0u);
    EXPECT_EQ(ReadVirtual("empty.txt"), "");
    EXPECT_EQ(ReadVirtual("Meshes\\a.msh"), "mesh");
    EXPECT_EQ(m_fs.GetFileTime("Meshes\\far.msh"), 0u);
    const auto text = testsupport::ReadFileBytes((trace.Path() / "testhost-Trace.txt").string());
    const std::string traced(text.begin(), text.end());
    EXPECT_NE(traced.find("set.wd: entry Meshes\\far.msh is dropped"), std::string::npos) << traced;
}

TEST_F(FileSystemFixture, CompressedEntryWithAShortenedSizeFailsToRead)
{
    CArchiveWriter archive;
    archive.compressDirectory = false;
    archive.time = FileTimeOfYear(2020);
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += std::to_string(i * 7919) + ",";
    archive.entries.push_back(MakeEntry("Data\\big.txt", text, true));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(archive.Build(bytes));
    // One changed directory byte: the entry's stored size loses 256 bytes.
    const std::string name = "Data\\big.txt";
    const size_t directoryLength = bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8;
    const auto at =
        std::search(bytes.end() - static_cast<std::ptrdiff_t>(directoryLength), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    // The size field begins four bytes into the fields, and its second byte counts in steps of
    // 256.
    uint8_t& sizeByte = bytes[static_cast<size_t>(at - bytes.begin()) + name.size() + 1 + 4 + 1];
    // Taking one from 0 would wrap to 255 and enlarge the size by 65280 instead of shortening it.
    ASSERT_GT(sizeByte, 0);
    --sizeByte;
    testsupport::WriteFileBytes(DataPath("cut.wd"), bytes);
    m_fs.AddFile(Root().c_str(), "cut.wd");

    testsupport::TempDir trace;
    OpenTraceLog(trace.Path().c_str());
    CSWDFile file("Data\\big.txt", CStream::ModeRead);
    ASSERT_TRUE(file.IsOpen());
    std::vector<char> content(text.size());
    int32_t count = 0;
    // Asks for the full original length, so the missing end of the stream has to show up as a
    // short count and a failure state. Opening succeeds before that, and Close still returns 0
    // after it.
    file.ReadSome(content.data(), static_cast<int32_t>(content.size()), count);
    EXPECT_LT(count, static_cast<int32_t>(text.size()));
    EXPECT_EQ(file.GetState(), CStream::StateFailure);
    EXPECT_EQ(file.Close(), 0);
    CloseTraceLog();
    const auto traced = testsupport::ReadFileBytes((trace.Path() / "testhost-Trace.txt").string());
    const std::string traceText(traced.begin(), traced.end());
    EXPECT_NE(traceText.find("Data\\big.txt end before their stream does"), std::string::npos) << traceText;
}

TEST_F(FileSystemFixture, PatternsReachSubfoldersWithoutFollowingLinks)
{
    WriteLoose("Levels\\a.lnd", {1, 1, 1, 1});
    WriteLoose("Levels\\sub\\b.lnd", {2, 2, 2, 2});
    WriteLoose("Levels\\sub\\deeper\\c.lnd", {3, 3, 3, 3});
    WriteLoose("Levels\\sub\\c.mis", {4, 4, 4, 4});
    // The link leads from Levels/sub back to Levels. A walk that followed it would go round
    // through sub/loop/sub/loop and find the same files again.
    ASSERT_EQ(symlink("..", DataPath("Levels/sub/loop").c_str()), 0);

    // Only the first part adds anything: the second has a relative root and the third has no bar.
    // c.mis is left out by the pattern.
    m_fs.AddFiles((Root() + "|Levels/>.lnd;relative|x;" + Root() + "/nobar").c_str());
    EXPECT_EQ(FindAll(m_fs, ">"),
              (std::vector<std::string>{"Levels\\a.lnd", "Levels\\sub\\b.lnd", "Levels\\sub\\deeper\\c.lnd"}));
    EXPECT_EQ(FindAll(m_fs, "Levels\\*.lnd"), (std::vector<std::string>{"Levels\\a.lnd"}));
    EXPECT_EQ(FindAll(m_fs, "levels\\>.LND").size(), 3u);

    // Loose files under a folder go; the search that was open keeps its snapshot.
    CStr name;
    const int handle = m_fs.FindFirst("Levels\\>", name);
    ASSERT_GE(handle, 0);
    m_fs.RemoveDirectory("levels");
    // The names were gathered by FindFirst, so the search goes on although the files are no longer
    // registered.
    EXPECT_EQ(m_fs.FindNext(handle, name), 0);
    EXPECT_EQ(m_fs.FindClose(handle), -1);
    EXPECT_EQ(m_fs.FindClose(handle), -2);
    EXPECT_EQ(m_fs.GetFileCount(), 0);
}

TEST_F(FileSystemFixture, AliasesAndTheirLoops)
{
    CArchiveWriter archive;
    archive.entries.push_back(MakeEntry("Data\\real.txt", "real"));
    // Alias entries carry no data of their own; reading one gives the content of the file it
    // names.
    auto byName = MakeEntry("Data\\byname.txt", "");
    byName.alias = "Data\\real.txt";
    auto loopA = MakeEntry("Data\\a.txt", "");
    loopA.alias = "Data\\b.txt";
    auto loopB = MakeEntry("Data\\b.txt", "");
    loopB.alias = "Data\\a.txt";
    auto byGuid = MakeEntry("Data\\byguid.txt", "");
    // An alias may also name its target by identity. This one stands before guid.txt in the
    // archive and still resolves.
    byGuid.alias = CStr(">") + FormatGuid(GuidOf(5));
    auto withGuid = MakeEntry("Data\\guid.txt", "identified");
    withGuid.hasGuid = true;
    const auto bytes = GuidOf(5).ToBytes();
    std::copy(bytes.begin(), bytes.end(), withGuid.guid);
    archive.entries = {archive.entries[0], byName, loopA, loopB, byGuid, withGuid};
    ASSERT_TRUE(archive.Write(DataPath("alias.wd").c_str()));
    m_fs.AddFile(Root().c_str(), "alias.wd");

    EXPECT_EQ(ReadVirtual("Data\\byname.txt"), "real");
    EXPECT_EQ(ReadVirtual("Data\\byguid.txt"), "identified");
    CSWDFileInfo info;
    // a.txt and b.txt point at each other, so following them has to end with nothing found rather
    // than run forever.
    EXPECT_EQ(m_fs.Lookup("Data\\a.txt", info), nullptr);
    EXPECT_EQ(m_fs.GetFileTime("Data\\b.txt"), 0u);

    // Removing the archive keeps the aliases that came from it; they lead nowhere now.
    m_fs.Remove("alias.wd");
    EXPECT_EQ(m_fs.Lookup("Data\\byname.txt", info), nullptr);
    // The four left are byname, a, b and byguid. The two entries with data and the archive's own
    // name are gone.
    EXPECT_EQ(m_fs.GetFileCount(), 4);
}
