#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfTabControl.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "ui/CTextWindow.h"
#include "ui/DialogDressing.h"

#include <cstdint>

class CGeneric;

// The controls of the in-game windows that the command panel, the units list and the cursor use. Main thread.

// A command panel button that can blink: while blinking and enabled it swaps between its normal and its checked look
// every 10 interface ticks. It takes only the points where its picture is not transparent.
class CBlinkButton : public CLayoutButton
{
public:
    inline static constexpr uint32_t BlinkTicks = 10;

    CBlinkButton();
    ~CBlinkButton() override;
    void Draw(uint32_t flags) override;
    // Starts (on) or stops blinking; the look stays as it is when blinking stops.
    void SetBlink(int32_t on) { m_blink = on; }
    int32_t IsBlinking() const { return m_blink; }
    // The blinking step at an interface tick: 1 when the look changed.
    int32_t StepBlink(uint32_t tick);

private:
    int32_t m_blink = 0;
    uint32_t m_blinkTick = 0;
};

// A static text with a vertical progress fill: the remaining part while the value is below the total, the done part
// while it is above 0, neither with a total of 0 or below.
class CProgressText : public CIfStatic
{
public:
    ~CProgressText() override;
    // Sets both values; 1 when one of them changed.
    int32_t SetProgress(int32_t total, int32_t progress);
    int32_t GetTotal() const { return m_total; }
    int32_t GetProgress() const { return m_progress; }
    bool ShowsRemaining() const { return m_total > 0 && m_progress >= 0 && m_progress < m_total; }
    bool ShowsDone() const { return m_total > 0 && m_progress > 0; }
    // The height of the done part in a control of that height (from the bottom up).
    int32_t DoneHeight(int32_t height) const;
    void SetBlink(int32_t on) { m_blink = on; }
    int32_t IsBlinking() const { return m_blink; }

private:
    int32_t m_total = 100;
    int32_t m_progress = 0;
    int32_t m_blink = 0;
};

// The text window at the mouse that names the game object under the cursor; it holds a reference to the object and
// hides itself once the object has left the world.
class CCursorObjectTooltip : public CTextWindow
{
public:
    ~CCursorObjectTooltip() override;
    // Keeps the object (a reference) and shows its name at the mouse. 1 when the window was made.
    int32_t SetObject(CGeneric* object);
    CGeneric* GetObject() const { return m_object; }
    int32_t OnTimer(uint32_t tick) override;
    // The name a player sees: the translation of "translate" and the object's type name (empty without a type).
    static CWStr ObjectName(const CGeneric* object);

private:
    CGeneric* m_object = nullptr; // counted
    uint32_t m_lastTick = 0;
};

// The units tab window's tab row.
class CUnitsTabControl : public CIfTabControl
{
public:
    inline static constexpr int32_t Id = 24605;
    inline static constexpr int32_t StyleSet = 60;
    ~CUnitsTabControl() override;
};
