#pragma once

#include <string>

namespace platform
{

enum class MessageBoxKind
{
    Error,
    Warning,
    Information,
};

// True when a message box can be shown: a display exists and TARNHELVE_NO_MESSAGEBOX is not 1.
bool CanShowMessageBox();

// Shows a modal message box with an OK button (texts in Windows-1252). Without a display, or when the window
// cannot be made, writes "title: text" to stderr instead and answers false, so that the caller can log the text.
// Never waits for anyone when there is no display.
bool ShowMessageBox(const std::string& title, const std::string& text, MessageBoxKind kind);

} // namespace platform
