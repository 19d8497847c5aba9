#include "core/CEntryHeader.h"
#include "core/CSWDFile.h"
#include "core/ResourcePath.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "tests/core/FileSystemFixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

TEST_F(FileSystemFixture, CompressedWriteRegistersAndReadsBack)
{
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>('a' + i % 23);
    {
        CSWDFile file("Saves\\game1.sav", CStream::WriteCompressed);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(m_fs.GetFileTime("Saves\\game1.sav"), 0u); // not before it is closed
        file.write(content.data(), static_cast<int32_t>(content.size()));
        EXPECT_EQ(file.Close(), 1);
    }
    EXPECT_NE(m_fs.GetFileTime("Saves\\game1.sav"), 0u);
    EXPECT_EQ(ReadVirtual("saves\\GAME1.sav", CStream::ReadCompressed), content);
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / "output" / "Saves" / "game1.sav"));

    // With an entry header the name finds the file by its identity too.
    uint8_t guid[16] = {1, 2, 3};
    {
        CSWDFile file("Saves\\game2.sav", CStream::WriteCompressed);
        WriteEntryHeader(file, guid, "Game two", 0x003C5347, 1);
        file.write("state", 5);
        EXPECT_EQ(file.Close(), 1);
    }
    CSWDFile byGuid(CGuid::FromBytes(guid), CStream::ModeRead);
    char text[6] = {};
    byGuid.read(text, 5);
    EXPECT_STREQ(text, "state");
    EXPECT_EQ(GetFileGuidBytes("Saves\\game2.sav")[1], 2);
}

TEST_F(FileSystemFixture, WritesStayInsideTheOutputFolder)
{
    for (const char* name : {"..\\x", "a\\..\\..\\x", "/etc/x", "\\x", "C:\\x", "a/../../x", ""})
    {
        CSWDFile file(name, CStream::ModeWrite);
        EXPECT_FALSE(file.IsOpen()) << name;
        EXPECT_EQ(m_fs.CopyFile(name, "Tarnhelve.exe"), 0) << name;
        EXPECT_EQ(m_fs.DeleteFile(name), 0) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "x"));
    CSWDFile fine("a..b\\x..", CStream::ModeWrite);
    EXPECT_TRUE(fine.IsOpen());
}

TEST_F(FileSystemFixture, FreeFileNames)
{
    CStr name;
    EXPECT_STREQ(m_fs.MakeFreeFileName(name, "Temp\\????????.tmp"), "Temp\\00000000.tmp");
    for (const char* file : {"Temp\\00000007.tmp", "Temp\\00000009.tmp", "Temp\\!9999999.tmp"})
    {
        CSWDFile out(file, CStream::ModeWrite);
        out.write("data", 4);
    }
    EXPECT_STREQ(m_fs.MakeFreeFileName(name, "Temp\\????????.tmp"), "Temp\\00000010.tmp");
}

TEST_F(FileSystemFixture, ResourcePaths)
{
    CStr path;
    EXPECT_STREQ(FormatResourcePath(path, 4866, nullptr, "m1"), "Levels\\m1.mis");
    EXPECT_STREQ(FormatResourcePath(path, 4866, "%s.lnd", "m1"), "Levels\\m1.lnd");
    EXPECT_STREQ(FormatResourcePath(path, 6145, "", "grunt"), "Scripts\\Units\\grunt.kco");
    EXPECT_STREQ(FormatPath(path, "100%s\\%d", "%s.txt", "a"), "100%s\\%d\\a.txt");
    EXPECT_STREQ(FormatPath(path, "only%s", nullptr), "only%s");
    EXPECT_STREQ(FormatPath(path, nullptr, nullptr), "");
    EXPECT_STREQ(GetResourceString(8205), "Wave22kH.wd");
    EXPECT_EQ(GetResourceString(8206), nullptr);

    const uint8_t* zero = GetResourceFileGuid(4866, nullptr, "missing");
    EXPECT_EQ(std::count(zero, zero + 16, 0), 16);
    EXPECT_EQ(GetResourceFileTime(4866, nullptr, "missing"), 0u);
    {
        CSWDFile out("Levels\\m1.mis", CStream::ModeWrite);
        out.write("mission", 7);
    }
    EXPECT_NE(GetResourceFileTime(4866, nullptr, "m1"), 0u);
}

TEST_F(FileSystemFixture, CopiesAndTextEntries)
{
    CArchiveWriter archive;
    auto packed = MakeEntry("Data\\packed.txt", "packed content", true);
    auto stored = MakeEntry("Data\\stored.bin", "stored content", true);
    stored.copyCompressed = true;
    auto text = MakeEntry("Data\\text.txt", std::string("\xFF\xFEw\0i\0", 6), false);
    text.text = true;
    archive.entries = {packed, stored, text};
    ASSERT_TRUE(archive.Write(DataPath("copy.wd").c_str()));
    m_fs.AddFile(Root().c_str(), "copy.wd");

    EXPECT_EQ(m_fs.CopyFile("Copies\\packed.txt", "Data\\packed.txt"), 1);
    EXPECT_EQ(testsupport::ReadFileBytes((m_dir.Path() / "output/Copies/packed.txt").string()).size(), 14u);
    EXPECT_EQ(ReadVirtual("Copies\\packed.txt"), "packed content");
    EXPECT_EQ(m_fs.CopyFile("Copies\\stored.bin", "Data\\stored.bin"), 1);
    EXPECT_EQ(ReadVirtual("Copies\\stored.bin", CStream::ReadCompressed), "stored content");
    EXPECT_EQ(m_fs.CopyFile("Copies\\x", "Data\\missing"), 0);

    CSWDFile file("Data\\text.txt", CStream::ModeRead | CStream::ModeText);
    EXPECT_EQ(file.GetTextEncoding(), 2);
    EXPECT_EQ(file.GetLength(), 4);
    CSWDFile plain("Data\\packed.txt", CStream::ModeRead | CStream::ModeText);
    EXPECT_EQ(plain.GetTextEncoding(), 1);
    char first = 0;
    plain.read(&first, 1);
    EXPECT_EQ(first, 'p');

    // A loose file with an entry header is copied as it stands and keeps its identity under the new name.
    WriteLoose("Saves\\old.sav", {0xFF, 0xA1, 0xD0, 0x20, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 's'});
    m_fs.AddFile(Root().c_str(), "Saves\\old.sav");
    EXPECT_EQ(m_fs.CopyFile("Saves\\copy.sav", "saves\\OLD.sav"), 1);
    EXPECT_EQ(testsupport::ReadFileBytes((m_dir.Path() / "output/Saves/copy.sav").string()).size(), 21u);
    EXPECT_EQ(ReadVirtual("Saves\\copy.sav"), "s");
    CStr byGuid;
    uint8_t nines[16];
    std::fill(std::begin(nines), std::end(nines), 9);
    EXPECT_STREQ(m_fs.GetNameByGuid(byGuid, CGuid::FromBytes(nines)), "Saves\\copy.sav");

    EXPECT_EQ(m_fs.DeleteFile("Copies\\packed.txt"), 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "output/Copies/packed.txt"));
    EXPECT_EQ(m_fs.GetFileTime("Copies\\packed.txt"), 0u);
}

TEST_F(FileSystemFixture, FailedWriteKeepsTheFileItWasToReplace)
{
    std::filesystem::create_directories(m_dir.Path() / "output" / "Saves");
    {
        CSWDFile old("Saves\\full.sav", CStream::ModeWrite);
        old.write("old save", 8);
        ASSERT_EQ(old.Close(), 1);
    }
    const auto part = m_dir.Path() / "output" / "Saves" / "full.sav.part";
    // The last flush fails (the disk is full), or a writer fails the stream on its own.
    std::filesystem::create_symlink("/dev/full", part);
    for (bool fullDisk : {true, false})
    {
        CSWDFile file("Saves\\full.sav", CStream::ModeWrite);
        ASSERT_TRUE(file.IsOpen());
        file.write("data", 4);
        if (!fullDisk)
            file.SetState(CStream::StateFailure);
        EXPECT_EQ(file.Close(), 0);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part)));
        EXPECT_EQ(ReadVirtual("Saves\\full.sav", CStream::ModeRead), "old save") << fullDisk;
    }
    // A good write replaces it.
    CSWDFile file("Saves\\full.sav", CStream::ModeWrite);
    file.write("new save", 8);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(ReadVirtual("Saves\\full.sav", CStream::ModeRead), "new save");
}

// A loose file without entry header is read as its reader's flags ask, except that a compressed read of a file that
// does not begin as a zlib stream reads it as stored: inflating it could only fail at its first byte.
TEST_F(FileSystemFixture, FilesWithoutHeaderAreInflatedOnlyWhenTheyAreZlibStreams)
{
    const std::string text = "MD\x06 an old body stored as it is";
    const std::vector<unsigned char> plain(text.begin(), text.end());
    uLongf packedSize = compressBound(static_cast<uLong>(plain.size()));
    std::vector<unsigned char> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size()), 6), Z_OK);
    packed.resize(packedSize);
    // A file that begins like a zlib header (0x78 0x01) but is none is still inflated, and refused.
    const std::vector<unsigned char> lookalike = {0x78, 0x01, 'n', 'o', 't'};
    WriteLoose("Levels\\plain.mis", plain);
    WriteLoose("Levels\\packed.mis", packed);
    WriteLoose("Levels\\lookalike.mis", lookalike);
    for (const char* name : {"plain", "packed", "lookalike"})
        m_fs.AddFile(Root().c_str(), (std::string("Levels\\") + name + ".mis").c_str());
    EXPECT_EQ(ReadVirtual("Levels\\plain.mis", CStream::ReadCompressed), text);
    EXPECT_EQ(ReadVirtual("Levels\\plain.mis", CStream::ModeRead), text);
    EXPECT_EQ(ReadVirtual("Levels\\packed.mis", CStream::ReadCompressed), text);
    EXPECT_EQ(ReadVirtual("Levels\\packed.mis", CStream::ModeRead), std::string(packed.begin(), packed.end()));
    EXPECT_EQ(ReadVirtual("Levels\\lookalike.mis", CStream::ReadCompressed), "");
}

// A program killed while writing leaves NAME.part beside the file it was to replace. Such leftovers never enter the
// file system (a partial save would be found by its name or its identity), and the next write of the name replaces
// or removes them.
TEST_F(FileSystemFixture, LeftoversOfUnfinishedWritesAreIgnoredAndRemoved)
{
    const uint8_t guid[16] = {7, 7, 7};
    const auto WriteSave = [&guid](const char* name, const char* text)
    {
        CSWDFile file(name, CStream::WriteCompressed);
        WriteEntryHeader(file, guid, "Save", 0x003C5347, 1);
        file.write(text, static_cast<int32_t>(std::strlen(text)));
        return file.Close();
    };
    ASSERT_EQ(WriteSave("Saves\\a.sav", "whole"), 1);
    const std::filesystem::path saves = m_dir.Path() / "output" / "Saves";
    const std::vector<unsigned char> whole = testsupport::ReadFileBytes((saves / "a.sav").string());
    // The kill came in the middle of the next write of a.sav, and of the first write of b.sav and c.cfg.
    const std::vector<unsigned char> half(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    for (const char* name : {"a.sav.part", "b.sav.part", "c.cfg.PART"})
        testsupport::WriteFileBytes((saves / name).string(), half);

    // The program starts again and lists its saves.
    CSWDFileSystem restarted;
    restarted.SetOutputFolder((m_dir.Path() / "output").string().c_str());
    restarted.AddPattern((m_dir.Path() / "output").string().c_str(), "Saves\\*");
    std::vector<std::string> listed;
    CStr name;
    for (int handle = restarted.FindFirst("Saves\\*", name); handle >= 0; handle = -1)
    {
        do
            listed.push_back(name.c_str());
        while (restarted.FindNext(handle, name) == 0);
        restarted.FindClose(handle);
    }
    EXPECT_EQ(listed, std::vector<std::string>{"Saves\\a.sav"});
    CStr byGuid;
    EXPECT_STREQ(restarted.GetNameByGuid(byGuid, CGuid::FromBytes(guid)), "Saves\\a.sav");

    // The next writes of those names: a new file and one written in place.
    ASSERT_EQ(WriteSave("Saves\\b.sav", "second"), 1);
    EXPECT_FALSE(std::filesystem::exists(saves / "b.sav.part"));
    {
        CSWDFile file("Saves\\c.cfg.PART", CStream::ModeWrite);
        EXPECT_FALSE(file.IsOpen()) << "no file is written under a leftover's name";
    }
    const std::filesystem::path keptPart = saves / "c.cfg.part";
    std::filesystem::rename(saves / "c.cfg.PART", keptPart);
    {
        CSWDFile file("Saves\\c.cfg", CStream::ModeWrite | CStream::ModeKeep);
        file.write("kept", 4);
        EXPECT_EQ(file.Close(), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(keptPart));
    EXPECT_EQ(ReadVirtual("Saves\\c.cfg"), "kept");
    // A leftover that cannot be opened for writing is replaced too.
    std::filesystem::permissions(saves / "a.sav.part", std::filesystem::perms::owner_read);
    ASSERT_EQ(WriteSave("Saves\\a.sav", "third"), 1);
    EXPECT_FALSE(std::filesystem::exists(saves / "a.sav.part"));
    EXPECT_EQ(ReadVirtual("Saves\\a.sav", CStream::ReadCompressed), "third");
}

// A compressed archive entry whose stored size is cut anywhere, even inside its last four bytes (the checksum), is
// refused by a reader of the whole file, who reads exactly its content and then checks the end; a whole entry, and
// one read only in part, pass that check and keep their bytes readable.
TEST_F(FileSystemFixture, CompressedEntriesCutAnywhereFailTheEndCheck)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += std::to_string(i * 7919) + ",";
    CArchiveWriter archive;
    archive.compressDirectory = false;
    archive.time = FileTimeOfYear(2020);
    archive.entries.push_back(MakeEntry("Data\\big.txt", text, true));
    std::vector<uint8_t> whole;
    ASSERT_TRUE(archive.Build(whole));
    const std::string name = "Data\\big.txt";
    const size_t directoryLength = whole[whole.size() - 4] | whole[whole.size() - 3] << 8;
    const auto at =
        std::search(whole.end() - static_cast<std::ptrdiff_t>(directoryLength), whole.end(), name.begin(), name.end());
    ASSERT_NE(at, whole.end());
    const size_t sizeField = static_cast<size_t>(at - whole.begin()) + name.size() + 1 + 4;
    uint32_t stored = 0;
    std::memcpy(&stored, &whole[sizeField], 4);

    const auto Mount = [&](uint32_t cut)
    {
        std::vector<uint8_t> bytes = whole;
        const uint32_t size = stored - cut;
        std::memcpy(&bytes[sizeField], &size, 4);
        testsupport::WriteFileBytes(DataPath("set.wd"), bytes);
        m_fs.AddFile(Root().c_str(), "set.wd");
    };
    std::vector<char> content(text.size());
    Mount(0);
    {
        CSWDFile file(name.c_str(), CStream::ModeRead);
        file.read(content.data(), static_cast<int32_t>(content.size() / 2));
        EXPECT_TRUE(file.CheckEnd());
        file.read(content.data() + content.size() / 2, static_cast<int32_t>(content.size() - content.size() / 2));
        EXPECT_TRUE(file.CheckEnd());
        EXPECT_EQ(std::string(content.begin(), content.end()), text);
        EXPECT_EQ(file.Close(), 1);
    }
    for (uint32_t cut : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, stored / 2})
    {
        Mount(cut);
        testsupport::TempDir trace;
        OpenTraceLog(trace.Path().c_str());
        CSWDFile file(name.c_str(), CStream::ModeRead);
        ASSERT_TRUE(file.IsOpen()) << cut;
        file.read(content.data(), static_cast<int32_t>(content.size()));
        EXPECT_FALSE(file.IsGood() && file.CheckEnd()) << cut;
        EXPECT_EQ(file.GetState(), CStream::StateFailure) << cut;
        EXPECT_EQ(file.Close(), 0) << cut;
        CloseTraceLog();
        const auto traced = testsupport::ReadFileBytes((trace.Path() / "testhost-Trace.txt").string());
        EXPECT_NE(std::string(traced.begin(), traced.end()).find("Data\\big.txt"), std::string::npos) << cut;
    }
}
