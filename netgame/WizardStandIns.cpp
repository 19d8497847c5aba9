// Stand-in bodies of the slot, session-event and file-table operations that the set-up messages call, doing the
// least the handlers rely on: the slot records change, chat lines reach the message list, the file table records
// who has what. Their full bodies (controls, latency, races, heroes, file transfers) replace this file.
#include "netgame/CNetworkWizard.h"

#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/Network2/CDPNetBase.h"
#include "netgame/WizardMessages.h"

// Applies received slot states to the wizard's slot records, answers questions about those
// records, adds chat lines, notes which players hold a file and sends one player a snapshot of the
// set-up. ApplySlotState turns network ids into player indexes and moves a player's ready bit with
// them, while SendWelcome turns the indexes back into ids from the same records. Several of the
// other operations touch no state and return a fixed value, so their result tells a caller nothing
// about the session.
int32_t CNetworkWizard::ApplySlotState(SSlot& slot, const uint8_t* message)
{
    // The reader is given the fixed record size, not a received length, so the caller must hand
    // over at least SlotStateSize bytes.
    const std::optional<wizardmsg::SSlotState> state = wizardmsg::ReadSlotState(message, wizardmsg::SlotStateSize);
    if (!state)
        return 0;
    const int32_t kind = static_cast<int32_t>(state->kind);
    // Compared before the fields are overwritten, because a repeated message is recognised by this
    // flag further down.
    bool changed = kind != slot.nType || state->race != slot.nRace;
    slot.nType = kind;
    slot.nRace = state->race;
    if (kind == wizardmsg::SlotComputer)
        slot.nPlayer = static_cast<int32_t>(state->value);
    else if (kind == wizardmsg::SlotHuman)
    {
        const int32_t player = PlayerOfId(state->value);
        // A repeat of what the slot already holds stops here, leaving the ready bits and the
        // controls alone.
        if (!changed && player == slot.nPlayer)
            return 1;
        // The index comes from pointer distance, so slot must be an element of m_aSlots and not a
        // copy.
        const int32_t here = static_cast<int32_t>(&slot - m_aSlots.data());
        // Looked up before slot.nPlayer is written, so the slot the player is leaving can still be
        // found.
        const int32_t before = player >= 0 ? FindPlayerSlot(player) : -1;
        if (before >= 0 && before != here)
        {
            SSlot& old = m_aSlots[static_cast<size_t>(before)];
            old.nType = wizardmsg::SlotEmpty;
            old.nPlayer = -1;
            old.nRace = 0;
        }
        if (before >= 0)
        {
            const bool wasReady = (m_dwReadyMask & (1u << before)) != 0;
            // The ready state follows the player: moving from slot 2 to slot 5 with mask 0x04
            // clears bits 2 and 5, then sets bit 5, giving 0x20.
            m_dwReadyMask &= ~((1u << before) | (1u << here));
            if (wasReady)
                m_dwReadyMask |= 1u << here;
        }
        slot.nPlayer = player;
    }
    return UpdateSlotControls(slot);
}

int32_t CNetworkWizard::UpdateSlotControls(SSlot& /*slot*/)
{
    return 1;
}

int32_t CNetworkWizard::HideSlotRow(SSlot& /*slot*/)
{
    return 1;
}

int32_t CNetworkWizard::ShowLatency(int32_t /*player*/, int32_t /*slot*/, int32_t /*show*/)
{
    return 1;
}

int32_t CNetworkWizard::BuildAIList(int32_t /*reload*/)
{
    return 1;
}

int32_t CNetworkWizard::CheckSlotTypeCombos()
{
    return 1;
}

int32_t CNetworkWizard::FillRaceCombos()
{
    return 1;
}

int32_t CNetworkWizard::FillHeroCombos()
{
    return 1;
}

int32_t CNetworkWizard::CloseSlotWindows()
{
    return 1;
}

int32_t CNetworkWizard::IsPlayerSlot(int32_t slot)
{
    return slot >= 0 && slot < MaxSlots && m_aSlots[static_cast<size_t>(slot)].nType == wizardmsg::SlotHuman ? 1 : 0;
}

int32_t CNetworkWizard::IsEmptySlot(int32_t slot)
{
    return slot >= 0 && slot < MaxSlots && m_aSlots[static_cast<size_t>(slot)].nType == wizardmsg::SlotEmpty ? 1 : 0;
}

int32_t CNetworkWizard::OnPlayerJoined(int32_t /*player*/)
{
    return 1;
}

int32_t CNetworkWizard::OnPlayerLeft(int32_t /*player*/)
{
    return 1;
}

int32_t CNetworkWizard::OnChatReceived(int32_t /*player*/, const CWStr& /*text*/)
{
    return 1;
}

int32_t CNetworkWizard::AddChatLine(const CWStr& text)
{
    if (m_pDialog == nullptr)
        return 0;
    auto* list = dynamic_cast<CIfListBox*>(m_pDialog->GetControl(IdMessageList));
    if (list == nullptr)
        return 0;
    list->AddString(text.c_str());
    return 1;
}

int32_t CNetworkWizard::OnSessionTerminated(uint32_t /*hosting*/, uint32_t /*context*/)
{
    return 1;
}

int32_t CNetworkWizard::OnFileReceived(int32_t /*player*/, const CGuid& /*file*/)
{
    return 1;
}

int32_t CNetworkWizard::BuildScriptsList()
{
    return 1;
}

// A known file gains the player's bit whatever request says; an unknown one is added only when
// request is nonzero. Player 2 adding a file gives mask 0x04, and player 0 later makes it 0x05.
int32_t CNetworkWizard::AddPlayerFile(const CGuid& file, int32_t player, int32_t request)
{
    for (SFileRecord& record : m_aFiles)
    {
        if (record.guid == file)
        {
            record.dwHaveMask |= 1u << player;
            return 1;
        }
    }
    if (request != 0)
        m_aFiles.push_back({file, 1u << player, player});
    return 1;
}

int32_t CNetworkWizard::RemovePlayerFiles(int32_t /*player*/)
{
    return 1;
}

int32_t CNetworkWizard::SendMissingFiles()
{
    return 1;
}

int32_t CNetworkWizard::SendLevelVariants()
{
    return 1;
}

int32_t CNetworkWizard::SetPlayerLevelVariants(const std::vector<CGuid>& /*list*/, int32_t /*player*/)
{
    return 0;
}

// Accepts any variant, so StartBuildRPGData counts each variant id that is set as shared.
int32_t CNetworkWizard::AllPlayersHaveVariant(const SLevelRecord& /*level*/, int32_t /*variant*/, uint32_t /*mask*/)
{
    return 1;
}

int32_t CNetworkWizard::SendWelcome(int32_t player)
{
    wizardmsg::SSessionSetup setup;
    setup.gameType = m_guidGameType;
    setup.level = m_guidLevel;
    for (size_t i = 0; i < m_aSlots.size(); ++i)
    {
        const SSlot& slot = m_aSlots[i];
        setup.kinds[i] = static_cast<uint8_t>(slot.nType);
        // Humans travel as network ids; other kinds send the raw number, where -1 becomes
        // 0xFFFFFFFF.
        setup.values[i] = slot.nType == wizardmsg::SlotHuman ? IdOfPlayer(slot.nPlayer)
                                                             : static_cast<uint32_t>(slot.nPlayer);
        setup.races[i] = static_cast<uint8_t>(slot.nRace);
    }
    setup.readyMask = static_cast<uint16_t>(m_dwReadyMask);
    const std::vector<uint8_t> bytes = wizardmsg::WriteSessionSetup(setup);
    return CDPNetBase::SendTo(bytes.data(), bytes.size(), IdOfPlayer(player));
}

int32_t CNetworkWizard::ReplaceReadyBoxes()
{
    return 1;
}
