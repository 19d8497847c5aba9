#include "app/GameMain.h"

#include "app/CMainWnd.h"
#include "app/CSplash.h"
#include "app/CSystemClock.h"
#include "app/CommandLine.h"
#include "app/CommandLinePasses.h"
#include "app/GraphicsHookSetup.h"
#include "app/GraphicsServices.h"
#include "app/NameTables.h"
#include "app/ShellState.h"
#include "app/StaticStartup.h"
#include "app/state/CGame.h"
#include "app/state/ProgramExit.h"
#include "core/CConsole.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CrashReport.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/MessageBox.h"
#include "core/OptionalLibraries.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "graphics/CDebugScreen.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/GraphicsResources.h"
#include "graphics/camera/CGameCameraWorld.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/AdapterList.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/setup/MonitorList.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"
#include "platform/media/Events.h"
#include "script/runtime/ScriptReports.h"
#include "sound/Sound.h"
#include "ui/CGameInterface.h"
#include "ui/FrontEnd.h"
#include "ui/InterfaceSet.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace
{

constexpr int32_t WindowWidth = 640;
constexpr int32_t WindowHeight = 480;
constexpr int32_t IntroVideoCount = 8;
constexpr const char* ConfigToolName = "tarnhelve-config";
// What the program ends with when its start fails before the main loop.
constexpr int32_t StartFailedExitCode = 1;

// The settings keys the entry function keeps open until the shut-down.
struct EntryKeys
{
    std::optional<CSettingsKey> processor;
    std::optional<CSettingsKey> graphicsEnumeration;
    std::optional<CSettingsKey> sound;
    std::optional<CSettingsKey> intro;
};

struct SoundSettings
{
    int32_t frequency = 22050;
    int32_t soundType = 2;
    int32_t hardwareChannels = 16;
    int32_t softwareChannels = 16;
};

// The configuration tool lies beside the game.
std::string ConfigToolPath(const std::string& programPath)
{
    const size_t slash = programPath.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return programPath.substr(0, slash + 1) + ConfigToolName;
}

void PrintToScreen(const char16_t* text)
{
    PrintScreenMessage(text);
}

// A start that cannot go on: one message naming the cause and what to try, as a message box where one can be shown
// and on standard error in any case (the trace log keeps it too). Answers the exit code.
int32_t FailStart(const std::string& cause, const char* advice)
{
    const std::string text = cause + "\n\n" + advice;
    TraceLog("The game cannot start: %s\n", cause.c_str());
    if (ShowMessageBox(text.c_str(), "Tarnhelve") != 0)
        std::fprintf(stderr, "Tarnhelve: %s\n", text.c_str());
    return StartFailedExitCode;
}

constexpr const char* DeviceAdvice =
    "Check that the graphics driver offers OpenGL 3.3 (glxinfo -B shows the version), or draw in software with "
    "LIBGL_ALWAYS_SOFTWARE=1. The device and size are chosen by \"Graphics\\Default\" in the settings file "
    "(Renderer, Width, Height, FullScreen) or by -renderer ^OpenGL^,WIDTH,HEIGHT,32,0,FULLSCREEN; windowed mode "
    "(FullScreen 0) needs no display mode.";

// When no device is chosen: the configuration tool, where one is installed, chooses it (the game ends meanwhile;
// with "-benchmark" it only ends). Without a tool the default device is chosen and the game goes on. Answers the
// device index, or -1 when the game must end; `exitCode` is then what it ends with.
int32_t ChooseDeviceOrConfigure(const char* commandLine, const CommandArguments& arguments, int32_t& exitCode)
{
    exitCode = 0;
    int32_t device = ChooseGraphicsDevice(commandLine);
    if (device >= 0)
        return device;
    const std::string program = platform::GetExecutablePath();
    const std::string tool = ConfigToolPath(program);
    if (!tool.empty() && platform::IsExecutableFile(tool))
    {
        if (IsBenchmarkRun(arguments) == 0 && !platform::StartProgram(tool, {program}))
        {
            TraceLog("Cannot start the configuration tool %s\n", tool.c_str());
            exitCode =
                FailStart("No graphics device is chosen and the configuration tool " + tool + " cannot be started.",
                          "Start it by hand, or remove it to let the game choose its default device.");
        }
        return -1;
    }
    const std::string why = GetGraphicsChoiceError();
    device = ChooseDefaultGraphicsDevice();
    if (device < 0)
    {
        TraceLog("No graphics device chosen (%s) and no configuration tool: no default device either\n", why.c_str());
        exitCode = FailStart("No graphics device can be chosen: " + GetGraphicsChoiceError() + ".",
                             "Start the game on a desktop (DISPLAY or WAYLAND_DISPLAY set), or without a display "
                             "with SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1.");
        return -1;
    }
    TraceLog("No graphics device chosen (%s) and no configuration tool: the default device %d is used\n", why.c_str(),
             device);
    return device;
}

void StartSound(CMainWnd& mainWnd, const SoundSettings& sound)
{
    SoundSetStartParameters(13, 15, 30, 900);
    DXSoundProbe(&mainWnd.GetWindow(), 2, sound.frequency);
    SoundSetMode(1);
    if (sound.soundType != 0)
        SoundStart(sound.frequency, 1);
    SoundMarkStarted();
    SoundSetScaleFactors(1.0f, 1.0f);
    SoundSetRolloffFactor(2.0f);
    MusicBufferStop();
    MusicReleaseOnStop();
    MusicStop();
}

void PlayIntroVideos()
{
    for (int32_t i = 0; i < IntroVideoCount; ++i)
    {
        const CStr video = StrFormat("video\\intro%d.twv", i);
        const CStr track = StrFormat("video\\intro%d.tws", i);
        if (VideoOpen(video, track) == 0)
            continue;
        while (VideoShowFrame() != 0 && !platform::IsKeyDown(platform::Key::Escape))
            DispatchPendingMessages();
        VideoClose();
    }
}

// The console scripts run while nothing else may tick: a game they start waits for them.
void RunAutoexecScripts(CMainWnd& mainWnd)
{
    CConsole* console = CConsole::GetInstance();
    if (console == nullptr)
        return;
    CFrameGate::Hold frame = mainWnd.GetGate().TakeFrame();
    console->ExecuteLine("@autoexecEx.con", 0, 0);
    console->ExecuteLine("@autoexec.con", 0, 0);
}

// The style file of the front end's windows.
constexpr const char* FrontEndStyle = "Interface\\DemoMenu.dat";

// The shut-down from graphics on, also taken when the graphics start fails.
void ShutDown(EntryKeys& keys, const SoundSettings& sound, std::unique_ptr<CGame>& game)
{
    SetScriptReportSink(nullptr);
    DebugTextDone();
    // The windows, then the interface style's textures, sounds and fonts while their devices are still there.
    CIfDesktop::ResetToolkit();
    if (sound.soundType != 0)
        SoundShutdown();
    // Packs that only the keep-alive table holds go while the wave cache stands.
    WavePacksRelease();
    GraphDone(0);
    D3DReleaseDirect3D();
    platform::ShowSystemCursor(true);
    keys.sound.reset();
    keys.graphicsEnumeration.reset();
    CProjection::ReleaseObjectReference();
    game.reset();
    keys.processor.reset();
    EffectTexturesRelease();
    MeshReleasePreloaded();
    WavePacksRelease();
    TexturePurge();
    FontCachesRelease();
    FreeJpegLibrary();
}

// The entry function: from the first command-line pass to the end of the main loop and the shut-down.
int32_t RunGame(const CommandArguments& arguments, const char* commandLine)
{
    // Before anything is read: the file-system options and, with them, where the program's files go.
    ParseFileSystemOptions(arguments);
    const CStr outputFolder = CSWDFileSystem::Instance().GetOutputFolder();
    OpenTraceLog(outputFolder);
    SetCrashReportFolder(outputFolder);
    CSplash::Pump();

    platform::KeepDisplayAwake();
    BindJpegLibrary();
    BindOleAutomation();
    BindWinSock();
    InitNameTables();
    if (CConsole* console = CConsole::GetInstance())
        console->SetOutput(&PrintToScreen);
    LoadTranslations();
    CSplash::Pump();

    EntryKeys keys;
    // Every processor this program runs on has the instructions the setting guards; it is still read, so that it
    // stands in the settings as before.
    keys.processor.emplace(CSettingsKey::Root(), "Processor");
    keys.processor->GetDword("CheckMMX", 1);

    CGraphicsServices graphicsServices;
    TextureSystemInit();
    InstallGraphicsHooks();
    CMainWnd mainWnd(CSystemClock::Instance());
    EnumMonitors();
    auto game = std::make_unique<CGame>();
    game->Init();
    platform::ShowSystemCursor(false);
    mainWnd.IgnoreInput();
    ResetGameFlow();
    CSplash::Pump();

    SoundSettings sound;
    if (!mainWnd.Create(WindowWidth, WindowHeight))
    {
        TraceLog("Cannot open the main window: %s\n", platform::Window::GetLastError().c_str());
        CSplash::Hide();
        mainWnd.AcceptInput();
        ShutDown(keys, sound, game);
        return FailStart("The main window cannot be opened: " + platform::Window::GetLastError() + ".",
                         "Start the game on a desktop (DISPLAY or WAYLAND_DISPLAY set, SDL_VIDEODRIVER unset or "
                         "naming a working driver), or without a display with SDL_VIDEODRIVER=offscreen "
                         "LIBGL_ALWAYS_SOFTWARE=1.");
    }
    mainWnd.Show();
    CSplash::Hide();
    DebugTextInit();
    SetScriptReportSink(&DebugTextPrint);

    keys.graphicsEnumeration.emplace(CSettingsKey::Root(), "Graphics\\Enumeration");
    if (GetRendererType(commandLine) == 3)
    {
        D3DCreateDirect3D();
        D3DEnumerateAdapters();
        D3DReleaseDirect3D();
    }
    int32_t choiceExitCode = 0;
    const int32_t device = ChooseDeviceOrConfigure(commandLine, arguments, choiceExitCode);
    if (device < 0)
    {
        keys.graphicsEnumeration.reset();
        keys.processor.reset();
        CProjection::ReleaseObjectReference();
        game.reset();
        return choiceExitCode;
    }
    mainWnd.ShowFramed();

    keys.sound.emplace(CSettingsKey::Root(), "Sound");
    sound.frequency = keys.sound->GetInt("Frequency", 22050);
    sound.soundType = keys.sound->GetInt("SoundType", 2);
    sound.hardwareChannels = keys.sound->GetInt("HardwareChannels", 16);
    sound.softwareChannels = keys.sound->GetInt("SoftwareChannels", 16);

    CDisplayMode mode;
    if (!GetDeviceMode(device, mode))
        mode = CDisplayMode();
    SetInterfaceScreenSize(mode.width, mode.height);
    ReadInterfaceSettings();

    if (GraphInit(device, &mainWnd.GetWindow(), nullptr, 0) == 0)
    {
        const std::string error = GetLastDeviceError();
        mainWnd.AcceptInput();
        ShutDown(keys, sound, game);
        return FailStart("The graphics device cannot be made: " +
                             (error.empty() ? std::string("the graphics start failed") : error) + ".",
                         DeviceAdvice);
    }
    // The device puts pixel centres on whole screen coordinates: the interface's rectangles move half a pixel up and
    // left, so that each texel's centre falls on a pixel's.
    SItemDrawSettings& items = ItemDrawSettings();
    items.filteredOffsetX = items.filteredOffsetY = items.pointOffsetX = items.pointOffsetY = -0.5f;
    SoundSetDefaultVolumes();
    // No views before the scripts run: a game they start ticks on its own thread from here on, and its first tick
    // may make the game's view.
    ResetProjection();
    RunAutoexecScripts(mainWnd);

    keys.intro.emplace(CSettingsKey::Root(), "Intro");
    const bool showIntro = keys.intro->GetDword("ShowOnStart", 1) != 0 && IsBenchmarkRun(arguments) == 0;
    {
        // A game the scripts started ticks on its own thread and steps the sounds and the wave cache: the sound
        // starts under the frame, as the scripts ran.
        CFrameGate::Hold frame = mainWnd.GetGate().TakeFrame();
        StartSound(mainWnd, sound);
    }
    if (showIntro)
        PlayIntroVideos();

    mainWnd.AcceptInput();
    DispatchPendingMessages();
    {
        // The cameras read the game from here on (the main window's services answer the game's view questions).
        CGameCameraWorld cameraWorld;
        TServiceInstall<CCameraWorldReader> cameraWorldInstall(&cameraWorld);
        MouseKbd mouseKbd;
        ParseGameOptions(arguments);
        {
            // A game the scripts started already ticks on its own thread, and its console lines print to the
            // interface's message windows: the interface is made under the frame.
            CFrameGate::Hold frame = mainWnd.GetGate().TakeFrame();
            CGameInterface gameInterface;
            // The front end's look, until interface sets name the style of each part of the game. A game the
            // scripts started has loaded its set, style included, already: that look stays (the set is not read
            // again below, so the front end's would stay instead).
            if (GetLoadedInterfaceSetName().empty() && CIfDesktop::InitInterfaceStyle(FrontEndStyle) == 0)
                TraceLog("The interface style %s cannot be read: windows are drawn without frames\n", FrontEndStyle);
            LoadInterface(static_cast<int32_t>(gameInterface.GetScreenWidth()),
                          static_cast<int32_t>(gameInterface.GetScreenHeight()), nullptr, 0);
            frame.Release();
            mainWnd.MainLoop();
        }
    }
    keys.intro.reset();
    ShutDown(keys, sound, game);
    return GetProgramExitCode();
}

} // namespace

int GameMain(int argc, char** argv)
{
    const CommandArguments arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    const std::string commandLine = BuildCommandLine(argc, argv);
    int32_t exitCode = 0;
    if (!StaticStartup(exitCode))
        return exitCode;
    exitCode = RunGame(arguments, commandLine.c_str());
    StaticShutdown();
    return exitCode;
}
