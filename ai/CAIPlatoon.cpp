#include "ai/CAIPlatoon.h"

#include "app/state/GameFlowValues.h"
#include "core/CObjectArchive.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"
#include "objects/ScriptedSave.h"
#include "players/CPlayer.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptCommandCall.h"
#include "ui/services/CommandDesc.h"

namespace
{

constexpr int32_t FirstPlatoonCommand = 5;
constexpr int32_t LastPlatoonCommand = 196;
// A saved member entry: its reference, three 16-bit offsets, the reserved word and the user value.
constexpr int32_t MemberEntrySize = 4 + 6 + 4 + 4;

} // namespace

CAIPlatoon::~CAIPlatoon()
{
    for (CActive* member : m_aMembers)
        member->SetPlatoon(nullptr, 0);
    SetScriptCommand(nullptr);
    CScriptInstance::Destroy(m_pScript);
}

uint32_t CAIPlatoon::GetClassId() const
{
    return ClassIds::AIPlatoon;
}

int32_t CAIPlatoon::AddMember(CActive* member)
{
    if (member == nullptr || m_aMembers.Find(member) >= 0)
        return 0;
    if (m_aMembers.GetSize() == 0)
        m_nJoin = 0;
    m_aMembers.Add(member);
    return 1;
}

int32_t CAIPlatoon::RemoveMember(CActive* member)
{
    const int32_t index = m_aMembers.Find(member);
    if (index < 0)
        return 0;
    m_aMembers.RemoveAt(index);
    return 1;
}

void CAIPlatoon::OnMemberRemoved(CActive* member)
{
    RemoveMember(member);
}

int32_t CAIPlatoon::Step(int32_t)
{
    if (CCommand* queued = TakeListCommand())
    {
        SetCommand(queued);
        queued->Release();
    }
    if (m_pScript != nullptr)
        m_pScript->Step();
    return 1;
}

void CAIPlatoon::AttachScript(CCompiledScript* script)
{
    CScriptInstance* old = m_pScript;
    m_pScript = nullptr;
    CScriptInstance::Destroy(old);
    m_pScript = CScriptInstance::Create(script, this);
}

void CAIPlatoon::SetScriptCommand(CCommand* command)
{
    if (command != nullptr)
        command->AddRef();
    if (m_pCurCommand != nullptr)
        m_pCurCommand->Release();
    m_pCurCommand = command;
}

void CAIPlatoon::WriteCommandTrace(const CCommand& command)
{
    if (!IsNetTraceOn(4))
        return;
    const CGeneric* target = command.GetTarget();
    CPlayer* owner = GetPlayer();
    NetTraceLog4("CAIPlatoon::SetCommand: nCom=%d, pos1=(0x%x, 0x%x, 0x%x), pos2=(0x%x, 0x%x, 0x%x), dwParam=%d, "
                 "dwObjID=0x%X, dwObjID2=0x%X, rObjID=0x%X, netnum=%d, iff=%d, tick=%d\n",
                 static_cast<int32_t>(command.m_nCom), static_cast<uint32_t>(command.m_pos1.x),
                 static_cast<uint32_t>(command.m_pos1.y), static_cast<uint32_t>(command.m_pos1.z),
                 static_cast<uint32_t>(command.m_pos2.x), static_cast<uint32_t>(command.m_pos2.y),
                 static_cast<uint32_t>(command.m_pos2.z), static_cast<int32_t>(command.m_dwParam),
                 static_cast<uint32_t>(command.m_dwObjID), static_cast<uint32_t>(command.m_dwObjID2),
                 target != nullptr ? static_cast<uint32_t>(target->GetTypeId()) : 0xFFFFFFFFu, GetNetNum(),
                 owner != nullptr ? static_cast<int32_t>(owner->GetIff()) : 0,
                 static_cast<int32_t>(g_nGameTick.load()));
}

int32_t CAIPlatoon::SetCommand(CCommand* command)
{
    if (command == nullptr)
        return 0;
    WriteCommandTrace(*command);
    if (command->m_nCom < FirstPlatoonCommand || command->m_nCom > LastPlatoonCommand)
        return 0;
    // The command may be the only reference left to itself once it stops being current.
    command->AddRef();
    SetScriptCommand(command);
    int32_t answer = 0;
    const CommandDesc* desc = FindCommandDesc(command->m_nCom);
    if (m_pScript != nullptr && desc != nullptr && desc->argumentKind <= MaxScriptArgumentKind)
    {
        answer = CallScriptCommand(*m_pScript, command->GetScriptFields(), desc->argumentKind, true);
        if (desc->argumentKind == 1 || desc->argumentKind == 2)
            m_flags |= FlagStateBit7;
    }
    if (answer == 0)
    {
        AdvanceCommandQueue(m_pCurCommand, 0);
        SetScriptCommand(nullptr);
    }
    command->Release();
    return answer;
}

void CAIPlatoon::EndCommand(int32_t keep)
{
    CCommand* kept = m_pCurCommand;
    if (kept == nullptr)
        return;
    // Dropped first: whatever the list makes current next is not this one.
    kept->AddRef();
    SetScriptCommand(nullptr);
    AdvanceCommandQueue(kept, keep);
    kept->Release();
}

int CAIPlatoon::Save(CStream& stream)
{
    CObjectArchive* archive = SaveScriptedHead(*this, stream, m_pScript);
    if (archive == nullptr)
        return 0;
    stream.WriteInt(m_aMembers.GetSize()).WriteInt(m_aMembers.GetGrowBy());
    for (CActive* member : m_aMembers)
    {
        archive->WriteObjectRef(member);
        // Offsets from the leader, the reserved word and the user value: none kept yet.
        stream.WriteShort(0).WriteShort(0).WriteShort(0).WriteUInt(0).WriteUInt(0);
    }
    stream.WriteInt(m_nJoin);
    archive->WriteObjectRef(m_pCurCommand);
    stream.WriteUInt(m_dwState);
    return 1;
}

bool CAIPlatoon::LoadMembers(CStream& stream)
{
    auto& archive = static_cast<CObjectArchive&>(stream);
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    if (!stream.IsGood())
        return false;
    if (count < 0 || step < -1 || step > CPtrArray<CActive>::MaxStoredStep ||
        static_cast<int64_t>(count) * MemberEntrySize > stream.GetReadableBound())
    {
        TraceLog("Platoon member list refused: %d entries, growth step %d\n", count, step);
        return false;
    }
    m_aMembers.SetSize(0, step, 1);
    for (int32_t i = 0; i < count; ++i)
    {
        CActive* member = nullptr;
        archive.ReadTypedObjectRef(member);
        int16_t offset = 0;
        uint32_t word = 0;
        stream.ReadShort(offset).ReadShort(offset).ReadShort(offset).ReadUInt(word).ReadUInt(word);
        if (!stream.IsGood())
            return false;
        // An entry whose member did not come back (a damaged save) is not kept.
        if (member != nullptr && m_aMembers.Find(member) < 0)
            m_aMembers.Add(member);
    }
    return true;
}

int CAIPlatoon::Load(CStream& stream)
{
    CObjectArchive* archive = LoadScriptedHead(*this, stream, m_pScript,
                                               [this]
                                               {
                                                   CScriptInstance* old = m_pScript;
                                                   m_pScript = nullptr;
                                                   CScriptInstance::Destroy(old);
                                               });
    if (archive == nullptr)
        return 0;
    // A damaged member list fails the stream; the items after it are still read.
    if (!LoadMembers(stream))
        stream.SetState(CStream::StateNotAllowed);
    stream.ReadInt(m_nJoin);
    SetScriptCommand(nullptr);
    archive->ReadTypedCountedRef(m_pCurCommand);
    stream.ReadUInt(m_dwState);
    return 1;
}
