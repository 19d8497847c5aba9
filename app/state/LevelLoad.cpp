// Loading missions into world slots and the editor's level files.

#include "app/state/CGame.h"

#include "app/state/GameModule.h"
#include "app/state/LevelSeries.h"
#include "app/state/ShellHooks.h"
#include "core/CEntryHeader.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/NewGuid.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "editor/services/CEditorService.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CRenderHooks.h"
#include "players/CGamePlayer.h"
#include "script/mission/CAIW.h"
#include "sound/services/CSoundService.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/LevelFiles.h"

#include <cstring>

namespace
{

constexpr uint32_t ReadCompressed = CStream::ModeRead | 0x6000;
constexpr uint32_t WriteCompressed = CStream::ModeWrite | 0x6000;
// A flags word carries options in its low 16 bits and a file version in its high 16: 0x00120003
// splits into options 3 and version 0x00120000.
constexpr uint32_t FlagsMask = 0xFFFF;
constexpr uint32_t VersionMask = 0xFFFF0000;
constexpr uint32_t EditorRecomputeFlags = 1;
constexpr uint32_t EditorRecomputeExtra = 0x1000000;
const char EditorFolder[] = "Editor\\";

// The occupied rectangles and the candidates of the last placement.
CRectArray& OccupiedRects()
{
    static CRectArray rects;
    return rects;
}

CRectArray& CandidateRects()
{
    static CRectArray rects;
    return rects;
}

void Append(CRectArray& rects, const CInt4& rect)
{
    rects.SetSize(rects.GetSize() + 1, -1, 1);
    rects[rects.GetSize() - 1] = rect;
}

// Two rectangles intersect when they share cells; rectangles that only touch, and empty ones, do not.
bool Intersects(const CInt4& a, const CInt4& b)
{
    if (a.left >= a.right || a.top >= a.bottom || b.left >= b.right || b.top >= b.bottom)
        return false;
    // Right and bottom edges are exclusive: spans 0..64 and 64..128 do not meet, because 64 < 64
    // is false.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void Refuse(const CStr& name, const char* reason)
{
    TraceLog("CGame::LoadLevel: \"%s\" refused: %s\n", name.c_str(), reason);
}

// The level's computer players: campaigns and the role-playing rules take the players the level defines.
void CreateLevelPlayers(const CLevelInfo& info)
{
    GameModule& module = Module();
    if (g_nGameState != CGame::StateCampaign && module.campaignKind != 11 && module.campaignKind != 12 &&
        g_bRPGGame == 0)
        return;
    for (int32_t slot = 0; slot < CGame::MaxPlayers; ++slot)
    {
        const int32_t flags = info.m_aPlayers[slot].dwFlags;
        // A slot that is already filled keeps its player, whatever the level defines for it.
        if (CGame::GetPlayer(slot) != nullptr)
            continue;
        int32_t race = -1;
        // The race sits in bits 4 to 7, so 0x30 in the flags gives race 3. Under the role-playing
        // rules slots 0 to 7 do not take a race from the level, but a kept slot among them can
        // still get one from the branch below.
        if ((flags & CLevelInfo::PlayerStartSet) != 0 && !(g_bRPGGame != 0 && slot < 8))
            race = (flags >> 4) & 0xF;
        else if (slot == CGame::KeptSlotA || slot == CGame::KeptSlotB)
            race = FirstDefinedRace();
        if (race < 0)
            continue;
        auto* player = new CGamePlayer;
        // The first argument has just this slot's bit set, 8 for slot 3. A player that fails to
        // initialise has not been handed on yet, so it is deleted here.
        if (player->Init(1u << slot, slot, race, CGamePlayer::ControlComputer, 0, 0, u"") == 0)
        {
            delete player;
            continue;
        }
        AddGamePlayer(player);
    }
}

// The file name of a registered file without folder and extension.
CStr BareFileName(const CGuid& guid)
{
    CStr name;
    CSWDFileSystem::Instance().GetNameByGuid(name, guid);
    const char* text = name.c_str();
    const char* slash = std::strrchr(text, '\\');
    // The folder is cut first, so a dot in a folder name cannot be taken for the extension. Only
    // the last dot counts: "Big.Lake.x" becomes "Big.Lake".
    std::string bare = slash != nullptr ? slash + 1 : text;
    const size_t dot = bare.rfind('.');
    if (dot != std::string::npos)
        bare.resize(dot);
    return CStr(bare.c_str());
}

// The end of every load but a failed world: the loading screen and the caches of the outermost load go.
int32_t FinishLoad(int32_t result, int32_t keepResources)
{
    GameModule& module = Module();
    // The value before the decrement decides: with two loads open, the inner one finds 2 and
    // leaves the loading screen and the caches to the outer one, which finds 1.
    const int32_t found = module.loadCount--;
    if (found <= 1)
    {
        ShellHooks().CloseLoadingScreen();
        if (keepResources == 0)
        {
            MeshService().ReleasePreloaded();
            SoundService().WavePacksRelease();
        }
        RenderHooks().TerrainReleaseTextures();
        RenderHooks().ReleaseCachedTextures();
    }
    module.levelLoading = 0;
    InterfaceService().RefreshAfterLoad();
    if (IsNetGame() == 0 || g_bMenuScene != 0)
        ShellHooks().RequestTickResync();
    return result;
}

} // namespace

// Looks for a free rectangle of the given size in the grid that all worlds share. It tries the
// origin and then places along the right and lower edges of each loaded world; the first candidate
// that stays inside the grid and overlaps no world wins. Only these positions are tried, so a
// result of 0 does not prove that the grid is full. In that case place is left unchanged.
int32_t FindWorldPlace(int32_t width, int32_t height, CInt4& place)
{
    CRectArray& occupied = OccupiedRects();
    CRectArray& candidates = CandidateRects();
    occupied.SetSize(0, -1, 1);
    candidates.SetSize(0, -1, 1);
    Append(candidates, CInt4(0, 0, width, height));
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        const CW* world = CGame::GetWorld(slot);
        if (world == nullptr)
            continue;
        const CInt4& r = world->m_rect;
        Append(occupied, r);
        // With one 64 x 64 world at the origin, a 32 x 32 newcomer has the candidates 0,0, then
        // 64,0 twice, then 0,64 twice. The first overlaps, so 64,0 is taken, provided the grid
        // reaches to 96.
        Append(candidates, CInt4(r.right, 0, r.right + width, height));
        Append(candidates, CInt4(r.right, r.top, r.right + width, r.top + height));
        Append(candidates, CInt4(0, r.bottom, width, r.bottom + height));
        Append(candidates, CInt4(r.left, r.bottom, r.left + width, r.bottom + height));
    }
    for (int32_t i = 0; i < candidates.GetSize(); ++i)
    {
        const CInt4& candidate = candidates[i];
        if (candidate.right > CW::GridSize || candidate.bottom > CW::GridSize)
            continue;
        bool free = true;
        for (int32_t j = 0; j < occupied.GetSize() && free; ++j)
            free = !Intersects(candidate, occupied[j]);
        if (free)
        {
            place = candidate;
            return 1;
        }
    }
    return 0;
}

// The world script (a CScriptInstance) goes to the new world; when the load fails the caller keeps it.
int32_t CGame::LoadLevel(const CGuid& mission, void* worldScript, uint32_t loadFlags, int32_t worldIndex,
                         int32_t keepResources)
{
    using namespace LevelFiles;
    GameModule& module = Module();
    module.levelLoading = 1;
    ShellHooks().FlushInput();
    if (ShellHooks().IsLoadingScreenShown() == 0)
        ShellHooks().ShowLoadingScreen(CWStr(), 0, 1, 1);

    CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    CStr missionName;
    fileSystem.GetNameByGuid(missionName, mission);
    CObjectArchive missionArchive;
    if (missionName.IsEmpty() || missionArchive.Attach(new CSWDFile(missionName, ReadCompressed)) == 0)
    {
        Refuse(missionName, "no such file");
        return FinishLoad(0, keepResources);
    }
    const uint32_t magic = ReadMissionMagic(GetTypeWord(missionName), missionArchive);
    // A caller that sets the high half of loadFlags insists on exactly that version; a value of
    // 0xFFFF or less accepts the version the file has.
    if (magic == 0 || (loadFlags > FlagsMask && (loadFlags & VersionMask) != (magic & VersionMask)))
    {
        Refuse(missionName, "not a mission of a readable version");
        return FinishLoad(0, keepResources);
    }
    loadFlags &= FlagsMask;
    CLevelInfo info;
    // From here on the version comes from the file itself and only the options come from the
    // caller.
    if (info.Read(missionArchive, (magic & VersionMask) | loadFlags) == 0)
    {
        Refuse(missionName, "damaged level description");
        return FinishLoad(0, keepResources);
    }
    CreateLevelPlayers(info);

    CStr landName;
    fileSystem.GetNameByGuid(landName, info.m_guidLevel);
    CObjectArchive landArchive;
    if (landName.IsEmpty() || landArchive.Attach(new CSWDFile(landName, ReadCompressed)) == 0)
    {
        Refuse(missionName, "its level file is missing");
        return FinishLoad(0, keepResources);
    }
    // The size follows the header in the file, so the magic is read first and the two numbers
    // next. LoadTerrain later continues from this position and gets the size as arguments.
    const uint32_t landMagic = ReadLandMagic(GetTypeWord(landName), landArchive);
    int32_t width = 0;
    int32_t height = 0;
    landArchive.ReadInt(width).ReadInt(height);
    // The mission's description states the size too. A level file of another size is turned away
    // here, before a world is created for it.
    if (landMagic == 0 || !landArchive.IsGood() || width != info.m_wWidth || height != info.m_wHeight)
    {
        Refuse(missionName, "its level file does not match");
        return FinishLoad(0, keepResources);
    }
    // Up to this point worldScript has not been passed on, so these refusals leave it with the
    // caller untouched.
    if (worldIndex < 0 || worldIndex >= MaxWorlds || GetWorld(worldIndex) != nullptr)
    {
        Refuse(missionName, "the world slot is taken");
        return FinishLoad(0, keepResources);
    }
    CInt4 place;
    if (FindWorldPlace(width, height, place) == 0)
    {
        Refuse(missionName, "no room in the world grid");
        return FinishLoad(0, keepResources);
    }

    // The world holds the script from here on. That is why each failure below calls
    // TakeScriptInstance before the world goes: the caller destroys the script after a failed
    // load, and it must not be freed twice.
    auto* world = new CW(&info, worldScript);
    // The level file is read to its end: it must be whole, its checksum included.
    if (world->LoadTerrain(landArchive, info.m_guidLevel, width, height, loadFlags | (landMagic & VersionMask),
                           place.left, place.top, worldIndex, keepResources) == 0 ||
        !landArchive.CheckEnd())
    {
        Refuse(missionName, "its level file does not load");
        world->m_script->TakeScriptInstance();
        delete world;
        if (g_nGameState != StateFrontEnd)
            SetGameState(StateFrontEnd);
        ShellHooks().CloseLoadingScreen();
        module.levelLoading = 0;
        return 0;
    }
    int32_t result = 0;
    // Until AddWorld succeeds the world belongs to this function and is deleted directly.
    // Afterwards the slot table holds it, so a failure has to go through DestroyWorlds instead.
    if (AddWorld(world, worldIndex) == 0)
    {
        Refuse(missionName, "the world does not fit its slot");
        world->m_script->TakeScriptInstance();
        delete world;
    }
    else
    {
        // The mission archive has stayed open since the level description was read, and RCRC goes
        // on from that position; nothing may read from the archive in between.
        result = world->RCRC(missionArchive, loadFlags | (magic & VersionMask));
        if (result != 0 && !missionArchive.CheckEnd())
            result = 0;
        if (result == 0)
        {
            // Nothing of the half-made world stays: it leaves the table and the game returns to the front end.
            Refuse(missionName, "damaged world part");
            world->m_script->TakeScriptInstance();
            DestroyWorlds(world, 0);
            if (g_nGameState != StateFrontEnd)
                SetGameState(StateFrontEnd);
        }
    }
    return FinishLoad(result, keepResources);
}

// Saves the current world as a land and a mission. The mission file is opened and gets its header
// first, then the land is saved, and the mission's body follows only if that worked. The result is
// therefore 0 unless the land, the body and the closing of the file all succeeded.
int32_t CGame::SaveLevel(const char* name, const CGuid& guid, uint32_t flags)
{
    using namespace LevelFiles;
    CW* world = GetCurrentWorld();
    if (world == nullptr || name == nullptr)
        return 0;
    uint32_t magic = MissionWord;
    // A version in the high half replaces the default word: flags 0x00120001 give a magic made of
    // 0x00120000 and the mission letters, with options 1 left over.
    if (flags > FlagsMask)
    {
        magic = (flags & VersionMask) | MissionLetters;
        flags &= FlagsMask;
    }
    CStr path;
    FormatResourcePath(path, MissionPattern, nullptr, name);
    if (EditorService().IsAltFolderSwitchOn() == 0)
        path = CStr(EditorFolder) + path;
    CObjectArchive archive;
    if (archive.Attach(new CSWDFile(path, WriteCompressed)) == 0)
        return 0;
    // A set guid is kept, so saving again under it leaves the mission's id as it was; an unset one
    // gets a new id.
    const CGuid id = guid.IsSet() ? guid : NewGuid();
    const auto idBytes = id.ToBytes();
    WriteEntryHeader(archive, idBytes.data(), name, magic, 1);
    // A land with an id keeps the name registered for it, even when the mission is saved under
    // another name. Without an id it takes the mission's name.
    const CStr landName = world->m_landGuid.IsSet() ? BareFileName(world->m_landGuid) : CStr(name);
    int32_t result = 0;
    if (world->SaveLevel(landName, CGuid(), flags) != 0 && archive.IsGood())
    {
        result = world->SaveMission(archive, (magic & VersionMask) | flags);
        SetDeferredFlag();
    }
    // Closing can still report a failure, and that overrides a body that seemed to be written.
    if (archive.Close() == 0)
        result = 0;
    return result;
}

// Puts a land without mission or script into slot 0. Name, header, size fields and version are
// checked before DestroyWorlds runs, so a refusal up to there leaves the loaded worlds alone. A
// failure after it ends in the front end, as the old worlds are already given up.
int32_t CGame::LoadTerrainLevel(const CGuid& land, uint32_t requiredVersion)
{
    using namespace LevelFiles;
    CStr landName;
    CSWDFileSystem::Instance().GetNameByGuid(landName, land);
    CObjectArchive archive;
    if (landName.IsEmpty() || archive.Attach(new CSWDFile(landName, ReadCompressed)) == 0)
        return 0;
    const uint32_t magic = ReadLandMagic(GetTypeWord(landName), archive);
    int32_t width = 0;
    int32_t height = 0;
    archive.ReadInt(width).ReadInt(height);
    // requiredVersion is compared with the high half of the magic in place, so it must be passed
    // as 0x00120000 and not as 0x12; 0 accepts any version.
    if (magic == 0 || !archive.IsGood() || (requiredVersion != 0 && (magic & VersionMask) != requiredVersion))
        return 0;
    DestroyWorlds(nullptr, 0);
    auto* world = new CW;
    if (world->LoadTerrain(archive, land, width, height, magic & VersionMask, 0, 0, 0, 0) == 0 || !archive.CheckEnd())
    {
        TraceLog("CGame::LoadTerrainLevel: \"%s\" does not load\n", landName.c_str());
        delete world;
        if (g_nGameState != StateFrontEnd)
            SetGameState(StateFrontEnd);
        return 0;
    }
    CW* previous = GetCurrentWorld();
    AddWorld(world, 0);
    RecomputeWorlds(world, EditorRecomputeFlags, EditorRecomputeExtra);
    // A world that was current before AddWorld stays current; only without one does the new land
    // take that role.
    SetCurrentWorld(previous != nullptr ? previous : world);
    return 1;
}

int32_t CGame::SaveTerrain(const char* name, const CGuid& guid, uint32_t flags)
{
    CW* world = GetCurrentWorld();
    if (world == nullptr)
        return 0;
    // Null and an empty name mean the same: save under the name registered for the land's id.
    const CStr fileName = name != nullptr && *name != '\0' ? CStr(name) : BareFileName(world->m_landGuid);
    return world->SaveLevel(fileName, guid, flags);
}
