#pragma once

#include "ui/services/CInterfaceService.h"

#include <cstdint>
#include <map>

class CPointTextWindow;
class CTextWindow;

// What the game logic tells the human player, shown by the in-game interface: the message and console texts in
// controls 8485 of the two message windows, the status line, the on-screen message lines, the objectives button's
// blinking, window tooltips, the speech and choice windows of talks, the talk mode bit and the talk's camera. The
// program's interface service derives from it. Main thread.
class CGameInterfaceService : public CInterfaceService
{
public:
    CGameInterfaceService();
    ~CGameInterfaceService() override;
    CGameInterfaceService(const CGameInterfaceService&) = delete;
    CGameInterfaceService& operator=(const CGameInterfaceService&) = delete;

    void ShowScreenMessage(const CWStr& text) override;
    uint32_t GetInterfaceFlags() override;
    void SetInterfaceFlags(uint32_t bits) override;
    void ClearInterfaceFlags(uint32_t bits) override;
    void SuspendGameCameras(int32_t suspend) override;
    int32_t GetUserOption(int32_t option) override;
    int32_t SetMessageText(int32_t window, const CWStr& text) override;
    void SetConsoleTextHeight(int32_t height) override;
    int32_t GetConsoleTextSetting() override;
    int32_t GetConsoleLineHeight() override;
    void PlaceConsoleTextWindow() override;
    int32_t SetStatusText(const CWStr& text) override;
    void PrintMessageLines(const CWStr& text) override;
    void BlinkObjectivesButton(uint32_t tick) override;
    bool StopObjectivesBlinking() override;
    // The end-of-game box of the in-game menu's routine (once a game).
    void ShowGameEndMessageBox(const CWStr& text) override;
    // The game dialogs' mission briefing.
    void ShowMissionBriefing(const CWStr& button1, int32_t disabled1, const CWStr& button2, int32_t disabled2,
                             const CStr& picture, const CStr& wave, const CWStr& text) override;
    // A defeat's or a victory's end message and the game messages of the in-game menu's routines, traced as well.
    using CInterfaceService::ShowGameEndMessage;
    void ShowGameEndMessage(const CWStr& text, int32_t flag) override;
    void ShowGameMessage(const CWStr& text) override;
    // The settings menu over the running game (ui/dialogs/options/CSettingsMenu.h).
    void OpenSettingsMenu() override;
    bool HasAllianceButton() override;
    void RefreshInterfaceBar() override;
    CWStr GetWindowTooltip(int32_t window) override;
    void SetWindowTooltip(int32_t window, const CWStr& text) override;
    int32_t OpenSpeechWindow(const CWStr& text, int32_t x, int32_t y, int32_t flags, int32_t choice,
                             int32_t owned) override;
    void MoveSpeechWindow(int32_t handle, int32_t x, int32_t y) override;
    void CloseSpeechWindow(int32_t handle) override;
    // The delayed tooltips of the map: marked-up text windows near the mouse.
    int32_t OpenDescriptionWindow(CGeneric* object) override;
    int32_t OpenTooltipWindow(const CWStr& text) override;
    void CloseTooltipWindow(int32_t handle) override;
    float GetScreenScale() override;
    // The controller's game dialogs (ui/dialogs/): the load and save dialog, the game menus by their menu, the
    // defeat dialog and the end-of-mission menu; the current one of them.
    void OpenLoadSaveDialog(int32_t mode) override;
    void OpenGameDialog(const SGameDialog& dialog) override;
    void ShowGameOverMenu() override;
    int32_t GetCurrentDialogKind() override;
    bool IsCurrentDialogVisible() override;
    int32_t GetCurrentDialogMode() override;
    void ReleaseCurrentDialog(int32_t close) override;
    // The role-playing screens (RPGScreens.h).
    void OpenTradeDialog(CGeneric* unit, CGeneric* other) override;
    void OpenDepotDialog(CGeneric* unit, CGeneric* depot) override;
    void OpenHireDialog(CGeneric* unit, CGeneric* other) override;
    int32_t GetSpeechChoiceAt(int32_t handle, int32_t x, int32_t y) override;
    void SetTalkModeBit(int32_t on) override;
    void SetViewCamera(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2) override;
    void MoveViewCameraOver(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2, int32_t ticks,
                            int32_t mode) override;
    int32_t IsTunnelView() override;
    void SetTunnelView(int32_t on) override;
    void ToggleLockedCameraMode() override;
    // The player profile (ui/profiles/CPlayerProfile.h): its name, folders, campaign lists, character stores and
    // lobby account, and its saving.
    CStr GetProfileSaveFolder() override;
    CStr GetSaveFolderFor(int32_t campaignGroup, int32_t rpg) override;
    CWStr GetProfileName() override;
    int32_t GetProfileCampaignState(const CStr& name) override;
    void SetProfileCampaignState(const CStr& name, int32_t disabled) override;
    CStr GetProfileFolder() override;
    CRPGCharacterStore* GetRPGCharacterStores() override;
    CStr ProfileAccountName() override;
    void SaveCurrentProfile() override;

    // The open speech window of a handle (null: none).
    CPointTextWindow* GetSpeechWindow(int32_t handle) const;
    // Closes every speech window (the interface is reset).
    void CloseSpeechWindows();

private:
    std::map<int32_t, CPointTextWindow*> m_speech; // counted
    int32_t m_nextHandle = 0;
    std::map<int32_t, CTextWindow*> m_tooltips; // counted
    int32_t m_nextTooltip = 0;
};
