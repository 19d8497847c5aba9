// A 20 MB buffer sent over the numbered file stream between two peer sessions on 127.0.0.1, the network step at
// 30 Hz, with no loss and with 5 % of the received datagrams dropped; next to it the same bytes copied over a TCP
// socket on 127.0.0.1 in the same run. Figures only (MB/s): the window of 100 packets and the step rate bound the
// stream.
#include "bench/BenchSupport.h"
#include "core/CSWDFileSystem.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CNetStream.h"
#include "platform/net/PeerSession.h"
#include "tests/support/BridgeSession.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace platform::net;

// 20,971,520 bytes, or 20,480 packets of 1024 bytes.
constexpr size_t TransferBytes = 20u * 1024u * 1024u;
// The integer division gives 33,333 microseconds, a third of a microsecond short of an exact 30 Hz
// step.
constexpr auto StepPeriod = std::chrono::microseconds(1'000'000 / 30);
// Ends the wait of a transfer that never completes; the benchmark then reports an error instead of
// hanging.
constexpr auto GiveUpAfter = std::chrono::seconds(300);
constexpr double Megabyte = 1024.0 * 1024.0;

std::vector<uint8_t> MakeBytes()
{
    // Bytes that do not compress: each packet carries 1024 of them.
    std::vector<uint8_t> bytes(TransferBytes);
    // A fixed start value makes the bytes the same in each run. It must not be zero, since the
    // shifts and exclusive ors below would then yield zeros for ever.
    uint32_t x = 0x2545F491;
    for (uint8_t& byte : bytes)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// Made once and then shared: the sender reads from this buffer and the receiver compares with it.
// Both benchmarks call this before starting their clocks, so making the bytes is not timed.
const std::vector<uint8_t>& Bytes()
{
    static const std::vector<uint8_t> bytes = MakeBytes();
    return bytes;
}

// The one session of the process speaks for both players: what goes to the joiner's player leaves through the
// host's peer session and the reverse; what either peer session receives or completes comes back as the session's
// own events.
class PeerPair final : public testsupport::BridgeSession
{
public:
    // Starts the host, connects the joiner to it and waits until the connection is made, refused
    // or five seconds have passed. The constructor reports no failure itself, so callers must ask
    // Connected().
    explicit PeerPair(uint32_t dropPerMille)
    {
        PeerSessionOptions options;
        options.receiveDropPerMille = dropPerMille;
        // Different seeds keep the two sides from dropping by the same random sequence, and fixed
        // ones let a run repeat it.
        options.dropSeed = 7;
        m_host = CreateEnetPeerSession(options);
        options.dropSeed = 11;
        m_joiner = CreateEnetPeerSession(options);
        m_host->SetHandler([this](SessionEvent& event) { return Forward(*m_host, event); });
        m_joiner->SetHandler(
            [this](SessionEvent& event) -> uint32_t
            {
                if (event.id == MessageId::ConnectComplete)
                {
                    // The state changes under the mutex that the constructor waits with, so the
                    // wake-up cannot slip in between its test and its sleep.
                    const std::lock_guard lock(m_mutex);
                    m_connected = event.result == DPN_OK ? 1 : -1;
                    m_changed.notify_all();
                    return 0;
                }
                return Forward(*m_joiner, event);
            });
        ApplicationDesc desc;
        desc.application = {'s', 't', 'r', 'e', 'a', 'm'};
        m_host->Host(desc, u"Sender", 0);
        // The host has to be started first, because its local port is the address the joiner
        // connects to.
        m_joiner->Connect(desc.application, "127.0.0.1", m_host->GetLocalPort(), u"Receiver", "", 0, nullptr);
        std::unique_lock lock(m_mutex);
        // The predicate accepts 1 and -1 alike, so a refused connection ends the wait at once
        // rather than after the full five seconds.
        m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_connected != 0; });
        sender = m_host->GetLocalPlayer();
        receiver = m_joiner->GetLocalPlayer();
    }
    ~PeerPair() override
    {
        // Members are destroyed in reverse order, so the mutex and the buffer table would go
        // before the sessions whose handlers use them. Closing here happens while all of them
        // still exist.
        m_joiner->Close();
        m_host->Close();
    }
    bool Connected() const { return m_connected == 1 && sender != 0 && receiver != 0; }
    // Announces both players to the session.
    void AnnouncePlayers()
    {
        // Forward() lets no CreatePlayer event through, so the players have to be announced by
        // hand. m_handler is called without a test and must have been set before.
        for (PlayerId id : {sender, receiver})
        {
            SessionEvent event;
            event.id = MessageId::CreatePlayer;
            event.player = id;
            m_handler(event);
        }
    }

    PlayerId sender = 0;
    PlayerId receiver = 0;

    // The destination alone picks the peer session, here and in the other calls that go through
    // Side().
    uint32_t SendTo(PlayerId to, const void* data, size_t size, uint32_t timeoutMs, uint64_t userContext,
                    uint32_t flags, uint32_t* handle) override
    {
        return Side(to).SendTo(to, data, size, timeoutMs, userContext, flags, handle);
    }
    uint32_t CancelAsyncOperation(uint32_t handle) override { return m_host->CancelAsyncOperation(handle); }
    uint32_t GetSendQueueInfo(PlayerId player, uint32_t* messages, uint32_t* bytes) override
    {
        return Side(player).GetSendQueueInfo(player, messages, bytes);
    }
    uint32_t GetConnectionInfo(PlayerId player, ConnectionInfo& info) override
    {
        return Side(player).GetConnectionInfo(player, info);
    }
    uint32_t GetPeerInfo(PlayerId player, PeerInfo& info) override
    {
        // The fields are filled in even for an unknown id, with the receiver's name; only the
        // returned code tells that the player does not exist.
        info = {};
        info.id = player;
        info.name = player == sender ? u"Sender" : u"Receiver";
        info.playerFlags = player == sender ? DPNPLAYER_LOCAL | DPNPLAYER_HOST : 0;
        return player == sender || player == receiver ? DPN_OK : DPNERR_INVALIDPLAYER;
    }
    uint32_t GetPlayers(std::vector<PeerInfo>& players) override
    {
        players = {{sender, u"Sender", DPNPLAYER_LOCAL | DPNPLAYER_HOST}, {receiver, u"Receiver", 0}};
        return DPN_OK;
    }
    uint32_t GetApplicationDesc(ApplicationDesc& desc) override { return m_host->GetApplicationDesc(desc); }
    uint32_t SetApplicationDesc(const ApplicationDesc& desc) override { return m_host->SetApplicationDesc(desc); }
    // Towards its user the pair plays the sending side, so the local player and the host are both
    // the sender.
    PlayerId GetLocalPlayer() override { return sender; }
    PlayerId GetHostPlayer() override { return sender; }
    // Translates the pair's own buffer number back into the session that received the buffer and
    // that session's handle. The entry is erased, so returning a number twice gives
    // DPNERR_INVALIDHANDLE.
    uint32_t ReturnBuffer(uint32_t handle) override
    {
        // The entry is copied out so that the call into the peer session runs without the lock.
        std::pair<PeerSession*, uint32_t> buffer;
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_buffers.find(handle);
            if (found == m_buffers.end())
                return DPNERR_INVALIDHANDLE;
            buffer = found->second;
            m_buffers.erase(found);
        }
        return buffer.first->ReturnBuffer(buffer.second);
    }
    uint16_t GetLocalPort() override { return m_host->GetLocalPort(); }
    uint32_t SendControlBytes(PlayerId to, const void* data, size_t size) override
    {
        return Side(to).SendControlBytes(to, data, size);
    }

private:
    // Crosswise on purpose: data for the sender's player must leave through the joiner, and data
    // for the receiver's player through the host.
    PeerSession& Side(PlayerId to) { return to == sender ? *m_joiner : *m_host; }

    // Passes on received data and send completions only; other events are answered with 0 and go
    // no further.
    uint32_t Forward(PeerSession& from, SessionEvent& event)
    {
        if (!m_handler || (event.id != MessageId::Receive && event.id != MessageId::SendComplete))
            return 0;
        if (event.id == MessageId::Receive)
        {
            // Each session hands out its own handles, so the same value could come from both. A
            // running number shared by the two, starting at 1, replaces the handle. The lock ends
            // before the handler is called, since the handler may call ReturnBuffer(), which takes
            // the same mutex.
            const std::lock_guard lock(m_mutex);
            m_buffers[++m_nextBuffer] = {&from, event.handle};
            event.handle = m_nextBuffer;
        }
        return m_handler(event);
    }

    std::unique_ptr<PeerSession> m_host;
    std::unique_ptr<PeerSession> m_joiner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // 0 while waiting, 1 once connected, -1 when the connection failed.
    int m_connected = 0;
    // From the number given to the user to the receiving session and its own handle; an entry
    // lives until ReturnBuffer() takes it out.
    std::map<uint32_t, std::pair<PeerSession*, uint32_t>> m_buffers;
    uint32_t m_nextBuffer = 0;
};

// The producer's place in the data. The bytes are borrowed, so the buffer must outlive the stream;
// the static one from Bytes() does.
struct SBenchSend : CNetStreamState
{
    const std::vector<uint8_t>* data = nullptr;
    size_t position = 0;
};

// Feeds the stream piece by piece. It offers what is left of the data when there is room, and once
// everything has been handed over it marks the end and removes itself as producer.
int32_t BenchProducer(COutNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    auto* send = static_cast<SBenchSend*>(state.get());
    if (send == nullptr)
        return 0;
    if (stream.IsFull() != 0)
        return 1;
    if (send->position < send->data->size())
    {
        // Offers all the remaining bytes at once. The position moves only after Fill accepted
        // them, so a refused piece is offered again on the next call.
        auto count = static_cast<int32_t>(send->data->size() - send->position);
        if (stream.Fill(send->data->data() + send->position, count) == 0)
            return 1;
        send->position += static_cast<size_t>(count);
        return stream.Flush();
    }
    // Reached only when position equals the data size. Replacing the producer also replaces its
    // state, so send must not be used after these lines.
    stream.SetFinalPokes(COutNet::FinalPokes);
    stream.SetProducer(nullptr, nullptr);
    return 0;
}

// Both are reset before each transfer. The count is also the position in the expected bytes at
// which the next piece is checked.
std::atomic<size_t> g_benchReceived{0};
std::atomic<bool> g_benchIntact{true};

// Empties the stream in pieces and compares each with the expected bytes at its offset, so a lost,
// doubled or swapped piece shows up as a difference.
int32_t BenchReceiver(CInNet& stream, std::unique_ptr<CNetStreamState>& /*state*/)
{
    const std::vector<uint8_t>& expected = Bytes();
    uint8_t piece[8192];
    for (;;)
    {
        // Goes in as the room in the piece and comes back as the number of bytes read, so it has
        // to be set anew in each round.
        int32_t count = sizeof(piece);
        if (stream.Read(piece, count, 0) == 0 || count == 0)
            return 1;
        const size_t at = g_benchReceived;
        // The length is tested first, which keeps memcmp from reading beyond the expected bytes.
        // After a mismatch the count still advances, so the waiting loop ends and the error is
        // reported.
        if (at + static_cast<size_t>(count) > expected.size() ||
            std::memcmp(expected.data() + at, piece, static_cast<size_t>(count)) != 0)
            g_benchIntact = false;
        g_benchReceived = at + static_cast<size_t>(count);
    }
}

void BM_StreamTransfer(benchmark::State& state)
{
    // Static, because SetInstance() is given its address and the object has to outlive this
    // function.
    static CSWDFileSystem files;
    CSWDFileSystem::SetInstance(&files);
    const auto lossPercent = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t>& bytes = Bytes();
    double seconds = 0;
    int64_t steps = 0;
    for (auto _ : state)
    {
        // The argument is in percent and the option in parts per thousand: 5 becomes 50.
        auto pair = std::make_shared<PeerPair>(lossPercent * 10);
        if (!pair->Connected())
        {
            state.SkipWithError("the two peer sessions did not connect");
            return;
        }
        std::shared_ptr<PeerSession> peer = pair;
        // The factory must be in place before Init(), and the players are announced only after it.
        // The lambda holds a reference to the pair until the factory is replaced after the
        // transfer.
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        CDPNetBase::Init();
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOSTING);
        pair->AnnouncePlayers();
        CDPNetBase::ReceivePackets();
        dpnet::SetNewTransferReceiver(BenchReceiver);
        g_benchReceived = 0;
        g_benchIntact = true;

        const auto start = std::chrono::steady_clock::now();
        // Held until the stream is opened and has its first data, so that no one else who takes
        // this lock meets it half set up.
        CDPNetBase::Lock();
        auto stream = CRefCountedPtr<COutNet>::Adopted(
            new COutNet(COutNet::FilePacketData, pair->receiver, COutNet::FileStreamId, COutNet::FileWindow));
        stream->Open(peer);
        auto send = std::make_unique<SBenchSend>();
        send->data = &bytes;
        stream->SetProducer(BenchProducer, std::move(send));
        // The first call is made by hand, so that data is on offer before the first network step.
        stream->CallProducer();
        CDPNetBase::Unlock();

        // Steps are due at fixed times counted from the start, not from the end of the previous
        // step. A late step therefore does not push back those after it.
        auto next = start;
        while (g_benchReceived < bytes.size() && std::chrono::steady_clock::now() - start < GiveUpAfter)
        {
            next += StepPeriod;
            std::this_thread::sleep_until(next);
            CDPNetBase::ReceivePackets();
            // If each step moved one full window of 100 packets, 20,480 packets would need 205
            // steps, or about 6.8 seconds.
            ++steps;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        // The stream is let go before the session closes; then the factory and the receiver are
        // taken away, so that the next run starts without them.
        stream.Clear();
        CDPNetBase::CloseSession();
        CDPNetBase::SetPeerFactory({});
        dpnet::SetNewTransferReceiver(nullptr);
        if (g_benchReceived < bytes.size() || !g_benchIntact)
            state.SkipWithError("the bytes did not arrive whole");
    }
    // Uses the time of the last pass, which is the only one, as the benchmark is registered with
    // one iteration.
    state.counters["MB/s"] = static_cast<double>(bytes.size()) / Megabyte / seconds;
    state.counters["steps"] = static_cast<double>(steps);
}
// The arguments are the loss in percent. Manual time leaves connecting the peers and closing the
// session out of the figure.
BENCHMARK(BM_StreamTransfer)->Arg(0)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same bytes through a TCP connection on 127.0.0.1: a thread writes, this one reads.
void BM_TcpLoopbackCopy(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Bytes();
    double seconds = 0;
    for (auto _ : state)
    {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port is still zero at bind, so the system picks a free one; getsockname then writes
        // it into address, which the writer needs to connect.
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            state.SkipWithError("no TCP socket on 127.0.0.1");
            if (listener >= 0)
                close(listener);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        // The address is copied into the thread, while the bytes are used by reference; they are
        // static, and the thread is joined below.
        std::thread writer(
            [&bytes, address]
            {
                const int out = socket(AF_INET, SOCK_STREAM, 0);
                if (connect(out, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
                {
                    for (size_t at = 0; at < bytes.size();)
                    {
                        // send may take fewer bytes than offered, so the loop goes on from the
                        // position reached.
                        const ssize_t sent = send(out, bytes.data() + at, bytes.size() - at, 0);
                        if (sent <= 0)
                            break;
                        at += static_cast<size_t>(sent);
                    }
                }
                // Closing ends the connection, so a reader that still waits gets 0 from recv
                // instead of blocking.
                close(out);
            });
        const int in = accept(listener, nullptr, nullptr);
        std::vector<uint8_t> received(bytes.size());
        size_t got = 0;
        while (in >= 0 && got < received.size())
        {
            const ssize_t n = recv(in, received.data() + got, received.size() - got, 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        // Joined before the clock is read, so the time covers the writer's work to its end.
        // Comparing the bytes comes after and is not timed.
        writer.join();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (in >= 0)
            close(in);
        close(listener);
        if (got != bytes.size() || received != bytes)
            state.SkipWithError("the bytes did not arrive whole");
    }
    state.counters["MB/s"] = static_cast<double>(bytes.size()) / Megabyte / seconds;
}
BENCHMARK(BM_TcpLoopbackCopy)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: 20 MB of pseudo-random bytes made in memory, two peer sessions and a TCP socket on "
                         "127.0.0.1");
