/*
 * Holds what the developer commands share and enters them in the console. DeveloperGateOpen is the
 * common condition of the debugging commands, a few helpers tell what the player is looking at,
 * and ConsoleTextOf prepares text for display. The commands themselves are thin: they hand the
 * work to the main window, the interface service, the local controller or the file system, and
 * those with an answer give 0 when they refuse. RegisterDeveloperConsoleEntries enters the
 * commands of this group, then lets the other groups enter theirs.
 */
#include "app/DeveloperConsole.h"

#include "app/CMainWnd.h"
#include "app/DebugCreateCommands.h"
#include "app/DebugLevelCommands.h"
#include "app/DebugObjectCommands.h"
#include "app/DebugWorldCommands.h"
#include "app/AreaSceneCommand.h"
#include "app/DestroyAtCommand.h"
#include "app/EffectCommand.h"
#include "app/PlayerSettings.h"
#include "app/state/CGame.h"
#include "app/state/DebugSwitches.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "core/Translation.h"
#include "core/CodePage.h"
#include "core/TraceLog.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "script/natives/CampaignNatives.h"
#include "sound/SoundSettings.h"
#include "ui/InterfaceOptions.h"
#include "ui/services/CInterfaceService.h"

#include "world/CW.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Bounds the frame rate and the catch-up divisor alike, both in the commands and in their
// registered ranges.
constexpr int32_t MaxFrameRate = 160;

// Switches the view to a world, enabling it in the active-worlds mask for the switch when it is not active.
int32_t SwitchViewTo(int32_t slot)
{
    CW* world = CGame::GetWorld(slot);
    if (world == nullptr)
        return 0;
    // The mask is changed for the length of the switch only. With mask 1 and slot 2 it is 5 during
    // the call and 1 again afterwards, even if the switch fails.
    const uint32_t mask = GetActiveWorldsMask();
    SetActiveWorldsMask(mask | 1u << slot);
    const bool switched = InterfaceService().SwitchToWorld(world, 0);
    SetActiveWorldsMask(mask);
    return switched ? 1 : 0;
}

void SetMusic(int32_t enabled)
{
    SetMusicEnabled(enabled);
}

int32_t Nothing()
{
    return 1;
}

} // namespace

bool DeveloperGateOpen()
{
    // All three must hold: no network game, the debug switch on, and a local controller present.
    return CGame::GetState() != CGame::StateNetwork && IsDebugSwitchOn() != 0 && CGame::GetLocalController() != nullptr;
}

CW* ShownWorld()
{
    return CGame::GetCurrentWorld();
}

CPlayer* ShownLocalPlayer()
{
    CLocalPlayer* controller = CGame::GetLocalController();
    // The same player has a separate side in each world, so the shown world's slot picks the one
    // to answer. Null when there is no controller, no game player behind it or no slot for the
    // world.
    const int32_t slot = CGame::FindWorldSlot(ShownWorld());
    if (controller == nullptr || controller->GetGamePlayer() == nullptr || slot < 0)
        return nullptr;
    return controller->GetGamePlayer()->GetPlayer(slot);
}

int32_t ShownLevel()
{
    // Any level other than 0 counts as 1, so callers can rely on one of two values.
    return InterfaceService().GetShownLevel() != 0 ? 1 : 0;
}

int32_t CursorCell(int32_t& x, int32_t& y)
{
    const CW* world = ShownWorld();
    // An empty rectangle has no cell to answer, and the clamps below need a lower bound that is
    // not above the upper one. x and y are left untouched in this case.
    if (world == nullptr || world->m_rect.right <= world->m_rect.left || world->m_rect.bottom <= world->m_rect.top)
        return 0;
    float fx = 0;
    float fy = 0;
    // A NaN would pass through the clamp unchanged and has no valid conversion to an integer.
    // Without a usable cursor the result is cell 0, 0, moved into the world's rectangle.
    if (!InterfaceService().GetCursorCell(fx, fy) || std::isnan(fx) || std::isnan(fy))
        fx = fy = 0;
    // Cut in floating point first: a cursor far off the map must not overflow the conversion.
    fx = std::clamp(fx, static_cast<float>(world->m_rect.left), static_cast<float>(world->m_rect.right - 1));
    // The last cell is one before the exclusive edge: in a world from 0 to 128, 300.7 becomes 127
    // and -5 becomes 0. Inside the map the fraction is dropped, 12.9 giving cell 12.
    fy = std::clamp(fy, static_cast<float>(world->m_rect.top), static_cast<float>(world->m_rect.bottom - 1));
    x = static_cast<int32_t>(fx);
    y = static_cast<int32_t>(fy);
    return 1;
}

CWStr ConsoleTextOf(const char* text)
{
    CWStr out;
    if (text == nullptr)
        return out;
    // The word may stand anywhere in the text. The whole text then goes to the translation, and
    // the replacements below are not applied here.
    if (std::strstr(text, "translate") != nullptr)
    {
        TranslateHook(out, text);
        return out;
    }
    for (const char* p = text; *p != 0;)
    {
        // "xxx" is left out, and a backslash followed by the letter n becomes one line break:
        // axxxb\nc gives "ab", a break and "c". Both comparisons stop at the closing zero, so a
        // text ending in "x" or a backslash is not read past its end.
        if (std::strncmp(p, "xxx", 3) == 0)
            p += 3;
        else if (p[0] == '\\' && p[1] == 'n')
        {
            out += u'\n';
            p += 2;
        }
        else
            out += AnsiToWideChar(static_cast<uint8_t>(*p++));
    }
    return out;
}

int32_t ConsoleReapplyGameRate()
{
    CMainWnd* window = CMainWnd::Current();
    if (window == nullptr)
        return 0;
    window->SetGameRate(window->GetGameRate());
    return 1;
}

int32_t ConsoleSetGameRate(int32_t rate)
{
    // No limit is tested here; the range of 1 to 1000 is given where the command is registered.
    SetRunningGameRate(rate);
    return 1;
}

int32_t ConsoleSetFrameRate(int32_t framesPerSecond)
{
    CMainWnd* window = CMainWnd::Current();
    if (window == nullptr || framesPerSecond < 1 || framesPerSecond > MaxFrameRate)
        return 0;
    // The window takes both values together, so the current divisor is passed along to keep it.
    // ConsoleSetCatchUpDivisor does the same with the frame rate.
    window->SetFrameRates(static_cast<uint32_t>(framesPerSecond), window->GetCatchUpDivisor());
    return 1;
}

int32_t ConsoleSetCatchUpDivisor(int32_t divisor)
{
    CMainWnd* window = CMainWnd::Current();
    if (window == nullptr || divisor < 1 || divisor > MaxFrameRate)
        return 0;
    window->SetFrameRates(window->GetFrameRate(), static_cast<uint32_t>(divisor));
    return 1;
}

void ConsoleSetArtefactDivisor(int32_t divisor)
{
    // The value is used as a divisor, so 0 is replaced by 1, which leaves the delay as it is.
    g_nArtefactRespawnDivisor = divisor == 0 ? 1 : divisor;
}

int32_t ConsoleEnableDebug()
{
    // This meets one of the gate's three conditions; the debugging commands stay closed in a
    // network game or without a local controller.
    SetDebugSwitch();
    return 1;
}

int32_t ConsoleViewWorld(int32_t world)
{
    // The range is tested before SwitchViewTo, which shifts a bit by this number.
    if (!DeveloperGateOpen() || world < 0 || world >= CGame::MaxWorlds)
        return 0;
    return SwitchViewTo(world);
}

int32_t ConsoleNextWorld()
{
    if (!DeveloperGateOpen())
        return 0;
    const int32_t current = CGame::FindWorldSlot(CGame::GetCurrentWorld());
    const uint32_t active = GetActiveWorldsMask();
    for (int32_t step = 1; step <= CGame::MaxWorlds; ++step)
    {
        // The search wraps round. With four slots, slot 2 shown and slots 0 and 2 active, it tries
        // 3, then finds 0. The last step returns to the slot it began with, so a single active
        // world is shown again. When no world is shown, the search begins at slot 1.
        const int32_t slot = ((current < 0 ? 0 : current) + step) % CGame::MaxWorlds;
        if ((active & 1u << slot) != 0 && CGame::GetWorld(slot) != nullptr)
            return SwitchViewTo(slot);
    }
    return 0;
}

void ConsoleAddFile(const char* name)
{
    // Only files inside the output folder are mounted.
    if (name == nullptr || !CSWDFileSystem::IsSafeRelativeName(name))
    {
        TraceLog("Console: refused to add the file \"%s\" (outside the output folder)\n", name != nullptr ? name : "");
        return;
    }
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    files.AddFile(files.GetOutputFolder().c_str(), name);
}

void ConsoleSetMessageText(const char* text)
{
    SetMessageWindowText(ConsoleTextOf(text));
}

void ConsoleSetConsoleText(const char* text)
{
    // The controller shows the text through the interface service, sized to its measuring form.
    if (CLocalPlayer* controller = CGame::GetLocalController())
        controller->SetConsoleText(ConsoleTextOf(text));
}

void RegisterTextCommand(std::initializer_list<const char*> names, int32_t (*command)(const char*), const char* help)
{
    // Each name becomes an entry of its own for the same function, so aliases share their
    // behaviour and help text.
    for (const char* name : names)
        RegisterConsoleVar(CConsoleVar().InitCommandRetIntStr(name, command).SetHelp(help));
}

void RegisterValueCommand(std::initializer_list<const char*> names, int32_t (*command)(int32_t), const char* help)
{
    for (const char* name : names)
        RegisterConsoleVar(CConsoleVar().InitCommandRetIntInt(name, command).SetHelp(help));
}

void RegisterPlainCommand(std::initializer_list<const char*> names, int32_t (*command)(), const char* help)
{
    for (const char* name : names)
        RegisterConsoleVar(CConsoleVar().InitCommandRetInt(name, command).SetHelp(help));
}

void RegisterDeveloperConsoleEntries()
{
    const auto add = [](const CConsoleVar& entry) { RegisterConsoleVar(entry); };
    add(CConsoleVar().InitCommandRetInt(ConsoleNames::GameReapplyRate, ConsoleReapplyGameRate)
            .SetHelp("Applies the game rate again."));
    add(CConsoleVar()
            .InitCommandRetIntInt(ConsoleNames::GameRate, ConsoleSetGameRate)
            .SetRange(1, 1000)
            .SetHelp("Sets the game rate in ticks per second."));
    add(CConsoleVar()
            .InitCommandRetIntInt(ConsoleNames::GameFrameRate, ConsoleSetFrameRate)
            .SetRange(1, MaxFrameRate)
            .SetHelp("Sets the frames per second, keeping the catch-up divisor."));
    add(CConsoleVar()
            .InitCommandRetIntInt(ConsoleNames::GameCatchUpDivisor, ConsoleSetCatchUpDivisor)
            .SetRange(1, MaxFrameRate)
            .SetHelp("Sets the catch-up divisor, keeping the frames per second."));
    add(CConsoleVar()
            .InitCommandInt(ConsoleNames::GameArtefactDivisor, ConsoleSetArtefactDivisor)
            .SetHelp("Divides the delay after which a picked-up artefact reappears (0 means 1)."));
    add(CConsoleVar().InitCommandInt(ConsoleNames::SoundMusic, SetMusic).SetHelp("Switches the music on or off."));
    for (const char* name : {ConsoleNames::DebugEnable, ConsoleNames::DebugEnableShort})
        add(CConsoleVar().InitCommandRetInt(name, ConsoleEnableDebug).SetHelp("Opens the debugging commands."));
    add(CConsoleVar().InitCommandRetInt(ConsoleNames::GameNothing, Nothing).SetHelp("Does nothing."));
    for (const char* name : {ConsoleNames::DebugViewWorld, ConsoleNames::DebugViewWorldShort})
        add(CConsoleVar()
                .InitCommandRetIntInt(name, ConsoleViewWorld)
                .SetHelp("Shows world 0 to 3 (debugging switch)."));
    add(CConsoleVar()
            .InitCommandRetInt(ConsoleNames::DebugNextWorld, ConsoleNextWorld)
            .SetHelp("Shows the next active world (debugging switch)."));
    add(CConsoleVar()
            .InitCommandStr(ConsoleNames::FileAdd, ConsoleAddFile)
            .SetHelp("Mounts a file of the output folder in the virtual file system."));
    add(CConsoleVar()
            .InitCommandStr(ConsoleNames::DebugMessageText, ConsoleSetMessageText)
            .SetHelp("Sets the message window's text (\"translate...\" keys are translated)."));
    add(CConsoleVar()
            .InitCommandStr(ConsoleNames::DebugConsoleText, ConsoleSetConsoleText)
            .SetHelp("Pins a text to the console window (\"translate...\" keys are translated)."));
    // These groups enter their own commands. The determinism commands are not among them and need
    // their own call of RegisterDeterminismConsoleEntries.
    RegisterDebugWorldCommands();
    RegisterDebugObjectCommands();
    RegisterDebugCreateCommands();
    RegisterDebugLevelCommands();
    RegisterEffectCommand();
    RegisterAreaSceneCommand();
    RegisterDestroyAtCommand();
}
