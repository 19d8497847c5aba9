// The host's and the clients' game set-up pages: their start, their events (clicks, selections, Enter, the timer),
// the start checks behind Start Session, Back and the slot rows shown for the selected level.
#include "core/CCycleCounter.h"
#include "core/CSWDFileSystem.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/ResourcePath.h"
#include "core/StringTable.h"
#include "core/Translation.h"
#include "lobby/services/LobbyServices.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "objects/CRPGCharacterData.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/CTextWindow.h"
#include "ui/MenuScreens.h"
#include "ui/NetworkLoadDialog.h"
#include "ui/services/CInterfaceService.h"
#include "world/CLevelInfo.h"
#include "world/LevelFiles.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

// Both page inits reset these timers, so an interval counted on one page never carries over to the
// next one opened.
CNetworkWizard::SPageTimers CNetworkWizard::s_pageTimers;
// When this is zero, InitHostPage hides the Load button and moves the buttons after it into its
// place.
int32_t CNetworkWizard::s_bNetworkSaves = 1;

namespace
{

// Equals the length of SSettings::options, so an option index taken from a box id stays inside
// that array and its bit fits the 16-bit optionsPresent word.
constexpr int32_t PagesOptionBoxes = 6;
// The first option rows only: LayoutRPGPage moves these, and PagesFollowLevelGameType carries
// their choices over a change of game type.
constexpr int32_t PagesOptionLabels = 3;
constexpr int32_t PagesChatLimit = 255;
constexpr uint32_t PagesChatInputFlag = 0x40000;
constexpr uint32_t PagesStartCheckMs = 1000;
constexpr uint32_t PagesTableRefreshMs = 500;
constexpr uint32_t PagesSlotRefreshMs = 1000;
// The game-type script's event that says whether players choose their races.
constexpr int32_t PagesEventRacesFree = 9;
// The text of the role-playing game types' prefix, and the game-type script pattern.
constexpr int32_t PagesStrRPG = 6154;
constexpr int32_t PagesStrGameTypePattern = 6147;
// The front end's screens: the provider page and the lobby.
constexpr int32_t PagesScreenProvider = 4;
constexpr int32_t PagesScreenLobby = 12;
// Margins of the note window, in interface units.
constexpr int32_t PagesNoteMargin = 25;

using Wizard = CNetworkWizard;

// Set while a start is under way. The page handlers test it before they send changes, so that the
// settings and slots stay as they were when the start began; chat and the ready box stop too.
bool PagesStarting()
{
    return (Wizard::m_dwFlags & Wizard::FlagStarting) != 0;
}

bool PagesHosting()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
}

// The index that SSlot::nPlayer is compared with, not the network id that slot messages carry.
// Callers treat a negative result as no local player.
int32_t PagesLocalPlayer()
{
    return CDPNetBase::FindSlot(CDPNetBase::GetLocalId());
}

CIfControl* PagesControl(CIfDialog* dialog, int32_t id)
{
    return dialog != nullptr ? dialog->GetControl(id) : nullptr;
}

// An id that the page doesn't have is skipped, which lets the host and client pages share the
// layout code although their controls differ.
void PagesShow(CIfDialog* dialog, int32_t id, bool show)
{
    if (CIfControl* control = PagesControl(dialog, id))
        control->Show(show ? 5 : 0);
}

// Tests the control's own hidden flag; a missing control counts as hidden.
bool PagesShown(CIfDialog* dialog, int32_t id)
{
    const CIfControl* control = PagesControl(dialog, id);
    return control != nullptr && (control->GetFlags() & CIfControl::HiddenFlag) == 0;
}

CIfButton* PagesButton(CIfDialog* dialog, int32_t id)
{
    return dynamic_cast<CIfButton*>(PagesControl(dialog, id));
}

void PagesCheck(CIfDialog* dialog, int32_t id, bool checked)
{
    if (CIfButton* box = PagesButton(dialog, id))
        box->SetCheck(checked ? 1 : 0);
}

bool PagesChecked(CIfDialog* dialog, int32_t id)
{
    const CIfButton* box = PagesButton(dialog, id);
    return box != nullptr && box->GetCheck() != 0;
}

// Works for combo boxes and list boxes alike. A missing control or one of another kind gives -1,
// the same as no choice, so callers only need to test for a negative line.
int32_t PagesSelected(CIfDialog* dialog, int32_t id)
{
    if (auto* combo = dynamic_cast<CIfComboBox*>(PagesControl(dialog, id)))
        return combo->GetCurSel();
    if (auto* list = dynamic_cast<CIfListBox*>(PagesControl(dialog, id)))
        return list->GetCurSel();
    return -1;
}

// The two kinds treat a bad line differently: a combo ignores a negative or too large line and
// keeps its selection, while a list box is handed the line unchecked, including the -1 that
// PagesLevelChosen passes for a level without a row.
void PagesSelect(CIfDialog* dialog, int32_t id, int32_t line)
{
    if (auto* combo = dynamic_cast<CIfComboBox*>(PagesControl(dialog, id)))
    {
        if (line >= 0 && combo->GetList() != nullptr && line < combo->GetList()->GetCount())
            combo->SelectItem(line);
        return;
    }
    if (auto* list = dynamic_cast<CIfListBox*>(PagesControl(dialog, id)))
        list->SetCurSel(line);
}

// A target of 0 reaches every player; clients pass the host's id to address the host alone.
int32_t PagesSend(const std::vector<uint8_t>& message, uint32_t to)
{
    return CDPNetBase::SendTo(message.data(), message.size(), to);
}

// Only sends: m_aSlots is not changed here. Code that goes on to search the slots for a free one
// needs PagesHostSeat instead. Slot and race are cut to one byte each.
int32_t PagesSendSlot(int32_t slot, int32_t race, int32_t kind, uint32_t value, uint32_t to)
{
    return PagesSend(wizardmsg::WriteSlotState(
                         {static_cast<uint8_t>(slot), static_cast<uint8_t>(race), static_cast<uint32_t>(kind), value}),
                     to);
}

// A slot change from the host: applied here at once, so that the next change already sees it, and sent to every
// player (the host's own copy then changes nothing).
int32_t PagesHostSeat(int32_t slot, int32_t race, int32_t kind, uint32_t value)
{
    const std::vector<uint8_t> message = wizardmsg::WriteSlotState(
        {static_cast<uint8_t>(slot), static_cast<uint8_t>(race), static_cast<uint32_t>(kind), value});
    // Without this step a second search for an empty slot in the same pass, as in UpdateSlots,
    // could find the slot just given away and seat two players in it. The slot index must already
    // be in range.
    Wizard::ApplySlotState(Wizard::m_aSlots[static_cast<size_t>(slot)], message.data());
    return PagesSend(message, 0);
}

// The lowest empty slot under the limit, or -1. UpdateSlots passes the number of rows in use as
// the limit, so that nobody is moved into a hidden row; a limit of 0 finds nothing.
int32_t PagesFirstEmptySlot(int32_t below = Wizard::MaxSlots)
{
    for (int32_t j = 0; j < below && j < Wizard::MaxSlots; ++j)
        if (Wizard::m_aSlots[static_cast<size_t>(j)].nType == wizardmsg::SlotEmpty)
            return j;
    return -1;
}

// The test for a negative nPlayer keeps a slot without a known player from matching a local lookup
// that also came out negative.
bool PagesHoldsLocal(const Wizard::SSlot& slot)
{
    return slot.nType == wizardmsg::SlotHuman && slot.nPlayer >= 0 && slot.nPlayer == PagesLocalPlayer();
}

// A human slot whose player index is negative counts as another human's, so the ready check still
// waits for it.
bool PagesHoldsOtherHuman(const Wizard::SSlot& slot)
{
    return slot.nType == wizardmsg::SlotHuman && !PagesHoldsLocal(slot);
}

// The race travels with the local player when it takes another slot; the fallback serves a player
// who holds no slot yet.
int32_t PagesLocalRace(int32_t fallback)
{
    const int32_t local = PagesLocalPlayer();
    const int32_t slot = local >= 0 ? Wizard::FindPlayerSlot(local) : -1;
    return slot >= 0 ? Wizard::m_aSlots[static_cast<size_t>(slot)].nRace : fallback;
}

// The present word tells which fields of the message count. In this file 1 stands for the game
// type, 4 for the options, 8 for random positions and 16 for dynamic connect; with 4,
// optionsPresent has one bit for each option sent.
int32_t PagesSendSettings(const wizardmsg::SSettings& settings)
{
    return PagesSend(wizardmsg::WriteSettings(settings), 0);
}

// May be called at any time and repeatedly: without a window it does nothing, and a window that
// has already closed itself is only forgotten.
void PagesCloseNoteWindow()
{
    if (Wizard::m_pNoteWindow == nullptr)
        return;
    if (Wizard::m_pNoteWindow->IsOpen() != 0)
        Wizard::m_pNoteWindow->Close();
    Wizard::m_pNoteWindow = nullptr;
}

void PagesPrepareChatInput(CIfDialog* dialog)
{
    if (auto* edit = dynamic_cast<CIfEdit*>(PagesControl(dialog, Wizard::IdChatInput)))
    {
        edit->ModifyFlags(PagesChatInputFlag, 1);
        edit->SetLengthLimit(PagesChatLimit);
    }
}

// Takes the chat input's text and empties the box.
CWStr PagesTakeChatInput(CIfDialog* dialog)
{
    CWStr text;
    if (CIfControl* edit = PagesControl(dialog, Wizard::IdChatInput))
    {
        text = edit->GetText();
        edit->SetText(CWStr());
    }
    return text;
}

// Sends the chat input's text to everyone; on the host of a lobby game, a line starting with "/" while logged in
// goes to the lobby as a command instead.
void PagesSendChatInput(CIfDialog* dialog, bool lobbyCommands)
{
    const CWStr text = PagesTakeChatInput(dialog);
    if (text.IsEmpty())
        return;
    // The client page passes false for lobbyCommands, so a line starting with "/" goes out there
    // as ordinary chat, as it does on a host that is not logged in.
    if (lobbyCommands && (Wizard::m_dwFlags & Wizard::FlagLobbyStarted) != 0 && LobbyService().IsLoggedIn() != 0 &&
        text.c_str()[0] == u'/')
        LobbyService().RunChatCommand(text);
    else
        CDPNetBase::SendChat(-1, text);
}

// The level of a level record readable now (its description in desc).
bool PagesReadSelectedLevel(CLevelDesc& desc)
{
    const Wizard::SLevelRecord* level = Wizard::SelectedLevel();
    return level != nullptr && ReadLevelInfo(level->guid, desc, 0) != 0;
}

// The ready check over the level's start points: every seated human but this computer's player ready.
bool PagesEveryoneReady(const CLevelDesc& desc, int32_t entries)
{
    // Counts the start points met so far, which is also the slot index, because slots are numbered
    // without gaps. If only entries 0, 2 and 5 have a start, they belong to slots 0, 1 and 2 and
    // to the ready bits 1, 2 and 4.
    int32_t b = 0;
    for (int32_t i = 0; i < entries && i < CLevelInfo::MaxPlayers; ++i)
    {
        if ((desc.m_aPlayers[i].dwFlags & CLevelInfo::PlayerStartSet) == 0)
            continue;
        if (b >= Wizard::MaxSlots)
            break;
        const Wizard::SSlot& slot = Wizard::m_aSlots[static_cast<size_t>(b)];
        // Computer, closed and empty slots never hold up the start, and neither does the local
        // player's own slot.
        if (PagesHoldsOtherHuman(slot) && (Wizard::m_dwReadyMask & (1u << b)) == 0)
            return false;
        ++b;
    }
    return true;
}

// Whether no human player's hero has finished the level that the selected level follows.
bool PagesPreviousLevelUnfinished(int32_t level)
{
    if (level < 0 || level >= static_cast<int32_t>(Wizard::m_aLevels.size()))
        return false;
    // A level that follows no other, like an index outside the table, answers false and so does
    // not block the start.
    return !Wizard::m_aLevels[static_cast<size_t>(level)].strLinkedLevel.IsEmpty() &&
           Wizard::PlayerHasFinishedLevel(level, -1) == 0;
}

// Reports the box as it stands now, to the host alone. A page without the box reports not ready.
void PagesSendReady(CIfDialog* dialog)
{
    PagesSend(
        wizardmsg::WriteClientReady({CDPNetBase::GetLocalId(), PagesChecked(dialog, Wizard::IdReadyBox) ? 1u : 0u}),
        CDPNetBase::GetHostId());
}

// The buttons of the host page's row after the hidden Load button move left into its place.
void PagesCloseLoadGap(CIfDialog* dialog)
{
    CIfControl* load = PagesControl(dialog, Wizard::IdLoad);
    if (load == nullptr)
        return;
    std::vector<CIfControl*> row;
    for (const int32_t id : {static_cast<int32_t>(Wizard::IdCreateHero), static_cast<int32_t>(Wizard::IdStartSession)})
    {
        CIfControl* button = PagesControl(dialog, id);
        if (button != nullptr && PagesShown(dialog, id))
            row.push_back(button);
    }
    // The row has to be closed from left to right, since each button's new place follows from the
    // width of the one before it.
    std::sort(row.begin(), row.end(),
              [](const CIfControl* a, const CIfControl* b) { return a->GetRect().left < b->GetRect().left; });
    int32_t x = load->GetRect().left;
    for (CIfControl* button : row)
    {
        // Buttons that stand left of the free place keep their position, so nothing is ever moved
        // to the right.
        if (button->GetRect().left < x)
            continue;
        const int32_t width = button->GetRect().Width();
        const int32_t gap = button->GetRect().left - x;
        button->MoveBy(-gap, 0);
        // For example, with Load at 100 and buttons at 190 (width 90) and 290 (width 70), the
        // first moves by -90 to 100, x becomes 100 + 90 + 4 = 194, and the second moves by -96 to
        // 194.
        x += width + (load->GetRect().Width() > 0 ? 4 : 0);
    }
    load->Show(0);
}

// Host: the level row chosen; its game type follows when the level names another.
void PagesFollowLevelGameType(CIfDialog* dialog, const Wizard::SLevelRecord& level)
{
    // The level record holds the name of its game type here; a record without one is taken as a
    // role-playing level.
    CStr typeName = level.strInfo;
    if (typeName.IsEmpty())
        typeName = GetResourceString(PagesStrRPG);
    std::string current;
    if (Wizard::m_nGameType >= 0 && Wizard::m_nGameType < static_cast<int32_t>(Wizard::m_aGameTypes.size()))
    {
        // Reduces the current type's path to its bare file name, so that a path ending in
        // "\Duel.x" compares as "Duel" with the name in the level record.
        current = Wizard::m_aGameTypes[static_cast<size_t>(Wizard::m_nGameType)].strPath.ToStr().c_str();
        if (const size_t slash = current.find_last_of("\\/"); slash != std::string::npos)
            current.erase(0, slash + 1);
        if (const size_t dot = current.find_last_of('.'); dot != std::string::npos)
            current.erase(dot);
    }
    // The level already fits the current game type: returning here leaves the players' options
    // alone and sends nothing.
    if (CStr::EqualNoCase(current.c_str(), typeName.c_str()) != 0)
        return;
    // The option choices are noted before the game type changes, because they are set again and
    // sent again after it. A hidden box is noted as -1 and skipped later.
    std::array<int32_t, PagesOptionLabels> options = {};
    for (int32_t k = 0; k < PagesOptionLabels; ++k)
        options[static_cast<size_t>(k)] =
            PagesShown(dialog, Wizard::IdOptionBox + k) ? PagesSelected(dialog, Wizard::IdOptionBox + k) : -1;
    int32_t row = -1;
    // Tries the level's own type first and then the role-playing type. The first name whose
    // resource GUID is in the game-type table wins; an unset GUID is never searched for.
    for (const CStr& name : std::array<CStr, 2>{typeName, CStr(GetResourceString(PagesStrRPG))})
    {
        const CGuid id = CGuid::FromBytes(GetResourceFileGuid(PagesStrGameTypePattern, nullptr, name.c_str()));
        for (size_t j = 0; id.IsSet() && j < Wizard::m_aGameTypes.size() && row < 0; ++j)
            if (Wizard::m_aGameTypes[j].guid == id)
                row = static_cast<int32_t>(j);
        if (row >= 0)
            break;
    }
    // With neither type in the table, the box, the options and the other players' settings all
    // stay as they are.
    if (row < 0)
        return;
    PagesSelect(dialog, Wizard::IdGameTypeBox, row);
    Wizard::RefreshTableNames();
    const bool hosting = PagesHosting();
    if (hosting)
    {
        wizardmsg::SSettings settings;
        settings.present = 1;
        settings.gameType = Wizard::m_aGameTypes[static_cast<size_t>(row)].guid;
        PagesSendSettings(settings);
    }
    // The row was selected only for the request. The box now goes back to m_nGameType, so it shows
    // the type that is recorded and not the one merely asked for.
    PagesSelect(dialog, Wizard::IdGameTypeBox, Wizard::m_nGameType);
    for (int32_t k = 0; k < PagesOptionLabels; ++k)
    {
        const int32_t line = options[static_cast<size_t>(k)];
        if (line < 0)
            continue;
        PagesSelect(dialog, Wizard::IdOptionBox + k, line);
        if (hosting)
        {
            wizardmsg::SSettings settings;
            settings.present = 4;
            // Each option goes out in a message of its own: for k = 2 the bit word is 4 and only
            // options[2] is filled.
            settings.optionsPresent = static_cast<uint16_t>(1u << k);
            settings.options[static_cast<size_t>(k)] = static_cast<uint32_t>(line);
            PagesSendSettings(settings);
        }
    }
    PagesCheck(dialog, Wizard::IdRandomPositions, true);
    wizardmsg::SSettings random;
    random.present = 8;
    random.randomPositions = 1;
    PagesSendSettings(random);
}

void PagesShowNoteWindow(const Wizard::SLevelRecord& level)
{
    CWStr text;
    TranslateFormatF(text, "translateRPGLevelFinishPrevLevel", level.strLinkedLevel);
    auto window = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    const int32_t width = InterfaceScreenWidth();
    const int32_t height = InterfaceScreenHeight();
    // A rectangle of one unit at an eighth of the screen: on a screen of 1600 by 1200 its corner
    // is at 200, 150. The same point is passed as the window's position.
    const SIfRect corner = {width / 8, height / 8, width / 8 + 1, height / 8 + 1};
    const CTextWindow::SPoint at = {width / 8, height / 8};
    // On failure m_pNoteWindow is left untouched; the caller has already cleared it, so no note is
    // recorded.
    if (window->CreateText(text, corner, 1, 0, nullptr, &at, nullptr, -1, 0, -1) == 0)
        return;
    // Scaled to the screen and cut to whole units: at a scale of 1.5 the margin is 37.
    const auto margin = static_cast<int32_t>(static_cast<float>(PagesNoteMargin) * InterfaceService().GetScreenScale());
    window->SetMargins({margin, margin, margin, margin});
    Wizard::m_pNoteWindow = window.Get();
}

// Host: a level row chosen in the list.
void PagesLevelChosen(CIfDialog* dialog)
{
    auto* list = dynamic_cast<CIfListBox*>(PagesControl(dialog, Wizard::IdLevelList));
    // The scroll position is noted first and set again at the end, so that selecting a row from
    // code does not make the list jump under the player's mouse.
    const int32_t top = list != nullptr ? list->GetTopIndex() : 0;
    const int32_t row = PagesSelected(dialog, Wizard::IdLevelList);
    // The list's rows and the level table are numbered apart, so the row is translated through
    // m_aRowLevel. No row, or one outside that table, becomes -1.
    const int32_t level = row >= 0 && row < static_cast<int32_t>(Wizard::m_aRowLevel.size())
                              ? Wizard::m_aRowLevel[static_cast<size_t>(row)]
                              : -1;
    const bool exists = level >= 0 && level < static_cast<int32_t>(Wizard::m_aLevels.size());
    // Choosing the current level again normally does nothing. A role-playing level whose second
    // variant is set passes, so a repeated choice of it still reaches SendLevelChoice.
    if (level == Wizard::m_nLevel &&
        !(Wizard::m_bRPG != 0 && exists && Wizard::m_aLevels[static_cast<size_t>(level)].aVariants[1].IsSet()))
        return;
    Wizard::SendLevelChoice(level);
    // The highlight follows m_nLevel, the level on record, and not the row clicked; m_aLevelRow
    // translates back from level to row, with -1 when the level has none.
    const int32_t selectedRow =
        Wizard::m_nLevel >= 0 && Wizard::m_nLevel < static_cast<int32_t>(Wizard::m_aLevelRow.size())
            ? Wizard::m_aLevelRow[static_cast<size_t>(Wizard::m_nLevel)]
            : -1;
    PagesSelect(dialog, Wizard::IdLevelList, selectedRow);
    if (exists && Wizard::m_bRPG != 0)
    {
        // Closed before the test, so that the note for the previous choice disappears even when
        // the new level needs none.
        PagesCloseNoteWindow();
        if (PagesPreviousLevelUnfinished(level))
            PagesShowNoteWindow(Wizard::m_aLevels[static_cast<size_t>(level)]);
    }
    if (exists)
        PagesFollowLevelGameType(dialog, Wizard::m_aLevels[static_cast<size_t>(level)]);
    if (list != nullptr)
        list->SetTopIndex(top);
}

// Host: a line chosen in a slot's type combo.
int32_t PagesSlotTypeChosen(CIfDialog* dialog, int32_t i)
{
    Wizard::SSlot& slot = Wizard::m_aSlots[static_cast<size_t>(i)];
    CIfComboBox* combo = slot.pTypeCombo.Get();
    const int32_t line = combo != nullptr ? combo->GetCurSel() : PagesSelected(dialog, Wizard::IdSlotType + i);
    if (line < 0)
        return 0;
    // The row shows the slot's record again.
    const auto putBack = [&slot]
    {
        Wizard::UpdateSlotControls(slot);
    };
    // The combo already shows the new line, so refusing the change also means drawing the old
    // record again.
    if (PagesStarting())
    {
        putBack();
        return 0;
    }
    const uint32_t localId = CDPNetBase::GetLocalId();
    switch (line)
    {
        case 0:
            if (!PagesHoldsLocal(slot))
                PagesSendSlot(i, 0, wizardmsg::SlotEmpty, 0, 0);
            else
                putBack();
            return 0;
        case 1:
        {
            if (PagesHoldsLocal(slot))
            {
                putBack();
                return 0;
            }
            // The other player is moved before the slot closes, and keeps the race. PagesHostSeat
            // records the new seat at once. With no empty slot the player is not moved, and the
            // slot is closed all the same.
            if (PagesHoldsOtherHuman(slot))
            {
                const int32_t j = PagesFirstEmptySlot();
                if (j >= 0)
                    PagesHostSeat(j, slot.nRace, wizardmsg::SlotHuman, Wizard::IdOfPlayer(slot.nPlayer));
            }
            PagesSendSlot(i, 0, wizardmsg::SlotClosed, 1, 0);
            return 0;
        }
        case 2:
        {
            if (PagesHoldsLocal(slot))
                return 0;
            const int32_t race = PagesLocalRace(slot.nRace);
            if (slot.nType == wizardmsg::SlotEmpty)
                PagesSendSlot(i, race, wizardmsg::SlotHuman, localId, 0);
            else if (slot.nType == wizardmsg::SlotClosed || slot.nType == wizardmsg::SlotComputer)
            {
                // A closed or computer slot is emptied first and then taken. The order matters:
                // the other way round, the last message would leave the slot empty.
                PagesSendSlot(i, 0, wizardmsg::SlotEmpty, 0, 0);
                PagesSendSlot(i, race, wizardmsg::SlotHuman, localId, 0);
            }
            else
            {
                // Taking another human's slot needs a free one for that player, otherwise the
                // host's choice is refused. If slot 1 is wanted and slot 3 is the first empty one,
                // the other player is seated in 3 with the same race and the host then takes 1.
                const int32_t j = PagesFirstEmptySlot();
                if (j < 0)
                {
                    putBack();
                    return 0;
                }
                PagesHostSeat(j, slot.nRace, wizardmsg::SlotHuman, Wizard::IdOfPlayer(slot.nPlayer));
                PagesSendSlot(i, race, wizardmsg::SlotHuman, localId, 0);
            }
            return 0;
        }
        default:
            if (PagesHoldsLocal(slot))
            {
                putBack();
                return 0;
            }
            // The combo line itself is the message's value and tells which computer player is
            // meant; the slot's race is kept.
            PagesSendSlot(i, slot.nRace, wizardmsg::SlotComputer, static_cast<uint32_t>(line), 0);
            return 0;
    }
}

// A race (or, role-playing, a hero) chosen in a slot's combo.
void PagesRaceChosen(CIfDialog* dialog, int32_t i, bool host)
{
    const Wizard::SSlot& slot = Wizard::m_aSlots[static_cast<size_t>(i)];
    const int32_t line = PagesSelected(dialog, Wizard::IdSlotRace + i);
    if (line < 0)
        return;
    // In role-playing games the combo lists heroes, so the line is a hero's index and no slot
    // message is sent.
    if (Wizard::m_bRPG != 0)
    {
        Wizard::SendHero(line, 0);
        return;
    }
    if (host)
    {
        // The message replaces the whole slot, so the occupant is sent again along with the new
        // race. For a computer slot nPlayer holds the computer player's line and goes out as it
        // is; for a human it is an index that IdOfPlayer turns into the network id.
        if (slot.nType == wizardmsg::SlotComputer)
            PagesSendSlot(i, line, wizardmsg::SlotComputer, static_cast<uint32_t>(slot.nPlayer), 0);
        else if (slot.nType == wizardmsg::SlotHuman)
            PagesSendSlot(i, line, wizardmsg::SlotHuman, Wizard::IdOfPlayer(slot.nPlayer), 0);
        return;
    }
    // A client may only change the race of its own slot, and it asks the host instead of telling
    // everyone.
    if (PagesHoldsLocal(slot))
        PagesSendSlot(i, line, wizardmsg::SlotHuman, CDPNetBase::GetLocalId(), CDPNetBase::GetHostId());
}

// Host: the random-positions or dynamic-connect box clicked; it follows the settings message when that returns.
void PagesOptionClicked(CIfDialog* dialog, int32_t id)
{
    const bool now = PagesChecked(dialog, id);
    wizardmsg::SSettings settings;
    if (id == Wizard::IdRandomPositions)
    {
        settings.present = 8;
        settings.randomPositions = now ? 1 : 0;
    }
    else
    {
        settings.present = 16;
        settings.dynamicConnect = now ? 1 : 0;
    }
    PagesSendSettings(settings);
    // The click has already switched the box, so it is switched back until the settings message
    // sets it. A click that checks the box sends 1 and leaves it unchecked for the moment.
    PagesCheck(dialog, id, !now);
}

// Bit 1 of the flags refills the hero combos, and any of the bits 1, 2 and 4 sends the hero; a
// value of 2 therefore sends without refilling. The refill comes first, so the hero is sent
// against the current lists.
void PagesHeroDone(CIfDialog* dialog, int32_t hero, int32_t flags)
{
    if ((flags & 1) != 0)
        Wizard::FillHeroCombos();
    if ((flags & 7) != 0)
        Wizard::SendHero(hero, 1);
    // A client whose ready state was to be restored after the dialog checks the box and reports it
    // once; clearing m_bReenableReady keeps a later hero change from doing so again.
    if (!PagesHosting() && PagesControl(dialog, Wizard::IdReadyBox) != nullptr && Wizard::m_bReenableReady != 0)
    {
        PagesCheck(dialog, Wizard::IdReadyBox, true);
        PagesSendReady(dialog);
        Wizard::m_bReenableReady = 0;
    }
    for (Wizard::SSlot& slot : Wizard::m_aSlots)
        Wizard::UpdateHeroInfo(slot);
}

void PagesAutoHero()
{
    if (Wizard::m_bAutoHero == 0)
        return;
    // Cleared before the dialog opens, so that a further timer event can't open a second one. It
    // is cleared as well when the player already has heroes and no dialog is needed.
    Wizard::m_bAutoHero = 0;
    const CRPGCharacterList* store = InterfaceService().GetRPGCharacterStore();
    if (store == nullptr || store->records.empty())
        Wizard::OpenHeroDialog(1);
}

int32_t PagesHostTimer()
{
    if (auto* note = dynamic_cast<CTextWindow*>(Wizard::m_pNoteWindow.Get()); note != nullptr && note->IsStill() == 0)
        PagesCloseNoteWindow();
    PagesAutoHero();
    // A pending start ends the event early: the game is started from the timer, and neither the
    // slots nor the start button are refreshed any more.
    if (Wizard::m_bStartPending != 0)
    {
        Wizard::StartNetworkGame();
        Wizard::m_bStartPending = 0;
        return 0;
    }
    const uint32_t now = ReadTickCount();
    if (now - Wizard::s_pageTimers.lastStartCheck > PagesStartCheckMs)
    {
        Wizard::s_pageTimers.lastStartCheck = now;
        // Asked about once a second, since the check reads the level's description and goes
        // through all slots.
        Wizard::UpdateStartButton();
    }
    return 1;
}

int32_t PagesClientTimer(CIfDialog* /*dialog*/)
{
    PagesAutoHero();
    if (Wizard::m_bStartPending != 0)
    {
        Wizard::StartNetworkGame();
        Wizard::m_bStartPending = 0;
        return 0;
    }
    if (Wizard::m_bSaveMissing != 0)
    {
        // Copied before GoBack, so the message can still name the save whatever leaving the page
        // does to the member.
        const CWStr save = Wizard::m_strLoadSaveName;
        Wizard::GoBack(1);
        CWStr text;
        TranslateFormatF(text, "translateNetworkSaveMessageNoSavePlayer", save);
        InterfaceService().OpenMessageBox(text, 0);
        return 0;
    }
    const uint32_t now = ReadTickCount();
    Wizard::SPageTimers& timers = Wizard::s_pageTimers;
    if (!timers.clientStarted)
    {
        timers.clientStarted = true;
        // The first event refreshes at once.
        timers.lastTableRefresh = now - PagesSlotRefreshMs - 1;
        timers.lastSlotRefresh = now;
    }
    // An index outside the table counts as missing, just like an entry marked so; the first two
    // tests must come before the table is indexed.
    const bool gameTypeMissing = Wizard::m_nGameType < 0 ||
                                 Wizard::m_nGameType >= static_cast<int32_t>(Wizard::m_aGameTypes.size()) ||
                                 Wizard::m_aGameTypes[static_cast<size_t>(Wizard::m_nGameType)].bMissing != 0;
    const Wizard::SLevelRecord* level = Wizard::SelectedLevel();
    const bool levelMissing = level == nullptr || level->bMissing != 0;
    const bool dirty = (Wizard::m_dwFlags & Wizard::FlagTablesDirty) != 0;
    // While the game type or the level is missing, the page tries again every half second. A dirty
    // flag forces a refresh at once, whatever the time and even with both present.
    if ((now - timers.lastTableRefresh > PagesTableRefreshMs && (gameTypeMissing || levelMissing)) || dirty)
    {
        Wizard::UpdateGameDescription();
        Wizard::FillGameTypeOptions();
        Wizard::UpdateSlots();
        timers.lastTableRefresh = now;
        // Cleared only after the refresh, so one set of changes leads to one forced refresh.
        Wizard::m_dwFlags &= ~Wizard::FlagTablesDirty;
    }
    // Runs apart from the table refresh, so the rows and latencies stay current when the tables
    // are complete.
    if (now - timers.lastSlotRefresh > PagesSlotRefreshMs)
    {
        timers.lastSlotRefresh = now;
        Wizard::UpdateSlots();
    }
    return 0;
}

} // namespace

CWStr CNetworkWizard::GetItemText(CIfComboBox* combo, int32_t line)
{
    CWStr text;
    if (combo != nullptr && combo->GetList() != nullptr)
        combo->GetList()->GetText(line, &text);
    return text;
}

// The same id is a combo on the host's page and an edit box on a client's, so each side fills only
// its own pointer. A control of another kind or a missing one leaves null, and users of these
// pointers have to test them.
int32_t CNetworkWizard::BindSlotControls()
{
    const bool host = PagesHosting();
    for (int32_t i = 0; i < MaxSlots; ++i)
    {
        SSlot& slot = m_aSlots[static_cast<size_t>(i)];
        CIfControl* type = PagesControl(m_pDialog.Get(), IdSlotType + i);
        if (host)
            slot.pTypeCombo = dynamic_cast<CIfComboBox*>(type);
        else
            slot.pNameEdit = dynamic_cast<CIfEdit*>(type);
        slot.pReadyCheck = PagesButton(m_pDialog.Get(), IdSlotReady + i);
        slot.pRaceCombo = dynamic_cast<CIfComboBox*>(PagesControl(m_pDialog.Get(), IdSlotRace + i));
    }
    return 1;
}

// Undoes BindSlotControls and closes the hero windows still open. It touches only the references
// to controls; the players and races in the slots remain.
int32_t CNetworkWizard::ReleaseSlotControls()
{
    for (SSlot& slot : m_aSlots)
    {
        slot.pTypeCombo = nullptr;
        slot.pRaceCombo = nullptr;
        slot.pNameEdit = nullptr;
        slot.pReadyCheck = nullptr;
        if (slot.pHeroInfo != nullptr && slot.pHeroInfo->IsOpen() != 0)
            slot.pHeroInfo->Close();
        slot.pHeroInfo = nullptr;
    }
    return 1;
}

int32_t CNetworkWizard::LayoutRPGPage(CIfDialog* dialog, int32_t host)
{
    CIfControl* typeLabel = PagesControl(dialog, IdGameTypeLabel);
    CIfControl* firstLabel = PagesControl(dialog, IdOptionLabel);
    // The height freed by hiding the game type row. With label tops at 120 and 160 it is 40, and
    // each option row moves up by 40; if either label is missing, nothing moves.
    const int32_t rise =
        typeLabel != nullptr && firstLabel != nullptr ? firstLabel->GetRect().top - typeLabel->GetRect().top : 0;
    PagesShow(dialog, IdGameTypeLabel, false);
    PagesShow(dialog, IdGameTypeBox, false);
    for (int32_t k = 0; k < PagesOptionLabels; ++k)
    {
        for (const int32_t id : {IdOptionLabel + k, IdOptionBox + k})
            if (CIfControl* control = PagesControl(dialog, id))
                control->MoveBy(0, -rise);
    }
    PagesShow(dialog, IdRandomPositions, false);
    PagesShow(dialog, IdDynamicConnect, true);
    // Create Hero stands in the button row: between Load and Start Session on the host, beside Ready on a client.
    CIfControl* hero = PagesControl(dialog, IdCreateHero);
    CIfControl* before = PagesControl(dialog, host != 0 ? static_cast<int32_t>(IdLoad) : static_cast<int32_t>(IdBack));
    CIfControl* after =
        PagesControl(dialog, host != 0 ? static_cast<int32_t>(IdStartSession) : static_cast<int32_t>(IdReadyBox));
    if (hero != nullptr && before != nullptr && after != nullptr)
    {
        // Centres the button in the gap between its neighbours: with the left one ending at 200,
        // the right one starting at 400 and a width of 100, it is placed at 200 + (200 - 100) / 2
        // = 250.
        const int32_t left =
            before->GetRect().right + (after->GetRect().left - before->GetRect().right - hero->GetRect().Width()) / 2;
        hero->MoveBy(left - hero->GetRect().left, after->GetRect().top - hero->GetRect().top);
    }
    return 1;
}

int32_t CNetworkWizard::InitHostPage(CIfDialog* dialog)
{
    for (auto& list : m_aSaveLists)
        list.clear();
    if (m_bRPG != 0)
        m_aHeroes = {};
    m_dwReadyMask = 0;
    // A different dialog still on record is ended before the new one takes its place, so that two
    // pages never share the slots and handlers.
    if (m_pDialog != nullptr && m_pDialog.Get() != dialog)
    {
        if (m_pDialog->IsOpen() != 0)
            m_pDialog->EndDialog(-1);
    }
    m_pDialog = dialog;
    m_dwFlags &= ~(0x4u | 0x8u | FlagStarting);
    SetState(StateHostSetup);
    s_pageTimers = {};
    RegisterHandlers();
    ReplaceReadyBoxes();
    // Must follow the recording of m_pDialog, where the controls are looked up, and come before
    // UpdateSlots, which works through the pointers stored here.
    BindSlotControls();
    if (m_bRPG != 0)
        BuildTablesRPG();
    else
        BuildTablesRTS();
    if (m_bRPG != 0)
        FillHeroCombos();
    else
        FillRaceCombos();
    BuildAIList(1);
    UpdateSlots();
    BuildScriptsList();
    PagesPrepareChatInput(dialog);
    if (m_bRPG == 0)
    {
        PagesShow(dialog, IdCreateHero, false);
        PagesShow(dialog, IdDynamicConnect, false);
    }
    else
    {
        PagesShow(dialog, IdCreateHero, true);
        m_bAutoHero = 1;
        LayoutRPGPage(dialog, 1);
    }
    // Comes after Create Hero has been shown or hidden and placed: PagesCloseLoadGap moves only
    // visible buttons, and LayoutRPGPage would otherwise set Create Hero in the gap again.
    if (s_bNetworkSaves == 0)
        PagesCloseLoadGap(dialog);
    // An unset GUID makes StartSession start the selected level; a save left over from an earlier
    // page would make it load that save instead.
    m_guidLoadSave = CGuid();
    m_bStartPending = 0;
    m_bReenableReady = 0;
    m_bSaveMissing = 0;
    if (m_bRPG == 0)
        m_bAutoHero = 0;
    else
    {
        for (const int32_t id : {static_cast<int32_t>(IdRandomPositions), static_cast<int32_t>(IdDynamicConnect)})
        {
            // PagesOptionClicked reads the box, so it is checked first; this sends both options as
            // on to every player.
            PagesCheck(dialog, id, true);
            PagesOptionClicked(dialog, id);
        }
        auto* list = dynamic_cast<CIfListBox*>(PagesControl(dialog, IdLevelList));
        if (list != nullptr && list->GetCount() > 0)
        {
            // The first level is chosen the way a click would do it. The row has to be selected
            // first, because the handler reads it from the list and ignores the event's last
            // argument.
            list->SetCurSel(0);
            HostPageProc(dialog, PageListChosen, IdLevelList, 0);
        }
    }
    return 1;
}

int32_t CNetworkWizard::InitClientPage(CIfDialog* dialog)
{
    if (m_bRPG != 0)
        m_aHeroes = {};
    for (auto& list : m_aSaveLists)
        list.clear();
    {
        // The handlers are registered before the tables and slot controls are in place, so this
        // whole stretch runs under the network lock, which is released once the slots are filled.
        dpnet::CScopedNetLock lock;
        m_pDialog = dialog;
        SetState(StateClientSetup);
        m_dwFlags &= ~FlagStarting;
        s_pageTimers = {};
        RegisterHandlers();
        ReplaceReadyBoxes();
        if (m_bRPG != 0)
        {
            BuildTablesRPG();
            SendLevelVariants();
            FillRaceCombos();
            FillHeroCombos();
        }
        else
        {
            BuildTablesRTS();
            FillRaceCombos();
            BuildAIList(1);
        }
        BuildScriptsList();
        BindSlotControls();
        UpdateSlots();
        PagesPrepareChatInput(dialog);
    }
    PagesCheck(dialog, IdUpdateFiles, true);
    // Clients see these two settings but can't change them; only the host page sends them.
    for (const int32_t id : {static_cast<int32_t>(IdRandomPositions), static_cast<int32_t>(IdDynamicConnect)})
        if (CIfControl* box = PagesControl(dialog, id))
            box->Enable(0);
    if (m_bRPG == 0)
    {
        PagesShow(dialog, IdDynamicConnect, false);
        PagesShow(dialog, IdCreateHero, false);
    }
    else
    {
        PagesShow(dialog, IdDynamicConnect, true);
        PagesShow(dialog, IdCreateHero, true);
        m_bAutoHero = 1;
        LayoutRPGPage(dialog, 0);
    }
    m_guidLoadSave = CGuid();
    m_bStartPending = 0;
    m_bReenableReady = 0;
    m_bSaveMissing = 0;
    if (m_bRPG == 0)
        m_bAutoHero = 0;
    return 1;
}

// Decides whether the start button shows. It does not look at the level that has to be finished
// first, so in role-playing games the button can be visible while StartSession still refuses.
int32_t CNetworkWizard::MayStart()
{
    if (PagesStarting() || m_pGameTypeScript == nullptr)
        return 0;
    CLevelDesc desc;
    if (!PagesReadSelectedLevel(desc))
        return 0;
    return PagesEveryoneReady(desc, CLevelInfo::MaxPlayers) ? 1 : 0;
}

int32_t CNetworkWizard::UpdateStartButton()
{
    // Has to come before MayStart: it may move a player out of a row the level lacks, and on the
    // host that move is in m_aSlots at once, so the ready check sees the new seat.
    UpdateSlots();
    const int32_t may = MayStart();
    PagesShow(m_pDialog.Get(), IdStartSession, may != 0);
    return may;
}

int32_t CNetworkWizard::StartSession()
{
    // Without a save, the level must be readable, everyone ready and the previous level finished.
    // With a save none of this is checked here; the choice is announced to every player instead.
    if (!m_guidLoadSave.IsSet())
    {
        if (m_pGameTypeScript == nullptr)
            return 0;
        CLevelDesc desc;
        if (!PagesReadSelectedLevel(desc))
            return 0;
        if (!PagesEveryoneReady(desc, desc.CountPlayers()))
            return 0;
        if (m_bRPG != 0 && PagesPreviousLevelUnfinished(m_nLevel))
            return 0;
    }
    else
    {
        wizardmsg::SSaveChoice choice;
        choice.dpnid = CDPNetBase::GetLocalId();
        choice.save = m_guidLoadSave;
        choice.name.assign(m_strLoadSaveName.c_str(), static_cast<size_t>(m_strLoadSaveName.GetLength()));
        PagesSend(wizardmsg::WriteSaveChoice(choice), 0);
    }
    // The session data changes only once the start task exists, so a failed start leaves the
    // advertised session as it was.
    if (CreateStartTask() == 0)
        return 0;
    const SLevelRecord* level = SelectedLevel();
    const CWStr name = m_guidLoadSave.IsSet() ? m_strLoadSaveName : level != nullptr ? level->strName : CWStr();
    std::vector<uint8_t> data;
    // The session data starts with a byte for the kind of game, 3 for role-playing and 1
    // otherwise, followed by the name.
    data.push_back(m_bRPG != 0 ? 3 : 1);
    // The loop runs one past the length to add the terminating zero. Each character is written low
    // byte first: "Ab" outside role-playing gives 01 41 00 62 00 00 00, seven bytes.
    for (int32_t i = 0; i <= name.GetLength(); ++i)
    {
        const char16_t c = i < name.GetLength() ? name.c_str()[i] : u'\0';
        data.push_back(static_cast<uint8_t>(c & 0xFF));
        data.push_back(static_cast<uint8_t>(c >> 8));
    }
    CDPNetBase::SetSessionData(data.data(), static_cast<int32_t>(data.size()));
    return 1;
}

int32_t CNetworkWizard::GoBack(int32_t client)
{
    // The session is closed before the game type is freed and the screen changes, so the page is
    // left with no session running.
    CDPNetBase::CloseSession();
    SetState(StateChooseProvider);
    // The host's mask is kept here and cleared when InitHostPage runs next.
    if (client != 0)
        m_dwReadyMask = 0;
    FreeGameType();
    if ((m_dwFlags & FlagLobbyStarted) != 0)
    {
        LobbyService().ReturnToLobby();
        // Only the low byte names the screen; the high byte is carried over. From 0x0207 a client
        // goes to 0x020C. A host from the lobby relies on ReturnToLobby alone.
        if (client != 0)
            ShowMenuScreen((GetShownMenuScreen() & 0xFF00) | PagesScreenLobby);
    }
    else
        ShowMenuScreen((GetShownMenuScreen() & 0xFF00) | PagesScreenProvider);
    return 1;
}

int32_t CNetworkWizard::ClosePage(int32_t host)
{
    // The handlers go first, so that no message reaches them once the controls and the dialog have
    // been released.
    UnregisterHandlers();
    ReleaseSlotControls();
    CloseSlotWindows();
    if (host != 0)
    {
        PagesCloseNoteWindow();
        if (m_pStartTask != nullptr)
        {
            // The task is taken off the network's list before the reference is dropped, so a start
            // still waiting does not go on after the page has closed.
            CDPNetBase::RemoveTask(m_pStartTask.Get());
            m_pStartTask = nullptr;
        }
    }
    m_pDialog = nullptr;
    return 1;
}

void CNetworkWizard::CloseNoteWindow()
{
    PagesCloseNoteWindow();
}

void CNetworkWizard::SendReadyState(CIfDialog* page)
{
    PagesSendReady(page);
}

int32_t CNetworkWizard::UpdateSlots()
{
    CLevelDesc desc;
    // Without a script or a readable level, b stays 0: the second loop then hides all rows, and as
    // no slot lies below 0, nobody is moved.
    const bool readable = m_pGameTypeScript != nullptr && PagesReadSelectedLevel(desc);
    const bool hosting = PagesHosting();
    // Races are fixed by the level when the game-type script answers 0 or there is no script;
    // role-playing games never fix them.
    const bool fixedRaces =
        m_bRPG == 0 && (m_pGameTypeScript == nullptr || m_pGameTypeScript->CallEvent0(PagesEventRacesFree) == 0);
    const int32_t local = PagesLocalPlayer();
    int32_t b = 0;
    for (int32_t i = 0; readable && i < MaxSlots; ++i)
    {
        if ((desc.m_aPlayers[i].dwFlags & CLevelInfo::PlayerStartSet) == 0)
            continue;
        // Start points fill the rows from the top without gaps, the same numbering as in
        // PagesEveryoneReady. As b never exceeds i, the index stays in range.
        SSlot& slot = m_aSlots[static_cast<size_t>(b)];
        UpdateSlotControls(slot);
        if (fixedRaces && slot.pRaceCombo != nullptr)
        {
            // The level keeps the race in bits 4 to 7 of the flags: 0x35 gives race 3. A race
            // beyond the combo's lines is not selected, but the combo is disabled all the same.
            const int32_t race = (desc.m_aPlayers[i].dwFlags >> 4) & 0xF;
            if (slot.pRaceCombo->GetList() != nullptr && race < slot.pRaceCombo->GetList()->GetCount())
                slot.pRaceCombo->SelectItem(race);
            slot.pRaceCombo->Enable(0);
            UpdateHeroInfo(slot);
        }
        const bool remote = slot.nType == wizardmsg::SlotHuman && slot.nPlayer != local;
        ShowLatency(slot.nPlayer, b, remote ? 1 : 0);
        ++b;
    }
    for (int32_t k = b; k < MaxSlots; ++k)
    {
        SSlot& slot = m_aSlots[static_cast<size_t>(k)];
        // A human in a row the level doesn't have moves to the first empty visible one: with four
        // rows, a player in slot 5 goes to slot 1 if that is the first free one. The host seats
        // the player itself, whereas a client sends the request to the host.
        const int32_t j = slot.nType == wizardmsg::SlotHuman ? PagesFirstEmptySlot(b) : -1;
        if (j >= 0)
        {
            const uint32_t id = IdOfPlayer(slot.nPlayer);
            if (hosting)
                PagesHostSeat(j, slot.nRace, wizardmsg::SlotHuman, id);
            else
                PagesSendSlot(j, slot.nRace, wizardmsg::SlotHuman, id, CDPNetBase::GetHostId());
        }
        HideSlotRow(slot);
        ShowLatency(slot.nPlayer, k, 0);
    }
    return 1;
}

int32_t CNetworkWizard::HostPageProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second)
{
    switch (event)
    {
        case PageInit:
            InitHostPage(dialog);
            return 1;
        case PageClosed:
            ClosePage(1);
            return 1;
        case PageActivated:
            if (first == IdCreateHero || first == IdLoad || first == IdRandomPositions || first == IdDynamicConnect ||
                first == IdStartSession)
            {
                // While a start is under way these buttons do nothing; going back is still
                // possible, because that branch lies outside this test.
                if (PagesStarting())
                    return 0;
                if (first == IdCreateHero)
                    OpenHeroDialog(0);
                else if (first == IdLoad)
                    OpenLoadDialog();
                else if (first == IdStartSession)
                    StartSession();
                else
                    PagesOptionClicked(dialog, first);
                return 0;
            }
            // Reached by every activated control not listed above, so a new button on this page
            // must be added to the list or it will close the session.
            GoBack(0);
            return 0;
        case PageSelection:
            if (first >= IdSlotType && first < IdSlotType + MaxSlots)
                return PagesSlotTypeChosen(dialog, first - IdSlotType);
            if (first >= IdSlotRace && first < IdSlotRace + MaxSlots)
            {
                if (!PagesStarting())
                    PagesRaceChosen(dialog, first - IdSlotRace, true);
                return 0;
            }
            if (first >= IdOptionBox && first < IdOptionBox + PagesOptionBoxes)
            {
                const int32_t line = PagesSelected(dialog, first);
                // Nothing is sent without a chosen line, and only a running host session announces
                // options.
                if (line >= 0 && PagesHosting() && !PagesStarting())
                {
                    const int32_t k = first - IdOptionBox;
                    wizardmsg::SSettings settings;
                    settings.present = 4;
                    settings.optionsPresent = static_cast<uint16_t>(1u << k);
                    settings.options[static_cast<size_t>(k)] = static_cast<uint32_t>(line);
                    PagesSendSettings(settings);
                }
                return 0;
            }
            if (first == IdGameTypeBox)
            {
                const int32_t line = PagesSelected(dialog, IdGameTypeBox);
                if (!PagesStarting() && line != m_nGameType)
                {
                    RefreshTableNames();
                    if (PagesHosting() && line >= 0 && line < static_cast<int32_t>(m_aGameTypes.size()))
                    {
                        wizardmsg::SSettings settings;
                        settings.present = 1;
                        settings.gameType = m_aGameTypes[static_cast<size_t>(line)].guid;
                        PagesSendSettings(settings);
                    }
                }
                // The combo returns to the recorded game type whether or not a request was sent,
                // so a refused choice doesn't stay on display.
                PagesSelect(dialog, IdGameTypeBox, m_nGameType);
                return 1;
            }
            return 1;
        case PageListChosen:
            if (first == IdLevelList && !PagesStarting())
                PagesLevelChosen(dialog);
            return 1;
        case PageLobbyChat:
            return 1;
        case PageTimer:
            return PagesHostTimer();
        case PageSaveChosen:
            // A zero second argument means that no save was chosen and passes an unset GUID.
            ChooseSave(second != 0 ? GetChosenNetworkSave() : CGuid());
            return 1;
        case PageHeroDone:
            PagesHeroDone(dialog, first, second);
            return 1;
        case PageEnter:
            if (first == IdChatInput && !PagesStarting())
                PagesSendChatInput(dialog, true);
            return 1;
        default:
            return 1;
    }
}

int32_t CNetworkWizard::ClientPageProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second)
{
    switch (event)
    {
        case PageInit:
            InitClientPage(dialog);
            return 1;
        case PageClosed:
            ClosePage(0);
            return 1;
        case PageActivated:
            // Back works even during a start, unlike the hero and ready controls.
            if (first == IdBack)
                GoBack(1);
            else if (first == IdCreateHero && !PagesStarting())
                OpenHeroDialog(0);
            else if (first == IdReadyBox && !PagesStarting())
                PagesSendReady(dialog);
            return 0;
        case PageSelection:
            if (first >= IdSlotRace && first < IdSlotRace + MaxSlots && !PagesStarting())
                PagesRaceChosen(dialog, first - IdSlotRace, false);
            return 0;
        case PageLobbyChat:
            return 1;
        case PageTimer:
            return PagesClientTimer(dialog);
        case PageClick:
            // A client can ask only for an empty slot; a click on a closed, computer or occupied
            // row is ignored.
            if (first >= IdSlotType && first < IdSlotType + MaxSlots && !PagesStarting() &&
                m_aSlots[static_cast<size_t>(first - IdSlotType)].nType == wizardmsg::SlotEmpty)
            {
                // The client keeps the race of its present slot, or takes race 0 without one. Its
                // own slots are not changed here; only the host is asked.
                PagesSendSlot(first - IdSlotType, PagesLocalRace(0), wizardmsg::SlotHuman, CDPNetBase::GetLocalId(),
                              CDPNetBase::GetHostId());
                // The ready mask has a bit for each slot, not for each player, so the box is
                // reported again after the request for another slot.
                PagesSendReady(dialog);
            }
            return 0;
        case PageHeroDone:
            PagesHeroDone(dialog, first, second);
            return 1;
        case PageEnter:
            if (first == IdChatInput && !PagesStarting())
                PagesSendChatInput(dialog, false);
            return 0;
        default:
            return 1;
    }
}
