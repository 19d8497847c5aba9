#pragma once

#include "platform/MessageBox.h"

// Shows a message box with an OK button and waits for it. Where no box can be shown (no display, or
// TARNHELVE_NO_MESSAGEBOX=1) the text goes to standard error and to the trace log instead, and nothing waits.
// Answers 1 when a box was shown.
int ShowMessageBox(const char* text, const char* title,
                   platform::MessageBoxKind kind = platform::MessageBoxKind::Error);
