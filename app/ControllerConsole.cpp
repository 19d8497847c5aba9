/*
 * Shows the state of the human player's controller as one line, in the trace log and, when there
 * is a console, there too. The registered command runs ConsoleController, which fetches the
 * controller and leaves the formatting to ControllerLine.
 */
#include "app/ControllerConsole.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "players/CLocalPlayer.h"

#include <cstdint>
#include <string>

namespace
{

// One line: "Controller: paused=P record=R selected=S groups=A,B,... markers=N used=0xM angle=D formation=F
// lastcommand=C" (groups: the members of groups 1 to 10; used: a bit for each stored camera marker).
std::string ControllerLine(CLocalPlayer& controller)
{
    std::string groups;
    for (int32_t g = 0; g < 10; ++g)
    {
        // A group beyond the end of the array, or one whose world is -1, counts as 0, so the line
        // holds ten numbers in every case.
        const int32_t members = g < controller.m_aGroups.GetSize() && controller.m_aGroups[g].world != -1
                                    ? controller.m_aGroups[g].objects.GetSize()
                                    : 0;
        // Only the first number goes without a comma: three members in group 1 and none elsewhere
        // give "3,0,0,0,0,0,0,0,0,0".
        groups += StrFormat(g == 0 ? "%d" : ",%d", members).c_str();
    }
    uint32_t used = 0;
    for (int32_t i = 0; i < controller.m_aCameraMarkers.GetSize(); ++i)
    {
        // Marker i sets bit i, so stored markers 0 and 2 show as used=0x5.
        if (controller.m_aCameraMarkers[i].tag != 0)
            used |= 1u << i;
    }
    // Counts only the selection kept for the controller's current world.
    const auto selected = static_cast<int32_t>(controller.GetSelection(controller.GetCurrentWorldIndex()).size());
    return StrFormat("Controller: paused=%d record=%d selected=%d groups=%s markers=%d used=0x%X angle=%d "
                     "formation=%d lastcommand=%d",
                     IsGamePaused(), controller.GetRecordMode(), selected, groups.c_str(),
                     controller.m_aCameraMarkers.GetSize(), used, static_cast<int32_t>(controller.m_nPreviewAngle),
                     static_cast<int32_t>(controller.m_nFormation), controller.m_nLastKeyCommand)
        .c_str();
}

int32_t ConsoleController()
{
    CLocalPlayer* controller = CGame::GetLocalController();
    if (controller == nullptr)
    {
        // This case is told to the trace log only; the console sees just the answer 0.
        TraceLog("Game.Controller: no controller\n");
        return 0;
    }
    const std::string line = ControllerLine(*controller);
    TraceLog("%s\n", line.c_str());
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(line.c_str());
    return 1;
}

} // namespace

void RegisterControllerConsole()
{
    CConsoleVar controller;
    controller.InitCommandRetInt(ConsoleNames::GameController, ConsoleController)
        .SetHelp("Traces the human player's controller: pause, recording, selection, the members of the ten groups, "
                 "the camera markers, the preview's angle, the formation and the last command a key sent.");
    RegisterConsoleVar(controller);
}
