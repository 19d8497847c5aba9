// The controller's game dialogs: which dialog opens when, with what, and how the current one is replaced or closed.
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/SaveHeader.h"
#include "core/CWStr.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <cstdint>

namespace localdialogs
{

using DialogUI = CInterfaceService;

// A pending command with this number is cancelled before the skills, inventory or depot dialog
// opens.
constexpr int32_t MagicModeCommand = 73;
// Unit flag bits: new skill points, new inventory items (each lights its button), the changed-commands request.
constexpr uint32_t NewSkillPointsFlag = 0x10000;
constexpr uint32_t NewItemsFlag = 0x20000;
// Set on the unit after one of the two marks above is taken off, just before its buttons are
// refreshed.
constexpr uint32_t ChangedCommandsFlag = 0x100;
// Bits of the mission's flag word.
constexpr int32_t MissionNoGiveMoney = 0x2;
constexpr int32_t MissionNoGiveUnits = 0x4;
constexpr int32_t MissionNoMissionDialogs = 0x1000;
constexpr int32_t MissionNoResearchDialog = 0x1000000;
// The research flag of a building type.
constexpr uint32_t ResearchTypeFlag = 0x400000;
// The interface flag after which the next game menu opens in its second state.
constexpr uint32_t MenuStateFlag = 0x4000;
constexpr int32_t MenuStateSecond = 2;
// The in-game menus.
constexpr int32_t EditorMenu = 126;
constexpr int32_t CampaignGroup11Menu = 8192;
constexpr int32_t LocalGameMenu = 8193;
constexpr int32_t NetworkGameMenu = 8194;
constexpr int32_t CampaignGroup12Menu = 8195;
constexpr int32_t SavingNetworkGameMenu = 8197;
// The give dialog's pages.
constexpr int32_t GiveUnitsPage = 0;
constexpr int32_t GiveMoneyPage = 1;
// The quick save's kind among the network saves.
constexpr int32_t NetworkQuickSave = 1;

enum : int32_t
{
    // These values index the availability array in ShowMissionDialogs and set the order in which
    // it moves through the tabs, so both must change together.
    TabGoals = 0,
    TabTalkDialogs = 1,
    TabTexts = 2,
};

// Whether the controller's current dialog (or any game dialog) shows.
bool IsDialogShown()
{
    DialogUI& ui = InterfaceService();
    // Kind -1 means there is no current dialog. One that exists but is hidden doesn't count as
    // shown, so openers may still replace it.
    return ui.IsGameDialogShown() || (ui.GetCurrentDialogKind() != -1 && ui.IsCurrentDialogVisible());
}

void Open(int32_t kind, int32_t resource, CGeneric* subject, CGeneric* other, int32_t argument)
{
    // The resource picks the dialog. The kind is 0 for most of them; only the character prompt and
    // the give dialog pass one of their own.
    DialogUI::SGameDialog dialog;
    dialog.kind = kind;
    dialog.resource = resource;
    dialog.subject = subject;
    dialog.other = other;
    dialog.argument = argument;
    InterfaceService().OpenGameDialog(dialog);
}

bool IsCharacterPrompt(int32_t kind)
{
    // These prompts survive an unforced CloseGameDialog, and ShowRecreateRPGCharacterDialog
    // doesn't replace one that is visible.
    return kind == DialogUI::DialogKindRecreateCharacter || kind == DialogUI::DialogKindCharacterChoice;
}

// A live object whose second timed state (a limited life) does not run.
bool IsFreeToTalk(CGeneric* object)
{
    if (object == nullptr || !object->IsActive())
        return false;
    const auto* moveable = dynamic_cast<CMoveable*>(object);
    // Only a CMoveable can have a limited life, so any other active object passes.
    return moveable == nullptr || moveable->HasLimitedLife() == 0;
}

// The character a one-object selection stands for: a building by its tower unit.
CRPGUnit* SelectedCharacter(CGeneric* first)
{
    // The swap comes before the class test, so a building with a tower unit is judged by that
    // unit, and one without fails the test.
    if (auto* building = dynamic_cast<CBuilding*>(first); building != nullptr && building->HasTowerUnit() != 0)
        first = building->GetTowerUnit();
    if (first == nullptr || !IsA(first->GetClassId(), ClassIds::RPGUnit) || !IsFreeToTalk(first))
        return nullptr;
    return dynamic_cast<CRPGUnit*>(first);
}

} // namespace localdialogs

using namespace localdialogs;

void ShowSettingsFromGame()
{
    InterfaceService().OpenSettingsMenu();
}

void CLocalPlayer::ShowSkillsDialog()
{
    CRPGUnit* unit = SelectedCharacter(GetFirstSelected());
    if (unit == nullptr || IsDialogShown())
        return;
    // Done after the refusals above, so an opening that is turned down keeps the mark and its lit
    // button. The buttons are refreshed only when the mark was really set.
    if (unit->TakeFlagBits(NewSkillPointsFlag) != 0)
    {
        unit->SetFlagBits(ChangedCommandsFlag);
        RefreshCommandButtons();
    }
    if (m_nPendingCommand == MagicModeCommand)
        CancelMode(1);
    Open(0, DialogUI::DialogSkills, unit, nullptr, 0);
}

void CLocalPlayer::ShowInventoryDialog()
{
    CRPGUnit* unit = SelectedCharacter(GetFirstSelected());
    if (unit == nullptr || IsDialogShown())
        return;
    // Follows the same steps as the skills dialog, but with the mark for new items.
    if (unit->TakeFlagBits(NewItemsFlag) != 0)
    {
        unit->SetFlagBits(ChangedCommandsFlag);
        RefreshCommandButtons();
    }
    if (m_nPendingCommand == MagicModeCommand)
        CancelMode(1);
    Open(0, DialogUI::DialogInventory, unit, nullptr, 0);
}

void CLocalPlayer::ShowDepotDialog(CGeneric* unit, CGeneric* depot)
{
    // IsFreeToTalk also covers a null unit, so only the depot needs its own null test.
    if (!IsFreeToTalk(unit) || depot == nullptr || !IsA(depot->GetClassId(), ClassIds::Passive))
        return;
    DialogUI& ui = InterfaceService();
    if (IsDialogShown() || ui.IsInputHeldExclusively())
        return;
    // Left until nothing can refuse the dialog any more, so a failed call doesn't cost the player
    // the magic mode.
    if (m_nPendingCommand == MagicModeCommand)
        CancelMode(1);
    ui.OpenDepotDialog(unit, depot);
}

void CLocalPlayer::ShowHireDialog(CGeneric* unit, CGeneric* character)
{
    if (!IsFreeToTalk(unit) || character == nullptr || !character->IsActive())
        return;
    DialogUI& ui = InterfaceService();
    if (IsDialogShown() || ui.IsInputHeldExclusively())
        return;
    ui.OpenHireDialog(unit, character);
}

void CLocalPlayer::ShowRecreateRPGCharacterDialog()
{
    DialogUI& ui = InterfaceService();
    const int32_t kind = ui.GetCurrentDialogKind();
    // A visible prompt stays as it is, and another visible dialog is released first. A hidden one
    // isn't released here.
    if (kind != -1 && ui.IsCurrentDialogVisible())
    {
        if (IsCharacterPrompt(kind))
            return;
        ui.ReleaseCurrentDialog(1);
    }
    // The network form says the character was killed and offers to stay on as an observer.
    Open(DialogUI::DialogKindRecreateCharacter, DialogUI::DialogRecreateCharacter, nullptr, nullptr,
         IsNetGame() != 0 ? 1 : 0);
}

void CLocalPlayer::ShowGameMenu()
{
    if (IsDialogShown())
        return;
    HideDescriptionTooltip();
    HideCursorObjectTooltip();
    // The first match wins, so the editor and the two campaign groups go ahead of the net game
    // test. The starting value remains only for a net game without network saving.
    int32_t menu = NetworkGameMenu;
    if (g_nGameState.load() == GameStateEditor)
        menu = EditorMenu;
    else if (CGame::IsCampaignSource11() != 0)
        menu = CampaignGroup11Menu;
    else if (CGame::IsCampaignSource12() != 0)
        menu = CampaignGroup12Menu;
    else if (IsNetGame() == 0)
        menu = LocalGameMenu;
    else if (GameSwitches().networkSaving != 0)
        menu = SavingNetworkGameMenu;
    DialogUI& ui = InterfaceService();
    int32_t state = 0;
    if ((ui.GetInterfaceFlags() & MenuStateFlag) != 0)
    {
        // The flag is used up by this opening, so the next menu starts in state 0 unless it is set
        // again.
        ui.ClearInterfaceFlags(MenuStateFlag);
        state = MenuStateSecond;
    }
    Open(0, menu, nullptr, nullptr, state);
}

void CLocalPlayer::CloseGameDialog(int32_t force)
{
    DialogUI& ui = InterfaceService();
    const int32_t kind = ui.GetCurrentDialogKind();
    // Without force the character prompts stay open, so the player can't lose the choice through
    // an ordinary close.
    if (kind == -1 || (force == 0 && IsCharacterPrompt(kind)))
        return;
    ui.ReleaseCurrentDialog(ui.IsCurrentDialogVisible() ? 1 : 0);
}

void CLocalPlayer::CloseScriptWindows()
{
    // Forced, so a character prompt is closed as well.
    CloseGameDialog(1);
}

void CLocalPlayer::QuickSave()
{
    if (IsNetGame() != 0)
    {
        // In a net game the quick save goes out as a save command with a description and works
        // only when network saving is switched on; otherwise the call does nothing.
        if (GameSwitches().networkSaving == 0)
            return;
        CWStr name;
        QuickSaveDescription(name);
        SendSaveCommand(name, NetworkQuickSave);
        return;
    }
    // The message appears only after a save that succeeded.
    if (CGame::QuickSave(nullptr, nullptr) == 0)
        return;
    InterfaceService().ShowScreenMessage(CWStr(Translate("translateConsoleQuickSaveMessage")));
}

void CLocalPlayer::ShowMissionDialogs()
{
    if (m_pPlayer == nullptr || m_bObserver != 0 || TestMissionFlags(MissionNoMissionDialogs) != 0)
        return;
    // If the objectives were blinking, the goals are what the player should see, whatever tab was
    // shown last.
    if (InterfaceService().StopObjectivesBlinking())
        m_nDialogTab = TabGoals;
    // A goal list now in the console is taken down with its timer, since the dialog replaces it.
    // Otherwise only its stored text is emptied, and the current message stays.
    if (m_nConsoleState == SlotGoalList)
    {
        m_nDialogTab = TabGoals;
        m_nConsoleTimer = -1;
        ClearMessage(0);
    }
    else
        m_astrConsole[SlotGoalList] = CWStr();
    const bool goals = m_pPlayer->GetNumberOfEnabledGoals() > 0;
    const CW* world = m_pPlayer->GetWorld();
    // The script is null-checked for both lists, so a world without one can still offer the goals
    // tab.
    const CAIW* mission = world != nullptr ? world->m_script : nullptr;
    const bool talks = mission != nullptr && mission->m_aSaveTalkDialogs.GetSize() > 0;
    const bool texts = mission != nullptr && mission->m_aDialogsTexts.GetSize() > 0;
    const bool available[3] = {goals, talks, texts};
    // Guards the index below: a negative tab would stay negative under the remainder and read
    // before the array.
    if (m_nDialogTab < TabGoals || m_nDialogTab > TabTexts)
        return;
    // The tab shown last first, then the following tabs in turn.
    for (int32_t step = 0; step < 3; ++step)
    {
        // Starting from tab 1 with only goals available, the steps try 1, 2 and 0, and open the
        // goals. If none is available, nothing opens.
        const int32_t tab = (m_nDialogTab + step) % 3;
        if (!available[tab])
            continue;
        if (tab == TabGoals)
            ShowGoalsDialog(1);
        else if (tab == TabTalkDialogs)
            ShowTalkDialogs(1);
        else
            ShowTextsDialog(1);
        return;
    }
}

void CLocalPlayer::ShowGoalsDialog(int32_t argument)
{
    // Each of the three openers stores its tab, which is where ShowMissionDialogs starts the next
    // time.
    m_nDialogTab = TabGoals;
    Open(0, DialogUI::DialogGoals, nullptr, nullptr, argument);
}

void CLocalPlayer::ShowTalkDialogs(int32_t argument)
{
    m_nDialogTab = TabTalkDialogs;
    Open(0, DialogUI::DialogTalkDialogs, nullptr, nullptr, argument);
}

void CLocalPlayer::ShowTextsDialog(int32_t argument)
{
    m_nDialogTab = TabTexts;
    Open(0, DialogUI::DialogTexts, nullptr, nullptr, argument);
}

// The game flow opens the talk dialogs again when a replayed talk scene ends.
void CLocalPlayer::OpenGameDialog(int32_t dialog)
{
    // The number is handed on as the argument of the talk dialog; it doesn't choose between
    // dialogs.
    ShowTalkDialogs(dialog);
}

void CLocalPlayer::ShowGiveUnitsDialog()
{
    if (m_pPlayer != nullptr && TestMissionFlags(MissionNoGiveUnits) != 0)
        return;
    if (m_bObserver != 0 || IsDialogShown())
        return;
    const CGamePlayer* side = GetGamePlayer();
    // Giving needs both the side's own permission and at least one ally in play.
    if (m_pPlayer == nullptr || side == nullptr || side->m_mayGiveUnits == 0 || m_pPlayer->IsAnyAllyInPlay() == 0)
        return;
    const std::vector<CGeneric*> selection = GetSelection(m_nWorld);
    // The first selected object alone decides: it must be the player's own and moveable.
    if (selection.empty() || !IsOwn(selection.front()) || !IsA(selection.front()->GetClassId(), ClassIds::Moveable))
        return;
    HideDescriptionTooltip();
    HideCursorObjectTooltip();
    // No dialog is visible at this point, so this only clears away a hidden one before the give
    // dialog takes its place.
    InterfaceService().ReleaseCurrentDialog(0);
    Open(DialogUI::DialogKindGive, DialogUI::DialogGive, nullptr, nullptr, GiveUnitsPage);
}

void CLocalPlayer::ShowGiveMoneyDialog()
{
    if (m_pPlayer != nullptr && TestMissionFlags(MissionNoGiveMoney) != 0)
        return;
    // Needs no selection, unlike giving units; the remaining tests follow the same pattern with
    // the money permission.
    if (m_bObserver != 0 || m_pPlayer == nullptr || m_pPlayer->IsAnyAllyInPlay() == 0 || IsDialogShown())
        return;
    const CGamePlayer* side = GetGamePlayer();
    if (side == nullptr || side->m_mayGiveMoney == 0)
        return;
    HideDescriptionTooltip();
    HideCursorObjectTooltip();
    InterfaceService().ReleaseCurrentDialog(0);
    Open(DialogUI::DialogKindGive, DialogUI::DialogGive, nullptr, nullptr, GiveMoneyPage);
}

int32_t CLocalPlayer::CanGiveToAlly() const
{
    const CGamePlayer* own = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    // These tests need no search, so a side without allies or permission is turned away before the
    // loop.
    if (own == nullptr || world == nullptr || own->m_mayGiveMoney == 0 || TestMissionFlags(MissionNoGiveMoney) != 0 ||
        m_bObserver != 0 || own->m_allies == 0)
        return 0;
    // The campaign's own allies (slots 8 to 12) count only in campaigns of file groups 11 and 12.
    const bool campaignAllies = CGame::IsCampaignSource11() != 0 || CGame::IsCampaignSource12() != 0;
    for (int32_t number = 0; number < CGamePlayer::Sides; ++number)
    {
        // Bit n of the mask stands for player number n, so a mask of 0x6 names players 1 and 2.
        if ((own->m_allies & (1u << number)) == 0)
            continue;
        const CGamePlayer* ally = CGame::GetPlayer(number);
        if (ally == nullptr || ally == own || (!campaignAllies && number >= 8 && number <= 12))
            continue;
        for (int32_t slot = 0; slot < Worlds; ++slot)
        {
            const CPlayer* player = ally->GetPlayer(slot);
            // The ally must have a player in play in this same world; being present in another
            // world isn't enough. The first match settles the answer.
            if (player != nullptr && player->GetWorld() == world && player->IsInPlay() != 0)
                return 1;
        }
    }
    return 0;
}

void CLocalPlayer::ShowResearchUpdateDialog()
{
    if (IsDialogShown() || (m_pPlayer != nullptr && TestMissionFlags(MissionNoResearchDialog) != 0))
        return;
    auto* building = dynamic_cast<CBuilding*>(GetFirstSelected());
    const CPlayer* owner = building != nullptr ? building->GetPlayer() : nullptr;
    // Ownership is compared by player number and not by pointer, and the building's type must
    // carry the research flag.
    if (building == nullptr || m_pPlayer == nullptr || owner == nullptr ||
        owner->GetNumber() != m_pPlayer->GetNumber() || (building->GetTypeFlags() & ResearchTypeFlag) == 0)
        return;
    InterfaceService().ReleaseCurrentDialog(0);
    Open(0, DialogUI::DialogResearchUpdates, building, nullptr, 0);
}
