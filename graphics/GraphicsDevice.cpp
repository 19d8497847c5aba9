/*
 * Picks the drawing device from the command line or, when "-renderer" is absent, from the stored
 * settings, and keeps the result in two file-level variables that the getters read. A failed
 * choice returns -1 and leaves both variables as they were, so a caller can still fall back on the
 * default choice. Only the command line path changes the mode; the settings path supplies just a
 * device index.
 */
#include "graphics/GraphicsDevice.h"

#include "core/CSettingsKey.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{

constexpr const char* RendererOption = "-renderer";
constexpr const char* GraphicsKey = "Graphics";
constexpr const char* DeviceValue = "Device";
constexpr const char* RendererTypeValue = "RendererType";
// The one device: the window system's accelerated drawing.
constexpr const char* DeviceName = "OpenGL";
constexpr int32_t DeviceCount = 1;
constexpr int32_t DefaultRendererType = 1;
constexpr CDisplayMode DefaultMode = {640, 480, 32, 60};

// Stays -1 until a choice succeeds, while the mode below starts at 640 x 480, so GetDeviceMode(0)
// answers even before any choice.
std::atomic<int32_t> g_currentDevice{-1};
CDisplayMode g_currentMode = DefaultMode;

// The length test comes first so that b can be indexed by a's positions. Only A to Z are folded,
// whatever the locale; other bytes must match exactly.
bool EqualNoCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        auto lower = [](unsigned char c)
        {
            return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
        };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

int32_t FindDevice(const std::string& name)
{
    return EqualNoCase(name, DeviceName) ? 0 : -1;
}

} // namespace

bool ReadRendererOption(const char* commandLine, CRendererOption& option)
{
    if (commandLine == nullptr)
        return false;
    const char* at = std::strstr(commandLine, RendererOption);
    if (at == nullptr)
        return false;
    const char* p = at + std::strlen(RendererOption);
    // Testing for the end first keeps p[1] inside the string. For "-renderer
    // ^OpenGL^,800,600,32,60,1" the blank is skipped, the name is "OpenGL", the mode 800 x 600 x
    // 32 at 60 and fullScreen 1.
    if (*p == '\0' || p[1] != '^')
        return false;
    p += 2;
    const char* end = std::strchr(p, '^');
    if (end == nullptr || end[1] != ',')
        return false;
    // Written before the numbers are parsed, so option may be partly changed when the result is
    // false.
    option.deviceName.assign(p, static_cast<size_t>(end - p));
    int values[5] = {};
    int used = 0;
    if (std::sscanf(end + 2, "%d,%d,%d,%d,%d%n", &values[0], &values[1], &values[2], &values[3], &values[4], &used) !=
        5)
        return false;
    option.mode = {values[0], values[1], values[2], values[3]};
    option.fullScreen = values[4];
    return option.mode.width > 0 && option.mode.height > 0;
}

int32_t GetRendererType(const char* commandLine)
{
    // The option is searched for, not parsed: a malformed one gives 3 here although
    // ChooseGraphicsDevice answers -1 for it.
    if (commandLine != nullptr && std::strstr(commandLine, RendererOption) != nullptr)
        return 3;
    int32_t type = -1;
    CSettingsKey graphics(CSettingsKey::Root(), GraphicsKey);
    return graphics.QueryInt(RendererTypeValue, type) ? type : -1;
}

int32_t ChooseGraphicsDevice(const char* commandLine)
{
    int32_t device = -1;
    if (commandLine != nullptr && std::strstr(commandLine, RendererOption) != nullptr)
    {
        CRendererOption option;
        // A malformed option or an unknown name ends the choice; the stored settings are not tried
        // instead.
        if (!ReadRendererOption(commandLine, option))
            return -1;
        device = FindDevice(option.deviceName);
        if (device < 0)
            return -1;
        g_currentMode = option.mode;
    }
    else
    {
        CSettingsKey graphics(CSettingsKey::Root(), GraphicsKey);
        // With DeviceCount at 1, index 0 is the only stored value that passes.
        if (!graphics.QueryInt(DeviceValue, device) || device < 0 || device >= DeviceCount)
            return -1;
    }
    g_currentDevice = device;
    return device;
}

int32_t ChooseDefaultGraphicsDevice()
{
    CSettingsKey graphics(CSettingsKey::Root(), GraphicsKey);
    graphics.SetInt(DeviceValue, 0);
    graphics.SetInt(RendererTypeValue, DefaultRendererType);
    g_currentDevice = 0;
    return 0;
}

bool GetDeviceMode(int32_t deviceIndex, CDisplayMode& mode)
{
    if (deviceIndex < 0 || deviceIndex >= DeviceCount)
        return false;
    mode = g_currentMode;
    return true;
}

int32_t GetCurrentDeviceIndex()
{
    return g_currentDevice;
}

void D3DObjectCreate() {}

void D3DEnumerateAdapters() {}

void D3DObjectRelease() {}
