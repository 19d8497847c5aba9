// Campaigns: the campaign scripts on disk listed for the front end, their difficulty options, and a campaign start.

#include "app/state/CGame.h"
#include "app/state/DebugSwitches.h"
#include "app/state/GameModule.h"
#include "app/state/SharedSearchResults.h"
#include "app/state/LevelTransfer.h"
#include "app/state/StatisticsWindowSettings.h"
#include "app/state/ShellHooks.h"
#include "core/CSWDFileSystem.h"
#include "core/CodePage.h"
#include "core/Translation.h"
#include "editor/services/CEditorService.h"
#include "objects/CParamDatabase.h"
#include "script/natives/CampaignNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/services/CInterfaceService.h"

#include <cstring>
#include <vector>

namespace
{

constexpr char CampaignFolder[] = "Scripts\\Campaigns\\";
// Leaves out the terminating zero, giving 18, the number of characters to cut from a found path to
// reach the campaign's name.
constexpr int32_t CampaignFolderLength = sizeof(CampaignFolder) - 1;
constexpr char DisabledSuffix[] = "Disabled";
constexpr int32_t DisabledSuffixLength = sizeof(DisabledSuffix) - 1;
// Type words that mark a script file as a campaign. StartCampaign stores the word in campaignKind,
// where CGame::Step compares it with the same 11 and 12.
constexpr uint32_t CampaignKindA = 11;
constexpr uint32_t CampaignKindB = 12;
constexpr int32_t CommandInit = 3;
constexpr int32_t CommandDifficulty = 5;
constexpr int32_t GameRate = 30;
constexpr int32_t ArtefactDivisor = 4;

// The name may hold a subfolder: "Foo\Bar" becomes "Scripts\Campaigns\Foo\Bar.kco". Callers deal
// with a null name before they get here.
CStr CampaignPath(const char* name)
{
    CStr path(CampaignFolder);
    path += name;
    path += ".kco";
    return path;
}

// Case-insensitive order with letters folded to lower case, byte by byte.
int32_t CompareNames(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        int32_t ca = static_cast<uint8_t>(*a);
        int32_t cb = static_cast<uint8_t>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        // Equal bytes go on until both strings end together. If one ends first its 0 differs from
        // the other's byte, so "ab" sorts before "abc" with a result of -99.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

CWStr Widen(const char* text, size_t length)
{
    CWStr out;
    for (size_t i = 0; i < length; ++i)
        out += AnsiToWideChar(static_cast<uint8_t>(text[i]));
    return out;
}

// A missing key gives an empty text, so callers can tell that there is no description.
CWStr TranslationIfAny(const CStr& key)
{
    CWStr text;
    if (HasTranslation(key) != 0)
        text = Translate(key);
    return text;
}

// 1 when the 8 characters before the path's last '.' read "Disabled" in any case.
int32_t IsDisabledName(const CStr& path)
{
    const char* dot = std::strrchr(path.c_str(), '.');
    // The length test keeps the tail from starting before the path's first character.
    if (dot == nullptr || dot - path.c_str() < DisabledSuffixLength)
        return 0;
    CStr tail(dot - DisabledSuffixLength, DisabledSuffixLength);
    return CompareNames(tail, DisabledSuffix) == 0 ? 1 : 0;
}

void ClearRPGLists(GameModule& module)
{
    module.rpgLevelGuids.clear();
    module.rpgLevelNames.clear();
    module.nextLevelOrder.clear();
    module.nextLevelPosition = 0;
}

} // namespace

// Fills five parallel arrays in which one index means one campaign. They are emptied first, so a
// search that finds nothing leaves no old entries. The folder is joined straight to "*.kco" and
// needs its own closing backslash; null searches the campaign folder itself.
void CGame::ListCampaigns(const char* folder, CStrArray& names, CWStrArray& displayNames,
                          CWStrArray& enabledDescriptions, CWStrArray& disabledDescriptions, CIntArray& disabledFlags)
{
    names.SetSize(0);
    displayNames.SetSize(0);
    enabledDescriptions.SetSize(0);
    disabledDescriptions.SetSize(0);
    disabledFlags.SetSize(0);
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr pattern(CampaignFolder);
    pattern += folder != nullptr ? folder : "";
    pattern += "*.kco";
    CStr path;
    const int handle = files.FindFirst(pattern, path);
    if (handle < 0)
        return;
    do
    {
        CSWDFileInfo info;
        // In this do-while loop, continue jumps to the FindNext condition, so a rejected file
        // still moves the search on.
        if (CCompiledScript::IsScriptFile(path) == 0 || files.Lookup(path, info) == nullptr ||
            (info.typeWord != CampaignKindA && info.typeWord != CampaignKindB) ||
            path.GetLength() <= CampaignFolderLength)
            continue;
        // Drops the folder prefix and the last extension but keeps subfolders:
        // "Scripts\Campaigns\Foo\Bar.kco" gives "Foo\Bar", the form CampaignPath turns back into a
        // path.
        const char* start = path.c_str() + CampaignFolderLength;
        const char* dot = std::strrchr(start, '.');
        const CStr name(start, static_cast<int32_t>(dot != nullptr ? dot - start : std::strlen(start)));

        CWStr display;
        CWStr enabledText;
        CWStr disabledText;
        if (!info.displayName.IsEmpty())
        {
            display = Translate(info.displayName);
            enabledText = TranslationIfAny(info.displayName + "EnabledDescription");
            disabledText = TranslationIfAny(info.displayName + "DisabledDescription");
        }
        else
        {
            // Without a display name the first folder stands for the campaign, so "Foo\Bar" shows
            // as "Foo". A name with no folder is shown whole.
            const char* slash = std::strchr(name.c_str(), '\\');
            display = Widen(name.c_str(), slash != nullptr ? static_cast<size_t>(slash - name.c_str())
                                                           : static_cast<size_t>(name.GetLength()));
        }

        int32_t at = 0;
        // Insertion sort by name. Equal names are stepped over, so they keep the order they were
        // found in, and the one position is used for all five arrays.
        while (at < names.GetSize() && CompareNames(names[at], name) <= 0)
            ++at;
        names.InsertAt(at, name);
        displayNames.InsertAt(at, display);
        enabledDescriptions.InsertAt(at, enabledText);
        disabledDescriptions.InsertAt(at, disabledText);
        disabledFlags.InsertAt(at, IsDisabledName(path));
    } while (files.FindNext(handle, path) == 0);
    files.FindClose(handle);
}

// Lets the profile override the flags that ListCampaigns took from file names. A state other than
// 0 or 1 leaves the flag as it was.
void CGame::ApplyCampaignStates(const CStrArray& names, CIntArray& disabledFlags)
{
    for (int32_t i = 0; i < names.GetSize() && i < disabledFlags.GetSize(); ++i)
    {
        const int32_t state = InterfaceService().GetProfileCampaignState(names[i]);
        if (state == 0 || state == 1)
            disabledFlags[i] = state;
    }
}

// Reads the options from a temporary instance of the campaign's script. When the script cannot be
// loaded or offers none, texts stays empty and index stays 0.
void CGame::ListCampaignDifficulties(const char* name, CWStrArray& texts, int32_t& index)
{
    texts.SetSize(0);
    index = 0;
    if (name == nullptr)
        return;
    CCompiledScript* module = CCompiledScript::GetByFileName(CampaignPath(name));
    if (module == nullptr)
        return;
    CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
    if (instance != nullptr)
    {
        // The init command runs first, since the chosen option is read from this instance's data
        // area further down.
        instance->CallCommand0(CommandInit);
        // The count must exceed 5 for command 5 to exist, and that is checked before its option
        // list is touched.
        const char16_t* first =
            module->GetCommandCount() > CommandDifficulty && module->HasOptionList(CommandDifficulty)
                ? module->GetOptionTextByIndex(CommandDifficulty, 0)
                : nullptr;
        if (first != nullptr && first[0] != u'\0')
        {
            for (int32_t option = 0;; ++option)
            {
                const char16_t* text = module->GetOptionTextByIndex(CommandDifficulty, option);
                // A null or empty text marks the end of the list.
                if (text == nullptr || text[0] == u'\0')
                    break;
                texts.Add(CWStr(text));
            }
            index = module->GetCommandOptionIndex(CommandDifficulty, instance->GetDataArea());
        }
        // The instance goes before the module it was created from, and after the index has been
        // read from its data. The module is released even if no instance could be made.
        CScriptInstance::Destroy(instance);
    }
    CCompiledScript::Release(module);
}

// Leaves any running game, resets what it left behind, then starts the script. The campaign state
// is applied only if the script starts, but the result is 1 either way.
int32_t CGame::StartCampaign(const char* name, int32_t difficulty, int32_t menuScene, const char* argument)
{
    GameModule& module = Module();
    module.loadCount = 1;
    // The loading screen's picture and state, with any pending briefing or text screen.
    ShellHooks().ResetLoadingScreen();
    module.areaScene = 0;
    module.areaSceneEndRequest = 0;
    g_nSaveVersion = 0;
    if (g_nGameState != StateFrontEnd)
        LeaveRunningGame();

    ResetDebugSwitches();
    ClearSharedSearchResults();
    EditorService().ReleaseEditorObjects();
    module.colourFlags.fill(0);
    module.characterTypes.clear();
    module.characterMasks.clear();
    LoadDefaultParamDatabase();
    SetExperienceTable(-1);
    g_nArtefactRespawnDivisor = ArtefactDivisor;
    // A menu scene keeps the level transfer data; an ordinary start clears it.
    if (menuScene == 0)
        ClearLevelTransfer(1);

    g_bMenuScene = menuScene;
    g_nDayLengthPercent = DefaultDayLengthPercent;
    g_nDayPhase = GameDayPhase;
    WriteKind(StateCampaign);
    g_bRPGGame = 0;
    g_bReadingSnapshot = 0;
    ResetStatisticsWindowSettings();
    module.joinOpen = 0;
    module.dynamicSave = 0;
    ClearRPGLists(module);

    const CStr path = CampaignPath(name != nullptr ? name : "");
    CSWDFileInfo info;
    // Set before the script starts. A file that is not found gives 0, and its worlds would then
    // step without regard to the active mask.
    module.campaignKind =
        CSWDFileSystem::Instance().Lookup(path, info) != nullptr ? static_cast<int32_t>(info.typeWord) : 0;
    if (StartCampaignScript(name, difficulty, argument) == 0)
    {
        // No campaign runs: every world is shown and stepped again.
        EndCampaignScript();
        // Being neither 11 nor 12, -1 makes CGame::Step ignore the active mask.
        module.campaignKind = -1;
        return 1;
    }
    // At 30 ticks a second AnimationFrameFlag answers 1 on each step, so no animation step is
    // skipped.
    ShellHooks().SetGameRate(GameRate);
    ApplyGameState(StateCampaign);
    WriteState(StateCampaign);
    InterfaceService().FrontEndOnStateChange(StateCampaign);
    ShellHooks().ShowPendingBriefing();
    return 1;
}
