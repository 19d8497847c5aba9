/*
 * Turns the name of an interface set into a working interface. LoadInterface leads: it stores the
 * screen size, destroys the present interface, reads the set's files if the name differs from the
 * remembered one, then shows a menu screen or rebuilds the in-game windows, depending on the
 * interface mode. The reload and scheme commands both end in it and differ only in whether the
 * remembered name is forgotten first. That name and the player colours are the state kept here;
 * the colours are refilled from the style each time a set file is read.
 */
#include "ui/InterfaceSet.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSWDFile.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/services/InputState.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/FrameOverlays.h"
#include "graphics/frame/InterfaceLights.h"
#include "graphics/services/CTextureService.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/InterfaceOverlay.h"
#include "ui/InterfaceWindows.h"
#include "ui/LayoutFiles.h"
#include "ui/MenuScene.h"
#include "ui/MenuScreens.h"

#include <string>
#include <utility>

namespace
{

constexpr int32_t InterfaceFolder = 5632;
constexpr int32_t NameLength = 1024;
constexpr uint32_t QuitOnNextScreenFlag = 1u << 21;
constexpr uint32_t SchemeBits = 0xF;
// One mouse count moves one pixel at this screen width.
constexpr float MouseFactorPerPixel = 0.0125f;

struct SSetState
{
    // Set before the files are read, so it names the set last asked for, even if its file could
    // not be opened.
    std::string loaded;
    // An entry keeps its old value when a newly read style has no block for it.
    std::array<uint32_t, StyleSets::PlayerColourCount> colours{};
};

SSetState& State()
{
    static SSetState state;
    return state;
}

std::string Trimmed(const char* text)
{
    // The text must not be null. Inner blanks stay: " a b \r\n" becomes "a b", and a text of
    // blanks only becomes empty.
    std::string name = text;
    const size_t begin = name.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    const size_t end = name.find_last_not_of(" \t\r\n");
    return name.substr(begin, end - begin + 1);
}

CStr InterfaceFile(const std::string& name, const char* pattern)
{
    CStr path;
    FormatResourcePath(path, InterfaceFolder, pattern, name.c_str());
    return path;
}

void ReadPlayerColours()
{
    const CIfStyleSet* set = GetStyleSet(StyleSets::Dialog);
    for (int32_t k = 0; k < StyleSets::PlayerColourCount; ++k)
    {
        // The keys are multiples of the first one: with 0x100, k = 0 reads block 0x100 and k = 15
        // reads block 0x1000. A missing block leaves that colour as it was.
        if (const uint32_t* word = GetStyleFirstWord(set, StyleSets::FirstPlayerColourKey * (k + 1), 0))
            State().colours[static_cast<size_t>(k)] = *word;
    }
}

// Loads each file of the set right after its line.
void LoadSetFiles(const std::string& setName)
{
    CSWDFile file;
    const CStr path = InterfaceFile(setName, "%s.int");
    if (file.open(path.c_str(), CStream::ModeRead) == 0)
    {
        // Nothing has been replaced at this point, so the style, textures and layouts of the
        // previous set stay in use.
        TraceLog("Interface set %s cannot be opened\n", path.c_str());
        return;
    }
    const InterfaceSetNames names = ReadInterfaceSetNames(file);
    file.Close();
    using namespace InterfaceSetLine;
    // The style comes first because the player colours are read out of it. A style that fails is
    // only logged, and the set's other files are still loaded.
    if (!names[Style].empty() && CIfDesktop::InitInterfaceStyle(InterfaceFile(names[Style], "%s.dat").c_str()) == 0)
        TraceLog("Interface set %s: the style %s cannot be read\n", setName.c_str(), names[Style].c_str());
    ReadPlayerColours();
    if (!names[Cursor].empty())
        GraphSetCursorTexture(InterfaceFile(names[Cursor], "%s.tex").c_str());
    if (!names[Compass].empty())
        SetCompassTexture(TextureLoad(InterfaceFile(names[Compass], "%s.tex").c_str(), 1, nullptr, 1024));
    // LoadLights is called even without a name; it then gets an empty path, not a bare extension.
    LoadLights(names[Lights].empty() ? "" : InterfaceFile(names[Lights], "%s.ild").c_str());
    // In the four layout calls the argument 1 picks the game's layout and 0 the editor's.
    ReadPanelLayout(InterfaceFile(names[GamePanels], "%s.dat").c_str(), GetPanelLayout(1));
    ReadPanelLayout(InterfaceFile(names[EditorPanels], "%s.dat").c_str(), GetPanelLayout(0));
    ReadPanelLayout(InterfaceFile(names[GameBar], "%s.dat").c_str(), GetBarLayout(1));
    ReadPanelLayout(InterfaceFile(names[EditorBar], "%s.dat").c_str(), GetBarLayout(0));
    ReadDialogLayout(InterfaceFile(names[Dialogs], "%s.dat").c_str(), GetDialogLayout());
}

} // namespace

InterfaceSetNames ReadInterfaceSetNames(CStream& stream)
{
    // Names are stored by position, so the order of the lines is the format. A file holding just
    // "gold" gives "gold" for style, cursor and compass and leaves the other six empty.
    InterfaceSetNames names;
    char buffer[NameLength] = {};
    std::string previous;
    for (int32_t line = 0; line < InterfaceSetLine::Count; ++line)
    {
        // Lines of blanks count as empty.
        std::string name;
        while (name.empty() && stream.IsGood())
        {
            // Cleared before each read, so a read that stores nothing cannot pass off the previous
            // line as a new one.
            buffer[0] = 0;
            stream.ReadLogicalLine(buffer, NameLength, CStream::LineComments);
            name = Trimmed(buffer);
        }
        // A missing cursor or compass line repeats the name before it.
        if (name.empty() && (line == InterfaceSetLine::Cursor || line == InterfaceSetLine::Compass))
            name = previous;
        names[static_cast<size_t>(line)] = name;
        // Keeps the repeated name too: with both cursor and compass missing, the compass takes the
        // cursor's name, which was the style's.
        previous = std::move(name);
    }
    return names;
}

std::string WriteInterfaceSetText(const InterfaceSetNames& names)
{
    // The reader skips this heading as a comment. It also skips blank lines, so a name keeps its
    // position on reading back only if the names before it are not empty.
    std::string text = "// style, cursor, compass, lights, game panels, editor panels, game bar, editor bar, dialogs\r\n";
    for (const std::string& name : names)
        text += name + "\r\n";
    return text;
}

const std::string& GetLoadedInterfaceSetName()
{
    return State().loaded;
}

void ForgetLoadedInterfaceSet()
{
    // Just the name goes; colours, style and layouts stay until the next load replaces them.
    State().loaded.clear();
}

int32_t LoadInterface(int32_t width, int32_t height, const char* setName, int32_t loadOnly)
{
    // Returns 1 on every path, even when files could not be read. A null setName stands for the
    // configured set name, and a nonzero loadOnly stops before a screen or window is made.
    InterfaceState& s = GetInterfaceState();
    SetInterfaceScreenSizeOnly(width, height);
    // Entering the talk layout sets both flags, so a load in the middle of a talk must not leave
    // the new interface locked.
    s.flags &= ~(InterfaceFlag::Disabled | InterfaceFlag::NoCameraMovement);
    if (s.mode == InterfaceMode::Nothing)
        return 1;
    DestroyGameInterface(0);
    // An own copy, so the comparison and the assignment below don't depend on the caller's buffer.
    const std::string name = setName != nullptr ? setName : GetInterfaceSetName();
    if (!name.empty() && name != State().loaded)
    {
        // Remembered before loading: a set that cannot be opened is not tried again on each call,
        // only after it is forgotten or another name has been loaded.
        State().loaded = name;
        LoadSetFiles(name);
    }
    SetMousePosition(width / 2, height / 2);
    GetInputState().z = 0;
    // The factor grows with the width: 800 pixels give 10, 1600 give 20.
    SetMouseBaseFactor(static_cast<float>(width) * MouseFactorPerPixel);
    if (loadOnly != 0)
        return 1;
    if (s.mode == InterfaceMode::FrontEnd)
    {
        // A benchmark campaign about to start, or the menu's background scene, shows the screen itself.
        const MenuFlowHooks& flow = GetMenuFlowHooks();
        const bool benchmarkWaits = CGame::GetState() == CGame::StateStartUp &&
                                    flow.benchmarkCampaignNamed != nullptr && flow.benchmarkCampaignNamed();
        // The quit flag is tested first and wins over the scene and the benchmark.
        if ((s.flags & QuitOnNextScreenFlag) != 0)
            ShowMenuScreen(-1);
        else if (g_bMenuScene == 0 && !benchmarkWaits && IsMainMenuSceneAvailable() == 0)
            ShowMenuScreen(static_cast<int32_t>(s.pendingMenuScreen & 0xFFFF));
        return 1;
    }
    // A game or the editor: the in-game windows (the side views follow flag 7 there).
    RebuildInterfaceWindows();
    // With the menu scene running, the menu screen goes on top of the windows just built, so this
    // must follow the rebuild. Only the low 16 bits of the pending value are the screen number.
    if (g_bMenuScene != 0)
        ShowMenuScreen(static_cast<int32_t>(s.pendingMenuScreen & 0xFFFF));
    return 1;
}

void UnloadInterface()
{
    // Destroys no window; it only makes the next load read the set's files again.
    ForgetLoadedInterfaceSet();
}

int32_t ReloadInterfaceSet()
{
    // The copy must be taken before the name is forgotten, or the reload would fall back to the
    // configured set.
    const std::string name = State().loaded;
    ForgetLoadedInterfaceSet();
    return LoadInterface(GetInterfaceScreenWidth(), GetInterfaceScreenHeight(), name.empty() ? nullptr : name.c_str(),
                         0);
}

int32_t SetInterfaceSchemeBits(int32_t bits)
{
    InterfaceState& s = GetInterfaceState();
    // Only the low four bits change: flags 0x35 with the argument 0x12 become 0x32.
    s.flags = (s.flags & ~SchemeBits) | (static_cast<uint32_t>(bits) & SchemeBits);
    // The name is not forgotten here, so with a set loaded the interface is built again without
    // reading its files.
    const std::string name = State().loaded;
    return LoadInterface(GetInterfaceScreenWidth(), GetInterfaceScreenHeight(), name.empty() ? nullptr : name.c_str(),
                         0);
}

uint32_t GetPlayerColour(int32_t index)
{
    // An index out of range gives 0, which is also what an entry holds before a style has filled
    // it.
    return index >= 0 && index < StyleSets::PlayerColourCount ? State().colours[static_cast<size_t>(index)] : 0;
}

void SetPlayerColour(int32_t index, uint32_t colour)
{
    // An index out of range is ignored. A colour set here lasts until a style with a block for
    // that index is read.
    if (index >= 0 && index < StyleSets::PlayerColourCount)
        State().colours[static_cast<size_t>(index)] = colour;
}

const uint32_t* GetStyleFirstWord(const CIfStyleSet* set, int32_t key, int32_t record)
{
    // Only the low 16 bits of the key select the block.
    return set != nullptr ? FindStyleRecord(set->GetState(key & 0xFFFF), record) : nullptr;
}

int32_t HasStyleBlock(const CIfStyleSet* set, int32_t key)
{
    return set != nullptr && set->GetState(key & 0xFFFF) != nullptr ? 1 : 0;
}

void RegisterInterfaceSetConsoleEntries()
{
    CConsoleVar reload;
    reload.InitCommandRetInt(ConsoleNames::InterfaceReload, &ReloadInterfaceSet)
        .SetHelp("Reads the interface set again (style, cursor, compass, lights and layouts).");
    RegisterConsoleVar(reload);
    CConsoleVar scheme;
    scheme.InitCommandRetIntInt(ConsoleNames::InterfaceScheme, &SetInterfaceSchemeBits)
        .SetHelp("N: the interface scheme's variant (bits 0-3 of the interface flags); the interface is built "
                 "again.");
    RegisterConsoleVar(scheme);
}
