#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfProgress.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfWindow.h"

#include <cstdint>
#include <span>
#include <vector>

class CIfDialog;

// A dialog's event callback: (dialog, message, wParam, lParam).
using IfDialogProc = int32_t (*)(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam);

// Dialog event numbers besides the mouse events of CIfWindow.h.
enum : int32_t
{
    IfEventActivated = 0,
    IfEventInit = 1,
    IfEventClosed = 2,
    IfEventShown = 20,
    IfEventKeyDown = 256,
    IfEventKeyUp = 257,
    IfEventTimer = 275,
};

// The base of every dialog, menu screen, panel and message box: a window with an ordered list of controls (index 0
// drawn first and hit last), a focus control and an event callback. Opened onto the desktop, optionally modal and
// pausing; a dialog whose style set has a slide table (or that is given slide positions) slides in and out one step
// per interface tick.
class CIfDialog : public CIfWindow
{
public:
    // Style bits.
    inline static constexpr uint32_t VisibleStyle = 0x10000000;
    inline static constexpr uint32_t SlideStyle = 0x100;
    inline static constexpr uint32_t OpenedStyle = 0x20;
    // State bits.
    inline static constexpr uint32_t VisualMask = 0x1FFF;
    inline static constexpr uint32_t HiddenState = 0x4000;
    inline static constexpr uint32_t OpenState = 0x8000;
    inline static constexpr uint32_t ModalState = 0x10000;
    inline static constexpr uint32_t MessageBoxPauseState = 0x20000;
    inline static constexpr uint32_t SlidingState = 0x40000;
    inline static constexpr uint32_t VerticalState = 0x80000;
    inline static constexpr uint32_t MouseTransparentState = 0x100000;
    inline static constexpr uint32_t PausingState = 0x200000;
    inline static constexpr uint32_t CaptureState = 0x400000;
    inline static constexpr uint32_t DesktopFocusState = 0x800000;
    // Control factory indexes: the classes known by name, then the standard atoms.
    inline static constexpr int32_t FactoryTrackBar = 0;
    inline static constexpr int32_t FactoryProgress = 1;
    inline static constexpr int32_t FactoryTabControl = 2;
    inline static constexpr int32_t FactoryPicture = 3;
    inline static constexpr int32_t FactoryVideo = 4;
    inline static constexpr int32_t FactoryAnimButton = 5;
    inline static constexpr int32_t FactoryButton = 0x80;
    inline static constexpr int32_t FactoryEdit = 0x81;
    inline static constexpr int32_t FactoryStatic = 0x82;
    inline static constexpr int32_t FactoryListBox = 0x83;
    inline static constexpr int32_t FactoryScrollBar = 0x84;
    inline static constexpr int32_t FactoryComboBox = 0x85;
    // Record of the normal style state that holds the slide table (N, then P[0..N]).
    inline static constexpr int32_t SlideRecord = 3;

    CIfDialog() = default;
    ~CIfDialog() override;

    // Creates the dialog's window from a template rectangle (dialog units unless style bit 0x1); 1 or 0.
    int32_t Create(uint32_t style, const SIfRect& rect, CIfStyleSet* styleSet);
    using CIfWindow::Create;
    // Builds the dialog and its controls from a template of the resource module (by number or name); the open
    // bit, or 0 when the template is missing or refused (the style is then 0, so Open answers 2).
    int32_t CreateFromTemplate(uint32_t number, CIfStyleSet* styleSet);
    int32_t CreateFromTemplate(const char* name, CIfStyleSet* styleSet);
    // The same over a template's bytes.
    int32_t CreateFromTemplateBytes(std::span<const uint8_t> bytes, CIfStyleSet* styleSet);
    // Makes the control of a factory index with this dialog as parent: 1 when the index is known.
    int32_t CreateDialogControl(int32_t index, const SIfRect& rect, uint32_t style, uint32_t exStyle, int32_t id,
                                int32_t titleNumber, const CWStr& text);
    // 1 when the dialog is open on the desktop; 2 when it was not created or its init message answered 0.
    int32_t Open(IfDialogProc callback, int32_t param, int32_t modal, int32_t pause);
    // 1 when the dialog closed now; 0 when a slide-out started (it closes at its end) or it was not open.
    int32_t EndDialog(int32_t result);
    int32_t IsModal() const { return (m_dialogState & ModalState) != 0 ? 1 : 0; }
    static int32_t DefaultProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam);

    int32_t Close() override;
    int32_t IsOpen() override { return (m_dialogState & OpenState) != 0 ? 1 : 0; }
    CIfWindow* GetChild(int32_t index) override;
    int32_t IsPausing() override { return (m_dialogState & PausingState) != 0 ? 1 : 0; }
    int32_t GetVisualState() override;
    int32_t HitTest(int32_t x, int32_t y) override;
    CIfWindow* ChildFromPoint(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags) override;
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
    int32_t OnFocus(int32_t gained) override;
    int32_t OnTimer(uint32_t tick) override;
    CIfWindow* GetFocusChild(int32_t& capture) override;
    void SetFocusChild(CIfWindow* child, int32_t capture) override;
    int32_t IsDialog() override { return 1; }

    virtual int32_t OnAccelerator(char16_t character);
    virtual int32_t GetDialogKind() { return 0; }
    // Shows or hides, sliding when the dialog slides; answers 1 when it is now hidden.
    virtual int32_t Show(int32_t show = 1);
    virtual int32_t SetVisible(int32_t show, int32_t onlyIfChanged);
    virtual CIfControl* GetControl(int32_t id);
    virtual int32_t SendMessage(int32_t message, int32_t wParam, int32_t lParam);
    // One step of a running slide (window: slide until the dialog's far edge meets that window's).
    virtual void SlideStep(CIfWindow* window, int32_t linearOnly, int32_t extraX, int32_t extraY);

    void SetFocusControl(CIfControl* control, int32_t capture);
    CIfControl* GetFocusControl() const { return m_focusControl; }

    int32_t AddControl(CIfControl* control);
    // Moves a control taken out of the list again by the dialog's slide displacement (a control's own part).
    void ApplySlideOffset(CIfControl* control) { MoveControlBy(control, SlideDisplacement()); }
    void RemoveControl(CIfControl* control);
    void AddControlAtBack(CIfControl* control);
    void BringControlToTop(CIfControl* control);
    void InsertControlAfter(CIfControl* control, CIfControl* reference);
    void InsertControlBefore(CIfControl* control, CIfControl* reference);
    CIfControl* FindGroupStart(CIfControl* control, int32_t& index);
    int32_t GetControlCount() const { return static_cast<int32_t>(m_controls.size()); }
    int32_t IndexOfControl(const CIfControl* control) const;

    int32_t GetItemText(int32_t id, CWStr& text);
    int32_t GetItemTextA(int32_t id, CStr& text);
    // Writes the control's text in the ANSI code page, terminator included, into at most `size` bytes.
    int32_t GetItemTextBuffer(int32_t id, char* buffer, int32_t size);
    void SetItemTextW(int32_t id, const char16_t* text);
    void SetItemTextStr(int32_t id, const CWStr& text);
    void SetItemTextA(int32_t id, const char* text);
    void SetItemTextCStr(int32_t id, const CStr& text);

    void SetSlide(int32_t vertical, int32_t shown, int32_t hidden);
    void SetPosition(int32_t x, int32_t y, int32_t edge);
    void GetFinalRect(SIfRect& rect);
    // The hidden position of a slide that leaves the screen fastest through `edge` (-1 any); edge becomes 1 for a
    // vertical slide, 0 for a horizontal one.
    static int32_t ComputeSlideStart(const SIfRect& rect, int32_t& edge);
    // The window rectangle in screen pixels of a template rectangle.
    static void DialogRectToWindow(SIfRect& out, const SIfRect& rect, const CIfStyleSet* styleSet, uint32_t style);

    uint32_t GetStyle() const { return m_style; }
    uint32_t GetDialogState() const { return m_dialogState; }
    int32_t GetSlidePhase() const { return static_cast<int32_t>(m_dialogState >> 24); }
    int32_t GetShownPosition() const { return m_shownPosition; }
    int32_t GetHiddenPosition() const { return m_hiddenPosition; }
    void ModifyDialogState(uint32_t bits, int32_t set);
    const CWStr& GetTitle() const { return m_title; }
    void SetTitle(const CWStr& title) { m_title = title; }

    // A new dialog built from a template by number (null when it cannot be built); the style set is a style table
    // entry or -1 for the first.
    static CIfDialog* CIfDialogFromTemplate(int32_t templateNumber, int32_t styleSet);
    int32_t GetTemplate() const { return m_template; }
    int32_t GetStyleSet() const { return m_styleSetNumber; }
    CIfProgress* GetProgress(int32_t number) { return dynamic_cast<CIfProgress*>(GetControl(number)); }
    // Pictures shown behind the controls: a file by name, or a background by its screen id.
    void AddPictureFile(const char* name) { m_pictureFile = name != nullptr ? name : ""; }
    void AddBackgroundPicture(int32_t id) { m_backgroundId = id; }
    const CStr& GetPictureFile() const { return m_pictureFile; }
    int32_t GetBackgroundId() const { return m_backgroundId; }
    // A layout item of the dialog (the loading screen's frame).
    void CreateLayoutItem(int32_t item) { m_layoutItems.push_back(item); }
    const std::vector<int32_t>& GetLayoutItems() const { return m_layoutItems; }
    int32_t IsShown() const { return (m_style & VisibleStyle) != 0 ? 1 : 0; }

private:
    // A tab page keeps its focus control like a dialog but hands the focus on through its tab control.
    friend class CIfTabPage;

    int32_t RouteMouse(int32_t message, int32_t x, int32_t y, int32_t delta, uint32_t flags);
    const uint32_t* SlideTable(int32_t& count) const;
    bool SlideRuns() const { return GetSlidePhase() != 0; }
    void SetSlidePhase(int32_t phase);
    int32_t CurrentPosition() const;
    void MoveToPosition(int32_t position);
    int32_t StepPosition(int32_t percent, int32_t extra) const;
    void CompleteSlide();
    void UpdateCameras();
    // The displacement of the dialog from its shown place while it slides.
    int32_t SlideDisplacement() const;
    void MoveControlBy(CIfControl* control, int32_t displacement);

    CWStr m_title;
    uint32_t m_style = 0;
    IfDialogProc m_callback = nullptr;
    int32_t m_shownPosition = 0;
    int32_t m_hiddenPosition = 0;
    uint32_t m_dialogState = 0;
    int32_t m_pendingResult = 0;
    uint32_t m_lastStepTick = 0;
    // Set by an EndDialog that started a slide-out: the slide's end closes the dialog.
    bool m_closeAtSlideEnd = false;
    CIfControl* m_focusControl = nullptr;
    std::vector<CIfControl*> m_controls;

    int32_t m_template = 0;
    int32_t m_styleSetNumber = -1;
    CStr m_pictureFile;
    int32_t m_backgroundId = -1;
    std::vector<int32_t> m_layoutItems;
};
