/*
 * Lets scripts set one side spying on another and ask whether it does. The target comes as a side
 * number or as a second player handle; the handle form is turned into a number and passed on, so
 * both forms share one check and one error report. The spying state itself lives in the game
 * players.
 */
#include "script/natives/SpyNatives.h"

#include "app/state/CGame.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

namespace
{

CPlayer* PlayerOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
}

// The range test comes before the lookup, so a number such as -1 gives null and never reaches
// CGame::GetPlayer.
CGamePlayer* SideNumbered(int32_t number)
{
    return number >= 0 && number < CGamePlayer::Sides ? CGame::GetPlayer(number) : nullptr;
}

// The script player's side and the target side, or a script error under `name` (with the player) and false.
bool Sides(const char* name, uint32_t handle, int32_t target, CGamePlayer*& side, CGamePlayer*& watched)
{
    CPlayer* player = PlayerOf(handle);
    side = player != nullptr ? player->GetGamePlayer() : nullptr;
    watched = SideNumbered(target);
    if (side != nullptr && watched != nullptr)
        return true;
    // One report covers a bad handle, a player without a side and a bad target; player is null
    // here when the handle named none.
    ReportScriptError0(name, player);
    return false;
}

// Answers -1 for a bad handle or a player without a side. SideNumbered refuses that number, so the
// error is reported later, in Sides.
int32_t NumberOfPlayer(uint32_t handle)
{
    const CPlayer* other = PlayerOf(handle);
    return other != nullptr && other->GetGamePlayer() != nullptr ? other->GetGamePlayer()->m_number : -1;
}

void SpyPlayer(uint32_t handle, int32_t target, int32_t on, int32_t ticks)
{
    CGamePlayer* side = nullptr;
    CGamePlayer* watched = nullptr;
    // Here watched serves only as proof that the target exists; the call itself takes the number.
    if (Sides("KC_SpyPlayer", handle, target, side, watched))
        side->SpyPlayer(target, on, ticks);
}

void SpyPlayerObject(uint32_t handle, uint32_t other, int32_t on, int32_t ticks)
{
    SpyPlayer(handle, NumberOfPlayer(other), on, ticks);
}

// This side's bit among the target's spies.
int32_t IsSpyingPlayer(uint32_t handle, int32_t target)
{
    CGamePlayer* side = nullptr;
    CGamePlayer* watched = nullptr;
    if (!Sides("KC_IsSpyingPlayer", handle, target, side, watched))
        return 0;
    // Gives the bit itself, not 1: with m_iff 4, m_spies 5 answers 4 and m_spies 3 answers 0.
    return side->m_iff & watched->m_spies;
}

int32_t IsSpyingPlayerObject(uint32_t handle, uint32_t other)
{
    return IsSpyingPlayer(handle, NumberOfPlayer(other));
}

} // namespace

void BindSpyNatives(CNativeTable& table)
{
    // Each name is bound twice, and the parameter list tells the number form from the player form.
    BindNative<&SpyPlayer>(table, "ScriptPlayer", "KC_SpyPlayer", "int,int,int");
    BindNative<&SpyPlayerObject>(table, "ScriptPlayer", "KC_SpyPlayer", "ScriptPlayer,int,int");
    BindNative<&IsSpyingPlayer>(table, "ScriptPlayer", "KC_IsSpyingPlayer", "int");
    BindNative<&IsSpyingPlayerObject>(table, "ScriptPlayer", "KC_IsSpyingPlayer", "ScriptPlayer");
}
