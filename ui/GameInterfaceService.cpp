/*
 * Carries out the game's requests to the interface by passing them to windows, panels, options,
 * the camera and the player profile. Speech windows and tooltips are the state it manages itself:
 * opening one stores a counted pointer in a map and returns a handle above 0, and the matching
 * close call takes it out and releases it. The pinned console text works in steps: SetMessageText
 * sets it and answers its height, SetConsoleTextHeight places the control and stores the height
 * with the local player, and PlaceConsoleTextWindow applies the stored height again.
 */
#include "ui/GameInterfaceService.h"

#include "app/state/CGame.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/ControlStyleSets.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/TraceLog.h"
#include "core/Utf8Text.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "players/CLocalPlayer.h"
#include "objects/CGeneric.h"
#include "players/ObjectDescriptions.h"
#include "ui/CTextWindow.h"
#include "ui/GameDialogs.h"
#include "ui/GameViews.h"
#include "ui/InGameMenu.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceSavedState.h"
#include "ui/InterfaceTexts.h"
#include "ui/InterfaceTimers.h"
#include "ui/InterfaceWindows.h"
#include "ui/ScreenMessages.h"
#include "ui/RPGScreens.h"
#include "ui/dialogs/options/CSettingsMenu.h"
#include "ui/hud/CPointTextWindow.h"
#include "ui/hud/CSpeechBubbleWindow.h"
#include "ui/hud/CTalkChoiceWindow.h"
#include "ui/profiles/CPlayerProfile.h"

#include <algorithm>

namespace
{

// A turn has 256 steps.
constexpr float AngleUnit = 3.14159265f / 128.0f;

// Camera positions and distances of a talk are cells below 256 and 1/256 cells from 256 on.
float TalkCells(int32_t value)
{
    // The scale changes at 256: 255 stands for 255 cells, 256 for 1 cell and 640 for 2.5. Negative
    // values pass unscaled.
    return value >= 256 ? static_cast<float>(value) / 256.0f : static_cast<float>(value);
}

CIfStatic* ConsoleTextControl()
{
    CIfDialog* second = GetSecondMessageWindow();
    // The cast also gives null when the id belongs to some other kind of control, so callers need
    // just one null test.
    return second != nullptr ? dynamic_cast<CIfStatic*>(second->GetControl(MessageTextId)) : nullptr;
}

CIfStatic* MessageTextControl()
{
    CIfDialog* message = GetMessageWindow();
    // The message window uses the same control id as the second one; only the window tells the two
    // texts apart.
    return message != nullptr ? dynamic_cast<CIfStatic*>(message->GetControl(MessageTextId)) : nullptr;
}

// The console-text control hangs below the second message window and is as high as its text.
void PlaceConsoleTextControl(int32_t height)
{
    CIfDialog* second = GetSecondMessageWindow();
    CIfStatic* control = ConsoleTextControl();
    if (second == nullptr || control == nullptr)
        return;
    const SIfRect& window = second->GetRect();
    // With a window bottom of 120 and a height of 40 the control spans 120 to 160. A height of 0
    // still leaves one pixel, so the rectangle is never empty.
    const SIfRect rect{window.left, window.bottom, window.right, window.bottom + std::max(height, 1)};
    // The control is reset only when its rectangle really changes, so repeated calls with the same
    // height cost little.
    if (control->GetRect() != rect)
        control->ResetItems(rect);
}

// A control of the interface's windows by its id (the bar first), or null.
CIfControl* FindInterfaceControl(int32_t id)
{
    // The order decides when two windows have a control with the same id: the first match is
    // returned. Windows that are not open are null and skipped.
    CIfDialog* windows[] = {GetInterfaceBar(), GetMessageWindow(),      GetSecondMessageWindow(),
                            GetStatusWindow(), GetCommandPanelWindow(), GetUnitsTabWindow()};
    for (CIfDialog* window : windows)
    {
        if (window == nullptr)
            continue;
        if (CIfControl* control = window->GetControl(id))
            return control;
    }
    return nullptr;
}

} // namespace

CGameInterfaceService::CGameInterfaceService() = default;

// The windows hold references owned by this object, so they are closed before the maps go. Each
// close call erases its own entry, which is why the loop starts from begin() again each time
// instead of keeping an iterator.
CGameInterfaceService::~CGameInterfaceService()
{
    CloseSpeechWindows();
    while (!m_tooltips.empty())
        CloseTooltipWindow(m_tooltips.begin()->first);
    CloseRPGScreen();
}

void CGameInterfaceService::OpenTradeDialog(CGeneric* unit, CGeneric* other)
{
    OpenRPGScreen(ERPGScreen::Trade, unit, other);
}

void CGameInterfaceService::OpenDepotDialog(CGeneric* unit, CGeneric* depot)
{
    OpenRPGScreen(ERPGScreen::Depot, unit, depot);
}

void CGameInterfaceService::OpenHireDialog(CGeneric* unit, CGeneric* other)
{
    OpenRPGScreen(ERPGScreen::Hire, unit, other);
}

void CGameInterfaceService::ShowScreenMessage(const CWStr& text)
{
    PrintScreenMessage(text.c_str());
}

uint32_t CGameInterfaceService::GetInterfaceFlags()
{
    return GetInterfaceState().flags;
}

// Adds the given bits and leaves the others alone; ClearInterfaceFlags is the way to take bits
// out.
void CGameInterfaceService::SetInterfaceFlags(uint32_t bits)
{
    GetInterfaceState().flags |= bits;
}

void CGameInterfaceService::ClearInterfaceFlags(uint32_t bits)
{
    GetInterfaceState().flags &= ~bits;
}

// The leading :: in the body picks the free function of the same name; without it the method would
// call itself. The same holds for the other methods here that share their name with a free
// function.
void CGameInterfaceService::SuspendGameCameras(int32_t suspend)
{
    ::SuspendGameCameras(suspend);
}

// Turns stored option values into exactly 0 or 1, and answers 0 for a number it does not know.
int32_t CGameInterfaceService::GetUserOption(int32_t option)
{
    const InterfaceOptionsState& options = InterfaceOptions();
    switch (option)
    {
        case OptionTalkTooltips:
            return options.talkTooltips != 0 ? 1 : 0;
        case OptionInterfaceTooltips:
            return options.interfaceTooltips != 0 ? 1 : 0;
        case OptionNoProductionSpeech:
            return options.noProductionSpeech != 0 ? 1 : 0;
        case OptionShowMessagesOnConsole:
            return options.showMessagesOnConsole != 0 ? 1 : 0;
        case OptionCursorObjectTooltips:
            return options.cursorObjectTooltips != 0 ? 1 : 0;
        default:
            return 0;
    }
}

// Answers the height the text takes at the control's present width, or -1 when the window number
// is unknown or its control does not exist. It does not resize anything; the console control gets
// its size from SetConsoleTextHeight.
int32_t CGameInterfaceService::SetMessageText(int32_t window, const CWStr& text)
{
    if (window == MessageWindow)
    {
        // The text is kept without the window too: the window shows it when it is made.
        SetMessageWindowText(text);
        const CIfStatic* control = MessageTextControl();
        return control != nullptr ? MessageTextHeight(text, control->GetRect().Width()) : -1;
    }
    if (window != ConsoleTextWindow)
        return -1;
    CIfStatic* control = ConsoleTextControl();
    // Unlike the message window's text, a console text set while the control is missing is not
    // kept here.
    if (control == nullptr)
        return -1;
    control->SetText(text);
    return MessageTextHeight(text, control->GetRect().Width());
}

void CGameInterfaceService::SetConsoleTextHeight(int32_t height)
{
    if (ConsoleTextControl() == nullptr)
        return;
    const CLocalPlayer* controller = CGame::GetLocalController();
    // An empty pinned text takes no room under the window; the message lines move up again.
    const int32_t kept = controller != nullptr && controller->GetConsoleText().IsEmpty() ? 0 : std::max(height, 0);
    // The control is never lower than one pixel, but the player is given the true value, which is
    // 0 for an empty text. Later placing starts from that stored value.
    PlaceConsoleTextControl(kept);
    if (CLocalPlayer* local = CGame::GetLocalController())
        local->SetConsoleTextHeight(kept);
}

int32_t CGameInterfaceService::GetConsoleTextSetting()
{
    // The value handed out is the design width of the interface style.
    return InterfaceStyleData().designWidth;
}

int32_t CGameInterfaceService::GetConsoleLineHeight()
{
    // Never below 1, so a caller may divide a height by it.
    return std::max(ScreenMessageLineHeight(), 1);
}

// Puts the control back under the second message window with the height stored last, for use after
// that window has moved or been made anew. Without a local player the height is 0.
void CGameInterfaceService::PlaceConsoleTextWindow()
{
    const CLocalPlayer* controller = CGame::GetLocalController();
    PlaceConsoleTextControl(controller != nullptr ? controller->GetConsoleTextHeight() : 0);
}

int32_t CGameInterfaceService::SetStatusText(const CWStr& text)
{
    // The base text of the status line: it stays until the next one, and comes back after a passing text.
    return ::SetStatusText(text, 1);
}

void CGameInterfaceService::PrintMessageLines(const CWStr& text)
{
    // An empty text prints no line here, while ShowScreenMessage passes it on as it is.
    if (!text.IsEmpty())
        PrintScreenMessage(text.c_str());
}

void CGameInterfaceService::BlinkObjectivesButton(uint32_t)
{
    // The blinking counts interface ticks, not the game tick the controller passes.
    StartObjectivesBlink();
}

bool CGameInterfaceService::StopObjectivesBlinking()
{
    // The stamp is read before the stop, because the answer is whether the button was blinking
    // when the call came. A stamp of 0 means it was not.
    const bool blinking = GetInterfaceSavedValues().objectivesBlinkStamp != 0;
    StopObjectivesBlink();
    return blinking;
}

// Packs the arguments into the general fields of the briefing: each button's text goes with its
// disabled flag into text1 and int1 or text2 and int2, the picture and the wave into the narrow
// strings, and the body into text3.
void CGameInterfaceService::ShowMissionBriefing(const CWStr& button1, int32_t disabled1, const CWStr& button2,
                                                int32_t disabled2, const CStr& picture, const CStr& wave,
                                                const CWStr& text)
{
    SMissionBriefing briefing;
    briefing.text1 = button1;
    briefing.int1 = disabled1;
    briefing.text2 = button2;
    briefing.int2 = disabled2;
    briefing.narrow1 = picture;
    briefing.narrow2 = wave;
    briefing.text3 = text;
    ::ShowMissionBriefing(briefing);
}

void CGameInterfaceService::ShowGameEndMessageBox(const CWStr& text)
{
    // The end of a single game shows in the trace log as that of a network game does.
    if (!text.IsEmpty())
        TraceLog("UI game end: %s\n", Utf16ToUtf8(text.c_str()).c_str());
    ::ShowGameEndMessageBox(text.IsEmpty() ? nullptr : text.c_str());
}

// Both parts are needed: the base class handles the message first, then the free function shows it
// in the interface. ShowGameMessage follows the same pattern.
void CGameInterfaceService::ShowGameEndMessage(const CWStr& text, int32_t flag)
{
    CInterfaceService::ShowGameEndMessage(text, flag);
    ::ShowGameEndMessage(text, flag);
}

void CGameInterfaceService::ShowGameMessage(const CWStr& text)
{
    CInterfaceService::ShowGameMessage(text);
    ::ShowGameMessage(text);
}

void CGameInterfaceService::OpenSettingsMenu()
{
    ShowSettingsMenu();
}

bool CGameInterfaceService::HasAllianceButton()
{
    // The bar may not exist, for instance before it is built; that counts as having no button.
    CIfDialog* bar = GetInterfaceBar();
    return bar != nullptr && bar->GetControl(BarId::Alliance) != nullptr;
}

void CGameInterfaceService::RefreshInterfaceBar()
{
    RecreateInterfaceBar();
}

CWStr CGameInterfaceService::GetWindowTooltip(int32_t window)
{
    // A missing control and a control without a tooltip both give an empty text, so the caller
    // cannot tell the two cases apart.
    const CIfControl* control = FindInterfaceControl(window);
    const CIfToolTip* tip = control != nullptr ? control->GetToolTip() : nullptr;
    return tip != nullptr ? tip->GetText() : CWStr();
}

void CGameInterfaceService::SetWindowTooltip(int32_t window, const CWStr& text)
{
    CIfControl* control = FindInterfaceControl(window);
    if (control == nullptr)
        return;
    // The old tooltip goes first in every case, so an empty text is the way to remove one.
    control->DropToolTip();
    if (text.IsEmpty())
        return;
    // The local reference ends with this function; from then on the tooltip lives through the
    // control it was created for.
    auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    tip->Create(text, control, CTextWindow::MarkupFlag, nullptr, nullptr);
}

// A non-zero choice makes a window with answers to pick, otherwise a plain bubble. The result is a
// handle, or 0 when the window could not be shown, and then the local reference frees it. After
// 0x7FFFFFF the numbering returns to 1 and steps over handles still open: if 1 is in use, the next
// is 2.
int32_t CGameInterfaceService::OpenSpeechWindow(const CWStr& text, int32_t x, int32_t y, int32_t flags, int32_t choice,
                                                int32_t)
{
    CRefCountedPtr<CPointTextWindow> window;
    if (choice != 0)
        window = CRefCountedPtr<CPointTextWindow>::Adopted(new CTalkChoiceWindow);
    else
        window = CRefCountedPtr<CPointTextWindow>::Adopted(new CSpeechBubbleWindow);
    // The speaker's facing: 1 puts the bubble on its right.
    if (window->ShowText(text, x, y, flags == 1 ? 1 : 0) == 0)
        return 0;
    // Handles stay above 0 and are not reused while a window holds one.
    do
        m_nextHandle = m_nextHandle >= 0x7FFFFFF ? 1 : m_nextHandle + 1;
    while (m_speech.count(m_nextHandle) != 0);
    // The map stores a bare pointer, so it needs a reference of its own; the local one ends on
    // return. CloseSpeechWindow gives it back.
    window->AddRef();
    m_speech[m_nextHandle] = window.Get();
    return m_nextHandle;
}

// Null for a handle that is unknown or already closed. The pointer is lent without a reference and
// should not be kept beyond the closing of the window.
CPointTextWindow* CGameInterfaceService::GetSpeechWindow(int32_t handle) const
{
    const auto found = m_speech.find(handle);
    return found != m_speech.end() ? found->second : nullptr;
}

void CGameInterfaceService::MoveSpeechWindow(int32_t handle, int32_t x, int32_t y)
{
    if (CPointTextWindow* window = GetSpeechWindow(handle))
        window->MoveTo(x, y, -1, 0);
}

void CGameInterfaceService::CloseSpeechWindow(int32_t handle)
{
    const auto found = m_speech.find(handle);
    if (found == m_speech.end())
        return;
    CPointTextWindow* window = found->second;
    // The entry is removed before the window closes, so a second close of this handle made from
    // within Close finds nothing. The release comes last because the window must survive its own
    // Close.
    m_speech.erase(found);
    window->Close();
    window->Release();
}

// The text depends only on the object's type, not on the single object. The result is a tooltip
// handle, to be closed with CloseTooltipWindow; 0 means there was no object, no text or no window.
int32_t CGameInterfaceService::OpenDescriptionWindow(CGeneric* object)
{
    if (object == nullptr)
        return 0;
    CWStr text;
    BuildTypeDescription(object->GetTypeId(), text);
    MoveParagraphEndToEnd(text);
    return OpenTooltipWindow(text);
}

int32_t CGameInterfaceService::OpenTooltipWindow(const CWStr& text)
{
    if (text.IsEmpty())
        return 0;
    // Below the mouse, where the cursor does not cover it, in the hover look.
    auto window = CRefCountedPtr<CPointTextWindow>::Adopted(new CPointTextWindow);
    if (window->CreateAt(text, ::GetStyleSet(CTextWindow::RightBelowStyleSet), CPointTextWindow::AtMouse, 0,
                         CPointTextWindow::BelowPoint, 1, -1, 0) == 0)
        return 0;
    // Tooltips have their own counter and map. The same number can therefore name a speech window
    // and a tooltip at once, and each must be closed by its own method.
    do
        m_nextTooltip = m_nextTooltip >= 0x7FFFFFF ? 1 : m_nextTooltip + 1;
    while (m_tooltips.count(m_nextTooltip) != 0);
    window->AddRef();
    m_tooltips[m_nextTooltip] = window.Get();
    return m_nextTooltip;
}

void CGameInterfaceService::CloseTooltipWindow(int32_t handle)
{
    const auto found = m_tooltips.find(handle);
    if (found == m_tooltips.end())
        return;
    // Follows the order of CloseSpeechWindow, for the same reasons: out of the map, closed, then
    // released.
    CTextWindow* window = found->second;
    m_tooltips.erase(found);
    window->Close();
    window->Release();
}

float CGameInterfaceService::GetScreenScale()
{
    // The scale is the horizontal unit of the interface style.
    return InterfaceStyleData().unitX;
}

void CGameInterfaceService::CloseSpeechWindows()
{
    while (!m_speech.empty())
        CloseSpeechWindow(m_speech.begin()->first);
}

int32_t CGameInterfaceService::GetSpeechChoiceAt(int32_t handle, int32_t x, int32_t y)
{
    // The cast yields null for an unknown handle and for a plain bubble alike, and both answer -1.
    // For an open choice window, x = 10 becomes pixel 10 * 8 + 4 = 84.
    auto* window = dynamic_cast<CTalkChoiceWindow*>(GetSpeechWindow(handle));
    // The controller asks in units of 8 pixels; the middle of that square is the point.
    return window != nullptr ? window->ChoiceFromPoint(x * 8 + 4, y * 8 + 4) : -1;
}

void CGameInterfaceService::SetTalkModeBit(int32_t on)
{
    // Talk mode hides the cursor through a single bit of the shared flag word; the other flags
    // keep their values.
    InterfaceState& state = GetInterfaceState();
    if (on != 0)
        state.flags |= InterfaceFlag::CursorHidden;
    else
        state.flags &= ~InterfaceFlag::CursorHidden;
}

void CGameInterfaceService::SetViewCamera(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2)
{
    // Without a view camera the request is dropped. Angles come in steps of 1/256 turn, so 64
    // becomes a quarter turn, about 1.57 in radians.
    if (CCamera* camera = CProjection::GetViewCamera(-1))
        camera->SetView(TalkCells(x), TalkCells(y), TalkCells(distance), static_cast<float>(angle1) * AngleUnit,
                        static_cast<float>(angle2) * AngleUnit, 1);
}

void CGameInterfaceService::MoveViewCameraOver(int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2,
                                               int32_t ticks, int32_t mode)
{
    if (CProjection::GetViewCamera(-1) == nullptr)
        return;
    // Uses the same units as SetViewCamera. The duration is at least one tick, so a request for 0
    // ticks still makes a valid transition, and any non-zero mode counts as 1.
    CProjection::StartTransition(std::max(ticks, 1), TalkCells(x), TalkCells(y), TalkCells(distance),
                                 static_cast<float>(angle1) * AngleUnit, static_cast<float>(angle2) * AngleUnit,
                                 mode != 0 ? 1 : 0, -1);
}

int32_t CGameInterfaceService::IsTunnelView()
{
    // Every shown level other than 0 counts as the tunnel view.
    return ::GetShownLevel() != 0 ? 1 : 0;
}

void CGameInterfaceService::SetTunnelView(int32_t on)
{
    // The view mode runs opposite to the argument: tunnel view on is mode 0, off is mode 1.
    SetGameViewMode(on != 0 ? 0 : 1, -1);
}

void CGameInterfaceService::ToggleLockedCameraMode()
{
    ::ToggleLockedCameraMode();
}

CStr CGameInterfaceService::GetProfileSaveFolder()
{
    return CPlayerProfile::GetSaveFolder();
}

CStr CGameInterfaceService::GetSaveFolderFor(int32_t campaignGroup, int32_t rpg)
{
    return CPlayerProfile::GetSaveFolderFor(campaignGroup, rpg);
}

CWStr CGameInterfaceService::GetProfileName()
{
    return CPlayerProfile::GetCurrentName();
}

int32_t CGameInterfaceService::GetProfileCampaignState(const CStr& name)
{
    // List A is asked first, so a name found in both lists gives 0. A name in neither gives -1,
    // which keeps an unlisted campaign apart from the two listed states.
    if (CPlayerProfile::IsInNameListA(name) != 0)
        return 0;
    return CPlayerProfile::IsInNameListB(name) != 0 ? 1 : -1;
}

void CGameInterfaceService::SetProfileCampaignState(const CStr& name, int32_t disabled)
{
    CPlayerProfile::MoveToNameList(name, disabled);
}

CStr CGameInterfaceService::GetProfileFolder()
{
    return CPlayerProfile::GetFolderPath();
}

CRPGCharacterStore* CGameInterfaceService::GetRPGCharacterStores()
{
    return CPlayerProfile::GetRPGCharacterStores();
}

CStr CGameInterfaceService::ProfileAccountName()
{
    return CPlayerProfile::GetLobbyAccountName();
}

void CGameInterfaceService::SaveCurrentProfile()
{
    CPlayerProfile::Save();
}
