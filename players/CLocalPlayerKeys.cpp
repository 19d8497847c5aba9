// The dispatch of interface ids (keys, the interface bar, the minimap and the command panel), the small commands it
// runs itself (pause, recording keys, selection of what is on screen, the last event, the last magic, the tunnel
// view) and what the controller forgets of a world.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "core/CShort3.h"
#include "core/Network2/services/NetSession.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <cstdint>

namespace
{

// Interface ids the dispatch routes itself (the rest of the table has handlers of their own files).
enum : int32_t
{
    KeySkills = 193,
    KeyInventory = 194,
    KeyLastMagic = 195,
    KeyFormation = 196,
    KeyMenu = 207,
    KeySave = 208,
    KeyLoad = 209,
    KeyQuickSave = 210,
    KeyAlliances = 211,
    KeyGiveUnits = 212,
    KeyBriefing = 213,
    KeyGiveMoney = 214,
    KeyEntrance = 215,
    KeyResearchUpdates = 216,
    KeyToggleMarkers = 217,
    KeyNothing = 218,
    KeyLastEvent = 219,
    KeyFollow = 220,
    KeyShowSelected = 221,
    KeyNorth = 222,
    KeyHelpMode = 223,
    KeyLockedCamera = 224,
    KeyPause = 225,
    KeySpeedUp = 226,
    KeySpeedDown = 227,
    KeySpeedDefault = 228,
    KeyRecord = 233,
    KeyQuickRecord = 234,
    KeyRepeat = 235,
    KeyExecute = 236,
    // Four families of ten consecutive ids start here: 237 to 246 assign, 247 to 256 recall, 257
    // to 266 append and 267 to 276 remove. The offset from the family's first id is the group
    // index, so id 250 recalls group 3. Moving one start value without the others makes the ranges
    // overlap.
    KeyAssignFirst = 237,
    KeyRecallFirst = 247,
    KeyAppendFirst = 257,
    KeyRemoveFirst = 267,
    KeySelectVisible = 277,
    KeySelectMilitary = 278,
    KeySelectDamaged = 279,
    KeyPanelsFirst = 280,
    KeyPanelsSecond = 281,
    KeyTunnels = 282,
    KeyMinimapZoomIn = 283,
    KeyMinimapZoomOut = 284,
    KeyWorldDisplay = 285,
    // The tab ids are inclusive at both ends: 288 to 292 select tabs 0 to 4.
    KeyTabFirst = 288,
    KeyTabLast = 292,
    KeyTabPrev = 293,
    KeyTabNext = 294,
    KeyNextUnit = 298,
    // Two more families of ten: 299 to 308 store camera markers 0 to 9, and 309 to 318 jump to the
    // same markers.
    KeyStoreMarkerFirst = 299,
    KeyJumpMarkerFirst = 309,
    KeyPing = 319,
    KeyMapSigns = 324,
    KeyAdvancedPanel = 325,
    // Not an interface id but the size of the ten-wide ranges above; the dispatch tests first <=
    // id < first + 10.
    KeyTen = 10,
};

// The popup menu's commands the save, load and alliance keys share.
constexpr int32_t MenuLoad = 8193;
constexpr int32_t MenuSave = 8194;
constexpr int32_t MenuAlliances = 8199;

// Command-list recording commands.
constexpr int32_t KeysStartRecording = 326;
constexpr int32_t KeysEndRecording = 327;
constexpr int32_t KeysExecuteList = 328;
constexpr int32_t KeysStartQuickRecording = 329;
constexpr int32_t KeysEndQuickRecording = 330;
constexpr int32_t KeysRepeatList = 331;

// The filters of the select-visible keys.
constexpr int32_t FilterAll = 0;
constexpr int32_t FilterMilitary = 3;
constexpr int32_t FilterDamaged = 6;

// Mission flags: the view keeps its level; the panels and the simple/advanced switch are locked.
constexpr int32_t KeyLevelLockFlags = 0x110;
// This mask, the level lock above and the panel mode lock below share bit 0x10, so a mission that
// sets that bit is covered by all three tests.
constexpr int32_t PanelLockFlags = 0x50;
constexpr int32_t PanelModeLockFlags = 0x210;
// The interface flag of the shown panels.
constexpr uint32_t PanelsShownFlag = 0x10;

// The one-byte message of the game stream that asks the host to pause or resume.
constexpr uint8_t PauseRequestMessage = 253;
// The magic commands are the magic kind plus this.
constexpr int32_t MagicCommandBase = 49;
// The yaw of a camera that looks north.
constexpr float NorthYaw = 0.0f;
// A marker ring slot without an event.
constexpr int16_t NoEventLevel = -1;
// Building kinds whose entrance a key jumps to; gates only when their type shows the entrance.
constexpr int32_t KeysGateKind = 3;
constexpr int32_t KeysBridgeGateKind = 4;
constexpr uint32_t NoEntranceFlag = BuildingTypeFields::FlagUnmannedGate;

// Kinds 1, 2 and 5 pass without a look at the type record. Kinds 3 and 4 depend on the type's flag
// word, and any other kind has no entrance to jump to.
bool KeyHasEntrance(const CBuilding& building)
{
    const int32_t kind = building.GetKind();
    if (kind == 1 || kind == 2 || kind == 5)
        return true;
    if (kind != KeysGateKind && kind != KeysBridgeGateKind)
        return false;
    const CParRecord* record = building.GetTypeRecord();
    // A building without a type record gets flags of 0, so a gate of unknown type counts as having
    // an entrance.
    const auto flags = record != nullptr ? static_cast<uint32_t>(record->GetInt(BuildingTypeFields::TypeFlags)) : 0u;
    return (flags & NoEntranceFlag) == 0;
}

// Folds any nonzero shown level to 1, so callers can compare it directly with a level of 0 or 1.
int32_t KeyShownLevel()
{
    return InterfaceService().GetShownLevel() != 0 ? 1 : 0;
}

} // namespace

// Here the first argument becomes the key's down state and the second is dropped.
int32_t CLocalPlayer::ExecuteInterfaceCommand(int32_t command, int32_t a, int32_t /*b*/)
{
    return DoInterfaceCommand(command, a);
}

// Returns 1 when the id belongs to this table, even if its handler then decides to do nothing, and
// 0 when the id is out of range or left to the interface. The down state matters to the recording
// keys alone; the other entries act on whatever call reaches them, so a caller that forwards
// releases would run them twice.
int32_t CLocalPlayer::DoInterfaceCommand(int32_t id, int32_t down)
{
    if (id < FirstInterfaceId || id > LastInterfaceId)
        return 0;
    CInterfaceService& ui = InterfaceService();
    // The contiguous ranges are resolved by subtraction before the switch, which handles single
    // ids. A new single id must stay outside these ranges, or its case is never reached.
    if (id >= KeyAssignFirst && id < KeyAssignFirst + KeyTen)
        AssignGroup(id - KeyAssignFirst, 1);
    else if (id >= KeyRecallFirst && id < KeyRecallFirst + KeyTen)
        RecallGroup(id - KeyRecallFirst, 0, 0);
    else if (id >= KeyAppendFirst && id < KeyAppendFirst + KeyTen)
        AppendSelectionToGroup(id - KeyAppendFirst);
    else if (id >= KeyRemoveFirst && id < KeyRemoveFirst + KeyTen)
        RemoveSelectionFromGroup(id - KeyRemoveFirst);
    else if (id >= KeyStoreMarkerFirst && id < KeyStoreMarkerFirst + KeyTen)
        StoreCameraMarker(id - KeyStoreMarkerFirst);
    else if (id >= KeyJumpMarkerFirst && id < KeyJumpMarkerFirst + KeyTen)
        JumpToSavedCamera(id - KeyJumpMarkerFirst);
    else if (id >= KeyTabFirst && id <= KeyTabLast)
        SelectPanelTab(id - KeyTabFirst);
    else
    {
        switch (id)
        {
            case FirstInterfaceId:
                RotateNext();
                break;
            case FirstInterfaceId + 1:
                RotatePrev();
                break;
            case KeySkills:
                ShowSkillsDialog();
                break;
            case KeyInventory:
                ShowInventoryDialog();
                break;
            case KeyLastMagic:
                RepeatLastMagic();
                break;
            case KeyFormation:
                CycleFormation();
                break;
            case KeyMenu:
                ShowGameMenu();
                break;
            case KeySave:
                OnWindowCommand(MenuSave);
                break;
            case KeyLoad:
                OnWindowCommand(MenuLoad);
                break;
            case KeyQuickSave:
                QuickSave();
                break;
            case KeyAlliances:
                OnWindowCommand(MenuAlliances);
                break;
            case KeyGiveUnits:
                ShowGiveUnitsDialog();
                break;
            case KeyBriefing:
                ShowMissionDialogs();
                break;
            case KeyGiveMoney:
                ShowGiveMoneyDialog();
                break;
            case KeyEntrance:
                JumpToSelectedEntrance();
                break;
            case KeyResearchUpdates:
                ShowResearchUpdateDialog();
                break;
            case KeyToggleMarkers:
                m_placement.ToggleMarkers();
                break;
            // This id is swallowed: nothing happens, but the result is still 1, unlike the default
            // case.
            case KeyNothing:
                break;
            case KeyLastEvent:
                ShowLastEvent();
                break;
            case KeyFollow:
                FollowSelected();
                break;
            case KeyShowSelected:
                JumpToSelection();
                break;
            case KeyNorth:
                TurnCameraNorth();
                break;
            case KeyHelpMode:
                SetHelpMode(GetHelpMode() != 0 ? 0 : 1);
                break;
            case KeyLockedCamera:
                ui.ToggleLockedCameraMode();
                break;
            case KeyPause:
                PauseOrResume();
                break;
            case KeySpeedUp:
                GameSpeedUpCommand();
                break;
            case KeySpeedDown:
                GameSpeedDownCommand();
                break;
            case KeySpeedDefault:
                GameSpeedDefaultCommand();
                break;
            case KeyRecord:
            case KeyQuickRecord:
            case KeyRepeat:
            case KeyExecute:
                RecordKey(id, down);
                break;
            case KeySelectVisible:
                SelectVisibleByKey(FilterAll);
                break;
            case KeySelectMilitary:
                SelectVisibleByKey(FilterMilitary);
                break;
            case KeySelectDamaged:
                SelectVisibleByKey(FilterDamaged);
                break;
            case KeyPanelsFirst:
            case KeyPanelsSecond:
                // The panels flip against their current shown flag. Under a mission lock nothing
                // changes, yet the key still counts as handled.
                if (TestMissionFlags(PanelLockFlags) == 0)
                    ui.ShowInterfacePanelsLater((ui.GetInterfaceFlags() & PanelsShownFlag) != 0 ? 0 : 1, 0);
                break;
            case KeyTunnels:
                ToggleTunnelView();
                break;
            case KeyMinimapZoomIn:
                MinimapZoomIn();
                break;
            case KeyMinimapZoomOut:
                MinimapZoomOut();
                break;
            case KeyWorldDisplay:
                ToggleWorldDisplayFlag();
                break;
            case KeyTabPrev:
                StepPanelTab(-1);
                break;
            case KeyTabNext:
                StepPanelTab(1);
                break;
            case KeyNextUnit:
                JumpToNextUnit();
                break;
            case KeyPing:
                PingMap();
                break;
            case KeyMapSigns:
                ToggleMapSignFilter();
                break;
            case KeyAdvancedPanel:
                // The same pattern as the panels: a locked mission ignores the switch but the id
                // is reported as handled.
                if (TestMissionFlags(PanelModeLockFlags) == 0)
                    SetAdvancedMode(GetAdvancedMode() != 0 ? 0 : 1);
                break;
            default:
                // The camera keys and the editor's edge grid are the interface's own.
                return 0;
        }
    }
    return 1;
}

// Looks up whether the key is bound to pause and, if so, toggles the pause at once. Both the
// result and handled are 1 in that case, and both are 0 in a net game or for a key without that
// binding.
int32_t CLocalPlayer::PauseKey(int32_t key, int32_t& handled)
{
    handled = 0;
    if (IsNetGame() != 0)
        return 0;
    CInterfaceService& ui = InterfaceService();
    int32_t command = 0;
    bool pause = false;
    // One key can have several shortcut rows, so the search resumes at row + 1 until a row carries
    // the pause id. The step expression runs once more after a match and may overwrite command,
    // which is why the answer is kept in pause and not read from command afterwards.
    for (int32_t row = ui.FindShortcutRow(0, key, 1, command); row >= 0 && !pause;
         row = ui.FindShortcutRow(row + 1, key, 1, command))
        pause = command == PauseInterfaceId;
    if (!pause)
        return 0;
    PauseOrResume();
    handled = 1;
    return 1;
}

void CLocalPlayer::PauseOrResume()
{
    // In a net game this method leaves the local pause state alone and just sends a one-byte
    // request, which is skipped while the host is already paused.
    if (IsNetGame() != 0)
    {
        if (!NetSession().IsHostPaused())
            NetSession().SendGameStreamData(&PauseRequestMessage, 1);
        return;
    }
    if (IsGamePaused() == 0)
    {
        ShellHooks().PauseGame(1);
        return;
    }
    // Resuming also drops any pause countdown by setting it to -1; starting a pause leaves the
    // countdown as it was.
    ShellHooks().PauseGame(0);
    m_nPauseCountdown = -1;
}

// A small state machine over m_nRecordMode, which is RecordOff, RecordList or RecordQuick.
// Starting needs one of the player's own units selected, while ending does not, so a recording can
// be closed after the selection is lost.
void CLocalPlayer::RecordKey(int32_t id, int32_t down)
{
    // The number is remembered in m_nLastKeyCommand before it is sent, so anything that runs
    // during the send already sees the new value.
    const auto send = [this](int32_t number)
    {
        m_nLastKeyCommand = number;
        SendPlainCommand(number);
    };
    switch (id)
    {
        case KeyRecord:
            // This key works as a toggle: one call starts a list, the next ends it. Without an own
            // unit selected, a call in the off state sends nothing and leaves the mode off.
            if (m_nRecordMode != RecordOff)
            {
                send(KeysEndRecording);
                m_nRecordMode = RecordOff;
            }
            else if (IsOwnUnitSelected() != 0)
            {
                send(KeysStartRecording);
                m_nRecordMode = RecordList;
            }
            break;
        case KeyQuickRecord:
            // Quick recording lasts as long as the key is held: a nonzero down starts it and the
            // release ends it. A release with no recording running, for instance because the press
            // found no own unit, sends nothing.
            if (down == 0)
            {
                if (m_nRecordMode != RecordOff)
                {
                    send(KeysEndQuickRecording);
                    m_nRecordMode = RecordOff;
                }
            }
            else if (IsOwnUnitSelected() != 0)
            {
                send(KeysStartQuickRecording);
                m_nRecordMode = RecordQuick;
            }
            break;
        case KeyRepeat:
            // Repeat has an effect only during a recording, and it also closes that recording, so
            // no separate end command is sent.
            if (m_nRecordMode != RecordOff)
            {
                send(KeysRepeatList);
                m_nRecordMode = RecordOff;
            }
            break;
        case KeyExecute:
            // Executing needs neither a recording nor a selection. The mode goes to off here as
            // well, so the next record key starts afresh.
            send(KeysExecuteList);
            m_nRecordMode = RecordOff;
            break;
        default:
            break;
    }
}

// Ends the current mode, selects by the filter with the mode taken from the modifier keys, and
// then brings the dependent interface up to date. The change notice and the tab choice have to
// come after SelectVisible, since they follow from the new selection.
void CLocalPlayer::SelectVisibleByKey(int32_t filter)
{
    const int32_t mode = ModifierFromKeys();
    EndMode(0);
    SelectVisible(filter, mode, nullptr);
    OnSelectionChanged(1, 0, 0);
    ChoosePanelTab();
}

// Moves by one tab and wraps at both ends. With 5 tabs, a step of 1 from tab 4 gives 5 and wraps
// to 0, and a step of -1 from tab 0 gives -1 and wraps to 4.
void CLocalPlayer::StepPanelTab(int32_t step)
{
    CInterfaceService& ui = InterfaceService();
    const int32_t count = ui.GetTabScreenTabCount();
    if (count <= 0)
        return;
    const int32_t current = ui.GetTabScreenCurrentTab();
    int32_t next = current + step;
    // With no current tab, either direction lands on tab 0. This test must come first, because a
    // current tab of -1 with a step of -1 would otherwise end on the last tab.
    if (current < 0 || next >= count)
        next = 0;
    if (next < 0)
        next = count - 1;
    SelectPanelTab(next);
}

void CLocalPlayer::JumpToSelectedEntrance()
{
    const std::vector<CGeneric*> selection = GetSelection(m_nWorld);
    // Just one object may be selected, and it must be the player's own building. The class test is
    // what makes the static_cast below valid.
    if (selection.size() != 1 || !IsOwn(selection[0]) || !IsA(selection[0]->GetClassId(), ClassIds::Building))
        return;
    auto* building = static_cast<CBuilding*>(selection[0]);
    CShort3 entrance;
    // The entrance is asked for after the kind has passed, and a result of 0 means there is no
    // position to jump to.
    if (!KeyHasEntrance(*building) || building->GetEntrancePos(entrance) == 0)
        return;
    JumpToCell(entrance.x, entrance.y, building->GetLevel());
}

void CLocalPlayer::TurnCameraNorth()
{
    CCameraView camera;
    // The whole view is read, one angle is changed and the view is written back, so position and
    // the other settings survive the turn.
    if (!RenderHooks().GetCameraView(-1, camera))
        return;
    camera.angleX = NorthYaw;
    RenderHooks().SetCameraView(-1, camera, 1);
}

int32_t CLocalPlayer::SetViewTunnelMode(int32_t flag, int32_t view)
{
    // Accepts views -1 to 2, and needs a current view of 0 to 2. Returns 1 once the mode was
    // handed to the interface and 0 when a check failed.
    if (view < -1 || view > 2)
        return 0;
    const int32_t current = RenderHooks().GetCurrentView();
    if (current < 0 || current > 2)
        return 0;
    CCameraView camera;
    // The camera values are not used; the read serves as a test that the view exists.
    if (!RenderHooks().GetCameraView(view, camera))
        return 0;
    InterfaceService().SetWorldViewMode(flag, view);
    return 1;
}

// Switches between level 0 and level 1 unless the mission locks the level. Callers can't assume
// that the level changed, because both checks return without a sign.
void CLocalPlayer::ToggleTunnelView()
{
    if (TestMissionFlags(KeyLevelLockFlags) != 0)
        return;
    const int32_t shown = KeyShownLevel();
    const CW* world = GetWorld();
    // Going down needs a world with tunnels, but going up is allowed without that, so the view
    // cannot get stuck on level 1 in a world that has none.
    if (shown == 0 && (world == nullptr || world->m_bHasTunnels == 0))
        return;
    SetViewTunnelMode(shown != 0 ? 0 : 1, -1);
}

// Walks the selection for the first unit whose remembered magic is usable now and presses its
// button as if the player had clicked it.
void CLocalPlayer::RepeatLastMagic()
{
    const std::vector<CGeneric*> selection = GetSelection(m_nWorld);
    for (CGeneric* object : selection)
    {
        const CMoveable* unit = object->AsMoveable();
        if (unit == nullptr)
            continue;
        // The cast makes the low byte signed, so a stored 255 reads as -1 and is skipped as no
        // magic.
        const int32_t kind = static_cast<int8_t>(unit->GetSpecialMode());
        if (kind < 0 || unit->FindUsableMagic(kind) < 0)
            continue;
        // Magic kind 5, for example, becomes command 54. The button is pressed only if the panel
        // holds it, but the search ends at this unit either way, so one key press triggers at most
        // one button.
        const int32_t command = kind + MagicCommandBase;
        if (m_commandButtons.Find(command) >= 0)
            InterfaceService().PressCommandPanelButton(command);
        return;
    }
}

void CLocalPlayer::MoveCameraToEvent(const CShort3& position)
{
    // The world is switched before the level, since ToggleTunnelView asks the current world
    // whether it has tunnels. A position that belongs to no world leaves the current one shown.
    CW* world = GetWorldAt(position.GetCellX(), position.GetCellY());
    if (world != nullptr && world != GetWorld())
        InterfaceService().SwitchToWorld(world, 0);
    // Levels are 0 or 1 here, so a single toggle is enough to reach the other one. If the toggle
    // is refused, the camera still moves to the cell on the level that is shown.
    if (position.GetLevel() != KeyShownLevel())
        ToggleTunnelView();
    CCameraView camera;
    if (!RenderHooks().GetCameraView(-1, camera))
        return;
    camera.x = static_cast<float>(position.GetCellX());
    camera.y = static_cast<float>(position.GetCellY());
    RenderHooks().SetCameraView(-1, camera, 1);
}

void CLocalPlayer::ShowLastEvent()
{
    CShort3 position;
    // A position offered by the assistant wins over the event ring, and the remembered place in
    // the ring stays untouched.
    if (m_assistant.GetHintPosition(position) != 0)
    {
        MoveCameraToEvent(position);
        return;
    }
    CGamePlayer* side = GetGamePlayer();
    if (side == nullptr)
        return;
    constexpr int32_t Ring = CGamePlayer::Markers;
    // Events carry no number here, so their positions serve to recognise them: a slot whose
    // position differs from the remembered one was overwritten.
    const auto same = [](const CShort3& a, const CShort3& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    // A press goes one event further back (past empty slots) while the event shown last is still in its slot and
    // no newer one came; otherwise the newest event shows.
    const int32_t newest = (side->GetMarkerNext() + Ring - 1) % Ring;
    // GetMarkerNext is the slot to be written next, so the newest event lies one before it. Adding
    // Ring before the remainder keeps the index from going negative: next slot 0 gives Ring - 1.
    const CShort3 newestPosition = side->GetMarker(newest).position;
    int32_t index = newest;
    if (m_nLastEventIndex >= 0 && m_nLastEventIndex < Ring &&
        same(m_ptLastEvent, side->GetMarker(m_nLastEventIndex).position) && same(m_ptNewestEvent, newestPosition))
    {
        index = m_nLastEventIndex;
        // The walk goes backwards and wraps, so after the oldest event it comes round to the
        // newest. Ring tries are enough to return to the starting slot, which ends the loop even
        // when no other slot holds an event.
        for (int32_t tries = 0; tries < Ring; ++tries)
        {
            index = (index + Ring - 1) % Ring;
            if (side->GetMarker(index).position.z != NoEventLevel)
                break;
        }
    }
    const CGamePlayer::SMarker& event = side->GetMarker(index);
    // The three remembered values belong together and are stored before the empty test; the next
    // press compares all of them to decide whether it may go further back.
    m_nLastEventIndex = index;
    m_ptLastEvent = event.position;
    m_ptNewestEvent = newestPosition;
    if (event.position.z == NoEventLevel)
        return;
    // While the object of the event is still active the camera goes to where it is now, otherwise
    // to the place recorded with the event.
    const bool alive = event.object != nullptr && (event.object->GetFlags() & CGeneric::FlagActive) != 0;
    MoveCameraToEvent(alive ? event.object->GetPosition() : event.position);
    m_assistant.SetHintDone(CAssistant::LastEventHint);
}

// A worldIndex of -1 means all worlds. A nonzero whole also resets placement and refreshes the
// command buttons and the tab screen, while the rest of the clean-up runs in both cases.
void CLocalPlayer::ClearWorldState(int32_t worldIndex, int32_t whole)
{
    if (whole != 0)
    {
        m_placement.Reset();
        RefreshCommandButtons();
        RefreshTabScreen(1, 1, false);
    }
    // The console line and the pinned text belong to the shown world, so clearing a different
    // world leaves them on screen.
    if (worldIndex == -1 || worldIndex == m_nWorld)
    {
        m_astrConsole[SlotConsoleLine] = CWStr();
        if (m_nConsoleState == SlotConsoleLine)
            ClearMessage(0);
        SetConsoleText(CWStr());
    }
    for (int32_t w = 0; w < Worlds; ++w)
    {
        if (worldIndex != -1 && worldIndex != w)
            continue;
        // The objects are not told: the world they belong to goes away.
        CSelectionList*& slot = m_apSelection[static_cast<size_t>(w)];
        // slot is a reference into m_apSelection, so the null assignment reaches the array and no
        // dangling pointer remains. Deleting an empty slot is harmless.
        delete slot;
        slot = nullptr;
        // Each world owns two neighbouring texts: world 0 has 0 and 1, world 1 has 2 and 3.
        for (int32_t text = w * 2; text < w * 2 + 2; ++text)
        {
            m_astrWorldText[static_cast<size_t>(text)] = CWStr();
            m_astrWorldText2[static_cast<size_t>(text)] = CWStr();
        }
    }
    for (int32_t g = 0; g < m_aGroups.GetSize(); ++g)
    {
        if (worldIndex != -1 && m_aGroups[g].world != worldIndex)
            continue;
        EmptyGroup(g);
        // World -1 marks the group as belonging to no world, so a later call for one world passes
        // over it.
        m_aGroups[g].world = -1;
    }
    // Runs from the end because RemoveAt moves later entries down; a forward loop would skip the
    // entry after each removal.
    for (int32_t i = m_aGroupPoints.GetSize() - 1; i >= 0; --i)
    {
        if (worldIndex == -1 || m_aGroupPoints[i].world == worldIndex)
            m_aGroupPoints.RemoveAt(i);
    }
    HideDescriptionTooltip();
    HideCursorObjectTooltip();
    CloseTalkWindow();
    // Tooltips, the talk window and the pending selection are dropped whichever world is cleared.
    m_aPendingSelection.SetSize(0, -1, 1);
}
