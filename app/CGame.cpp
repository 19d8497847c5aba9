/*
 * Keeps one process-wide record of the players, the controller and the step counters, and moves
 * the game between its states. Step ticks the players and then the controller in the campaign,
 * single and network states, and the controller alone in the others. SetGameState is the full
 * switch, with tick, interface and game thread; WriteState sets just the two values. The time of
 * day is derived from the game tick, so SetDayTime changes the tick itself.
 */
#include "app/CGame.h"

#include "app/CMainWnd.h"
#include "core/GameRandom.h"
#include "graphics/CProjection.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsResources.h"
#include "objects/CParamDatabase.h"
#include "objects/ExperienceTable.h"
#include "platform/Clock.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/ScriptClasses.h"
#include "sound/Sound.h"
#include "ui/FrontEnd.h"
#include "ui/GameDialogs.h"

#include <array>
#include <atomic>

namespace
{

struct GameModule
{
    // Counts Step calls in every state; Init and SetGameState set it back to zero.
    std::atomic<uint32_t> stepCounter{0};
    std::atomic<uint32_t> frontEndTick{0};
    std::array<CGamePlayer*, CGame::MaxPlayers> players{};
    CLocalPlayer* localController = nullptr;
};

GameModule& Module()
{
    static GameModule module;
    return module;
}

} // namespace

CGame::~CGame()
{
    CloseGame();
    ReleaseScriptClasses();
}

void CGame::Init()
{
    GameModule& module = Module();
    ResetGameFlowValues();
    module.stepCounter = 0;
    module.frontEndTick = 0;
    CloseGame();
    ResetFrameTransforms();
    LoadDefaultParamDatabase();
    LoadExperienceTable(-1);
    RegisterScriptClasses();
    BindScriptNatives();
    LoadKeyBindings();
    ReadKeyboardLayoutNames();
    // The game's random seeds from the low word of the clock.
    SeedGameRandom(static_cast<uint32_t>(platform::MonotonicNanoseconds()) & 0xFFFF);
}

void CGame::CloseGame()
{
    GameModule& module = Module();
    // Taken by reference so that the slot itself is cleared; a second call finds only nulls and
    // deletes nothing.
    for (CGamePlayer*& player : module.players)
    {
        delete player;
        player = nullptr;
    }
    delete module.localController;
    module.localController = nullptr;
}

int32_t CGame::Step(uint32_t worldStepFlags)
{
    GameModule& module = Module();
    ++module.stepCounter;
    if (g_nGameState >= StateEditor)
    {
        ++module.frontEndTick;
        if (module.localController != nullptr)
            module.localController->TickStep(worldStepFlags);
        return 0;
    }
    // Raised before the players tick, so they already read the new number.
    ++g_nGameTick;
    for (CGamePlayer* player : module.players)
    {
        if (player != nullptr)
            player->TickStep(worldStepFlags);
    }
    if (module.localController != nullptr)
        module.localController->TickStep(worldStepFlags);
    return 0;
}

int32_t CGame::GetState()
{
    return g_nGameState;
}

int32_t CGame::GetKind()
{
    return g_nGameKind;
}

void CGame::WriteState(int32_t state)
{
    g_nGameState = state;
    g_nGameKind = state;
}

uint32_t CGame::GetGameTick()
{
    return g_nGameTick;
}

void CGame::SetGameTick(uint32_t tick)
{
    g_nGameTick = tick;
}

uint32_t CGame::GetStepCounter()
{
    return Module().stepCounter;
}

int32_t CGame::GetDayLengthPercent()
{
    return g_nDayLengthPercent;
}

int32_t CGame::GetDayPhase()
{
    return g_nDayPhase;
}

CGamePlayer* CGame::GetPlayer(int32_t number)
{
    if (number < 0 || number >= MaxPlayers)
        return nullptr;
    return Module().players[static_cast<size_t>(number)];
}

void CGame::SetPlayer(int32_t number, CGamePlayer* player)
{
    // Ownership passes even when the number is outside 0..15: the player is deleted, so the caller
    // must not use the pointer afterwards.
    if (number < 0 || number >= MaxPlayers)
    {
        delete player;
        return;
    }
    CGamePlayer*& slot = Module().players[static_cast<size_t>(number)];
    // Storing the same player again must not delete it; null empties the slot.
    if (slot != player)
        delete slot;
    slot = player;
}

CLocalPlayer* CGame::GetLocalController()
{
    return Module().localController;
}

bool CGame::AwaitsFirstWorldTick()
{
    return false;
}

int32_t ResetGameFlow()
{
    CGame::WriteState(CGame::StateStartUp);
    return 1;
}

void SetGameState(int32_t newState)
{
    GameModule& module = Module();
    if (newState == g_nGameState)
        return;
    if (newState == CGame::StateFrontEnd || newState == CGame::StateStartUp)
        CGame::CloseGame();
    g_nGameTick = 0;
    SetDayTime(newState == CGame::StateEditor ? EditorDayPhase : GameDayPhase);
    module.stepCounter = 0;
    ResetInterface(newState, 1, 0);
    CProjection::SetGameState(newState);
    ClearDialogState();

    CMainWnd* window = CMainWnd::Current();
    if (window != nullptr)
        window->GetGate().SetRun(true);
    if (newState == CGame::StateFrontEnd)
    {
        MeshReleasePreloaded();
        WavePacksRelease();
        TerrainReleaseTextures();
        ReleaseCachedTextures();
    }
    if (window != nullptr)
    {
        // The second value divides one second into the catch-up window: 1000 ms for a network
        // game, 200 ms otherwise.
        window->SetFrameRates(window->GetFrameRate(), newState == CGame::StateNetwork ? 1 : 5);
        window->RunGameThread(newState <= CGame::StateEditor ? 1 : 0);
    }
    CGame::WriteState(newState);
    FrontEndOnStateChange(newState);
}

// Picks the next tick that has the wanted phase. At 100 percent a day is 16384 ticks; from tick
// 20000 the position is 56, so phase 64 is still ahead today and gives 20480, while phase 32 has
// passed and gives 34816 on the next day. A phase equal to the position also moves on a whole day.
void SetDayTime(int32_t phase)
{
    g_nDayPhase = phase;
    const uint32_t tick = g_nGameTick;
    const int32_t dayLength = g_nDayLengthPercent;
    uint32_t newTick = 0;
    if (dayLength > 0)
    {
        const uint64_t length = static_cast<uint64_t>(dayLength) * 16383 / 100 + 1;
        const uint64_t position = (tick % length) * 256 / length;
        const uint64_t day = tick / length + (position < static_cast<uint64_t>(phase) ? 0 : 1);
        newTick = static_cast<uint32_t>(length * day + static_cast<uint64_t>(phase) * length / 256);
    }
    else
    {
        // Without a day length the tick goes to the next block of 256: tick 1000 with phase 64
        // becomes 1088.
        newTick = 256 * (tick / 256 + 1) + static_cast<uint32_t>(phase);
    }
    g_nGameTick = newTick;
    if (CMainWnd* window = CMainWnd::Current())
        window->SetGameRate(window->GetGameRate());
}

int32_t SetDayLengthPercent(int32_t percent)
{
    g_nDayLengthPercent = percent < 0 ? 0 : percent;
    return g_nDayLengthPercent;
}

int32_t EnterEmptyGame()
{
    // Passing through the front end makes the second switch take effect even when the state is
    // already StateSingle, since SetGameState ignores an unchanged state. For the same reason
    // CloseGame is called directly: from the front end the first switch does nothing.
    SetGameState(CGame::StateFrontEnd);
    CGame::CloseGame();
    SetGameState(CGame::StateSingle);
    return 1;
}
