/*
 * Routes clipboard access to the installed object, or to a process-wide in-memory one when none is
 * installed.
 */
#include "platform/Clipboard.h"

namespace platform
{

namespace
{

MemoryClipboard& ProcessClipboard()
{
    static MemoryClipboard clipboard;
    return clipboard;
}

Clipboard*& Installed()
{
    static Clipboard* installed = nullptr;
    return installed;
}

} // namespace

bool MemoryClipboard::SetText(const std::string& text)
{
    m_text = text;
    // Kept apart from the text so that a stored empty string still counts as text.
    m_hasText = true;
    return true;
}

bool MemoryClipboard::GetText(std::string& text)
{
    if (!m_hasText)
        return false;
    text = m_text;
    return true;
}

Clipboard& GetClipboard()
{
    Clipboard* installed = Installed();
    return installed != nullptr ? *installed : ProcessClipboard();
}

void SetClipboard(Clipboard* clipboard)
{
    Installed() = clipboard;
}

} // namespace platform
