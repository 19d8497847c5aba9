#pragma once

#include "core/INTERFACE3/CIfDialog.h"

#include <array>
#include <cstdint>
#include <string>

class CIfStyleSet;

// The toolkit's message box: a dialog made in code with a centred text and a row of standard buttons. The type word
// is the one of the system's message boxes: bits 0-3 the button set, bits 8-10 the default button's position,
// 0x1000 pauses a single-player game while it shows, 0x2000 marks the box task modal (its init message then gets 0).
namespace MessageBoxType
{
inline constexpr uint32_t Ok = 0;
inline constexpr uint32_t OkCancel = 1;
inline constexpr uint32_t AbortRetryIgnore = 2;
inline constexpr uint32_t YesNoCancel = 3;
inline constexpr uint32_t YesNo = 4;
inline constexpr uint32_t RetryCancel = 5;
inline constexpr uint32_t ButtonMask = 0xF;
inline constexpr uint32_t DefaultShift = 8;
inline constexpr uint32_t DefaultMask = 0x700;
inline constexpr uint32_t SystemModal = 0x1000;
inline constexpr uint32_t TaskModal = 0x2000;
} // namespace MessageBoxType

// The answers: the identifier of the button pressed.
namespace MessageBoxAnswer
{
inline constexpr int32_t Open = -1;
inline constexpr int32_t Ok = 1;
inline constexpr int32_t Cancel = 2;
inline constexpr int32_t Abort = 3;
inline constexpr int32_t Retry = 4;
inline constexpr int32_t Ignore = 5;
inline constexpr int32_t Yes = 6;
inline constexpr int32_t No = 7;
} // namespace MessageBoxAnswer

// The captions of OK, Cancel, Yes, No, Retry, Abort and Ignore: the translation of
// "translateInterfaceStandardButtons" split at ";", the English word for every part it lacks.
std::array<std::u16string, 7> GetStandardButtonCaptions();

// The box: the dialog remembers where its answer goes and whether it paused the game.
class CEngineMessageBox : public CIfDialog
{
public:
    int32_t* GetResultPointer() const { return m_result; }
    void SetResultPointer(int32_t* result) { m_result = result; }
    int32_t GetDialogKind() override { return 0; }

private:
    int32_t* m_result = nullptr;
};

// Opens a box (modal, held by the desktop) and answers it, or null when its style set refuses the rectangle.
// Null callback: the box's own (MessageBoxProc). The result, when given, reads -1 while the box is open and then
// the identifier of the button pressed; it must outlive the box. Null style sets: the box's style set 0 and the
// text's style set 2; the buttons always take style set 3. With raise the box moves up by the height of its text.
CIfDialog* EngineMessageBox(const char16_t* text, uint32_t type, IfDialogProc callback, int32_t* result,
                            CIfStyleSet* boxStyle, CIfStyleSet* textStyle, int32_t raise);
CIfDialog* EngineMessageBoxA(const char* text, uint32_t type, IfDialogProc callback, int32_t* result,
                             CIfStyleSet* boxStyle, CIfStyleSet* textStyle, int32_t raise);
// The box's own callback: a button stores its identifier and closes the box (resuming a game the box paused);
// Escape presses Cancel, else No, else nothing.
int32_t MessageBoxProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam);
