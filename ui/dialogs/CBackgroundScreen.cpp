/*
 * Opens a full-size dialog with one picture behind other screens and handles its events. Both
 * creating methods only choose the picture file and leave the rest to OpenWith, while
 * BackgroundScreenProc watches the timer for an answer and undoes the pause on closing.
 */
#include "ui/dialogs/CBackgroundScreen.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "ui/DialogDressing.h"
#include "ui/InGameMenu.h"
#include "ui/InterfacePanels.h"

CBackgroundScreen::CBackgroundScreen() = default;

CBackgroundScreen::~CBackgroundScreen() = default;

int32_t CBackgroundScreen::OpenWith(const SIfRect& rect, const CStr& picture, int32_t pause)
{
    CIfDialog::Create(Style, rect, nullptr);
    Open(&BackgroundScreenProc, 0, 1, pause);
    // Paired with PauseGame(0) in BackgroundScreenProc, which relies on IsPausing to tell whether
    // this screen asked for the pause.
    if (pause != 0)
        PauseGame(1);
    AddScreenPicture(this, picture, rect);
    return 1;
}

int32_t CBackgroundScreen::Create(const SIfRect& rect, int32_t screen, int32_t alternative, int32_t pause)
{
    return OpenWith(rect, BackgroundPictureFile(screen, alternative), pause);
}

int32_t CBackgroundScreen::CreateWithPicture(const SIfRect& rect, const char* picture, int32_t pause)
{
    return OpenWith(rect, NamedBackgroundPictureFile(picture), pause);
}

int32_t BackgroundScreenProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    if (message == IfEventTimer && g_nGameState.load() == GameStateCampaign)
    {
        int32_t& answer = GameEndAnswer();
        if (answer == MessageBoxAnswer::Yes || answer == MessageBoxAnswer::Ok)
        {
            // The answer is shared state: resetting it before the state change keeps a later timer
            // event from taking the same yes again.
            answer = MessageBoxAnswer::Open;
            SetGameState(GameStateFrontEnd);
            return 1;
        }
    }
    if (message == IfEventClosed && dialog != nullptr && dialog->IsPausing() != 0)
        PauseGame(0);
    return dialog != nullptr ? CIfDialog::DefaultProc(dialog, message, wParam, lParam) : 1;
}
