#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstdint>
#include <vector>

class CIfControl;
class CIfFont;
class CW;
struct PanelLayout;

// The in-game windows around the game views: the interface bar along the top with its picture buttons, the status
// window, the command panel window and the units tab window along the bottom, and the two message windows near the
// top centre (status texts, on-screen messages). Built again as a whole whenever the mission changes what the
// interface may show. Main thread (and the game thread under the frame semaphore for the bar's re-creation).

// Control ids of the bar and the message windows.
namespace BarId
{
// The editor's status window switch.
inline constexpr int32_t StatusSwitch = 8448;
inline constexpr int32_t Panel = 8449;
inline constexpr int32_t NextWorld = 8451;
inline constexpr int32_t WorldLabel = 8452;
inline constexpr int32_t Tunnels = 8453;
inline constexpr int32_t SwitchSimpleAdvMode = 8456;
inline constexpr int32_t Alliance = 8457;
inline constexpr int32_t GiveMoney = 8458;
inline constexpr int32_t Objectives = 8459;
inline constexpr int32_t ExchangeSideViews = 8460;
inline constexpr int32_t ExchangeFirstSideView = 8461;
inline constexpr int32_t ExchangeSecondSideView = 8462;
inline constexpr int32_t SwitchHelpMode = 8491;
inline constexpr int32_t Menu = 8492;
inline constexpr int32_t SwitchLockedCameraMode = 8493;
// The message window's status texts (8484 the status line) and the first interface button's control.
inline constexpr int32_t FirstStatusText = 8482;
inline constexpr int32_t StatusLine = 8484;
} // namespace BarId

// Bits of the mission's interface options that the windows read.
namespace InterfaceOption
{
inline constexpr uint32_t NoBar = 0x10;
inline constexpr uint32_t NoPanelButton = 0x40;
inline constexpr uint32_t NoTunnelsButton = 0x100;
inline constexpr uint32_t NoSimpleAdvButton = 0x200;
inline constexpr uint32_t NoAllianceButton = 0x400;
inline constexpr uint32_t NoGiveMoneyButton = 0x800;
inline constexpr uint32_t NoObjectivesButton = 0x1000;
inline constexpr uint32_t WorldLabelTooltip = 0x8000;
inline constexpr uint32_t NoUnitsTab = 0x20000;
inline constexpr uint32_t NoPanels = 0x40000;
inline constexpr uint32_t NoHelpButton = 0x200000;
inline constexpr uint32_t NoLockedCameraButton = 0x400000;
} // namespace InterfaceOption

// Bits of the interface flags the windows read.
namespace WindowFlag
{
// The editor's side dialog stands on the left of the views (else on their right).
inline constexpr uint32_t EditorSideLeft = 1u << 2;
inline constexpr uint32_t InputAboveBar = 1u << 3;
inline constexpr uint32_t CommandPanelShown = 1u << 4;
inline constexpr uint32_t UnitsTabShown = 1u << 5;
inline constexpr uint32_t StatusShown = 1u << 6;
inline constexpr uint32_t SideViews = 1u << 7;
inline constexpr uint32_t MenuHidden = 1u << 12;
// A rebuilt command panel leaves the tooltip under the pointer waiting for its delay again.
inline constexpr uint32_t NoTooltipReopen = 1u << 14;
// The editor's command panel window was visible when its side dialog was placed (the side dialog's height follows it).
inline constexpr uint32_t EditorSidePlacedWithPanel = 1u << 17;
} // namespace WindowFlag

// The window classes of the in-game set.
// The interface bar: a strip dressed with the game bar layout's pictures.
class CSkinPanel : public CIfDialog
{
public:
    inline static constexpr int32_t StyleSet = 83;
    // The pictures of the bar layout's materials.
    inline static constexpr int32_t PictureId = 9095;
};
// The status window; its buttons send the minimap's interface commands.
class CMinimapPanel : public CIfDialog
{
public:
    // Its rectangle in screen coordinates at its present position (with its layout pictures).
    SIfRect GetExtent() const { return GetRect(); }
};
// The window that holds the command panel (the interface screen of kind 1).
class CCommandPanelDialog : public CIfDialog
{
public:
    int32_t GetDialogKind() override { return 1; }
    // Showing or hiding the window also shows or hides the command panel in it (CCommandPanel::SetVisible).
    int32_t Show(int32_t show = 1) override;
    // The height of its group shortcut strip (0: none yet).
    int32_t GetGroupStripHeight() const { return 0; }
    // A right- or middle-button drag over the window pages the command panel and holds the pointer where it began.
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
};
// The units tab window (kind 6).
class CUnitsTabWindow : public CIfDialog
{
public:
    ~CUnitsTabWindow() override;
    int32_t GetDialogKind() override { return 6; }
    // The popup windows the units tab opened, each held by one reference.
    void AddPopup(CIfDialog* popup);
    // Closes every open popup, releases them all and empties the list.
    void ClosePopups();
    int32_t GetPopupCount() const { return static_cast<int32_t>(m_popups.size()); }

private:
    std::vector<CIfDialog*> m_popups;
};

// What the bar shows, and the questions the windows ask of the game. Null members take the game's own (the local
// player, the loaded worlds, the mission of the local player's world).
struct InterfaceWindowHooks
{
    uint32_t (*options)() = nullptr;
    bool (*anyWorldHasTunnels)() = nullptr;
    bool (*hasMoneyAlly)() = nullptr;
    int32_t (*advancedMode)() = nullptr;
    int32_t (*helpMode)() = nullptr;
    // The local player's text for the world it shows (the editor's world label tooltip).
    CWStr (*worldText)() = nullptr;
};
void SetInterfaceWindowHooks(const InterfaceWindowHooks& hooks);
const InterfaceWindowHooks& GetInterfaceWindowHooks();

// The mission's interface options (0 without a local player, its world or the world's mission).
uint32_t GetMissionInterfaceOptions();
// The interface options of the mission of a world (0 without one).
uint32_t WorldInterfaceOptions(const CW* world);

// The ids of the bar's buttons for the interface mode, the options and the game's state, left to right.
struct SBarChoice
{
    int32_t mode = 0;
    uint32_t options = 0;
    int32_t gameState = 0;
    bool tunnels = false;
    bool moneyAlly = false;
};
std::vector<int32_t> InterfaceBarButtonIds(const SBarChoice& choice);
// A button's width on a bar of that height: the style set's fixed width, else its first picture scaled to the bar.
int32_t BarButtonWidth(const CIfStyleSet* set, int32_t barHeight);
// The rectangles of buttons of those widths in the bar's client rectangle, with the margins of the bar layout
// (start and gap half the bar's height when the layout sets none).
std::vector<SIfRect> LayoutBarButtons(const SIfRect& client, const PanelLayout& barLayout,
                                      const std::vector<int32_t>& widths);
// A bar button's tooltip: its translation, and on a new line the shortcut of its command when that has a key.
// Empty when tooltips are off for the button.
CWStr InterfaceBarTooltip(int32_t id);

// The whole set built again: the old windows go, then bar, status, command panel, units tab and message windows,
// the views laid out, the side views active by the flags, no focus window. 1.
int32_t RebuildInterfaceWindows();
int32_t RecreateInterfaceBar();
// The editor's world label takes the text of the shown world and its width; a text wider than the label gets a
// tooltip. With option 0x8000 the label keeps what the bar gave it.
void RefreshWorldLabel();
// Makes the bar again when the presence of its GiveMoney button differs from hasAlly (no bar: nothing).
void SyncGiveMoneyButton(int32_t hasAlly);
int32_t CreateInterfaceBar();
int32_t CreateStatusWindow();
int32_t CreateCommandPanelWindow();
int32_t CreateUnitsTabWindow();
int32_t CreateMessageWindows();
// Ends and releases every in-game window (the lines of the on-screen messages first).
void DestroyInterfaceWindows();

CIfDialog* GetInterfaceBar();
CMinimapPanel* GetStatusWindow();
CCommandPanelDialog* GetCommandPanelWindow();
CIfDialog* GetUnitsTabWindow();
CIfDialog* GetSecondMessageWindow();

// Control n + 8482 of the bar for n < 8, else control n + 8474 of the message window; when the bar lacks the
// control (the money field is button 0), control n + 8482 of the message window, so the money shows in the first
// status text. Null when neither has it.
CIfControl* GetInterfaceButton(int32_t n);
// The second message window's place: a sixth to five sixths of the width, one message line high at the top.
SIfRect GetSecondMessageWindowRect();
// The font of a style set's state, or null.
CIfFont* GetStyleFont(int32_t styleSet, int32_t key);
// The one-line input window's rectangle as OpenCommandLine places it.
SIfRect CommandLineRect();
// Removes the focus window from the desktop when it holds control 8484 (the input line), before a modal dialog opens.
void DetachMessageWindow();
// Sets a bar button's checked state (nothing without the bar or the button).
void SetBarButtonCheck(int32_t id, int32_t checked);
// The console switch of the bar's tooltips (on at start).
int32_t& InterfaceBarTooltipsSwitch();
