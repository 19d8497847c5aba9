/*
 * Ties the local controller to one player at a time and keeps what the screen shows in step with
 * that player. SetPlayer makes and breaks the tie on both ends; WorldAdded and WorldRemoved go
 * through it as maps come and go, with m_nSlot remembering the side in between. Step is the
 * regular beat: it runs talk, timers, pending flags and placement, and at intervals a slower block
 * that checks selections, groups and the money shown. Some members are counters or flags that one
 * method sets and a later Step acts on.
 */
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "app/state/StubCalls.h"
#include "core/Translation.h"
#include "core/Utf8Text.h"
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/CMoveable.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/MiniMap.h"

#include <cmath>
#include <cstdio>

namespace
{

constexpr uint32_t PanelsFlag = 0x800000;
constexpr uint32_t DisplayFlagBits = 0x600000;

// The money a side shows: its float money cut to a whole number.
int32_t WholeMoney(const CPlayer* player)
{
    const float money = player->m_money;
    // The negated test also catches NaN, which fails both comparisons. Money outside the 32-bit
    // range shows as 0, since casting it would be undefined; 99.9 is cut to 99.
    if (!(money > -2147483648.0f && money < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(money);
}

} // namespace

CLocalPlayer::CLocalPlayer()
{
    m_nClickEffectTick = static_cast<int32_t>(g_nAnimationCounter.load() - 10000u);
    m_dwDisplayFlags = g_dwDefaultWorldFlags.load() & DisplayFlagBits;
    m_assistant.SetOwner(this);
    m_placement.SetController(this);
}

CLocalPlayer::~CLocalPlayer()
{
    InterfaceService().SetGameMenu(0);
    HideDescriptionTooltip();
    HideCursorObjectTooltip();
    CloseTalkWindow();
    for (CGeneric*& object : m_apScreenObjects)
        ReleaseRef(object);
    ReleaseRef(m_pDescriptionObject);
    ReleaseRef(m_pCursorObject);
    ReleaseRef(m_pHoverObject);
    ReleaseRef(m_pTargetObject);
    // Another controller may have taken the player over since, and its link must not be cut.
    if (m_pPlayer != nullptr && m_pPlayer->GetLocalPlayer() == this)
        m_pPlayer->SetController(nullptr);
    m_aPendingSelection.SetSize(0, -1, 1);
    m_talk.SetSize(0, -1, 1);
    m_aCameraMarkers.SetSize(0, -1, 1);
    m_commandButtons.SetSize(0, -1, 1);
    m_aGroupPoints.SetSize(0, -1, 1);
    m_aGroups.SetSize(0, -1, 1);
    delete m_pReceivedUnits;
    m_pReceivedUnits = nullptr;
    // The selections go last.
    for (CSelectionList*& list : m_apSelection)
    {
        delete list;
        list = nullptr;
    }
}

uint32_t CLocalPlayer::GetClassId() const
{
    return ClassIds::LocalPlayer;
}

CGamePlayer* CLocalPlayer::GetGamePlayer() const
{
    return m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
}

CW* CLocalPlayer::GetWorld() const
{
    if (m_pPlayer != nullptr && m_pPlayer->GetWorld() != nullptr)
        return m_pPlayer->GetWorld();
    return CGame::GetWorld(m_nWorld);
}

int32_t CLocalPlayer::ShownSelectionSlot()
{
    const int32_t slot = CGame::FindWorldSlot(CGame::GetCurrentWorld());
    return slot >= 0 && slot < MaxSelections ? slot : 0;
}

void CLocalPlayer::SetPlayer(CPlayer* player, int32_t slot)
{
    if (m_pPlayer != nullptr)
    {
        // The mode is ended while m_pPlayer still names the old player; after the assignment below
        // it would be ended against the new one.
        EndMode(1);
        if (m_pPlayer->GetLocalPlayer() == this)
            m_pPlayer->SetController(nullptr);
    }
    m_pPlayer = player;
    if (player == nullptr)
    {
        // A slot of -1 keeps the old side number, so that WorldAdded can find the same side again.
        if (slot >= 0)
            m_nSlot = slot;
        m_placement.SetPlayer(nullptr);
        return;
    }
    m_nSlot = player->GetNumber();
    player->SetController(this);
    if (const CGamePlayer* side = player->GetGamePlayer())
        m_music.SetRace(side->m_race);
    // When placement has no player yet it gets one before OnSelectionChanged runs; otherwise it
    // keeps the old one until that call is over.
    const bool placementFirst = m_placement.GetPlayer() == nullptr;
    if (placementFirst)
        m_placement.SetPlayer(player);
    CW* world = player->GetWorld();
    const int32_t index = world != nullptr ? CGame::FindWorldSlot(world) : 0;
    if (world == nullptr)
        m_nWorld = 0;
    else if (index != -1)
    {
        m_nWorld = index;
        OnSelectionChanged(1, 1, 0);
    }
    if (!placementFirst)
        m_placement.SetPlayer(player);
    ClearMessage(1);
    SetConsoleText(CWStr());
}

void CLocalPlayer::WriteMoneyField(int32_t money)
{
    // Sixteen characters hold the longest value, -2147483648, which needs 12 with its end mark.
    char text[16];
    std::snprintf(text, sizeof text, "%d", money);
    CWStr wide;
    for (const char* c = text; *c != '\0'; ++c)
        wide += static_cast<char16_t>(*c);
    InterfaceService().SetInterfaceButtonText(MoneyButton, wide);
}

void CLocalPlayer::Start()
{
    RecordStubCall("CLocalPlayer::Start");
    if (m_pPlayer != nullptr)
    {
        // The value is stored as well as written, so later checks rewrite the field only when the
        // money changes.
        m_nShownMoney = WholeMoney(m_pPlayer);
        WriteMoneyField(m_nShownMoney);
        CloseTalkWindow();
    }
    int32_t menu = 8193;
    // Campaign sources are asked before the net game, so a net game with either source gets that
    // source's menu. AfterLoad makes the same choice; the two must change together.
    if (CGame::IsCampaignSource11() != 0)
        menu = 8192;
    else if (CGame::IsCampaignSource12() != 0)
        menu = 8195;
    else if (IsNetGame() != 0)
        menu = GameSwitches().networkSaving != 0 ? 8197 : 8194;
    InterfaceService().SetGameMenu(menu);
    if (IsNetGame() != 0)
        m_bSlotsReady = 0;
}

void CLocalPlayer::AfterLoad()
{
    m_placement.Refresh();
    int32_t menu = 8193;
    if (CGame::IsCampaignSource11() != 0)
        menu = 8192;
    else if (CGame::IsCampaignSource12() != 0)
        menu = 8195;
    else if (IsNetGame() != 0)
        menu = GameSwitches().networkSaving != 0 ? 8197 : 8194;
    InterfaceService().SetGameMenu(menu);
    m_nClickEffectTick = static_cast<int32_t>(g_nAnimationCounter.load() - 10000u);
    for (CGeneric*& object : m_apScreenObjects)
        ReleaseRef(object);
    ReleaseRef(m_pDescriptionObject);
    ReleaseRef(m_pCursorObject);
    ReleaseRef(m_pHoverObject);
    // Only flagged here; the next Step that isn't talk-only announces the players.
    if (IsNetGame() != 0)
        m_bPlayersInfoPending = 1;
    if (m_nPendingCommand != NoCommand)
    {
        CancelMode(1);
        RefreshCommandButtons();
    }
}

void CLocalPlayer::WorldAdded(CW* world)
{
    // Makes the next full Step run the validation block, even if the controller already has a
    // player.
    m_nValidateCounter = 0;
    if (m_pPlayer != nullptr || world == nullptr)
        return;
    const int32_t index = CGame::FindWorldSlot(world);
    if (index < 0)
        return;
    // The remembered side is preferred even if it has no player in this world, in which case the
    // controller stays unbound. Other sides are tried, lowest number first, only when that side
    // doesn't exist.
    if (CGamePlayer* side = CGame::GetPlayer(m_nSlot))
    {
        SetPlayer(side->GetPlayer(index), m_nSlot);
        return;
    }
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
    {
        CGamePlayer* side = CGame::GetPlayer(number);
        if (side != nullptr && side->GetPlayer(index) != nullptr)
        {
            SetPlayer(side->GetPlayer(index), number);
            return;
        }
    }
}

// Undoes the ties to a world that is going away. A null world gives index -1, which clears the
// world values of each slot below. A nonzero keep stops after the tooltips and talk window,
// leaving groups, markers and talk lines to the caller's next map.
void CLocalPlayer::WorldRemoved(CW* world, int32_t keep)
{
    const int32_t index = world != nullptr ? CGame::FindWorldSlot(world) : -1;
    if (world != nullptr)
    {
        if (m_pPlayer != nullptr && m_pPlayer->GetWorld() == world)
        {
            Deselect(nullptr);
            OnSelectionChanged(1, 1, 0);
            ClearWorldState(index, 1);
            SetPlayer(nullptr, -1);
        }
        else
            ClearWorldState(index, 0);
    }
    else if (m_pPlayer != nullptr)
    {
        Deselect(nullptr);
        OnSelectionChanged(1, 0, 0);
        ClearWorldState(-1, 1);
    }
    HideDescriptionTooltip();
    HideCursorObjectTooltip();
    CloseTalkWindow();
    if (keep != 0)
        return;
    const auto inWorld = [world](const CGeneric* object) {
        const CPlayer* owner = object != nullptr ? const_cast<CGeneric*>(object)->GetPlayer() : nullptr;
        return owner != nullptr && owner->GetWorld() == world;
    };
    ReleaseRef(m_pTargetObject);
    m_placement.OnWorldRemoved(world);
    for (int32_t g = 0; g < m_aGroups.GetSize(); ++g)
    {
        CSelectionList& objects = m_aGroups[g].objects;
        // Walked from the end so that a removal doesn't shift entries still to be seen.
        for (int32_t i = objects.GetSize() - 1; i >= 0; --i)
        {
            if (inWorld(objects[i]))
                objects.RemoveAt(i);
        }
    }
    for (int32_t i = m_aGroupPoints.GetSize() - 1; i >= 0; --i)
    {
        if (m_aGroupPoints[i].world == index)
            m_aGroupPoints.RemoveAt(i);
    }
    for (CGeneric*& object : m_apScreenObjects)
    {
        if (inWorld(object))
            ReleaseRef(object);
    }
    for (int32_t i = 0; i < m_aCameraMarkers.GetSize(); ++i)
    {
        CCameraMarker& marker = m_aCameraMarkers[i];
        if (marker.tag != 0 && world != nullptr && GetWorldAt(marker.position.x, marker.position.y) == world)
            marker.tag = 0;
    }
    ReleaseRef(m_pHoverObject);
    m_anNextUnitIndex.fill(-1);
    if (index == m_nWorld)
    {
        ClearMessage(1);
        SetConsoleText(CWStr());
    }
    for (int32_t w = 0; w < Worlds; ++w)
    {
        if (index == -1 || index == w)
        {
            // Five values per world lie in a row: world 2 owns 10 to 14.
            for (int32_t v = 0; v < 5; ++v)
                m_anWorldValues[static_cast<size_t>(w * 5 + v)] = 0;
        }
    }
    m_talk.SetSize(0, -1, 1);
    m_nTalkLine = -1;
    m_nTalkState = -1;
    m_bTalkFlag = 0;
    m_bChoice = 0;
}

void CLocalPlayer::Step(uint32_t tickFlags)
{
    RecordStubCall("CLocalPlayer::Step 0x%X", tickFlags);
    // Talk-only ticks leave the countdowns and pending flags untouched; they go on at the next
    // full Step.
    if (g_bTalkOnlyTicks != 0)
    {
        StepTalk();
        return;
    }
    if (m_bPlayersInfoPending != 0)
    {
        m_bPlayersInfoPending = 0;
        AnnouncePlayers();
    }
    bool pause = false;
    if (m_nPauseCountdown >= 0)
    {
        // A start value of 2 fires on the third Step, and -1 means no pause is waiting. Zeroing
        // the two counters makes the button refresh and the validation run in this same Step,
        // before the pause at its end.
        if (m_nPauseCountdown-- == 0)
        {
            m_nPauseCountdown = -1;
            pause = true;
            m_nButtonsCounter = 0;
            m_nValidateCounter = 0;
            m_placement.ForceMarkerRefresh();
        }
    }
    StepTalk();
    if (m_nConsoleTimer > 0 && --m_nConsoleTimer == 0)
    {
        m_nConsoleTimer = -1;
        ClearMessage(0);
    }
    m_music.Step(0);
    m_assistant.Step();
    if (m_bDefeatPending != 0)
    {
        m_bDefeatPending = 0;
        // Staying to watch needs another side in play; else the defeat ends the game.
        CInterfaceService& ui = InterfaceService();
        if (AnyOtherHumanInPlay() != 0)
        {
            CInterfaceService::SGameDialog dialog;
            dialog.kind = CInterfaceService::DialogKindDefeat;
            dialog.resource = CInterfaceService::DialogDefeat;
            ui.OpenGameDialog(dialog);
        }
        else
            ui.ShowGameEndMessageBox(CWStr(Translate("translateDefeatMessage")));
    }
    CheckMoneyAllyButton();
    AutoSelectHero();
    // The counter is tested before it is lowered, so a reload of 15 gives one refresh in 16 Steps.
    // The validation counter below works the same way.
    if (m_nButtonsCounter-- <= 0)
    {
        m_nButtonsCounter = 15;
        RefreshCommandButtons();
    }
    m_placement.Tick();
    if (m_bSelectionRecheck != 0)
    {
        RecheckSelections();
        m_bSelectionRecheck = 0;
        m_dwRecheckWorlds = 0;
    }
    if (m_nValidateCounter-- <= 0)
    {
        m_nValidateCounter = 15;
        RunValidationBlock();
    }
    // The pause comes last so that the updates above are done first. If the panels flag is set the
    // pause is dropped, not put off, as the countdown has already ended.
    if (pause && (InterfaceService().GetInterfaceFlags() & PanelsFlag) == 0)
        ShellHooks().PauseGame(1);
}

void CLocalPlayer::RunValidationBlock()
{
    ValidateSelections();
    ValidateGroups();
    // Counts validation passes, not Steps: a delay of 3 lasts about 48 Steps.
    if (m_nOfferDelay > 0)
        --m_nOfferDelay;
    if (m_pPlayer != nullptr)
    {
        const int32_t money = WholeMoney(m_pPlayer);
        if (money != m_nShownMoney)
        {
            m_nShownMoney = money;
            WriteMoneyField(money);
        }
    }
    bool endMode = false;
    // In mouse mode 5 with pending kind 6 or 7, only commands 342 to 347 may stay pending; 341 or
    // 348 cancels the mode.
    if (m_nMouseMode == 5 && (m_nPendingKind == 6 || m_nPendingKind == 7) && m_nPendingCommand != NoCommand &&
        (m_nPendingCommand < 342 || m_nPendingCommand > 347))
        endMode = true;
    if (endMode)
        CancelMode(1);
}

void CLocalPlayer::ShowTradeDialog(CGeneric* unit, CGeneric* other)
{
    if (unit == nullptr || other == nullptr || !unit->IsActive() || !other->IsActive())
        return;
    if (auto* character = dynamic_cast<CRPGUnit*>(unit); character != nullptr && character->HasLimitedLife() != 0)
        return;
    CInterfaceService& ui = InterfaceService();
    // These checks come before the pending command is cancelled, so a refused call leaves the
    // trade command pending.
    if (ui.IsGameDialogShown() || ui.IsInputHeldExclusively())
        return;
    // The panel's trade command ends with the screen it opens.
    if (m_nPendingCommand == TradeCommand)
        CancelMode(1);
    ui.OpenTradeDialog(unit, other);
}

void CLocalPlayer::RestartAttackAlert()
{
    m_attackAlertTimer = AttackAlertTicks;
    m_lastAttackTick = CGame::GetGameTick();
}
