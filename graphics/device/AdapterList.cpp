/*
 * Builds the list of adapter entries, each pairing a display with the hardware or software
 * renderer and carrying its own chain of modes. D3DEnumerateAdapters reads the settings and the
 * backend's displays and passes them to D3DEnumerateModes, which makes an entry, notes the desktop
 * size, adds the display's usable modes and then the window sizes. That order matters:
 * AddWindowSizes reads the desktop size and skips what the display's modes already cover. The
 * entries collect in the one list behind AdapterList, which this code only appends to.
 */
#include "graphics/device/AdapterList.h"

#include "core/CSettingsKey.h"
#include "core/Format.h"
#include "graphics/device/GfxBackend.h"

#include <algorithm>

namespace
{

constexpr int32_t MinWidth = 640;
constexpr int32_t MinHeight = 480;
// The window sizes the settings and menus can ask for; every entry offers them (and the desktop's size) whatever the
// display lists for full screen.
constexpr int32_t WindowSizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                      {1280, 960}, {1280, 1024}, {1600, 1200}};

bool IsUsable(const platform::DisplayModeInfo& mode)
{
    // A depth of 0 marks a format the game cannot use, so such a mode is dropped however large it
    // is.
    return mode.width >= MinWidth && mode.height >= MinHeight && BitDepthOfFormat(mode.format) != 0;
}

bool HasSize(const CD3DAdapter& adapter, int32_t width, int32_t height, int32_t depth)
{
    for (const CD3DMode* mode = adapter.m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
    {
        // Refresh rate and window flag are not compared, so a full-screen mode of this size and
        // depth also stops a windowed one from being added.
        if (mode->m_width == width && mode->m_height == height && mode->m_bitDepth == depth)
            return true;
    }
    return false;
}

// Appends the window sizes (and the desktop's) the entry does not list yet, at 16 and 32 bits, as windowed modes.
void AddWindowSizes(CD3DAdapter& adapter)
{
    for (const int32_t depth : {16, 32})
    {
        auto add = [&](int32_t width, int32_t height) {
            // Also drops a desktop size of 0 x 0, which SetDesktop stores for an empty display
            // rectangle, and a desktop size equal to one of the fixed ones.
            if (width < MinWidth || height < MinHeight || HasSize(adapter, width, height, depth))
                return;
            // The temporary pointer takes over the new mode's first reference and holds it until
            // AppendMode has linked the mode.
            adapter.AppendMode(
                CRefCountedPtr<CD3DMode>::Adopted(new CD3DMode(width, height, depth, 0, CD3DMode::FlagWindowed))
                    .Get());
        };
        for (const auto& size : WindowSizes)
            add(size[0], size[1]);
        add(adapter.m_desktopWidth, adapter.m_desktopHeight);
    }
}

// Merging keeps 4:3 sizes and 1280 x 1024 only, and raises the rate of a listed mode of the same size and depth
// instead of listing the new one.
void AddMerged(CD3DAdapter& adapter, int32_t width, int32_t height, int32_t depth, int32_t rate)
{
    // 1024 x 768 gives exactly 0.75 and passes; 1280 x 1024 gives 0.8 and needs its own exception;
    // 1920 x 1080 gives 0.5625 and is left out.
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
        // The format itself is not kept, so without merging, an Xrgb8888 and an Argb8888 mode of
        // one size both become 32-bit modes.
        const int32_t depth = BitDepthOfFormat(mode.format);
        if (merge)
            AddMerged(adapter, mode.width, mode.height, depth, mode.refreshRate);
        else
            adapter.AppendMode(
                CRefCountedPtr<CD3DMode>::Adopted(new CD3DMode(mode.width, mode.height, depth, mode.refreshRate))
                    .Get());
    }
}

// Device type 1 is hardware and 2 software, as D3DEnumerateModes passes them. Desktop size and
// modes are left for the caller to fill in.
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

void SetDesktop(CD3DAdapter& entry, const platform::DisplayInfo& display)
{
    // Sizes are edge differences, so a second display spanning 1920 to 3840 is 1920 wide; a
    // reversed rectangle counts as 0.
    entry.m_desktopWidth = std::max(display.bounds.right - display.bounds.left, 0);
    entry.m_desktopHeight = std::max(display.bounds.bottom - display.bounds.top, 0);
    entry.m_usableWidth = std::max(display.workArea.right - display.workArea.left, 0);
    entry.m_usableHeight = std::max(display.workArea.bottom - display.workArea.top, 0);
    // If either side of the work area is 0, both are taken from the desktop, so the pair comes
    // from one rectangle.
    if (entry.m_usableWidth == 0 || entry.m_usableHeight == 0)
    {
        entry.m_usableWidth = entry.m_desktopWidth;
        entry.m_usableHeight = entry.m_desktopHeight;
    }
}

} // namespace

AdapterArray& AdapterList()
{
    // Built at the first call; later calls return the same list.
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
        const platform::DisplayInfo& display = displays[i];
        const std::vector<platform::DisplayModeInfo>& modes = display.modes;
        const CStr name = AdapterNameOfDisplay(ordinal);
        if (software != 0)
        {
            CRefCountedPtr<CD3DAdapter> entry = MakeEntry(name + "(Software)", ordinal, 2);
            SetDesktop(*entry, display);
            FillModes(*entry, modes, false);
            AddWindowSizes(*entry);
            list.push_back(entry);
        }
        if (hardware != 0)
        {
            CRefCountedPtr<CD3DAdapter> entry = MakeEntry(name, ordinal, 1);
            SetDesktop(*entry, display);
            FillModes(*entry, modes, showAllRefreshRates == 0);
            AddWindowSizes(*entry);
            list.push_back(entry);
        }
    }
}

void D3DEnumerateAdapters()
{
    CSettingsKey enumeration(CSettingsKey::Root(), "Graphics\\Enumeration");
    // Leaves the list as it is, so no adapter is added from here.
    if (enumeration.GetDword("Direct3D", 1) == 0)
        return;
    const int32_t hardware = static_cast<int32_t>(enumeration.GetDword("Hardware", 1));
    const int32_t software = static_cast<int32_t>(enumeration.GetDword("Software", 0));
    CSettingsKey setup(CSettingsKey::Root(), "Graphics\\Setup");
    const int32_t showAll = static_cast<int32_t>(setup.GetDword("ShowAllRefreshRates", 0));
    const GfxBackend& backend = GetGfxBackend();
    // A backend without a display lister gives no displays and so no entries.
    const std::vector<platform::DisplayInfo> displays =
        backend.listDisplays != nullptr ? backend.listDisplays() : std::vector<platform::DisplayInfo>();
    // This appends, so a second call would list each display again.
    D3DEnumerateModes(displays, software, hardware, showAll, AdapterList());
}
