#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CIfDialog;
class CIfStatic;

// The local player's texts in the two message windows: control 8485 of the message window shows the message text
// (the console line and the controller's messages), control 8485 of the second message window the pinned console
// text, placed just below that window and as high as its text. Main thread.

inline constexpr int32_t MessageTextId = 8485;
// Visible, a child, the border bit the status texts carry too, centred.
inline constexpr uint32_t MessageTextStyle = 0x90800001u;

// Creates both controls again (when their windows exist) and writes the texts into them; the controller keeps the
// console text's height. Called when the message windows are made.
void RefreshInterfaceTexts();
// Writes the message text into control 8485 of the message window; its laid-out height, or 0 without the control
// or with an empty text.
int32_t ShowMessageText(const CWStr& text);
// Writes the pinned console text into control 8485 of the second message window and sizes the control to it; the
// height (0 for an empty text or without the control), which the controller keeps when one exists.
int32_t ShowConsoleText(const CWStr& text);
// The laid-out height of a text in a control of the message style of that width.
int32_t MessageTextHeight(const CWStr& text, int32_t width);
