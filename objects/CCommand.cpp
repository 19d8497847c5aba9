/*
 * Copies a command record, hands it to scripts, saves and loads it, and keeps its counted hold on
 * the target object. Target changes go through SetTarget, so that the count follows the pointer;
 * the one exception is Load, which lets the archive fill the pointer itself. Save and Load have to
 * keep the same field order.
 */
#include "objects/CCommand.h"

#include "app/state/GameFlowValues.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/TypeIdStreams.h"
#include "script/runtime/CScriptHandles.h"

CCommand::CCommand(const CCommand& other)
    : CRefObject(), m_nCom(other.m_nCom), m_wSequence(other.m_wSequence), m_pos1(other.m_pos1), m_pos2(other.m_pos2),
      m_dwParam(other.m_dwParam), m_dwObjID(other.m_dwObjID), m_dwObjID2(other.m_dwObjID2)
{
    SetTarget(other.m_pTarget);
}

CCommand::~CCommand()
{
    SetTarget(nullptr);
}

uint32_t CCommand::GetClassId() const
{
    return ClassIds::Command;
}

ScriptCommandFields CCommand::GetScriptFields() const
{
    ScriptCommandFields fields;
    fields.number = m_nCom;
    fields.pos1[0] = m_pos1.x;
    fields.pos1[1] = m_pos1.y;
    fields.pos1[2] = m_pos1.z;
    fields.pos2[0] = m_pos2.x;
    fields.pos2[1] = m_pos2.y;
    fields.pos2[2] = m_pos2.z;
    fields.param = m_dwParam;
    fields.typeId = m_dwObjID;
    fields.target = CScriptHandles::Global().HandleOf(m_pTarget);
    return fields;
}

// Takes the new reference before dropping the old one: setting the same target again could
// otherwise release its last reference and then hold a dead object.
void CCommand::SetTarget(CGeneric* target)
{
    if (target != nullptr)
        target->AddRef();
    if (m_pTarget != nullptr)
        m_pTarget->Release();
    m_pTarget = target;
}

int CCommand::Load(CStream& stream)
{
    if (!CRefObject::Load(stream))
        return 0;
    // A talk scene's snapshot holds the record once, for its one holder.
    if (g_bReadingSnapshot.load())
        m_refCount = 1;
    stream.ReadUShort(m_nCom).ReadUShort(m_wSequence);
    m_pos1.Load(stream);
    m_pos2.Load(stream);
    stream.ReadUInt(m_dwParam);
    ReadTypeIdByName(stream, m_dwObjID);
    ReadTypeIdByName(stream, m_dwObjID2);
    // Drops the old target before the archive read overwrites the raw pointer, which would leave
    // that reference held for good.
    SetTarget(nullptr);
    // The reference count read with the target covers this holder.
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedCountedRef(m_pTarget);
    else
    {
        // Consumes the zero that Save writes to a plain stream, so that later reads stay in step;
        // the target stays null.
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    return StreamResult(stream);
}

int CCommand::Save(CStream& stream)
{
    if (!CRefObject::Save(stream))
        return 0;
    stream.WriteUShort(m_nCom).WriteUShort(m_wSequence);
    m_pos1.Save(stream);
    m_pos2.Save(stream);
    stream.WriteUInt(m_dwParam);
    WriteTypeIdAsName(stream, m_dwObjID);
    WriteTypeIdAsName(stream, m_dwObjID2);
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_pTarget);
    else
        stream.WriteUInt(0);
    return StreamResult(stream);
}
