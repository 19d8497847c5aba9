#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfWindow.h"

#include <cstdint>

class CIfDialog;
class CIfToolTip;

// The base of every control of a dialog: a window with its parent dialog (no reference: the dialog holds the
// control), an id and a flag word whose low 14 bits are the visual state. Unhandled buttons and keys go to the root
// dialog's callback with the control's id.
class CIfControl : public CIfWindow
{
public:
    inline static constexpr uint32_t DisabledFlag = 0x1;
    inline static constexpr uint32_t VisualStateMask = 0x3FFF;
    inline static constexpr uint32_t HiddenFlag = 0x4000;
    inline static constexpr uint32_t OpenFlag = 0x8000;
    inline static constexpr uint32_t GroupFlag = 0x80000000;
    // Creation flag: the rectangle is in pixels, not dialog units.
    inline static constexpr uint32_t PixelRect = 0x10;

    CIfControl() = default;
    ~CIfControl() override;

    // Stores parent, id and flags, converts and aligns the rectangle, creates the window, joins the parent's list.
    // Answers 1 (also when the style set refused the rectangle).
    int32_t Create(uint32_t flags, const SIfRect& rect, CIfStyleSet* styleSet, CIfDialog* parent, int32_t id,
                   uint32_t createFlags);
    using CIfWindow::Create;

    int32_t Close() override;
    int32_t IsOpen() override { return (m_flags & OpenFlag) != 0 ? 1 : 0; }
    CIfWindow* GetParent() override;
    int32_t GetVisualState() override;
    CIfWindow* ChildFromPoint(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonClick(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonDblClk(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonClick(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonDblClk(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonClick(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonDblClk(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;

    // Closes the control, gives up the parent's focus and leaves the parent's list.
    virtual void Destroy();
    virtual CIfControl* FindById(int32_t id) { return id == m_id ? this : nullptr; }
    virtual int32_t OnAccelerator(char16_t /*character*/) { return 0; }
    virtual const CWStr& GetText() const;
    virtual int32_t SetText(const CWStr& /*text*/) { return 0; }
    // Shows or hides; answers whether the control was visible before.
    virtual int32_t Show(int32_t show);
    virtual int32_t IsRadio() { return 0; }
    virtual int32_t Enable(int32_t enable);
    virtual int32_t SetFocus(int32_t capture);

    int32_t GetId() const { return m_id; }
    uint32_t GetFlags() const { return m_flags; }
    void ModifyFlags(uint32_t bits, int32_t set);
    // Holds the tooltip by reference (null drops it).
    void SetToolTip(CIfToolTip* tooltip);
    CIfToolTip* GetToolTip() const { return m_tooltip; }
    CIfDialog* GetParentDialog() const { return m_parent; }
    void SetParentDialog(CIfDialog* parent) { m_parent = parent; }

    void GetTextStr(CWStr& text) { text = GetText(); }
    void GetTextA(CStr& text) { text = GetText().ToStr(); }
    int32_t SetTextW(const char16_t* text) { return SetText(CWStr(text)); }
    int32_t SetTextA(const char* text);
    int32_t SetTextStr(const CWStr& text) { return SetText(text); }
    // The lower-cased character after the first "&" of a text; -1 when there is none.
    static int32_t FindAccelerator(const CWStr& text);
    static uint32_t StyleToFlags(uint32_t style);
    // A control's rectangle in screen pixels: dialog units scaled and moved by the parent's client origin unless
    // createFlags has PixelRect.
    static SIfRect ToPixels(const SIfRect& rect, CIfDialog* parent, uint32_t createFlags);
    static uint32_t StyleToCreateFlags(uint32_t style) { return (style & 0x80000000u) != 0 ? PixelRect : 0; }

    // What the loading screen reads until the text controls exist: the id, width, font and a redraw count.
    int32_t GetNumber() const { return m_id; }
    int32_t GetWidth() const { return m_rect.Width(); }
    int32_t GetFont() const { return m_font; }
    void Refresh() { ++m_refreshes; }
    int32_t GetRefreshCount() const { return m_refreshes; }
    // Closes the tooltip, takes it off the desktop and drops it.
    void DropToolTip();

protected:
    int32_t SendToRoot(int32_t message, int32_t wParam, int32_t lParam);
    int32_t SendButton(int32_t message, int32_t x, int32_t y);
    // Hides the tooltip with the control: a shown one at once, a waiting one stays back until the control shows.
    void HideToolTip();

    CIfDialog* m_parent = nullptr;
    CIfToolTip* m_tooltip = nullptr;
    int32_t m_id = 0;
    uint32_t m_flags = 0;
    int32_t m_font = 0;
    int32_t m_refreshes = 0;
};
