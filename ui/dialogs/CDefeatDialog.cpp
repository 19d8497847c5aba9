/*
 * Shows the notice of a lost game and handles its two buttons. ShowDefeatDialog builds it from its
 * template with DefeatDialogProc as its procedure; the procedure either turns the local player
 * into an observer or opens the box for ending the game, and closes the dialog in both cases.
 */
#include "ui/dialogs/CDefeatDialog.h"

#include "app/state/CGame.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/TraceLog.h"
#include "players/CLocalPlayer.h"
#include "ui/DialogDressing.h"
#include "ui/InGameMenu.h"
#include "ui/dialogs/CurrentGameDialog.h"

CDefeatDialog* ShowDefeatDialog()
{
    auto dialog = CRefCountedPtr<CDefeatDialog>::Adopted(new CDefeatDialog);
    CIfStyleSet* style = GetStyleSetCount() > StyleSets::InterfaceBar ? GetStyleSet(StyleSets::InterfaceBar) : nullptr;
    // On failure the local pointer gives up the new dialog on return, so the caller has nothing to
    // release.
    if (dialog->CreateFromTemplate(static_cast<uint32_t>(DefeatControl::Template), style) == 0 ||
        dialog->Open(&DefeatDialogProc, 0, 1, 0) != 1)
    {
        TraceLog("Defeat dialog: template %d cannot be shown\n", DefeatControl::Template);
        return nullptr;
    }
    AddDialogFrame(dialog.Get(), 0);
    CentreDialogOnScreen(*dialog);
    dialog->Show(1);
    // The desktop holds the open dialog.
    return dialog.Get();
}

int32_t DefeatDialogProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    if (dialog == nullptr)
        return 1;
    // Keeps the dialog alive until the handler returns, even when EndDialog makes the desktop let
    // go of it.
    CRefCountedPtr<CIfDialog> hold(dialog);
    if (message == IfEventActivated && (wParam == DefeatControl::End || wParam == DefeatControl::StayObserver))
    {
        // Without a local controller the observer button also leads to the box for ending the
        // game.
        CLocalPlayer* controller = CGame::GetLocalController();
        // Watching needs another side to watch: after the last one left, the button ends the game as End does.
        if (wParam == DefeatControl::StayObserver && controller != nullptr && controller->AnyOtherHumanInPlay() != 0)
            controller->BecomeObserver();
        else
            ::ShowGameEndMessageBox(nullptr);
        dialog->EndDialog(-1);
        return 1;
    }
    return CIfDialog::DefaultProc(dialog, message, wParam, lParam);
}
