// Players joining a running game: the host's admission, question, save, upload and finalize, the joiner's load, and
// the type-17 messages between them.
#include "app/state/CGame.h"
#include "app/state/SaveHeader.h"
#include "core/CFileStream.h"
#include "core/CGuid.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/INTERFACE3/services/MarkupEscape.h"
#include "core/Format.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/CStateCrc.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/DynamicConnection.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/NetStreamWire.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/ScreenMessages.h"
#include "world/CW.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <random>

using namespace platform::net;

namespace
{

using Slot = CDPNetBase::SPlayerSlot;

// DestroyJoiner sends one of these two words with the disconnect, so a refusal and a cancelled
// join can be told apart.
constexpr uint32_t TerminateJoinRefused = 0x100000;
constexpr uint32_t TerminateJoinCancelled = 0x200000;
// DecideJoin's answer for a connect it turns away; it answers 0 to let one in.
constexpr uint32_t Refuse = 0xFFFFFFFFu;
// The flags a joiner's slot loses when it becomes an active player (it keeps JOINER_CONNECTED and UNCONFIRMED).
constexpr uint32_t JoinProgressFlags = CDPNetBase::SLOT_JOIN_ACCEPTED | CDPNetBase::SLOT_JOIN_REFUSED |
                                       CDPNetBase::SLOT_GAME_SENT | CDPNetBase::SLOT_GAME_LOADED |
                                       CDPNetBase::SLOT_IN_SENT_MAP | CDPNetBase::SLOT_ANNOUNCE_JOIN |
                                       CDPNetBase::SLOT_JOIN_CANCELLED;

// One instance serves both roles: a host uses the save fields, a joiner the received game, its
// number flag and the connect time. ResetJoinState replaces it as a whole, so a new field needs a
// default that means nothing has happened yet.
struct SJoinState
{
    // Raised before each save is tried, so the first save is number 1 and a failed save still uses
    // up its number.
    int32_t saveNumber = 0;
    // True from a successful save until the pause ends or the game streams restart. While it is
    // true, further joiners of the same pause are sent the same file.
    bool saveMade = false;
    // The host's executed turns when its save was made: the players must have reached them before the joiners
    // are taken in, or they would go on from another point of the game.
    int32_t pauseTurn = 0;
    // Joiner: the id of the host's saved game to load (all zero: none), and whether the host gave this machine its
    // player number (the save is loaded only then; its upload may overtake the message).
    std::array<uint8_t, 16> uploadedGame = {};
    bool numberGiven = false;
    bool playersFinalized = false;
    // Joiner: when its connect completed (the join time is traced from it).
    std::chrono::steady_clock::time_point connectedAt;
};

// Uses the steady clock, so a change of the system time does not disturb it. The 32-bit result
// wraps after about 49 days.
uint32_t MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Atomic because SetJoinAnswer and GetJoinAnswer use it without taking the network lock.
std::atomic<int32_t> g_joinAnswer{-1};
// Each hook left empty falls back to the real game: IsOpenSide, DefaultSave, DefaultLoad or
// SwitchLocalPlayer.
dynconn::SGameHooks g_hooks;

SJoinState& JoinState()
{
    static SJoinState state;
    return state;
}


// Returns nothing, so that a message handler can log the reason and leave in a single return
// statement.
void JoinDropped(uint32_t sender, uint32_t size, const char* why)
{
    DPNetTraceLog("Join message of %u bytes from %u dropped: %s\n", size, sender, why);
}

uint32_t SessionFlags()
{
    return CDPNetBase::GetSessionFlags();
}

bool Hosting()
{
    return (SessionFlags() & CNetSession::SESSION_HOSTING) != 0;
}

bool JoiningRunningGame()
{
    return (SessionFlags() & CNetSession::SESSION_JOINING_RUNNING_GAME) != 0;
}

// Null when the id has no slot. The pointer leads into the static slot array, so it stays valid,
// but the slot behind it can later belong to another player.
Slot* SlotOf(uint32_t dpnid)
{
    const int32_t slot = CDPNetBase::FindSlot(dpnid);
    return slot >= 0 && slot < CDPNetBase::MaxSlots ? &CDPNetBase::m_aPlayers[static_cast<size_t>(slot)] : nullptr;
}

// A slot counts as occupied through NEW or ACTIVE alone. Other flags may outlast the player, so
// they prove nothing without this test.
bool IsPresent(const Slot& slot)
{
    return (slot.dwFlags & (CDPNetBase::SLOT_NEW | CDPNetBase::SLOT_ACTIVE)) != 0;
}

bool IsJoinerSlot(const Slot& slot)
{
    return (slot.dwFlags & CDPNetBase::SLOT_JOINER) != 0 && IsPresent(slot);
}

// A departed player whose game player still exists keeps its number in iffReserved, and the slot
// must not go to somebody else until that is -1 again.
bool IsFreeSlot(const Slot& slot)
{
    return !IsPresent(slot) && slot.iffReserved == -1;
}

// A joiner on its way in: a present slot that is a joiner or has joined without the game's confirmation yet.
bool IsJoinInProgress(const Slot& slot)
{
    return IsPresent(slot) &&
           (slot.dwFlags & (CDPNetBase::SLOT_JOINER | CDPNetBase::SLOT_JOIN_UNCONFIRMED)) != 0;
}

// A human side of the game that nobody plays: it has a player object, no computer player acts for it, and no
// active slot holds its number.
bool IsOpenSide(int32_t number)
{
    CGamePlayer* gamePlayer = CGame::GetPlayer(number);
    CPlayer* player = gamePlayer != nullptr ? gamePlayer->GetPlayer(0) : nullptr;
    return player != nullptr && player->IsAIEnabled() == 0 && gamePlayer->m_control == CGamePlayer::ControlHuman;
}

// A number mapped to an id without a slot, or to a slot that is not active, still counts as free.
// This includes numbers already promised to joiners on their way in, so callers must allow for
// those: FindFreeJoinPlayerNumber counts the joiners, and SendGameToJoiner compares iffJoin.
bool IsFreePlayerNumber(int32_t number)
{
    if (!(g_hooks.openSide ? g_hooks.openSide(number) : IsOpenSide(number)))
        return false;
    for (const auto& [dpnid, iff] : dpnet::State().dpid2Iff)
    {
        if (iff != number)
            continue;
        const Slot* slot = SlotOf(dpnid);
        if (slot != nullptr && (slot->dwFlags & CDPNetBase::SLOT_ACTIVE) != 0)
            return false;
    }
    return true;
}

// The id stays all zero while there is no world 0.
std::array<uint8_t, 16> LevelFileId()
{
    std::array<uint8_t, 16> id = {};
    if (const CW* world = CGame::GetWorld(0))
        id = world->m_landGuid.ToBytes();
    return id;
}

// Host decisions about the join pause go into the local command stream as one-byte commands
// instead of being carried out here. Without an input stream the item is dropped silently; a full
// ring is logged.
void QueueHostItem(uint8_t item)
{
    CGameStreamServer* input = gamestream::Streams().input.Get();
    if (input == nullptr)
        return;
    if (CDPNetBase::QueueSpecialCommand(*input, &item, 1, CDPNetBase::GetLocalId(), 1) == 0)
        DPNetTraceLog("Join item %u not queued: the local command stream is full\n", static_cast<uint32_t>(item));
}

// Sends a message that consists of its first word only, 4 bytes in all, which is the size the host
// demands of a joiner's report.
void SendWord(uint32_t word, uint32_t to)
{
    std::vector<uint8_t> packet;
    netstream::PutWord(packet, word);
    CDPNetBase::SendTo(packet.data(), packet.size(), to);
}

// Only asks the peer session to end the connection. The slot's flags are left as they are, so
// StepJoining asks again in a later step if the slot is still a present joiner.
void DestroyJoiner(const Slot& slot, uint32_t datum)
{
    PeerSession* peer = CDPNetBase::GetPeer();
    if (peer == nullptr)
        return;
    std::vector<uint8_t> data;
    netstream::PutWord(data, datum);
    peer->DestroyPeer(slot.dpnid, data.data(), data.size());
}

// The game is held at the point every player stopped for the join: the host executed the pause turn and holds no
// turn that would still advance the game.
bool GameHeldForJoin()
{
    const gamestream::STurnState& turns = gamestream::Turns();
    const CGameStreamClient* executing = gamestream::Streams().executing.Get();
    // Both pause marks must be set and the queue empty, because a turn still queued would move the
    // game past the point about to be saved. A missing executing stream counts as an empty queue.
    return turns.hostPaused && turns.paused && (executing == nullptr || executing->CountQueuedTurns() == 0);
}

// Every player already in the game has executed the turns the host had when it saved.
bool PlayersReachedSave()
{
    const dpnet::SSessionState& state = dpnet::State();
    for (int32_t i = 0; i < CDPNetBase::MaxSlots; ++i)
    {
        const Slot& slot = CDPNetBase::m_aPlayers[static_cast<size_t>(i)];
        if ((slot.dwFlags & CDPNetBase::SLOT_ACTIVE) == 0 || (slot.dwFlags & CDPNetBase::SLOT_LOCAL) != 0 ||
            (slot.dwFlags & CDPNetBase::SLOT_JOINER) != 0)
            continue;
        // With pauseTurn 120, one player at 120 and another at 118 give false; once the second
        // reports 120 the answer is true. The local slot and the joiners are skipped above, so a
        // host playing alone passes at once.
        if (state.clientTurn[static_cast<size_t>(i)] < JoinState().pauseTurn)
            return false;
    }
    return true;
}

int32_t DefaultSave(const char* name, const CWStr& description)
{
    return CGame::SaveGame(name, description.c_str(), 0, 0, nullptr, 1);
}

int32_t DefaultLoad(const char* name)
{
    return CGame::LoadGame(name, 0, 1, 1);
}

// The host saves the running game for the joiners of this pause (once per pause).
bool MakeJoinSave()
{
    SJoinState& join = JoinState();
    if (join.saveMade)
        return true;
    ++join.saveNumber;
    const CStr name = StrFormat(dynconn::SaveNameFormat, join.saveNumber);
    CWStr description;
    FormatSaveTime(description);
    const auto& save = g_hooks.save ? g_hooks.save : DefaultSave;
    join.saveMade = save(name.c_str(), description) != 0;
    // Taken directly after the save, while the game is held, so it names the turn the file stands
    // at. PlayersReachedSave compares the other players with it.
    join.pauseTurn = gamestream::Turns().clientTurn;
    // Used for the trace line only; it stays -1 when the save failed or its file cannot be opened.
    int32_t bytes = -1;
    if (join.saveMade)
    {
        CStr physical;
        CSWDFileSystem::Instance().GetPhysicalPath(physical, name.c_str());
        CFileStream file;
        if (!physical.IsEmpty() && file.Open(physical.c_str(), CStream::ModeRead) != 0)
        {
            bytes = file.GetFileSize();
            file.Close();
        }
    }
    TraceLog("Net: join save %s %s at tick %u (%d bytes)\n", name.c_str(), join.saveMade ? "written" : "failed",
             CGame::GetGameTick(), bytes);
    return join.saveMade;
}

// The accepted, connected joiner gets a player number, the save and its upload.
void SendGameToJoiner(int32_t index, Slot& slot)
{
    std::vector<int32_t> free;
    for (int32_t number = 0; number < dynconn::PlayerNumbers; ++number)
    {
        if (!IsFreePlayerNumber(number))
            continue;
        // A number given to another joiner still passes IsFreePlayerNumber, since that joiner is
        // not active yet. Without this test two joiners of one pause could get the same side.
        const bool held = std::any_of(CDPNetBase::m_aPlayers.begin(), CDPNetBase::m_aPlayers.end(),
                                      [number](const Slot& other)
                                      { return IsJoinerSlot(other) && other.iffJoin == number; });
        if (!held)
            free.push_back(number);
    }
    // The order matters: without a free number no save is tried. A save that exists from an
    // earlier joiner of this pause is reused.
    if (free.empty() || !MakeJoinSave())
    {
        TraceLog("Net: join of %s refused: %s\n", slot.strName.ToStr().c_str(),
                 free.empty() ? "no player number is free" : "the game could not be saved");
        // Trading the accepted flag for the refused one lets the next StepJoining disconnect this
        // joiner by the same path as a refusal by the user.
        slot.dwFlags = (slot.dwFlags & ~CDPNetBase::SLOT_JOIN_ACCEPTED) | CDPNetBase::SLOT_JOIN_REFUSED;
        return;
    }
    // Which free side a joiner gets is the host's choice alone: it travels in the message.
    std::minstd_rand draw(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // With free numbers 2, 5 and 7 and a draw of 10, 10 % 3 is 1 and the joiner gets 5. The list
    // is not empty here, so the remainder is defined.
    const int32_t number = free[draw() % free.size()];
    const std::vector<uint8_t> init = dynconn::BuildInitPlayer(number);
    // The number is sent apart from the file, and the joiner does not load the save before it has
    // both, whichever arrives first.
    CDPNetBase::SendTo(init.data(), init.size(), slot.dpnid);
    slot.iffJoin = number;
    const CStr name = StrFormat(dynconn::SaveNameFormat, JoinState().saveNumber);
    const int32_t started = CDPNetBase::SendFileToSlot(index, name.c_str());
    // Set even when the upload is only queued. It keeps StepJoining from sending the game twice,
    // and without it the host drops the joiner's report that the game is loaded.
    slot.dwFlags |= CDPNetBase::SLOT_GAME_SENT;
    TraceLog("Net: join of %s: player %d, upload of %s %s\n", slot.strName.ToStr().c_str(), number, name.c_str(),
             started != 0 ? "started" : "queued");
    if (CLocalPlayer* controller = CGame::GetLocalController())
        controller->ShowDynamicConnectionStatus(slot.strName, slot.dpnid);
}

void SendFinalize()
{
    dynconn::SFinalize message;
    for (const auto& [dpnid, iff] : dpnet::State().dpid2Iff)
    {
        // ParseFinalize rejects a message with more than MaxListed pairs in a list, so one pair
        // too many would lose the whole finalize.
        if (static_cast<int32_t>(message.oldPairs.size()) < dynconn::MaxListed)
            message.oldPairs.push_back({dpnid, iff});
    }
    for (Slot& slot : CDPNetBase::m_aPlayers)
    {
        // Only joiners that have loaded the game and hold a valid number are taken in. The range
        // test also keeps the shift below within the mask.
        if ((slot.dwFlags & CDPNetBase::SLOT_GAME_LOADED) == 0 || !IsJoinerSlot(slot) || slot.iffJoin < 0 ||
            slot.iffJoin >= dynconn::PlayerNumbers)
            continue;
        message.newPairs.push_back({slot.dpnid, slot.iffJoin});
        // Joiners with the numbers 2 and 5 give 0x4 | 0x20, a mask of 0x24.
        message.newMask |= 1u << slot.iffJoin;
        // Marks the joiner as already listed. StepJoining then no longer counts it as ready, so no
        // second finalize is sent while this one is under way.
        slot.dwFlags |= CDPNetBase::SLOT_IN_SENT_MAP;
    }
    const std::vector<uint8_t> packet = dynconn::BuildFinalize(message);
    // The host changes neither its player map nor its streams here. That happens in ApplyFinalize,
    // which runs only when the message is received, on the host as on the other peers.
    CDPNetBase::SendTo(packet.data(), packet.size(), AllPlayers);
    TraceLog("Net: joiners finalized, mask 0x%X at tick %u\n", message.newMask, CGame::GetGameTick());
}

// A player the host took in whom this peer never entered (it arrived before this peer opened its game to joiners):
// it gets a free slot as a joiner now, named as the peer session names it.
Slot* EnterLateJoiner(uint32_t dpnid)
{
    PeerSession* peer = CDPNetBase::GetPeer();
    PeerInfo info;
    const auto free = std::find_if(CDPNetBase::m_aPlayers.begin(), CDPNetBase::m_aPlayers.end(), IsFreeSlot);
    // Without a peer session, a free slot or the player's data nothing has been written yet, and
    // the caller leaves this player out.
    if (peer == nullptr || free == CDPNetBase::m_aPlayers.end() || Failed(peer->GetPeerInfo(dpnid, info)))
        return nullptr;
    free->strName = CWStr(info.name.c_str(), static_cast<int32_t>(info.name.size()));
    free->dpnid = dpnid;
    free->iffJoin = -1;
    // The joiner flag is needed although the player is about to become active, because
    // ActivateJoiner turns away a slot without it.
    free->dwFlags = CDPNetBase::SLOT_NEW | CDPNetBase::SLOT_JOINER;
    // Ties the id to the slot's index, which ActivateJoiner looks up again right after this.
    dpnet::State().dpid2Slot[dpnid] = static_cast<int32_t>(free - CDPNetBase::m_aPlayers.begin());
    DPNetTraceLog("Joiner %u entered at its finalize\n", dpnid);
    return &*free;
}

// A joiner's slot becomes an active player's.
void ActivateJoiner(uint32_t dpnid, bool enterMissing)
{
    Slot* slot = SlotOf(dpnid);
    if (slot == nullptr && enterMissing)
        slot = EnterLateJoiner(dpnid);
    // A slot that is no joiner is left alone, so a pair naming a player who is already active does
    // no harm.
    if (slot == nullptr || (slot->dwFlags & CDPNetBase::SLOT_JOINER) == 0)
        return;
    // From here on the player's number is the one in dpid2Iff, which ApplyFinalize wrote just
    // before; iffJoin only carries it during the join.
    slot->iffJoin = -1;
    CDPNetBase::SetSlotActive(CDPNetBase::FindSlot(dpnid), 1);
    // A joiner that has gone through every stage holds 0x7701 (new, joiner, connected, accepted,
    // sent, loaded, in the map) and leaves with 0x280, connected and active.
    slot->dwFlags = (slot->dwFlags & ~(CDPNetBase::SLOT_NEW | CDPNetBase::SLOT_JOINER | JoinProgressFlags)) |
                    CDPNetBase::SLOT_ACTIVE;
    // The player lists show the new player at the next receive step.
    dpnet::State().playersChanged = true;
}

// Every peer starts the turns anew from the point the game was held at.
void RestartGameStreams(bool hosting)
{
    gamestream::STurnState& turns = gamestream::Turns();
    // Read before ResetTurns and written back afterwards on the host, so that the hold for the
    // join outlasts the restart of the turns.
    const bool heldForJoin = turns.hostPaused;
    if (hosting)
    {
        // Only the host makes turns and receives every player's input, so only it needs these two.
        // The input stream and the executing stream below exist on every peer.
        gamestream::CreateTurnServer();
        gamestream::CreateHostReceiver();
    }
    gamestream::CreateInputServer();
    gamestream::CreateExecutingClient();
    gamestream::ResetTurns(turns.threadTick);
    // The checkpoints count the new turns; the first comparison has no earlier checkpoint of them.
    ResetStateCrc();
    SetStateCrcSkip(true);
    // The per-slot turn values below belong to the host's turn making, so the other peers are done
    // here.
    if (!hosting)
        return;
    turns.hostPaused = heldForJoin;
    // Every player counts as heard at the first new turn: the players' new streams send nothing until they have
    // executed turns, and one they sent before the host made its streams anew is gone.
    dpnet::SSessionState& state = dpnet::State();
    // An active slot starts at turn 0, an inactive one at -1.
    for (size_t slot = 0; slot < CDPNetBase::MaxSlots; ++slot)
        state.lastInputTurn[slot] = state.slotActive[slot] != 0 ? 0 : -1;
    state.clientTurn.fill(0);
    state.choices = {};
    // Giving each slot the activity it already has changes no slot, but makes the three slot
    // choices anew from the turn values just reset.
    for (int32_t slot = 0; slot < CDPNetBase::MaxSlots; ++slot)
        CDPNetBase::SetSlotActive(slot, state.slotActive[static_cast<size_t>(slot)]);
    // Queued only after the input stream was made anew, since an item put into the old stream
    // would be gone with it.
    if (heldForJoin)
        QueueHostItem(dynconn::ItemJoinersFinalized);
    // The game moves on from this save, so the next join pause has to write a fresh one.
    JoinState().saveMade = false;
}

void ApplyFinalize(const dynconn::SFinalize& message)
{
    dpnet::SSessionState& state = dpnet::State();
    // Both roles are read before anything changes: the joining bit is cleared further down, and
    // later steps still have to know that this peer was a joiner.
    const bool joining = JoiningRunningGame();
    const bool hosting = Hosting();
    if (joining)
    {
        const Slot& local = CDPNetBase::m_aPlayers[static_cast<size_t>(CDPNetBase::GetLocalSlot())];
        // The restarted turns go on from the saved point, and a machine that has not loaded the
        // save does not stand there.
        if ((local.dwFlags & CDPNetBase::SLOT_GAME_LOADED) == 0)
        {
            DPNetTraceLog("Finalize message ignored: this joiner has not loaded the game\n");
            return;
        }
        // Only a joiner needs the old pairs; the peers in the game know these players already. An
        // id without a slot gets its number but no slot, unlike in the list of new players.
        for (const dynconn::SPair& pair : message.oldPairs)
        {
            state.dpid2Iff[pair.dpnid] = pair.player;
            ActivateJoiner(pair.dpnid, false);
        }
    }
    // Runs on every peer. On a joiner the list holds its own id too, and this is how its own slot
    // becomes active.
    for (const dynconn::SPair& pair : message.newPairs)
    {
        state.dpid2Iff[pair.dpnid] = pair.player;
        ActivateJoiner(pair.dpnid, true);
    }
    if (joining)
    {
        // Once the joining bit is gone, this machine drops further player numbers and lists of
        // other joiners, and keeps no more saved games from the host.
        CDPNetBase::ClearSessionFlags(CNetSession::SESSION_CONNECTING | CNetSession::SESSION_JOINING_RUNNING_GAME);
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_CONNECTED | CNetSession::SESSION_ALLOW_JOINING |
                                    CNetSession::SESSION_STARTING | CNetSession::SESSION_GAME_RUNNING);
        JoinState().numberGiven = false;
    }
    // Must follow the activation of the new players: the restart sets each slot's turns by whether
    // it is active, and a joiner activated later would start at -1.
    RestartGameStreams(hosting);
    CLocalPlayer* controller = CGame::GetLocalController();
    for (const dynconn::SPair& pair : message.newPairs)
    {
        Slot* slot = SlotOf(pair.dpnid);
        if (CGamePlayer* player = CGame::GetPlayer(pair.player); player != nullptr && slot != nullptr)
            player->SetName(slot->strName);
        if (hosting && slot != nullptr)
        {
            if (controller != nullptr)
                controller->EndDynamicConnectionRequest(pair.dpnid, 1);
            // Still counts as a join in progress, so the host does not end the pause until
            // ConfirmJoinedPlayers clears the flag.
            slot->dwFlags |= CDPNetBase::SLOT_JOIN_UNCONFIRMED;
        }
    }
    if (joining)
        TraceLog("Net: joined the running game %u ms after the connect\n", MillisecondsSince(JoinState().connectedAt));
    TraceLog("Net: players joined, mask 0x%X at tick %u\n", message.newMask, CGame::GetGameTick());
    if (controller != nullptr)
        controller->OnDynamicConnectionReady(message.newMask);
    JoinState().playersFinalized = true;
}

} // namespace

// ---- The messages. ----
namespace dynconn
{

// Two words, 8 bytes: the message word and the player number.
std::vector<uint8_t> BuildInitPlayer(int32_t player)
{
    std::vector<uint8_t> packet;
    netstream::PutWord(packet, WordInitPlayer);
    netstream::PutWord(packet, static_cast<uint32_t>(player));
    return packet;
}

// Four header words (message word, old count, new count, mask), then 8 bytes per pair, old pairs
// first. Two old pairs and one new one make 16 + 24 = 40 bytes. ParseFinalize relies on this
// order.
std::vector<uint8_t> BuildFinalize(const SFinalize& message)
{
    std::vector<uint8_t> packet;
    netstream::PutWord(packet, WordFinalizeClients);
    netstream::PutWord(packet, static_cast<uint32_t>(message.oldPairs.size()));
    netstream::PutWord(packet, static_cast<uint32_t>(message.newPairs.size()));
    netstream::PutWord(packet, message.newMask);
    for (const std::vector<SPair>* list : {&message.oldPairs, &message.newPairs})
    {
        for (const SPair& pair : *list)
        {
            netstream::PutWord(packet, pair.dpnid);
            netstream::PutWord(packet, static_cast<uint32_t>(pair.player));
        }
    }
    return packet;
}

// The message word, the count, then one word per id: three ids make 8 + 12 = 20 bytes.
std::vector<uint8_t> BuildOtherJoiners(const std::vector<uint32_t>& ids)
{
    std::vector<uint8_t> packet;
    netstream::PutWord(packet, WordOtherJoiners);
    netstream::PutWord(packet, static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids)
        netstream::PutWord(packet, id);
    return packet;
}

// As in the other two parsers, the reason is written only on failure, so the caller may read it
// only when no value came back.
std::optional<int32_t> ParseInitPlayer(const uint8_t* packet, uint32_t size, const char*& why)
{
    if (packet == nullptr || size != InitPlayerSize)
    {
        why = "a player-number message is 8 bytes";
        return std::nullopt;
    }
    const auto player = static_cast<int32_t>(netstream::GetWord(packet + 4));
    if (player < 0 || player >= PlayerNumbers)
    {
        why = "the player number is not 0 to 15";
        return std::nullopt;
    }
    return player;
}

std::optional<SFinalize> ParseFinalize(const uint8_t* packet, uint32_t size, const char*& why)
{
    if (packet == nullptr || size < FinalizeHeaderSize)
    {
        why = "shorter than a finalize header";
        return std::nullopt;
    }
    // Read as signed, so a count from 0x80000000 up turns negative and fails the test below before
    // it is used in a sum.
    const auto oldCount = static_cast<int32_t>(netstream::GetWord(packet + 4));
    const auto newCount = static_cast<int32_t>(netstream::GetWord(packet + 8));
    if (oldCount < 0 || newCount < 0 || oldCount > MaxListed || newCount > MaxListed)
    {
        why = "a pair count is not 0 to 16";
        return std::nullopt;
    }
    // With both counts at most 16 the sum cannot overflow, and the exact match guarantees that the
    // loop below reads inside the packet.
    if (size != FinalizeHeaderSize + 8u * static_cast<uint32_t>(oldCount + newCount))
    {
        why = "its size is not what its counts give";
        return std::nullopt;
    }
    SFinalize message;
    message.newMask = netstream::GetWord(packet + 12);
    const uint8_t* at = packet + FinalizeHeaderSize;
    for (int32_t i = 0; i < oldCount + newCount; ++i, at += 8)
    {
        const SPair pair{netstream::GetWord(at), static_cast<int32_t>(netstream::GetWord(at + 4))};
        if (pair.player < 0 || pair.player >= PlayerNumbers)
        {
            why = "a pair's player number is not 0 to 15";
            return std::nullopt;
        }
        (i < oldCount ? message.oldPairs : message.newPairs).push_back(pair);
    }
    return message;
}

std::optional<std::vector<uint32_t>> ParseOtherJoiners(const uint8_t* packet, uint32_t size, const char*& why)
{
    if (packet == nullptr || size < OtherJoinersHeaderSize)
    {
        why = "shorter than an other-joiners header";
        return std::nullopt;
    }
    const auto count = static_cast<int32_t>(netstream::GetWord(packet + 4));
    if (count < 0 || count > MaxListed)
    {
        why = "the id count is not 0 to 16";
        return std::nullopt;
    }
    // The exact size makes every id read below lie inside the packet; a count of 0 is valid and
    // gives an empty list.
    if (size != OtherJoinersHeaderSize + 4u * static_cast<uint32_t>(count))
    {
        why = "its size is not what its count gives";
        return std::nullopt;
    }
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(netstream::GetWord(packet + OtherJoinersHeaderSize + 4 * i));
    return ids;
}

// Replaces all hooks at once; a default-made set brings the real game's functions back.
void SetGameHooks(SGameHooks hooks)
{
    g_hooks = std::move(hooks);
}

} // namespace dynconn

// ---- The session's members. ----

void CDPNetBase::AllowJoining()
{
    // Until this bit is set, DecideJoin turns away every connect to the running game.
    SetSessionFlags(CNetSession::SESSION_ALLOW_JOINING);
}

// Answers whether one more joiner fits. The number is no reservation: SendGameToJoiner later draws
// its own among the free ones.
int32_t CDPNetBase::FindFreeJoinPlayerNumber()
{
    dpnet::CScopedNetLock lock;
    if (std::none_of(m_aPlayers.begin(), m_aPlayers.end(), IsFreeSlot))
        return -1;
    // Each joiner on its way uses up one free number, whichever it will get. With 2, 5 and 7 free
    // and two joiners, 2 and 5 are passed over and 7 is returned; with only 2 and 5 free the
    // result is -1.
    auto inProgress = std::count_if(m_aPlayers.begin(), m_aPlayers.end(), IsJoinerSlot);
    for (int32_t number = 0; number < dynconn::PlayerNumbers; ++number)
    {
        if (!IsFreePlayerNumber(number))
            continue;
        if (inProgress == 0)
            return number;
        --inProgress;
    }
    return -1;
}

void CDPNetBase::AnswerJoinRequest(uint32_t dpnid, int32_t accept)
{
    dpnet::CScopedNetLock lock;
    Slot* slot = SlotOf(dpnid);
    // The first answer stands: a second one, or one for a player who is no longer a joiner,
    // changes nothing.
    if (slot == nullptr || (slot->dwFlags & SLOT_JOINER) == 0 ||
        (slot->dwFlags & (SLOT_JOIN_ACCEPTED | SLOT_JOIN_REFUSED)) != 0)
        return;
    slot->dwFlags |= accept != 0 ? SLOT_JOIN_ACCEPTED : SLOT_JOIN_REFUSED;
    TraceLog("Net: join of %s %s\n", slot->strName.ToStr().c_str(), accept != 0 ? "accepted" : "refused");
}

// Only marks the slot; StepJoining on the host ends the connection.
void CDPNetBase::CancelJoin(uint32_t dpnid)
{
    dpnet::CScopedNetLock lock;
    // An id without a slot is nobody's join: no slot is touched for it.
    if (Slot* slot = SlotOf(dpnid))
        slot->dwFlags |= SLOT_JOIN_CANCELLED;
}

void CDPNetBase::ConfirmJoinedPlayers(uint32_t mask)
{
    dpnet::CScopedNetLock lock;
    if (!Hosting())
        return;
    for (Slot& slot : m_aPlayers)
    {
        if ((slot.dwFlags & SLOT_ACTIVE) == 0)
            continue;
        const int32_t number = GetPlayerNumber(slot.dpnid);
        // The range is tested before the shift, because shifting by -1, the value for no number,
        // is undefined. A mask of 0x24 confirms players 2 and 5.
        if (number >= 0 && number < dynconn::PlayerNumbers && (mask & (1u << number)) != 0)
            slot.dwFlags &= ~SLOT_JOIN_UNCONFIRMED;
    }
}

int32_t CDPNetBase::IsNotJoiningRunningGame()
{
    return JoiningRunningGame() ? 0 : 1;
}

int32_t CDPNetBase::OnDynamicConnectionUploadComplete(int32_t slot, uint32_t id0, uint32_t id1, uint32_t id2,
                                                      uint32_t id3)
{
    dpnet::CScopedNetLock lock;
    SJoinState& join = JoinState();
    const char* why = nullptr;
    std::array<uint8_t, 16> id = {};
    const uint32_t words[] = {id0, id1, id2, id3};
    // Unpacks each word from its low byte up: an id0 of 0x04030201 becomes the bytes 1, 2, 3, 4.
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    CStr name;
    if (!JoiningRunningGame())
        why = "this machine is not joining a running game";
    else if (slot < 0 || slot >= MaxSlots || m_aPlayers[static_cast<size_t>(slot)].dpnid != GetHostId())
        why = "it did not come from the host";
    else
    {
        CSWDFileSystem::Instance().GetNameByGuid(name, CGuid::FromBytes(id.data()));
        const std::string text = name.c_str();
        const auto lower = [](std::string value)
        {
            // The parameter is an unsigned char because tolower is undefined for negative values,
            // which letters beyond ASCII can have in a plain char.
            std::transform(value.begin(), value.end(), value.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return value;
        };
        const std::string plain = lower(text);
        // Compared in lower case, so "Download\Game.SAV" passes, while a save outside the download
        // folder or a file with another ending is turned away.
        if (plain.rfind("download\\", 0) != 0 || plain.size() < 4 || plain.compare(plain.size() - 4, 4, ".sav") != 0)
            why = "it is no saved game received from another computer";
    }
    if (why != nullptr)
    {
        TraceLog("Net: received file not loaded: %s\n", why);
        return 0;
    }
    // Only the id is kept, and a later file replaces it. Loading is left to
    // InitDynamicConnectionGame, which runs without the lock.
    join.uploadedGame = id;
    return 1;
}

void CDPNetBase::InitDynamicConnectionGame()
{
    std::array<uint8_t, 16> id = {};
    {
        dpnet::CScopedNetLock lock;
        // The save waits for the player number the host gives with it.
        if (!JoinState().numberGiven)
            return;
        // Takes the id and leaves zeros behind, so each received game is loaded at most once, even
        // when this is called at every step.
        std::swap(id, JoinState().uploadedGame);
    }
    if (std::all_of(id.begin(), id.end(), [](uint8_t byte) { return byte == 0; }))
        return;
    CStr name;
    CSWDFileSystem::Instance().GetNameByGuid(name, CGuid::FromBytes(id.data()));
    const auto& load = g_hooks.load ? g_hooks.load : DefaultLoad;
    // Runs outside the lock, so a long load does not block other threads that need the network.
    // After a failure the id is already used up, and the host gets no report that the game is
    // loaded.
    if (name.IsEmpty() || load(name.c_str()) == 0)
    {
        TraceLog("Net: the host's saved game %s did not load\n", name.c_str());
        return;
    }
    int32_t number = 0;
    {
        dpnet::CScopedNetLock lock;
        Slot& local = m_aPlayers[static_cast<size_t>(GetLocalSlot())];
        // Player 0 stands in when the slot holds no number at this point.
        if (local.iffJoin < 0)
            local.iffJoin = 0;
        number = local.iffJoin;
    }
    if (g_hooks.takeOver)
        g_hooks.takeOver(number);
    else
        SwitchLocalPlayer(number);
    dpnet::CScopedNetLock lock;
    // The loaded game waits where the host saved it until every peer takes the joiners in.
    gamestream::Turns().paused = true;
    SendWord(dynconn::WordGameLoaded, GetHostId());
    // ApplyFinalize on this machine ignores the host's finalize until the local slot has this
    // flag.
    m_aPlayers[static_cast<size_t>(GetLocalSlot())].dwFlags |= SLOT_GAME_LOADED;
    TraceLog("Net: joined game loaded as player %d at tick %u, %u ms after the connect\n", number,
             CGame::GetGameTick(), MillisecondsSince(JoinState().connectedAt));
}

void CDPNetBase::SetJoinAnswer(int32_t answer)
{
    // Reduces any value to the three answers: -7 becomes -1, 0 stays 0 and 5 becomes 1.
    g_joinAnswer = answer < 0 ? -1 : (answer != 0 ? 1 : 0);
}

int32_t CDPNetBase::GetJoinAnswer()
{
    return g_joinAnswer;
}

int32_t CDPNetBase::GetDynamicSaveNumber()
{
    dpnet::CScopedNetLock lock;
    return JoinState().saveNumber;
}

// ---- What the session calls. ----
namespace dpnet
{

void ResetJoinState()
{
    // The headless answer and the game hooks are kept outside this state and survive the reset.
    JoinState() = SJoinState();
}

// The joiner's first report. The host answers it by setting SLOT_JOINER_CONNECTED, and sends no
// saved game to a joiner without that flag.
void SendJoinerConnected()
{
    // From now on the host's saved game is the one file this machine takes.
    netfile::ExpectFile(CDPNetBase::GetHostId(), netfile::EExpectedFile::JoinSave);
    JoinState().connectedAt = std::chrono::steady_clock::now();
    SendWord(dynconn::WordConnected, CDPNetBase::GetHostId());
}

int32_t HasFreeJoinerNumber()
{
    return CDPNetBase::FindFreeJoinPlayerNumber() >= 0 ? 1 : 0;
}

uint32_t DecideJoin(SessionEvent& event)
{
    // While joining is not allowed the connect is refused without a reply, so the other side
    // learns nothing of the level.
    if ((SessionFlags() & CNetSession::SESSION_ALLOW_JOINING) == 0)
        return Refuse;
    const int32_t number = CDPNetBase::FindFreeJoinPlayerNumber();
    const std::array<uint8_t, 16> level = LevelFileId();
    const uint32_t refused = number < 0 ? 1 : 0;
    const uint32_t replyId = CDPNetBase::AddConnectReply(refused, level);
    // The reply is 24 bytes: reply id, refused word and the 16-byte id of the level file. It is
    // filled in for a refusal as well, with the refused word at 1.
    event.reply.clear();
    netstream::PutWord(event.reply, replyId);
    netstream::PutWord(event.reply, refused);
    event.reply.insert(event.reply.end(), level.begin(), level.end());
    // Lets the kept reply be found again by its id when the peer session hands it back.
    event.replyContext = replyId;
    return number >= 0 ? 0 : Refuse;
}

void StepJoining()
{
    SJoinState& join = JoinState();
    const bool hosting = Hosting();
    if (hosting)
    {
        if ((SessionFlags() & CNetSession::SESSION_JOIN_PAUSE_PENDING) != 0)
        {
            // Cleared as the item is queued, so one request starts one pause.
            CDPNetBase::ClearSessionFlags(CNetSession::SESSION_JOIN_PAUSE_PENDING);
            QueueHostItem(dynconn::ItemJoinPauseStart);
        }
        // Joined players not yet confirmed count as in progress too, so the pause lasts until the
        // last joiner is confirmed or gone.
        if (gamestream::Turns().hostPaused &&
            std::none_of(CDPNetBase::m_aPlayers.begin(), CDPNetBase::m_aPlayers.end(), IsJoinInProgress))
        {
            QueueHostItem(dynconn::ItemJoinPauseEnd);
            join.saveMade = false;
        }
    }
    for (Slot& slot : CDPNetBase::m_aPlayers)
    {
        if ((slot.dwFlags & CDPNetBase::SLOT_ANNOUNCE_JOIN) == 0)
            continue;
        // Cleared before the line is shown, so each joiner is announced once. This loop runs on
        // joiners too, since the host's list of other joiners sets the flag there.
        slot.dwFlags &= ~CDPNetBase::SLOT_ANNOUNCE_JOIN;
        CWStr line;
        // The name comes from the joining computer: its brackets show as typed.
        TranslateFormatF(line, "translateDynamicConnectionMessageJoinRequest", EscapeMarkup(slot.strName));
        AddScreenMessageLine(line);
    }
    if (!hosting)
        return;

    // Whether every joiner has loaded the game is known before any of them is looked at.
    bool anyReady = false;
    // One joiner that has not loaded the game holds back all the others, so that a single restart
    // of the streams takes them all in.
    bool anyNotReady = false;
    for (const Slot& slot : CDPNetBase::m_aPlayers)
    {
        if (!IsJoinerSlot(slot))
            continue;
        // Ready means loaded and not yet listed in a finalize; a joiner already listed counts as
        // not ready.
        const bool ready = (slot.dwFlags & (CDPNetBase::SLOT_GAME_LOADED | CDPNetBase::SLOT_IN_SENT_MAP)) ==
                           CDPNetBase::SLOT_GAME_LOADED;
        anyReady = anyReady || ready;
        anyNotReady = anyNotReady || !ready;
    }
    for (int32_t index = 0; index < CDPNetBase::MaxSlots; ++index)
    {
        Slot& slot = CDPNetBase::m_aPlayers[static_cast<size_t>(index)];
        if (!IsJoinerSlot(slot))
            continue;
        // A copy from before this pass: an answer given below is acted on in the next step.
        const uint32_t flags = slot.dwFlags;
        if ((flags & (CDPNetBase::SLOT_JOIN_ACCEPTED | CDPNetBase::SLOT_JOIN_REFUSED)) == 0)
        {
            // One question at a time: later joiners wait for a later step.
            if (const int32_t answer = g_joinAnswer; answer >= 0)
                CDPNetBase::AnswerJoinRequest(slot.dpnid, answer);
            else if (CLocalPlayer* controller = CGame::GetLocalController())
                controller->ShowDynamicConnectionRequest(slot.strName, slot.dpnid);
            // Also leaves out the slots behind this one, so joiners there that were already
            // accepted wait until this question is answered.
            break;
        }
        // The order decides when several flags are set: a refusal goes before a cancelled join,
        // and both go before sending the game.
        if ((flags & CDPNetBase::SLOT_JOIN_REFUSED) != 0)
            DestroyJoiner(slot, TerminateJoinRefused);
        else if ((flags & CDPNetBase::SLOT_JOIN_CANCELLED) != 0)
            DestroyJoiner(slot, TerminateJoinCancelled);
        else if ((flags & CDPNetBase::SLOT_JOINER_CONNECTED) != 0 && (flags & CDPNetBase::SLOT_GAME_SENT) == 0 &&
                 GameHeldForJoin())
            SendGameToJoiner(index, slot);
    }
    // Without any joiner both marks are false, and the first test keeps an empty finalize from
    // being sent.
    if (anyReady && !anyNotReady && PlayersReachedSave())
        SendFinalize();
}

// Takes the type-17 messages on host and joiners alike. Each case checks the sender's role first,
// then the size, and changes state only after both hold; whatever fails is logged and dropped.
void ReceiveDynamicConnection(uint32_t sender, uint32_t word, const uint8_t* packet, uint32_t size)
{
    const bool hosting = Hosting();
    const bool fromHost = sender == CDPNetBase::GetHostId();
    Slot* slot = SlotOf(sender);
    const char* why = nullptr;
    if (slot == nullptr)
        return JoinDropped(sender, size, "the sender has no slot");
    switch (word)
    {
        case dynconn::WordConnected:
        case dynconn::WordGameLoaded:
        {
            const bool loaded = word == dynconn::WordGameLoaded;
            if (!hosting)
                return JoinDropped(sender, size, "only the host takes a joiner's report");
            if (size != dynconn::ConnectedSize)
                return JoinDropped(sender, size, "a joiner's report is 4 bytes");
            // A report of a loaded game counts only after the host has sent one, so a joiner
            // cannot skip the question and the upload.
            if (!IsJoinerSlot(*slot) || (loaded && (slot->dwFlags & CDPNetBase::SLOT_GAME_SENT) == 0))
                return JoinDropped(sender, size, "the sender is no joiner the host sent the game");
            if (!loaded)
            {
                slot->dwFlags |= CDPNetBase::SLOT_JOINER_CONNECTED;
                return;
            }
            slot->dwFlags |= CDPNetBase::SLOT_GAME_LOADED;
            std::vector<uint32_t> others;
            for (const Slot& other : CDPNetBase::m_aPlayers)
            {
                // Capped because ParseOtherJoiners rejects a longer list as a whole.
                if (&other != slot && IsJoinerSlot(other) &&
                    static_cast<int32_t>(others.size()) < dynconn::MaxListed)
                    others.push_back(other.dpnid);
            }
            if (!others.empty())
            {
                const std::vector<uint8_t> message = dynconn::BuildOtherJoiners(others);
                CDPNetBase::SendTo(message.data(), message.size(), sender);
            }
            return;
        }
        case dynconn::WordInitPlayer:
        {
            if (!fromHost || !JoiningRunningGame())
                return JoinDropped(sender, size, "a player number comes from the host to a joiner");
            const std::optional<int32_t> player = dynconn::ParseInitPlayer(packet, size, why);
            if (!player)
                return JoinDropped(sender, size, why);
            // The number is stored before the flag that lets the save load, since the load reads
            // it from the slot.
            CDPNetBase::m_aPlayers[static_cast<size_t>(CDPNetBase::GetLocalSlot())].iffJoin = *player;
            JoinState().numberGiven = true;
            return;
        }
        case dynconn::WordOtherJoiners:
        {
            if (!fromHost || !JoiningRunningGame())
                return JoinDropped(sender, size, "the other joiners come from the host to a joiner");
            const auto ids = dynconn::ParseOtherJoiners(packet, size, why);
            if (!ids)
                return JoinDropped(sender, size, why);
            for (uint32_t id : *ids)
            {
                // Ids this joiner has no slot for are passed over; there is no name to announce
                // for them.
                if (Slot* other = SlotOf(id))
                    other->dwFlags |= CDPNetBase::SLOT_ANNOUNCE_JOIN;
            }
            return;
        }
        case dynconn::WordFinalizeClients:
        {
            // No role is asked for here: the host, the players in the game and the joiners all
            // have to restart their streams on this message.
            if (!fromHost)
                return JoinDropped(sender, size, "joiners are finalized by the host alone");
            const auto message = dynconn::ParseFinalize(packet, size, why);
            if (!message)
                return JoinDropped(sender, size, why);
            ApplyFinalize(*message);
            return;
        }
        default:
            return JoinDropped(sender, size, "an unknown join message");
    }
}

void LoadUploadedGame()
{
    CDPNetBase::InitDynamicConnectionGame();
}

} // namespace dpnet
