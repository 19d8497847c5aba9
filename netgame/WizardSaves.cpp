// What a network set-up agrees on besides slots and level: the network save it continues, if any, and the hero each
// player brings to a role-playing session.
#include "app/state/GameFlowValues.h"
#include "app/state/SaveHeader.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "objects/CRPGCharacterData.h"
#include "ui/CTextWindow.h"
#include "ui/DialogDressing.h"
#include "ui/GameSetupScreen.h"
#include "ui/MenuScreens.h"
#include "ui/NetworkLoadDialog.h"
#include "ui/services/CInterfaceService.h"

#include <vector>

namespace
{

using Wizard = CNetworkWizard;

// The load dialog's kinds (the page of its screen): role-playing and strategy saves.
constexpr int32_t SavesKindRPG = 0xFF15;
constexpr int32_t SavesKindRTS = 0xFF06;
constexpr int32_t SavesBackgroundScreen = 16;
constexpr int32_t SavesLoadLayoutKey = 0xFF10;
// The hero information's placement beside its slot.
constexpr int32_t SavesHeroInfoPlacement = 4;
constexpr int32_t SavesPositions = 8;

bool SavesHosting()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
}

// The slot of this computer's player, or null.
Wizard::SSlot* SavesLocalSlot()
{
    // Two lookups: the local id gives the player's index, and that index gives the place in
    // m_aSlots. The pointer leads into the shared table, so a change made through it changes the
    // slot itself.
    const int32_t slot = Wizard::FindPlayerSlot(CDPNetBase::FindSlot(CDPNetBase::GetLocalId()));
    return slot >= 0 ? &Wizard::m_aSlots[static_cast<size_t>(slot)] : nullptr;
}

// Drops the slot's reference even when the window has already been closed, so the next
// UpdateHeroInfo builds a new window instead of finding the old one.
void SavesCloseHeroInfo(Wizard::SSlot& slot)
{
    if (slot.pHeroInfo == nullptr)
        return;
    if (slot.pHeroInfo->IsOpen() != 0)
        slot.pHeroInfo->Close();
    slot.pHeroInfo = nullptr;
}

// Sends a set-up message to every player when this computer hosts, else to the host.
int32_t SavesSendToHostOrAll(const std::vector<uint8_t>& message)
{
    return CDPNetBase::SendTo(message.data(), message.size(), SavesHosting() ? 0 : CDPNetBase::GetHostId());
}

// Counts the places marked present, gaps included: places 0, 2 and 5 give 3.
int32_t SavesUsedPositions(const CSavePlayersRecord& save)
{
    int32_t used = 0;
    for (int32_t i = 0; i < SavesPositions; ++i)
        used += save.players[i].present != 0 ? 1 : 0;
    return used;
}

} // namespace

int32_t CNetworkWizard::CanLoadSave(const CSavePlayersRecord& save, const NetSaveLists& lists)
{
    return IsNetworkSaveAvailable(save, lists);
}

int32_t CNetworkWizard::PlayerHasSave(const CGuid& save, int32_t position, const NetSaveLists& lists)
{
    return HasNetworkSaveForPlayer(save, position, lists);
}

CStr CNetworkWizard::OwnNetworkSaveName(const CGuid& save, CSavePlayersRecord* record)
{
    CStr name;
    // An unset id or one without a known file name ends here with an empty name, which callers
    // take as "no such save".
    if (!save.IsSet() || CSWDFileSystem::Instance().GetNameByGuid(name, save).IsEmpty())
        return CStr();
    // The id may name any file this computer knows: only a network save whose header reads, and which names that
    // id as its own, counts.
    CStr missing;
    // The header is read into a local record first, so the caller's record stays untouched unless
    // every check passes.
    CSavePlayersRecord read;
    if (ReadNetSaveInfo(name, missing, read) != SaveHeaderGood || read.network == 0 || read.guid != save)
        return CStr();
    if (record != nullptr)
        *record = read;
    return name;
}

// Packs this computer's network saves of the current kind, each as its id and the local player's
// position in it, behind the local id that tells whose list it is. With no saves an empty list is
// still sent.
int32_t CNetworkWizard::SendSaveList()
{
    std::vector<CNetSaveEntry> own;
    ListNetworkSaves(m_bRPG, own);
    std::vector<wizardmsg::SSaveRecordBytes> records;
    records.reserve(own.size());
    for (const CNetSaveEntry& entry : own)
        records.push_back({entry.guid, entry.localPlayer});
    const std::vector<uint8_t> message = wizardmsg::WriteBodyMessage(
        wizardmsg::SaveList, {CDPNetBase::GetLocalId(), wizardmsg::DeflateSaveList(records)});
    return SavesSendToHostOrAll(message);
}

int32_t CNetworkWizard::ChooseSave(const CGuid& save)
{
    // The hero windows are refreshed before any check, so this happens even when the choice is
    // then refused.
    for (SSlot& slot : m_aSlots)
        UpdateHeroInfo(slot);
    // An unset id means no save was chosen: that counts as success, but nothing is started.
    if (!save.IsSet())
        return 1;
    CSavePlayersRecord record;
    if (OwnNetworkSaveName(save, &record).IsEmpty())
        return 0;
    CIfControl* start = m_pDialog != nullptr ? m_pDialog->GetControl(IdStartSession) : nullptr;
    if (start == nullptr)
        return 0;
    const bool shown = (start->GetFlags() & CIfControl::HiddenFlag) == 0;
    // With the start button hidden, a save is accepted only if at most one position is used: one
    // used position goes on, two return 0.
    if (!shown && SavesUsedPositions(record) > 1)
        return 0;
    // Every position present in the save must be covered by the lists in m_aSaveLists; a single
    // uncovered one refuses the whole save.
    for (int32_t k = 0; k < SavesPositions; ++k)
        if (record.players[k].present != 0 && PlayerHasSave(save, k, m_aSaveLists) == 0)
            return 0;
    // Set after the last check and before StartSession, so a refused choice leaves the previous
    // save id and name as they were.
    m_guidLoadSave = save;
    m_strLoadSaveName = record.description;
    StartSession();
    return 1;
}

int32_t CNetworkWizard::OpenLoadDialog()
{
    CloseNoteWindow();
    CIfDialog* page = m_pDialog.Get();
    // The page is hidden, not closed, because it is handed to the load dialog below.
    if (page != nullptr)
        page->Show(0);
    CloseSlotWindows();
    const int32_t kind = m_bRPG != 0 ? SavesKindRPG : SavesKindRTS;
    CRefCountedPtr<CBackgroundScreen> background;
    // The background is made only in the front end. If it cannot be created, the dialog opens with
    // a null background instead of failing.
    if (g_nGameState.load() == GameStateFrontEnd)
    {
        background = CRefCountedPtr<CBackgroundScreen>::Adopted(new CBackgroundScreen);
        if (background->Create({0, 0, InterfaceScreenWidth(), InterfaceScreenHeight()}, SavesBackgroundScreen, kind,
                               0) == 0)
            background = nullptr;
    }
    // Read before SetCurrentScreenWindow replaces the window: the result tells whether a screen
    // window was there before, not whether the dialog opened.
    const bool previous = GetCurrentScreenWindow() != nullptr;
    CIfDialog* dialog = ShowLoadGameDialog(1, kind, background.Get(), 0, 0, page, &m_aSaveLists);
    // The call may give back null or the page itself; the menu controls are added only to a dialog
    // that is neither.
    if (dialog != nullptr && dialog != page)
        CreateMenuItemControls(dialog, SavesLoadLayoutKey, nullptr);
    SetCurrentScreenWindow(dialog);
    return previous ? 1 : 0;
}

int32_t CNetworkWizard::OpenHeroDialog(int32_t automatic)
{
    SSlot* local = SavesLocalSlot();
    const int32_t hero = local != nullptr ? local->nRace : 0;
    CloseNoteWindow();
    CIfDialog* page = m_pDialog.Get();
    auto* ready = page != nullptr ? dynamic_cast<CIfButton*>(page->GetControl(IdReadyBox)) : nullptr;
    // A guest who had declared itself ready takes that back while choosing a hero, and
    // m_bReenableReady remembers it. In all other cases the flag is cleared, so no value from an
    // earlier opening remains.
    if (!SavesHosting() && ready != nullptr && ready->GetCheck() != 0)
    {
        ready->SetCheck(0);
        SendReadyState(page);
        m_bReenableReady = 1;
    }
    else
        m_bReenableReady = 0;
    if (page != nullptr)
        page->Show(0);
    CloseSlotWindows();
    const bool previous = GetCurrentScreenWindow() != nullptr;
    SetCurrentScreenWindow(SelectRPGCharacterDialog(hero, page, automatic));
    return previous ? 1 : 0;
}

int32_t CNetworkWizard::SendHero(int32_t hero, int32_t force)
{
    const CRPGCharacterData* chosen = InterfaceService().GetRPGCharacter(hero);
    if (chosen == nullptr)
        return 0;
    SSlot* local = SavesLocalSlot();
    // The hero already in the slot is not sent again and counts as success; a nonzero force sends
    // it anyway.
    if (local != nullptr && local->nRace == hero && force == 0)
        return 1;
    if (local != nullptr)
        SavesCloseHeroInfo(*local);
    CRPGCharacterData record;
    record = *chosen;
    // The hero is written from a copy, so the interface's own character is not touched, then
    // compressed and sent behind the local id.
    const std::vector<uint8_t> body = wizardmsg::DeflateWritten([&record](CStream& stream) { record.Write(stream); });
    return SavesSendToHostOrAll(wizardmsg::WriteBodyMessage(wizardmsg::RPGCharacter, {CDPNetBase::GetLocalId(), body}));
}

int32_t CNetworkWizard::UpdateHeroInfo(SSlot& slot)
{
    // Strategy sessions and slots without a race box have nothing to show. The check also protects
    // the GetRect call below, which places the window by that box.
    if (m_bRPG == 0 || slot.pRaceCombo == nullptr)
        return 1;
    // nPlayer is -1 for a slot without a player, so its range is tested before it indexes
    // m_aHeroes; a m_typeId of -1 marks a player whose hero is not known.
    const bool hasHero = slot.nType == wizardmsg::SlotHuman && slot.nPlayer >= 0 && slot.nPlayer < MaxSlots &&
                         m_aHeroes[static_cast<size_t>(slot.nPlayer)].m_typeId != -1;
    if (!hasHero)
    {
        SavesCloseHeroInfo(slot);
        return 1;
    }
    const CRPGCharacterData& hero = m_aHeroes[static_cast<size_t>(slot.nPlayer)];
    // The hero comes from another computer: its name shows as typed.
    CWStr text = RemoteName(hero.m_sName);
    text += HeroExperienceText(hero);
    auto* window = dynamic_cast<CTextWindow*>(slot.pHeroInfo.Get());
    if (window != nullptr && window->IsOpen() != 0)
    {
        // An open window is reused, and its text is set only when it differs, so repeated calls
        // with the same hero change nothing.
        if (window->GetText() != text)
            window->SetText(text);
        return 1;
    }
    auto info = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    // On failure the slot's reference is left as it was; the new window is stored in the slot only
    // once its text has been created.
    if (info->CreateText(text, slot.pRaceCombo->GetRect(), 0, CTextWindow::MarkupFlag, nullptr, nullptr, nullptr, -1, 0,
                         -1) == 0)
        return 0;
    info->SetPlacement(SavesHeroInfoPlacement);
    slot.pHeroInfo = CRefCountedPtr<CIfWindow>(info.Get());
    return 1;
}
