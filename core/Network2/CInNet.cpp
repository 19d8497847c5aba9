// The receiving side of the numbered streams.
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CNetStream.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetStreamWire.h"
#include "platform/net/PeerSession.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

using namespace platform::net;

namespace
{

// Requests and confirmations: at once, before everything else.
constexpr uint32_t InControlFlags = DPNSEND_NOCOMPLETE | DPNSEND_NONSEQUENTIAL | DPNSEND_PRIORITY_HIGH;
constexpr int32_t InMissingBeforeExtraDelay = 4;
constexpr int32_t InInflatePiece = 4096;

// A pending send counts as taken: the peer has accepted it and completes it later.
bool InSendTaken(uint32_t result)
{
    return result == DPN_OK || result == DPNSUCCESS_PENDING;
}

// Inflates one packet's zlib payload; false for data that are no whole zlib stream or inflate beyond the limit.
bool InflatePayload(const uint8_t* payload, uint32_t size, std::vector<uint8_t>& out)
{
    out.clear();
    std::vector<uint8_t> copy(payload, payload + size);
    uint8_t* block = copy.data();
    auto length = static_cast<int32_t>(copy.size());
    CMemoryStream in(&block, &length, CStream::ReadCompressed);
    uint8_t piece[InInflatePiece];
    for (;;)
    {
        int32_t got = 0;
        in.ReadSome(piece, InInflatePiece, got);
        if (got > 0)
        {
            // Tested before the append, so one slot cannot hold more than MaxSlotData bytes.
            if (out.size() + static_cast<size_t>(got) > static_cast<size_t>(CInNet::MaxSlotData))
                return false;
            out.insert(out.end(), piece, piece + got);
        }
        if (got < InInflatePiece)
            break;
    }
    return in.GetState() == CStream::StateEnd || in.GetState() == CStream::StateOk;
}

} // namespace

// With a window of 0 the stream has no slots yet; packets that arrive then are kept by Recv until
// a window exists and ReplayKept is called.
CInNet::CInNet(uint16_t streamId, int32_t window, std::shared_ptr<PeerSession> peer, uint32_t dpnidPeer)
    : m_wStreamId(streamId), m_dpnidPeer(dpnidPeer), m_pPeer(std::move(peer))
{
    if (window > 0)
        AllocateWindow(window);
    dpnet::RegisterInStream(*this);
    // Remembered so that Close and the destructor take the task out once, and only if it was
    // added.
    m_bTaskAdded = CDPNetBase::AddTask(this) != 0;
}

CInNet::~CInNet()
{
    if (m_bTaskAdded)
        CDPNetBase::RemoveTask(this);
}

// Starts with empty slots. A countdown of -1 means that no request is scheduled for the slot. The
// flags are assigned, not added, which also ends any wait for a confirmation.
void CInNet::AllocateWindow(int32_t window)
{
    m_nWindow = std::clamp(window, 1, MaxWindow);
    m_aData.assign(static_cast<size_t>(m_nWindow), {});
    m_aReceived.assign(static_cast<size_t>(m_nWindow), 0);
    m_aCountdown.assign(static_cast<size_t>(m_nWindow), -1);
    m_nReadSlot = 0;
    m_nReadOffset = 0;
    m_dwFlags = FlagArrays | FlagValid;
}

void CInNet::ClearSlots()
{
    for (size_t j = 0; j < m_aData.size(); ++j)
    {
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<uint8_t>().swap(m_aData[j]);
        m_aReceived[j] = 0;
        m_aCountdown[j] = -1;
    }
    m_nReadSlot = 0;
    m_nReadOffset = 0;
}

// Moves the packet into the ring and returns 0, or returns 1 when the ring is full. One slot stays
// free, because equal read and write positions mean an empty ring.
int32_t CInNet::Keep(std::vector<uint8_t>& packet)
{
    if (GetKeptCount() >= KeptSlots - 1)
    {
        DPNetTraceLog("Stream %u from %u: %d packets wait already, one more is dropped\n", m_wStreamId, m_dpnidPeer,
                      KeptSlots - 1);
        return 1;
    }
    // The ring is made when a stream first keeps a packet: most never do.
    if (m_aUnprocessedMessages.empty())
        m_aUnprocessedMessages.resize(KeptSlots);
    m_aUnprocessedMessages[static_cast<size_t>(m_nKeptWrite)] = std::move(packet);
    m_nKeptWrite = (m_nKeptWrite + 1) % KeptSlots;
    return 0;
}

int32_t CInNet::GetKeptCount() const
{
    // Adding KeptSlots keeps the difference from going negative after a wrap: with 8 slots, write
    // 1 and read 6 give (1 - 6 + 8) % 8 = 3.
    return (m_nKeptWrite - m_nKeptRead + KeptSlots) % KeptSlots;
}

void CInNet::ReplayKept()
{
    // The count is fixed beforehand: Recv may keep a packet again, and a loop until the ring is
    // empty would then not end.
    const int32_t count = GetKeptCount();
    for (int32_t i = 0; i < count; ++i)
    {
        std::vector<uint8_t> packet = std::move(m_aUnprocessedMessages[static_cast<size_t>(m_nKeptRead)]);
        m_aUnprocessedMessages[static_cast<size_t>(m_nKeptRead)].clear();
        m_nKeptRead = (m_nKeptRead + 1) % KeptSlots;
        Recv(packet);
    }
}

// Places a packet in its slot by number, lets the receiver read, and then either schedules
// requests for gaps or confirms the full window. Packets that come before a window exists, or
// early for the next one, go to Keep.
int32_t CInNet::Recv(std::vector<uint8_t>& packet)
{
    if (!netstream::IsWholeDataPacket(packet.data(), packet.size()) ||
        netstream::GetWord(packet.data() + 4) > static_cast<uint32_t>(MaxPayload))
    {
        DPNetTraceLog("Stream %u from %u: a data packet of %u bytes whose payload size does not match is dropped\n",
                      m_wStreamId, m_dpnidPeer, static_cast<uint32_t>(packet.size()));
        return 1;
    }
    const uint32_t number = netstream::GetWord(packet.data() + 8);
    // Unsigned on purpose: with a window of 16 from 32, packet 40 gives 8, packet 50 gives 18 and
    // so belongs to the next window, and packet 31 wraps to a huge value that fails the range
    // tests.
    const uint32_t relative = number - m_nFirst;
    const auto window = static_cast<uint32_t>(m_nWindow);
    if ((m_dwFlags & FlagWaitForConfirm) != 0 && relative < 2 * window)
    {
        if (relative < window)
        {
            // The sender sends the confirmed window again: it has not heard the confirmation.
            ConfirmReceivedPackets(1);
            return 1;
        }
        // The next window before the sender's advance: kept, and its first packet asked for.
        RequestLostPacketNow(m_nFirst + window);
        return Keep(packet);
    }
    if (!IsValid())
        return Keep(packet);
    if (number < m_nFirst)
        return 1;
    if (relative >= window)
    {
        DPNetTraceLog("Stream %u from %u: packet %u lies outside the window from %u and is dropped\n", m_wStreamId,
                      m_dpnidPeer, number, m_nFirst);
        return 1;
    }
    // The duplicate's data is ignored, but slots still missing up to its number get a request
    // scheduled.
    if (m_aReceived[relative] != 0)
    {
        DelayedReply(number, DuplicateDelay);
        return 1;
    }
    std::vector<uint8_t> data;
    const uint32_t payloadSize = netstream::GetWord(packet.data() + 4);
    // The slot is marked received only after this succeeds, so a damaged packet stays missing and
    // can be requested again.
    if (!InflatePayload(packet.data() + netstream::DataHeader, payloadSize, data))
    {
        DPNetTraceLog("Stream %u from %u: packet %u has a payload that does not inflate to at most %d bytes and is "
                      "dropped\n",
                      m_wStreamId, m_dpnidPeer, number, MaxSlotData);
        return 1;
    }
    m_aData[relative] = std::move(data);
    m_aReceived[relative] = 1;
    m_aCountdown[relative] = -1;
    if (CallReceiver() == 0)
        return 0;
    // The receive callback may have closed the stream.
    if ((m_dwFlags & FlagArrays) == 0)
        return 1;
    // Only the slot just before is looked at. With a window of 4 and packets 0, 1, 3, 2: packet 3
    // finds slot 2 empty and schedules a request; packet 2 then finds the last slot filled and
    // confirms.
    if (relative > 0 && m_aReceived[relative - 1] == 0)
        DelayedReply(number, GapDelay);
    else if (relative == window - 1 || m_aReceived[window - 1] != 0)
        ConfirmReceivedPackets(0);
    return 1;
}

// Schedules a request for each missing slot up to packet n. The delay counts calls of Step, and a
// countdown already running is shortened if need be, never lengthened.
void CInNet::DelayedReply(uint32_t n, int32_t delay)
{
    if ((m_dwFlags & FlagArrays) == 0 || n < m_nFirst)
        return;
    const uint64_t last = static_cast<uint64_t>(n) - m_nFirst;
    int32_t missing = 0;
    for (int32_t j = 0; j < m_nWindow && static_cast<uint64_t>(j) <= last; ++j)
    {
        if (m_aReceived[static_cast<size_t>(j)] != 0)
            continue;
        int32_t& countdown = m_aCountdown[static_cast<size_t>(j)];
        if (countdown == -1 || countdown > delay)
            countdown = delay;
        // The first four missing slots get the plain delay. From the fifth on it is longer by
        // LaterGapExtraDelay, added once, so a big gap is asked for in two batches.
        if (++missing == InMissingBeforeExtraDelay)
            delay += LaterGapExtraDelay;
    }
}

int32_t CInNet::SendRequest(const std::vector<uint32_t>& numbers)
{
    if (m_pPeer == nullptr || numbers.empty())
        return 0;
    std::vector<uint8_t> packet;
    packet.reserve(netstream::RequestHeader + 4 * numbers.size());
    // A request carries the stream id in the upper half of its first word, then the count and the
    // numbers.
    netstream::PutWord(packet, static_cast<uint32_t>(m_wStreamId) << 16 | netstream::TypeRequest);
    netstream::PutHalf(packet, static_cast<uint16_t>(numbers.size()));
    for (uint32_t number : numbers)
        netstream::PutWord(packet, number);
    uint32_t handle = 0;
    return InSendTaken(m_pPeer->SendTo(m_dpnidPeer, packet.data(), packet.size(), 0, 0, InControlFlags, &handle)) ? 1
                                                                                                                : 0;
}

int32_t CInNet::RequestLostPackets()
{
    if ((m_dwFlags & FlagArrays) == 0)
        return 1;
    std::vector<uint32_t> due;
    for (int32_t j = 0; j < m_nWindow; ++j)
    {
        int32_t& countdown = m_aCountdown[static_cast<size_t>(j)];
        // A countdown of 3 falls due on the third call. It then returns to -1, so the packet is
        // asked for once until DelayedReply schedules it again.
        if (countdown > 0 && --countdown == 0)
        {
            due.push_back(m_nFirst + static_cast<uint32_t>(j));
            countdown = -1;
        }
    }
    if (due.empty())
        return 1;
    return SendRequest(due);
}

int32_t CInNet::RequestLostPacketNow(uint32_t number)
{
    return SendRequest({number});
}

// Tells the sender that the whole window has arrived. A call with repeat 0 also arms the repeats
// Step sends; a nonzero repeat must not, or the repeats would renew themselves without end.
void CInNet::ConfirmReceivedPackets(int32_t repeat)
{
    if ((m_dwFlags & FlagArrays) == 0)
        return;
    // Recv calls this once the last slot is filled, though earlier ones may be empty. In that case
    // the gaps are scheduled and nothing is confirmed.
    if (std::find(m_aReceived.begin(), m_aReceived.end(), 0) != m_aReceived.end())
    {
        DelayedReply(m_nFirst + static_cast<uint32_t>(m_nWindow) - 1, GapDelay);
        return;
    }
    std::vector<uint8_t> packet;
    packet.reserve(netstream::ConfirmSize);
    netstream::PutWord(packet, netstream::TypeConfirm);
    netstream::PutHalf(packet, m_wStreamId);
    netstream::PutWord(packet, m_nFirst);
    // The end is exclusive: a window of 16 from 32 is confirmed as 32 and 48.
    netstream::PutWord(packet, m_nFirst + static_cast<uint32_t>(m_nWindow));
    uint32_t handle = 0;
    const uint32_t result = m_pPeer != nullptr
                                ? m_pPeer->SendTo(m_dpnidPeer, packet.data(), packet.size(), 0, 0, InControlFlags,
                                                  &handle)
                                : DPNERR_NOCONNECTION;
    if (repeat == 0)
    {
        m_nRepeat = ConfirmRepeats;
        m_nRepeatFirst = m_nFirst;
    }
    if (!InSendTaken(result))
    {
        DPNetTraceLog("Stream %u from %u: the confirmation of the window from %u could not be sent\n", m_wStreamId,
                      m_dpnidPeer, m_nFirst);
        // With the flags gone, Step does nothing more and later packets are no longer placed in
        // slots.
        m_dwFlags = 0;
        return;
    }
    m_dwFlags |= FlagWaitForConfirm;
}

// Moves the window on when the sender's range matches exactly: with 16 slots from 32 only 32 and
// 48 do. A repeat of the same message no longer matches and returns 0, so the window cannot
// advance twice.
int32_t CInNet::UpdatePacketRange(uint32_t oldFirst, uint32_t newFirst)
{
    if (!IsValid() || oldFirst != m_nFirst || newFirst != m_nFirst + static_cast<uint32_t>(m_nWindow))
        return 0;
    m_dwFlags &= ~static_cast<uint32_t>(FlagWaitForConfirm);
    m_nFirst += static_cast<uint32_t>(m_nWindow);
    m_nRepeat = 0;
    // Received data not yet read is released here along with the slots.
    ClearSlots();
    return 1;
}

// On entry count is the number of bytes wanted, on return the number found. With exact set, too
// little data returns 0 and leaves the read position alone, though the buffer may be partly
// written. A null buffer skips the bytes.
int32_t CInNet::Read(uint8_t* buffer, int32_t& count, int32_t exact)
{
    if (m_nReadSlot >= m_nWindow)
    {
        count = 0;
        return 0;
    }
    const int32_t wanted = std::max(count, 0);
    int32_t copied = 0;
    // The position is advanced in copies and stored only at the end, which lets a failed exact
    // read leave everything in place.
    int32_t slot = m_nReadSlot;
    int32_t offset = m_nReadOffset;
    while (slot < m_nWindow && m_aReceived[static_cast<size_t>(slot)] != 0)
    {
        const std::vector<uint8_t>& data = m_aData[static_cast<size_t>(slot)];
        const int32_t take = std::min(static_cast<int32_t>(data.size()) - offset, wanted - copied);
        if (take > 0 && buffer != nullptr)
            std::memcpy(buffer + copied, data.data() + offset, static_cast<size_t>(take));
        copied += std::max(take, 0);
        offset += std::max(take, 0);
        // Stops inside a slot with bytes left. With slots of 5 and 3 bytes, a read of 6 takes 5
        // and 1 and leaves the position at slot 1, offset 1.
        if (offset < static_cast<int32_t>(data.size()))
            break;
        ++slot;
        offset = 0;
        if (copied == wanted)
            break;
    }
    if (exact != 0 && copied < wanted)
    {
        count = copied;
        return 0;
    }
    // Frees the data of slots read to the end. Their received marks stay, since the confirmation
    // still needs to find the whole window received.
    for (int32_t j = m_nReadSlot; j < slot; ++j)
        std::vector<uint8_t>().swap(m_aData[static_cast<size_t>(j)]);
    m_nReadSlot = slot;
    m_nReadOffset = offset;
    count = copied;
    return 1;
}

// Counts up to the first missing slot, less what Read has already taken from the current one.
int32_t CInNet::GetAvailable() const
{
    int64_t available = 0;
    for (int32_t slot = m_nReadSlot; slot < m_nWindow && m_aReceived[static_cast<size_t>(slot)] != 0; ++slot)
        available += static_cast<int64_t>(m_aData[static_cast<size_t>(slot)].size()) -
                     (slot == m_nReadSlot ? m_nReadOffset : 0);
    return static_cast<int32_t>(std::min<int64_t>(available, INT32_MAX));
}

// Also true when every slot has been read.
bool CInNet::IsRestOfWindowReceived() const
{
    for (int32_t slot = m_nReadSlot; slot < m_nWindow; ++slot)
        if (m_aReceived[static_cast<size_t>(slot)] == 0)
            return false;
    return true;
}

// May run inside the receive callback, which is why Recv tests the flags again after calling it.
// Kept packets are discarded.
void CInNet::Close()
{
    m_aData.clear();
    m_aReceived.clear();
    m_aCountdown.clear();
    m_nWindow = 0;
    m_nReadSlot = 0;
    m_nReadOffset = 0;
    m_pReceiver = nullptr;
    m_pReceiverState.reset();
    std::vector<std::vector<uint8_t>>().swap(m_aUnprocessedMessages);
    m_nKeptRead = 0;
    m_nKeptWrite = 0;
    m_dwFlags = 0;
    if (m_bTaskAdded)
        CDPNetBase::RemoveTask(this);
    m_bTaskAdded = false;
}

int32_t CInNet::Step()
{
    if ((m_dwFlags & FlagArrays) == 0)
        return 1;
    RequestLostPackets();
    if (m_nRepeat > 0)
    {
        --m_nRepeat;
        // Repeats stop mattering once the window has moved on; the remaining ones are just counted
        // down.
        if (m_nFirst == m_nRepeatFirst)
            ConfirmReceivedPackets(1);
    }
    return 1;
}

void CInNet::SetReceiver(NetReceiver receiver)
{
    m_pReceiver = receiver;
}

void CInNet::SetReceiver(NetReceiver receiver, std::unique_ptr<CNetStreamState> state)
{
    m_pReceiver = receiver;
    m_pReceiverState = std::move(state);
}

int32_t CInNet::CallReceiver()
{
    if (m_pReceiver == nullptr)
        return 1;
    // The callback may let go of the last other reference to this stream; this one keeps it alive
    // until the call returns.
    CRefCountedPtr<CInNet> hold(this);
    return m_pReceiver(*this, m_pReceiverState);
}
