#pragma once

#include "core/CStr.h"
#include "core/INTERFACE3/CIfDialog.h"

#include <cstdint>

// The window behind menu screens, the in-game menu and full-screen dialogs: a dialog of the whole screen with one
// picture (control 1634). While it is open over a running campaign game, a yes to the in-game menu's end-mission
// question sends the game back to the front end.
class CBackgroundScreen : public CIfDialog
{
public:
    static constexpr int32_t DialogKind = 12;
    static constexpr uint32_t Style = 0x10400001;

    CBackgroundScreen();
    ~CBackgroundScreen() override;

    // Opens the screen (modal; pausing a game on this machine when asked) with the picture of a screen number: the
    // linked picture of its "Interface\Bkg%04x.tex" when that exists, else the first of the number's own picture,
    // the alternative number's (not -1) and the one of the number with its low byte cleared that exists, else
    // screen 0's. 1.
    int32_t Create(const SIfRect& rect, int32_t screen, int32_t alternative, int32_t pause);
    // The same with a named picture: its linked picture, else the file, else screen 0's picture.
    int32_t CreateWithPicture(const SIfRect& rect, const char* picture, int32_t pause);
    using CIfDialog::Create;

    int32_t GetDialogKind() override { return DialogKind; }

private:
    int32_t OpenWith(const SIfRect& rect, const CStr& picture, int32_t pause);
};

// The screen's events: the timer of a campaign game takes a yes (or OK) to the end-mission question and enters the
// front end (answer 1, nothing else done); every other event has the dialog's default handling (a pausing screen
// lets the game go on when it closes).
int32_t BackgroundScreenProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam);
