#pragma once

#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfTexture.h"

#include <cstdint>

class CIfStyleSet;

// What the dialog layout adds to engine-drawn dialogs: the picture behind a dialog, graphical buttons in place of
// its plain ones, the full-screen background, a textured frame, and the background pictures of menu screens. Main
// thread.

// The control ids of the pictures added here (the rest of the interface looks for them).
namespace DressingId
{
inline constexpr int32_t ScreenPicture = 1634;
inline constexpr int32_t ScreenBackground = 24612;
inline constexpr int32_t DialogPicture = 27008; // also the frame's centre
inline constexpr int32_t FirstFramePiece = 27009;
inline constexpr int32_t LastFramePiece = 27016;
} // namespace DressingId

// A dialog picture or frame piece.
class CLayoutPicture : public CIfTexture
{
public:
    ~CLayoutPicture() override;
    // The picture itself when its hit test takes the point, else null.
    virtual CIfWindow* PictureFromPoint(int32_t x, int32_t y);
};

// The full-screen background: it stays where it is when its dialog moves or slides.
class CScreenBackgroundPicture : public CLayoutPicture
{
public:
    int32_t MoveBy(int32_t dx, int32_t dy) override;
};

// A graphical button: it takes only the points where the picture its style set draws in its present look is not
// transparent (every point when the picture's pixels cannot be read).
class CLayoutButton : public CIfButton
{
public:
    ~CLayoutButton() override;
    int32_t HitTest(int32_t x, int32_t y) override;
};

// The picture of dialog-layout entry `index` behind the dialog, and with `withBackground` the full-screen
// background too. Above `above` when given, else above the screen picture (1634) when the dialog has one, else at
// the back.
void CreateLayoutItem(CIfDialog* dialog, int32_t index, int32_t withBackground, CIfControl* above);
// Replaces the controls that the numbered entry of the id lists by graphical buttons and adds the entry's picture.
void CreateMenuItemControls(CIfDialog* dialog, int32_t id, CIfControl* above);
// The dialog layout's full-screen background, at the top of the dialog's controls with onTop.
void AddScreenBackground(CIfDialog* dialog, int32_t onTop);
// The dialog layout's textured frame around the dialog (nine pieces), and with `withBackground` the background.
void AddDialogFrame(CIfDialog* dialog, int32_t withBackground);
// Opens a toolkit message box (framed: in the interface bar's style set and the dialog layout's frame, and with
// `withBackground` over the full-screen background unless the screen under the pointer's corner already has one)
// and lists it among the interface's message boxes. The box, or null.
CIfDialog* ShowMessageBox(const char16_t* text, uint32_t type, IfDialogProc callback, int32_t* result,
                          CIfStyleSet* boxStyle, CIfStyleSet* textStyle, int32_t raise, int32_t framed,
                          int32_t withBackground);
// Gives back the references held for message boxes the interface no longer lists.
void ReleaseUnlistedMessageBoxes();
// A full-size picture of a file the file system knows (nothing otherwise).
void AddPictureFile(CIfDialog* dialog, const char* name);
// The background picture of a menu screen: the picture its "Interface\Bkg%04x.tex" links to, else that file, else
// the one of the screen's group (low byte 0), else the one of screen 0.
void AddBackgroundPicture(CIfDialog* dialog, int32_t screenId);
// The file AddBackgroundPicture shows for a screen; an alternative number (not -1) is tried after the screen's own.
CStr BackgroundPictureFile(int32_t screenId, int32_t alternative = -1);
// The file shown for a named picture: the picture the link file names for it, else the file itself, else the
// background of screen 0 (a linked or named file counts only when it exists).
CStr NamedBackgroundPictureFile(const char* name);
// A full-size picture control (1634) of a file in the rectangle (screen pixels), behind the dialog's controls.
void AddScreenPicture(CIfDialog* dialog, const CStr& file, const SIfRect& rect);
