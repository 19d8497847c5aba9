// The sending side of the numbered streams.
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CNetStream.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetStreamWire.h"
#include "platform/net/PeerSession.h"

#include <algorithm>
#include <cstdint>
#include <utility>

using namespace platform::net;

namespace
{

// Data packets: the peer session need not copy them (it does anyway), nor keep their order.
constexpr uint32_t OutSendNoCopy = 0x01;
constexpr uint32_t OutDataFlags = OutSendNoCopy | DPNSEND_NONSEQUENTIAL;
constexpr uint32_t OutReplyLowFlags = DPNSEND_NOCOMPLETE | DPNSEND_NONSEQUENTIAL | DPNSEND_PRIORITY_LOW;
constexpr uint32_t OutReplyHighFlags = DPNSEND_NOCOMPLETE | DPNSEND_NONSEQUENTIAL | DPNSEND_PRIORITY_HIGH;
constexpr uint64_t OutOneSecond = 1'000'000'000;
constexpr uint64_t OutIdlePokeSeconds = 20;
// The send queue toward the peer below which the budget grows fast, grows, and pokes may go out.
constexpr uint32_t OutQueueLow = 1500;
constexpr uint32_t OutQueueBusy = 3000;
// What each packet handed to the queue is counted as.
constexpr uint32_t OutPacketEstimate = 1024;

bool OutSendTaken(uint32_t result)
{
    return result == DPN_OK || result == DPNSUCCESS_PENDING;
}

} // namespace

COutNet::COutNet(int32_t packetDataSize, uint32_t dpnidPeer, uint16_t streamId, int32_t window)
    : m_nPacketDataSize(std::max(packetDataSize, 1)), m_nWindow(std::max(window, 1)), m_wStreamId(streamId),
      m_dpnidPeer(dpnidPeer)
{
    m_aPackets.resize(static_cast<size_t>(m_nWindow));
    m_aWaitingNames.resize(NameRingSlots);
}

// The payload stream writes into m_pPayload, so it is closed before the buffer is freed.
COutNet::~COutNet()
{
    m_payloadStream.Close();
    delete[] m_pPayload;
    if (m_bTaskAdded)
        CDPNetBase::RemoveTask(this);
}

int32_t COutNet::Open(std::shared_ptr<PeerSession> peer)
{
    if (peer == nullptr)
        return 0;
    // A stream already registered for this peer and id ends the call with 1 and leaves this
    // object's window, peer and active flag untouched.
    if (dpnet::FindOutStream(m_dpnidPeer, m_wStreamId) != nullptr)
        return 1;
    dpnet::RegisterOutStream(*this);
    m_nFirst = 0;
    m_bActive = true;
    m_pPeer = std::move(peer);
    return 1;
}

// Compresses as much of data as one packet takes and sets count to the source bytes used, so the
// caller can go on from there. Room is measured in compressed bytes, which is why the loop works
// in pieces: with a packet size of 1000 the first piece is 1000 source bytes, and if they compress
// to 400, the next is 600. Null data gives count 0.
int32_t COutNet::Fill(const uint8_t* data, int32_t& count)
{
    if (!m_bActive)
        return 0;
    m_payloadStream.Close();
    delete[] m_pPayload;
    m_pPayload = nullptr;
    m_nPayloadSize = 0;
    m_payloadStream.Open(&m_pPayload, &m_nPayloadSize, CStream::WriteCompressed);
    int32_t consumed = 0;
    while (data != nullptr && consumed < count && m_nPayloadSize < m_nPacketDataSize && m_payloadStream.IsGood())
    {
        const int32_t piece = std::min(count - consumed, m_nPacketDataSize - m_nPayloadSize);
        m_payloadStream.write(data + consumed, piece);
        // The flush brings m_nPayloadSize up to date for the loop's test; output still buffered
        // would not be counted.
        m_payloadStream.Flush();
        consumed += piece;
    }
    count = consumed;
    return m_payloadStream.Close();
}

// Sends the payload left by Fill as the next numbered packet. The stream's first packet is led by
// an open part, the first one after a window change by an advance part with the old and new window
// starts. With a window of 8 and packets 0 to 7 confirmed, m_nFirst is 8 and m_nLastPack 7, so the
// packet carries 0 and 8, then takes number 8 and slot 0.
int32_t COutNet::Flush()
{
    if (!m_bActive || m_pPeer == nullptr)
        return 0;
    std::vector<uint8_t> packet;
    packet.reserve(netstream::AdvanceHeader + netstream::DataOverhead + static_cast<size_t>(m_nPayloadSize));
    if (m_nLastPack == -1)
    {
        netstream::PutWord(packet, netstream::TypeOpen);
        netstream::PutHalf(packet, m_wStreamId);
        netstream::PutWord(packet, static_cast<uint32_t>(m_nWindow));
    }
    else if (m_nLastPack < m_nFirst)
    {
        netstream::PutWord(packet, netstream::TypeAdvance);
        netstream::PutHalf(packet, m_wStreamId);
        netstream::PutWord(packet, static_cast<uint32_t>(m_nFirst - m_nWindow));
        netstream::PutWord(packet, static_cast<uint32_t>(m_nFirst));
    }
    ++m_nLastPack;
    netstream::PutWord(packet, static_cast<uint32_t>(m_wStreamId) << 16 | netstream::TypeData);
    netstream::PutWord(packet, static_cast<uint32_t>(m_nPayloadSize));
    netstream::PutWord(packet, static_cast<uint32_t>(m_nLastPack));
    if (m_nPayloadSize > 0)
        packet.insert(packet.end(), m_pPayload, m_pPayload + m_nPayloadSize);
    packet.push_back(0);

    const int32_t slot = m_nLastPack - m_nFirst;
    if (slot < 0 || slot >= m_nWindow)
    {
        // A caller that sends past a full window: the packet cannot be kept for resending.
        DPNetTraceLog("Stream %u to %u: packet %d lies outside the window from %d\n", m_wStreamId, m_dpnidPeer,
                      m_nLastPack, m_nFirst);
        --m_nLastPack;
        return 0;
    }
    // The whole packet is kept, open or advance part included, so a resend repeats that part too.
    // It stays until the window is confirmed or the stream closes.
    std::vector<uint8_t>& stored = m_aPackets[static_cast<size_t>(slot)];
    stored = std::move(packet);

    // The session hands a completion of a send with a context back with the reference given here.
    const bool withContext = m_pProducer != nullptr;
    if (withContext)
        AddRef();
    const uint32_t result =
        m_pPeer->SendTo(m_dpnidPeer, stored.data(), stored.size(), 0,
                        withContext ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(static_cast<CNetSendContext*>(
                                          this)))
                                    : 0,
                        OutDataFlags, &m_hSend);
    if (withContext && !OutSendTaken(result))
        Release();
    if (m_qwLastActivity == 0 || !m_bTaskAdded)
    {
        m_qwOneSecond = OutOneSecond;
        m_bTaskAdded = CDPNetBase::AddTask(this) != 0 || m_bTaskAdded;
    }
    m_qwLastActivity = Now();
    return OutSendTaken(result) ? 1 : 0;
}

// Sends a stored packet again. The unsigned subtraction lets one comparison refuse numbers on both
// sides of the window: with m_nFirst at 8 and a window of 8, number 10 is slot 2, while 7 wraps to
// 0xFFFFFFFF. An empty slot is a number not sent yet.
int32_t COutNet::ReplyPacket(uint32_t number, int32_t lowPriority)
{
    if (!m_bActive || m_pPeer == nullptr)
        return 0;
    const uint32_t slot = number - static_cast<uint32_t>(m_nFirst);
    if (slot >= static_cast<uint32_t>(m_nWindow))
        return 0;
    const std::vector<uint8_t>& stored = m_aPackets[slot];
    if (stored.empty())
        return 0;
    uint32_t handle = 0;
    const uint32_t result = m_pPeer->SendTo(m_dpnidPeer, stored.data(), stored.size(), 0, 0,
                                            lowPriority != 0 ? OutReplyLowFlags : OutReplyHighFlags, &handle);
    return OutSendTaken(result) ? 1 : 0;
}

// Releases the whole window at once. A report that matches neither edge of the current window is
// dropped, such as a repeat for the one before: with a window of 8 and m_nFirst at 8, start 0 and
// end 8 both miss.
void COutNet::OnConfirmLastPackets(uint32_t start, uint32_t end)
{
    if (!m_bActive)
        return;
    const auto first = static_cast<uint32_t>(m_nFirst);
    if (start != first && end != first + static_cast<uint32_t>(m_nWindow))
        return;
    for (std::vector<uint8_t>& packet : m_aPackets)
        std::vector<uint8_t>().swap(packet);
    m_nFirst += m_nWindow;
    // One below m_nFirst marks the new window as empty and makes the next Flush add the advance
    // part. The producer is called after this, since it may send at once.
    m_nLastPack = m_nFirst - 1;
    if (m_pProducer != nullptr)
        CallProducer();
}

void COutNet::Close()
{
    m_payloadStream.Close();
    for (std::vector<uint8_t>& packet : m_aPackets)
        std::vector<uint8_t>().swap(packet);
    delete[] m_pPayload;
    m_pPayload = nullptr;
    m_nPayloadSize = 0;
    if (m_bTaskAdded)
        CDPNetBase::RemoveTask(this);
    m_bTaskAdded = false;
    m_bActive = false;
    m_pPeer.reset();
    // What a running send kept (its file and buffer) goes with it.
    m_pProducer = nullptr;
    m_pProducerState.reset();
    m_bBusy = false;
}

int32_t COutNet::IsFull()
{
    return m_nLastPack - m_nFirst + 1 == m_nWindow ? 1 : 0;
}

void COutNet::OnSendCompleted(PeerSession* /*peer*/)
{
    if (m_pProducer != nullptr && m_bActive)
        CallProducer();
}

void COutNet::SetProducer(NetProducer producer)
{
    m_pProducer = producer;
}

void COutNet::SetProducer(NetProducer producer, std::unique_ptr<CNetStreamState> state)
{
    m_pProducer = producer;
    m_pProducerState = std::move(state);
}

int32_t COutNet::CallProducer()
{
    if (m_pProducer == nullptr || !m_bActive)
        return 0;
    // The producer may close the stream or let the last reference go elsewhere; it lives to the end of the call.
    CRefCountedPtr<COutNet> hold(this);
    return m_pProducer(*this, m_pProducerState);
}

// Repeats the newest packet at low priority. Right after a confirmation m_nLastPack lies below the
// window, so nothing goes out, yet the time is noted either way.
void COutNet::Poke()
{
    ReplyPacket(static_cast<uint32_t>(m_nLastPack), 1);
    m_qwLastPoke = Now();
}

int32_t COutNet::Step()
{
    const uint64_t now = Now();
    m_qwLastActivity = now;
    const uint64_t sincePoke = now - m_qwLastPoke;
    uint32_t queued = 0;
    if (m_pProducer != nullptr && m_pPeer != nullptr && !Failed(m_pPeer->GetSendQueueInfo(m_dpnidPeer, nullptr, &queued)))
    {
        if (IsFull() == 0)
        {
            // The budget is the queue level to fill up to. A queue of 1000 raises it by 2048 and
            // one of 2000 by 1024; a queue of 8000 against a budget of 4000 lowers it by 1024,
            // since 8000 exceeds 6048. In between it stays as it is.
            if (queued < OutQueueBusy)
                m_nBudget = std::min(m_nBudget + (queued < OutQueueLow ? 2048 : 1024), BudgetMax);
            else if (static_cast<int64_t>(queued) > static_cast<int64_t>(m_nBudget) + 2048)
                m_nBudget = std::max(m_nBudget - 1024, BudgetMin);
        }
        uint64_t q = queued;
        // The queue is not asked again here; a call counts as a fixed estimate. With a budget of
        // 4096 and 1000 queued, q goes through 2024, 3048 and 4072 and ends at 5096 after four
        // calls.
        while (static_cast<uint64_t>(m_nBudget) > q)
        {
            if (IsFull() != 0)
                break;
            const NetProducer before = m_pProducer;
            const CNetStreamState* beforeState = m_pProducerState.get();
            CallProducer();
            q += OutPacketEstimate;
            // The call may have ended this send, started another or closed the stream, so the step
            // stops rather than go on with a changed producer.
            if (m_pProducer != before || m_pProducerState.get() != beforeState || !m_bActive)
                return 1;
        }
        if (IsFull() != 0 && q < OutQueueLow && sincePoke > m_qwOneSecond)
            Poke();
        return 1;
    }
    // Reached without a producer or peer, or when the queue query fails. The remaining final pokes
    // go out more than a second apart.
    if (m_nFinalPokes > 0 && sincePoke > m_qwOneSecond)
    {
        Poke();
        --m_nFinalPokes;
    }
    else if (m_pProducer != nullptr && sincePoke > OutIdlePokeSeconds * m_qwOneSecond)
        Poke();
    return 1;
}

int32_t COutNet::PushWaitingName(const CStr& name)
{
    // One slot stays free so that equal positions mean empty; the ring holds at most NameRingSlots
    // - 1 names and refuses a further one with 0.
    const int32_t next = (m_nNameWrite + 1) % NameRingSlots;
    if (next == m_nNameRead)
        return 0;
    m_aWaitingNames[static_cast<size_t>(m_nNameWrite)] = name;
    m_nNameWrite = next;
    return 1;
}

bool COutNet::PopWaitingName(CStr& name)
{
    if (m_nNameRead == m_nNameWrite)
        return false;
    name = m_aWaitingNames[static_cast<size_t>(m_nNameRead)];
    m_aWaitingNames[static_cast<size_t>(m_nNameRead)] = CStr();
    m_nNameRead = (m_nNameRead + 1) % NameRingSlots;
    return true;
}

int32_t COutNet::GetWaitingNames() const
{
    return (m_nNameWrite - m_nNameRead + NameRingSlots) % NameRingSlots;
}
