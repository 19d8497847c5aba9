// Two peer sessions on 127.0.0.1 against plain UDP sockets in the same run: the round trip of one message (echoed
// by the other side) and the messages per second of a stream of 1,000, for 64-byte unreliable and 1 KiB reliable
// messages. Figures only.
#include "bench/BenchSupport.h"
#include "platform/net/Datagram.h"
#include "platform/net/PeerSession.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using namespace platform::net;

constexpr int StreamLength = 1000;
constexpr auto Patience = std::chrono::milliseconds(500);
// A stream has ended when nothing more arrived for this long.
constexpr auto Quiet = std::chrono::milliseconds(50);

uint32_t FlagsFor(size_t size)
{
    return (size <= 64 ? 0 : DPNSEND_GUARANTEED) | DPNSEND_NOCOMPLETE;
}

// A host that echoes what it is sent when asked (first byte 1) and a joiner that counts what comes back or arrives.
struct SessionPair
{
    std::unique_ptr<PeerSession> host = CreateEnetPeerSession({});
    std::unique_ptr<PeerSession> joiner = CreateEnetPeerSession({});
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t echoes = 0;
    std::atomic<uint64_t> arrived{0};

    SessionPair()
    {
        host->SetHandler(
            [this](SessionEvent& event) -> uint32_t
            {
                if (event.id == MessageId::Receive && event.size > 0)
                {
                    if (event.data[0] == 1)
                        host->SendTo(event.player, event.data, event.size, 0, 0, FlagsFor(event.size), nullptr);
                    else
                        ++arrived;
                }
                return 0;
            });
        joiner->SetHandler(
            [this](SessionEvent& event) -> uint32_t
            {
                if (event.id == MessageId::Receive || event.id == MessageId::ConnectComplete)
                {
                    const std::lock_guard lock(mutex);
                    ++echoes;
                    changed.notify_all();
                }
                return 0;
            });
        ApplicationDesc desc;
        desc.application = {'b', 'e', 'n', 'c', 'h'};
        host->Host(desc, u"Host", 0);
        joiner->Connect(desc.application, "127.0.0.1", host->GetLocalPort(), u"Joiner", "", 0, nullptr);
        WaitFor(1);
    }
    bool WaitFor(uint64_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Patience, [&] { return echoes >= count; });
    }
};

// Sends a stream of StreamLength messages of state.range(0) bytes through `send` each iteration and counts what
// `arrived` saw come in. Unreliable messages may be dropped: a stream ends when all came or nothing came for a while.
template <class Send>
void MeasureStream(benchmark::State& state, const std::atomic<uint64_t>& arrived, Send send)
{
    std::vector<uint8_t> message(static_cast<size_t>(state.range(0)), 2);
    int64_t arrivedTotal = 0;
    for (auto _ : state)
    {
        const uint64_t start = arrived;
        for (int i = 0; i < StreamLength; ++i)
            send(message);
        uint64_t seen = arrived;
        auto lastProgress = std::chrono::steady_clock::now();
        while (seen - start < StreamLength && std::chrono::steady_clock::now() - lastProgress < Quiet)
        {
            std::this_thread::yield();
            if (arrived != seen)
            {
                seen = arrived;
                lastProgress = std::chrono::steady_clock::now();
            }
        }
        arrivedTotal += static_cast<int64_t>(seen - start);
    }
    // Messages that arrived per second; a socket's receive queue overflows with unreliable streams.
    state.SetItemsProcessed(arrivedTotal);
    state.counters["lost"] = static_cast<double>(state.iterations() * StreamLength - arrivedTotal);
}

SessionPair& Pair()
{
    static SessionPair pair;
    return pair;
}

void BM_SessionRoundTrip(benchmark::State& state)
{
    SessionPair& pair = Pair();
    std::vector<uint8_t> message(static_cast<size_t>(state.range(0)), 1);
    const PlayerId host = pair.joiner->GetHostPlayer();
    int64_t lost = 0;
    for (auto _ : state)
    {
        uint64_t expected = 0;
        {
            const std::lock_guard lock(pair.mutex);
            expected = pair.echoes + 1;
        }
        pair.joiner->SendTo(host, message.data(), message.size(), 0, 0, FlagsFor(message.size()), nullptr);
        if (!pair.WaitFor(expected))
        {
            ++lost;
            const std::lock_guard lock(pair.mutex);
            pair.echoes = expected;
        }
    }
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_SessionRoundTrip)->Arg(64)->Arg(1024)->UseRealTime();

void BM_SessionStream(benchmark::State& state)
{
    SessionPair& pair = Pair();
    const PlayerId host = pair.joiner->GetHostPlayer();
    MeasureStream(state, pair.arrived,
                  [&](const std::vector<uint8_t>& message)
                  {
                      pair.joiner->SendTo(host, message.data(), message.size(), 0, 0, FlagsFor(message.size()),
                                          nullptr);
                  });
}
BENCHMARK(BM_SessionStream)->Arg(64)->Arg(1024)->UseRealTime();

// Plain UDP: a thread echoes or counts on one socket.
struct UdpPair
{
    UdpSocket echo;
    UdpSocket client;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> arrived{0};
    std::thread thread;

    UdpPair()
    {
        echo.Bind(0);
        client.Bind(0);
        thread = std::thread(
            [this]
            {
                std::vector<uint8_t> buffer(2048);
                while (!stop)
                {
                    uint16_t from = 0;
                    const int size = echo.Receive(buffer.data(), buffer.size(), 20, &from);
                    if (size <= 0)
                        continue;
                    if (buffer[0] == 1)
                        echo.SendTo("127.0.0.1", from, buffer.data(), static_cast<size_t>(size));
                    else
                        ++arrived;
                }
            });
    }
    ~UdpPair()
    {
        stop = true;
        thread.join();
    }
};

UdpPair& Udp()
{
    static UdpPair pair;
    return pair;
}

void BM_RawUdpRoundTrip(benchmark::State& state)
{
    UdpPair& pair = Udp();
    std::vector<uint8_t> message(static_cast<size_t>(state.range(0)), 1);
    std::vector<uint8_t> buffer(2048);
    int64_t lost = 0;
    for (auto _ : state)
    {
        pair.client.SendTo("127.0.0.1", pair.echo.Port(), message.data(), message.size());
        if (pair.client.Receive(buffer.data(), buffer.size(), 500) < 0)
            ++lost;
    }
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_RawUdpRoundTrip)->Arg(64)->Arg(1024)->UseRealTime();

void BM_RawUdpStream(benchmark::State& state)
{
    UdpPair& pair = Udp();
    MeasureStream(state, pair.arrived,
                  [&](const std::vector<uint8_t>& message)
                  { pair.client.SendTo("127.0.0.1", pair.echo.Port(), message.data(), message.size()); });
}
BENCHMARK(BM_RawUdpStream)->Arg(64)->Arg(1024)->UseRealTime();

} // namespace

TARNHELVE_BENCHMARK_MAIN("two sessions and two UDP sockets on 127.0.0.1, messages made in memory");
