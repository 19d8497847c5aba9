// The mission natives of the interface, the voices, the assistant, the camera, the minimap, the script's pace and
// the level: what each changes, and the script error each reports without its host.
#include "script/mission/MissionInterfaceNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "core/CSWDFileSystem.h"
#include "objects/ClassIds.h"
#include "players/CAssistant.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/script/mission/MissionNativesFixture.h"
#include "tests/support/FakeScreenMessages.h"
#include "world/CMiniMapView.h"
#include "world/CW.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace missiontest
{
namespace
{

// Adds a recorder for interface messages and an optional controller to the mission fixture. Its
// destructor resets the two global flags that the tests switch on, since these outlive a single
// test.
class MissionInterface : public MissionNatives
{
protected:
    // The human player's controller for the assistant's natives; gone again at the end.
    CLocalPlayer* AttachController()
    {
        // The fixture owns the controller and the module only borrows the pointer, so a test must
        // not delete it.
        m_controller = new CLocalPlayer();
        Module().localController = m_controller;
        return m_controller;
    }
    ~MissionInterface() override
    {
        if (m_controller != nullptr)
        {
            // Cleared before the delete so that the module does not keep a pointer to a destroyed
            // controller.
            Module().localController = nullptr;
            delete m_controller;
        }
        g_bRPGGame = 0;
        Module().joinOpen = 0;
    }

    // Keeps each message as text, so tests can compare both the arguments and the order.
    testsupport::FakeScreenMessages screen;
    // Null until AttachController is called, which lets a test first see the natives work without
    // a controller.
    CLocalPlayer* m_controller = nullptr;
};

// A set bit means silence: 0x4 for units, 0x8 for buildings. Any nonzero argument, such as 5 or
// -1, counts as enabling and clears the bit.
TEST_F(MissionInterface, SoundSwitchesSetAndClearTheirOwnBit)
{
    ASSERT_NE(host, nullptr);
    struct Step
    {
        const char* name;
        int32_t enable;
        uint32_t flags;
    };
    // The steps build on one another, so each also checks that the other switch's bit survives.
    // From 0 the flags go 0x4, 0xC, 0x8, 0xC, 0x4 and back to 0.
    const Step steps[] = {{"EnableUnitSounds", 0, 0x4},      {"EnableBuildingSounds", 0, 0xC},
                          {"EnableUnitSounds", 5, 0x8},      {"EnableUnitSounds", 0, 0xC},
                          {"EnableBuildingSounds", -1, 0x4}, {"EnableUnitSounds", 1, 0x0}};
    host->m_dwSoundFlags = 0;
    for (const Step& step : steps)
    {
        // The host's handle leads the arguments, while the parameter text names only what follows
        // it.
        Call(step.name, "int", {hostHandle, Word(step.enable)});
        EXPECT_EQ(host->m_dwSoundFlags, step.flags) << step.name << " " << step.enable;
    }
    EXPECT_TRUE(NativeReports().empty());
}

// The reading side of the two bits: the flags are written directly, so this holds whatever the
// natives do.
TEST_F(MissionInterface, TheSoundBitsSilenceUnitsAndBuildingsApart)
{
    CPlayer* player = new CPlayer();
    player->SetWorld(world);
    CPlaced unit(256, 256, 0);
    // Only the class id differs from a plain placed object, so it is the id that makes the player
    // treat this one as a building.
    struct Building : CPlaced
    {
        Building() : CPlaced(512, 512, 0) {}
        uint32_t GetClassId() const override { return ClassIds::Building; }
    } building;
    struct Case
    {
        uint32_t flags;
        int32_t unitMuted;
        int32_t buildingMuted;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0x4, 1, 0}, Case{0x8, 0, 1}, Case{0xC, 1, 1}})
    {
        // The player finds these flags through its world, which is why it was given one above.
        host->m_dwSoundFlags = c.flags;
        EXPECT_EQ(player->IsObjectSpeechMuted(&unit), c.unitMuted) << c.flags;
        EXPECT_EQ(player->IsObjectSpeechMuted(&building), c.buildingMuted) << c.flags;
    }
    player->SetWorld(nullptr);
    player->Release();
}

// The mask 0x1FFFFFF is the lowest 25 bits, so -1, with all 32 bits set, is cut down to it.
// 0x800000 is bit 23 and passes unchanged.
TEST_F(MissionInterface, InterfaceOptionsKeepTwentyFiveBitsAndTellTheInterface)
{
    host->m_dwInterfaceOptions = 0x10;
    Call("SetInterfaceOptions", "int", {hostHandle, Word(-1)});
    EXPECT_EQ(host->m_dwInterfaceOptions, 0x1FFFFFFu);
    Call("SetInterfaceOptions", "int", {hostHandle, 0x800000});
    EXPECT_EQ(host->GetInterfaceOptions(), 0x800000u);
    // Each message carries the old options and then the new ones, already cut to 25 bits. The
    // starting 0x10 is there to make the first old value recognisable.
    EXPECT_EQ(screen.Calls(), (std::vector<std::string>{"RebuildGameInterface 0x10 0x1FFFFFF",
                                                        "RebuildGameInterface 0x1FFFFFF 0x800000"}));
    Call("PrepareInterfaceToTalk", "int,int,int,int", {hostHandle, 1, 12, 15, 0xFF000000});
    EXPECT_EQ(screen.Calls().back(), "PrepareInterfaceToTalk 1 12 15 0xFF000000");
}

// The first argument is a mask of hint kinds and the second switches just those kinds on or off.
// Without a controller both natives report an error, even though the host is valid.
TEST_F(MissionInterface, TheAssistantTakesTheKindsOfItsTwentyTwoBits)
{
    // Without the controller the natives report with their host.
    Call("EnableAssistant", "int,int", {hostHandle, 1, 1});
    Call("SetAssistCounts", "int,int,int", {hostHandle, 1, 2, 3});
    ASSERT_EQ(NativeReports().size(), 2u);
    EXPECT_NE(NativeReports()[0].find("->EnableAssistant()"), std::string::npos);
    // A null host would print as (00000000); its absence shows that the report names the real
    // handle.
    EXPECT_EQ(NativeReports()[0].find("(00000000)"), std::string::npos) << NativeReports()[0];
    EXPECT_NE(NativeReports()[1].find("->SetAssistCounts()"), std::string::npos);

    CAssistant& assistant = AttachController()->GetAssistant();
    const auto enabledBefore = assistant.m_enabled;
    const auto activeBefore = assistant.m_active;
    // An empty mask chooses no kind, so nothing may change even though the second argument says
    // enable.
    Call("EnableAssistant", "int,int", {hostHandle, 0, 1});
    EXPECT_EQ(assistant.m_enabled, enabledBefore);
    EXPECT_EQ(assistant.m_active, activeBefore);
    // Bits from 22 up are no kinds; bit 0 and bit 21 are.
    Call("EnableAssistant", "int,int", {hostHandle, 0xFFC00000u | 1u | (1u << 21), 1});
    for (int32_t kind = 0; kind < CAssistant::HintCount; ++kind)
    {
        const bool chosen = kind == 0 || kind == 21;
        // Kinds outside the mask must keep what they had: the mask picks kinds and does not
        // replace the whole set.
        EXPECT_EQ(assistant.m_enabled[kind], chosen ? 1 : enabledBefore[kind]) << kind;
        if (chosen)
        {
            EXPECT_EQ(assistant.m_active[kind], 1) << kind;
        }
    }
    // Disabling clears the active flag together with the enabled one.
    Call("EnableAssistant", "int,int", {hostHandle, 1, 0});
    EXPECT_EQ(assistant.m_enabled[0], 0);
    EXPECT_EQ(assistant.m_active[0], 0);
    Call("SetAssistCounts", "int,int,int", {hostHandle, 7, 8, 9});
    EXPECT_EQ(assistant.m_cowshedThreshold, 7);
    EXPECT_EQ(assistant.m_secondThreshold, 8);
    EXPECT_EQ(assistant.m_thirdThreshold, 9);
    // Still the two reports from before the controller was attached, so none of the later calls
    // failed.
    EXPECT_EQ(NativeReports().size(), 2u);
}

// A delay of 3 uses up three steps, which return 2, 1 and 0 without running the script. The fourth
// step is the first to log StepEntry.
TEST_F(MissionInterface, AStateDelayMakesTheNextStepsCountOnly)
{
    CAIW* probe = GiveProbeHost(world);
    // The handle is taken from the probe host, since the delay must reach the script whose log is
    // read.
    const uint32_t handle = static_cast<uint32_t>(Handle(probe));
    CScriptInstance* script = probe->GetScriptInstance();
    ASSERT_NE(script, nullptr);
    ClearProbeLog(script);
    Call("SetStateDelay", "int", {handle, 3});
    for (int32_t left : {2, 1, 0})
        EXPECT_EQ(script->Step(), left);
    EXPECT_TRUE(ProbeLog(script).empty());
    script->Step();
    EXPECT_EQ(ProbeLog(script), std::vector<int32_t>{StepEntry});

    // A host without a script reports as a null host does.
    CAIW bare(world);
    Call("SetStateDelay", "int", {static_cast<uint32_t>(Handle(&bare)), 4});
    Call("SetStateDelay", "int", {0, 5});
    EXPECT_EQ(NativeReports(), (std::vector<std::string>{"\nError in script -> (00000000)->SetStateDelay(4)",
                                                         "\nError in script -> (00000000)->SetStateDelay(5)"}));
}

// The level's file registered under a name with the world's level GUID.
class MissionLevelName : public MissionInterface
{
protected:
    // The constructor body runs after m_files is built and the destructor body before it is
    // destroyed, so the shared instance does not point at a dead file system.
    MissionLevelName() { CSWDFileSystem::SetInstance(&m_files); }
    ~MissionLevelName() override { CSWDFileSystem::SetInstance(nullptr); }

    // Ties a file name to the world through a GUID. Both the registered file and the world's level
    // info must hold the same one, or the name is not found.
    void NameLevel(const std::string& name, uint32_t number)
    {
        m_files.RegisterProgramFile(name.c_str(), "level", "{00000000-0000-0000-0000-000000000001}", 0);
        CGuid guid;
        // A different number for each file keeps a lookup from landing on one registered earlier
        // with the same test.
        guid.data1 = number;
        m_files.SetGuid(name.c_str(), guid);
        world->m_LevelInfo.m_guidLevel = guid;
    }
    std::string LevelName() { return GuestText(Call("GetLevelName", "", {hostHandle})); }

    CSWDFileSystem m_files;
};

// Folders are cut at the last backslash and the extension at the last dot after it. So
// Two.parts.mis keeps its first dot, and the dot in the folder Levels.old does not count as an
// extension.
TEST_F(MissionLevelName, TheNameLosesItsFoldersAndItsExtensionAndIsCutAtTheBuffer)
{
    const std::string longName(300, 'x');
    struct Case
    {
        std::string file;
        std::string name;
    };
    // The last row has 300 letters and checks that the text is cut to LevelNameCapacity
    // characters.
    const Case cases[] = {
        {"Levels\\Demo.mis", "Demo"},           {"Levels\\Sub\\Two.parts.mis", "Two.parts"},
        {"Levels\\NoExtension", "NoExtension"}, {"Plain.lnd", "Plain"},
        {"Levels.old\\Bare", "Bare"},           {"Levels\\" + longName + ".mis", longName.substr(0, LevelNameCapacity)},
    };
    uint32_t number = 10;
    uint32_t address = 0;
    for (const Case& c : cases)
    {
        NameLevel(c.file, ++number);
        const uint32_t answer = Call("GetLevelName", "", {hostHandle});
        EXPECT_EQ(GuestText(answer), c.name) << c.file;
        // One buffer, rewritten by each call.
        if (address != 0)
        {
            EXPECT_EQ(answer, address) << c.file;
        }
        address = answer;
    }
    // An unknown level gives the empty text.
    world->m_LevelInfo.m_guidLevel = CGuid();
    EXPECT_EQ(LevelName(), "");
    EXPECT_TRUE(NativeReports().empty());
    // A null host gives address 0 and a report, unlike an unknown level, which gives a readable
    // empty text and no report.
    EXPECT_EQ(Call("GetLevelName", "", {0}), 0u);
    EXPECT_EQ(NativeReports(), std::vector<std::string>{"\nError in script -> (00000000)->GetLevelName()"});
}

// Outside that mode the call is reported as an error and leaves the world's request flag at 0.
TEST_F(MissionInterface, ANextLevelIsAskedForOnlyInTheRolePlayingMode)
{
    g_bRPGGame = 0;
    Call("LoadLevel", "", {hostHandle});
    EXPECT_EQ(world->IsLoadLevelRequested(), 0);
    ASSERT_EQ(NativeReports().size(), 1u);
    EXPECT_NE(NativeReports()[0].find("->LoadLevel()"), std::string::npos);
    g_bRPGGame = 1;
    Call("LoadLevel", "", {hostHandle});
    EXPECT_EQ(world->IsLoadLevelRequested(), 1);
    // The request stays set until it is cleared, so it is taken back here once seen.
    world->ClearLoadLevelRequest();
    EXPECT_EQ(Call("HaveNextLevel", "", {hostHandle}), 0u);
    EXPECT_EQ(Call("IsAllowDynamicConnection", "", {hostHandle}), 0u);
    // The answer follows this module flag alone: the host and the world are the same as in the
    // call before.
    Module().joinOpen = 1;
    EXPECT_EQ(Call("IsAllowDynamicConnection", "", {hostHandle}), 1u);
    // Only the first LoadLevel was reported; asking and getting 0 is not an error.
    EXPECT_EQ(NativeReports().size(), 1u);
}

// One native name has two forms, one that sets the followed object and one that asks about it. A
// null object makes the camera follow nothing, or asks whether that is so.
TEST_F(MissionInterface, TheCameraFollowsTheObjectOfTheCurrentView)
{
    CPlaced unit(256, 256, 0);
    CPlaced other(512, 256, 0);
    const uint32_t unitHandle = static_cast<uint32_t>(Handle(&unit));
    const uint32_t otherHandle = static_cast<uint32_t>(Handle(&other));
    auto follows = [&](uint32_t object)
    {
        // The trailing 1 reaches the asking form; the same call without it sets the object.
        return Call("CameraFollowObject", "ScriptUnit", {hostHandle, object}, 1);
    };

    // The current view has no camera: nothing follows.
    render.SetCurrentView(0);
    Call("CameraFollowObject", "ScriptUnit", {hostHandle, unitHandle});
    EXPECT_EQ(render.GetFollowedObject(0), nullptr);
    // With nothing followed, asking about the null object answers 1.
    EXPECT_EQ(follows(0), 1u);

    render.SetCamera(0, CCameraView{});
    // The host plays no part.
    Call("CameraFollowObject", "ScriptUnit", {0, unitHandle});
    EXPECT_EQ(render.GetFollowedObject(0), &unit);
    EXPECT_EQ(follows(unitHandle), 1u);
    EXPECT_EQ(follows(otherHandle), 0u);
    EXPECT_EQ(follows(0), 0u);
    Call("CameraFollowObject", "ScriptUnit", {hostHandle, 0});
    EXPECT_EQ(render.GetFollowedObject(0), nullptr);
    EXPECT_EQ(follows(0), 1u);
    EXPECT_TRUE(NativeReports().empty());
}

// The scale belongs to the world, but the native changes it only while that same world is shown on
// the minimap.
TEST_F(MissionInterface, TheMinimapZoomsInOnlyOnTheHostsWorld)
{
    CMiniMapView view;
    ASSERT_EQ(view.Create(CInt4(0, 0, 68, 68)), 1);
    const float fit = view.GetFitScale(*world);
    // The later steps need room to grow: if the fitting scale were already 4.0, the largest, a
    // zoom could not be seen.
    ASSERT_LT(fit, 4.0f);
    // No world on the minimap, or another one: nothing.
    MiniMapClearWorld();
    world->m_fMiniMapScale = fit;
    Call("ZoomInMap", "int", {hostHandle, 1});
    EXPECT_FLOAT_EQ(world->m_fMiniMapScale, fit);
    CW* other = MakeWorld("W1", 64, 0, 128, 64);
    ASSERT_EQ(AddWorld(other, 1), 1);
    MiniMapSetWorld(other);
    Call("ZoomInMap", "int", {hostHandle, 1});
    EXPECT_FLOAT_EQ(world->m_fMiniMapScale, fit);
    MiniMapSetWorld(world);
    world->m_fMiniMapScale = fit;
    // Zero steps leave the scale alone even on the right world.
    Call("ZoomInMap", "int", {hostHandle, 0});
    EXPECT_FLOAT_EQ(world->m_fMiniMapScale, fit);
    Call("ZoomInMap", "int", {hostHandle, 1});
    const float once = world->m_fMiniMapScale;
    EXPECT_GT(once, fit);
    // Many steps stop at the largest scale.
    Call("ZoomInMap", "int", {hostHandle, 0x7FFFFFFF});
    EXPECT_FLOAT_EQ(world->m_fMiniMapScale, 4.0f);
    // The minimap's state is global, so it is released before the next test.
    MiniMapRelease();
}

// Without a host each native answers 0 and makes exactly one report. The sound switches and the
// interface options repeat their argument in it; the others print empty brackets.
TEST_F(MissionInterface, WithoutAHostEachReportsInItsOwnForm)
{
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        const char* report;
    };
    const Case cases[] = {
        {"EnableUnitSounds", "int", {0, 3}, "EnableUnitSounds(3)"},
        {"EnableBuildingSounds", "int", {0, 4}, "EnableBuildingSounds(4)"},
        {"SetInterfaceOptions", "int", {0, 5}, "SetInterfaceOptions(5)"},
        {"EnableAssistant", "int,int", {0, 1, 1}, "EnableAssistant()"},
        {"SetAssistCounts", "int,int,int", {0, 1, 1, 1}, "SetAssistCounts()"},
        {"PrepareInterfaceToTalk", "int,int,int,int", {0, 1, 1, 1, 1}, "PrepareInterfaceToTalk()"},
        {"ZoomInMap", "int", {0, 1}, "ZoomInMap()"},
        {"LoadLevel", "", {0}, "LoadLevel()"},
        {"HaveNextLevel", "", {0}, "HaveNextLevel()"},
        {"IsAllowDynamicConnection", "", {0}, "IsAllowDynamicConnection()"},
    };
    // Joining is open, so the 0 from IsAllowDynamicConnection can only come from the null host.
    Module().joinOpen = 1;
    for (const Case& c : cases)
    {
        NativeReports().clear();
        EXPECT_EQ(Call(c.name, c.parameters, c.arguments), 0u) << c.name;
        EXPECT_EQ(NativeReports(),
                  std::vector<std::string>{std::string("\nError in script -> (00000000)->") + c.report});
    }
    // The options and talk calls must stop at the missing host, before any message goes to the
    // interface.
    EXPECT_TRUE(screen.Calls().empty());
}

} // namespace
} // namespace missiontest
