#pragma once

#include "core/INTERFACE3/CIfDialog.h"

#include <cstdint>

class CIfTabControl;

// A page of a tab control: a dialog that lives inside the control instead of on the desktop. Its controls talk to
// the dialog that finally holds the tab control, and its focus goes through the tab control.
class CIfTabPage : public CIfDialog
{
public:
    CIfTabPage() = default;

    // An empty page (the tab page look when none is given); 1 or 0.
    int32_t Create(uint32_t style, const SIfRect& rect, CIfStyleSet* styleSet);
    using CIfDialog::Create;

    void SetTabControl(CIfTabControl* control) { m_tabControl = control; }
    CIfTabControl* GetTabControl() const { return m_tabControl; }

    CIfWindow* GetParent() override;
    void SetFocusChild(CIfWindow* child, int32_t capture) override;
    int32_t Show(int32_t show = 1) override;
    int32_t SendMessage(int32_t message, int32_t wParam, int32_t lParam) override;

private:
    // Not a reference: the tab control holds its pages.
    CIfTabControl* m_tabControl = nullptr;
};
