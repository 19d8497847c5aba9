// The interface style's sounds reach the sound service through the window toolkit's hooks.
#include "app/GraphicsHookSetup.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/TService.h"
#include "sound/services/CSoundService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Stands in for the sound service and records each wave that is asked for, played or released, so
// that the test can see what the toolkit's hooks pass on. A name containing "Missing" yields null,
// as a failed load would; other names yield the address of one member, which serves only as a
// handle to compare.
class RecordingWaves : public CSoundService
{
public:
    void* WaveGet(const char* name) override
    {
        names.emplace_back(name);
        return std::string(name).find("Missing") == std::string::npos ? &wave : nullptr;
    }
    void PlayInterfaceSound(void* played) override { plays.push_back(played); }
    void WaveRelease(void* released) override { releases.push_back(released); }

    int32_t wave = 0;
    std::vector<std::string> names;
    std::vector<void*> plays;
    std::vector<void*> releases;
};

TEST(InterfaceSoundHooks, StyleSoundsAreGotPlayedByTheirNumberAndReleased)
{
    // The hooks are shared by the whole program, so a copy is kept here and put back at the end.
    const ToolkitHooks saved = GetToolkitHooks();
    RecordingWaves waves;
    const TServiceInstall<CSoundService> install(&waves);
    InstallInterfaceSoundHooks();
    const ToolkitHooks& hooks = GetToolkitHooks();
    void* click = hooks.waveGet("Interface\\Click.wav");
    EXPECT_EQ(click, &waves.wave);
    EXPECT_EQ(hooks.waveGet("Interface\\Missing.wav"), nullptr);
    EXPECT_EQ(waves.names, (std::vector<std::string>{"Interface\\Click.wav", "Interface\\Missing.wav"}));
    // Sound 1 did not load; 2 and -1 are outside the table.
    InterfaceStyleData().sounds = {click, nullptr};
    for (const int32_t sound : {0, 1, 2, -1})
        hooks.playInterfaceSound(sound);
    EXPECT_EQ(waves.plays, (std::vector<void*>{click}));
    hooks.waveRelease(click);
    EXPECT_EQ(waves.releases, (std::vector<void*>{click}));
    // The style data outlives this test while the handle in it points into the local service, so
    // the table is emptied before that service goes.
    InterfaceStyleData().sounds.clear();
    SetToolkitHooks(saved);
}

} // namespace
