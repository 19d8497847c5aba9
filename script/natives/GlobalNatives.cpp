/*
 * Gives scripts a set of functions under the class name ScriptGlobal and passes their calls on to
 * the interface, sound, terrain and game state services. Text arguments arrive as CGuestText and
 * are first narrowed to an optional CStr; most functions do nothing when there is no text, while a
 * few pass null or an empty text on. Sounds either play at once through PlayWave or go into the
 * campaign sound queue with a delay. The two terrain number functions at the end stand outside the
 * namespace because other code can call them through the header. BindGlobalNatives ties everything
 * to the native table.
 */
#include "script/natives/GlobalNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ProgramExit.h"
#include "app/state/ShellHooks.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/ResourcePath.h"
#include "core/Translation.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CParamDatabase.h"
#include "players/CLocalPlayer.h"
#include "script/natives/CampaignMissionNatives.h"
#include "script/natives/CampaignState.h"
#include "script/natives/StringSlotNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"
#include "sound/services/CSoundService.h"
#include "ui/services/CInterfaceService.h"
#include "world/CTerrainData.h"
#include "world/LevelFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace globalnatives
{

// Interface flag word: an end video plays once the game has ended.
constexpr uint32_t EndVideoFlag = 0x200000;
// The message boxes scripts open stay over every window.
constexpr uint32_t SystemModalBox = 0x1000;
// The load dialog's mode for scripts.
constexpr int32_t LoadDialogMode = 2;
// "Video\%s.twv" and "Terrains\TEREN%d.dat" through the string table.
constexpr int32_t VideoPattern = 5889;
// Valid sound kinds run from 0 to 9.
constexpr int32_t SoundKinds = 10;

// An empty optional means the script's text could not be had, which is not the same as an empty
// string. The result owns its characters, so a c_str pointer taken from it is good only while the
// optional lives.
std::optional<CStr> Text(const CGuestText& text)
{
    return text.Narrow();
}

// Without a key the text stays empty, so ShowMessage still opens its box, with nothing in it.
CWStr TranslatedOrEmpty(const std::optional<CStr>& key)
{
    CWStr text;
    if (key)
        TranslateHook(text, key->c_str());
    return text;
}

// Relies on the order of the state values: each state below StateFrontEnd counts as being in the
// game.
bool InGame()
{
    return CGame::GetState() < CGame::StateFrontEnd;
}

// ---- Program, game end and dialogs -------------------------------------------------------------------------------

void SetExitCode(int32_t code)
{
    // The code is stored before the quit is requested, so it is in place by the time the program
    // goes down.
    SetProgramExitCode(code);
    InterfaceService().RequestQuit(0);
}

int32_t GetFPS()
{
    return static_cast<int32_t>(RenderHooks().GetFrameRate());
}

// The video is optional, the end of the game is not: the message box opens even when the name is
// missing or the file is not found.
void EndGameWithVideo(CGuestText video)
{
    if (const std::optional<CStr> name = Text(video))
    {
        CStr path;
        CSWDFileSystem::Instance().GetPhysicalPath(path, name->c_str());
        // An empty path means the file system has no such file. The path serves only this test;
        // the interface gets the name the script gave. The flag is raised only together with a
        // video name.
        if (!path.IsEmpty())
        {
            InterfaceService().SetEndVideo(*name);
            InterfaceService().SetInterfaceFlags(EndVideoFlag);
        }
    }
    InterfaceService().ShowGameEndMessageBox(CWStr());
}

void ShowMessage(CGuestText key)
{
    InterfaceService().OpenMessageBox(TranslatedOrEmpty(Text(key)), SystemModalBox);
}

void OpenLoadGameDialog()
{
    InterfaceService().OpenLoadSaveDialog(LoadDialogMode);
}

void ShowGameOverMenu()
{
    InterfaceService().ShowGameOverMenu();
}

void PlayVideo(CGuestText video)
{
    const std::optional<CStr> name = Text(video);
    // Videos need a local controller; without one the call is dropped.
    if (!name || CGame::GetLocalController() == nullptr)
        return;
    CStr path;
    FormatResourcePath(path, VideoPattern, nullptr, name->c_str());
    // A file time of 0 is taken as no such file. For "intro" the path tested is "Video\intro.twv",
    // while the screen below gets the bare name "intro".
    if (GetFileTimeOf(path) == 0)
        return;
    InterfaceService().ShowVideoScreen(*name);
}

// In the game the screen opens at once; otherwise the same three values are left with the
// interface as a pending screen. A missing text is passed as null. The pointers borrow from the
// two optionals, which therefore have to live until the call is done.
void ShowScreen(CGuestText name, CGuestText second, int32_t value)
{
    const std::optional<CStr> first = Text(name);
    const std::optional<CStr> other = Text(second);
    const char* firstText = first ? first->c_str() : nullptr;
    const char* otherText = other ? other->c_str() : nullptr;
    if (InGame())
        InterfaceService().ShowTextScreen(firstText, otherText, value);
    else
        InterfaceService().SetPendingTextScreen(firstText, otherText, value);
}

void SelectDialogPage(int32_t page)
{
    if (CGame::GetLocalController() != nullptr)
        InterfaceService().SelectDialogPage(page);
}

void SetLoadingScreenPicture(CGuestText file)
{
    const std::optional<CStr> name = Text(file);
    InterfaceService().SetLoadingPicture(name ? name->c_str() : nullptr);
}

// ---- Day time, game rate, terrains, experience table -------------------------------------------------------------

void SetTimeOfDay(int32_t phase)
{
    // A phase out of range is ignored and not brought to the nearest bound, unlike the rate in
    // SetGameRate.
    if (phase >= 0 && phase <= ScriptMaxDayPhase)
        SetDayTime(phase);
}

void SetDayLength(int32_t percent)
{
    SetDayLengthPercent(percent);
}

// Brings the rate into 15 to 50 and returns the one that was set before, so a script can put it
// back later. Asking for 10 sets 15, and asking for 80 sets 50.
int32_t SetGameRate(int32_t rate)
{
    // Has to be read before the store below, or the script would get its own new rate back.
    const auto previous = static_cast<int32_t>(g_nGameRate.load());
    const auto kept = static_cast<uint32_t>(std::clamp(rate, ScriptMinGameRate, ScriptMaxGameRate));
    // The shell's own rate follows when it has a main window; the game's rate is the one the logic reads.
    g_nGameRate = kept;
    ShellHooks().SetGameRate(kept);
    return previous;
}

int32_t GetGameRate()
{
    return static_cast<int32_t>(g_nGameRate.load());
}

int32_t IsNetworkGame()
{
    return IsNetGame();
}

// The number is written without padding, so 7 looks for "TEREN7". When no file has that name the
// id is not set and the current terrain stays.
void LoadTerrainNumber(int32_t number)
{
    const CStr name = StrFormat("TEREN%d", number);
    const CGuid id = CGuid::FromBytes(GetResourceFileGuid(LevelFiles::TerrainPattern, nullptr, name.c_str()));
    if (id.IsSet())
        LoadTerrainData(id);
}

int32_t GetTerrainNumber()
{
    return TerrainNumberOf(GetCurrentTerrainId());
}

int32_t GetLevelTerrainNumber(CGuestText level)
{
    const std::optional<CStr> name = Text(level);
    return LevelTerrainNumber(name ? name->c_str() : nullptr);
}

void SetExperienceTableByName(CGuestText record)
{
    const std::optional<CStr> name = Text(record);
    if (!name)
        return;
    const int32_t id = FindRecordByName(name->c_str());
    // A negative id means no record has that name; the table in use is then kept.
    if (id >= 0)
        SetExperienceTable(id);
}

// ---- Music, speech and sounds ------------------------------------------------------------------------------------

void PlayMusic(CGuestText file)
{
    const std::optional<CStr> name = Text(file);
    if (!name)
        return;
    // With a local controller the track goes through that controller's own music object; only
    // without one is the sound service told to play it directly.
    if (CLocalPlayer* controller = CGame::GetLocalController())
        controller->m_music.PlayCustomTrack(name->c_str());
    else
        SoundService().MusicPlay(name->c_str());
}

// Plays the wave (kind -1: as dialog speech) and drops one preloaded reference to it.
void PlayWave(const CStr& name, int32_t kind)
{
    CSoundService& sound = SoundService();
    void* wave = sound.WaveGet(name.c_str());
    if (wave == nullptr)
        return;
    if (kind == CCampaignSound::DialogKind)
        sound.PlayDialogSound(wave);
    else
        sound.PlaySoundOfKind(wave, kind);
    // The reference taken by WaveGet is released last, so the wave is still held while the
    // preloaded one is dropped. Each WaveGet that succeeds needs its WaveRelease.
    DropPreloadedCampaignWave(wave);
    sound.WaveRelease(wave);
}

void PlaySpeech(CGuestText wave)
{
    if (const std::optional<CStr> name = Text(wave))
        PlayWave(*name, CCampaignSound::DialogKind);
}

// The wave is not fetched here; its name goes into the queue with the delay and the kind for
// dialog speech.
void PlaySpeechDelayed(CGuestText wave, int32_t delay)
{
    if (const std::optional<CStr> name = Text(wave))
        QueueCampaignSound(delay, name->c_str(), CCampaignSound::DialogKind);
}

// Also turns away -1, the kind for dialog speech, so PlaySound and PlaySoundDelayed cannot be used
// to play speech.
bool IsSoundKind(int32_t kind)
{
    return kind >= 0 && kind < SoundKinds;
}

void PlaySound(CGuestText wave, int32_t kind)
{
    const std::optional<CStr> name = Text(wave);
    if (name && IsSoundKind(kind))
        PlayWave(*name, kind);
}

void PlaySoundDelayed(CGuestText wave, int32_t kind, int32_t delay)
{
    const std::optional<CStr> name = Text(wave);
    if (name && IsSoundKind(kind))
        QueueCampaignSound(delay, name->c_str(), kind);
}

void PreloadSound(CGuestText wave)
{
    if (const std::optional<CStr> name = Text(wave))
        PreloadCampaignWave(name->c_str());
}

} // namespace globalnatives

// Works from the name the file system has for the id, and parses it as scanf would. A registered
// name "Terrains\TEREN12.dat" becomes "teren12.dat" and gives 12; what follows the digits is
// ignored. A name such as "TEREN-1" also gives -1, the same as a failure.
int32_t TerrainNumberOf(const CGuid& terrain)
{
    if (!terrain.IsSet())
        return -1;
    CStr registered;
    CSWDFileSystem::Instance().GetNameByGuid(registered, terrain);
    if (registered.IsEmpty())
        return -1;
    std::string name(registered.c_str(), static_cast<size_t>(registered.GetLength()));
    const size_t slash = name.rfind('\\');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "teren%d": the prefix, blanks, an optional sign and at least one digit.
    constexpr std::string_view Prefix = "teren";
    if (name.compare(0, Prefix.size(), Prefix) != 0)
        return -1;
    size_t at = Prefix.size();
    while (at < name.size() && std::isspace(static_cast<unsigned char>(name[at])) != 0)
        ++at;
    bool negative = false;
    if (at < name.size() && (name[at] == '-' || name[at] == '+'))
        negative = name[at++] == '-';
    // Without this test a name with no digits, such as "terenx", would come out as terrain 0.
    if (at >= name.size() || std::isdigit(static_cast<unsigned char>(name[at])) == 0)
        return -1;
    int64_t value = 0;
    // Capping after each digit keeps the 64-bit value from overflowing however long the number is:
    // 99999999999 ends as 2147483647. The negated cap still fits the 32-bit result.
    for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) != 0; ++at)
        value = std::min<int64_t>(value * 10 + (name[at] - '0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t LevelTerrainNumber(const char* levelName)
{
    // Null is tested first since the CStr is built from the pointer. The name check comes before
    // the lookup so that a name cannot lead out of the level folder.
    if (levelName == nullptr || !IsPlainCampaignFileName(CStr(levelName)))
        return -1;
    const CGuid mission = CGuid::FromBytes(GetResourceFileGuid(LevelFiles::MissionPattern, nullptr, levelName));
    if (!mission.IsSet())
        return -1;
    CLevelDesc desc;
    // The terrain id is used only after the level has been read, as desc is filled by that call.
    if (ReadLevelInfo(mission, desc, 0) == 0)
        return -1;
    return TerrainNumberOf(desc.m_guidTerrain);
}

// Each row gives the class, the name scripts call and the argument types. The type list follows
// the C++ parameters in order, "string" for CGuestText and "int" for int32_t, so a changed
// parameter needs its row changed too. SetExperienceTableByName is the one whose script name
// differs: SetExperienceTable.
void BindGlobalNatives(CNativeTable& table)
{
    constexpr char Global[] = "ScriptGlobal";
    BindNative<&globalnatives::PlayVideo>(table, Global, "PlayVideo", "string");
    BindNative<&globalnatives::ShowMessage>(table, Global, "ShowMessage", "string");
    BindNative<&globalnatives::EndGameWithVideo>(table, Global, "EndGameWithVideo", "string");
    BindNative<&globalnatives::OpenLoadGameDialog>(table, Global, "OpenLoadGameDialog", "");
    BindNative<&globalnatives::ShowGameOverMenu>(table, Global, "ShowGameOverMenu", "");
    BindNative<&globalnatives::SetExitCode>(table, Global, "SetExitCode", "int");
    BindNative<&globalnatives::GetFPS>(table, Global, "GetFPS", "");
    BindNative<&globalnatives::SetTimeOfDay>(table, Global, "SetTimeOfDay", "int");
    BindNative<&globalnatives::SetDayLength>(table, Global, "SetDayLength", "int");
    BindNative<&globalnatives::LoadTerrainNumber>(table, Global, "LoadTerrainNumber", "int");
    BindNative<&globalnatives::IsNetworkGame>(table, Global, "IsNetworkGame", "");
    BindNative<&globalnatives::PlayMusic>(table, Global, "PlayMusic", "string");
    BindNative<&globalnatives::PlaySpeech>(table, Global, "PlaySpeech", "string");
    BindNative<&globalnatives::PlaySpeechDelayed>(table, Global, "PlaySpeechDelayed", "string,int");
    BindNative<&globalnatives::PlaySound>(table, Global, "PlaySound", "string,int");
    BindNative<&globalnatives::PlaySoundDelayed>(table, Global, "PlaySoundDelayed", "string,int,int");
    BindNative<&globalnatives::PreloadSound>(table, Global, "PreloadSound", "string");
    BindNative<&globalnatives::SetLoadingScreenPicture>(table, Global, "SetLoadingScreenPicture", "string");
    BindNative<&globalnatives::SelectDialogPage>(table, Global, "SelectDialogPage", "int");
    BindNative<&globalnatives::ShowScreen>(table, Global, "ShowScreen", "string,string,int");
    BindNative<&globalnatives::SetExperienceTableByName>(table, Global, "SetExperienceTable", "string");
    BindNative<&globalnatives::GetTerrainNumber>(table, Global, "GetTerrainNumber", "");
    BindNative<&globalnatives::GetLevelTerrainNumber>(table, Global, "GetLevelTerrainNumber", "string");
    BindNative<&globalnatives::SetGameRate>(table, Global, "SetGameRate", "int");
    BindNative<&globalnatives::GetGameRate>(table, Global, "GetGameRate", "");
    BindStringSlotNatives(table);
}
