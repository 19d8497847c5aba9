// Host migration and player loss: when the host is gone the survivors report the last turn each holds, the most
// advanced one hands the turns the new host lacks, and the new host goes on producing turns; departed players whose
// sides the computer plays leave the game.
#include "app/state/CGame.h"
#include "core/CMemoryStream.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/DPNetTraceLog.h"
#include "platform/Clock.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"

#include <algorithm>
#include <vector>

using namespace platform::net;

namespace
{

// Two message kinds drive the exchange: a turn number, which is a report when it reaches the host
// and a request when it comes from the host, and a packet of turns that answers a request.
// OnHostMigrate starts a round, EvaluateReports picks the peer to ask once the reports are in,
// OnMigrationData takes in its turns, and FinalizeMigration lets turns flow again and resends what
// the others lack. The round's progress is kept in dpnet::State(): migrationTurns and reportedMask
// per slot, awaitingReports, then migrationAsked. Player removal is split as well:
// SpecialCommandKillNetworkPlayer queues numbers and ReleaseStaleReservations sends them.
constexpr uint32_t MigrationTurnBytes = 8;
// Type 15: type word, 16-bit length at 4, 8-bit count at 6, the data from 7, one pad byte.
constexpr uint32_t MigrationDataOffset = 7;
constexpr uint32_t MigrationDataOverhead = 8;
// The item count travels in a single byte of the packet, so 255 is the most it can state.
constexpr int32_t MaxMigrationItems = 255;
// The raw bytes of one type-15 packet's items before compression; zlib adds far less than the rest of 64 KiB.
constexpr size_t MaxMigrationRawBytes = 60000;
// FinalizeMigration sends this as a four-byte datum to a player whose join it ends.
constexpr uint32_t TerminateJoinLost = 0x00100000;

// Only logs the refusal; the caller still has to return without using the packet.
void MigrationDropped(int32_t slot, uint32_t size, const char* why)
{
    DPNetTraceLog("Migration packet of %u bytes from slot %d refused: %s\n", size, slot, why);
}

// Low byte first, independent of the machine's byte order and alignment: the bytes 01 02 00 00
// give 513. Callers must have checked that four bytes are there.
uint32_t ReadWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Counterpart of ReadWord. A turn of -1 goes out as FF FF FF FF and becomes -1 again when the
// reader casts the word to a signed number.
void PutWord(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The last item the turn client holds (its log's index), -1 when it holds none or does not exist.
int32_t LastHeldTurn()
{
    const CGameStreamClient* client = gamestream::Streams().executing.Get();
    if (client == nullptr)
        return -1;
    // The size is made signed before the subtraction, so an empty log gives -1 rather than a huge
    // unsigned value. A log of 41 items gives 40.
    return static_cast<int32_t>(client->GetLog().size()) - 1;
}

bool IsRunning()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING) != 0;
}

bool IsHosting()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
}

// Accepts any number, including the -1 that stands for no slot. A slot marked as left does not
// count even while its active flag is still set.
bool IsSlotInSession(int32_t slot)
{
    if (slot < 0 || slot >= CDPNetBase::MaxSlots)
        return false;
    const uint32_t flags = CDPNetBase::m_aPlayers[static_cast<size_t>(slot)].dwFlags;
    return (flags & CDPNetBase::SLOT_ACTIVE) != 0 && (flags & CDPNetBase::SLOT_LEFT) == 0;
}

// Counts the local slot too, so a result of 1 on a peer in the session means that nobody else
// remains.
int32_t CountActiveSlots()
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < CDPNetBase::MaxSlots; ++slot)
        count += IsSlotInSession(slot) ? 1 : 0;
    return count;
}

// The same eight bytes, type word and turn, serve a survivor's report and the host's request.
// ReceiveMigrationTurn tells them apart by who receives and who sent them.
void SendTurnReport(uint32_t to, int32_t turn)
{
    uint8_t packet[MigrationTurnBytes];
    PutWord(packet, NETPACKET_MIGRATION_TURN);
    PutWord(packet + 4, static_cast<uint32_t>(turn));
    CDPNetBase::SendTo(packet, sizeof(packet), to);
}

// Every turn the turn client holds becomes the history of the host's turn stream.
void HandTurnsToTurnStream()
{
    gamestream::SStreams& streams = gamestream::Streams();
    if (!streams.executing || !streams.turns)
        return;
    std::vector<CRefCountedPtr<CNetPacket>> items;
    streams.executing->AppendLog(items);
    streams.turns->SetHistory(items);
}

// The new host's reports are complete when every slot in the session has reported: the best (most advanced) one
// either is the host itself, which finalizes, or is asked for the turns after the host's own.
void EvaluateReports()
{
    dpnet::SSessionState& state = dpnet::State();
    if (!state.awaitingReports)
        return;
    const int32_t local = CDPNetBase::GetLocalSlot();
    // The host enters its own report afresh on each call, so its slot never holds up the loop
    // below.
    state.migrationTurns[static_cast<size_t>(local)] = LastHeldTurn();
    // One bit per slot, so slot numbers have to stay below 32.
    state.reportedMask |= 1u << local;
    // Starting with the host and replacing it only on a strictly larger turn means that a tie with
    // the host needs no transfer. With the host at 40 and slots 2 and 3 both at 42, slot 2 is
    // asked.
    int32_t best = local;
    for (int32_t slot = 0; slot < CDPNetBase::MaxSlots; ++slot)
    {
        // A player still joining holds no turns to report; the migration's end sends it away.
        if (!IsSlotInSession(slot) ||
            (CDPNetBase::m_aPlayers[static_cast<size_t>(slot)].dwFlags & CDPNetBase::SLOT_JOINER) != 0)
            continue;
        // One missing report ends the attempt with awaitingReports still set; the next report or
        // departure calls this again.
        if ((state.reportedMask & (1u << slot)) == 0)
            return;
        // Signed: a peer that holds no turn (-1) is the least advanced, not the most.
        if (state.migrationTurns[static_cast<size_t>(slot)] > state.migrationTurns[static_cast<size_t>(best)])
            best = slot;
    }
    // Cleared before FinalizeMigration or the request, so a late report is refused and cannot
    // start a second choice.
    state.awaitingReports = false;
    // The host's own turns go in first, because the turns asked for below continue after them.
    if (state.migrationTurns[static_cast<size_t>(local)] != -1)
        HandTurnsToTurnStream();
    if (best == local)
    {
        CDPNetBase::FinalizeMigration();
        return;
    }
    // OnMigrationData accepts turns from this slot alone, so it is set before the request goes
    // out.
    state.migrationAsked = best;
    // The request names the last turn the host holds: with 40 sent, the reply starts at item 41.
    SendTurnReport(CDPNetBase::m_aPlayers[static_cast<size_t>(best)].dpnid,
                   state.migrationTurns[static_cast<size_t>(local)]);
}

} // namespace

// ---- The migration. ----

void CDPNetBase::OnHostMigrate(int32_t isNewHost)
{
    // FinalizeMigration takes the same lock again further down this call, so the lock must allow
    // nesting in one thread.
    dpnet::CScopedNetLock lock;
    dpnet::SSessionState& state = dpnet::State();
    gamestream::SStreams& streams = gamestream::Streams();
    gamestream::ShowMessage(u"MigrationStarted ...\n");
    state.migrating = true;
    state.turnAtMigration = gamestream::Turns().clientTurn;
    DPNetTraceLog("Host migration began at %llu ms\n",
                  static_cast<unsigned long long>(platform::MonotonicNanoseconds() / 1000000u));
    state.balance = 0;
    state.balanceCount = 0;
    const bool running = IsRunning();
    if (isNewHost != 0)
    {
        gamestream::ShowMessage(u"I'm new host ...\n");
        // A peer still joining the running game cannot take it over. It marks the join as lost and
        // returns before any server is created and before the OnHostMigrated callback.
        if ((GetSessionFlags() & CNetSession::SESSION_JOINING_RUNNING_GAME) != 0)
        {
            SetSessionFlags(CNetSession::SESSION_JOIN_HOST_LOST);
            return;
        }
        // SESSION_HOST_CHANGED stays set until FinalizeMigration clears it; CheckLastPlayer reads
        // it to see that a migration is still open.
        SetSessionFlags(CNetSession::SESSION_HOST_CHANGED | CNetSession::SESSION_HOSTING);
        ClearSessionFlags(CNetSession::SESSION_CONNECTED);
        // The turn server has to be created before the reports are evaluated, since
        // HandTurnsToTurnStream does nothing without one.
        gamestream::CreateTurnServer();
        gamestream::CreateHostReceiver();
        if (running)
        {
            dpnet::StartSync();
            // The turn stream sends nothing until the migration is finalized: the history it takes over is not
            // complete before.
            state.hostAwaitsFinalize = true;
            // reportedMask is deliberately left as it is: ReceiveMigrationTurn may already have
            // stored reports that came in before this peer learned of its new role.
            state.awaitingReports = true;
            state.migrationAsked = -1;
            state.migrationTurns[static_cast<size_t>(GetLocalSlot())] = LastHeldTurn();
        }
    }
    if (running)
    {
        gamestream::CreateInputServer();
        // Runs on the new host and on the survivors alike, as for both of them turns now come from
        // the new host's slot.
        if (streams.executing)
            streams.executing->ResetSender(FindSlot(GetHostId()));
    }
    if (isNewHost != 0 && running)
    {
        // With nobody else in the session there is no report to wait for, so the host's own log
        // becomes the history at once.
        if (CountActiveSlots() <= 1)
        {
            state.awaitingReports = false;
            HandTurnsToTurnStream();
            FinalizeMigration();
        }
        else
            EvaluateReports();
    }
    // A survivor only reports what it holds. Anything it lacks is resent by the host's
    // FinalizeMigration.
    if (isNewHost == 0 && running && streams.executing)
    {
        const int32_t hostSlot = FindSlot(GetHostId());
        const CWStr name = hostSlot >= 0 ? m_aPlayers[static_cast<size_t>(hostSlot)].strName : CWStr();
        gamestream::ShowMessage(CStr(StrFormat("New host : %s\n", name.ToStr().c_str())).ToWStr().c_str());
        SendTurnReport(GetHostId(), LastHeldTurn());
        if (streams.input)
            streams.input->Reset(GetPeer());
    }
    // Called last, after the roles and streams are set up, and with the network lock still held.
    if (OnHostMigrated.fn != nullptr)
        OnHostMigrated.fn(isNewHost, OnHostMigrated.context);
}

// Stores one survivor's turn and tries to complete the round. ReceiveMigrationTurn has already
// checked that the packet holds the eight bytes read here.
void CDPNetBase::OnMigrationTurnReport(int32_t slot, const uint8_t* packet, uint32_t size)
{
    dpnet::CScopedNetLock lock;
    dpnet::SSessionState& state = dpnet::State();
    if (!IsRunning())
    {
        MigrationDropped(slot, size, "no game runs");
        return;
    }
    if (!IsSlotInSession(slot) || slot == GetLocalSlot())
    {
        MigrationDropped(slot, size, "a turn report from a slot that is not an active player");
        return;
    }
    // Once the reports are evaluated a late one must not change migrationTurns, which the transfer
    // and the final resend work from.
    if (!state.awaitingReports)
    {
        MigrationDropped(slot, size, "no migration waits for reports");
        return;
    }
    SetSessionFlags(CNetSession::SESSION_HOST_CHANGED);
    state.migrationTurns[static_cast<size_t>(slot)] = static_cast<int32_t>(ReadWord(packet + 4));
    state.reportedMask |= 1u << slot;
    EvaluateReports();
}

// Answers the host's request on the most advanced peer: copies the items after the named turn from
// its own log, in order, into one packet. What does not fit is left for the host's next request.
void CDPNetBase::SendMigrationData(const uint8_t* packet, uint32_t size)
{
    dpnet::CScopedNetLock lock;
    const CGameStreamClient* client = gamestream::Streams().executing.Get();
    if (client == nullptr || !IsRunning() || size < MigrationTurnBytes)
        return;
    // The last turn the host holds; -1 makes the copy start at item 0.
    const auto after = static_cast<int32_t>(ReadWord(packet + 4));
    const std::vector<CRefCountedPtr<CNetPacket>>& log = client->GetLog();
    // The items after the asked one, as many as one packet's count and length take.
    uint8_t* block = nullptr;
    // The stream fills in block and length, and the block then belongs to this function, which
    // frees it with delete[] on both ways out.
    int32_t length = 0;
    int32_t count = 0;
    {
        // The two low bits of the shared stream mode are replaced by write mode; the other bits
        // are kept, and OnMigrationData builds its read mode the same way.
        CMemoryStream stream(&block, &length, (m_dwStreamMode & ~3u) | CStream::ModeWrite);
        size_t raw = 0;
        for (size_t i = static_cast<size_t>(std::max(after + 1, 0)); i < log.size() && count < MaxMigrationItems; ++i)
        {
            const CNetPacket& item = *log[i];
            const size_t bytes = 8 + static_cast<size_t>(std::max(item.m_nSize, 0));
            // Stops before the item that would pass the limit, so only whole items are sent. The 8
            // bytes added per item are its sender and size words.
            if (raw + bytes > MaxMigrationRawBytes)
                break;
            raw += bytes;
            // Sender, size, then the bytes: LoadHistory on the host has to read them in this
            // order.
            stream.WriteUInt(item.m_dpnidSender).WriteInt(item.m_nSize);
            if (item.m_nSize > 0)
                stream.write(item.m_pData, item.m_nSize);
            ++count;
        }
        // Closed inside the scope so that block and length are final before they are checked and
        // copied below.
        stream.Close();
    }
    // The length field has 16 bits and the whole packet is held to 65535 bytes, which leaves at
    // most 65527 for the data.
    if (length < 0 || static_cast<uint32_t>(length) + MigrationDataOverhead > 0xFFFFu)
    {
        DPNetTraceLog("Migration data of %d bytes does not fit a packet\n", length);
        delete[] block;
        return;
    }
    // Zero-filled, so the pad byte after the data is 0 without being written.
    std::vector<uint8_t> reply(static_cast<size_t>(length) + MigrationDataOverhead, 0);
    PutWord(reply.data(), NETPACKET_MIGRATION_DATA);
    // Low byte first: a length of 300 is stored as 2C 01.
    reply[4] = static_cast<uint8_t>(length);
    reply[5] = static_cast<uint8_t>(length >> 8);
    reply[6] = static_cast<uint8_t>(count);
    if (length > 0)
        std::copy(block, block + length, reply.begin() + MigrationDataOffset);
    delete[] block;
    SendTo(reply.data(), reply.size(), GetHostId());
}

// Adds the asked peer's turns to the host's history, then either asks the same peer for more or
// finalizes. ReceiveMigrationData has checked that the header bytes are there.
void CDPNetBase::OnMigrationData(int32_t slot, const uint8_t* packet, uint32_t size)
{
    dpnet::CScopedNetLock lock;
    dpnet::SSessionState& state = dpnet::State();
    if (!IsHosting() || !IsRunning() || state.migrationAsked < 0 || slot != state.migrationAsked)
    {
        MigrationDropped(slot, size, "migration data that was not asked for");
        return;
    }
    const uint32_t length = static_cast<uint32_t>(packet[4]) | static_cast<uint32_t>(packet[5]) << 8;
    const int32_t count = packet[6];
    // Has to come before the copy, which trusts the length: a stated length of 100 needs a packet
    // of at least 108 bytes.
    if (size < length + MigrationDataOverhead)
    {
        MigrationDropped(slot, size, "shorter than its data");
        return;
    }
    CGameStreamServer* turns = gamestream::Streams().turns.Get();
    if (turns == nullptr)
        return;
    // The stream wants a writable pointer and the packet is const, so it reads from a copy.
    std::vector<uint8_t> data(packet + MigrationDataOffset, packet + MigrationDataOffset + length);
    uint8_t* block = data.data();
    auto bytes = static_cast<int32_t>(data.size());
    bool good = false;
    {
        CMemoryStream stream(&block, &bytes, (m_dwStreamMode & ~3u) | CStream::ModeRead);
        good = turns->LoadHistory(stream, count);
        stream.Close();
    }
    if (!good)
    {
        MigrationDropped(slot, size, "its turns do not read");
        return;
    }
    const int32_t local = GetLocalSlot();
    // A reference, so the host's entry grows with each packet. With 40 held and 400 reported, a
    // packet of 255 items makes it 295 and the next request names 295; 105 more make it 400 and
    // the migration is finalized.
    int32_t& held = state.migrationTurns[static_cast<size_t>(local)];
    held += count;
    // A full packet may not have held everything: the same peer is asked for the rest.
    if (count == MaxMigrationItems || (count > 0 && held < state.migrationTurns[static_cast<size_t>(slot)]))
    {
        SendTurnReport(m_aPlayers[static_cast<size_t>(slot)].dpnid, held);
        return;
    }
    FinalizeMigration();
}

// Ends the migration on host and client: resets turn closing, input and the waiting flags. Only a
// host goes on to drop joining players and resend turns, for which migrationTurns must still hold
// the reports.
void CDPNetBase::FinalizeMigration()
{
    dpnet::CScopedNetLock lock;
    dpnet::SSessionState& state = dpnet::State();
    gamestream::SStreams& streams = gamestream::Streams();
    gamestream::STurnState& turns = gamestream::Turns();
    gamestream::ShowMessage(u"Finalize migration\n");
    ClearSessionFlags(CNetSession::SESSION_HOST_CHANGED);
    // The new host's turn closing starts over: no turn closed yet, and every player's input counts as arrived now,
    // so that turns flow at once. The executed turns keep their count: the checksums are numbered by it.
    const uint32_t tick = turns.threadTick;
    turns.serverTurn = 0;
    // Both ticks take the one value read above, so they start out equal.
    turns.lastClosedTick = tick;
    turns.firstClosedTick = tick;
    turns.serverWaiting = false;
    state.clientTurn.fill(turns.clientTurn);
    state.lastInputTurn.fill(0);
    state.choices = {};
    if (streams.input)
        streams.input->Reset(GetPeer());
    // Lifts the hold that OnHostMigrate put on the turn stream, whose history is now in place.
    state.hostAwaitsFinalize = false;
    state.awaitingReports = false;
    state.migrationAsked = -1;
    if (IsHosting())
    {
        const int32_t local = GetLocalSlot();
        const int32_t localTurn = state.migrationTurns[static_cast<size_t>(local)];
        for (int32_t slot = 0; slot < MaxSlots; ++slot)
        {
            SPlayerSlot& entry = m_aPlayers[static_cast<size_t>(slot)];
            if ((entry.dwFlags & SLOT_JOINER) != 0 && entry.dpnid != 0)
            {
                // The joining flag is cleared before the peer is destroyed, and the slot is
                // skipped so that it is neither made active nor sent turns.
                entry.dwFlags &= ~SLOT_JOINER;
                uint8_t datum[4];
                PutWord(datum, TerminateJoinLost);
                if (PeerSession* peer = GetPeer())
                    peer->DestroyPeer(entry.dpnid, datum, sizeof(datum));
                continue;
            }
            if ((entry.dwFlags & SLOT_ACTIVE) == 0)
                continue;
            SetSlotActive(slot, 1);
            const int32_t turn = state.migrationTurns[static_cast<size_t>(slot)];
            // Sends just the gap: with the host at 42 and this player at 40, items 41 to 42. A
            // player that reported -1 gets everything from item 0.
            if (slot != local && turn != localTurn && streams.turns)
                streams.turns->ResendRange(entry.dpnid, turn + 1, localTurn, GetPeer());
        }
    }
    // Cleared only after the loop above has used the reports, so that the next migration starts
    // without old ones.
    state.migrationTurns.fill(0);
    state.reportedMask = 0;
}

bool CDPNetBase::IsMigrating()
{
    return dpnet::State().migrating;
}

int32_t CDPNetBase::GetMigrationTurn(int32_t slot)
{
    // A slot out of range gives 0, which is also what an entry holds outside a migration.
    if (slot < 0 || slot >= MaxSlots)
        return 0;
    dpnet::CScopedNetLock lock;
    return dpnet::State().migrationTurns[static_cast<size_t>(slot)];
}

// ---- Departed players. ----

int32_t CDPNetBase::SpecialCommandKillNetworkPlayer()
{
    dpnet::CScopedNetLock lock;
    if (!IsHosting())
        return 0;
    // The whole table is checked before anything is changed, so a join in progress leaves every
    // reservation as it was.
    for (const SPlayerSlot& entry : m_aPlayers)
    {
        const uint32_t flags = entry.dwFlags;
        if ((flags & (SLOT_NEW | SLOT_ACTIVE)) != 0 && (flags & (SLOT_JOINER | SLOT_JOIN_UNCONFIRMED)) != 0)
            return 0;
    }
    const CLocalPlayer* controller = CGame::GetLocalController();
    const CPlayer* own = controller != nullptr ? controller->GetPlayer() : nullptr;
    // -1 matches no number in the loop below, so without a local player none is skipped.
    const int32_t ownNumber = own != nullptr ? own->GetNumber() : -1;
    const int32_t world = own != nullptr ? own->GetWorldIndex() : 0;
    for (int32_t number = 0; number < 16; ++number)
    {
        if (number == ownNumber)
            continue;
        if (const CGamePlayer* player = CGame::GetPlayer(number))
        {
            const CPlayer* side = player->GetPlayer(world);
            // A side that has an AI object which is switched off is not played by the computer, so
            // its reservation stays.
            if (side != nullptr && side->GetAI() != nullptr && side->IsAIEnabled() == 0)
                continue;
        }
        for (SPlayerSlot& entry : m_aPlayers)
        {
            // Only a slot that is no longer active and is still reserved for this number marks a
            // departed player.
            if ((entry.dwFlags & SLOT_ACTIVE) != 0 || entry.iffReserved != number)
                continue;
            entry.iffReserved = -1;
            DPNetTraceLog("Departed player %d leaves the game\n", number);
            // The number is only queued here; ReleaseStaleReservations sends it through the local
            // controller.
            dpnet::State().pendingRemovals.push_back(number);
        }
    }
    return 1;
}

// ---- What the session calls. ----
namespace dpnet
{

void ResetMigration()
{
    SSessionState& state = State();
    state.migrationTurns.fill(0);
    state.reportedMask = 0;
    state.migrating = false;
    // -1 stands for nobody asked, since 0 is a valid slot.
    state.migrationAsked = -1;
    state.awaitingReports = false;
    state.hostAwaitsFinalize = false;
    state.turnAtMigration = -1;
    state.pendingRemovals.clear();
    state.balance = 0;
    state.balanceCount = 0;
    state.waitingPlayer = -1;
}

void OnHostMigration(int32_t isNewHost)
{
    CDPNetBase::OnHostMigrate(isNewHost);
}

void CompleteHostMigration()
{
    CDPNetBase::FinalizeMigration();
}

// Sorts a turn packet by role: a host takes it as a report, a client answers it as a request if it
// comes from the current host, and otherwise keeps it as an early report.
void ReceiveMigrationTurn(int32_t hosting, int32_t slot, const uint8_t* packet, uint32_t size)
{
    // Checked once here for all three uses, each of which reads the turn from bytes 4 to 7.
    if (size < MigrationTurnBytes)
    {
        MigrationDropped(slot, size, "a turn report is 8 bytes");
        return;
    }
    if (hosting != 0)
    {
        CDPNetBase::OnMigrationTurnReport(slot, packet, size);
        return;
    }
    // A client gives its turns only to the host that asks. A survivor's report may arrive before this peer learns
    // that it is the new host: it is kept for then.
    if (slot >= 0 && slot < CDPNetBase::MaxSlots &&
        CDPNetBase::m_aPlayers[static_cast<size_t>(slot)].dpnid == CDPNetBase::GetHostId())
    {
        CDPNetBase::SendMigrationData(packet, size);
        return;
    }
    if (!IsRunning() || !IsSlotInSession(slot) || slot == CDPNetBase::GetLocalSlot())
    {
        MigrationDropped(slot, size, "a turn report from a slot that is not an active player");
        return;
    }
    CDPNetBase::Lock();
    SSessionState& state = State();
    state.migrationTurns[static_cast<size_t>(slot)] = static_cast<int32_t>(ReadWord(packet + 4));
    // The bit waits in the mask until OnHostMigrate evaluates the reports, and this survivor then
    // counts as having reported.
    state.reportedMask |= 1u << slot;
    CDPNetBase::Unlock();
}

// The eight bytes checked here cover the length and count fields that OnMigrationData reads before
// it can compare the size with the stated length.
void ReceiveMigrationData(int32_t slot, const uint8_t* packet, uint32_t size)
{
    if (size < MigrationDataOverhead)
    {
        MigrationDropped(slot, size, "shorter than its header");
        return;
    }
    CDPNetBase::OnMigrationData(slot, packet, size);
}

void CheckLastPlayer(int32_t slot)
{
    (void)slot;
    SSessionState& state = State();
    if (!IsHosting() || !IsRunning())
        return;
    const int32_t active = CountActiveSlots();
    // The migration is still open and only this host remains, so its own turns are the most
    // advanced there are.
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOST_CHANGED) != 0 && active == 1)
    {
        state.awaitingReports = false;
        HandTurnsToTurnStream();
        CDPNetBase::FinalizeMigration();
        gamestream::ShowMessage(u"I'm the last player in the game ...\n");
        CDPNetBase::SpecialCommandKillNetworkPlayer();
        return;
    }
    // A survivor that leaves while the new host waits for its report or its turns no longer holds it up.
    if (state.awaitingReports)
        EvaluateReports();
    else if (state.migrationAsked >= 0 && !IsSlotInSession(state.migrationAsked))
    {
        // The choice is made again among those left. If slot 2 with 42 has gone, the host holds 40
        // and slot 3 reported 41, slot 3 is asked next; the stored reports are still valid, so
        // nobody has to report twice.
        state.migrationAsked = -1;
        state.awaitingReports = true;
        EvaluateReports();
    }
}

// Sends the queued removals, then frees the reservations of inactive slots whose side the computer
// does not play.
void ReleaseStaleReservations()
{
    CLocalPlayer* controller = CGame::GetLocalController();
    std::vector<int32_t> removals;
    // The list is emptied by the swap before anything is sent, so each number is handled once and
    // the loop does not run over the shared list.
    removals.swap(State().pendingRemovals);
    if (controller != nullptr)
        for (int32_t number : removals)
            controller->SendPlayerLeft(number);
    const CPlayer* own = controller != nullptr ? controller->GetPlayer() : nullptr;
    if (own == nullptr)
        return;
    const int32_t world = own->GetWorldIndex();
    for (CDPNetBase::SPlayerSlot& entry : CDPNetBase::m_aPlayers)
    {
        if ((entry.dwFlags & CDPNetBase::SLOT_ACTIVE) != 0 || entry.iffReserved < 0)
            continue;
        const CGamePlayer* player = CGame::GetPlayer(entry.iffReserved);
        const CPlayer* side = player != nullptr ? player->GetPlayer(world) : nullptr;
        // A reservation outlives its player only while the side exists and its AI is enabled; a
        // missing player or side frees it too.
        if (side == nullptr || side->IsAIEnabled() == 0)
            entry.iffReserved = -1;
    }
}

} // namespace dpnet
