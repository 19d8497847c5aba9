#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfWindow.h"

#include <cstdint>

// The window of one visible line of a list box: the line's text as its caption, the list's horizontal scroll
// position as the caption's offset, and flags that give its look (data byte, selected, markup, alignment).
class CIfListLine : public CIfWindow
{
public:
    // Flag bits.
    inline static constexpr uint32_t NotSelectedFlag = 0x1;
    inline static constexpr uint32_t HiddenFlag = 0x4000;
    inline static constexpr uint32_t AlwaysFlag = 0x8000;
    inline static constexpr uint32_t DataShift = 8;
    inline static constexpr uint32_t MarkupFlag = 0x10000;
    inline static constexpr uint32_t RightAlignedFlag = 0x20000;

    CIfListLine(CIfWindow* owner, const CWStr& text, int32_t offset, uint32_t flags)
        : m_owner(owner), m_text(text), m_offset(offset), m_flags(flags | AlwaysFlag)
    {
    }

    CIfWindow* GetParent() override { return m_owner; }
    int32_t GetVisualState() override;
    const CWStr* GetCaption() override { return &m_text; }
    uint32_t GetCaptionFormat() override;
    int32_t GetTextParamA() override { return m_offset; }

    // Marks the line drawn selected or not; rebuilds its items when that changes.
    void SetSelected(int32_t selected);
    int32_t IsSelected() const { return (m_flags & NotSelectedFlag) == 0 ? 1 : 0; }
    void SetOffset(int32_t offset);
    uint32_t GetFlags() const { return m_flags; }
    const CWStr& GetText() const { return m_text; }

private:
    // Not a reference: the list box holds its line windows.
    CIfWindow* m_owner;
    CWStr m_text;
    int32_t m_offset;
    uint32_t m_flags;
};
