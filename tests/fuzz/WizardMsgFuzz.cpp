// The network set-up wizard's messages with arbitrary bytes, sizes and senders, into a host and a client wizard.
// Byte 0: bit 0 this machine hosts, bit 1 a page with a message list is open, bit 2 the Starting bit is set
// already. Then records of a pick byte (bits 0-1: the sender, A, this machine or B; bit 2: the length words made to
// match; bit 3: the payload sent as a zlib body; bit 4: a save list or save choice made of the payload, see
// SaveMessage; bit 5: that message names the player after its sender; bit 7: a receive step after the message), a
// subtype byte (an index into the handled subtypes, or with bit 7 a raw subtype), a length byte and that many bytes
// of payload.
#include "core/CSWDFileSystem.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/Network2/CDPNetBase.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace platform::net;

constexpr PlayerId IdA = 0x11;
constexpr PlayerId IdMe = 0x22;
constexpr PlayerId IdB = 0x33;
constexpr PlayerId Senders[] = {IdA, IdMe, IdB, IdA};

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static CSWDFileSystem files;
    CSWDFileSystem::SetInstance(&files);
    CNetworkWizard::SetFileSender([](int32_t, const char*) { return 1; });
}

void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The message: the subtype's word, then the payload, with the sizes made to match when asked.
std::vector<uint8_t> BuildMessage(uint32_t subtype, const uint8_t* payload, size_t length, uint8_t pick)
{
    std::vector<uint8_t> body(payload, payload + length);
    // As a zlib body the payload is what the handler's list reader sees after inflating.
    if ((pick & 8) != 0)
        body = wizardmsg::DeflateBytes(body);
    std::vector<uint8_t> message(4);
    PutWord(message, 0, wizardmsg::TypeWord(subtype));
    const size_t header = subtype == wizardmsg::ClientHello ? 16 : 12;
    const bool bodied = subtype == wizardmsg::ClientHello || (subtype >= 11 && subtype <= 16);
    if ((pick & 4) != 0 && bodied)
    {
        message.resize(header, 0);
        if (!body.empty() && (pick & 8) == 0)
        {
            // The first payload bytes fill the header's own fields.
            const size_t own = std::min(body.size(), header - 4);
            std::copy(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(own), message.begin() + 4);
            body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(own));
        }
        if (subtype == wizardmsg::SaveChoice && body.size() % 2 != 0)
            body.push_back(0);
        message.insert(message.end(), body.begin(), body.end());
        PutWord(message, subtype == wizardmsg::ClientHello ? 4 : 8, static_cast<uint32_t>(message.size() - header));
        return message;
    }
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

// Subtypes 15 and 16 as their senders write them: a save list of the payload's 20-byte records (save id, position),
// or the save id of the payload's first 16 bytes with the rest as the UTF-16 name; the id in the header is the
// sender's, or with pick bit 5 the next player's.
std::vector<uint8_t> SaveMessage(uint32_t subtype, const uint8_t* payload, size_t length, uint8_t pick)
{
    const PlayerId named = Senders[((pick & 3) + ((pick & 0x20) != 0 ? 1 : 0)) % std::size(Senders)];
    if (subtype == wizardmsg::SaveList)
    {
        std::vector<wizardmsg::SSaveRecordBytes> records;
        for (size_t at = 0; at + 20 <= length; at += 20)
        {
            const auto position =
                static_cast<int32_t>(payload[at + 16] | payload[at + 17] << 8 | payload[at + 18] << 16 |
                                     static_cast<uint32_t>(payload[at + 19]) << 24);
            records.push_back({CGuid::FromBytes(payload + at), position});
        }
        return wizardmsg::WriteBodyMessage(wizardmsg::SaveList, {named, wizardmsg::DeflateSaveList(records)});
    }
    uint8_t id[16] = {};
    std::copy(payload, payload + std::min<size_t>(length, sizeof id), id);
    std::u16string name;
    for (size_t at = sizeof id; at + 1 < length; at += 2)
        if (const auto c = static_cast<char16_t>(payload[at] | payload[at + 1] << 8); c != u'\0')
            name.push_back(c);
    return wizardmsg::WriteSaveChoice({named, CGuid::FromBytes(id), name});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    SetUpOnce();
    const bool hosting = (data[0] & 1) != 0;
    const std::shared_ptr<testsupport::FakePeerSession> peer =
        testsupport::OpenThreePlayerSession({IdA, u"A"}, {IdMe, u"Me"}, {IdB, u"B"}, hosting);
    if (peer == nullptr)
        return 0;
    CNetworkWizard::Reset();
    CNetworkWizard::RegisterHandlers();
    CNetworkWizard::m_aSlots[0].nType = 3;
    CNetworkWizard::m_aSlots[0].nPlayer = CDPNetBase::FindSlot(IdA);
    CNetworkWizard::m_aSlots[1].nType = 2;
    CNetworkWizard::m_aSlots[1].nPlayer = 3;
    if ((data[0] & 2) != 0)
    {
        CNetworkWizard::m_pDialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        CNetworkWizard::m_pDialog->CreateFromTemplate(hosting ? "DIALOGFF06" : "DIALOGFF07", nullptr);
    }
    if ((data[0] & 4) != 0)
        CNetworkWizard::m_dwFlags |= CNetworkWizard::FlagStarting;

    std::deque<std::vector<uint8_t>> buffers;
    for (size_t at = 1; at + 3 <= size;)
    {
        const uint8_t pick = data[at];
        const uint8_t which = data[at + 1];
        const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
        const uint32_t subtype = (which & 0x80) != 0
                                     ? static_cast<uint32_t>(which & 0x1F)
                                     : wizardmsg::HandledSubtypes[which % wizardmsg::HandledSubtypes.size()];
        const bool saveMessage =
            (pick & 0x10) != 0 && (subtype == wizardmsg::SaveList || subtype == wizardmsg::SaveChoice);
        std::vector<uint8_t> message;
        if (saveMessage)
            message = SaveMessage(subtype, data + at + 3, length, pick);
        else
            message = BuildMessage(subtype, data + at + 3, length, pick);
        testsupport::Arrive(*peer, buffers, Senders[pick & 3], std::move(message));
        at += 3 + length;
        if ((pick & 0x80) != 0)
            CDPNetBase::ReceivePackets();
    }
    CDPNetBase::ReceivePackets();
    // Whatever arrived, the slot table holds kinds and players a page can show, no player owns more saves than a
    // list may hold, and an announced save's name is cut.
    for (const CNetworkWizard::SSlot& slot : CNetworkWizard::m_aSlots)
        if (slot.nType == 3 && slot.nPlayer >= CDPNetBase::MaxSlots)
            std::abort();
    for (const auto& list : CNetworkWizard::m_aSaveLists)
        if (list.size() > wizardmsg::MaxListEntries)
            std::abort();
    if (CNetworkWizard::m_strLoadSaveName.GetLength() > CNetworkWizard::MaxSaveNameLength)
        std::abort();
    CNetworkWizard::UnregisterHandlers();
    CNetworkWizard::Reset();
    CDPNetBase::CloseSession();
    CDPNetBase::SetPeerFactory({});
    return 0;
}
