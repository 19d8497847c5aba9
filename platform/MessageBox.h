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

// Shows a box with UTF-8 texts and an OK button and waits for it; false when no box could be shown.
using MessageBoxBackend = bool (*)(const std::string& title, const std::string& text, MessageBoxKind kind);

// The window system's message box (platform/media installs it at start-up); none by default.
void SetMessageBoxBackend(MessageBoxBackend backend);
MessageBoxBackend GetMessageBoxBackend();

// Shows a modal message box with an OK button (texts in Windows-1252). Without a display, without a backend, or
// when the window cannot be made, writes "title: text" to stderr instead and answers false, so that the caller can
// log the text. Never waits for anyone when there is no display.
bool ShowMessageBox(const std::string& title, const std::string& text, MessageBoxKind kind);

} // namespace platform
