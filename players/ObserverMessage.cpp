/*
 * Tells the local player that a side now only watches; a number outside the sides, or one without
 * a player, shows nothing.
 */
#include "players/ObserverMessage.h"

#include "app/state/CGame.h"
#include "core/CWStr.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "players/CGamePlayer.h"
#include "ui/services/CInterfaceService.h"

void ShowPlayerBecameObserver(int32_t number)
{
    CGamePlayer* side = number >= 0 && number < CGamePlayer::Sides ? CGame::GetPlayer(number) : nullptr;
    if (side == nullptr)
        return;
    // A fallback name goes into this copy, so the side's stored m_name stays unchanged.
    CWStr name = side->m_name;
    CGamePlayer::SetDefaultPlayerName(name, side->m_race);
    CInterfaceService& ui = InterfaceService();
    CWStr text;
    TranslateFormat(text, "translateDialogPlayerBecomeObserver", ui.WrapPlayerColourName(name, side->m_position));
    ui.ShowScreenMessage(text);
    if (NetSession().GetVoiceSwitch() != 0)
        NetSession().RebuildVoiceTargets(0);
}
