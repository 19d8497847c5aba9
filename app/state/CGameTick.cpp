/*
 * Advances the game by one step. CGame::Step first raises the step counter and decides whether
 * animations move, then hands over to the editor step, to the area scene step, or carries on with
 * a full game tick. A full tick runs the clock, autosave, campaign script, players, worlds, local
 * controller and minimap in that order. The paths share the game module, whose currentWorld is
 * moved to whichever world is being stepped and ends on the viewed one. Two global requests, for a
 * full pass and for a minimap redraw, are turned into pass flags before the worlds step and
 * cleared afterwards.
 */
#include "app/state/CGame.h"
#include "app/state/SaveHeader.h"
#include "app/state/GameModule.h"
#include "app/state/GameStateClock.h"
#include "app/state/ShellHooks.h"
#include "core/CWStr.h"
#include "core/NetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/UnitGlobals.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/CampaignNatives.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/MiniMap.h"

namespace
{

// Animations keep 30 steps a second at any game rate.
constexpr uint32_t AnimationRate = 30;
constexpr uint32_t FullPassPeriod = 19;
constexpr uint32_t ExtraPassPeriod = 21;
constexpr uint32_t MiniMapPeriod = 11;
constexpr uint32_t FixedAutosavePeriod = 600;
constexpr uint32_t LongAutosavePeriod = 1200;
constexpr uint32_t FlagFullPass = 0x1;
constexpr uint32_t FlagsDeferredPasses = 0xA; // bits 1 and 3
constexpr uint32_t FlagsMiniMapPasses = 0x6;  // bits 1 and 2
constexpr uint32_t MenuSceneStepMask = 0xC0000000;
constexpr int32_t AutosaveKind = 2;

int32_t Tick()
{
    // Narrowed to a signed int because the trace lines print it with %d.
    return static_cast<int32_t>(g_nGameTick.load());
}

// Whether this tick advances animations: always at 30 ticks a second or fewer; above, rate - 30 ticks of every rate
// ticks, spread evenly, do not.
int32_t AnimationFrameFlag(GameModule& module, uint32_t stepCounter)
{
    const uint32_t rate = g_nGameRate;
    if (rate <= AnimationRate)
        return 1;
    // The pattern is rebuilt only when the rate changes. Up to 30 the function has already
    // returned, so light is at least 1 and the divisions below cannot be by zero.
    if (module.animationPatternRate != rate)
    {
        module.animationPattern.assign(rate, 1);
        const uint32_t light = rate - AnimationRate;
        // At rate 40, light is 10 and the zeros fall on entries 0, 4, 8 up to 36, leaving 30 of 40
        // steps that advance animations. The product is taken in 64 bits so that it cannot wrap.
        for (uint32_t i = 0; i < light; ++i)
            module.animationPattern[static_cast<size_t>(static_cast<uint64_t>(rate) * i / light)] = 0;
        module.animationPatternRate = rate;
    }
    return module.animationPattern[stepCounter % rate];
}

// The pass flags of this tick: the full cell pass every 19th tick, the extra passes every 21st, and what the
// one-shot requests ask for.
uint32_t TickFlags(uint32_t flags, uint32_t tick)
{
    const bool fullPass = g_bFullPassRequest != 0;
    const bool miniMap = g_bMiniMapFullRedraw != 0;
    // Bits are only added to what the caller passed. From 0, tick 19 gives 0x1, tick 21 gives 0xA
    // and tick 399, a multiple of both periods, gives 0xB.
    if (tick % ExtraPassPeriod == 0 || fullPass)
        flags |= FlagsDeferredPasses;
    if (miniMap)
        flags |= FlagsMiniMapPasses;
    // A minimap redraw also forces the full cell pass, so that request alone yields 0x7.
    if (tick % FullPassPeriod == 0 || fullPass || miniMap)
        flags |= FlagFullPass;
    return flags;
}

bool AutosaveDue(uint32_t tick)
{
    const CGameSwitches& switches = GameSwitches();
    // The fixed interval overrides the profile completely, even a profile with autosave turned
    // off, and counts ticks whatever the game rate is.
    if (switches.autosaveFixedInterval != 0)
        return tick % (switches.autosaveLongInterval != 0 ? LongAutosavePeriod : FixedAutosavePeriod) == 0;
    const CProfileAutosave& profile = ProfileAutosave();
    const uint32_t rate = g_nGameRate;
    // A zero rate or interval would make the period 0 and the modulo below undefined. Five minutes
    // at rate 30 give 5 * 30 * 60 = 9000 ticks.
    if (profile.enabled == 0 || profile.intervalMinutes <= 0 || rate == 0)
        return false;
    // In 64 bits: a long interval from a profile must not wrap into a wrong period.
    const uint64_t period = static_cast<uint64_t>(profile.intervalMinutes) * rate * 60;
    return tick % period == 0;
}

// A local game saves directly. In a network game only the hosting machine acts, and it sends a
// save command through its controller instead of saving here.
void Autosave(const GameModule& module)
{
    if (IsNetGame() == 0)
    {
        CGame::AutoSave(1, nullptr, nullptr);
        return;
    }
    CLocalPlayer* controller = module.localController;
    if (GameSwitches().networkSaving == 0 || ProfileAutosave().networkEnabled == 0 ||
        (NetSession().GetSessionFlags() & CNetSession::SESSION_HOSTING) == 0 || controller == nullptr)
        return;
    CWStr description(Translate("translateAutosaveName"));
    description += u": ";
    if (const CW* world = module.currentWorld)
    {
        // Each byte goes through unsigned char so that values above 0x7F are not sign-extended:
        // 0xE9 becomes U+00E9, not U+FFE9.
        for (const char* c = world->m_levelName.c_str(); *c != '\0'; ++c)
            description += static_cast<char16_t>(static_cast<unsigned char>(*c));
    }
    description += FormatPlayedTime(g_nGameTick);
    controller->SendSaveCommand(description, AutosaveKind);
}

// The current world follows the current view's camera; answers the viewed world.
CW* FollowView(GameModule& module)
{
    CW* viewed = GetViewedWorld(-1);
    if (viewed != nullptr)
        module.currentWorld = viewed;
    // With no viewed world the result is null and currentWorld keeps its former value.
    return viewed;
}

void StepController(GameModule& module, uint32_t flags)
{
    CLocalPlayer* controller = module.localController;
    if (controller == nullptr || controller->GetPlayer() == nullptr)
        return;
    module.currentWorld = controller->GetWorld();
    controller->Step(flags);
}

// The minimap's full redraw, when asked for and a view shows a world; the full-pass request ends with the tick.
void FinishRequests(bool fullPassWasSet)
{
    // Without a viewed world the redraw request stays set and is tried again at the end of a later
    // tick.
    if (g_bMiniMapFullRedraw != 0 && GetViewedWorld(-1) != nullptr)
    {
        MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
        g_bMiniMapFullRedraw = 0;
    }
    // The caller reads the request before the worlds step. One first raised during the tick is
    // therefore kept, and takes effect in the next tick's flags.
    if (fullPassWasSet)
        g_bFullPassRequest = 0;
}

bool AnyWorld(const GameModule& module)
{
    for (const CW* world : module.worlds)
    {
        if (world != nullptr)
            return true;
    }
    return false;
}

// Runs on its own counter and leaves g_nGameTick alone. The controller gets the caller's flags as
// they are, without the periodic bits from TickFlags.
int32_t EditorStep(GameModule& module, uint32_t flags)
{
    const uint32_t frontEndTick = ++module.frontEndTick;
    if (GameSwitches().editorReducedStep != 0 && module.worlds[0] != nullptr)
    {
        module.currentWorld = module.worlds[0];
        module.worlds[0]->EditorStep();
    }
    if (CLocalPlayer* controller = module.localController)
    {
        module.currentWorld = controller->GetWorld();
        controller->Step(flags);
    }
    PreviewTable().PreviewStepFrames();
    if (frontEndTick % MiniMapPeriod == 0)
        MiniMapStep();
    FollowView(module);
    return 0;
}

} // namespace


int32_t CGame::Step(uint32_t worldStepFlags)
{
    GameModule& module = Module();
    // A held menu scene returns before any counter moves. The m_tickCount test lets the current
    // world run at least one tick before it can be held.
    if (g_bMenuScene != 0 && (InterfaceService().GetInterfaceFlags() & MenuSceneStepMask) != 0 && AnyWorld(module) &&
        module.currentWorld != nullptr && module.currentWorld->m_tickCount > 0)
        return 0;
    const uint32_t stepCounter = ++module.stepCounter;
    g_bFullTick = AnimationFrameFlag(module, stepCounter);

    if (g_nGameState >= StateEditor)
        return EditorStep(module, worldStepFlags);
    // While an area scene is on, the other worlds, the players, the campaign script and autosave
    // all stand still. SceneStep raises the game tick itself.
    if (module.areaScene != 0)
        return SceneStep(worldStepFlags);

    // The local copy serves every period test below, so they all judge the same tick number.
    const uint32_t tick = ++g_nGameTick;
    gamestateclock::Step();
    NetTraceLog8("1 #%d\n", Tick());
    if (AutosaveDue(tick))
        Autosave(module);
    CampaignPendingActions();
    NetTraceLog8("2 #%d\n", Tick());
    if (IsNetGame() != 0)
    {
        for (CGamePlayer* player : module.players)
        {
            if (player != nullptr && player->GetPlayer(0) != nullptr)
                player->GetPlayer(0)->RunQueuedCommand357();
        }
    }
    CampaignScriptStep(worldStepFlags);
    CheckNextLevel();
    NetTraceLog8("3 #%d\n", Tick());

    // Must be read before the worlds step, because FinishRequests uses it to tell an old request
    // from one raised during this tick.
    const bool fullPassWasSet = g_bFullPassRequest != 0;
    const uint32_t flags = TickFlags(worldStepFlags, tick);
    UnitTablesTick();
    for (CGamePlayer* player : module.players)
    {
        if (player != nullptr)
            player->TickStep(flags);
    }
    // Only campaign kinds 11 and 12 obey the active mask, one bit per world slot: a mask of 0x5
    // steps slots 0 and 2. For other kinds each existing world steps.
    const bool masked = module.campaignKind == 11 || module.campaignKind == 12;
    const uint32_t active = GetActiveWorldsMask();
    for (size_t slot = 0; slot < module.worlds.size(); ++slot)
    {
        CW* world = module.worlds[slot];
        if (world == nullptr || (masked && (active & (1u << slot)) == 0))
            continue;
        module.currentWorld = world;
        world->Step(flags);
        if (world->m_script != nullptr)
            world->m_script->SRFE();
    }
    NetTraceLog8("4 #%d\n", Tick());
    StepController(module, flags);
    NetTraceLog8("5 #%d\n", Tick());
    FinishRequests(fullPassWasSet);
    PreviewTable().PreviewStepFrames();
    if (tick % MiniMapPeriod == 0 && GetViewedWorld(-1) != nullptr)
        MiniMapStep();
    // The loop and the controller have moved currentWorld, so it is set back to the viewed world
    // before the tick ends.
    FollowView(module);
    NetTraceLog8("6 #%d\n", Tick());
    return 0;
}

// Has two phases: while no end is requested it ticks the scene's world alone, and once one is
// requested it takes the scene down without advancing the game tick.
int32_t CGame::SceneStep(uint32_t worldStepFlags)
{
    GameModule& module = Module();
    if (module.areaSceneEndRequest == 0)
    {
        const uint32_t tick = ++g_nGameTick;
        const bool fullPassWasSet = g_bFullPassRequest != 0;
        const uint32_t flags = TickFlags(worldStepFlags, tick);
        UnitTablesTick();
        if (CW* scene = module.worlds[SceneSlot])
        {
            module.currentWorld = scene;
            scene->Step(flags);
            if (scene->m_script != nullptr)
                scene->m_script->SRFE();
        }
        StepController(module, flags);
        FollowView(module);
        FinishRequests(fullPassWasSet);
        PreviewTable().PreviewStepFrames();
        return 0;
    }
    CW* scene = module.worlds[SceneSlot];
    if (scene == nullptr)
        return 0;
    DestroySceneWorlds(scene, 0);
    // The slot's bit is cleared once its world is destroyed, so the mask no longer names an empty
    // slot.
    SetActiveWorldsMask(GetActiveWorldsMask() & ~(1u << SceneSlot));
    CW* source = module.sceneSource;
    if (source != nullptr)
    {
        source->RestoreSceneArea();
        InterfaceService().SwitchToWorld(source, 0);
    }
    // With areaScene back at 0 the next CGame::Step takes the ordinary path again. sceneSource is
    // dropped only after the source world has been restored and shown.
    module.areaSceneEndRequest = 0;
    module.areaScene = 0;
    module.sceneSource = nullptr;
    MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
    if (module.localController != nullptr)
        module.localController->OpenGameDialog(0);
    if (IsNetGame() == 0)
        ShellHooks().RequestTickResync();
    return 0;
}
