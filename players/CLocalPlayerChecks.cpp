// Around the command exchange: the test before a command goes out, the small senders of the dialogs, the observer
// mode, and the controller's part in players joining a running network game.
#include "players/CLocalPlayer.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/services/MarkupEscape.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "lobby/services/LobbyCommandText.h"
#include "lobby/services/LobbyServices.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/CRPGCharacterData.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CMagic.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/MiniMap.h"

#include <cstdint>

namespace localchecks
{

enum : int32_t
{
    AttackCommand = 12,
    // Both ends belong to the range. CheckCommandBeforeSend examines only the attack command and
    // these numbers and lets all others through.
    FirstMagicCommand = 50,
    LastMagicCommand = 74,
    // A magic command's kind is its number less this.
    MagicKindBase = 49,
    MagicPointCommand = 57,
    ResearchUpdateCommand = 338,
    CancelResearchUpdateCommand = 339,
    ObserverCommand = 354,
    StayAfterDeathCommand = 356,
    JoinReadyCommand = 357,
    // Any other button value answers the join question with a refusal.
    YesButton = 6,
    // The mission's flag bits that keep the view's level when the player is taken over.
    KeepViewLevelFlags = 272,
};

// These magic commands need a target object, while 57 is cast at a cell. CanObjectExecute does not
// test the other magic numbers.
bool IsMagicOnObject(int32_t command)
{
    return command == 52 || command == 55 || (command >= 62 && command <= 65) || command == 69;
}

// The refusal told for a command no selected object can carry out (null: none).
const char* RefusalKey(int32_t command)
{
    if (command == AttackCommand)
        return "translateCantMakeAttack";
    // Commands 62, 63 and 64 also need a target object but have no text here, so they are refused
    // without a message.
    if (command == 52 || command == 55 || command == 65 || command == 69)
        return "translateCantMakeMagicObject";
    if (command == MagicPointCommand)
        return "translateCantMakeMagicPoint";
    return nullptr;
}

// The session id of the join request the open question asks about.
struct SPendingRequest
{
    uint32_t id = 0;
    bool set = false;
};
// Held outside the controller because the question box calls back a plain function that receives
// nothing but the button. There is room for one request, which matches the single box the
// controller keeps open; the id counts only while set is true.
SPendingRequest g_pendingRequest;

// Clearing the flag after the answer makes a second call do nothing. EndDynamicConnectionRequest
// clears it too, so no answer goes out for a request that has ended.
void OnJoinQuestionButton(int32_t button)
{
    if (!g_pendingRequest.set)
        return;
    NetSession().AnswerJoinRequest(g_pendingRequest.id, button == YesButton ? 1 : 0);
    g_pendingRequest.set = false;
}

// The number travels in m_dwObjID, though the callers here pass a type and not an object. The
// local reference is released once the command is handed over.
void SendPlainNumber(CLocalPlayer& controller, int32_t number, int32_t objectId)
{
    auto* command = new CCommand(static_cast<uint16_t>(number));
    command->m_dwObjID = objectId;
    controller.SendCommand(command, nullptr);
    command->Release();
}

} // namespace localchecks

using namespace localchecks;

// Returns 1 if the command may go out. A given unit decides alone; without one, a single able
// object in the selection is enough, so nine unable units and one able one still send it. An empty
// selection refuses the attack and magic commands.
int32_t CLocalPlayer::CheckCommandBeforeSend(CCommand* command, CGeneric* unit)
{
    if (command == nullptr)
        return 1;
    const int32_t number = command->m_nCom;
    if (number != AttackCommand && (number < FirstMagicCommand || number > LastMagicCommand))
        return 1;
    if (unit != nullptr)
    {
        if (CanObjectExecute(unit, command) == 1)
            return 1;
    }
    else
    {
        for (CGeneric* object : GetSelection(m_nWorld))
        {
            if (CanObjectExecute(object, command) == 1)
                return 1;
        }
    }
    if (const char* key = RefusalKey(number))
        SetRefusalText(CWStr(Translate(key)));
    return 0;
}

// Tells with 1 or 0 whether one object could carry out the command. Only attacks, object magic and
// the point magic are really tested; any other number gives 1 as long as object and command exist.
int32_t CLocalPlayer::CanObjectExecute(CGeneric* object, CCommand* command)
{
    // The unit in a tower acts for its building, so the walk goes on to that unit, through further
    // buildings if need be. The comparison with the building itself ends a walk that would
    // otherwise never finish.
    while (auto* building = dynamic_cast<CBuilding*>(object))
    {
        if (building->HasTowerUnit() == 0 || building->GetTowerUnit() == building)
            break;
        object = building->GetTowerUnit();
    }
    if (object == nullptr || command == nullptr)
        return 0;
    const int32_t number = command->m_nCom;
    CGeneric* target = command->GetTarget();
    if (number == AttackCommand)
    {
        auto* active = dynamic_cast<CActive*>(object);
        // A score above zero is enough for any active object. Characters that fail this get a
        // second chance below through CanFightBetterWith.
        if (target != nullptr && active != nullptr && active->AttackScoreAgainst(target, 0) > 0)
            return 1;
        if (auto* character = dynamic_cast<CRPGUnit*>(object);
            character != nullptr && IsA(object->GetClassId(), ClassIds::RPGUnit))
            return character->CanFightBetterWith(target) != 0 ? 1 : 0;
        return 0;
    }
    const bool onObject = IsMagicOnObject(number);
    if (!onObject && number != MagicPointCommand)
        return 1;
    auto* active = dynamic_cast<CActive*>(object);
    if (active == nullptr || (onObject && target == nullptr))
        return 0;
    // The kind is the number less 49, so command 57 looks for kind 8. A negative index means that
    // no usable magic was found, and the cast also turns away equipment of another class.
    const int32_t index = active->FindUsableMagic(number - MagicKindBase);
    auto* magic = index >= 0 ? dynamic_cast<CMagic*>(active->GetEquipment(index)) : nullptr;
    if (magic == nullptr)
        return 0;
    if (onObject)
        return magic->CanCastOn(target, 0) != 0 ? 1 : 0;
    return magic->CanCastAt(command->m_pos1.x, command->m_pos1.y, command->m_pos1.z, 0) != 0 ? 1 : 0;
}

void CLocalPlayer::SendCommand338(int32_t type)
{
    SendPlainNumber(*this, ResearchUpdateCommand, type);
}

void CLocalPlayer::SendCommand339(int32_t type)
{
    SendPlainNumber(*this, CancelResearchUpdateCommand, type);
}

void CLocalPlayer::SendCommand356()
{
    auto* command = new CCommand(static_cast<uint16_t>(StayAfterDeathCommand));
    SendCommand(command, nullptr);
    command->Release();
}

// Without a player the flag still stays set, but no command is sent.
void CLocalPlayer::BecomeObserver()
{
    // The flag comes first: an observer's commands are filtered, and this one must pass.
    m_bObserver = 1;
    if (m_pPlayer == nullptr)
        return;
    auto* command = new CCommand(static_cast<uint16_t>(ObserverCommand));
    command->m_pos1.x = static_cast<uint8_t>(m_pPlayer->GetNumber());
    SendCommand(command, nullptr);
    command->Release();
}

// Returns 1 if another side not run by the computer is still in play in this world. Gives 0
// without a player or world, and also as soon as any side there has won.
int32_t CLocalPlayer::AnyOtherHumanInPlay() const
{
    const CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    if (world == nullptr)
        return 0;
    // The player of a side in this world (null when the side has none there).
    auto playerIn = [world](const CGamePlayer* side) -> const CPlayer*
    {
        // The test for a null side is part of the loop condition, so an unused side number falls
        // through to null.
        for (int32_t slot = 0; side != nullptr && slot < Worlds; ++slot)
        {
            const CPlayer* player = side->GetPlayer(slot);
            if (player != nullptr && player->GetWorld() == world)
                return player;
        }
        return nullptr;
    };
    // Needs a full pass of its own before the search for humans. With a human in play on side 2
    // and the winner on side 5, a single pass would return 1 before reaching the winner.
    for (int32_t number = 0; number < CGamePlayer::Sides; ++number)
    {
        const CPlayer* player = playerIn(CGame::GetPlayer(number));
        if (player != nullptr && player->GetAI() != nullptr &&
            (player->GetAI()->m_dwState & CAIPlayer::StateVictorious) != 0)
            return 0;
    }
    for (int32_t number = 0; number < CGamePlayer::Sides; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        const CPlayer* player = playerIn(side);
        // A player was found only if the side exists, so testing the player first also protects
        // the reading of m_control.
        if (number != m_pPlayer->GetNumber() && player != nullptr && side->m_control != CGamePlayer::ControlComputer &&
            player->IsInPlay() != 0)
            return 1;
    }
    return 0;
}

// The message appears only for an observer with no other human left in play; the ally money button
// is checked in either case.
void CLocalPlayer::OnGameEnd()
{
    CheckMoneyAllyButton();
    if (m_bObserver != 0 && AnyOtherHumanInPlay() == 0)
        InterfaceService().ShowGameEndMessageBox(CWStr(Translate("translateObserverEndOfGame")));
}

// Returns the first character in selection order that can place the given type, or null. Type -1
// stands for none.
CGeneric* CLocalPlayer::FindSelectedRPGUnitFor(int32_t typeId)
{
    if (typeId == -1)
        return nullptr;
    const CParRecord* record = GetParamRecord(typeId);
    // A type without a record counts as kind 0 and, like every kind but 1, is tested with
    // CanPlaceHolderKind3.
    const int32_t kind = record != nullptr ? record->GetIntOr(CArtefactHolder::FieldTrapKind, 0) : 0;
    for (CGeneric* object : GetSelection(m_nWorld))
    {
        auto* character = dynamic_cast<CRPGUnit*>(object);
        if (character == nullptr || !IsA(object->GetClassId(), ClassIds::RPGUnit))
            continue;
        const int32_t uses = kind == 1 ? character->CanPlaceHolderKind1() : character->CanPlaceHolderKind3();
        if (uses != 0)
            return object;
    }
    return nullptr;
}

// Asks about one request at a time: while a box is open, a further request returns without being
// stored.
void CLocalPlayer::ShowDynamicConnectionRequest(const CWStr& name, uint32_t id)
{
    CInterfaceService& ui = InterfaceService();
    // The box may have been closed since, so its number is dropped first; otherwise an old one
    // would block all later requests.
    if (m_nRequestBox != 0 && !ui.IsQuestionBoxOpen(m_nRequestBox))
        m_nRequestBox = 0;
    if (m_nRequestBox != 0)
        return;
    // The name comes from the joining peer: its brackets show as typed instead of acting as tags.
    CWStr text;
    TranslateFormatF(text, "translateDynamicConnectionRequestMessage", EscapeMarkup(name));
    // The request is stored before the box opens, so the callback finds it whenever the button is
    // pressed.
    g_pendingRequest.id = id;
    g_pendingRequest.set = true;
    m_nRequestBox = ui.OpenQuestionBox(text, &OnJoinQuestionButton);
}

void CLocalPlayer::ShowDynamicConnectionStatus(const CWStr& name, uint32_t id)
{
    CInterfaceService& ui = InterfaceService();
    int32_t kind = ui.GetCurrentDialogKind();
    // A dialog that exists but is not visible is released and then counts as none, which makes the
    // next test open a new one.
    if (kind != -1 && !ui.IsCurrentDialogVisible())
    {
        ui.ReleaseCurrentDialog(0);
        kind = -1;
    }
    // An open status dialog is used again, so several joining clients gather in the same one.
    if (kind != CInterfaceService::DialogKindJoinStatus)
    {
        CInterfaceService::SGameDialog dialog;
        dialog.kind = CInterfaceService::DialogKindJoinStatus;
        ui.OpenGameDialog(dialog);
    }
    ui.AddJoinStatusClient(name, id);
}

// Takes the client off the status dialog and closes the question if it is about the same client.
// With the question open for id 7, a call for id 9 leaves it alone, as does a nonzero keepBox.
void CLocalPlayer::EndDynamicConnectionRequest(uint32_t id, int32_t keepBox)
{
    CInterfaceService& ui = InterfaceService();
    if (ui.GetCurrentDialogKind() == CInterfaceService::DialogKindJoinStatus)
        ui.RemoveJoinStatusClient(id);
    if (keepBox != 0 || m_nRequestBox == 0 || !ui.IsQuestionBoxOpen(m_nRequestBox) || !g_pendingRequest.set ||
        g_pendingRequest.id != id)
        return;
    ui.CloseQuestionBox(m_nRequestBox);
    m_nRequestBox = 0;
    g_pendingRequest.set = false;
}

// Switches the controller to another side's player. The selection is cleared while the old player
// is still set; the minimap, the view and the dialogs follow once the new one is in place. Returns
// without any change if the side has no player in slot 0.
void CLocalPlayer::TakeOverPlayer(int32_t playerIndex)
{
    CGamePlayer* gamePlayer = CGame::GetPlayer(playerIndex);
    if (gamePlayer == nullptr || gamePlayer->GetPlayer(0) == nullptr)
        return;
    ClearSelection(m_nWorld);
    SetPlayer(gamePlayer->GetPlayer(0), playerIndex);
    CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    if (world != nullptr)
        world->m_aMapSigns.SetSize(0, -1, 0);
    MiniMapResetPlayer();
    MiniMapSetPlayer(gamePlayer);
    MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
    CInterfaceService& ui = InterfaceService();
    // The index is checked again because it addresses the level's player array directly.
    if (world != nullptr && playerIndex >= 0 && playerIndex < CGamePlayer::Sides)
    {
        const SLevelPlayer& start = world->m_LevelInfo.m_aPlayers[playerIndex];
        if ((start.dwFlags & CLevelInfo::PlayerStartSet) != 0)
        {
            if (TestMissionFlags(KeepViewLevelFlags) == 0)
                ui.SetWorldViewMode(ui.GetShownLevel() != 0 ? 1 : 0, -1);
            // The start position is relative to the world's rectangle: with left at 16 and x at 40
            // the camera goes to 56.
            ui.MoveViewCamera(world, world->m_rect.left + start.x, world->m_rect.top + start.y);
        }
    }
    SetHelpMode(0);
    if (g_bRPGGame.load() != 0)
    {
        CInterfaceService::SGameDialog dialog;
        dialog.kind = CInterfaceService::DialogKindCharacterChoice;
        dialog.argument = 1;
        ui.OpenGameDialog(dialog);
    }
    Step(0);
}

// Returns 0 and sends nothing while the session is flagged as joining a running game. An index
// outside the stored characters is still sent; only the lobby's character information is left out.
int32_t CLocalPlayer::SendJoinCharacter(int32_t index)
{
    if ((NetSession().GetSessionFlags() & CNetSession::SESSION_JOINING_RUNNING_GAME) != 0)
        return 0;
    SendDynConnChar(index);
    CInterfaceService& ui = InterfaceService();
    if (LobbyService().IsLobbyGameSet() != 0 && index >= 0 && index < ui.GetRPGCharacterCount())
    {
        if (const CRPGCharacterData* stored = ui.GetRPGCharacter(index))
        {
            // Works on a copy, so the name and level handed to the lobby do not depend on the
            // stored entry staying unchanged.
            const CRPGCharacterData record(*stored);
            LobbySendCharacterInfo(record.m_sName, record.m_nLevel);
        }
    }
    return 1;
}

// Each bit of the mask stands for one side that has joined. The selection records of all sides are
// emptied, not just those of the new ones, while joined is set only for sides in the mask.
void CLocalPlayer::OnDynamicConnectionReady(uint32_t mask)
{
    m_lastSentSelection.Clear();
    m_selectionPayload.Clear();
    m_currentSelection.Clear();
    for (int32_t number = 0; number < CGamePlayer::Sides; ++number)
    {
        m_aPeerSelections[static_cast<size_t>(number)].Clear();
        if ((mask & (1u << number)) != 0)
            m_aSlotState[static_cast<size_t>(number)].joined = 1;
    }
    // The mask with 15 keeps the shift between 0 and 15. Player 3 has bit 8: a mask of 8 means
    // that this player alone joined and sends its initial data, while 12 includes side 2 as well
    // and does not.
    const uint32_t own = m_pPlayer != nullptr ? 1u << (m_pPlayer->GetNumber() & 15) : 0u;
    if (own != 0 && mask == own)
        SendInitData();
    // Only the host passes the mask on, so the command goes out once and not from each machine.
    if (NetSession().IsHost())
    {
        auto* command = new CCommand(static_cast<uint16_t>(JoinReadyCommand));
        command->m_dwParam = mask;
        SendCommand(command, nullptr);
        command->Release();
    }
    // A player who is among those joining is not shown the messages. Without a player, own is 0
    // and the messages appear.
    if ((mask & own) != 0)
        return;
    for (int32_t number = 0; number < CGamePlayer::Sides; ++number)
    {
        const CGamePlayer* side = (mask & (1u << number)) != 0 ? CGame::GetPlayer(number) : nullptr;
        if (side == nullptr)
            continue;
        CWStr text;
        TranslateFormatF(text, "translateDynamicConnectionMessageJoinReady", side->m_name);
        InterfaceService().ShowScreenMessage(text);
    }
}
