#pragma once

// The start-up the drawing benchmarks share: SDL's offscreen driver (Mesa's software rasteriser unless a display
// says otherwise), settings files in a temporary folder, and the game's OpenGL device on a 640 x 480 window.
#include "graphics/GraphicsDevice.h"
#include "graphics/device/AdapterList.h"
#include "graphics/device/GfxBackend.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/setup/GraphSetup.h"
#include "platform/media/GfxBackends.h"
#include "platform/media/Window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

class OffscreenGlBench
{
public:
    // Makes the temporary folder and points the settings files into it; Start brings the device up.
    explicit OffscreenGlBench(const char* name)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        std::random_device random;
        m_folder = std::filesystem::temp_directory_path() /
                   ("tarnhelve-bench-" + std::string(name) + "-" + std::to_string(random()));
        std::filesystem::create_directories(m_folder);
        setenv("TARNHELVE_USER_SETTINGS", (m_folder / "user.ini").c_str(), 1);
        setenv("TARNHELVE_MACHINE_SETTINGS", (m_folder / "machine.ini").c_str(), 1);
    }
    ~OffscreenGlBench()
    {
        Stop();
        std::filesystem::remove_all(m_folder);
    }
    OffscreenGlBench(const OffscreenGlBench&) = delete;
    OffscreenGlBench& operator=(const OffscreenGlBench&) = delete;

    // True when the device came up; otherwise the reason went to standard error.
    bool Start()
    {
        SetGfxBackend({&platform::CreateGfxDevice, &platform::ListDisplays});
        D3DEnumerateAdapters();
        SetGraphSwapInterval(0);
        m_started = true;
        m_ready = m_window.Create("bench", 0, 0, 640, 480, true) &&
                  GraphSetup(ChooseGraphicsDevice("-renderer ^OpenGL^,640,480,32,0,0"), &m_window, nullptr, 0) != 0;
        if (!m_ready)
            std::fprintf(stderr, "No OpenGL device: %s\n", GetLastDeviceError().c_str());
        return m_ready;
    }
    void Stop()
    {
        if (!m_started)
            return;
        GraphRelease(1);
        m_window.Destroy();
        m_started = false;
        m_ready = false;
    }

    bool IsReady() const { return m_ready; }
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    platform::Window m_window;
    bool m_started = false;
    bool m_ready = false;
};
