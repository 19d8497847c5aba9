#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfWindow.h"

#include <cstdint>

// A window that pops up while the pointer rests in its hover area (and, with an owner, while the desktop finds that
// owner under the pointer). It lives on the desktop's overlay layer, is never hit by the mouse and decides on every
// timer pass whether to show, move or hide itself.
class CIfToolTip : public CIfWindow
{
public:
    inline static constexpr uint32_t HiddenFlag = 0x4000;
    inline static constexpr uint32_t OpenFlag = 0x8000;
    inline static constexpr uint32_t DisabledFlag = 0x10000;
    inline static constexpr uint32_t TagsFlag = 0x01000000;
    inline static constexpr uint32_t RightFlag = 0x20000000;
    inline static constexpr uint32_t CentreFlag = 0x40000000;
    inline static constexpr uint32_t NoHover = 0xFFFFFFFFu;
    // The distance below the pointer, in vertical dialog units.
    inline static constexpr float PointerGap = 24.0f;

    CIfToolTip() = default;

    // Clears (enable) or sets the disabled bit; disabling hides a shown tooltip at once. Either way the hover
    // starts again. Answers 1.
    int32_t Enable(int32_t enable);
    // Clears the open bit and takes the tooltip off the desktop; 1.
    virtual int32_t RemoveFromDesktop();

    int32_t Close() override
    {
        m_flags &= ~OpenFlag;
        return 1;
    }
    int32_t IsOpen() override { return (m_flags & OpenFlag) != 0 ? 1 : 0; }
    int32_t GetLayer() override { return m_layer; }
    int32_t GetVisualState() override { return (m_flags & HiddenFlag) != 0 ? -1 : 0; }
    const CWStr* GetCaption() override { return &m_text; }
    uint32_t GetCaptionFormat() override;
    int32_t HitTest(int32_t, int32_t) override { return 0; }
    int32_t OnTimer(uint32_t tick) override;

    uint32_t GetFlags() const { return m_flags; }
    void ModifyFlags(uint32_t bits, int32_t set) { m_flags = set != 0 ? m_flags | bits : m_flags & ~bits; }
    const CWStr& GetText() const { return m_text; }
    void SetTipText(const CWStr& text) { m_text = text; }
    void SetHoverArea(const SIfRect& area) { m_hoverArea = area; }
    const SIfRect& GetHoverArea() const { return m_hoverArea; }
    void SetOwner(CIfWindow* owner) { m_owner = owner; }
    CIfWindow* GetOwner() const { return m_owner; }
    uint32_t GetHoverStart() const { return m_hoverStart; }
    void ResetHover() { m_hoverStart = NoHover; }
    // True while a tooltip asks the desktop whether its owner is under the pointer: hit tests that let a disabled
    // control still show its tooltip read it.
    static bool IsHoverTesting();
    // Whether the pointer at (x, y) is over the tooltip's area.
    bool PointerOver(int32_t x, int32_t y);

protected:
    // One timer pass of the wait before showing. Away: the pointer is not over the window (a shown window is
    // hidden: Hidden). Waiting: the wait starts, goes on, or starts again because the pointer moved. Due: the pointer
    // has rested longer than `delay` ticks.
    enum class HoverStep
    {
        Away,
        Hidden,
        Waiting,
        Due,
    };
    HoverStep StepHover(bool over, int32_t x, int32_t y, uint32_t tick, int32_t delay);

    uint32_t m_flags = 0xFFFFFFFFu;
    CWStr m_text;
    SIfRect m_hoverArea;
    // Not a reference: the owner holds the tooltip.
    CIfWindow* m_owner = nullptr;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    uint32_t m_hoverStart = NoHover;
    int32_t m_layer = 10;
};
