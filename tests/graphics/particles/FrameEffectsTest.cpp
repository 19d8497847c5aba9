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
#include "graphics/frame/ObjectPasses.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/particles/ParticleQuality.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"
#include "objects/units/CRPGUnit.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/graphics/particles/ParticleFixture.h"
#include "world/CellLayers.h"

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

// The cell type of a bridge in the low bits of a cell word.
constexpr uint32_t BridgeCell = 5;

// A mesh that draws nothing: the static pass goes on to the object's markers.
class SilentMesh : public CMesh
{
public:
    SilentMesh() : CMesh(KindStatic) {}
    int32_t Draw(CGeneric*, int32_t, uint32_t) override { return 0; }
};

// A live unit of a class the test names, shown by the test's mesh.
template <class Base>
class ShownUnit : public Base
{
public:
    ShownUnit(CMesh& mesh, uint32_t classId) : m_classId(classId)
    {
        this->m_pMesh = &mesh.GetInfo();
        this->m_flags |= CGeneric::FlagActive;
    }
    ~ShownUnit() override { this->m_pMesh = nullptr; }
    uint32_t Unlink() override
    {
        this->m_pMesh = nullptr;
        return Base::Unlink();
    }
    uint32_t GetClassId() const override { return m_classId; }

private:
    uint32_t m_classId;
};

// An object whose flyer answers and place are the test's.
class FlyerProbe : public CMapObject
{
public:
    FlyerProbe(int32_t flying, int32_t landed, int32_t level) : m_flying(flying), m_landed(landed)
    {
        m_ptLoc.SetU(20 * 256 + 128, 30 * 256 + 128, static_cast<uint16_t>(level << 13));
    }
    int32_t IsFlyingKind() override { return m_flying; }
    int32_t IsLandedFlyer() override { return m_landed; }

private:
    int32_t m_flying;
    int32_t m_landed;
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

// The mirror-image marker stands over a role-playing unit of the local player while its limited life runs, and over
// nothing else: not another side's unit, not one without a limited life, not a plain unit, nothing without the effect.
TEST_F(FrameEffectsTest, TheMirrorMarkerShowsOverTheLocalPlayersUnitsOfLimitedLife)
{
    WriteEmitter("Particles\\MAGICMIRROR_MARKER", *MakeMesh(10.0f, 1.0f, 5.0f));
    GraphLoadGlobalEffects();
    ASSERT_NE(GetGlobalEffect(GlobalEffectMagicMirror), nullptr);
    auto* own = new CPlayer();
    auto* other = new CPlayer();
    m_controller.m_pPlayer = own;
    SilentMesh mesh;
    struct Case
    {
        const char* what;
        uint32_t classId;
        CPlayer* player;
        int32_t lifeTicks;
        bool effectLoaded;
        bool marked; // the unit qualifies
        bool drawn;
    };
    const Case cases[] = {
        {"own character, life running", ClassIds::RPGUnit, own, 30, true, true, true},
        {"own character, last tick", ClassIds::RPGUnit, own, 0, true, true, true},
        {"own character, no limited life", ClassIds::RPGUnit, own, -1, true, false, false},
        {"another side's character", ClassIds::RPGUnit, other, 30, true, false, false},
        {"a character of no side", ClassIds::RPGUnit, nullptr, 30, true, false, false},
        {"a plain unit of limited life", ClassIds::Moveable, own, 30, true, false, false},
        {"no marker effect loaded", ClassIds::RPGUnit, own, 30, false, true, false},
    };
    for (const Case& c : cases)
    {
        if (!c.effectLoaded)
            ReleaseFrameEffects();
        auto* unit = new ShownUnit<CRPGUnit>(mesh, c.classId);
        unit->SetPlayer(c.player);
        unit->lifeTicks = c.lifeTicks;
        StaticDrawList().Add(unit);
        const int32_t before = ParticlesGetFrameCount();
        GraphDrawStatics();
        EXPECT_EQ(ParticlesGetFrameCount() > before, c.drawn) << c.what;
        EXPECT_EQ(ShowsMagicMirrorMarker(unit), c.marked) << c.what;
        StaticDrawList().SetSize(0, -1, 0);
        unit->Release();
    }
    m_controller.m_pPlayer = nullptr;
    own->Release();
    other->Release();
}

// The command-selection effect takes the bridge's form on the tunnel level, on a bridge cell and over a flyer in the
// air (a flying kind that has not landed).
TEST_F(FrameEffectsTest, TheSelectionEffectTakesTheBridgeFormOverBridgesTunnelsAndFlyersInTheAir)
{
    uint32_t& word = CellLayers().cellWord[CellIndex(20, 30)];
    const uint32_t saved = word;
    struct Case
    {
        const char* what;
        int32_t flying;
        int32_t landed;
        int32_t level;
        uint32_t cellType;
        int32_t effect;
    };
    const Case cases[] = {
        {"on the ground", 0, 0, 0, 0, GlobalEffectSelection},
        {"on a bridge cell", 0, 0, 0, BridgeCell, GlobalEffectSelectionBridge},
        {"in the tunnels", 0, 0, 1, 0, GlobalEffectSelectionBridge},
        {"a flyer in the air", 1, 0, 0, 0, GlobalEffectSelectionBridge},
        {"a landed flyer", 1, 1, 0, 0, GlobalEffectSelection},
        {"landed answer alone", 0, 1, 0, 0, GlobalEffectSelection},
    };
    for (const Case& c : cases)
    {
        word = (saved & ~CCellLayers::CellTypeMask) | c.cellType;
        FlyerProbe object(c.flying, c.landed, c.level);
        EXPECT_EQ(SelectionEffectFor(object), c.effect) << c.what;
    }
    word = saved;
}
