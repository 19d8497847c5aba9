// The game speed balance and the waiting text: each receive step of a running network game lengthens or shortens this
// peer's game tick so that it keeps pace with the turns that arrive, and the status line says what the game waits for.
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetGameSpeed.h"
#include "core/Translation.h"
#include "graphics/CDebugScreen.h"
#include "platform/Clock.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceSet.h"

#include <algorithm>

namespace
{

// The first turn may take this long; then the initialisation text goes.
constexpr uint32_t InitialWaitSeconds = 180;
// The seconds a player's wait counts down from.
constexpr int32_t PlayerWaitSeconds = 30;
// Exactly 10 late ticks still count as on time; the balance decays from 11.
constexpr uint32_t LateTicksBeforeDecay = 10;
// Staying below 1000 keeps any one setting smaller than a whole tick.
constexpr int32_t MaxPerMille = 999;

CWStr g_waitingText;

bool GameRuns()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING) != 0;
}

bool Hosting()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
}

// With the last turn at tick 100 and a turn length of 8, the next turn is overdue from tick 108
// on.
bool TurnOverdue()
{
    const gamestream::STurnState& turns = gamestream::Turns();
    return turns.threadTick >= turns.lastTurnTick + turns.turnLength;
}

bool Synchronizing()
{
    const gamestream::SStreams& streams = gamestream::Streams();
    const auto synchronizing = [](const CGameStreamServer* stream)
    { return stream != nullptr && (stream->GetFlags() & CGameStreamServer::FlagSynchronizing) != 0; };
    // Either stream may be absent, and an absent one does not count as synchronizing.
    return synchronizing(streams.turns.Get()) || synchronizing(streams.input.Get());
}

bool SlotGone(int32_t slot)
{
    // A slot that is still marked active but whose player has left counts as gone too.
    const uint32_t flags = CDPNetBase::m_aPlayers[static_cast<size_t>(slot)].dwFlags;
    return (flags & CDPNetBase::SLOT_ACTIVE) == 0 || (flags & CDPNetBase::SLOT_LEFT) != 0;
}

// The host's text: the player the turn stream waits for, and how long it has been waited for.
CWStr HostWaitingText(uint32_t elapsedSeconds)
{
    dpnet::SSessionState& state = dpnet::State();
    CDPNetBase::SSlotChoices choices = CDPNetBase::GetSlotChoices();
    // Slots of departed players are deactivated first, as the host would otherwise go on naming
    // someone who is no longer there. The choices are then read again because this can change
    // which slot is slowest.
    for (int32_t slot : {choices.lowestClientTurn, choices.oldestInput})
        if (CDPNetBase::IsSlotActive(slot) != 0 && SlotGone(slot))
            CDPNetBase::SetSlotActive(slot, 0);
    choices = CDPNetBase::GetSlotChoices();
    const CGameStreamServer* turns = gamestream::Streams().turns.Get();
    const bool awaitsAcknowledgements =
        turns != nullptr && (turns->GetFlags() & CGameStreamServer::FlagSynchronizing) != 0;
    // While the turn stream synchronizes, the slot furthest behind in turns is the one to name;
    // otherwise it is the slot with the oldest input.
    const int32_t slot = awaitsAcknowledgements ? choices.lowestClientTurn : choices.oldestInput;
    int32_t number = CDPNetBase::GetPlayerNumber(CDPNetBase::m_aPlayers[static_cast<size_t>(slot)].dpnid);
    const CLocalPlayer* controller = CGame::GetLocalController();
    const CPlayer* own = controller != nullptr ? controller->GetPlayer() : nullptr;
    // The host itself is never what it waits for: the player named before stays named.
    if (own != nullptr && number == own->GetNumber())
        number = state.waitingPlayer;
    else
        state.waitingPlayer = number;
    // A number outside 0 to 15 has no player, and the general text is shown instead.
    const CGamePlayer* player = number >= 0 && number < 16 ? CGame::GetPlayer(number) : nullptr;
    CWStr text;
    if (player == nullptr)
    {
        TranslateHook(text, "translateWaitingForCommands");
        return text;
    }
    // After 12 seconds 18 are left; after 45 the count stays at 0. This is display only: nothing
    // here removes the player.
    const int32_t left = std::max<int32_t>(0, PlayerWaitSeconds - static_cast<int32_t>(elapsedSeconds));
    TranslateFormatF(text, "translateWaitingForPlayer_s_i", GetPlayerColour(number), player->GetNameText().c_str(),
                     left);
    return text;
}

} // namespace

SGameSpeedSettings& GameSpeedSettings()
{
    // The console variables keep pointers to these fields, so the settings must live at one
    // address for the whole run.
    static SGameSpeedSettings settings;
    return settings;
}

int32_t DecayBalance(int32_t balance, const SGameSpeedSettings& settings)
{
    const float factor = settings.factor;
    const float decayed = static_cast<float>(balance + settings.stepDown) * (1.0f - factor) +
                          factor * static_cast<float>(balance);
    // Converting a float outside the int32 range is undefined, so such a result keeps the old
    // balance. The negated test catches NaN as well.
    if (!(decayed > -2147483648.0f && decayed < 2147483648.0f))
        return balance;
    return static_cast<int32_t>(decayed);
}

void RegisterGameSpeedEntries()
{
    // Each variable writes straight into the shared settings, so a change at the console takes
    // effect at the next BalanceGameSpeed.
    SGameSpeedSettings& settings = GameSpeedSettings();
    RegisterConsoleVar(CConsoleVar()
                           .InitInt(ConsoleNames::NetBalanceUp, &settings.stepUp)
                           .SetRange(-MaxPerMille, MaxPerMille)
                           .SetDefault(120)
                           .SetHelp("Net.BalanceUp N: per mille the game tick grows by while a network turn is late."));
    RegisterConsoleVar(CConsoleVar()
                           .InitInt(ConsoleNames::NetBalanceDown, &settings.stepDown)
                           .SetRange(-MaxPerMille, MaxPerMille)
                           .SetDefault(-50)
                           .SetHelp("Net.BalanceDown N: per mille the balance moves by when it decays, and the "
                                    "correction while network turns pile up."));
    RegisterConsoleVar(CConsoleVar()
                           .InitInt(ConsoleNames::NetBalanceLimit, &settings.limit)
                           .SetRange(0, MaxPerMille)
                           .SetDefault(400)
                           .SetHelp("Net.BalanceLimit N: per-mille limit of the correction while turns pile up."));
    RegisterConsoleVar(CConsoleVar()
                           .InitInt(ConsoleNames::NetBalanceClamp, &settings.clamp)
                           .SetRange(0, MaxPerMille)
                           .SetDefault(400)
                           .SetHelp("Net.BalanceClamp N: the game speed balance stays within plus or minus N per "
                                    "mille."));
    RegisterConsoleVar(CConsoleVar()
                           .InitFloat(ConsoleNames::NetBalanceFactor, &settings.factor)
                           .SetRange(0.0f, 1.0f)
                           .SetDefault(1.0f)
                           .SetHelp("Net.BalanceFactor F: share of the balance kept when it decays (1 keeps it)."));
}

// ---- The session's members. ----

void CDPNetBase::BalanceGameSpeed()
{
    // The lock is held for the whole step, as the balance and its count are changed in several
    // places and read by GetBalance and GetBalanceCount.
    dpnet::CScopedNetLock lock;
    dpnet::SSessionState& state = dpnet::State();
    const gamestream::STurnState& turns = gamestream::Turns();
    // Before the first turn and during a host migration lateness says nothing about pace, so the
    // balance rests.
    if (!GameRuns() || turns.clientTurn <= 0 || state.migrating)
        return;
    const SGameSpeedSettings& settings = GameSpeedSettings();
    CNetGameClock& clock = NetGameClock();
    const CGameStreamClient* executing = gamestream::Streams().executing.Get();
    const int32_t queued = executing != nullptr ? executing->CountQueuedTurns() : 0;
    const uint32_t late = clock.GetTicksLate();
    int32_t& balance = state.balance;
    int32_t& count = state.balanceCount;
    // The order of the cases matters: with three or more turns queued this peer is behind, and
    // that outweighs a turn that looks overdue.
    if (queued >= 3)
    {
        // The extra stepDown goes into this correction only and is not stored. A balance of 100
        // with a step of -50 asks for 50.
        clock.AdjustTickLength(balance + settings.stepDown, settings.limit);
        balance = DecayBalance(balance, settings);
        count = 0;
    }
    else if (TurnOverdue())
    {
        // Each step with a late turn adds up, so with stepUp 120 three of them raise the balance
        // from 0 to 360.
        balance += settings.stepUp;
        // Starting below zero delays the host's decay by ten more on-time steps after a late turn.
        count = -10;
    }
    else if (late > LateTicksBeforeDecay)
    {
        balance = DecayBalance(balance, settings);
        count = 0;
    }
    else
    {
        ++count;
        // Only the host decays the balance in calm times. With a turn length setting of 8 that
        // takes a count of 16, or 26 on-time steps after a late turn. The count is not reset here,
        // so the decay then repeats at each on-time step.
        if (Hosting() && count >= 2 * static_cast<int32_t>(turns.turnLengthSetting))
            balance = DecayBalance(balance, settings);
    }
    // With a clamp of 400, a balance of 380 raised by 120 ends at 400 and not 500. The clamp must
    // not be negative, as the lower bound would then exceed the upper one; its registered range
    // starts at 0.
    balance = std::clamp(balance, -settings.clamp, settings.clamp);
    CDebugScreen::PrintAt(50, 5, "Balance (%d, %d, %d, %d)            ", balance,
                          static_cast<int32_t>(turns.turnLength.load()), queued, static_cast<int32_t>(late));
    clock.AdjustTickLength(balance, settings.clamp);
}

void CDPNetBase::UpdateWaitScreen()
{
    dpnet::CScopedNetLock lock;
    dpnet::SSessionState& state = dpnet::State();
    const gamestream::STurnState& turns = gamestream::Turns();
    const uint32_t now = NetGameClock().GetTickCountMs();
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    const uint32_t elapsed = (now - state.waitStart) / 1000;
    CWStr text;
    // A value of -1 means no migration is being timed. Resetting it makes the trace line appear
    // once per migration.
    if (state.turnAtMigration >= 0 && turns.clientTurn > state.turnAtMigration)
    {
        state.turnAtMigration = -1;
        DPNetTraceLog("First turn after the host migration at %llu ms\n",
                      static_cast<unsigned long long>(platform::MonotonicNanoseconds() / 1000000u));
    }
    // The cases run from no delay to the most specific wait. A case that sets no text leaves it
    // empty, which clears the earlier message.
    if (!TurnOverdue())
    {
        if (Synchronizing())
        {
            const CGameStreamClient* executing = gamestream::Streams().executing.Get();
            text = CStr(StrFormat("Pause mode(%08X-%08X-%08X-%08X)", static_cast<uint32_t>(turns.clientTurn),
                                  turns.lastTurnTick,
                                  executing != nullptr ? static_cast<uint32_t>(executing->GetWaitingCount()) : 0u,
                                  GetPeerChecksum(nullptr)))
                       .ToWStr();
        }
        else
            state.migrating = false;
        // The start moves along while turns are on time, so the elapsed seconds count from the
        // last step without a delay.
        state.waitStart = now;
    }
    else if (turns.clientTurn == 0)
    {
        // This check also keeps the unsigned subtraction below from going under zero. Once 180
        // seconds have passed the text is empty.
        if (elapsed <= InitialWaitSeconds)
            TranslateFormatF(text, "translateWaitingForInitialisation_i",
                             static_cast<int32_t>(InitialWaitSeconds - elapsed));
    }
    else if (Hosting())
        text = HostWaitingText(elapsed);
    else if (turns.threadTick - turns.lastTurnTick > turns.turnLengthSetting + 1)
        TranslateHook(text, "translateWaitingForCommands");
    // A copy is kept for GetWaitingText, apart from the status line that shows it.
    g_waitingText = text;
    SetStatusText(text, 1);
}

int32_t CDPNetBase::GetBalance()
{
    dpnet::CScopedNetLock lock;
    return dpnet::State().balance;
}

int32_t CDPNetBase::GetBalanceCount()
{
    dpnet::CScopedNetLock lock;
    return dpnet::State().balanceCount;
}

void CDPNetBase::StartWaiting()
{
    dpnet::CScopedNetLock lock;
    // Restarts the count that UpdateWaitScreen measures from, so the countdowns begin at their
    // full length.
    dpnet::State().waitStart = NetGameClock().GetTickCountMs();
}

const CWStr& CDPNetBase::GetWaitingText()
{
    // The reference is to the shared text, which changes with the next UpdateWaitScreen; a caller
    // that needs it longer must copy it.
    return g_waitingText;
}

namespace dpnet
{

void ShowWaitingScreen()
{
    CDPNetBase::UpdateWaitScreen();
}

void BalanceGameSpeed()
{
    // The class name is needed here, as the bare name would call this function itself without end.
    CDPNetBase::BalanceGameSpeed();
}

} // namespace dpnet
