// Level files, the world part of missions with its checksum pair, and the world record of saved games.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "core/CEntryHeader.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFile.h"
#include "core/NetTraceLog.h"
#include "objects/CClassRegistry.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/support/FakeTextures.h"
#include "tests/support/LevelFileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/LevelFiles.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using levelfiles::TestGuid;

// The stored layers of the cells of a rectangle, in stored order.
struct SLayers
{
    // Parallel vectors: index i is cell (left + i % width, top + i / width). Positions are
    // relative to the rectangle, so captures of equally large maps at different places in the grid
    // can be compared.
    std::vector<uint16_t> height, reference, water;
    std::vector<uint8_t> tunnel, surface, resource;
    std::vector<uint32_t> wordA, wordB;
};

// The first differing cell of each layer.
template <class T>
void ExpectSameLayer(const char* name, const std::vector<T>& actual, const std::vector<T>& expected)
{
    // The loop below indexes both vectors by the size of the first, so unequal sizes must stop
    // here.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        if (actual[i] != expected[i])
        {
            // The unary plus widens the value to int; without it a uint8_t would be printed as a
            // character. Stopping at the first difference keeps a wholly wrong layer from printing
            // thousands of lines.
            ADD_FAILURE() << name << " differs at cell " << i << ": " << +actual[i] << " instead of " << +expected[i];
            return;
        }
    }
}

// Each layer is compared on its own, so one failing layer does not hide the state of the others.
void ExpectSameLayers(const SLayers& actual, const SLayers& expected)
{
    ExpectSameLayer("height", actual.height, expected.height);
    ExpectSameLayer("reference height", actual.reference, expected.reference);
    ExpectSameLayer("water", actual.water, expected.water);
    ExpectSameLayer("tunnel", actual.tunnel, expected.tunnel);
    ExpectSameLayer("surface", actual.surface, expected.surface);
    ExpectSameLayer("resource", actual.resource, expected.resource);
    ExpectSameLayer("terrain word A", actual.wordA, expected.wordA);
    ExpectSameLayer("terrain word B", actual.wordB, expected.wordB);
}

// Right and bottom are exclusive: (0, 0, 64, 64) gives 4096 entries in each vector. The values are
// copies and survive a later reset of the global layers.
SLayers Capture(const CInt4& r)
{
    const CCellLayers& l = CellLayers();
    SLayers s;
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        for (int32_t x = r.left; x < r.right; ++x)
        {
            const int32_t i = CellIndex(x, y);
            s.height.push_back(l.height[i]);
            s.reference.push_back(l.referenceHeight[i]);
            s.water.push_back(l.water[i]);
            s.tunnel.push_back(l.tunnelByte[i]);
            s.surface.push_back(l.surface[i]);
            s.resource.push_back(l.resource[i]);
            s.wordA.push_back(l.terrainWordA[i]);
            s.wordB.push_back(l.terrainWordB[i]);
        }
    }
    return s;
}

// Varied values in every stored layer of the rectangle (resources 0 or 0x81..0x8A).
void Scramble(const CInt4& r, uint32_t seed)
{
    CCellLayers& l = CellLayers();
    uint32_t v = seed;
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        for (int32_t x = r.left; x < r.right; ++x)
        {
            const int32_t i = CellIndex(x, y);
            // A linear congruential step in wrapping unsigned arithmetic: the same seed and
            // rectangle give the same map on each run, and different seeds give different maps.
            v = v * 1103515245u + 12345u;
            l.height[i] = static_cast<uint16_t>(v >> 8);
            l.referenceHeight[i] = l.height[i];
            l.water[i] = static_cast<uint16_t>(v >> 12);
            l.tunnelByte[i] = static_cast<uint8_t>(v >> 3);
            l.surface[i] = static_cast<uint8_t>(v >> 17);
            // Bits 8 and 9 are both clear for about one value in four, and those cells get a
            // resource. The amount is 1 to 10 with 0x80 set: a remainder of 0 gives 0x81, a
            // remainder of 9 gives 0x8A.
            l.resource[i] = (v & 0x300) == 0 ? static_cast<uint8_t>(0x81 + (v >> 24) % 10) : 0;
            l.terrainWordA[i] = v ^ 0x5A5A5A5A;
            l.terrainWordB[i] = ~v;
        }
    }
}

// Adds the registered object classes, cleared cell layers and checksum tracing to the level file
// fixture. The cell layers are global, so worlds alive at the same time share them; tests capture
// what they need and reset the layers before loading again.
class WorldFiles : public levelfiles::LevelFilesFixture
{
protected:
    WorldFiles()
    {
        RegisterLogicClasses(CClassRegistry::Program());
        ResetCellLayersForTests();
        // Channel 4 carries the checksum lines that RcrcLines collects. Both switches are global,
        // so the destructor turns them off again.
        SetNetTraceSwitch(4, 1);
        SetNetTraceOffline(1);
    }
    ~WorldFiles() override
    {
        SetNetTraceOffline(0);
        SetNetTraceSwitch(4, 0);
        ResetCellLayersForTests();
    }

    // Opens a registered level file and reads it into a world at (left, top) the way the game flow does.
    static int32_t LoadLand(CW& world, const char* name, int32_t left = 0, int32_t top = 0)
    {
        CSWDFile file;
        if (file.open(name, CStream::ModeRead | 0x6000) == 0)
            return 0;
        // The reads follow the file's order: the version word, width and height, then whatever
        // LoadTerrain takes from the same stream. A type word of 0 means that the version stands
        // in the body.
        const uint32_t magic = LevelFiles::ReadLandMagic(LevelFiles::GetTypeWord(name), file);
        int32_t width = 0;
        int32_t height = 0;
        file.ReadInt(width).ReadInt(height);
        CSWDFileInfo info;
        CSWDFileSystem::Instance().Lookup(name, info);
        // A bare file has no entry header and so no id; it is loaded under a default one.
        const CGuid id = info.guid ? info.guid->GetGuid() : CGuid();
        // A magic of 0 means that the version was not accepted, and the world is left unread.
        return magic != 0 ? world.LoadTerrain(file, id, width, height, magic, left, top, 0, 0) : 0;
    }

    // A 64 x 64 map at (0, 0) with varied layers, saved as "Editor\Levels\NAME.lnd".
    void SaveScrambledLevel(CW& world, const char* name, uint32_t seed)
    {
        Mount();
        // Must come before Scramble, because creating the map fills the layers with their default
        // values.
        ASSERT_EQ(world.CreateEmpty(64, 64, 0, 0), 1);
        // Border, base height and name are set to recognisable values, so a test can see that they
        // came back from the file. An ASSERT that fails in this helper leaves the helper but not
        // the calling test.
        world.m_nBorder = 5;
        world.m_nBaseHeight = 1999;
        world.m_levelName = "Scrambled";
        Scramble(world.m_rect, seed);
        ASSERT_EQ(world.SaveLevel(name, TestGuid(300), 0), 1);
    }

    // The stored layers after what a mission load does to them once the deltas are in: the cell data recomputed
    // (which may repaint water flags, surfaces and terrain words of a scrambled map) and no resources on cells of
    // the types that hold none.
    static SLayers Settled(CW& world)
    {
        // Runs on the live layers and changes them, so the caller must have captured beforehand
        // whatever it still needs from the map as it was.
        world.RecomputeCellData(0x80000001, 0, 0x3000000);
        world.RecomputeCellData(0, 0, 0x1000000);
        CCellLayers& l = CellLayers();
        for (int32_t y = world.m_rect.top; y < world.m_rect.bottom; ++y)
            for (int32_t x = world.m_rect.left; x < world.m_rect.right; ++x)
            {
                // The low four bits of the cell word are the cell's type, and they are valid only
                // after the recomputation above. Clearing resources earlier would go by old types.
                const uint32_t type = l.cellWord[CellIndex(x, y)] & 0xF;
                if (type == 6 || type == 8 || type == 9 || type == 10)
                    l.resource[CellIndex(x, y)] = 0;
            }
        // Captured before Unlink, so that taking the world out cannot affect the result. The world
        // passed in is finished afterwards and must not be used as a loaded map again.
        const SLayers settled = Capture(world.m_rect);
        // Its regions go with it, before the layers are cleared under them.
        world.Unlink();
        return settled;
    }

    static std::vector<uint8_t> Written(const std::function<void(CStream&)>& write)
    {
        return memorybytes::Written(write);
    }

    // A mission's bytes read into a world that holds its level file: the description, then the world part under the
    // flags; 1 when both read.
    static int32_t ReadMission(CW& world, const std::vector<uint8_t>& mission, uint32_t flags)
    {
        // The stream takes a pointer it could write through; it is opened for reading here, so the
        // caller's bytes stay as they are.
        uint8_t* bytes = const_cast<uint8_t*>(mission.data());
        int32_t size = static_cast<int32_t>(mission.size());
        CMemoryStream stream(&bytes, &size, CStream::ModeRead);
        // The description comes first in a mission and has no length in front of it that this
        // helper could skip by, so reading it is what brings the stream to the world part.
        if (world.m_LevelInfo.Read(stream, 0x0C000000) != 1)
            return 0;
        return world.RCRC(stream, flags);
    }

    static std::vector<std::string> RcrcLines(const testsupport::TraceCapture& trace)
    {
        std::vector<std::string> lines;
        for (const std::string& line : trace.Channel(4))
        {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test. Other lines on the channel are left out.
            if (line.rfind("CW::RCRC", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    // The text must match the traced line to the letter, including the two spaces, the upper-case
    // digits and the line end. The tick is fixed at 0, so it fits loads made before the game has
    // advanced.
    static std::string PairLine(uint32_t a, uint32_t b)
    {
        char text[80];
        std::snprintf(text, sizeof(text), "CW::RCRC  0x%X, 0x%X tick=0\n", a, b);
        return text;
    }
};

TEST_F(WorldFiles, EmptyMapsTakeSixteenCellSizesInsideTheGridOnTheDefaultTerrain)
{
    Mount();
    CW world;
    ASSERT_EQ(world.CreateEmpty(128, 96, 0, 0), 1);
    EXPECT_EQ(GetCurrentTerrainId(), TestGuid(999));
    EXPECT_EQ(world.m_bModified, 1);
    EXPECT_EQ(world.m_LevelInfo.m_wWidth, 128);
    EXPECT_EQ(world.m_LevelInfo.m_wHeight, 96);
    const CCellLayers& l = CellLayers();
    // The first and the last cell of the 128 x 96 map; a fill that stops one row or column short
    // misses the second.
    for (const int32_t i : {CellIndex(0, 0), CellIndex(127, 95)})
    {
        EXPECT_EQ(l.height[i], 2048);
        EXPECT_EQ(l.referenceHeight[i], 2048);
        EXPECT_EQ(l.tunnelByte[i], 64);
        EXPECT_EQ(l.tunnelHeight[i], 6144);
        EXPECT_EQ(l.water[i], 0);
        EXPECT_EQ(l.terrainWordA[i], 0xFFFFFFFFu);
        EXPECT_EQ(l.terrainWordB[i], 0xFFFFFFFFu);
    }
    // Column 128 is the first one to the right of the map.
    EXPECT_EQ(l.height[CellIndex(128, 0)], 0) << "cells outside the map stay";

    const struct
    {
        // In order: a width that is no multiple of 16, a left edge of 136 = 8.5 * 16, a width of
        // 0, a negative left edge, and a left edge of 8 that is off the 16-cell raster.
        int32_t width, height, left, top;
    } refused[] = {{100, 96, 0, 0}, {128, 96, 136, 0}, {0, 16, 0, 0}, {16, 16, -16, 0}, {16, 16, 8, 0}};
    for (const auto& size : refused)
    {
        CW other;
        // The point is set so that its loss can be seen: after a refusal the list holds a single
        // point without a name. A refused call is therefore not free of effects on the world.
        other.GetNamedPoints().Set("gate", 1, 2, 3, 4, 5);
        EXPECT_EQ(other.CreateEmpty(size.width, size.height, size.left, size.top), 0) << size.width;
        ASSERT_EQ(other.GetNamedPoints().GetSize(), 1) << "the named points are reset before the checks";
        EXPECT_TRUE(other.GetNamedPoints()[0].name.IsEmpty());
    }
}

TEST_F(WorldFiles, EmptyMapWithoutAnyTerrainIsRefused)
{
    // Mount is not called here, unlike in the other tests that create maps, so there is no terrain
    // to fall back on.
    CW world;
    EXPECT_EQ(world.CreateEmpty(64, 64, 0, 0), 0);
}

TEST_F(WorldFiles, SavedLevelLoadsLayerForLayer)
{
    CW world;
    SaveScrambledLevel(world, "round", 7);
    EXPECT_EQ(world.m_LevelInfo.m_guidLevel, TestGuid(300));
    EXPECT_EQ(world.m_bModified, 0);
    const SLayers saved = Capture(world.m_rect);
    // Clears the layers after the capture, so values that match later must have been read from the
    // file and not left behind by the first world.
    ResetCellLayersForTests();

    CW loaded;
    // The map was made at (0, 0) and is loaded at (64, 0), which shows that its place comes from
    // the caller. A 64 x 64 map then covers (64, 0)-(128, 64).
    ASSERT_EQ(LoadLand(loaded, "Editor\\Levels\\round.lnd", 64, 0), 1);
    EXPECT_EQ(loaded.m_rect, CInt4(64, 0, 128, 64));
    EXPECT_EQ(loaded.m_nBorder, 5);
    EXPECT_EQ(loaded.m_nBaseHeight, 1999);
    EXPECT_EQ(loaded.m_levelName, CStr("Scrambled"));
    EXPECT_EQ(loaded.m_bModified, 0);
    ExpectSameLayers(Capture(loaded.m_rect), saved);
    // The tunnel height is not among the captured layers, so it is checked apart; cell (70, 3) is
    // cell (6, 3) of the map.
    EXPECT_EQ(CellLayers().tunnelHeight[CellIndex(70, 3)], 6144);
}

TEST_F(WorldFiles, LevelFileVersionsAndBorders)
{
    // Version 4: no terrain words, the resource rows right behind the surface rows.
    AddEntry("Levels\\V4.lnd", TestGuid(201), 0x0400444C,
             Written(
                 [](CStream& s)
                 {
                     // The type word's top byte is the version, 4 here. The head is followed by
                     // rows of 16 * 16 = 256 values, and since the format marks no sections, their
                     // order and widths must be exact.
                     LevelFiles::SLandHead head;
                     head.border = 4;
                     head.terrain = TestGuid(999);
                     LevelFiles::WriteLandHead(s, 16, 16, head);
                     for (int32_t i = 0; i < 256; ++i)
                         s.WriteUShort(100);
                     for (int32_t i = 0; i < 256; ++i)
                         s.WriteByte(60);
                     for (int32_t i = 0; i < 256; ++i)
                         s.WriteByte(3);
                     // 0x84 is an amount of 4 with the 0x80 bit set.
                     for (int32_t i = 0; i < 256; ++i)
                         s.WriteByte(0x84);
                     // The base height stands between the resource rows and the water rows; one
                     // value too many or too few before it would shift both.
                     s.WriteInt(2100);
                     for (int32_t i = 0; i < 256; ++i)
                         s.WriteUShort(77);
                 }));
    AddLand("Levels\\Old3.lnd", TestGuid(202), 16, 16, 0, 0x0300444C, 4);
    // A border counts on both sides: 64 - 2 * 32 = 0 leaves no cell inside and is refused, while
    // 64 - 2 * 31 = 2 leaves a 2 x 2 middle and loads.
    AddLand("Levels\\Border32.lnd", TestGuid(203), 64, 64, 0x0600444C, {}, 32);
    AddLand("Levels\\Border31.lnd", TestGuid(204), 64, 64, 0x0600444C, {}, 31);
    Mount();

    CW v4;
    ASSERT_EQ(LoadLand(v4, "Levels\\V4.lnd"), 1);
    const int32_t i = CellIndex(15, 15);
    // The file has no terrain words, so the loader fills in all ones, the same value an empty map
    // gets.
    EXPECT_EQ(CellLayers().terrainWordA[i], 0xFFFFFFFFu);
    EXPECT_EQ(CellLayers().terrainWordB[i], 0xFFFFFFFFu);
    EXPECT_EQ(CellLayers().resource[i], 0x84);
    EXPECT_EQ(CellLayers().water[i], 77);
    EXPECT_EQ(v4.m_nBaseHeight, 2100);
    EXPECT_EQ(v4.m_bHasTunnels, 1);

    CW old;
    EXPECT_EQ(LoadLand(old, "Levels\\Old3.lnd"), 1);
    CW border32;
    EXPECT_EQ(LoadLand(border32, "Levels\\Border32.lnd"), 0);
    CW border31;
    EXPECT_EQ(LoadLand(border31, "Levels\\Border31.lnd"), 1);
}

// Old level and mission files carry their version word at the start of the body instead of in their entry. Every
// form a file takes: with an entry header (plain, or the header and the body each a zlib stream) the game starts the
// mission by its id; without one (stored plain, as older tools did, or as one zlib stream) the level reader takes the
// level by its name.
TEST_F(WorldFiles, OldBodiesWithoutATypeWordLoadInEveryForm)
{
    // The values also serve as numbers: they are added to the ids and put in the file names, so
    // the files of the forms do not collide.
    enum Form
    {
        PlainHeader,
        CompressedHeader,
        Bare,
        BareCompressed
    };
    const std::filesystem::path data = m_dir.Path() / "data";
    std::filesystem::create_directories(data / "Levels");
    // Builds the file in memory, writes it to the data folder and registers it with the file
    // system. The id goes into the entry header; the bare forms have no header, so for them it is
    // dropped.
    const auto Store = [&](const std::string& name, Form form, const CGuid& id,
                           const std::function<void(CStream&)>& body)
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            const bool compressed = form == CompressedHeader || form == BareCompressed;
            // The inner block ends the stream's life before the buffer is used. Block and size are
            // filled through the pointers passed here, so they may be read only after Close.
            CMemoryStream stream(&block, &size, compressed ? CStream::WriteCompressed : CStream::ModeWrite);
            if (form == PlainHeader || form == CompressedHeader)
            {
                const auto idBytes = id.ToBytes();
                // The type word in the header is 0, which sends the reader to the body for the
                // version.
                WriteEntryHeader(stream, idBytes.data(), nullptr, 0, 1);
            }
            body(stream);
            EXPECT_EQ(stream.Close(), 1);
        }
        testsupport::WriteFileBytes((data / "Levels" / name).string(), std::vector<unsigned char>(block, block + size));
        // The stream leaves the buffer to its caller, who must free it as an array.
        delete[] block;
        m_fs.AddFile(data.string().c_str(), ("Levels\\" + name).c_str());
    };
    Mount();
    for (Form form : {PlainHeader, CompressedHeader})
    {
        const std::string level = "Old" + std::to_string(form) + ".lnd";
        // Missions get the ids 210 and 211 and their levels 220 and 221, for the plain and the
        // compressed form.
        const CGuid missionId = TestGuid(210 + form);
        Store(level, form, TestGuid(220 + form),
              [](CStream& s) { levelbytes::WriteOldLevelBody(s, 64, 48, 8, "Old land", "Teren1"); });
        Store("Old" + std::to_string(form) + ".mis", form, missionId,
              [&](CStream& s) { levelbytes::WriteOldMissionBody(s, "Old mission", level.c_str(), 64, 48); });

        CLevelDesc desc;
        ASSERT_EQ(ReadLevelInfo(missionId, desc, 0), 1) << form;
        EXPECT_EQ(desc.m_sName, CStr("Old mission"));
        // The old mission body names its level by file name, not by id; the id expected here is
        // the one in that level file's entry header.
        EXPECT_EQ(desc.m_guidLevel, TestGuid(220 + form));
        EXPECT_EQ(desc.m_sLevelName, CStr("Old land"));
        // The level body names its terrain by text, and reading it turns the name into the
        // terrain's id.
        EXPECT_EQ(desc.m_guidTerrain, TestGuid(999));
        EXPECT_EQ(desc.CountPlayers(), 2);
        ASSERT_EQ(CGame::LoadLevel(missionId, nullptr, 0, 0, 0), 1) << form;
        CW* world = CGame::GetWorld(0);
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->m_rect.right - world->m_rect.left, 64);
        EXPECT_EQ(world->m_rect.bottom - world->m_rect.top, 48);
        EXPECT_EQ(world->m_levelName, CStr("Old land"));
        EXPECT_EQ(world->m_LevelInfo.m_aPlayers[1].x, 12);
        // The next form loads into slot 0 as well, so the slot has to be free again.
        CGame::CloseGame();
    }
    for (Form form : {Bare, BareCompressed})
    {
        const std::string level = "Bare" + std::to_string(form) + ".lnd";
        Store(level, form, CGuid(), [](CStream& s) { levelbytes::WriteOldLevelBody(s, 32, 32, 4, "Bare", "Teren1"); });
        // Without an entry header there is no type word to find, so the lookup gives 0 and
        // LoadLand depends on the version in the body.
        EXPECT_EQ(LevelFiles::GetTypeWord(("Levels\\" + level).c_str()), 0u);
        CW world;
        ASSERT_EQ(LoadLand(world, ("Levels\\" + level).c_str()), 1) << form;
        EXPECT_EQ(world.m_rect, CInt4(0, 0, 32, 32));
        EXPECT_EQ(world.m_nBorder, 4);
        EXPECT_EQ(world.m_levelName, CStr("Bare"));
        EXPECT_EQ(CellLayers().height[CellIndex(31, 31)], 2048);
    }
}

// A level or mission file cut anywhere, even inside its last four bytes (the checksum), is refused with a trace line
// naming the mission instead of loading as if whole.
TEST_F(WorldFiles, LevelsAndMissionsCutAnywhereAreRefused)
{
    const std::filesystem::path data = m_dir.Path() / "data";
    std::filesystem::create_directories(data / "Levels");
    // Header and body share one compressed stream, so the last bytes of the file are the stream's
    // own ending and a cut there damages no level data directly.
    const auto Packed = [](const CGuid& id, uint32_t typeWord, const std::function<void(CStream&)>& body)
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CMemoryStream stream(&block, &size, CStream::WriteCompressed);
            const auto idBytes = id.ToBytes();
            WriteEntryHeader(stream, idBytes.data(), nullptr, typeWord, 1);
            body(stream);
            EXPECT_EQ(stream.Close(), 1);
        }
        std::vector<unsigned char> bytes(block, block + size);
        delete[] block;
        return bytes;
    };
    // Writes over the earlier file of that name and registers it again, so the next load sees the
    // new bytes and length.
    const auto Place = [&](const char* name, const std::vector<unsigned char>& bytes)
    {
        testsupport::WriteFileBytes((data / "Levels" / name).string(), bytes);
        m_fs.AddFile(data.string().c_str(), (std::string("Levels\\") + name).c_str());
    };
    const std::vector<unsigned char> level = Packed(TestGuid(230), 0x0600444C,
                                                    [](CStream& s)
                                                    {
                                                        LevelFiles::SLandHead head;
                                                        head.name = "Cut";
                                                        head.terrain = TestGuid(999);
                                                        LevelFiles::WriteLandHead(s, 64, 64, head);
                                                        // The layers are written for version 6, which must
                                                        // agree with the top byte of the type word
                                                        // 0x0600444C. The mission below pairs 12 with
                                                        // 0x0C00444D in the same way.
                                                        levelbytes::WriteFlatLayers(s, 6, 64, 64);
                                                    });
    const std::vector<unsigned char> mission = Packed(TestGuid(231), 0x0C00444D,
                                                      [](CStream& s)
                                                      {
                                                          Description(TestGuid(230), 64, 64).Write(s);
                                                          WriteEmptyWorldPart(s, 12);
                                                      });
    Mount();
    Place("Cut.lnd", level);
    Place("Cut.mis", mission);
    // The undamaged pair has to load first. Otherwise the refusals below could have some other
    // cause than the cut.
    ASSERT_EQ(CGame::LoadLevel(TestGuid(231), nullptr, 0, 0, 0), 1);
    CGame::CloseGame();
    for (const bool cutLevel : {true, false})
    {
        const std::vector<unsigned char>& whole = cutLevel ? level : mission;
        // Cuts of 1 to 4 bytes stay inside the checksum, 5 to 8 reach the compressed data before
        // it, and the last one removes half of the file.
        for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{6}, size_t{7}, size_t{8},
                           whole.size() / 2})
        {
            Place(cutLevel ? "Cut.lnd" : "Cut.mis",
                  std::vector<unsigned char>(whole.begin(), whole.end() - static_cast<long>(cut)));
            // A new capture for each cut, so that a line traced for an earlier one cannot satisfy
            // the check.
            testsupport::TraceLogCapture trace;
            EXPECT_EQ(CGame::LoadLevel(TestGuid(231), nullptr, 0, 0, 0), 0) << cutLevel << " " << cut;
            EXPECT_EQ(CGame::GetWorld(0), nullptr);
            bool traced = false;
            // The mission's name is looked for even when the level is the damaged file, because
            // the mission is what was asked for.
            for (const std::string& line : trace.Lines())
                traced = traced || (line.find("Cut.mis") != std::string::npos && line.find("refused") != std::string::npos);
            EXPECT_TRUE(traced) << cutLevel << " " << cut;
            // Clears up after the refused load, so the next round starts from the same state.
            CGame::CloseGame();
        }
        // Puts the whole file back. Without it the mission round would run against a damaged level
        // and be refused for the wrong reason.
        Place(cutLevel ? "Cut.lnd" : "Cut.mis", whole);
    }
}

TEST_F(WorldFiles, FailedLevelSaveKeepsTheLevelIdAndTheModifiedFlag)
{
    Mount();
    CW world;
    ASSERT_EQ(world.CreateEmpty(64, 64, 0, 0), 1);
    world.m_LevelInfo.m_guidLevel = TestGuid(77);
    // The name climbs out of the levels folder, so the save is refused. The new id may be taken
    // over only by a save that succeeds; otherwise the world would refer to a file that does not
    // exist.
    EXPECT_EQ(world.SaveLevel("..\\..\\..\\outside", TestGuid(78), 0), 0);
    EXPECT_EQ(world.m_LevelInfo.m_guidLevel, TestGuid(77));
    // CreateEmpty set the flag, and it must stay set, since the map's content has still not been
    // stored.
    EXPECT_EQ(world.m_bModified, 1);
}

TEST_F(WorldFiles, MissionDeltasRoundTripWithTheirChecksumPair)
{
    CW world;
    SaveScrambledLevel(world, "m", 11);
    CCellLayers& l = CellLayers();
    // Changes against the level file: a height wrapping below 0, a resource that grows past the maximum, and more.
    const SLayers level = Capture(world.m_rect);
    l.height[CellIndex(3, 4)] = 0xFFFF;
    l.referenceHeight[CellIndex(3, 4)] = 0xFFFF;
    l.resource[CellIndex(5, 5)] = 0x8F;
    // Only the middle 32 x 32 cells get new values, so the mission has to carry changed and
    // unchanged cells side by side. The single cells set above lie outside this square and
    // survive.
    Scramble(CInt4(16, 16, 48, 48), 99);
    world.m_nBaseHeight = 1500;
    // Saving the level cleared the flag, and a mission saved with it clear holds no deltas.
    // Writing to the layers directly does not set it.
    world.m_bModified = 1;
    world.GetNamedPoints().Set("gate", 3, 1, 2, 3, 4);
    const SLayers changed = Capture(world.m_rect);
    uint32_t a = 0;
    uint32_t b = 0;
    // Computed over the changed cells before the save; the reader must trace this very pair.
    CW::ComputeChecksums(world.m_rect, a, b);
    const std::vector<uint8_t> mission = Written([&](CStream& s) { ASSERT_EQ(world.SaveMission(s, 0), 1); });
    EXPECT_EQ(world.m_LevelInfo.m_nResources,
              [&]
              {
                  int32_t total = 0;
                  // The low seven bits are the amount, so 0x8F counts as 15. The total is that of
                  // the cells as saved, before loading cuts it to 10.
                  for (uint8_t r : changed.resource)
                      total += r & 0x7F;
                  return total;
              }());
    // The amount 15 is cut to 10 on loading; the terrain words are never in a mission.
    l.resource[CellIndex(5, 5)] = 0x8A;
    for (int32_t i = 0; i < 64 * 64; ++i)
    {
        // The words go back to those of the level file, which is where a loaded mission gets them.
        // Index i is column i % 64 and row i / 64, as in Capture for a map at (0, 0).
        l.terrainWordA[CellIndex(i % 64, i / 64)] = level.wordA[i];
        l.terrainWordB[CellIndex(i % 64, i / 64)] = level.wordB[i];
    }
    // Brings the saved world to the state a load should end in, and unlinks it before the layers
    // are reset.
    const SLayers expected = Settled(world);
    ResetCellLayersForTests();

    // The level file with its height 0 at (3, 4) reads back 0xFFFF through the delta -1.
    CW loaded;
    // The level must be in the layers before the mission is read, because deltas only make sense
    // on top of it.
    ASSERT_EQ(LoadLand(loaded, "Editor\\Levels\\m.lnd"), 1);
    testsupport::TraceCapture trace;
    ASSERT_EQ(ReadMission(loaded, mission, 0x0C000000), 1);
    ExpectSameLayers(Capture(loaded.m_rect), expected);
    EXPECT_EQ(l.height[CellIndex(3, 4)], 0xFFFF);
    EXPECT_EQ(loaded.m_nBaseHeight, 1500);
    EXPECT_EQ(loaded.m_bHasResources, 1);
    EXPECT_NE(loaded.GetNamedPoints().Find("gate", 3), nullptr);
    // Comparing whole lists also rules out a second checksum line.
    EXPECT_EQ(RcrcLines(trace), std::vector<std::string>{PairLine(a, b)});
}

TEST_F(WorldFiles, UnmodifiedWorldWritesNoDeltasAndTheReaderKeepsTheLevel)
{
    CW world;
    SaveScrambledLevel(world, "plain", 5);
    const SLayers level = Capture(world.m_rect);
    // Changes a cell behind the world's back: the modified flag is still 0 from the level save, so
    // the mission must not contain this change.
    CellLayers().height[CellIndex(1, 1)] ^= 0x1234;
    const std::vector<uint8_t> mission = Written([&](CStream& s) { ASSERT_EQ(world.SaveMission(s, 0), 1); });
    // Written a second time on its own, just to learn its length and so where the world part
    // begins in the mission.
    const std::vector<uint8_t> description = Written([&](CStream& s) { world.m_LevelInfo.Write(s); });
    ASSERT_GT(mission.size(), description.size() + 2);
    // The two bytes behind the description are the 16-bit mark that tells whether deltas follow; 0
    // means none.
    EXPECT_EQ(mission[description.size()], 0);
    EXPECT_EQ(mission[description.size() + 1], 0);
    ResetCellLayersForTests();

    CW loaded;
    ASSERT_EQ(LoadLand(loaded, "Editor\\Levels\\plain.lnd"), 1);
    // Also proves that the changed cell (1, 1) did not reach the level file.
    ExpectSameLayers(Capture(loaded.m_rect), level);
    // The expected result is made by hand: the level's layers without resources, then settled as
    // after a load. Settled ends this world, so the level is loaded once more for the real test.
    std::fill(CellLayers().resource, CellLayers().resource + CCellLayers::Cells, 0);
    const SLayers expected = Settled(loaded);
    ResetCellLayersForTests();
    CW reloaded;
    ASSERT_EQ(LoadLand(reloaded, "Editor\\Levels\\plain.lnd"), 1);
    // Without resources: no checksum line, no resources left.
    testsupport::TraceCapture trace;
    // The flags differ from those of a normal load by 0x10, which makes the reader drop the
    // resources.
    ASSERT_EQ(ReadMission(reloaded, mission, 0x0C000010), 1);
    EXPECT_TRUE(RcrcLines(trace).empty());
    EXPECT_EQ(reloaded.m_bHasResources, 0);
    EXPECT_EQ(reloaded.m_LevelInfo.m_nResources, 0);
    ExpectSameLayers(Capture(reloaded.m_rect), expected);
}

TEST_F(WorldFiles, LevelPictureReplacesTheTextureHeldBefore)
{
    testsupport::FakeTextures textures;
    textures.AddFile("Levels\\A.bmp");
    CTexture* picture = nullptr;
    // The picture is looked up under the level's name with its extension changed to .bmp.
    EXPECT_EQ(LoadLevelPicture("Levels\\A.lnd", &picture), 1);
    ASSERT_NE(picture, nullptr);
    // No such picture is registered, and yet the call reports 1: a level without a picture is no
    // error. The old pointer is replaced by null, so the caller is not left with a released
    // texture.
    EXPECT_EQ(LoadLevelPicture("Levels\\None.lnd", &picture), 1);
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(textures.Loads(), (std::vector<std::string>{"Levels\\A.bmp", "Levels\\None.bmp"}));
    // One release for the one texture that was held; the null result adds none.
    EXPECT_EQ(textures.Releases(), 1);
}

TEST_F(WorldFiles, ChecksumPairWithoutResources)
{
    const CInt4 rect(16, 32, 48, 48);
    Scramble(rect, 3);
    CCellLayers& l = CellLayers();
    // The running value starts with all bits set and takes in one cell after the other, so the row
    // order matters. A first surface of 3 gives 0xFFFFFFFF + 3 = 2 after wrapping, then 2 ^
    // 0x30000 = 0x30002.
    uint32_t b = 0xFFFFFFFF;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            l.resource[CellIndex(x, y)] = 0;
            b = (b + l.surface[CellIndex(x, y)]) ^ (static_cast<uint32_t>(l.surface[CellIndex(x, y)]) << 16);
        }
    uint32_t a = 0;
    uint32_t pairB = 0;
    CW::ComputeChecksums(rect, a, pairB);
    // A is fed by resource cells alone, so without any it keeps its starting value.
    EXPECT_EQ(a, 0xFFFFFFFFu);
    EXPECT_EQ(pairB, b);
    // One resource cell at (17, 33): A = ((17 << 8 | 33) << 16) ^ ((17 << 8) + 0xFFFFFFFF + 33).
    l.resource[CellIndex(17, 33)] = 0x81;
    CW::ComputeChecksums(rect, a, pairB);
    // With numbers: 17 << 8 | 33 is 0x1121, moved up 0x11210000; the sum wraps to 0x1120; together
    // they give 0x11211120.
    EXPECT_EQ(a, ((17u << 8 | 33u) << 16) ^ ((17u << 8) + 0xFFFFFFFFu + 33u));
}

TEST_F(WorldFiles, DamagedWorldPartLeavesNoWorldBehind)
{
    AddLand("Levels\\D.lnd", TestGuid(100), 64, 64);
    const CLevelInfo info = Description(TestGuid(100), 64, 64);
    AddEntry("Levels\\D.mis", TestGuid(1), 0x0C00444D,
             Written(
                 [&](CStream& s)
                 {
                     info.Write(s);
                     // The mark 1 announces deltas, but a single 16-bit value follows before the
                     // data ends. The description in front is intact, so the failure comes while
                     // the world is already being built.
                     s.WriteUShort(1);
                     s.WriteShort(3);
                 }));
    Mount();
    testsupport::TraceLogCapture log;
    EXPECT_EQ(CGame::LoadLevel(TestGuid(1), nullptr, 0, 0, 0), 0);
    // Neither the slot nor the current world may still point to the world that was given up.
    EXPECT_EQ(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(CGame::GetCurrentWorld(), nullptr);
    bool traced = false;
    for (const std::string& line : log.Lines())
        traced = traced || line.find("D.mis\" refused: damaged world part") != std::string::npos;
    EXPECT_TRUE(traced);
}

// Worlds travel in saved games as objects of the game's object archive.
class SavedWorlds : public WorldFiles
{
protected:
    // Writes the world as one object reference and returns the archive's bytes. A caller that
    // expects the save to fail passes the state the archive should then be in; the bytes are of no
    // use in that case.
    static std::vector<uint8_t> SaveWorld(CW& world, int32_t expectedState = CStream::StateOk)
    {
        return Written(
            [&](CStream& s)
            {
                CObjectArchive archive;
                uint8_t* data = nullptr;
                int32_t size = 0;
                archive.Attach(new CMemoryStream(&data, &size, CStream::ModeWrite));
                archive.SetClassFactory(&CClassRegistry::Program());
                archive.WriteObjectRef(&world);
                EXPECT_EQ(archive.GetState(), expectedState);
                // The state is checked before closing, and the bytes are copied after it, when the
                // buffer and its size are final.
                archive.Close();
                for (int32_t i = 0; i < size; ++i)
                    s.WriteByte(data[i]);
                delete[] data;
            });
    }
    // The loaded world, or null.
    static std::unique_ptr<CW, void (*)(CW*)> LoadWorld(std::vector<uint8_t> bytes)
    {
        // The vector was taken by value, so the stream may point into it without touching the
        // caller's copy. It lives until the function returns, longer than the archive.
        uint8_t* data = bytes.data();
        int32_t size = static_cast<int32_t>(bytes.size());
        CObjectArchive archive;
        archive.Attach(new CMemoryStream(&data, &size, CStream::ModeRead));
        archive.SetClassFactory(&CClassRegistry::Program());
        // Stays null when the record is refused, which is what the refusal tests check for.
        CW* world = nullptr;
        archive.ReadTypedObjectRef(world);
        return {world, [](CW* w)
                {
                    if (w != nullptr)
                        delete w;
                }};
    }
};

TEST_F(SavedWorlds, SaveLoadSaveIsByteIdentical)
{
    CW world;
    SaveScrambledLevel(world, "s", 21);
    const SLayers level = Capture(world.m_rect);
    // Only the upper half changes, so the record has to bring back cells that differ from the
    // level file as well as cells that equal it.
    Scramble(CInt4(0, 0, 64, 32), 8);
    // Name, sign, named point and grow speed are parts of the record besides the cells. The sign
    // and the point have no check of their own below; the comparison of the bytes covers them.
    world.m_wsName = u"Scrambled";
    world.AddMapSign(3, 4, 5, 1, -1, 0);
    world.GetNamedPoints().Set("gate", 1, 2, 3, 4, 5);
    world.SRGS(70);
    SLayers changed = Capture(world.m_rect);
    // The terrain words are never saved: they come from the level file.
    changed.wordA = level.wordA;
    changed.wordB = level.wordB;
    const std::vector<uint8_t> first = SaveWorld(world);
    // With the layers cleared, equal cells after loading must come from the record and the level
    // file.
    ResetCellLayersForTests();

    const auto loaded = LoadWorld(first);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_rect, world.m_rect);
    EXPECT_EQ(loaded->m_LevelInfo.m_guidLevel, TestGuid(300));
    ExpectSameLayers(Capture(loaded->m_rect), changed);
    EXPECT_EQ(loaded->GetResourceGrowSpeed(), 70);
    EXPECT_EQ(loaded->m_wsName, CWStr(u"Scrambled"));
    // Saving the loaded world again catches fields that are written but not read back, or read
    // back changed, even where no check above looks at them.
    EXPECT_EQ(SaveWorld(*loaded), first);
}

TEST_F(SavedWorlds, RectangleOffTheSixteenCellEdgesIsRefused)
{
    CW world;
    SaveScrambledLevel(world, "r", 1);
    std::vector<uint8_t> bytes = SaveWorld(world);
    // The rectangle is the record's first field, behind the world's identity and class id: (8, 0, 72, 64).
    ASSERT_EQ(bytes[8], 0);
    ASSERT_EQ(bytes[16], 64);
    // Left and right both move by 8, so the width stays 64 and still fits the level. The position
    // off the 16-cell edges is the one thing wrong.
    bytes[8] = 8;
    bytes[16] = 72;
    ResetCellLayersForTests();
    testsupport::TraceLogCapture log;
    EXPECT_EQ(LoadWorld(bytes), nullptr);
    EXPECT_EQ(CellLayers().height[CellIndex(10, 10)], 0) << "nothing is written";
    EXPECT_FALSE(log.Lines().empty());
}

TEST_F(SavedWorlds, ABorderThatDoesNotFitTheMapIsRefused)
{
    // The map is 64 x 64 cells: a border of 31 still leaves cells inside it.
    for (const int32_t border : {-1, 32, 0x41000001, 31})
    {
        SCOPED_TRACE(border);
        CW world;
        SaveScrambledLevel(world, "b", 1);
        // Set after the level was saved, so the level file keeps its good border of 5 and the bad
        // value stands in the world record alone. Of 64 cells, 32 on each side leaves none.
        // Doubling 0x41000001 overflows a signed 32-bit number, so a check made on the doubled
        // value could be misled.
        world.m_nBorder = border;
        const std::vector<uint8_t> bytes = SaveWorld(world);
        ResetCellLayersForTests();
        testsupport::TraceLogCapture log;
        const auto loaded = LoadWorld(bytes);
        // The border that fits runs through the same steps, which shows that the others fail
        // because of their value.
        if (border == 31)
        {
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->m_nBorder, 31);
            continue;
        }
        EXPECT_EQ(loaded, nullptr);
        bool traced = false;
        // The reason must be in the trace too, so a refusal for some other cause does not pass.
        for (const std::string& line : log.Lines())
            traced = traced || line.find("border does not fit") != std::string::npos;
        EXPECT_TRUE(traced);
    }
}

TEST_F(SavedWorlds, GameWithoutItsLevelFileCanNeitherBeSavedNorLoaded)
{
    CW world;
    SaveScrambledLevel(world, "gone", 2);
    // Saved while the level file still exists, so these bytes are good and the later refusal comes
    // from the missing level.
    const std::vector<uint8_t> bytes = SaveWorld(world);
    // Removed both from the file system's list and from the disk, so it can be found neither way.
    m_fs.Remove("Editor\\Levels\\gone.lnd");
    std::filesystem::remove(m_dir.Path() / "out" / "Editor" / "Levels" / "gone.lnd");
    // The terrain words are left out of the record and come from the level file, so a game saved
    // without it could never be completed. The archive must report this instead of writing such a
    // record as good.
    SaveWorld(world, CStream::StateNotAllowed);
    EXPECT_EQ(LoadWorld(bytes), nullptr);
}

} // namespace
