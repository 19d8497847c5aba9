// Files sent over the numbered file stream, in one process: the session sends to a fake peer, and every packet it
// sends that peer comes back as that peer's own, so this machine is both the sender and the receiver of each file.
#include "core/Network2/NetFileTransfer.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CEntryHeader.h"
#include "core/CFileStream.h"
#include "core/CGuid.h"
#include "core/CMemoryStream.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CNetPacket.h"
#include "core/Network2/CNetStream.h"
#include "core/Network2/services/NetSession.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace platform::net;

namespace
{

constexpr PlayerId FtLocalId = 0x202;
// The other end of every transfer; the session's host unless a test says otherwise.
constexpr PlayerId FtPeerId = 0x101;
// Takes the host's part where the peer has to be an ordinary player whose files need permission.
constexpr PlayerId FtThirdId = 0x303;

// Ids for different n differ in data1 alone: FtGuid(1) has 0x5EED0001, FtGuid(2) has 0x5EED0002.
CGuid FtGuid(uint32_t n)
{
    CGuid id;
    id.data1 = 0x5EED0000u + n;
    id.data2 = 0x1234;
    id.data4[7] = 0x42;
    return id;
}

// Repeatable pseudo-random bytes from a linear congruential generator that wraps at 32 bits. The
// top byte is used because the low bits of such a generator repeat after short periods. Seed 1
// gives the state 1015568748, whose top byte is 60.
std::vector<uint8_t> FtRandomBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed;
    for (uint8_t& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

void FtPutWord(std::vector<uint8_t>& bytes, uint32_t value)
{
    // Least significant byte first: the value 7 becomes 07 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A transfer record as a sender makes it: kind 1, size, compressed flag, name length, name, data. The size and the
// name length may lie.
std::vector<uint8_t> FtRecord(const std::string& name, const std::vector<uint8_t>& data, uint32_t size,
                              uint32_t nameLength)
{
    std::vector<uint8_t> bytes;
    FtPutWord(bytes, 1);
    FtPutWord(bytes, size);
    // The flag 0 says the data follow uncompressed, so the bytes appended below go out as they
    // are. The header is 16 bytes; a name of 4 and 3000 bytes of data make a record of 3020.
    FtPutWord(bytes, 0);
    FtPutWord(bytes, nameLength);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// The honest form: both lengths are those of the actual name and data.
std::vector<uint8_t> FtRecord(const std::string& name, const std::vector<uint8_t>& data)
{
    return FtRecord(name, data, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(name.size()));
}

// The bytes of a data file: an entry header with the id, then the body.
std::vector<uint8_t> FtDataFile(const CGuid& id, const std::vector<uint8_t>& body)
{
    // The memory stream allocates the block and leaves it to the caller, who copies it and frees
    // it with delete[]. The inner scope closes and destroys the stream before the block is read.
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        const auto idBytes = id.ToBytes();
        WriteEntryHeader(stream, idBytes.data(), nullptr, 0, 0);
        stream.write(body.data(), static_cast<int32_t>(body.size()));
        stream.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// An entry header that makes the file stand for another one on the disk: magic, flags (id and alias), the id and
// the alias's length and text.
std::vector<uint8_t> FtAliasFile(const CGuid& id, const std::string& alias)
{
    std::vector<uint8_t> bytes = {0xFF, 0xA1, 0xD0,
                                  static_cast<uint8_t>(CEntryHeader::FlagGuid | CEntryHeader::FlagAlias)};
    const auto idBytes = id.ToBytes();
    bytes.insert(bytes.end(), idBytes.begin(), idBytes.end());
    // The length takes a single byte, so an alias can have at most 255 characters.
    bytes.push_back(static_cast<uint8_t>(alias.size()));
    bytes.insert(bytes.end(), alias.begin(), alias.end());
    bytes.resize(bytes.size() + 64, 'z');
    CEntryHeader header;
    // The hand-built header is parsed here first. That way a later refusal comes from the alias
    // itself and not from a header that could not be read.
    EXPECT_EQ(CEntryHeader::Parse(bytes.data(), static_cast<int32_t>(bytes.size()), header),
              CEntryHeader::Result::Read);
    EXPECT_NE(header.flags & CEntryHeader::FlagAlias, 0u);
    return bytes;
}

// Sends prepared bytes the way the file producer sends a file, then leaves the stream idle.
class CFtRawRecord final : public CNetStreamState
{
public:
    // The record and how much of it the stream has taken so far. SetProducer takes ownership of
    // the object, and the stream hands it back to the step function on each call.
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

// One step of the producer; the stream calls it again whenever it can take more. It returns 0 when
// there is nothing to do or all is sent, 1 when it must wait for room, and otherwise what Flush
// returns.
int32_t FtSendRawStep(COutNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    auto* raw = static_cast<CFtRawRecord*>(state.get());
    if (stream.IsActive() == 0 || raw == nullptr)
        return 0;
    if (stream.IsFull() != 0)
        return 1;
    if (raw->position >= raw->bytes.size())
    {
        // The busy mark and the producer are cleared together, since an idle stream is recognised
        // by both and the next file can start on it. The state goes last, and raw must not be used
        // after that.
        stream.SetBusy(false);
        stream.SetProducer(nullptr);
        state.reset();
        return 0;
    }
    // Fill changes count to the number of bytes it took, which may be fewer than offered. The
    // position moves by that amount, and a negative count is treated as 0.
    int32_t count = static_cast<int32_t>(raw->bytes.size() - raw->position);
    const int32_t filled = stream.Fill(raw->bytes.data() + raw->position, count);
    raw->position += static_cast<size_t>(std::max(count, 0));
    return filled != 0 ? stream.Flush() : 1;
}

// What the session reported while a test ran.
struct SFtSeen
{
    std::vector<std::pair<int32_t, CGuid>> received;
    std::vector<std::string> chats;
    std::vector<uint16_t> dataTypes; // the types of the data packets sent to the peer, in order
    std::pair<uint32_t, uint32_t> upload;
    std::pair<uint32_t, uint32_t> download;
    // Called at each progress report, which lets a test look at the disk while a transfer is still
    // under way.
    std::function<void()> onDownload;
};
// The session's callbacks are plain functions with a context number, so they reach their results
// through this global. SetUp and TearDown both reset it.
SFtSeen g_ftSeen;

void FtFileReceived(int32_t slot, const uint8_t* fileId, uint32_t /*context*/)
{
    g_ftSeen.received.emplace_back(slot, CGuid::FromBytes(fileId));
}

void FtUpload(uint32_t /*dpnid*/, uint32_t sent, uint32_t total, uint32_t /*context*/)
{
    // Each report replaces the last, so after a transfer the pair holds the final figures.
    g_ftSeen.upload = {sent, total};
}

void FtDownload(uint32_t /*dpnid*/, uint32_t received, uint32_t total, uint32_t /*context*/)
{
    g_ftSeen.download = {received, total};
    if (g_ftSeen.onDownload)
        g_ftSeen.onDownload();
}

class NetFileTransfer : public testing::Test
{
protected:
    void SetUp() override
    {
        g_ftSeen = {};
        namespace fs = std::filesystem;
        fs::create_directories(m_dir.Path() / "data");
        fs::create_directories(m_dir.Path() / "out");
        m_files.SetOutputFolder((m_dir.Path() / "out").string().c_str());
        // The receiving code finds the file system through this static instance. TearDown takes
        // the pointer back before m_files is destroyed.
        CSWDFileSystem::SetInstance(&m_files);
        netfile::SetReceiveOutputFolder(nullptr);
        // The streams' clock stands still: no poke depends on how fast the test runs.
        CNetStream::SetClock([] { return uint64_t{1'000'000'000}; });
        m_peer = std::make_shared<testsupport::FakePeerSession>();
        auto peer = m_peer;
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        // By default this machine is a client and the peer its host, the role in which files are
        // taken without being asked for.
        Start(false, FtPeerId);
    }
    void TearDown() override
    {
        // Every send that carried its stream hands the stream's reference back, as the peer session's completions
        // do; the closed streams make no further sends from them.
        dpnet::ClosePeerStreams(FtPeerId);
        // The fake never completes a send on its own, so the completions are injected here. This
        // comes before CloseSession and before the peer factory is removed.
        for (const FakePeerSessionSend& send : m_peer->Sends())
        {
            if (send.userContext == 0)
                continue;
            SessionEvent event;
            event.id = MessageId::SendComplete;
            event.userContext = send.userContext;
            m_peer->Inject(event);
        }
        CDPNetBase::CloseSession();
        CDPNetBase::SetPeerFactory({});
        CDPNetBase::ClearHooks();
        // Overwrite flag, free-space probe and expected files are static and would otherwise
        // change what the next test accepts.
        CDPNetBase::SetDownloadOverwrite(0);
        netfile::SetFreeSpaceProbe({});
        netfile::ForgetAllExpectedFiles();
        CSWDFileSystem::SetInstance(nullptr);
        CNetStream::SetClock({});
        // Also drops onDownload, which may hold references to local variables of the finished
        // test.
        g_ftSeen = {};
    }

    // A new session with this machine, the peer and a third player; this machine hosts or the given player does.
    void Start(bool hosting, PlayerId host)
    {
        // Tests call this again for each role, so an earlier session is closed first.
        CDPNetBase::CloseSession();
        ASSERT_EQ(CDPNetBase::Init(), 1);
        // Packets of an earlier session stay in the fake's list. Starting at its present end keeps
        // Pump from feeding them into the new session.
        m_seenSends = m_peer->Sends().size();
        m_peer->SetPlayers(FtLocalId, hosting ? FtLocalId : host,
                           {{FtPeerId, u"Pia", host == FtPeerId && !hosting ? DPNPLAYER_HOST : 0u},
                            {FtLocalId, u"Lou", DPNPLAYER_LOCAL | (hosting ? DPNPLAYER_HOST : 0u)},
                            {FtThirdId, u"Tom", host == FtThirdId && !hosting ? DPNPLAYER_HOST : 0u}});
        CDPNetBase::SetSessionFlags(hosting ? CNetSession::SESSION_HOSTING : CNetSession::SESSION_CONNECTED);
        for (PlayerId id : {FtPeerId, FtLocalId, FtThirdId})
        {
            SessionEvent event;
            event.id = MessageId::CreatePlayer;
            event.player = id;
            m_peer->Inject(event);
        }
        CDPNetBase::ReceivePackets();
        CDPNetBase::OnFileReceived = {FtFileReceived, 0};
        CDPNetBase::OnUploadProgress = {FtUpload, 0};
        CDPNetBase::OnDownloadProgress = {FtDownload, 0};
    }

    std::string Data(const std::string& name) const { return Physical("data", name); }
    std::string Out(const std::string& name) const { return Physical("out", name); }
    std::string Physical(const char* root, const std::string& name) const
    {
        std::string path = (m_dir.Path() / root).string() + "/" + name;
        // Game paths use backslashes; they are turned into slashes so the same name works on the
        // real disk.
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    // A file of the file system with an id (none: no entry header).
    std::vector<uint8_t> AddSource(const std::string& name, const CGuid& id, size_t size, uint32_t seed)
    {
        const std::vector<uint8_t> body = FtRandomBytes(size, seed);
        // The result includes the entry header when there is an id, because the header is part of
        // the file that gets sent. Tests can compare it directly with the received file.
        const std::vector<uint8_t> bytes = id.IsSet() ? FtDataFile(id, body) : body;
        std::filesystem::create_directories(std::filesystem::path(Data(name)).parent_path());
        testsupport::WriteFileBytes(Data(name), bytes);
        m_files.AddFile((m_dir.Path() / "data").string().c_str(), name.c_str());
        return bytes;
    }

    // Gives 1 when the transfer starts at once and 0 when it does not, either because the name
    // waits behind another file or because the queue is full.
    int32_t Send(const std::string& name)
    {
        return netfile::SendFile(FtPeerId, name.c_str(), std::shared_ptr<PeerSession>(m_peer));
    }

    // Sends a record as it stands, without the checks of the normal sending path, over the same
    // numbered stream. It reuses the peer's file stream if there is one and opens it otherwise.
    void SendRaw(std::vector<uint8_t> bytes)
    {
        COutNet* stream = dpnet::FindOutStream(FtPeerId, COutNet::FileStreamId);
        if (stream == nullptr)
        {
            const auto made = CRefCountedPtr<COutNet>::Adopted(
                new COutNet(COutNet::FilePacketData, FtPeerId, COutNet::FileStreamId, COutNet::FileWindow));
            // Opening enters the stream among the peer's streams, so the lookup after it finds it
            // and the local reference may go.
            ASSERT_EQ(made->Open(m_peer), 1);
            stream = dpnet::FindOutStream(FtPeerId, COutNet::FileStreamId);
            ASSERT_NE(stream, nullptr);
        }
        // Setting a producer on a busy stream would cut off the file it is sending, so the stream
        // has to be idle.
        ASSERT_FALSE(stream->IsBusy());
        auto raw = std::make_unique<CFtRawRecord>();
        raw->bytes = std::move(bytes);
        stream->SetBusy(true);
        stream->SetProducer(&FtSendRawStep, std::move(raw));
        // Runs the first step right away; the later ones come out of the receive steps in Pump.
        stream->CallProducer();
    }

    // Hands every packet sent to the peer back as the peer's own and runs the receive step, until nothing more is
    // sent.
    void Pump()
    {
        // Counts rounds in a row without a new packet. Stopping at 100 leaves room for the 65
        // steps a repeat request may wait, and the limit of 200000 rounds ends a transfer that
        // would go on for ever.
        int32_t idle = 0;
        // Requests for lost packets wait up to 65 steps.
        for (int32_t round = 0; round < 200000 && idle < 100; ++round)
        {
            const auto& sends = m_peer->Sends();
            // The end is fixed before the loop, so packets sent in answer to these are handled in
            // the next round, after a receive step.
            const size_t end = sends.size();
            idle = end == m_seenSends ? idle + 1 : 0;
            for (; m_seenSends < end; ++m_seenSends)
            {
                const FakePeerSessionSend& send = sends[m_seenSends];
                if (send.data.size() < 4)
                    continue;
                const uint16_t type = static_cast<uint16_t>(send.data[0] | send.data[1] << 8);
                if (type == NETPACKET_CHAT)
                {
                    std::string text;
                    // The text starts after the 4-byte header and has two bytes per character. The
                    // low byte is enough for the plain text expected here, and a zero there ends
                    // the string.
                    for (size_t i = 4; i + 1 < send.data.size() && send.data[i] != 0; i += 2)
                        text += static_cast<char>(send.data[i]);
                    g_ftSeen.chats.push_back(text);
                    continue;
                }
                // Other receivers and other packet types are skipped. Types 1 to 5 are noted as
                // data packets, and 6 and 7 are handed back as well because the sender needs them
                // to go on.
                if (send.to != FtPeerId || type < 1 || type > 7)
                    continue;
                if (type <= 5)
                    g_ftSeen.dataTypes.push_back(type);
                Receive(send.data);
            }
            CDPNetBase::ReceivePackets();
        }
    }

    void Receive(const std::vector<uint8_t>& bytes) { testsupport::Arrive(*m_peer, m_buffers, FtPeerId, bytes); }

    // Every file below the test's folder outside "data", relative to the folder, with slashes.
    std::vector<std::string> WrittenFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path()))
        {
            const std::string relative = std::filesystem::relative(entry.path(), m_dir.Path()).generic_string();
            // Source files are left out, so what remains was written by the receiving side or
            // placed in the output folder by the test.
            if (entry.is_regular_file() && relative.rfind("data/", 0) != 0)
                files.push_back(relative);
        }
        // A directory is walked in no fixed order; sorting lets tests compare whole lists.
        std::sort(files.begin(), files.end());
        return files;
    }

    using FakePeerSessionSend = testsupport::FakePeerSession::SSend;

    // Declared before the file system so that it is destroyed after it: members go in reverse
    // order, and the folder must outlive what refers to it.
    testsupport::TempDir m_dir;
    CSWDFileSystem m_files;
    std::shared_ptr<testsupport::FakePeerSession> m_peer;
    // Index of the first entry in the peer's list of sends that Pump has not looked at yet.
    size_t m_seenSends = 0;
    std::deque<std::vector<uint8_t>> m_buffers;
};

TEST_F(NetFileTransfer, AFileQueuedBehindAnotherFollowsItsSendCompleteOnTheSameStream)
{
    // Random bytes do not compress: each file spans two windows of 100 packets.
    const std::vector<uint8_t> first = AddSource("Maps\\first.lnd", FtGuid(1), 150000, 1);
    const std::vector<uint8_t> second = AddSource("Textures\\second.tex", FtGuid(2), 120000, 2);
    // The first send finds the stream idle and starts; the second finds it busy and puts its name
    // in the queue. Both results are the normal case.
    EXPECT_EQ(Send("Maps\\first.lnd"), 1);
    EXPECT_EQ(Send("Textures\\second.tex"), 0);
    Pump();

    EXPECT_EQ(testsupport::ReadFileBytes(Out("Download\\Maps\\first.lnd")), first);
    EXPECT_EQ(testsupport::ReadFileBytes(Out("Download\\Textures\\second.tex")), second);
    const int32_t peerSlot = CDPNetBase::FindSlot(FtPeerId);
    ASSERT_EQ(g_ftSeen.received.size(), 2u);
    EXPECT_EQ(g_ftSeen.received[0], std::make_pair(peerSlot, FtGuid(1)));
    EXPECT_EQ(g_ftSeen.received[1], std::make_pair(peerSlot, FtGuid(2)));
    CStr name;
    // The id now leads to the received copy and no longer to the source, since the arrival
    // registers the new file under the same id.
    EXPECT_STREQ(m_files.GetNameByGuid(name, FtGuid(2)).c_str(), "Download\\Textures\\second.tex");

    // Both files on one stream: one opening packet, window advances, the numbering goes on.
    ASSERT_FALSE(g_ftSeen.dataTypes.empty());
    EXPECT_EQ(g_ftSeen.dataTypes[0], 2);
    EXPECT_EQ(std::count(g_ftSeen.dataTypes.begin(), g_ftSeen.dataTypes.end(), 2), 1);
    EXPECT_GE(std::count(g_ftSeen.dataTypes.begin(), g_ftSeen.dataTypes.end(), 5), 2);

    // The sender's lines in order; the receiver's "Save complete" comes whenever the last window arrives.
    std::vector<std::string> senderLines;
    for (const std::string& line : g_ftSeen.chats)
        if (line != "Save complete")
            senderLines.push_back(line);
    // The sizes are those of the whole files, entry headers included. The order shows that the
    // second file is announced after the first is complete.
    EXPECT_EQ(senderLines, (std::vector<std::string>{
                               "Maps\\first.lnd have size " + std::to_string(first.size()), "Send complete",
                               "Textures\\second.tex have size " + std::to_string(second.size()), "Send complete"}));
    EXPECT_EQ(std::count(g_ftSeen.chats.begin(), g_ftSeen.chats.end(), "Save complete"), 2);
    EXPECT_EQ(g_ftSeen.upload.first, g_ftSeen.upload.second);
    const auto secondSize = static_cast<uint32_t>(second.size());
    EXPECT_EQ(g_ftSeen.download, std::make_pair(secondSize, secondSize));
    COutNet* stream = dpnet::FindOutStream(FtPeerId, COutNet::FileStreamId);
    ASSERT_NE(stream, nullptr);
    // The stream stays open once the queue is empty, but idle and without a producer, so a later
    // file can use it.
    EXPECT_FALSE(stream->IsBusy());
    EXPECT_EQ(stream->GetProducer(), nullptr);
}

TEST_F(NetFileTransfer, ReceivedNamesArePlacedBelowTheDownloadFolder)
{
    struct Case
    {
        const char* name;
        const char* place; // null: refused
    };
    // A leading Editor folder is dropped and a leading Download is not doubled, slashes become
    // backslashes, and the rest of the path keeps its case. The refused names have no accepted
    // extension, empty or dot folders, a trailing separator, a colon, or characters outside
    // printable ASCII.
    const Case cases[] = {
        {"Editor\\Maps\\x.lnd", "Download\\Maps\\x.lnd"},
        {"Download\\Maps\\x.lnd", "Download\\Maps\\x.lnd"},
        {"download/saves/Game 1.sav", "Download\\saves\\Game 1.sav"},
        {"Maps\\x.LND", "Download\\Maps\\x.LND"},
        {"a-b_c.d.tex", "Download\\a-b_c.d.tex"},
        {"Scripts\\s.kco", "Download\\Scripts\\s.kco"},
        {"Levels\\m.mis", "Download\\Levels\\m.mis"},
        {"p.bmp", "Download\\p.bmp"},
        {"Editor\\x", nullptr},
        {"x.exe", nullptr},
        {"x.so", nullptr},
        {"x.lnd.so", nullptr},
        {"Maps\\\\x.lnd", nullptr},
        {"Maps\\.\\x.lnd", nullptr},
        {"Maps\\x.lnd\\", nullptr},
        {"Maps\\x\x7F.lnd", nullptr},
        {"Maps\\\xC3\xA9.lnd", nullptr},
        {"x:y.lnd", nullptr},
        {"", nullptr},
        {".lnd", "Download\\.lnd"},
    };
    for (const Case& c : cases)
    {
        const std::optional<std::string> place = netfile::MakeDownloadName(c.name);
        if (c.place == nullptr)
            EXPECT_FALSE(place.has_value()) << c.name << " -> " << place.value_or("");
        else
            EXPECT_EQ(place.value_or("(refused)"), c.place) << c.name;
    }

    // One name goes through a real transfer as well, to tie the mapping to the receiver. The list
    // of written files also shows that no temporary file is left.
    const std::vector<uint8_t> bytes = AddSource("Editor\\Maps\\x.lnd", FtGuid(3), 3000, 3);
    ASSERT_EQ(Send("Editor\\Maps\\x.lnd"), 1);
    Pump();
    EXPECT_EQ(testsupport::ReadFileBytes(Out("Download\\Maps\\x.lnd")), bytes);
    CStr name;
    EXPECT_STREQ(m_files.GetNameByGuid(name, FtGuid(3)).c_str(), "Download\\Maps\\x.lnd");
    EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"out/Download/Maps/x.lnd"});
}

TEST_F(NetFileTransfer, AnExistingFileKeepsItsNameUnlessTheOverwriteFlagIsSet)
{
    std::filesystem::create_directories(Out("Download"));
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    testsupport::WriteFileBytes(Out("Download\\a.tex"), old);
    const std::vector<uint8_t> bytes = AddSource("a.tex", FtGuid(4), 500, 4);
    // Each arrival takes the first free number: a.tex exists, so the first becomes a_1.tex, and
    // then a_1.tex exists too, so the second becomes a_2.tex.
    for (const char* place : {"out/Download/a_1.tex", "out/Download/a_2.tex"})
    {
        ASSERT_EQ(Send("a.tex"), 1);
        Pump();
        EXPECT_EQ(testsupport::ReadFileBytes(m_dir / place), bytes) << place;
    }
    EXPECT_EQ(testsupport::ReadFileBytes(Out("Download\\a.tex")), old);

    CDPNetBase::SetDownloadOverwrite(1);
    ASSERT_EQ(Send("a.tex"), 1);
    Pump();
    EXPECT_EQ(testsupport::ReadFileBytes(Out("Download\\a.tex")), bytes);
    // The third transfer replaced a.tex, so there is no a_3.tex, and the two numbered copies are
    // still there.
    EXPECT_EQ(WrittenFiles(),
              (std::vector<std::string>{"out/Download/a.tex", "out/Download/a_1.tex", "out/Download/a_2.tex"}));
    EXPECT_EQ(g_ftSeen.received.size(), 3u);
}

TEST_F(NetFileTransfer, ATakenTemporaryNameGivesTheNextFreeOne)
{
    std::filesystem::create_directories(Out("InternetTemp"));
    const std::vector<uint8_t> kept = {'k', 'e', 'e', 'p'};
    testsupport::WriteFileBytes(Out("InternetTemp\\InternetDownload.tmp"), kept);
    AddSource("Maps\\t.lnd", FtGuid(5), 10000, 5);
    std::vector<std::string> during;
    // Takes the list at the first progress report and keeps it, which shows the temporary files
    // while the transfer runs.
    g_ftSeen.onDownload = [this, &during]
    {
        if (during.empty())
            during = WrittenFiles();
    };
    ASSERT_EQ(Send("Maps\\t.lnd"), 1);
    Pump();
    EXPECT_EQ(during, (std::vector<std::string>{"out/InternetTemp/InternetDownload.tmp",
                                                "out/InternetTemp/InternetDownload_1.tmp"}));
    EXPECT_EQ(testsupport::ReadFileBytes(Out("InternetTemp\\InternetDownload.tmp")), kept);
    // After the transfer the numbered temporary file is gone, moved to its final place, while the
    // file that held the plain name is untouched.
    EXPECT_EQ(WrittenFiles(),
              (std::vector<std::string>{"out/Download/Maps/t.lnd", "out/InternetTemp/InternetDownload.tmp"}));
}

TEST_F(NetFileTransfer, HostileTransfersAreRefusedBeforeAByteIsWrittenAndTheNextFileArrives)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> record;
        const char* trace;
        // The receiving stream is closed to files: the peer's next file comes on a new stream.
        bool closes = false;
        std::optional<uint64_t> freeSpace = std::nullopt;
    };
    const std::vector<uint8_t> data = FtRandomBytes(3000, 9);
    // Bytes without an entry header. The name used with them is acceptable, so this record is
    // refused for its content once the data are in.
    const std::vector<uint8_t> plain(2000, 'x');
    // 256 letters and the 4 characters of the extension make a name of exactly 260 bytes.
    const std::string longName = std::string(256, 'n') + ".lnd";
    // The 2 GiB record carries no data at all, just the size 0x80000000 and a true name length of
    // 7. The record without room offers 2000 bytes above MaxFileSize for a file of 3000, which
    // shows that the file must fit into what is left beyond that reserve.
    const Case cases[] = {
        {"name length 0", FtRecord("", data), "a name of 0 bytes", true},
        {"name length 260", FtRecord(longName, data), "a name of 260 bytes", true},
        {"name length 5000", FtRecord(std::string(4996, 'n') + ".lnd", data), "a name of 5000 bytes", true},
        {"parent", FtRecord("..\\x.lnd", data), "no plain relative name"},
        {"absolute", FtRecord("/etc/x.lnd", data), "no plain relative name"},
        {"drive", FtRecord("C:\\x.lnd", data), "no plain relative name"},
        {"below and up", FtRecord("Download\\..\\..\\x.lnd", data), "no plain relative name"},
        {"control character", FtRecord("Maps\\x\ny.lnd", data), "no plain relative name"},
        {"library", FtRecord("x.so", data), "no plain relative name"},
        {"program", FtRecord("x.exe", data), "no plain relative name"},
        {"2 GiB", FtRecord("big.lnd", {}, 0x80000000u, 7), "more than", true},
        {"no room", FtRecord("room.lnd", data), "do not fit the free space", false, netfile::MaxFileSize + 2000},
        {"no entry", FtRecord("Maps\\plain.lnd", plain), "no file-system entry with a file id"},
        {"alias", FtRecord("Maps\\alias.lnd", FtAliasFile(FtGuid(7), "/etc/passwd")), "an archive or an alias"},
    };
    const std::vector<uint8_t> good = AddSource("Maps\\good.lnd", FtGuid(6), 4000, 6);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TraceLogCapture trace;
        // A copy for the probe to capture by value. An empty value means the free space is
        // unknown, and the transfer is then not refused for lack of room.
        const std::optional<uint64_t> freeSpace = c.freeSpace;
        netfile::SetFreeSpaceProbe([freeSpace](const std::string&) { return freeSpace; });
        SendRaw(c.record);
        Pump();
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&c](const std::string& line) { return line.find(c.trace) != std::string::npos; }));
        EXPECT_TRUE(g_ftSeen.received.empty());
        // Good files of earlier cases may be there under numbered names, hence the check of the
        // prefix. Any other file would have come from the refused record.
        for (const std::string& file : WrittenFiles())
            EXPECT_EQ(file.rfind("out/Download/Maps/good", 0), 0u) << file;
        if (c.closes)
        {
            // Where the next file would begin is lost: the stream takes no further file until it is opened anew.
            netfile::SetFreeSpaceProbe({});
            // Send still gives 1, because the sending side does not know that the receiver has
            // closed its stream to files. The file is sent and nothing arrives.
            ASSERT_EQ(Send("Maps\\good.lnd"), 1);
            Pump();
            EXPECT_TRUE(g_ftSeen.received.empty());
            // Both directions start afresh: the next Send opens a new stream, and the receiver
            // takes files on it again.
            dpnet::ClosePeerStreams(FtPeerId);
        }
        netfile::SetFreeSpaceProbe({});
        ASSERT_EQ(Send("Maps\\good.lnd"), 1);
        Pump();
        ASSERT_EQ(g_ftSeen.received.size(), 1u);
        EXPECT_EQ(g_ftSeen.received[0].second, FtGuid(6));
        g_ftSeen.received.clear();
    }
    // A time of 0 means the file system does not know the name, so the refused files were not
    // registered either.
    EXPECT_EQ(m_files.GetFileTime("Download\\Maps\\plain.lnd"), 0u);
    EXPECT_EQ(m_files.GetFileTime("Download\\Maps\\alias.lnd"), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(Out("InternetTemp")));
}

TEST_F(NetFileTransfer, APeerSendsOnlyWhatThisMachineMayTake)
{
    enum class Role
    {
        ClientOfPeer,
        ClientOfThird,
        Host,
        Joiner,
    };
    struct Case
    {
        const char* what;
        Role role;
        // For FileId the number goes through FtGuid, so 10 stands for FtGuid(10), the id of the
        // file that is sent. The number 11 is a file that does not come.
        std::vector<std::pair<netfile::EExpectedFile, uint32_t>> expected; // kind and id number (0: none)
        const char* name;
        bool reported;
        // An entry is used up by the file it admits and stays if the file was refused: with 11 and
        // 10 expected, the file with id 10 removes its own entry and leaves one.
        int32_t entriesLeft;
    };
    using K = netfile::EExpectedFile;
    const Case cases[] = {
        {"a client takes what its host sends", Role::ClientOfPeer, {}, "Maps\\r.lnd", true, 0},
        {"a client refuses a player nobody asked", Role::ClientOfThird, {}, "Maps\\r.lnd", false, 0},
        {"a client takes a player it asked", Role::ClientOfThird, {{K::AnyFile, 0}}, "Maps\\r.lnd", true, 0},
        {"the host refuses a player nobody asked", Role::Host, {}, "Maps\\r.lnd", false, 0},
        {"the host takes the file it asked for", Role::Host, {{K::FileId, 10}}, "Maps\\r.lnd", true, 0},
        {"another id is deleted", Role::Host, {{K::FileId, 11}}, "Maps\\r.lnd", false, 1},
        {"the id asked for among others", Role::Host, {{K::FileId, 11}, {K::FileId, 10}}, "Maps\\r.lnd", true, 1},
        {"a joiner takes the host's save", Role::Joiner, {{K::JoinSave, 0}}, "InternetTemp\\r.sav", true, 0},
        {"a joiner takes nothing else", Role::Joiner, {{K::JoinSave, 0}}, "Maps\\r.lnd", false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The joiner's session is set up like that of a client of the peer; what makes it a joiner
        // here is the expected JoinSave entry.
        Start(c.role == Role::Host, c.role == Role::ClientOfThird ? FtThirdId : FtPeerId);
        // Entries left over from the case before would admit files that this case must refuse.
        netfile::ForgetAllExpectedFiles();
        for (const auto& [kind, number] : c.expected)
        {
            if (kind == K::FileId)
                netfile::ExpectFile(FtPeerId, FtGuid(number));
            else
                netfile::ExpectFile(FtPeerId, kind);
        }
        // The source is created once per name and reused by later cases.
        if (m_files.GetFileTime(c.name) == 0)
            AddSource(c.name, FtGuid(10), 700, 10);
        g_ftSeen.received.clear();
        // The sender starts in every case, since the decision lies with the receiver.
        ASSERT_EQ(Send(c.name), 1);
        Pump();
        EXPECT_EQ(g_ftSeen.received.size(), c.reported ? 1u : 0u);
        EXPECT_EQ(netfile::GetExpectedFileCount(FtPeerId), c.entriesLeft);
        for (const std::string& file : WrittenFiles())
            EXPECT_TRUE(c.reported && file.rfind("out/Download/", 0) == 0) << file;
        // The folder is emptied and the registration removed, so the next case starts without a
        // copy and gets the plain name again.
        std::filesystem::remove_all(Out("Download"));
        if (c.reported)
            m_files.Remove(("Download\\" + std::string(c.name)).c_str());
    }
}

TEST_F(NetFileTransfer, TheQueueHoldsAtMost1024NamesAndAnUnreadableFileLeavesTheStreamIdle)
{
    AddSource("Maps\\big.lnd", FtGuid(20), 5000, 20);
    AddSource("Maps\\gone.lnd", FtGuid(21), 100, 21);
    AddSource("Maps\\last.lnd", FtGuid(22), 100, 22);
    ASSERT_EQ(Send("Maps\\big.lnd"), 1);
    EXPECT_EQ(Send("Maps\\gone.lnd"), 0);
    COutNet* stream = dpnet::FindOutStream(FtPeerId, COutNet::FileStreamId);
    ASSERT_NE(stream, nullptr);
    {
        testsupport::TraceLogCapture trace;
        // One name already waits, and the loop adds NameRingSlots - 2 more, which makes
        // NameRingSlots - 1 = 1024. One slot of the ring stays empty, as a full ring would
        // otherwise look like an empty one. The file being sent does not count as waiting.
        for (int32_t i = 1; i < COutNet::NameRingSlots - 1; ++i)
            Send("Maps\\gone.lnd");
        EXPECT_EQ(stream->GetWaitingNames(), 1024);
        // The result 0 is the same as for a queued name, so the unchanged count and the trace line
        // are what show that this one was turned away.
        EXPECT_EQ(Send("Maps\\last.lnd"), 0);
        EXPECT_EQ(stream->GetWaitingNames(), 1024);
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("Maps\\last.lnd not sent: 1024 files wait") != std::string::npos;
                                }));
    }
    // The waiting file can no longer be read when its turn comes.
    std::filesystem::remove(Data("Maps\\gone.lnd"));
    // All 1024 waiting entries name the file that was just deleted. Each has to be skipped without
    // stopping the stream, and of all the files the first alone arrives.
    Pump();
    EXPECT_EQ(stream->GetWaitingNames(), 0);
    EXPECT_FALSE(stream->IsBusy());
    EXPECT_EQ(stream->GetProducer(), nullptr);
    EXPECT_EQ(g_ftSeen.received.size(), 1u);
    // A new file goes out at once, which proves that the failed ones left neither a busy mark nor
    // a producer behind.
    ASSERT_EQ(Send("Maps\\last.lnd"), 1);
    Pump();
    ASSERT_EQ(g_ftSeen.received.size(), 2u);
    EXPECT_EQ(g_ftSeen.received[1].second, FtGuid(22));
}

// Target of the console variable below: 7 after the module's line has run, 0 if it has not.
int32_t g_ftMark = 0;

TEST_F(NetFileTransfer, AReceivedModuleRunsNoConsoleLine)
{
    RegisterScriptClasses();
    BindScriptNatives();
    // A console of the test's own while it runs.
    struct SConsoleScope
    {
        // The previous console is read before the test's own is made, as members are initialised
        // in the order they are declared. The destructor puts it back before that console is
        // destroyed, even when an assertion leaves the test early.
        CConsole* previous = CConsole::GetInstance();
        CConsole console;
        SConsoleScope() { CConsole::SetInstance(&console); }
        ~SConsoleScope() { CConsole::SetInstance(previous); }
    } scope;
    CConsole& console = scope.console;
    console.AddEntry(CConsoleVar().InitInt("FtTest.Mark", &g_ftMark).AllowInScripts());
    CCompiledScriptBody body;
    CStr problem;
    // State 0 returns at once, and command 0 hands the text of the line to the native that
    // executes console commands. The command is what the test calls.
    ASSERT_TRUE(CKasAssembler().Assemble(R"(
datasize 8
data
line: str "FtTest.Mark 7"
code
s0: ret 4
c0: push @line
    call native ScriptGlobal.ExecuteConsoleCommand(string)
    ret 4
state 0 s0
command 0 c0
)",
                                         "mark.kas", body, &problem))
        << problem.c_str();
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        body.WriteBody(stream);
        stream.Close();
    }
    const std::vector<uint8_t> code(block, block + size);
    delete[] block;
    // Two files with the same code and different ids. One is sent and comes back as a download,
    // the other is loaded from its local path, so the way it got here is the one difference that
    // matters.
    for (const auto& [name, id] :
         {std::make_pair("Scripts\\mark.kco", FtGuid(30)), std::make_pair("Scripts\\trusted.kco", FtGuid(31))})
    {
        const std::vector<uint8_t> bytes = FtDataFile(id, code);
        std::filesystem::create_directories(std::filesystem::path(Data(name)).parent_path());
        testsupport::WriteFileBytes(Data(name), bytes);
        m_files.AddFile((m_dir.Path() / "data").string().c_str(), name);
    }
    ASSERT_EQ(Send("Scripts\\mark.kco"), 1);
    Pump();
    ASSERT_EQ(g_ftSeen.received.size(), 1u);

    // Loads a module, calls its command 0 and returns the result, or -1 if the module or its
    // instance cannot be made. The instance is destroyed before the module's reference is
    // released, because it runs that module's code.
    auto run = [](const char* name)
    {
        CCompiledScript* module = CCompiledScript::GetByFileName(name);
        EXPECT_NE(module, nullptr) << name;
        if (module == nullptr)
            return -1;
        CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
        const int32_t result = instance != nullptr ? instance->CallCommand0(0) : -1;
        CScriptInstance::Destroy(instance);
        module->Release();
        return result;
    };
    g_ftMark = 0;
    {
        testsupport::TraceLogCapture trace;
        // The call itself returns 0 and the variable keeps its value; the trace line shows that
        // the native was reached and refused.
        EXPECT_EQ(run("Download\\Scripts\\mark.kco"), 0);
        EXPECT_EQ(g_ftMark, 0);
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& line)
                                { return line.find("ExecuteConsoleCommand refused") != std::string::npos; }));
    }
    // The count of downloaded code on the call stack must be back at 0, or the local module below
    // would be treated as downloaded too.
    EXPECT_EQ(CCompiledScript::GetDownloadedCallDepth(), 0);
    // A failed load would give -1 and pass this check as well, so the value 7 is the proof that
    // the console line was executed.
    EXPECT_NE(run("Scripts\\trusted.kco"), 0);
    EXPECT_EQ(g_ftMark, 7);
}

} // namespace
