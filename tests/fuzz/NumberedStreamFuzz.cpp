// Packets of the numbered streams into a pair of streams: this machine sends a buffer to the other player and
// receives whatever the other player's packets open with the file receiver, which writes below a temporary output
// folder (the other player is expected to send a file). Every packet must be taken within its size or refused,
// never read past its end, and nothing may be written outside the output folder.
// Byte 0: the window of the sending stream (1 + byte % 16). Then records of an operation byte (low 3 bits) and a
// length byte with that many bytes:
//   0 a packet of those bytes as they stand, from the other player (types 1 to 5 by its first word, 6 and 7 too);
//   1 a data packet: number from the first byte, payload the rest deflated;
//   2 an open packet: window from the first byte, a data packet 0 of the rest deflated;
//   3 an advance: previous and new start from the first two bytes, the data packet of the new start of the rest;
//   4 a request: count from the first byte, numbers from the following bytes;
//   5 a confirmation: start and end from the first two bytes;
//   6 a network step of the session, the clock half a second on;
//   7 the sending stream's producer, once.
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CNetStream.h"
#include "core/Network2/NetFileTransfer.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace platform::net;

constexpr PlayerId LocalId = 0x22;
constexpr PlayerId OtherId = 0x33;
constexpr uint16_t FuzzStream = COutNet::FileStreamId;

uint64_t g_fuzzNow = 0;

// Its "out" is the output folder the received files go below; nothing may land beside it.
testsupport::TempDir& FuzzFolder()
{
    static testsupport::TempDir folder;
    return folder;
}

struct SFuzzSend : CNetStreamState
{
    std::vector<uint8_t> data;
    size_t position = 0;
};

int32_t FuzzProducer(COutNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    auto* send = static_cast<SFuzzSend*>(state.get());
    if (send == nullptr || stream.IsFull() != 0)
        return send == nullptr ? 0 : 1;
    if (send->position >= send->data.size())
    {
        stream.SetFinalPokes(COutNet::FinalPokes);
        stream.SetProducer(nullptr, nullptr);
        return 0;
    }
    auto count = static_cast<int32_t>(send->data.size() - send->position);
    if (stream.Fill(send->data.data() + send->position, count) == 0)
        return 1;
    send->position += static_cast<size_t>(count);
    return stream.Flush();
}

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> FuzzData(uint32_t number, const uint8_t* bytes, size_t size)
{
    uint8_t* block = nullptr;
    int32_t length = 0;
    {
        CMemoryStream out(&block, &length, CStream::WriteCompressed);
        out.write(bytes, static_cast<int32_t>(size));
        out.Close();
    }
    std::vector<uint8_t> packet;
    Put32(packet, uint32_t{FuzzStream} << 16 | 1);
    Put32(packet, static_cast<uint32_t>(length));
    Put32(packet, number);
    packet.insert(packet.end(), block, block + length);
    packet.push_back(0);
    delete[] block;
    return packet;
}

// Through the session's receive handling, as the peer session hands packets over.
void FuzzArrive(testsupport::FakePeerSession& peer, std::vector<std::vector<uint8_t>>& buffers,
                std::vector<uint8_t> packet)
{
    buffers.push_back(std::move(packet));
    SessionEvent event;
    event.id = MessageId::Receive;
    event.player = OtherId;
    event.handle = static_cast<uint32_t>(buffers.size());
    event.data = buffers.back().empty() ? nullptr : buffers.back().data();
    event.size = buffers.back().size();
    peer.Inject(event);
    CDPNetBase::ReceivePackets();
}

void SetUpFuzzOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Closing a session deletes temporary files: of an empty file system here.
    namespace fs = std::filesystem;
    fs::create_directories(FuzzFolder().Path() / "out");
    fs::create_directories(FuzzFolder().Path() / "beside");
    static CSWDFileSystem files;
    files.SetOutputFolder((FuzzFolder().Path() / "out").string().c_str());
    CSWDFileSystem::SetInstance(&files);
    CNetStream::SetClock([] { return g_fuzzNow; });
    netfile::SetFreeSpaceProbe([](const std::string&) { return std::optional<uint64_t>(uint64_t{1} << 40); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    SetUpFuzzOnce();
    g_fuzzNow = 1'000'000'000;
    std::error_code ignored;
    std::filesystem::remove_all(FuzzFolder().Path() / "out" / "Download", ignored);
    auto peer = std::make_shared<testsupport::FakePeerSession>();
    CDPNetBase::SetPeerFactory([peer] { return peer; });
    if (CDPNetBase::Init() == 0)
        return 0;
    peer->SetPlayers(LocalId, LocalId,
                     {{LocalId, u"Local", DPNPLAYER_LOCAL | DPNPLAYER_HOST}, {OtherId, u"Other", 0}});
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOSTING);
    for (PlayerId id : {LocalId, OtherId})
    {
        SessionEvent created;
        created.id = MessageId::CreatePlayer;
        created.player = id;
        peer->Inject(created);
    }
    CDPNetBase::ReceivePackets();
    netfile::InstallFileReceiver();
    netfile::ExpectFile(OtherId, netfile::EExpectedFile::AnyFile);

    CDPNetBase::Lock();
    auto sending = CRefCountedPtr<COutNet>::Adopted(
        new COutNet(COutNet::FilePacketData, OtherId, FuzzStream, 1 + data[0] % 16));
    sending->Open(peer);
    auto send = std::make_unique<SFuzzSend>();
    for (size_t i = 0; i < 40 * 1024; ++i)
        send->data.push_back(static_cast<uint8_t>(i * 7 + i / 1024));
    sending->SetProducer(FuzzProducer, std::move(send));
    CDPNetBase::Unlock();

    std::vector<std::vector<uint8_t>> buffers;
    for (size_t at = 1; at + 2 <= size;)
    {
        const uint8_t op = data[at] & 7;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t* bytes = data + at + 2;
        at += 2 + length;
        const auto byteAt = [&](size_t i) -> uint32_t { return i < length ? bytes[i] : 0; };
        const size_t skip = std::min<size_t>(length, op == 3 || op == 5 ? 2 : 1);
        std::vector<uint8_t> packet;
        switch (op)
        {
            case 0:
                FuzzArrive(*peer, buffers, std::vector<uint8_t>(bytes, bytes + length));
                break;
            case 1:
                FuzzArrive(*peer, buffers, FuzzData(byteAt(0), bytes + skip, length - skip));
                break;
            case 2:
            {
                Put32(packet, 2);
                Put16(packet, FuzzStream);
                Put32(packet, byteAt(0));
                const std::vector<uint8_t> inner = FuzzData(0, bytes + skip, length - skip);
                packet.insert(packet.end(), inner.begin(), inner.end());
                FuzzArrive(*peer, buffers, std::move(packet));
                break;
            }
            case 3:
            {
                Put32(packet, 5);
                Put16(packet, FuzzStream);
                Put32(packet, byteAt(0));
                Put32(packet, byteAt(1));
                const std::vector<uint8_t> inner = FuzzData(byteAt(1), bytes + skip, length - skip);
                packet.insert(packet.end(), inner.begin(), inner.end());
                FuzzArrive(*peer, buffers, std::move(packet));
                break;
            }
            case 4:
                Put32(packet, uint32_t{FuzzStream} << 16 | 6);
                Put16(packet, byteAt(0));
                for (size_t i = 1; i < length; ++i)
                    Put32(packet, bytes[i]);
                FuzzArrive(*peer, buffers, std::move(packet));
                break;
            case 5:
                Put32(packet, 7);
                Put16(packet, FuzzStream);
                Put32(packet, byteAt(0));
                Put32(packet, byteAt(1));
                FuzzArrive(*peer, buffers, std::move(packet));
                break;
            case 6:
                g_fuzzNow += 500'000'000;
                CDPNetBase::ReceivePackets();
                break;
            default:
            {
                CDPNetBase::Lock();
                if (COutNet* stream = dpnet::FindOutStream(OtherId, FuzzStream))
                    stream->CallProducer();
                CDPNetBase::Unlock();
                break;
            }
        }
    }
    sending.Clear();
    CDPNetBase::CloseSession();
    CDPNetBase::SetPeerFactory({});
    // The fake completes no send: the references given with the sends come back here.
    for (const auto& sent : peer->Sends())
        if (sent.userContext != 0)
            reinterpret_cast<CNetSendContext*>(static_cast<uintptr_t>(sent.userContext))->Release();
    netfile::ForgetAllExpectedFiles();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FuzzFolder().Path()))
        if (!entry.is_directory() && *entry.path().lexically_relative(FuzzFolder().Path()).begin() != "out")
            std::abort();
    return 0;
}
