/*
 * Bundles one object for each service interface with the installers that register them, so that
 * building a CShellServices puts all the services in place and destroying it takes them out again.
 * The nested classes hold no data of their own: each overrides a service interface and passes its
 * calls on to the part of the program that does the work. Callers reach them through the installed
 * base interfaces, as the classes themselves are private. The order of the members matters, since
 * the installers take the addresses of the service objects declared before them.
 */
#pragma once

#include "app/state/ShellHooks.h"
#include "core/Network2/NetGameSpeed.h"
#include "core/Network2/services/NetSession.h"
#include "editor/EditorServices.h"
#include "graphics/camera/CViewStateHooks.h"
#include "graphics/services/CMeshService.h"
#include "netgame/WizardScreens.h"
#include "sound/GameSoundService.h"
#include "ui/GameInterfaceService.h"
#include "ui/services/CInterfaceService.h"

// What the game logic asks of the shell and the subsystems above it, answered by this program's main window,
// network session, interface, views and renderer, mesh cache and sound. The main window installs them while it exists
// and puts back what it found.
class CShellServices
{
public:
    CShellServices();
    ~CShellServices();
    // Copying is ruled out because the installers hold addresses of this object's own members; a
    // copy's installers would still point into the original.
    CShellServices(const CShellServices&) = delete;
    CShellServices& operator=(const CShellServices&) = delete;

private:
    // Calls for the main window, its game thread and the loading screen. Those for the window are
    // dropped or answered with a fixed value while it does not exist, so a caller cannot take a
    // request as carried out.
    class Hooks : public CShellHooks
    {
    public:
        bool IsRunSignalled() override;
        void LobbyGameStep() override;
        int32_t RunGameThread(int32_t run) override;
        void SetRunEvent() override;
        void SetCatchUpDivisor(uint32_t divisor) override;
        void ReapplyGameRate() override;
        void SetGameRate(uint32_t rate) override;
        void RequestTickResync() override;
        void FlushInput() override;
        void PauseGame(int32_t pause) override;
        // Taking the name also removes it, so call this only when ready to start the campaign.
        bool TakeBenchmarkCampaign(CStr& name) override;
        void ResetSettings() override;
        void AdvanceLoadingProgress(int32_t stage) override;
        void ShowLoadingLevelName(const CWStr& name) override;
        int32_t ShowLoadingScreen(const CWStr& name, int32_t second, int32_t picture, int32_t compact) override;
        int32_t IsLoadingScreenShown() override;
        void CloseLoadingScreen() override;
        void ResetLoadingScreen() override;
        void PrepareLevelWeights(int32_t levelId, int32_t terrainLoaded) override;
        void PrepareLoadWeights(int32_t worldCount, const CInt4* rects, int32_t rectCount, int32_t playerCount,
                                int32_t terrainLoaded) override;
        void ResetDebugToggles() override;
        void ShowPendingBriefing() override;
        void SetPendingBriefing(const CWStr& button1, int32_t disabled1, const CWStr& button2, int32_t disabled2,
                                const CStr& picture, const CStr& wave, const CWStr& text) override;
        void SetLoadingLevelCount(int32_t count) override;
        void KeepLoadingScreen() override;
        void OpenGameForJoining() override;
    };
    // Answers from the state of the running network session at the moment of the call and keeps no
    // copy, so two calls in a row may differ.
    class Session : public CNetSession
    {
    public:
        uint32_t GetSessionFlags() override;
        bool IsPaused() override;
        int32_t SendGameStreamData(const void* data, int32_t size) override;
        bool IsHostPaused() override;
        bool IsHost() override;
        int32_t GetHostPlayerNumber() override;
        void SendChatMessage(const CWStr& text, uint32_t mask) override;
        int32_t GetVoiceSwitch() override;
        void SetVoiceMuted(int32_t player, int32_t voice) override;
        uint32_t GetVoiceTargets() override;
        void SetVoiceTargets(uint32_t mask) override;
        void RebuildVoiceTargets(int32_t mode) override;
        void ClearDynamicJoinFlags(uint32_t mask) override;
        void AnswerJoinRequest(uint32_t id, int32_t accept) override;
    };
    // Everything that touches the screen's interface: windows, views, cameras, keys and pointer.
    // Many of its methods take a view index, and -1 as an argument or a result has a meaning that
    // differs from method to method.
    class Interface : public CGameInterfaceService
    {
    public:
        void ResetInterface(int32_t state, int32_t a, int32_t b) override;
        void ClearDialogState() override;
        void FrontEndOnStateChange(int32_t state) override;
        void LoadKeyBindings() override;
        void ReadKeyboardLayoutNames() override;
        void AppendCommandShortcutText(int32_t command, CWStr& text) override;
        bool IsShiftDown() override;
        bool IsCtrlOrShiftDown() override;
        bool IsAltDown() override;
        bool AreMouseButtonsSwapped() override;
        // Both interface state methods need a stream that is a CObjectArchive. Any other stream is
        // marked as not allowed and the result is 0.
        int32_t SaveInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex) override;
        int32_t LoadInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex) override;
        void AddWorld(CW* world) override;
        void ForgetWorld(CW* world) override;
        void SetWorldViewMode(int32_t tunnel, int32_t view) override;
        bool SwitchToWorld(CW* world, int32_t force) override;
        bool SwitchViewToWorld(CW* world, int32_t view, int32_t force) override;
        int32_t GetInterfaceLayout(int32_t index) override;
        int32_t GetInterfaceLayoutEntry(int32_t view, int32_t index) override;
        int32_t GetCameraWorldSlot(int32_t camera) override;
        int32_t GetShownLevel() override;
        // The answer comes from the last drawn frame, so it can trail the pointer by a frame. The
        // outputs are set only when it is true.
        bool GetCursorCell(float& x, float& y) override;
        CGeneric* GetCursorObject() override;
        int32_t GetSelectionType() override;
        void GetMousePosition(int32_t& x, int32_t& y) override;
        bool IsLeftButtonHeld() override;
        bool IsRightButtonHeld() override;
        bool IsLeftDragging() override;
        int32_t FindShortcutRow(int32_t from, int32_t key, int32_t down, int32_t& command) override;
        void MoveViewCamera(CW* world, int32_t x, int32_t y) override;
        void SetInterfaceButtonText(int32_t button, const CWStr& text) override;
        void SyncGiveMoneyButton(int32_t hasAlly) override;
        void ShowInterfaceNow(int32_t hide) override;
        void ShowInterfaceLater(int32_t hide, int32_t delay) override;
        void ShowInterfacePanelsLater(int32_t show, int32_t delay) override;
        void SetBlackBorders(int32_t on, int32_t topPercent, int32_t bottomPercent, uint32_t topColour,
                             uint32_t bottomColour, int32_t delay, int32_t duration) override;
        void PrepareInterfaceToTalk(int32_t enter, int32_t topPercent, int32_t bottomPercent, uint32_t colour) override;
        void RebuildGameInterface(CW* world, uint32_t oldOptions, uint32_t newOptions) override;
        // onYes is a plain function pointer without an argument, so whatever the action needs must
        // be reachable from elsewhere when the player answers.
        void AskYesNo(const CWStr& text, void (*onYes)()) override;
        // What campaign and mission scripts ask of the program and its screens.
        void RequestQuit(int32_t ask) override;
        void OpenMessageBox(const CWStr& text, uint32_t flags) override;
        void ShowVideoScreen(const CStr& name) override;
        // Either name may be null here, which counts as empty.
        void ShowTextScreen(const char* name, const char* second, int32_t value) override;
        void SetPendingTextScreen(const char* name, const char* second, int32_t value) override;
        void SetLoadingPicture(const char* name) override;
    };
    // The views and cameras answer for the renderer; the game flow's notifications go to their owners.
    class Render : public CViewStateHooks
    {
    public:
        int32_t LoadEnvironment(const char* path) override;
        void BuildTerrainOverview(CW* world, CTexture** holder, int32_t terrain) override;
        void BuildTerrainOverviewRect(CW* world, int32_t left, int32_t top, int32_t right, int32_t bottom) override;
        void TerrainResetRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t skip) override;
        CVisibleCells GetVisibleCells() override;
        void SetGameState(int32_t state) override;
        void GraphResetDefaults() override;
        void TerrainReleaseTextures() override;
        void ReleaseCachedTextures() override;
        void LoadColourVariantTextures() override;
        float GetFrameRate() override;
    };
    // The game logic's mesh records come from the mesh registry (the base's Get); a mesh the graphics handed out (the
    // demo scene's objects hold the mesh cache's) goes back to the cache.
    // The speed balance of network games works on the main window's game thread.
    class GameClock : public CNetGameClock
    {
    public:
        int64_t AdjustTickLength(int32_t changePerMille, int32_t limitPerMille) override;
        uint32_t GetTicksLate() override;
    };
    class Meshes : public CMeshService
    {
    public:
        // Release and AddRef must agree on which records belong to the mesh cache; change the test
        // in one only together with the other.
        int32_t Release(CMeshInfo* mesh) override;
        int32_t AddRef(CMeshInfo* mesh) override;
        void ReleasePreloaded() override;
        // Nonzero means that a cached mesh of that name was found and told to reload, not that the
        // reload succeeded.
        int32_t Reload(CMeshInfo* mesh) override;
    };

    // The service objects must stay above the installers. Members are built from top to bottom and
    // destroyed from bottom to top, so each service exists before it is installed and outlives its
    // installer.
    Hooks m_hooks;
    Session m_session;
    Interface m_interface;
    Render m_render;
    Meshes m_meshes;
    GameClock m_gameClock;
    CGameSoundService m_sound;
    CEditorServices m_editor;
    // Unlike the nested classes this service keeps a setting of its own, the role-playing mode,
    // which the constructor fills in.
    CWizardSetupService m_networkSetup;
    // Each installer registers its service under the interface named in the angle brackets, which
    // is the type callers look it up by. A new service needs both an object above and an installer
    // here.
    TServiceInstall<CShellHooks> m_installHooks{&m_hooks};
    TServiceInstall<CNetSession> m_installSession{&m_session};
    // Registered under CInterfaceService, although the object derives from it by way of
    // CGameInterfaceService.
    TServiceInstall<CInterfaceService> m_installInterface{&m_interface};
    // Here too the slot is the wider CRenderHooks, while the class is built on CViewStateHooks,
    // which answers for the views and cameras.
    TServiceInstall<CRenderHooks> m_installRender{&m_render};
    TServiceInstall<CMeshService> m_installMeshes{&m_meshes};
    TServiceInstall<CNetGameClock> m_installGameClock{&m_gameClock};
    TServiceInstall<CSoundService> m_installSound{&m_sound};
    TServiceInstall<CEditorService> m_installEditor{&m_editor};
    // Declared last, so this is the first service to be taken out when the object is destroyed.
    TServiceInstall<CNetworkSetupService> m_installNetworkSetup{&m_networkSetup};
};
