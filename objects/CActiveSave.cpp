// The saved form of active objects.
#include "ai/CAIPlatoon.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

namespace
{

constexpr int32_t GamePlayerSlots = 16;
// Each entry of a reference list takes at least its 32-bit identity.
constexpr int32_t ReferenceSize = 4;

void WriteRef(CStream& stream, CSerializable* object)
{
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(object);
    else
        stream.WriteUInt(0);
}

// Reads a link (counted false) or a counted reference that the object keeps.
template <class T>
void ReadRef(CStream& stream, T*& object, bool counted)
{
    object = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
    {
        if (counted)
            archive->ReadTypedCountedRef(object);
        else
            archive->ReadTypedObjectRef(object);
    }
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
}

} // namespace

template <class T>
void CActive::SaveRefList(CStream& stream, const CPtrArray<T>& list)
{
    stream.WriteInt(list.GetSize()).WriteInt(list.GetGrowBy());
    for (T* entry : list)
        WriteRef(stream, entry);
}

template <class T>
int CActive::LoadRefList(CStream& stream, CPtrArray<T>& list)
{
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    if (!stream.IsGood())
        return 0;
    if (step < -1 || step > CPtrArray<T>::MaxStoredStep)
    {
        TraceLog("Reference list refused: bad growth step %d\n", step);
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    list.SetSize(0, step, 1);
    if (count <= 0)
        return 1;
    if (static_cast<int64_t>(count) * ReferenceSize > stream.GetReadableBound())
    {
        TraceLog("Reference list refused: %d entries exceed the data\n", count);
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        T* entry = nullptr;
        ReadRef(stream, entry, true);
        if (!stream.IsGood())
            return 0;
        // A null entry (a damaged save) is not kept.
        if (entry != nullptr)
            list.Add(entry);
    }
    return 1;
}

void CActive::CheckOwnerForSave()
{
    for (int32_t slot = 0; slot < GamePlayerSlots; ++slot)
    {
        const CGamePlayer* side = CGame::GetPlayer(slot);
        if (side != nullptr && side->GetPlayer(0) == m_pPlayer)
            return;
    }
    TraceLog("invalid player 0x%X, %d, %X, (%X, %X, %X)\n",
             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_pPlayer)), m_refCount,
             static_cast<uint32_t>(m_nTypeId), static_cast<uint32_t>(m_ptLoc.GetUX()),
             static_cast<uint32_t>(m_ptLoc.GetUY()), static_cast<uint32_t>(static_cast<uint16_t>(m_ptLoc.z)));
}

int CActive::Save(CStream& stream)
{
    if (g_bRPGGame.load() != 0)
        CheckOwnerForSave();
    if (!CMapObject::Save(stream))
        return 0;
    WriteRef(stream, m_pPlayer);
    WriteRef(stream, m_pPlatoon);
    SaveRefList(stream, m_equipment);
    stream.WriteUInt(m_dwMagicMask);
    stream.WriteByte(m_byLook).WriteUShort(m_wExp).WriteByte(m_byLevel);
    stream.WriteUShort(m_wSeenPrev).WriteUShort(m_wDetected).WriteUShort(m_wDetectedPrev);
    stream.WriteByte(m_byHPRegenCount).WriteByte(m_byHPRegen);
    stream.WriteFloat(m_fMagic);
    stream.WriteUShort(m_wMagicBase).WriteShort(m_nMagicPercent).WriteShort(m_nMagicAdd);
    stream.WriteByte(m_byMagicRegenCount).WriteByte(static_cast<uint8_t>(m_chMagicRegen));
    stream.WriteUShort(m_wEffects).WriteUInt(m_dwEffectLevels);
    for (uint8_t value : m_abyEffect)
        stream.WriteByte(value);
    stream.WriteByte(m_bWorking).WriteByte(m_byScriptFlags);
    WriteRef(stream, m_pKeptTarget);
    stream.WriteUInt(m_dwKeptTick).WriteUInt(m_dwStampTick);
    WriteRef(stream, m_pCommand);
    stream.WriteUInt(m_dwComFlags);
    SaveRefList(stream, m_aCommands);
    // The group number is kept by the controller of the machine that plays the side (groups are made there alone):
    // the state hash writes every unit as in no group, as peers would otherwise disagree.
    const int16_t group = IsWritingStateHash() ? NoGroup : m_nUnitValue;
    stream.WriteInt(m_nComIndex).WriteShort(group);
    // The pending voice waits for this machine's player alone (only the units of the local side keep one): the state
    // hash leaves it out, as peers would otherwise disagree.
    if (IsWritingStateHash())
        stream.WriteByte(0).WriteUInt(0);
    else
        stream.WriteByte(m_byPendingVoice).WriteUInt(m_dwPendingVoiceTick);
    return StreamResult(stream);
}

int CActive::Load(CStream& stream)
{
    if (!CMapObject::Load(stream))
        return 0;
    // The owner and the platoon are links: the side and the platoon are held by their own holders.
    ReadRef(stream, m_pPlayer, false);
    ReadRef(stream, m_pPlatoon, false);
    ReleaseEquipment();
    LoadRefList(stream, m_equipment);
    for (CGeneric* item : m_equipment)
        item->SetHolder(this);
    stream.ReadUInt(m_dwMagicMask);
    stream.ReadByte(m_byLook).ReadUShort(m_wExp).ReadByte(m_byLevel);
    stream.ReadUShort(m_wSeenPrev).ReadUShort(m_wDetected).ReadUShort(m_wDetectedPrev);
    stream.ReadByte(m_byHPRegenCount).ReadByte(m_byHPRegen);
    stream.ReadFloat(m_fMagic);
    stream.ReadUShort(m_wMagicBase).ReadShort(m_nMagicPercent).ReadShort(m_nMagicAdd);
    uint8_t magicRegen = 0;
    stream.ReadByte(m_byMagicRegenCount).ReadByte(magicRegen);
    m_chMagicRegen = static_cast<int8_t>(magicRegen);
    stream.ReadUShort(m_wEffects).ReadUInt(m_dwEffectLevels);
    for (uint8_t& value : m_abyEffect)
        stream.ReadByte(value);
    stream.ReadByte(m_bWorking).ReadByte(m_byScriptFlags);
    ReleaseKeptTarget();
    ReadRef(stream, m_pKeptTarget, true);
    stream.ReadUInt(m_dwKeptTick).ReadUInt(m_dwStampTick);
    SetCurrentCommand(nullptr);
    ReadRef(stream, m_pCommand, true);
    stream.ReadUInt(m_dwComFlags);
    ClearCommandList();
    LoadRefList(stream, m_aCommands);
    stream.ReadInt(m_nComIndex).ReadShort(m_nUnitValue).ReadByte(m_byPendingVoice).ReadUInt(m_dwPendingVoiceTick);
    // A list index below the two markers (a damaged save) runs no entry.
    if (m_nComIndex < ListStartsNext)
        m_nComIndex = NoListIndex;
    return StreamResult(stream);
}
