// The frame's click and global effects: made from the emitters the file system holds, stepped once per interface
// tick (click effects while their life lasts, global effects while the game runs), restarted by clicks; and the
// per-game reset of the frame.
#include "app/state/CGame.h"
#include "app/state/GameModule.h"
#include "app/state/ShellHooks.h"
#include "core/TService.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/frame/CPlacementPreviews.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/FrameState.h"
#include "players/CLocalPlayer.h"
#include "tests/graphics/particles/ParticleFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace frameeffectstest
{

uint32_t g_tick = 0;

uint32_t Tick()
{
    return g_tick;
}

// The game thread's run signal: cleared, the game counts as paused.
class PausableShell : public CShellHooks
{
public:
    bool IsRunSignalled() override { return running; }
    bool running = true;
};

} // namespace frameeffectstest

using namespace frameeffectstest;

class FrameEffectsTest : public ParticleFixture
{
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        m_width = GraphDevice().screenWidth;
        GraphDevice().screenWidth = 640;
        g_tick = 0;
        GraphicsHooks hooks;
        hooks.getInterfaceTick = &Tick;
        SetGraphicsHooks(hooks);
        m_previousShell = TService<CShellHooks>::Install(&m_shell);
        m_previousController = Module().localController;
        Module().localController = &m_controller;
    }
    void TearDown() override
    {
        Module().localController = m_previousController;
        TService<CShellHooks>::Install(m_previousShell);
        ReleaseFrameEffects();
        PlacementPreviews().Clear();
        SetGraphicsHooks({});
        GraphDevice().screenWidth = m_width;
        ParticleFixture::TearDown();
    }

    // An emitter file of the file system under "Meshes\NAME.msh".
    void WriteEmitter(const std::string& name, CParticlesEmiter& mesh)
    {
        WriteData("Meshes\\" + name + ".msh", SaveEmiterMsh(mesh));
    }

    // Steps the effects at the next interface tick.
    static void NextTick()
    {
        ++g_tick;
        GraphStepEffects();
    }

    PausableShell m_shell;
    CLocalPlayer m_controller;

private:
    int32_t m_width = 0;
    CShellHooks* m_previousShell = nullptr;
    CLocalPlayer* m_previousController = nullptr;
};

// Only the slots whose emitter exists are filled: a click effect at life 1, warmed up until it shows particles, scaled
// to the screen (a sixteenth of 640 pixels to a unit); a global effect unscaled; anything else stays empty.
TEST_F(FrameEffectsTest, TheSlotsOfExistingEmittersAreFilledAndWarmedUp)
{
    CParticlesEmiter* mesh = MakeMesh(10.0f, 1.0f, 5.0f);
    mesh->particles.front()->faceSize = 2.0f;
    WriteEmitter("Particles\\Cursor05", *mesh);
    WriteEmitter("Particles\\COMMAND_SELL", *mesh);
    GraphLoadClickEffects();
    GraphLoadGlobalEffects();
    for (int32_t i = 0; i < ClickEffectCount; ++i)
        EXPECT_EQ(GetClickEffect(i) != nullptr, i == 5) << i;
    for (int32_t i = 0; i < GlobalEffectCount; ++i)
        EXPECT_EQ(GetGlobalEffect(i) != nullptr, i == GlobalEffectSell) << i;
    const CParticles* click = GetClickEffect(5);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(GetFrameEffects().clicks[5].life, 1);
    EXPECT_NE(click->GetEntries().front().first, nullptr) << "warmed up";
    EXPECT_FLOAT_EQ(click->GetMesh()->particles.front()->faceSize, 80.0f);
    EXPECT_FLOAT_EQ(GetGlobalEffect(GlobalEffectSell)->GetMesh()->particles.front()->faceSize, 2.0f);
    EXPECT_EQ(GetClickEffect(-1), nullptr);
    EXPECT_EQ(GetClickEffect(ClickEffectCount), nullptr);
}

// An effect that never shows particles is stepped 500 times at set-up, not more.
TEST_F(FrameEffectsTest, SetUpStepsAtMost500Times)
{
    CParticlesEmiter* late = MakeMesh();
    late->pairs.front()->time = 1000.0f;
    WriteEmitter("Particles\\Cursor00", *late);
    GraphLoadClickEffects();
    ASSERT_NE(GetClickEffect(0), nullptr);
    EXPECT_EQ(GetClickEffect(0)->GetStepCounter(), EffectWarmUpSteps);
}

// Stepping follows the interface tick: two frames in one tick step once; a click effect steps while its life lasts,
// then stays in its slot unstepped until a click restarts it; a pause stops the global effects only.
TEST_F(FrameEffectsTest, EffectsStepOncePerInterfaceTick)
{
    CParticlesEmiter* mesh = MakeMesh(100.0f, 1.0f, 50.0f);
    WriteEmitter("Particles\\Cursor33", *mesh);
    WriteEmitter("Particles\\COMMAND_SELECTION", *mesh);
    GraphLoadClickEffects();
    GraphLoadGlobalEffects();
    CParticles* click = GetClickEffect(33);
    CParticles* global = GetGlobalEffect(GlobalEffectSelection);
    ASSERT_NE(click, nullptr);
    ASSERT_NE(global, nullptr);
    const int32_t clickSteps = click->GetStepCounter();
    const int32_t globalSteps = global->GetStepCounter();

    struct Case
    {
        const char* what;
        bool newTick;
        bool running;
        int32_t clickStepped;
        int32_t globalStepped;
        int32_t lifeAfter;
    };
    const Case cases[] = {
        {"first frame of a tick: the click's last life", true, true, 1, 1, 0},
        {"second frame of the same tick", false, true, 0, 0, 0},
        {"life 0: the click stays unstepped", true, true, 0, 1, 0},
        {"paused: global effects stop", true, false, 0, 0, 0},
    };
    int32_t clicks = clickSteps;
    int32_t globals = globalSteps;
    for (const Case& c : cases)
    {
        m_shell.running = c.running;
        if (c.newTick)
            ++g_tick;
        GraphStepEffects();
        clicks += c.clickStepped;
        globals += c.globalStepped;
        EXPECT_EQ(click->GetStepCounter(), clicks) << c.what;
        EXPECT_EQ(global->GetStepCounter(), globals) << c.what;
        EXPECT_EQ(GetFrameEffects().clicks[33].life, c.lifeAfter) << c.what;
        EXPECT_EQ(GetClickEffect(33), click) << c.what;
    }

    // A click restarts the effect (set up again from its emitter), which then runs also while the game is paused.
    GraphStartClickEffect(33);
    EXPECT_EQ(GetFrameEffects().clicks[33].life, 1);
    EXPECT_EQ(click->GetStepCounter(), 0);
    EXPECT_EQ(click->GetEntries().front().first, nullptr) << "started again";
    NextTick();
    EXPECT_EQ(click->GetStepCounter(), 1);
    EXPECT_EQ(global->GetStepCounter(), globals);
    // Empty slots and numbers outside the table do nothing.
    GraphStartClickEffect(34);
    GraphStartClickEffect(-1);
    GraphStartClickEffect(ClickEffectCount);
    EXPECT_EQ(GetClickEffect(34), nullptr);
}

// A click effect whose step reports its end makes the local player drop that click.
TEST_F(FrameEffectsTest, AnEndedClickEffectDropsThePlayersClick)
{
    // One step of emission, particles of one step: the effect ends a few steps after it starts.
    CParticlesEmiter* brief = MakeMesh(0.05f, 1.0f, 0.05f);
    WriteEmitter("Particles\\Cursor34", *brief);
    GraphLoadClickEffects();
    ASSERT_NE(GetClickEffect(34), nullptr);
    GraphStartClickEffect(34);
    m_controller.m_nClickEffect = 34;
    GetFrameEffects().clicks[34].life = ClickEffectDrawnLife;
    int32_t ticks = 0;
    while (m_controller.m_nClickEffect == 34 && ticks < ClickEffectDrawnLife)
    {
        NextTick();
        ++ticks;
    }
    EXPECT_EQ(m_controller.m_nClickEffect, 0);
    EXPECT_LT(ticks, ClickEffectDrawnLife);
    // Another click's effect is not the player's current click: it is left alone.
    m_controller.m_nClickEffect = 35;
    GetFrameEffects().clicks[34].life = 2;
    NextTick();
    EXPECT_EQ(m_controller.m_nClickEffect, 35);
}

// A game reset empties the previews, switches the previews and selection effects on and starts the particle budget
// again; the variant that keeps the budget leaves the skip factor as it was.
TEST_F(FrameEffectsTest, ResetGameEmptiesThePreviewsAndResetsTheBudget)
{
    struct Case
    {
        void (*reset)();
        int32_t skipAfter;
    };
    for (const Case c : {Case{&GraphResetGame, 1}, Case{&GraphResetGameKeepBudget, 0}})
    {
        PlacementPreviews().PreviewCreate(CPreview());
        GetFrameSwitches().previewsAndSelection = 0;
        ParticlesSetBudget(10);
        ParticlesAddFrameCount(1000);
        UpdateParticleBudget();
        const int32_t skip = ParticlesGetSkipFactor();
        ASSERT_GT(skip, 1);
        c.reset();
        EXPECT_TRUE(PlacementPreviews().GetRecords().empty());
        EXPECT_EQ(GetFrameSwitches().previewsAndSelection, 1);
        EXPECT_EQ(ParticlesGetSkipFactor(), c.skipAfter != 0 ? c.skipAfter : skip);
        ParticlesResetBudget();
    }
}
