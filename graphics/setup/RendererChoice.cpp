#include "core/CSettingsKey.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/device/AdapterList.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/setup/GraphSetup.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr const char* RendererOption = "-renderer";
constexpr const char* DefaultKey = "Graphics\\Default";
constexpr int32_t DirectRendererType = 3;

int32_t g_chosenDevice = -1;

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

struct Request
{
    std::string name;
    CDisplayMode mode;
    int32_t fullScreen = 0;
};

int32_t FindAdapterMode(const Request& request, int32_t showAllRefreshRates)
{
    AdapterArray& adapters = AdapterList();
    for (size_t i = 0; i < adapters.size() && adapters[i].Get() != nullptr; ++i)
    {
        CD3DAdapter& adapter = *adapters[i];
        if (!EqualNoCase(adapter.m_name.c_str(), request.name.c_str()) || adapter.m_modes.Get() == nullptr)
            continue;
        for (CD3DMode* mode = adapter.m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
        {
            if (mode->m_width != request.mode.width || mode->m_height != request.mode.height ||
                mode->m_bitDepth != request.mode.depth ||
                (showAllRefreshRates != 0 && mode->m_refreshRate != request.mode.refresh))
                continue;
            mode->m_refreshRate = request.mode.refresh;
            adapter.m_currentMode = mode;
            adapter.m_fullScreen = request.fullScreen;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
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
    if (*p == '\0' || p[1] != '^')
        return false;
    p += 2;
    const char* end = std::strchr(p, '^');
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
    if (commandLine != nullptr && std::strstr(commandLine, RendererOption) != nullptr)
    {
        CRendererOption option;
        if (!ReadRendererOption(commandLine, option))
            return -1;
        request.name = option.deviceName;
        request.mode = option.mode;
        request.fullScreen = option.fullScreen;
    }
    else
    {
        CSettingsKey key(CSettingsKey::Root(), DefaultKey);
        if (!UserHolds(key, {"Renderer", "Width", "Height", "BitDepth", "RefreshRate"}))
            return -1;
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
    return g_chosenDevice;
}

int32_t ChooseDefaultGraphicsDevice()
{
    {
        CSettingsKey key(CSettingsKey::Root(), DefaultKey);
        key.SetString("Renderer", "OpenGL");
        key.SetDword("Width", 640);
        key.SetDword("Height", 480);
        key.SetDword("BitDepth", 32);
        key.SetDword("RefreshRate", 0);
        key.SetDword("FullScreen", 0);
        key.SetInt("RendererType", DirectRendererType);
    }
    if (AdapterList().empty())
    {
        D3DCreateDirect3D();
        D3DEnumerateAdapters();
        D3DReleaseDirect3D();
    }
    return ChooseGraphicsDevice("");
}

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

int32_t GetCurrentDeviceIndex()
{
    return g_chosenDevice;
}
