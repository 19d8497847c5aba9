/*
 * Shows a message box through the platform layer, or traces "title: text" when none can be shown.
 */
#include "core/MessageBox.h"

#include "core/TraceLog.h"

int ShowMessageBox(const char* text, const char* title, platform::MessageBoxKind kind)
{
    if (text == nullptr)
        text = "";
    if (title == nullptr)
        title = "";
    if (platform::ShowMessageBox(title, text, kind))
        return 1;
    TraceLog("%s: %s\n", title, text);
    return 0;
}
