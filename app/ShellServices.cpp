/*
 * Forwards what the game logic asks through its service interfaces to the main window, the network
 * session, the loading screen, the views, the renderer and the mesh cache. The main window is
 * looked up afresh at every call that needs it, so these calls also work while there is none: they
 * then do nothing or answer a fixed value. View methods check that a view exists before they act
 * on it, and answer -1 or false otherwise. A yes/no question outlives the call that asks it, so
 * AskYesNo and YesNoProc share two file-level variables that hold the question in progress.
 */
#include "app/ShellServices.h"

#include "app/CLoadingScreen.h"
#include "app/CMainWnd.h"
#include "app/DemoParticles.h"
#include "app/DemoPreviews.h"
#include "app/PlayerSettings.h"
#include "app/ShellState.h"
#include "app/state/CGame.h"
#include "core/CObjectArchive.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/services/InputState.h"
#include "core/Network/CDPNetVoice.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/NetGameSpeed.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsResources.h"
#include "graphics/RenderSettings.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/GraphicsStart.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/setup/FrameRate.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/terrain/TerrainFeatures.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "lobby/LobbyClient.h"
#include "netgame/CNetworkWizard.h"
#include "objects/CGeneric.h"
#include "platform/media/Events.h"
#include "ui/DialogDressing.h"
#include "ui/FrontEnd.h"
#include "ui/GameDialogs.h"
#include "ui/GameViews.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceSavedState.h"
#include "ui/InterfaceTimers.h"
#include "ui/InterfaceWindows.h"
#include "ui/KeyBindingTable.h"
#include "ui/MenuScene.h"
#include "world/CW.h"
#include "world/MiniMap.h"

#include <algorithm>
#include <cstdint>

// The body runs after all members are built, so the services are already installed when the mode
// is copied into the wizard.
CShellServices::CShellServices()
{
    // The wizard keeps its own copy of the front end's role-playing mode, set before it was installed.
    m_networkSetup.SetFrontEndRPGMode(GetFrontEndRPGMode());
}

CShellServices::~CShellServices() = default;

// Without a main window there is no tick to stretch or shorten, and the answer is 0.
int64_t CShellServices::GameClock::AdjustTickLength(int32_t changePerMille, int32_t limitPerMille)
{
    CMainWnd* window = CMainWnd::Current();
    return window != nullptr ? window->AdjustTickLength(changePerMille, limitPerMille) : 0;
}

uint32_t CShellServices::GameClock::GetTicksLate()
{
    CMainWnd* window = CMainWnd::Current();
    return window != nullptr ? window->GetTicksLate() : 0;
}

// Without a main window the run counts as signalled, the opposite of the zero that RunGameThread
// falls back to.
bool CShellServices::Hooks::IsRunSignalled()
{
    CMainWnd* window = CMainWnd::Current();
    return window == nullptr || window->IsRunSignalled();
}

void CShellServices::Hooks::LobbyGameStep()
{
    LobbyClientGameStep();
}

int32_t CShellServices::Hooks::RunGameThread(int32_t run)
{
    CMainWnd* window = CMainWnd::Current();
    return window != nullptr ? window->RunGameThread(run) : 0;
}

// Only ever opens the gate: there is no argument to close it again, and without a main window the
// request is dropped, not remembered.
void CShellServices::Hooks::SetRunEvent()
{
    if (CMainWnd* window = CMainWnd::Current())
        window->GetGate().SetRun(true);
}

// The window takes both frame rate values together, so its current frame rate is passed back
// unchanged and only the divisor is replaced.
void CShellServices::Hooks::SetCatchUpDivisor(uint32_t divisor)
{
    if (CMainWnd* window = CMainWnd::Current())
        window->SetFrameRates(window->GetFrameRate(), divisor);
}

// Passes the window's own rate back to its setter: the value stays the same, and what counts is
// that the setter runs again.
void CShellServices::Hooks::ReapplyGameRate()
{
    if (CMainWnd* window = CMainWnd::Current())
        window->SetGameRate(window->GetGameRate());
}

void CShellServices::Hooks::SetGameRate(uint32_t rate)
{
    if (CMainWnd* window = CMainWnd::Current())
        window->SetGameRate(rate);
}

// The leading :: is needed here and wherever a method shares its name with the free function it
// calls. Without it the name would find the method itself, which would call itself without end.
void CShellServices::Hooks::FlushInput()
{
    ::FlushInput();
}

void CShellServices::Hooks::RequestTickResync()
{
    if (CMainWnd* window = CMainWnd::Current())
        window->RequestTickResync();
}

void CShellServices::Hooks::PauseGame(int32_t pause)
{
    if (CMainWnd* window = CMainWnd::Current())
        window->PauseGameThread(pause);
}

// Hands the pending campaign over once: the first call that finds a name empties it, so the next
// call answers false until a new name is stored. On false the caller's name is left as it was.
bool CShellServices::Hooks::TakeBenchmarkCampaign(CStr& name)
{
    std::string& pending = Shell().benchmarkCampaign;
    if (pending.empty())
        return false;
    // The assignment has to come before the clear, which empties the very string that is being
    // handed over.
    name = pending.c_str();
    pending.clear();
    return true;
}

void CShellServices::Hooks::ResetSettings()
{
    ResetPlayerSettings();
}

void CShellServices::Hooks::AdvanceLoadingProgress(int32_t stage)
{
    CLoadingScreen::AdvanceProgress(stage);
}

void CShellServices::Hooks::ShowLoadingLevelName(const CWStr& name)
{
    CLoadingScreen::SetText(name);
}

int32_t CShellServices::Hooks::ShowLoadingScreen(const CWStr& name, int32_t second, int32_t picture, int32_t compact)
{
    return CLoadingScreen::Show(name, second, picture, compact);
}

int32_t CShellServices::Hooks::IsLoadingScreenShown()
{
    return CLoadingScreen::IsShown();
}

void CShellServices::Hooks::CloseLoadingScreen()
{
    CLoadingScreen::Close();
}

void CShellServices::Hooks::ResetLoadingScreen()
{
    CLoadingScreen::Reset();
}

void CShellServices::Hooks::PrepareLevelWeights(int32_t levelId, int32_t terrainLoaded)
{
    CLoadingScreen::PrepareLevelWeights(levelId, terrainLoaded);
}

// The loading screen takes one more leading argument than this hook offers; it is fixed at 0 here.
void CShellServices::Hooks::PrepareLoadWeights(int32_t worldCount, const CInt4* rects, int32_t rectCount,
                                               int32_t playerCount, int32_t terrainLoaded)
{
    CLoadingScreen::PrepareLoadWeights(0, worldCount, rects, rectCount, playerCount, terrainLoaded);
}

void CShellServices::Hooks::ResetDebugToggles()
{
    ResetRenderDebugToggles();
}

uint32_t CShellServices::Session::GetSessionFlags()
{
    return CDPNetBase::GetSessionFlags();
}

bool CShellServices::Session::IsPaused()
{
    return CDPNetBase::IsPaused();
}

// Appends the shortcut directly behind the text, with no space or bracket in between, so the
// caller supplies any separator. A command without a shortcut text leaves the string unchanged.
void CShellServices::Interface::AppendCommandShortcutText(int32_t command, CWStr& text)
{
    CWStr shortcut;
    if (GetCommandShortcutText(command, shortcut) != 0)
        text += shortcut;
}

bool CShellServices::Interface::IsShiftDown()
{
    return IsShiftKeyDown();
}

bool CShellServices::Interface::IsCtrlOrShiftDown()
{
    return IsCtrlOrShiftKeyDown();
}

bool CShellServices::Interface::IsAltDown()
{
    return IsAltKeyDown();
}

bool CShellServices::Interface::AreMouseButtonsSwapped()
{
    return InterfaceOptions().mouseButtonsSwapped != 0;
}

int32_t CShellServices::Session::SendGameStreamData(const void* data, int32_t size)
{
    return CDPNetBase::QueueLocalCommand(data, size);
}

bool CShellServices::Session::IsHostPaused()
{
    return gamestream::Turns().hostPaused;
}

bool CShellServices::Session::IsHost()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
}

// Goes through the host's id, because the session identifies the host by id while the game logic
// counts in player numbers.
int32_t CShellServices::Session::GetHostPlayerNumber()
{
    return CDPNetBase::GetPlayerNumber(CDPNetBase::GetHostId());
}

// The base class handles the message first, then it goes out to the players. The base call must
// stay qualified: a plain call would be virtual and come straight back here.
void CShellServices::Session::SendChatMessage(const CWStr& text, uint32_t mask)
{
    CNetSession::SendChatMessage(text, mask);
    CDPNetBase::SendChatToPlayers(text, mask);
}

int32_t CShellServices::Session::GetVoiceSwitch()
{
    return CDPNetVoice::IsEnabled();
}

// The second argument goes on as the enabled state, so despite the method's name a nonzero value
// is not a request to mute.
void CShellServices::Session::SetVoiceMuted(int32_t player, int32_t voice)
{
    CDPNetBase::SetVoiceEnabled(player, voice);
}

// The transmit mode is signed and the mask unsigned. The casts here and in SetVoiceTargets keep
// the bits, so a mode of -1 is read as 0xFFFFFFFF and becomes -1 again when it is set.
uint32_t CShellServices::Session::GetVoiceTargets()
{
    return static_cast<uint32_t>(CDPNetVoice::GetTransmitMode());
}

void CShellServices::Session::SetVoiceTargets(uint32_t mask)
{
    CDPNetVoice::SetTransmitTargets(static_cast<int32_t>(mask));
}

// Ends in the same call as SetVoiceTargets, so a mode given here replaces whatever mask was set
// before, and the other way round.
void CShellServices::Session::RebuildVoiceTargets(int32_t mode)
{
    CDPNetVoice::SetTransmitTargets(mode);
}

void CShellServices::Session::ClearDynamicJoinFlags(uint32_t mask)
{
    CDPNetBase::ConfirmJoinedPlayers(mask);
}

void CShellServices::Session::AnswerJoinRequest(uint32_t id, int32_t accept)
{
    CDPNetBase::AnswerJoinRequest(id, accept);
}

namespace
{

// The one open question of AskYesNo: where its box writes the answer, and what a yes does.
int32_t g_yesNoAnswer = MessageBoxAnswer::Open;
// Null while no question is pending. There is one slot for the whole program, so asking again
// before the first box has closed replaces the first question's action.
void (*g_onYes)() = nullptr;

// Stands in for the ordinary message box procedure and passes everything on to it except the close
// event. The action therefore runs once the box is closing, not at the moment the button is
// pressed.
int32_t YesNoProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    if (message != IfEventClosed)
        return MessageBoxProc(dialog, message, wParam, lParam);
    // The action is moved to a local and the slot emptied before it runs, since it may itself call
    // AskYesNo. Clearing the slot afterwards would wipe the action of that new question.
    void (*onYes)() = g_onYes;
    g_onYes = nullptr;
    if (g_yesNoAnswer == MessageBoxAnswer::Yes && onYes != nullptr)
        onYes();
    return 1;
}

} // namespace

// The answer is not returned from here: YesNoProc acts on it when the box closes. Any answer but
// yes simply drops the action.
void CShellServices::Interface::AskYesNo(const CWStr& text, void (*onYes)())
{
    // Stored before the box is made, because YesNoProc reads the slot and has no other way to
    // learn the action.
    g_onYes = onYes;
    // When no box could be made, no close event will come to empty the slot, so it is emptied here
    // and the question counts as never asked.
    if (ShowMessageBox(text.c_str(), MessageBoxType::YesNo | MessageBoxType::SystemModal, &YesNoProc, &g_yesNoAnswer,
                       nullptr, nullptr, 1, 1, 0) == nullptr)
        g_onYes = nullptr;
}

// A button that does not exist at the moment is skipped, and the text is not kept for later.
void CShellServices::Interface::SetInterfaceButtonText(int32_t button, const CWStr& text)
{
    if (CIfControl* control = GetInterfaceButton(button))
        control->SetText(text);
}

void CShellServices::Interface::ShowInterfaceNow(int32_t hide)
{
    ::ShowGameInterface(hide);
}

void CShellServices::Interface::ShowInterfaceLater(int32_t hide, int32_t delay)
{
    ::ShowGameInterfaceDelayed(hide, delay);
}

void CShellServices::Interface::ShowInterfacePanelsLater(int32_t show, int32_t delay)
{
    ::ShowInterfacePanelsDelayed(show, delay);
}

void CShellServices::Interface::SetBlackBorders(int32_t on, int32_t topPercent, int32_t bottomPercent,
                                                uint32_t topColour, uint32_t bottomColour, int32_t delay,
                                                int32_t duration)
{
    ::ShowInterfaceBorders(on, topPercent, bottomPercent, topColour, bottomColour, delay, duration);
}

void CShellServices::Interface::PrepareInterfaceToTalk(int32_t enter, int32_t topPercent, int32_t bottomPercent,
                                                       uint32_t colour)
{
    ::PrepareToTalk(enter, topPercent, bottomPercent, colour);
}

void CShellServices::Interface::RebuildGameInterface(CW* world, uint32_t oldOptions, uint32_t newOptions)
{
    (void)world;
    // Any difference between the two option sets rebuilds all the windows; which bit changed plays
    // no part. Without a local controller or an interface bar no game interface is up, so there is
    // nothing to rebuild.
    if (oldOptions == newOptions || CGame::GetLocalController() == nullptr || GetInterfaceBar() == nullptr)
        return;
    ::RebuildInterfaceWindows();
}

void CShellServices::Interface::SyncGiveMoneyButton(int32_t hasAlly)
{
    ::SyncGiveMoneyButton(hasAlly);
}

void CShellServices::Interface::ResetInterface(int32_t state, int32_t a, int32_t b)
{
    // A talk's windows do not outlive the game state they were opened in.
    CloseSpeechWindows();
    ::ResetInterface(state, a, b);
}

void CShellServices::Interface::ClearDialogState()
{
    ::ClearDialogState();
}

void CShellServices::Interface::FrontEndOnStateChange(int32_t state)
{
    ::FrontEndOnStateChange(state);
}

void CShellServices::Interface::LoadKeyBindings()
{
    ::LoadKeyBindings();
}

void CShellServices::Interface::ReadKeyboardLayoutNames()
{
    ::ReadKeyboardLayoutNames();
}

void CShellServices::Hooks::ShowPendingBriefing()
{
    CLoadingScreen::ShowPendingBriefing();
}

void CShellServices::Hooks::SetPendingBriefing(const CWStr& button1, int32_t disabled1, const CWStr& button2,
                                               int32_t disabled2, const CStr& picture, const CStr& wave,
                                               const CWStr& text)
{
    CLoadingScreen::SetPendingBriefing(button1.c_str(), disabled1, button2.c_str(), disabled2, picture.c_str(),
                                       wave.c_str(), text.c_str());
}

void CShellServices::Hooks::SetLoadingLevelCount(int32_t count)
{
    CLoadingScreen::SetLoadCount(count);
}

void CShellServices::Hooks::KeepLoadingScreen()
{
    CLoadingScreen::SetKeepAfterLoads();
}

void CShellServices::Hooks::OpenGameForJoining()
{
    CNetworkWizard::OpenRunningGame();
}

// The block holds object references (the cameras' followed objects): only an object archive carries it.
int32_t CShellServices::Interface::SaveInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex)
{
    // The pointer form of the cast gives null for another kind of stream instead of throwing,
    // which leaves room to report the refusal.
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
    {
        // The refusal is recorded in the stream as well as in the result, so a caller that only
        // looks at the stream's state at the end still notices it.
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    return SaveInterfaceBlock(*archive, flags, worldIndex);
}

// Counterpart of SaveInterfaceState with the same test. It comes before anything is read, so a
// refused stream has not been moved forward by this call.
int32_t CShellServices::Interface::LoadInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
    {
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    return LoadInterfaceBlock(*archive, flags, worldIndex);
}

void CShellServices::Interface::AddWorld(CW* world)
{
    AddWorldToViews(world);
}

// The demo particles and previews are looked up by world apart from the views, so removing the
// world from the views alone would leave them behind.
void CShellServices::Interface::ForgetWorld(CW* world)
{
    RemoveWorldFromViews(world);
    ForgetDemoParticlesOf(world);
    ForgetDemoPreviewsOf(world);
}

// The sense is reversed on the way: a nonzero tunnel selects mode 0, and zero selects mode 1.
void CShellServices::Interface::SetWorldViewMode(int32_t tunnel, int32_t view)
{
    SetGameViewMode(tunnel != 0 ? 0 : 1, view);
}

// True only when the current view exists and the switch itself succeeded; with no such view the
// switch is not attempted.
bool CShellServices::Interface::SwitchToWorld(CW* world, int32_t force)
{
    const int32_t view = CProjection::GetCurrentViewIndex();
    return GetGameView(view) != nullptr && ::SwitchToWorld(world, view, force) != 0;
}

bool CShellServices::Interface::SwitchViewToWorld(CW* world, int32_t view, int32_t force)
{
    // -1 stands for the current view. The range test below comes after this replacement, so it
    // covers the current index as well as one passed in.
    const int32_t shown = view == -1 ? CProjection::GetCurrentViewIndex() : view;
    return shown >= 0 && shown < GameViewCount && GetGameView(shown) != nullptr &&
           ::SwitchToWorld(world, shown, force) != 0;
}

// The layout number is the view's own index, given back only if that view exists. With view 2
// current and present, -1 gives 2; an index outside the range or a view not yet made gives -1.
int32_t CShellServices::Interface::GetInterfaceLayout(int32_t index)
{
    const int32_t view = index == -1 ? CProjection::GetCurrentViewIndex() : index;
    return view >= 0 && view < GameViewCount && GetGameView(view) != nullptr ? view : -1;
}

// Answers the camera number of one world entry in a view. An index of -1 picks the entry the view
// is showing, and 0 to GameWorldSlots - 1 picks a slot. Unlike in GetInterfaceLayout, a view of -1
// does not mean the current one but gives -1.
int32_t CShellServices::Interface::GetInterfaceLayoutEntry(int32_t view, int32_t index)
{
    const CGameView* shown = view >= 0 && view < GameViewCount ? GetGameView(view) : nullptr;
    if (shown == nullptr || index < -1 || index >= GameWorldSlots)
        return -1;
    const CViewWorldEntry* entry = index == -1 ? shown->GetCurrentEntry() : shown->GetEntry(index);
    return entry != nullptr ? entry->GetCamera() : -1;
}

int32_t CShellServices::Interface::GetCameraWorldSlot(int32_t camera)
{
    const CCamera* shown = CProjection::GetCamera(camera);
    return shown != nullptr ? shown->world : -1;
}

int32_t CShellServices::Interface::GetShownLevel()
{
    return ::GetShownLevel();
}

bool CShellServices::Interface::GetCursorCell(float& x, float& y)
{
    // The cell the renderer picked under the pointer in the last frame.
    const MapPoint& point = GetInterfaceState().cursorPoint;
    // A negative z marks that no cell was picked. x and y are then left untouched, so the caller
    // must look at the result before using them.
    if (point.z < 0)
        return false;
    // Map points count 256 steps to a cell. The shift drops the part within the cell and the half
    // moves to its middle: 1300 >> 8 is 5, which gives 5.5.
    x = static_cast<float>(point.x >> 8) + 0.5f;
    y = static_cast<float>(point.y >> 8) + 0.5f;
    return true;
}

// Null both when nothing is under the pointer and when the picked object is not a CGeneric.
CGeneric* CShellServices::Interface::GetCursorObject()
{
    return dynamic_cast<CGeneric*>(CProjection::GetPickedObject());
}

int32_t CShellServices::Interface::GetSelectionType()
{
    return RenderSettings().selectionType;
}

void CShellServices::Interface::GetMousePosition(int32_t& x, int32_t& y)
{
    x = GetMouseX();
    y = GetMouseY();
}

bool CShellServices::Interface::IsLeftButtonHeld()
{
    return (GetInputState().flags & InputFlag::LeftButton) != 0;
}

bool CShellServices::Interface::IsRightButtonHeld()
{
    return (GetInputState().flags & InputFlag::RightButton) != 0;
}

// Only the fact of a drag matters here, so no place is given for its starting position.
bool CShellServices::Interface::IsLeftDragging()
{
    return GetMouseDragStart(InputFlag::LeftButton, nullptr, nullptr) != 0;
}

// Answers the first matching row at or after the given one, so a caller finds further bindings of
// the same key by going on from the row behind the last hit: after a match in row 7 it asks again
// from 8. A negative start means row 0. With no match the result is -1 and command keeps its old
// value.
int32_t CShellServices::Interface::FindShortcutRow(int32_t from, int32_t key, int32_t down, int32_t& command)
{
    const KeyBinding* table = GetKeyBindingTable();
    const uint32_t context = CurrentShortcutContext();
    for (int32_t row = std::max(from, 0); row < KeyBindingCount; ++row)
    {
        if (KeyBindingMatches(table[row], key, down == 0, context))
        {
            command = table[row].command;
            return row;
        }
    }
    return -1;
}

// Brings the world into the current view first and moves the camera only if that worked; otherwise
// the camera of whatever world is showing would jump instead.
void CShellServices::Interface::MoveViewCamera(CW* world, int32_t x, int32_t y)
{
    const int32_t view = CProjection::GetCurrentViewIndex();
    if (GetGameView(view) == nullptr || ::SwitchToWorld(world, view, 0) == 0)
        return;
    // The current entry is read after the switch, so the position goes to the entry of the world
    // just brought in.
    const CGameView* shown = GetGameView(view);
    if (CViewWorldEntry* entry = shown != nullptr ? shown->GetCurrentEntry() : nullptr)
        entry->SetCameraPosition(x, y, 1);
}

int32_t CShellServices::Render::LoadEnvironment(const char* path)
{
    return CLevelEnvironment::Instance().LoadEnvironment(path);
}

// The last argument is not used: the map is built from the world alone, with the mini map's water
// colour. Without a world the holder is left as it was.
void CShellServices::Render::BuildTerrainOverview(CW* world, CTexture** holder, int32_t /*terrain*/)
{
    if (world != nullptr)
        BuildTerrainColorMap(*world, holder, MiniMapWaterColor());
}

void CShellServices::Render::BuildTerrainOverviewRect(CW* world, int32_t left, int32_t top, int32_t right,
                                                      int32_t bottom)
{
    if (world != nullptr)
        RefreshTerrainColorMap(*world, left, top, right, bottom, MiniMapWaterColor());
}

void CShellServices::Render::TerrainResetRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t skip)
{
    ::TerrainResetRect(left, top, right, bottom, skip);
}

CVisibleCells CShellServices::Render::GetVisibleCells()
{
    const TerrainViewRect& rect = ViewRect();
    // With no view, or a rectangle whose left edge is negative, there are no visible cells to
    // report and a value-initialised result is returned.
    if (TerrainState().viewCount == 0 || rect.x0 < 0)
        return {};
    // The renderer's rectangle ends one past its last cell, while the answer includes the last
    // cell: x0 = 10 and x1 = 20 become 10 to 19. The order is both x values, then both y values.
    return {rect.x0, rect.x1 - 1, rect.y0, rect.y1 - 1};
}

void CShellServices::Render::SetGameState(int32_t state)
{
    CProjection::SetGameState(state);
}

void CShellServices::Render::GraphResetDefaults()
{
    ::GraphResetDefaults();
}

void CShellServices::Render::TerrainReleaseTextures()
{
    ::TerrainReleaseTextures();
}

void CShellServices::Render::ReleaseCachedTextures()
{
    ::ReleaseCachedTextures();
}

void CShellServices::Render::LoadColourVariantTextures()
{
    TextureReloadSideColors();
}

// The type of the record tells who counts its references. A CMesh::CInfo belongs to a mesh of the
// cache and is released there; any other record, or null, goes to the base class.
int32_t CShellServices::Meshes::Release(CMeshInfo* mesh)
{
    if (auto* info = dynamic_cast<CMesh::CInfo*>(mesh))
        return CMeshCache::Release(info->GetMesh());
    return CMeshService::Release(mesh);
}

int32_t CShellServices::Meshes::AddRef(CMeshInfo* mesh)
{
    // Must make the same choice as Release, or a reference would be added in one place and taken
    // away in another. The count is raised on the mesh itself, and the new count is the answer.
    if (auto* info = dynamic_cast<CMesh::CInfo*>(mesh))
        return ++info->GetMesh()->m_nRefCount;
    return CMeshService::AddRef(mesh);
}

void CShellServices::Meshes::ReleasePreloaded()
{
    MeshReleasePreloaded();
}

int32_t CShellServices::Meshes::Reload(CMeshInfo* info)
{
    // The mesh is looked up in the cache by the record's name, so a record that did not come from
    // the cache can reload the mesh of that name too. A null record or a name not in the cache
    // gives 0.
    CMesh* mesh = info != nullptr ? CMeshCache::Find(info->m_name.c_str()) : nullptr;
    if (mesh == nullptr)
        return 0;
    mesh->Reload();
    return 1;
}

// ---- What campaign and mission scripts ask of the program and its screens ----------------------------------------

void CShellServices::Interface::RequestQuit(int32_t ask)
{
    // As the window's close button does: the interface ends a running game, and the main loop ends.
    ::RequestQuit(ask);
    RequestQuitNow();
}

void CShellServices::Interface::OpenMessageBox(const CWStr& text, uint32_t flags)
{
    // Nobody waits for the answer: the box closes by itself when the player presses its button.
    ::ShowMessageBox(text.c_str(), flags, nullptr, nullptr, nullptr, nullptr, 1, 1, 0);
}

void CShellServices::Interface::ShowVideoScreen(const CStr& name)
{
    STextScreenRequest screen;
    screen.narrow1 = name;
    ::ShowTextScreen(screen);
}

void CShellServices::Interface::ShowTextScreen(const char* name, const char* second, int32_t value)
{
    STextScreenRequest screen;
    // A null name becomes an empty string, because the request holds string objects and not
    // pointers.
    screen.narrow1 = name != nullptr ? name : "";
    screen.narrow2 = second != nullptr ? second : "";
    // The value stands where the screen's object would: the screen only hands it back.
    screen.object = reinterpret_cast<void*>(static_cast<intptr_t>(value));
    ::ShowTextScreen(screen);
}

void CShellServices::Interface::SetPendingTextScreen(const char* name, const char* second, int32_t value)
{
    // Packs the value into the pointer as ShowTextScreen does. Widening to intptr_t first gives it
    // the pointer's size and keeps the sign, so -1 narrows back to -1.
    CLoadingScreen::SetPendingTextScreen(name, second, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

void CShellServices::Interface::SetLoadingPicture(const char* name)
{
    CLoadingScreen::SetPicture(name);
}

float CShellServices::Render::GetFrameRate()
{
    return PublishedFrameRate();
}
