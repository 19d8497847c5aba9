#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/TService.h"

#include <cstdint>

class CGeneric;
class CLocalPlayer;
class CPlayer;
class CRPGCharacterData;
class CRPGCharacterStore;
struct CRPGCharacterList;
class CStream;
class CW;

// What the game logic asks of the game interface and the game dialogs. The interface installs its own; this
// interface's own bodies stand for a program without an interface: no key bindings, an empty interface part in talk
// files, messages to the trace log.
class CInterfaceService
{
public:
    virtual ~CInterfaceService() = default;

    // Appends "translateShortcutKeyPrefix" and the key of the command's binding to the text; leaves the text when the
    // command has no binding.
    virtual void AppendCommandShortcutText(int32_t command, CWStr& text);
    // The interface part of a talk file; 1, or 0 on a stream failure.
    virtual int32_t SaveInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex);
    virtual int32_t LoadInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex);
    // Switches the minimap of the world between the surface (0) and the tunnel view.
    virtual void SetWorldViewMode(int32_t tunnel, int32_t view);
    // The current profile's save folder for the current game type, relative to the output folder, ending with a
    // backslash.
    virtual CStr GetProfileSaveFolder();
    // The current profile's save folder for a campaign group (1 to 254; 0 single games, 255 network games) and the
    // role-playing rules (RPG flag), ending with a backslash.
    virtual CStr GetSaveFolderFor(int32_t campaignGroup, int32_t rpg);
    // Shows a line of text among the on-screen messages.
    virtual void ShowScreenMessage(const CWStr& text);
    // The current player profile's name (empty without one).
    virtual CWStr GetProfileName();
    // Where the current profile's campaign lists put a campaign: 0 enabled (that list wins), 1 disabled, -1 neither.
    virtual int32_t GetProfileCampaignState(const CStr& name)
    {
        (void)name;
        return -1;
    }
    // Moves a campaign to the current profile's enabled (disabled 0) or disabled list (1), out of the other one.
    virtual void SetProfileCampaignState(const CStr& name, int32_t disabled) { (void)name, (void)disabled; }
    // Network play's needs of the player profile: its folder (relative to the output folder; empty without a
    // profile), the RPG characters of its store, and a player's name wrapped in the tags of a side colour.
    virtual CStr GetProfileFolder() { return CStr(); }
    virtual int32_t GetRPGCharacterCount();
    virtual const CRPGCharacterData* GetRPGCharacter(int32_t index);
    // The current profile's character lists (null without a profile); kept in memory by the profile.
    virtual CRPGCharacterStore* GetRPGCharacterStores() { return nullptr; }
    // The profile's online account name, written with and checked against the character lists.
    virtual CStr ProfileAccountName() { return CStr(); }
    // The store that applies now (CRPGCharacterStore::Current), or null without a profile.
    CRPGCharacterList* GetRPGCharacterStore();
    // Stores a character into the store that applies (CRPGCharacterStore::Store; keepMoreExperienced: a stored copy
    // with more experience stays; a character the store lacks is not added). With save set the profile is saved, or
    // in a lobby game the lobby store is uploaded: at once with uploadNow, else when the last upload is more than
    // five minutes old. 1 when the store changed.
    int32_t StoreRPGCharacter(const CRPGCharacterData& record, int32_t save, int32_t uploadNow,
                              int32_t keepMoreExperienced);
    // A list read from the lobby replaces the lobby store.
    void ReplaceLobbyRPGCharacterStore(const CRPGCharacterList& list);
    // A game starts or is loaded: the next upload of the lobby store is never held back.
    void ResetRPGCharacterUploadTimer();
    virtual CWStr WrapPlayerColourName(const CWStr& text, int32_t colour);

    // The game flow's notifications: a game-state change (the interface reset, the dialogs cleared, then, after the
    // state is written, the front end told), worlds entering and leaving, the human player's controller.
    virtual void ResetInterface(int32_t state, int32_t a, int32_t b);
    virtual void ClearDialogState();
    // Saves the current player profile (a game is ending).
    virtual void SaveCurrentProfile() {}
    // Closes the in-game dialogs that may be open: player lists, saving and loading, text screens.
    virtual void CloseGameDialogs() {}
    // The interface's windows close (forced: also those that ask first).
    virtual void CloseInterfaceWindows(int32_t force) { (void)force; }
    // The end-of-game message when the next level of a series does not load: on screen at once, or as a box.
    virtual void ShowGameEndMessage(int32_t asBox) { (void)asBox; }
    // The end-of-game message of a defeat (flag 0) or a victory (flag 1) in a network game; the least form writes
    // "UI game end: TEXT" to the trace log.
    virtual void ShowGameEndMessage(const CWStr& text, int32_t flag);
    // A game message (a side was eliminated); the least form writes "UI message: TEXT" to the trace log.
    virtual void ShowGameMessage(const CWStr& text);
    // After a level load: the interface refreshed and the buffered input dropped.
    virtual void RefreshAfterLoad() {}
    virtual void FrontEndOnStateChange(int32_t state);
    virtual void AddWorld(CW* world);
    virtual void ForgetWorld(CW* world);
    virtual void SetController(CLocalPlayer* controller);
    // The human player's controller: the text of an interface button of the bar (button 0 is the money field), the
    // in-game popup menu made from a menu resource (0: none), a notification of its player for the screen.
    virtual void SetInterfaceButtonText(int32_t button, const CWStr& text) { (void)button, (void)text; }
    // The interface bar is made again when the presence of its GiveMoney button differs from hasAlly.
    virtual void SyncGiveMoneyButton(int32_t hasAlly) { (void)hasAlly; }
    virtual void SetGameMenu(int32_t resource) { (void)resource; }
    virtual void RefreshTabScreen(int32_t a, int32_t b) { (void)a, (void)b; }
    virtual void RefreshUnitsList() {}
    virtual void RefreshBuilderLists() {}
    virtual bool IsGameDialogShown() { return false; }
    // The load/save dialog (mode 1 load, 0 save) and the alliances dialog as the controller's current dialog.
    virtual void OpenLoadSaveDialog(int32_t mode) { (void)mode; }
    virtual void OpenAlliancesDialog() {}
    // The tab screen: its number of tabs (0 without one) and the selection of a tab. The enabled tab that shows the
    // first type of the player's production list whose group is the category (upper 16 bits of a type id), or -1.
    virtual int32_t GetTabScreenTabCount() { return 0; }
    virtual void SelectTabScreenTab(int32_t index) { (void)index; }
    // The tab the tab screen shows (-1: none).
    virtual int32_t GetTabScreenCurrentTab() { return -1; }
    // The locked-camera switch of the interface bar changes over (the flag and its button).
    virtual void ToggleLockedCameraMode() {}
    // The object type of the tab screen's selected item, or -1 when none is selected.
    virtual int32_t GetTabScreenSelectedItem() { return -1; }
    // The tab screen shows the automatic group of a type (-1: none); the main screen's group buttons refresh.
    virtual void SetTabScreenItemGroup(int32_t type, int32_t group) { (void)type, (void)group; }
    virtual void RefreshGroupButtons() {}
    virtual int32_t FindProductionTab(const CPlayer* player, int32_t category)
    {
        (void)player, (void)category;
        return -1;
    }
    // The main screen's command panel presses the button of a command: the pressed result, or -1 without a panel.
    virtual int32_t PressCommandPanelButton(int32_t command) { (void)command; return -1; }
    // Hides the controller's current dialog when it is visible; opens the statistics window as the current dialog.
    virtual void HideGameDialog() {}
    virtual void OpenStatisticsDialog() {}
    // The trade screen between the player's character and another character.
    virtual void OpenTradeDialog(CGeneric* unit, CGeneric* other) { (void)unit, (void)other; }
    // The depot screen between the player's character and a depot object.
    virtual void OpenDepotDialog(CGeneric* unit, CGeneric* depot) { (void)unit, (void)depot; }
    // The hire screen: the player's character offers to hire another side's character.
    virtual void OpenHireDialog(CGeneric* unit, CGeneric* other) { (void)unit, (void)other; }
    // Whether a window of the interface holds the input for itself.
    virtual bool IsInputHeldExclusively() { return false; }
    // The file time of a text resource's named text file (0: there is none), and that text as a full-screen page.
    virtual uint32_t GetResourceTextTime(int32_t resource, const CStr& name) { (void)resource, (void)name; return 0; }
    virtual void ShowResourceTextPage(int32_t resource, const CStr& name) { (void)resource, (void)name; }
    // The flag word of the mission that runs in a world (0 without one).
    virtual int32_t GetMissionFlags(const CW* world) { (void)world; return 0; }
    // Switches the current interface view to a world; false when there is no current view.
    virtual bool SwitchToWorld(CW* world, int32_t force);
    // Switches a view (0 to 2, -1 the current one) to a world; false when the view does not exist or does not take
    // the world. Without an interface the current view is the only one: "UI view V to world W", then SwitchToWorld.
    virtual bool SwitchViewToWorld(CW* world, int32_t view, int32_t force);
    // The game views and their camera entries, as numbers: GetInterfaceLayout answers the view of an index (0 to 2,
    // -1 the current view) or -1 when it does not exist; GetInterfaceLayoutEntry answers the camera of a view's entry
    // for a world slot (-1 its current entry) or -1 when there is none. Without an interface there is one view (0)
    // with an entry for each world of the game whose slot is in the active-worlds mask, camera n showing slot n,
    // the current world's entry current.
    virtual int32_t GetInterfaceLayout(int32_t index);
    virtual int32_t GetInterfaceLayoutEntry(int32_t view, int32_t index);
    // The world slot (0 to 3) a camera shows, -1 for no such camera.
    virtual int32_t GetCameraWorldSlot(int32_t camera);
    // The map position under the mouse cursor in the game view, in cells; false without a game view.
    virtual bool GetCursorCell(float& x, float& y);
    // The object under the mouse cursor in the game view, or null.
    virtual CGeneric* GetCursorObject();
    // The input layer's modifier keys (either key of a pair) and the player profile's option that swaps the roles
    // of the two mouse buttons.
    virtual bool IsShiftDown() { return false; }
    virtual bool IsCtrlOrShiftDown() { return false; }
    virtual bool IsAltDown() { return false; }
    virtual bool AreMouseButtonsSwapped() { return false; }
    // The "SelectionType" option: 0 a rectangle on the screen, 1 an axis-aligned map area, other values a map area
    // turned with the camera.
    virtual int32_t GetSelectionType() { return 0; }
    // The mouse pointer in screen pixels, whether the left and right buttons are held and whether the input layer
    // sees a left-button drag.
    virtual void GetMousePosition(int32_t& x, int32_t& y) { x = y = 0; }
    virtual bool IsLeftButtonHeld() { return false; }
    virtual bool IsRightButtonHeld() { return false; }
    virtual bool IsLeftDragging() { return false; }
    // Whether the key bound to an interface command (a shortcut) is held.
    virtual bool IsShortcutKeyHeld(int32_t command)
    {
        (void)command;
        return false;
    }
    // The first row of the shortcut table, from row `from` on, whose binding reacts to the key going down (down 1)
    // or up (down 0) in the present situation; its command in `command`. -1 when none does.
    virtual int32_t FindShortcutRow(int32_t from, int32_t key, int32_t down, int32_t& command)
    {
        (void)from, (void)key, (void)down, (void)command;
        return -1;
    }
    // Moves the current view's camera to a cell of the world (the minimap's camera click).
    virtual void MoveViewCamera(CW* world, int32_t x, int32_t y) { (void)world, (void)x, (void)y; }
    // The main interface screen's command panel: rebuilt in full (changed: the buttons changed), or one button
    // redrawn.
    virtual void RebuildCommandPanel(int32_t changed) { (void)changed; }
    virtual void RedrawCommandPanelButton(int32_t index) { (void)index; }
    // A system-modal yes/no question (Escape answers no); when the box closes with yes, onYes runs.
    virtual void AskYesNo(const CWStr& text, void (*onYes)()) { (void)text, (void)onYes; }
    // The controller's current dialog: its kind (-1: none), whether it is visible, its mode; closing it.
    virtual int32_t GetCurrentDialogKind() { return -1; }
    virtual bool IsCurrentDialogVisible() { return false; }
    virtual int32_t GetCurrentDialogMode() { return 0; }
    virtual void ReleaseCurrentDialog(int32_t close) { (void)close; }
    // ---- The controller's game dialogs. Until the dialogs are built, each opening and closing is one trace line
    // and one recorded call; nothing is shown, so no dialog is ever current. -----------------------------------
    // The kinds the dialogs answer, and the templates and menus the controller opens.
    enum : int32_t
    {
        DialogKindAlliances = 9,
        DialogKindAllianceOffer = 10,
        DialogKindGive = 11,
        DialogKindStatistics = 13,
        DialogKindLoadSave = 15,
        DialogKindCharacterChoice = 0x100022,
        DialogKindRecreateCharacter = 0x100028,
        DialogKindJoinStatus = 0x10002B,
        DialogKindDefeat = 0x10001C,
        DialogDefeat = 15551,
        DialogGoals = 15549,
        DialogTexts = 15550,
        DialogSkills = 15555,
        DialogResearchUpdates = 15556,
        DialogTrade = 15559,
        DialogRecreateCharacter = 15560,
        DialogHire = 15561,
        DialogInventory = 15564,
        DialogDepot = 15577,
        DialogTalkDialogs = 136,
        DialogGive = 152,
    };
    // A dialog the controller makes its current one (the previous one is released, not closed): the kind it answers
    // (0 when its kind means nothing to the controller), its template or menu resource, its subjects (not counted
    // here) and its argument: the give dialog's page, a mission dialog's argument, a menu's state word, the RPG
    // character choice's full-screen form (1).
    struct SGameDialog
    {
        int32_t kind = 0;
        int32_t resource = 0;
        CGeneric* subject = nullptr;
        CGeneric* other = nullptr;
        int32_t argument = 0;
    };
    virtual void OpenGameDialog(const SGameDialog& dialog);
    // The settings menu over the game.
    virtual void OpenSettingsMenu();
    // The end-of-game message box, whose answer ends the game (empty text: the game ends at once); nothing when the
    // controller has shown it already.
    virtual void ShowGameEndMessageBox(const CWStr& text);
    // Stops the objectives button's blinking; true when it was blinking (new goals).
    virtual bool StopObjectivesBlinking() { return false; }
    // Clears bits of the interface's flag word.
    virtual void ClearInterfaceFlags(uint32_t bits) { (void)bits; }
    // Sets bits of the interface's flag word.
    virtual void SetInterfaceFlags(uint32_t bits) { (void)bits; }
    // The game cameras stop following input (suspend 1) while missions load, and go on again (0).
    virtual void SuspendGameCameras(int32_t suspend) { (void)suspend; }
    // The current dialog, when it is the join status dialog, adds or removes a client (by its session id).
    virtual void AddJoinStatusClient(const CWStr& name, uint32_t id);
    virtual void RemoveJoinStatusClient(uint32_t id);
    // A system-modal yes/no message box (button 6 yes, 7 no); onButton hears the pressed button before the box
    // closes. A handle above 0, or 0 when none was made; a box closed by the user is no longer open.
    virtual int32_t OpenQuestionBox(const CWStr& text, void (*onButton)(int32_t button));
    virtual bool IsQuestionBoxOpen(int32_t handle)
    {
        (void)handle;
        return false;
    }
    virtual void CloseQuestionBox(int32_t handle);
    // What the mission scripts ask of the interface's visibility and the talk layout (delays in interface ticks, 0:
    // at once): the interface windows hidden (hide 1) or shown, the panels shown or hidden, the talk borders (on,
    // heights in percent of the screen, colours, the ticks before they move and the ticks they take), and entering
    // (1) or leaving (0) the talk layout, after which the local player reports the layout ready or left.
    virtual void ShowInterfaceNow(int32_t hide) { (void)hide; }
    virtual void ShowInterfaceLater(int32_t hide, int32_t delay) { (void)hide, (void)delay; }
    virtual void ShowInterfacePanelsLater(int32_t show, int32_t delay) { (void)show, (void)delay; }
    virtual void SetBlackBorders(int32_t on, int32_t topPercent, int32_t bottomPercent, uint32_t topColour,
                                 uint32_t bottomColour, int32_t delay, int32_t duration)
    {
        (void)on, (void)topPercent, (void)bottomPercent, (void)topColour, (void)bottomColour, (void)delay,
            (void)duration;
    }
    virtual void PrepareInterfaceToTalk(int32_t enter, int32_t topPercent, int32_t bottomPercent, uint32_t colour)
    {
        (void)enter, (void)topPercent, (void)bottomPercent, (void)colour;
    }
    // A mission changed the interface options of a world (old and new word): the in-game interface rebuilds its
    // panels for the new options; nothing when they are equal, without the human player's controller or without an
    // in-game interface, and a pending rebuild while the interface is in a state that forbids one.
    virtual void RebuildGameInterface(CW* world, uint32_t oldOptions, uint32_t newOptions)
    {
        (void)world, (void)oldOptions, (void)newOptions;
    }
    // The level the game view shows: 0 the surface, 1 the tunnels.
    virtual int32_t GetShownLevel();
    // The interface's flag word (bit 14: a benchmark runs; bits 30 and 31 hold the game step in the menu scene).
    virtual uint32_t GetInterfaceFlags();
    // A benchmark campaign starts: the front end's first screen and the interface's benchmark flag.
    virtual void OnBenchmarkStart();
    // At the game module's start-up: the default key bindings and the key names of the keyboard layout.
    virtual void LoadKeyBindings();
    virtual void ReadKeyboardLayoutNames();

    // ---- What the human player is told: message windows, status line, speech windows ---------------------------
    // The user options the controller reads (this interface's own body: tooltips on, the two speech options off).
    enum EUserOption : int32_t
    {
        OptionTalkTooltips = 0,
        OptionInterfaceTooltips = 1,
        OptionNoProductionSpeech = 2,
        OptionShowMessagesOnConsole = 3,
        // "ShowCursorObjectTooltips": the cursor queries follow the object under the mouse with delayed tooltips.
        OptionCursorObjectTooltips = 4,
    };
    virtual int32_t GetUserOption(int32_t option);
    // The message windows: 0 the message window of the main interface screen, 1 the console-text window of the
    // console-text screen. Writes the text and answers the window's text height; -1 when the window does not exist
    // (nothing is shown). Without an interface every text is one trace line and the height is one line.
    static constexpr int32_t MessageWindow = 0;
    static constexpr int32_t ConsoleTextWindow = 1;
    virtual int32_t SetMessageText(int32_t window, const CWStr& text);
    // The console-text window's rectangle keeps its bottom and takes the height (at least one line of its font).
    virtual void SetConsoleTextHeight(int32_t height) { (void)height; }
    // The text settings value the console text's measuring form starts with, and one line of the console font.
    virtual int32_t GetConsoleTextSetting() { return 0; }
    virtual int32_t GetConsoleLineHeight() { return 16; }
    // Places the console-text window so that its bottom lines up with the interface's text area.
    virtual void PlaceConsoleTextWindow() {}
    // The status line of the status window (empty: cleared); 0 when its control does not exist.
    virtual int32_t SetStatusText(const CWStr& text);
    // Lines for the on-screen message lines (the console), also announcements' texts.
    virtual void PrintMessageLines(const CWStr& text);
    // The human player's console text changed (the pinned text or the console line, not empty) and one of its
    // side's goals changed (registered, enabled or given a state). The interface's windows show them; without an
    // interface each is one trace line.
    virtual void OnConsoleText(const CWStr& text);
    virtual void OnGoalChanged(int32_t goal, int32_t state, int32_t enabled);
    // The objectives button starts blinking from the tick.
    virtual void BlinkObjectivesButton(uint32_t tick) { (void)tick; }
    // The alliance button of the interface bar exists; the bar is built again.
    virtual bool HasAllianceButton() { return false; }
    virtual void RefreshInterfaceBar() {}
    // A tooltip of an interface window (identified by the interface): the shown text, or a new one (empty: none).
    virtual CWStr GetWindowTooltip(int32_t window) { (void)window; return CWStr(); }
    // The delayed tooltips of the game view, near the mouse: the description window of a unit or building, and a
    // tooltip window with a marked-up text. A handle above 0, 0 when none was made; closing 0 does nothing.
    virtual int32_t OpenDescriptionWindow(CGeneric* object)
    {
        (void)object;
        return 0;
    }
    virtual int32_t OpenTooltipWindow(const CWStr& text)
    {
        (void)text;
        return 0;
    }
    virtual void CloseTooltipWindow(int32_t handle) { (void)handle; }
    // The interface's screen scale factor (1 at its design size).
    virtual float GetScreenScale() { return 1.0f; }
    virtual void SetWindowTooltip(int32_t window, const CWStr& text) { (void)window, (void)text; }
    // Speech windows of a talk: a handle above 0, or 0 when none could be made. A choice window lists answers and
    // maps a screen position (in units of 8 pixels) to the answer under it (-1: none). Owned: the window belongs to
    // the controller (not during a talk replay).
    virtual int32_t OpenSpeechWindow(const CWStr& text, int32_t x, int32_t y, int32_t flags, int32_t choice,
                                     int32_t owned);
    virtual void MoveSpeechWindow(int32_t handle, int32_t x, int32_t y) { (void)handle, (void)x, (void)y; }
    virtual void CloseSpeechWindow(int32_t handle) { (void)handle; }
    virtual int32_t GetSpeechChoiceAt(int32_t handle, int32_t x, int32_t y)
    {
        (void)handle, (void)x, (void)y;
        return -1;
    }
    // The interface's talk mode bit (bit 14 of the interface flag word): while set the object under the cursor is
    // not tracked.
    virtual void SetTalkModeBit(int32_t on) { (void)on; }
    // The camera of the local player's current view: jump now, or move there over ticks with a move mode. The
    // distance and positions are cells below 256 and 1/256 cells above; the angles count pi/128.
    virtual void SetViewCamera(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2)
    {
        (void)x, (void)y, (void)distance, (void)angle1, (void)angle2;
    }
    virtual void MoveViewCameraOver(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2,
                                    int32_t ticks, int32_t mode)
    {
        (void)x, (void)y, (void)distance, (void)angle1, (void)angle2, (void)ticks, (void)mode;
    }
    virtual int32_t IsTunnelView() { return 0; }
    virtual void SetTunnelView(int32_t on) { (void)on; }

    // ---- What campaign and mission scripts ask of the program and its screens. Without an interface each is one
    // "UI ..." trace line; none waits for the player. --------------------------------------------------------------
    // The window-close request that ends the program (while a game runs it ends the game first).
    virtual void RequestQuit(int32_t ask);
    // A message box over everything (flags as the message boxes take them); the player's answer is not awaited.
    virtual void OpenMessageBox(const CWStr& text, uint32_t flags);
    // The game-over menu: restart, load, quit.
    virtual void ShowGameOverMenu();
    // The video that plays once the game has ended (its file name as the script gave it).
    virtual void SetEndVideo(const CStr& name);
    // A video of the "Video" folder shown as a text screen, its name added to the profile's seen pages.
    virtual void ShowVideoScreen(const CStr& name);
    // A text screen (its two resource names, either may be null, and a value): shown now in a running game, or kept
    // until a campaign's game has started.
    virtual void ShowTextScreen(const char* name, const char* second, int32_t value);
    virtual void SetPendingTextScreen(const char* name, const char* second, int32_t value);
    // The open game dialog with tab pages shows page `page` when it has one of that number.
    virtual void SelectDialogPage(int32_t page);
    // The loading screen's picture: kept for the next one, or added to the one shown; null clears the kept one.
    virtual void SetLoadingPicture(const char* name);
    // Opens the mission briefing dialog at once (the game pauses while it is up): the two buttons' texts (empty: the
    // dialog's own) and disabled flags, the background picture and the wave played with it (empty: none), the text.
    virtual void ShowMissionBriefing(const CWStr& button1, int32_t disabled1, const CWStr& button2, int32_t disabled2,
                                     const CStr& picture, const CStr& wave, const CWStr& text)
    {
        (void)button1, (void)disabled1, (void)button2, (void)disabled2, (void)picture, (void)wave, (void)text;
    }
};

inline CInterfaceService& InterfaceService()
{
    return TService<CInterfaceService>::Get();
}

inline void AppendCommandShortcutText(int32_t command, CWStr& text)
{
    InterfaceService().AppendCommandShortcutText(command, text);
}
inline int32_t SaveInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex)
{
    return InterfaceService().SaveInterfaceState(stream, flags, worldIndex);
}
inline int32_t LoadInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex)
{
    return InterfaceService().LoadInterfaceState(stream, flags, worldIndex);
}
inline void SetWorldViewMode(int32_t tunnel, int32_t view)
{
    InterfaceService().SetWorldViewMode(tunnel, view);
}
inline CStr GetProfileSaveFolder()
{
    return InterfaceService().GetProfileSaveFolder();
}
