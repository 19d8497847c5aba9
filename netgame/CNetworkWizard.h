#pragma once

#include "core/CGuid.h"
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/Network2/CHostEntry.h"
#include "core/Network2/CNetTask.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "objects/CRPGCharacterData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CStream;
class CScriptInstance;
class CCompiledScript;
class CNetStartTask;
struct CSavePlayersRecord;
// Set-up pages and game start.
struct CGameSetupInfo;
class CLevelInfo;

// The multiplayer set-up wizard: one process-wide set of members shared by its screens, its session hooks and the
// handlers of its set-up messages. Touched only on the main thread.
class CNetworkWizard
{
public:
    // ---- The state word. ----
    enum EState : uint32_t
    {
        StateIdle = 0,
        StateChooseProvider = 1,
        StateSessions = 2,
        StateHostSetup = 3,
        StateClientSetup = 4,
        StateConnecting = 5,
        StateLobby = 7,
        StateDynamicJoin = 8,
    };
    static constexpr uint32_t StateMask = 0xF;
    static constexpr uint32_t FlagLobbyStarted = 0x200;
    static constexpr uint32_t FlagStarting = 0x400;
    static constexpr uint32_t FlagReturningToSessions = 0x10000;
    static constexpr uint32_t FlagTablesDirty = 0x80000000u;

    // The stream mode the wizard gives the session: zlib level 6.
    static constexpr uint32_t StreamMode = 0x6000;

    static constexpr int32_t MaxSlots = 8;

    // Control ids of the set-up pages. Ids from 0xFF00 on are read from the templates as signed 16-bit values, as
    // the toolkit reports them.
    enum : int32_t
    {
        IdSlotType = 1325,    // + slot: host slot-type combo, client name text
        IdSlotRace = 1342,    // + slot: race or hero combo
        IdSlotReady = 1048,   // + slot: ready check box
        IdSlotLatency = 1460, // + slot: latency text
        IdRaceLabel = 1447,
        IdRandomPositions = 1363,
        IdDynamicConnect = 1365,
        IdMessageList = 1372,
        IdChatInput = 1373,
        IdBack = static_cast<int16_t>(0xFF05),
        IdReadyBox = static_cast<int16_t>(0xFF06),
        IdStartSession = static_cast<int16_t>(0xFF86),
    };

    // One slot of the set-up.
    struct SSlot
    {
        // 0 empty, 1 closed, 2 computer player, 3 human player.
        int32_t nType = 0;
        // Human: session player number; computer: 3 + its script's index; -1 reset.
        int32_t nPlayer = -1;
        int32_t nRace = 0;
        int32_t nSavePos = -1;
        CRefCountedPtr<CIfComboBox> pTypeCombo;
        CRefCountedPtr<CIfComboBox> pRaceCombo;
        CRefCountedPtr<CIfEdit> pNameEdit;
        CRefCountedPtr<CIfButton> pReadyCheck;
        CRefCountedPtr<CIfWindow> pHeroInfo;
    };

    // A network save a player owns: the save's file id and the position the player had in it.
    using SSaveRecord = SNetSaveRecord;

    // Who has which script or banner: per file id the players that have it and whom this computer asked for it.
    struct SFileRecord
    {
        CGuid guid;
        uint32_t dwHaveMask = 0;
        int32_t nSource = -1;
    };

    // What the set-up keeps of a level: its file id and its five variants with the players that have each.
    struct SLevelRecord
    {
        CGuid guid;
        std::array<CGuid, 5> aVariants = {};
        std::array<uint32_t, 5> adwHaveMask = {};
        // ---- The level table's row: name, state, type bits and the role-playing texts. ----
        CWStr strName;
        int32_t bMissing = 0;
        // Role-playing: the display name of the level that must be finished first.
        CWStr strLinkedLevel;
        // Role-playing: the description's first name string.
        CStr strInfo;
        uint32_t dwLevelType = 0;
    };

    // ---- The members. ----
    static CRefCountedPtr<CIfDialog> m_pDialog;
    static uint32_t m_dwFlags;
    static CScriptInstance* m_pGameTypeScript;
    static CCompiledScript* m_pGameTypeModule;
    static std::array<SSlot, MaxSlots> m_aSlots;
    static std::array<CRPGCharacterData, MaxSlots> m_aHeroes;
    static NetSaveLists m_aSaveLists;
    static CRefCountedPtr<CIfWindow> m_pNoteWindow;
    static CRefCountedPtr<CNetStartTask> m_pStartTask;
    static int32_t m_nCountdown;
    static uint32_t m_dwReadyMask;
    static CGuid m_guidLoadSave;
    static CWStr m_strLoadSaveName;
    static int32_t m_bSaveMissing;
    static int32_t m_bAutoHero;
    static int32_t m_bStartPending;
    static int32_t m_bReenableReady;
    static int32_t m_bFrontEndRPGMode;
    // A role-playing session.
    static int32_t m_bRPG;
    static int32_t m_bRandomPositions;
    static int32_t m_bDynamicConnect;
    static uint32_t m_dwGameSeed;
    // The computer-player scripts and their display names, in the same order.
    static std::vector<CGuid> m_aAIScripts;
    static std::vector<CWStr> m_aAINames;
    // The scripts table.
    static std::vector<SFileRecord> m_aFiles;
    // The level table as far as the set-up's file masks need it, and the selections.
    static std::vector<SLevelRecord> m_aLevels;
    static CGuid m_guidGameType;
    static CGuid m_guidLevel;
    // The role-playing start data the host sends at the start.
    static std::vector<CGuid> m_aSharedLevelScripts;
    static std::vector<uint32_t> m_aStartRandoms;

    // Back to the members of a process that has not run the wizard (tests; the static destructors do the rest).
    static void Reset();
    static uint32_t GetState() { return m_dwFlags & StateMask; }
    static void SetState(uint32_t state) { m_dwFlags = (m_dwFlags & ~StateMask) | (state & StateMask); }

    // ---- Session hooks and handler registration. ----
    // The wizard's hooks in the session and the session's stream mode; the provider screen and the headless set-up
    // both call it.
    static void InstallSessionHooks();
    // The fifteen set-up message handlers, in ascending order, stopping at the first refusal; the number registered.
    static int32_t RegisterHandlers();
    // The same keys removed in the same order.
    static void UnregisterHandlers();
    // Creates the start task on the host (Start Session accepted); 0 while one runs.
    static int32_t CreateStartTask();

    // ---- Set-up message handlers: (sender's session player number, message, size). ----
    static void OnSlotState(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnSettings(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnStartGame(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnSessionSetup(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnClientHello(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnFileRequest(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnClientReady(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnCountdown(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnRPGCharacter(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnLevelList(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnLevelVariants(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnRPGStartData(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnSaveList(int32_t sender, const uint8_t* message, uint32_t size);
    static void OnSaveChoice(int32_t sender, const uint8_t* message, uint32_t size);
    // A registered subtype nobody sends (9): dropped with a trace line.
    static void OnUnusedMessage(int32_t sender, const uint8_t* message, uint32_t size);

    // How the handlers send a file of the file system to a session player (tests record it); null restores the
    // session's file transfer.
    using FileSender = int32_t (*)(int32_t player, const char* fileName);
    static void SetFileSender(FileSender sender);
    static FileSender s_sendFile;

    // ---- Session questions the handlers share. ----
    // Whether a session player number is the host's.
    static bool IsFromHost(int32_t sender);
    static bool IsHosting();
    static bool IsClient();
    // The session player number of a session id; -1 for an id the session does not know (never entered).
    static int32_t PlayerOfId(uint32_t dpnid);
    // The session id of a player number; 0 when none.
    static uint32_t IdOfPlayer(int32_t player);
    // The slot of a human player; -1 none.
    static int32_t FindPlayerSlot(int32_t player);

    // ---- Slots, races and heroes. ----
    static int32_t ApplySlotState(SSlot& slot, const uint8_t* message);
    static int32_t UpdateSlotControls(SSlot& slot);
    static int32_t HideSlotRow(SSlot& slot);
    static int32_t ShowLatency(int32_t player, int32_t slot, int32_t show);
    static int32_t BuildAIList(int32_t reload);
    static int32_t CheckSlotTypeCombos();
    static int32_t FillRaceCombos();
    static int32_t FillHeroCombos();
    static int32_t CloseSlotWindows();
    static int32_t IsPlayerSlot(int32_t slot);
    static int32_t IsEmptySlot(int32_t slot);
    static int32_t GetSlotPlayer(int32_t slot);

    // ---- The provider and sessions screens, connecting. ----
    enum : int32_t
    {
        IdProviderList = 1196,
        IdAddressLabel = 1198,
        IdAddressBox = 1199,
        IdInitialize = static_cast<int16_t>(0xFF05),
        IdPassword = 1205,
        IdSessionName = 1234,
        IdSessionList = 1235,
        IdCreateSession = static_cast<int16_t>(0xFF06),
        IdJoin = static_cast<int16_t>(0xFF07),
        IdCreateSessionRPG = static_cast<int16_t>(0xFF08),
        // The cancel command of a box (Escape raises it too); the Connecting box's one button stands for it.
        IdCancel = 2,
        IdConnectingButton = 3,
        IdReceivingText = 1195,
        IdReceivingProgress = 1388,
    };
    enum : int32_t
    {
        PageDoubleClick = 515,
    };
    // The Connecting box and the box of a computer receiving a running game.
    static constexpr uint32_t ConnectingTemplate = 170;
    static constexpr uint32_t ReceivingGameTemplate = 15572;
    // Names and texts of other computers as the marked-up lines take them.
    static constexpr int32_t MaxRemoteNameLength = 64;
    static constexpr int32_t MaxSaveNameLength = 259;
    // The connect results besides success (0 and more) and the wrong password.
    enum : int32_t
    {
        ConnectFailed = -1,
        ConnectSessionFull = -2,
        ConnectGameFileMissing = -3,
        ConnectRefused = -4,
        ConnectCancelled = -5,
        ConnectHostLost = -6,
    };

    // The sessions found, in the order of the sessions list, and the line kept selected across its refreshes.
    static std::vector<CHostEntryPtr> m_aSessions;
    static int32_t m_nSelectedSession;

    static int32_t ProviderPageProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second);
    // The host typed into the address box: 1 when a connection attempt started.
    static int32_t ConnectToAddress();
    static int32_t SessionsPageProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second);
    // Hosts the session named in the sessions screen: 1 when hosted or when there was nothing to host.
    static int32_t HostSession(int32_t rolePlaying);
    // Connects to a line of the sessions list: 1 when the connection started.
    static int32_t JoinSession(int32_t line);
    static int32_t ConnectingBoxProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second);
    // The line of the sessions list for a found session.
    static CWStr FormatSessionLine(const CHostEntry& entry);
    // A text of another computer as a marked-up line takes it: cut to MaxRemoteNameLength and escaped.
    static CWStr RemoteName(const CWStr& text);
    // Every slot reset and the level and game-type tables emptied before a session is hosted or joined.
    static void ResetForNewSession();
    // The modal Connecting box over the current screen, as the wizard's dialog; 1 when it opened.
    static int32_t OpenConnectingBox();
    // The local player's name as the session shows it.
    static CWStr LocalPlayerName();

    // ---- Session events and chat. ----
    static int32_t OnSessionFound(CHostEntry* entry, uint32_t context);
    static void OnConnectResult(int32_t result, uint32_t context, const uint8_t* data, uint32_t size);
    static int32_t OnLobbyHostMigrated(int32_t isNewHost, uint32_t context);
    // The running game takes joiners: joining allowed and, on the host, the session data that searching peers read
    // (the started and joining bits, the role-playing bit, the level's name). 1.
    static int32_t OpenRunningGame();
    // The session data of a running game open to joiners.
    static std::vector<uint8_t> MakeRunningGameData(bool rolePlaying, const CWStr& levelName);
    static int32_t OnPlayerJoined(int32_t player);
    static int32_t OnPlayerLeft(int32_t player);
    static int32_t OnChatReceived(int32_t player, const CWStr& text);
    static int32_t AddChatLine(const CWStr& text);
    static int32_t OnSessionTerminated(uint32_t hosting, uint32_t context);
    static int32_t OnFileReceived(int32_t player, const CGuid& file);

    // ---- Scripts, level variants, welcome. ----
    static int32_t BuildScriptsList();
    static int32_t AddPlayerFile(const CGuid& file, int32_t player, int32_t request);
    static int32_t RemovePlayerFiles(int32_t player);
    static int32_t SendMissingFiles();
    static int32_t SendLevelVariants();
    static int32_t SetPlayerLevelVariants(const std::vector<CGuid>& list, int32_t player);
    static int32_t AllPlayersHaveVariant(const SLevelRecord& level, int32_t variant, uint32_t mask);
    static int32_t SendWelcome(int32_t player);
    static int32_t ReplaceReadyBoxes();

    // ---- Saves and heroes. ----
    static int32_t SendHero(int32_t hero, int32_t force);
    static int32_t SendSaveList();
    static int32_t ChooseSave(const CGuid& save);
    // Whether every used position of a network save is owned by a player of the lists, and whether one owns it with
    // a position.
    static int32_t CanLoadSave(const CSavePlayersRecord& save, const NetSaveLists& lists);
    static int32_t PlayerHasSave(const CGuid& save, int32_t position, const NetSaveLists& lists);
    // The name of the network save of this machine that has the id (empty when it has none that reads as one).
    static CStr OwnNetworkSaveName(const CGuid& save, CSavePlayersRecord* record = nullptr);

    // ---- Sessions the online lobby starts, and the program's end. ----
    // The box of a computer that receives the running game it joins, and its download's progress in per cent.
    static int32_t ReceivingGameBoxProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second);
    static int32_t OnGameDownloadProgress(uint32_t peer, uint32_t done, uint32_t total);
    static int32_t m_nDownloadPercent;
    static int32_t m_bReceivingShown;
    static void SetFrontEndRPGMode(int32_t mode) { m_bFrontEndRPGMode = mode; }
    static int32_t GetFrontEndRPGMode() { return m_bFrontEndRPGMode; }
    // The quit request, before the session closes: the wizard's windows and references go.
    static int32_t Shutdown();

    // ---- Operations of the set-up pages, the tables and the game start, filled by their own work. ----
    static int32_t ApplySessionSetup(const uint8_t* message);
    static int32_t ApplySettings(const uint8_t* message);
    static int32_t UpdateGameDescription();
    static int32_t FillGameTypeOptions();
    static int32_t UpdateSlots();
    static int32_t StartNetworkGame();
    static int32_t FillLevelList(int32_t player);
    static int32_t ReadLevelList(const std::vector<uint8_t>& inflated);
    static int32_t RefreshTableNames();
    static int32_t UpdateStartButton();

    // ---- Level and game-type tables and their selection. ----
    // One game type: a compiled game-type script.
    struct SGameTypeRecord
    {
        CGuid guid;
        CWStr strName;
        // The virtual path the script was found under (the host's sort key).
        CWStr strPath;
        // 1 while the script is not on this computer.
        int32_t bMissing = 0;
    };

    // Controls of the set-up pages that show the choice.
    enum : int32_t
    {
        IdLevelList = 1297,   // host: list box; client: text
        IdGameTypeBox = 1316, // host: combo box; client: text
        IdOptionLabel = 1357, // + n: the option's name
        IdOptionBox = 1118,   // + n: host combo box, client text
        IdLevelName = 1157,
        IdLevelSize = 1341,
        IdLevelStartPoints = 1159,
        IdUpdateFiles = 1390, // client: file requests allowed
    };
    // The level mask when the builders found no game-type script to instantiate.
    static constexpr uint32_t NoScriptLevelMask = 0xC5A1D4B7u;
    static constexpr int32_t MaxLevelVariants = 5;
    // What a level-list stream may hold before its reader stops.
    static constexpr uint32_t MaxListString = 4096;
    static constexpr uint32_t MaxListRecords = 4096;

    static std::vector<SGameTypeRecord> m_aGameTypes;
    // The ids listed in "Scripts\gamescripts.txt".
    static std::vector<CGuid> m_aOfficialGameTypes;
    // Selected rows, -1 for none.
    static int32_t m_nGameType;
    static int32_t m_nLevel;
    static uint32_t m_dwLevelMask;
    // List row to level index, and level index to list row (-1 when not listed).
    static std::vector<int32_t> m_aRowLevel;
    static std::vector<int32_t> m_aLevelRow;
    // The chosen line of the game-type script's commands 4, 5 and 6.
    static std::array<int32_t, 3> m_aOptions;

    static int32_t BuildTablesRTS();
    static int32_t BuildTablesRPG();
    static int32_t ReadOfficialGameTypes(int32_t stringId);
    static void SortGameTypes();
    static void SortLevels();
    // Host: sends the choice of a level row (role-playing: choosing the selected one again steps its variants).
    static int32_t SendLevelChoice(int32_t level);
    // Whether a present human's hero (or the extra player's) has finished the level of a row.
    static int32_t PlayerHasFinishedLevel(int32_t level, int32_t extraPlayer);
    // The size-class key of a level's size value ("translateEditorNewSmall" ... "translateEditorNewExtraLarge").
    static const char* LevelSizeClassKey(uint32_t value);
    // The level-list stream read from bytes; 1 when its end was reached, 0 when it stopped on damage or a bound.
    static int32_t ReadLevelListBytes(const uint8_t* data, size_t size);
    // Loads the game-type script of a file id as the pages' current one: its module replaces the one before, the old
    // instance goes and, with a module, a new one runs its command 2.
    static void LoadGameTypeScript(const CGuid& id);
    // Lets the pages' game-type script and its module go.
    static void FreeGameType();
    // Keeps m_guidGameType and m_guidLevel on the selected rows.
    static void SyncSelectionIds();
    // Empties the tables and selections (Reset calls it).
    static void ResetTables();

    // ---- Set-up pages, game information and the game start. ----
    // Page events besides the toolkit's own (0 activated, 1 init, 2 closed, 5 selection changed).
    enum : int32_t
    {
        PageActivated = 0,
        PageInit = 1,
        PageClosed = 2,
        PageSelection = 5,
        PageListChosen = 17,
        PageLobbyChat = 20,
        PageTimer = 275,
        PageClick = 528,
        PageSaveChosen = 1211,
        PageHeroDone = 1215,
        PageEnter = 1281,
    };
    enum : int32_t
    {
        IdCreateHero = 134,
        IdLoad = 135,
        IdGameTypeLabel = 1502,
    };
    // The page's last timer checks, in ms of the tick counter (a client's first timer event starts them).
    struct SPageTimers
    {
        uint32_t lastStartCheck = 0;
        uint32_t lastTableRefresh = 0;
        uint32_t lastSlotRefresh = 0;
        bool clientStarted = false;
    };
    static SPageTimers s_pageTimers;
    // The game flow's switch for saving network games: when off the host page has no Load button.
    static int32_t s_bNetworkSaves;

    static int32_t ClientPageProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second);
    static int32_t InitHostPage(CIfDialog* dialog);
    static int32_t InitClientPage(CIfDialog* dialog);
    // Moves the controls of a page into the role-playing layout.
    static int32_t LayoutRPGPage(CIfDialog* dialog, int32_t host);
    static int32_t BindSlotControls();
    static int32_t ReleaseSlotControls();
    // The text of a line of a combo box (empty for none).
    static CWStr GetItemText(CIfComboBox* combo, int32_t line);
    // Host: the checks and the start of the countdown behind Start Session; 1 when the countdown started.
    static int32_t StartSession();
    // Whether the selected level may start now: a game type, a readable level and every seated client on a start
    // point ready.
    static int32_t MayStart();
    // Back to the provider page (or the lobby): the session closes.
    static int32_t GoBack(int32_t client);
    static int32_t ClosePage(int32_t host);
    // The hero and load dialogs of the set-up pages (the heroes' and saves' own work fills them).
    static int32_t OpenHeroDialog(int32_t automatic);
    static int32_t OpenLoadDialog();
    // The host page's note window goes; a client page's Ready box is sent as it stands.
    static void CloseNoteWindow();
    static void SendReadyState(CIfDialog* page);

    // The game set-up record of the agreed set-up; 1 when the local player has a position.
    static int32_t PrepareGameInfo(CGameSetupInfo& setup);
    // The host's shuffle of the first `count` slots (the level's start points among the first eight): every slot
    // draws a partner until it draws another than itself, and the two exchange while one of them is unmoved. Fewer
    // than two start points draw nothing.
    static void ShuffleStartPositions(int32_t count);
    // The number of present start points among the first eight of a level description, and the slot types in
    // order ("[3][0]...") after a title, to the network trace.
    static int32_t StartPointsInFirstEight(const CLevelInfo& desc);
    static void LogSlotTypes(const char* title);
    // The level of the selected row, or null.
    static const SLevelRecord* SelectedLevel();
    // The host's start messages, in the order they go out (tests read them before they are sent).
    static std::vector<uint8_t> BuildStartGameMessage(uint32_t seed);

    // ---- Slot rows, session events and the scripts table: what their work needs besides the above. ----
    // The colour of a latency text: each byte moves linearly from the low colour at 0 ms to the big colour at 100 ms
    // and beyond.
    static uint32_t LatencyColour(uint32_t low, uint32_t big, uint32_t latency);
    // Refreshes the hero information beside a slot (what it shows is the heroes' own work).
    static int32_t UpdateHeroInfo(SSlot& slot);
    // The front end's map preview of the set-up page with its start-position signs.
    static void RedrawSetupMap();
    // The host page's handler, as the front end calls it for the page's events.
    static int32_t HostPageProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second);
    // The file of a file id as this computer names it (empty when it has none).
    static CStr FileNameOfId(const CGuid& file);
    // The level table as the level-list stream a joining client reads.
    static int32_t WriteLevelList(CStream& stream);
};

// The host's countdown to the game start: a network task stepped by the receive step while the wizard's Starting
// bit is set, counted by reference.
class CNetStartTask : public CNetTask, public CRefCounted
{
public:
    // The interval between countdown messages, in the steady clock's microseconds (1.5 s).
    static constexpr uint64_t IntervalMicros = 1500000;

    CNetStartTask();
    int32_t IsActive() override;
    int32_t Step() override;

    uint64_t m_qwLastStep = 0;
    uint64_t m_qwInterval = IntervalMicros;
};
