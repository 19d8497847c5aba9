/*
 * Runs the front end's screen flow. ShowMenuScreen takes a value with the screen in its low byte
 * and a page in the next one, tears down what is shown and builds the new window. That window's
 * events reach MenuEventProc, which asks the screen's own handler first, and OnClosed turns the
 * closing result into the next screen, a campaign, the editor or the end of the program. Menu()
 * holds the state that outlives a window, while pendingMenuScreen in the shared InterfaceState
 * tells which screen is current. Campaigns are listed and started through hooks where set,
 * otherwise through CGame.
 */
#include "ui/MenuScreens.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CWStr.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "core/SystemInfo.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/GameDialogs.h"
#include "ui/GameSetupScreen.h"
#include "ui/InGameMenu.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/MenuScene.h"
#include "ui/SlideShowText.h"
#include "ui/dialogs/CBackgroundScreen.h"
#include "ui/dialogs/CCampaignSelectDialog.h"
#include "ui/dialogs/CSaveLoadDialog.h"
#include "ui/dialogs/PlayerProfileDialog.h"
#include "ui/profiles/CPlayerProfile.h"
#include "ui/dialogs/options/COptionsPage.h"
#include "ui/dialogs/options/CSettingsMenu.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace
{

// Interface flags: end the program at the next screen (21) or when the next front-end screen closes (22).
constexpr uint32_t QuitOnNextScreenFlag = 1u << 21;
constexpr uint32_t QuitOnScreenCloseFlag = 1u << 22;
// pendingMenuScreen carries the screen value in its low 16 bits and other bits above them. New
// values are merged under this mask so that KeepScreenBit survives a change of screen.
constexpr uint32_t PendingScreenMask = 0xFFFF;
constexpr uint32_t KeepScreenBit = 1u << 16;
constexpr int32_t NetworkPage = 0xFF;
// The button bit of templates that makes a press close the screen with the button's id.
constexpr uint32_t ClosingButtonFlag = 0x100000;
constexpr uint32_t ScreenDialogStyle = 0x10000001;
constexpr uint32_t SlideShowStyle = 0x10400001;
constexpr uint32_t SlideButtonStyle = 0x90000000;
constexpr uint32_t SlideTextStyle = 0x90800000;
constexpr uint32_t VersionLabelStyle = 0x9080000c;
constexpr uint32_t SlideButtonImage = 0x10;
constexpr int32_t SlideMargin = 7;
constexpr int32_t MusicFrames = 2;

// One static instance serves the whole program, so the addresses handed out, such as that of
// `answer` to a message box and those of the settings to the console, stay valid.
struct SMenuState
{
    CRefCountedPtr<CIfDialog> screen;
    // Open means that no answer is waiting. The exit question's box gets the address of this
    // field, and MenuEventProc picks the answer up at a timer event and sets it back to Open.
    int32_t answer = MessageBoxAnswer::Open;
    // The value as it was asked for, stored before -1 is resolved to the pending screen, so it can
    // itself be -1.
    int32_t shown = 0;
    MenuFlowHooks hooks;
    MenuSettings settings;
    // The interface's thread; a screen asked for on another (a console line run by the game's tick) waits for the
    // interface's next step there, since windows and their pictures belong to the interface's thread.
    std::optional<std::thread::id> thread;
    // Guards `deferred` only; the other members are used without a lock and belong to the
    // interface's thread.
    std::mutex deferredMutex;
    std::optional<int32_t> deferred;
};

SMenuState& Menu()
{
    static SMenuState state;
    return state;
}

// The arrays run in parallel, one index for one campaign. The states are applied second because
// that call works on the script names and the disabled list the first one fills.
void GameCampaigns(const char* folder, SCampaignList& out)
{
    CGame::ListCampaigns(folder, out.scriptNames, out.names, out.descriptions, out.disabledDescriptions, out.disabled);
    CGame::ApplyCampaignStates(out.scriptNames, out.disabled);
}

bool QuitRequested()
{
    const MenuFlowHooks& hooks = Menu().hooks;
    return hooks.isQuitRequested != nullptr && hooks.isQuitRequested();
}

void EndProgram()
{
    if (GetUiHooks().postQuit != nullptr)
        GetUiHooks().postQuit();
}

bool InMenuScene()
{
    return g_bMenuScene != 0;
}

// Null while the dialog set is not loaded; the count is checked first so that the index stays in
// range.
CIfStyleSet* DialogStyleSet()
{
    return GetStyleSetCount() > StyleSets::Dialog ? GetStyleSet(StyleSets::Dialog) : nullptr;
}

CIfFont* StyleFont(const CIfStyleSet* set)
{
    return set != nullptr ? GetStateFont(set->GetState(0)) : nullptr;
}

CWStr TranslationOr(const char* key, const char16_t* fallback)
{
    CWStr text;
    if (HasTranslation(key) != 0)
        TranslateToStr(text, key);
    else
        text = fallback;
    return text;
}

void PlayPageMusic(int32_t page)
{
    // The network page 0xFF has no state music of its own and plays that of state 0.
    if (GetUiHooks().playStateMusic != nullptr)
        GetUiHooks().playStateMusic(page == NetworkPage ? 0 : page);
}

void ShowLocked()
{
    ShowMessageBox(Translate("translateLockedOption"), MessageBoxType::Ok, nullptr, nullptr, nullptr, nullptr, 0, 1,
                   1);
}

// The version label at the main menu's bottom left corner: "ver " (or its translation), the product version and
// the internal build's word when there is one.
void AddVersionLabel(CIfDialog* window)
{
    CWStr text = TranslationOr("translateVersionPrefix", u"ver ");
    CStr version;
    GetProductVersion(version);
    text += version.ToWStr();
    if (HasTranslation("translateVersionTypeInternal") != 0)
        text += Translate("translateVersionTypeInternal");
    CIfStyleSet* set = GetStyleSetCount() > StyleSets::StaticText ? GetStyleSet(StyleSets::StaticText) : nullptr;
    const uint64_t size = MeasureMarkupText(text.c_str(), 0, StyleFont(set), 0);
    const int32_t height = GetInterfaceScreenHeight();
    // The label stands on the lower screen edge: a text 20 high on a screen 1080 high spans 1060
    // to 1080.
    const SIfRect rect = {0, height - TextSizeHeight(size), TextSizeWidth(size), height};
    auto label = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
    label->Create(text, VersionLabelStyle, rect, window, MenuControl::VersionLabel, set);
}

void RemoveVersionLabel(CIfDialog* window)
{
    if (CIfControl* label = window->GetControl(MenuControl::VersionLabel))
        window->RemoveControl(label);
}

// The network information screen's check box: offered only with its setting; ticked at the close, the screen is not
// shown again.
void NetworkInfoEvent(CIfDialog* window, int32_t event)
{
    CIfControl* box = window->GetControl(MenuControl::DoNotShowAgain);
    if (box == nullptr)
        return;
    if (event == IfEventInit && Menu().settings.networkInfoCheckBox == 0)
        box->ModifyFlags(CIfControl::HiddenFlag, 1);
    if (event == IfEventClosed && (box->GetFlags() & CIfButton::CheckedFlag) != 0)
    {
        // ShowsNetworkInfoFirst reads this value, so a 0 here sends later multiplayer presses
        // straight to the network screen.
        CSettingsKey key(CSettingsKey::Root(), "Interface");
        key.SetDword("ShowNetInfoDialog", 0);
    }
}

// Screens whose own handler sees their events first: the player menu and the game set-up (both rules).
IfDialogProc ScreenHandler(int32_t screen)
{
    if (screen == MenuScreen::Skirmish || screen == MenuScreen::SingleRolePlaying)
        return &GameSetupScreenProc;
    return screen == MenuScreen::Players ? &PlayerProfileDialogProc : nullptr;
}

// The network wizard's screens: the provider, the sessions and the host's and the client's set-up.
bool IsNetworkScreen(int32_t screen)
{
    constexpr int32_t LastNetworkScreen = 7;
    return screen >= MenuScreen::Network && screen <= LastNetworkScreen;
}

// The screens other parts of the game show (loading, statistics, video list, campaign selection): nothing is shown
// until those parts come.
bool IsLeastFormScreen(int32_t screen)
{
    switch (screen)
    {
        case MenuScreen::LoadGame:
        case MenuScreen::LoadGamePaged:
        case MenuScreen::Statistics:
        case MenuScreen::VideoList:
        case MenuScreen::CampaignSelection:
            return true;
        default:
            return false;
    }
}

// Multiplayer from the main menu goes by the network information while "ShowNetInfoDialog" is missing or not 0.
bool ShowsNetworkInfoFirst(int32_t value)
{
    // ShowMenuScreen asks before it stores the new value, so the pending screen is still the one
    // being left. Coming from the information screen itself, the test for the main menu fails and
    // the network screen opens.
    const uint32_t pending = GetInterfaceState().pendingMenuScreen;
    if ((value & 0xFF) != MenuScreen::Network || (pending & 0xFF) != MenuScreen::MainMenu ||
        HasTranslation("translateEnterNetworkInfo") == 0 || Menu().settings.networkInfo == 0)
        return false;
    CSettingsKey key(CSettingsKey::Root(), "Interface");
    return key.GetDword("ShowNetInfoDialog", 1) != 0;
}

CIfDialog* BuildTemplateScreen(const SMenuScreenOpening& opening)
{
    const std::string name =
        MenuScreenTemplateName(opening.value, HasNumberedCampaigns() != 0, Menu().settings.realTimeHidden != 0);
    if (name.empty())
        return nullptr;
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    if (dialog->CreateFromTemplate(name.c_str(), DialogStyleSet()) == 0)
        return nullptr;
    // MenuEventProc runs a screen's own handling only for the current window, so the window is
    // made current before Open gives it that procedure. The stored pointer also keeps it after the
    // local one goes.
    SetCurrentScreenWindow(dialog.Get());
    dialog->Open(&MenuEventProc, opening.parameter, 1, 0);
    return dialog.Get();
}

CIfDialog* BuildEmptyScreen(uint32_t style, int32_t pauseInScene)
{
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    if (dialog->Create(style, {0, 0, GetInterfaceScreenWidth(), GetInterfaceScreenHeight()}, DialogStyleSet()) == 0)
        return nullptr;
    SetCurrentScreenWindow(dialog.Get());
    // The last argument is 1 only when the caller asks for the pause and the menu's scene is
    // running.
    dialog->Open(&MenuEventProc, 0, 1, pauseInScene != 0 && InMenuScene() ? 1 : 0);
    return dialog.Get();
}

// The credits end the program when they close; until the text screen shows them it closes at once.
void ShowCredits(int32_t page)
{
    STextScreenRequest request;
    request.narrow1 = "credits";
    ShowTextScreen(request);
    // Outside the in-game menu this goes to OnClosed, where the ExitAsking result ends the
    // program. The null window means that no screen's own handler sees the event.
    MenuEventProc(nullptr, IfEventClosed, 0, page * 256 + MenuScreen::ExitAsking);
}

bool FileExists(const char* name)
{
    // A file time of 0 stands for a missing file.
    return CSWDFileSystem::Instance().GetFileTime(name) != 0;
}

// Campaign folder p of a value with low byte 0x82 or 0x83: a folder of one enabled campaign with at most one
// difficulty starts it at once; otherwise the campaign selection lists the folder's campaigns (over the page's
// background unless the menu's scene runs).
void OpenCampaigns(int32_t value)
{
    const int32_t page = (value >> 8) & 0xFF;
    char folder[32];
    std::snprintf(folder, sizeof(folder), "Campaigns%d\\", page);
    const SCampaignList list = ListMenuCampaignGroup(folder);
    InterfaceState& s = GetInterfaceState();
    const int32_t selection = page * 256 + MenuScreen::CampaignSelection;
    // The selection is recorded before any of the ways out below, and the bits above the low 16
    // are kept.
    s.pendingMenuScreen = (s.pendingMenuScreen & ~PendingScreenMask) | static_cast<uint32_t>(selection);
    if (list.scriptNames.IsEmpty())
    {
        ShowMenuScreen(MenuScreen::MainMenu);
        return;
    }
    // An empty disabled list counts as "enabled", so the index 0 is read only when there is an
    // entry.
    if (list.scriptNames.GetSize() == 1 && (list.disabled.IsEmpty() || list.disabled[0] == 0))
    {
        CWStrArray difficulties;
        int32_t defaultIndex = -1;
        ListMenuCampaignDifficulties(list.scriptNames[0].c_str(), difficulties, defaultIndex);
        // With no difficulty or one there is nothing to choose, and the campaign starts with
        // difficulty 0. Two or more fall through to the selection.
        if (difficulties.GetSize() <= 1)
        {
            // A failed start leads back to the main menu, so the player is not left without a
            // screen.
            if (!StartMenuCampaign(list.scriptNames[0].c_str(), 0, 0))
                ShowMenuScreen(MenuScreen::MainMenu);
            return;
        }
    }
    DestroyGameInterface(2);
    PlayPageMusic(0);
    s.musicCountdown = 0;
    CRefCountedPtr<CBackgroundScreen> background;
    if (!InMenuScene())
    {
        background = CRefCountedPtr<CBackgroundScreen>::Adopted(new CBackgroundScreen);
        background->Create({0, 0, GetInterfaceScreenWidth(), GetInterfaceScreenHeight()}, selection, -1, 0);
    }
    CIfDialog* dialog =
        ShowCampaignSelection(list.scriptNames, list.names, list.descriptions, list.disabledDescriptions, list.disabled,
                              (value & 0xFF) == MenuScreen::Campaigns ? 1 : 0, background.Get());
    // Without a selection dialog nobody would close the background made above, so it is ended
    // here.
    if (dialog != nullptr)
        SetCurrentScreenWindow(dialog);
    else if (background != nullptr)
        background->EndDialog(0);
}

void StartEditorFromMenu()
{
    const MenuFlowHooks& hooks = Menu().hooks;
    const bool started = hooks.startEditor != nullptr ? hooks.startEditor() : CGame::StartEditor() != 0;
    if (!started)
        ShowMenuScreen(MenuScreen::MainMenu);
}

bool CreditsVideoExists()
{
    return FileExists("video\\credits.twv");
}

int32_t OnActivated(CIfDialog* window, int32_t id)
{
    // Button ids double as screen values: the low byte is the screen or action and the byte above
    // it the page. Returning 1 marks the press as handled, and MenuEventProc then skips the
    // default procedure.
    const int32_t value = id & 0xFFFF;
    const int32_t screen = value & 0xFF;
    if (screen == MenuScreen::Credits && !CreditsVideoExists())
        return 1;
    // The player profile keeps no video list yet.
    if (screen == MenuScreen::VideoList)
        return 1;
    if (IsMenuScreenLocked(value))
    {
        ShowLocked();
        return 1;
    }
    if (screen == MenuScreen::ExitAsking)
    {
        // The first press finds no answer and only asks the question. Once an answer is waiting,
        // the same id closes the window; QuitWithEndCredits uses this by sending the ExitAsking
        // press again after a "yes".
        int32_t& answer = Menu().answer;
        if (answer == MessageBoxAnswer::Open)
            ShowMessageBox(Translate("translateExitQuestion"), MessageBoxType::YesNo, nullptr, &answer, nullptr,
                           nullptr, 0, 1, 1);
        else if (window != nullptr)
            window->EndDialog(value);
        return 1;
    }
    if (screen == MenuScreen::Exit)
    {
        if (window != nullptr)
            window->EndDialog(value);
        return 1;
    }
    CIfControl* control = window != nullptr ? window->GetControl(id) : nullptr;
    // An id without a control closes the window with that id as its result. A control that exists
    // does so only with the closing bit; others go on to the default procedure.
    if (window != nullptr && (control == nullptr || (control->GetFlags() & ClosingButtonFlag) != 0))
    {
        window->EndDialog(value);
        return 1;
    }
    return 0;
}

void OnClosed(int32_t result)
{
    const int32_t value = result & 0xFFFF;
    const int32_t action = value & 0xFF;
    // The quit flag comes before any action, so the program ends whatever result the window closed
    // with. Below ExitAsking the low byte names a screen; a result that fits no branch does
    // nothing.
    if ((GetInterfaceState().flags & QuitOnScreenCloseFlag) != 0)
        EndProgram();
    else if (action < MenuScreen::ExitAsking)
        ShowMenuScreen(value);
    else if (action == MenuScreen::ExitAsking || action == MenuScreen::Exit)
        EndProgram();
    else if (action == MenuScreen::Campaigns || action == MenuScreen::OtherCampaigns)
        OpenCampaigns(value);
    else if (action == MenuScreen::Editor)
        StartEditorFromMenu();
}

bool MatchesLevel(const CStr& name, int32_t screen)
{
    // A name with "!" never unlocks a screen, not even the network one.
    if (std::strchr(name.c_str(), '!') != nullptr)
        return false;
    if (screen == MenuScreen::Network)
        return true;
    std::string upper = name.c_str();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The name is searched in capitals, so "MyRpg.mis" counts as role-playing: it unlocks the
    // single role-playing screen and leaves the skirmish locked unless another level matches.
    const bool rolePlaying = upper.find("RPG") != std::string::npos;
    return screen == MenuScreen::SingleRolePlaying ? rolePlaying : !rolePlaying;
}

} // namespace

void SetMenuFlowHooks(const MenuFlowHooks& hooks)
{
    // The whole set is replaced. A null listing, starting or benchmark hook makes its function use
    // the game's own code, and a null quit check counts as "no".
    Menu().hooks = hooks;
}

const MenuFlowHooks& GetMenuFlowHooks()
{
    return Menu().hooks;
}

bool BenchmarkCampaignNamed()
{
    const MenuFlowHooks& hooks = Menu().hooks;
    return hooks.benchmarkCampaignNamed != nullptr ? hooks.benchmarkCampaignNamed() : IsBenchmarkCampaignNamed();
}

SCampaignList ListMenuCampaignGroup(const char* folder)
{
    SCampaignList list;
    const MenuFlowHooks& hooks = Menu().hooks;
    if (hooks.listCampaigns != nullptr)
        hooks.listCampaigns(folder, list);
    else
        GameCampaigns(folder, list);
    return list;
}

std::vector<CStr> ListMenuCampaigns(const char* folder)
{
    const SCampaignList list = ListMenuCampaignGroup(folder);
    return std::vector<CStr>(list.scriptNames.begin(), list.scriptNames.end());
}

void ListMenuCampaignDifficulties(const char* name, CWStrArray& names, int32_t& defaultIndex)
{
    const MenuFlowHooks& hooks = Menu().hooks;
    if (hooks.listDifficulties != nullptr)
        hooks.listDifficulties(name, names, defaultIndex);
    else
        CGame::ListCampaignDifficulties(name, names, defaultIndex);
}

bool StartMenuCampaign(const char* name, int32_t difficulty, int32_t scene)
{
    const MenuFlowHooks& hooks = Menu().hooks;
    if (hooks.startCampaign != nullptr)
        return hooks.startCampaign(name, difficulty, scene);
    CGame::StartCampaign(name, difficulty, scene);
    // Success is read from the game state after the call, which is why the caller gets false when
    // the game did not end up in a campaign.
    return CGame::GetState() == CGame::StateCampaign;
}

MenuSettings& GetMenuSettings()
{
    return Menu().settings;
}

int32_t& MenuAnswer()
{
    return Menu().answer;
}

CIfDialog* GetCurrentScreenWindow()
{
    return Menu().screen.Get();
}

void SetCurrentScreenWindow(CIfDialog* window)
{
    // This only swaps the held reference. It does not close the former window or take it off the
    // desktop; CloseCurrentScreenWindow does both.
    Menu().screen = CRefCountedPtr<CIfDialog>(window);
}

void CloseCurrentScreenWindow()
{
    {
        const std::lock_guard lock(Menu().deferredMutex);
        // A screen still waiting from another thread is dropped too, otherwise it would appear
        // after the close.
        Menu().deferred.reset();
    }
    // The local pointer keeps the window alive until it has been closed, has given up the focus
    // and has left the desktop.
    CRefCountedPtr<CIfDialog> window = std::move(Menu().screen);
    if (window == nullptr)
        return;
    window->Close();
    // The focus is released only when this window holds it, so the focus of another window stays.
    if (CIfDesktop::GetFocusWindow() == window.Get())
        CIfDesktop::ReleaseFocusWindow();
    CIfDesktop::RemoveWindow(window.Get());
}

SMenuScreenOpening ResolveMenuScreenValue(int32_t value)
{
    // Both set-up screens share the skirmish template, and the parameter 1 tells them apart when
    // the dialog opens. The page is kept. pendingMenuScreen holds the unresolved value, so
    // ScreenHandler still sees the role-playing screen.
    if ((value & 0xFF) == MenuScreen::SingleRolePlaying)
        return {(value & 0xFF00) | MenuScreen::Skirmish, 1};
    return {value & 0xFFFF, 0};
}

std::string MenuScreenTemplateName(int32_t value, bool campaigns, bool realTimeHidden)
{
    if ((value & 0xFFFF) == MenuScreen::MainMenu)
    {
        if (campaigns)
            return realTimeHidden ? "DIALOG0001_c_rpg" : "DIALOG0001";
        return realTimeHidden ? "DIALOG0001_rpg" : "DIALOG0001_s_rpg";
    }
    // A template for the exact page wins over the common one: 0x0107 looks for "Dialog0107" and
    // then for "Dialog0007". When neither exists the name is empty and BuildTemplateScreen makes
    // no window.
    for (const int32_t candidate : {value & 0xFFFF, value & 0xFF})
    {
        char name[16];
        std::snprintf(name, sizeof(name), "Dialog%04x", static_cast<unsigned>(candidate));
        if (ResourceModule::FindDialog(name))
            return name;
    }
    return {};
}

bool IsMenuScreenLocked(int32_t value)
{
    const int32_t screen = value & 0xFF;
    if (screen == MenuScreen::Campaigns || screen == MenuScreen::OtherCampaigns)
        return HasNumberedCampaigns() == 0;
    if (screen != MenuScreen::Skirmish && screen != MenuScreen::SingleRolePlaying && screen != MenuScreen::Network)
        return false;
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    bool found = false;
    // The loop is left only after FindClose, both at the first match and when no file follows, so
    // the search handle is released either way. A negative handle means no level at all, and the
    // screen is locked.
    for (int handle = files.FindFirst("Levels\\*.mis", name); handle >= 0;)
    {
        found = MatchesLevel(name, screen);
        if (found || files.FindNext(handle, name) != 0)
        {
            files.FindClose(handle);
            break;
        }
    }
    return !found;
}

int32_t GetShownMenuScreen()
{
    return Menu().shown;
}

void SetMenuScreenThread(bool current)
{
    SMenuState& menu = Menu();
    // Records the calling thread, so it has to be called on the interface's own. While none is
    // recorded, ShowMenuScreen runs on whichever thread calls it.
    if (current)
        menu.thread = std::this_thread::get_id();
    else
        menu.thread.reset();
}

void ShowDeferredMenuScreen()
{
    SMenuState& menu = Menu();
    std::optional<int32_t> value;
    {
        const std::lock_guard lock(menu.deferredMutex);
        // The value is taken under the lock but shown after its release, since ShowMenuScreen and
        // CloseCurrentScreenWindow lock this mutex themselves and std::mutex is not recursive.
        value = std::exchange(menu.deferred, std::nullopt);
    }
    if (value)
        ShowMenuScreen(*value);
}

int32_t ShowMenuScreen(int32_t value)
{
    SMenuState& menu = Menu();
    if (menu.thread && *menu.thread != std::this_thread::get_id())
    {
        const std::lock_guard lock(menu.deferredMutex);
        // Only the latest request is kept; a newer one replaces the waiting one. The 1 returned
        // here says nothing about the screen being shown yet.
        menu.deferred = value;
        return 1;
    }
    menu.shown = value;
    InterfaceState& s = GetInterfaceState();
    // The page is kept and only the screen replaced. The inner call does not ask for the network
    // screen, so it goes straight on.
    if (value != -1 && ShowsNetworkInfoFirst(value))
        return ShowMenuScreen((value & 0xFF00) | MenuScreen::NetworkInfo);
    DestroyGameInterface(2);
    // The check follows the teardown, so a program about to quit loses its old interface and gets
    // no new one.
    if (QuitRequested())
        return 1;
    // Looping over a copy keeps the iteration valid should the end of a box change the list.
    for (CIfWindow* box : std::vector<CIfWindow*>(s.messageBoxes))
    {
        if (box != nullptr && box->IsDialog() != 0 && box->IsOpen() != 0)
            static_cast<CIfDialog*>(box)->EndDialog(-1);
    }
    s.messageBoxes.clear();
    s.messageBoxKinds.clear();
    ReleaseUnlistedMessageBoxes();
    // A value of -1 shows the pending screen again, page included, unless the flag asks for the
    // end of the program at this point.
    if (value == -1)
    {
        if ((s.flags & QuitOnNextScreenFlag) != 0)
        {
            EndProgram();
            return 1;
        }
        value = static_cast<int32_t>(s.pendingMenuScreen & PendingScreenMask);
    }
    value &= 0xFFFF;
    const int32_t screen = value & 0xFF;
    const int32_t page = value >> 8;
    if (screen == MenuScreen::Network && (s.pendingMenuScreen & KeepScreenBit) != 0)
    {
        EndProgram();
        return 1;
    }
    TraceLog("Menu screen 0x%04x\n", static_cast<unsigned>(value));
    // Read before the next line overwrites it; the load screen needs to know where the player came
    // from.
    const int32_t previousScreen = static_cast<int32_t>(s.pendingMenuScreen & PendingScreenMask);
    s.pendingMenuScreen = (s.pendingMenuScreen & ~PendingScreenMask) | static_cast<uint32_t>(value);
    const SMenuScreenOpening opening = ResolveMenuScreenValue(value);

    // Music: the front-end music two frames after the player and main menus; the page's state music at once for the
    // others but the statistics, video list, credits and slide show.
    if (screen == MenuScreen::Players || screen == MenuScreen::MainMenu)
        s.musicCountdown = MusicFrames;
    else if (screen != MenuScreen::SlideShow)
    {
        if (screen != MenuScreen::Statistics && screen != MenuScreen::VideoList && screen != MenuScreen::Credits)
            PlayPageMusic(page);
        // Clears a countdown left by the player or main menu, so the front-end music does not
        // start over this screen. The slide show leaves the countdown as it is.
        s.musicCountdown = 0;
    }

    CIfDialog* window = nullptr;
    bool backgroundInScene = false;
    if (screen == MenuScreen::Credits)
    {
        ShowCredits(page);
        return 1;
    }
    // These two have to be handled before the check below, which names them as well and would
    // return without showing anything.
    if (screen == MenuScreen::LoadGame || screen == MenuScreen::LoadGamePaged)
    {
        ShowFrontEndLoadScreen(value, previousScreen);
        return 1;
    }
    if (IsLeastFormScreen(screen))
        return 1;
    if (IsSettingsScreen(screen))
    {
        ShowSettingsScreen(screen);
        return 1;
    }
    if (screen == MenuScreen::Lobby)
    {
        window = BuildEmptyScreen(ScreenDialogStyle, 1);
        backgroundInScene = true;
    }
    else if (screen == MenuScreen::SlideShow)
    {
        window = BuildSlideShowPage(value);
        backgroundInScene = true;
    }
    else
        window = BuildTemplateScreen(opening);
    if (window == nullptr)
        return 1;

    CreateMenuItemControls(window, value, nullptr);
    // Template screens go without a picture while the scene runs, so that it stays visible behind
    // them. The lobby and the slide show get theirs in either case.
    if (!InMenuScene() || backgroundInScene)
        AddBackgroundPicture(window, value);
    if (screen != MenuScreen::Statistics)
        CIfDesktop::SetFocusWindow(window, 0);
    return 1;
}

int32_t MenuEventProc(CIfDialog* window, int32_t event, int32_t id, int32_t param)
{
    // While the in-game menu is active it takes the events of every window except the current
    // front-end screen.
    if (InGameMenuActive() && (window == nullptr || window != GetCurrentScreenWindow()))
        return InGameMenuEventProc(window, event, id, param);
    // A handler may show another screen and so drop the last other reference; this one keeps the
    // window valid until the return.
    CRefCountedPtr<CIfDialog> hold(window);
    const int32_t pendingScreen = static_cast<int32_t>(GetInterfaceState().pendingMenuScreen & 0xFF);
    const bool current = window != nullptr && window == GetCurrentScreenWindow();
    if (current)
    {
        if (IfDialogProc handler = ScreenHandler(pendingScreen); handler != nullptr)
        {
            // A handler that returns 0 has used up the event. Any other answer lets the common
            // handling below go on with it.
            if (handler(window, event, id, param) == 0)
                return 0;
        }
        if (IsNetworkScreen(pendingScreen) &&
            NetworkSetupService().MenuScreenProc(pendingScreen, window, event, id, param) == 0)
            return 0;
        if (pendingScreen == MenuScreen::MainMenu && event == IfEventInit)
            AddVersionLabel(window);
        if (pendingScreen == MenuScreen::MainMenu && event == IfEventClosed)
            RemoveVersionLabel(window);
        if (pendingScreen == MenuScreen::NetworkInfo)
            NetworkInfoEvent(window, event);
    }
    if (event == IfEventActivated)
    {
        if (OnActivated(window, id) != 0)
            return 1;
    }
    else if (event == IfEventTimer && Menu().answer != MessageBoxAnswer::Open)
    {
        // The answer is set back only after this call. The press sent from there must still find
        // it set, or OnActivated would ask the question again instead of closing the window.
        if (Menu().answer == MessageBoxAnswer::Yes)
            QuitWithEndCredits(window, id, 1);
        Menu().answer = MessageBoxAnswer::Open;
    }
    else if (event == IfEventClosed)
    {
        // For a closing window the parameter is its result, which decides what comes next.
        OnClosed(param);
        return 1;
    }
    return window != nullptr ? CIfDialog::DefaultProc(window, event, id, param) : 1;
}

void QuitWithEndCredits(CIfDialog* window, int32_t /*id*/, int32_t viaButton)
{
    CSettingsKey key(CSettingsKey::Root(), "Intro");
    int32_t showOnEnd = 0;
    // QueryInt tells a missing value from a stored 0. A missing one is written as 1, so the
    // setting appears in the settings and the credits are shown.
    if (!key.QueryInt("ShowOnEnd", showOnEnd))
    {
        key.SetDword("ShowOnEnd", 1);
        showOnEnd = 1;
    }
    if (showOnEnd != 0)
    {
        // Nothing more is needed here, as the credits screen itself leads to the end of the
        // program.
        ShowMenuScreen(MenuScreen::Credits);
        return;
    }
    const int32_t page = static_cast<int32_t>((GetInterfaceState().pendingMenuScreen >> 8) & 0xFF);
    const int32_t exit = page * 256 + MenuScreen::ExitAsking;
    // Without the button the closing event is sent directly and needs no window. With it a press
    // of the exit id is sent to the window, and without a window nothing happens.
    if (viaButton == 0)
    {
        if (window != nullptr)
            window->SendMessage(IfEventClosed, 0, exit);
        else
            MenuEventProc(nullptr, IfEventClosed, 0, exit);
    }
    else if (window != nullptr)
        window->SendMessage(IfEventActivated, exit, 0);
}

CIfDialog* BuildSlideShowPage(int32_t value)
{
    CIfDialog* window = BuildEmptyScreen(SlideShowStyle, 1);
    if (window == nullptr)
        return nullptr;
    const int32_t page = (value >> 8) & 0xFF;
    const SIfStyleData& style = InterfaceStyleData();
    // The margin is given in interface units: with unitX at 2 the 7 units make 14 pixels, and a
    // fraction is cut off.
    const int32_t margin = static_cast<int32_t>(SlideMargin * style.unitX);
    const int32_t bottom = GetInterfaceScreenHeight() - margin;
    CIfStyleSet* buttons = GetStyleSetCount() > StyleSets::PushButton ? GetStyleSet(StyleSets::PushButton) : nullptr;
    int32_t left = margin;
    const auto addButton = [&](const char* key, int32_t id, uint32_t exStyle)
    {
        const CWStr text = TranslationOr(key, u"");
        const uint64_t size = MeasureMarkupText(text.c_str(), 0, StyleFont(buttons), 0);
        const int32_t frameX = buttons != nullptr ? buttons->FrameLeft() + buttons->FrameRight() : 0;
        const int32_t frameY = buttons != nullptr ? buttons->FrameTop() + buttons->FrameBottom() : 0;
        // With a text of 60 by 16, frames adding 8 each way and a margin of 14, the button is 96
        // wide and 38 high. Starting at 14, it moves `left` to 124 for the next one.
        const int32_t width = TextSizeWidth(size) + frameX + 2 * margin;
        const int32_t height = TextSizeHeight(size) + frameY + margin;
        auto button = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
        button->CreateEx(text, SlideButtonStyle, exStyle, {left, bottom - height, left + width, bottom}, window, id,
                         nullptr);
        left += width + margin;
    };
    addButton("translateSlideShowExit", page * 256 + MenuScreen::Exit, 0);
    const auto pagePicture = [](int32_t neighbour)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "Interface\\Bkg%04x.tex", static_cast<unsigned>(neighbour & 0xFFFF));
        return FileExists(name);
    };
    // The neighbours are complete screen values that serve as button ids: on page 2 they are
    // 0x0114 and 0x0314.
    const int32_t previous = (page - 1) * 256 + MenuScreen::SlideShow;
    const int32_t next = (page + 1) * 256 + MenuScreen::SlideShow;
    // The page is tested first because it is a single byte: page 0 has nothing before it and 255
    // nothing after it. A neighbour without its picture file gets no button.
    if (page > 0 && pagePicture(previous))
        addButton("translateSlideShowPrev", previous, SlideButtonImage);
    if (page < 255 && pagePicture(next))
        addButton("translateSlideShowNext", next, SlideButtonImage);

    // The texts are numbered from 1 in hexadecimal, for page 1 "translateSlideShow_114_1" and so
    // on; the tenth ends in "A". The first missing or unreadable one ends the loop, so a gap hides
    // the texts behind it.
    for (int32_t k = 1;; ++k)
    {
        char key[48];
        std::snprintf(key, sizeof(key), "translateSlideShow_%X_%X", static_cast<unsigned>(value & 0xFFFF),
                      static_cast<unsigned>(k));
        if (HasTranslation(key) == 0)
            break;
        CWStr translation;
        TranslateToStr(translation, key);
        SSlideShowText text;
        if (!ParseSlideShowText(std::u16string_view(translation.c_str()), text))
            break;
        CIfStyleSet* set = GetStyleSet(SlideShowTextStyleSet(text.styleWord));
        const uint64_t size = MeasureMarkupText(text.text.c_str(), 0, StyleFont(set), 0);
        // Positions are in interface units and are scaled to pixels, x 10 with unitX 1.5 giving
        // 15, while the label's size comes from the measured text in pixels.
        const int32_t x = static_cast<int32_t>(static_cast<float>(text.x) * style.unitX);
        const int32_t y = static_cast<int32_t>(static_cast<float>(text.y) * style.unitY);
        auto label = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
        label->Create(CWStr(text.text.c_str()), SlideTextStyle, {x, y, x + TextSizeWidth(size), y + TextSizeHeight(size)},
                      window, -1, set);
    }
    return window;
}

void RegisterMenuConsoleEntries()
{
    // The console variables keep the addresses of these members. The settings are read when a
    // screen is built or opened, so a change shows from the next screen on.
    MenuSettings& settings = Menu().settings;
    const auto add = [](const char* name, int32_t* target, const char* help)
    {
        CConsoleVar var;
        var.InitInt(name, target).SetHelp(help);
        RegisterConsoleVar(var);
    };
    add(ConsoleNames::InterfaceNetworkInfo, &settings.networkInfo,
        "1: the multiplayer button shows the network information first (until it is not wanted any more).");
    add(ConsoleNames::InterfaceHideRealTimeGame, &settings.realTimeHidden,
        "1: the menus hide the real-time strategy game's own buttons.");
    add(ConsoleNames::InterfaceNetworkInfoCheckBox, &settings.networkInfoCheckBox,
        "1: the network information offers its do-not-show-again box.");
    RegisterFrontEndRPGModeConsoleEntry();
    RegisterOptionsConsoleEntries();
}
