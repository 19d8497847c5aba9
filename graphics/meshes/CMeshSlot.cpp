/*
 * Reads and writes one slot record field by field in the same fixed order, answering 1 while the
 * stream is good and 0 otherwise.
 */
#include "graphics/meshes/CMeshSlot.h"

#include "core/CStream.h"

int CMeshSlot::Read(CStream& stream)
{
    uint16_t padding = 0;
    m_ptPos.Load(stream);
    stream.ReadByte(m_byDirection).ReadByte(m_byElevation).ReadUInt(m_dwPoint).ReadUInt(m_dwValues);
    m_ptAim.Load(stream);
    // Two 16-bit fillers are read and dropped, and Write puts zeros in their places; leaving one
    // out would shift what follows it by two bytes.
    stream.ReadUShort(padding);
    for (uint32_t& param : m_adwParams)
        stream.ReadUInt(param);
    stream.ReadByte(m_byParamCount).ReadByte(m_bySecondAngle).ReadUShort(padding);
    return stream.GetState() == CStream::StateOk ? 1 : 0;
}

int CMeshSlot::Write(CStream& stream) const
{
    m_ptPos.Save(stream);
    stream.WriteByte(m_byDirection).WriteByte(m_byElevation).WriteUInt(m_dwPoint).WriteUInt(m_dwValues);
    m_ptAim.Save(stream);
    stream.WriteUShort(0);
    for (uint32_t param : m_adwParams)
        stream.WriteUInt(param);
    stream.WriteByte(m_byParamCount).WriteByte(m_bySecondAngle).WriteUShort(0);
    return stream.GetState() == CStream::StateOk ? 1 : 0;
}
