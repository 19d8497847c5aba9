/*
 * Records which mission briefing and text screen were last requested, counts the requests and
 * writes them to the trace log. One shared record behind Shown() serves both the show functions
 * and the getters.
 */
#include "ui/GameDialogs.h"

#include "core/TraceLog.h"
#include "core/Utf8Text.h"

namespace
{

struct SShownDialogs
{
    SMissionBriefing briefing;
    STextScreenRequest textScreen;
    uint32_t briefings = 0;
    uint32_t textScreens = 0;
};

SShownDialogs& Shown()
{
    static SShownDialogs shown;
    return shown;
}

} // namespace

void ClearDialogState() {}

void CloseMenuWindows() {}

void ClosePlayerListDialog(int32_t /*force*/) {}

void CloseMenuDialogs() {}

void CloseMenuPages(int32_t /*all*/, int32_t /*force*/) {}

void ShowMissionBriefing(const SMissionBriefing& briefing)
{
    SShownDialogs& shown = Shown();
    // The request is copied, so the caller's may go away. References from GetShownBriefing see the
    // new content from here on.
    shown.briefing = briefing;
    ++shown.briefings;
    TraceLog("Mission briefing \"%s\" shown\n", briefing.narrow1.c_str());
    TraceLog("Mission briefing text: %s\n", Utf16ToUtf8(briefing.text3.c_str(), briefing.text3.GetLength()).c_str());
}

void ShowTextScreen(const STextScreenRequest& screen)
{
    SShownDialogs& shown = Shown();
    // The copy includes the object pointer as it is; nothing here keeps that object alive.
    shown.textScreen = screen;
    ++shown.textScreens;
    TraceLog("Text screen \"%s\" shown\n", screen.narrow1.c_str());
}

const SMissionBriefing& GetShownBriefing()
{
    return Shown().briefing;
}

const STextScreenRequest& GetShownTextScreen()
{
    return Shown().textScreen;
}

uint32_t GetBriefingShowCount()
{
    // Starts at 0, which tells that no briefing was shown yet.
    return Shown().briefings;
}

uint32_t GetTextScreenShowCount()
{
    return Shown().textScreens;
}
