#pragma once

#include "core/ArrayTypes.h"
#include "core/CByte3.h"
#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CLinkObject.h"
#include "core/CShort3.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "players/CAssistant.h"
#include "players/CMusicManager.h"
#include "players/CNetNumList.h"
#include "players/CPlacementController.h"
#include "players/CTargetTable.h"
#include "players/ControllerRecords.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CActive;
class CBuilding;
class CCommand;
class CGamePlayer;
class CGeneric;
class CMoveable;
class CPlayer;
class CStream;
class CW;

// The controller of the human player at this computer: it binds to the side the user plays in the shown world, keeps
// the selection of every world, the unit groups, camera markers and talk queue, runs its per-tick step and is saved
// with the game. There is one per game.
class CLocalPlayer : public CLinkObject
{
public:
    static constexpr int32_t MaxSelections = 4;
    static constexpr int32_t Worlds = 4;
    static constexpr int32_t NoCommand = 2;
    // The command panel's trade command, and the command a click gives on a character to trade with.
    static constexpr int32_t TradeCommand = 73;
    static constexpr int32_t TradeWithCommand = 49;
    static constexpr int32_t TargetActions = 61;
    // The interface bar's money field is interface button 0.
    static constexpr int32_t MoneyButton = 0;

    CLocalPlayer();
    ~CLocalPlayer() override;
    CLocalPlayer(const CLocalPlayer&) = delete;
    CLocalPlayer& operator=(const CLocalPlayer&) = delete;

    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // Binds the controller to a side's player (null unbinds it; slot 0 or more is then kept as the side's slot).
    void SetPlayer(CPlayer* player, int32_t slot);
    // The controller's part of a stored dialog scene: the talk queue's record, then the talk line as a 32-bit value.
    // A queue that cannot be read sets the stream's state 2; the talk line is taken only from a good stream.
    void SaveTalkState(CStream& stream);
    void LoadTalkState(CStream& stream);
    // Once after the first binding: the money field, the popup menu, the peers' records of a network game.
    virtual void Start();
    // After the game it belongs to was loaded: the references kept only for the load are dropped.
    virtual void AfterLoad();
    // Per game tick, after the sides and the worlds.
    virtual void Step(uint32_t tickFlags);
    virtual void WorldAdded(CW* world);
    virtual void WorldRemoved(CW* world, int32_t keep);
    // Re-attaches the controller to another side's player in world 0 (the minimap follows).
    void TakeOverPlayer(int32_t playerIndex);

    // Operations of the interface's own parts; the game flow calls them.
    void OnGameEnd();
    void OpenGameDialog(int32_t dialog);
    // Opens the dialog in which the player makes a new RPG character (theirs is gone).
    void ShowRecreateRPGCharacterDialog();
    // Opens the trade screen between the player's character and another character, when both live, the character's
    // life is not limited and no dialog or window is in the way.
    void ShowTradeDialog(CGeneric* unit, CGeneric* other);

    // Selection. A list exists while it has entries; the walks drop dead entries as they meet them.
    // Adds to list w by the joining rules (own, current world, selectable; a building only joins an empty list and
    // units replace a selected building); answers 1 in every case, m_bSelectionAdded tells whether it was added.
    int32_t AddToSelection(CGeneric* object, int32_t voice, int32_t w);
    // Adds to the current world's list (box selections collect into the pending array instead).
    void AddToSelection(CGeneric* object) { AddSelectedQuiet(object, 0); }
    void AddSelectedQuiet(CGeneric* object, int32_t voice);
    // A click on an object in the units list: add, toggle, or select it alone; another side's object only alone.
    void SelectFromList(CGeneric* object, int32_t add, int32_t toggle, int32_t enemiesAllowed);
    // Clears the current selection and adds the object, without ending the mode.
    void SelectOnly(CGeneric* object, int32_t voice);
    // Makes an own object the only selection and refreshes; a unit standing in an own tower selects the tower.
    void SelectOnlyFollow(CGeneric* object);
    // Adds the object to the current selection and refreshes.
    void AddSelected(CGeneric* object);
    // Replaces the current world's selection with the object (null clears it).
    void SelectObject(CGeneric* object);
    // Removes the object (null: every entry) from the current world's list.
    void Deselect(CGeneric* object);
    void ClearSelection(int32_t worldIndex);
    // The live entries of a world's list, in order; the answer holds no references of its own.
    std::vector<CGeneric*> GetSelection(int32_t worldIndex);
    // The one selected object of the current world, null with none or several.
    CGeneric* GetFirstSelected();
    CSelectionList* GetSelectionList(int32_t worldIndex) const
    {
        return worldIndex >= 0 && worldIndex < Worlds ? m_apSelection[worldIndex] : nullptr;
    }
    // The slot of the shown world's selection (0 when the shown world is in no slot).
    static int32_t ShownSelectionSlot();
    // An owner of selected objects changed: the next step looks at the selection of that world again.
    void MarkSelectionChanged(int32_t worldIndex)
    {
        if (worldIndex >= 0 && worldIndex < Worlds)
        {
            m_bSelectionRecheck = 1;
            m_dwRecheckWorlds |= 1u << worldIndex;
        }
    }
    bool IsSelectionChanged(int32_t worldIndex) const
    {
        return worldIndex >= 0 && worldIndex < Worlds && (m_dwRecheckWorlds & (1u << worldIndex)) != 0;
    }
    void ClearSelectionChanged(int32_t worldIndex)
    {
        if (worldIndex >= 0 && worldIndex < Worlds)
            m_dwRecheckWorlds &= ~(1u << worldIndex);
    }

    // An object of the player was attacked: the attack-alert timer restarts and the tick is kept.
    void RestartAttackAlert();
    int32_t GetAttackAlertTimer() const { return m_attackAlertTimer; }
    uint32_t GetLastAttackTick() const { return m_lastAttackTick; }
    static constexpr int32_t AttackAlertTicks = 100;

    // 1 while the player's own pause countdown runs.
    int32_t IsInPauseMode() const { return m_nPauseCountdown >= 0 ? 1 : 0; }
    void SetPauseCountdown(int32_t steps) { m_nPauseCountdown = steps; }
    // ---- Messages (CLocalPlayerMessages.cpp) ----------------------------------------------------------------
    // The message window shows one of four slots by priority: 0 the console text line of the shown world, 1 the
    // goal-list update (160 steps), 2 the assistant's hint, 3 a refusal of the command checks (60 steps).
    enum : int32_t
    {
        SlotConsoleLine = 0,
        SlotGoalList = 1,
        SlotAssistant = 2,
        SlotRefusal = 3,
        GoalListSteps = 160,
        RefusalSteps = 60,
        // A goal update in the first ticks of a world shows nothing (the mission registers its goals).
        GoalListQuietTicks = 20,
    };
    // The pinned console text; answers the measuring form shown first (empty when the text needs none).
    CWStr SetConsoleText(const CWStr& text);
    void SetConsoleText2(CW* world, const CWStr& text);
    void ShowGoalListUpdated();
    // The assistant's hint for the message window (empty: none).
    void SetAssistantText(const CWStr& text);
    const CWStr& GetAssistantText() const { return m_astrConsole[SlotAssistant]; }
    void SetRefusalText(const CWStr& text);
    const CWStr& GetConsoleText() const { return m_strPinned; }
    // Empties the shown slot and falls back to the next lower one with a text (1: every slot passed is emptied).
    void ClearMessage(int32_t all);
    int32_t GetShownSlot() const { return m_nConsoleState; }
    int32_t GetMessageTimer() const { return m_nConsoleTimer; }
    const CWStr& GetSlotText(int32_t slot) const { return m_astrConsole[static_cast<size_t>(slot & 3)]; }
    // The interface screens were built: the message windows show what they hold.
    void CreateMessageWindows();
    void ShowPauseText();
    void SetPauseText(int32_t paused, int32_t serverPaused);
    // Diplomacy between players a (who acts) and b, kinds 0 ally, 1 neutral, 2 enemy, 3 alliance asked,
    // 4 alliance refused; only the two players concerned are told.
    void ShowDiplomacyMessage(int32_t a, int32_t b, int32_t kind);
    // A text for the on-screen message lines while the user shows messages on the console.
    void PrintMessage(const CWStr& text);
    void ShowMoneyText();
    int32_t GetMessageTextHeight() const { return m_nConsoleFlags; }
    static void PlaceConsoleTextWindow();
    void SetWindowTooltip(int32_t window, const CWStr& text);
    // Alliances can be offered by the local player (the alliance button of the interface bar).
    int32_t AreAlliancesAvailable() const;
    // The assistant (its global switch is a console variable), steered by the mission natives.
    CAssistant& GetAssistant() { return m_assistant; }
    void EnableAssistant(int32_t mask, int32_t value) { m_assistant.Enable(mask, value); }
    void SetAssistantCounts(int32_t cowsheds, int32_t second, int32_t third)
    {
        m_assistant.SetCounts(cowsheds, second, third);
    }

    CPlayer* GetPlayer() const { return m_pPlayer; }
    CGamePlayer* GetGamePlayer() const;
    CW* GetWorld() const;
    int32_t GetSlot() const { return m_nSlot; }
    int32_t GetCurrentWorldIndex() const { return m_nWorld; }

    // Notifications of the player, forwarded to the interface screens.
    void OnObjectAdded(CGeneric* object, int32_t kind, CGeneric* other);
    void OnObjectRemoved(CGeneric* object);
    void OnUnitListChanged(CGeneric* object);
    // A construction site of the player was placed (the assistant's hints and the placement overlay that follow it
    // come with them).
    void OnBuildingAdded(CGeneric* object);
    void OnObjectListChanged(CGeneric* object);
    void OnResearchChanged(int32_t researchId);
    void OnPlayerCommandExecuted(const void* data);
    void OnMoneyChanged();
    // The mask and the mission's flag word of the player's world (0 without a player).
    int32_t TestMissionFlags(int32_t mask) const;
    // Camera jumps: the view switches to the tunnels or the surface as the target needs, unless the mission forbids it.
    void JumpToCell(int32_t x, int32_t y, int32_t level);
    void JumpToObject(CGeneric* object, int32_t otherWorldAllowed);
    void JumpToSelection();
    // The tab screen's tab for the selection: a producing own building's production tab, else the builders' tab 2.
    void SelectPanelTab(int32_t index);
    void ChoosePanelTab();
    // Presses the assembly-point button for a producing own building selected first; the pressed result or -1.
    int32_t PressAssemblyButton();
    // Called by script natives: the statistics window as the current dialog, a text page of the help texts.
    void ShowStatisticsDialog();
    void ShowResourceText(const CStr& name);
    int32_t IsCountdownRunning() const { return m_nPauseCountdown >= 0 ? 1 : 0; }
    uint32_t GetOptions() const { return m_dwOptions; }
    void SetOptions(uint32_t options) { m_dwOptions = options; }
    // The command panel's simple (0) or advanced (1) mode: setting it rebuilds the command panel.
    int32_t GetAdvancedMode() const { return m_bAdvancedPanel != 0 ? 1 : 0; }
    void SetAdvancedMode(int32_t mode);
    // The help mode of the command panel's tooltips.
    int32_t GetHelpMode() const { return m_nHelpMode; }
    // The laid-out height of the pinned console text under the second message window (0 when none is shown); the
    // on-screen message lines sit below it.
    int32_t GetConsoleTextHeight() const { return m_nConsoleTextHeight; }
    void SetConsoleTextHeight(int32_t height) { m_nConsoleTextHeight = height; }
    void SetHelpModeValue(int32_t mode) { m_nHelpMode = mode; }
    // Stays on as an observer after its own defeat.
    int32_t IsObserver() const { return m_bObserver; }
    // Set once the game-end message was shown in this game.
    int32_t IsGameEndShown() const { return m_bEndMessageShown; }
    void SetGameEndShown(int32_t shown) { m_bEndMessageShown = shown; }
    // The defeat is shown at the next step: the defeat dialog while another side can be watched, else the end box.
    void SetDefeatPending() { m_bDefeatPending = 1; }
    int32_t IsDefeatPending() const { return m_bDefeatPending; }
    // 1 when the player can give money to an ally: bound, the mission allows it, no observer, and an ally in the
    // same world whose computer control is still in the game (the campaign's own allies of slots 8 to 12 only in
    // campaigns of file groups 11 and 12).
    int32_t HasMoneyAlly() const;
    // The interface bar is made again when its GiveMoney button no longer matches HasMoneyAlly.
    void CheckMoneyAllyButton();
    // An interface command of keys, the interface bar, the minimap and the command panel: the same entry as
    // DoInterfaceCommand (a: the key went down). 1 when the controller owns the command.
    int32_t ExecuteInterfaceCommand(int32_t command, int32_t a = 0, int32_t b = 0);
    // The popup menu's commands: 8193 load, 8194 save, 8196 restart, 8199 alliances. Always 1.
    virtual int32_t OnWindowCommand(int32_t id);
    virtual void Restart() { ShowRestartPrompt(); }

    // The network command exchange (CLocalPlayerNetwork.cpp). Every command the player gives passes SendCommand: on
    // this machine it is queued at once; in a network game it travels as a command packet that names its units by
    // network number and is queued on every peer when its turn comes back. The unit, when given, alone receives the
    // command instead of the selection. In a network game the answer is the game stream's (1 queued, 0 not).
    int32_t SendCommand(CCommand* command, CGeneric* unit = nullptr);
    // Builds the command packet in the packet buffer; its size (0 when nothing can be sent).
    int32_t PackCommand(CCommand* command, CGeneric* unit);
    // The selection mode of the next command packet against the last sent selection; fills the payload.
    int32_t ComputeSelectionDelta();
    // In place over count 32-bit values: encoding puts the low halves of all values first, then the high halves.
    void PackNetNumHalves(int32_t encode, uint8_t* values, int32_t count);
    // A packet of a completed turn from a peer (sender: its player number, -1 when unknown). Every size and the
    // sender's right to the command are checked before anything changes; a refused packet writes one trace line.
    void ReceivedNetworkPacket(const uint8_t* data, int32_t size, int32_t sender);
    void SendInitData();
    // Once after the binding: the profile's banners for the side (this machine), or the sides in the trace and
    // this player's initialise data (network game).
    void AnnouncePlayers();
    // Every peer saves the game under one GUID (kind 0 save, 1 quick save, 2 autosave).
    void SendSaveCommand(const CWStr& description, int32_t kind);
    void SendDynConnChar(int32_t index);
    // The unit-script GUIDs, then the GUID of each banner file of the profile that exists.
    void CollectLocalFileGuids(CRecord16Array& guids);
    // The profile's "BannerUser.tex" and "BannerUserStat.tex": 1 and the path when the file system knows the file.
    static int32_t GetProfileBannerPath(CStr& path);
    static int32_t GetProfileBannerStatPath(CStr& path);
    // The interface's talk layout is ready (1) or left (0). In a game on this machine the mission of the player's
    // world hears it at once (event 22 with the value and the player number); in a network game command 321 (player
    // number, value) goes out, so that every peer's mission hears it at the same tick.
    void ReportTalkLayout(int32_t value);
    // Talk commands (25, 320 to 323) from the turns (CLocalPlayerTalk.cpp).
    virtual void ExecuteTalkCommand(CPlayer* player, CCommand* command, int32_t sender);
    const CNetNumList& GetLastSentSelection() const { return m_lastSentSelection; }
    const CNetNumList& GetSelectionPayload() const { return m_selectionPayload; }
    const CNetNumList& GetPeerSelection(int32_t player) const { return m_aPeerSelections[player & 15]; }
    const std::vector<uint8_t>& GetPacketBuffer() const { return m_packet; }
    // A peer's initialise record.
    struct CPeerSlotState
    {
        int32_t joined = 0;
        int32_t received = 0;
        CRecord16Array scripts;
        CGuid banner;
        CGuid bannerStat;
    };
    std::array<CPeerSlotState, 16> m_aSlotState;

    // Operations of the later interface parts that the step and the binding call; they do nothing yet.
    virtual void StepTalk();
    virtual void CloseTalkWindow();
    // ---- Delayed tooltips and magic cursors (CLocalPlayerTooltips.cpp) ----------------------------------------
    // While the mouse rests on a unit or building its description opens, on an item lying on the map its tooltip,
    // after TooltipDelay cursor queries (half as many in help mode) within TooltipTolerance of where the rest began.
    static constexpr int32_t TooltipDelay = 20;
    static constexpr int32_t HelpModeTooltipDelay = 10;
    static constexpr int32_t TooltipToleranceUnits = 10;
    void UpdateDescriptionTooltip(CGeneric* object);
    void ShowDescriptionTooltip();
    virtual void HideDescriptionTooltip();
    void UpdateCursorObjectTooltip(int32_t x, int32_t y, int32_t level);
    void ShowCursorObjectTooltip();
    virtual void HideCursorObjectTooltip();
    // An item whose tooltip the cursor shows: an artefact (by its type for a ghost) that is a usable artefact or whose
    // type lacks flag bit 15.
    static bool IsTooltipItem(CGeneric* object);
    // The cursor shape of action code 43: the cursor value of the pending magic of the selection, else 14.
    uint32_t GetMagicCursor();
    // The range overlay of codes 26, 29, 30, 31 and 41 at a target cell: shape 37 out of range, 36 too close, none
    // in between; added at the shift, which then moves on by 8.
    void AddRangeOverlay(int32_t code, int32_t x, int32_t y, int32_t level, uint32_t& word, int32_t& shift);
    // The caster of a magic kind: the target object, else the first selected unit that may cast it now.
    bool FindMagicCaster(int32_t kind, CActive*& unit, CGeneric*& magic);
    // The help mode of the command panel; a pending description tooltip follows it.
    void SetHelpMode(int32_t mode);
    int32_t GetTooltipDelay() const { return m_nHelpMode != 0 ? HelpModeTooltipDelay : TooltipDelay; }
    // Answers an open talk choice with its first option; 0 when no choice is open.
    virtual int32_t AnswerTalkChoice();

    // ---- Talks (CLocalPlayerTalk.cpp) ----------------------------------------------------------------------
    // A talk is a list of entries played one per controller step: lines (a speaker's voice and text, with a
    // talking animation), lines spoken at the same time by a second speaker, pauses, and camera moves. In a network
    // game each line and camera move starts through the command exchange, so every peer starts it at one tick.
    enum : int32_t
    {
        TalkLine = 0,
        TalkSyncLine = 1,
        TalkPause = 2,
        TalkLookAt = 3,
        TalkDelayedLookAt = 4,
        // A line without voice and without duration lasts this long.
        DefaultTalkSeconds = 5,
        // A talk holds at most this many entries; a script that adds more loses them.
        MaxTalkEntries = 1024,
        CommandTalk = 25,
        CommandStopTalking = 26,
        CommandTalkEnd = 320,
        CommandTalkEvent = 321,
        CommandTalkLookAt = 322,
        CommandTalkDelayedLookAt = 323,
    };
    void StartTalkDefinition();
    void AddTalk(CGeneric* speaker, int32_t first, int32_t second, int32_t third, const CStr& voice, int32_t seconds,
                 const CWStr& text);
    void AddTalkVariant(CGeneric* speaker, int32_t first, int32_t second, int32_t third, int32_t seconds);
    void AddTalkSyncPrev(CGeneric* speaker, int32_t first, int32_t second, int32_t third);
    void AddTalkPause(int32_t seconds);
    void AddTalkLookAt(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2, int32_t tunnel);
    void AddTalkDelayedLookAt(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2, int32_t tunnel,
                              int32_t moveTicks, int32_t moveMode);
    void PlayTalkDefinition();
    int32_t IsTalkPlaying() const { return m_nTalkLine >= 0 ? 1 : 0; }
    int32_t GetTalkLine() const { return m_nTalkLine; }
    int32_t GetTalkAnswer() const { return m_nTalkState; }
    const CTalkQueue& GetTalk() const { return m_talk; }
    // A click or key while a talk plays (all: the whole talk; fromClick: a choice may be answered).
    void SkipTalk(int32_t all, int32_t fromClick);
    // The speech window near the current speaker (screen position, window flags).
    void ShowTalkWindow(int32_t x, int32_t y, int32_t flags);
    CGeneric* GetTalkSpeaker() const;
    // The object under the mouse that the hover step keeps (no reference added), or null.
    CGeneric* GetHoverObject() const { return m_pHoverObject; }
    // The talk window reports an event of the current talk to the mission script.
    void ReportTalkPause(int32_t n);
    void ReceiveTalkCommand(CPlayer* player, CCommand* command);

    // The mouse on the map (CLocalPlayerMouse.cpp). Mouse modes: 0 normal, 1 map-area drag, 2 screen rectangle,
    // 3 a pending command for one target, 4 a pending command kept after each target, 5 placement. Cursor
    // positions are cells times 256 with the level times 8192 (z -1: no cell). Each answers 0 without a player and
    // 1 when it took the event.
    enum MouseMode : uint8_t
    {
        MouseNormal = 0,
        MouseMapArea = 1,
        MouseScreenRect = 2,
        MousePendingOnce = 3,
        MousePendingKept = 4,
        MousePlacement = 5,
    };
    virtual int32_t OnMouseMoveHeld();
    virtual int32_t OnLeftDrag(const CShort3& start, const CShort3& cursor, uint32_t buttons);
    virtual int32_t OnLeftDown(const CShort3& cursor, uint32_t buttons);
    virtual int32_t OnLeftUp();
    virtual int32_t OnRightDown();
    virtual int32_t OnRightUp();
    virtual int32_t OnRightClick(const CShort3& cursor);
    virtual int32_t OnMinimapLeftClick(int32_t x, int32_t y);
    virtual int32_t OnMinimapRightClick(int32_t x, int32_t y);
    virtual int32_t OnDoubleClick();
    // The click action at the cursor (button 1 left, 0 right).
    virtual void ActOnCursor(int32_t button);
    // Ends the current mode (flag: a talk choice open takes its first option instead).
    virtual void CancelMode(int32_t flag);

    // Modes outside the clicks (CLocalPlayerModes.cpp).
    // The hover step: follows a rectangle drag, starts one from a press point, checks the placement cell.
    virtual int32_t OnMouseMove(uint32_t flags);
    int32_t IsMouseState2() const { return m_nMouseMode == MouseScreenRect ? 1 : 0; }
    // The rectangle of a rectangle drag (left <= right, top <= bottom, in units of 8 pixels); answers the box
    // modifier.
    int32_t GetSelectionBox(CInt4& box) const;
    void CancelAnyMode();
    // Ends the current mode; without force a pending command for a given object, and a placement for it or of a
    // player command (341 to 347), stay.
    virtual void EndMode(int32_t force);
    // After every change of the selection: the mode ends (unless keep), command-list programming ends (unless
    // noProgrammingEnd), the command buttons follow, the current dialog is kept or closed, the hero reselected.
    virtual void OnSelectionChanged(int32_t noProgrammingEnd, int32_t force, int32_t keep);
    virtual void AutoSelectHero();
    void StartBuildingPlacement(int32_t type);
    // Ends the placement controller's placement; a placement hint of the assistant goes with it.
    void EndPlacement();
    int32_t StartPlayerCommand(int32_t command);
    void StartAreaPreview();
    void StopPreview();
    void ClearPendingCommand();
    int32_t CanRepeatMagic(int32_t command, CGeneric* target, int32_t x, int32_t y, int32_t level);
    // The box modifier of the keys: 1 Ctrl or Shift, else 2 Alt, else 0.
    static int32_t ModifierFromKeys();
    // Command-list programming and the player-level senders.
    void SendStartRecording() { SendPlain(326); }
    void SendEndRecording() { SendPlain(327); }
    void SendExecuteCommandList() { SendPlain(328); }
    void SendStartQuickRecording() { SendPlain(329); }
    void SendEndQuickRecording() { SendPlain(330); }
    void SendRepeatCommandList() { SendPlain(331); }
    void SendCommand350(int32_t n) { SendPlayerPair(350, n); }
    void SendCommand351(int32_t n) { SendPlayerPair(351, n); }
    void SendCommand352(int32_t n) { SendPlayerPair(352, n); }
    void SendCommand353(int32_t n, int32_t answer);
    void SendCommand358(int32_t n);
    void SendCommand359(int32_t n, int32_t value);
    void SendCommand348(int32_t type);
    void SendCommand349(int32_t value);
    // The role-playing screens' commands, sent to the selection (CLocalPlayerRPGCommands.cpp): 34 raise or lower a
    // skill or magic (skill flag, raise, skill; magic type), 35 a status (raise, status), 36 use (type), 37 drop (type,
    // amount; -1 one), 38 take off and 24 drop a worn piece (index), 39 sell, 41 buy, 188 store and 190 take out
    // (partner, count, type), 40 sell and 189 store a worn piece (partner, slot, 0), 42 hire (unit).
    void SendCommand34(int32_t a, int32_t b, int32_t c, int32_t type);
    void SendCommand35(int32_t a, int32_t b);
    void SendCommand36(int32_t type);
    void SendCommand37(int32_t type, int32_t amount);
    void SendCommand38(int32_t index);
    void SendCommand24(int32_t index);
    void SendCommand39(CGeneric* partner, int32_t count, int32_t type);
    void SendCommand40(CGeneric* partner, int32_t first, int32_t second);
    void SendCommand41(CGeneric* partner, int32_t count, int32_t type);
    void SendCommand188(CGeneric* partner, int32_t count, int32_t type);
    void SendCommand189(CGeneric* partner, int32_t first, int32_t second);
    void SendCommand190(CGeneric* partner, int32_t count, int32_t type);
    void SendCommand42(CGeneric* other);
    // Switches the automatic command `key` of the tab screen's selected item (an object type): on when the player's
    // table does not hold it on, else off. 1 when sent, 0 without a selected item.
    int32_t ToggleAutoUse(int32_t key);
    // A key going down (down 1) or up: the first binding of the key whose command the controller can act on takes
    // it. Interface commands go to their dispatch, the hold-position key first to the tab screen's automatic use,
    // any other command presses the selection's button of that command when it has one that is shown and enabled.
    // 1 when a binding took the key.
    int32_t HandleKey(int32_t key, int32_t down);
    // The interface's key events (CLocalPlayerRotation.cpp): nothing without a player or for a repeated key (bit 7
    // of the flags); while a network game is paused only the pause and menu keys go on, any other key is swallowed.
    virtual int32_t KeyDown(int32_t key, uint32_t flags);
    virtual int32_t KeyUp(int32_t key);
    // The rotation keys (191 and 192, also the drag turn of a placement): a fire wall being aimed turns its preview
    // by an eighth of a turn (a quarter without fine rotation), a building being placed turns by a quarter; else a
    // selection of two or more units turns its formation (a command to the selection).
    void RotateNext();
    void RotatePrev();
    // The drag turn: only a preview or a building being placed turns, never the formation.
    void RotatePlacementRight() { TurnPlacement(1); }
    void RotatePlacementLeft() { TurnPlacement(0); }
    // 1 while the fire wall is aimed or a building (of a kind other than 6) is being placed: the wheel turns it.
    virtual int32_t IsRotatingPlacement();
    // 1 while a placement is in progress: the mouse mode of placements (a cell, a building, a piece, an object, an
    // area or a line being chosen) or a placement begun in the placement controller.
    int32_t IsPlacing() const;
    // The camera of the current view moved: the placement's valid-cell overlay follows the view.
    void OnViewMoved();

    // ---- Keys and interface commands (CLocalPlayerKeys.cpp) ------------------------------------------------
    // Interface ids: what keys, the interface bar, the minimap and the command panel ask of the controller.
    enum : int32_t
    {
        FirstInterfaceId = 191,
        LastInterfaceId = 325,
        PauseInterfaceId = 225,
        MenuInterfaceId = 207,
        BriefingInterfaceId = 213,
        // Command-list recording: 0 off, 1 a list is being recorded, 2 a quick list while its key is held.
        RecordOff = 0,
        RecordList = 1,
        RecordQuick = 2,
    };
    // The dispatch of an interface id (down: the key went down; only the quick-record key looks at it). 1 when the
    // id is one of the controller's, which then did what the id asks (or nothing when its conditions fail); 0 for
    // an id that belongs to the interface itself (the camera keys, the edge grid), which the key walk passes on.
    int32_t DoInterfaceCommand(int32_t id, int32_t down);
    // A dialog that shows lets the pause key through: outside network games the key pauses or resumes the game
    // (handled 1, answer 1); any other key, or in a network game, answers 0 with handled 0.
    int32_t PauseKey(int32_t key, int32_t& handled);
    // The pause key: on this machine pause or resume (a resume ends the pause countdown); in a network game a
    // pause request to the host, unless the host holds the game paused.
    void PauseOrResume();
    // Casts again the last magic of the first selected unit that still has it usable, through the panel's button.
    void RepeatLastMagic();
    // The camera goes to the assistant's hint position, else through the side's three recent events, newest
    // first, one further back on each press.
    void ShowLastEvent();
    // The camera of the current view to an event's cell: its world first, then its level.
    void MoveCameraToEvent(const CShort3& position);
    // Puts a view (0..2, -1 the current one) on the tunnel level (flag 1) or the surface (flag 0), as the
    // interface's SetWorldViewMode does; 1, or 0 for a view index outside -1..2, without a current view or without
    // that view.
    static int32_t SetViewTunnelMode(int32_t flag, int32_t view);
    // Selects the own units on screen by a filter (0 all, 3 military, 6 damaged): Ctrl or Shift add, Alt removes.
    void SelectVisibleByKey(int32_t filter);
    // The production screen's previous (step -1) or next tab, wrapping around.
    void StepPanelTab(int32_t step);
    // The camera to the entrance of the one selected own building (when its state has one).
    void JumpToSelectedEntrance();
    // The current view's camera turns to the north; position, distance and pitch stay.
    static void TurnCameraNorth();
    // The recording keys (233 record, 234 quick record, 235 repeat, 236 execute).
    void RecordKey(int32_t id, int32_t down);
    int32_t GetRecordMode() const { return m_nRecordMode; }
    // The command the last key or button of the dispatch sent (0: none yet; not saved).
    int32_t m_nLastKeyCommand = 0;
    // The newest of the side's recent events when the last-event key was pressed last (not saved).
    CShort3 m_ptNewestEvent{0, 0, -1};
    // Forgets what the controller keeps for world w (every world with -1): selections, world texts, groups,
    // automatic group assignments; whole also resets the placement and refreshes the panels.
    virtual void ClearWorldState(int32_t worldIndex, int32_t whole);

    // The selection's command buttons (CLocalPlayerButtons.cpp).
    // Rebuilds the list from the selection; answers whether an object reported a change of its buttons.
    int32_t BuildCommandButtons(CCommandButtonList& list, CSelectionList*& selection, int32_t takeChanges);
    virtual void RefreshCommandButtons();
    int32_t PressCommandButton(const CCommandButton& button, int32_t index, CGeneric* commanded);
    void FinishPlacedCommand();
    const CCommandButtonList& GetCommandButtons() const { return m_commandButtons; }

    // What a click does (CLocalPlayerTargets.cpp, CLocalPlayerClicks.cpp). The target table follows the selection
    // and the mouse mode; a cell or an object under the cursor gets an action code from it, which names the cursor
    // and the command of a click. Buttons: 1 left, 0 right.
    virtual void RefreshTargetTable();
    virtual void RefreshCursor() { RefreshTargetTable(); }
    virtual int32_t ClassifyCell(int32_t x, int32_t y);
    virtual int32_t ClassifyObject(CGeneric* object);
    virtual void DefaultCommandAtCell(int32_t x, int32_t y, int32_t button);
    // The object comes with a reference of the caller's that the call releases.
    virtual void DefaultCommandOnObject(CGeneric* object, int32_t button);
    // Cursor word: the shape in bits 0-7, overlay shapes in the next free bytes, the click effect in bits 24-31.
    virtual uint32_t GetCursorAtCell(int32_t x, int32_t y);
    virtual uint32_t GetCursorAtObject(CGeneric* object, int32_t resetTooltip);
    virtual int32_t GetClickEffectAge();
    virtual void ClearClickEffect(int32_t effect);
    // A long enemy unit lying next to a clicked ground cell, or null (no reference is added).
    virtual CGeneric* FindTargetNearCell(int32_t x, int32_t y, int32_t level);
    // The target kind (7..60) of an object for this controller's side.
    int32_t GetTargetKind(CGeneric* object);
    // The cells the player may act on (inclusive bounds; empty without a world).
    CInt4 GetPlayableRect() const;
    // The command leaves the controller here: for the target object alone when one is set, else for the selection.
    virtual void IssueCommand(CCommand* command, CGeneric* targetObject);

    // Box selections; mode 0 replaces the selection, 1 adds to it, any other value removes. They answer the number
    // of objects that matched.
    int32_t SelectInMapRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level, int32_t mode);
    int32_t SelectInScreenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level, int32_t angle,
                               int32_t mode);
    // Own units on screen by a filter: 0 all, 1 not of movement kind 3, 2 of kind 3, 3 with an attached object,
    // 4 without, 5 of the reference's type, 6 below 70 % of their hit points.
    int32_t SelectVisible(int32_t filter, int32_t mode, CGeneric* reference);
    // The corners A, B, C, D (cells, clamped into cells) of the screen rectangle from cell (x0, y0) to (x1, y1) seen
    // at a camera angle (1/256 turn).
    static std::array<CShort3, 4> ScreenRectCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t angle,
                                                    const CInt4& cells);
    // The screen rectangle's footprint on the map: for each of the 256 map rows its first and last cell, (-1, -1)
    // for a row it does not cross.
    static std::vector<std::pair<int32_t, int32_t>> ScreenRectFootprint(const CInt4& cells, int32_t x0, int32_t y0,
                                                                        int32_t x1, int32_t y1, int32_t angle);
    // Ends the deferred mode of a box selection and adds what it collected.
    void FlushPendingSelection();
    // The visible cells, clamped into the current world (inclusive bounds), and the same in blocks.
    CInt4 GetVisibleRect() const;
    CInt4 GetVisibleBlockRect() const;
    int32_t IsCellOnScreen(int32_t x, int32_t y) const;
    int32_t IsBlockOnScreen(int32_t bx, int32_t by) const;
    int32_t IsOwnUnitSelected();
    // Every 16th step: objects that left the player go, and selections follow objects that turned into others.
    virtual void ValidateSelections();
    virtual void ValidateGroups();
    virtual void RecheckSelections();

    // Numbered groups (CLocalPlayerGroups.cpp): ten groups, each bound to one world; an object carries its group
    // number (1..10, -1 in none). Assigning answers 1 when the object joined group n (1..10); force empties a group
    // of another world first. Removing takes the object out of its group (index -1: whichever it is in).
    int32_t AssignToGroup(CGeneric* object, int32_t n, int32_t force);
    int32_t AddToGroup(CGeneric* object, int32_t n) { return AssignToGroup(object, n, 1); }
    void RemoveFromGroup(CGeneric* object, int32_t index);
    void RemoveListFromGroup(CSelectionList* list, int32_t index);
    // The tab screen's selected type joins group index automatically, or leaves it when it was there; 0 when the
    // screen has no type selected.
    int32_t ToggleAutoGroup(int32_t index);
    // A new unit of a type with an automatic group joins it (and the selection when the whole group is selected).
    void OnUnitCreated(CGeneric* object);
    // Outside the campaign state nothing happens; else the groups of worlds outside the mask are emptied.
    void ClearGroupsOfWorlds(uint32_t mask);
    // Only in the campaign state: the selections of worlds whose bit is clear in the mask are forgotten.
    void DropInactiveWorldSelections(uint32_t mask);
    // A level transfer closes what scripts opened: the controller's current dialog goes.
    void CloseScriptWindows();
    CGroupPointsArray& GetAutoGroupTable() { return m_aGroupPoints; }
    int32_t FindAutoGroupEntry(const CPlayer* player) const;
    int32_t FindAutoGroupPair(int32_t typeId, int32_t entry) const;
    // The group number an object carries (-1 when none or when the object keeps none).
    static int32_t GetGroupMark(CGeneric* object);

    // Interface-command handlers (CLocalPlayerInterfaceCommands.cpp). The formation button cycles keep, square and
    // line; the speed commands change the rate by 5 within 15..50 (in a network game only the host, for every
    // peer); the group keys assign (with hint: the tab screen's automatic group first), recall (the same key again
    // moves the camera), append and remove; the voice switch and a player who left are sent to the peers.
    void CycleFormation();
    void GameSpeedUpCommand();
    void GameSpeedDownCommand();
    void GameSpeedDefaultCommand();
    void AssignGroup(int32_t n, int32_t hint);
    void RecallGroup(int32_t n, int32_t add, int32_t force);
    void AppendSelectionToGroup(int32_t n);
    void RemoveSelectionFromGroup(int32_t n);
    // The group panel's buttons: a group's members leave the selection; a group is deleted; the camera goes to a
    // group (to its world and level first) without selecting it.
    void DeselectGroup(int32_t n);
    void DeleteGroup(int32_t n);
    void JumpToGroup(int32_t n);
    // The current view's camera follows the first selected object (not a building), or stops following.
    void FollowSelected();
    // The camera goes to the next live unit of the player's unit list, in a cycle of its own per world.
    void JumpToNextUnit();
    // Saved camera positions 0..9: the current view's camera is stored as position n; going back to one switches
    // to its world and level first.
    void StoreCameraMarker(int32_t n);
    void JumpToSavedCamera(int32_t n);
    // The current view changes between the surface and the tunnel level, when the world has tunnels and the mission
    // lets the view change level.
    void ToggleTunnelView();
    // The group of the last recall or assignment, -1 for none.
    int32_t GetLastGroup() const;
    void ToggleMapSignFilter() { m_bShowMapSigns = m_bShowMapSigns != 0 ? 0u : 1u; }
    int32_t GetMapSignFilter() const { return m_bShowMapSigns != 0 ? 1 : 0; }
    void ToggleWorldDisplayFlag();
    // A map sign where the cursor points (kind 0, 1200 ticks, flags 4): at once on this machine, for every ally as
    // command 319 in a network game.
    void PingMap();
    // The minimap of the shown world zooms in or out.
    void MinimapZoomIn();
    void MinimapZoomOut();
    // Outside network games: asks whether to start the mission (or the single game) again; a yes loads the save of
    // the mission's start.
    void ShowRestartPrompt();
    void SendVoiceSwitch(int32_t on);
    void SendPlayerLeft(int32_t player);

    // ---- Game dialogs (CLocalPlayerDialogs.cpp) ------------------------------------------------------------
    // The interface holds the controller's current dialog; at most one belongs to the controller, and opening one
    // releases the one before. Every opener does nothing when its conditions fail.
    // The skills and inventory screens of the one selected character (a building stands for its tower unit).
    void ShowSkillsDialog();
    void ShowInventoryDialog();
    // The depot screen between the player's character and a depot, the hire screen for another side's character.
    void ShowDepotDialog(CGeneric* unit, CGeneric* depot);
    void ShowHireDialog(CGeneric* unit, CGeneric* character);
    // The in-game menu of the game kind (the editor's own in the level editor).
    void ShowGameMenu();
    // Closes the current dialog; without force the prompts for a new RPG character and for choosing one stay.
    void CloseGameDialog(int32_t force);
    // In a network game every peer saves (only where the game allows saving); else the quick save of this machine.
    void QuickSave();
    // The mission's goals, talk dialogs or texts: the kind shown last, else the next kind that has something.
    void ShowMissionDialogs();
    void ShowGoalsDialog(int32_t argument);
    void ShowTalkDialogs(int32_t argument);
    void ShowTextsDialog(int32_t argument);
    // The give dialog in its units form (an own unit selected first) or its money form.
    void ShowGiveUnitsDialog();
    void ShowGiveMoneyDialog();
    // 1 when the player may give money to an ally in play in the same world.
    int32_t CanGiveToAlly() const;
    // The research updates of the one selected own building whose type offers them.
    void ShowResearchUpdateDialog();

    // ---- Command checks, observer mode and joining a running game (CLocalPlayerChecks.cpp) -------------------
    // Before an attack (12) or a magic (50 to 74) goes out: 1 when the unit given, or some selected object, can
    // carry it out; else the player is told why (attack and some magic) and the answer is 0. The command goes out
    // in either case.
    int32_t CheckCommandBeforeSend(CCommand* command, CGeneric* unit);
    // Whether the object (a tower building by its tower unit) can carry out an attack or magic command.
    int32_t CanObjectExecute(CGeneric* object, CCommand* command);
    // The research-update screen's orders: research (338) or cancel (339) an update type; the second choice of the
    // prompt after the player's character died in a network game (356).
    void SendCommand338(int32_t type);
    void SendCommand339(int32_t type);
    void SendCommand356();
    // The player watches from now on: the observer flag first, then command 354 for the own side.
    void BecomeObserver();
    // 1 while nobody has won in the player's world and another human side there is in play.
    int32_t AnyOtherHumanInPlay() const;
    // The first selected character that can use an item type (-1: none), or null.
    CGeneric* FindSelectedRPGUnitFor(int32_t typeId);
    // On the host: a player asks to join the running game (one question at a time; further requests wait at the
    // network layer), the status of the joining clients, a request that ended (keepBox: its question stays).
    void ShowDynamicConnectionRequest(const CWStr& name, uint32_t id);
    void ShowDynamicConnectionStatus(const CWStr& name, uint32_t id);
    void EndDynamicConnectionRequest(uint32_t id, int32_t keepBox);
    // A joining client's chosen RPG character goes to every peer (and the lobby); 0 when this machine sends none.
    int32_t SendJoinCharacter(int32_t index);
    // Every peer: the players of the mask finished loading after joining.
    void OnDynamicConnectionReady(uint32_t mask);
    // The open join question (a handle of the interface; 0 none).
    int32_t m_nRequestBox = 0;

    // Fields, in the order of the controller's record.
    CPlayer* m_pPlayer = nullptr;
    int32_t m_nSlot = 0;
    std::array<CSelectionList*, Worlds> m_apSelection{};
    int32_t m_nWorld = 0;
    int32_t m_bPlayersInfoPending = 1;
    CGroupArray m_aGroups;
    int32_t m_nLastGroup = -1;
    CPlacementController m_placement;
    CGroupPointsArray m_aGroupPoints;
    CTargetTable m_targetTable;
    int32_t m_nClickEffectTick = 0;
    int32_t m_nClickEffect = 0;
    uint8_t m_nMouseMode = 0;
    uint8_t m_nDragModifier = 0;
    uint32_t m_dwModeParam1 = 0;
    int32_t m_dwModeParam2 = 0;
    uint8_t m_nPendingKind = 0;
    int32_t m_nPendingCommand = NoCommand;
    int32_t m_nPendingParam = 0;
    CGeneric* m_pTargetObject = nullptr; // counted
    int32_t m_nPendingType = -1;
    uint8_t m_nFormation = 2;
    int32_t m_nDragCellX = -1;
    int32_t m_nDragCellY = -1;
    CShort3 m_ptDragStart;
    CShort3 m_ptDragEnd;
    uint32_t m_nDragAngle = 0;
    uint32_t m_bRightButtonDown = 0;
    CCommandButtonList m_commandButtons;
    CCameraMarkerArray m_aCameraMarkers;
    std::array<int32_t, Worlds> m_anNextUnitIndex{-1, -1, -1, -1};
    int32_t m_nValidateCounter = 0;
    int32_t m_nOfferDelay = 0;
    int32_t m_nButtonsCounter = 15;
    int32_t m_dwButtonsFlags = 0;
    uint8_t m_nRecordMode = 0;
    CShort3 m_ptLastEvent{0, 0, -1};
    int32_t m_nLastEventIndex = -1;
    std::array<CWStr, 4> m_astrConsole;
    int32_t m_nConsoleState = -1;
    int32_t m_nConsoleTimer = -1;
    int32_t m_nConsoleFlags = 0;
    std::array<CWStr, 8> m_astrWorldText;
    std::array<CWStr, 8> m_astrWorldText2;
    CWStr m_strPinned;
    // The goal-list text, translated at its first use.
    CWStr m_strGoalListText;
    int32_t m_bGoalListTextRead = 0;
    CAssistant m_assistant;
    CMusicManager m_music;
    int32_t m_bCursorTooltipMode = 0;
    int32_t m_nConsoleTextHeight = 0;
    // The three objects the RPG screens show (kept in saves only until AfterLoad).
    std::array<CGeneric*, 3> m_apScreenObjects{};
    CGeneric* m_pDescriptionObject = nullptr; // counted
    CGeneric* m_pCursorObject = nullptr;      // counted
    // The two delayed tooltips (not saved): the window's handle (0 none), where the rest began (mouse / 8), the
    // count of cursor queries; and the movement tolerance, computed at its first use.
    int32_t m_nDescriptionWindow = 0;
    int32_t m_nDescriptionHoverX = 0;
    int32_t m_nDescriptionHoverY = 0;
    int32_t m_nDescriptionTimer = 0;
    int32_t m_nCursorWindow = 0;
    int32_t m_nCursorHoverX = 0;
    int32_t m_nCursorHoverY = 0;
    int32_t m_nCursorTimer = 0;
    int32_t m_nTooltipTolerance = -1;
    int32_t m_bSelectionRecheck = 0;
    uint32_t m_dwRecheckWorlds = 0;
    int32_t m_bEndMessageShown = 0;
    uint32_t m_bAdvancedPanel = 0;
    std::array<int32_t, Worlds * 5> m_anWorldValues{};
    uint32_t m_dwOptions = 0;
    // Bits 0x200000 and 0x400000 of the worlds' display flags; worlds take them when they bind their players.
    uint32_t m_dwDisplayFlags = 0;
    CGeneric* m_pHoverObject = nullptr; // counted
    CTalkQueue m_talk;
    int32_t m_bTalkFullTraced = 0; // the first entry past MaxTalkEntries was traced
    int32_t m_nTalkLine = -1;
    int32_t m_nTalkState = -1;
    int32_t m_bTalkFlag = 0;
    int32_t m_nDialogTab = 0;
    uint8_t m_nPreviewAngle = 0;
    uint32_t m_bShowMapSigns = 0;
    int32_t m_nPreviewId = -1;
    uint32_t m_bFineRotation = 1;
    int32_t m_nPauseCountdown = -1;
    int32_t m_nShownMoney = -1;
    int32_t m_bDefeatPending = 0;
    int32_t m_bObserver = 0;
    int32_t m_nHelpMode = 0;
    int32_t m_bDeferSelection = 0;
    int32_t m_bSelectionAdded = 0;
    CSelectionList m_aPendingSelection;
    CWStr m_strChoiceTip;
    int32_t m_bChoice = 0;
    // The wave of the current network line, kept until its start comes back through the exchange.
    void* m_pTalkWave = nullptr;
    int32_t m_bSlotsReady = 0;

private:
    // One role-playing screen command: position bytes, parameter word, type and partner, sent to the selection.
    void SendRPGCommand(int32_t number, const CByte3& position, uint32_t param, int32_t type, CGeneric* partner);
    // Turns the aimed fire wall's preview or the building being placed (next: clockwise); 1 when one turned.
    int32_t TurnPlacement(int32_t next);
    void SendPlain(int32_t command);
    void SendPlainCommand(int32_t number);
    void SendPlayerPair(int32_t command, int32_t n);
    // Ends modes 1, 2 and 5 as a button press does.
    void EndDragOrPlacement();
    // The end of the mode after a command in mode 3 (unless Shift chains a magic).
    void EndPendingAfterCommand(CGeneric* target, int32_t x, int32_t y, int32_t level);
    using BlockRows = std::array<std::pair<int32_t, int32_t>, 64>;
    int32_t SelectInBlocks(const BlockRows& rows, const std::function<bool(int32_t, int32_t)>& inside, int32_t level,
                           int32_t mode);
    void TakeBoxObject(CGeneric* object, int32_t mode, int32_t& count);
    bool IsOwn(CGeneric* object) const;
    bool IsVisibleToPlayer(CGeneric* object) const;
    // False when the object's type carries the not-selectable target flag.
    static bool IsSelectableType(const CGeneric* object);
    // A unit's attached object comes with the object types that carry it.
    static bool HasAttachedObject(CGeneric*) { return false; }
    static void SetGroupMark(CGeneric* object, int32_t group);
    // Grows the group array to n groups (new ones unused); a group new at index `takes` gets the world.
    void GrowGroups(int32_t n, int32_t takes, int32_t world);
    // Every member leaves the group (group numbers -1, references released).
    void EmptyGroup(int32_t index);
    // Group n exists, is bound to a world and has members.
    bool IsFilledGroup(int32_t n) const;
    // The view changes to group n's world when it lies on another; false when it cannot.
    bool SwitchToGroupWorld(int32_t n, bool& switched);
    // The camera to group n's first member that is not inside something.
    void MoveCameraToGroup(int32_t n);
    // The formation button of the command-button list (when it holds one) shows the present formation.
    void RewriteFormationButton();
    // A member leading its group (unit state bit 0x01) moves to the front of group n: the first such from the
    // second on, when the group has two members or more.
    void MoveGroupLeaderToFront(int32_t n);
    // The building whose tower carries the unit: the one it entered, else the one found in its cell.
    static CBuilding* TowerBuildingOf(CMoveable* unit);
    void RefreshTabScreen(int32_t a, int32_t b, bool suppressible);
    void WriteMoneyField(int32_t money);
    void RunValidationBlock();
    // Shows a slot's text in the message window with the slot's timer.
    void ShowMessageSlot(int32_t slot);
    // Another message took the message window: the assistant forgets the hint it showed.
    void TellAssistant();
    // Talk steps and helpers.
    // One play step of the current entry (on this machine, or the network form through the exchange).
    void StepTalkEntry();
    void EndTalk();
    void ReleaseTalk();
    void SendTalkCommand(CGeneric* speaker, const int32_t* animations, int32_t seconds, int32_t parameter);
    void SendStopTalking(CGeneric* speaker);
    void ApplyLookAt(const CTalkEntry& entry, bool delayed);
    void SendLookAt(int32_t index, bool delayed);
    int32_t StartTalkLine(CTalkEntry& entry, bool network);
    bool IsTalkLineDone(const CTalkEntry& entry, bool network) const;
    void DropTalkWave();
    // False, with one trace line for the first refused entry of a talk, when the talk is full.
    bool TalkHasRoom();

    int32_t m_attackAlertTimer = 0;
    uint32_t m_lastAttackTick = 0;

    // The network command exchange.
    const char* CheckPeerPacket(const uint8_t* data, int32_t size, int32_t sender);
    void ReceiveCommand(const uint8_t* packet, int32_t size, int32_t sender);
    void ReceiveInitData(const uint8_t* packet, int32_t size, int32_t sender);
    void ReceiveSaveCommand(const uint8_t* packet, int32_t size, int32_t sender);
    void ReceiveDynConnChar(const uint8_t* packet, int32_t size, int32_t sender);
    void ExecuteReceivedCommand(CPlayer* player, CCommand* command, int32_t sender);
    void RecomputeSlotsReady();
    uint8_t* GrowPacket(int32_t size);
    std::vector<uint8_t> m_packet;
    std::vector<uint8_t> m_halves;
    CNetNumList m_lastSentSelection;
    CNetNumList m_selectionPayload;
    CNetNumList m_currentSelection;
    std::array<CNetNumList, 16> m_aPeerSelections;
    CSelectionList* m_pReceivedUnits = nullptr;
};

// The settings menu over a running game (the end-of-mission questions of the interface open it).
void ShowSettingsFromGame();
