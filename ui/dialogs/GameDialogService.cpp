// The game interface's bodies of the controller's game dialogs: opening them, and the current one.
#include "core/TraceLog.h"
#include "ui/GameInterfaceService.h"
#include "ui/dialogs/CDefeatDialog.h"
#include "ui/dialogs/CGameMenuDialog.h"
#include "ui/dialogs/CSaveLoadDialog.h"
#include "ui/dialogs/CurrentGameDialog.h"

namespace
{

bool IsGameMenu(int32_t resource)
{
    constexpr int32_t EditorMenu = 126;
    constexpr int32_t FirstGameMenu = 8192;
    constexpr int32_t LastGameMenu = 8197;
    // Both ends of the range count, so 8192 and 8197 are game menus and 8198 is not.
    return resource == EditorMenu || (resource >= FirstGameMenu && resource <= LastGameMenu);
}

} // namespace

void CGameInterfaceService::OpenLoadSaveDialog(int32_t mode)
{
    // The 0 drops the old reference without ending that dialog. This comes before the new one is
    // built, so while it is being built there is no current dialog.
    ReleaseCurrentGameDialog(0);
    // The result may be null when the template cannot be built; the slot then stays empty and the
    // kind reads -1.
    SetCurrentGameDialog(ShowLoadGameDialog(mode, -1, nullptr, 0, 0, nullptr, nullptr));
}

void CGameInterfaceService::OpenGameDialog(const SGameDialog& dialog)
{
    if (IsGameMenu(dialog.resource))
    {
        ReleaseCurrentGameDialog(0);
        SetCurrentGameDialog(ShowGameMenu(dialog.resource, dialog.argument));
        return;
    }
    if (dialog.resource == DefeatControl::Template)
    {
        // The desktop holds it; it is not the controller's dialog.
        ShowDefeatDialog();
        return;
    }
    CInterfaceService::OpenGameDialog(dialog);
}

void CGameInterfaceService::ShowGameOverMenu()
{
    TraceLog("UI game-over menu\n");
    ReleaseCurrentGameDialog(0);
    SetCurrentGameDialog(ShowEndOfMissionMenu());
}

int32_t CGameInterfaceService::GetCurrentDialogKind()
{
    return GetCurrentGameDialogKind();
}

bool CGameInterfaceService::IsCurrentDialogVisible()
{
    return IsCurrentGameDialogVisible();
}

int32_t CGameInterfaceService::GetCurrentDialogMode()
{
    // The current dialog may be of another class, so the cast decides. The 0 for no such dialog is
    // also the save mode's value, so a caller has to check the kind to tell them apart.
    const auto* dialog = dynamic_cast<const CSaveLoadDialog*>(GetCurrentGameDialog());
    return dialog != nullptr ? dialog->mode : 0;
}

void CGameInterfaceService::ReleaseCurrentDialog(int32_t close)
{
    ReleaseCurrentGameDialog(close);
}
