// How an active object takes its commands: the entry every command comes through, the command list that scripts
// record programmes into, and the voices that acknowledge commands.
#include "objects/CActive.h"

#include "app/state/GameFlowValues.h"
#include "objects/CCommand.h"
#include "players/CPlayer.h"

#include <array>
#include <utility>

namespace
{

// These bounds split the command space: 326 to 331 steer the list, 332 to 340 go straight to the
// class form, 5 to 196 are unit commands, and TakeCommand answers 0 to the rest.
enum : int32_t
{
    CommandMove = 7,
    CommandHold = 15,
    CommandSilent = 25,
    CommandBeginRecord = 326,
    CommandEndRecord = 327,
    CommandExecuteRecord = 328,
    CommandBeginQuickRecord = 329,
    CommandEndQuickRecord = 330,
    CommandRepeatRecord = 331,
    FirstDirectCommand = 332,
    LastDirectCommand = 340,
    FirstUnitCommand = 5,
    LastUnitCommand = 196,
};

// Command -> voice kind, searched in this order; commands not listed are acknowledged with kind 3.
constexpr std::array<std::pair<int32_t, int32_t>, 19> AcknowledgeTable = {{
    {12, CActive::VoiceAttackAcknowledged},
    {13, CActive::VoiceAttackAcknowledged},
    {15, -1},
    {24, -1},
    {34, -1},
    {35, -1},
    {36, -1},
    {37, -1},
    {38, -1},
    {39, -1},
    {40, -1},
    {41, -1},
    {188, -1},
    {189, -1},
    {190, -1},
    {42, -1},
    {43, -1},
    {44, -1},
    {47, -1},
}};

// Voice kind -> mode; kinds 20 to 29 play at once.
constexpr std::array<uint8_t, 20> VoiceModes = {1, 1, 1, 1, 1, 2, 0, 0, 2, 0, 1, 2, 2, 1, 1, 2, 2, 2, 2, 2};

constexpr bool IsImmediateCommand(int32_t command)
{
    return command == 21 || (command >= 33 && command <= 47) || (command >= 75 && command <= 99);
}

// The unit commands that bypass recording, one bit each (bit n of word n / 64).
constexpr std::array<uint64_t, 4> ImmediateBits = []
{
    std::array<uint64_t, 4> bits{};
    for (int32_t command = 0; command < 256; ++command)
    {
        if (IsImmediateCommand(command))
            bits[static_cast<size_t>(command) / 64] |= uint64_t(1) << (command % 64);
    }
    return bits;
}();

// A unit command (5 to 196) that bypasses recording.
bool IsImmediateUnitCommand(int32_t command)
{
    return ((ImmediateBits[static_cast<uint32_t>(command) / 64] >> (command % 64)) & 1) != 0;
}

} // namespace

// A result of -1 means silence, since Speak plays nothing for it: command 12 gives the attack
// voice, 15 gives -1, and 7, which is not listed, gives VoiceAcknowledged.
int32_t CActive::AcknowledgeVoice(int32_t command)
{
    for (const auto& [number, kind] : AcknowledgeTable)
    {
        if (number == command)
            return kind;
    }
    return VoiceAcknowledged;
}

// Mode 0 plays at once, 1 only while the object is selected, and 2 waits in the pending slot.
// Kinds outside the table, negative ones included, answer 0.
int32_t CActive::VoiceMode(int32_t kind)
{
    return kind >= 0 && kind < static_cast<int32_t>(VoiceModes.size()) ? VoiceModes[kind] : 0;
}

void CActive::SetCurrentCommand(CCommand* command)
{
    // The new reference is taken before the old one is given up, so setting the command that is
    // already current cannot free it in between. Null just clears the current command.
    if (command != nullptr)
        command->AddRef();
    if (m_pCommand != nullptr)
        m_pCommand->Release();
    m_pCommand = command;
}

// Gives up the list's own references only. The current command has a separate one, so it outlives
// the list it came from.
void CActive::ClearCommandList()
{
    for (CCommand* entry : m_aCommands)
        entry->Release();
    m_aCommands.RemoveAll();
}

// The list holds one reference per entry. With replaceMove set, a move at the end gives way to the
// new command, whatever its kind: move, move, attack is stored as move, attack. Answers 1 for a
// replacement and 0 for an added entry, which quick recording uses to see whether the running
// entry was exchanged.
int32_t CActive::RecordCommand(CCommand* command, int32_t replaceMove)
{
    command->AddRef();
    const int32_t last = m_aCommands.GetSize() - 1;
    if (replaceMove != 0 && last >= 0 && m_aCommands[last]->m_nCom == CommandMove)
    {
        m_aCommands[last]->Release();
        m_aCommands[last] = command;
        return 1;
    }
    m_aCommands.Add(command);
    return 0;
}

int32_t CActive::SetCommand(CCommand* command, int32_t acknowledge, int32_t allAccept, int32_t replaceMove)
{
    // The usual way first: a unit command without voice, neither immediate nor recorded, goes to the class form as
    // TakeCommand would send it (no voice; no list being recorded: the list is dropped).
    const int32_t number = command->m_nCom;
    // The unsigned subtraction tests both ends at once: 4 - 5 wraps to a huge value and fails.
    // This test must stay ahead of IsImmediateUnitCommand, whose four words cover only numbers 0
    // to 255.
    if (static_cast<uint32_t>(number - FirstUnitCommand) <= static_cast<uint32_t>(LastUnitCommand - FirstUnitCommand) &&
        acknowledge == 0 && (m_dwComFlags & (ComRecord | ComQuickRecord)) == 0 && !IsImmediateUnitCommand(number) &&
        m_aCommands.GetData() == nullptr)
    {
        m_nComIndex = NoListIndex;
        m_dwComFlags &= ~ComListRunning;
        return SetCommand(command);
    }
    return TakeCommand(command, acknowledge, allAccept, replaceMove);
}

int32_t CActive::TakeCommand(CCommand* command, int32_t acknowledge, int32_t allAccept, int32_t replaceMove)
{
    const int32_t number = command->m_nCom;
    switch (number)
    {
    case CommandBeginRecord:
        if ((m_dwComFlags & ComRecord) == 0)
        {
            ClearCommandList();
            m_nComIndex = NoListIndex;
            // Plain assignment, not an added bit: a running or repeating list stops being one when
            // a new recording begins.
            m_dwComFlags = ComRecord;
        }
        return 1;
    // Ending a recording leaves the entries, the index and the running bit alone, so a quick list
    // already under way carries on.
    case CommandEndRecord:
    case CommandEndQuickRecord:
        m_dwComFlags &= ~(ComRecord | ComQuickRecord);
        return 1;
    case CommandExecuteRecord:
        if (m_aCommands.GetSize() > 0)
        {
            m_dwComFlags = (m_dwComFlags & ~(ComRecord | ComQuickRecord)) | ComListRunning;
            m_nComIndex = 0;
            // The first entry becomes the current command directly, without passing through
            // SetCommand or being acknowledged again.
            SetCurrentCommand(m_aCommands[0]);
        }
        else
            m_dwComFlags &= ~ComListRunning;
        return 1;
    case CommandBeginQuickRecord:
        if ((m_dwComFlags & ComQuickRecord) != 0)
            return 1;
        // With no list position, quick recording starts afresh, or waits at ListStartsNext if the
        // class defers the start. With a position, entries and running bit are kept and new
        // commands join the end.
        if (m_nComIndex == NoListIndex)
        {
            if (DefersListStart() != 0)
                m_nComIndex = ListStartsNext;
            else
                ClearCommandList();
            m_dwComFlags = ComQuickRecord;
        }
        else
            m_dwComFlags = (m_dwComFlags & ~ComRecord) | ComQuickRecord;
        return 1;
    case CommandRepeatRecord:
        m_dwComFlags = (m_dwComFlags & ~(ComRecord | ComQuickRecord)) | ComRepeat;
        return 1;
    default:
        break;
    }
    if (number >= FirstDirectCommand && number <= LastDirectCommand)
        return SetCommand(command);
    if (number < FirstUnitCommand || number > LastUnitCommand)
        return 0;

    // The voice comes before the recording branches, so recorded commands are acknowledged when
    // given, not when run. A confined object answers only if allAccept is set, and hold (15) stays
    // silent there too because its table entry is -1.
    if (acknowledge != 0 && number != CommandSilent)
    {
        if (IsConfined() == 0)
            PlayVoice(AcknowledgeVoice(number));
        else if (allAccept != 0)
            PlayVoice(number == CommandHold ? AcknowledgeVoice(number) : VoiceAcknowledgedConfined);
    }
    // Immediate commands neither join a recording nor drop the list, which is why this stands
    // before both.
    if (IsImmediateCommand(number))
        return ExecuteImmediateCommand(command);

    // Outside recording, a new unit command replaces the whole list. Index, entries and running
    // bit are reset before the class form sees the command.
    if ((m_dwComFlags & (ComRecord | ComQuickRecord)) == 0)
    {
        m_nComIndex = NoListIndex;
        // A list never recorded holds no storage: nothing to clear.
        if (m_aCommands.GetData() != nullptr)
            ClearCommandList();
        m_dwComFlags &= ~ComListRunning;
        return SetCommand(command);
    }
    if ((m_dwComFlags & ComRecord) != 0)
    {
        RecordCommand(command, replaceMove);
        return 1;
    }
    // Quick record: the list runs while it is being recorded.
    if (m_aCommands.GetSize() == 0)
    {
        m_dwComFlags |= ComListRunning;
        RecordCommand(command, 0);
        if (DefersListStart() != 0)
            m_nComIndex = ListStartsNext;
        else
        {
            m_nComIndex = 0;
            SetCurrentCommand(command);
        }
        return 1;
    }
    const int32_t replaced = RecordCommand(command, replaceMove);
    const int32_t last = m_aCommands.GetSize() - 1;
    // The list had run out but its entries remained, so it resumes at the newest one: after two
    // finished entries a third gives last = 2, and only that one runs.
    if (m_nComIndex == NoListIndex)
    {
        m_dwComFlags |= ComListRunning;
        m_nComIndex = last;
        SetCurrentCommand(m_aCommands[last]);
    }
    else if (replaced != 0 && m_nComIndex == last)
        SetCurrentCommand(m_aCommands[last]);
    return 1;
}

int32_t CActive::SetCommand(CCommand*)
{
    return 0;
}

int32_t CActive::ExecuteImmediateCommand(CCommand* command)
{
    return SetCommand(command);
}

int32_t CActive::DefersListStart()
{
    return 0;
}

// Moves a running list on when its current entry is done. Without repeat, finished entries stay
// and the index climbs. With repeat, entries finished with keep 0 are removed, while kept ones are
// run again on the next round.
void CActive::AdvanceCommandQueue(CCommand* finished, int32_t keep)
{
    if ((m_dwComFlags & ComListRunning) == 0 || m_nComIndex == NoListIndex || m_nComIndex >= m_aCommands.GetSize())
        return;
    // A deferred list starts here at entry 0, whichever command has just finished.
    if (m_nComIndex == ListStartsNext)
    {
        if (m_aCommands.GetSize() > 0)
        {
            m_nComIndex = 0;
            SetCurrentCommand(m_aCommands[0]);
        }
        return;
    }
    // A command that is not the current entry, such as an immediate one, must not push the list
    // forward.
    if (m_aCommands[m_nComIndex] != finished)
        return;
    if (keep == 0 && (m_dwComFlags & ComRepeat) != 0)
    {
        m_aCommands[m_nComIndex]->Release();
        // The index stays put because the following entry slides into its place: dropping B at 1
        // from A, B, C leaves C at 1.
        m_aCommands.RemoveAt(m_nComIndex);
    }
    else
        ++m_nComIndex;

    if (m_nComIndex < m_aCommands.GetSize())
        SetCurrentCommand(m_aCommands[m_nComIndex]);
    else if ((m_dwComFlags & ComRepeat) != 0 && m_aCommands.GetSize() > 0)
    {
        m_nComIndex = 0;
        SetCurrentCommand(m_aCommands[0]);
    }
    else
    {
        m_nComIndex = NoListIndex;
        m_dwComFlags &= ~ComListRunning;
        if (m_aCommands.GetSize() == 0)
            m_dwComFlags &= ~ComRepeat;
    }
}

int32_t CActive::AcceptsCommand()
{
    return IsConfined();
}

// Answers 0 when nothing is played, 1 when played and 2 when left pending. A pending voice does
// not keep the position.
int32_t CActive::Speak(int32_t kind, const CShort3* position)
{
    if (m_pPlayer == nullptr || m_pPlayer->GetLocalPlayer() == nullptr || kind == -1)
        return 0;
    const int32_t mode = VoiceMode(kind);
    if (mode == 2)
    {
        SetPendingVoice(kind);
        return 2;
    }
    if (mode == 1 && IsSelected() == 0)
        return 0;
    // Integer halves: with a maximum of 101 the limit is 50, so 50 points count as wounded and 51
    // do not.
    const int32_t wounded = GetMaxHitPoints() / 2 >= GetHitPoints() ? 1 : 0;
    m_pPlayer->PlayUnitVoice(this, m_pSoundSet, kind, wounded, position);
    return 1;
}

int32_t CActive::PlayVoice(int32_t kind)
{
    return Speak(kind, nullptr);
}

int32_t CActive::PlayVoiceAt(int32_t kind, const CShort3& position)
{
    return Speak(kind, &position);
}

void CActive::SetSelected(int32_t selected, int32_t withVoice)
{
    if (selected != 0)
    {
        // The flag is set before the voice, as mode 1 kinds are refused while the object is not
        // selected.
        m_flags |= Flag3;
        if (withVoice != 0)
            PlayVoice(IsConfined() != 0 ? VoiceSelectedConfined : VoiceSelected);
    }
    else
        m_flags &= ~Flag3;
    if (IsPlaced() && IsSeenByLocalPlayer())
    {
        ShowOnMap(0);
        ShowOnMap(1);
    }
}

int32_t CActive::IsSelected()
{
    return (m_flags & Flag3) != 0 ? 1 : 0;
}

// There is one slot, so a later voice overwrites one still waiting.
void CActive::SetPendingVoice(int32_t kind)
{
    m_byPendingVoice = static_cast<uint8_t>(kind);
    m_dwPendingVoiceTick = g_nGameTick.load();
}

int32_t CActive::TakePendingVoice()
{
    if (m_byPendingVoice == NoVoice)
        return -1;
    const int32_t kind = m_byPendingVoice;
    // The slot is emptied before the age and player checks, so a voice that is too old or refused
    // is lost, not retried. One stamped at tick T is still good at T + PendingVoiceTicks.
    m_byPendingVoice = NoVoice;
    if (m_dwPendingVoiceTick + PendingVoiceTicks < g_nGameTick.load())
        return -1;
    if (m_pPlayer != nullptr && m_pPlayer->AcceptsPendingVoice(this, kind) == 0)
        return -1;
    return kind;
}
