/*
 * Brings the process up before the game runs and takes it down again afterwards. StaticStartup
 * takes the instance lock first, then checks the installation, readies the timer table, settings,
 * splash and file system, and only then builds the console and fills it through
 * RunRegistrationLists. The lock and the console sit in one function-local object that
 * StaticShutdown reaches through the same accessor. A start that cannot go on returns false, with
 * the exit code telling a quiet end (0) from a failure (1).
 */
#include "app/StaticStartup.h"

#include "app/CSplash.h"
#include "app/DeterminismCommands.h"
#include "app/DeveloperConsole.h"
#include "app/NetCommands.h"
#include "app/WizardCommands.h"
#include "app/PlayerSettings.h"
#include "app/ShellConsole.h"
#include "app/ShellTimers.h"
#include "app/StateCrcCommands.h"
#include "core/Network2/NetGameSpeed.h"
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "core/CConsole.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CTimerTable.h"
#include "core/ConsoleBuiltins.h"
#include "core/CrashReport.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Network2/CDPNetBase.h"
#include "core/InstallationCheck.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "graphics/GraphicsRegistration.h"
#include "objects/CClassRegistry.h"
#include "objects/active/ActiveTimers.h"
#include "objects/placement/BridgeLines.h"
#include "objects/units/UnitTimers.h"
#include "platform/InstanceLock.h"
#include "platform/Termination.h"
#include "platform/media/MediaBackends.h"
#include "sound/Sound.h"
#include "sound/SoundTimers.h"
#include "ui/InterfaceControl.h"
#include "ui/InGameMenu.h"
#include "ui/PortraitOptions.h"
#include "ui/InterfaceObjects.h"
#include "ui/InterfaceSet.h"
#include "ui/InterfaceSwitches.h"
#include "world/WorldTimers.h"
#include "world/terrain/TerrainRules.h"

#include <cstdio>
#include <memory>

namespace
{

constexpr const char* InstanceLockName = "Kavren 3300";

struct StaticObjects
{
    // Members are destroyed in reverse order, so if StaticShutdown has not run, the console still
    // goes before the lock is given up.
    platform::InstanceLock instanceLock;
    std::unique_ptr<CConsole> console;
};

StaticObjects& Statics()
{
    // Built on the first call, which StaticStartup makes after the media backends are installed,
    // so construction does not hang on static initialisers of other units.
    static StaticObjects objects;
    return objects;
}

bool ArchiveKnown(const char* path)
{
    // A file time of zero counts as an archive that is not there.
    return CSWDFileSystem::Instance().GetFileTime(path) != 0;
}

// Console scripts are text files of the file system.
std::unique_ptr<CStream> OpenConsoleScript(const char* name)
{
    return std::make_unique<CSWDFile>(name, CStream::ModeRead | CStream::ModeText);
}

void RunRegistrationLists(CConsole& console)
{
    // This list gets the console as an argument; the other lists take none, which is why
    // StaticStartup sets the console instance before calling here.
    RegisterConsoleBuiltins(console);
    RegisterShellConsoleEntries();
    RegisterSettingsConsoleEntries();
    RegisterDeveloperConsoleEntries();
    RegisterDeterminismConsoleEntries();
    RegisterNetConsoleEntries();
    RegisterWizardConsoleEntries();
    RegisterStateCrcConsoleEntries();
    RegisterGameSpeedEntries();
    RegisterGameConsoleEntries();
    terrain::RegisterConsoleEntries();
    bridgelines::RegisterConsoleEntries();
    RegisterLogicClasses(CClassRegistry::Program());
    // Object archives create what they read through the program's registry.
    CClassFactory::SetDefault(&CClassRegistry::Program());
    RegisterShellTimers();
    RegisterWorldTimers();
    RegisterUnitTimers();
    RegisterActiveTimers();
    RegisterGraphicsConsoleEntries();
    RegisterInterfaceConsoleEntries();
    RegisterGameInterfaceConsoleEntries();
    RegisterInterfaceSetConsoleEntries();
    RegisterInterfaceSwitchConsoleEntries();
    // StaticShutdown releases these objects through ReleaseInterfaceObjects while the console
    // still exists.
    MakeInterfaceObjects();
    RegisterInGameMenuConsoleEntries();
    RegisterPortraitConsoleEntries();
    RegisterSoundConsoleEntries();
    RegisterGraphicsTimers(&GetShellTimers().gameRenderer);
    RegisterSoundTimers();
    CDPNetBase::RegisterTimers();
}

} // namespace

bool StaticStartup(int32_t& exitCode)
{
    // Set first so that the quiet exit for a second instance returns false with code 0; only the
    // unusable lock folder changes it to 1.
    exitCode = 0;
    platform::InstallTerminationHandler();
    // Message boxes from here on are the window system's.
    platform::InstallMediaBackends();
    StaticObjects& statics = Statics();
    std::string lockProblem;
    switch (statics.instanceLock.TryAcquire(InstanceLockName, lockProblem))
    {
        case platform::InstanceLock::Result::Acquired:
            break;
        case platform::InstanceLock::Result::HeldByAnother:
            // Another instance runs: leave at once and silently, and leave its trace log alone.
            DiscardTraceLog();
            return false;
        case platform::InstanceLock::Result::FolderUnusable:
            // Without a usable lock nobody can tell whether another instance runs: say why and fail.
            std::fprintf(stderr, "tarnhelve: cannot start: %s\n", lockProblem.c_str());
            TraceLog("Cannot start: %s\n", lockProblem.c_str());
            exitCode = 1;
            return false;
    }
    // Hooked up before the first check, so that a failing check can take the splash away.
    SetInstallationFailureHook(&CSplash::Hide);
    CheckInstallation(kDataPathCheck, &GetResourceString);
    InstallCrashFilter();
    CTimerTable::Instance().Init();
    CSettingsKey::Root();
    CSplash::Start();
    CSplash::Pump();
    CSWDFileSystem::Instance();
    CSplash::Pump();
    // This check has to follow the file system's start, because ArchiveKnown asks the file system
    // for each path.
    CheckInstallation(kArchivesCheck, &GetResourceString, &ArchiveKnown);
    statics.console = std::make_unique<CConsole>();
    statics.console->SetFileOpener(&OpenConsoleScript);
    CConsole::SetInstance(statics.console.get());
    RunRegistrationLists(*statics.console);
    CSplash::Pump();
    return true;
}

void StaticShutdown()
{
    StaticObjects& statics = Statics();
    CSplash::Hide();
    ReleaseInterfaceObjects();
    // The console is null when the start ended before it was made.
    if (statics.console != nullptr)
    {
        // The instance pointer is cleared before the object dies, so CConsole::GetInstance cannot
        // hand out a destroyed console.
        CConsole::SetInstance(nullptr);
        statics.console.reset();
    }
    CTimerTable::Instance().Dump();
    CloseCrashReport();
    // Released last, so another instance cannot acquire the lock while this one is still closing
    // down.
    statics.instanceLock.Release();
}
