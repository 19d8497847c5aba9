#pragma once

#include "core/INTERFACE3/CIfDialog.h"

#include <cstdint>

// Control ids and the template of the defeat dialog.
namespace DefeatControl
{
inline constexpr int32_t Template = 15551;
inline constexpr int32_t End = 1460;
inline constexpr int32_t StayObserver = 1461;
} // namespace DefeatControl

// Tells a defeated player of a network game that the game is lost: end it, or stay and watch while another side
// can still be watched.
class CDefeatDialog : public CIfDialog
{
public:
    static constexpr int32_t DialogKind = 0x10001C;
    int32_t GetDialogKind() override { return DialogKind; }
};

// Creates, opens (modal, not pausing), frames, centres and shows the dialog; the desktop holds it. Null when the
// template cannot be built.
CDefeatDialog* ShowDefeatDialog();
int32_t DefeatDialogProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam);
