// Who has which file before a network game starts: the scripts table (unit scripts and banners), the level
// variants each player has, the requests for files this computer lacks and the files sent to players that lack
// them; the host's welcome of a joining client; and the ready boxes the set-up pages make anew.
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFileSystem.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "players/OwnScriptFiles.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

// The style of the ready boxes the pages make anew: a visible, disabled automatic check box.
constexpr uint32_t FilesReadyBoxStyle = 0x88000003u;
// The game-type commands whose option lines the welcome carries.
constexpr int32_t FilesFirstOptionCommand = 4;
// Stands in the welcome's option byte for a command whose option index is negative, which an
// unsigned byte cannot carry.
constexpr uint8_t FilesNoOptionList = 0xFF;

// Bit i stands for session player i, as in dwHaveMask, so the two can be combined directly.
// Players 0 and 2 active give 0b101. The bits of m_dwReadyMask are slots and must not be mixed
// with these.
uint32_t FilesPresentPlayers()
{
    uint32_t mask = 0;
    for (int32_t i = 0; i < CDPNetBase::MaxSlots; ++i)
    {
        if ((CDPNetBase::m_aPlayers[static_cast<size_t>(i)].dwFlags.load() & CDPNetBase::SLOT_ACTIVE) != 0)
            mask |= 1u << i;
    }
    return mask;
}

int32_t FilesLocalPlayer()
{
    return CDPNetBase::FindSlot(CDPNetBase::GetLocalId());
}

// A number out of range gives 0, which changes nothing when it is set or cleared in a mask.
// Shifting by a negative count would be undefined.
uint32_t FilesPlayerBit(int32_t player)
{
    return player >= 0 && player < CNetworkWizard::MaxSlots ? 1u << player : 0;
}

// What a writer puts into a zlib stream of level 6 over memory, as the set-up messages carry it.
std::vector<uint8_t> FilesDeflatedArchive(const std::function<void(CObjectArchive&)>& write)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The stream writes the address and size of its buffer through these two pointers. They
        // are read only after the archive is closed and gone, and the buffer is then freed here
        // with delete[].
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::WriteCompressed));
        write(archive);
        archive.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// Asks a player for a file this computer lacks; the answer is then taken from that player.
void FilesRequestFile(const CGuid& file, int32_t player)
{
    CStr path;
    const CStr name = CNetworkWizard::FileNameOfId(file);
    if (!name.IsEmpty())
        CSWDFileSystem::Instance().GetPhysicalPath(path, name);
    DPNetTraceLog("Requesting file : %s\n", path.c_str());
    const uint32_t id = CNetworkWizard::IdOfPlayer(player);
    // Id 0 as a target means everybody, so a player without an id is asked nothing.
    if (id == 0)
        return;
    // The expectation is set before the request leaves, so the answer cannot arrive ahead of it.
    netfile::ExpectFile(id, file);
    const std::vector<uint8_t> bytes = wizardmsg::WriteFileRequest(file);
    CDPNetBase::SendTo(bytes.data(), bytes.size(), id);
}

} // namespace

// An empty name means the id is null or no file is known under it. SendMissingFiles relies on that
// to skip files this computer cannot send.
CStr CNetworkWizard::FileNameOfId(const CGuid& file)
{
    CStr name;
    if (file.IsSet())
        CSWDFileSystem::Instance().GetNameByGuid(name, file);
    return name;
}

// Starts the table afresh with this computer's own files, so what was known about other players'
// files is lost. When connected, the list goes to the host as the hello that OnClientHello
// answers, and the result is that of the send; otherwise it tells whether there are files at all.
int32_t CNetworkWizard::BuildScriptsList()
{
    m_aFiles.clear();
    CRecord16Array own;
    ListOwnScriptFiles(own);
    DPNetTraceLog("I have scripts:\n");
    const int32_t local = FilesLocalPlayer();
    std::vector<CGuid> list;
    for (int32_t i = 0; i < own.GetSize(); ++i)
    {
        // If the local player has no number within the slots yet, the mask is 0 and the record
        // names nobody as having the file.
        m_aFiles.push_back({own[i], FilesPlayerBit(local), local});
        list.push_back(own[i]);
        DPNetTraceLog("\t%s\n", FileNameOfId(own[i]).c_str());
    }
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECTED) != 0)
    {
        const std::vector<uint8_t> bytes = wizardmsg::WriteClientHello(wizardmsg::DeflateGuidList(list));
        return CDPNetBase::SendTo(bytes.data(), bytes.size(), CDPNetBase::GetHostId());
    }
    return m_aFiles.empty() ? 0 : 1;
}

// Notes that a player has a file. For a known file only the player's bit is added: mask 0b001 and
// player 2 give 0b101. For an unknown one a non-zero request makes a record and asks that player
// for the file, while 0 leaves the table as it is.
int32_t CNetworkWizard::AddPlayerFile(const CGuid& file, int32_t player, int32_t request)
{
    if (player < 0 || player >= MaxSlots)
        return 1;
    for (SFileRecord& record : m_aFiles)
    {
        if (record.guid == file)
        {
            record.dwHaveMask |= FilesPlayerBit(player);
            return 1;
        }
    }
    if (request == 0)
        return 1;
    // The record exists before the file has arrived, with the bit of the player who offers it. A
    // second player naming the same file therefore only adds a bit and causes no second request.
    m_aFiles.push_back({file, FilesPlayerBit(player), player});
    FilesRequestFile(file, player);
    return 1;
}

// Takes the player's bit from each record. Where the player was also the source, the
// lowest-numbered remaining holder takes over, and a record nobody holds is erased. With mask
// 0b1110 and source 1 leaving, 0b1100 remains and player 2 becomes the source.
int32_t CNetworkWizard::RemovePlayerFiles(int32_t player)
{
    const uint32_t bit = FilesPlayerBit(player);
    for (size_t i = 0; i < m_aFiles.size();)
    {
        SFileRecord& record = m_aFiles[i];
        record.dwHaveMask &= ~bit;
        if (record.nSource != player)
        {
            ++i;
            continue;
        }
        if (record.dwHaveMask == 0)
        {
            // The next record moves into this place and is visited next.
            m_aFiles.erase(m_aFiles.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        int32_t source = 0;
        // This ends because the mask was found non-zero just above.
        while ((record.dwHaveMask & (1u << source)) == 0)
            ++source;
        record.nSource = source;
        // This computer asks nobody for a file it has.
        if (source != FilesLocalPlayer())
            FilesRequestFile(record.guid, source);
        ++i;
    }
    return 1;
}

// Sends each file this computer has to the present players whose bit is unset. It can be called
// again after any change of the table, since the bits remember what has gone out.
int32_t CNetworkWizard::SendMissingFiles()
{
    const uint32_t present = FilesPresentPlayers();
    const int32_t local = FilesLocalPlayer();
    for (SFileRecord& record : m_aFiles)
    {
        // Only a file this computer has can go out.
        const CStr name = FileNameOfId(record.guid);
        if (name.IsEmpty())
            continue;
        for (int32_t i = 0; i < MaxSlots; ++i)
        {
            const uint32_t bit = 1u << i;
            // With players 0 to 2 present, local player 0 and mask 0b0011, only player 2 is sent
            // the file.
            if (i == local || (present & bit) == 0 || (record.dwHaveMask & bit) != 0)
                continue;
            // Only a result of 1 sets the bit. After any other result the player still counts as
            // lacking the file, and the next call tries again.
            if (s_sendFile(i, name.c_str()) == 1)
                record.dwHaveMask |= bit;
        }
    }
    return 1;
}

// Sends the host one flat list of the variant ids of all levels, without saying which level each
// belongs to. SetPlayerLevelVariants finds the place again by comparing ids.
int32_t CNetworkWizard::SendLevelVariants()
{
    std::vector<CGuid> variants;
    for (const SLevelRecord& level : m_aLevels)
    {
        for (const CGuid& variant : level.aVariants)
        {
            if (variant.IsSet())
                variants.push_back(variant);
        }
    }
    wizardmsg::SBodyMessage message;
    message.dpnid = CDPNetBase::GetLocalId();
    message.body = wizardmsg::DeflateGuidList(variants);
    const std::vector<uint8_t> bytes = wizardmsg::WriteBodyMessage(wizardmsg::LevelVariants, message);
    return CDPNetBase::SendTo(bytes.data(), bytes.size(), CDPNetBase::GetHostId());
}

// Replaces what is known of one player's variants. The result is 1 when this player is the only
// one present who lacks some variant. With players 0 and 1 present and 0 having it, a list from
// player 1 without it leaves 0b10 missing and gives 1; with it nothing is missing.
int32_t CNetworkWizard::SetPlayerLevelVariants(const std::vector<CGuid>& list, int32_t player)
{
    if (player < 0 || player >= MaxSlots)
        return 0;
    const uint32_t bit = 1u << player;
    const uint32_t present = FilesPresentPlayers();
    int32_t result = 0;
    for (SLevelRecord& level : m_aLevels)
    {
        for (size_t j = 0; j < level.aVariants.size(); ++j)
        {
            const CGuid& variant = level.aVariants[j];
            if (!variant.IsSet())
                continue;
            uint32_t& have = level.adwHaveMask[j];
            // The old bit goes first, so a new list that no longer names a variant withdraws the
            // earlier claim.
            have &= ~bit;
            const bool othersHadIt = (present & ~bit & ~have) == 0;
            if ((present & ~have) != 0 && std::find(list.begin(), list.end(), variant) != list.end())
                have |= bit;
            if (othersHadIt && (present & ~have) != 0)
                result = 1;
        }
    }
    return result;
}

// Only players both in the mask and present are asked: mask 0b110 with present 0b011 checks player
// 1 alone. If no player is left to check the answer is 1, while a variant number out of range
// gives 0.
int32_t CNetworkWizard::AllPlayersHaveVariant(const SLevelRecord& level, int32_t variant, uint32_t mask)
{
    if (variant < 0 || variant >= static_cast<int32_t>(level.adwHaveMask.size()))
        return 0;
    const uint32_t present = FilesPresentPlayers();
    for (int32_t i = 0; i < MaxSlots; ++i)
    {
        const uint32_t bit = 1u << i;
        if ((mask & bit) != 0 && (present & bit) != 0 && (level.adwHaveMask[static_cast<size_t>(variant)] & bit) == 0)
            return 0;
    }
    return 1;
}

// Brings one joining client up to date: the set-up first, and in an RPG game also the level list
// and the heroes of the other present players. The result is that of the set-up when the sending
// ends there, otherwise that of the level list; hero sends do not affect it.
int32_t CNetworkWizard::SendWelcome(int32_t player)
{
    const uint32_t to = IdOfPlayer(player);
    // Id 0 would reach everybody.
    if (to == 0)
        return 0;
    wizardmsg::SSessionSetup setup;
    setup.gameType = m_guidGameType;
    setup.level = m_guidLevel;
    if (m_pGameTypeScript != nullptr && m_pGameTypeScript->GetModule() != nullptr)
    {
        const CCompiledScript* module = m_pGameTypeScript->GetModule();
        for (int32_t k = 0; k < 3; ++k)
        {
            const int32_t line =
                module->GetCommandOptionIndex(FilesFirstOptionCommand + k, m_pGameTypeScript->GetDataArea());
            setup.options[static_cast<size_t>(k)] = line < 0 ? FilesNoOptionList : static_cast<uint8_t>(line);
        }
    }
    for (int32_t b = 0; b < MaxSlots; ++b)
    {
        const SSlot& slot = m_aSlots[static_cast<size_t>(b)];
        setup.kinds[static_cast<size_t>(b)] = static_cast<uint8_t>(slot.nType);
        // A human travels as a session id, which the receiver turns back into a player number with
        // SlotPlayer. For other kinds the stored number goes as it is.
        setup.values[static_cast<size_t>(b)] =
            slot.nType == 3 ? IdOfPlayer(slot.nPlayer) : static_cast<uint32_t>(slot.nPlayer);
        setup.races[static_cast<size_t>(b)] = static_cast<uint8_t>(slot.nRace);
    }
    setup.randomPositions = static_cast<uint8_t>(m_bRandomPositions != 0 ? 1 : 0);
    setup.dynamicConnect = static_cast<uint8_t>(m_bDynamicConnect != 0 ? 1 : 0);
    // The mask travels in 16 bits, so a slot number above 15 would be lost.
    setup.readyMask = static_cast<uint16_t>(m_dwReadyMask);
    const std::vector<uint8_t> setupBytes = wizardmsg::WriteSessionSetup(setup);
    const int32_t sent = CDPNetBase::SendTo(setupBytes.data(), setupBytes.size(), to);
    if (sent == 0 || m_bRPG == 0)
        return sent;

    // The set-up went ahead because it carries the level id, and the client's OnLevelList looks at
    // m_guidLevel to decide whether it must ask for the level file.
    wizardmsg::SBodyMessage levels;
    levels.dpnid = CDPNetBase::GetLocalId();
    levels.body = FilesDeflatedArchive([](CObjectArchive& archive) { WriteLevelList(archive); });
    const std::vector<uint8_t> levelBytes = wizardmsg::WriteBodyMessage(wizardmsg::LevelList, levels);
    const int32_t result = CDPNetBase::SendTo(levelBytes.data(), levelBytes.size(), to);

    const uint32_t present = FilesPresentPlayers();
    for (int32_t i = 0; i < MaxSlots; ++i)
    {
        // The new player is left out, since its hero comes from its own computer through SendHero.
        if (i == player || (present & (1u << i)) == 0)
            continue;
        wizardmsg::SBodyMessage hero;
        // The id names the owner of the hero, not the sender; OnRPGCharacter stores the hero under
        // it.
        hero.dpnid = IdOfPlayer(i);
        hero.body =
            FilesDeflatedArchive([i](CObjectArchive& archive) { m_aHeroes[static_cast<size_t>(i)].Write(archive); });
        const std::vector<uint8_t> heroBytes = wizardmsg::WriteBodyMessage(wizardmsg::RPGCharacter, hero);
        CDPNetBase::SendTo(heroBytes.data(), heroBytes.size(), to);
    }
    return result;
}

// Swaps each ready control on the page for a new check box with the same id, place and tick. Slots
// without such a control are passed over.
int32_t CNetworkWizard::ReplaceReadyBoxes()
{
    if (m_pDialog == nullptr)
        return 1;
    for (int32_t b = 0; b < MaxSlots; ++b)
    {
        const int32_t id = IdSlotReady + b;
        CIfControl* old = m_pDialog->GetControl(id);
        if (old == nullptr)
            continue;
        auto* oldBox = dynamic_cast<CIfButton*>(old);
        // The tick and the rectangle are read before Destroy, and the old control goes before the
        // new one is created under the same id. A control that is no button counts as unticked.
        const int32_t checked = oldBox != nullptr ? oldBox->GetCheck() : 0;
        const SIfRect rect = old->GetRect();
        old->Destroy();
        auto box = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
        if (box->CreateA("", FilesReadyBoxStyle, rect, m_pDialog.Get(), id, GetStyleSet(StyleSets::CheckBox)) == 0)
            return 0;
        box->SetCheck(checked != 0 ? 1 : 0);
        SSlot& slot = m_aSlots[static_cast<size_t>(b)];
        // A slot that pointed to the old box must follow to the new one, or it would keep a
        // destroyed control. If the old control was no button, oldBox is null, and a slot with no
        // box yet takes the new one as well.
        if (slot.pReadyCheck.Get() == oldBox)
            slot.pReadyCheck = box;
    }
    return 1;
}
