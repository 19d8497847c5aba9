#pragma once

#include "core/CMemoryStream.h"
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/Network2/CNetPacket.h"
#include "core/Network2/CNetTask.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::net
{
class PeerSession;
}

class COutNet;
class CInNet;

// What a stream's callback keeps between its calls (a file being sent or received). The stream owns it and frees it
// when it closes.
class CNetStreamState
{
public:
    virtual ~CNetStreamState() = default;
};

// Makes and sends the next packet of a sending stream; called with the stream and its state slot, which the
// producer may fill, replace or empty. Its answer is what OnSendCompleted answers.
using NetProducer = int32_t (*)(COutNet& stream, std::unique_ptr<CNetStreamState>& state);
// Consumes what a receiving stream has stored (through CInNet::Read); called with the stream and its state slot
// whenever a packet was stored. 0 stops the stream from confirming its window.
using NetReceiver = int32_t (*)(CInNet& stream, std::unique_ptr<CNetStreamState>& state);

// A stream of packets to or from one peer. The session's send completion stores the result of a send whose user
// context is a stream and queues its OnSendCompleted: at once on the urgent-send thread when IsUrgent answers
// nonzero, else at the next receive step. The order of the operations is part of the type.
class CNetStream : public CNetSendContext
{
public:
    // Whether the stream may not send more now.
    virtual int32_t IsFull() = 0;

    // The clock the streams measure their seconds and pokes with, in nanoseconds of the steady clock. Tests give a
    // fake one; an empty function restores the steady clock.
    using Clock = std::function<uint64_t()>;
    static void SetClock(Clock clock);
    static uint64_t Now();

    // The peer session's handle of the last send.
    uint32_t m_hSend = 0;
};

// The sending side of a numbered stream: packets numbered from 0, kept until the receiver confirms their window of
// W, sent without guarantee or order and sent again when the receiver asks. Each packet carries a zlib payload of
// at least one byte of input.
class COutNet : public CNetStream, public CNetTask
{
public:
    // The stream that carries files: one per peer.
    static constexpr uint16_t FileStreamId = 0xF0F0;
    static constexpr int32_t FileWindow = 100;
    static constexpr int32_t FilePacketData = 1024;
    // The send budget in bytes queued to the peer.
    static constexpr int32_t BudgetStart = 16384;
    static constexpr int32_t BudgetMin = 4096;
    static constexpr int32_t BudgetMax = 102400;
    // Pokes after the last packet of a transfer.
    static constexpr int32_t FinalPokes = 4;
    // The ring of names waiting to be sent holds one slot fewer than this.
    static constexpr int32_t NameRingSlots = 1025;

    COutNet(int32_t packetDataSize, uint32_t dpnidPeer, uint16_t streamId, int32_t window);
    ~COutNet() override;

    // Enters the stream in the outgoing registry under (peer, stream id) and makes it active with the peer session.
    // A stream already registered under that key stays as it is (1 then too; 0 without a peer session).
    int32_t Open(std::shared_ptr<platform::net::PeerSession> peer);
    // Compresses the next payload from the data: count in, the input bytes consumed out. The memory stream's close
    // result; 0 when the stream is not active.
    int32_t Fill(const uint8_t* data, int32_t& count);
    // Builds and sends the next packet around the payload. 1 when the peer session took the send.
    int32_t Flush();
    // Sends a stored packet again. 1 when sent.
    int32_t ReplyPacket(uint32_t number, int32_t lowPriority);
    // Applies a window confirmation: the window advances when the start or the end matches the current window.
    void OnConfirmLastPackets(uint32_t start, uint32_t end);
    // Frees the stored packets and the payload, leaves the task list and the peer session; the stream stays
    // registered.
    void Close();

    int32_t IsFull() override;
    void OnSendCompleted(platform::net::PeerSession* peer) override;
    int32_t IsUrgent() override { return 1; }
    int32_t IsActive() override { return m_bActive ? 1 : 0; }
    int32_t Step() override;

    // The producer and its state. SetProducer without a state keeps the state slot as it is.
    void SetProducer(NetProducer producer);
    void SetProducer(NetProducer producer, std::unique_ptr<CNetStreamState> state);
    NetProducer GetProducer() const { return m_pProducer; }
    std::unique_ptr<CNetStreamState>& ProducerState() { return m_pProducerState; }
    // The producer's answer, 0 without one or while inactive.
    int32_t CallProducer();

    // Set while a file is being sent.
    bool IsBusy() const { return m_bBusy; }
    void SetBusy(bool busy) { m_bBusy = busy; }
    int32_t GetBudget() const { return m_nBudget; }
    void SetBudget(int32_t budget) { m_nBudget = budget; }
    int32_t GetFinalPokes() const { return m_nFinalPokes; }
    void SetFinalPokes(int32_t count) { m_nFinalPokes = count; }

    // The names waiting to be sent, oldest first. Push answers 0 when NameRingSlots - 1 wait already.
    int32_t PushWaitingName(const CStr& name);
    bool PopWaitingName(CStr& name);
    int32_t GetWaitingNames() const;

    uint16_t GetStreamId() const { return m_wStreamId; }
    uint32_t GetPeerId() const { return m_dpnidPeer; }
    platform::net::PeerSession* GetPeer() const { return m_pPeer.get(); }
    const std::shared_ptr<platform::net::PeerSession>& GetPeerShared() const { return m_pPeer; }
    int32_t GetWindow() const { return m_nWindow; }
    int32_t GetPacketDataSize() const { return m_nPacketDataSize; }
    int32_t GetFirst() const { return m_nFirst; }
    int32_t GetLastPack() const { return m_nLastPack; }
    const uint8_t* GetPayload() const { return m_pPayload; }
    int32_t GetPayloadSize() const { return m_nPayloadSize; }
    // The stored packet of a slot of the window (empty when none).
    const std::vector<uint8_t>& GetStoredPacket(int32_t slot) const { return m_aPackets[static_cast<size_t>(slot)]; }

private:
    // Pokes the peer with the last packet sent (low priority) and notes the time.
    void Poke();

    int32_t m_nPacketDataSize = 0;
    int32_t m_nWindow = 0;
    uint16_t m_wStreamId = 0;
    int32_t m_nFirst = 0;
    int32_t m_nLastPack = -1;
    // Indexed by packet number minus m_nFirst; a packet's length is its vector's size.
    std::vector<std::vector<uint8_t>> m_aPackets;
    uint32_t m_dpnidPeer = 0;
    std::shared_ptr<platform::net::PeerSession> m_pPeer;
    // The output of the last Fill and the stream that wrote it.
    uint8_t* m_pPayload = nullptr;
    int32_t m_nPayloadSize = 0;
    CMemoryStream m_payloadStream;
    NetProducer m_pProducer = nullptr;
    std::unique_ptr<CNetStreamState> m_pProducerState;
    bool m_bBusy = false;
    bool m_bActive = false;
    bool m_bTaskAdded = false;
    uint64_t m_qwLastActivity = 0;
    uint64_t m_qwLastPoke = 0;
    uint64_t m_qwOneSecond = 0;
    int32_t m_nBudget = BudgetStart;
    int32_t m_nFinalPokes = 0;
    std::vector<CStr> m_aWaitingNames;
    int32_t m_nNameRead = 0;
    int32_t m_nNameWrite = 0;
};

// The receiving side of a numbered stream: the slots of the current window, decompressed, read in order through
// Read; requests for lost packets after a few steps; the window's confirmation once every slot has arrived; packets
// that cannot be used yet kept and replayed.
class CInNet : public CNetStream, public CNetTask
{
public:
    enum : uint32_t
    {
        FlagArrays = 0x1,
        FlagValid = 0x4,
        FlagWaitForConfirm = 0x8,
    };
    // The largest window a peer may ask for.
    static constexpr int32_t MaxWindow = 1024;
    // The most bytes one packet's payload may inflate to.
    static constexpr int32_t MaxSlotData = 64 * 1024;
    // The largest payload taken: a sender's payload holds at most one packet's input and less than twice its
    // compressed size, and no packet inflates beyond MaxSlotData.
    static constexpr int32_t MaxPayload = 2 * MaxSlotData + 1024;
    // The ring of kept packets holds one packet fewer than this.
    static constexpr int32_t KeptSlots = 1025;
    // Steps before a request for a missing packet: after a duplicate, after a gap, and after the fourth missing one
    // of a gap.
    static constexpr int32_t DuplicateDelay = 60;
    static constexpr int32_t GapDelay = 4;
    static constexpr int32_t LaterGapExtraDelay = 5;
    static constexpr int32_t ConfirmRepeats = 4;

    // window 0: not known yet (the stream is not valid until AllocateWindow). Enters itself in the incoming registry
    // under (peer, stream id), closing a stream that was there, and joins the task list.
    CInNet(uint16_t streamId, int32_t window, std::shared_ptr<platform::net::PeerSession> peer, uint32_t dpnidPeer);
    ~CInNet() override;

    void AllocateWindow(int32_t window);
    // Takes one packet in its type-1 form. Nonzero: the caller may drop it. 0: the stream kept it (it was moved
    // from), or the receive callback answered 0.
    int32_t Recv(std::vector<uint8_t>& packet);
    // Copies from the read position: count in, bytes copied out. With `exact` nothing is consumed unless the whole
    // count is there. 1 when bytes were consumed (or nothing was asked).
    int32_t Read(uint8_t* buffer, int32_t& count, int32_t exact);
    // Schedules requests for the missing slots up to packet n.
    void DelayedReply(uint32_t n, int32_t delay);
    // Sends the requests whose countdown ran out. 0 when that send failed.
    int32_t RequestLostPackets();
    // Asks for one packet at once (type 6 with one number). 1 when the peer session took it.
    int32_t RequestLostPacketNow(uint32_t number);
    void ConfirmReceivedPackets(int32_t repeat);
    // Advances the window when the sender names the current and the next window start. 1 when applied.
    int32_t UpdatePacketRange(uint32_t oldFirst, uint32_t newFirst);
    // Passes every kept packet to Recv once more, in order; those kept again stay.
    void ReplayKept();
    // Frees the slots, the callback's state and the kept packets and leaves the task list.
    void Close();

    int32_t IsFull() override { return 0; }
    void OnSendCompleted(platform::net::PeerSession* /*peer*/) override {}
    int32_t IsUrgent() override { return 0; }
    int32_t IsActive() override { return 1; }
    int32_t Step() override;

    bool IsValid() const { return (m_dwFlags & FlagValid) != 0; }
    uint32_t GetFlags() const { return m_dwFlags; }
    // The receive callback and its state. SetReceiver without a state keeps the state slot.
    void SetReceiver(NetReceiver receiver);
    void SetReceiver(NetReceiver receiver, std::unique_ptr<CNetStreamState> state);
    NetReceiver GetReceiver() const { return m_pReceiver; }
    std::unique_ptr<CNetStreamState>& ReceiverState() { return m_pReceiverState; }
    // The receive callback's answer; 1 without one.
    int32_t CallReceiver();

    // Bytes readable now: the rest of the read slot and every following received slot up to the first missing.
    int32_t GetAvailable() const;
    // Whether every slot from the read slot to the window's end has arrived.
    bool IsRestOfWindowReceived() const;

    uint16_t GetStreamId() const { return m_wStreamId; }
    uint32_t GetPeerId() const { return m_dpnidPeer; }
    platform::net::PeerSession* GetPeer() const { return m_pPeer.get(); }
    int32_t GetWindow() const { return m_nWindow; }
    uint32_t GetFirst() const { return m_nFirst; }
    int32_t GetReadSlot() const { return m_nReadSlot; }
    int32_t GetReadOffset() const { return m_nReadOffset; }
    bool IsReceived(int32_t slot) const { return m_aReceived[static_cast<size_t>(slot)] != 0; }
    int32_t GetCountdown(int32_t slot) const { return m_aCountdown[static_cast<size_t>(slot)]; }
    int32_t GetKeptCount() const;
    int32_t GetRepeatCount() const { return m_nRepeat; }
    const CStr& GetName() const { return m_strName; }

private:
    // Appends a packet to the ring of kept packets (0), or drops it when the ring is full (1).
    int32_t Keep(std::vector<uint8_t>& packet);
    void ClearSlots();
    int32_t SendRequest(const std::vector<uint32_t>& numbers);

    int32_t m_nWindow = 0;
    uint16_t m_wStreamId = 0;
    int32_t m_nReadSlot = 0;
    int32_t m_nReadOffset = 0;
    uint32_t m_nFirst = 0;
    std::vector<std::vector<uint8_t>> m_aData;
    std::vector<uint8_t> m_aReceived;
    std::vector<int32_t> m_aCountdown;
    uint32_t m_dwFlags = 0;
    uint32_t m_dpnidPeer = 0;
    std::shared_ptr<platform::net::PeerSession> m_pPeer;
    NetReceiver m_pReceiver = nullptr;
    std::unique_ptr<CNetStreamState> m_pReceiverState;
    CStr m_strName;
    int32_t m_nRepeat = 0;
    uint32_t m_nRepeatFirst = 0;
    bool m_bTaskAdded = false;
    std::vector<std::vector<uint8_t>> m_aUnprocessedMessages;
    int32_t m_nKeptRead = 0;
    int32_t m_nKeptWrite = 0;
};

// The registries of the streams and what the receive step hands them. Every call runs under the network lock.
namespace dpnet
{

// The streams registered under (peer, stream id); null when none.
COutNet* FindOutStream(uint32_t dpnid, uint16_t streamId);
CInNet* FindInStream(uint32_t dpnid, uint16_t streamId);
// Enters a sending stream under (its peer, its stream id), replacing nothing (COutNet::Open looks first).
void RegisterOutStream(COutNet& stream);
// Enters a receiving stream under (its peer, its stream id); a stream there before is closed and retired.
void RegisterInStream(CInNet& stream);
// Streams closed while the session runs, kept until it closes.
size_t GetRetiredOutStreams();
size_t GetRetiredInStreams();

// The receive callback a type-2 packet installs on its stream when it opens a new transfer (the file receiver);
// null installs none.
void SetNewTransferReceiver(NetReceiver receiver);
NetReceiver GetNewTransferReceiver();

// Types 1, 2 and 5 from a connected player, answered over the given peer session.
void ReceiveStreamPacket(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size,
                         const std::shared_ptr<platform::net::PeerSession>& peer);
// Types 6 and 7.
void ReceiveStreamControl(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size);
// Closes and retires every stream of a peer, both directions (the player left).
void ClosePeerStreams(uint32_t dpnid);
// Closes every stream and forgets the registries and the retired streams (the session closes).
void CloseAllStreams();

} // namespace dpnet
