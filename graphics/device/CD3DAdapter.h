#pragma once

#include "core/CRefCounted.h"
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"

#include <cstdint>

// One display mode of an adapter entry; modes form a singly linked list.
class CD3DMode : public CRefCounted
{
public:
    // What a mode can be used for: the display can switch to it (full screen), and a window of its size can be
    // opened. The sizes the display does not list are windowed only; full screen they are drawn on the desktop's own
    // mode, scaled to fit.
    static constexpr int32_t FlagFullScreen = 1;
    static constexpr int32_t FlagWindowed = 2;

    CD3DMode(int32_t width, int32_t height, int32_t bitDepth, int32_t refreshRate,
             int32_t flags = FlagFullScreen | FlagWindowed)
        : m_width(width), m_height(height), m_bitDepth(bitDepth), m_refreshRate(refreshRate), m_flags(flags)
    {
    }

    bool IsDisplayMode() const { return (m_flags & FlagFullScreen) != 0; }

    int32_t m_width;
    int32_t m_height;
    // 16 or 32.
    int32_t m_bitDepth;
    // Hz; 0 for the display's default.
    int32_t m_refreshRate;
    int32_t m_flags;
    CRefCountedPtr<CD3DMode> m_next;
};

// One display and device type the game can draw on, with its modes.
class CD3DAdapter : public CRefCounted
{
public:
    // The only kind of entry the graphics set-up accepts.
    static constexpr int32_t KindDevice = 3;

    // Appends a mode at the end of the list; the first mode becomes the current one.
    void AppendMode(CD3DMode* mode);
    int32_t CountModes() const;

    CStr m_name;
    int32_t m_kind = KindDevice;
    CRefCountedPtr<CD3DMode> m_modes;
    CRefCountedPtr<CD3DMode> m_currentMode;
    int32_t m_fullScreen = 0;
    // The display the entry stands for.
    int32_t m_monitor = 0;
    int32_t m_adapterOrdinal = 0;
    // 1 hardware, 2 the software renderer.
    int32_t m_deviceType = 1;
    int32_t m_hardwareTransform = 0;
    // The display's desktop size and the part of it windows may cover (without panels and docks); 0 when unknown.
    int32_t m_desktopWidth = 0;
    int32_t m_desktopHeight = 0;
    int32_t m_usableWidth = 0;
    int32_t m_usableHeight = 0;
};
