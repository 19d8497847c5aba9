// The saved form of buildings.
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "objects/TypeIdStreams.h"
#include "objects/buildings/CBuilding.h"

namespace
{

void WriteRef(CStream& stream, CGeneric* object)
{
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(object);
    else
        stream.WriteUInt(0);
}

// The old reference goes before the new one is read; the field holds the one the archive counted.
void ReadRef(CStream& stream, CGeneric*& field)
{
    if (field != nullptr)
        field->Release();
    field = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedCountedRef(field);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
}

void WriteCell(CStream& stream, const CShort3& cell)
{
    stream.WriteShort(cell.x).WriteShort(cell.y).WriteShort(cell.z);
}

// A failed cell read leaves state 2 and the reading goes on.
void ReadCell(CStream& stream, CShort3& cell)
{
    stream.ReadShort(cell.x).ReadShort(cell.y).ReadShort(cell.z);
    if (!stream.IsGood())
        stream.SetState(CStream::StateNotAllowed);
}

// A failed array read leaves state 2 and the reading goes on.
void Refuse(CStream& stream, const char* what)
{
    TraceLog("CBuilding::Load: %s refused\n", what);
    stream.SetState(CStream::StateNotAllowed);
}

// A reference list: count, growth step (-1 keeps), then the references. A count the remaining bytes cannot hold is
// refused before anything is read; what was read before a damaged entry stays held.
void ReadRefList(CStream& stream, CPlayerUnitList& list)
{
    list.SetSize(0, -1, 1);
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    if (!stream.IsGood() || step < -1 || step > CPlayerUnitList::MaxStoredStep ||
        (count > 0 && static_cast<int64_t>(count) * CCountedRefRule<CGeneric>::StreamSize > stream.GetReadableBound()))
    {
        Refuse(stream, "reference list");
        return;
    }
    list.SetSize(0, step, 1);
    for (int32_t i = 0; i < count; ++i)
    {
        CGeneric* entry = nullptr;
        CCountedRefRule<CGeneric>::Read(stream, entry);
        if (!stream.IsGood())
        {
            Refuse(stream, "reference");
            return;
        }
        if (entry != nullptr)
            list.Add(entry);
    }
}

void ReadQueue(CStream& stream, CBuildingQueue& queue)
{
    if (queue.Load(stream) == 0)
        Refuse(stream, "queue");
}

} // namespace

void CBuildingQueueEntry::Save(CStream& stream) const
{
    WriteTypeIdAsName(stream, typeId);
    stream.WriteInt(param).WriteInt(ticksLeft);
}

void CBuildingQueueEntry::Load(CStream& stream)
{
    ReadTypeIdByName(stream, typeId);
    stream.ReadInt(param).ReadInt(ticksLeft);
}

int CBuilding::Save(CStream& stream)
{
    if (!CActive::Save(stream))
        return 0;
    stream.WriteInt(m_nBuildingNo).WriteInt(m_nKind);
    WriteCell(stream, m_ptTop);
    stream.WriteInt(m_bOn).WriteByte(m_bySpecial).WriteUShort(m_wCountdown);
    m_aLights.Save(stream);
    stream.WriteByte(static_cast<uint8_t>(m_nNightLights)).WriteUShort(m_wLightMask);
    stream.WriteUInt(m_nState).WriteInt(m_nTimer).WriteInt(m_bCounted).WriteInt(m_nPlacedTick);
    m_aUnits.Save(stream);
    WriteRef(stream, m_pUnitInside);
    stream.WriteUShort(m_ptAssembly[0]).WriteUShort(m_ptAssembly[1]).WriteUShort(m_ptAssembly[2]);
    stream.WriteInt(m_bAssemblyFree);
    m_aQueue.Save(stream);
    WriteRef(stream, m_pLinked);
    WriteCell(stream, m_ptSiteCell);
    stream.WriteUInt(m_nSiteDir).WriteInt(m_nBuildTime).WriteInt(m_nHeightHint).WriteFloat(m_fRate).WriteFloat(m_fRest);
    stream.WriteByte(m_byGateState).WriteByte(m_byGateMode);
    WriteRef(stream, m_pBridgePart);
    WriteRef(stream, m_pBridgeProbe);
    stream.WriteUInt(m_bBridgeBlocked).WriteUShort(m_wHpSeen).WriteUShort(m_wPartHpSeen).WriteByte(m_byConnAnim);
    WriteRef(stream, m_pTowerUnit);
    WriteCell(stream, m_ptTowerTop);
    WriteCell(stream, m_ptTowerExit);
    stream.WriteByte(m_byIffTower);
    WriteRef(stream, m_pHarvester);
    stream.WriteUInt(m_nOrderValue).WriteUInt(m_nUnloadRound);
    WriteTypeIdAsName(stream, m_nUpdateId);
    // The side that first held a gate or tower: it may still repair and claim it once the map side has it.
    stream.WriteByte(m_byIff);
    return StreamResult(stream);
}

int CBuilding::Load(CStream& stream)
{
    if (!CActive::Load(stream))
        return 0;
    int32_t kind = 0;
    stream.ReadInt(m_nBuildingNo).ReadInt(kind);
    ReadCell(stream, m_ptTop);
    // The step routine follows the loaded kind; a kind outside 1..7 gets the other routine.
    if (kind < KindFactory || kind > KindSite)
        TraceLog("CBuilding::Load: unknown building kind %d\n", kind);
    SetKind(kind);
    stream.ReadInt(m_bOn).ReadByte(m_bySpecial).ReadUShort(m_wCountdown);
    ReadRefList(stream, m_aLights);
    uint8_t nightLights = 0;
    stream.ReadByte(nightLights).ReadUShort(m_wLightMask);
    m_nNightLights = static_cast<int8_t>(nightLights);
    stream.ReadUInt(m_nState).ReadInt(m_nTimer).ReadInt(m_bCounted).ReadInt(m_nPlacedTick);
    ReadRefList(stream, m_aUnits);
    ReadRef(stream, m_pUnitInside);
    stream.ReadUShort(m_ptAssembly[0]).ReadUShort(m_ptAssembly[1]).ReadUShort(m_ptAssembly[2]);
    stream.ReadInt(m_bAssemblyFree);
    ReadQueue(stream, m_aQueue);
    ReadRef(stream, m_pLinked);
    ReadCell(stream, m_ptSiteCell);
    stream.ReadUInt(m_nSiteDir).ReadInt(m_nBuildTime).ReadInt(m_nHeightHint).ReadFloat(m_fRate).ReadFloat(m_fRest);
    stream.ReadByte(m_byGateState).ReadByte(m_byGateMode);
    ReadRef(stream, m_pBridgePart);
    ReadRef(stream, m_pBridgeProbe);
    stream.ReadUInt(m_bBridgeBlocked).ReadUShort(m_wHpSeen).ReadUShort(m_wPartHpSeen).ReadByte(m_byConnAnim);
    ReadRef(stream, m_pTowerUnit);
    ReadCell(stream, m_ptTowerTop);
    ReadCell(stream, m_ptTowerExit);
    stream.ReadByte(m_byIffTower);
    ReadRef(stream, m_pHarvester);
    stream.ReadUInt(m_nOrderValue).ReadUInt(m_nUnloadRound);
    ReadTypeIdByName(stream, m_nUpdateId);
    stream.ReadByte(m_byIff);
    return 1;
}
