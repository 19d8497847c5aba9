/*
 * Lets scripts steer a player's AI, read its main enemy and start cell, test whether a cell is
 * discovered, and declare defeat or victory. A handle leads to a CPlayer and from there to its
 * CAIPlayer; a missing one ends the native's own work early, in many natives with a script error
 * report. Defeat and Victory touch the most state: they change the AI's flags and, for a side with
 * input, store the mission result, pass a result to the lobby and show the end message, before the
 * local controller tests for the end of the game. The binder finds natives by class, name and
 * parameter list, with an ordinal where several share all three.
 */
#include "script/natives/PlayerAINatives.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/services/MarkupEscape.h"
#include "core/Translation.h"
#include "lobby/services/LobbyServices.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "ui/services/CInterfaceService.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <optional>

namespace
{

constexpr const char* PlayerClass = "ScriptPlayer";
// Side numbers run from 0 to 15.
constexpr int32_t Sides = 16;
// Levels 0 and 1 are accepted; the limit keeps the level a valid index into hiddenMask.
constexpr int32_t DiscoveredLevels = 2;
// Results of a lobby game for the local side.
constexpr int32_t LobbyLost = 0;
constexpr int32_t LobbyWon = 1;
// Sent when no lobby result is pending, and also for a victory in which no human side has left
// play.
constexpr int32_t LobbyNoResult = 2;
// Mission results of the host.
constexpr int32_t MissionLost = 0;
constexpr int32_t MissionWon = 1;

CPlayer* AIPlayerOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
}

// Passes null through, so callers can chain it onto AIPlayerOf and test once. A null answer does
// not tell whether the player or its AI was missing.
CAIPlayer* ControllerOf(CPlayer* player)
{
    return player != nullptr ? player->GetAI() : nullptr;
}

// The five command natives differ only in the command of the AI script they call.
template <int32_t Command>
int32_t PlayerCommand(uint32_t handle, int32_t value)
{
    CPlayer* player = AIPlayerOf(handle);
    CAIPlayer* ai = ControllerOf(player);
    if (ai == nullptr || ai->GetScriptInstance() == nullptr)
    {
        // The command number is part of the report because the five natives share one name and
        // could not be told apart otherwise.
        ReportScriptError2("PlayerCommand", player, Command, value);
        return 0;
    }
    return ai->GetScriptInstance()->CallCommand1(Command, value);
}

void AIEnable(uint32_t handle, int32_t on)
{
    CAIPlayer* ai = ControllerOf(AIPlayerOf(handle));
    if (ai == nullptr)
    {
        ReportScriptError("AIEnable", nullptr, on);
        return;
    }
    // Players 13 and 14 are never switched on.
    ai->EnableAI(on != 0);
}

// Sets or clears the masked bits and leaves the others alone: word 0x0C with mask 0x06 gives 0x0E
// when on and 0x08 when off.
uint32_t Masked(uint32_t word, int32_t mask, int32_t on)
{
    const auto bits = static_cast<uint32_t>(mask);
    return on != 0 ? word | bits : word & ~bits;
}

void AIEnableFeatures(uint32_t handle, int32_t mask, int32_t on)
{
    CPlayer* player = AIPlayerOf(handle);
    CAIPlayer* ai = ControllerOf(player);
    if (ai == nullptr)
    {
        ReportScriptError("AIEnableFeatures", nullptr, mask);
        return;
    }
    ai->m_dwFeatures = Masked(ai->m_dwFeatures, mask, on);
    // The AI was reached through the player, so a non-null AI already proves that player is not
    // null.
    const CGamePlayer* side = player->GetGamePlayer();
    // The lobby hears of a change only for a side with input, and only when the mask includes the
    // pending bit. The value sent is read back after the update above, so that order must stay.
    if (side != nullptr && side->m_input != 0 && (static_cast<uint32_t>(mask) & CAIPlayer::FeatureLobbyResultPending) != 0)
        LobbyService().SetLobbyReportFlag((ai->m_dwFeatures & CAIPlayer::FeatureLobbyResultPending) != 0 ? 1 : 0);
}

void AIEnableTaskSwitches(uint32_t handle, int32_t mask, int32_t on)
{
    CAIPlayer* ai = ControllerOf(AIPlayerOf(handle));
    if (ai == nullptr)
    {
        // The report says AIEnableFeatures because scripts call both forms by that name; the task
        // switches are a separate word, and changing them tells the lobby nothing.
        ReportScriptError("AIEnableFeatures", nullptr, mask);
        return;
    }
    ai->m_dwTaskSwitches = Masked(ai->m_dwTaskSwitches, mask, on);
}

int32_t IsPlaying(uint32_t handle)
{
    CAIPlayer* ai = ControllerOf(AIPlayerOf(handle));
    // A player without an AI counts as not playing, and no error is reported.
    return ai != nullptr && ai->IsInGame() ? 1 : 0;
}

void AttachAIScript(uint32_t handle, CGuestText name)
{
    CAIPlayer* ai = ControllerOf(AIPlayerOf(handle));
    const std::optional<CStr> text = name.Narrow();
    // A missing AI or a name without a narrow form leaves the attached script as it is, without a
    // report.
    if (ai == nullptr || !text.has_value())
        return;
    ai->AttachScript(text->c_str());
}

void SetMainEnemyIFFNum(uint32_t handle, int32_t number)
{
    CPlayer* player = AIPlayerOf(handle);
    CAIPlayer* ai = ControllerOf(player);
    // Only 0 to 15 pass. A negative number is refused, although GetMainEnemy below allows for the
    // AI holding one.
    if (ai == nullptr || number < 0 || number >= Sides)
    {
        ReportScriptError("SetMainEnemyIFFNum", player, number);
        return;
    }
    ai->SetMainEnemy(number);
}

int32_t GetMainEnemyIFFNum(uint32_t handle)
{
    CAIPlayer* ai = ControllerOf(AIPlayerOf(handle));
    if (ai == nullptr)
    {
        ReportScriptError0("GetMainEnemyIFFNum", nullptr);
        // Side 0 is a valid number too, so the report, not the answer, marks the failure.
        return 0;
    }
    return ai->GetMainEnemy();
}

uint32_t GetMainEnemy(uint32_t handle)
{
    CPlayer* player = AIPlayerOf(handle);
    CAIPlayer* ai = ControllerOf(player);
    if (ai == nullptr)
    {
        ReportScriptError0("GetMainEnemy", nullptr);
        return 0;
    }
    // The enemy is held as a side number, so it is turned into the side and then into that side's
    // player in the asking player's own world. A negative number, or an enemy with no player in
    // that world, gives 0 without a report.
    const CGamePlayer* enemy = ai->GetMainEnemy() >= 0 ? CGame::GetPlayer(ai->GetMainEnemy()) : nullptr;
    const int32_t world = player->GetWorldIndex();
    CPlayer* found = enemy != nullptr && world >= 0 ? enemy->GetPlayer(world) : nullptr;
    return found != nullptr ? CScriptHandles::Global().HandleOf(found) : 0;
}

void Attack(uint32_t handle, int32_t x, int32_t y, int32_t level)
{
    CAIPlayer* ai = ControllerOf(AIPlayerOf(handle));
    if (ai == nullptr)
    {
        ReportScriptError3("Attack", nullptr, x, y, level);
        return;
    }
    ai->Attack(x, y, level);
}

void RussianAttack(uint32_t handle, int32_t x, int32_t y, int32_t level)
{
    CAIPlayer* ai = ControllerOf(AIPlayerOf(handle));
    if (ai == nullptr)
    {
        ReportScriptError3("RussianAttack", nullptr, x, y, level);
        return;
    }
    ai->RussianAttack(x, y, level);
}

// The end message of the local side: in a network game on screen with the flag, else in the end box.
void ShowEndMessage(const CWStr& text, int32_t flag)
{
    // The flag, 0 from Defeat and 1 from Victory, reaches only the network form; the box gets the
    // text alone.
    if (g_nGameState == GameStateNetwork)
        InterfaceService().ShowGameEndMessage(text, flag);
    else
        InterfaceService().ShowGameEndMessageBox(text);
}

void SetMissionResult(const CPlayer& player, int32_t result)
{
    const CW* world = player.GetWorld();
    // The result is kept on the mission script of the player's world, so without a world or a
    // script it is dropped silently.
    if (world != nullptr && world->m_script != nullptr)
        world->m_script->m_nMissionResult = result;
}

// The local controller's end-of-game test, or the report of its absence.
void CheckGameEnd(const char* name, CPlayer* player)
{
    if (CLocalPlayer* controller = CGame::GetLocalController())
        controller->OnGameEnd();
    else
        ReportScriptError0(name, player);
}

void Defeat(uint32_t handle)
{
    CPlayer* player = AIPlayerOf(handle);
    CAIPlayer* ai = ControllerOf(player);
    if (ai != nullptr && ai->IsInGame())
    {
        // Cleared before anything is shown or tested, so that the end-of-game test at the bottom
        // runs with this side already marked as out.
        ai->m_dwState &= ~CAIPlayer::StateInGame;
        const CGamePlayer* side = player->GetGamePlayer();
        CLocalPlayer* controller = CGame::GetLocalController();
        // A side with input gets the result and the end message. For another side the local player
        // sees a notice instead, unless the end of the game is already shown.
        if (side != nullptr && side->m_input != 0)
        {
            SetMissionResult(*player, MissionLost);
            const CWStr text(Translate("translateDefeatMessage"));
            int32_t result = LobbyNoResult;
            if ((ai->m_dwFeatures & CAIPlayer::FeatureLobbyResultPending) != 0)
            {
                // Clearing the bit makes the report a single one: a later result goes out as
                // LobbyNoResult unless a script sets the bit again.
                ai->m_dwFeatures &= ~CAIPlayer::FeatureLobbyResultPending;
                result = LobbyLost;
            }
            LobbyService().SetLobbyGameResult(result);
            ShowEndMessage(text, 0);
        }
        else if (side != nullptr && controller != nullptr && controller->IsGameEndShown() == 0)
        {
            // The name may come from another machine: its brackets show as typed.
            CWStr text;
            TranslateFormat(text, g_bRPGGame != 0 ? "translateEliminatedRPGMessage" : "translateEliminatedMessage",
                            EscapeMarkup(side->m_name));
            InterfaceService().ShowGameMessage(text);
        }
    }
    // Runs on every call, even when the player is null or its side was already out, because the
    // test concerns the whole game and not just this side.
    CheckGameEnd("Defeat", player);
}

// Whether a side not played by the computer and present in the world has left play.
bool AnyHumanOutOfPlay(const CPlayer& player)
{
    const int32_t world = player.GetWorldIndex();
    // The world test is part of the loop condition, so a negative index runs no pass and the
    // answer is false.
    for (int32_t number = 0; number < Sides && world >= 0; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        const CPlayer* other = side != nullptr && side->m_control != CGamePlayer::ControlComputer
                                   ? side->GetPlayer(world)
                                   : nullptr;
        // Only a side with a player in this world and an AI to ask can count as out; one that has
        // no player here is not mistaken for one that left.
        if (other != nullptr && other->GetAI() != nullptr && !other->GetAI()->IsInGame())
            return true;
    }
    return false;
}

void Victory(uint32_t handle)
{
    CPlayer* player = AIPlayerOf(handle);
    CAIPlayer* ai = ControllerOf(player);
    if (ai != nullptr && ai->IsInGame())
    {
        // Unlike Defeat, this adds a flag and leaves StateInGame set.
        ai->m_dwState |= CAIPlayer::StateVictorious;
        const CGamePlayer* side = player->GetGamePlayer();
        if (side != nullptr && side->m_input != 0)
        {
            SetMissionResult(*player, MissionWon);
            const CWStr text(Translate("translateVictoryMessage"));
            int32_t result = LobbyNoResult;
            if ((ai->m_dwFeatures & CAIPlayer::FeatureLobbyResultPending) != 0)
            {
                ai->m_dwFeatures &= ~CAIPlayer::FeatureLobbyResultPending;
                // A win is reported only if some human side has left play; when only computer
                // sides were beaten, the lobby gets 2 instead of 1. The pending bit is used up
                // either way.
                result = AnyHumanOutOfPlay(*player) ? LobbyWon : LobbyNoResult;
            }
            LobbyService().SetLobbyGameResult(result);
            ShowEndMessage(text, 1);
        }
    }
    CheckGameEnd("Victory", player);
}

// The player's start cell on one axis in world cells, -1 when the level sets none.
static int32_t StartingPointOnAxis(const char* name, uint32_t handle, bool vertical)
{
    CPlayer* player = AIPlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0(name, nullptr);
        return 0;
    }
    const CW* world = player->GetWorld();
    const int32_t number = player->GetNumber();
    // The player's number indexes m_aPlayers below, so it must lie under MaxPlayers. Failing here
    // gives 0, which differs from the -1 for a start that is not set.
    if (world == nullptr || number < 0 || number >= CLevelInfo::MaxPlayers)
        return 0;
    const SLevelPlayer& start = world->m_LevelInfo.m_aPlayers[number];
    if ((start.dwFlags & CLevelInfo::PlayerStartSet) == 0)
        return -1;
    // Starts are stored relative to the world's rectangle: x 10 in a world whose left edge is 64
    // gives cell 74.
    return vertical ? start.y + world->m_rect.top : start.x + world->m_rect.left;
}

int32_t GetStartingPointX(uint32_t handle)
{
    return StartingPointOnAxis("GetStartingPointX", handle, false);
}

int32_t GetStartingPointY(uint32_t handle)
{
    return StartingPointOnAxis("GetStartingPointY", handle, true);
}

int32_t IsPointLocatedOnLevel(uint32_t handle, int32_t x, int32_t y, int32_t level)
{
    CPlayer* player = AIPlayerOf(handle);
    const CW* world = player != nullptr ? player->GetWorld() : nullptr;
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    // The right and bottom edges lie outside: a world from 0 to 128 takes cells 0 to 127. The
    // further test against CCellLayers::Size keeps the block lookup within the layer even where
    // the world's rectangle reaches past it.
    if (world == nullptr || side == nullptr || level < 0 || level >= DiscoveredLevels || x < world->m_rect.left ||
        x >= world->m_rect.right || y < world->m_rect.top || y >= world->m_rect.bottom || x < 0 ||
        x >= CCellLayers::Size || y < 0 || y >= CCellLayers::Size)
    {
        ReportScriptError3("IsPointLocated", player, x, y, level);
        return 0;
    }
    // A set bit is a side that has not discovered the block yet.
    const uint16_t hidden = CellLayers().hiddenMask[level][BlockIndex(x >> 2, y >> 2)];
    // One mask covers a block of 4 by 4 cells, so cell (13, 6) is answered by block (3, 1) like
    // its neighbours there. With hidden 0x0005, side bit 0x0002 gives 1 and 0x0004 gives 0.
    return (hidden & side->m_iff) == 0 ? 1 : 0;
}

int32_t IsPointLocated(uint32_t handle, int32_t x, int32_t y)
{
    return IsPointLocatedOnLevel(handle, x, y, 0);
}

} // namespace

void BindPlayerAINatives(CNativeTable& table)
{
    // In registration order the command natives call commands 5 to 9.
    BindNative<&PlayerCommand<5>>(table, table.Find(PlayerClass, "PlayerCommand", "int", 0));
    // The ordinal separates natives of equal name and parameters, and the command is the ordinal
    // plus 5. A different registration order would swap commands with no error to show it.
    BindNative<&PlayerCommand<6>>(table, table.Find(PlayerClass, "PlayerCommand", "int", 1));
    BindNative<&PlayerCommand<7>>(table, table.Find(PlayerClass, "PlayerCommand", "int", 2));
    BindNative<&PlayerCommand<8>>(table, table.Find(PlayerClass, "PlayerCommand", "int", 3));
    BindNative<&PlayerCommand<9>>(table, table.Find(PlayerClass, "PlayerCommand", "int", 4));
    BindNative<&AIEnable>(table, PlayerClass, "AIEnable", "int");
    // The first of the two forms switches features, the second the tasks.
    BindNative<&AIEnableFeatures>(table, table.Find(PlayerClass, "AIEnableFeatures", "int,int", 0));
    // Both functions have the same signature, so exchanged ordinals would still compile but write
    // feature bits into the task switches.
    BindNative<&AIEnableTaskSwitches>(table, table.Find(PlayerClass, "AIEnableFeatures", "int,int", 1));
    BindNative<&IsPlaying>(table, PlayerClass, "IsPlaying", "");
    BindNative<&AttachAIScript>(table, PlayerClass, "AttachAIScript", "string");
    BindNative<&SetMainEnemyIFFNum>(table, PlayerClass, "SetMainEnemyIFFNum", "int");
    BindNative<&GetMainEnemyIFFNum>(table, PlayerClass, "GetMainEnemyIFFNum", "");
    BindNative<&GetMainEnemy>(table, PlayerClass, "GetMainEnemy", "");
    BindNative<&Attack>(table, PlayerClass, "Attack", "int,int,int");
    BindNative<&RussianAttack>(table, PlayerClass, "RussianAttack", "int,int,int");
    BindNative<&Defeat>(table, PlayerClass, "Defeat", "");
    BindNative<&Victory>(table, PlayerClass, "Victory", "");
    BindNative<&GetStartingPointX>(table, PlayerClass, "GetStartingPointX", "");
    BindNative<&GetStartingPointY>(table, PlayerClass, "GetStartingPointY", "");
    // These two forms differ in their parameter list, so they need no ordinal.
    BindNative<&IsPointLocatedOnLevel>(table, PlayerClass, "IsPointLocated", "int,int,int");
    BindNative<&IsPointLocated>(table, PlayerClass, "IsPointLocated", "int,int");
}
