#include "core/INTERFACE3/CIfDialog.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/ToolkitHooks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwctype>

namespace
{

// System metrics the template rectangles are cut by: the sizing frame and the thin border.
constexpr int32_t SizingFrame = 4;
constexpr int32_t ThinBorder = 1;
constexpr int32_t MaxItemTextChars = 259;

using ControlRef = CRefCountedPtr<CIfControl>;

bool IsButtonPressOrRelease(int32_t message)
{
    switch (message)
    {
        case IfLButtonDown:
        case IfLButtonUp:
        case IfRButtonDown:
        case IfRButtonUp:
        case IfMButtonDown:
        case IfMButtonUp:
            return true;
        default:
            return false;
    }
}

int32_t ScaleX(int32_t x)
{
    return static_cast<int32_t>(static_cast<float>(x) * InterfaceStyleData().unitX);
}

int32_t ScaleY(int32_t y)
{
    return static_cast<int32_t>(static_cast<float>(y) * InterfaceStyleData().unitY);
}

} // namespace

CIfDialog::~CIfDialog()
{
    if (m_focusControl != nullptr)
        m_focusControl->Release();
    for (CIfControl* control : m_controls)
    {
        control->SetParentDialog(nullptr);
        control->Release();
    }
}

void CIfDialog::ModifyDialogState(uint32_t bits, int32_t set)
{
    m_dialogState = set != 0 ? m_dialogState | bits : m_dialogState & ~bits;
}

void CIfDialog::SetSlidePhase(int32_t phase)
{
    m_dialogState = (m_dialogState & 0x00FFFFFFu) | (static_cast<uint32_t>(phase & 0xFF) << 24);
}

void CIfDialog::DialogRectToWindow(SIfRect& out, const SIfRect& rect, const CIfStyleSet* styleSet, uint32_t style)
{
    const bool scale = (style & 0x1) == 0;
    out = rect;
    auto scaleRect = [&out]()
    {
        out.left = ScaleX(out.left);
        out.right = ScaleX(out.right);
        out.top = ScaleY(out.top);
        out.bottom = ScaleY(out.bottom);
    };
    if ((style & 0x10000) != 0)
        out = {0, 0, InterfaceScreenWidth(), InterfaceScreenHeight()};
    else if ((style & 0x40000) != 0)
    {
        out = {rect.left + SizingFrame, rect.top + SizingFrame, rect.right - SizingFrame, rect.bottom - SizingFrame};
        if (scale)
            scaleRect();
    }
    else if ((style & 0x400000) != 0)
    {
        if (scale)
            scaleRect();
    }
    else
    {
        if ((style & 0x800000) != 0)
            out = {rect.left + ThinBorder, rect.top + ThinBorder, rect.right - ThinBorder, rect.bottom - ThinBorder};
        if (scale)
            scaleRect();
        if (styleSet != nullptr)
        {
            out.left -= styleSet->FrameLeft();
            out.right += styleSet->FrameRight();
            out.top -= styleSet->FrameTop();
            out.bottom += styleSet->FrameBottom();
        }
    }
    if ((style & 0xC00) != 0)
    {
        const int32_t width = out.Width();
        const int32_t height = out.Height();
        out.left = (InterfaceScreenWidth() - width) / 2;
        out.top = (InterfaceScreenHeight() - height) / 2;
        out.right = out.left + width;
        out.bottom = out.top + height;
    }
}

int32_t CIfDialog::Create(uint32_t style, const SIfRect& rect, CIfStyleSet* styleSet)
{
    if (m_style != 0 || !m_controls.empty())
        return 0;
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(0);
    SIfRect windowRect;
    DialogRectToWindow(windowRect, rect, styleSet, style);
    if (CIfWindow::Create(windowRect, styleSet) == 0)
        return 0;
    m_style = style;
    int32_t count = 0;
    if ((style & SlideStyle) != 0 && SlideTable(count) != nullptr)
        m_dialogState |= SlidingState;
    m_dialogState |= HiddenState | OpenState;
    if ((m_style & VisibleStyle) != 0)
    {
        m_style &= ~VisibleStyle;
        if ((m_dialogState & SlidingState) != 0)
            SetPosition(m_rect.left, m_rect.top, -1);
        Show(1);
    }
    return 1;
}

int32_t CIfDialog::DefaultProc(CIfDialog* dialog, int32_t message, int32_t, int32_t)
{
    if (message == IfEventTimer && dialog != nullptr)
        dialog->SlideStep(nullptr, 0, 0, 0);
    return 1;
}

int32_t CIfDialog::SendMessage(int32_t message, int32_t wParam, int32_t lParam)
{
    return m_callback != nullptr ? m_callback(this, message, wParam, lParam) : 0;
}

void CIfDialog::UpdateCameras()
{
    if ((m_dialogState & PausingState) == 0)
        return;
    const bool visible = (m_dialogState & HiddenState) == 0 && !SlideRuns();
    GetToolkitHooks().suspendGameCameras(visible ? 1 : 0);
}

int32_t CIfDialog::Open(IfDialogProc callback, int32_t param, int32_t modal, int32_t pause)
{
    if (m_style == 0)
        return 2;
    m_callback = callback != nullptr ? callback : &CIfDialog::DefaultProc;
    if (modal != 0)
        GetToolkitHooks().detachMessageWindow();
    CRefCountedPtr<CIfDialog> hold(this);
    if (SendMessage(IfEventInit, 0, param) == 0)
        return 2;
    if (modal != 0)
    {
        m_dialogState |= ModalState | DesktopFocusState;
        CIfDesktop::SetFocusWindow(this, 1);
    }
    if (pause != 0)
        m_dialogState |= PausingState;
    CIfDesktop::AddWindowAtTop(this);
    Update();
    if ((m_dialogState & PausingState) != 0 && GetToolkitHooks().gameState() < 4)
        UpdateCameras();
    m_style |= OpenedStyle;
    if ((m_dialogState & SlidingState) == 0 && IsOpen() != 0)
        SendMessage(IfEventShown, m_pendingResult, 0);
    return 1;
}

int32_t CIfDialog::EndDialog(int32_t result)
{
    if (IsOpen() == 0)
        return 0;
    if ((m_dialogState & SlidingState) != 0 && (m_dialogState & HiddenState) == 0)
    {
        Show(0);
        m_pendingResult = result;
        m_dialogState &= ~SlidingState;
        m_closeAtSlideEnd = true;
        return 0;
    }
    m_closeAtSlideEnd = false;
    m_dialogState &= ~OpenState;
    SetFocusControl(nullptr, 0);
    CRefCountedPtr<CIfDialog> hold(this);
    CIfDesktop::RemoveWindow(this);
    if (m_callback != nullptr)
        SendMessage(IfEventClosed, 0, result);
    if ((m_dialogState & PausingState) != 0)
        GetToolkitHooks().suspendGameCameras(0);
    return 1;
}

int32_t CIfDialog::Close()
{
    m_dialogState &= ~OpenState;
    return 1;
}

CIfWindow* CIfDialog::GetChild(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < m_controls.size() ? m_controls[index] : nullptr;
}

int32_t CIfDialog::GetVisualState()
{
    return (m_dialogState & HiddenState) != 0 ? -1 : static_cast<int32_t>(m_dialogState & VisualMask);
}

int32_t CIfDialog::HitTest(int32_t x, int32_t y)
{
    return (m_dialogState & MouseTransparentState) != 0 ? 0 : CIfWindow::HitTest(x, y);
}

CIfWindow* CIfDialog::ChildFromPoint(int32_t x, int32_t y, uint32_t flags)
{
    for (size_t i = m_controls.size(); i-- > 0;)
    {
        if (CIfWindow* found = m_controls[i]->ChildFromPoint(x, y, flags))
            return found;
    }
    return nullptr;
}

int32_t CIfDialog::RouteMouse(int32_t message, int32_t x, int32_t y, int32_t delta, uint32_t flags)
{
    CRefCountedPtr<CIfDialog> hold(this);
    CIfWindow* target = nullptr;
    if (!SlideRuns())
    {
        target =
            m_focusControl != nullptr && (m_dialogState & CaptureState) != 0 ? m_focusControl : ChildFromPoint(x, y, 1);
    }
    if (target != nullptr)
    {
        CRefCountedPtr<CIfWindow> held(target);
        if (message == IfMouseMove)
            return held->OnMouseMove(x, y, flags);
        if (message == IfMouseWheel)
            return held->OnMouseWheel(x, y, delta, flags);
        return held->OnMouseButton(message, x, y, flags);
    }
    const uint32_t position = (static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu);
    const int32_t answer = SendMessage(message, message == IfMouseWheel ? delta : 0, static_cast<int32_t>(position));
    if (message == IfMouseMove)
        return -1;
    if (message == IfMouseWheel)
        return 0;
    if (answer != 0)
        return 1;
    if (IsButtonPressOrRelease(message))
    {
        m_dialogState |= DesktopFocusState;
        SetFocusControl(nullptr, 0);
    }
    return 0;
}

int32_t CIfDialog::OnMouseMove(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfMouseMove, x, y, 0, flags);
}
int32_t CIfDialog::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags)
{
    return RouteMouse(IfMouseWheel, x, y, delta, flags);
}
int32_t CIfDialog::OnLButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfLButtonDown, x, y, 0, flags);
}
int32_t CIfDialog::OnLButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfLButtonUp, x, y, 0, flags);
}
int32_t CIfDialog::OnRButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfRButtonDown, x, y, 0, flags);
}
int32_t CIfDialog::OnRButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfRButtonUp, x, y, 0, flags);
}
int32_t CIfDialog::OnMButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfMButtonDown, x, y, 0, flags);
}
int32_t CIfDialog::OnMButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfMButtonUp, x, y, 0, flags);
}
int32_t CIfDialog::OnLButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfLButtonClick, x, y, 0, flags);
}
int32_t CIfDialog::OnLButtonDblClk(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfLButtonDblClk, x, y, 0, flags);
}
int32_t CIfDialog::OnRButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfRButtonClick, x, y, 0, flags);
}
int32_t CIfDialog::OnRButtonDblClk(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfRButtonDblClk, x, y, 0, flags);
}
int32_t CIfDialog::OnMButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfMButtonClick, x, y, 0, flags);
}
int32_t CIfDialog::OnMButtonDblClk(int32_t x, int32_t y, uint32_t flags)
{
    return RouteMouse(IfMButtonDblClk, x, y, 0, flags);
}

int32_t CIfDialog::OnKeyDown(uint32_t key, uint32_t flags)
{
    CRefCountedPtr<CIfDialog> hold(this);
    if (!SlideRuns() && (key & 0x3000000u) == 0 && m_focusControl != nullptr)
    {
        ControlRef focus(m_focusControl);
        return focus->OnKeyDown(key, flags);
    }
    if (!SlideRuns())
    {
        const auto character = static_cast<char16_t>(std::towlower(static_cast<wint_t>((key >> 8) & 0xFFFFu)));
        if (OnAccelerator(character) != 0)
            return 1;
    }
    if (SendMessage(IfEventKeyDown, 0, static_cast<int32_t>(key)) != 0)
        return 1;
    m_dialogState |= DesktopFocusState;
    CIfDesktop::SetFocusWindow(nullptr, 0);
    return 0;
}

int32_t CIfDialog::OnKeyUp(uint32_t key, uint32_t flags)
{
    CRefCountedPtr<CIfDialog> hold(this);
    if (!SlideRuns() && m_focusControl != nullptr)
    {
        ControlRef focus(m_focusControl);
        return focus->OnKeyUp(key, flags);
    }
    if (SendMessage(IfEventKeyUp, 0, static_cast<int32_t>(key)) != 0)
        return 1;
    if (flags == 0)
        SetFocusControl(nullptr, 0);
    return 0;
}

int32_t CIfDialog::OnFocus(int32_t gained)
{
    if (m_focusControl != nullptr)
        m_focusControl->OnFocus(gained);
    return 1;
}

int32_t CIfDialog::OnTimer(uint32_t tick)
{
    SendMessage(IfEventTimer, 0, static_cast<int32_t>(tick));
    return 0;
}

CIfWindow* CIfDialog::GetFocusChild(int32_t& capture)
{
    capture = (m_dialogState & CaptureState) != 0 ? 1 : 0;
    return m_focusControl;
}

void CIfDialog::SetFocusChild(CIfWindow* child, int32_t capture)
{
    SetFocusControl(dynamic_cast<CIfControl*>(child), capture);
}

void CIfDialog::SetFocusControl(CIfControl* control, int32_t capture)
{
    CRefCountedPtr<CIfDialog> hold(this);
    if (control == m_focusControl && control != nullptr)
    {
        ModifyDialogState(CaptureState, capture);
        CIfDesktop::SetFocusWindow(this, IsModal() != 0 ? 1 : capture);
        return;
    }
    ControlRef old(m_focusControl);
    if (old)
        old->OnFocus(0);
    if (control == nullptr)
    {
        if (!old)
            return;
        if (IsModal() != 0)
        {
            m_dialogState |= DesktopFocusState;
            CIfDesktop::SetFocusWindow(this, 1);
        }
        else
        {
            m_dialogState &= ~DesktopFocusState;
            CIfDesktop::SetFocusWindow(nullptr, 0);
        }
        m_focusControl = nullptr;
        old->Release(); // the dialog's reference; `old` still holds its own
        return;
    }
    ModifyDialogState(CaptureState, capture);
    control->AddRef();
    CIfControl* previous = m_focusControl;
    m_focusControl = control;
    if (previous != nullptr)
        previous->Release();
    CIfDesktop::SetFocusWindow(this, IsModal() != 0 ? 1 : capture);
    control->OnFocus(1);
}

int32_t CIfDialog::OnAccelerator(char16_t character)
{
    if (character == 0)
        return 0;
    for (size_t i = m_controls.size(); i-- > 0;)
    {
        if (i >= m_controls.size())
            continue;
        ControlRef control(m_controls[i]);
        if (control->OnAccelerator(character) != 0)
            return 1;
    }
    return 0;
}

CIfControl* CIfDialog::GetControl(int32_t id)
{
    for (CIfControl* control : m_controls)
    {
        if (CIfControl* found = control->FindById(id))
            return found;
    }
    return nullptr;
}

int32_t CIfDialog::IndexOfControl(const CIfControl* control) const
{
    for (size_t i = 0; i < m_controls.size(); ++i)
    {
        if (m_controls[i] == control)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CIfDialog::SlideDisplacement() const
{
    if ((m_dialogState & SlidingState) == 0 || (m_style & SlideStyle) == 0)
        return 0;
    return CurrentPosition() - m_shownPosition;
}

void CIfDialog::MoveControlBy(CIfControl* control, int32_t displacement)
{
    if (displacement == 0)
        return;
    if ((m_dialogState & VerticalState) != 0)
        control->MoveBy(0, displacement);
    else
        control->MoveBy(displacement, 0);
}

int32_t CIfDialog::AddControl(CIfControl* control)
{
    if (control == nullptr || IndexOfControl(control) >= 0)
        return 0;
    control->AddRef();
    m_controls.push_back(control);
    MoveControlBy(control, SlideDisplacement());
    return 1;
}

void CIfDialog::RemoveControl(CIfControl* control)
{
    const int32_t at = IndexOfControl(control);
    if (at < 0)
        return;
    ControlRef hold(control);
    if (control == m_focusControl)
        SetFocusControl(nullptr, 0);
    m_controls.erase(m_controls.begin() + at);
    control->Release();
    MoveControlBy(control, -SlideDisplacement());
}

void CIfDialog::AddControlAtBack(CIfControl* control)
{
    if (control == nullptr)
        return;
    control->AddRef();
    m_controls.insert(m_controls.begin(), control);
    for (size_t i = m_controls.size(); i-- > 1;)
    {
        if (m_controls[i] == control)
        {
            m_controls.erase(m_controls.begin() + static_cast<std::ptrdiff_t>(i));
            control->Release();
        }
    }
}

void CIfDialog::BringControlToTop(CIfControl* control)
{
    if (control == nullptr)
        return;
    control->AddRef();
    m_controls.push_back(control);
    for (size_t i = m_controls.size() - 1; i-- > 0;)
    {
        if (m_controls[i] == control)
        {
            m_controls.erase(m_controls.begin() + static_cast<std::ptrdiff_t>(i));
            control->Release();
        }
    }
}

void CIfDialog::InsertControlAfter(CIfControl* control, CIfControl* reference)
{
    const int32_t at = IndexOfControl(control);
    if (at < 0 || control == reference)
        return;
    m_controls.erase(m_controls.begin() + at);
    const int32_t ref = IndexOfControl(reference);
    m_controls.insert(m_controls.begin() + (ref >= 0 ? ref + 1 : 0), control);
}

void CIfDialog::InsertControlBefore(CIfControl* control, CIfControl* reference)
{
    const int32_t at = IndexOfControl(control);
    if (at < 0 || control == reference || IndexOfControl(reference) < 0)
        return;
    m_controls.erase(m_controls.begin() + at);
    m_controls.insert(m_controls.begin() + IndexOfControl(reference), control);
}

CIfControl* CIfDialog::FindGroupStart(CIfControl* control, int32_t& index)
{
    const int32_t at = IndexOfControl(control);
    for (int32_t i = at; i >= 0; --i)
    {
        if ((m_controls[i]->GetFlags() & CIfControl::GroupFlag) != 0)
        {
            index = i;
            return m_controls[i];
        }
    }
    index = 0;
    return m_controls.empty() ? nullptr : m_controls.front();
}

int32_t CIfDialog::GetItemText(int32_t id, CWStr& text)
{
    CIfControl* control = GetControl(id);
    text = control != nullptr ? control->GetText() : CWStr();
    return text.GetLength();
}

int32_t CIfDialog::GetItemTextA(int32_t id, CStr& text)
{
    CWStr wide;
    GetItemText(id, wide);
    text = wide.ToStr();
    return text.GetLength();
}

int32_t CIfDialog::GetItemTextBuffer(int32_t id, char* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    CWStr wide;
    GetItemText(id, wide);
    if (wide.GetLength() > MaxItemTextChars)
        wide = wide.Left(MaxItemTextChars);
    const CStr narrow = wide.ToStr();
    const int32_t length = std::min(narrow.GetLength(), size - 1);
    std::memcpy(buffer, narrow.c_str(), static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}

void CIfDialog::SetItemTextW(int32_t id, const char16_t* text)
{
    SetItemTextStr(id, CWStr(text));
}

void CIfDialog::SetItemTextStr(int32_t id, const CWStr& text)
{
    if (CIfControl* control = GetControl(id))
        control->SetText(text);
}

void CIfDialog::SetItemTextA(int32_t id, const char* text)
{
    SetItemTextStr(id, CStr(text).ToWStr());
}

void CIfDialog::SetItemTextCStr(int32_t id, const CStr& text)
{
    SetItemTextStr(id, text.ToWStr());
}

const uint32_t* CIfDialog::SlideTable(int32_t& count) const
{
    count = 0;
    if (m_styleSet == nullptr)
        return nullptr;
    const CIfStyleState* normal = m_styleSet->GetState(0);
    const uint32_t* record = FindStyleRecord(normal, SlideRecord);
    if (record == nullptr)
        return nullptr;
    // The record's header word (just before the data) holds its length: N and N + 1 percentages must fit.
    const uint32_t length = record[-1] & 0xFFFFu;
    const auto n = static_cast<int32_t>(record[0]);
    if (n < 0 || static_cast<uint32_t>(n) + 2 > length)
        return nullptr;
    count = n;
    return record;
}

int32_t CIfDialog::CurrentPosition() const
{
    return (m_dialogState & VerticalState) != 0 ? m_rect.top : m_rect.left;
}

void CIfDialog::MoveToPosition(int32_t position)
{
    const int32_t delta = position - CurrentPosition();
    if (delta == 0)
        return;
    if ((m_dialogState & VerticalState) != 0)
        MoveBy(0, delta);
    else
        MoveBy(delta, 0);
}

int32_t CIfDialog::StepPosition(int32_t percent, int32_t extra) const
{
    if (percent == 0)
        return m_hiddenPosition + extra;
    if (percent == 100)
        return m_shownPosition;
    return m_hiddenPosition + extra + (m_shownPosition - m_hiddenPosition - extra) * percent / 100;
}

int32_t CIfDialog::Show(int32_t show)
{
    if (m_state == 0xFFFFFFFFu)
        return 0;
    const bool visible = (m_style & VisibleStyle) != 0;
    if ((show != 0) == visible)
        return visible ? 1 : 0;
    if (show != 0)
        m_style |= VisibleStyle;
    else
        m_style &= ~VisibleStyle;
    int32_t n = 0;
    SlideTable(n);
    const int32_t phase = GetSlidePhase();
    const bool sliding = (m_dialogState & SlidingState) != 0;
    const bool running = phase != 0 && phase != 1 && phase != n + 3;
    if (!sliding || running)
    {
        if (show != 0)
            m_dialogState &= ~HiddenState;
        else if (phase == 0)
            m_dialogState |= HiddenState;
    }
    else
    {
        SetSlidePhase(show != 0 ? 3 : n + 1);
        m_dialogState &= ~HiddenState;
        m_lastStepTick = InterfaceTick() - 1;
        if (m_styleSet != nullptr)
        {
            const CIfStyleState* record = m_styleSet->GetState(show != 0 ? 0 : 1);
            if (record != nullptr && record->GetSound() >= 0)
                GetToolkitHooks().playInterfaceSound(record->GetSound());
        }
    }
    UpdateCameras();
    Update();
    return (m_dialogState & HiddenState) != 0 ? 1 : 0;
}

int32_t CIfDialog::SetVisible(int32_t show, int32_t onlyIfChanged)
{
    const bool visible = (m_style & VisibleStyle) != 0;
    if (onlyIfChanged != 0 && (show != 0) == visible)
        return (m_dialogState & HiddenState) != 0 ? 1 : 0;
    if (show != 0)
    {
        m_style |= VisibleStyle;
        m_dialogState &= ~HiddenState;
    }
    else
    {
        m_style &= ~VisibleStyle;
        if (!SlideRuns())
            m_dialogState |= HiddenState;
    }
    UpdateCameras();
    Update();
    return (m_dialogState & HiddenState) != 0 ? 1 : 0;
}

void CIfDialog::CompleteSlide()
{
    CRefCountedPtr<CIfDialog> hold(this);
    const bool visible = (m_style & VisibleStyle) != 0;
    if (!visible)
    {
        m_dialogState |= HiddenState;
        if (m_closeAtSlideEnd)
        {
            SetSlidePhase(0);
            EndDialog(m_pendingResult);
        }
        else
            Update();
    }
    SetSlidePhase(0);
    UpdateCameras();
    if (IsOpen() != 0)
        SendMessage(IfEventShown, m_pendingResult, 0);
}

void CIfDialog::SlideStep(CIfWindow* window, int32_t linearOnly, int32_t extraX, int32_t extraY)
{
    const int32_t phase = GetSlidePhase();
    if (phase == 0)
        return;
    const bool visible = (m_style & VisibleStyle) != 0;
    const bool vertical = (m_dialogState & VerticalState) != 0;
    const uint32_t tick = InterfaceTick();
    if (window != nullptr)
    {
        const SIfRect& other = window->GetRect();
        const int32_t delta = vertical ? other.bottom - m_rect.bottom : other.right - m_rect.right;
        if (delta != 0)
        {
            MoveBy(vertical ? 0 : delta, vertical ? delta : 0);
            return;
        }
        if (!visible)
            MoveToPosition(m_hiddenPosition);
        CompleteSlide();
        return;
    }
    int32_t n = 0;
    const uint32_t* table = SlideTable(n);
    if (table != nullptr && linearOnly == 0)
    {
        if ((phase == 1 && !visible) || (phase == n + 3 && visible))
        {
            CompleteSlide();
            return;
        }
        if (tick == m_lastStepTick)
            return;
        m_lastStepTick = tick;
        const int32_t index = std::clamp(phase - 2, 0, n);
        const int32_t extra = vertical ? extraY : extraX;
        MoveToPosition(StepPosition(static_cast<int32_t>(table[1 + index]), extra));
        SetSlidePhase(std::clamp(phase + (visible ? 1 : -1), 1, n + 3));
        return;
    }
    if (tick == m_lastStepTick)
        return;
    m_lastStepTick = tick;
    const int32_t target = visible ? m_shownPosition : m_hiddenPosition + (vertical ? extraY : extraX);
    const int32_t distance = target - CurrentPosition();
    if (distance == 0)
    {
        CompleteSlide();
        return;
    }
    MoveToPosition(CurrentPosition() + distance / 10 + (distance > 0 ? 1 : -1));
}

void CIfDialog::SetSlide(int32_t vertical, int32_t shown, int32_t hidden)
{
    if (shown == hidden)
    {
        m_dialogState &= ~SlidingState;
        return;
    }
    m_dialogState |= SlidingState;
    ModifyDialogState(VerticalState, vertical);
    m_shownPosition = shown;
    m_hiddenPosition = hidden;
}

int32_t CIfDialog::ComputeSlideStart(const SIfRect& rect, int32_t& edge)
{
    const int32_t distances[4] = {rect.bottom, InterfaceScreenHeight() - rect.top, rect.right,
                                  InterfaceScreenWidth() - rect.left};
    const auto excluded = static_cast<int32_t>(InterfaceFlags() & 0x3u);
    int32_t best = -1;
    for (int32_t candidate = 0; candidate < 4; ++candidate)
    {
        if (candidate == excluded || (edge >= 0 && edge <= 3 && candidate != edge))
            continue;
        if (best < 0 || distances[candidate] < distances[best])
            best = candidate;
    }
    if (best < 0)
    {
        // The only edge asked for is the one never used: take the fastest of the others.
        for (int32_t candidate = 0; candidate < 4; ++candidate)
        {
            if (candidate != excluded && (best < 0 || distances[candidate] < distances[best]))
                best = candidate;
        }
    }
    edge = best <= 1 ? 1 : 0;
    switch (best)
    {
        case 0:
            return rect.top - distances[0];
        case 1:
            return rect.top + distances[1];
        case 2:
            return rect.left - distances[2];
        default:
            return rect.left + distances[3];
    }
}

void CIfDialog::SetPosition(int32_t x, int32_t y, int32_t edge)
{
    const bool sliding = (m_dialogState & SlidingState) != 0;
    if (sliding)
    {
        const SIfRect moved = {x, y, x + m_rect.Width(), y + m_rect.Height()};
        int32_t direction = edge;
        m_hiddenPosition = ComputeSlideStart(moved, direction);
        ModifyDialogState(VerticalState, direction);
        m_shownPosition = direction != 0 ? y : x;
    }
    MoveBy(x - m_rect.left, y - m_rect.top);
    if (sliding && (m_dialogState & HiddenState) != 0)
    {
        int32_t n = 0;
        const uint32_t* table = SlideTable(n);
        MoveToPosition(table != nullptr ? StepPosition(static_cast<int32_t>(table[1]), 0) : m_hiddenPosition);
    }
}

void CIfDialog::GetFinalRect(SIfRect& rect)
{
    rect = m_rect;
    if ((m_dialogState & SlidingState) == 0)
        return;
    const int32_t delta = m_shownPosition - CurrentPosition();
    if ((m_dialogState & VerticalState) != 0)
    {
        rect.top += delta;
        rect.bottom += delta;
    }
    else
    {
        rect.left += delta;
        rect.right += delta;
    }
}

CIfDialog* CIfDialog::CIfDialogFromTemplate(int32_t templateNumber, int32_t styleSet)
{
    if (templateNumber < 0 || templateNumber > 0xFFFF)
        return nullptr;
    auto* dialog = new CIfDialog;
    dialog->m_template = templateNumber;
    dialog->m_styleSetNumber = styleSet;
    if (dialog->CreateFromTemplate(static_cast<uint32_t>(templateNumber), styleSet >= 0 ? ::GetStyleSet(styleSet) : nullptr) == 0)
    {
        dialog->Release();
        return nullptr;
    }
    return dialog;
}
