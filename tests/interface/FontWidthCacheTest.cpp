/*
 * Checks the files that keep measured font widths between runs, and then, under a second name for
 * the same fixture, the loading of style files and the exchange of their textures. Widths are
 * saved under a key of face, height, weight, slant and charset, and are found again only when the
 * whole key agrees. CacheBytes builds a cache file in memory, so that a test can damage it before
 * WriteOutput puts it where the loader searches. The style tests pack their input into archives,
 * which must be written before AddFiles makes them visible.
 */
#include "core/INTERFACE3/FontWidthCache.h"

#include "core/CArchiveWriter.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFile.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/StyleFileWriter.h"
#include "graphics/meshes/MeshTextureHooks.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/core/FileSystemFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Gives a repeatable table with values from 0 to 22. Entry 0 equals the seed for the small seeds
// used here, so tables of different seeds differ and a test can tell whose widths it got back.
std::vector<int32_t> SomeWidths(int32_t seed)
{
    std::vector<int32_t> widths(FontWidthCache::CodeUnits);
    for (int32_t i = 0; i < FontWidthCache::CodeUnits; ++i)
        widths[i] = (i * 7 + seed) % 23;
    widths.back() = 0;
    return widths;
}

SFontWidthKey Key(const char* face = "DejaVu Sans", uint32_t charset = 1)
{
    SFontWidthKey key;
    key.height = 13;
    key.weight = 700;
    key.italic = 1;
    key.charset = charset;
    key.faceName = face;
    return key;
}

// The bytes of a cache file written for a key, with `extra` bytes after it.
std::vector<uint8_t> CacheBytes(const SFontWidthKey& key, const std::vector<int32_t>& widths, int32_t extra = 0)
{
    // The stream stores its buffer and size through these addresses; the bytes are copied into the
    // vector before the buffer is freed.
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        FontWidthCache::WriteStream(stream, key, widths);
        for (int32_t i = 0; i < extra; ++i)
            stream.WriteByte(0);
        stream.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

class FontWidthCacheTest : public FileSystemFixture
{
protected:
    // A failed ASSERT in here leaves this helper only, and the calling test goes on with the
    // failure recorded.
    void WriteOutput(const char* name, const std::vector<uint8_t>& bytes)
    {
        CSWDFile file(name, CStream::ModeWrite);
        file.write(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(file.Close(), 1);
    }
};

TEST_F(FontWidthCacheTest, AFontIsMeasuredOnceAndAnotherCharsetWritesANewFile)
{
    std::vector<int32_t> widths;
    EXPECT_FALSE(LoadFontWidthsCache(widths, Key()));
    ASSERT_TRUE(SaveFontWidthsCache(SomeWidths(1), Key()));
    const auto first = m_dir.Path() / "output" / "FontsCache" / "00000000.tmp";
    ASSERT_TRUE(std::filesystem::exists(first));
    // A header of 20 bytes, the 11 characters of "DejaVu Sans" without a terminator, and 65536
    // widths of 4 bytes.
    EXPECT_EQ(std::filesystem::file_size(first), 20u + 11u + 262144u);

    ASSERT_TRUE(LoadFontWidthsCache(widths, Key()));
    EXPECT_EQ(widths, SomeWidths(1));
    // Each part of the key counts; the face name case-sensitively.
    std::vector<SFontWidthKey> changed(5, Key());
    changed[0].height = 14;
    changed[1].weight = 400;
    changed[2].italic = 0;
    changed[3].charset = 0;
    changed[4].faceName = "dejavu sans";
    // Each key differs from the saved one in a single field, so a field left out of the comparison
    // would show up as a hit.
    for (const SFontWidthKey& key : changed)
        EXPECT_FALSE(LoadFontWidthsCache(widths, key)) << key.faceName << " " << key.height;
    SFontWidthKey other = Key();
    other.charset = 0;
    ASSERT_TRUE(SaveFontWidthsCache(SomeWidths(2), other));
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / "output" / "FontsCache" / "00000001.tmp"));
    ASSERT_TRUE(LoadFontWidthsCache(widths, other));
    EXPECT_EQ(widths, SomeWidths(2));
    // The second save must have taken a new file name instead of replacing the first, so both
    // tables are still found.
    ASSERT_TRUE(LoadFontWidthsCache(widths, Key()));
    EXPECT_EQ(widths, SomeWidths(1));
}

TEST_F(FontWidthCacheTest, DamagedOrForeignFilesAreSkipped)
{
    // One flipped bit in the first byte is enough to make the header belong to something else.
    std::vector<uint8_t> foreign = CacheBytes(Key(), SomeWidths(3));
    foreign[0] ^= 1;
    std::vector<uint8_t> longName = CacheBytes(Key(std::string(255, 'x').c_str()), SomeWidths(3));
    // A name count of 256 with as many bytes: the size agrees, the name is too long.
    longName[16] = 0x00;
    // The name's count starts at byte 16, low byte first, so 0x00 and 0x01 make 256. The inserted
    // character goes to byte 20, where the name begins, and keeps the file as long as its count
    // says.
    longName[17] = 0x01;
    longName.insert(longName.begin() + 20, 'x');
    // Takes off one width, so the file is shorter than its header implies; the entry built with
    // one extra byte is the opposite case.
    std::vector<uint8_t> shortened = CacheBytes(Key(), SomeWidths(5));
    shortened.erase(shortened.end() - 4, shortened.end());
    const std::vector<uint8_t> files[] = {
        foreign,
        CacheBytes(Key(), SomeWidths(4), 1),
        shortened,
        longName,
    };
    int32_t index = 0;
    for (const std::vector<uint8_t>& bytes : files)
        WriteOutput(("FontsCache\\0000000" + std::to_string(index++) + ".tmp").c_str(), bytes);
    std::vector<int32_t> widths;
    EXPECT_FALSE(LoadFontWidthsCache(widths, Key()));
    // Asked for under its own long name as well, so that the patched file is not passed over
    // merely for having another face.
    EXPECT_FALSE(LoadFontWidthsCache(widths, Key(std::string(255, 'x').c_str())));
    // Refused files must leave the caller's vector as it was.
    EXPECT_TRUE(widths.empty());
    // A good file after them is found.
    WriteOutput("FontsCache\\00000009.tmp", CacheBytes(Key(), SomeWidths(6)));
    // The good file has number 9 while 4 to 8 do not exist, so a gap in the numbers must not end
    // the search.
    ASSERT_TRUE(LoadFontWidthsCache(widths, Key()));
    EXPECT_EQ(widths, SomeWidths(6));
}

} // namespace

namespace
{

using StyleFileSystemTest = FontWidthCacheTest;

// Style files come from archives: the entry's type word is the version, anything else is refused.
TEST_F(StyleFileSystemTest, TheStyleFilesVersionIsItsEntrysTypeWord)
{
    StyleFileSource source;
    StyleSetSource set;
    // Serves as a marker: whether set 300 can be found tells whether a style file was loaded.
    set.number = 300;
    set.states = {StyleStateSource{}};
    source.sets = {set};
    std::string error;
    CArchiveWriter archive;
    // The three entries hold the same version 2 data and differ only in the type word, so a
    // refusal can come from nothing else.
    const struct
    {
        const char* name;
        uint32_t typeWord;
        uint32_t written;
    } entries[] = {{"Interface\\Two.dat", StyleFileVersion2, StyleFileVersion2},
                   {"Interface\\Wrong.dat", 0x03004449, StyleFileVersion2},
                   {"Interface\\Untyped.dat", 0, StyleFileVersion2}};
    for (const auto& e : entries)
    {
        CArchiveWriter::Entry entry;
        entry.name = e.name;
        entry.typeWord = e.typeWord;
        entry.data = WriteStyleFile(source, e.written, error);
        archive.entries.push_back(entry);
    }
    ASSERT_TRUE(archive.Write(DataPath("Styles.wd").c_str()));
    m_fs.AddFiles((Root() + "|*.wd").c_str());

    EXPECT_EQ(CIfDesktop::InitInterfaceStyle("Interface\\Two.dat"), 1);
    EXPECT_EQ(InterfaceStyleData().version, StyleFileVersion2);
    EXPECT_NE(GetStyleSet(300), nullptr);
    for (const char* refused : {"Interface\\Wrong.dat", "Interface\\Untyped.dat", "Interface\\Missing.dat"})
    {
        EXPECT_EQ(CIfDesktop::InitInterfaceStyle(refused), 0) << refused;
        // A refused file also takes away the styles loaded before it; set 300 from Two.dat must be
        // gone.
        EXPECT_EQ(GetStyleSet(300), nullptr) << refused;
    }
    CIfDesktop::ResetToolkit();
}

// The style textures' variants in a subfolder: a texture changes when its variant exists and it does not show it
// yet; the others keep their pictures.
TEST_F(StyleFileSystemTest, StyleTexturesTurnToTheVariantsOfAFolder)
{
    // Static so that the hook can use it without a capture, and cleared because it would keep its
    // contents if the test were repeated.
    static std::vector<std::string> repointed;
    repointed.clear();
    MeshTextureHooks hooks;
    hooks.setFile = [](CTexture* texture, const char* path)
    {
        repointed.emplace_back(path);
        // The new name is recorded on the texture because the second call for "Winter" must
        // recognise that the variant is already shown.
        texture->m_name = path;
        return int32_t{1};
    };
    const MeshTextureHooks previous = SetMeshTextureHooks(hooks);

    StyleFileSource source;
    source.textures = {"Frame", "Plain"};
    std::string error;
    const std::vector<uint8_t> bytes = WriteStyleFile(source, StyleFileVersion2, error);
    auto length = static_cast<int32_t>(bytes.size());
    // The stream works on this buffer through its address, so it is freed only after the block
    // that holds the stream has ended.
    auto* block = new uint8_t[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    int32_t read = 0;
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        read = ReadInterfaceStyleStream(stream, StyleFileVersion2, 640, 480,
                                        [](const char* name) { return TextureCreate(8, 8, 1, 0, name, -1); });
    }
    delete[] block;
    ASSERT_EQ(read, 1);
    EXPECT_EQ(InterfaceStyleData().textureFiles,
              (std::vector<std::string>{"Interface\\Frame.tex", "Interface\\Plain.tex"}));

    CArchiveWriter archive;
    archive.time = 1;
    CArchiveWriter::Entry entry;
    // Frame gets a variant and Plain gets none, so one call must change exactly one of the two
    // textures.
    entry.name = "Interface\\Winter\\Frame.tex";
    entry.data = {1, 2, 3, 4};
    archive.entries.push_back(entry);
    ASSERT_TRUE(archive.Write(DataPath("Winter.wd").c_str()));
    m_fs.AddFiles((Root() + "|*.wd").c_str());

    EXPECT_EQ(RetargetStyleTextures("Winter"), 1);
    EXPECT_EQ(repointed, (std::vector<std::string>{"Interface\\Winter\\Frame.tex"}));
    // Already showing it; a folder without variants changes nothing.
    EXPECT_EQ(RetargetStyleTextures("Winter"), 0);
    EXPECT_EQ(RetargetStyleTextures("Summer"), 0);
    EXPECT_EQ(repointed.size(), 1u);
    // The style's textures are released while the test's hooks are still installed; the earlier
    // hooks come back last.
    ReleaseInterfaceStyle();
    SetMeshTextureHooks(previous);
}

} // namespace
