/*
 * Keeps the one list of top-level windows and decides which of them gets input, timer ticks and
 * drawing. The list runs from bottom to top, so hit tests, unfocused keys and timers walk it
 * backwards while drawing walks it forwards. The list and the focus each own a reference to their
 * windows, and the routing functions hold another during a handler, because handlers may remove or
 * free windows. A focus window takes the keys, and with capture set also the mouse; otherwise the
 * mouse goes to the topmost window under the point.
 */
#include "core/INTERFACE3/CIfDesktop.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/InterfaceMeshes.h"

#include <vector>

namespace
{

struct SDesktop
{
    // Bottom first, topmost last. Each entry owns one reference, and the add functions keep a
    // window from appearing twice.
    std::vector<CIfWindow*> windows;
    // Owns a reference of its own, so the focus window need not be in the list.
    CIfWindow* focus = nullptr;
    // Matters only while there is a focus window; alone it redirects nothing.
    int32_t capture = 0;
    int32_t wrapMode = 0;
    uint8_t drawStamp = 0;
};

// Built on first use, so it is ready even for a call made during static initialisation.
SDesktop& Desktop()
{
    static SDesktop desktop;
    return desktop;
}

using WindowRef = CRefCountedPtr<CIfWindow>;

// Removes the occurrence at `index` of the list, dropping the list's reference.
void EraseAt(size_t index)
{
    std::vector<CIfWindow*>& windows = Desktop().windows;
    CIfWindow* window = windows[index];
    // The entry leaves the list before its reference is dropped, so a destructor that looks at the
    // list no longer finds the dying window.
    windows.erase(windows.begin() + static_cast<std::ptrdiff_t>(index));
    window->Release();
}

int32_t IndexOf(const CIfWindow* window)
{
    const std::vector<CIfWindow*>& windows = Desktop().windows;
    for (size_t i = windows.size(); i-- > 0;)
    {
        if (windows[i] == window)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// With capture the focus window gets the mouse even when the pointer is outside it, which lets a
// drag continue past its edge.
CIfWindow* MouseTarget(int32_t x, int32_t y)
{
    SDesktop& desktop = Desktop();
    if (desktop.focus != nullptr && desktop.capture != 0)
        return desktop.focus;
    return CIfDesktop::TopWindowFromPoint(x, y);
}

// A focus window gets the key alone, and its answer is final even when it is 0. Without one,
// visible windows are asked from the top down until one answers non-zero.
int32_t RouteKey(uint32_t key, uint32_t flags, bool down)
{
    SDesktop& desktop = Desktop();
    if (desktop.focus != nullptr)
    {
        WindowRef hold(desktop.focus);
        return down ? hold->OnKeyDown(key, flags) : hold->OnKeyUp(key, flags);
    }
    for (size_t i = desktop.windows.size(); i-- > 0;)
    {
        // A handler may have shortened the list; indices now past its end are skipped until i is
        // in range again.
        if (i >= desktop.windows.size())
            continue;
        WindowRef hold(desktop.windows[i]);
        if (hold->GetVisualState() < 0)
            continue;
        if ((down ? hold->OnKeyDown(key, flags) : hold->OnKeyUp(key, flags)) != 0)
            return 1;
    }
    return 0;
}

} // namespace

namespace CIfDesktop
{

// Windows go first, so their Close still runs with the style and textures in place. Each
// RemoveWindow call takes the top entry out, which ends the loop. The focus is released separately
// because its window may not have been in the list.
void ResetToolkit()
{
    SDesktop& desktop = Desktop();
    while (!desktop.windows.empty())
        RemoveWindow(desktop.windows.back());
    ReleaseFocusWindow();
    desktop.capture = 0;
    ResetInterfaceStyle();
    ReleaseInterfaceTextures();
    CIfWindow::FreeScratchBuffer();
}

// Loading a style closes and removes the listed windows first, so it must come before windows are
// opened.
int32_t InitInterfaceStyle(const char* fileName)
{
    ResetToolkit();
    return ReadInterfaceStyle(fileName);
}

// Raises a window that is already listed. The new entry and its reference come first, so dropping
// the older one cannot free the window: adding A to [A, B, C] gives [A, B, C, A], then [B, C, A].
void AddWindowAtTop(CIfWindow* window)
{
    if (window == nullptr)
        return;
    std::vector<CIfWindow*>& windows = Desktop().windows;
    window->AddRef();
    windows.push_back(window);
    for (size_t i = windows.size() - 1; i-- > 0;)
    {
        if (windows[i] == window)
            EraseAt(i);
    }
}

void AddWindowAtBottom(CIfWindow* window)
{
    if (window == nullptr)
        return;
    std::vector<CIfWindow*>& windows = Desktop().windows;
    window->AddRef();
    windows.insert(windows.begin(), window);
    // Stops at index 1 to spare the entry just inserted at 0: adding C to [A, B, C] gives [C, A,
    // B, C], then [C, A, B].
    for (size_t i = windows.size(); i-- > 1;)
    {
        if (windows[i] == window)
            EraseAt(i);
    }
}

void MoveWindowAbove(CIfWindow* window, CIfWindow* reference)
{
    if (reference == nullptr || window == nullptr || window == reference)
        return;
    const int32_t at = IndexOf(window);
    if (at < 0)
        return;
    std::vector<CIfWindow*>& windows = Desktop().windows;
    // The pointer is only moved, so its reference travels with it and no count changes. The
    // reference window is looked up after the erase because indices may have shifted: moving A
    // above B in [A, B, C] leaves [B, C], finds B at 0 and inserts at 1, giving [B, A, C]. An
    // unlisted reference window puts the moved one at the bottom.
    windows.erase(windows.begin() + at);
    const int32_t ref = IndexOf(reference);
    windows.insert(windows.begin() + (ref >= 0 ? ref + 1 : 0), window);
}

void MoveWindowBelow(CIfWindow* window, CIfWindow* reference)
{
    if (reference == nullptr || window == nullptr || window == reference)
        return;
    const int32_t at = IndexOf(window);
    // Both windows are checked before anything is erased, so the later lookup cannot return -1.
    // Moving C below B in [A, B, C] leaves [A, B] and inserts at 1, giving [A, C, B].
    if (at < 0 || IndexOf(reference) < 0)
        return;
    std::vector<CIfWindow*>& windows = Desktop().windows;
    windows.erase(windows.begin() + at);
    windows.insert(windows.begin() + IndexOf(reference), window);
}

// A window that is not listed is left alone and not closed.
void RemoveWindow(CIfWindow* window)
{
    const int32_t at = IndexOf(window);
    if (at < 0)
        return;
    // Keeps the window alive through Close and the erase, so the focus comparison at the end still
    // concerns a living object.
    WindowRef hold(window);
    window->Close();
    // Close may have changed the list.
    const int32_t now = IndexOf(window);
    if (now >= 0)
        EraseAt(static_cast<size_t>(now));
    if (Desktop().focus == window)
        ReleaseFocusWindow();
}

// The old window hears of its loss while it is still recorded as the focus; the new one is told
// only after focus and capture are both stored, so its handler sees the final state. Naming the
// current focus window again changes just the capture and sends no notification.
void SetFocusWindow(CIfWindow* window, int32_t capture)
{
    SDesktop& desktop = Desktop();
    if (desktop.focus == window)
    {
        desktop.capture = capture;
        return;
    }
    WindowRef old(desktop.focus);
    if (old)
        old->OnFocus(0);
    if (window != nullptr)
        window->AddRef();
    // Read again rather than taken from old, since the OnFocus handler may have changed the focus;
    // the reference released must be the one stored now.
    CIfWindow* previous = desktop.focus;
    desktop.focus = window;
    if (previous != nullptr)
        previous->Release();
    desktop.capture = capture;
    if (window != nullptr)
    {
        WindowRef hold(window);
        hold->OnFocus(1);
    }
}

// Drops the focus without calling OnFocus and leaves the capture value as it was. The member is
// cleared before Release, so a destructor sees no focus. Use SetFocusWindow with null when the
// window must be told.
int32_t ReleaseFocusWindow()
{
    SDesktop& desktop = Desktop();
    CIfWindow* previous = desktop.focus;
    desktop.focus = nullptr;
    if (previous != nullptr)
        previous->Release();
    return 1;
}

CIfWindow* GetFocusWindow()
{
    return Desktop().focus;
}

int32_t GetCapture()
{
    return Desktop().capture;
}

int32_t GetWindowCount()
{
    return static_cast<int32_t>(Desktop().windows.size());
}

// Index 0 is the bottom window. The pointer comes without a reference, so a caller that keeps it
// must add one.
CIfWindow* GetWindow(int32_t index)
{
    const std::vector<CIfWindow*>& windows = Desktop().windows;
    return index >= 0 && static_cast<size_t>(index) < windows.size() ? windows[index] : nullptr;
}

int32_t GetWrapMode()
{
    return Desktop().wrapMode;
}

void SetWrapMode(int32_t mode)
{
    Desktop().wrapMode = mode;
}

CIfWindow* TopWindowFromPoint(int32_t x, int32_t y)
{
    const std::vector<CIfWindow*>& windows = Desktop().windows;
    for (size_t i = windows.size(); i-- > 0;)
    {
        if (windows[i]->HitTest(x, y) != 0)
            return windows[i];
    }
    return nullptr;
}

// The focus window's root dialog is asked first, so its children win even over a window stacked
// above them. Only when it has nothing at the point does the topmost window decide, answering
// itself if none of its children is hit.
CIfWindow* WindowFromPoint(int32_t x, int32_t y, uint32_t flags)
{
    if (CIfWindow* focus = Desktop().focus)
    {
        CIfWindow* asked = focus->IsDialog() != 0 ? focus : CIfWindow::GetRootWindow(focus);
        if (CIfWindow* found = asked->ChildFromPoint(x, y, flags))
            return found;
    }
    CIfWindow* top = TopWindowFromPoint(x, y);
    if (top == nullptr)
        return nullptr;
    CIfWindow* child = top->ChildFromPoint(x, y, flags);
    return child != nullptr ? child : top;
}

int32_t BroadcastTimer()
{
    // Read once, so the windows of one round get the same time.
    const uint32_t tick = InterfaceTick();
    std::vector<CIfWindow*>& windows = Desktop().windows;
    for (size_t i = windows.size(); i-- > 0;)
    {
        // A handler may have removed windows: re-check the count at each step.
        if (i >= windows.size())
            continue;
        WindowRef hold(windows[i]);
        hold->OnTimer(tick);
    }
    return 0;
}

// Answers a cursor code, not a handled flag. CursorForGameView means no window took the move,
// WantNotifyCursor is resolved through the view controller hook, -1 becomes the arrow, and other
// answers pass unchanged.
int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags)
{
    CIfWindow* target = MouseTarget(x, y);
    if (target == nullptr)
        return CursorForGameView;
    WindowRef hold(target);
    const int32_t answer = hold->OnMouseMove(x, y, flags);
    if (answer == WantNotifyCursor)
        return GetToolkitHooks().hasViewController() != 0 ? CursorNotify : CursorArrow;
    if (answer == -1)
        return CursorArrow;
    return answer;
}

int32_t OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags)
{
    CIfWindow* target = MouseTarget(x, y);
    if (target == nullptr)
        return 0;
    WindowRef hold(target);
    return hold->OnMouseWheel(x, y, delta, flags);
}

int32_t OnMouseButton(int32_t message, int32_t x, int32_t y, uint32_t flags)
{
    CIfWindow* target = MouseTarget(x, y);
    if (target == nullptr)
        return 0;
    WindowRef hold(target);
    return hold->OnMouseButton(message, x, y, flags);
}

// This and the wrappers below differ only in the message code; target choice and lifetime handling
// stay in OnMouseButton.
int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfLButtonDown, x, y, flags);
}
int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfLButtonUp, x, y, flags);
}
int32_t OnRButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfRButtonDown, x, y, flags);
}
int32_t OnRButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfRButtonUp, x, y, flags);
}
int32_t OnMButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfMButtonDown, x, y, flags);
}
int32_t OnMButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfMButtonUp, x, y, flags);
}
int32_t OnLButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfLButtonClick, x, y, flags);
}
int32_t OnLButtonDblClk(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfLButtonDblClk, x, y, flags);
}
int32_t OnRButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfRButtonClick, x, y, flags);
}
int32_t OnRButtonDblClk(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfRButtonDblClk, x, y, flags);
}
int32_t OnMButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfMButtonClick, x, y, flags);
}
int32_t OnMButtonDblClk(int32_t x, int32_t y, uint32_t flags)
{
    return OnMouseButton(IfMButtonDblClk, x, y, flags);
}

int32_t OnKeyDown(uint32_t key, uint32_t flags)
{
    return RouteKey(key, flags, true);
}

int32_t OnKeyUp(uint32_t key, uint32_t flags)
{
    return RouteKey(key, flags, false);
}

// Keys carry their code in b; mouse events carry the position in a and b, and the wheel its delta
// in c. A move counts as handled unless its cursor answer is CursorForGameView. Button codes are
// accepted as one contiguous range, so the order of those constants matters; other codes answer 0.
int32_t RouteInputEvent(int32_t code, const InputEvent& event, uint32_t flags)
{
    switch (code)
    {
        case InputEventCode::KeyDown:
            return OnKeyDown(static_cast<uint32_t>(event.b), flags);
        case InputEventCode::KeyUp:
            return OnKeyUp(static_cast<uint32_t>(event.b), flags);
        case IfMouseMove:
            return OnMouseMove(event.a, event.b, flags) != CursorForGameView ? 1 : 0;
        case IfMouseWheel:
            return OnMouseWheel(event.a, event.b, event.c, flags);
        default:
            return code >= IfLButtonDown && code <= IfMButtonClick ? OnMouseButton(code, event.a, event.b, flags) : 0;
    }
}

// A zero overlay draws the normal layers from 0 upwards, otherwise only OverlayLayer is drawn, in
// list order.
void Draw(int32_t overlay)
{
    SDesktop& desktop = Desktop();
    // Wraps at 256: 242 is followed by 8.
    desktop.drawStamp = static_cast<uint8_t>(desktop.drawStamp + 22);
    // Meshes drawn in windows start from the desktop's stamp and neutral selectors.
    InterfaceDrawStamp() = desktop.drawStamp;
    MeshSelectors() = InterfaceMeshSelectorState{};
    // The pass holds every window it draws (a window's drawing must not free another) in a list kept from frame to
    // frame, so that steady frames allocate nothing.
    static std::vector<CIfWindow*> held;
    // This pass owns only the entries from first to end. If a window's Draw started another pass,
    // that one would append behind them and trim its own part again. Entries are reached by index
    // because such growth may move the storage.
    const size_t first = held.size();
    for (CIfWindow* window : desktop.windows)
    {
        window->AddRef();
        held.push_back(window);
    }
    const size_t end = held.size();
    if (overlay == 0)
    {
        int32_t startLayer = 0;
        size_t startIndex = first;
        int32_t maxLayer = 0;
        for (size_t i = first; i < end; ++i)
        {
            const int32_t layer = held[i]->GetLayer();
            if (layer != OverlayLayer && layer > maxLayer)
                maxLayer = layer;
        }
        // Finds the last pausing window in drawing order, by layer and then by list position; what
        // comes before it is not drawn. With A and a pausing B on layer 0 and C on layer 1,
        // drawing starts at B and goes on to C.
        for (int32_t layer = 0; layer <= maxLayer; ++layer)
        {
            for (size_t i = first; i < end; ++i)
            {
                if (held[i]->GetLayer() == layer && held[i]->IsPausing() != 0)
                {
                    startLayer = layer;
                    startIndex = i;
                }
            }
        }
        for (int32_t layer = startLayer; layer <= maxLayer; ++layer)
        {
            if (layer == OverlayLayer)
                continue;
            // The start index applies to the start layer alone. Higher layers scan from first
            // again, because their windows may stand earlier in the list.
            for (size_t i = layer == startLayer ? startIndex : first; i < end; ++i)
            {
                if (held[i]->GetLayer() == layer)
                    held[i]->Draw(0);
            }
        }
    }
    else
    {
        for (size_t i = first; i < end; ++i)
        {
            if (held[i]->GetLayer() == OverlayLayer)
                held[i]->Draw(0);
        }
    }
    // References are dropped only after the drawing is over, and the list is then cut back to its
    // earlier length, which keeps its capacity for the next frame.
    for (size_t i = end; i-- > first;)
        held[i]->Release();
    held.resize(first);
    GraphDriver.GraphBilinear(1);
}

uint8_t GetDrawStamp()
{
    return Desktop().drawStamp;
}

} // namespace CIfDesktop
