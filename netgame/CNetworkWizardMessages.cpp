// The handlers of the set-up messages. The host is the authority: a client's request reaches the host, the host
// checks that it speaks only for its sender and relays it to all, and every peer applies what arrives from the host.
#include "core/CMemoryStream.h"
#include "core/COwnedMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/GameRandom.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/services/MarkupEscape.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "graphics/FrameRenderer.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "objects/NetNumbers.h"
#include "sound/services/CSoundService.h"
#include "world/LevelFiles.h"

#include <string>

namespace wizardhandlers
{

using namespace wizardmsg;

// A dropped message only leaves a trace line and the session goes on. Handlers can write "return
// DropMessage(...)" because both return void.
void DropMessage(uint32_t subtype, int32_t sender, const char* why)
{
    DPNetTraceLog("Wizard message %u from player %d dropped: %s\n", subtype, sender, why);
}

// The display name of a session player for the trace log.
std::string PlayerName(int32_t player)
{
    if (player < 0 || player >= CDPNetBase::MaxSlots)
        return "?";
    return CDPNetBase::m_aPlayers[static_cast<size_t>(player)].strName.ToStr().c_str();
}

// An empty result means this computer knows no file under the id, and the callers test for that.
std::string FileNameOf(const CGuid& guid)
{
    CStr name;
    CSWDFileSystem::Instance().GetNameByGuid(name, guid);
    return name.c_str();
}

// A message from a client that the host passes on to everybody, itself included.
void Relay(const uint8_t* message, uint32_t size)
{
    CDPNetBase::SendTo(message, size, 0);
}

// The client side of a message every peer applies from the host: the host relays a client's message that speaks
// for its sender, any other peer drops it. True when the message was handled here and is not to be applied.
bool HandledAsClientRequest(uint32_t subtype, int32_t sender, uint32_t dpnid, const char* another,
                            const uint8_t* message, uint32_t size)
{
    // The host's own messages come back to it as well and pass here as "from the host". So a
    // relayed message is applied on its return and not relayed again.
    if (CNetworkWizard::IsFromHost(sender))
        return false;
    if (!CNetworkWizard::IsHosting())
        DropMessage(subtype, sender, "not from the host");
    else if (dpnid != CNetworkWizard::IdOfPlayer(sender))
        DropMessage(subtype, sender, another);
    else
        Relay(message, size);
    return true;
}

// Writes the kinds in slot order, such as "Dump2 : [3][3][0]" for two humans and an empty slot.
void LogSlotKinds(const char* title)
{
    std::string line = title;
    for (const CNetworkWizard::SSlot& slot : CNetworkWizard::m_aSlots)
        line += "[" + std::to_string(slot.nType) + "]";
    line += "\n";
    DPNetTraceLog(line.c_str());
}

// The session player number a slot value names: a session id for a human, the value itself otherwise. An id the
// session does not know gives -1.
int32_t SlotPlayer(uint32_t kind, uint32_t value)
{
    // A human's value needs the lookup because it is a session id. For an empty slot, 0xFFFFFFFF
    // simply becomes -1 in the cast.
    if (kind == static_cast<uint32_t>(SlotHuman))
        return CNetworkWizard::PlayerOfId(value);
    return static_cast<int32_t>(value);
}

// Null when no dialog exists or its page has no chat list, so callers also use it to ask whether
// there is anywhere to write.
CIfListBox* MessageList()
{
    if (CNetworkWizard::m_pDialog == nullptr)
        return nullptr;
    return dynamic_cast<CIfListBox*>(CNetworkWizard::m_pDialog->GetControl(CNetworkWizard::IdMessageList));
}

// The inflated body of one of the shared-form messages.
std::vector<uint8_t> InflatedBody(const SBodyMessage& message)
{
    return InflateBody(message.body.data(), message.body.size());
}

// Gives CDPNetBase::SendFileToSlot the shape s_sendFile needs. Its result is passed on unchanged,
// and SendMissingFiles counts only 1 as sent.
int32_t DefaultFileSender(int32_t player, const char* name)
{
    return CDPNetBase::SendFileToSlot(player, name);
}

// Asks a player for a file and lets its answer in.
void RequestFile(const CGuid& file, uint32_t dpnid)
{
    const std::vector<uint8_t> request = WriteFileRequest(file);
    // The answer is expected before it is asked for, so it cannot come too early.
    netfile::ExpectFile(dpnid, file);
    CDPNetBase::SendTo(request.data(), request.size(), dpnid);
}

} // namespace wizardhandlers

// SendMissingFiles and OnFileRequest send through this pointer without testing it. It starts with
// the default sender, and SetFileSender keeps it from becoming null.
CNetworkWizard::FileSender CNetworkWizard::s_sendFile = wizardhandlers::DefaultFileSender;

// Null restores the default sender.
void CNetworkWizard::SetFileSender(FileSender sender)
{
    s_sendFile = sender != nullptr ? sender : wizardhandlers::DefaultFileSender;
}

// What comes from the host is applied at once, on the host too. A client's request is checked by
// the host and relayed, and the host's own table changes only when the relayed copy returns here.
void CNetworkWizard::OnSlotState(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SSlotState> state = ReadSlotState(message, size);
    if (!state)
        return DropMessage(SlotState, sender, "wrong size");
    if (state->kind == 0)
        DPNetTraceLog("Slot state (%d) = 0\n", state->slot);
    // This must precede any use of the number as an index into m_aSlots.
    if (state->slot >= MaxSlots)
        return DropMessage(SlotState, sender, "no such slot");
    if (IsFromHost(sender))
    {
        ApplySlotState(m_aSlots[state->slot], message);
        return;
    }
    if (!IsHosting())
        return DropMessage(SlotState, sender, "not from the host");
    // A client may only seat itself in an empty slot or change the race of its own slot.
    const SSlot& target = m_aSlots[state->slot];
    if (state->kind != static_cast<uint32_t>(SlotHuman) || state->value != IdOfPlayer(sender))
        return DropMessage(SlotState, sender, "a request for another player");
    // The slot holds a session player number, which is compared with the sender's. If player 2
    // sits in slot 1 and sends a new race for it, the request is relayed; the same request for a
    // slot held by player 3 is dropped.
    const bool own = target.nType == SlotHuman && target.nPlayer == sender;
    if (target.nType != SlotEmpty && !own)
        return DropMessage(SlotState, sender, "the slot is taken");
    Relay(message, size);
}

void CNetworkWizard::OnSettings(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    // ApplySettings is given the bytes without their length, so the size has to be checked here.
    if (!HasValidSize(Settings, message, size))
        return DropMessage(Settings, sender, "wrong size");
    if (!IsFromHost(sender))
        return DropMessage(Settings, sender, "not from the host");
    ApplySettings(message);
}

// The host goes straight to StartNetworkGame. A client first takes over the slots, the save and
// the seed from the message, so that it starts from the host's values.
void CNetworkWizard::OnStartGame(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SStartGame> start = ReadStartGame(message, size);
    if (!start)
        return DropMessage(StartGame, sender, "wrong size");
    if (!IsFromHost(sender))
        return DropMessage(StartGame, sender, "not from the host");
    // The host keeps its own slot table and does not read it back from the message.
    if (IsHosting())
    {
        StartNetworkGame();
        return;
    }
    // The net numbers start afresh before the game is started, so none from an earlier game
    // remain.
    ResetNetNumCounter();
    ClearNetNumTable();
    LogSlotKinds("Dump2 : ");
    for (size_t i = 0; i < m_aSlots.size(); ++i)
    {
        SSlot& slot = m_aSlots[i];
        slot.nType = static_cast<int32_t>(start->kinds[i]);
        slot.nPlayer = SlotPlayer(start->kinds[i], start->values[i]);
        slot.nRace = static_cast<int32_t>(start->races[i]);
        slot.nSavePos = start->savePositions[i];
    }
    LogSlotKinds("Dump3 : ");
    m_guidLoadSave = start->save;
    m_dwGameSeed = start->seed;
    DPNetTraceLog("__srand__(%u)\n", start->seed);
    // Each client seeds from the number in the message, and does so before ResetGameSeeds and the
    // start. Random numbers drawn in between would set it apart from the others.
    CrtSeedRandom(start->seed);
    ResetGameSeeds();
    StartNetworkGame();
}

// The client's side of SendWelcome: it takes over the ready mask, the set-up and the slots, and
// refreshes the page once the whole table is filled.
void CNetworkWizard::OnSessionSetup(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SSessionSetup> setup = ReadSessionSetup(message, size);
    if (!setup)
        return DropMessage(SessionSetup, sender, "wrong size");
    // The host is kept out even for its own message, since its state is the original the set-up
    // was made from.
    if (!IsFromHost(sender) || IsHosting())
        return DropMessage(SessionSetup, sender, "not from the host");
    m_dwReadyMask = setup->readyMask;
    ApplySessionSetup(message);
    for (size_t i = 0; i < m_aSlots.size(); ++i)
    {
        SSlot& slot = m_aSlots[i];
        slot.nType = setup->kinds[i];
        // Session ids become this computer's player numbers again. A human whose id is not known
        // here yet gets -1.
        slot.nPlayer = SlotPlayer(setup->kinds[i], setup->values[i]);
        slot.nRace = setup->races[i];
    }
    UpdateGameDescription();
    FillGameTypeOptions();
    UpdateSlots();
}

// The host's answer to a new client: the welcome, a seat in the first empty slot, then the
// exchange of files. When no slot is empty the client stays unseated, but its files are handled
// all the same.
void CNetworkWizard::OnClientHello(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<std::vector<uint8_t>> body = ReadClientHello(message, size);
    if (!body)
        return DropMessage(ClientHello, sender, "wrong size");
    if (!IsHosting())
        return DropMessage(ClientHello, sender, "this computer is not the host");
    // The welcome goes out before the seat is given, so it does not show the newcomer's own seat;
    // the slot message sent to everybody afterwards adds it. The host's own hello needs no
    // welcome.
    if (!IsFromHost(sender))
        SendWelcome(sender);
    for (size_t i = 0; i < m_aSlots.size(); ++i)
    {
        if (m_aSlots[i].nType != SlotEmpty)
            continue;
        const std::vector<uint8_t> seat =
            WriteSlotState({static_cast<uint8_t>(i), 0, static_cast<uint32_t>(SlotHuman), IdOfPlayer(sender)});
        // Seated here at once: a second hello before this one's own copy returns must see the slot taken.
        ApplySlotState(m_aSlots[i], seat.data());
        CDPNetBase::SendTo(seat.data(), seat.size(), 0);
        break;
    }
    const std::vector<uint8_t> inflated = InflateBody(body->data(), body->size());
    CListReader reader(inflated.data(), inflated.size());
    for (const CGuid& file : reader.ReadGuids())
    {
        // An unset id ends the list, and whatever follows it is ignored.
        if (!file.IsSet())
            break;
        // A file the host does not know is requested from this client. It can go to the others
        // only after it has arrived, through OnFileReceived.
        AddPlayerFile(file, sender, 1);
    }
    // Called once the client's whole list is in the table, so that it is not sent files it has
    // just named.
    SendMissingFiles();
}

// Answers only for a file in the table that this computer has, for the current game type and for
// the current level. Any other id gets no reply, even when the file exists here.
void CNetworkWizard::OnFileRequest(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<CGuid> file = ReadFileRequest(message, size);
    if (!file)
        return DropMessage(FileRequest, sender, "wrong size");
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    const std::string name = FileNameOf(*file);
    CStr path;
    if (!name.empty())
        files.GetPhysicalPath(path, name.c_str());
    DPNetTraceLog("Got file request from %s, filename = %s\n", PlayerName(sender).c_str(), path.c_str());
    // Nothing to send for the null id or an id this computer has no file for.
    if (!file->IsSet() || name.empty())
        return;
    // Without a valid local slot the bit is 0, so no record of the table can match; the game type
    // and the level can still be sent.
    const uint32_t ownBit = CDPNetBase::GetLocalSlot() >= 0 && CDPNetBase::GetLocalSlot() < MaxSlots
                                ? 1u << CDPNetBase::GetLocalSlot()
                                : 0u;
    for (const SFileRecord& record : m_aFiles)
    {
        if (record.guid == *file && (record.dwHaveMask & ownBit) != 0)
        {
            s_sendFile(sender, name.c_str());
            return;
        }
    }
    if (*file == m_guidGameType)
    {
        s_sendFile(sender, name.c_str());
        return;
    }
    if (*file != m_guidLevel)
        return;
    s_sendFile(sender, name.c_str());
    CLevelDesc desc;
    // A level needs its terrain too, so the level file is followed by the terrain picture and the
    // land file. If its description cannot be read, the level goes alone.
    if (ReadLevelInfo(*file, desc, 0) == 0)
        return;
    const std::string land = FileNameOf(desc.m_guidTerrain);
    // The last three characters are cut off next. With a shorter name the unsigned subtraction
    // would wrap round to a huge length.
    if (land.size() < 3)
        return;
    // The picture has the land's name with another ending: "valley.lnd" loses "lnd" and becomes
    // "valley.bmp".
    const std::string picture = land.substr(0, land.size() - 3) + "bmp";
    s_sendFile(sender, picture.c_str());
    DPNetTraceLog("Sending terrain texture %s\n", picture.c_str());
    s_sendFile(sender, land.c_str());
    DPNetTraceLog("Sending land %s\n", land.c_str());
}

// A client's message is relayed by the host, and each peer sets the bit when the host's copy
// arrives. An id the session does not know, or a player without a slot, changes nothing.
void CNetworkWizard::OnClientReady(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SClientReady> ready = ReadClientReady(message, size);
    if (!ready)
        return DropMessage(ClientReady, sender, "wrong size");
    if (HandledAsClientRequest(ClientReady, sender, ready->dpnid, "the state of another player", message, size))
        return;
    const int32_t player = PlayerOfId(ready->dpnid);
    DPNetTraceLog("Got cliet state from %s, ready = %s\n", PlayerName(player).c_str(),
                  ready->ready != 0 ? "TRUE" : "FALSE");
    if (player < 0)
        return;
    // The mask is kept by slot, so the id is turned into a player and the player into a slot. If
    // the id belongs to player 4 in slot 1, bit 0b10 is changed.
    const int32_t slot = FindPlayerSlot(player);
    if (slot < 0)
        return;
    if (ready->ready != 0)
        m_dwReadyMask |= 1u << slot;
    else
        m_dwReadyMask &= ~(1u << slot);
    UpdateSlots();
}

// Shows the seconds before the start in the chat list, each with a sound. Counts 1 to 5 show as
// "5" down to "1", and 6 shows the start text.
void CNetworkWizard::OnCountdown(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<uint32_t> count = ReadCountdown(message, size);
    if (!count)
        return DropMessage(Countdown, sender, "wrong size");
    if (!IsFromHost(sender))
        return DropMessage(Countdown, sender, "not from the host");
    // The digit is made as '0' + (6 - count), which gives a proper digit only within this range.
    if (*count < 1 || *count > 6)
        return DropMessage(Countdown, sender, "a count outside 1 to 6");
    // Only count 1 may begin a countdown. A later count without it, say 3, is ignored, because
    // FlagStarting is not set.
    if ((m_dwFlags & FlagStarting) == 0)
    {
        if (*count != 1)
            return;
        m_dwFlags |= FlagStarting;
    }
    const CWStr line = *count == 6 ? CWStr(Translate("translateMultiplayerStartSession"))
                                   : CWStr(std::u16string(1, static_cast<char16_t>(u'0' + (6 - *count))).c_str());
    if (CIfListBox* list = MessageList())
    {
        list->AddString(line.c_str());
        if (*count == 6)
            GraphDrawFrame(0);
        list->EnsureVisible(list->GetCount() - 1);
    }
    CSoundService& sound = SoundService();
    // Without the sound file the count is still shown. A wave that was found is released after it
    // has been handed over for playing.
    if (void* wave = sound.WaveGet("Interface\\Countdown.wav"))
    {
        sound.PlayInterfaceSound(wave);
        sound.WaveRelease(wave);
    }
}

// Stores a player's hero under the player the message names. A client's hero is first relayed by
// the host, which stores it only when the copy comes back.
void CNetworkWizard::OnRPGCharacter(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SBodyMessage> hero = ReadBodyMessage(RPGCharacter, message, size);
    if (!hero)
        return DropMessage(RPGCharacter, sender, "wrong size");
    if (HandledAsClientRequest(RPGCharacter, sender, hero->dpnid, "the hero of another player", message, size))
        return;
    const int32_t player = PlayerOfId(hero->dpnid);
    // The number indexes m_aHeroes below, so an unknown id must stop here.
    if (player < 0)
        return DropMessage(RPGCharacter, sender, "the hero of an unknown player");
    const std::vector<uint8_t> inflated = InflatedBody(*hero);
    COwnedMemoryStream stream(inflated.data(), inflated.size());
    stream.OpenRead();
    // Reading goes into a copy, and the stored hero is replaced only after Read has returned.
    CRPGCharacterData record = m_aHeroes[static_cast<size_t>(player)];
    record.Read(stream);
    m_aHeroes[static_cast<size_t>(player)] = record;
    // The host's level list takes account of the heroes, so it is filled again while the page with
    // the start button is open.
    if (IsHosting() && m_pDialog != nullptr && m_pDialog->GetControl(IdStartSession) != nullptr)
        FillLevelList(player);
    m_dwFlags |= FlagTablesDirty;
}

// Takes over the host's level list, then makes sure the chosen level is on this computer. Without
// a chosen level there is nothing to look for.
void CNetworkWizard::OnLevelList(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SBodyMessage> list = ReadBodyMessage(LevelList, message, size);
    if (!list)
        return DropMessage(LevelList, sender, "wrong size");
    if (!IsFromHost(sender) || IsHosting())
        return DropMessage(LevelList, sender, "not from the host");
    ReadLevelList(InflatedBody(*list));
    if (!m_guidLevel.IsSet())
        return;
    const std::string name = FileNameOf(m_guidLevel);
    // The file counts as present only if its id has a name and that name has a file time.
    // Otherwise the level is requested, and the host's OnFileRequest sends its terrain along with
    // it.
    if (!name.empty() && CSWDFileSystem::Instance().GetFileTime(name.c_str()) != 0)
    {
        m_dwFlags |= FlagTablesDirty;
        return;
    }
    DPNetTraceLog("Requesting file : %s\n", "");
    RequestFile(m_guidLevel, CDPNetBase::GetHostId());
}

// The host's side of SendLevelVariants. The bits are set for the actual sender and not for the id
// inside the message, so a client can change only its own.
void CNetworkWizard::OnLevelVariants(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SBodyMessage> variants = ReadBodyMessage(LevelVariants, message, size);
    if (!variants)
        return DropMessage(LevelVariants, sender, "wrong size");
    if (!IsHosting())
        return DropMessage(LevelVariants, sender, "this computer is not the host");
    const std::vector<uint8_t> inflated = InflatedBody(*variants);
    CListReader reader(inflated.data(), inflated.size());
    // The tables are marked for a redraw only when this player alone lacks some variant that the
    // other present players have.
    if (SetPlayerLevelVariants(reader.ReadGuids(), sender) != 0)
        m_dwFlags |= FlagTablesDirty;
}

void CNetworkWizard::OnRPGStartData(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SBodyMessage> data = ReadBodyMessage(RPGStartData, message, size);
    if (!data)
        return DropMessage(RPGStartData, sender, "wrong size");
    if (!IsFromHost(sender))
        return DropMessage(RPGStartData, sender, "not from the host");
    const std::vector<uint8_t> inflated = InflatedBody(*data);
    CListReader reader(inflated.data(), inflated.size());
    // Both lists lie one after the other in the same body, so the ids have to be read before the
    // values.
    m_aSharedLevelScripts = reader.ReadGuids();
    m_aStartRandoms = reader.ReadValues();
}

// Replaces the whole save list of the player the message names; an empty list clears it. Nothing
// is relayed from here.
void CNetworkWizard::OnSaveList(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SBodyMessage> list = ReadBodyMessage(SaveList, message, size);
    if (!list)
        return DropMessage(SaveList, sender, "wrong size");
    // A client sends its own list; one naming another player would replace that player's. The host's copies may
    // name any present player.
    if (!IsFromHost(sender) && list->dpnid != IdOfPlayer(sender))
        return DropMessage(SaveList, sender, "the list of another player");
    const int32_t player = PlayerOfId(list->dpnid);
    // The number is used as an index below, so an id the session does not know ends here.
    if (player < 0 || player >= MaxSlots)
        return DropMessage(SaveList, sender, "the list of an unknown player");
    const std::vector<uint8_t> inflated = InflatedBody(*list);
    CListReader reader(inflated.data(), inflated.size());
    std::vector<SSaveRecord> records;
    for (const SSaveRecordBytes& bytes : reader.ReadSaveRecords())
        records.push_back({bytes.id, bytes.position});
    m_aSaveLists[static_cast<size_t>(player)] = std::move(records);
}

// Takes over the save the host has chosen, notes if this computer does not have it, and shows its
// name in the chat list when a page has one.
void CNetworkWizard::OnSaveChoice(int32_t sender, const uint8_t* message, uint32_t size)
{
    using namespace wizardhandlers;
    const std::optional<SSaveChoice> choice = ReadSaveChoice(message, size);
    if (!choice)
        return DropMessage(SaveChoice, sender, "wrong size");
    if (!IsFromHost(sender))
        return DropMessage(SaveChoice, sender, "not from the host");
    m_guidLoadSave = choice->save;
    m_strLoadSaveName = CWStr(choice->name.c_str());
    // The name is cut before it is escaped for display. Cutting afterwards could split an escape
    // in the middle.
    if (m_strLoadSaveName.GetLength() > MaxSaveNameLength)
        m_strLoadSaveName = m_strLoadSaveName.Left(MaxSaveNameLength);
    // Only a network save of this computer that names the id as its own is loaded; any other file under the id is
    // missing.
    if (OwnNetworkSaveName(choice->save).IsEmpty())
        m_bSaveMissing = 1;
    // The choice itself is stored in any case; only the two chat lines depend on the page.
    if (MessageList() != nullptr)
    {
        AddChatLine(CWStr(Translate("translateNetworkSaveLoadingSaveTitle")));
        CWStr line(u"   ");
        line += EscapeMarkup(m_strLoadSaveName);
        AddChatLine(line);
    }
}

// Takes the place of a handler for subtype 9: whatever arrives is logged and dropped, and its
// bytes are not read.
void CNetworkWizard::OnUnusedMessage(int32_t sender, const uint8_t* /*message*/, uint32_t /*size*/)
{
    using namespace wizardhandlers;
    DropMessage(9, sender, "a subtype nobody sends");
}
