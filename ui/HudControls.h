#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfTabControl.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "ui/CTextWindow.h"
#include "ui/ObjectInfo.h"

#include <cstdint>

class CGeneric;
class CTextBlock;

// The controls of the in-game windows that the command panel, the units list and the cursor use. Main thread.

// The hit test of the command panel's buttons. In normal input it is the button's own test, which refuses disabled
// buttons; while a tooltip asks whether its owner is under the pointer, a disabled button is hit too, so the
// description windows of disabled commands still open.
int32_t PanelButtonHitTest(CIfButton& button, int32_t x, int32_t y);

// A command panel button that can blink: while blinking and enabled it swaps between its normal and its checked look
// every 10 interface ticks (half a second).
class CBlinkButton : public CIfButton
{
public:
    inline static constexpr uint32_t BlinkTicks = 10;

    CBlinkButton();
    ~CBlinkButton() override;
    void Draw(uint32_t flags) override;
    int32_t HitTest(int32_t x, int32_t y) override { return PanelButtonHitTest(*this, x, y); }
    // Starts (on) or stops blinking; the look stays as it is when blinking stops.
    void SetBlink(int32_t on) { m_blink = on; }
    int32_t IsBlinking() const { return m_blink; }
    // The blinking step at an interface tick: 1 when the look changed.
    int32_t StepBlink(uint32_t tick);

private:
    int32_t m_blink = 0;
    uint32_t m_blinkTick = 0;
};

// A static text with a vertical progress fill drawn from the bottom up over its text: the remaining picture (key 1
// of its style set) while the value is below the total, the done picture (key 0), cut to the done part, while it is
// above 0; neither with a total of 0 or below. While blinking its pictures swap between grey and white every 10
// interface ticks.
class CProgressText : public CIfStatic
{
public:
    inline static constexpr uint32_t White = 0xFFFFFFFFu;
    inline static constexpr uint32_t Grey = 0xFF808080u;
    inline static constexpr int32_t RemainingPart = 1;
    inline static constexpr int32_t DonePart = 0;

    ~CProgressText() override;
    // Sets both values and lays the control out again; 1 when one of them changed.
    int32_t SetProgress(int32_t total, int32_t progress);
    int32_t GetTotal() const { return m_total; }
    int32_t GetProgress() const { return m_progress; }
    bool ShowsRemaining() const { return m_total > 0 && m_progress >= 0 && m_progress < m_total; }
    bool ShowsDone() const { return m_total > 0 && m_progress > 0; }
    // The height of the done part in a control of that height (from the bottom up).
    int32_t DoneHeight(int32_t height) const;
    void SetBlink(int32_t on) { m_blink = on; }
    int32_t IsBlinking() const { return m_blink; }
    // The tint of the pictures now (white when not blinking).
    uint32_t GetColour() const { return m_colour; }
    // The blinking step at an interface tick: tints the pictures of the shown drawing.
    void StepBlink(uint32_t tick);

    void Draw(uint32_t flags) override;

    // The stretched picture of one part (RemainingPart or DonePart) appended to the block's pictures; 1, or 0 when
    // the style set has no picture for it.
    int32_t AddProgressPicture(CTextBlock& block, int32_t part) const;

protected:
    void BuildFrameItems(CTextBlock& block, CTextBlock* keySibling) override;
    void LayoutTextObjects(CTextBlock& block, CTextBlock* textSibling) override;

private:
    void AddProgressPictures(CTextBlock& block) const;
    void TintPictures();

    int32_t m_total = 100;
    int32_t m_progress = 0;
    int32_t m_blinkCount = 0;
    uint32_t m_blinkTick = 0;
    int32_t m_blink = 0;
    uint32_t m_colour = White;
};

// The text window at the mouse that names the game object under the cursor (with its values in help mode, rebuilt
// when one changes); it holds a reference to the object and hides itself once the object has left the world. Objects of
// sides that are not allied to the local player (and objects without a side), RPG units apart, get a name-only tooltip
// for good.
class CCursorObjectTooltip : public CTextWindow
{
public:
    ~CCursorObjectTooltip() override;
    // Keeps the object (a reference) and shows its text at the mouse. 1 when the window was made.
    int32_t SetObject(CGeneric* object);
    CGeneric* GetObject() const { return m_object; }
    int32_t IsDescriptionOnly() const { return m_info.descriptionOnly; }
    const CObjectInfo& GetInfo() const { return m_info; }
    int32_t OnTimer(uint32_t tick) override;
    // The name a player sees: the translation of "translate" and the object's type name (empty without a type).
    static CWStr ObjectName(const CGeneric* object);
    // Whether the local player sees only the name of the object: a controller controls a player, the object is no
    // RPG unit and it has no side or a side with no IFF bit in the player's alliance mask.
    static bool ShowsNameOnly(CGeneric* object);

private:
    CObjectInfo m_info;
    CGeneric* m_object = nullptr; // counted
    uint32_t m_lastTick = 0;
};

// The units tab window's tab row: visible, in pixel coordinates, in style set 60 of the interface style.
class CUnitsTabControl : public CIfTabControl
{
public:
    inline static constexpr int32_t Id = 24605;
    inline static constexpr uint32_t Style = 0x90000000u;
    inline static constexpr int32_t StyleSet = 60;
    ~CUnitsTabControl() override;
};
