/*
 * Builds levels in memory, packs them into an archive on disk and lets the game load them through
 * a real file system. Entries are linked by id: a mission names its level file, and the level file
 * names the terrain set that the constructor adds. A test first adds its entries, then calls
 * Mount, which writes the archive and makes it visible; entries added later do not reach that
 * file. Meanwhile two recording services answer for the shell and the interface and keep the calls
 * that tests compare.
 */
#pragma once

#include "app/state/ShellHooks.h"
#include "core/CArchiveWriter.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/NewGuid.h"
#include "tests/core/MemoryBytes.h"
#include "tests/state/GameFixture.h"
#include "tests/support/LevelFileBytes.h"
#include "tests/support/TempDir.h"
#include "ui/services/CInterfaceService.h"
#include "world/CLevelInfo.h"
#include "world/CNamedPointListArray.h"
#include "world/CTerrainData.h"
#include "world/LevelFiles.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace levelfiles
{

// Different n give different ids. AddLevel uses n for the mission and n + 100 for its level file,
// and 999 is the terrain set, so a test must pick numbers that do not collide.
inline CGuid TestGuid(uint32_t n)
{
    CGuid guid;
    guid.data1 = 0x1E7E1000u + n;
    return guid;
}

// The shell's answers as a headless program gives them, with the calls the game flow makes recorded.
class RecordingShell : public CShellHooks
{
public:
    // Starts no thread: it notes the request, remembers the last value in threadRunning and
    // reports success.
    int32_t RunGameThread(int32_t run) override
    {
        calls.push_back("RunGameThread " + std::to_string(run));
        threadRunning = run;
        return 1;
    }
    int32_t ShowLoadingScreen(const CWStr&, int32_t, int32_t, int32_t) override
    {
        ++shown;
        return 1;
    }
    // The screen counts as shown while more showings than closings are on record. After two
    // showings shown is 2 and closed 0; a single close sets closed to 2, so one call ends both,
    // and a close without a showing changes nothing.
    int32_t IsLoadingScreenShown() override { return shown > closed ? 1 : 0; }
    void CloseLoadingScreen() override { closed = shown; }
    void SetGameRate(uint32_t rate) override { calls.push_back("SetGameRate " + std::to_string(rate)); }
    // The state is recorded at the moment of the call, so a test can tell whether the briefing
    // came before or after a change of state.
    void ShowPendingBriefing() override { calls.push_back("ShowPendingBriefing in state " + std::to_string(CGame::GetState())); }
    bool TakeBenchmarkCampaign(CStr& name) override
    {
        if (benchmark.empty())
            return false;
        // The name is assigned before the clear, because c_str() points into the string being
        // cleared. A second call then finds it empty and returns false.
        name = benchmark.c_str();
        benchmark.clear();
        return true;
    }
    void PrepareLoadWeights(int32_t worldCount, const CInt4* rects, int32_t rectCount, int32_t playerCount,
                            int32_t terrainLoaded) override
    {
        // Gives one comparable line, for example "PrepareLoadWeights 1 (0,0,64,64) players 2
        // terrain 0". With a rectCount of 0 the rects pointer is not read.
        std::string call = "PrepareLoadWeights " + std::to_string(worldCount);
        for (int32_t i = 0; i < rectCount; ++i)
        {
            call += " (" + std::to_string(rects[i].left) + "," + std::to_string(rects[i].top) + "," +
                    std::to_string(rects[i].right) + "," + std::to_string(rects[i].bottom) + ")";
        }
        call += " players " + std::to_string(playerCount) + " terrain " + std::to_string(terrainLoaded);
        calls.push_back(call);
    }

    std::vector<std::string> calls;
    std::string benchmark; // the campaign "-benchmark" names, taken once
    int32_t threadRunning = 0;
    int32_t shown = 0;
    int32_t closed = 0;
};

class RecordingInterface : public CInterfaceService
{
public:
    void SaveCurrentProfile() override { ++profileSaves; }
    // Returns 0 for an enabled campaign, 1 for a disabled one and -1 for a name in neither list.
    // Names are compared without regard to case, and the enabled list is searched first, so it
    // decides for a name that is in both.
    int32_t GetProfileCampaignState(const CStr& name) override
    {
        for (const CStr& entry : enabledCampaigns)
        {
            if (CStr::EqualNoCase(entry, name) != 0)
                return 0;
        }
        for (const CStr& entry : disabledCampaigns)
        {
            if (CStr::EqualNoCase(entry, name) != 0)
                return 1;
        }
        return -1;
    }
    void SetProfileCampaignState(const CStr& name, int32_t disabled) override
    {
        // The call is logged and the name is also appended to the matching list, so later queries
        // see the change.
        calls.push_back(std::string(disabled != 0 ? "Disable " : "Enable ") + name.c_str());
        (disabled != 0 ? disabledCampaigns : enabledCampaigns).push_back(name);
    }
    int32_t profileSaves = 0;
    std::vector<std::string> calls;
    std::vector<CStr> enabledCampaigns;
    std::vector<CStr> disabledCampaigns;
};

// Missions, level files and the terrain set in an archive of a file system of the test's own, with an output folder
// for what the editor writes; the game's services answer as RecordingShell and RecordingInterface.
class LevelFilesFixture : public GameFixture
{
protected:
    LevelFilesFixture()
    {
        m_dir.UseForProgramPaths();
        std::filesystem::create_directories(m_dir.Path() / "data");
        std::filesystem::create_directories(m_dir.Path() / "out");
        m_fs.SetOutputFolder((m_dir.Path() / "out").string().c_str());
        CSWDFileSystem::SetInstance(&m_fs);
        // Drops terrain data that may still be loaded, so that the set added below is the one
        // read.
        FreeTerrainData();
        // A terrain data file of kind 7 without tiles.
        AddEntry("Terrains\\Teren1.dat", TestGuid(999), LevelFiles::TerrainWord,
                 memorybytes::Written(
                     [](CStream& stream)
                     {
                         STerrainFile file;
                         file.kind = 7;
                         CTerrainData::Write(stream, file);
                     }));
    }
    // The body runs before the members are destroyed, so the game closes while the file system and
    // both services still exist. The instance pointer is cleared last, before m_fs goes away.
    ~LevelFilesFixture() override
    {
        CGame::CloseGame();
        CGame::WriteState(CGame::StateStartUp);
        FreeTerrainData();
        CSWDFileSystem::SetInstance(nullptr);
    }

    // Only queues the entry in m_archive; nothing can be loaded from it until Mount has run.
    void AddEntry(const char* name, const CGuid& guid, uint32_t typeWord, std::vector<uint8_t> data)
    {
        m_archive.entries.push_back(levelbytes::GuidEntry(name, guid, typeWord, std::move(data)));
    }

    // A level file of that size; the body word of an old version goes first when given.
    void AddLand(const char* name, const CGuid& guid, int32_t width, int32_t height, uint32_t typeWord = 0x0600444C,
                 std::optional<uint32_t> bodyWord = {}, int32_t border = 8)
    {
        LevelFiles::SLandHead head;
        head.border = border;
        head.name = "Land";
        head.terrain = TestGuid(999);
        AddEntry(name, guid, typeWord,
                 memorybytes::Written(
                     [&](CStream& stream)
                     {
                         if (bodyWord)
                             stream.WriteUInt(*bodyWord);
                         // The version is the top byte of the word in force: 0x0600444C gives 6. A
                         // body word, when present, overrides the type word.
                         const uint32_t version = bodyWord.value_or(typeWord) >> 24;
                         // Versions below 4 name their terrain.
                         if (version >= 4)
                         {
                             LevelFiles::WriteLandHead(stream, width, height, head);
                         }
                         else
                         {
                             // The old layout puts the size and border first, then the level's
                             // name and the terrain's name, which matches the file Teren1.dat
                             // instead of its id.
                             stream.WriteInt(width).WriteInt(height).WriteInt(border);
                             WriteStr(stream, head.name);
                             WriteStr(stream, CStr("Teren1"));
                         }
                         // The layers get the same version as the head, so both halves of the file
                         // follow one layout.
                         levelbytes::WriteFlatLayers(stream, version, width, height);
                     }));
    }

    // The world part of a mission without changes: no deltas, no named points, no objects.
    static void WriteEmptyWorldPart(CStream& stream, uint32_t version)
    {
        // The order is fixed: the delta count, the named points, then the objects as an empty
        // string. From version 10 the points are a saved array; before that a 16-bit zero count
        // stands in their place.
        stream.WriteUShort(0);
        if (version >= 10)
            CNamedPointListArray().Save(stream);
        else
            stream.WriteUShort(0);
        WriteStr(stream, CStr());
    }

    // A mission on a level file; its description names the level and the size.
    void AddMission(const char* name, const CGuid& guid, const CLevelInfo& info, uint32_t typeWord = 0x0C00444D,
                    std::optional<uint32_t> bodyWord = {})
    {
        AddEntry(name, guid, typeWord,
                 memorybytes::Written(
                     [&](CStream& stream)
                     {
                         if (bodyWord)
                             stream.WriteUInt(*bodyWord);
                         info.Write(stream);
                         // Without a body word the default type word 0x0C00444D gives version 12,
                         // which selects the newer point layout.
                         WriteEmptyWorldPart(stream, bodyWord.value_or(typeWord) >> 24);
                     }));
    }

    // Width and height are stored in 16 bits, so sizes above 65535 would be cut off.
    static CLevelInfo Description(const CGuid& land, int32_t width, int32_t height)
    {
        CLevelInfo info;
        info.m_sName = "Test";
        info.m_guidLevel = land;
        info.m_wWidth = static_cast<uint16_t>(width);
        info.m_wHeight = static_cast<uint16_t>(height);
        return info;
    }

    // A mission "Levels\NAME.mis" of n, on a level file "Levels\NAME.lnd" of n + 100.
    void AddLevel(const char* name, uint32_t n, int32_t width, int32_t height, CLevelInfo* changed = nullptr)
    {
        const std::string land = std::string("Levels\\") + name + ".lnd";
        const std::string mission = std::string("Levels\\") + name + ".mis";
        AddLand(land.c_str(), TestGuid(n + 100), width, height);
        CLevelInfo info = Description(TestGuid(n + 100), width, height);
        // A description from the caller replaces the default one completely, name included. Its
        // level id and size are overwritten in the caller's own object, so the same object can be
        // passed for several levels in turn.
        if (changed != nullptr)
        {
            changed->m_guidLevel = info.m_guidLevel;
            changed->m_wWidth = info.m_wWidth;
            changed->m_wHeight = info.m_wHeight;
            info = *changed;
        }
        AddMission(mission.c_str(), TestGuid(n), info);
    }

    // Call it once, after the last entry has been added. A failed write ends only this function,
    // not the test that called it, and the archive is then not mounted.
    void Mount()
    {
        const std::string path = (m_dir.Path() / "data" / "Levels.wd").string();
        ASSERT_TRUE(m_archive.Write(path.c_str()));
        m_fs.AddFile((m_dir.Path() / "data").string().c_str(), "Levels.wd");
    }

    // Members are destroyed in reverse order, so the folder outlives the file system that reads
    // from it.
    testsupport::TempDir m_dir;
    CSWDFileSystem m_fs;
    CArchiveWriter m_archive;
    RecordingShell shell;
    RecordingInterface ui;
    // Declared after shell and ui, so each install is destroyed before the service it points to.
    TServiceInstall<CShellHooks> installShell{&shell};
    TServiceInstall<CInterfaceService> installUi{&ui};
};

} // namespace levelfiles
