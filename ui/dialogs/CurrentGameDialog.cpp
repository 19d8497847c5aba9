/*
 * Holds one counted reference in a function-local static: setting replaces it, the queries read it
 * and releasing takes it out. Each query copes with an empty slot.
 */
#include "ui/dialogs/CurrentGameDialog.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/ToolkitHooks.h"

#include <utility>

namespace
{

CRefCountedPtr<CIfDialog>& Current()
{
    static CRefCountedPtr<CIfDialog> current;
    return current;
}

} // namespace

void SetCurrentGameDialog(CIfDialog* dialog)
{
    Current() = CRefCountedPtr<CIfDialog>(dialog);
}

CIfDialog* GetCurrentGameDialog()
{
    return Current().Get();
}

int32_t GetCurrentGameDialogKind()
{
    CIfDialog* dialog = Current().Get();
    return dialog != nullptr ? dialog->GetDialogKind() : -1;
}

bool IsCurrentGameDialogVisible()
{
    CIfDialog* dialog = Current().Get();
    return dialog != nullptr && dialog->IsOpen() != 0 && dialog->IsShown() != 0;
}

void ReleaseCurrentGameDialog(int32_t close)
{
    // The reference leaves the slot before EndDialog runs, so code reached from the closing no
    // longer sees this dialog as current; the local one keeps it alive until the function returns.
    CRefCountedPtr<CIfDialog> dialog = std::move(Current());
    if (dialog != nullptr && close != 0 && dialog->IsOpen() != 0)
        dialog->EndDialog(-1);
}

void CentreDialogOnScreen(CIfDialog& dialog)
{
    const SIfRect& rect = dialog.GetRect();
    dialog.SetPosition((InterfaceScreenWidth() - rect.Width()) / 2, (InterfaceScreenHeight() - rect.Height()) / 2, -1);
}
