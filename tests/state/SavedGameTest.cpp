/*
 * Runs whole games through saving and loading and checks the files, the restored state and the
 * save folder. A save goes out as two zlib streams, a short entry header and then the body; the
 * header readers judge its front, and a load closes the running game and rebuilds it from the
 * body. The fixture starts a mission under a fixed clock and a seeded GUID source, so two saves of
 * equal state can be compared byte for byte. Game globals, the game module and installed services
 * are shared by the whole program, so tests set them before a save, change them before a load and
 * put them back afterwards. Further tests cover how save numbers are chosen, which saves are
 * refused, and what remains after a write or a load fails.
 */
#include "app/state/CGame.h"
#include "app/state/GameModule.h"
#include "app/state/LevelTransfer.h"
#include "app/state/LogicClasses.h"
#include "app/state/SaveHeader.h"
#include "app/state/StateHash.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFile.h"
#include "core/GameRandom.h"
#include "core/Network2/services/NetSession.h"
#include "core/NewGuid.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "graphics/services/CRenderHooks.h"
#include "graphics/services/RendererEffectsRecord.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "objects/units/CMoveable.h"
#include "objects/units/RouteRations.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "sound/services/CSoundService.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace
{

using levelfiles::LevelFilesFixture;
using levelfiles::TestGuid;

// The time of saving is part of the file, so a real clock would make two saves of the same state
// differ.
CSystemTime FixedClock()
{
    CSystemTime time;
    time.year = 2026;
    time.month = 12;
    time.day = 14;
    time.hour = 3;
    return time;
}

// Inflates one zlib stream from the start of data; `used` gets the bytes it took.
std::vector<uint8_t> InflateOne(const std::vector<uint8_t>& data, size_t start, size_t& used)
{
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream z{};
    inflateInit(&z);
    // zlib declares its input pointer without const, although inflate does not write through it.
    z.next_in = const_cast<Bytef*>(data.data() + start);
    z.avail_in = static_cast<uInt>(data.size() - start);
    std::vector<uint8_t> out;
    uint8_t chunk[4096];
    int result = Z_OK;
    // The loop ends at Z_STREAM_END and on any error alike; truncated input ends it with
    // Z_BUF_ERROR once no progress is possible, and the caller gets what was unpacked so far.
    while (result == Z_OK)
    {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    // Input left over belongs to whatever follows this stream. With 100 bytes from start 0 and 70
    // left, `used` is 30, the offset at which the next stream begins.
    used = data.size() - start - z.avail_in;
    inflateEnd(&z);
    return out;
}

// compressBound gives the worst-case size for the buffer; compress2 then overwrites `size` with
// the real length, and the vector is cut to it.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

// A file that cannot be opened gives an empty vector, so callers that compare contents need one
// side known to be filled.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Answers the two played-time formats with 1 and leaves every other key to the caller with 0,
// `out` untouched. The angle brackets belong to the placeholders and do not show in the result:
// "<%0>:<%1>" comes out as 59:59.
int32_t TimeHook(CWStr& out, const char* key)
{
    if (std::strcmp(key, "translateSaveLoadMinSecFormat") == 0)
        out = u"<%0>:<%1>";
    else if (std::strcmp(key, "translateSaveLoadHourMinSecFormat") == 0)
        out = u"<%0>h <%1>:<%2>";
    else
        return 0;
    return 1;
}

// A single game on a 64 x 64 mission, saved into the profile's save folder of the test's output folder.
class SavedGame : public LevelFilesFixture
{
protected:
    // The order matters: the clock and the GUID seed are set before the mission starts, because
    // the start itself writes the restart save 999999. The level must be mounted before it can be
    // started by name.
    SavedGame()
    {
        RegisterLogicClasses(CClassRegistry::Program());
        SetSaveClock(&FixedClock);
        SeedNewGuid(26);
        AddLevel("m1", 1, 64, 64);
        Mount();
        EXPECT_EQ(StartMissionByName("m1"), 1);
    }
    // These hooks are program-wide and would reach into later tests. The translation hook is
    // cleared for every test, though a single one sets it.
    ~SavedGame() override
    {
        SetSaveClock(nullptr);
        UnseedNewGuid();
        SetTranslationHook(nullptr);
    }

    // Save names use backslashes; on disk they lie below the test's output folder with forward
    // slashes.
    std::filesystem::path Physical(const CStr& name)
    {
        std::string path = (m_dir.Path() / "out").string() + "/";
        for (const char* c = name.c_str(); *c != '\0'; ++c)
            path += *c == '\\' ? '/' : *c;
        return path;
    }
    // Asks the game's file system rather than the disk; a file time of 0 means it knows no such
    // file.
    bool Exists(int32_t number) { return m_fs.GetFileTime(MakeSaveName(number)) != 0; }
    // A file of the save folder that is no save.
    void Touch(const CStr& name)
    {
        // Writing through the game's own file class lets the file system learn of the new file, so
        // Exists and the number search see it. The 64 letters are enough for a file that is there
        // but cannot be read as a save.
        CSWDFile file(name, CStream::ModeWrite);
        const std::string text(64, 'x');
        file.write(text.data(), static_cast<int32_t>(text.size()));
        ASSERT_EQ(file.Close(), 1);
    }
    void TouchNumber(int32_t number) { Touch(MakeSaveName(number)); }

    // Given to each save that is compared with another, so the GUID in the header is the same in
    // both.
    CGuid m_id = TestGuid(77);
};

TEST_F(SavedGame, RoundTripKeepsTheGameAndSavesTheSameBytesAgain)
{
    GameModule& module = Module();
    // The values differ from what the load would find after the resets below, so a field the save
    // leaves out shows up as a mismatch.
    g_nGameTick = 4321;
    module.stepCounter = 1234;
    g_nDayLengthPercent = 150;
    g_nDayPhase = 77;
    g_bMiniMapFullRedraw = 1;
    g_nGameRate = 45;
    g_nArtefactRespawnDivisor = 0;
    module.rpgLevelNames = {"First", "Second"};
    module.rpgLevelGuids = {TestGuid(5)};
    module.nextLevelOrder = {3, 1, 2};
    module.nextLevelPosition = 1;
    module.colourFlags[3] = 1;
    LevelTransfer().nextLevelName = "Next";
    LevelTransfer().hasNextLevel = 1;
    module.worldBounds = CInt4(0, 0, 64, 64);
    SeedGameRandom(99);
    // Eleven words, 44 bytes, of generator state are copied out of the stream and compared again
    // after the load.
    uint32_t seeds[11];
    {
        uint8_t* data = nullptr;
        int32_t size = 0;
        // In write mode the stream leaves its buffer in `data`; it is read after Close and freed
        // by the test.
        CMemoryStream stream(&data, &size, CStream::ModeWrite);
        SaveGameSeeds(stream);
        stream.Close();
        std::memcpy(seeds, data, sizeof seeds);
        delete[] data;
    }
    // Area and player count are noted while the game still runs, since the check of the loading
    // bar needs them after it has been closed.
    const CInt4 rect = CGame::GetWorld(0)->m_rect;
    int32_t players = 0;
    for (int32_t slot = 0; slot < CGame::MaxPlayers; ++slot)
        players += CGame::GetPlayer(slot) != nullptr ? 1 : 0;
    const CStr first = MakeSaveName(1);
    ASSERT_EQ(CGame::SaveGame(first, u"Evening", 1, 1, &m_id, 0), 1);

    // The first stream is the file's entry header: signature, flags, version word and GUID.
    const std::vector<uint8_t> bytes = ReadBytes(Physical(first));
    size_t used = 0;
    const std::vector<uint8_t> head = InflateOne(bytes, 0, used);
    // Eight bytes of signature, flags and version, then sixteen of GUID, make 24.
    ASSERT_EQ(head.size(), 24u);
    // The version word is stored low byte first: 47 53 3C 00 is 0x003C5347.
    EXPECT_EQ(std::vector<uint8_t>(head.begin(), head.begin() + 8),
              (std::vector<uint8_t>{0xFF, 0xA1, 0xD0, 0x31, 0x47, 0x53, 0x3C, 0x00}));
    const auto id = m_id.ToBytes();
    EXPECT_TRUE(std::equal(id.begin(), id.end(), head.begin() + 8));

    // What the dialogs read of it.
    CSystemTime time;
    CWStr description;
    CSavePlayersRecord record;
    ASSERT_EQ(ReadSaveInfo(first, time, description, record), 1);
    EXPECT_EQ(time, FixedClock());
    EXPECT_EQ(description, CWStr(u"Evening"));
    EXPECT_EQ(record.network, 0u);
    EXPECT_EQ(record.localPlayer, 0);
    EXPECT_EQ(record.guid, m_id);
    CStr missing;
    // A file that does not exist gets the same code as a missing level file, with its own name
    // reported as the missing one.
    EXPECT_EQ(ReadNetSaveInfo("nothing.sav", missing, record), SaveHeaderLandMissing);
    EXPECT_EQ(missing, CStr("nothing.sav"));
    EXPECT_EQ(CGame::CheckSaveGame(first, missing), SaveHeaderGood);

    CGame::CloseGame();
    // Tick and step counter are wiped so that the values found after the load can only come from
    // the file. The rate is set to 30 for the opposite reason: it must still be 30 afterwards.
    g_nGameTick = 0;
    module.stepCounter = 0;
    g_nGameRate = 30;
    // Calls recorded by the mission start would otherwise be searched along with those of the
    // load.
    shell.calls.clear();
    // Route searches counted before the load do not carry over: a loaded game starts its rations afresh.
    for (int32_t i = 0; i < 5; ++i)
        GroundRouteRation().Count();
    FlyerRouteRation().Count();
    GroundRouteRation().CountRefusal();
    ASSERT_EQ(CGame::LoadGame(first, 0, 0, 0), 1);
    EXPECT_EQ(GroundRouteRation().GetWindowTotal(), 0);
    EXPECT_EQ(GroundRouteRation().GetRefusals(), 0u);
    EXPECT_EQ(FlyerRouteRation().GetWindowTotal(), 0);
    EXPECT_FALSE(GroundRouteRation().IsSpent());
    // The loading bar is weighted by the saved worlds' areas and players; the terrain set is still loaded.
    const std::string weights = "PrepareLoadWeights 1 (" + std::to_string(rect.left) + "," + std::to_string(rect.top) +
                                "," + std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ") players " +
                                std::to_string(players) + " terrain 1";
    EXPECT_NE(std::find(shell.calls.begin(), shell.calls.end(), weights), shell.calls.end());
    EXPECT_EQ(CGame::GetState(), CGame::StateSingle);
    EXPECT_EQ(CGame::GetKind(), CGame::StateSingle);
    EXPECT_EQ(g_nGameTick.load(), 4321u);
    EXPECT_EQ(CGame::GetStepCounter(), 1234u);
    EXPECT_EQ(g_nDayLengthPercent.load(), 150);
    EXPECT_EQ(g_nDayPhase.load(), 77);
    EXPECT_EQ(g_bMiniMapFullRedraw.load(), 1);
    EXPECT_EQ(g_nArtefactRespawnDivisor.load(), 1) << "a saved 0 reads as 1";
    EXPECT_EQ(g_nSaveVersion.load(), SaveVersionWord);
    EXPECT_EQ(module.rpgLevelNames, (std::vector<CStr>{"First", "Second"}));
    EXPECT_EQ(module.rpgLevelGuids, std::vector<CGuid>{TestGuid(5)});
    EXPECT_EQ(module.nextLevelOrder, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(module.nextLevelPosition, 1);
    EXPECT_EQ(module.colourFlags[3], 1);
    EXPECT_EQ(LevelTransfer().nextLevelName, CStr("Next"));
    EXPECT_EQ(module.worldBounds, CInt4(0, 0, 64, 64));
    {
        uint8_t* data = nullptr;
        int32_t size = 0;
        CMemoryStream stream(&data, &size, CStream::ModeWrite);
        SaveGameSeeds(stream);
        stream.Close();
        EXPECT_EQ(std::memcmp(seeds, data, sizeof seeds), 0);
        delete[] data;
    }
    ASSERT_NE(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(CGame::GetWorld(0)->m_rect, rect);
    EXPECT_EQ(CGame::GetCurrentWorld(), CGame::GetWorld(0));
    ASSERT_NE(CGame::GetPlayer(0), nullptr);
    ASSERT_NE(CGame::GetLocalController(), nullptr);
    // The controller must be tied to the newly built player, as the one from before the save went
    // with the closed game.
    EXPECT_EQ(CGame::GetLocalController()->GetGamePlayer(), CGame::GetPlayer(0));
    EXPECT_NE(CGame::GetLocalController()->GetPlayer(), nullptr);

    // The rate is the player's setting, not the save's (outside network games).
    EXPECT_EQ(g_nGameRate.load(), 30u);
    // The load left the rate at 30 and the divisor at 1, while the first file was written with 45
    // and 0. Both go back to the first values, or the byte comparison would fail for a reason that
    // has nothing to do with loading.
    g_nGameRate = 45;
    g_nArtefactRespawnDivisor = 0;
    const CStr second = MakeSaveName(2);
    ASSERT_EQ(CGame::SaveGame(second, u"Evening", 1, 1, &m_id, 0), 1);
    EXPECT_EQ(ReadBytes(Physical(second)), bytes);
}

// The renderer's record at the end of a save: an older save that ends at the empty effect list loads, a record that
// names the game's objects loads, and a damaged count fails the load cleanly.
class RendererRecordHooks : public CRenderHooks
{
public:
    enum Form
    {
        Empty,
        Older,
        Naming,
        Damaged,
    };
    // Called while a save is being written, so whatever a form writes becomes the end of the save
    // body.
    void RendererEffectsSave(CObjectArchive& archive) override
    {
        CRendererEffectsRecord record;
        switch (form)
        {
            case Older:
                // A lone zero is the empty effect list; returning here leaves out the rest of the
                // record that the current form writes.
                archive.WriteInt(0);
                return;
            case Naming:
                // The references are to objects the save already holds, so the load has to resolve
                // them to the rebuilt player and world.
                record.selection = {CGame::GetPlayer(0), CGame::GetWorld(0)};
                record.followed = {CGame::GetPlayer(0)};
                record.picked = CGame::GetPlayer(0);
                break;
            case Damaged:
                // Nothing follows the last number. Taken as a count, 0x10000000 asks for
                // 268,435,456 entries, which the reader has to refuse instead of making room for
                // them.
                archive.WriteInt(1).WriteInt(-1).WriteInt(0x10000000);
                return;
            default:
                break;
        }
        WriteRendererEffects(archive, record);
    }
    Form form = Empty;
};

TEST_F(SavedGame, TheRenderersRecordLoadsInEveryForm)
{
    RendererRecordHooks hooks;
    // The hooks are declared before the installation and so outlive it, since locals are destroyed
    // in reverse order.
    TServiceInstall<CRenderHooks> install(&hooks);
    struct Case
    {
        RendererRecordHooks::Form form;
        int32_t loads;
    };
    for (const Case c : {Case{RendererRecordHooks::Empty, 1}, Case{RendererRecordHooks::Older, 1},
                         Case{RendererRecordHooks::Naming, 1}, Case{RendererRecordHooks::Damaged, 0}})
    {
        // A failed load leaves no game to save, so a case that follows one must start the mission
        // again. This keeps the cases independent of their order.
        if (CGame::GetPlayer(0) == nullptr)
        {
            ASSERT_EQ(StartMissionByName("m1"), 1);
        }
        hooks.form = c.form;
        // The form is added to 30, so the four cases use saves 000030 to 000033 and none reads
        // another's file.
        const CStr name = MakeSaveName(30 + c.form);
        // Even the damaged form saves with 1, because the writer does not judge what the hook puts
        // out; the load is where it must fail.
        ASSERT_EQ(CGame::SaveGame(name, u"Record", 0, 0, &m_id, 0), 1) << c.form;
        CGame::CloseGame();
        EXPECT_EQ(CGame::LoadGame(name, 0, 0, 0), c.loads) << c.form;
        if (c.loads == 0)
        {
            EXPECT_EQ(CGame::GetPlayer(0), nullptr) << "the failed load leaves no game";
            continue;
        }
        ASSERT_NE(CGame::GetPlayer(0), nullptr) << c.form;
        ASSERT_NE(CGame::GetWorld(0), nullptr) << c.form;
    }
}

// The computer side of slot 14 that every start makes owns the wild animals; a save holds no word of it, so a
// loaded game (an older save too) finds it again from its players, and a side that is not one never becomes it.
TEST_F(SavedGame, TheWildAnimalSideIsTheStartsComputerSideOfItsSlotAndALoadFindsItAgain)
{
    CGamePlayer* wild = CGame::GetPlayer(WildAnimalSlot);
    ASSERT_NE(wild, nullptr);
    EXPECT_EQ(CGame::GetWildAnimalPlayer(), wild);
    const CStr name = MakeSaveName(1);
    ASSERT_EQ(CGame::SaveGame(name, u"Wild", 0, 0, &m_id, 0), 1);
    CGame::CloseGame();
    // Closing must drop the pointer; otherwise the check after the load could pass on a leftover
    // from the old game.
    EXPECT_EQ(CGame::GetWildAnimalPlayer(), nullptr);
    ASSERT_EQ(CGame::LoadGame(name, 0, 0, 0), 1);
    ASSERT_NE(CGame::GetPlayer(WildAnimalSlot), nullptr);
    EXPECT_EQ(CGame::GetWildAnimalPlayer(), CGame::GetPlayer(WildAnimalSlot));

    // Which sides are: only a computer side in the wild-animal slot.
    struct Case
    {
        int32_t number;
        int32_t control;
        bool wild;
    };
    // Slot and control must both match: the right slot with a human, or a computer in another kept
    // slot, does not count.
    for (const Case& c : {Case{WildAnimalSlot, CGamePlayer::ControlComputer, true},
                          Case{WildAnimalSlot, CGamePlayer::ControlHuman, false},
                          Case{CGame::KeptSlotA, CGamePlayer::ControlComputer, false}})
    {
        CGamePlayer side;
        side.m_number = c.number;
        side.m_control = c.control;
        EXPECT_EQ(IsWildAnimalSide(&side), c.wild) << c.number << " " << c.control;
    }
    EXPECT_FALSE(IsWildAnimalSide(nullptr));

    // A human side entered in the slot replaces the wild one and is none; the side removed, there is none.
    CGamePlayer* human = CreateGamePlayer(WildAnimalSlot, WildAnimalSlot, 0, 1, 0, 0, u"");
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(CGame::GetWildAnimalPlayer(), nullptr);
    // The human side is marked by its slot, so that removing it has a mark to clear.
    CGame::SetWildAnimalPlayer(WildAnimalSlot);
    EXPECT_EQ(RemoveGamePlayers(human), 1);
    EXPECT_EQ(CGame::GetWildAnimalPlayer(), nullptr);
    // A save that has no side in the slot loads without one.
    const CStr without = MakeSaveName(2);
    ASSERT_EQ(CGame::SaveGame(without, u"Tame", 0, 0, &m_id, 0), 1);
    // Slot 3 is named before the load, and the loaded game must still end without a wild side,
    // whatever was set before.
    CGame::SetWildAnimalPlayer(3);
    ASSERT_EQ(CGame::LoadGame(without, 0, 0, 0), 1);
    EXPECT_EQ(CGame::GetWildAnimalPlayer(), nullptr);
}

TEST_F(SavedGame, HeaderCodes)
{
    // The GUID of the mission's level file; the lookups by GUID below depend on it.
    const CGuid land = TestGuid(101);
    // A header of one world on the mission's level file and the given databases (GUID, name, display, type).
    struct Database
    {
        CGuid guid;
        const char* name;
        const char16_t* display;
        uint32_t typeWord;
    };
    // Writes the fields in the order the reader takes them, each list behind its count. A field
    // moved here would shift all that follow, and the codes below would then come from misread
    // data.
    auto header = [&](uint32_t version, std::vector<Database> databases, const char* landName, const CGuid& landGuid)
    {
        return memorybytes::Written(
            [&](CStream& s)
            {
                s.WriteUInt(version);
                WriteWStr(s, CWStr(u"Save"));
                for (int i = 0; i < 8; ++i)
                    s.WriteUShort(0);
                WriteWStr(s, CWStr(u"Title"));
                s.WriteUInt(0).WriteInt(static_cast<int32_t>(databases.size()));
                for (const Database& d : databases)
                {
                    d.guid.Save(s);
                    WriteStr(s, CStr(d.name));
                    WriteWStr(s, CWStr(d.display));
                    s.WriteUInt(d.typeWord);
                }
                TestGuid(999).Save(s);
                s.WriteInt(1).WriteInt(1);
                WriteStr(s, CStr(landName));
                landGuid.Save(s);
                CInt4(0, 0, 64, 64).Save(s);
            });
    };
    // The bytes are taken by value, which gives the read stream a buffer of its own that lives
    // until the call returns.
    auto code = [](std::vector<uint8_t> bytes, CSaveHeaderInfo& info)
    {
        uint8_t* data = bytes.data();
        int32_t size = static_cast<int32_t>(bytes.size());
        CMemoryStream stream(&data, &size, CStream::ModeRead);
        return ReadSaveHeader(stream, info);
    };
    CSaveHeaderInfo info;
    EXPECT_EQ(code(header(SaveVersionWord, {}, "Levels\\m1.lnd", land), info), 0);
    EXPECT_EQ(info.worldRects, std::vector<CInt4>{CInt4(0, 0, 64, 64)});
    // Each line changes one thing against the good header. Another version word gives 2; a level
    // found by neither name nor GUID gives 3; a level whose name fits but whose GUID differs gives
    // 1. A lost name is forgiven as long as the GUID is found.
    EXPECT_EQ(code(header(0x003B5347, {}, "Levels\\m1.lnd", land), info), 2);
    EXPECT_EQ(code(header(SaveVersionWord, {}, "Levels\\gone.lnd", TestGuid(555)), info), 3);
    EXPECT_EQ(code(header(SaveVersionWord, {}, "Levels\\gone.lnd", land), info), 0) << "found by its GUID";
    EXPECT_EQ(code(header(SaveVersionWord, {}, "Levels\\m1.lnd", TestGuid(555)), info), 1);

    // A main database is taken by its name with the GUID it has now; a supplementary one must keep its GUID.
    EXPECT_EQ(code(header(SaveVersionWord, {{TestGuid(404), "Levels\\m1.mis", u"Main", ParFileTypeWord}},
                          "Levels\\m1.lnd", land),
                   info),
              2)
        << "the file under that name is no database";
    // The check goes by the entry's type word and GUID and not by its contents, so 64 zero bytes
    // will do. The supplementary bit is what separates the two rules.
    AddEntry("Parameters\\Main.par", TestGuid(40), ParFileTypeWord, std::vector<uint8_t>(64, 0));
    AddEntry("Parameters\\Extra.par", TestGuid(41), ParFileTypeWord | ParSupplementaryBit, std::vector<uint8_t>(64, 0));
    // Mounted again so that the two entries just added can be found.
    Mount();
    EXPECT_EQ(code(header(SaveVersionWord,
                          {{TestGuid(404), "Parameters\\Main.par", u"Main", ParFileTypeWord},
                           {TestGuid(41), "Parameters\\Extra.par", u"Extra", ParFileTypeWord | ParSupplementaryBit}},
                          "Levels\\m1.lnd", land),
                   info),
              0);
    EXPECT_EQ(info.databases.GetSize(), 2);
    // The header said 404, but the list gets 40, the GUID the main database has now, because that
    // is what the load has to open.
    EXPECT_EQ(info.databases[0], TestGuid(40));
    EXPECT_EQ(
        code(header(SaveVersionWord,
                    {{TestGuid(404), "Parameters\\Main.par", u"Main", ParFileTypeWord},
                     {TestGuid(405), "Parameters\\Extra.par", u"Extra Units", ParFileTypeWord | ParSupplementaryBit}},
                    "Levels\\m1.lnd", land),
             info),
        4);
    // The missing database is reported by its display name, the one a player would know, and not
    // by its path. The list comes back empty although the main database before it was found.
    EXPECT_EQ(info.missingName, CStr("Extra Units"));
    EXPECT_EQ(info.databases.GetSize(), 0);
}

TEST_F(SavedGame, RefusedSavesWriteNothing)
{
    const CStr name = MakeSaveName(5);
    // Counts recorded releases, so the test can tell a save that was refused at the door from one
    // that began its work.
    const auto consoleReleases = [this]
    {
        return std::count(render.Calls().begin(), render.Calls().end(), "ReleaseConsoleSelection");
    };
    render.ClearCalls();
    // Each reason is set, tried and taken back before the next, so every 0 has one cause.
    g_bMenuScene = 1;
    EXPECT_EQ(CGame::SaveGame(name, u"x", 1, 1, nullptr, 0), 0);
    g_bMenuScene = 0;
    Module().areaScene = 1;
    EXPECT_EQ(CGame::SaveGame(name, u"x", 1, 1, nullptr, 0), 0);
    Module().areaScene = 0;
    Module().benchmarkCampaign = "Intro-benchmark";
    EXPECT_EQ(CGame::SaveGame(name, u"x", 1, 1, nullptr, 0), 0);
    Module().benchmarkCampaign = CStr();
    EXPECT_EQ(CGame::SaveGame(name, nullptr, 1, 1, nullptr, 0), 0);
    EXPECT_EQ(consoleReleases(), 0) << "a refused save leaves the console's picked object alone";
    // This name climbs out of the player's folder and is refused as well. It stands after the
    // count above, which therefore says nothing about it.
    EXPECT_EQ(CGame::SaveGame("..\\outside.sav", u"x", 1, 1, nullptr, 0), 0);
    EXPECT_FALSE(Exists(5));
    EXPECT_FALSE(std::filesystem::exists(Physical(name)));

    // A save lets the console's picked object go before it writes (its reference would be counted in the save).
    render.ClearCalls();
    ASSERT_EQ(CGame::SaveGame(name, u"x", 0, 0, nullptr, 0), 1);
    ASSERT_FALSE(render.Calls().empty());
    // The release must come before every other renderer call of the save, hence the check of the
    // first entry and not of mere presence.
    EXPECT_EQ(render.Calls().front(), "ReleaseConsoleSelection");
}

TEST_F(SavedGame, RingsAndNumbers)
{
    // Quick saves 020000 and 020001 present, 020002 free: 020003 goes and the save takes 020002.
    TouchNumber(20000);
    TouchNumber(20001);
    TouchNumber(20003);
    // The ring works by its gap: the save fills the first free slot and removes the one after it,
    // so the next save finds its place without looking at file times.
    ASSERT_EQ(CGame::QuickSave(nullptr, nullptr), 1);
    EXPECT_TRUE(Exists(20002));
    EXPECT_FALSE(Exists(20003));

    // All four autosaves: 090000 is overwritten and nothing deleted; with only 090003 missing, 090000 goes.
    for (int32_t n = 90000; n < 90004; ++n)
        TouchNumber(n);
    // A full ring has no gap, so the choice falls back to the first slot.
    EXPECT_EQ(ChooseRingSlot(90000, 4), 90000);
    for (int32_t n = 90000; n < 90004; ++n)
        EXPECT_TRUE(Exists(n)) << n;
    ASSERT_EQ(CGame::DeleteSaveGame(MakeSaveName(90003)), 1);
    // The follower wraps round: slot 3 of 4 is followed by (3 + 1) % 4 = 0, so 090000 is deleted.
    EXPECT_EQ(ChooseRingSlot(90000, 4), 90003);
    EXPECT_FALSE(Exists(90000));

    // An autosave needs a side that still has a live unit.
    EXPECT_EQ(CGame::AutoSave(0, nullptr, nullptr), 0);
    // Still free, since ChooseRingSlot picks a number and writes nothing, and the refused autosave
    // wrote nothing either.
    EXPECT_FALSE(Exists(90003));
    // With one it takes the first free slot of the ring (090000; its follower 090001 goes); a unit that left the
    // map counts no more.
    CPlayer* side = CGame::GetLocalController()->GetPlayer();
    // The side needs the unit entered as its own and the unit linked; clearing the link below is
    // enough to make the side count as having no live unit.
    auto* unit = new CMoveable();
    side->OnUnitCreated(unit, 1, nullptr);
    unit->SetLinked();
    EXPECT_EQ(CGame::AutoSave(1, nullptr, nullptr), 1);
    EXPECT_TRUE(Exists(90000));
    EXPECT_FALSE(Exists(90001));
    unit->ClearLinked();
    EXPECT_EQ(CGame::AutoSave(0, nullptr, nullptr), 0);
    // 090001 is now the first free slot, so this is where the autosave would have gone had it not
    // been refused.
    EXPECT_FALSE(Exists(90001));
    unit->Release();
}

// In a network session only the host saves; a session that is only being set up is none yet; the menus' scene
// never saves.
TEST_F(SavedGame, TheAutosaveCheckFollowsTheSessionWord)
{
    // Replaces the session's flag word alone, which is enough to play host, client or no session
    // without a network.
    class SaveSessionWord : public CNetSession
    {
    public:
        uint32_t GetSessionFlags() override { return flags; }
        uint32_t flags = 0;
    };
    SaveSessionWord session;
    // The session object is declared first, so it is still there when the installation is undone.
    TServiceInstall<CNetSession> install(&session);
    CPlayer* side = CGame::GetLocalController()->GetPlayer();
    auto* unit = new CMoveable();
    side->OnUnitCreated(unit, 1, nullptr);
    unit->SetLinked();
    struct Case
    {
        const char* what;
        uint32_t flags;
        int32_t menuScene;
        int32_t saved;
    };
    // Connecting without a running game still counts as playing alone and saves. The client is
    // refused for being connected without hosting, and the last case is refused by the menu flag
    // even though no session exists.
    const Case cases[] = {
        {"no session", 0, 0, 1},
        {"set up, connecting", CNetSession::SESSION_INITIALISED | CNetSession::SESSION_CONNECTING, 0, 1},
        {"host", CNetSession::SESSION_HOSTING | CNetSession::SESSION_GAME_RUNNING, 0, 1},
        {"client", CNetSession::SESSION_CONNECTED | CNetSession::SESSION_GAME_RUNNING, 0, 0},
        {"menus' scene", 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        session.flags = c.flags;
        g_bMenuScene = c.menuScene;
        EXPECT_EQ(CGame::AutoSave(0, nullptr, nullptr), c.saved) << c.what;
    }
    // The flag is global and would make later saves refuse, in this test or the next.
    g_bMenuScene = 0;
    unit->ClearLinked();
    unit->Release();
}

TEST_F(SavedGame, RegularSavesTakeTheNextNumberAndKeepTheirRestartCopy)
{
    // 25000 lies above the own numbers and the named file has no number, so the highest own one is
    // 7 and the new save becomes 000008.
    TouchNumber(3);
    TouchNumber(7);
    TouchNumber(25000);
    CStr folder = GetProfileSaveFolder();
    Touch(folder + "named.sav");
    ASSERT_TRUE(Exists(999999)) << "the start wrote the restart save";
    ASSERT_EQ(CGame::SaveGameNew(u"Next", nullptr), 1);
    EXPECT_TRUE(Exists(8));
    // A restart copy has the save's number plus 100000, here 8 + 100000.
    EXPECT_TRUE(Exists(100008));
    // The copy is taken from the restart save of the running mission, so the new save can later be
    // restarted from the same beginning.
    EXPECT_EQ(ReadBytes(Physical(MakeSaveName(100008))), ReadBytes(Physical(MakeSaveName(999999))));

    // Deleting 000008 takes its restart copy and its thumbnail along.
    Touch(folder + "000008.jpg");
    EXPECT_EQ(CGame::DeleteSaveGame(MakeSaveName(8)), 1);
    EXPECT_FALSE(Exists(8));
    EXPECT_FALSE(Exists(100008));
    EXPECT_EQ(m_fs.GetFileTime(folder + "000008.jpg"), 0u);
    // The second call finds no file and answers 0.
    EXPECT_EQ(CGame::DeleteSaveGame(MakeSaveName(8)), 0);

    // Beyond 50 saves (the named one counts, 025000 does not) the oldest goes.
    for (int32_t n = 10; n < 57; ++n)
        TouchNumber(n);
    ASSERT_EQ(CGame::SaveGameNew(u"Full", nullptr), 1);
    EXPECT_TRUE(Exists(57));
    EXPECT_FALSE(Exists(3)) << "the oldest";
}

TEST_F(SavedGame, ANewSaveNeverTakesAQuickSaveSlot)
{
    // With 019999 taken the next number would be the first quick-save slot, which the quick saves' ring writes
    // over: the lowest free number is taken instead.
    TouchNumber(0);
    // 19999 + 1 would be 20000, the first quick-save slot. 0 is taken too, so the lowest free
    // number is 1.
    TouchNumber(19999);
    ASSERT_EQ(CGame::SaveGameNew(u"Gap", nullptr), 1);
    EXPECT_TRUE(Exists(1));
    EXPECT_FALSE(Exists(20000));
    EXPECT_EQ(ChooseOwnSaveNumber({}), 0);
    // Numbers outside the own range are passed over: -1, 25000 and 999999 do not count, the
    // highest left is 4, and the answer is 5.
    EXPECT_EQ(ChooseOwnSaveNumber({-1, 4, 25000, 999999}), 5);
    // The top number is taken, so the search starts from the bottom and finds 0 free.
    EXPECT_EQ(ChooseOwnSaveNumber({1, 2, OwnSaveLimit - 1}), 0);
    // Every own number taken: the save does nothing.
    std::vector<int32_t> all(static_cast<size_t>(OwnSaveLimit));
    std::iota(all.begin(), all.end(), 0);
    // -1 tells the caller there is no number left; falling back to any number would overwrite a
    // save.
    EXPECT_EQ(ChooseOwnSaveNumber(all), -1);
}

TEST_F(SavedGame, FailedSavesKeepTheSaveTheyWereToReplace)
{
    const CStr name = MakeSaveName(20000);
    ASSERT_EQ(CGame::SaveGame(name, u"Good", 1, 1, nullptr, 0), 1);
    const std::vector<uint8_t> good = ReadBytes(Physical(name));
    // Removed so that the check at the end means something: a copy found there could then only
    // come from a failed save.
    ASSERT_EQ(CGame::DeleteSaveGame(MakeSaveName(120000)), 1) << "the restart copy of the good save";

    // The final write fails (a full disk).
    std::filesystem::create_symlink("/dev/full", Physical(name).string() + ".part");
    EXPECT_EQ(CGame::SaveGame(name, u"Lost", 1, 1, nullptr, 0), 0);
    EXPECT_EQ(ReadBytes(Physical(name)), good);
    // symlink_status looks at the link itself. A plain exists would follow it to the device, which
    // is always there, and would not tell whether the save cleaned up.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Physical(name).string() + ".part")));

    // A section fails (the world's level file is gone): nothing enters, and no restart copy is taken.
    const std::vector<uint8_t> restart = ReadBytes(Physical(MakeSaveName(999999)));
    // With its level file gone the world cannot write its section, so this failure comes from the
    // contents and not from the disk.
    m_fs.Remove("Levels\\m1.lnd");
    EXPECT_EQ(CGame::SaveGame(name, u"Broken", 1, 1, nullptr, 0), 0);
    EXPECT_EQ(ReadBytes(Physical(name)), good);
    EXPECT_FALSE(Exists(120000));
}

TEST_F(SavedGame, TheBackgroundCompressorSavesTheSameBytesAndAFailedWriteKeepsTheOldSave)
{
    // Sets the stream's program-wide threshold for one scope and puts the default back at its end,
    // even when an assertion leaves the test early.
    struct DeflateFrom
    {
        explicit DeflateFrom(int64_t from) { CStream::SetBackgroundDeflateFrom(from); }
        ~DeflateFrom() { CStream::SetBackgroundDeflateFrom(CStream::DefaultBackgroundDeflateFrom); }
    };
    const CStr name = MakeSaveName(7);
    std::vector<uint8_t> alone;
    {
        // With -1 the reference file is written without the background compressor. The inner block
        // ends this setting before the next one begins, so the two do not overlap.
        const DeflateFrom use(-1);
        ASSERT_EQ(CGame::SaveGame(name, u"Same", 0, 0, &m_id, 0), 1);
        alone = ReadBytes(Physical(name));
    }
    // From 0 the background compressor does the work, and the file must match the reference
    // exactly, so that where the work is done never shows in a save.
    const DeflateFrom use(0);
    ASSERT_EQ(CGame::SaveGame(name, u"Same", 0, 0, &m_id, 0), 1);
    EXPECT_EQ(ReadBytes(Physical(name)), alone);
    // Loading the file and saving it again shows that it can be read back and that the rebuilt
    // game gives the same bytes.
    ASSERT_EQ(CGame::LoadGame(name, 0, 0, 0), 1);
    ASSERT_EQ(CGame::SaveGame(name, u"Same", 0, 0, &m_id, 0), 1);
    EXPECT_EQ(ReadBytes(Physical(name)), alone);

    // The compressor's own write fails (a full disk): the save answers 0 and the old file stays.
    std::filesystem::create_symlink("/dev/full", Physical(name).string() + ".part");
    EXPECT_EQ(CGame::SaveGame(name, u"Lost", 0, 0, &m_id, 0), 0);
    // The write fails away from the calling code here, so its result has to be collected before
    // the old file may be replaced.
    EXPECT_EQ(ReadBytes(Physical(name)), alone);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Physical(name).string() + ".part")));
}

TEST_F(SavedGame, DamagedBodyClosesTheGameAndNetworkSavesNeedANetworkLoad)
{
    const CStr name = MakeSaveName(1);
    ASSERT_EQ(CGame::SaveGame(name, u"Whole", 1, 1, nullptr, 0), 1);
    // Changes the state word alone, while the game stays the same single mission. That is enough
    // to have the save marked as one of a network game.
    CGame::WriteState(CGame::StateNetwork);
    const CStr network = MakeSaveName(2);
    ASSERT_EQ(CGame::SaveGame(network, u"Net", 0, 0, nullptr, 0), 1);
    CGame::WriteState(CGame::StateSingle);

    // A network save loaded as a single game is refused before the running game is touched.
    CW* running = CGame::GetWorld(0);
    EXPECT_EQ(CGame::LoadGame(network, 0, 0, 0), 0);
    EXPECT_EQ(CGame::GetWorld(0), running);
    EXPECT_EQ(CGame::GetState(), CGame::StateSingle);

    // The body cut short behind the header: the half-read game goes and the front end comes back.
    const std::vector<uint8_t> bytes = ReadBytes(Physical(name));
    // The first stream's length is where the body's stream begins, so the header can be copied
    // unchanged into the damaged file.
    size_t headLength = 0;
    InflateOne(bytes, 0, headLength);
    size_t bodyLength = 0;
    std::vector<uint8_t> body = InflateOne(bytes, headLength, bodyLength);
    // Two thirds remain: a body of 9000 bytes is cut to 6000.
    body.resize(body.size() * 2 / 3);
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headLength));
    // Packed again as a complete zlib stream, so unpacking succeeds and the load fails where the
    // game's own data runs out, with part of the game already built.
    const std::vector<uint8_t> packed = Deflate(body);
    cut.insert(cut.end(), packed.begin(), packed.end());
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the load opens it.
    std::ofstream(Physical(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    EXPECT_EQ(CGame::LoadGame(name, 0, 0, 0), 0);
    EXPECT_EQ(CGame::GetState(), CGame::StateFrontEnd);
    // Every world slot is checked, because a load that stopped halfway could have filled some of
    // them.
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
        EXPECT_EQ(CGame::GetWorld(slot), nullptr);
    EXPECT_EQ(CGame::GetPlayer(0), nullptr);
    EXPECT_EQ(CGame::GetLocalController(), nullptr);
}

TEST_F(SavedGame, NetworkSavesOfAGameTypeAreListedWhenTheyCanBeLoaded)
{
    // 255 leads to the network folders, where the second argument picks RTS or RPG; another number
    // such as 3 leads to the folder of that campaign.
    const CStr folder = InterfaceService().GetSaveFolderFor(255, 0);
    EXPECT_EQ(folder, CStr("Players\\Default\\Network-RTS\\"));
    EXPECT_EQ(InterfaceService().GetSaveFolderFor(255, 1), CStr("Players\\Default\\Network-RPG\\"));
    EXPECT_EQ(InterfaceService().GetSaveFolderFor(3, 0), CStr("Players\\Default\\Campaigns3\\"));
    // The saves below must carry the network mark to be listed, so the state is switched for them
    // and switched back before the listing.
    CGame::WriteState(CGame::StateNetwork);
    ASSERT_EQ(CGame::SaveGame(folder + "000001.sav", u"One", 0, 0, &m_id, 0), 1);
    const CGuid other = TestGuid(78);
    ASSERT_EQ(CGame::SaveGame(folder + "000002.sav", u"Two", 0, 0, &other, 0), 1);
    // Neither a save of another folder nor a file that is no save is listed.
    ASSERT_EQ(CGame::SaveGame(MakeSaveName(3), u"Elsewhere", 0, 0, nullptr, 0), 1);
    Touch(folder + "000004.sav");
    CGame::WriteState(CGame::StateSingle);

    // The list starts with one stray entry, which must be gone afterwards: the call replaces the
    // contents and does not append.
    std::vector<CNetSaveEntry> list(1);
    ListNetworkSaves(0, list);
    EXPECT_EQ(list, (std::vector<CNetSaveEntry>{{m_id, 0}, {other, 0}}));
    ListNetworkSaves(1, list);
    // The role-playing folder holds no saves, so the two entries from the first call must be
    // cleared.
    EXPECT_TRUE(list.empty());
}

TEST_F(SavedGame, NamesAndPlayedTime)
{
    EXPECT_EQ(MakeSaveName(8), CStr("Players\\Default\\Skirmish\\000008.sav"));
    // The number is read from the digits that open the file name, after the last backslash: "17x"
    // gives 17, a dot in the folder name does no harm, and a name without leading digits or an
    // empty one gives -1.
    for (const auto& [name, number] : std::vector<std::pair<const char*, int32_t>>{
             {"a\\b\\000123.sav", 123}, {"a.b\\17x.sav", 17}, {"a\\named.sav", -1}, {"a\\", -1}, {"42", 42}})
        EXPECT_EQ(ParseSaveNumber(name), number) << name;
    EXPECT_EQ(MakeThumbnailName("a\\000008.sav"), CStr("a\\000008.jpg"));
    // Without an extension there is nothing to replace, and the answer is an empty name.
    EXPECT_EQ(MakeThumbnailName("a\\x"), CStr());
    SetTranslationHook(&TimeHook);
    // Time is counted in steps, 30 to the second, and rounded down: 107999 / 30 gives 3599 whole
    // seconds, or 59:59. One step more is 3600 seconds and changes to the hour format. 65 seconds
    // show that both parts are padded to two digits.
    EXPECT_EQ(FormatPlayedTime(107999), CWStr(u"59:59"));
    EXPECT_EQ(FormatPlayedTime(108000), CWStr(u"1h 00:00"));
    EXPECT_EQ(FormatPlayedTime(65 * 30), CWStr(u"01:05"));
}

} // namespace

// A save cut anywhere, even inside its last four bytes (the checksum), is refused with a trace line naming it instead
// of loading as if whole.
TEST_F(SavedGame, SavesCutAnywhereAreRefused)
{
    const CStr name = MakeSaveName(5);
    ASSERT_EQ(CGame::SaveGame(name, u"Whole", 1, 1, nullptr, 0), 1);
    const std::vector<uint8_t> whole = ReadBytes(Physical(name));
    // The whole file loads first, so every refusal below is due to the cut alone.
    ASSERT_EQ(CGame::LoadGame(name, 0, 0, 0), 1);
    // Cuts of 1 to 4 bytes touch just the checksum, where all the game's data is still present; 5
    // to 8 reach into the compressed data before it, and the last drops half the file.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{6}, size_t{7}, size_t{8},
                       whole.size() / 2})
    {
        std::ofstream(Physical(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size() - cut));
        // The file was rewritten outside the game's file system, so it is entered again to have
        // its new size known.
        m_fs.AddFile((m_dir.Path() / "out").string().c_str(), name);
        // A fresh capture for each cut keeps the line of an earlier refusal from answering for
        // this one.
        testsupport::TraceLogCapture trace;
        EXPECT_EQ(CGame::LoadGame(name, 0, 0, 0), 0) << cut;
        bool traced = false;
        for (const std::string& line : trace.Lines())
            traced = traced || line.find(name.c_str()) != std::string::npos;
        EXPECT_TRUE(traced) << cut;
    }
}

namespace
{

// A sound service that reports a playing one-shot sound of the first player and a loop owned by it.
class PlayingSounds : public CSoundService
{
public:
    // Two lists, each a count of 1 followed by two object references. The player stands first in
    // the one-shot row and second in the loop row, with null in the other place.
    void SaveSoundState(CObjectArchive& archive) override
    {
        archive.WriteInt(1);
        archive.WriteObjectRef(m_source);
        archive.WriteObjectRef(nullptr);
        archive.WriteInt(1);
        archive.WriteObjectRef(nullptr);
        archive.WriteObjectRef(m_source);
    }

    // Borrowed from the running game and not released here; it must be set before the service is
    // installed for a save.
    CSerializable* m_source = nullptr;
};

TEST_F(SavedGame, TheSoundRowsAreSavedButNeitherHashedNorRestored)
{
    // Taken before any sound service of the test is installed, as the value both later hashes must
    // equal.
    const uint64_t silent = ComputeStateHash();
    ASSERT_NE(silent, 0u);
    const CStr quiet = MakeSaveName(1);
    ASSERT_EQ(CGame::SaveGame(quiet, u"Evening", 1, 1, &m_id, 0), 1);
    PlayingSounds sounds;
    sounds.m_source = CGame::GetPlayer(0);
    ASSERT_NE(sounds.m_source, nullptr);
    const CStr loud = MakeSaveName(2);
    {
        // The service is in place for one hash and one save. It is gone before the load, which
        // replaces the player that m_source points to.
        const TServiceInstall<CSoundService> install(&sounds);
        EXPECT_EQ(ComputeStateHash(), silent) << "what is audible differs per machine";
        ASSERT_EQ(CGame::SaveGame(loud, u"Evening", 1, 1, &m_id, 0), 1);
    }
    EXPECT_NE(ReadBytes(Physical(loud)), ReadBytes(Physical(quiet))) << "the save holds the rows";
    ASSERT_EQ(CGame::LoadGame(loud, 0, 0, 0), 1);
    EXPECT_EQ(ComputeStateHash(), silent) << "the rows are read and let go";
    const CStr again = MakeSaveName(3);
    // Saved with the same text, GUID and clock as the quiet one, so any difference could only be
    // state the load brought back.
    ASSERT_EQ(CGame::SaveGame(again, u"Evening", 1, 1, &m_id, 0), 1);
    EXPECT_EQ(ReadBytes(Physical(again)), ReadBytes(Physical(quiet))) << "no sound came back";
}

} // namespace
