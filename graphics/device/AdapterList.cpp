#include "graphics/device/AdapterList.h"

#include "core/CSettingsKey.h"
#include "core/Format.h"
#include "graphics/device/GfxBackend.h"

namespace
{

constexpr int32_t MinWidth = 640;
constexpr int32_t MinHeight = 480;
constexpr int32_t FallbackRefreshRate = 60;

// Offered when a display reports no usable mode (the offscreen driver reports none).
constexpr int32_t FallbackSizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                        {1280, 960}, {1280, 1024}, {1600, 1200}};

bool IsUsable(const platform::DisplayModeInfo& mode)
{
    return mode.width >= MinWidth && mode.height >= MinHeight && BitDepthOfFormat(mode.format) != 0;
}

std::vector<platform::DisplayModeInfo> FallbackModes()
{
    std::vector<platform::DisplayModeInfo> modes;
    for (const platform::DisplayFormat format : {platform::DisplayFormat::Rgb565, platform::DisplayFormat::Xrgb8888})
    {
        for (const auto& size : FallbackSizes)
            modes.push_back({size[0], size[1], FallbackRefreshRate, format});
    }
    return modes;
}

// Merging keeps 4:3 sizes and 1280 x 1024 only, and raises the rate of a listed mode of the same size and depth
// instead of listing the new one.
void AddMerged(CD3DAdapter& adapter, int32_t width, int32_t height, int32_t depth, int32_t rate)
{
    const bool fourByThree = static_cast<float>(height) / static_cast<float>(width) == 0.75f;
    if (!fourByThree && !(width == 1280 && height == 1024))
        return;
    bool raised = false;
    for (CD3DMode* mode = adapter.m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
    {
        if (mode->m_width == width && mode->m_height == height && mode->m_bitDepth == depth &&
            mode->m_refreshRate < rate)
        {
            mode->m_refreshRate = rate;
            raised = true;
        }
    }
    if (!raised)
        adapter.AppendMode(CRefCountedPtr<CD3DMode>::Adopted(new CD3DMode(width, height, depth, rate)).Get());
}

void FillModes(CD3DAdapter& adapter, const std::vector<platform::DisplayModeInfo>& modes, bool merge)
{
    for (const platform::DisplayModeInfo& mode : modes)
    {
        if (!IsUsable(mode))
            continue;
        const int32_t depth = BitDepthOfFormat(mode.format);
        if (merge)
            AddMerged(adapter, mode.width, mode.height, depth, mode.refreshRate);
        else
            adapter.AppendMode(
                CRefCountedPtr<CD3DMode>::Adopted(new CD3DMode(mode.width, mode.height, depth, mode.refreshRate))
                    .Get());
    }
}

CRefCountedPtr<CD3DAdapter> MakeEntry(const CStr& name, int32_t ordinal, int32_t deviceType)
{
    CRefCountedPtr<CD3DAdapter> entry = CRefCountedPtr<CD3DAdapter>::Adopted(new CD3DAdapter);
    entry->m_name = name;
    entry->m_kind = CD3DAdapter::KindDevice;
    entry->m_adapterOrdinal = ordinal;
    entry->m_monitor = ordinal;
    entry->m_deviceType = deviceType;
    // Every OpenGL 3.3 device transforms vertices itself; the software renderer's entry says no, as it should.
    entry->m_hardwareTransform = deviceType == 1 ? 1 : 0;
    return entry;
}

} // namespace

AdapterArray& AdapterList()
{
    static AdapterArray list;
    return list;
}

int32_t BitDepthOfFormat(platform::DisplayFormat format)
{
    switch (format)
    {
    case platform::DisplayFormat::Xrgb8888:
    case platform::DisplayFormat::Argb8888:
        return 32;
    case platform::DisplayFormat::Rgb565:
    case platform::DisplayFormat::Rgb555:
    case platform::DisplayFormat::Argb1555:
    case platform::DisplayFormat::Argb4444:
        return 16;
    case platform::DisplayFormat::Rgb24:
    case platform::DisplayFormat::Other:
        break;
    }
    return 0;
}

CStr AdapterNameOfDisplay(int32_t displayIndex)
{
    return displayIndex == 0 ? CStr("OpenGL") : StrFormat("OpenGL (display %d)", displayIndex);
}

void D3DEnumerateModes(const std::vector<platform::DisplayInfo>& displays, int32_t software, int32_t hardware,
                       int32_t showAllRefreshRates, AdapterArray& list)
{
    for (size_t i = 0; i < displays.size(); ++i)
    {
        const int32_t ordinal = static_cast<int32_t>(i);
        bool usable = false;
        for (const platform::DisplayModeInfo& mode : displays[i].modes)
            usable = usable || IsUsable(mode);
        const std::vector<platform::DisplayModeInfo> modes = usable ? displays[i].modes : FallbackModes();
        const CStr name = AdapterNameOfDisplay(ordinal);
        if (software != 0)
        {
            CRefCountedPtr<CD3DAdapter> entry = MakeEntry(name + "(Software)", ordinal, 2);
            FillModes(*entry, modes, false);
            list.push_back(entry);
        }
        if (hardware != 0)
        {
            CRefCountedPtr<CD3DAdapter> entry = MakeEntry(name, ordinal, 1);
            FillModes(*entry, modes, showAllRefreshRates == 0);
            list.push_back(entry);
        }
    }
}

void D3DEnumerateAdapters()
{
    CSettingsKey enumeration(CSettingsKey::Root(), "Graphics\\Enumeration");
    if (enumeration.GetDword("Direct3D", 1) == 0)
        return;
    const int32_t hardware = static_cast<int32_t>(enumeration.GetDword("Hardware", 1));
    const int32_t software = static_cast<int32_t>(enumeration.GetDword("Software", 0));
    CSettingsKey setup(CSettingsKey::Root(), "Graphics\\Setup");
    const int32_t showAll = static_cast<int32_t>(setup.GetDword("ShowAllRefreshRates", 0));
    const GfxBackend& backend = GetGfxBackend();
    const std::vector<platform::DisplayInfo> displays =
        backend.listDisplays != nullptr ? backend.listDisplays() : std::vector<platform::DisplayInfo>();
    D3DEnumerateModes(displays, software, hardware, showAll, AdapterList());
}
