#pragma once

#include "graphics/device/AdapterList.h"
#include "graphics/device/GfxBackend.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/setup/GraphSetup.h"
#include "platform/RecordingGfxDevice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace graphicstest
{

// A display reporting the modes given, in the given format.
platform::DisplayInfo Display(std::vector<platform::DisplayModeInfo> modes);

// A DWORD of the user's settings (under the program's key), or nothing.
std::optional<uint32_t> UserDword(const char* keyPath, const char* name);

// Graphics over a recording device: settings in a temporary folder, one adapter entry ("OpenGL") with the usual
// modes (the 4:3 sizes and 1280 x 1024 at 16 and 32 bits, 60 Hz, on a 1600 x 1200 desktop), and the recording
// device that the next device creation makes.
class RecordingGraphics : public ::testing::Test
{
protected:
    RecordingGraphics();
    ~RecordingGraphics() override;

    // Creates the device through the set-up for adapter 0 in the mode (640 x 480 x 32 by default).
    int32_t Start(int32_t width = 640, int32_t height = 480, int32_t fullScreen = 0);
    platform::RecordingGfxDevice& Device();
    // The trace log's text so far.
    std::string Trace() const;

    testsupport::TempDir folder;

public:
    // Settings of the next device: applied to the recording device when it is made.
    static platform::GfxCaps s_caps;
    static platform::RecordingGfxDevice* s_device;
    // What the last device was made for.
    static platform::GfxDeviceConfig s_lastConfig;
    // How many recording devices were made (a new device may take the freed one's address).
    static int s_devicesMade;
};

} // namespace graphicstest
