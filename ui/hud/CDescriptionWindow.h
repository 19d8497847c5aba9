#pragma once

#include "core/CWStr.h"
#include "ui/CTextWindow.h"

#include <cstdint>

// The hover window of a command button or another control: its short text appears after the hover delay, its
// extended text two seconds later, and in help mode the extended text comes at once. It follows its owner's
// rectangle and never shows without an owner. Main thread.
class CDescriptionWindow : public CTextWindow
{
public:
    // Counter steps before the extended text replaces the short one, and the extra wait of a window with data.
    inline static constexpr int32_t ExtendedDelay = 40;
    inline static constexpr int32_t DataDelay = 40;

    // Either text may be null (empty). data non-zero lengthens the delay. With a look given the window opens left
    // of and above the mouse. The result of CTextWindow::CreateText.
    int32_t Create(const char16_t* shortText, const char16_t* extendedText, int32_t data, CIfWindow* owner,
                   uint32_t flags, CIfStyleSet* styleSet, const SPoint* position);
    using CTextWindow::Create;
    int32_t OnTimer(uint32_t tick) override;

    const CWStr& GetShortText() const { return m_shortText; }
    const CWStr& GetExtendedText() const { return m_extendedText; }
    int32_t IsShowingExtended() const { return m_showingExtended; }

private:
    // Whether the human player's controller is in help mode.
    static bool InHelpMode();
    // Shows the short (0) or extended (1) text.
    void ShowTextOf(int32_t extended);

    CWStr m_shortText;
    CWStr m_extendedText;
    int32_t m_hasData = 0;
    int32_t m_showingExtended = 0;
    int64_t m_shownFrame = -1;
};
