// The controller's saved record: the link part, then every field in a fixed order, integers little-endian, object
// references in the archive's form, strings as a character count and the characters. A member that fails leaves
// the stream in its failure state and the record goes on; only the link part fails the whole record.
#include "players/CLocalPlayer.h"

#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "objects/CGeneric.h"
#include "objects/TypeIdStreams.h"
#include "players/CPlayer.h"

namespace
{

// Skips the table once the stream has failed, and turns a table's own refusal into a stream
// failure. The callers therefore need no check after each table.
template <class Table>
void LoadTable(CStream& stream, Table& table)
{
    if (stream.IsGood() && !table.Load(stream))
        stream.SetState(CStream::StateNotAllowed);
}

// The flag takes a full 32-bit word in the record, and Load reads it back through a uint32_t.
void WriteBool32(CStream& stream, uint32_t value)
{
    stream.WriteUInt(value);
}

} // namespace

// Load reads the same members in the same order and widths. The record has no tags between them,
// so a field that is added, dropped or resized here must change there too, or everything after it
// is misread.
int CLocalPlayer::Save(CStream& stream)
{
    if (!CLinkObject::Save(stream))
        return 0;
    // Only an object archive can write a reference. In any other stream a zero word takes its
    // place, which the matching branch of Load reads and discards.
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_pPlayer);
    else
        stream.WriteUInt(0);
    stream.WriteInt(m_nSlot);
    // Each slot is written, null ones included, so the number of lists need not be stored.
    for (CSelectionList* list : m_apSelection)
        SaveOptionalObjectList(list, stream);
    stream.WriteInt(m_nWorld).WriteInt(m_bPlayersInfoPending);
    m_aGroups.SaveTo(stream);
    stream.WriteInt(m_nLastGroup);
    m_placement.Save(stream);
    m_targetTable.Save(stream);
    stream.WriteInt(m_nClickEffectTick).WriteInt(m_nClickEffect);
    stream.WriteByte(m_nMouseMode).WriteByte(m_nDragModifier);
    stream.WriteUInt(m_dwModeParam1).WriteInt(m_dwModeParam2);
    stream.WriteByte(m_nPendingKind);
    stream.WriteInt(m_nPendingCommand).WriteInt(m_nPendingParam);
    WriteCountedRef(stream, m_pTargetObject);
    // The type goes out as a name instead of its number, and Load has to look it up again with
    // ReadTypeIdByName.
    WriteTypeIdAsName(stream, m_nPendingType);
    stream.WriteByte(m_nFormation);
    stream.WriteInt(m_nDragCellX).WriteInt(m_nDragCellY);
    m_ptDragStart.Save(stream);
    m_ptDragEnd.Save(stream);
    stream.WriteUInt(m_nDragAngle).WriteUInt(m_bRightButtonDown);
    m_commandButtons.SaveTo(stream);
    m_aCameraMarkers.SaveTo(stream);
    for (int32_t index : m_anNextUnitIndex)
        stream.WriteInt(index);
    stream.WriteInt(m_nValidateCounter).WriteInt(m_nOfferDelay).WriteInt(m_nButtonsCounter).WriteInt(m_dwButtonsFlags);
    stream.WriteByte(m_nRecordMode);
    m_ptLastEvent.Save(stream);
    stream.WriteInt(m_nLastEventIndex);
    for (const CWStr& text : m_astrConsole)
        WriteWStr(stream, text);
    stream.WriteInt(m_nConsoleState).WriteInt(m_nConsoleTimer).WriteInt(m_nConsoleFlags);
    for (const CWStr& text : m_astrWorldText)
        WriteWStr(stream, text);
    for (const CWStr& text : m_astrWorldText2)
        WriteWStr(stream, text);
    WriteWStr(stream, m_strPinned);
    // The music member reports failure through its result, so that result is carried over into the
    // stream state by hand.
    if (!m_music.Save(stream))
        stream.SetState(CStream::StateNotAllowed);
    m_assistant.Save(stream);
    for (CGeneric* object : m_apScreenObjects)
        WriteCountedRef(stream, object);
    WriteCountedRef(stream, m_pDescriptionObject);
    WriteCountedRef(stream, m_pCursorObject);
    // The object of the description tooltip's window: no such window here.
    WriteCountedRef(stream, nullptr);
    m_aGroupPoints.SaveTo(stream);
    WriteBool32(stream, static_cast<uint32_t>(m_bSelectionRecheck));
    stream.WriteUInt(m_dwRecheckWorlds);
    WriteBool32(stream, static_cast<uint32_t>(m_bEndMessageShown));
    stream.WriteUInt(m_bAdvancedPanel);
    for (int32_t value : m_anWorldValues)
        stream.WriteInt(value);
    stream.WriteUInt(m_dwOptions).WriteUInt(m_dwDisplayFlags);
    WriteCountedRef(stream, m_pHoverObject);
    m_talk.SaveTo(stream);
    stream.WriteInt(m_nTalkLine).WriteInt(m_nDialogTab).WriteInt(m_bCursorTooltipMode);
    stream.WriteByte(m_nPreviewAngle);
    stream.WriteUInt(m_bShowMapSigns).WriteInt(m_nTalkState).WriteInt(m_bTalkFlag);
    // Any failure along the way shows up in this result. Load differs: after the link part it
    // returns 1 regardless, so its caller has to look at the stream state.
    return stream.IsGood() ? 1 : 0;
}

int CLocalPlayer::Load(CStream& stream)
{
    if (!CLinkObject::Load(stream))
        return 0;
    // Stays null when the stream is no object archive. The controller then has no player after
    // loading, and methods such as KeyDown refuse to work until one is set.
    CPlayer* player = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedObjectRef(player);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    m_pPlayer = player;
    stream.ReadInt(m_nSlot);
    for (CSelectionList*& list : m_apSelection)
        LoadOptionalObjectList(list, stream);
    stream.ReadInt(m_nWorld).ReadInt(m_bPlayersInfoPending);
    // Other methods cast m_nWorld to size_t and index m_apSelection without a check, so a bad
    // value must not survive loading: -1 would turn into a huge index. The stream is marked as
    // failed, yet reading goes on with world 0.
    if (m_nWorld < 0 || m_nWorld >= Worlds)
    {
        // The current world indexes the selections.
        m_nWorld = 0;
        stream.SetState(CStream::StateNotAllowed);
    }
    LoadTable(stream, m_aGroups);
    stream.ReadInt(m_nLastGroup);
    m_placement.Load(stream);
    m_targetTable.Load(stream);
    stream.ReadInt(m_nClickEffectTick).ReadInt(m_nClickEffect);
    stream.ReadByte(m_nMouseMode).ReadByte(m_nDragModifier);
    stream.ReadUInt(m_dwModeParam1).ReadInt(m_dwModeParam2);
    stream.ReadByte(m_nPendingKind);
    stream.ReadInt(m_nPendingCommand).ReadInt(m_nPendingParam);
    ReadCountedRef(stream, m_pTargetObject);
    ReadTypeIdByName(stream, m_nPendingType);
    stream.ReadByte(m_nFormation);
    stream.ReadInt(m_nDragCellX).ReadInt(m_nDragCellY);
    m_ptDragStart.Load(stream);
    m_ptDragEnd.Load(stream);
    stream.ReadUInt(m_nDragAngle).ReadUInt(m_bRightButtonDown);
    // These two tables follow the order in which Save wrote them; neither carries anything here
    // that would reveal a swap.
    LoadTable(stream, m_commandButtons);
    LoadTable(stream, m_aCameraMarkers);
    for (int32_t& index : m_anNextUnitIndex)
        stream.ReadInt(index);
    stream.ReadInt(m_nValidateCounter).ReadInt(m_nOfferDelay).ReadInt(m_nButtonsCounter).ReadInt(m_dwButtonsFlags);
    stream.ReadByte(m_nRecordMode);
    m_ptLastEvent.Load(stream);
    stream.ReadInt(m_nLastEventIndex);
    for (CWStr& text : m_astrConsole)
        ReadWStr(stream, text);
    stream.ReadInt(m_nConsoleState).ReadInt(m_nConsoleTimer).ReadInt(m_nConsoleFlags);
    // Accepts -1 up to and including SlotRefusal. The fallback -1 selects none of the slots, so a
    // rejected value cannot lead outside them.
    if (m_nConsoleState < -1 || m_nConsoleState > SlotRefusal)
    {
        // The shown message slot indexes the four slots.
        m_nConsoleState = -1;
        stream.SetState(CStream::StateNotAllowed);
    }
    for (CWStr& text : m_astrWorldText)
        ReadWStr(stream, text);
    for (CWStr& text : m_astrWorldText2)
        ReadWStr(stream, text);
    ReadWStr(stream, m_strPinned);
    // Nothing more is read for the music once the stream has failed, the same rule that LoadTable
    // applies to the tables.
    if (stream.IsGood() && !m_music.Load(stream))
        stream.SetState(CStream::StateNotAllowed);
    m_assistant.Load(stream);
    for (CGeneric*& object : m_apScreenObjects)
        ReadCountedRef(stream, object);
    ReadCountedRef(stream, m_pDescriptionObject);
    ReadCountedRef(stream, m_pCursorObject);
    // Save writes a null reference at this place. It is read to keep the stream in step, and
    // whatever an archive holds here is released at once because no member keeps it.
    CGeneric* windowObject = nullptr;
    ReadCountedRef(stream, windowObject);
    ReleaseRef(windowObject);
    LoadTable(stream, m_aGroupPoints);
    // The flags are signed members but unsigned words in the record, so they pass through this
    // variable.
    uint32_t value = 0;
    stream.ReadUInt(value);
    m_bSelectionRecheck = static_cast<int32_t>(value);
    stream.ReadUInt(m_dwRecheckWorlds);
    stream.ReadUInt(value);
    m_bEndMessageShown = static_cast<int32_t>(value);
    stream.ReadUInt(m_bAdvancedPanel);
    for (int32_t& worldValue : m_anWorldValues)
        stream.ReadInt(worldValue);
    stream.ReadUInt(m_dwOptions).ReadUInt(m_dwDisplayFlags);
    ReadCountedRef(stream, m_pHoverObject);
    LoadTable(stream, m_talk);
    stream.ReadInt(m_nTalkLine).ReadInt(m_nDialogTab).ReadInt(m_bCursorTooltipMode);
    stream.ReadByte(m_nPreviewAngle);
    stream.ReadUInt(m_bShowMapSigns).ReadInt(m_nTalkState).ReadInt(m_bTalkFlag);
    return 1;
}

// Writes just the talk table and the current line, for use apart from the full record.
// LoadTalkState expects exactly this pair in this order.
void CLocalPlayer::SaveTalkState(CStream& stream)
{
    m_talk.SaveTo(stream);
    stream.WriteUInt(static_cast<uint32_t>(m_nTalkLine));
}

void CLocalPlayer::LoadTalkState(CStream& stream)
{
    LoadTable(stream, m_talk);
    // The line goes through a local variable so that a failed read leaves m_nTalkLine as it was.
    // The table has no such protection, as it is loaded in place.
    uint32_t line = 0;
    stream.ReadUInt(line);
    if (stream.IsGood())
        m_nTalkLine = static_cast<int32_t>(line);
}
