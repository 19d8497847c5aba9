/*
 * Turns a request for a graphics device, taken from the command line or else from the user's
 * settings, into an adapter list entry with a current mode. ChooseGraphicsDevice fills a Request
 * from one of the two sources, FindAdapterMode matches the device name, and ChooseMode picks or
 * makes a mode. The result is kept as an index in g_chosenDevice and as the mode and full-screen
 * flag in the adapter itself. The adapter list must be filled before a choice is made;
 * ChooseDefaultGraphicsDevice fills it when empty. A failed choice returns -1 and leaves its
 * reason in a shared error text.
 */
#include "core/CSettingsKey.h"
#include "core/TraceLog.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/device/AdapterList.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/setup/GraphSetup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr const char* RendererOption = "-renderer";
constexpr const char* DefaultKey = "Graphics\\Default";
constexpr int32_t DirectRendererType = 3;

// An index into AdapterList(), so it means something only while that list keeps its order; -1
// stands for no device.
int32_t g_chosenDevice = -1;

// Folds only the letters A to Z. Strings of different lengths differ at the shorter one's
// terminator, so the loop stops there and reads past neither end.
bool EqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b)))
            return false;
        if (*a == '\0')
            return true;
    }
}

// Tests presence only and stops at the first missing name; the values are read later by the
// caller.
bool UserHolds(const CSettingsKey& key, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        platform::SettingsValue value;
        if (!key.QueryUserValue(name, value))
            return false;
    }
    return true;
}

// The least size a request may ask for, and also the floor that ShrinkToFit applies to its result.
constexpr int32_t MinWidth = 640;
constexpr int32_t MinHeight = 480;

// Holds the reason for the last failed choice. ChooseGraphicsDevice clears it at its start, so
// after a successful choice it is empty.
std::string& ChoiceError()
{
    static std::string text;
    return text;
}

bool Fail(const std::string& text)
{
    ChoiceError() = text;
    TraceLog("Graphics device choice: %s\n", text.c_str());
    return false;
}

// The common form of a choice, so that the search does not depend on whether the command line or
// the settings supplied it.
struct Request
{
    std::string name;
    CDisplayMode mode;
    int32_t fullScreen = 0;
};

std::string SizeText(int32_t width, int32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// The largest size of the same shape that fits the area, no smaller than the least window.
void ShrinkToFit(int32_t& width, int32_t& height, int32_t areaWidth, int32_t areaHeight)
{
    // An area of zero or less means its size is not known, and the requested size is then kept as
    // it is.
    if (areaWidth <= 0 || areaHeight <= 0 || (width <= areaWidth && height <= areaHeight))
        return;
    // The products are formed in 64 bits because two 32-bit sizes multiplied can overflow. The
    // width must not be zero here; ChooseMode has already refused sizes below the minimum.
    const int64_t w = width;
    const int64_t h = height;
    // Fits the width first and falls back to the height when the result is too tall. For 1600 x
    // 1200 in an area of 1920 x 1000 the height would be 1440, so it becomes 1000 and the width
    // 1600 * 1000 / 1200 = 1333.
    int64_t fitWidth = areaWidth;
    int64_t fitHeight = h * areaWidth / w;
    if (fitHeight > areaHeight)
    {
        fitHeight = areaHeight;
        fitWidth = w * areaHeight / h;
    }
    // The floor is applied to each side separately, so a small area can change the shape: 1920 x
    // 1080 in 800 x 600 gives 800 x 450, which is raised to 800 x 480.
    width = std::max(static_cast<int32_t>(fitWidth), MinWidth);
    height = std::max(static_cast<int32_t>(fitHeight), MinHeight);
}

// The first mode of the size and depth; with `displayMode` only those the display lists (and, with
// `showAllRefreshRates`, at the refresh rate), without it only those it does not list.
CD3DMode* FindListed(CD3DAdapter& adapter, int32_t width, int32_t height, int32_t depth, bool displayMode,
                     int32_t showAllRefreshRates, int32_t refresh)
{
    for (CD3DMode* mode = adapter.m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
    {
        if (mode->m_width != width || mode->m_height != height || mode->m_bitDepth != depth ||
            mode->IsDisplayMode() != displayMode)
            continue;
        // The refresh rate matters only for display modes, and only while the settings ask for all
        // rates to be told apart.
        if (displayMode && showAllRefreshRates != 0 && mode->m_refreshRate != refresh)
            continue;
        return mode;
    }
    return nullptr;
}

// A mode the display does not list (drawn in a window, or scaled on the desktop's mode), made when missing.
CD3DMode* WindowedMode(CD3DAdapter& adapter, int32_t width, int32_t height, int32_t depth)
{
    // Reusing an earlier entry keeps repeated requests for one size from growing the mode list.
    if (CD3DMode* mode = FindListed(adapter, width, height, depth, false, 0, 0))
        return mode;
    // The temporary pointer holds the new mode's reference until AppendMode has returned. The mode
    // is then looked up again, so the caller gets an entry of the list itself, or null.
    adapter.AppendMode(
        CRefCountedPtr<CD3DMode>::Adopted(new CD3DMode(width, height, depth, 0, CD3DMode::FlagWindowed)).Get());
    return FindListed(adapter, width, height, depth, false, 0, 0);
}

// The nearest display mode at least as large as the request and close to it (at most half as large again each way).
CD3DMode* NearestLarger(CD3DAdapter& adapter, const CDisplayMode& wanted, int32_t showAllRefreshRates)
{
    CD3DMode* best = nullptr;
    for (CD3DMode* mode = adapter.m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
    {
        // The comparison by 2 and 3 is a limit of one and a half without fractions. For 800 x 600
        // the limit is 1200 x 900: 1024 x 768 qualifies, while 1280 x 720 fails because 2560 is
        // more than 2400.
        if (!mode->IsDisplayMode() || mode->m_bitDepth != wanted.depth || mode->m_width < wanted.width ||
            mode->m_height < wanted.height || mode->m_width * 2 > wanted.width * 3 ||
            mode->m_height * 2 > wanted.height * 3)
            continue;
        if (showAllRefreshRates != 0 && mode->m_refreshRate != wanted.refresh)
            continue;
        const int64_t area = static_cast<int64_t>(mode->m_width) * mode->m_height;
        // The smallest area wins, and of equal areas the mode that comes first in the list.
        if (best == nullptr || area < static_cast<int64_t>(best->m_width) * best->m_height)
            best = mode;
    }
    return best;
}

// Picks the entry's mode for the request: windowed any size from 640 x 480 (shrunk to the usable area); full screen
// the display's mode of that size, else its nearest larger one, else the desktop's own mode with the picture scaled.
CD3DMode* ChooseMode(CD3DAdapter& adapter, const Request& request, int32_t showAllRefreshRates)
{
    const CDisplayMode& wanted = request.mode;
    if (wanted.width < MinWidth || wanted.height < MinHeight)
    {
        Fail("the size " + SizeText(wanted.width, wanted.height) + " is below the least of " +
             SizeText(MinWidth, MinHeight));
        return nullptr;
    }
    if (wanted.depth != 16 && wanted.depth != 32)
    {
        Fail("the bit depth " + std::to_string(wanted.depth) + " is neither 16 nor 32");
        return nullptr;
    }
    if (request.fullScreen == 0)
    {
        int32_t width = wanted.width;
        int32_t height = wanted.height;
        ShrinkToFit(width, height, adapter.m_usableWidth, adapter.m_usableHeight);
        if (width != wanted.width || height != wanted.height)
            TraceLog("Graphics: a window of %dx%d does not fit the desktop's usable %dx%d: it is shrunk to %dx%d\n",
                     wanted.width, wanted.height, adapter.m_usableWidth, adapter.m_usableHeight, width, height);
        // A window may borrow a mode the display lists, whatever its refresh rate; a separate
        // windowed entry is needed only when none has this size and depth.
        CD3DMode* mode = FindListed(adapter, width, height, wanted.depth, true, 0, 0);
        return mode != nullptr ? mode : WindowedMode(adapter, width, height, wanted.depth);
    }
    if (CD3DMode* mode =
            FindListed(adapter, wanted.width, wanted.height, wanted.depth, true, showAllRefreshRates, wanted.refresh))
        return mode;
    if (CD3DMode* mode = NearestLarger(adapter, wanted, showAllRefreshRates))
    {
        TraceLog("Graphics: the display has no %dx%d mode; full screen uses its nearest larger mode %dx%d\n",
                 wanted.width, wanted.height, mode->m_width, mode->m_height);
        return mode;
    }
    // The last resort scales the picture to the desktop, which cannot be worked out without a
    // usable desktop size.
    if (adapter.m_desktopWidth < MinWidth || adapter.m_desktopHeight < MinHeight)
    {
        Fail("the display lists no mode for full screen near " + SizeText(wanted.width, wanted.height) +
             " and its desktop size is unknown");
        return nullptr;
    }
    // The picture keeps its shape inside the desktop: 1600 x 1200 on a 1366 x 768 desktop becomes
    // 1024 x 768.
    int32_t width = wanted.width;
    int32_t height = wanted.height;
    ShrinkToFit(width, height, adapter.m_desktopWidth, adapter.m_desktopHeight);
    TraceLog("Graphics: the display has no mode close to %dx%d; full screen uses the desktop's %dx%d with the %dx%d "
             "picture scaled to fit\n",
             wanted.width, wanted.height, adapter.m_desktopWidth, adapter.m_desktopHeight, width, height);
    return WindowedMode(adapter, width, height, wanted.depth);
}

// Returns the index of the matching adapter, or -1 with the reason stored by Fail. On success it
// also changes that adapter: its current mode and its full-screen flag are the ones later code
// reads.
int32_t FindAdapterMode(const Request& request, int32_t showAllRefreshRates)
{
    AdapterArray& adapters = AdapterList();
    if (adapters.empty() || adapters[0].Get() == nullptr)
    {
        Fail("no display was found to draw on");
        return -1;
    }
    for (size_t i = 0; i < adapters.size() && adapters[i].Get() != nullptr; ++i)
    {
        CD3DAdapter& adapter = *adapters[i];
        // An entry with the right name but no modes is passed over, so a later entry of the same
        // name can still match.
        if (!EqualNoCase(adapter.m_name.c_str(), request.name.c_str()) || adapter.m_modes.Get() == nullptr)
            continue;
        CD3DMode* mode = ChooseMode(adapter, request, showAllRefreshRates);
        // Once a named adapter has modes, a failed mode choice ends the search; ChooseMode has
        // already stored the reason.
        if (mode == nullptr)
            return -1;
        mode->m_refreshRate = request.mode.refresh;
        adapter.m_currentMode = mode;
        adapter.m_fullScreen = request.fullScreen;
        return static_cast<int32_t>(i);
    }
    Fail("there is no graphics device named \"" + request.name + "\"");
    return -1;
}

} // namespace

// Parses the option by position. For example -renderer ^OpenGL^,1024,768,32,60,1 gives the name
// OpenGL, the mode 1024 x 768 at depth 32 and refresh rate 60, and full screen 1. When it returns
// false the option may already hold the name, so its content counts only after true.
bool ReadRendererOption(const char* commandLine, CRendererOption& option)
{
    if (commandLine == nullptr)
        return false;
    const char* at = std::strstr(commandLine, RendererOption);
    if (at == nullptr)
        return false;
    const char* p = at + std::strlen(RendererOption);
    // One separating character, whatever it is, must stand between the option and the opening
    // caret. Testing it for the terminator first keeps p[1] inside the string.
    if (*p == '\0' || p[1] != '^')
        return false;
    p += 2;
    const char* end = std::strchr(p, '^');
    // A name that is too long is refused here, whereas one from the settings is cut to the limit.
    if (end == nullptr || end[1] != ',' || static_cast<size_t>(end - p) > MaxRendererNameLength)
        return false;
    option.deviceName.assign(p, static_cast<size_t>(end - p));
    int values[5] = {};
    if (std::sscanf(end + 2, "%d,%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3], &values[4]) != 5)
        return false;
    option.mode = {values[0], values[1], values[2], values[3]};
    option.fullScreen = values[4];
    return true;
}

int32_t GetRendererType(const char* commandLine)
{
    // The presence of the option decides; its content is not parsed here, so a malformed one still
    // gives this type.
    if (commandLine != nullptr && std::strstr(commandLine, RendererOption) != nullptr)
        return DirectRendererType;
    CSettingsKey key(CSettingsKey::Root(), DefaultKey);
    if (!UserHolds(key, {"Renderer", "Width", "Height", "BitDepth", "RefreshRate", "RendererType"}))
        return -1;
    return key.GetInt("RendererType", -1);
}

int32_t ChooseGraphicsDevice(const char* commandLine)
{
    Request request;
    ChoiceError().clear();
    // The option rules out the settings even when it is malformed: the choice then fails instead
    // of falling back to them.
    const bool fromCommandLine = commandLine != nullptr && std::strstr(commandLine, RendererOption) != nullptr;
    if (fromCommandLine)
    {
        CRendererOption option;
        if (!ReadRendererOption(commandLine, option))
        {
            Fail("the option -renderer is malformed: it takes -renderer ^NAME^,WIDTH,HEIGHT,DEPTH,REFRESH,FULLSCREEN");
            return -1;
        }
        request.name = option.deviceName;
        request.mode = option.mode;
        request.fullScreen = option.fullScreen;
    }
    else
    {
        CSettingsKey key(CSettingsKey::Root(), DefaultKey);
        // FullScreen is not among the required names, because a missing value is read below as 0,
        // a window.
        if (!UserHolds(key, {"Renderer", "Width", "Height", "BitDepth", "RefreshRate"}))
        {
            ChoiceError() = "the settings choose no graphics device";
            return -1;
        }
        request.name = key.GetString("Renderer", "").c_str();
        if (request.name.size() > MaxRendererNameLength)
            request.name.resize(MaxRendererNameLength);
        request.mode.width = static_cast<int32_t>(key.GetDword("Width", 640));
        request.mode.height = static_cast<int32_t>(key.GetDword("Height", 480));
        request.mode.depth = static_cast<int32_t>(key.GetDword("BitDepth", 16));
        request.mode.refresh = static_cast<int32_t>(key.GetDword("RefreshRate", 0));
        request.fullScreen = static_cast<int32_t>(key.GetDword("FullScreen", 0));
    }
    CSettingsKey setup(CSettingsKey::Root(), "Graphics\\Setup");
    const int32_t showAll = static_cast<int32_t>(setup.GetDword("ShowAllRefreshRates", 0));
    g_chosenDevice = FindAdapterMode(request, showAll);
    // A choice from the command line holds for this run and is not written to the user's settings.
    if (g_chosenDevice < 0 || fromCommandLine)
        return g_chosenDevice;
    // A size the display or the desktop cannot give is replaced in the settings by the one chosen.
    const CD3DMode& chosen = *AdapterList()[static_cast<size_t>(g_chosenDevice)]->m_currentMode;
    // Only a changed size triggers the rewrite, but depth and refresh rate are written along with
    // it so that the four values describe one mode.
    if (chosen.m_width != request.mode.width || chosen.m_height != request.mode.height)
    {
        CSettingsKey key(CSettingsKey::Root(), DefaultKey);
        key.SetDword("Width", static_cast<uint32_t>(chosen.m_width));
        key.SetDword("Height", static_cast<uint32_t>(chosen.m_height));
        key.SetDword("BitDepth", static_cast<uint32_t>(chosen.m_bitDepth));
        key.SetDword("RefreshRate", static_cast<uint32_t>(chosen.m_refreshRate));
        TraceLog("Graphics: the settings now hold %dx%d\n", chosen.m_width, chosen.m_height);
    }
    return g_chosenDevice;
}

int32_t ChooseDefaultGraphicsDevice()
{
    {
        // The inner block ends this key's life before ChooseGraphicsDevice opens the same key and
        // reads the values back.
        CSettingsKey key(CSettingsKey::Root(), DefaultKey);
        key.SetString("Renderer", "OpenGL");
        key.SetDword("Width", 640);
        key.SetDword("Height", 480);
        key.SetDword("BitDepth", 32);
        key.SetDword("RefreshRate", 0);
        key.SetDword("FullScreen", 0);
        key.SetInt("RendererType", DirectRendererType);
    }
    // Direct3D is created just for the enumeration and released straight after; an adapter list
    // that is already filled is used as it stands.
    if (AdapterList().empty())
    {
        D3DCreateDirect3D();
        D3DEnumerateAdapters();
        D3DReleaseDirect3D();
    }
    // The empty command line holds no option, which sends the choice down the settings path to the
    // defaults written above.
    return ChooseGraphicsDevice("");
}

// Saves the mode of the set-up's current adapter, which is not looked up through g_chosenDevice.
// Without an adapter or a current mode the settings stay as they are; the device name and the
// full-screen value are not touched.
void WriteDisplayMode()
{
    const CD3DAdapter* adapter = GraphSetupData().currentAdapter.Get();
    const CD3DMode* mode = adapter != nullptr ? adapter->m_currentMode.Get() : nullptr;
    if (mode == nullptr)
        return;
    CSettingsKey key(CSettingsKey::Root(), DefaultKey);
    key.SetDword("Width", static_cast<uint32_t>(mode->m_width));
    key.SetDword("Height", static_cast<uint32_t>(mode->m_height));
    key.SetDword("BitDepth", static_cast<uint32_t>(mode->m_bitDepth));
    key.SetDword("RefreshRate", static_cast<uint32_t>(mode->m_refreshRate));
}

// Leaves mode unchanged when it returns false, which happens for an index outside the list,
// including -1, and for an adapter that has no current mode yet.
bool GetDeviceMode(int32_t deviceIndex, CDisplayMode& mode)
{
    const AdapterArray& adapters = AdapterList();
    if (deviceIndex < 0 || deviceIndex >= static_cast<int32_t>(adapters.size()))
        return false;
    const CD3DMode* current = adapters[deviceIndex]->m_currentMode.Get();
    if (current == nullptr)
        return false;
    mode = {current->m_width, current->m_height, current->m_bitDepth, current->m_refreshRate};
    return true;
}

// The reference is to the shared text itself, so its content changes with the next choice; copy it
// to keep it.
const std::string& GetGraphicsChoiceError()
{
    return ChoiceError();
}

int32_t GetCurrentDeviceIndex()
{
    return g_chosenDevice;
}
