/*
 * Runs the graphics code without real hardware. The constructor installs a backend whose functions
 * report one made-up display and create recording devices, then lists the adapters from it. Start
 * goes through the normal command-line choice and set-up, and the created device is left in static
 * members for the tests to inspect. The destructor releases the device before the backend is
 * replaced.
 */
#include "tests/graphics/GraphicsFixture.h"

#include "core/CSettingsKey.h"
#include "core/TraceLog.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/device/TextureState.h"
#include "platform/ComputerName.h"

#include <fstream>
#include <sstream>

namespace graphicstest
{

// Static because the backend takes plain functions, and CreateRecording has no fixture object to
// reach.
platform::GfxCaps RecordingGraphics::s_caps;
platform::RecordingGfxDevice* RecordingGraphics::s_device = nullptr;
platform::GfxDeviceConfig RecordingGraphics::s_lastConfig;
int RecordingGraphics::s_devicesMade = 0;

namespace
{

std::unique_ptr<platform::GfxDevice> CreateRecording(const platform::GfxDeviceConfig& config, std::string& /*error*/)
{
    auto device = std::make_unique<platform::RecordingGfxDevice>(config.width, config.height);
    device->Caps() = RecordingGraphics::s_caps;
    // A borrowed pointer: ownership goes to the caller with the return value, so it is good only
    // while the graphics code keeps that device.
    RecordingGraphics::s_device = device.get();
    RecordingGraphics::s_lastConfig = config;
    ++RecordingGraphics::s_devicesMade;
    return device;
}

// The usual 4:3 sizes and 1280 x 1024, at 16 and 32 bits, 60 Hz.
std::vector<platform::DisplayInfo> OneDisplay()
{
    // Seven sizes in two formats make 14 modes.
    const int32_t sizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                {1280, 960}, {1280, 1024}, {1600, 1200}};
    std::vector<platform::DisplayModeInfo> modes;
    for (const platform::DisplayFormat format : {platform::DisplayFormat::Rgb565, platform::DisplayFormat::Xrgb8888})
    {
        for (const auto& size : sizes)
            modes.push_back({size[0], size[1], 60, format});
    }
    return {Display(modes)};
}

} // namespace

std::optional<uint32_t> UserDword(const char* keyPath, const char* name)
{
    CSettingsKey key(CSettingsKey::Root(), keyPath);
    platform::SettingsValue value;
    uint32_t number = 0;
    if (!key.QueryUserValue(name, value) || !value.ToDword(number))
        return std::nullopt;
    return number;
}

platform::DisplayInfo Display(std::vector<platform::DisplayModeInfo> modes)
{
    platform::DisplayInfo display;
    display.bounds = {0, 0, 1600, 1200};
    display.workArea = {0, 0, 1600, 1160};
    display.primary = true;
    display.modes = std::move(modes);
    return display;
}

RecordingGraphics::RecordingGraphics()
{
    folder.UseForProgramPaths();
    OpenTraceLog(folder.Path().string().c_str());
    s_caps = platform::GfxCaps();
    s_device = nullptr;
    SetGfxBackend({&CreateRecording, &OneDisplay});
    // Entries left by an earlier test would shift the indices, so the list is emptied before it is
    // filled from the new backend.
    AdapterList().clear();
    D3DEnumerateAdapters();
}

RecordingGraphics::~RecordingGraphics()
{
    GraphRelease(1);
    // The current texture may be one the test made: its reference goes with the test.
    GraphTextureResetState();
    AdapterList().clear();
    GraphSetupData().currentAdapter.Clear();
    SetGfxBackend(NullGfxBackend());
    CloseTraceLog();
}

int32_t RecordingGraphics::Start(int32_t width, int32_t height, int32_t fullScreen)
{
    // The defaults give "-renderer ^OpenGL^,640,480,32,0,0". All six fields are needed, since the
    // option is refused when one is missing.
    const std::string option = "-renderer ^OpenGL^," + std::to_string(width) + "," + std::to_string(height) + ",32,0," +
                               std::to_string(fullScreen);
    const int32_t index = ChooseGraphicsDevice(option.c_str());
    if (index < 0)
        return 0;
    return GraphSetup(index, nullptr, nullptr, 0);
}

platform::RecordingGfxDevice& RecordingGraphics::Device()
{
    // Needs a successful Start before it, as the pointer is null until then.
    return *s_device;
}

std::string RecordingGraphics::Trace() const
{
    // Opened as binary so that line ends stay as written. A file that can't be opened gives an
    // empty text.
    std::ifstream file(folder.Path() / (platform::GetComputerName() + "-Trace.txt"), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace graphicstest
