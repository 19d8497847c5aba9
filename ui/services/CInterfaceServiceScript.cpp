// The least bodies of the interface entries that campaign and mission scripts reach: one "UI ..." trace line each.
#include "core/TraceLog.h"
#include "core/Utf8Text.h"
#include "ui/services/CInterfaceService.h"

void CInterfaceService::RequestQuit(int32_t ask)
{
    TraceLog("UI quit requested (ask %d)\n", ask);
}

void CInterfaceService::OpenMessageBox(const CWStr& text, uint32_t flags)
{
    // The text is UTF-16 while the %s of the trace format takes bytes, so it is converted first.
    // The converted string is a temporary that lives to the end of the full expression, which
    // keeps its pointer valid during the call.
    TraceLog("UI message box 0x%X: %s\n", flags, Utf16ToUtf8(text.c_str()).c_str());
}

void CInterfaceService::ShowGameOverMenu()
{
    TraceLog("UI game-over menu\n");
}

void CInterfaceService::SetEndVideo(const CStr& name)
{
    TraceLog("UI end video: %s\n", name.c_str());
}

void CInterfaceService::ShowVideoScreen(const CStr& name)
{
    TraceLog("UI video screen: %s\n", name.c_str());
}

void CInterfaceService::ShowTextScreen(const char* name, const char* second, int32_t value)
{
    // Either string may be null on its own, and a null pointer must not reach %s, so each is
    // tested separately and replaced by a marker.
    TraceLog("UI text screen: %s, %s, %d\n", name != nullptr ? name : "(null)", second != nullptr ? second : "(null)",
             value);
}

void CInterfaceService::SetPendingTextScreen(const char* name, const char* second, int32_t value)
{
    TraceLog("UI pending text screen: %s, %s, %d\n", name != nullptr ? name : "(null)",
             second != nullptr ? second : "(null)", value);
}

void CInterfaceService::SelectDialogPage(int32_t page)
{
    TraceLog("UI dialog page %d\n", page);
}

void CInterfaceService::SetLoadingPicture(const char* name)
{
    TraceLog("UI loading picture: %s\n", name != nullptr ? name : "(none)");
}
