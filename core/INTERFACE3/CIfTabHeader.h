#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfWindow.h"

#include <cstdint>

class CIfTabControl;

// One tab of a tab control's row: a plain window with its owner, caption and accelerator. It draws the selected
// look (state 1) while it is its owner's selected tab.
class CIfTabHeader : public CIfWindow
{
public:
    CIfTabHeader() = default;

    // Sets the owner and caption, takes the accelerator (the lower-cased character after the first "&" that is not
    // the text's last) and creates the window; 1 or 0.
    int32_t Create(const CWStr& text, const SIfRect& rect, CIfStyleSet* styleSet, CIfTabControl* owner);
    using CIfWindow::Create;

    CIfWindow* GetParent() override;
    int32_t GetVisualState() override;
    const CWStr* GetCaption() override { return &m_caption; }
    // A character equal to the accelerator presses the tab (the owner's left button at its centre).
    virtual int32_t OnAccelerator(char16_t character);
    int32_t GetAccelerator() const { return m_accel; }

private:
    // Not a reference: the tab control holds its headers.
    CIfTabControl* m_owner = nullptr;
    CWStr m_caption;
    int32_t m_accel = -1;
};
