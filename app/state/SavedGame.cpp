// Saving and loading the whole running game: one compressed object archive with the dialogs' header, the players
// record, the game-flow values and every world, player and the controller.
#include "app/state/CGame.h"
#include "app/state/GameModule.h"
#include "app/state/LevelTransfer.h"
#include "app/state/SharedSearchResults.h"
#include "app/state/SaveHeader.h"
#include "app/state/ShellHooks.h"
#include "app/state/StateHash.h"
#include "core/CEntryHeader.h"
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "script/natives/CampaignState.h"
#include "script/runtime/CCompiledScript.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStrArray.h"
#include "core/GameRandom.h"
#include "core/NewGuid.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "core/Utf8Text.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CClassRegistry.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/TypeIdStreams.h"
#include "objects/units/RouteRations.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "sound/services/CSoundService.h"
#include "ui/services/CInterfaceService.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/LevelFiles.h"
#include "world/MiniMap.h"
#include "world/ObjectGrid.h"

#include <cstring>

namespace
{

constexpr int32_t RestartSaveNumber = 999999;
constexpr int32_t RestartCopyOffset = 100000;
// The array stream form: count and growth step, then the elements.
constexpr int32_t ArrayStep = 0;
constexpr int32_t MaxListEntries = 65536;
// Larger than any grid of worlds; the loading bar multiplies the quarters of two sides.
constexpr int32_t MaxWeightedCoordinate = 0x10000;
// The minimap's full-redraw request as the game being loaded saved it.
int32_t s_savedMiniMapRedraw = 0;

void WriteArrayHead(CStream& stream, size_t count)
{
    stream.WriteInt(static_cast<int32_t>(count)).WriteInt(ArrayStep);
}

// The count of an array read back, bounded by the bytes left (0 on failure, with the stream failed).
int32_t ReadArrayHead(CStream& stream, int32_t elementSize)
{
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    if (!stream.IsGood() || count <= 0)
        return 0;
    if (count > MaxListEntries || !stream.CheckCount(count, elementSize))
    {
        stream.SetState(CStream::StateFailure);
        return 0;
    }
    return count;
}

// The statistics table of the level transfer: its columns, then three words.
void SaveStatisticsTable(CStream& stream, const CLevelTransfer& transfer)
{
    const CStatisticsColumnArray& columns = transfer.table.m_columns;
    WriteArrayHead(stream, static_cast<size_t>(columns.GetSize()));
    for (int32_t i = 0; i < columns.GetSize(); ++i)
    {
        WriteStr(stream, columns[i].name);
        CIntArray(columns[i].first).Save(stream);
        CIntArray(columns[i].second).Save(stream);
    }
    stream.WriteInt(transfer.rpgMarker).WriteInt(0).WriteInt(0);
}

void LoadStatisticsTable(CStream& stream, CLevelTransfer& transfer)
{
    transfer.table.Clear();
    const int32_t count = ReadArrayHead(stream, 20);
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        CStatisticsColumn column;
        ReadStr(stream, column.name);
        column.first.Load(stream);
        column.second.Load(stream);
        transfer.table.m_columns.Add(column);
    }
    int32_t spare = 0;
    stream.ReadInt(transfer.rpgMarker).ReadInt(spare).ReadInt(spare);
}

// Rows 3 to 25.
void SaveFlowRows(CStream& stream, const GameModule& module)
{
    stream.WriteInt(CGame::GetState()).WriteInt(CGame::GetKind()).WriteInt(g_bRPGGame);
    CStr terrain;
    CSWDFileSystem::Instance().GetNameByGuid(terrain, GetCurrentTerrainId());
    const char* slash = std::strrchr(terrain.c_str(), '\\');
    std::string stem = slash != nullptr ? slash + 1 : terrain.c_str();
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos)
        stem.resize(dot);
    WriteStr(stream, CStr(stem.c_str()));
    stream.WriteInt(g_nArtefactRespawnDivisor).WriteInt(module.joinOpen).WriteUInt(g_nGameRate);
    SaveGameSeeds(stream);
    WriteTypeIdAsName(stream, module.experienceTableId);
    WriteArrayHead(stream, module.rpgLevelGuids.size());
    for (const CGuid& guid : module.rpgLevelGuids)
        guid.Save(stream);
    CStrArray names;
    for (const CStr& name : module.rpgLevelNames)
        names.Add(name);
    names.Save(stream);
    CIntArray order;
    for (int32_t entry : module.nextLevelOrder)
        order.Add(entry);
    order.Save(stream);
    stream.WriteInt(module.nextLevelPosition);
    CLevelTransfer& transfer = LevelTransfer();
    transfer.statistics.Save(stream);
    stream.WriteInt(transfer.blocked);
    SaveStatisticsTable(stream, transfer);
    // The race of the side played here differs between the machines of one game: the state hash leaves it out.
    stream.WriteInt(IsWritingStateHash() ? 0 : transfer.localRace)
        .WriteInt(transfer.hasNextLevel != 0 ? 1 : 0)
        .WriteInt(transfer.spare);
    WriteStr(stream, transfer.nextLevelName);
    stream.WriteInt(g_bFullTick).WriteInt(module.campaignKind);
    CIntArray types;
    for (int32_t type : module.characterTypes)
        types.Add(type);
    WriteTypeIdArray(stream, types);
    CIntArray masks;
    for (uint16_t mask : module.characterMasks)
        masks.Add(mask);
    masks.Save(stream);
    for (int32_t flag : module.colourFlags)
        stream.WriteInt(flag);
}

// Rows 7 to 25 back into the module (rows 3 to 6 are read by the load itself); the saved game rate is kept aside.
void LoadFlowRows(CStream& stream, GameModule& module, uint32_t& savedRate)
{
    int32_t divisor = 0;
    stream.ReadInt(divisor).ReadInt(module.joinOpen).ReadUInt(savedRate);
    g_nArtefactRespawnDivisor = divisor == 0 ? 1 : divisor;
    LoadGameSeeds(stream);
    int32_t experience = -1;
    ReadTypeIdByName(stream, experience);
    SetExperienceTable(experience);
    module.rpgLevelGuids.clear();
    for (int32_t i = ReadArrayHead(stream, 16); i > 0 && stream.IsGood(); --i)
    {
        CGuid guid;
        guid.Load(stream);
        module.rpgLevelGuids.push_back(guid);
    }
    CStrArray names;
    names.Load(stream);
    module.rpgLevelNames.clear();
    for (int32_t i = 0; i < names.GetSize(); ++i)
        module.rpgLevelNames.push_back(names[i]);
    CIntArray order;
    order.Load(stream);
    module.nextLevelOrder.assign(order.GetData(), order.GetData() + order.GetSize());
    stream.ReadInt(module.nextLevelPosition);
    CLevelTransfer& transfer = LevelTransfer();
    transfer.statistics.Load(stream);
    stream.ReadInt(transfer.blocked);
    LoadStatisticsTable(stream, transfer);
    stream.ReadInt(transfer.localRace).ReadInt(transfer.hasNextLevel).ReadInt(transfer.spare);
    ReadStr(stream, transfer.nextLevelName);
    int32_t fullTick = 0;
    stream.ReadInt(fullTick).ReadInt(module.campaignKind);
    g_bFullTick = fullTick;
    CIntArray types;
    ReadTypeIdArray(stream, types);
    module.characterTypes.assign(types.GetData(), types.GetData() + types.GetSize());
    CIntArray masks;
    masks.Load(stream);
    module.characterMasks.clear();
    for (int32_t i = 0; i < masks.GetSize(); ++i)
        module.characterMasks.push_back(static_cast<uint16_t>(masks[i]));
    if (stream.IsGood())
        PreloadCharacterMeshes();
    for (int32_t& flag : module.colourFlags)
        stream.ReadInt(flag);
}

// Row 26: the campaign; a campaign script whose record cannot be written fails the save.
void SaveCampaignRow(CObjectArchive& archive)
{
    if (SaveCampaignState(archive) == 0)
        archive.SetState(CStream::StateNotAllowed);
}

// Rows 27 to 40.
void SaveObjectRows(CObjectArchive& archive, GameModule& module)
{
    for (CW* world : module.worlds)
        archive.WriteObjectRef(world);
    archive.WriteObjectRef(module.currentWorld);
    for (CGamePlayer* player : module.players)
        archive.WriteObjectRef(player);
    archive.WriteUShort(module.humanPlayersMask);
    archive.WriteUInt(g_nGameTick).WriteUInt(module.stepCounter);
    archive.WriteInt(g_nDayLengthPercent).WriteInt(g_nDayPhase);
    module.worldBounds.Save(archive);
    // The minimap shows what the side played here sees: the state hash leaves it out, as it does the controller, and
    // the request to redraw it whole, which a load makes and the first tick with a view of a world serves.
    archive.WriteInt(IsWritingStateHash() ? 0 : g_bMiniMapFullRedraw.load()).WriteInt(g_bFullPassRequest);
    archive.WriteObjectRef(module.localController);
    if (!IsWritingStateHash())
        MiniMapSave(archive);
    // The sources and owners of the sounds playing (a load lets go of them). What is audible depends on this
    // machine's listener and sound device, so the state hash writes the two lists empty, as it leaves out the minimap.
    if (IsWritingStateHash())
        archive.WriteInt(0).WriteInt(0);
    else
        SoundService().SaveSoundState(archive);
    // The renderer's record last. What it names (the selection frame, the previews, the item under the mouse) is
    // this machine's view of the game, so the state hash writes it as an empty list.
    if (IsWritingStateHash())
        archive.WriteInt(0);
    else
        RenderHooks().RendererEffectsSave(archive);
}

// Rows 27 to 40 back: everything read enters the module at once, so that closing the game frees it after a failure.
CW* LoadObjectRows(CObjectArchive& archive, GameModule& module)
{
    for (size_t i = 0; i < module.worlds.size(); ++i)
    {
        archive.ReadTypedObjectRef(module.worlds[i]);
        // A damaged save may name one world in two rows: the game owns each world once, so the second row is
        // dropped (closing would free the world twice) and the save refused.
        for (size_t j = 0; j < i && module.worlds[i] != nullptr; ++j)
        {
            if (module.worlds[j] == module.worlds[i])
            {
                module.worlds[i] = nullptr;
                archive.SetState(CStream::StateNotAllowed);
            }
        }
    }
    CW* current = nullptr;
    archive.ReadTypedObjectRef(current);
    for (size_t i = 0; i < module.players.size(); ++i)
    {
        archive.ReadTypedObjectRef(module.players[i]);
        if (module.players[i] != nullptr && module.players[i]->m_number != static_cast<int32_t>(i))
            archive.SetState(CStream::StateNotAllowed);
    }
    // The wild-animal side is found again as the start made it: the computer side of its slot.
    const CGamePlayer* wild = module.players[static_cast<size_t>(WildAnimalSlot)];
    module.wildAnimalPlayer = IsWildAnimalSide(wild) ? WildAnimalSlot : -1;
    archive.ReadUShort(module.humanPlayersMask);
    uint32_t tick = 0;
    uint32_t steps = 0;
    int32_t dayLength = 0;
    int32_t dayPhase = 0;
    archive.ReadUInt(tick).ReadUInt(steps).ReadInt(dayLength).ReadInt(dayPhase);
    g_nGameTick = tick;
    module.stepCounter = steps;
    g_nDayLengthPercent = dayLength;
    g_nDayPhase = dayPhase;
    module.worldBounds.Load(archive);
    int32_t redraw = 0;
    int32_t fullPass = 0;
    archive.ReadInt(redraw).ReadInt(fullPass);
    g_bMiniMapFullRedraw = redraw;
    s_savedMiniMapRedraw = redraw;
    g_bFullPassRequest = fullPass;
    archive.ReadTypedObjectRef(module.localController);
    MiniMapLoad(archive);
    // The sound's lists and the renderer's record: every object read is let go.
    for (int32_t list = 0; list < 2 && archive.IsGood(); ++list)
    {
        const int32_t perEntry = 2;
        int32_t count = 0;
        archive.ReadInt(count);
        if (count < 0 || !archive.CheckCount(count, 4 * perEntry))
            break;
        for (int32_t i = 0; i < count * perEntry && archive.IsGood(); ++i)
        {
            CSerializable* object = nullptr;
            archive.ReadObjectRef(object);
            if (archive.LastReadDefinedObject())
                archive.ReleaseReadObject(object);
        }
    }
    if (archive.IsGood())
        RenderHooks().RendererEffectsLoad(archive);
    return current;
}

// Leaves a failed load: the half-read game goes and the front end comes back.
int32_t AbandonLoad(const char* name, const char* reason)
{
    TraceLog("CGame::LoadGame: \"%s\": %s\n", name, reason);
    ShellHooks().CloseLoadingScreen();
    CGame::CloseGame();
    ApplyGameState(CGame::StateFrontEnd);
    CGame::WriteState(CGame::StateFrontEnd);
    InterfaceService().FrontEndOnStateChange(CGame::StateFrontEnd);
    return 0;
}

// The type data word whose bit marks passive objects that a joining player sees in their first form.
constexpr int32_t FieldDataClassLayout = 33;
constexpr int32_t ResetForJoinBit = 0x400;

bool IsCharacterOf(CGeneric* object, const CPlayer* player)
{
    auto* unit = dynamic_cast<CRPGUnit*>(object);
    return unit != nullptr && unit->IsActive() && unit->IsPlayerCharacter() != 0 && unit->GetPlayer() == player;
}

} // namespace

void CheckRolePlayingAfterLoad(CLocalPlayer* controller, CW* world, int32_t joinLoad)
{
    CPlayer* player = controller != nullptr ? controller->GetPlayer() : nullptr;
    if (player == nullptr || world == nullptr)
        return;
    const CInt4 rect = world->m_rect;
    if (joinLoad == 0)
    {
        bool found = false;
        if (CPlayerUnitList* units = *player->GetUnits(); units != nullptr)
        {
            for (CGeneric* unit : *units)
                found = found || IsCharacterOf(unit, player);
        }
        if (!found)
            objectgrid::Walk(rect.left / 4, rect.top / 4, (rect.right + 3) / 4, (rect.bottom + 3) / 4, false,
                             [&](CGeneric* object) { found = found || IsCharacterOf(object, player); });
        if (!found)
            controller->ShowRecreateRPGCharacterDialog();
        return;
    }
    // A joining player's game starts every marked passive object in the first form of its category.
    objectgrid::Walk(rect.left / 4, rect.top / 4, (rect.right + 3) / 4, (rect.bottom + 3) / 4, false,
                     [](CGeneric* object)
                     {
                         auto* passive = dynamic_cast<CPassive*>(object);
                         const CParRecord* record = object->GetTypeRecord();
                         if (passive == nullptr || !object->IsActive() || record == nullptr ||
                             !IsA(object->GetClassId(), ClassIds::Passive) ||
                             (record->GetInt(FieldDataClassLayout) & ResetForJoinBit) == 0 ||
                             (object->GetTypeId() & 0xFFFF) == 0)
                             return;
                         passive->SetTypeIndex(0);
                     });
}

namespace
{

CStr RestartCopyName(const char* name, int32_t number)
{
    const char* slash = std::strrchr(name, '\\');
    const std::string folder = slash != nullptr ? std::string(name, static_cast<size_t>(slash - name + 1)) : "";
    return CStr(folder.c_str()) + StrFormat("%06d%s", number + RestartCopyOffset, ".sav");
}

} // namespace

int32_t CGame::SaveGame(const char* name, const char16_t* description, int32_t keepRestartCopy, int32_t thumbnail,
                        const CGuid* guid, int32_t dynamicSave)
{
    GameModule& module = Module();
    if (g_bMenuScene != 0 || module.areaScene != 0 || IsBenchmarkCampaignNamed() || name == nullptr ||
        description == nullptr)
        return 0;
    RenderHooks().ReleaseConsoleSelection();
    auto* file = new CSWDFile(name, CStream::WriteCompressed);
    CObjectArchive archive;
    archive.SetClassFactory(&CClassRegistry::Program());
    archive.SetSavedGame(true);
    if (!file->IsOpen())
    {
        delete file;
        return 0;
    }
    if (archive.Attach(file) == 0 || !archive.IsGood())
    {
        archive.Close();
        return 0;
    }
    g_nSaveVersion = SaveVersionWord;
    const CGuid id = guid != nullptr ? *guid : NewGuid();
    const auto idBytes = id.ToBytes();
    WriteEntryHeader(archive, idBytes.data(), nullptr, SaveVersionWord, 1);
    module.dynamicSave = dynamicSave;
    const CWStr text(description);
    WriteSaveHeader(archive, text);
    WriteGamePlayersRecord(archive, text, guid);
    SaveFlowRows(archive, module);
    SaveCampaignRow(archive);
    SaveObjectRows(archive, module);
    const bool written = archive.GetState() == CStream::StateOk;
    const int32_t closed = archive.Close();
    module.dynamicSave = 0;
    // A save that did not reach the file system is a failure (the file it was to replace stays).
    if (!written || closed == 0)
    {
        TraceLog("CGame::SaveGame: \"%s\" was not written\n", name);
        return 0;
    }
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    const int32_t number = ParseSaveNumber(name);
    if (keepRestartCopy != 0 && number != -1)
    {
        const CStr restart = MakeSaveName(RestartSaveNumber);
        if (files.GetFileTime(restart) != 0)
            files.CopyFile(MakeSaveName(number + RestartCopyOffset), restart);
    }
    if (thumbnail != 0)
    {
        const CStr picture = MakeThumbnailName(name);
        if (!picture.IsEmpty())
            RenderHooks().WriteScreenshotJpeg(picture, 0, 0, 100, 100);
    }
    if (IsNetGame() == 0)
        ShellHooks().RequestTickResync();
    return 1;
}

int32_t CGame::LoadGame(const char* name, int32_t restoreRestartCopy, int32_t expectNetwork, int32_t joinLoad)
{
    GameModule& module = Module();
    if (module.areaScene != 0 || name == nullptr)
        return 0;
    ShellHooks().FlushInput();
    CObjectArchive archive;
    archive.SetClassFactory(&CClassRegistry::Program());
    CSWDFileInfo info;
    g_nSaveVersion = CSWDFileSystem::Instance().Lookup(name, info) != nullptr ? info.typeWord : 0;
    auto* file = new CSWDFile(name, CStream::ReadCompressed);
    if (!file->IsOpen())
    {
        delete file;
        return 0;
    }
    archive.Attach(file);
    ShellHooks().ShowLoadingScreen(CWStr(), 0, 0, 0);
    CSaveHeaderInfo header;
    const int32_t code = archive.IsGood() ? ReadSaveHeader(archive, header) : SaveHeaderLandMissing;
    CSavePlayersRecord record;
    if (code != SaveHeaderBadVersion && code != SaveHeaderLandMissing && code != SaveHeaderDatabaseMissing)
        ReadSavePlayersRecord(archive, record);
    if (!archive.IsGood() || code == SaveHeaderBadVersion || code == SaveHeaderLandMissing ||
        code == SaveHeaderDatabaseMissing || (record.network != 0) != (expectNetwork != 0))
    {
        TraceLog("CGame::LoadGame: \"%s\" is refused (header %d)\n", name, code);
        ShellHooks().CloseLoadingScreen();
        return 0;
    }
    ShellHooks().ShowLoadingLevelName(header.description);
    // The rectangles come from the file: one outside any grid counts as empty for the loading bar.
    std::vector<CInt4> weightRects = header.worldRects;
    for (CInt4& rect : weightRects)
    {
        if (rect.left < 0 || rect.top < 0 || rect.right < rect.left || rect.bottom < rect.top ||
            rect.right > MaxWeightedCoordinate || rect.bottom > MaxWeightedCoordinate)
            rect = CInt4(0, 0, 0, 0);
    }
    ShellHooks().PrepareLoadWeights(header.worldCount, weightRects.data(), static_cast<int32_t>(weightRects.size()),
                                    header.playerCount,
                                    header.terrainSet.IsSet() && header.terrainSet == GetCurrentTerrainId() ? 1 : 0);

    // From here the running game is replaced. Built-in script modules read from the file serve the units made later.
    struct SharingBuiltIns
    {
        SharingBuiltIns() { CCompiledScript::SetSharingLoadedBuiltIns(true); }
        ~SharingBuiltIns() { CCompiledScript::SetSharingLoadedBuiltIns(false); }
    } sharing;
    int32_t state = 0;
    int32_t kind = 0;
    int32_t rpg = 0;
    archive.ReadInt(state).ReadInt(kind).ReadInt(rpg);
    if (g_nGameState != StateFrontEnd)
        LeaveRunningGame();
    CGame::WriteKind(kind);
    g_bRPGGame = rpg;
    g_bMenuScene = 0;
    ResetRouteRations();
    ClearSharedSearchResults();
    ShellHooks().AdvanceLoadingProgress(0);
    if (!archive.IsGood() || state < StateCampaign || state > StateNetwork)
        return AbandonLoad(name, "damaged game state");
    LoadParamDatabase(header.databases);
    CStr terrain;
    ReadStr(archive, terrain);
    const CGuid terrainId = CGuid::FromBytes(GetResourceFileGuid(LevelFiles::TerrainPattern, nullptr, terrain.c_str()));
    if (!archive.IsGood() || LoadTerrainData(terrainId) == 0)
        return AbandonLoad(name, "the terrain set does not load");

    uint32_t savedRate = 0;
    LoadFlowRows(archive, module, savedRate);
    if (archive.IsGood() && LoadCampaignState(archive) == 0)
        archive.SetState(CStream::StateNotAllowed);
    CW* current = archive.IsGood() ? LoadObjectRows(archive, module) : nullptr;
    if (!archive.IsGood())
        return AbandonLoad(name, "damaged game");
    // Everything is read: the file must be whole up to here, its checksum included.
    if (!archive.CheckEnd())
        return AbandonLoad(name, "the file is cut short or its checksum is wrong");
    for (CW* world : module.worlds)
    {
        if (world == nullptr)
            continue;
        RenderHooks().ResetEffects();
        InterfaceService().AddWorld(world);
        if (MiniMapGetWorld() == nullptr)
            MiniMapSetWorld(world);
        module.currentWorld = world;
        world->AfterGameLoad();
    }
    RenderHooks().LoadColourVariantTextures();
    module.currentWorld = current;
    // The minimap's world as the save names it is attached anew, which makes its picture for it.
    if (CW* shown = MiniMapGetWorld(); shown != nullptr)
        MiniMapSetWorld(shown);
    for (CGamePlayer* player : module.players)
    {
        if (player != nullptr)
            RenderHooks().AddPlayer(player);
    }
    if (module.localController != nullptr)
        InterfaceService().SetController(module.localController);
    ShellHooks().CloseLoadingScreen();

    InterfaceService().ResetInterface(state, 1, 0);
    InterfaceService().ResetRPGCharacterUploadTimer();
    RenderHooks().SetGameState(state);
    InterfaceService().ClearDialogState();
    ShellHooks().SetCatchUpDivisor(state == StateNetwork ? 1 : 5);
    ShellHooks().RunGameThread(1);
    CGame::WriteState(state);
    archive.Close();
    // Attaching the minimap's world above drew it whole. Registering the worlds asked for a full redraw too, and
    // that request also brings the next tick's full passes: the loaded game takes back the request the saved game
    // held, so its ticks go on as the saved game's would have.
    g_bMiniMapFullRedraw = s_savedMiniMapRedraw;

    const int32_t number = ParseSaveNumber(name);
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    if (restoreRestartCopy != 0 && number != -1)
    {
        const CStr copy = MakeSaveName(number + RestartCopyOffset);
        if (files.GetFileTime(copy) != 0)
            files.CopyFile(MakeSaveName(RestartSaveNumber), copy);
    }
    if (module.currentWorld != nullptr)
        InterfaceService().SwitchToWorld(module.currentWorld, 0);
    InterfaceService().RefreshAfterLoad();
    if (IsNetGame() == 0)
        ShellHooks().RequestTickResync();
    if (IsNetGame() != 0 && g_bMenuScene == 0)
    {
        if (g_bRPGGame != 0)
            CheckRolePlayingAfterLoad(module.localController, module.worlds[0], joinLoad);
        if (module.joinOpen != 0)
            ShellHooks().OpenGameForJoining();
        ShellHooks().SetGameRate(savedRate);
    }
    return 1;
}

int32_t CGame::DeleteSaveGame(const char* name)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    if (name == nullptr || files.DeleteFile(name) == 0)
        return 0;
    const CStr picture = MakeThumbnailName(name);
    if (!picture.IsEmpty())
        files.DeleteFile(picture);
    const int32_t number = ParseSaveNumber(name);
    if (number != -1 && number < RestartCopyOffset)
        files.DeleteFile(RestartCopyName(name, number));
    return 1;
}

int32_t CGame::CheckSaveGame(const char* name, CStr& missingName)
{
    CSWDFile file(name, CStream::ReadCompressed);
    if (!file.IsOpen())
    {
        missingName = name != nullptr ? name : "";
        return SaveHeaderLandMissing;
    }
    CSaveHeaderInfo header;
    const int32_t code = ReadSaveHeader(file, header);
    missingName = header.missingName;
    return code;
}

CStateHashArchive::CStateHashArchive() : m_controller(Module().localController)
{
    SetClassFactory(&CClassRegistry::Program());
}

void CStateHashArchive::WriteObjectRef(CSerializable* object)
{
    CObjectArchive::WriteObjectRef(object != nullptr && object == m_controller ? nullptr : object);
}

bool WriteHashedState(CStateHashArchive& archive)
{
    GameModule& module = Module();
    const CStateHashScope scope;
    SaveFlowRows(archive, module);
    SaveCampaignRow(archive);
    SaveObjectRows(archive, module);
    return archive.GetState() == CStream::StateOk;
}

uint64_t ComputeStateHash()
{
    uint64_t hash = CHashStream::OffsetBasis;
    CStateHashArchive archive;
    if (archive.Attach(new CHashStream(hash)) == 0)
        return 0;
    const bool written = WriteHashedState(archive);
    archive.Close();
    if (written)
        return hash;
    TraceLog("StateHash: the game's state could not be written\n");
    return 0;
}
