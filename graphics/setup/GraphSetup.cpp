/*
 * Brings the graphics device up and down and holds the state that drawing code shares through
 * GraphSetupData. GraphSetup releases a running device, picks the adapter and mode, reads the
 * settings, creates the device and puts the drawing defaults in place; GraphRelease undoes it. A
 * non-zero deviceKind records that there is a device to release, and both paths let go of textures
 * before the device. Console commands change colours, gamma and adjustments directly in the same
 * state, while the mesh timers live in a separate static array.
 */
#include "graphics/setup/GraphSetup.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSettingsKey.h"
#include "core/CTimerTable.h"
#include "core/ConsoleNames.h"
#include "graphics/device/AdapterList.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/ParticleStorage.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/device/TextureState.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/setup/FrameRate.h"
#include "graphics/setup/QualitySettings.h"

#include <cstdio>

namespace
{

constexpr int32_t CollectedEntries = 50000;
constexpr int32_t ScreenVertices = 50000;
constexpr int32_t CollectedVertices = 150000;

// The order must match AdjustIndex: a name's position picks both the setting to read and the slot
// of adjust it fills.
constexpr const char* AdjustNames[AdjustCount] = {
    "AdjustXYLeft",        "AdjustXYRight",      "AdjustUVLeft",        "AdjustUVRight",
    "AdjustBluredXYLeft", "AdjustBluredXYRight", "AdjustBluredUVLeft", "AdjustBluredUVRight"};

struct MeshPipelineTimers
{
    // One slot for each name in RegisterGraphSetupTimers; the two sizes have to change together.
    uint64_t cycles[14] = {};
};

MeshPipelineTimers& Timers()
{
    static MeshPipelineTimers timers;
    return timers;
}

void Set3(float* target, float a, float b, float c)
{
    target[0] = a;
    target[1] = b;
    target[2] = c;
}

// Three numbers "%f,%f,%f"; false (and nothing stored) unless all three are read.
bool ReadThree(const char* text, float* out)
{
    float values[3] = {};
    // sscanf returns how many numbers it converted, so "0.5,0.5" gives 2 and is refused. Text
    // after the third number is ignored.
    if (text == nullptr || std::sscanf(text, "%f,%f,%f", &values[0], &values[1], &values[2]) != 3)
        return false;
    Set3(out, values[0], values[1], values[2]);
    return true;
}

int32_t SunColorCommand(const char* text)
{
    return ReadThree(text, GraphSetupData().sun) ? 1 : 0;
}

int32_t AmbientColorCommand(const char* text)
{
    // The numbers go through a local array because two targets take them, and a malformed command
    // must change neither.
    float values[3] = {};
    if (!ReadThree(text, values))
        return 0;
    GraphSetupState& s = GraphSetupData();
    Set3(s.ambient, values[0], values[1], values[2]);
    Set3(s.meshAmbient, values[0], values[1], values[2]);
    return 1;
}

int32_t GammaCommand(const char* text)
{
    GraphSetupState& s = GraphSetupData();
    if (!ReadThree(text, s.gamma))
        return 0;
    // The triple is already stored at this point, so 0 can mean bad text or a device without gamma
    // control.
    if (GraphDevice().gammaAvailable == 0)
        return 0;
    return GraphDriver.GraphSetGamma(s.gamma[0], s.gamma[1], s.gamma[2]);
}

// Puts the drawing caches, the mesh transform and the lights back to their defaults. Colours set
// from the console do not outlast a set-up that gets this far.
void ResetCachesAndLighting()
{
    GraphSetupState& s = GraphSetupData();
    s.textureCache[0] = s.textureCache[1] = -1;
    s.stateCache[0] = s.stateCache[1] = -2;
    GraphDriver.GraphTransformMesh = &GraphTransformMeshView;
    Set3(s.ambient, 0.25f, 0.25f, 0.25f);
    Set3(s.meshAmbient, 0.25f, 0.25f, 0.25f);
    Set3(s.sun, 0.5f, 0.5f, 0.5f);
    Set3(s.undergroundAmbient, 0.0f, 0.0f, 0.0f);
    Set3(s.undergroundSun, 0.0f, 0.0f, 0.0f);
    Set3(s.lightDirection, 0.707f, 0.707f, 1.7f);
}

} // namespace

GraphSetupState& GraphSetupData()
{
    static GraphSetupState state;
    return state;
}

float AdjustFromSetting(int32_t value)
{
    // The division is done on integers before the cast: 300 gives 1.0, 255 gives 0.0 and -300
    // gives -1.0.
    return static_cast<float>(value / 256);
}

int32_t GraphSetup(int32_t adapterIndex, platform::Window* window, CD3DMode* mode, int32_t /*flag*/)
{
    GraphSetupState& s = GraphSetupData();
    if (s.deviceKind != 0)
    {
        // Collected entries hold textures, and textures may have device copies, so both go while
        // the device still exists.
        GraphReleaseCollectedTextures();
        GraphUnloadTextures();
        if (s.deviceKind == CD3DAdapter::KindDevice)
        {
            D3DReleaseDevice(0);
            s.deviceKind = 0;
        }
    }
    ClearFrameHistory();

    AdapterArray& adapters = AdapterList();
    // The old device is already released here, so a bad index leaves no device running and the
    // previous adapter and lighting values in the state.
    if (adapterIndex < 0 || adapterIndex >= static_cast<int32_t>(adapters.size()) ||
        adapters[adapterIndex].Get() == nullptr)
        return 0;
    CD3DAdapter& adapter = *adapters[adapterIndex];
    // A given mode replaces the adapter's current one and stays for later set-ups; null keeps the
    // mode chosen before.
    if (mode != nullptr)
        adapter.m_currentMode = mode;

    {
        CSettingsKey processor(CSettingsKey::Root(), "Processor");
        s.katmai = static_cast<int32_t>(processor.GetDword("Katmai", 1));
    }
    GraphDevice().hardwareTransform = 1;

    s.currentAdapter = &adapter;
    s.fullScreen = adapter.m_fullScreen;
    // Without a current mode the screen size and bit depth keep their earlier values, and the
    // float copies below are made from those.
    if (const CD3DMode* current = adapter.m_currentMode.Get())
    {
        s.screenWidth = static_cast<uint32_t>(current->m_width);
        s.screenHeight = static_cast<uint32_t>(current->m_height);
        s.bitDepth = current->m_bitDepth;
    }
    s.screenWidthF = static_cast<float>(s.screenWidth);
    s.screenHeightF = static_cast<float>(s.screenHeight);

    ReadQualitySettings();

    int32_t result = 0;
    if (adapter.m_kind == CD3DAdapter::KindDevice)
    {
        result = D3DChangeMode(adapter, window);
        // On failure deviceKind stays 0, so a later set-up or release does not try to release a
        // device that was not created.
        if (result != 0)
        {
            ScreenArrays& screen = Screen();
            GraphReleaseCollectedTextures();
            screen.collected.resize(CollectedEntries);
            screen.clip.SetSize(CollectedEntries, -1, 0);
            GraphDriver.GraphReserveVertices(ScreenVertices, CollectedVertices);
            s.deviceKind = adapter.m_kind;

            CSettingsKey graphics(CSettingsKey::Root(), "Graphics");
            const uint32_t gammaCorrection = graphics.GetDword("GammaCorrection", 1);
            // The stored gamma returns to neutral whatever the setting says; GammaCorrection
            // decides just whether the device is given it as well.
            Set3(s.gamma, 1.0f, 1.0f, 1.0f);
            if (gammaCorrection != 0 && GraphDevice().gammaAvailable != 0)
                GraphDriver.GraphSetGamma(1.0f, 1.0f, 1.0f);

            // Calibration is left pending unless ManualAdjust is set. In that case the eight
            // adjustments come from the settings, with 0 for a missing one, and the flag is
            // cleared.
            s.calibrationPending = 1;
            CSettingsKey textures(CSettingsKey::Root(), "Graphics\\Textures");
            if (textures.GetDword("ManualAdjust", 0) != 0)
            {
                for (int32_t i = 0; i < AdjustCount; ++i)
                    s.adjust[i] = AdjustFromSetting(textures.GetInt(AdjustNames[i], 0));
                s.calibrationPending = 0;
            }
        }
    }
    // Reached even when the device could not be created, so the defaults are in place for whatever
    // adapter was selected.
    ResetCachesAndLighting();
    return result;
}

void GraphRelease(int32_t keepWindow)
{
    GraphSetupState& s = GraphSetupData();
    GraphReleaseCollectedTextures();
    GraphUnloadTextures();
    if (s.deviceKind == CD3DAdapter::KindDevice)
        D3DReleaseDevice(keepWindow);
    // Clearing the kind makes a second call skip the device release.
    s.deviceKind = 0;
}

void GraphReleaseCollectedTextures()
{
    for (CollectedEntry& entry : Screen().collected)
    {
        GraphTextureDrop(entry.texture);
        // The array keeps its size, and the cleared pointer stops a later call from dropping the
        // same reference twice.
        entry.texture = nullptr;
    }
}

void GraphUnloadTextures()
{
    TextureUnloadAll();
}

int32_t GetCurrentAdapterIndex()
{
    // Adapters are compared by address. The result is -1 before the first set-up, and also when
    // the list no longer holds the adapter the state still refers to.
    const CD3DAdapter* current = GraphSetupData().currentAdapter.Get();
    const AdapterArray& adapters = AdapterList();
    for (size_t i = 0; i < adapters.size(); ++i)
    {
        if (current != nullptr && adapters[i].Get() == current)
            return static_cast<int32_t>(i);
    }
    return -1;
}

CD3DMode* FindMode(int32_t width, int32_t height, int32_t bitDepth, int32_t refreshRate)
{
    const CD3DAdapter* adapter = GraphSetupData().currentAdapter.Get();
    if (adapter == nullptr)
        return nullptr;
    // Walks the adapter's linked modes; the result is one of those nodes, so the caller gets a
    // pointer into the list and not a copy.
    for (CD3DMode* mode = adapter->m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
    {
        if (mode->m_width == width && mode->m_height == height && mode->m_bitDepth == bitDepth &&
            mode->m_refreshRate == refreshRate)
            return mode;
    }
    return nullptr;
}

void GraphSelectMeshTransform(int32_t type)
{
    // The choice lasts until the next set-up, which selects the game view's transform again.
    if (type == 0 || type == 2)
        GraphDriver.GraphTransformMesh = &GraphTransformMeshTimed;
    else if (type == 1)
        GraphDriver.GraphTransformMesh = &GraphTransformMeshView;
}

void SetMeshLightingScales(float scale)
{
    GraphSetupData().lightingScale[0] = scale;
    GraphSetupData().lightingScale[1] = scale;
}

void RegisterGraphSetupConsoleEntries()
{
    // The entries are given addresses inside this state, which stay valid because it is a
    // function-local static.
    GraphSetupState& s = GraphSetupData();
    CConsoleVar sun;
    sun.InitCommandRetIntStr(ConsoleNames::GraphSunColor, &SunColorCommand).SetHelp("Sun colour: r,g,b (0 to 1).");
    RegisterConsoleVar(sun);
    CConsoleVar ambient;
    ambient.InitCommandRetIntStr(ConsoleNames::GraphAmbientColor, &AmbientColorCommand)
        .SetHelp("Ambient colour: r,g,b (0 to 1).");
    RegisterConsoleVar(ambient);
    CConsoleVar gamma;
    gamma.InitCommandRetIntStr(ConsoleNames::GraphGamma, &GammaCommand)
        .SetHelp("Gamma of red, green and blue (full screen only): r,g,b.");
    RegisterConsoleVar(gamma);
    CConsoleVar katmai;
    katmai.InitInt(ConsoleNames::GraphKatmai, &s.katmai).SetHelp("The processor flag of the settings.");
    RegisterConsoleVar(katmai);
    for (int32_t i = 0; i < AdjustCount; ++i)
    {
        CConsoleVar adjust;
        // The pattern is filled from AdjustNames, so the first entry is Graph.AdjustXYLeft and
        // writes adjust[0].
        adjust.InitFloat("Graph.%s", &s.adjust[i], AdjustNames[i])
            .SetHelp("Texture-coordinate adjustment of 2-D drawing, in pixels.");
        RegisterConsoleVar(adjust);
    }
}

uint64_t& GetMeshPipelineTimer(int32_t timer)
{
    // The timer must be 0 to 13. The reference goes to the same slot that is registered under the
    // name at that position, so cycles added through it show up there.
    return Timers().cycles[timer];
}

void RegisterGraphSetupTimers()
{
    // The position in this list is the timer's number: MeshPipelineTimer names the first five, for
    // example TimerTextureAnimation, 2, for the third.
    static constexpr const char* Names[14] = {
        "GraphCalcObjectVertices",  "GraphCalcObjects",         "GraphTextureAnimation",    "GraphCalcObjectNormals",
        "GraphCalcObjectLights",    "GraphCalcObjectSpecular",  "GraphCalcObjectSpecular1", "GraphCalcObjectSpecular2",
        "GraphCalcObjectSpecular3", "GraphCalcObjectSpecular4", "GraphCalcSmoothLights",    "GraphCalcOffScreen",
        "GraphCalcMinMax",          "GraphCalcTransform"};
    for (int32_t i = 0; i < 14; ++i)
        CTimerTable::Instance().Register(Names[i], &Timers().cycles[i]);
}
