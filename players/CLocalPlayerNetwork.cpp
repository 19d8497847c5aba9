// The human player's controller in a network game: commands travel as packets that name their units by network
// number, and come back with their turn to be queued alike on every peer.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "app/state/StubCalls.h"
#include "graphics/services/CRenderHooks.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFileSystem.h"
#include "core/Format.h"
#include "core/NetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/NewGuid.h"
#include "core/Translation.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/CParCategory.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/NetNumbers.h"
#include "objects/ObjectCreation.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/LocalPlayerPackets.h"
#include "players/MapAreas.h"
#include "ui/services/CInterfaceService.h"
#include "ui/services/CommandDesc.h"
#include "world/CW.h"

#include <algorithm>
#include <cstring>

using namespace netpacket;

namespace
{

// Command numbers this code tests by value. Some are compared as ranges, so the order matters:
// SpeedUp to SpeedDefault covers 226 to 228, and TalkFirst to TalkLast covers 320 to 323. A new
// number placed inside such a range is caught by its tests too.
enum : int32_t
{
    CommandMove = 7,
    CommandTalk = 25,
    CommandPause = 225,
    CommandSpeedUp = 226,
    CommandSpeedDown = 227,
    CommandSpeedDefault = 228,
    CommandVoice = 231,
    CommandPlayerLeft = 232,
    CommandMapPing = 319,
    CommandTalkFirst = 320,
    CommandTalkLast = 323,
    CommandDeclareFirst = 350,
    CommandAnswerOffer = 353,
    CommandObserver = 354,
    CommandPlayerCharacter = 356,
    CommandJoinFlags = 357,
};

constexpr uint32_t MaxGameRate = 50;
constexpr uint32_t DefaultGameRate = 30;

// The side's player in world 0 of a sender 0..15, else null.
CPlayer* SenderPlayer(int32_t sender)
{
    // The range is tested before the lookup, and a null result covers both a bad number and an
    // empty slot, so callers need one test only.
    if (sender < 0 || sender > 15)
        return nullptr;
    CGamePlayer* gamePlayer = CGame::GetPlayer(sender);
    return gamePlayer != nullptr ? gamePlayer->GetPlayer(0) : nullptr;
}

// Gives the number that stands for an object in a packet. 0 means no object: null and anything
// that is not a map object become 0, and ReceiveCommand reads a target of 0 as none.
int32_t NetNumOf(CGeneric* object)
{
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::MapObject))
        return 0;
    return static_cast<CMapObject*>(object)->GetNetNum();
}

// An object-type id is -1 or names a record of the database (bit 31 aside).
bool IsValidTypeId(int32_t id)
{
    if (id == -1)
        return true;
    // The upper half picks the category and the lower half the record in it: 0x00030005 is record
    // 5 of category 3, and 0x80030005 names the same one. With bit 31 cleared the category is at
    // most 0x7FFF, so it cannot turn negative.
    const uint32_t bits = static_cast<uint32_t>(id) & 0x7FFFFFFFu;
    const int32_t category = static_cast<int32_t>(bits >> 16);
    const int32_t index = static_cast<int32_t>(bits & 0xFFFF);
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    return category < categories.GetSize() && index < categories[category].GetCount();
}

// The player's name (or the default one) in the tags of its colour.
CWStr DisplayName(const CGamePlayer& gamePlayer)
{
    // Works on a local string, so a default name is used for display and the player's stored name
    // stays empty.
    CWStr name = gamePlayer.m_name;
    if (name.IsEmpty())
        CGamePlayer::SetDefaultPlayerName(name, gamePlayer.m_race);
    return InterfaceService().WrapPlayerColourName(name, gamePlayer.m_position);
}

// Shows a translated text with the player's name put into it. A number outside 0 to 15 or an empty
// slot shows nothing.
void ShowPlayerMessage(const char* key, int32_t player)
{
    CGamePlayer* gamePlayer = player >= 0 && player < 16 ? CGame::GetPlayer(player) : nullptr;
    if (gamePlayer == nullptr)
        return;
    const CWStr name = DisplayName(*gamePlayer);
    InterfaceService().ShowScreenMessage(WStrFormat(Translate(key), name.c_str()));
}

// Changes the stored rate and the shell's rate together, so that the two stay equal.
void SetGameRate(uint32_t rate)
{
    g_nGameRate = rate;
    ShellHooks().SetGameRate(rate);
}

// A save name a peer chose: no folders, drives, ".." or control characters, and a bounded length.
bool IsSafeSaveName(const CWStr& name)
{
    if (name.IsEmpty() || name.GetLength() > MaxSaveNameLength)
        return false;
    for (int32_t i = 0; i < name.GetLength(); ++i)
    {
        const char16_t c = name[i];
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
        // Looks one character ahead: "a.b" and a single dot at the end pass, while "a..b" is
        // refused.
        if (c == '.' && i + 1 < name.GetLength() && name[i + 1] == '.')
            return false;
    }
    return true;
}

// Rebuilds the name from 16-bit units that start at SaveNameOffset. The sender writes no
// terminator, so the length has to come from the packet's size through SaveNameLength.
CWStr ReadSaveName(const uint8_t* packet, int32_t size)
{
    CWStr name;
    const int32_t length = SaveNameLength(packet, size);
    for (int32_t i = 0; i < length; ++i)
        name += static_cast<char16_t>(GetU16(packet + SaveNameOffset + 2 * i));
    return name;
}

// Returns 1 with the full path when the file has a nonzero time. Otherwise it empties the path and
// returns 0, so a caller never keeps the path of a file that was not found.
int32_t ProfileFilePath(CStr& path, const char* file)
{
    path = InterfaceService().GetProfileFolder();
    // The separator is added only when the folder does not end in one already; an empty folder
    // gets none, which leaves the bare file name.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += "\\";
    path += file;
    if (CSWDFileSystem::Instance().GetFileTime(path) != 0)
        return 1;
    path = "";
    return 0;
}

// The GUID the file system keeps for a file; all zero without one.
CGuid FileGuid(const CStr& name)
{
    CSWDFileInfo info;
    if (name.IsEmpty() || CSWDFileSystem::Instance().Lookup(name, info) == nullptr || !info.guid)
        return CGuid();
    return info.guid->GetGuid();
}

// A banner GUID a peer sent names a file this peer has.
bool HasFileOfGuid(const CGuid& guid, CStr& name)
{
    if (!guid.IsSet())
        return false;
    CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    fileSystem.GetNameByGuid(name, guid);
    // A name known for the GUID is not enough; the file must also have a time. On success the name
    // is handed back, and ReceiveInitData loads the banner by it.
    return !name.IsEmpty() && fileSystem.GetFileTime(name) != 0;
}

void WriteGuid(uint8_t* at, const CGuid& guid)
{
    const auto bytes = guid.ToBytes();
    std::memcpy(at, bytes.data(), bytes.size());
}

} // namespace

// Hands out the one buffer shared by outgoing and incoming packets. The next call zeroes its start
// and may move it, so a pointer from an earlier call must not be used after that. The buffer can
// be longer than the current packet, which is why the send calls pass their own size.
uint8_t* CLocalPlayer::GrowPacket(int32_t size)
{
    // Grown, never shrunk; every packet is built over zero bytes.
    if (static_cast<size_t>(size) > m_packet.size())
        m_packet.resize(static_cast<size_t>(size));
    std::fill(m_packet.begin(), m_packet.begin() + size, 0);
    return m_packet.data();
}

// Outside a network game the command is queued on the player at once. In a network game it is only
// packed and sent here, and takes effect when it arrives through ReceivedNetworkPacket. A result
// of 0 means it was neither queued nor sent.
int32_t CLocalPlayer::SendCommand(CCommand* command, CGeneric* unit)
{
    if (IsNetGame() == 0 && GameSwitches().commandEndsPause != 0)
        m_nPauseCountdown = 0;
    // The check only tells the player; the command goes out whatever it answers.
    CheckCommandBeforeSend(command, unit);
    if (IsNetGame() == 0)
    {
        if (command == nullptr || m_pPlayer == nullptr)
            return 0;
        if (unit != nullptr)
        {
            // AddCommand takes the address of a list pointer, so a single unit needs a temporary
            // list. The delete frees whatever that pointer holds after the call.
            CSelectionList* single = nullptr;
            AppendObjectToList(single, unit);
            m_pPlayer->AddCommand(command, &single);
            delete single;
        }
        else
            m_pPlayer->AddCommand(command, &m_apSelection[m_nWorld]);
        m_nValidateCounter = 0;
        m_placement.m_mode = 0;
        // A command given while the game is paused also ends the pause and its countdown.
        if (IsGamePaused() != 0)
        {
            m_nPauseCountdown = 0;
            ShellHooks().PauseGame(0);
        }
        return 1;
    }
    if (command == nullptr || m_pPlayer == nullptr)
        return 0;
    // An observer may send only a few commands. Leaving, the observer command and the join flags
    // pass for anyone; the speed commands pass for the host. An observing client that sends a move
    // (7) gets 0 back.
    if (m_bObserver != 0)
    {
        const int32_t number = command->m_nCom;
        const bool host = NetSession().IsHost();
        bool allowed = number == CommandPlayerLeft || number == CommandObserver || number == CommandJoinFlags;
        // The host may send the pause command as an observer only while the game is already
        // paused.
        if (number == CommandPause)
            allowed = host && IsGamePaused() != 0;
        else if (number >= CommandSpeedUp && number <= CommandSpeedDefault)
            allowed = host;
        if (!allowed)
            return 0;
    }
    // PackCommand leaves the finished packet in m_packet and returns its length, which the send
    // below needs because the buffer may be longer.
    const int32_t size = PackCommand(command, unit);
    if (size <= 0)
        return 0;
    NetTraceLog2("Send command by player %d: num=%d, (%d, %d, %d), (%d, %d, %d), dwParam=%d, dwObjectID=0x%X, "
                 "dwObjectID2=0x%X, tick=%d\n",
                 m_pPlayer->GetNumber(), command->m_nCom, command->m_pos1.x, command->m_pos1.y, command->m_pos1.z,
                 command->m_pos2.x, command->m_pos2.y, command->m_pos2.z, static_cast<int32_t>(command->m_dwParam),
                 static_cast<uint32_t>(command->m_dwObjID), static_cast<uint32_t>(command->m_dwObjID2),
                 static_cast<int32_t>(CGame::GetGameTick()));
    return NetSession().SendGameStreamData(m_packet.data(), size);
}

// Writes the command's fixed fields, then the part of the selection the peers need, four bytes per
// unit. Returns the packet's length, or 0 when nothing may be sent.
int32_t CLocalPlayer::PackCommand(CCommand* command, CGeneric* unit)
{
    if (command == nullptr || m_pPlayer == nullptr)
        return 0;
    int32_t mode = SelectionFull;
    if (unit != nullptr)
    {
        // A command for one given unit bypasses the player's selection and sends that unit as a
        // full list. The receivers replace their stored list with it, so it is also recorded as
        // the last one sent; otherwise the next delta would be taken against a list the peers no
        // longer hold.
        const int32_t number = NetNumOf(unit);
        m_selectionPayload.SetFrom(&number, 1);
        m_lastSentSelection.Assign(m_selectionPayload);
    }
    else
        mode = ComputeSelectionDelta();
    // An unchanged selection sends no numbers, since the receivers reuse the list they keep for
    // this sender.
    const int32_t count = mode == SelectionUnchanged ? 0 : m_selectionPayload.GetCount();
    if (count > MaxPeerSelection)
    {
        // A packet cannot name more; the next command sends its whole selection again.
        m_lastSentSelection.Clear();
        return 0;
    }
    // With three units in the payload the packet is CommandSize + 12 bytes long.
    const int32_t size = CommandSize + 4 * count;
    uint8_t* packet = GrowPacket(size);
    WriteHead(packet, CommandPacket, static_cast<uint32_t>(size), m_pPlayer->GetNumber());
    CommandFields fields;
    fields.command = command->m_nCom;
    fields.pos1[0] = command->m_pos1.x;
    fields.pos1[1] = command->m_pos1.y;
    fields.pos1[2] = command->m_pos1.z;
    fields.pos2[0] = command->m_pos2.x;
    fields.pos2[1] = command->m_pos2.y;
    fields.pos2[2] = command->m_pos2.z;
    fields.param = command->m_dwParam;
    fields.objId = command->m_dwObjID;
    fields.objId2 = command->m_dwObjID2;
    fields.target = NetNumOf(command->GetTarget());
    fields.mode = static_cast<uint8_t>(mode);
    fields.count = static_cast<uint16_t>(count);
    WriteCommandFields(packet, fields);
    if (mode != SelectionUnchanged)
    {
        for (int32_t i = 0; i < count; ++i)
            PutU32(packet + CommandSize + 4 * i, static_cast<uint32_t>(m_selectionPayload[i]));
        // The numbers are rearranged in place after they are all written. ReceiveCommand undoes
        // this with the same count, so both sides must change together.
        PackNetNumHalves(1, packet + CommandSize, count);
    }
    return size;
}

// Compares the current selection with the last one sent, picks the shortest usable form and leaves
// its numbers in m_selectionPayload. It also records the current selection as sent, so a call that
// is not followed by a send puts this peer out of step with the others.
int32_t CLocalPlayer::ComputeSelectionDelta()
{
    m_currentSelection.Clear();
    CSelectionList*& slot = m_apSelection[std::clamp(m_nWorld, 0, Worlds - 1)];
    // The index starts at -1 and NextSelected moves it to the next selected entry until it returns
    // 0.
    for (int32_t index = -1; NextSelected(slot, index) != 0;)
        m_currentSelection.Push(NetNumOf((*slot)[index]));
    const CNetNumList& last = m_lastSentSelection;
    const CNetNumList& current = m_currentSelection;
    const int32_t l = last.GetCount();
    const int32_t c = current.GetCount();
    if (l == c && (c == 0 || last.Equals(current)))
    {
        m_selectionPayload.Clear();
        return SelectionUnchanged;
    }
    // A delta is tried only when the counts differ by less than the shorter list. From 5 units to
    // 7 the difference is 2, below 5, so it is tried; from 2 to 5 the difference is 3, not below
    // 2, so the full list goes out.
    if (l != 0 && c != 0 && l != c && std::abs(c - l) < std::min(c, l))
    {
        // Appending works only if the old list is an exact prefix of the new one. Last {4, 9} and
        // current {4, 9, 12} send just {12}; current {12, 4, 9} falls through to a full list.
        if (c > l && std::equal(last.GetData(), last.GetData() + l, current.GetData()))
        {
            m_selectionPayload.SetFrom(current.GetData() + l, c - l);
            m_lastSentSelection.Assign(current);
            return SelectionAppended;
        }
        if (c < l)
        {
            m_selectionPayload.Clear();
            int32_t i = 0;
            int32_t j = 0;
            // Walks the old list once, matching the new list in order and collecting what was
            // skipped. Last {4, 9, 12} and current {4, 12}: 4 matches, 9 goes to the payload, 12
            // matches, so {9} is sent as removed.
            for (; i < l && j < c; ++i)
            {
                if (last[i] == current[j])
                    ++j;
                else
                    m_selectionPayload.Push(last[i]);
            }
            // Only a new list found whole and in the same order counts as a removal. With last {4,
            // 9, 12} and current {12, 4}, only 12 is matched, j stops at 1, and the full list is
            // sent instead.
            if (j == c)
            {
                // The loop ends as soon as the new list is used up, so old numbers after the last
                // match are added here. Last {4, 9, 12} and current {4, 9} stop at i = 2, and 12
                // is appended.
                m_selectionPayload.Append(last.GetData() + i, l - i);
                m_lastSentSelection.Assign(current);
                return SelectionRemoved;
            }
        }
    }
    m_lastSentSelection.Assign(current);
    // Replaces the payload, which may hold a partial result from a removal that did not work out.
    m_selectionPayload.Assign(current);
    return SelectionFull;
}

// Encoding puts the low 16 bits of all values first and then the high 16 bits; decoding joins them
// again. The values 0x00010002 and 0x00010003 become the 16-bit words 2, 3, 1, 1. The result takes
// the same number of bytes and replaces the input.
void CLocalPlayer::PackNetNumHalves(int32_t encode, uint8_t* values, int32_t count)
{
    if (values == nullptr || count <= 0)
        return;
    const size_t bytes = 4 * static_cast<size_t>(count);
    if (m_halves.size() < bytes)
        m_halves.resize(bytes);
    // The result is built in a second buffer, because writing straight into values would overwrite
    // halves not read yet.
    uint8_t* halves = m_halves.data();
    for (int32_t i = 0; i < count; ++i)
    {
        if (encode != 0)
        {
            const uint32_t value = GetU32(values + 4 * i);
            PutU16(halves + 2 * i, static_cast<uint16_t>(value));
            PutU16(halves + 2 * (count + i), static_cast<uint16_t>(value >> 16));
        }
        else
        {
            const uint32_t low = GetU16(values + 2 * i);
            const uint32_t high = GetU16(values + 2 * (count + i));
            // Word i and word count + i belong together: in the example above, 1 * 65536 + 2 gives
            // 0x00010002 again.
            PutU32(halves + 4 * i, high * 65536u + low);
        }
    }
    std::memcpy(values, halves, bytes);
}

// Returns null for a packet that may be handled, or a short reason for the trace. The bounds are
// checked first because the reads after it take fields at fixed offsets.
const char* CLocalPlayer::CheckPeerPacket(const uint8_t* data, int32_t size, int32_t sender)
{
    if (const char* reason = CheckPacketBounds(data, size))
        return reason;
    // Without a known sender the tests on commands are skipped, as they compare with the sender
    // and index m_aPeerSelections by it. ReceiveCommand drops such a command itself when it finds
    // no player.
    const bool known = sender >= 0 && sender < 16;
    if (data[0] == SaveGamePacket && !IsSafeSaveName(ReadSaveName(data, size)))
        return "save name";
    if (data[0] != CommandPacket || !known)
        return nullptr;
    // The side that acts is named in the command's bytes: only that side may send it.
    const CommandFields fields = ReadCommandFields(data);
    const int32_t number = fields.command;
    const int32_t host = NetSession().GetHostPlayerNumber();
    // For 350 to 352, 354, 320 and 321 the acting side is in pos1[0]. The answer to an offer (353)
    // is left out of the range, since its side is in pos1[1] and is tested next.
    if (((number >= CommandDeclareFirst && number < CommandAnswerOffer) || number == CommandObserver ||
         number == CommandTalkFirst || number == CommandTalkFirst + 1) &&
        fields.pos1[0] != sender)
        return "side not the sender";
    if (number == CommandAnswerOffer && fields.pos1[1] != sender)
        return "side not the sender";
    if (number == CommandMapPing && fields.param != static_cast<uint32_t>(sender))
        return "side not the sender";
    // The voice switch names its player: a peer switches only its own.
    if (number == CommandVoice && fields.pos1[0] != sender)
        return "side not the sender";
    // Pause, the three speed commands (225 to 228) and the join flags are accepted from the host
    // alone.
    if (((number >= CommandPause && number <= CommandSpeedDefault) || number == CommandJoinFlags) && sender != host)
        return "not the host";
    // The host may report any player as gone; another peer may report only itself.
    if (number == CommandPlayerLeft && sender != host && fields.pos1[0] != sender)
        return "not the host";
    // An appended list grows what is already stored, so the limit applies to the sum of both
    // counts and not to the packet's count alone.
    if (fields.mode == SelectionAppended &&
        m_aPeerSelections[sender].GetCount() + static_cast<int32_t>(fields.count) > MaxPeerSelection)
        return "selection too large";
    return nullptr;
}

// Refuses, or copies and dispatches, one packet. A refused packet is traced and changes no state.
void CLocalPlayer::ReceivedNetworkPacket(const uint8_t* data, int32_t size, int32_t sender)
{
    if (const char* reason = CheckPeerPacket(data, size, sender))
    {
        NetTraceLog3("ReceivedNetworkPacket: refused type=%d size=%d sender=%d reason=%s tick=%d\n",
                     data != nullptr && size > 0 ? data[0] : -1, size, sender, reason,
                     static_cast<int32_t>(CGame::GetGameTick()));
        return;
    }
    // The packet is copied into m_packet because ReceiveCommand decodes the unit numbers in place
    // there. The incoming data must not itself lie in m_packet, since GrowPacket zeroes that
    // before the copy.
    uint8_t* packet = GrowPacket(size);
    std::memcpy(packet, data, static_cast<size_t>(size));
    NetTraceLog3("ReceivedNetworkPacket type=%d\n", packet[0]);
    switch (packet[0])
    {
        case CommandPacket:
            ReceiveCommand(packet, size, sender);
            break;
        case InitDataPacket:
            ReceiveInitData(packet, size, sender);
            break;
        case SaveGamePacket:
            ReceiveSaveCommand(packet, size, sender);
            break;
        case DynConnCharPacket:
            ReceiveDynConnChar(packet, size, sender);
            break;
        default:
            break;
    }
}

// Turns a packet back into a command: looks up the target, updates the list kept for the sender,
// builds the units from it and passes both to ExecuteReceivedCommand.
void CLocalPlayer::ReceiveCommand(const uint8_t* packet, int32_t size, int32_t sender)
{
    (void)size;
    CPlayer* player = SenderPlayer(sender);
    if (player == nullptr)
    {
        NetTraceLog3("BŁĄD: nie ma playera o numerze=%d\n", sender);
        return;
    }
    const CommandFields fields = ReadCommandFields(packet);
    CGeneric* target = nullptr;
    if (fields.target != 0)
    {
        // A target number that no longer finds an object drops the whole command, while a target
        // of 0 is a command without one.
        target = FindObjectByNetNum(fields.target);
        if (target == nullptr)
        {
            NetTraceLog3("obiekt num=%d zabity przed wykonaniem na nim komendy z sieci\n", fields.target);
            return;
        }
    }
    // Commands 322 and 323 are exempt, so their two id fields need not name an object type.
    if (fields.command != 322 && fields.command != 323)
    {
        if (!IsValidTypeId(fields.objId))
        {
            NetTraceLog3("BŁĄD: zły dwObjectID=0x%X\n", static_cast<uint32_t>(fields.objId));
            return;
        }
        if (!IsValidTypeId(fields.objId2))
        {
            NetTraceLog3("BŁĄD: zły dwObjectID2=0x%X\n", static_cast<uint32_t>(fields.objId2));
            return;
        }
    }
    auto* command = new CCommand(fields.command);
    command->m_pos1 = CByte3(fields.pos1[0], fields.pos1[1], fields.pos1[2]);
    command->m_pos2 = CByte3(fields.pos2[0], fields.pos2[1], fields.pos2[2]);
    command->m_dwParam = fields.param;
    command->m_dwObjID = fields.objId;
    command->m_dwObjID2 = fields.objId2;
    command->SetTarget(target);

    // This list follows the sender's m_lastSentSelection. Each delta builds on the one before it,
    // so the packets of one sender have to be applied in the order they were sent.
    CNetNumList& peer = m_aPeerSelections[sender];
    if (fields.mode != SelectionUnchanged)
    {
        // Decoded in place in the packet buffer, then read value by value.
        uint8_t* values = m_packet.data() + CommandSize;
        PackNetNumHalves(0, values, fields.count);
        // m_currentSelection serves as scratch space here. ComputeSelectionDelta clears it before
        // use, so nothing carries over into the next command sent.
        m_currentSelection.Clear();
        for (int32_t i = 0; i < fields.count; ++i)
            m_currentSelection.Push(static_cast<int32_t>(GetU32(values + 4 * i)));
        if (fields.mode == SelectionFull)
            peer.SetFrom(m_currentSelection.GetData(), m_currentSelection.GetCount());
        else if (fields.mode == SelectionAppended)
            peer.Append(m_currentSelection.GetData(), m_currentSelection.GetCount());
        else if (fields.mode == SelectionRemoved)
            peer.RemoveValues(m_currentSelection.GetData(), m_currentSelection.GetCount());
    }

    delete m_pReceivedUnits;
    m_pReceivedUnits = nullptr;
    // The units are looked up anew for every command, because an object may have gone since its
    // number was stored. Numbers that find no active object are skipped but stay in the list,
    // which keeps it matching the sender's for later deltas.
    for (int32_t i = 0; i < peer.GetCount(); ++i)
    {
        CGeneric* object = FindObjectByNetNum(peer[i]);
        if (object != nullptr && IsA(object->GetClassId(), ClassIds::Active))
            AppendObjectToList(m_pReceivedUnits, object);
    }
    uint32_t selCheck = 0;
    int32_t units = 0;
    if (m_pReceivedUnits != nullptr)
    {
        // The index moves on only when an entry is kept; after a removal the next entry has taken
        // its place. Objects that are not linked must not reach the command.
        for (int32_t i = 0; i < m_pReceivedUnits->GetSize();)
        {
            CGeneric* object = (*m_pReceivedUnits)[i];
            if (!object->IsLinked())
            {
                m_pReceivedUnits->RemoveAt(i);
                continue;
            }
            // The XOR of the type ids does not depend on the order of the units, and two equal ids
            // cancel out. It goes only into the trace, where the logs of two peers can be
            // compared.
            selCheck ^= static_cast<uint32_t>(object->GetTypeId());
            ++i;
        }
        units = m_pReceivedUnits->GetSize();
    }
    NetTraceLog3("Recv command from player %d: num=%d, (%d, %d, %d), (%d, %d, %d), dwParam=%d, dwObjectID=%d, "
                 "dwObjectID2=%d, tick=%d, objID=0x%X, selObjNum=%d, selCheck=0x%X\n",
                 sender, fields.command, fields.pos1[0], fields.pos1[1], fields.pos1[2], fields.pos2[0], fields.pos2[1],
                 fields.pos2[2], static_cast<int32_t>(fields.param), fields.objId, fields.objId2,
                 static_cast<int32_t>(CGame::GetGameTick()),
                 static_cast<uint32_t>(target != nullptr ? target->GetTypeId() : 0), units, selCheck);
    ExecuteReceivedCommand(player, command, sender);
    // The list lives for one command only. AddCommand receives the address of this member, so what
    // it holds after the call is freed and the pointer cleared.
    delete m_pReceivedUnits;
    m_pReceivedUnits = nullptr;
    // Runs when one of this player's own commands has come back, not for those of other sides.
    if (player == m_pPlayer)
    {
        const CommandDesc* description = FindCommandDesc(fields.command);
        if ((description != nullptr && (description->mode == 1 || description->mode == 2)) ||
            fields.command == CommandMove)
            m_nButtonsCounter = 1;
    }
    command->Release();
}

// Carries out the commands that concern the session itself and returns from them. The cases that
// break, and the numbers without a case, are queued on the sender's player at the end.
void CLocalPlayer::ExecuteReceivedCommand(CPlayer* player, CCommand* command, int32_t sender)
{
    const int32_t number = command->m_nCom;
    if (number == CommandTalk || (number >= CommandTalkFirst && number <= CommandTalkLast))
    {
        ExecuteTalkCommand(player, command, sender);
        return;
    }
    // The rate from before the change is kept, so that a message appears only when the command had
    // an effect.
    const uint32_t rate = g_nGameRate;
    switch (number)
    {
        case CommandPause:
            // A pause command with x = 0 shows no message.
            if (command->m_pos1.x != 0)
                ShowPlayerMessage("translateNetMessagePauseOn", sender);
            return;
        case CommandSpeedUp:
            // The rate rises in steps of 5 up to the maximum: 48 becomes 50 with a message, and 50
            // stays 50 without one.
            SetGameRate(std::min(rate + 5, MaxGameRate));
            if (rate < MaxGameRate)
                ShowPlayerMessage("translateNetMessageSpeedUp", sender);
            return;
        case CommandSpeedDown:
            // Rates from 5 to 19 become 15, and higher ones drop by 5: 30 gives 25, 20 gives 15
            // and 17 gives 15. At 15 the rate stays and no message is shown.
            SetGameRate(rate >= 5 && rate < 20 ? 15 : rate - 5);
            if (rate > 15)
                ShowPlayerMessage("translateNetMessageSpeedDown", sender);
            return;
        case CommandSpeedDefault:
            SetGameRate(DefaultGameRate);
            if (rate != DefaultGameRate)
                ShowPlayerMessage("translateNetMessageSpeedDefault", sender);
            return;
        // These two numbers are accepted but neither queued nor acted on.
        case 229:
        case 230:
            return;
        case CommandVoice:
            NetSession().SetVoiceMuted(command->m_pos1.x, command->m_pos2.x);
            return;
        case CommandPlayerLeft:
        {
            const int32_t left = command->m_pos1.x;
            if (left > 15)
                return;
            // The joined flag is read before it is cleared below, so a second notice for the same
            // slot shows no message.
            if (CGame::GetPlayer(left) != nullptr && m_aSlotState[left].joined != 0)
                ShowPlayerMessage("translateNetworkPlayerXHasLeft", left);
            m_aSlotState[left].joined = 0;
            // A player who leaves before sending the init data would otherwise hold back the ready
            // state, so it is worked out again without that slot.
            if (m_bSlotsReady == 0)
                RecomputeSlotsReady();
            RemovePlayerFromWorld(left, 0, 1);
            return;
        }
        case CommandMapPing:
            // The sign is added only if the bit of the pinging side is set in this player's
            // alliance mask; side 3 tests bit value 8. CheckPeerPacket has already matched the
            // parameter with the sender. The remainder keeps the shift below 32.
            if (m_pPlayer != nullptr && (m_pPlayer->GetAllianceMask() & (1u << (command->m_dwParam % 32))) != 0)
            {
                if (CW* world = m_pPlayer->GetWorld())
                    world->AddMapSign(command->m_pos1.x, command->m_pos1.y, command->m_pos1.z, 0, 1200, 4);
            }
            return;
        case CommandJoinFlags:
            // Only the host clears its flags, but the command then breaks out and is queued on
            // every peer.
            if (NetSession().IsHost())
                NetSession().ClearDynamicJoinFlags(command->m_dwParam);
            break;
        default:
            break;
    }
    // The rest is queued with the units found by ReceiveCommand, followed by the same two resets
    // that SendCommand makes outside a network game.
    player->AddCommand(command, &m_pReceivedUnits);
    m_nValidateCounter = 0;
    m_placement.m_mode = 0;
}

// Sets the ready flag once no joined slot still lacks its init data. Slots that have not joined do
// not count, and the flag is never cleared here.
void CLocalPlayer::RecomputeSlotsReady()
{
    for (const CPeerSlotState& slot : m_aSlotState)
    {
        if (slot.joined != 0 && slot.received == 0)
            return;
    }
    m_bSlotsReady = 1;
}

// Tells the peers this player's voice switch, banner GUIDs and script GUIDs. The offsets 12, 16,
// 32 and 48, with the scripts after them, must match those read in ReceiveInitData.
void CLocalPlayer::SendInitData()
{
    if (m_pPlayer == nullptr)
        return;
    CPeerSlotState& own = m_aSlotState[m_pPlayer->GetNumber() & 15];
    CStr path;
    // A profile without the file sends a GUID of zeros, which the receiver takes as not set.
    own.banner = GetProfileBannerPath(path) != 0 ? FileGuid(path) : CGuid();
    own.bannerStat = GetProfileBannerStatPath(path) != 0 ? FileGuid(path) : CGuid();
    ListUnitScripts(own.scripts);
    // The list is cut to the most a packet may carry, and the same count sets both the packet's
    // size and the count field.
    const int32_t count = std::min<int32_t>(own.scripts.GetSize(), static_cast<int32_t>(MaxScriptGuids));
    const int32_t size = InitDataSize + GuidSize * count;
    uint8_t* packet = GrowPacket(size);
    WriteHead(packet, InitDataPacket, static_cast<uint32_t>(size), m_pPlayer->GetNumber());
    PutU32(packet + 12, static_cast<uint32_t>(NetSession().GetVoiceSwitch()));
    WriteGuid(packet + 16, own.banner);
    WriteGuid(packet + 32, own.bannerStat);
    PutU32(packet + 48, static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i)
        WriteGuid(packet + InitDataSize + GuidSize * i, own.scripts[i]);
    NetSession().SendGameStreamData(packet, size);
    NetTraceLog2("Send player initialize data by player %d\n", m_pPlayer->GetNumber());
}

// Outside a network game the player's own banner is applied directly. In a network game the slots
// are traced and the init data is sent, so banners are applied in ReceiveInitData.
void CLocalPlayer::AnnouncePlayers()
{
    if (IsNetGame() == 0)
    {
        CGamePlayer* gamePlayer = GetGamePlayer();
        CStr path;
        if (GetProfileBannerPath(path) != 0 && gamePlayer != nullptr && FileGuid(path).IsSet())
            RenderHooks().LoadBanner(path, gamePlayer->m_position);
        if (GetProfileBannerStatPath(path) != 0 && gamePlayer != nullptr && FileGuid(path).IsSet())
            WriteGuid(gamePlayer->m_banner, FileGuid(path));
        return;
    }
    NetTraceLog4("Players info:\n");
    for (int32_t slot = 0; slot < 16; ++slot)
    {
        if (const CGamePlayer* gamePlayer = CGame::GetPlayer(slot))
            NetTraceLog4("Slot %d: name=%S, race=%d, playerType=%d\n", slot, gamePlayer->m_name.c_str(),
                         gamePlayer->m_race, gamePlayer->m_control);
        else
            NetTraceLog4("Slot %d: NULL\n", slot);
    }
    SendInitData();
}

// Stores a peer's init data in its slot and applies the banners whose files exist here. A banner
// this peer does not have is passed over, and the slot still counts as received.
void CLocalPlayer::ReceiveInitData(const uint8_t* packet, int32_t size, int32_t sender)
{
    (void)size;
    if (SenderPlayer(sender) == nullptr)
    {
        NetTraceLog3("BŁĄD2: nie ma playera o numerze=%d\n", sender);
        return;
    }
    NetSession().SetVoiceMuted(sender, static_cast<int32_t>(GetU32(packet + 12)));
    CPeerSlotState& slot = m_aSlotState[sender];
    slot.received = 1;
    slot.banner = CGuid::FromBytes(packet + 16);
    slot.bannerStat = CGuid::FromBytes(packet + 32);
    const auto count = static_cast<int32_t>(GetU32(packet + 48));
    // The old scripts are cleared first, so a repeated packet replaces the list instead of adding
    // to it.
    slot.scripts.SetSize(0, -1, 0);
    for (int32_t i = 0; i < count; ++i)
        slot.scripts.Add(CGuid::FromBytes(packet + InitDataSize + GuidSize * i));
    // Cannot be null here, since SenderPlayer went through the same lookup above.
    CGamePlayer* gamePlayer = CGame::GetPlayer(sender);
    CStr name;
    if (HasFileOfGuid(slot.banner, name))
    {
        RenderHooks().LoadBanner(name, gamePlayer->m_position);
        // The plain banner's GUID is stored only when the peer sent no stat banner. If one was
        // sent, the test below stores it when its file is here; otherwise m_banner stays as it
        // was.
        if (!slot.bannerStat.IsSet())
            WriteGuid(gamePlayer->m_banner, slot.banner);
    }
    if (HasFileOfGuid(slot.bannerStat, name))
        WriteGuid(gamePlayer->m_banner, slot.bannerStat);
    RecomputeSlotsReady();
}

// Only asks for a save; the saving itself happens in ReceiveSaveCommand on the peers that get the
// packet.
void CLocalPlayer::SendSaveCommand(const CWStr& description, int32_t kind)
{
    if (m_pPlayer == nullptr)
        return;
    // Cut to the same limit IsSafeSaveName applies, so a long description is shortened here and
    // not refused by the receivers for its length.
    const int32_t length = std::min(description.GetLength(), MaxSaveNameLength);
    const int32_t size = SaveGameSize + 2 * length;
    uint8_t* packet = GrowPacket(size);
    WriteHead(packet, SaveGamePacket, static_cast<uint32_t>(size), m_pPlayer->GetNumber());
    // The sender makes the GUID and sends it along, so each peer that saves passes the same one to
    // its save call.
    WriteGuid(packet + 12, NewGuid());
    PutU32(packet + 28, static_cast<uint32_t>(kind));
    for (int32_t i = 0; i < length; ++i)
        PutU16(packet + SaveNameOffset + 2 * i, static_cast<uint16_t>(description[i]));
    NetSession().SendGameStreamData(packet, size);
}

// Saves the game under the received name and GUID: kind 0 is a new save, 1 a quick save and 2 an
// autosave. Another kind saves nothing and shows no message.
void CLocalPlayer::ReceiveSaveCommand(const uint8_t* packet, int32_t size, int32_t sender)
{
    const CWStr name = ReadSaveName(packet, size);
    const auto kind = static_cast<int32_t>(GetU32(packet + 28));
    NetTraceLog3("Received saveGame %d, %S, %d\n", sender, name.c_str(), kind);
    // A peer whose own player is no longer in play does not save.
    if (sender < 0 || sender > 15 || m_pPlayer == nullptr || m_pPlayer->IsInPlay() == 0)
        return;
    const CGuid guid = CGuid::FromBytes(packet + 12);
    const char* message = nullptr;
    if (kind == 0)
    {
        CGame::SaveGameNew(name.c_str(), &guid);
        message = "translateNetSaveMessage";
    }
    else if (kind == 1)
    {
        CGame::QuickSave(name.c_str(), &guid);
        message = "translateNetQuickSaveMessage";
    }
    else if (kind == 2)
    {
        CGame::AutoSave(0, name.c_str(), &guid);
        message = "translateNetAutosaveMessage";
    }
    if (message != nullptr)
        ShowPlayerMessage(message, packet[8]);
}

void CLocalPlayer::SendDynConnChar(int32_t index)
{
    CInterfaceService& ui = InterfaceService();
    if (m_pPlayer == nullptr || index < 0 || index >= ui.GetRPGCharacterCount())
        return;
    const CRPGCharacterData* stored = ui.GetRPGCharacter(index);
    if (stored == nullptr)
        return;
    const CRPGCharacterData record(*stored);
    uint8_t* block = nullptr;
    int32_t length = 0;
    {
        CObjectArchive archive(new CMemoryStream(&block, &length, CMemoryStream::WriteCompressed));
        record.Write(archive);
        archive.Close();
    }
    // The DynConnTail bytes at the end are not written here and stay zero from GrowPacket.
    const int32_t size = DynConnDataOffset + length + DynConnTail;
    uint8_t* packet = GrowPacket(size);
    WriteHead(packet, DynConnCharPacket, static_cast<uint32_t>(size), m_pPlayer->GetNumber());
    PutU32(packet + 12, static_cast<uint32_t>(length));
    if (length > 0)
        std::memcpy(packet + DynConnDataOffset, block, static_cast<size_t>(length));
    delete[] block;
    NetSession().SendGameStreamData(packet, size);
    NetTraceLog2("Send player dynConnChar command by player %d\n", m_pPlayer->GetNumber());
}

// Unpacks a character record into the sender's player and then queues a command telling that
// player's side about it.
void CLocalPlayer::ReceiveDynConnChar(const uint8_t* packet, int32_t size, int32_t sender)
{
    (void)size;
    NetTraceLog3("Received dynConnChar %d\n", sender);
    CPlayer* player = SenderPlayer(sender);
    if (player == nullptr)
        return;
    auto length = static_cast<int32_t>(GetU32(packet + 12));
    // One byte more than the data, so a length of 0 still gives a real buffer.
    auto* block = new uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(block, packet + DynConnDataOffset, static_cast<size_t>(length));
    // Read into a local record first: if the archive reports an error, the player's present
    // character stays untouched.
    CRPGCharacterData record;
    bool good = false;
    {
        CObjectArchive archive(new CMemoryStream(&block, &length, CMemoryStream::ReadCompressed));
        record.Read(archive);
        good = archive.IsGood();
        archive.Close();
    }
    // The stream was given the address of block, so this frees the buffer the pointer holds after
    // reading.
    delete[] block;
    if (!good)
        return;
    CGamePlayer* gamePlayer = CGame::GetPlayer(sender);
    gamePlayer->m_rpgData = record;
    gamePlayer->SetSideColor(record.m_nLook);
    RecordStubCall("CGame::CollectPlayerCharacterTypes");
    RecordStubCall("CGame::PreloadPlayerCharacterMeshes");
    // Made locally on each peer that accepts the record, so it does not travel as a packet of its
    // own. It is queued without units, and the cast gives the null its list type.
    auto* command = new CCommand(CommandPlayerCharacter);
    player->AddCommand(command, static_cast<CSelectionList**>(nullptr));
    command->Release();
}

int32_t CLocalPlayer::GetProfileBannerPath(CStr& path)
{
    return ProfileFilePath(path, "BannerUser.tex");
}

int32_t CLocalPlayer::GetProfileBannerStatPath(CStr& path)
{
    return ProfileFilePath(path, "BannerUserStat.tex");
}

// Gathers the GUIDs of the unit scripts and the two banner files. A banner that does not exist or
// has no GUID is left out, so the count varies and a position in the array does not tell which
// file it is.
void CLocalPlayer::CollectLocalFileGuids(CRecord16Array& guids)
{
    ListUnitScripts(guids);
    CStr path;
    if (GetProfileBannerPath(path) != 0)
    {
        const CGuid guid = FileGuid(path);
        if (guid.IsSet())
            guids.Add(guid);
    }
    if (GetProfileBannerStatPath(path) != 0)
    {
        const CGuid guid = FileGuid(path);
        if (guid.IsSet())
            guids.Add(guid);
    }
}
