// The platoon's saved form after its scripted head: the member list, the join word, the kept command, the state word.
// A damaged member list fails the stream and the rows after it are still read; entries that did not come back go.
#include "ai/CAIPlatoon.h"
#include "core/CObjectArchive.h"
#include "core/TraceLog.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "objects/ScriptedSave.h"
#include "script/runtime/CScriptInstance.h"

namespace
{

// A saved member entry: its reference, three 16-bit offsets, the reserved word and the value.
constexpr int32_t SavedMemberSize = 4 + 6 + 4 + 4;

} // namespace

int CAIPlatoon::Save(CStream& stream)
{
    CObjectArchive* archive = SaveScriptedHead(*this, stream, m_pScript);
    if (archive == nullptr)
        return 0;
    stream.WriteInt(m_aMembers.GetSize()).WriteInt(m_aMembers.GetGrowBy());
    for (const CPlatoonMember& entry : m_aMembers)
    {
        archive->WriteObjectRef(entry.member);
        stream.WriteShort(entry.dx).WriteShort(entry.dy).WriteShort(entry.dz);
        stream.WriteUInt(entry.reserved).WriteUInt(entry.value);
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
    if (count < 0 || step < -1 || step > CPlatoonMemberList::MaxStoredStep ||
        static_cast<int64_t>(count) * SavedMemberSize > stream.GetReadableBound())
    {
        TraceLog("Platoon member list refused: %d entries, growth step %d\n", count, step);
        return false;
    }
    m_aMembers.SetSize(0, step, 1);
    for (int32_t i = 0; i < count; ++i)
    {
        CSerializable* read = nullptr;
        archive.ReadObjectRef(read);
        CPlatoonMember entry;
        entry.member = dynamic_cast<CActive*>(read);
        // Anything but an active object (a platoon is none either) stands for no member; its entry goes after the
        // load.
        if (entry.member != nullptr && entry.member->GetClassId() == ClassIds::AIPlatoon)
            entry.member = nullptr;
        else if (read != nullptr && entry.member == nullptr)
            archive.DropLastReadObject(read);
        stream.ReadShort(entry.dx).ReadShort(entry.dy).ReadShort(entry.dz);
        stream.ReadUInt(entry.reserved).ReadUInt(entry.value);
        if (!stream.IsGood())
            return false;
        m_aMembers.Add(entry);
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
    CSerializable* read = nullptr;
    archive->ReadCountedObjectRef(read);
    m_pCurCommand = dynamic_cast<CCommand*>(read);
    // A kept command that is no command is none.
    if (read != nullptr && m_pCurCommand == nullptr)
        archive->GiveBackCountedRead(read);
    stream.ReadUInt(m_dwState);
    m_bLoadedPending = true;
    // The entries whose member did not come back go now; the members' own links are checked after the load.
    for (int32_t i = 0; i < m_aMembers.GetSize();)
    {
        if (m_aMembers[i].member == nullptr)
            m_aMembers.RemoveAt(i);
        else
            ++i;
    }
    return 1;
}
