// Tile sets: canonical corner patterns, loading terrain data files, the tile look-up.
#include "core/CEntryHeader.h"
#include "core/CMemoryStream.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "platform/ComputerName.h"
#include "tests/world/TerrainFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

// A body of the current form: kind, keys as given (no end key added), then the environment name.
std::vector<uint8_t> RawBody(uint8_t kind, const std::vector<uint16_t>& keys, const std::string& environment)
{
    // The layout is packed by hand so tests can build bodies the real writer would not, such as
    // one without an end key or one cut short.
    std::vector<uint8_t> bytes{kind};
    for (uint16_t key : keys)
    {
        // Each key takes two bytes, low byte first, so 0x0A53 is stored as 53 0A; the four length
        // bytes below follow the same order.
        bytes.push_back(static_cast<uint8_t>(key));
        bytes.push_back(static_cast<uint8_t>(key >> 8));
    }
    const auto length = static_cast<uint32_t>(environment.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
    bytes.insert(bytes.end(), environment.begin(), environment.end());
    return bytes;
}

// A file of the current form: the entry header of the writer, then the body.
std::vector<uint8_t> FileWithBody(const std::vector<uint8_t>& body, const CGuid& id)
{
    // An empty STerrainFile gives a body of known size, 1 + 2 + 4 = 7 bytes, so cutting that many
    // off the end leaves just the header, whatever its length.
    STerrainFile empty;
    std::vector<uint8_t> bytes = BuildTerrainFile(empty, "T", id);
    // The empty body the writer made: kind byte, end key, empty environment name.
    bytes.resize(bytes.size() - 7);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// GetTerrainTiles writes into a raw buffer, so out is first sized for the largest possible result
// and then trimmed to the returned count. After the call, out.back() is therefore the last match.
int32_t Tiles(std::array<int32_t, 4> corners, int32_t flag, int32_t turn, std::vector<uint16_t>& out)
{
    out.assign(CTerrainData::MaxTiles, 0);
    const int32_t n = GetTerrainTiles(corners.data(), flag, out.data(), turn);
    out.resize(static_cast<size_t>(n));
    return n;
}

// Member order matters here. Members are destroyed in reverse, so files goes first, and its
// destructor frees the terrain data while the render and shell hooks still exist. The shell is
// likewise built before install takes its address.
class TerrainData : public ::testing::Test
{
protected:
    TerrainData() : install(&shell) {}

    RecordingShellHooks shell;
    TServiceInstall<CShellHooks> install;
    testsupport::FakeRenderHooks render;
    TerrainFiles files;
};

} // namespace

TEST(TerrainKeys, CanonicalFormIsTheSmallestRotationOrMirror)
{
    // A key packs four corners of three bits each, the first corner highest, with 0x1000 as the
    // trash flag. 0x0A53 is 5, 1, 2, 3 and its smallest form 0x029D is 1, 2, 3, 5. The low two
    // bits of the transform count turns and 4 marks a mirror: 0x068D is 3, 2, 1, 5, the mirror
    // image of the first case, so it gives 4 + 3 = 7.
    const struct
    {
        uint16_t key;
        uint16_t canonical;
        int32_t transform;
    } cases[] = {
        {0x0A53, 0x029D, 3}, {0x068D, 0x029D, 7}, {0x0240, 0x0009, 2}, {0x1924, 0x1924, 0}, {0x0000, 0x0000, 0},
        // A mirrored rotation wins only when strictly smaller: 1, 1, 2, 2 is also its mirror turned twice.
        {0x0252, 0x0252, 0},
    };
    for (const auto& c : cases)
    {
        // CanonicalizeTileKey rewrites its argument, so it gets a copy and the failure message can
        // still show the original key.
        uint16_t key = c.key;
        EXPECT_EQ(CanonicalizeTileKey(key), c.transform) << std::hex << c.key;
        EXPECT_EQ(key, c.canonical) << std::hex << c.key;
    }
}

TEST_F(TerrainData, TilesTurnAndMirrorIntoTheCellsOrientation)
{
    // 0xFFFF ends the list and is not counted, which leaves two keys: index 0 is the mixed pattern
    // 5, 1, 2, 3 and index 1 is surface 4 on all corners with the trash flag.
    files.Add("A", FileWithBody(RawBody(3, {0x0A53, 0x1924, 0xFFFF}, "Alps"), TestGuid(1)));
    ASSERT_EQ(LoadTerrainData(TestGuid(1)), 1);
    EXPECT_EQ(GetCurrentTerrainKind(), 3);
    EXPECT_EQ(GetTerrainKeyCount(), 2);
    EXPECT_EQ(GetTerrainBucketCount(), CTerrainData::LoadBuckets);
    EXPECT_STREQ(GetTerrainEnvironmentPath().c_str(), "Terrains\\Alps.tex");
    EXPECT_EQ(render.Calls(), std::vector<std::string>{"LoadEnvironment Terrains\\Alps.tex"});
    EXPECT_EQ(shell.stages, std::vector<int32_t>{CTerrainData::LoadStage});
    std::vector<uint16_t> out;
    // The pattern as stored: the tile unturned; its mirror image: the tile mirrored.
    EXPECT_EQ(Tiles({5, 1, 2, 3}, 0, 0, out), 1);
    // A result word holds the tile index in its low bits, the turn from bit 9 and the mirror in
    // 0x0800. This is index 0 with neither turn nor mirror.
    EXPECT_EQ(out[0], 0x0000);
    EXPECT_EQ(Tiles({3, 2, 1, 5}, 0, 0, out), 1);
    EXPECT_EQ(out[0], 0x0800);
    // The canonical orientation itself is the stored one turned back.
    EXPECT_EQ(Tiles({1, 2, 3, 5}, 0, 0, out), 1);
    EXPECT_EQ(out[0], 3 << 9);
    // Uniform cells take the fixed turn; the trash flag selects the trash key.
    EXPECT_EQ(Tiles({4, 4, 4, 4}, 1, 2, out), 1);
    EXPECT_EQ(out[0], 1 | 2 << 9);
    // Only the trash key of surface 4 was stored, so the same corners without the flag find
    // nothing.
    EXPECT_EQ(Tiles({4, 4, 4, 4}, 0, 2, out), 0);
    EXPECT_EQ(Tiles({6, 6, 6, 0}, 0, 0, out), 0);
}

TEST_F(TerrainData, AtMost513KeysAreTakenAndTheNameFollowsThem)
{
    // The list is filled to the limit and has no end key, so the reader has to stop by count.
    // Reading one more key would swallow part of the name's length.
    std::vector<uint16_t> keys;
    for (int32_t i = 0; i < CTerrainData::MaxTiles; ++i)
        keys.push_back(static_cast<uint16_t>(i % 8));
    files.Add("Full", FileWithBody(RawBody(0, keys, "After"), TestGuid(2)));
    ASSERT_EQ(LoadTerrainData(TestGuid(2)), 1);
    EXPECT_STREQ(GetTerrainEnvironmentPath().c_str(), "Terrains\\After.tex");
    std::vector<uint16_t> out;
    // Value 1 sits at indices 1, 9, ..., 505, which makes 64 tiles; value 0 also has index 512 and
    // so makes 65.
    EXPECT_EQ(Tiles({0, 0, 0, 1}, 0, 0, out), 64);
    EXPECT_EQ(out.back(), 505);
    EXPECT_EQ(Tiles({0, 0, 0, 0}, 0, 0, out), 65);
}

TEST_F(TerrainData, TheOldFormCarriesItsTypeWordAndNameInTheBody)
{
    uint8_t* data = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&data, &size, CStream::ModeWrite);
        const auto guid = TestGuid(3).ToBytes();
        // Here the header gets no name; the type word and the name are written after it, ahead of
        // the body.
        WriteEntryHeader(stream, guid.data(), nullptr, 0, 0);
        stream.WriteUInt(CTerrainData::OldTypeWord);
        WriteStr(stream, CStr("Old"));
        STerrainFile file;
        file.kind = 7;
        file.keys = {0x0240};
        file.environment = "OldEnv";
        CTerrainData::Write(stream, file);
        stream.Close();
    }
    files.Add("Old", std::vector<uint8_t>(data, data + size));
    // The stream allocated this buffer through the pointer it was given, and the caller releases
    // it once the bytes are copied.
    delete[] data;
    ASSERT_EQ(LoadTerrainData(TestGuid(3)), 1);
    EXPECT_STREQ(GetCurrentTerrainName().c_str(), "Old");
    EXPECT_EQ(GetCurrentTerrainKind(), 7);
    std::vector<uint16_t> out;
    // The stored key 0x0240 is 1, 1, 0, 0. It and the asked corners 0, 1, 1, 0 share the canonical
    // form 0, 0, 1, 1, so they match although neither is canonical.
    EXPECT_EQ(Tiles({0, 1, 1, 0}, 0, 0, out), 1);
}

TEST_F(TerrainData, TheSameIdIsNotReadAgainUntilForgotten)
{
    files.AddTileSet("A", {0, 1}, TestGuid(1));
    ASSERT_EQ(LoadTerrainData(TestGuid(1)), 1);
    // With the file gone from disk, a second load can succeed only by recognising the current id.
    // The single render call confirms that the environment was not loaded again either.
    std::filesystem::remove(files.PhysicalPath("A"));
    EXPECT_EQ(LoadTerrainData(TestGuid(1)), 1);
    EXPECT_EQ(render.Calls().size(), 1u);
    ForgetTerrain();
    EXPECT_EQ(LoadTerrainData(TestGuid(1)), 0);
}

TEST_F(TerrainData, AFailedLoadKeepsThePreviousTerrainWhole)
{
    files.AddTileSet("Good", {0, 1}, TestGuid(1));
    ASSERT_EQ(LoadTerrainData(TestGuid(1)), 1);
    std::vector<uint16_t> out;
    const int32_t before = Tiles({0, 0, 1, 1}, 0, 0, out);
    ASSERT_GT(before, 0);
    const std::vector<uint16_t> tiles = out;
    // A body cut off in its keys, an old-form body with a wrong type word, a file that does not exist.
    std::vector<uint8_t> cut = FileWithBody(RawBody(0, {0x0001, 0x0002}, ""), TestGuid(2));
    // The body has 1 + 2 * 2 + 4 = 9 bytes. Four remain: the kind, the first key and the low byte
    // of the second, so the stream ends in the middle of a key.
    cut.resize(cut.size() - 5);
    files.Add("Cut", cut);
    std::vector<uint8_t> wrongType(4, 0);
    wrongType[0] = 0x54;
    wrongType[1] = 0x44;
    wrongType[3] = 0x03;
    {
        uint8_t* data = nullptr;
        int32_t size = 0;
        CMemoryStream stream(&data, &size, CStream::ModeWrite);
        const auto guid = TestGuid(3).ToBytes();
        WriteEntryHeader(stream, guid.data(), nullptr, 0, 0);
        stream.write(wrongType.data(), 4);
        stream.Close();
        files.Add("Wrong", std::vector<uint8_t>(data, data + size));
        delete[] data;
    }
    testsupport::TempDir logs;
    OpenTraceLog(logs.Path().c_str());
    // Every failure is followed by the same look-up, so a load that replaced the id or the keys
    // before it had read everything would show up here.
    for (uint8_t id : {2, 3, 4})
    {
        EXPECT_EQ(LoadTerrainData(TestGuid(id)), 0) << int(id);
        EXPECT_EQ(GetCurrentTerrainId(), TestGuid(1));
        EXPECT_EQ(Tiles({0, 0, 1, 1}, 0, 0, out), before);
        EXPECT_EQ(out, tiles);
    }
    // The log is closed before its file is read back, so that the messages are on disk.
    CloseTraceLog();
    const std::vector<unsigned char> bytes =
        testsupport::ReadFileBytes(logs / (platform::GetComputerName() + "-Trace.txt"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("LoadTerrainData: Terrains\\Cut.dat"), std::string::npos) << text;
    EXPECT_NE(text.find("LoadTerrainData: Terrains\\Wrong.dat"), std::string::npos) << text;
    // The one call belongs to the good load; none of the failed loads got as far as loading an
    // environment.
    EXPECT_EQ(render.Calls().size(), 1u);
}

TEST(TerrainFile, ReaderRefusesWhatTheWriterCannotMake)
{
    // A string longer than the stream, and a writer asked for too many keys.
    std::vector<uint8_t> body = RawBody(0, {0xFFFF}, "");
    // Bytes 3 to 6 are the name length, after the kind and the end key. Setting the two low ones
    // claims 65535 characters where none follow.
    body[3] = 0xFF;
    body[4] = 0xFF;
    uint8_t* data = new uint8_t[body.size()];
    std::copy(body.begin(), body.end(), data);
    auto size = static_cast<int32_t>(body.size());
    {
        CMemoryStream stream(&data, &size, CStream::ModeRead);
        STerrainFile file;
        EXPECT_EQ(CTerrainData::Read(stream, CTerrainData::TypeWord, file), 0);
    }
    // In read mode the buffer remains the test's own, and it is deleted only after the stream's
    // scope has ended.
    delete[] data;
    STerrainFile tooMany;
    tooMany.keys.assign(CTerrainData::MaxTiles + 1, 1);
    EXPECT_TRUE(BuildTerrainFile(tooMany, "X", TestGuid(1)).empty());
}

TEST(TerrainFile, PatternKeysOfEightSurfaces)
{
    const std::vector<uint16_t> keys = TerrainPatternKeys({0, 1, 2, 3, 4, 5, 6, 7});
    // Two surfaces mix in four ways up to turn and mirror: aaab, aabb, abab and abbb. Eight
    // surfaces form 28 pairs, so 28 * 4 + 8 uniform patterns = 120 keys, followed by 8 trash keys.
    // For two surfaces it is 4 + 2 = 6, plus 2.
    ASSERT_EQ(keys.size(), 128u);
    for (size_t i = 0; i < 120; ++i)
    {
        uint16_t key = keys[i];
        EXPECT_EQ(CanonicalizeTileKey(key), 0) << std::hex << keys[i];
    }
    EXPECT_EQ(keys[120], 0x1000);
    EXPECT_EQ(keys[127], 0x1FFF);
    EXPECT_EQ(TerrainPatternKeys({2, 5}).size(), 6u + 2u);
}

TEST_F(TerrainData, TheDefaultTerrainLoadsUnlessOneIsLoaded)
{
    // No tile set is registered yet, so the default cannot be found.
    EXPECT_EQ(LoadDefaultTerrain(), 0);
    files.AddTileSet("TEREN1", {0, 1}, TestGuid(9));
    ASSERT_EQ(LoadDefaultTerrain(), 1);
    EXPECT_EQ(GetCurrentTerrainId(), TestGuid(9));
    files.AddTileSet("Other", {0, 2}, TestGuid(10));
    ASSERT_EQ(LoadTerrainData(TestGuid(10)), 1);
    // Success here means only that some terrain is loaded: the call returns 1 and leaves the other
    // set current.
    EXPECT_EQ(LoadDefaultTerrain(), 1);
    EXPECT_EQ(GetCurrentTerrainId(), TestGuid(10));
}
